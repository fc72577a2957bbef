-- A run of a report schedule taken by a program before it mails the report is kept apart from the last finished run:
-- `claimed_at` holds the moment it was taken until its outcome is written, while `last_run` and `last_result` stay
-- those of the last run that finished. A run taken before kept its moment in `last_run` under the result
-- 'изпраща се', the run before it lost: it becomes the claim, and the schedule counts as never run.
ALTER TABLE report_schedules ADD COLUMN claimed_at TEXT;
UPDATE report_schedules SET claimed_at = last_run, last_run = NULL, last_result = ''
WHERE last_result = 'изпраща се' AND COALESCE(last_run, '') <> '';
