-- The statements' mapping: dividends payable (425) stand among the other liabilities, not those to the personnel;
-- the profit tax's account (691) and a deferred tax's account of the chart stand whole on "Разходи за данъци от
-- печалбата", not among the other costs; the allowance of impaired receivables (its account as the impairments named
-- it, unless partners' items stand on it) lowers the receivables from clients, no liability of its own. An account
-- gains its rows only where it has no row of its own code and the rows that decide it now (of the longest prefix of
-- it) are all as shipped; the shipped mapping gains those of 425 and 691. A company's own rows stay as they are.

CREATE TEMP TABLE statement_rows (form TEXT, prefix TEXT, measure TEXT, line_code TEXT, shipped INTEGER,
                                  due INTEGER NOT NULL DEFAULT 0);
INSERT INTO statement_rows (form, prefix, measure, line_code, shipped) VALUES
('BS', '425', 'credit_balance', '07801', 1),
('BS', '425', 'debit_balance', '03240', 1),
('PL', '691', 'net_debit', '14200', 1);
INSERT INTO statement_rows (form, prefix, measure, line_code, shipped)
SELECT 'PL', code, 'net_debit', '14200', 0 FROM accounts
WHERE code LIKE '6%' AND code <> '691' AND name LIKE '%тсроч%дан%' ORDER BY code;
INSERT INTO statement_rows (form, prefix, measure, line_code, shipped)
SELECT DISTINCT 'BS', allowance_code, 'balance', '03210', 0 FROM receivable_impairments
WHERE allowance_code <> '' AND allowance_code NOT LIKE '6%' AND allowance_code NOT LIKE '7%'
  AND NOT EXISTS (SELECT 1 FROM open_items o WHERE o.account_code = allowance_code)
  AND NOT EXISTS (SELECT 1 FROM entries e WHERE e.debit_code = allowance_code AND e.partner_id IS NOT NULL
                  AND e.document_id NOT IN (SELECT document_id FROM receivable_impairments))
ORDER BY allowance_code;

UPDATE statement_rows SET due =
    NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = statement_rows.form AND m.prefix = statement_rows.prefix)
    AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = statement_rows.form AND m.builtin = 0
                    AND substr(statement_rows.prefix, 1, length(m.prefix)) = m.prefix
                    AND length(m.prefix) = (SELECT MAX(length(c.prefix)) FROM form_map c
                                            WHERE c.form = statement_rows.form
                                              AND substr(statement_rows.prefix, 1, length(c.prefix)) = c.prefix));

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT form, prefix, measure, line_code, shipped FROM statement_rows WHERE due ORDER BY rowid;
INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT form, prefix, measure, line_code FROM statement_rows WHERE shipped ORDER BY rowid;

DROP TABLE statement_rows;
