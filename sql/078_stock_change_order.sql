-- The last stock move written when a change of value not tied to a receipt took effect. The moves of its own day
-- written after it come after it; a change without one comes after every move of its day, as before.
ALTER TABLE stock_adjustments ADD COLUMN moves_before INTEGER;
