-- VAT rate of documents; document types sharing another type's number series; credit notes.

ALTER TABLE documents ADD COLUMN vat_rate_micros INTEGER;

-- One-time data fix: the closed-period guard is lifted while the rate of older documents is derived.
DROP TRIGGER documents_closed_period_update;

UPDATE documents SET vat_rate_micros = CAST(ROUND(vat_amount_cents * 100.0 / vat_base_cents) AS INTEGER) * 1000000
WHERE vat_base_cents IS NOT NULL AND vat_base_cents <> 0 AND vat_amount_cents IS NOT NULL;

CREATE TRIGGER documents_closed_period_update BEFORE UPDATE ON documents
WHEN substr(OLD.doc_date, 1, 7) IN (SELECT ym FROM closed_months)
    OR substr(NEW.doc_date, 1, 7) IN (SELECT ym FROM closed_months)
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

ALTER TABLE doc_types ADD COLUMN series TEXT REFERENCES doc_types (code);

INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width, series)
VALUES ('КИ', 'Кредитно известие', 'sell', 'Продажби', 'auto', 10, 'ФА') ON CONFLICT (code) DO NOTHING;

DROP TRIGGER documents_no_update_posted;

CREATE TRIGGER documents_no_update_posted
BEFORE UPDATE OF type_code, kind, number, number_seq, doc_date, partner_id, partner_label, basis, status, storno_of, vat_base_cents, vat_amount_cents, vat_rate_micros ON documents
WHEN OLD.status = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;
