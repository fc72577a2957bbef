-- A cost account keeps the profit tax's row "Разходи за данъци от печалбата" by its name only where the name says the
-- account is of deferred taxes: „отсрочен…“ followed by a word of tax („Разходи за отсрочени данъци“, „Разходи/приходи
-- от отсрочени данъчни активи“, „Разходи за данък върху дохода – отсрочен данък“), and no fine, fee, penalty or
-- interest before it („Глоби за отсрочени данъци“, „Такси по отсрочени данъци“), which stays a cost of the result
-- before the tax. The rows the earlier upgrades or the program gave such names are taken off: the company's own rows
-- only, as added (net debit on 14200, of the account's own code), and not one the company added itself. The program
-- reads names the same way.
-- The name with the capitals of the letters looked for folded, a few at a time (LIKE folds the Latin ones only), and
-- the marks that part words made blanks.
WITH RECURSIVE fold1 AS (
    SELECT a.code, replace(replace(replace(replace(replace(replace(a.name, 'О', 'о'), 'Т', 'т'), 'С', 'с'), 'Р', 'р'),
                                   'Ч', 'ч'), 'Е', 'е') AS f
    FROM accounts a WHERE a.code LIKE '6%' AND a.code <> '691'),
fold2 AS (
    SELECT code, replace(replace(replace(replace(replace(replace(f, 'Н', 'н'), 'А', 'а'), 'З', 'з'), 'Х', 'х'),
                                 'Д', 'д'), 'П', 'п') AS f FROM fold1),
fold3 AS (
    SELECT code, replace(replace(replace(replace(replace(replace(f, 'И', 'и'), 'К', 'к'), 'У', 'у'), 'Щ', 'щ'),
                                 'Ъ', 'ъ'), 'В', 'в') AS f FROM fold2),
fold4 AS (
    SELECT code, replace(replace(replace(replace(replace(f, 'Л', 'л'), 'Б', 'б'), 'Г', 'г'), 'Й', 'й'), 'Ц', 'ц') AS f
    FROM fold3),
apart1 AS (
    SELECT code, replace(replace(replace(replace(replace(f, char(9), ' '), char(160), ' '), '/', ' '), '-', ' '),
                         char(8211), ' ') AS f FROM fold4),
named AS (
    SELECT code, replace(replace(replace(replace(f, char(8212), ' '), ',', ' '), '(', ' '), ')', ' ') AS f FROM apart1),
split AS (
    SELECT code, f, instr(f, 'отсрочен') AS p FROM named WHERE f LIKE '%тсроч%дан%'),
heads (code, word, rest) AS (
    SELECT code, '', substr(f, 1, p - 1) || ' ' FROM split WHERE p > 0
    UNION ALL
    SELECT code, substr(rest, 1, instr(rest, ' ') - 1), substr(rest, instr(rest, ' ') + 1) FROM heads WHERE rest <> ''),
strange AS (
    SELECT DISTINCT code FROM heads
    WHERE word LIKE 'лихв%' OR word LIKE 'глоб%' OR word LIKE 'такс%' OR word LIKE 'неустойк%' OR word LIKE 'санкци%'
      OR word LIKE 'наказ%'),
tails AS (
    SELECT code, substr(f, p + 8) AS tail FROM split WHERE p > 0 AND code NOT IN (SELECT code FROM strange)),
kept AS (
    SELECT code FROM tails
    WHERE instr(tail, ' ') > 0
      AND (ltrim(substr(tail, instr(tail, ' ') + 1)) LIKE 'дан%'
           OR ltrim(substr(tail, instr(tail, ' ') + 1)) LIKE 'корпоративн% дан%'))
DELETE FROM form_map
WHERE form = 'PL' AND measure = 'net_debit' AND line_code = '14200' AND builtin = 0
  AND prefix IN (SELECT code FROM split) AND prefix NOT IN (SELECT code FROM kept)
  AND NOT EXISTS (SELECT 1 FROM audit_log l WHERE l.entity = 'form_map' AND l.entity_id = form_map.id
                  AND l.action LIKE 'Връзка сметки–редове: %');
