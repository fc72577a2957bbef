-- The accounts of the built-in chart whose code the revenue agency's list lacks or gives another meaning: mapped
-- where the account still bears its built-in name and no mapping is set.
INSERT INTO saft_accounts (account_code, saft_code)
SELECT a.code, m.column3
FROM accounts a
JOIN (VALUES ('204', 'Компютърна техника', '203'),
             ('205', 'Транспортни средства', '206'),
             ('206', 'Стопански инвентар', '207'),
             ('601', 'Разходи за материали', '60105'),
             ('602', 'Разходи за външни услуги', '60212')) m
    ON m.column1 = a.code AND m.column2 = a.name
WHERE NOT EXISTS (SELECT 1 FROM saft_accounts s WHERE s.account_code = a.code);
