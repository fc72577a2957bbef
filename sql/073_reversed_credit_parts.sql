-- A reversal takes back the deductible part of a partial credit as it takes back the VAT; the reversals made before
-- kept the part of what they reversed unchanged against their negated VAT. The part is no figure of a filed return
-- (the return takes the VAT by the coefficient), so it is set right in a filed period too.
DROP TRIGGER vat_entries_filed_update;

UPDATE vat_entries SET deductible_cents = -deductible_cents
WHERE deductible_cents * vat_cents < 0
    AND document_id IN (SELECT id FROM documents WHERE storno_of IS NOT NULL);

CREATE TRIGGER vat_entries_filed_update BEFORE UPDATE ON vat_entries
WHEN (SELECT status FROM documents WHERE id = OLD.document_id) = 'posted'
    AND (OLD.period IN (SELECT ym FROM vat_filed_months) OR NEW.period IN (SELECT ym FROM vat_filed_months))
BEGIN
    SELECT RAISE(ABORT, 'Данъчният период е подаден в НАП.');
END;
