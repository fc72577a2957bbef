-- A cost account takes the profit tax's row "Разходи за данъци от печалбата" by its name only where the name is a
-- deferred tax's own („Разходи за отсрочени данъци“, „Отсрочен данък“), not where interest or another cost names a
-- deferral of tax („Лихви по отсрочено плащане на данъци“, „Разходи по отсрочване на данъци“), which stays a cost of
-- the result before the tax. The rows the earlier upgrades gave such names are taken off: the company's own rows
-- only, as added (net debit on 14200, of the account's own code), and not one the company added itself. A name kept
-- here (the word after „отсрочен…“ begins „дан…“ or „корпоративн… дан…“, and no interest before it) is one the
-- program reads as a deferred tax's: its row stays.
-- The name with the capitals of the letters looked for folded, a few at a time: LIKE folds the Latin ones only.
WITH fold1 AS (
    SELECT a.code, replace(replace(replace(replace(a.name, 'О', 'о'), 'Т', 'т'), 'С', 'с'), 'Р', 'р')
        AS f FROM accounts a WHERE a.code LIKE '6%' AND a.code <> '691'),
fold2 AS (
    SELECT code, replace(replace(replace(replace(f, 'Ч', 'ч'), 'Е', 'е'), 'Н', 'н'), 'Д', 'д') AS f FROM fold1),
fold3 AS (
    SELECT code, replace(replace(replace(replace(f, 'А', 'а'), 'К', 'к'), 'П', 'п'), 'И', 'и') AS f FROM fold2),
named AS (
    SELECT code, replace(replace(replace(f, 'В', 'в'), 'Л', 'л'), 'Х', 'х') AS f FROM fold3),
split AS (
    SELECT code, f, instr(f, 'отсрочен') AS p FROM named WHERE f LIKE '%тсроч%дан%'),
parts AS (
    SELECT code, p, substr(f, 1, p - 1) AS head,
           replace(replace(substr(f, p + 8), char(9), ' '), char(160), ' ') AS tail FROM split),
kept AS (
    SELECT code FROM parts
    WHERE p > 0 AND head NOT LIKE '%лихв%' AND instr(tail, ' ') > 0
      AND (ltrim(substr(tail, instr(tail, ' ') + 1)) LIKE 'дан%'
           OR ltrim(substr(tail, instr(tail, ' ') + 1)) LIKE 'корпоративн% дан%'))
DELETE FROM form_map
WHERE form = 'PL' AND measure = 'net_debit' AND line_code = '14200' AND builtin = 0
  AND prefix IN (SELECT code FROM split) AND prefix NOT IN (SELECT code FROM kept)
  AND NOT EXISTS (SELECT 1 FROM audit_log l WHERE l.entity = 'form_map' AND l.entity_id = form_map.id
                  AND l.action LIKE 'Връзка сметки–редове: %');
