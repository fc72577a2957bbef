-- The VAT deal of every document and the columns of the VAT ledgers it is reported in; filed VAT periods.

ALTER TABLE vat_deals ADD COLUMN side TEXT NOT NULL DEFAULT 'sale';
ALTER TABLE vat_deals ADD COLUMN sale_base INTEGER;
ALTER TABLE vat_deals ADD COLUMN sale_vat INTEGER;
ALTER TABLE vat_deals ADD COLUMN purchase_base INTEGER;
ALTER TABLE vat_deals ADD COLUMN purchase_vat INTEGER;
ALTER TABLE vat_deals ADD COLUMN in_total INTEGER NOT NULL DEFAULT 0;
ALTER TABLE vat_deals ADD COLUMN no_credit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE vat_deals ADD COLUMN vies TEXT NOT NULL DEFAULT '';
ALTER TABLE vat_deals ADD COLUMN basis TEXT NOT NULL DEFAULT '';
ALTER TABLE vat_deals ADD COLUMN sort INTEGER NOT NULL DEFAULT 0;
ALTER TABLE vat_deals ADD COLUMN active INTEGER NOT NULL DEFAULT 1;

-- The deals of the reference rows are renamed and placed in the ledgers (their rates stay); six are new.
INSERT INTO vat_deals (code, name, rate_micros, side, sale_base, sale_vat, purchase_base, purchase_vat, in_total, no_credit, vies, sort, reporting, basis) VALUES
    ('20', 'Облагаема доставка, 20 %', 20000000, 'sale', 11, 12, NULL, NULL, 1, 0, '', 10, 'Продажби к. 11 и 12', 'ЗДДС, чл. 66, ал. 1'),
    ('09', 'Облагаема доставка, 9 %', 9000000, 'sale', 17, 18, NULL, NULL, 1, 0, '', 20, 'Продажби к. 17 и 18', 'ЗДДС, чл. 66, ал. 2'),
    ('ВОД', 'Вътреобщностна доставка на стоки', 0, 'sale', 20, NULL, NULL, NULL, 1, 0, 'goods', 30, 'Продажби к. 20 · VIES', 'ЗДДС, чл. 53'),
    ('ИЗН', 'Износ и други доставки с нулева ставка по глава трета', 0, 'sale', 19, NULL, NULL, NULL, 1, 0, '', 40, 'Продажби к. 19', 'ЗДДС, глава трета'),
    ('Д140', 'Доставка по чл. 140, 146 и 173', 0, 'sale', 21, NULL, NULL, NULL, 1, 0, '', 50, 'Продажби к. 21', 'ЗДДС, чл. 140, 146, 173'),
    ('У21', 'Услуга по чл. 21, ал. 2 с място на изпълнение в друга държава членка', NULL, 'sale', 22, NULL, NULL, NULL, 0, 0, 'services', 60, 'Продажби к. 22 · VIES', 'ЗДДС, чл. 21, ал. 2'),
    ('Д69', 'Доставка с място на изпълнение извън страната', NULL, 'sale', 23, NULL, NULL, NULL, 0, 0, '', 70, 'Продажби к. 23', 'ЗДДС, чл. 69, ал. 2'),
    ('ОСВ', 'Освободена доставка', NULL, 'sale', 24, NULL, NULL, NULL, 0, 0, '', 80, 'Продажби к. 24', 'ЗДДС, глава четвърта'),
    ('ТРИ', 'Доставка като посредник в тристранна операция', NULL, 'sale', 25, NULL, NULL, NULL, 0, 0, 'triangular', 90, 'Продажби к. 25 · VIES', 'ЗДДС, чл. 15'),
    ('ВОП', 'Вътреобщностно придобиване', 20000000, 'both', 13, 15, 10, 11, 1, 0, '', 110, 'Протокол по чл. 117 · продажби к. 13 и 15, покупки к. 10 и 11', 'ЗДДС, чл. 84'),
    ('ОН', 'Получена доставка с обратно начисляване', 20000000, 'both', 14, 15, 10, 11, 1, 0, '', 120, 'Протокол по чл. 117 · продажби к. 14 и 15, покупки к. 10 и 11', 'ЗДДС, чл. 82, ал. 2-6'),
    ('ПДК', 'Покупка с право на пълен данъчен кредит', 20000000, 'purchase', NULL, NULL, 10, 11, 0, 0, '', 210, 'Покупки к. 10 и 11', 'ЗДДС, чл. 69'),
    ('ЧДК', 'Покупка с право на частичен данъчен кредит', 20000000, 'purchase', NULL, NULL, 12, 13, 0, 0, '', 220, 'Покупки к. 12 и 13', 'ЗДДС, чл. 73'),
    ('БДК', 'Покупка без право на данъчен кредит или без данък', NULL, 'purchase', NULL, NULL, 9, NULL, 0, 1, '', 230, 'Покупки к. 9', 'ЗДДС, чл. 70'),
    ('ТРП', 'Придобиване от посредник в тристранна операция', NULL, 'purchase', NULL, NULL, 15, NULL, 0, 0, '', 240, 'Покупки к. 15', 'ЗДДС, чл. 15')
ON CONFLICT (code) DO UPDATE SET
    name = excluded.name, side = excluded.side, sale_base = excluded.sale_base, sale_vat = excluded.sale_vat,
    purchase_base = excluded.purchase_base, purchase_vat = excluded.purchase_vat, in_total = excluded.in_total,
    no_credit = excluded.no_credit, vies = excluded.vies, sort = excluded.sort, reporting = excluded.reporting,
    basis = excluded.basis;

CREATE TABLE vat_entries (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    deal_code TEXT NOT NULL REFERENCES vat_deals (code),
    base_cents INTEGER NOT NULL,
    vat_cents INTEGER NOT NULL DEFAULT 0,
    rate_micros INTEGER NOT NULL DEFAULT 0,
    period TEXT NOT NULL CHECK (period GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]'),
    source TEXT NOT NULL DEFAULT 'auto' CHECK (source IN ('auto', 'user'))
);

CREATE INDEX vat_entries_document ON vat_entries (document_id);
CREATE INDEX vat_entries_period ON vat_entries (period);

-- Documents entered before get the deal the program derived for them until now.
INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, rate_micros, period, source)
SELECT id,
    CASE
        WHEN kind = 'vop' THEN 'ВОП'
        WHEN kind = 'buy' AND vat = 0 THEN 'БДК'
        WHEN kind = 'buy' THEN 'ПДК'
        WHEN rate = 20000000 THEN '20'
        WHEN rate = 9000000 THEN '09'
        WHEN country <> 'BG' AND country IN ('AT', 'BE', 'CY', 'CZ', 'DE', 'DK', 'EE', 'EL', 'GR', 'ES', 'FI', 'FR', 'HR', 'HU', 'IE', 'IT', 'LT', 'LU', 'LV', 'MT', 'NL', 'PL', 'PT', 'RO', 'SE', 'SI', 'SK') THEN 'ВОД'
        ELSE 'ИЗН'
    END,
    base, vat, rate, substr(doc_date, 1, 7), 'auto'
FROM (
    SELECT d.id, d.kind, d.doc_date, d.vat_base_cents AS base, COALESCE(d.vat_amount_cents, 0) AS vat,
        CASE
            WHEN d.vat_rate_micros IS NOT NULL THEN d.vat_rate_micros
            WHEN d.vat_base_cents = 0 THEN 0
            ELSE CAST(ROUND(abs(COALESCE(d.vat_amount_cents, 0)) * 100.0 / abs(d.vat_base_cents)) AS INTEGER) * 1000000
        END AS rate,
        upper(COALESCE(NULLIF(p.country, ''), 'BG')) AS country
    FROM documents d LEFT JOIN partners p ON p.id = d.partner_id
    WHERE d.vat_base_cents IS NOT NULL AND d.kind IN ('sell', 'buy', 'vop')
    ORDER BY d.id
);

CREATE TABLE vat_periods (
    year INTEGER NOT NULL,
    month INTEGER NOT NULL CHECK (month BETWEEN 1 AND 12),
    filed_at TEXT,
    filed_by TEXT,
    PRIMARY KEY (year, month)
);

CREATE VIEW vat_filed_months AS
SELECT printf('%04d-%02d', year, month) AS ym FROM vat_periods WHERE filed_at IS NOT NULL;

-- The amounts of a posted document are fixed, and nothing changes in a filed period.

CREATE TRIGGER vat_entries_posted_amounts BEFORE UPDATE OF document_id, base_cents, vat_cents, rate_micros ON vat_entries
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    OR (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Сумите по ДДС на осчетоводен документ не могат да бъдат променяни.');
END;

CREATE TRIGGER vat_entries_filed_update BEFORE UPDATE ON vat_entries
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    AND (OLD.period IN (SELECT ym FROM vat_filed_months) OR NEW.period IN (SELECT ym FROM vat_filed_months))
BEGIN
    SELECT RAISE(ABORT, 'Данъчният период е подаден в НАП.');
END;

CREATE TRIGGER vat_entries_posted_delete BEFORE DELETE ON vat_entries
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Записите по ДДС на осчетоводен документ не могат да бъдат изтривани.');
END;

CREATE TRIGGER vat_entries_filed_insert BEFORE INSERT ON vat_entries
WHEN (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted'
    AND NEW.period IN (SELECT ym FROM vat_filed_months)
BEGIN
    SELECT RAISE(ABORT, 'Данъчният период е подаден в НАП.');
END;
