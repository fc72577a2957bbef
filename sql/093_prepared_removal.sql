-- What is due of a prepared file's record: 0 nothing, 1 its removal for an erasure that took it (at once, or at the
-- next opening after a run killed before), 2 that removal once a record has named the file as one that cannot go.
-- An erasure takes only the records of the person it erases in this file, made before it.
ALTER TABLE prepared_files ADD COLUMN removal INTEGER NOT NULL DEFAULT 0 CHECK (removal IN (0, 1, 2));

-- The records an erasure before left: of a person erased in this file, made no later than its erasure here. An
-- erasure carried in from another file keeps the time it was made there; this file's own record of it, which names
-- the person as „контрагент № 7“, tells when it came here.
WITH named AS MATERIALIZED (
    SELECT e.kind || '-' || e.person_id AS person, e.erased_at,
           CASE e.kind WHEN 'partner' THEN 'контрагент № ' ELSE 'служител № ' END || e.person_id AS label
    FROM erasures e
    WHERE CASE e.kind
        WHEN 'partner' THEN EXISTS (SELECT 1 FROM partners WHERE id = e.person_id AND anonymised <> 0)
        WHEN 'employee' THEN EXISTS (SELECT 1 FROM employees WHERE id = e.person_id AND anonymised <> 0)
        ELSE 0 END),
erased AS MATERIALIZED (
    SELECT n.person, MAX(n.erased_at, COALESCE((
        SELECT MAX(a.ts) FROM audit_log a
        WHERE instr(a.action, 'Заличени лични данни ') = 1
            AND (instr(a.action, '(' || n.label || ')') > 0 OR instr(a.action, '(' || n.label || ', ') > 0
                 OR instr(a.action, ', ' || n.label || ', ') > 0 OR instr(a.action, ', ' || n.label || ')') > 0)),
        '')) AS at
    FROM named n)
UPDATE prepared_files SET removal = 1
WHERE EXISTS (SELECT 1 FROM erased WHERE erased.person = prepared_files.person AND prepared_files.made_at <= erased.at);
