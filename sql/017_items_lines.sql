-- Goods and services with prices, the lines of invoices and notes, the requisites of the invoice,
-- debit notes.

ALTER TABLE stock_items ADD COLUMN kind TEXT NOT NULL DEFAULT 'goods';
ALTER TABLE stock_items ADD COLUMN sale_price_micros INTEGER;
ALTER TABLE stock_items ADD COLUMN purchase_price_micros INTEGER;
ALTER TABLE stock_items ADD COLUMN vat_rate_micros INTEGER NOT NULL DEFAULT 20000000;
ALTER TABLE stock_items ADD COLUMN vat_deal TEXT;
ALTER TABLE stock_items ADD COLUMN income_account TEXT;
ALTER TABLE stock_items ADD COLUMN expense_account TEXT;
ALTER TABLE stock_items ADD COLUMN description TEXT NOT NULL DEFAULT '';

CREATE TABLE document_lines (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    line_no INTEGER NOT NULL,
    item_id INTEGER REFERENCES stock_items (id),
    description TEXT NOT NULL,
    quantity_micros INTEGER NOT NULL,
    unit TEXT NOT NULL DEFAULT '',
    price_micros INTEGER NOT NULL,
    discount_micros INTEGER NOT NULL DEFAULT 0,
    base_cents INTEGER NOT NULL,
    vat_rate_micros INTEGER NOT NULL,
    vat_cents INTEGER NOT NULL,
    deal_code TEXT NOT NULL REFERENCES vat_deals (code),
    account_code TEXT NOT NULL REFERENCES accounts (code),
    UNIQUE (document_id, line_no)
);

CREATE TRIGGER document_lines_no_insert_posted BEFORE INSERT ON document_lines
WHEN (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Редовете на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER document_lines_no_update_posted BEFORE UPDATE ON document_lines
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    OR (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Редовете на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER document_lines_no_delete_posted BEFORE DELETE ON document_lines
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Редовете на осчетоводен документ не могат да се променят.');
END;

ALTER TABLE documents ADD COLUMN tax_event_date TEXT;
ALTER TABLE documents ADD COLUMN vat_basis TEXT;
ALTER TABLE documents ADD COLUMN related_doc_id INTEGER REFERENCES documents (id);
ALTER TABLE documents ADD COLUMN note_reason TEXT;
ALTER TABLE documents ADD COLUMN place TEXT;
ALTER TABLE documents ADD COLUMN payment_method TEXT;
ALTER TABLE documents ADD COLUMN composer TEXT;
ALTER TABLE documents ADD COLUMN recipient TEXT;

ALTER TABLE partners ADD COLUMN address TEXT;

CREATE TRIGGER documents_requisites_frozen
BEFORE UPDATE OF tax_event_date, vat_basis, related_doc_id, note_reason, place, payment_method, composer, recipient ON documents
WHEN OLD.status = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;

INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width, series)
VALUES ('ДИ', 'Дебитно известие', 'sell', 'Продажби', 'auto', 10, 'ФА') ON CONFLICT (code) DO NOTHING;

INSERT OR IGNORE INTO settings (key, value) VALUES ('stock.sale_issue', '1');
