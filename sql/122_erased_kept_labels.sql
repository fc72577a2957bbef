-- A document without a partner card keeps the label it names its partner by as its partner's name. An erasure that
-- overwrites the person's name in the label overwrites it there too: while it runs (its row in `erasing`), the kept
-- partner's name may change, nothing else of the kept parties.

DROP TRIGGER document_parties_no_update;
CREATE TRIGGER document_parties_no_update BEFORE UPDATE ON document_parties
WHEN (SELECT p.anonymised FROM documents d JOIN partners p ON p.id = d.partner_id WHERE d.id = OLD.document_id) IS NOT 1
    AND (NOT EXISTS (SELECT 1 FROM erasing) OR NEW.document_id IS NOT OLD.document_id
    OR NEW.company_name IS NOT OLD.company_name OR NEW.company_eik IS NOT OLD.company_eik
    OR NEW.company_vat_number IS NOT OLD.company_vat_number OR NEW.company_address IS NOT OLD.company_address
    OR NEW.company_representative IS NOT OLD.company_representative OR NEW.company_iban IS NOT OLD.company_iban
    OR NEW.partner_eik IS NOT OLD.partner_eik OR NEW.partner_vat_number IS NOT OLD.partner_vat_number
    OR NEW.partner_address IS NOT OLD.partner_address OR NEW.partner_city IS NOT OLD.partner_city
    OR NEW.partner_country IS NOT OLD.partner_country OR NEW.partner_email IS NOT OLD.partner_email
    OR NEW.language IS NOT OLD.language)
BEGIN
    SELECT RAISE(ABORT, 'Осчетоводен документ не може да бъде променян.');
END;
