-- What the salary file of a payroll document transferred to each employee: a file of the month written after that
-- payroll was reversed and the month posted again pays only what is still owed. A document's file written again
-- replaces its rows. Files written before this table are not in it.
CREATE TABLE salary_transfers (
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    year INTEGER NOT NULL,
    month INTEGER NOT NULL,
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    PRIMARY KEY (document_id, employee_id)
);

CREATE INDEX salary_transfers_month ON salary_transfers (year, month);
