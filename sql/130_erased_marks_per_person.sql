-- A fingerprint is kept for each erased person it is of: an employee and a partner of one name, or two partners of
-- one name, each keep their own row, so that each erasure is carried and sought as itself.
CREATE TABLE erased_marks_each (
    mark TEXT NOT NULL,
    kind TEXT NOT NULL,
    person_id INTEGER NOT NULL,
    PRIMARY KEY (mark, kind, person_id)
);

INSERT INTO erased_marks_each (mark, kind, person_id) SELECT mark, kind, person_id FROM erased_marks;

DROP TABLE erased_marks;
ALTER TABLE erased_marks_each RENAME TO erased_marks;
