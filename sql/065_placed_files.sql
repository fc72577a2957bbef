-- The token a write leaves with its record when files for the user take their names with it: the start after a
-- killed run keeps those files when the company file holds their token, and gives the earlier files back when it
-- does not. A run deletes its own settled tokens at its next such write.
CREATE TABLE placed_files (
    token TEXT PRIMARY KEY,
    placed_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
