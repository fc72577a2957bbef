-- What is due of a prepared file's record: 0 nothing, 1 its removal for an erasure that took it (at once, or at the
-- next opening after a run killed before), 2 that removal once a record has named the file as one that cannot go.
-- An erasure takes only the records of the person it erases in this file, made before it.
ALTER TABLE prepared_files ADD COLUMN removal INTEGER NOT NULL DEFAULT 0 CHECK (removal IN (0, 1, 2));

-- The records an erasure before left: of a person erased in this file, made no later than its erasure.
UPDATE prepared_files SET removal = 1
WHERE EXISTS (SELECT 1 FROM erasures e
              WHERE prepared_files.person = e.kind || '-' || e.person_id AND prepared_files.made_at <= e.erased_at
                  AND CASE e.kind
                      WHEN 'partner' THEN EXISTS (SELECT 1 FROM partners WHERE id = e.person_id AND anonymised <> 0)
                      WHEN 'employee' THEN EXISTS (SELECT 1 FROM employees WHERE id = e.person_id AND anonymised <> 0)
                      ELSE 0 END);
