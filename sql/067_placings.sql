-- A placing of files for the user is named in the company file before the first of its files is made, so that the
-- start after a kill settles it also when the temporary folder is gone (a reboot): the run that makes it (its
-- temporary folder, whose lock tells whether it still lives) and its places (JSON: the folders it makes files in and
-- the folders it made). The transaction of its record marks it recorded; a token an earlier version left is one.
ALTER TABLE placed_files ADD COLUMN run TEXT;
ALTER TABLE placed_files ADD COLUMN places TEXT;
ALTER TABLE placed_files ADD COLUMN recorded INTEGER NOT NULL DEFAULT 1;
