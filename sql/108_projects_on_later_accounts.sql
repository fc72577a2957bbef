-- Every expense and income account carries the projects' dimension once it is set up, those opened after it too:
-- a file whose later accounts dropped the project from their lines gets it on them.
INSERT OR IGNORE INTO account_features (account_code, feature)
SELECT a.code, 'dim:' || d.id
FROM accounts a
JOIN settings s ON s.key = 'projects.dimension'
JOIN dimensions d ON d.id = CAST(s.value AS INTEGER)
WHERE s.value <> '' AND a.kind IN ('expense', 'income');
