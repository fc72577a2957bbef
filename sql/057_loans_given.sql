-- A loan given stands by its term: what falls due after a year among the long-term financial assets ("Други
-- заеми"), the rest among the current receivables ("Други вземания"); an account of group 22 with no loan given on
-- it stays on its balance row. A company's mapping gains the two rows only where it still holds group 22's row as it
-- shipped; the shipped mapping gains them alike.

CREATE TEMP TABLE loans_given (measure TEXT, line_code TEXT);
INSERT INTO loans_given VALUES ('claim_after_year', '02360'), ('claim_within_year', '03240');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'BS', '22', measure, line_code, 1 FROM loans_given
WHERE EXISTS (SELECT 1 FROM form_map WHERE form = 'BS' AND prefix = '22' AND measure = 'balance'
              AND line_code = '02350' AND builtin = 1)
ORDER BY rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'BS', '22', measure, line_code FROM loans_given ORDER BY rowid;

DROP TABLE loans_given;
