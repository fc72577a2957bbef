-- What the SAF-T audit file needs beyond the books; related parties.

-- The nomenclature account for an account whose code has no match in the revenue agency's list.
CREATE TABLE saft_accounts (
    account_code TEXT PRIMARY KEY REFERENCES accounts (code),
    saft_code TEXT NOT NULL
);

-- The TAX-IMP code of a kind of VAT deal; "000000" means not applicable.
CREATE TABLE saft_tax_codes (
    deal_code TEXT PRIMARY KEY,
    tax_code TEXT NOT NULL
);
INSERT INTO saft_tax_codes (deal_code, tax_code) VALUES
('20', '100211'),
('20К', '100211'),
('09', '100213'),
('09К', '100213'),
('ИЗН', '100214'),
('ВОД', '100215'),
('Д140', '100216'),
('У21', '100217'),
('Д69', '100218'),
('ОСВ', '100219'),
('ТРИ', '100225'),
('ВОП', '100212'),
('ОН', '100226'),
('БДК', '100330'),
('ПДК', '100331'),
('ПДКК', '100331'),
('ЧДК', '100332'),
('ГКР', '100242'),
('ТРП', '100344'),
('OSS', '000000');

-- The Unit_Of_Measure code of a unit as the company writes it.
CREATE TABLE saft_units (
    unit TEXT PRIMARY KEY,
    code TEXT NOT NULL
);
INSERT INTO saft_units (unit, code) VALUES
('бр', 'H87'),
('бр.', 'H87'),
('брой', 'H87'),
('кг', 'KGM'),
('кг.', 'KGM'),
('м', 'MTR'),
('м.', 'MTR'),
('л', 'LTR'),
('л.', 'LTR'),
('ч', 'HUR'),
('ч.', 'HUR'),
('час', 'HUR'),
('км', 'KMT'),
('м2', 'MTK'),
('кв.м', 'MTK'),
('м3', 'MTQ'),
('куб.м', 'MTQ'),
('т', 'TNE');

-- A related party and since when.
ALTER TABLE partners ADD COLUMN related_party INTEGER NOT NULL DEFAULT 0;
ALTER TABLE partners ADD COLUMN related_from TEXT;

INSERT INTO settings (key, value) VALUES ('saft.city', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.street', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.number', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.postcode', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.region', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.contact_first', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.contact_last', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.software_company', '') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.group', '5') ON CONFLICT (key) DO NOTHING;
INSERT INTO settings (key, value) VALUES ('saft.basis', 'A') ON CONFLICT (key) DO NOTHING;
