-- A movement whose texts an erasure rewrote is still told when a later file brings it again, without the person's
-- values: `erased_details` is its details as imported with each value the erasure took out as the character U+001E
-- (the texts around them stay), and `erased_counterparty`, when its counterparty was the person's IBAN or name,
-- "<salt>:<tag>" in hex, the tag the first two bytes of HMAC-SHA256 of that counterparty under a salt drawn for the
-- erasure: one tag for each value of the person, whatever the count of her movements, too short to tell the value
-- among the many that give it.
ALTER TABLE bank_statement_movements ADD COLUMN erased_details TEXT;
ALTER TABLE bank_statement_movements ADD COLUMN erased_counterparty TEXT;
