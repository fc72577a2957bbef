-- What a partner paid above an item stays the partner's credit on that item. A payment may give it back: its row
-- is negative, lowering what the item has paid. A set-off moves part of a posted payment from the item it overpaid
-- to another item of the partner, in two rows of its own on that payment (`set_off` 1), the only rows a posted
-- payment takes.
CREATE TABLE settlements_signed (
    id INTEGER PRIMARY KEY,
    payment_doc_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    line_no INTEGER NOT NULL,
    invoice_doc_id INTEGER REFERENCES documents (id),
    open_item_id INTEGER REFERENCES open_items (id),
    amount_cents INTEGER NOT NULL CHECK (amount_cents <> 0),
    fx_amount_cents INTEGER,
    set_off INTEGER NOT NULL DEFAULT 0 CHECK (set_off IN (0, 1)),
    CHECK ((invoice_doc_id IS NULL) <> (open_item_id IS NULL))
);

INSERT INTO settlements_signed (id, payment_doc_id, line_no, invoice_doc_id, open_item_id, amount_cents, fx_amount_cents)
SELECT id, payment_doc_id, line_no, invoice_doc_id, open_item_id, amount_cents, fx_amount_cents FROM settlements;

DROP TABLE settlements;
ALTER TABLE settlements_signed RENAME TO settlements;

CREATE INDEX settlements_invoice ON settlements (invoice_doc_id);
CREATE INDEX settlements_item ON settlements (open_item_id);
CREATE INDEX settlements_payment ON settlements (payment_doc_id);

CREATE TRIGGER settlements_frozen_insert BEFORE INSERT ON settlements
WHEN NEW.set_off = 0 AND (SELECT status FROM documents WHERE id = NEW.payment_doc_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER settlements_frozen_delete BEFORE DELETE ON settlements
WHEN (SELECT status FROM documents WHERE id = OLD.payment_doc_id) = 'posted'
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията на осчетоводен документ не могат да се променят.');
END;

CREATE TRIGGER settlements_no_update BEFORE UPDATE ON settlements
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията не се редактират; изтрийте черновата и я въведете отново.');
END;
