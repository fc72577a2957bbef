-- Stands for a script of another branch while this one is built alone.
DELETE FROM settings WHERE 0;
