-- A month marked filed without a split of its own keeps the split its return showed then, so that what the books
-- learn later of the months before it changes neither its cells 70 to 82 nor what it carries on. Such a split is
-- marked apart from one made by hand: unmarking the month drops it, and the split is worked out again.
ALTER TABLE vat_periods ADD COLUMN split_at_filing INTEGER NOT NULL DEFAULT 0 CHECK (split_at_filing IN (0, 1));

DROP TRIGGER vat_periods_filed_split;
CREATE TRIGGER vat_periods_filed_split
BEFORE UPDATE OF cell70_cents, cell71_cents, cell80_cents, cell81_cents, cell82_cents, split_at_filing ON vat_periods
WHEN OLD.filed_at IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'Данъчният период е подаден в НАП.');
END;
