-- A contract's kind is its one field, `contract_kind`; its title is the kind's. An employee whose title named another
-- kind while the kind stayed the default labour contract takes the kind the title named, with a civil contract's
-- profile.
UPDATE employees SET contract_kind = 'civil', insurance_profile = 'CIV'
WHERE contract_kind = 'labour' AND trim(contract) = 'Граждански договор';
UPDATE employees SET contract_kind = 'management'
WHERE contract_kind = 'labour' AND trim(contract) LIKE 'Договор за управление%';

-- The capture triggers name every column; they are made again for the columns left when the file opens.
DROP TRIGGER IF EXISTS audit_cap_employees_u;
DROP TRIGGER IF EXISTS audit_cap_employees_i;
DROP TRIGGER IF EXISTS audit_cap_employees_d;
ALTER TABLE employees DROP COLUMN contract;

-- A labour contract is insured on no less than the minimum monthly insurable income: the minimum wage, or a higher
-- minimum that the law sets for the main economic activity, entered here where there is one.
INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES ('payroll.min_insurable', 'Минимален осигурителен доход за основната дейност, EUR', 'Заплати', 'amount', 'КСО, чл. 6, ал. 2; ЗБДОО: когато е по-висок от минималната работна заплата', 56) ON CONFLICT (key) DO NOTHING;
