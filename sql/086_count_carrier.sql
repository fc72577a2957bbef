-- A stock count of goods of no value is posted as a stock document without journal lines that carries the count's
-- moves, and so is its storno, which carries their counter-moves: the moves, all of no value, are written before the
-- document is posted.
DROP TRIGGER documents_post_needs_entries;

CREATE TRIGGER documents_post_needs_entries BEFORE UPDATE OF status ON documents
WHEN NEW.status = 'posted' AND NOT EXISTS (SELECT 1 FROM entries WHERE document_id = NEW.id)
    AND NOT (NEW.type_code IN ('СР', 'СТ') AND EXISTS (SELECT 1 FROM stock_moves WHERE document_id = NEW.id)
             AND NOT EXISTS (SELECT 1 FROM stock_moves WHERE document_id = NEW.id AND value_cents <> 0))
BEGIN
    SELECT RAISE(ABORT, 'Документ без статии не може да бъде осчетоводен.');
END;
