-- The lines of the posted documents for BI tools. A storno and the credit note of a whole invoice have no lines of
-- their own: each stands on the lines of what it takes back, negated, and on that one's source's when it has none
-- either, so a storno of such a note gives the invoice's lines back. The price of one unit is kept.
DROP VIEW bi_invoice_lines;
CREATE VIEW bi_invoice_lines AS
WITH RECURSIVE source (document_id, source_id, sign) AS (
    SELECT id, id, 1 FROM documents WHERE status = 'posted'
    UNION ALL
    SELECT s.document_id, d.storno_of, -s.sign FROM source s
    JOIN documents d ON d.id = s.source_id
    WHERE d.storno_of IS NOT NULL AND NOT EXISTS (SELECT 1 FROM document_lines y WHERE y.document_id = d.id))
SELECT s.document_id AS document_id,
       d.type_code AS type,
       d.number AS number,
       d.doc_date AS date,
       d.kind AS kind,
       COALESCE(p.name, '') AS partner,
       COALESCE(si.code, '') AS item_code,
       dl.description AS description,
       s.sign * dl.quantity_micros / 1000000.0 AS quantity,
       dl.unit AS unit,
       dl.price_micros / 1000000.0 AS price,
       s.sign * dl.base_cents / 100.0 AS base,
       s.sign * dl.vat_cents / 100.0 AS vat
FROM source s
JOIN document_lines dl ON dl.document_id = s.source_id
JOIN documents d ON d.id = s.document_id
LEFT JOIN partners p ON p.id = d.partner_id
LEFT JOIN stock_items si ON si.id = dl.item_id
ORDER BY s.document_id, dl.line_no, dl.id;
