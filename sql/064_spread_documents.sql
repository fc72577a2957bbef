-- The posted cost whose spread onto goods a stock document's changes of value belong to: the parts of goods already
-- gone and of goods on another stock account, which the cost's reversal takes back with it.
ALTER TABLE stock_adjustments ADD COLUMN carrier_id INTEGER REFERENCES documents (id);
