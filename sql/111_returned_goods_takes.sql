-- What a supplier's credit note took, by its lines, for goods given back to the supplier by a return issue: the
-- return's move of the goods, of which invoice's receipt, and the value taken. A note's reversal leaves its rows to
-- be ignored; a deleted document takes its rows with it.
CREATE TABLE returned_takes (
    id INTEGER PRIMARY KEY,
    note_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    return_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    move_id INTEGER NOT NULL REFERENCES stock_moves (id) ON DELETE CASCADE,
    invoice_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    amount_cents INTEGER NOT NULL
);
CREATE INDEX returned_takes_move ON returned_takes (move_id, invoice_id);
CREATE INDEX returned_takes_return ON returned_takes (return_id);
CREATE INDEX returned_takes_note ON returned_takes (note_id);
