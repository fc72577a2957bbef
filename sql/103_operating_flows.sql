-- The cash flow: the program's own account of the profit tax (4541) stands on "Платени и възстановени данъци върху
-- печалбата" beside 452, no longer among the other flows; cash given to an accountable person (422) on "Други
-- парични потоци от основна дейност", no longer among the wages of group 42. A company's mapping gains a row only
-- where the account still falls to the shipped row it fell to (no row of its own nearer to it); the shipped mapping
-- gains them alike.

CREATE TEMP TABLE operating_flows (prefix TEXT, line_code TEXT, old_prefix TEXT, old_line TEXT);
INSERT INTO operating_flows VALUES ('4541', '61537', '', '61538'), ('422', '61538', '42', '61533');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'CF', p.prefix, 'flow', p.line_code, 1 FROM operating_flows p
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.prefix = p.old_prefix AND m.measure = 'flow'
              AND m.line_code = p.old_line AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.measure = 'flow'
                  AND (m.prefix = p.old_prefix AND NOT (m.line_code = p.old_line AND m.builtin = 1)
                       OR length(m.prefix) > length(p.old_prefix) AND substr(p.prefix, 1, length(m.prefix)) = m.prefix))
ORDER BY p.rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'CF', prefix, 'flow', line_code FROM operating_flows ORDER BY rowid;

DROP TABLE operating_flows;
