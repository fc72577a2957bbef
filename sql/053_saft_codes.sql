-- The SAF-T translation of a deal by its rate and its kind of supply; the agency's codes of the program's units.

-- Goods ("01") or services ("02") as the deal itself says: intra-Community supplies and acquisitions and the
-- triangular operations are of goods, a service with its place in another member state is a service. Empty: the
-- line's item or account tells.
ALTER TABLE saft_tax_codes ADD COLUMN goods_services TEXT CHECK (goods_services IN ('01', '02'));
UPDATE saft_tax_codes SET goods_services = '01' WHERE deal_code IN ('ВОД', 'ВОП', 'ТРИ', 'ТРП');
UPDATE saft_tax_codes SET goods_services = '02' WHERE deal_code = 'У21';

-- The TAX-IMP code of a deal at a rate that has a code of its own; any other rate takes the deal's code.
CREATE TABLE saft_tax_rate_codes (
    deal_code TEXT NOT NULL,
    rate_micros INTEGER NOT NULL,
    tax_code TEXT NOT NULL,
    PRIMARY KEY (deal_code, rate_micros)
);
INSERT INTO saft_tax_rate_codes (deal_code, rate_micros, tax_code) VALUES ('ВОП', 9000000, '100220');

-- The units the program comes with, as the agency lists them (written in lower case, as the lookup reads them).
INSERT INTO saft_units (unit, code) VALUES
('г', 'GRM'),
('гр', 'GRM'),
('грам', 'GRM'),
('ден', 'DAY'),
('дни', 'DAY'),
('мес', 'MON'),
('месец', 'MON'),
('месеца', 'MON'),
('компл', 'SET'),
('комплект', 'SET'),
('оп', 'XPK'),
('опаковка', 'XPK'),
('квтч', 'KWH')
ON CONFLICT (unit) DO NOTHING;
