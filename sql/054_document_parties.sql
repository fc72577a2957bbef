-- The parties of a document with a VAT base and the language it is printed in, as they were when it was posted:
-- every later print, copy and file of it names them so. A document posted before has none and names the parties
-- as the company's data and the partner's card are now.
CREATE TABLE document_parties (
    document_id INTEGER PRIMARY KEY REFERENCES documents (id) ON DELETE CASCADE,
    company_name TEXT NOT NULL,
    company_eik TEXT NOT NULL,
    company_vat_number TEXT NOT NULL,
    company_address TEXT NOT NULL,
    company_representative TEXT NOT NULL,
    partner_name TEXT NOT NULL,
    partner_eik TEXT NOT NULL,
    partner_vat_number TEXT NOT NULL,
    partner_address TEXT NOT NULL,
    partner_city TEXT NOT NULL,
    partner_country TEXT NOT NULL,
    partner_email TEXT NOT NULL,
    language TEXT NOT NULL
);

-- Kept as issued; only the erasure of a partner's personal data, which marks the partner first, changes them.
CREATE TRIGGER document_parties_no_update BEFORE UPDATE ON document_parties
WHEN (SELECT p.anonymised FROM documents d JOIN partners p ON p.id = d.partner_id WHERE d.id = OLD.document_id) IS NOT 1
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;

CREATE TRIGGER document_parties_no_delete BEFORE DELETE ON document_parties
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;
