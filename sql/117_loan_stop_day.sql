-- The day a contract was stopped: at an earlier date it counts as a running one, as the statements made then read
-- it. A contract stopped before the day was kept has none and is read as stopped at every date.
ALTER TABLE loans ADD COLUMN stopped_on TEXT;
