-- The changes of value a stock document holds for the document it belongs to: the journal reads such a stock
-- document as reversed with it.
CREATE INDEX stock_adjustments_carried ON stock_adjustments (document_id, carrier_id) WHERE carrier_id IS NOT NULL;
