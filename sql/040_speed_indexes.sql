-- Writing and the duplicate check stay constant-time as the books grow.

-- The duplicate check of an outside number: the same type, number and partner.
CREATE INDEX documents_duplicate ON documents (type_code, number, partner_id);

-- The closed-period guards look the month up by its key instead of listing every closed month for each row.

DROP TRIGGER documents_closed_period_insert;

CREATE TRIGGER documents_closed_period_insert BEFORE INSERT ON documents
WHEN EXISTS (SELECT 1 FROM periods WHERE year = CAST(substr(NEW.doc_date, 1, 4) AS INTEGER)
    AND month = CAST(substr(NEW.doc_date, 6, 2) AS INTEGER) AND status = 'closed')
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

DROP TRIGGER documents_closed_period_update;

CREATE TRIGGER documents_closed_period_update BEFORE UPDATE ON documents
WHEN EXISTS (SELECT 1 FROM periods WHERE year = CAST(substr(OLD.doc_date, 1, 4) AS INTEGER)
    AND month = CAST(substr(OLD.doc_date, 6, 2) AS INTEGER) AND status = 'closed')
    OR EXISTS (SELECT 1 FROM periods WHERE year = CAST(substr(NEW.doc_date, 1, 4) AS INTEGER)
    AND month = CAST(substr(NEW.doc_date, 6, 2) AS INTEGER) AND status = 'closed')
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

DROP TRIGGER documents_closed_period_delete;

CREATE TRIGGER documents_closed_period_delete BEFORE DELETE ON documents
WHEN EXISTS (SELECT 1 FROM periods WHERE year = CAST(substr(OLD.doc_date, 1, 4) AS INTEGER)
    AND month = CAST(substr(OLD.doc_date, 6, 2) AS INTEGER) AND status = 'closed')
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;
