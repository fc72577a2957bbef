-- The employer pays the first three working days of an incapacity for work (КСО, чл. 40, ал. 5). The shipped
-- value moves to 3 where it is still the shipped 2; a value the company entered stays.

UPDATE legal_params SET value = '3'
WHERE key = 'payroll.sick_employer_days' AND valid_from = '2024-01-01' AND value = '2';
