-- What a review of an anomaly saw of its documents; when they change, the finding is shown again. Empty: any.
ALTER TABLE anomaly_ack ADD COLUMN data TEXT NOT NULL DEFAULT '';

-- The documents of a partner by date, in place of the index by partner alone: the anomaly checks compare
-- documents a week apart.
CREATE INDEX documents_partner_date ON documents (partner_id, doc_date);
DROP INDEX documents_partner;
