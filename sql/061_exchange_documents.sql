-- The drafts an exchange file brought in, each with the document of the source it came from (the source company
-- and the document's id there), so that the same document is not taken again from a later file.
CREATE TABLE exchange_documents (
    document_id INTEGER PRIMARY KEY REFERENCES documents (id) ON DELETE CASCADE,
    source TEXT NOT NULL UNIQUE
);
