-- An asset that is not depreciated, land above all, keeps its rates at 0 in both books: the rates may be 0, which
-- changes nothing stored.
PRAGMA writable_schema = ON;
UPDATE sqlite_master SET sql = replace(sql, 'rate_micros > 0)', 'rate_micros >= 0)')
WHERE type = 'table' AND name = 'fixed_assets';
PRAGMA writable_schema = RESET;
