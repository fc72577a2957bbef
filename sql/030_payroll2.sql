-- Payroll II: employee file, agreements, absences, pay elements, insurance profiles.

ALTER TABLE employees ADD COLUMN contract_kind TEXT NOT NULL DEFAULT 'labour';
ALTER TABLE employees ADD COLUMN insurance_profile TEXT NOT NULL DEFAULT 'T3';
ALTER TABLE employees ADD COLUMN birth_date TEXT;
ALTER TABLE employees ADD COLUMN contract_no TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN contract_date TEXT;
ALTER TABLE employees ADD COLUMN seniority_micros INTEGER NOT NULL DEFAULT 0;
ALTER TABLE employees ADD COLUMN leave_days INTEGER NOT NULL DEFAULT 20;
-- The cost centre: a dimension value, without a foreign key.
ALTER TABLE employees ADD COLUMN centre_value_id INTEGER;
ALTER TABLE employees ADD COLUMN disability INTEGER NOT NULL DEFAULT 0;
ALTER TABLE employees ADD COLUMN hours_per_day INTEGER NOT NULL DEFAULT 8;
ALTER TABLE employees ADD COLUMN email TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN phone TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN address TEXT NOT NULL DEFAULT '';

CREATE TABLE employee_agreements (
    id INTEGER PRIMARY KEY,
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    change_date TEXT NOT NULL,
    position TEXT NOT NULL DEFAULT '',
    salary_cents INTEGER NOT NULL CHECK (salary_cents > 0),
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX employee_agreements_employee ON employee_agreements (employee_id, change_date);

CREATE TABLE absences (
    id INTEGER PRIMARY KEY,
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    kind TEXT NOT NULL CHECK (kind IN ('paid_leave', 'unpaid_leave', 'sick', 'maternity')),
    from_date TEXT NOT NULL,
    to_date TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX absences_employee ON absences (employee_id, from_date);

CREATE TABLE pay_elements (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('earning', 'deduction')),
    calc TEXT NOT NULL CHECK (calc IN ('fixed', 'overtime', 'hourly')),
    rate_micros INTEGER NOT NULL DEFAULT 0,
    account TEXT NOT NULL DEFAULT '',
    basis TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1
);
INSERT INTO pay_elements (code, name, kind, calc, rate_micros, account, basis, active) VALUES
('ИЗВ50', 'Извънреден труд в работни дни', 'earning', 'overtime', 50000000, '', 'КТ, чл. 262, ал. 1, т. 1', 1),
('ИЗВ75', 'Извънреден труд в почивни дни', 'earning', 'overtime', 75000000, '', 'КТ, чл. 262, ал. 1, т. 2', 1),
('ИЗВ100', 'Извънреден труд на официални празници', 'earning', 'overtime', 100000000, '', 'КТ, чл. 262, ал. 1, т. 3', 1),
('БОНУС', 'Бонус', 'earning', 'fixed', 0, '', '', 1);

CREATE TABLE pay_entries (
    id INTEGER PRIMARY KEY,
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    year INTEGER NOT NULL,
    month INTEGER NOT NULL,
    element_code TEXT NOT NULL REFERENCES pay_elements (code),
    qty_micros INTEGER NOT NULL DEFAULT 0,
    amount_cents INTEGER NOT NULL DEFAULT 0,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX pay_entries_month ON pay_entries (year, month, employee_id);

CREATE TABLE insurance_profiles (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    sort INTEGER NOT NULL DEFAULT 0
);
INSERT INTO insurance_profiles (code, name, sort) VALUES
('T3', 'Трудов договор, трета категория труд', 10),
('T2', 'Трудов договор, втора категория труд', 20),
('T1', 'Трудов договор, първа категория труд', 30),
('CIV', 'Без трудово правоотношение (граждански договор)', 40);

INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('ins.T2.employee', 'Втора категория труд: за сметка на лицето, %', 'Заплати', 'percent', 'таблица на НАП за 2026 г., ред 2', 41) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('ins.T2.employer', 'Втора категория труд: за сметка на работодателя без ТЗПБ, %', 'Заплати', 'percent', 'таблица на НАП за 2026 г., ред 2', 42) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('ins.T1.employee', 'Първа категория труд: за сметка на лицето, %', 'Заплати', 'percent', 'таблица на НАП за 2026 г., ред 3', 43) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('ins.T1.employer', 'Първа категория труд: за сметка на работодателя без ТЗПБ, %', 'Заплати', 'percent', 'таблица на НАП за 2026 г., ред 3', 44) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('ins.CIV.employee', 'Без трудово правоотношение: за сметка на лицето, %', 'Заплати', 'percent', 'таблица на НАП за 2026 г., ред 11', 45) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('ins.CIV.employer', 'Без трудово правоотношение: за сметка на възложителя, %', 'Заплати', 'percent', 'таблица на НАП за 2026 г., ред 11', 46) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.civil_expenses', 'Нормативно признати разходи по извънтрудови правоотношения, %', 'Заплати', 'percent', 'ЗДДФЛ, чл. 29, ал. 1, т. 3', 47) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.disability_relief', 'Месечно облекчение при намалена работоспособност, EUR', 'Заплати', 'amount', 'ЗДДФЛ, чл. 18, ал. 2: 660 лв.', 48) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.sick_employer_days', 'Работни дни болничен за сметка на работодателя', 'Заплати', 'number', 'КСО, чл. 40, ал. 5', 49) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.sick_employer_rate', 'Възнаграждение за тези дни, % от среднодневното', 'Заплати', 'percent', 'КСО, чл. 40, ал. 5', 50) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.seniority_rate', 'Допълнително възнаграждение за стаж, % за година', 'Заплати', 'percent', 'въвежда се от фирмата: не по-малко от определеното с наредба', 51) ON CONFLICT (key) DO NOTHING;

INSERT INTO legal_params (key, valid_from, value) VALUES ('ins.T2.employee', '2026-01-01', '13.78') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('ins.T2.employer', '2026-01-01', '28.52') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('ins.T1.employee', '2026-01-01', '13.78') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('ins.T1.employer', '2026-01-01', '33.52') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('ins.CIV.employee', '2026-01-01', '11.98') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('ins.CIV.employer', '2026-01-01', '15.82') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.civil_expenses', '2010-01-01', '25') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.disability_relief', '2008-01-01', '337.45') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.sick_employer_days', '2024-01-01', '2') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.sick_employer_rate', '2024-01-01', '70') ON CONFLICT (key, valid_from) DO NOTHING;

-- What the payroll line of an employee is made of.
ALTER TABLE payroll_lines ADD COLUMN base_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN seniority_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN extras_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN leave_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN sick_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN deductions_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN working_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN worked_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN leave_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN sick_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN profile TEXT NOT NULL DEFAULT 'T3';
ALTER TABLE payroll_lines ADD COLUMN centre_value_id INTEGER;
