-- The income statement's "в това число: приходи от продажби на дълготрайни активи" takes the sales of long-term
-- assets (705) and no other income: the invoiced revenue of every other income account left there is taken off
-- where 705 gains its rows.
-- 705 shows its sales gross on the other incomes and their detail, and the book value of what it sold on the other
-- costs and their detail, as 706 does. It gains its rows only where it has no row of its own code and the rows that
-- decide it now (of the longest prefix of it) are all as shipped; the shipped mapping changes alike. A company's own
-- rows stay as they are.

CREATE TEMP TABLE asset_sales (prefix TEXT, measure TEXT, line_code TEXT, due INTEGER NOT NULL DEFAULT 0);
INSERT INTO asset_sales (prefix, measure, line_code) VALUES
('705', 'credit_turnover', '15400'),
('705', 'credit_turnover', '15430'),
('705', 'debit_turnover', '10500'),
('705', 'debit_turnover', '10510');

UPDATE asset_sales SET due =
    NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = asset_sales.prefix)
    AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.builtin = 0
                    AND substr(asset_sales.prefix, 1, length(m.prefix)) = m.prefix
                    AND length(m.prefix) = (SELECT MAX(length(c.prefix)) FROM form_map c
                                            WHERE c.form = 'PL'
                                              AND substr(asset_sales.prefix, 1, length(c.prefix)) = c.prefix));

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'PL', prefix, measure, line_code, 1 FROM asset_sales WHERE due ORDER BY rowid;
DELETE FROM form_map WHERE form = 'PL' AND prefix = '7' AND measure = 'invoiced' AND line_code = '15430'
    AND builtin = 1 AND EXISTS (SELECT 1 FROM asset_sales WHERE due);

DELETE FROM form_map_defaults WHERE form = 'PL' AND prefix = '7' AND measure = 'invoiced' AND line_code = '15430';
INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'PL', prefix, measure, line_code FROM asset_sales ORDER BY rowid;

DROP TABLE asset_sales;
