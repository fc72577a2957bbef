-- Analytic features of the entries, free dimensions, the features each account keeps,
-- a map for moving to another chart of accounts and the view of posted journal lines.

ALTER TABLE entries ADD COLUMN quantity_micros INTEGER;
ALTER TABLE entries ADD COLUMN unit TEXT;
ALTER TABLE entries ADD COLUMN currency TEXT;
ALTER TABLE entries ADD COLUMN fx_amount_cents INTEGER;
ALTER TABLE entries ADD COLUMN fx_rate_micros INTEGER;
ALTER TABLE entries ADD COLUMN item_id INTEGER REFERENCES stock_items (id);
ALTER TABLE entries ADD COLUMN employee_id INTEGER REFERENCES employees (id);

CREATE INDEX entries_cover ON entries (document_id, debit_code, credit_code, amount_cents, partner_id);
CREATE INDEX documents_cover ON documents (doc_date, status, partner_id);
CREATE INDEX entries_item ON entries (item_id) WHERE item_id IS NOT NULL;
CREATE INDEX entries_employee ON entries (employee_id) WHERE employee_id IS NOT NULL;

CREATE TABLE dimensions (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE dimension_values (
    id INTEGER PRIMARY KEY,
    dimension_id INTEGER NOT NULL REFERENCES dimensions (id),
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    UNIQUE (dimension_id, code)
);

CREATE TABLE entry_dims (
    entry_id INTEGER NOT NULL REFERENCES entries (id) ON DELETE CASCADE,
    dimension_id INTEGER NOT NULL REFERENCES dimensions (id),
    value_id INTEGER NOT NULL REFERENCES dimension_values (id),
    PRIMARY KEY (entry_id, dimension_id)
) WITHOUT ROWID;

CREATE INDEX entry_dims_value ON entry_dims (value_id);

-- The dimensions of a posted line are as fixed as the line itself.

CREATE TRIGGER entry_dims_no_insert_posted BEFORE INSERT ON entry_dims
WHEN (SELECT d.status FROM entries e JOIN documents d ON d.id = e.document_id WHERE e.id = NEW.entry_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER entry_dims_no_update_posted BEFORE UPDATE ON entry_dims
WHEN (SELECT d.status FROM entries e JOIN documents d ON d.id = e.document_id WHERE e.id = OLD.entry_id) = 'posted'
    OR (SELECT d.status FROM entries e JOIN documents d ON d.id = e.document_id WHERE e.id = NEW.entry_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER entry_dims_no_delete_posted BEFORE DELETE ON entry_dims
WHEN (SELECT d.status FROM entries e JOIN documents d ON d.id = e.document_id WHERE e.id = OLD.entry_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER entry_dims_value_of_dimension BEFORE INSERT ON entry_dims
WHEN (SELECT dimension_id FROM dimension_values WHERE id = NEW.value_id) <> NEW.dimension_id
BEGIN
    SELECT RAISE(ABORT, 'Стойността не е от този аналитичен признак.');
END;

CREATE TABLE account_features (
    account_code TEXT NOT NULL REFERENCES accounts (code) ON DELETE CASCADE,
    feature TEXT NOT NULL,
    required INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account_code, feature)
) WITHOUT ROWID;

-- The descriptive analytics of the chart become features the lines may carry, none of them required.
INSERT INTO account_features (account_code, feature) SELECT code, 'partner' FROM accounts WHERE analytics = 'по контрагенти';
INSERT INTO account_features (account_code, feature) SELECT code, 'employee' FROM accounts WHERE analytics = 'по служители';
INSERT INTO account_features (account_code, feature) SELECT code, 'item' FROM accounts WHERE analytics = 'по стоки, количествено';
INSERT INTO account_features (account_code, feature) SELECT code, 'quantity' FROM accounts WHERE analytics = 'по стоки, количествено';

CREATE TABLE account_map (
    id INTEGER PRIMARY KEY,
    old_code TEXT NOT NULL UNIQUE REFERENCES accounts (code),
    new_code TEXT NOT NULL REFERENCES accounts (code),
    note TEXT NOT NULL DEFAULT '',
    CHECK (old_code <> new_code)
);

CREATE VIEW ledger_lines AS
SELECT e.id AS entry_id, e.document_id, e.line_no, d.doc_date, d.posted_at, d.type_code, d.kind,
    COALESCE(d.number, '') AS number, d.basis, COALESCE(e.partner_id, d.partner_id) AS partner_id, d.partner_label,
    e.debit_code, e.credit_code, e.amount_cents, e.note, e.quantity_micros, e.unit, e.currency,
    e.fx_amount_cents, e.fx_rate_micros, e.item_id, e.employee_id
FROM entries e JOIN documents d ON d.id = e.document_id
WHERE d.status = 'posted';
