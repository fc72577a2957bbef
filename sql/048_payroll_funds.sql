-- The payroll by fund and the minimum wage.

-- Each payroll line keeps its contributions by fund, both parts together: ДОО with the TZPB, УПФ, ППФ and health
-- with the health contribution on benefit days; their sum is the line's employee and employer parts. A line stored
-- before has 0 in all four and is split at reading.
ALTER TABLE payroll_lines ADD COLUMN doo_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN upf_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN ppf_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN health_cents INTEGER NOT NULL DEFAULT 0;

-- A civil contract is insured only when its pay after the expenses is at least the minimum wage.
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.min_wage', 'Минимална месечна работна заплата, EUR', 'Заплати', 'amount', 'КТ, чл. 244; КСО, чл. 4, ал. 3, т. 5: 1213 лв. за 2026 г.', 55) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.min_wage', '2026-01-01', '620.20') ON CONFLICT (key, valid_from) DO NOTHING;
