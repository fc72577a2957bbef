-- Document templates and recurring operations, exchange rates, settings of storno mode,
-- maker-checker and automatic sign-out.

CREATE TABLE doc_templates (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    document_id INTEGER NOT NULL REFERENCES documents (id),
    monthly INTEGER NOT NULL DEFAULT 0,
    day INTEGER NOT NULL DEFAULT 1 CHECK (day BETWEEN 1 AND 31),
    last_period TEXT,
    active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE exchange_rates (
    rate_date TEXT NOT NULL,
    currency TEXT NOT NULL,
    rate_micros INTEGER NOT NULL CHECK (rate_micros > 0),
    source TEXT NOT NULL DEFAULT 'ЕЦБ',
    PRIMARY KEY (rate_date, currency)
);

INSERT OR IGNORE INTO settings (key, value) VALUES
    ('storno_reverse', '0'),
    ('four_eyes', '0'),
    ('auto_signout', '1');
