-- Editable legal parameters with their definitions and update packages, units of measure, objects,
-- additional number ranges per document type, company files (the logo), accounting policy.

ALTER TABLE legal_params ADD COLUMN source TEXT NOT NULL DEFAULT 'вграден';
ALTER TABLE legal_params ADD COLUMN note TEXT NOT NULL DEFAULT '';
ALTER TABLE legal_params ADD COLUMN changed_by TEXT;
ALTER TABLE legal_params ADD COLUMN changed_at TEXT;

CREATE TABLE legal_param_defs (
    key TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    section TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('percent', 'amount', 'number', 'text', 'day', 'monthday', 'dates')),
    basis TEXT NOT NULL DEFAULT '',
    sort INTEGER NOT NULL DEFAULT 0
);

INSERT INTO legal_param_defs (key, title, section, kind, basis, sort) VALUES
    ('vat.rate.standard', 'Стандартна ставка на ДДС, %', 'ДДС', 'percent', 'ЗДДС, чл. 66', 10),
    ('vat.rate.reduced', 'Намалена ставка на ДДС, %', 'ДДС', 'percent', 'ЗДДС, чл. 66', 20),
    ('payroll.employee_rate', 'Осигуровки за сметка на лицето, %', 'Заплати', 'percent', 'КСО, чл. 6; ЗЗО; таблица на НАП', 30),
    ('payroll.employer_rate', 'Осигуровки за сметка на работодателя без ТЗПБ, %', 'Заплати', 'percent', 'КСО, чл. 6; ЗЗО; таблица на НАП', 40),
    ('payroll.tzpb_min', 'Най-малка вноска за ТЗПБ, %', 'Заплати', 'percent', 'ЗБДОО, приложения № 2 и 2А', 50),
    ('payroll.tzpb_max', 'Най-голяма вноска за ТЗПБ, %', 'Заплати', 'percent', 'ЗБДОО, приложения № 2 и 2А', 60),
    ('payroll.income_tax', 'Данък върху доходите, %', 'Заплати', 'percent', 'ЗДДФЛ, чл. 48', 70),
    ('payroll.max_insurable', 'Максимален осигурителен доход, EUR', 'Заплати', 'amount', 'ЗБДОО', 80),
    ('cash.payment_limit', 'Ограничение на плащанията в брой, EUR', 'Плащания', 'amount', 'Закон за ограничаване на плащанията в брой, чл. 3', 90),
    ('calendar.vat_day', 'Ден от месеца за декларациите по ЗДДС', 'Срокове', 'day', 'ЗДДС, чл. 125, ал. 5', 100),
    ('calendar.contributions_day', 'Ден от месеца за осигуровки и данък по чл. 42', 'Срокове', 'day', 'КСО, чл. 7; ЗДДФЛ, чл. 65, ал. 11', 110),
    ('calendar.corporate_return', 'Краен срок за годишната декларация по ЗКПО', 'Срокове', 'monthday', 'ЗКПО, чл. 92, ал. 2', 120),
    ('calendar.statements_publish', 'Краен срок за обявяване на годишния финансов отчет', 'Срокове', 'monthday', 'Закон за счетоводството, чл. 38', 130),
    ('calendar.extra_nonworking', 'Допълнителни неприсъствени дни', 'Срокове', 'dates', 'Кодекс на труда, чл. 154, ал. 3', 140),
    ('currency.functional', 'Функционална валута', 'Валута', 'text', 'Закон за въвеждане на еврото', 150),
    ('currency.bgn_per_eur', 'Лева за едно евро', 'Валута', 'number', 'Закон за въвеждане на еврото', 160);

INSERT OR IGNORE INTO legal_params (key, valid_from, value) VALUES
    ('calendar.vat_day', '2007-01-01', '14'),
    ('calendar.contributions_day', '2013-01-01', '25'),
    ('calendar.corporate_return', '2021-01-01', '06-30'),
    ('calendar.statements_publish', '2021-01-01', '09-30'),
    ('calendar.extra_nonworking', '2026-01-01', '');

CREATE TABLE legal_packages (
    version TEXT PRIMARY KEY,
    issued_on TEXT NOT NULL,
    applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    applied_by TEXT,
    sha256 TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);

CREATE TABLE units (
    code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1
);

INSERT INTO units (code, name) VALUES
    ('бр', 'брой'),
    ('кг', 'килограм'),
    ('г', 'грам'),
    ('т', 'тон'),
    ('л', 'литър'),
    ('м', 'метър'),
    ('м2', 'квадратен метър'),
    ('м3', 'кубичен метър'),
    ('ч', 'час'),
    ('ден', 'ден'),
    ('мес', 'месец'),
    ('км', 'километър'),
    ('компл', 'комплект'),
    ('оп', 'опаковка'),
    ('кВтч', 'киловатчас');

CREATE TABLE objects (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'office' CHECK (kind IN ('office', 'store', 'warehouse', 'site', 'other')),
    address TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE doc_number_ranges (
    id INTEGER PRIMARY KEY,
    type_code TEXT NOT NULL REFERENCES doc_types (code),
    name TEXT NOT NULL,
    first_no INTEGER NOT NULL CHECK (first_no > 0),
    next_no INTEGER NOT NULL,
    last_no INTEGER NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    UNIQUE (type_code, name),
    CHECK (last_no >= first_no AND next_no BETWEEN first_no AND last_no + 1)
);

ALTER TABLE documents ADD COLUMN range_id INTEGER REFERENCES doc_number_ranges (id);

CREATE TABLE company_files (
    key TEXT PRIMARY KEY,
    mime TEXT NOT NULL,
    data BLOB NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);

INSERT OR IGNORE INTO settings (key, value) VALUES
    ('policy.asset_threshold', '0'),
    ('policy.stock_method', 'average'),
    ('policy.depr_rate.I', '4'),
    ('policy.depr_rate.II', '30'),
    ('policy.depr_rate.III', '10'),
    ('policy.depr_rate.IV', '50'),
    ('policy.depr_rate.V', '25'),
    ('policy.depr_rate.VI', '33.33'),
    ('policy.depr_rate.VII', '15');
