-- The annual partial-credit protocol that wrote the year's coefficient from the turnovers of the year before; NULL
-- where the user entered it. Such a coefficient goes with its protocol and is written anew by the next one.
ALTER TABLE vat_coefficients ADD COLUMN protocol_id INTEGER REFERENCES documents (id);

-- Files from before kept no such mark: a coefficient under the note the protocol wrote belongs to the year's newest
-- protocol.
UPDATE vat_coefficients SET protocol_id = (
    SELECT MAX(d.id) FROM vat_entries v JOIN documents d ON d.id = v.document_id
    WHERE v.deal_code = 'ГКР' AND substr(v.period, 1, 4) = CAST(vat_coefficients.year - 1 AS TEXT)
      AND d.storno_of IS NULL)
WHERE note = 'по оборотите за ' || (year - 1) || ' г.';
