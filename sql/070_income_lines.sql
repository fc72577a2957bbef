-- The income statement by the meaning of its lines, with the costs by their nature: the sales of products (701) and
-- of materials (706) gross, a product's cost when sold inside the change of the stocks of products and work in
-- progress, what these took from the materials among the materials, the materials' book value among the book value
-- of what was sold, and the sales of assets by invoice and their book value on their own detail lines.
-- A company's mapping changes only where it still holds the rows as they shipped (a new prefix only where it names
-- none of its own); the shipped mapping changes alike. The work in progress of the company's production orders
-- takes the change of its stocks as the products do.

CREATE TEMP TABLE income_lines (prefix TEXT, measure TEXT, line_code TEXT,
                                old_prefix TEXT, old_measure TEXT, old_line TEXT, due INTEGER NOT NULL DEFAULT 0);
INSERT INTO income_lines (prefix, measure, line_code, old_prefix, old_measure, old_line) VALUES
('701', 'credit_turnover', '15110', '701', 'net_credit', '15110'),
('706', 'credit_turnover', '15400', '7', 'net_credit', '15400'),
('706', 'credit_turnover', '15420', '7', 'net_credit', '15400'),
('706', 'debit_turnover', '10500', '7', 'net_credit', '15400'),
('706', 'debit_turnover', '10510', '7', 'net_credit', '15400'),
('303', 'stock_growth', '15200', NULL, NULL, NULL),
('303', 'stock_fall', '10100', NULL, NULL, NULL),
('3', 'consumed', '10210', NULL, NULL, NULL),
('6', 'sold_assets', '10510', '6', 'net_debit', '10500'),
('7', 'invoiced', '15430', '7', 'net_credit', '15400');

UPDATE income_lines SET due = CASE
    WHEN old_prefix IS NULL THEN NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL'
                                             AND m.prefix = income_lines.prefix)
    ELSE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = income_lines.old_prefix
                 AND m.measure = income_lines.old_measure AND m.line_code = income_lines.old_line AND m.builtin = 1)
         AND (prefix = old_prefix OR NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL'
                                                 AND m.prefix = income_lines.prefix))
    END;

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'PL', prefix, measure, line_code, 1 FROM income_lines WHERE due ORDER BY rowid;
DELETE FROM form_map WHERE form = 'PL' AND prefix = '701' AND measure = 'net_credit' AND line_code = '15110'
    AND builtin = 1 AND EXISTS (SELECT 1 FROM income_lines WHERE prefix = '701' AND due);

DELETE FROM form_map_defaults WHERE form = 'PL' AND prefix = '701' AND measure = 'net_credit' AND line_code = '15110';
INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'PL', prefix, measure, line_code FROM income_lines ORDER BY rowid;

CREATE TEMP TABLE work_in_progress AS
SELECT DISTINCT wip_account AS prefix FROM production_orders o
WHERE wip_account <> '' AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = o.wip_account);
INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code)
SELECT 'PL', w.prefix, s.measure, s.line_code FROM work_in_progress w,
    (SELECT 'stock_growth' AS measure, '15200' AS line_code UNION ALL SELECT 'stock_fall', '10100') s
ORDER BY w.prefix, s.measure DESC;

DROP TABLE work_in_progress;
DROP TABLE income_lines;
