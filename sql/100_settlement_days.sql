-- The day the money of a settlement moved, where it is not its payment document's date: a statement of several
-- days is one document, and each of its movements pays on its own day. NULL: on the document's date.
ALTER TABLE settlements ADD COLUMN paid_on TEXT;
