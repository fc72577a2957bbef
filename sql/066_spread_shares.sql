-- The stock document that a spread of a posted cost made, on the cost's own shares of the goods it was spread onto:
-- the document that moved them to the goods' stock account goes with the cost's reversal, never alone.
ALTER TABLE stock_adjustments ADD COLUMN spread_id INTEGER REFERENCES documents (id);
CREATE INDEX stock_adjustments_spread ON stock_adjustments (spread_id) WHERE spread_id IS NOT NULL;
