-- The lines of the annual tax's equalisation carry the person they name, and so do their storno's. The lines of
-- older files get her where the note names exactly one employee: the order's own lines (through the year's rows, or
-- the basis the program wrote once the rows went with a storno) and the storno's lines of such an order.

DROP TRIGGER entries_no_update_posted;

CREATE TEMP TABLE equalisation_lines AS
SELECT l.id AS line_id, MIN(e.id) AS employee_id, COUNT(e.id) AS named
FROM entries l
JOIN documents d ON d.id = l.document_id
JOIN employees e ON l.note IN (
    'Удържан данък по чл. 49, ал. 5 ЗДДФЛ: ' || e.name, 'Възстановен данък по чл. 49, ал. 6 ЗДДФЛ: ' || e.name,
    'Сторно: Удържан данък по чл. 49, ал. 5 ЗДДФЛ: ' || e.name,
    'Сторно: Възстановен данък по чл. 49, ал. 6 ЗДДФЛ: ' || e.name)
WHERE l.employee_id IS NULL AND l.debit_code IN ('421', '454') AND l.credit_code IN ('421', '454')
    AND EXISTS (SELECT 1 FROM documents o WHERE o.id IN (d.id, d.storno_of) AND (o.id IN (SELECT document_id FROM
        annual_tax WHERE document_id IS NOT NULL) OR o.basis LIKE 'Годишно изравняване на данъка по чл. 49 ЗДДФЛ за %'))
GROUP BY l.id;

UPDATE entries SET employee_id = (SELECT q.employee_id FROM equalisation_lines q WHERE q.line_id = entries.id)
WHERE id IN (SELECT line_id FROM equalisation_lines WHERE named = 1);

DROP TABLE equalisation_lines;

CREATE TRIGGER entries_no_update_posted BEFORE UPDATE ON entries
WHEN ((SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    OR (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted')
    AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.id IS NOT OLD.id OR NEW.document_id IS NOT OLD.document_id
    OR NEW.line_no IS NOT OLD.line_no OR NEW.debit_code IS NOT OLD.debit_code OR NEW.credit_code IS NOT OLD.credit_code
    OR NEW.amount_cents IS NOT OLD.amount_cents OR NEW.partner_id IS NOT OLD.partner_id
    OR NEW.quantity_micros IS NOT OLD.quantity_micros OR NEW.unit IS NOT OLD.unit OR NEW.currency IS NOT OLD.currency
    OR NEW.fx_amount_cents IS NOT OLD.fx_amount_cents OR NEW.fx_rate_micros IS NOT OLD.fx_rate_micros
    OR NEW.item_id IS NOT OLD.item_id OR NEW.employee_id IS NOT OLD.employee_id)
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;
