-- Open items, settlements of invoices by payments, payment orders, bank statements and bank accounts.

CREATE TABLE open_items (
    id INTEGER PRIMARY KEY,
    partner_id INTEGER NOT NULL REFERENCES partners (id),
    account_code TEXT NOT NULL REFERENCES accounts (code),
    number TEXT NOT NULL,
    doc_date TEXT NOT NULL,
    due_date TEXT,
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0)
);

CREATE TABLE settlements (
    id INTEGER PRIMARY KEY,
    payment_doc_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    line_no INTEGER NOT NULL,
    invoice_doc_id INTEGER REFERENCES documents (id),
    open_item_id INTEGER REFERENCES open_items (id),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    CHECK ((invoice_doc_id IS NULL) <> (open_item_id IS NULL))
);

CREATE INDEX settlements_invoice ON settlements (invoice_doc_id);
CREATE INDEX settlements_item ON settlements (open_item_id);

CREATE TRIGGER settlements_frozen_insert BEFORE INSERT ON settlements
WHEN (SELECT status FROM documents WHERE id = NEW.payment_doc_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER settlements_frozen_delete BEFORE DELETE ON settlements
WHEN (SELECT status FROM documents WHERE id = OLD.payment_doc_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER settlements_no_update BEFORE UPDATE ON settlements
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията не се редактират; изтрийте черновата и я въведете отново.');
END;

CREATE TABLE payment_orders (
    id INTEGER PRIMARY KEY,
    invoice_doc_id INTEGER REFERENCES documents (id),
    open_item_id INTEGER REFERENCES open_items (id),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    exported_at TEXT,
    CHECK ((invoice_doc_id IS NULL) <> (open_item_id IS NULL))
);

CREATE TABLE bank_statements (
    id INTEGER PRIMARY KEY,
    document_id INTEGER REFERENCES documents (id) ON DELETE SET NULL,
    account_code TEXT NOT NULL REFERENCES accounts (code),
    iban TEXT NOT NULL,
    statement_ref TEXT NOT NULL,
    statement_date TEXT NOT NULL,
    opening_cents INTEGER,
    closing_cents INTEGER NOT NULL,
    file_name TEXT,
    imported_by TEXT,
    imported_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    UNIQUE (iban, statement_ref)
);

CREATE TABLE bank_accounts (
    iban TEXT PRIMARY KEY,
    account_code TEXT NOT NULL REFERENCES accounts (code),
    bic TEXT,
    name TEXT
);

INSERT INTO legal_params (key, valid_from, value) VALUES ('cash.payment_limit', '2026-01-01', '5112.92') ON CONFLICT (key, valid_from) DO NOTHING;
