-- Files attached to documents, entries, partners and assets; how long they are kept.
-- The content lives in the attachment store next to the company file, found by its SHA-256.

CREATE TABLE retention_categories (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    years INTEGER NOT NULL CHECK (years > 0),
    basis TEXT NOT NULL DEFAULT '',
    sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE attachments (
    id INTEGER PRIMARY KEY,
    sha256 TEXT NOT NULL,
    file_name TEXT NOT NULL,
    size INTEGER NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    category TEXT REFERENCES retention_categories (code),
    keep_from TEXT,
    version_of INTEGER REFERENCES attachments (id),
    source TEXT NOT NULL DEFAULT '',
    added_by TEXT,
    added_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    destroyed_at TEXT,
    destroyed_by TEXT
);

CREATE INDEX attachments_sha ON attachments (sha256);
CREATE INDEX attachments_version ON attachments (version_of) WHERE version_of IS NOT NULL;

CREATE TABLE attachment_links (
    attachment_id INTEGER NOT NULL REFERENCES attachments (id) ON DELETE CASCADE,
    entity TEXT NOT NULL CHECK (entity IN ('document', 'entry', 'partner', 'asset')),
    entity_id INTEGER NOT NULL,
    PRIMARY KEY (attachment_id, entity, entity_id)
) WITHOUT ROWID;

CREATE INDEX attachment_links_entity ON attachment_links (entity, entity_id);

CREATE TRIGGER attachments_no_delete BEFORE DELETE ON attachments
BEGIN
    SELECT RAISE(ABORT, 'Записът за прикачен файл не се изтрива. Съдържанието се унищожава след срока за съхранение.');
END;

CREATE TRIGGER attachments_destroyed_frozen BEFORE UPDATE ON attachments
WHEN OLD.destroyed_at IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'Унищожен файл не се променя.');
END;
