-- The profit tax's accounts as the tax form named them for the user to add: the agency's list gives their codes
-- another meaning (its 691 writes off credit exposures, its 454 is of the personal income tax). Mapped where the
-- account bears that name and no mapping is set.
INSERT INTO saft_accounts (account_code, saft_code)
SELECT a.code, m.column3
FROM accounts a
JOIN (VALUES ('691', 'Разходи за данъци от печалбата', '60605'),
             ('4541', 'Разчети за корпоративен данък', '4521')) m
    ON m.column1 = a.code AND m.column2 = a.name
WHERE NOT EXISTS (SELECT 1 FROM saft_accounts s WHERE s.account_code = a.code);
