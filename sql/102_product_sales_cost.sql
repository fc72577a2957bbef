-- A sale of goods or materials through 701 books their cost on 701's debit against the stock: the book value of what
-- was sold, as for 702 and 706. A product's cost when sold stays inside the change of the stocks. A company's mapping
-- changes only where 701's rows are all as shipped; the shipped mapping changes alike.

CREATE TEMP TABLE product_sales (prefix TEXT, measure TEXT, line_code TEXT);
INSERT INTO product_sales (prefix, measure, line_code) VALUES
('701', 'debit_turnover', '10500'),
('701', 'debit_turnover', '10510');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'PL', prefix, measure, line_code, 1 FROM product_sales
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = '701' AND m.measure = 'credit_turnover'
              AND m.line_code = '15110' AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = '701' AND m.builtin = 0)
ORDER BY rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'PL', prefix, measure, line_code FROM product_sales ORDER BY rowid;

DROP TABLE product_sales;
