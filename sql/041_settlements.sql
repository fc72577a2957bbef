-- Indexes for reading one open item: its payment orders by invoice or by opening item; they change no data.

CREATE INDEX payment_orders_invoice ON payment_orders (invoice_doc_id) WHERE invoice_doc_id IS NOT NULL;
CREATE INDEX payment_orders_item ON payment_orders (open_item_id) WHERE open_item_id IS NOT NULL;
