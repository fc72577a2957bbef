-- Saving and posting stay constant-time as the books grow: the settlements and stock moves of one
-- document are found by the document; they change no data.

CREATE INDEX settlements_payment ON settlements (payment_doc_id);
CREATE INDEX stock_moves_document ON stock_moves (document_id);
