-- Deferred expenses and income, accruals that are reversed, loans, leases and deposits.

CREATE TABLE deferrals (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('expense', 'income')),
    name TEXT NOT NULL,
    partner_id INTEGER REFERENCES partners (id),
    source_doc_id INTEGER REFERENCES documents (id) ON DELETE SET NULL,
    total_cents INTEGER NOT NULL CHECK (total_cents > 0),
    start_date TEXT NOT NULL,
    end_date TEXT NOT NULL,
    method TEXT NOT NULL DEFAULT 'months' CHECK (method IN ('months', 'days')),
    balance_account TEXT NOT NULL REFERENCES accounts (code),
    result_account TEXT NOT NULL REFERENCES accounts (code),
    active INTEGER NOT NULL DEFAULT 1,
    created_by TEXT
);

CREATE TABLE deferral_runs (
    id INTEGER PRIMARY KEY,
    deferral_id INTEGER NOT NULL REFERENCES deferrals (id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    amount_cents INTEGER NOT NULL,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE
);
CREATE INDEX deferral_runs_deferral ON deferral_runs (deferral_id, period);

CREATE TABLE accruals (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    reversal_doc_id INTEGER REFERENCES documents (id) ON DELETE SET NULL,
    reverse_on TEXT NOT NULL
);

CREATE TABLE loans (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL CHECK (kind IN ('taken', 'given', 'lease', 'deposit')),
    name TEXT NOT NULL,
    partner_id INTEGER REFERENCES partners (id),
    principal_cents INTEGER NOT NULL CHECK (principal_cents > 0),
    rate_micros INTEGER NOT NULL CHECK (rate_micros >= 0),
    start_date TEXT NOT NULL,
    first_due TEXT NOT NULL,
    instalments INTEGER NOT NULL CHECK (instalments BETWEEN 1 AND 600),
    method TEXT NOT NULL CHECK (method IN ('annuity', 'linear', 'bullet')),
    day_basis TEXT NOT NULL DEFAULT 'month' CHECK (day_basis IN ('month', 'act360', 'act365')),
    principal_account TEXT NOT NULL REFERENCES accounts (code),
    interest_account TEXT NOT NULL REFERENCES accounts (code),
    cash_account_id INTEGER REFERENCES cash_accounts (id),
    drawdown_doc_id INTEGER REFERENCES documents (id) ON DELETE SET NULL,
    active INTEGER NOT NULL DEFAULT 1,
    note TEXT
);

CREATE TABLE loan_schedule (
    id INTEGER PRIMARY KEY,
    loan_id INTEGER NOT NULL REFERENCES loans (id) ON DELETE CASCADE,
    "no" INTEGER NOT NULL,
    due_date TEXT NOT NULL,
    principal_cents INTEGER NOT NULL,
    interest_cents INTEGER NOT NULL,
    balance_cents INTEGER NOT NULL,
    rate_micros INTEGER NOT NULL,
    document_id INTEGER REFERENCES documents (id) ON DELETE SET NULL,
    UNIQUE (loan_id, "no")
);
