-- The tax on profit and the other taxes of the corporate income tax act.

CREATE TABLE tax_adjustments (
    id INTEGER PRIMARY KEY,
    year INTEGER NOT NULL,
    direction INTEGER NOT NULL CHECK (direction IN (1, -1)),
    kind TEXT NOT NULL CHECK (kind IN ('permanent', 'temporary', 'loss', 'other')),
    title TEXT NOT NULL,
    basis TEXT NOT NULL DEFAULT '',
    amount_cents INTEGER NOT NULL CHECK (amount_cents >= 0),
    created_by TEXT
);
CREATE INDEX tax_adjustments_year ON tax_adjustments (year);

CREATE TABLE tax_advances (
    year INTEGER PRIMARY KEY,
    forecast_cents INTEGER NOT NULL CHECK (forecast_cents >= 0),
    prior_sales_cents INTEGER,
    kind TEXT NOT NULL DEFAULT 'auto' CHECK (kind IN ('auto', 'none', 'quarterly', 'monthly'))
);

CREATE TABLE tax_expense_accounts (
    account_code TEXT PRIMARY KEY REFERENCES accounts (code),
    kind TEXT NOT NULL CHECK (kind IN ('representative', 'social', 'personal_use'))
) WITHOUT ROWID;

CREATE TABLE withholding (
    id INTEGER PRIMARY KEY,
    pay_date TEXT NOT NULL,
    partner_id INTEGER REFERENCES partners (id),
    kind TEXT NOT NULL CHECK (kind IN ('dividend', 'other')),
    description TEXT NOT NULL DEFAULT '',
    gross_cents INTEGER NOT NULL CHECK (gross_cents > 0),
    rate_micros INTEGER NOT NULL,
    tax_cents INTEGER NOT NULL,
    document_id INTEGER REFERENCES documents (id) ON DELETE SET NULL
);

INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.rate', 'Корпоративен данък, %', 'Данъци върху печалбата', 'percent', 'ЗКПО, чл. 20', 610) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.advance_none', 'Без авансови вноски до нетни приходи от продажби, EUR', 'Данъци върху печалбата', 'amount', 'ЗКПО, чл. 83, ал. 2, т. 1: 300 000 лв.', 620) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.advance_monthly', 'Месечни авансови вноски над нетни приходи от продажби, EUR', 'Данъци върху печалбата', 'amount', 'ЗКПО, чл. 84: 3 000 000 лв.', 630) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.expense_tax', 'Данък върху представителните и социалните разходи, %', 'Данъци върху печалбата', 'percent', 'ЗКПО, чл. 216, ал. 1', 640) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.expense_tax_personal', 'Данък върху разходите в натура за лично ползване, %', 'Данъци върху печалбата', 'percent', 'ЗКПО, чл. 216, ал. 2', 650) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.withholding_dividend', 'Данък при източника върху дивиденти, %', 'Данъци върху печалбата', 'percent', 'ЗКПО, чл. 200, ал. 1', 660) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('corp.withholding_other', 'Данък при източника върху други доходи, %', 'Данъци върху печалбата', 'percent', 'ЗКПО, чл. 200, ал. 2', 670) ON CONFLICT (key) DO NOTHING;

-- The two thresholds are in leva in the act; here at the fixed rate 1.95583.
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.rate', '2008-01-01', '10') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.advance_none', '2021-01-01', '153387.56') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.advance_monthly', '2021-01-01', '1533875.64') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.expense_tax', '2016-01-01', '10') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.expense_tax_personal', '2022-01-01', '3') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.withholding_dividend', '2008-01-01', '5') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('corp.withholding_other', '2015-01-01', '10') ON CONFLICT (key, valid_from) DO NOTHING;

-- Opening balances written before the previous year was closed are provisional.
INSERT INTO settings (key, value) VALUES ('opening.provisional_year', '') ON CONFLICT (key) DO NOTHING;
