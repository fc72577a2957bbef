-- Read-only views of the books for spreadsheet and BI tools; amounts in euro as decimals.

CREATE VIEW bi_ledger AS
SELECT l.entry_id AS entry_id,
       l.document_id AS document_id,
       l.doc_date AS date,
       CAST(substr(l.doc_date, 1, 4) AS INTEGER) AS year,
       CAST(substr(l.doc_date, 6, 2) AS INTEGER) AS month,
       l.type_code AS document_type,
       l.number AS document_number,
       l.basis AS basis,
       COALESCE(p.name, l.partner_label, '') AS partner,
       COALESCE(p.eik, '') AS partner_eik,
       l.debit_code AS debit_account,
       COALESCE(ad.name, '') AS debit_name,
       l.credit_code AS credit_account,
       COALESCE(ac.name, '') AS credit_name,
       l.amount_cents / 100.0 AS amount,
       l.note AS note,
       COALESCE(l.quantity_micros, 0) / 1000000.0 AS quantity,
       l.unit AS unit,
       COALESCE(l.currency, '') AS currency,
       COALESCE(l.fx_amount_cents, 0) / 100.0 AS currency_amount
FROM ledger_lines l
LEFT JOIN partners p ON p.id = l.partner_id
LEFT JOIN accounts ad ON ad.code = l.debit_code
LEFT JOIN accounts ac ON ac.code = l.credit_code;

CREATE VIEW bi_account_months AS
SELECT CAST(substr(m.doc_date, 1, 4) AS INTEGER) AS year,
       CAST(substr(m.doc_date, 6, 2) AS INTEGER) AS month,
       a.code AS account,
       a.name AS name,
       a.kind AS kind,
       SUM(m.debit_cents) / 100.0 AS debit,
       SUM(m.credit_cents) / 100.0 AS credit
FROM (SELECT doc_date, debit_code AS code, amount_cents AS debit_cents, 0 AS credit_cents FROM ledger_lines
      UNION ALL
      SELECT doc_date, credit_code AS code, 0 AS debit_cents, amount_cents AS credit_cents FROM ledger_lines) m
JOIN accounts a ON a.code = m.code
GROUP BY substr(m.doc_date, 1, 7), a.code;

CREATE VIEW bi_documents AS
SELECT d.id AS id,
       d.type_code AS type,
       COALESCE(d.number, '') AS number,
       d.doc_date AS date,
       d.status AS status,
       d.kind AS kind,
       COALESCE(p.name, d.partner_label, '') AS partner,
       p.eik AS partner_eik,
       d.basis AS basis,
       COALESCE(d.vat_base_cents, 0) / 100.0 AS vat_base,
       COALESCE(d.vat_amount_cents, 0) / 100.0 AS vat,
       COALESCE(d.due_date, '') AS due_date,
       d.paid AS paid,
       COALESCE((SELECT SUM(e.amount_cents) FROM entries e WHERE e.document_id = d.id), 0) / 100.0 AS entries_total
FROM documents d
LEFT JOIN partners p ON p.id = d.partner_id;

CREATE VIEW bi_partners AS
SELECT id,
       name,
       role,
       COALESCE(eik, '') AS eik,
       COALESCE(vat_number, '') AS vat_number,
       COALESCE(city, '') AS city,
       COALESCE(country, '') AS country,
       active
FROM partners;

CREATE VIEW bi_invoice_lines AS
SELECT dl.document_id AS document_id,
       d.type_code AS type,
       d.number AS number,
       d.doc_date AS date,
       d.kind AS kind,
       COALESCE(p.name, '') AS partner,
       COALESCE(si.code, '') AS item_code,
       dl.description AS description,
       dl.quantity_micros / 1000000.0 AS quantity,
       dl.unit AS unit,
       dl.price_micros / 1000000.0 AS price,
       dl.base_cents / 100.0 AS base,
       dl.vat_cents / 100.0 AS vat
FROM document_lines dl
JOIN documents d ON d.id = dl.document_id
LEFT JOIN partners p ON p.id = d.partner_id
LEFT JOIN stock_items si ON si.id = dl.item_id
WHERE d.status = 'posted';
