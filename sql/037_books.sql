-- A second book by the other accounting basis: every entry of the main book plus these corrections.
-- A correction is never changed or deleted; a wrong one is reversed by another.

CREATE TABLE book_adjustments (
    id INTEGER PRIMARY KEY,
    doc_date TEXT NOT NULL CHECK (doc_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    debit_code TEXT NOT NULL REFERENCES accounts (code),
    credit_code TEXT NOT NULL REFERENCES accounts (code),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    note TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL DEFAULT 'adjust' CHECK (kind IN ('adjust', 'closing')),
    reverses INTEGER REFERENCES book_adjustments (id),
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    CHECK (debit_code <> credit_code)
);
CREATE INDEX book_adjustments_date ON book_adjustments (doc_date);
CREATE UNIQUE INDEX book_adjustments_reverses ON book_adjustments (reverses) WHERE reverses IS NOT NULL;

CREATE TRIGGER book_adjustments_no_update
BEFORE UPDATE ON book_adjustments
BEGIN
    SELECT RAISE(ABORT, 'Корекция във втората книга не се променя; сторнирайте я.');
END;

CREATE TRIGGER book_adjustments_no_delete
BEFORE DELETE ON book_adjustments
BEGIN
    SELECT RAISE(ABORT, 'Корекция във втората книга не се изтрива; сторнирайте я.');
END;

-- The years whose income and expenses are closed in the second book.
CREATE TABLE book_years (
    year INTEGER PRIMARY KEY,
    closed_on TEXT NOT NULL,
    closed_by TEXT
);

INSERT INTO settings (key, value) VALUES ('books.second', '0') ON CONFLICT (key) DO NOTHING;
