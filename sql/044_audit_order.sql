-- A captured change whose fields the capture wrote in the order of their names is marked: its audit record
-- takes the text as it is. Changes captured before are sorted when they are filed, as before.

ALTER TABLE audit_pending ADD COLUMN ordered INTEGER NOT NULL DEFAULT 0;
