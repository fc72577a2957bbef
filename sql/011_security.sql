-- Roles and rights, sign-in journal with lockout, authenticator codes, captured data changes.

CREATE TABLE roles (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    note TEXT NOT NULL DEFAULT '',
    builtin INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE role_rights (
    role_code TEXT NOT NULL REFERENCES roles (code) ON DELETE CASCADE,
    right_key TEXT NOT NULL,
    PRIMARY KEY (role_code, right_key)
);

INSERT INTO roles (code, name, note, builtin) VALUES
    ('chief_accountant', 'Главен счетоводител', 'Пълен достъп, приключване на периоди', 1),
    ('accountant', 'Оперативен счетоводител', 'Въвеждане и осчетоводяване, без приключване и настройки', 1),
    ('auditor', 'Одитор', 'Само преглед и справки', 1);

INSERT INTO role_rights (role_code, right_key)
SELECT r.code, m.module || '.view'
FROM (SELECT 'accountant' AS code UNION ALL SELECT 'auditor') AS r
CROSS JOIN (SELECT 'ops' AS module UNION ALL SELECT 'sales' UNION ALL SELECT 'buy' UNION ALL SELECT 'bank' UNION ALL SELECT 'vat' UNION ALL SELECT 'fa' UNION ALL SELECT 'inv' UNION ALL SELECT 'hr' UNION ALL SELECT 'rep' UNION ALL SELECT 'fs' UNION ALL SELECT 'nom' UNION ALL SELECT 'admin') AS m;

INSERT INTO role_rights (role_code, right_key) VALUES ('accountant', 'admin.audit'), ('auditor', 'admin.audit');

INSERT INTO role_rights (role_code, right_key)
SELECT 'accountant', m.module || o.op
FROM (SELECT 'ops' AS module UNION ALL SELECT 'sales' UNION ALL SELECT 'buy' UNION ALL SELECT 'bank' UNION ALL SELECT 'vat' UNION ALL SELECT 'fa' UNION ALL SELECT 'inv' UNION ALL SELECT 'hr') AS m
CROSS JOIN (SELECT '.enter' AS op UNION ALL SELECT '.delete' UNION ALL SELECT '.post') AS o;

INSERT INTO role_rights (role_code, right_key) VALUES ('accountant', 'nom.partners');

ALTER TABLE users ADD COLUMN failed_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN locked_until TEXT;
ALTER TABLE users ADD COLUMN password_changed_at TEXT;
ALTER TABLE users ADD COLUMN totp_secret TEXT;
ALTER TABLE users ADD COLUMN totp_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN totp_last_step INTEGER NOT NULL DEFAULT 0;

CREATE TABLE signin_log (
    id INTEGER PRIMARY KEY,
    ts TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    login TEXT NOT NULL,
    ok INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT ''
);

CREATE INDEX signin_log_ts ON signin_log (ts);

CREATE TRIGGER signin_log_no_update BEFORE UPDATE ON signin_log
BEGIN
    SELECT RAISE(ABORT, 'Журналът на входовете не може да бъде променян.');
END;

CREATE TRIGGER signin_log_no_delete BEFORE DELETE ON signin_log
BEGIN
    SELECT RAISE(ABORT, 'Журналът на входовете не може да бъде изтриван.');
END;

CREATE INDEX audit_log_entity ON audit_log (entity, entity_id);

INSERT OR IGNORE INTO settings (key, value) VALUES
    ('security.password_min_length', '10'),
    ('security.lock_after', '5'),
    ('security.lock_minutes', '15'),
    ('backup_interval_hours', '4');

CREATE TABLE audit_pending (
    id INTEGER PRIMARY KEY,
    entity TEXT NOT NULL,
    entity_key TEXT NOT NULL,
    op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'delete')),
    change TEXT NOT NULL
);
