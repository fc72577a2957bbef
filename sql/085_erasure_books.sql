-- An erasure of personal data overwrites the person's values in the texts the program wrote in the books: the notes
-- of posted lines, and the bases and partner labels of posted documents and of documents in closed months. The books
-- stay frozen otherwise: such a change goes through only while an erasure runs (its row in `erasing`, written and
-- removed inside the erasure's own transaction), and then only of those texts.

DROP TRIGGER entries_no_update_posted;
CREATE TRIGGER entries_no_update_posted BEFORE UPDATE ON entries
WHEN ((SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    OR (SELECT status FROM documents WHERE id = NEW.document_id) = 'posted')
    AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.id IS NOT OLD.id OR NEW.document_id IS NOT OLD.document_id
    OR NEW.line_no IS NOT OLD.line_no OR NEW.debit_code IS NOT OLD.debit_code OR NEW.credit_code IS NOT OLD.credit_code
    OR NEW.amount_cents IS NOT OLD.amount_cents OR NEW.partner_id IS NOT OLD.partner_id
    OR NEW.quantity_micros IS NOT OLD.quantity_micros OR NEW.unit IS NOT OLD.unit OR NEW.currency IS NOT OLD.currency
    OR NEW.fx_amount_cents IS NOT OLD.fx_amount_cents OR NEW.fx_rate_micros IS NOT OLD.fx_rate_micros
    OR NEW.item_id IS NOT OLD.item_id OR NEW.employee_id IS NOT OLD.employee_id)
BEGIN
    SELECT RAISE(ABORT, 'Статиите на осчетоводен документ не могат да се променят.');
END;

DROP TRIGGER documents_no_update_posted;
CREATE TRIGGER documents_no_update_posted
BEFORE UPDATE OF type_code, kind, number, number_seq, doc_date, partner_id, partner_label, basis, status, storno_of, vat_base_cents, vat_amount_cents, vat_rate_micros ON documents
WHEN OLD.status = 'posted'
    AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.type_code IS NOT OLD.type_code OR NEW.kind IS NOT OLD.kind
    OR NEW.number IS NOT OLD.number OR NEW.number_seq IS NOT OLD.number_seq OR NEW.doc_date IS NOT OLD.doc_date
    OR NEW.partner_id IS NOT OLD.partner_id OR NEW.status IS NOT OLD.status OR NEW.storno_of IS NOT OLD.storno_of
    OR NEW.vat_base_cents IS NOT OLD.vat_base_cents OR NEW.vat_amount_cents IS NOT OLD.vat_amount_cents
    OR NEW.vat_rate_micros IS NOT OLD.vat_rate_micros)
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;

DROP TRIGGER documents_closed_period_update;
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
