-- The statements: a bank account overdrawn stands among the liabilities to financial institutions due within a
-- year, not as negative cash. A company's mapping changes only where it still holds the shipped row; the shipped
-- mapping changes alike.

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
