-- A deferred tax's account named in capital Cyrillic letters („РАЗХОДИ ЗА ОТСРОЧЕНИ ДАНЪЦИ“) stands whole on
-- "Разходи за данъци от печалбата", as one named in small letters does since the statements' mapping gained it: LIKE
-- folds the case of Latin letters only, so the capitals of the letters looked for are folded here. An account gains
-- its row only where it has no row of its own code and the rows that decide it now are all as shipped.
INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'PL', a.code, 'net_debit', '14200', 0 FROM accounts a
WHERE a.code LIKE '6%' AND a.code <> '691'
  AND replace(replace(replace(replace(replace(replace(replace(replace(a.name,
      'Т', 'т'), 'С', 'с'), 'Р', 'р'), 'О', 'о'), 'Ч', 'ч'), 'Д', 'д'), 'А', 'а'), 'Н', 'н') LIKE '%тсроч%дан%'
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.prefix = a.code)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'PL' AND m.builtin = 0
                  AND substr(a.code, 1, length(m.prefix)) = m.prefix
                  AND length(m.prefix) = (SELECT MAX(length(c.prefix)) FROM form_map c
                                          WHERE c.form = 'PL' AND substr(a.code, 1, length(c.prefix)) = c.prefix))
ORDER BY a.code;
