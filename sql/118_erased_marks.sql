-- What lets an import tell a partner erased here that a file brings again: for each identifier its card had (its
-- ЕИК or ЕГН, its VAT number, its name where it had neither) a keyed fingerprint, HMAC-SHA-256 in hex under the
-- company's own random key, never the identifier itself. The key is made at the first erasure that needs one.
CREATE TABLE erasure_key (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    secret TEXT NOT NULL
);
CREATE TABLE erased_marks (
    mark TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    person_id INTEGER NOT NULL
);
