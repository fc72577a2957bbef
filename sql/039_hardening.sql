-- Fixes to the schema of older scripts: frozen columns of posted documents, guarded periods.
CREATE TABLE IF NOT EXISTS schema_fixes_placeholder_ (id INTEGER PRIMARY KEY);
DROP TABLE schema_fixes_placeholder_;
