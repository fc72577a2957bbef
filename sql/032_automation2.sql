-- Automation II: account rules by document kind and basis text, accepted anomalies, reminders, tasks.

CREATE TABLE doc_rules (
    id INTEGER PRIMARY KEY,
    doc_kind TEXT NOT NULL CHECK (doc_kind IN ('buy', 'sell')),
    partner_id INTEGER REFERENCES partners (id),
    basis_text TEXT NOT NULL DEFAULT '',
    account TEXT NOT NULL REFERENCES accounts (code),
    vat_rate_micros INTEGER,
    note TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE anomaly_ack (
    kind TEXT NOT NULL,
    ref TEXT NOT NULL,
    acked_by TEXT,
    acked_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    PRIMARY KEY (kind, ref)
);

CREATE TABLE reminders (
    id INTEGER PRIMARY KEY,
    due_on TEXT NOT NULL,
    text TEXT NOT NULL CHECK (text <> ''),
    done INTEGER NOT NULL DEFAULT 0,
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX reminders_due ON reminders (done, due_on);

-- What the program does by itself while it is open; "weekly" days run 1 to 7 from Monday, "monthly" days 1 to 28.
CREATE TABLE tasks (
    key TEXT PRIMARY KEY,
    enabled INTEGER NOT NULL DEFAULT 0,
    every TEXT NOT NULL DEFAULT 'daily' CHECK (every IN ('daily', 'weekly', 'monthly')),
    day INTEGER NOT NULL DEFAULT 1,
    hour INTEGER NOT NULL DEFAULT 9 CHECK (hour BETWEEN 0 AND 23),
    last_run TEXT,
    last_ok INTEGER NOT NULL DEFAULT 1,
    last_message TEXT NOT NULL DEFAULT ''
);
INSERT INTO tasks (key, enabled, every, day, hour) VALUES ('rates', 0, 'daily', 1, 17);
INSERT INTO tasks (key, enabled, every, day, hour) VALUES ('statements', 0, 'daily', 1, 9);
INSERT INTO tasks (key, enabled, every, day, hour) VALUES ('monthly', 0, 'monthly', 1, 9);

INSERT INTO settings (key, value) VALUES ('bank.statement_folder', '') ON CONFLICT (key) DO NOTHING;
