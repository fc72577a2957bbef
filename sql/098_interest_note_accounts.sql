-- The income account an interest note's amount was booked to by its memorial order. A note's part that went to
-- several accounts is one note an account. Notes of older files have none: their account is read off the order's
-- lines of the item as before.
ALTER TABLE interest_notes ADD COLUMN account TEXT REFERENCES accounts (code);
