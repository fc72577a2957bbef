-- The files the program placed in the user's folder for persons (a document's PDF for the mail program, letters
-- that no viewer opened), one row per person the file names, with the hash of the bytes it wrote: an erasure of the
-- person removes the file while it still holds those bytes, and never a file of another's.
CREATE TABLE prepared_files (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    person TEXT NOT NULL,
    made_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX prepared_files_person ON prepared_files (person);
