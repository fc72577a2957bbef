-- The year in which a tax loss carried forward arose (ЗКПО, чл. 70: deducted in the five years after it); NULL for
-- the other rows and for losses entered before the year was kept.
ALTER TABLE tax_adjustments ADD COLUMN loss_year INTEGER;

-- What the impairments of receivables, their reversals at payment and the write-offs booked, by item. A row belongs
-- to the document that booked it and counts while that document is posted and not reversed. Kinds: 'impairment'
-- (expense against the allowance), 'reversal' (the allowance back to income when the item is paid), 'writeoff' (the
-- allowance taken out by a write-off) and 'expense' (the rest of a write-off, to the expense account).
CREATE TABLE receivable_impairments (
    id INTEGER PRIMARY KEY,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    item_key TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('impairment', 'reversal', 'writeoff', 'expense')),
    allowance_code TEXT NOT NULL DEFAULT '',
    income_code TEXT NOT NULL DEFAULT '',
    amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
    -- Of a write-off: it meets the conditions of ЗКПО, чл. 37, so that its expense counts for tax.
    tax_conditions INTEGER NOT NULL DEFAULT 0 CHECK (tax_conditions IN (0, 1))
);
CREATE INDEX receivable_impairments_item ON receivable_impairments (item_key);
CREATE INDEX receivable_impairments_document ON receivable_impairments (document_id);
