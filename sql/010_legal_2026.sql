-- Legal parameters corrected after a check against the official sources.

INSERT OR REPLACE INTO legal_params (key, valid_from, value) VALUES ('payroll.max_insurable', '2026-08-01', '2300.00');

UPDATE legal_params SET value = '18.52'
WHERE key = 'payroll.employer_rate' AND valid_from = '2026-01-01' AND value = '19.42';

INSERT OR IGNORE INTO legal_params (key, valid_from, value) VALUES
    ('payroll.tzpb_min', '2026-01-01', '0.4'),
    ('payroll.tzpb_max', '2026-01-01', '1.1');

INSERT OR IGNORE INTO settings (key, value) VALUES ('payroll.tzpb_rate', '0.9');

UPDATE tax_categories SET max_rate_micros = 33333333 WHERE code = 'VI';
