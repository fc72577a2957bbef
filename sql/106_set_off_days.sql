-- The day a set-off moved a payment's part from one item onto another, on both of its rows: the rows keep their
-- payment's document and the day its money moved. NULL: a row of no set-off, or of one made before this column.
ALTER TABLE settlements ADD COLUMN set_off_on TEXT;
