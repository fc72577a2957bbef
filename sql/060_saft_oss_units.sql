-- A distance sale taxed in the member state of consumption (OSS) has its place of supply there: the agency's code of
-- art. 69(2) with the distance sales, as the VAT sales ledger's column 23. A company that chose its own code keeps it.
UPDATE saft_tax_codes SET tax_code = '100218' WHERE deal_code = 'OSS' AND tax_code = '000000';

-- The units as the company writes them on a line, one table for the SAF-T file and the e-invoice alike: the names
-- written out and the short forms the e-invoice already knew. A unit the company mapped itself keeps its code.
INSERT INTO saft_units (unit, code) VALUES
('к-т', 'SET'),
('кутия', 'XBX'),
('год', 'ANN'),
('година', 'ANN'),
('чифт', 'PR'),
('пакет', 'XPK'),
('килограм', 'KGM'),
('тон', 'TNE'),
('литър', 'LTR'),
('метър', 'MTR'),
('квадратен метър', 'MTK'),
('кубичен метър', 'MTQ'),
('километър', 'KMT'),
('киловатчас', 'KWH')
ON CONFLICT (unit) DO NOTHING;
