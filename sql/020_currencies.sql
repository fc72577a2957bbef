-- Documents, settlements and cash accounts in a foreign currency.

CREATE TABLE currencies (
    code TEXT PRIMARY KEY CHECK (length(code) = 3),
    name TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1
);
INSERT INTO currencies (code, name) VALUES
('USD', 'Щатски долар'),
('GBP', 'Британска лира'),
('CHF', 'Швейцарски франк'),
('RON', 'Румънска лея'),
('TRY', 'Турска лира'),
('PLN', 'Полска злота'),
('CZK', 'Чешка крона'),
('HUF', 'Унгарски форинт'),
('SEK', 'Шведска крона'),
('NOK', 'Норвежка крона'),
('DKK', 'Датска крона'),
('JPY', 'Японска йена'),
('CNY', 'Китайски юан'),
('CAD', 'Канадски долар'),
('AUD', 'Австралийски долар');

-- An invoice in a currency: prices and totals in the currency, entries in euro at the document's rate.
ALTER TABLE documents ADD COLUMN currency TEXT;
ALTER TABLE documents ADD COLUMN fx_rate_micros INTEGER;
ALTER TABLE documents ADD COLUMN fx_base_cents INTEGER;
ALTER TABLE documents ADD COLUMN fx_vat_cents INTEGER;
ALTER TABLE document_lines ADD COLUMN fx_base_cents INTEGER;
ALTER TABLE document_lines ADD COLUMN fx_vat_cents INTEGER;
ALTER TABLE settlements ADD COLUMN fx_amount_cents INTEGER;
ALTER TABLE open_items ADD COLUMN currency TEXT;
ALTER TABLE open_items ADD COLUMN fx_amount_cents INTEGER;
ALTER TABLE partners ADD COLUMN currency TEXT;
ALTER TABLE partners ADD COLUMN language TEXT NOT NULL DEFAULT 'bg';

CREATE TABLE fx_revaluations (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    item_key TEXT NOT NULL,
    as_of TEXT NOT NULL,
    rate_micros INTEGER NOT NULL,
    amount_cents INTEGER NOT NULL
);
CREATE INDEX fx_revaluations_item ON fx_revaluations (item_key);

INSERT INTO settings (key, value) VALUES ('fx.gain_account', '724') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('fx.loss_account', '624') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('report.currency2', 'BGN') ON CONFLICT (key) DO NOTHING;

-- The ledger account of a bank account or cash register in a currency carries the currency amounts.
INSERT OR IGNORE INTO account_features (account_code, feature)
SELECT account_code, 'currency' FROM cash_accounts WHERE currency <> 'EUR';
