-- The company's rate of the work-accident fund that a payroll was worked out with, kept on its lines: the month's
-- declarations and reprint read it rather than the setting, which may have changed since. The lines of an older
-- file take the setting as it stands at this upgrade; none where it holds no rate, and they read the setting then.
ALTER TABLE payroll_lines ADD COLUMN tzpb_micros INTEGER;
UPDATE payroll_lines SET tzpb_micros = (
    SELECT CAST(ROUND(CAST(replace(trim(value), ',', '.') AS REAL) * 1000000) AS INTEGER) FROM settings
    WHERE key = 'payroll.tzpb_rate' AND trim(value) <> '' AND replace(trim(value), ',', '.') NOT GLOB '*[^0-9.]*'
        AND replace(trim(value), ',', '.') NOT GLOB '*.*.*' AND replace(trim(value), ',', '.') GLOB '*[0-9]*');
