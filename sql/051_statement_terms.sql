-- The statements' mapping: last year's result on 123 stays apart from this year's until it is distributed; a
-- short-term loan (151) and the part of a long-term one due within a year count among the current liabilities.
-- A company's mapping changes only where it still holds the row as it shipped; the shipped mapping changes alike.
-- The cash lines are named after the euro, the file's currency; statements of earlier years say "лева".

UPDATE form_lines SET label = 'Касови наличности в евро'
WHERE form = 'BS' AND code IN ('03411', '03421') AND label = 'Касови наличности в лева';
UPDATE form_lines SET label = 'Касови наличности във валута (равностойност в евро)'
WHERE form = 'BS' AND code = '03412' AND label = 'Касови наличности във валута (левова равностойност)';

CREATE TEMP TABLE statement_terms (form TEXT, prefix TEXT, measure TEXT, line_code TEXT,
                                   old_prefix TEXT, old_measure TEXT, old_line TEXT);
INSERT INTO statement_terms VALUES
('BS', '123', 'year_result', '05600', '123', 'credit_minus', '05600'),
('BS', '123', 'earlier_profit', '05510', '123', 'credit_minus', '05600'),
('BS', '123', 'earlier_loss', '05520', '123', 'credit_minus', '05600'),
('BS', '151', 'credit_minus', '07201', '15', 'credit_minus', '07202'),
('BS', '15', 'due_after_year', '07202', '15', 'credit_minus', '07202'),
('BS', '15', 'due_within_year', '07201', '15', 'credit_minus', '07202'),
('EQ', '123', 'year_result', '10', '123', 'credit_minus', '10'),
('EQ', '123', 'earlier_profit', '8', '123', 'credit_minus', '10'),
('EQ', '123', 'earlier_loss', '9', '123', 'credit_minus', '10');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT t.form, t.prefix, t.measure, t.line_code, 1 FROM statement_terms t
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = t.form AND m.prefix = t.old_prefix
              AND m.measure = t.old_measure AND m.line_code = t.old_line AND m.builtin = 1)
ORDER BY t.rowid;
DELETE FROM form_map WHERE builtin = 1 AND EXISTS (SELECT 1 FROM statement_terms t WHERE t.form = form_map.form
    AND t.old_prefix = form_map.prefix AND t.old_measure = form_map.measure AND t.old_line = form_map.line_code);

DELETE FROM form_map_defaults WHERE EXISTS (SELECT 1 FROM statement_terms t WHERE t.form = form_map_defaults.form
    AND t.old_prefix = form_map_defaults.prefix AND t.old_measure = form_map_defaults.measure
    AND t.old_line = form_map_defaults.line_code);
INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT form, prefix, measure, line_code FROM statement_terms ORDER BY rowid;

DROP TABLE statement_terms;
