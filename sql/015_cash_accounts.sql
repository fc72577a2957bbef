-- Bank, cash and card accounts, each with its own ledger account; payments to the budget.

CREATE TABLE cash_accounts (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('bank', 'cash', 'pos')),
    name TEXT NOT NULL,
    account_code TEXT NOT NULL UNIQUE REFERENCES accounts (code),
    currency TEXT NOT NULL DEFAULT 'EUR',
    iban TEXT,
    bic TEXT,
    bank_name TEXT,
    cash_limit_cents INTEGER,
    fee_account TEXT REFERENCES accounts (code),
    settle_account_id INTEGER REFERENCES cash_accounts (id),
    is_default INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1
);

CREATE UNIQUE INDEX cash_accounts_iban ON cash_accounts (iban) WHERE iban IS NOT NULL;

-- The bank accounts carry over (the first one by ledger account and IBAN as default); a row that
-- would break a unique constraint is skipped.
INSERT OR IGNORE INTO cash_accounts (kind, name, account_code, iban, bic, is_default)
SELECT 'bank', COALESCE(NULLIF(b.name, ''), a.name), b.account_code, b.iban, b.bic,
    CASE WHEN row_number() OVER (ORDER BY b.account_code, b.iban) = 1 THEN 1 ELSE 0 END
FROM bank_accounts b JOIN accounts a ON a.code = b.account_code
ORDER BY b.account_code, b.iban;

INSERT OR IGNORE INTO cash_accounts (kind, name, account_code, is_default)
SELECT 'cash', name, code, 1 FROM accounts WHERE code = '501' AND kind <> 'group';

INSERT OR IGNORE INTO settings (key, value) VALUES
    ('cash.block_negative', '1'),
    ('cash.block_limit', '1');

CREATE TABLE budget_accounts (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    payee TEXT NOT NULL DEFAULT 'НАП',
    iban TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT '',
    sort INTEGER NOT NULL DEFAULT 0
);

INSERT INTO budget_accounts (code, name, iban, source, sort) VALUES
    ('tax', 'Данъци (приходи на централния бюджет)', 'BG88BNBG96618000195001', 'Сметки на НАП за плащания към бюджета, www.nra.bg, в сила от 02.10.2023 г.', 10),
    ('doo', 'Вноски за държавно обществено осигуряване (ДОО)', 'BG97BNBG96618000112001', 'Сметки на НАП за плащания към бюджета, www.nra.bg, в сила от 02.10.2023 г.', 20),
    ('health', 'Вноски за здравно осигуряване', 'BG16BNBG96618000112101', 'Сметки на НАП за плащания към бюджета, www.nra.bg, в сила от 02.10.2023 г.', 30),
    ('dzpo', 'Вноски за допълнително задължително пенсионно осигуряване (ДЗПО)', 'BG65BNBG96618000111801', 'Сметки на НАП за плащания към бюджета, www.nra.bg, в сила от 02.10.2023 г.', 40);

CREATE TABLE budget_payments (
    id INTEGER PRIMARY KEY,
    account_code TEXT NOT NULL REFERENCES budget_accounts (code),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    basis TEXT NOT NULL,
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    exported_at TEXT
);
