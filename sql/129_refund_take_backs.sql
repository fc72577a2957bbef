-- The bank's take-back of a refund of a partner's credit makes that credit stand again as an item of its own
-- (`payment_doc_id`); the item names the refund it takes back: the bank document and the number of its line. A
-- refund in the take-back's own statement is named by that statement. An older file's items name none: their
-- take-backs are known by their line's text.
ALTER TABLE open_items ADD COLUMN takes_back_doc_id INTEGER REFERENCES documents (id) ON DELETE SET NULL;
ALTER TABLE open_items ADD COLUMN takes_back_line_no INTEGER;
CREATE INDEX open_items_takes_back ON open_items (takes_back_doc_id);
