-- Quotes, proformas and orders before and around the invoice; price lists and discounts; subscriptions.

CREATE TABLE trade_docs (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('quote', 'proforma', 'sales_order', 'purchase_order')),
    number INTEGER NOT NULL,
    doc_date TEXT NOT NULL,
    partner_id INTEGER NOT NULL REFERENCES partners (id),
    valid_until TEXT,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'accepted', 'declined', 'closed', 'cancelled')),
    note TEXT NOT NULL DEFAULT '',
    source_id INTEGER REFERENCES trade_docs (id),
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    UNIQUE (kind, number)
);
CREATE INDEX trade_docs_partner ON trade_docs (partner_id);

CREATE TABLE trade_series (
    kind TEXT PRIMARY KEY,
    next_no INTEGER NOT NULL CHECK (next_no > 0)
);
INSERT INTO trade_series (kind, next_no) VALUES ('quote', 1), ('proforma', 1), ('sales_order', 1), ('purchase_order', 1);

CREATE TABLE trade_lines (
    id INTEGER PRIMARY KEY,
    trade_doc_id INTEGER NOT NULL REFERENCES trade_docs (id) ON DELETE CASCADE,
    line_no INTEGER NOT NULL,
    item_id INTEGER REFERENCES stock_items (id),
    description TEXT NOT NULL,
    quantity_micros INTEGER NOT NULL CHECK (quantity_micros > 0),
    unit TEXT NOT NULL DEFAULT '',
    price_micros INTEGER NOT NULL CHECK (price_micros >= 0),
    discount_micros INTEGER NOT NULL DEFAULT 0,
    vat_rate_micros INTEGER NOT NULL DEFAULT 20000000,
    UNIQUE (trade_doc_id, line_no)
);

CREATE TABLE trade_receipts (
    id INTEGER PRIMARY KEY,
    trade_line_id INTEGER NOT NULL REFERENCES trade_lines (id) ON DELETE CASCADE,
    receipt_date TEXT NOT NULL,
    quantity_micros INTEGER NOT NULL CHECK (quantity_micros > 0),
    note TEXT NOT NULL DEFAULT '',
    created_by TEXT
);

CREATE TABLE trade_invoices (
    trade_doc_id INTEGER NOT NULL REFERENCES trade_docs (id) ON DELETE CASCADE,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    advance INTEGER NOT NULL DEFAULT 0,
    deducted_in INTEGER REFERENCES documents (id) ON DELETE SET NULL,
    PRIMARY KEY (trade_doc_id, document_id)
) WITHOUT ROWID;

CREATE TABLE trade_invoice_lines (
    trade_line_id INTEGER NOT NULL REFERENCES trade_lines (id) ON DELETE CASCADE,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    quantity_micros INTEGER NOT NULL,
    PRIMARY KEY (trade_line_id, document_id)
) WITHOUT ROWID;

CREATE TABLE price_lists (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    valid_from TEXT,
    valid_to TEXT,
    active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE price_list_items (
    price_list_id INTEGER NOT NULL REFERENCES price_lists (id) ON DELETE CASCADE,
    item_id INTEGER NOT NULL REFERENCES stock_items (id),
    min_qty_micros INTEGER NOT NULL DEFAULT 0,
    price_micros INTEGER NOT NULL CHECK (price_micros >= 0),
    PRIMARY KEY (price_list_id, item_id, min_qty_micros)
) WITHOUT ROWID;

-- The customer's price list and trade discount (percent, in millionths).
ALTER TABLE partners ADD COLUMN price_list_id INTEGER REFERENCES price_lists (id);
ALTER TABLE partners ADD COLUMN discount_micros INTEGER NOT NULL DEFAULT 0;

-- Subscriptions: a template may repeat every few months and stop at a date.
ALTER TABLE doc_templates ADD COLUMN interval_months INTEGER NOT NULL DEFAULT 1;
ALTER TABLE doc_templates ADD COLUMN end_date TEXT;
