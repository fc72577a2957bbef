-- Indexes found by measuring a company with a million entries; they change no data.

-- The invoices among all documents: the open items of customers and suppliers.
CREATE INDEX documents_invoices ON documents (kind, status) WHERE vat_base_cents IS NOT NULL;
-- The notes to an invoice.
CREATE INDEX documents_related ON documents (related_doc_id) WHERE related_doc_id IS NOT NULL;
-- The kind of document next to its date and state, so the statements skip closing entries without reading documents.
CREATE INDEX documents_cover_type ON documents (doc_date, status, type_code, partner_id);
-- The entries of the corporate tax, which have a line of their own in the income statement.
CREATE INDEX entries_tax_notes ON entries (document_id) WHERE note = 'Начислен корпоративен данък' OR note = 'Намален корпоративен данък';
-- The drafts, counted in the status bar and in the notices.
CREATE INDEX documents_drafts ON documents (doc_date) WHERE status = 'draft';
