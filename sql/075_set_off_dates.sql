-- A set-off settles the item it moves a payment's part onto from the day it is made, not from the payment's date:
-- its rows keep that day. The set-offs made before kept none; they keep the date of the payment they moved, which
-- they were read by.
ALTER TABLE settlements ADD COLUMN set_off_date TEXT;

DROP TRIGGER settlements_no_update;
UPDATE settlements SET set_off_date = (SELECT doc_date FROM documents WHERE id = settlements.payment_doc_id)
WHERE set_off = 1;
CREATE TRIGGER settlements_no_update BEFORE UPDATE ON settlements
BEGIN
    SELECT RAISE(ABORT, 'Разплащанията не се редактират; изтрийте черновата и я въведете отново.');
END;
