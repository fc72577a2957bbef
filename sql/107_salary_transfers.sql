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

-- A file written before paid every net above nothing of its payroll (a missing IBAN refused the whole file), as
-- its record says: a month posted again after it pays only the rest.
INSERT OR IGNORE INTO salary_transfers (document_id, year, month, employee_id, amount_cents)
SELECT l.document_id, CAST(substr(a.action, 36, 4) AS INTEGER), CAST(substr(a.action, 33, 2) AS INTEGER),
       l.employee_id, l.net_cents
FROM audit_log a
JOIN payroll_lines l ON l.document_id = a.entity_id
WHERE a.entity = 'payroll' AND a.action LIKE 'Файл за изплащане на заплати за __.____ (%' AND l.net_cents > 0;
