-- The interest an instalment was planned with, kept while its payment states other interest: the instalment is due
-- again with it once that payment is reversed or its draft deleted. NULL: the interest in `interest_cents` is the
-- planned one.
ALTER TABLE loan_schedule ADD COLUMN planned_interest_cents INTEGER;
