-- The documents made for a loan (its drawdowns and instalment payments), kept when its schedule is drawn anew or an
-- instalment is paid again: a loan whose documents stand in the books is not deleted. The links of earlier files are
-- taken from the schedule and the drawdown.
CREATE TABLE loan_documents (
    loan_id INTEGER NOT NULL REFERENCES loans (id) ON DELETE CASCADE,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    PRIMARY KEY (loan_id, document_id)
);
CREATE INDEX loan_documents_document ON loan_documents (document_id);
INSERT OR IGNORE INTO loan_documents (loan_id, document_id)
    SELECT loan_id, document_id FROM loan_schedule WHERE document_id IS NOT NULL
    UNION SELECT id, drawdown_doc_id FROM loans WHERE drawdown_doc_id IS NOT NULL;

-- The advance invoice that a final invoice's line deducts, as the final invoice's draft wrote it; the line keeps it
-- when its text or amount is keyed anew. NULL: no such mark (the line is known by its text or base alone).
ALTER TABLE document_lines ADD COLUMN deducts_doc_id INTEGER;
