-- The reserve from revaluations (112 in the national chart) stands on its own line of the balance sheet ("III.
-- Резерв от последващи оценки") and in its own column of the statement of changes in equity, no longer among the
-- other reserves of group 11. A company's mapping gains the rows only where it still holds group 11's row as it
-- shipped and names 112 nowhere itself; the shipped mapping gains them alike.

CREATE TEMP TABLE revaluation_reserve (form TEXT, line_code TEXT, old_line TEXT);
INSERT INTO revaluation_reserve VALUES ('BS', '05300', '05440'), ('EQ', '3', '7');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT r.form, '112', 'credit_minus', r.line_code, 1 FROM revaluation_reserve r
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = r.form AND m.prefix = '11' AND m.measure = 'credit_minus'
              AND m.line_code = r.old_line AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = r.form AND m.prefix = '112')
ORDER BY r.rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT form, '112', 'credit_minus', line_code FROM revaluation_reserve ORDER BY rowid;

DROP TABLE revaluation_reserve;
