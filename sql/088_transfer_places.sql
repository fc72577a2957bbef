-- A transfer keeps the place it left and the place it set, so that a count reads the asset's place on its date.
-- The transfers of older files keep their texts alone (from_location NULL): a count reads the card's place then.
ALTER TABLE asset_events ADD COLUMN from_object_id INTEGER REFERENCES objects (id);
ALTER TABLE asset_events ADD COLUMN from_location TEXT;
ALTER TABLE asset_events ADD COLUMN from_custodian_id INTEGER REFERENCES employees (id);
ALTER TABLE asset_events ADD COLUMN to_object_id INTEGER REFERENCES objects (id);
ALTER TABLE asset_events ADD COLUMN to_location TEXT;
ALTER TABLE asset_events ADD COLUMN to_custodian_id INTEGER REFERENCES employees (id);
