-- Company file: company data, settings, legal parameters, users, chart of accounts, partners,
-- opening balances, document types and series, VAT deals, periods, documents, entries, audit log
-- and the integrity triggers of the ledger.

CREATE TABLE company (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    name TEXT NOT NULL,
    eik TEXT,
    vat_number TEXT,
    address TEXT,
    representative TEXT,
    accounting_basis TEXT NOT NULL DEFAULT 'НСС' CHECK (accounting_basis IN ('НСС', 'МСС')),
    currency TEXT NOT NULL DEFAULT 'EUR',
    vat_period TEXT NOT NULL DEFAULT 'monthly',
    vat_registered_on TEXT,
    iban TEXT
);

CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT
);

CREATE TABLE legal_params (
    key TEXT NOT NULL,
    valid_from TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (key, valid_from)
);

CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    login TEXT NOT NULL UNIQUE,
    full_name TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'accountant',
    active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE accounts (
    code TEXT PRIMARY KEY,
    parent_code TEXT REFERENCES accounts (code),
    name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('group', 'active', 'passive', 'active_passive', 'expense', 'income', 'off_balance')),
    analytics TEXT,
    active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE partners (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    role TEXT,
    eik TEXT,
    vat_number TEXT,
    city TEXT,
    country TEXT NOT NULL DEFAULT 'BG',
    iban TEXT,
    active INTEGER NOT NULL DEFAULT 1
);

CREATE UNIQUE INDEX partners_name ON partners (name);

CREATE TABLE opening_balances (
    account_code TEXT NOT NULL REFERENCES accounts (code),
    fiscal_year INTEGER NOT NULL,
    partner_id INTEGER REFERENCES partners (id),
    amount_cents INTEGER NOT NULL,
    UNIQUE (account_code, fiscal_year, partner_id)
);

CREATE TABLE doc_types (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    kind TEXT NOT NULL,
    journal TEXT NOT NULL,
    numbering TEXT NOT NULL CHECK (numbering IN ('auto', 'external', 'original')),
    pad_width INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE doc_series (
    type_code TEXT PRIMARY KEY REFERENCES doc_types (code),
    next_no INTEGER NOT NULL CHECK (next_no > 0)
);

CREATE TABLE vat_deals (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    rate_micros INTEGER,
    reporting TEXT NOT NULL
);

CREATE TABLE periods (
    year INTEGER NOT NULL,
    month INTEGER NOT NULL CHECK (month BETWEEN 1 AND 12),
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),
    closed_by TEXT,
    closed_at TEXT,
    PRIMARY KEY (year, month)
);

CREATE TABLE documents (
    id INTEGER PRIMARY KEY,
    type_code TEXT NOT NULL REFERENCES doc_types (code),
    kind TEXT NOT NULL,
    number TEXT,
    number_seq INTEGER,
    doc_date TEXT NOT NULL CHECK (doc_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    partner_id INTEGER REFERENCES partners (id),
    partner_label TEXT,
    basis TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'posted')),
    storno_of INTEGER REFERENCES documents (id),
    due_date TEXT,
    paid INTEGER NOT NULL DEFAULT 0,
    vat_base_cents INTEGER,
    vat_amount_cents INTEGER,
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    posted_by TEXT,
    posted_at TEXT,
    CHECK (status = 'draft' OR number IS NOT NULL)
);

CREATE UNIQUE INDEX documents_seq ON documents (type_code, number_seq) WHERE number_seq IS NOT NULL;
CREATE UNIQUE INDEX documents_storno ON documents (storno_of) WHERE storno_of IS NOT NULL;
CREATE INDEX documents_date ON documents (doc_date);
CREATE INDEX documents_partner ON documents (partner_id);

CREATE TABLE entries (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    line_no INTEGER NOT NULL,
    debit_code TEXT NOT NULL REFERENCES accounts (code),
    credit_code TEXT NOT NULL REFERENCES accounts (code),
    amount_cents INTEGER NOT NULL CHECK (amount_cents <> 0),
    note TEXT NOT NULL DEFAULT '',
    partner_id INTEGER REFERENCES partners (id),
    UNIQUE (document_id, line_no),
    CHECK (debit_code <> credit_code)
);

CREATE INDEX entries_debit ON entries (debit_code);
CREATE INDEX entries_credit ON entries (credit_code);

CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY,
    ts TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    user_name TEXT NOT NULL,
    action TEXT NOT NULL,
    entity TEXT,
    entity_id INTEGER,
    details TEXT
);

CREATE VIEW closed_months AS
SELECT printf('%04d-%02d', year, month) AS ym FROM periods WHERE status = 'closed';

-- Posted documents are frozen; a document cannot be posted without lines.

CREATE TRIGGER documents_no_delete_posted BEFORE DELETE ON documents
WHEN OLD.status = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде изтрит.');
END;

CREATE TRIGGER documents_no_update_posted
BEFORE UPDATE OF type_code, kind, number, number_seq, doc_date, partner_id, partner_label, basis, status, storno_of, vat_base_cents, vat_amount_cents ON documents
WHEN OLD.status = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;

CREATE TRIGGER documents_post_needs_entries BEFORE UPDATE OF status ON documents
WHEN NEW.status = 'posted' AND NOT EXISTS (SELECT 1 FROM entries WHERE document_id = NEW.id)
BEGIN
    SELECT RAISE(ABORT, 'Документ без статии не може да бъде осчетоводен.');
END;

-- Nothing changes in a closed month.

CREATE TRIGGER documents_closed_period_insert BEFORE INSERT ON documents
WHEN substr(NEW.doc_date, 1, 7) IN (SELECT ym FROM closed_months)
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

CREATE TRIGGER documents_closed_period_update BEFORE UPDATE ON documents
WHEN substr(OLD.doc_date, 1, 7) IN (SELECT ym FROM closed_months)
    OR substr(NEW.doc_date, 1, 7) IN (SELECT ym FROM closed_months)
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

CREATE TRIGGER documents_closed_period_delete BEFORE DELETE ON documents
WHEN substr(OLD.doc_date, 1, 7) IN (SELECT ym FROM closed_months)
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

-- The lines of a posted document are frozen.

CREATE TRIGGER entries_no_insert_posted BEFORE INSERT ON entries
WHEN (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER entries_no_update_posted BEFORE UPDATE ON entries
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    OR (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER entries_no_delete_posted BEFORE DELETE ON entries
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER entries_no_group_accounts BEFORE INSERT ON entries
WHEN (SELECT kind FROM accounts WHERE code = NEW.debit_code) = 'group'
    OR (SELECT kind FROM accounts WHERE code = NEW.credit_code) = 'group'
BEGIN
    SELECT RAISE(ABORT, 'Не може да се осчетоводява по групова сметка.');
END;

CREATE TRIGGER accounts_no_delete_used BEFORE DELETE ON accounts
WHEN EXISTS (SELECT 1 FROM entries WHERE debit_code = OLD.code OR credit_code = OLD.code)
    OR EXISTS (SELECT 1 FROM opening_balances WHERE account_code = OLD.code)
BEGIN
    SELECT RAISE(ABORT, 'Сметка с движение не може да бъде изтрита. Деактивирайте я.');
END;

-- The audit trail is append-only.

CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit_log
BEGIN
    SELECT RAISE(ABORT, 'Одитната следа не може да бъде променяна.');
END;

CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit_log
BEGIN
    SELECT RAISE(ABORT, 'Одитната следа не може да бъде променяна.');
END;
