-- Late interest charged by a posted memorial order is owed by its partner: an item of its own among the partner's
-- open items, tied to the order (`interest_doc_id`), one for each partner the order charges, dated and due on the
-- order's day. Its number and amount are read from the order and its interest notes, less what later orders give
-- back of the days it charged; the order's storno takes it back.
ALTER TABLE open_items ADD COLUMN interest_doc_id INTEGER REFERENCES documents (id) ON DELETE CASCADE;
CREATE INDEX open_items_interest ON open_items (interest_doc_id);
CREATE INDEX interest_notes_document ON interest_notes (document_id);
CREATE INDEX interest_notes_partner ON interest_notes (partner_id);

-- Orders posted before this version open their items as a posting does now.
INSERT INTO open_items (partner_id, account_code, number, doc_date, due_date, amount_cents, interest_doc_id)
SELECT n.partner_id, '411', '', d.doc_date, d.doc_date, SUM(n.amount_cents), d.id
FROM interest_notes n JOIN documents d ON d.id = n.document_id
WHERE n.amount_cents > 0 AND d.status = 'posted' AND EXISTS (SELECT 1 FROM accounts WHERE code = '411')
GROUP BY d.id, n.partner_id
ORDER BY d.id, n.partner_id;
