-- Payment terms, credit limits, late-payment interest, expense reports, approval of payments.

CREATE TABLE payment_terms (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    days INTEGER NOT NULL CHECK (days >= 0),
    active INTEGER NOT NULL DEFAULT 1
);
INSERT INTO payment_terms (name, days) VALUES ('При получаване', 0);
INSERT INTO payment_terms (name, days) VALUES ('14 дни', 14);
INSERT INTO payment_terms (name, days) VALUES ('30 дни', 30);
INSERT INTO payment_terms (name, days) VALUES ('60 дни', 60);

ALTER TABLE partners ADD COLUMN payment_term_id INTEGER REFERENCES payment_terms (id);
-- The most a customer may owe; NULL means no limit.
ALTER TABLE partners ADD COLUMN credit_limit_cents INTEGER;
INSERT INTO settings (key, value) VALUES ('credit.block', '1') ON CONFLICT (key) DO NOTHING;

-- Late-payment interest: the company enters the rate and the day basis itself.
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('interest.late_rate', 'Годишна лихва за забава, %', 'Вземания', 'percent', 'въвежда се от фирмата: законна или договорена лихва', 410) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('interest.day_basis', 'Дни в годината за лихвата за забава', 'Вземания', 'number', 'въвежда се от фирмата: 360 или 365', 420) ON CONFLICT (key) DO NOTHING;

CREATE TABLE interest_notes (
    id INTEGER PRIMARY KEY,
    item_key TEXT NOT NULL,
    partner_id INTEGER NOT NULL REFERENCES partners (id),
    from_date TEXT NOT NULL,
    to_date TEXT NOT NULL,
    base_cents INTEGER NOT NULL,
    amount_cents INTEGER NOT NULL,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE
);
CREATE INDEX interest_notes_item ON interest_notes (item_key);

-- Expense report of an accountable person, with its own numbers.
INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES ('АО', 'Авансов отчет', 'order', 'Общ', 'auto', 0) ON CONFLICT (code) DO NOTHING;
INSERT INTO doc_series (type_code, next_no) VALUES ('АО', 1) ON CONFLICT (type_code) DO NOTHING;

-- Approval of payment orders in up to two levels.
ALTER TABLE payment_orders ADD COLUMN approved_by TEXT;
ALTER TABLE payment_orders ADD COLUMN approved_at TEXT;
ALTER TABLE payment_orders ADD COLUMN approved2_by TEXT;
ALTER TABLE payment_orders ADD COLUMN approved2_at TEXT;
INSERT INTO settings (key, value) VALUES ('payments.approval_levels', '0') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('payments.second_level_from', '') ON CONFLICT (key) DO NOTHING;
