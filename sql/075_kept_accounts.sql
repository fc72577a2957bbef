-- The accounts a document and a payment order were made for. A posted document keeps the company's IBAN with its
-- parties, so that its e-invoice names the account it was issued with; a document posted before, or one issued
-- while the company had none, reads the company's as it is now. A payment order keeps the payee and the IBAN it
-- was ordered and approved for, and its file pays that IBAN; an order made before keeps the partner's as it is now.
ALTER TABLE document_parties ADD COLUMN company_iban TEXT;

ALTER TABLE payment_orders ADD COLUMN payee_name TEXT;
ALTER TABLE payment_orders ADD COLUMN payee_iban TEXT;
