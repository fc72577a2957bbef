-- Each posting takes the next number of `posting_seq`, under the write lock, so that what was posted before what is
-- known whatever the posting stamp says: that stamp is the local clock's in whole seconds, the same for documents
-- posted within one second, and earlier for one posted after the clock went back (the end of summer time, a clock
-- set right). The documents posted before are numbered in the best order they allow: their stamp, then their id.
-- Once posted, a document keeps its number.
ALTER TABLE documents ADD COLUMN posting_seq INTEGER;

CREATE TEMP TABLE posting_order (document_id INTEGER PRIMARY KEY, seq INTEGER NOT NULL);
INSERT INTO posting_order (document_id, seq)
SELECT id, row_number() OVER (ORDER BY COALESCE(posted_at, ''), id) FROM documents WHERE status = 'posted';

-- The closed-period guard is lifted while the older documents are numbered.
DROP TRIGGER documents_closed_period_update;

UPDATE documents SET posting_seq = (SELECT seq FROM posting_order WHERE document_id = documents.id)
WHERE status = 'posted';

DROP TABLE temp.posting_order;

CREATE TRIGGER documents_closed_period_update BEFORE UPDATE ON documents
WHEN (EXISTS (SELECT 1 FROM periods WHERE year = CAST(substr(OLD.doc_date, 1, 4) AS INTEGER)
    AND month = CAST(substr(OLD.doc_date, 6, 2) AS INTEGER) AND status = 'closed')
    OR EXISTS (SELECT 1 FROM periods WHERE year = CAST(substr(NEW.doc_date, 1, 4) AS INTEGER)
    AND month = CAST(substr(NEW.doc_date, 6, 2) AS INTEGER) AND status = 'closed'))
    AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.id IS NOT OLD.id OR NEW.type_code IS NOT OLD.type_code
    OR NEW.kind IS NOT OLD.kind OR NEW.number IS NOT OLD.number OR NEW.number_seq IS NOT OLD.number_seq
    OR NEW.doc_date IS NOT OLD.doc_date OR NEW.partner_id IS NOT OLD.partner_id OR NEW.status IS NOT OLD.status
    OR NEW.storno_of IS NOT OLD.storno_of OR NEW.due_date IS NOT OLD.due_date OR NEW.paid IS NOT OLD.paid
    OR NEW.vat_base_cents IS NOT OLD.vat_base_cents OR NEW.vat_amount_cents IS NOT OLD.vat_amount_cents
    OR NEW.created_by IS NOT OLD.created_by OR NEW.created_at IS NOT OLD.created_at
    OR NEW.posted_by IS NOT OLD.posted_by OR NEW.posted_at IS NOT OLD.posted_at
    OR NEW.posting_seq IS NOT OLD.posting_seq
    OR NEW.vat_rate_micros IS NOT OLD.vat_rate_micros OR NEW.range_id IS NOT OLD.range_id
    OR NEW.tax_event_date IS NOT OLD.tax_event_date OR NEW.vat_basis IS NOT OLD.vat_basis
    OR NEW.related_doc_id IS NOT OLD.related_doc_id OR NEW.note_reason IS NOT OLD.note_reason
    OR NEW.place IS NOT OLD.place OR NEW.payment_method IS NOT OLD.payment_method OR NEW.composer IS NOT OLD.composer
    OR NEW.recipient IS NOT OLD.recipient OR NEW.currency IS NOT OLD.currency
    OR NEW.fx_rate_micros IS NOT OLD.fx_rate_micros OR NEW.fx_base_cents IS NOT OLD.fx_base_cents
    OR NEW.fx_vat_cents IS NOT OLD.fx_vat_cents OR NEW.cash_vat IS NOT OLD.cash_vat
    OR NEW.oss_country IS NOT OLD.oss_country OR NEW.oss_kind IS NOT OLD.oss_kind)
BEGIN
    SELECT RAISE(ABORT, 'Периодът е приключен.');
END;

DROP TRIGGER documents_no_update_posted;
CREATE TRIGGER documents_no_update_posted
BEFORE UPDATE OF type_code, kind, number, number_seq, doc_date, partner_id, partner_label, basis, status, storno_of, vat_base_cents, vat_amount_cents, vat_rate_micros, posting_seq ON documents
WHEN OLD.status = 'posted'
    AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.type_code IS NOT OLD.type_code OR NEW.kind IS NOT OLD.kind
    OR NEW.number IS NOT OLD.number OR NEW.number_seq IS NOT OLD.number_seq OR NEW.doc_date IS NOT OLD.doc_date
    OR NEW.partner_id IS NOT OLD.partner_id OR NEW.status IS NOT OLD.status OR NEW.storno_of IS NOT OLD.storno_of
    OR NEW.vat_base_cents IS NOT OLD.vat_base_cents OR NEW.vat_amount_cents IS NOT OLD.vat_amount_cents
    OR NEW.vat_rate_micros IS NOT OLD.vat_rate_micros OR NEW.posting_seq IS NOT OLD.posting_seq)
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;

CREATE UNIQUE INDEX documents_posting_seq ON documents (posting_seq);
