-- The VIES.TXT files the month's export for the revenue agency wrote, by path, with the hash of the bytes it wrote:
-- an export of a month without VIES rows removes the folder's VIES.TXT only while it is one of these, as written.
CREATE TABLE vies_files (
    path TEXT PRIMARY KEY,
    sha256 TEXT NOT NULL,
    written_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
);
