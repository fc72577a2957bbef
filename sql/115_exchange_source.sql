-- The company a document taken from an exchange file came from and its date there, so that a later file of that
-- company for a period names the documents taken before that it no longer holds. The documents taken before these
-- were kept get them from what was kept: the source before the first line break of the key, and the date their copy
-- carries, which is the source's unless the copy was redated since.
ALTER TABLE exchange_documents ADD COLUMN source_company TEXT;
ALTER TABLE exchange_documents ADD COLUMN source_date TEXT;
UPDATE exchange_documents
SET source_company = substr(source, 1, instr(source, char(10)) - 1),
    source_date = (SELECT doc_date FROM documents WHERE documents.id = exchange_documents.document_id)
WHERE instr(source, char(10)) > 0;
CREATE INDEX exchange_documents_source_company ON exchange_documents (source_company, source_date);
