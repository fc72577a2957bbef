-- The hours of the working day that a payroll line was worked out with: the month's declarations read them rather
-- than the employee's file, whose working day may have changed since. An older file's lines keep none and read the
-- file as it stands.
ALTER TABLE payroll_lines ADD COLUMN day_hours INTEGER;
