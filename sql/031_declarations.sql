-- Payroll III: data for the payroll declarations, annual tax, log of files.

-- Contributions by fund, in percent of the insurable income; "new" is a person born after 31.12.1959.
CREATE TABLE insurance_split (
    profile TEXT NOT NULL,
    cohort TEXT NOT NULL CHECK (cohort IN ('new', 'old')),
    valid_from TEXT NOT NULL,
    doo_employer TEXT NOT NULL DEFAULT '0',
    doo_employee TEXT NOT NULL DEFAULT '0',
    health_employer TEXT NOT NULL DEFAULT '0',
    health_employee TEXT NOT NULL DEFAULT '0',
    ppf TEXT NOT NULL DEFAULT '0',
    upf_employer TEXT NOT NULL DEFAULT '0',
    upf_employee TEXT NOT NULL DEFAULT '0',
    PRIMARY KEY (profile, cohort, valid_from)
);
INSERT INTO insurance_split (profile, cohort, valid_from, doo_employer, doo_employee, health_employer, health_employee, ppf, upf_employer, upf_employee) VALUES
('T3', 'new', '2026-01-01', '10.92', '8.38', '4.8', '3.2', '0', '2.8', '2.2'),
('T3', 'old', '2026-01-01', '13.72', '10.58', '4.8', '3.2', '0', '0', '0'),
('T2', 'new', '2026-01-01', '13.92', '8.38', '4.8', '3.2', '7', '2.8', '2.2'),
('T2', 'old', '2026-01-01', '16.72', '10.58', '4.8', '3.2', '7', '0', '0'),
('T1', 'new', '2026-01-01', '13.92', '8.38', '4.8', '3.2', '12', '2.8', '2.2'),
('T1', 'old', '2026-01-01', '16.72', '10.58', '4.8', '3.2', '12', '0', '0'),
('CIV', 'new', '2026-01-01', '8.22', '6.58', '4.8', '3.2', '0', '2.8', '2.2'),
('CIV', 'old', '2026-01-01', '11.02', '8.78', '4.8', '3.2', '0', '0', '0');

INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.min_self_insured', 'Минимален осигурителен доход за самоосигуряващите се, EUR', 'Заплати', 'amount', 'ЗБДОО за 2026 г., чл. 9', 52) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.gvrs_rate', 'Вноска за фонд „Гарантирани вземания“, %', 'Заплати', 'percent', 'ЗБДОО за 2026 г., чл. 15: не се внася', 53) ON CONFLICT (key) DO NOTHING;
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.disability_relief_year', 'Годишно облекчение при намалена работоспособност, EUR', 'Заплати', 'amount', 'ЗДДФЛ, чл. 18, ал. 1: 7920 лв.', 54) ON CONFLICT (key) DO NOTHING;

INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.min_self_insured', '2026-01-01', '550.66') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.min_self_insured', '2026-08-01', '620.20') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.gvrs_rate', '2026-01-01', '0') ON CONFLICT (key, valid_from) DO NOTHING;
INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.disability_relief_year', '2008-01-01', '4049.43') ON CONFLICT (key, valid_from) DO NOTHING;

-- The insured person's data for declaration form 1 and the employment record.
-- id_kind: 0 for an EGN, 2 for an LNCh or a number given by the revenue agency.
ALTER TABLE employees ADD COLUMN id_kind INTEGER NOT NULL DEFAULT 0;
ALTER TABLE employees ADD COLUMN insured_code TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN nkpd TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN kid TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN ekatte TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN qual_group INTEGER NOT NULL DEFAULT 0;
ALTER TABLE employees ADD COLUMN contract_basis TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN term_date TEXT;
ALTER TABLE employees ADD COLUMN end_reason TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN main_job INTEGER NOT NULL DEFAULT 1;

-- The sick note of an absence.
ALTER TABLE absences ADD COLUMN sick_note_no TEXT NOT NULL DEFAULT '';
ALTER TABLE absences ADD COLUMN issued_on TEXT;

-- Days away and the health contribution on them.
ALTER TABLE payroll_lines ADD COLUMN employer_sick_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN benefit_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN unpaid_days INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN health_base_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN health_extra_cents INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payroll_lines ADD COLUMN relief_cents INTEGER NOT NULL DEFAULT 0;

-- When the salaries of a month were paid: the tax is declared for the month it was withheld in.
CREATE TABLE payroll_payments (
    year INTEGER NOT NULL,
    month INTEGER NOT NULL,
    paid_on TEXT NOT NULL,
    PRIMARY KEY (year, month)
);

-- doc_type 1: contract made, 2: change (ref_id is the agreement), 3: end.
CREATE TABLE employment_records_sent (
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    doc_type INTEGER NOT NULL CHECK (doc_type IN (1, 2, 3)),
    ref_id INTEGER NOT NULL DEFAULT 0,
    sent_on TEXT NOT NULL,
    sent_by TEXT,
    PRIMARY KEY (employee_id, doc_type, ref_id)
);

CREATE TABLE tax_reliefs (
    id INTEGER PRIMARY KEY,
    year INTEGER NOT NULL,
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    kind TEXT NOT NULL CHECK (kind IN ('voluntary', 'life', 'retire', 'donation01', 'donation02', 'donation03', 'children', 'children_disabled')),
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX tax_reliefs_year ON tax_reliefs (year, employee_id);

CREATE TABLE annual_tax (
    year INTEGER NOT NULL,
    employee_id INTEGER NOT NULL REFERENCES employees (id),
    income_cents INTEGER NOT NULL DEFAULT 0,
    insurance_cents INTEGER NOT NULL DEFAULT 0,
    relief_cents INTEGER NOT NULL DEFAULT 0,
    tax_cents INTEGER NOT NULL DEFAULT 0,
    withheld_cents INTEGER NOT NULL DEFAULT 0,
    diff_cents INTEGER NOT NULL DEFAULT 0,
    settled_on TEXT NOT NULL,
    document_id INTEGER,
    PRIMARY KEY (year, employee_id)
);

CREATE TABLE declaration_log (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    year INTEGER NOT NULL,
    month INTEGER NOT NULL DEFAULT 0,
    file_name TEXT NOT NULL,
    records INTEGER NOT NULL DEFAULT 0,
    created_by TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX declaration_log_period ON declaration_log (kind, year, month);

-- The code of the basis of a change, as the register of employment wants it.
ALTER TABLE employee_agreements ADD COLUMN basis_code TEXT NOT NULL DEFAULT '';
