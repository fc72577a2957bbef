-- The storno of a whole invoice's credit note brings the invoice back, so that it may be credited or reversed
-- again: a document keeps every reversal it had, and at most one of them stands (nothing reverses it in turn).
DROP INDEX documents_storno;
CREATE INDEX documents_storno ON documents (storno_of) WHERE storno_of IS NOT NULL;

CREATE TRIGGER documents_one_standing_reversal BEFORE INSERT ON documents
WHEN NEW.storno_of IS NOT NULL AND EXISTS (SELECT 1 FROM documents r WHERE r.storno_of = NEW.storno_of
    AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = r.id))
BEGIN
    SELECT RAISE(ABORT, 'Документът вече е сторниран или кредитиран изцяло.');
END;

CREATE TRIGGER documents_one_standing_reversal_update BEFORE UPDATE OF storno_of ON documents
WHEN NEW.storno_of IS NOT NULL AND EXISTS (SELECT 1 FROM documents r WHERE r.storno_of = NEW.storno_of
    AND r.id <> NEW.id AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = r.id))
BEGIN
    SELECT RAISE(ABORT, 'Документът вече е сторниран или кредитиран изцяло.');
END;
