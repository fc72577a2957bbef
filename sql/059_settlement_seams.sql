-- What settles an item besides money paid to it, told by its rows. `write_off` 1: a row of a write-off, which
-- settles the item as a loss (a receivable) or an income (a payable): a credit note after it waits until the
-- write-off is reversed. `excess` 1: a row of a statement's movement above what the item had left, whose excess
-- stays the partner's credit on the item.
ALTER TABLE settlements ADD COLUMN write_off INTEGER NOT NULL DEFAULT 0 CHECK (write_off IN (0, 1));
ALTER TABLE settlements ADD COLUMN excess INTEGER NOT NULL DEFAULT 0 CHECK (excess IN (0, 1));

-- The write-offs already made: of a receivable by the rows of its impairments, of a payable by its memorial order.
DROP TRIGGER settlements_no_update;
UPDATE settlements SET write_off = 1
WHERE payment_doc_id IN (SELECT document_id FROM receivable_impairments WHERE kind IN ('writeoff', 'expense'))
   OR payment_doc_id IN (SELECT id FROM documents WHERE type_code = 'МО'
                         AND substr(basis, 1, length('Отписване на задължение по ')) = 'Отписване на задължение по ');
CREATE TRIGGER settlements_no_update BEFORE UPDATE ON settlements
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията не се редактират; изтрийте черновата и я въведете отново.');
END;

-- Of a reversal of an impairment made by a set-off: the payment whose part the set-off moved onto the item. The
-- reversal counts while that payment stands; the payment's storno takes it back with the set-off.
ALTER TABLE receivable_impairments ADD COLUMN set_off_payment_id INTEGER REFERENCES documents (id);
