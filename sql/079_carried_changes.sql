-- The changes of value a document holds, by the document they belong to: the journal reads a stock document as
-- reversed with the change it carries, and the posting of a memorial looks for the write-downs it holds.
CREATE INDEX stock_adjustments_document ON stock_adjustments (document_id, carrier_id);
