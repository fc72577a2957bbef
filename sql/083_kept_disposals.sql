-- A disposal undone by its storno stays in the register, marked by that storno: the asset stood written off from the
-- disposal's date until the day before the storno's. Its reason is kept on the event, since the storno clears the
-- asset's. No disposal of an older file was undone so.
ALTER TABLE asset_events ADD COLUMN reversed_by INTEGER REFERENCES documents (id);
ALTER TABLE asset_events ADD COLUMN disposal_kind TEXT NOT NULL DEFAULT '';
UPDATE asset_events SET disposal_kind = (SELECT a.disposal_kind FROM fixed_assets a WHERE a.id = asset_events.asset_id)
WHERE kind = 'disposal';
