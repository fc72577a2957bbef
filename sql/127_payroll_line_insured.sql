-- What the month's Declaration 1 reads of the employee's file besides the working day, as it was when the payroll
-- line was worked out: the management contract, the insured code typed on the card (empty: the profile's), the
-- qualification group and the activity code (КИД; empty: the company's). An older file's lines keep none and read
-- the file as it stands.
ALTER TABLE payroll_lines ADD COLUMN management INTEGER;
ALTER TABLE payroll_lines ADD COLUMN insured_code TEXT;
ALTER TABLE payroll_lines ADD COLUMN qual_group INTEGER;
ALTER TABLE payroll_lines ADD COLUMN kid TEXT;
