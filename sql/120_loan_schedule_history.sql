-- The schedule rows a change of rate replaced, as they stood, with the day from which the new rate applies: a
-- statement at an earlier date splits the loan by the schedule that stood then. An older file has none, and its
-- loans are split by their schedules as they are.
CREATE TABLE loan_schedule_replaced (
    id INTEGER PRIMARY KEY,
    loan_id INTEGER NOT NULL REFERENCES loans (id) ON DELETE CASCADE,
    "no" INTEGER NOT NULL,
    due_date TEXT NOT NULL,
    principal_cents INTEGER NOT NULL,
    interest_cents INTEGER NOT NULL,
    balance_cents INTEGER NOT NULL,
    rate_micros INTEGER NOT NULL,
    replaced_on TEXT NOT NULL
);
CREATE INDEX loan_schedule_replaced_row ON loan_schedule_replaced (loan_id, "no");
