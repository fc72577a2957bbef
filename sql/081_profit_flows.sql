-- The cash flow: dividends paid or received back (425) stand on "Плащания при разпределения на печалби" and the tax
-- on the profit (452) on "Платени и възстановени данъци върху печалбата", no longer among the wages of group 42 and
-- the other flows. A company's mapping gains a row only where the account still falls to the shipped row it fell to
-- (no row of its own nearer to it); the shipped mapping gains them alike.

CREATE TEMP TABLE profit_flows (prefix TEXT, line_code TEXT, old_prefix TEXT, old_line TEXT);
INSERT INTO profit_flows VALUES ('425', '61536', '42', '61533'), ('452', '61537', '', '61538');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'CF', p.prefix, 'flow', p.line_code, 1 FROM profit_flows p
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.prefix = p.old_prefix AND m.measure = 'flow'
              AND m.line_code = p.old_line AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.measure = 'flow'
                  AND (m.prefix = p.old_prefix AND NOT (m.line_code = p.old_line AND m.builtin = 1)
                       OR length(m.prefix) > length(p.old_prefix) AND substr(p.prefix, 1, length(m.prefix)) = m.prefix))
ORDER BY p.rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'CF', prefix, 'flow', line_code FROM profit_flows ORDER BY rowid;

DROP TABLE profit_flows;
