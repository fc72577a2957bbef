-- Ids of documents and of the records the audit trail names by id are never given again, also after the newest
-- record was deleted: the tables take AUTOINCREMENT, which changes how a new id is chosen and nothing stored.
-- The first new id follows the highest one the table or its audit records ever held; a table that never held a
-- row gets its counter with its first row, as in a new file.

CREATE TABLE id_seed (id INTEGER PRIMARY KEY AUTOINCREMENT);
DROP TABLE id_seed;

CREATE TEMP TABLE id_marks (name TEXT PRIMARY KEY, seq INTEGER NOT NULL);
INSERT INTO id_marks (name, seq)
SELECT json_extract(c.value, '$.table'), MAX(CAST(json_extract(c.value, '$.key') AS INTEGER))
FROM audit_log a, json_each(CASE WHEN json_valid(a.details) THEN a.details ELSE '{}' END, '$.changes') c
WHERE json_extract(c.value, '$.table') IS NOT NULL
GROUP BY 1
HAVING MAX(CAST(json_extract(c.value, '$.key') AS INTEGER)) IS NOT NULL;
INSERT INTO id_marks (name, seq)
SELECT 'users', MAX(entity_id) FROM audit_log WHERE entity = 'user' HAVING MAX(entity_id) IS NOT NULL
ON CONFLICT (name) DO UPDATE SET seq = MAX(seq, excluded.seq);

PRAGMA writable_schema = ON;
UPDATE sqlite_master
SET sql = replace(sql, char(10) || '    id INTEGER PRIMARY KEY,', char(10) || '    id INTEGER PRIMARY KEY AUTOINCREMENT,')
WHERE type = 'table' AND instr(sql, 'AUTOINCREMENT') = 0 AND name IN ('documents', 'partners', 'users', 'posting_rules',
    'employees', 'fixed_assets', 'stock_items', 'doc_templates', 'dimensions', 'dimension_values', 'cash_accounts',
    'price_lists', 'payment_terms', 'trade_docs', 'attachments', 'budget_payments');
PRAGMA writable_schema = RESET;

INSERT INTO sqlite_sequence (name, seq)
SELECT t.name, MAX(COALESCE(t.top, 0), COALESCE((SELECT m.seq FROM id_marks m WHERE m.name = t.name), 0))
FROM (SELECT 'documents' AS name, (SELECT MAX(id) FROM documents) AS top
      UNION ALL SELECT 'partners', (SELECT MAX(id) FROM partners)
      UNION ALL SELECT 'users', (SELECT MAX(id) FROM users)
      UNION ALL SELECT 'posting_rules', (SELECT MAX(id) FROM posting_rules)
      UNION ALL SELECT 'employees', (SELECT MAX(id) FROM employees)
      UNION ALL SELECT 'fixed_assets', (SELECT MAX(id) FROM fixed_assets)
      UNION ALL SELECT 'stock_items', (SELECT MAX(id) FROM stock_items)
      UNION ALL SELECT 'doc_templates', (SELECT MAX(id) FROM doc_templates)
      UNION ALL SELECT 'dimensions', (SELECT MAX(id) FROM dimensions)
      UNION ALL SELECT 'dimension_values', (SELECT MAX(id) FROM dimension_values)
      UNION ALL SELECT 'cash_accounts', (SELECT MAX(id) FROM cash_accounts)
      UNION ALL SELECT 'price_lists', (SELECT MAX(id) FROM price_lists)
      UNION ALL SELECT 'payment_terms', (SELECT MAX(id) FROM payment_terms)
      UNION ALL SELECT 'trade_docs', (SELECT MAX(id) FROM trade_docs)
      UNION ALL SELECT 'attachments', (SELECT MAX(id) FROM attachments)
      UNION ALL SELECT 'budget_payments', (SELECT MAX(id) FROM budget_payments)) t
WHERE MAX(COALESCE(t.top, 0), COALESCE((SELECT m.seq FROM id_marks m WHERE m.name = t.name), 0)) > 0
  AND EXISTS (SELECT 1 FROM sqlite_master s WHERE s.type = 'table' AND s.name = t.name
              AND instr(s.sql, 'AUTOINCREMENT') > 0)
ORDER BY (SELECT s.rowid FROM sqlite_master s WHERE s.name = t.name);

DROP TABLE temp.id_marks;
