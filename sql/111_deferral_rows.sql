-- The statements' mapping: the account of the deferrals (490) stands on "Г. Разходи за бъдещи периоди" when it holds
-- a debit balance and on "Приходи за бъдещи периоди" when it holds a credit one, not among the other receivables and
-- liabilities. The account gains its rows only where it has no row of its own code and the rows that decide it now
-- (of the longest prefix of it) are all as shipped; the shipped mapping gains them alike. A company's own rows stay.

CREATE TEMP TABLE deferral_rows (prefix TEXT, measure TEXT, line_code TEXT, due INTEGER NOT NULL DEFAULT 0);
INSERT INTO deferral_rows (prefix, measure, line_code) VALUES
('490', 'debit_balance', '04000'),
('490', 'credit_balance', '08002');

UPDATE deferral_rows SET due =
    NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'BS' AND m.prefix = deferral_rows.prefix)
    AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'BS' AND m.builtin = 0
                    AND substr(deferral_rows.prefix, 1, length(m.prefix)) = m.prefix
                    AND length(m.prefix) = (SELECT MAX(length(c.prefix)) FROM form_map c
                                            WHERE c.form = 'BS'
                                              AND substr(deferral_rows.prefix, 1, length(c.prefix)) = c.prefix));

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'BS', prefix, measure, line_code, 1 FROM deferral_rows WHERE due ORDER BY rowid;
INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'BS', prefix, measure, line_code FROM deferral_rows ORDER BY rowid;

DROP TABLE deferral_rows;
