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
-- The document as the source named it, "ФА 0000001203 от 05.11.2026", for the messages that name a copy: the copy
-- itself is a draft without a number, and an invoice comes in as a memorial order. The documents taken before it was
-- kept get it from their copy: the source's type and number the basis begins with ("ФА 0000001203: …"), or the
-- source's number it ends with ("… (№ 15 в изходните данни)"), else the copy's own type and number; with its date.
ALTER TABLE exchange_documents ADD COLUMN source_label TEXT;
UPDATE exchange_documents AS x
SET source_label = l.label || ' от ' || substr(l.doc_date, 9, 2) || '.' || substr(l.doc_date, 6, 2) || '.'
                   || substr(l.doc_date, 1, 4)
FROM (SELECT c.id, c.doc_date,
             CASE
                 WHEN c.type_code = 'МО' AND c.head <> ''
                      AND EXISTS (SELECT 1 FROM doc_types t
                                  WHERE c.head = t.code
                                     OR (substr(c.head, 1, length(t.code) + 1) = t.code || ' '
                                         AND instr(substr(c.head, length(t.code) + 2), ' ') = 0))
                     THEN c.head
                 WHEN c.tail > 0 AND substr(c.spaced, -19) = ' в изходните данни)'
                      AND c.tail + 4 <= length(c.spaced) - 19
                     THEN c.type_code || ' ' || substr(c.spaced, c.tail + 4, length(c.spaced) - 19 - c.tail - 3)
                 ELSE c.type_code || CASE WHEN COALESCE(c.number, '') = '' THEN '' ELSE ' ' || c.number END
             END AS label
      FROM (SELECT id, doc_date, type_code, number,
                   trim(substr(COALESCE(basis, ''), 1, instr(COALESCE(basis, ''), ':') - 1)) AS head,
                   ' ' || COALESCE(basis, '') AS spaced,
                   instr(' ' || COALESCE(basis, ''), ' (№ ') AS tail
            FROM documents) c) l
WHERE l.id = x.document_id;
