-- Passwords of users, the last VIES check of partners, automatic posting rules.

ALTER TABLE users ADD COLUMN password_hash TEXT;
ALTER TABLE users ADD COLUMN password_salt TEXT;
ALTER TABLE users ADD COLUMN password_iterations INTEGER;
ALTER TABLE users ADD COLUMN last_login TEXT;

ALTER TABLE partners ADD COLUMN vies_status TEXT;
ALTER TABLE partners ADD COLUMN vies_name TEXT;
ALTER TABLE partners ADD COLUMN vies_checked_at TEXT;

CREATE TABLE posting_rules (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('partner', 'bank_text')),
    match TEXT NOT NULL CHECK (match <> ''),
    debit TEXT REFERENCES accounts (code),
    credit TEXT REFERENCES accounts (code),
    vat_rate_micros INTEGER,
    note TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1
);

INSERT INTO posting_rules (kind, match, debit, credit, note)
SELECT 'bank_text', 'такс', '629', NULL, 'Банкови такси' WHERE EXISTS (SELECT 1 FROM accounts WHERE code = '629');
INSERT INTO posting_rules (kind, match, debit, credit, note)
SELECT 'bank_text', 'комис', '629', NULL, 'Банкови комисиони' WHERE EXISTS (SELECT 1 FROM accounts WHERE code = '629');

DELETE FROM settings WHERE key = 'two_factor';
