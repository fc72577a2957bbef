-- The movements of each imported bank statement, in a form that compares a movement of one file with the same
-- movement of another: the counterparty is its IBAN, else its name with spaces collapsed and case folded; the
-- details are folded alike; `occurrence` counts the movements of the same key in the file, from 1.
-- Statements imported before this table are not in it.
CREATE TABLE bank_statement_movements (
    id INTEGER PRIMARY KEY,
    statement_id INTEGER NOT NULL REFERENCES bank_statements (id) ON DELETE CASCADE,
    movement_date TEXT NOT NULL,
    credit INTEGER NOT NULL,
    amount_cents INTEGER NOT NULL,
    counterparty TEXT NOT NULL,
    details TEXT NOT NULL,
    occurrence INTEGER NOT NULL
);

CREATE INDEX bank_statement_movements_statement ON bank_statement_movements (statement_id);
CREATE INDEX bank_statement_movements_key ON bank_statement_movements (movement_date, amount_cents);
