-- What a tangible or intangible asset (groups 20 and 21) takes from the products and work in progress is made by the
-- company's own means: the income statement shows it on its own line ("Разходи за придобиване на активи по стопански
-- начин"), beside the costs by their nature that made it. A company's mapping gains a group's row only where it still
-- holds the shipped rows of the change of the stocks of products and names that group in none of its own rows; the
-- shipped mapping gains them alike.

CREATE TEMP TABLE made_assets (prefix TEXT);
INSERT INTO made_assets VALUES ('20'), ('21');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'PL', a.prefix, 'made_assets', '15300', 1 FROM made_assets a
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = '303' AND m.measure = 'stock_growth'
              AND m.line_code = '15200' AND m.builtin = 1)
  AND EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = '303' AND m.measure = 'stock_fall'
              AND m.line_code = '10100' AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = a.prefix)
ORDER BY a.rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'PL', prefix, 'made_assets', '15300' FROM made_assets ORDER BY rowid;

DROP TABLE made_assets;
