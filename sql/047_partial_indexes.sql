-- The partial indexes on a status or a note, with conditions that no bound comparison meets. SQLite ties the plan
-- of a statement comparing such a column with a bound value (d.status = ?) to that value when a partial index's
-- condition compares the column with "=", and prepares the statement again at every run. With IS the condition
-- means the same on these columns, and only a statement that writes it out uses the index.
DROP INDEX documents_drafts;
-- The drafts, counted in the status bar and in the notices.
CREATE INDEX documents_drafts ON documents (doc_date) WHERE status IS 'draft';
DROP INDEX entries_tax_notes;
-- The entries of the corporate tax, which have a line of their own in the income statement.
CREATE INDEX entries_tax_notes ON entries (document_id) WHERE note IS 'Начислен корпоративен данък' OR note IS 'Намален корпоративен данък';
