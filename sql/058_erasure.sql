-- An erasure of personal data overwrites the person's values where the trail and the records of destroyed files
-- keep them. The trail stays append-only otherwise: a record changes only while an erasure runs (its row in
-- `erasing`, written and removed inside the erasure's own transaction), and then only its action and details; the
-- record of a destroyed file then only its name and note.

CREATE TABLE erasing (
    person TEXT PRIMARY KEY NOT NULL
) WITHOUT ROWID;

DROP TRIGGER audit_no_update;
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit_log
WHEN NOT EXISTS (SELECT 1 FROM erasing) OR NEW.id IS NOT OLD.id OR NEW.ts IS NOT OLD.ts
    OR NEW.user_name IS NOT OLD.user_name OR NEW.entity IS NOT OLD.entity OR NEW.entity_id IS NOT OLD.entity_id
BEGIN
    SELECT RAISE(ABORT, 'Одитната следа не може да бъде променяна.');
END;

DROP TRIGGER attachments_destroyed_frozen;
CREATE TRIGGER attachments_destroyed_frozen BEFORE UPDATE ON attachments
WHEN OLD.destroyed_at IS NOT NULL AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.id IS NOT OLD.id
    OR NEW.sha256 IS NOT OLD.sha256 OR NEW.size IS NOT OLD.size OR NEW.category IS NOT OLD.category
    OR NEW.keep_from IS NOT OLD.keep_from OR NEW.version_of IS NOT OLD.version_of OR NEW.source IS NOT OLD.source
    OR NEW.added_by IS NOT OLD.added_by OR NEW.added_at IS NOT OLD.added_at OR NEW.destroyed_at IS NOT OLD.destroyed_at
    OR NEW.destroyed_by IS NOT OLD.destroyed_by)
BEGIN
    SELECT RAISE(ABORT, 'Унищожен файл не се променя.');
END;
