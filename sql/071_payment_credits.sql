-- A known partner's movement of a statement that settles no item stays the partner's credit among its open items:
-- an item of its own, tied to the statement that brought it (`payment_doc_id`) and gone with its draft. Such an item
-- owes nothing; `amount_cents` keeps what the movement brought, and the movement's row is the credit on it.
ALTER TABLE open_items ADD COLUMN payment_doc_id INTEGER REFERENCES documents (id) ON DELETE CASCADE;
CREATE INDEX open_items_payment ON open_items (payment_doc_id);

