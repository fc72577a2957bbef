-- E-mail of partners; corrections of past periods.

ALTER TABLE partners ADD COLUMN email TEXT;

CREATE TABLE corrections (
    document_id INTEGER PRIMARY KEY REFERENCES documents (id) ON DELETE CASCADE,
    period TEXT NOT NULL CHECK (period GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]'),
    reason TEXT NOT NULL DEFAULT ''
);

CREATE INDEX corrections_period ON corrections (period);
