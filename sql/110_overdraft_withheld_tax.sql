-- The statements: a bank account overdrawn stands among the liabilities to financial institutions due within a
-- year, not as negative cash; the income tax withheld from the wages (454) is paid for the staff, on "Парични
-- потоци, свързани с трудови възнаграждения" beside the wages and contributions, no longer among the other flows. A
-- company's mapping changes only where it still holds the shipped row; the shipped mapping changes alike.

CREATE TEMP TABLE bank_sides (prefix TEXT, measure TEXT, line_code TEXT, old_prefix TEXT, old_measure TEXT,
                              old_line TEXT);
INSERT INTO bank_sides VALUES
('50', 'debit_balance', '03413', '50', 'balance', '03413'),
('50', 'credit_balance', '07201', '50', 'balance', '03413');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'BS', t.prefix, t.measure, t.line_code, 1 FROM bank_sides t
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'BS' AND m.prefix = t.old_prefix
              AND m.measure = t.old_measure AND m.line_code = t.old_line AND m.builtin = 1)
ORDER BY t.rowid;
DELETE FROM form_map WHERE form = 'BS' AND builtin = 1 AND EXISTS (SELECT 1 FROM bank_sides t
    WHERE t.old_prefix = form_map.prefix AND t.old_measure = form_map.measure AND t.old_line = form_map.line_code);

DELETE FROM form_map_defaults WHERE form = 'BS' AND EXISTS (SELECT 1 FROM bank_sides t
    WHERE t.old_prefix = form_map_defaults.prefix AND t.old_measure = form_map_defaults.measure
    AND t.old_line = form_map_defaults.line_code);
INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'BS', prefix, measure, line_code FROM bank_sides ORDER BY rowid;

DROP TABLE bank_sides;

-- 454 gains its row where it still falls to the shipped row of the other flows, no row of the company's own nearer
-- to it, and the program's account of the profit tax (4541) keeps its own row above it.
CREATE TEMP TABLE withheld_flows (prefix TEXT, line_code TEXT, old_prefix TEXT, old_line TEXT);
INSERT INTO withheld_flows VALUES ('454', '61533', '', '61538');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'CF', p.prefix, 'flow', p.line_code, 1 FROM withheld_flows p
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.prefix = p.old_prefix AND m.measure = 'flow'
              AND m.line_code = p.old_line AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.measure = 'flow'
                  AND (m.prefix = p.old_prefix AND NOT (m.line_code = p.old_line AND m.builtin = 1)
                       OR length(m.prefix) > length(p.old_prefix) AND substr(p.prefix, 1, length(m.prefix)) = m.prefix))
  AND EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.measure = 'flow' AND m.prefix = '4541')
ORDER BY p.rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'CF', prefix, 'flow', line_code FROM withheld_flows ORDER BY rowid;

DROP TABLE withheld_flows;
