-- Fixes to the schema of older scripts: frozen columns of posted documents, guarded periods.

-- The currency, the VAT regime and the numbering range of a posted document are frozen with its requisites.
DROP TRIGGER documents_requisites_frozen;

CREATE TRIGGER documents_requisites_frozen
BEFORE UPDATE OF tax_event_date, vat_basis, related_doc_id, note_reason, place, payment_method, composer, recipient, currency, fx_rate_micros, fx_base_cents, fx_vat_cents, cash_vat, oss_country, oss_kind, range_id ON documents
WHEN OLD.status = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;

-- A closed month is opened only by reopening it, never by deleting its row.
CREATE TRIGGER periods_no_delete_closed BEFORE DELETE ON periods
WHEN OLD.status = 'closed'
BEGIN
    SELECT RAISE(ABORT, 'Приключен период не може да бъде изтрит. Отключете го.');
END;
