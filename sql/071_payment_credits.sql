-- A known partner's movement of a statement that settles no item stays the partner's credit among its open items:
-- an item of its own, tied to the statement that brought it (`payment_doc_id`) and gone with its draft. Such an item
-- owes nothing; `amount_cents` keeps what the movement brought, and the movement's row is the credit on it.
ALTER TABLE open_items ADD COLUMN payment_doc_id INTEGER REFERENCES documents (id) ON DELETE CASCADE;
CREATE INDEX open_items_payment ON open_items (payment_doc_id);

-- The reference made for a statement read from delimited text writes its net movement as the program writes money
-- ("2 940,00", "−2,00"), so that a file imported before is still known.
UPDATE bank_statements
SET statement_ref = substr(statement_ref, 1, length(rtrim(statement_ref, '0123456789.-')))
    || CASE WHEN substr(statement_ref, length(rtrim(statement_ref, '0123456789.-')) + 1, 1) = '-' THEN char(8722) ELSE '' END
    || replace(printf('%,d', CAST(ltrim(substr(statement_ref, length(rtrim(statement_ref, '0123456789.-')) + 1, length(statement_ref)), '-') AS INTEGER)), ',', char(160))
    || ',' || substr(statement_ref, -2)
WHERE statement_ref LIKE 'CSV %'
  AND rtrim(statement_ref, '0123456789.-') LIKE '% · '
  AND (substr(statement_ref, length(rtrim(statement_ref, '0123456789.-')) + 1) GLOB '[0-9]*.[0-9][0-9]'
       OR substr(statement_ref, length(rtrim(statement_ref, '0123456789.-')) + 1) GLOB '-[0-9]*.[0-9][0-9]');
