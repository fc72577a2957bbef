-- A set-off keeps the day it is made on its rows: under cash accounting of VAT the tax of the part it moves onto an
-- invoice falls due on that day. The set-offs made before keep none and are read by the date of the payment they
-- moved.
ALTER TABLE settlements ADD COLUMN set_off_date TEXT;
