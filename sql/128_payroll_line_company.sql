-- What the month's Declaration 1 reads besides the person's card, as it was when the payroll line was worked out:
-- the company's activity code (КИД) and the number of its main activity, and whether the person was born before
-- 1960 (the cohort the contributions were split by). An older file's lines keep none and read them as they stand;
-- a line kept with no code or no number reads the company's data as they stand.
ALTER TABLE payroll_lines ADD COLUMN company_kid TEXT;
ALTER TABLE payroll_lines ADD COLUMN activity_row INTEGER;
ALTER TABLE payroll_lines ADD COLUMN born_before_1960 INTEGER;
