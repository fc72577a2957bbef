-- The erasures of persons' data, kept so that a restore of a backup made before one takes it along. A person is
-- named by its kind, its id and the first record of the trail that changed its row (its id and time; 0 and '' when
-- none did), which tells it from another person given the same id in a file restored meanwhile. `log_emptied`
-- marks an erasure whose values the log of the company file no longer holds.
CREATE TABLE erasures (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    person_id INTEGER NOT NULL,
    origin INTEGER NOT NULL DEFAULT 0,
    origin_at TEXT NOT NULL DEFAULT '',
    erased_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')),
    log_emptied INTEGER NOT NULL DEFAULT 0,
    UNIQUE (kind, person_id, origin, origin_at)
);

-- The erasures made before, from their records; the log of each went into the file when the company closed.
INSERT OR IGNORE INTO erasures (kind, person_id, origin, origin_at, erased_at, log_emptied)
SELECT e.entity, e.entity_id, COALESCE(f.id, 0), COALESCE(f.ts, ''), e.ts, 1
FROM (SELECT entity, entity_id, MAX(ts) AS ts FROM audit_log
      WHERE entity IN ('partner', 'employee') AND action LIKE 'Заличени лични данни (%' GROUP BY entity, entity_id) e
LEFT JOIN audit_log f ON f.id = (
    SELECT MIN(a.id) FROM audit_log a, json_each(CASE WHEN json_valid(a.details) THEN a.details ELSE '{}' END,
                                                 '$.changes') c
    WHERE instr(a.details, '"table":"' || CASE e.entity WHEN 'partner' THEN 'partners' ELSE 'employees' END || '"') > 0
        AND json_extract(c.value, '$.table') = CASE e.entity WHEN 'partner' THEN 'partners' ELSE 'employees' END
        AND json_extract(c.value, '$.key') = CAST(e.entity_id AS TEXT))
ORDER BY e.ts, e.entity, e.entity_id;
