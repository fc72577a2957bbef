-- Who stored each report schedule: its report is mailed only while that user may see it. A schedule stored before
-- is the one of whoever saved it last; one with no such record is checked against the user who sends it.
ALTER TABLE report_schedules ADD COLUMN scheduled_by TEXT NOT NULL DEFAULT '';
UPDATE report_schedules SET scheduled_by = COALESCE((SELECT a.user_name FROM audit_log a
    WHERE a.entity = 'report_schedule' AND a.entity_id = report_schedules.id AND a.action LIKE 'График за изпращане%'
    ORDER BY a.id DESC LIMIT 1), '');
