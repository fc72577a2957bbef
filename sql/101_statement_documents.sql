-- The documents that have stood for an imported bank statement: the import, the file imported again and each copy
-- of a reversed one. The statement's row names the one standing; when that one is reversed or its draft deleted,
-- another that stands takes the row.
CREATE TABLE bank_statement_documents (
    document_id INTEGER PRIMARY KEY REFERENCES documents (id) ON DELETE CASCADE,
    statement_id INTEGER NOT NULL REFERENCES bank_statements (id) ON DELETE CASCADE
);

CREATE INDEX bank_statement_documents_statement ON bank_statement_documents (statement_id);

INSERT INTO bank_statement_documents (document_id, statement_id)
SELECT document_id, id FROM bank_statements WHERE document_id IS NOT NULL;
