-- VAT II: partial tax credit, cash accounting, import, OSS, Intrastat data.

-- Partial tax credit: the yearly coefficient, to two decimals, rounded up.
CREATE TABLE vat_coefficients (
    year INTEGER PRIMARY KEY,
    coefficient_micros INTEGER NOT NULL CHECK (coefficient_micros BETWEEN 0 AND 1000000),
    note TEXT NOT NULL DEFAULT '',
    set_by TEXT,
    set_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);

-- What of the VAT was booked as credit (NULL: as the deal says), the ledger document code, and whether the row goes into the return.
ALTER TABLE vat_entries ADD COLUMN deductible_cents INTEGER;
ALTER TABLE vat_entries ADD COLUMN doc_code TEXT;
ALTER TABLE vat_entries ADD COLUMN in_return INTEGER NOT NULL DEFAULT 1;

INSERT INTO vat_deals (code, name, rate_micros, reporting, side, purchase_base, purchase_vat, basis, sort) VALUES ('ГКР', 'Годишна корекция на частичния данъчен кредит', NULL, 'Покупки к. 14', 'purchase', 0, 14, 'ЗДДС, чл. 73, ал. 8', 95) ON CONFLICT (code) DO NOTHING;

-- Cash accounting: the tax becomes chargeable or deductible with the payments.
ALTER TABLE documents ADD COLUMN cash_vat INTEGER NOT NULL DEFAULT 0;
ALTER TABLE vat_deals ADD COLUMN cash INTEGER NOT NULL DEFAULT 0;

CREATE TABLE cash_vat_protocols (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    invoice_doc_id INTEGER NOT NULL REFERENCES documents (id),
    payment_doc_id INTEGER REFERENCES documents (id),
    base_cents INTEGER NOT NULL,
    vat_cents INTEGER NOT NULL
);
CREATE INDEX cash_vat_protocols_invoice ON cash_vat_protocols (invoice_doc_id);

INSERT INTO settings (key, value) VALUES ('vat.cash_from', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('vat.cash_until', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('vat.deferred_output', '4539') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('vat.deferred_input', '4538') ON CONFLICT (key) DO NOTHING;

INSERT INTO vat_deals (code, name, rate_micros, reporting, side, sale_base, sale_vat, purchase_base, purchase_vat, in_total, no_credit, vies, basis, sort, active, cash) VALUES ('20К', 'Облагаема доставка, 20 % · касова отчетност', 20000000, 'Продажби к. 11 и 12', 'sale', 11, 12, 0, 0, 1, 0, '', 'ЗДДС, чл. 151в', 11, 1, 1) ON CONFLICT (code) DO NOTHING;
INSERT INTO vat_deals (code, name, rate_micros, reporting, side, sale_base, sale_vat, purchase_base, purchase_vat, in_total, no_credit, vies, basis, sort, active, cash) VALUES ('09К', 'Облагаема доставка, 9 % · касова отчетност', 9000000, 'Продажби к. 17 и 18', 'sale', 17, 18, 0, 0, 1, 0, '', 'ЗДДС, чл. 151в', 21, 1, 1) ON CONFLICT (code) DO NOTHING;
INSERT INTO vat_deals (code, name, rate_micros, reporting, side, sale_base, sale_vat, purchase_base, purchase_vat, in_total, no_credit, vies, basis, sort, active, cash) VALUES ('ПДКК', 'Покупка с право на данъчен кредит · касова отчетност', 20000000, 'Покупки к. 10 и 11', 'purchase', 0, 0, 10, 11, 0, 0, '', 'ЗДДС, чл. 151г', 61, 1, 1) ON CONFLICT (code) DO NOTHING;

INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES ('ПК', 'Протокол по касова отчетност', 'order', 'Общ', 'auto', 0) ON CONFLICT (code) DO NOTHING;
INSERT INTO doc_series (type_code, next_no) VALUES ('ПК', 1) ON CONFLICT (type_code) DO NOTHING;

-- Import: the customs declaration is a document of its own; its number is kept in note_reason.
INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES ('МД', 'Митническа декларация', 'order', 'Общ', 'auto', 0) ON CONFLICT (code) DO NOTHING;
INSERT INTO doc_series (type_code, next_no) VALUES ('МД', 1) ON CONFLICT (type_code) DO NOTHING;

-- OSS: the VAT rates of the member states of consumption, entered by the company.
CREATE TABLE oss_rates (
    country TEXT NOT NULL CHECK (length(country) = 2),
    rate_micros INTEGER NOT NULL CHECK (rate_micros >= 0),
    name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (country, rate_micros)
) WITHOUT ROWID;

ALTER TABLE documents ADD COLUMN oss_country TEXT;
ALTER TABLE documents ADD COLUMN oss_kind TEXT;
INSERT INTO settings (key, value) VALUES ('vat.oss', '0') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('vat.oss_account', '4537') ON CONFLICT (key) DO NOTHING;
INSERT INTO vat_deals (code, name, rate_micros, reporting, side, sale_base, sale_vat, purchase_base, purchase_vat, in_total, basis, sort) VALUES ('OSS', 'Доставка по режим OSS (ДДС на държавата на потребление)', NULL, 'Продажби к. 23', 'sale', 23, 0, 0, 0, 0, 'ЗДДС, чл. 156', 86) ON CONFLICT (code) DO NOTHING;

-- Intrastat: combined nomenclature code, net mass of one unit, country of origin.
ALTER TABLE stock_items ADD COLUMN cn_code TEXT;
ALTER TABLE stock_items ADD COLUMN net_mass_micros INTEGER;
ALTER TABLE stock_items ADD COLUMN origin_country TEXT;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('intrastat.arrivals_threshold', 'Интрастат: праг за пристигания, EUR', 'ДДС', 'amount', 'обявява се ежегодно от НСИ', 510) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('intrastat.dispatches_threshold', 'Интрастат: праг за изпращания, EUR', 'ДДС', 'amount', 'обявява се ежегодно от НСИ', 520) ON CONFLICT (key) DO NOTHING;
