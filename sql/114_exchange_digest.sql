-- What a document taken from an exchange file stood for in its source when it was taken: a digest of its status,
-- date and journal lines, so that a later file whose copy differs names it as changed at the source. NULL for the
-- documents taken before it was kept.
ALTER TABLE exchange_documents ADD COLUMN digest TEXT;
