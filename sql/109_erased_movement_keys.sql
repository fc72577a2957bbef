-- A movement whose texts an erasure rewrote is still told when a later file brings it again, without the person's
-- values: `erased_details` is its details as imported with each value the erasure took out as a mark, the character
-- U+001E, a letter for the kind of the value (e ЕГН, i IBAN, p phone, m e-mail, n name, o another) and but for an
-- ЕГН the value's tag in hex (the texts around them stay); `erased_counterparty` is "<salt>:<tag>" in hex, the tag,
-- when its counterparty was the person's IBAN or name, that of the counterparty, else empty. A tag is the first two
-- bytes of HMAC-SHA256 of the value under a salt drawn for the erasure: one tag for each value of the person,
-- whatever the count of her movements, too short to tell the value among the many that give it. An ЕГН has no tag:
-- some thousand share a birth date, and two bytes would tell hers among them.
ALTER TABLE bank_statement_movements ADD COLUMN erased_details TEXT;
ALTER TABLE bank_statement_movements ADD COLUMN erased_counterparty TEXT;
