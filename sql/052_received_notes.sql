-- Credit and debit notes received from suppliers; how a month's result is split among the cells of the return.

-- A supplier's note to a purchase invoice: the supplier's number, kept among the purchases.
INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES
    ('ПКИ', 'Получено кредитно известие', 'buy', 'Покупки', 'external', 0),
    ('ПДИ', 'Получено дебитно известие', 'buy', 'Покупки', 'external', 0) ON CONFLICT (code) DO NOTHING;

-- Cells 70 and 71 share the tax to pay (cell 50), cells 80, 81 and 82 the tax to refund (cell 60); a month without
-- a split of its own takes the whole result in 71 or 80. The split of a filed month stays as it was filed.
ALTER TABLE vat_periods ADD COLUMN cell70_cents INTEGER;
ALTER TABLE vat_periods ADD COLUMN cell71_cents INTEGER;
ALTER TABLE vat_periods ADD COLUMN cell80_cents INTEGER;
ALTER TABLE vat_periods ADD COLUMN cell81_cents INTEGER;
ALTER TABLE vat_periods ADD COLUMN cell82_cents INTEGER;

CREATE TRIGGER vat_periods_filed_split
BEFORE UPDATE OF cell70_cents, cell71_cents, cell80_cents, cell81_cents, cell82_cents ON vat_periods
WHEN OLD.filed_at IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'Данъчният период е подаден в НАП.');
END;
