-- A transfer keeps the place it left, so that a count reads the asset's place on a date before it. The transfers
-- of older files keep their texts alone (from_location NULL): a count reads the card's place then.
ALTER TABLE asset_events ADD COLUMN from_object_id INTEGER REFERENCES objects (id);
ALTER TABLE asset_events ADD COLUMN from_location TEXT;
ALTER TABLE asset_events ADD COLUMN from_custodian_id INTEGER REFERENCES employees (id);
