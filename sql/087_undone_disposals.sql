-- A disposal undone by its storno in a file of an earlier version lost its event: the audit trail names the asset and
-- the storno, the storno names the disposal. The event is made again from the disposal, marked by its storno, with
-- the book value it wrote off and the reason its basis names.
INSERT INTO asset_events (asset_id, event_date, kind, amount_cents, note, document_id, created_by, reversed_by,
                          disposal_kind)
SELECT a.id, s.doc_date, 'disposal',
       -COALESCE((SELECT SUM(e.amount_cents) FROM entries e WHERE e.document_id = s.id
                  AND e.note = 'Балансова стойност на отписан актив'), 0),
       s.basis, s.id, l.user_name, r.id,
       CASE WHEN s.basis LIKE '%: продажба' THEN 'sale' WHEN s.basis LIKE '%: липса' THEN 'loss'
            WHEN s.basis LIKE '%: брак' THEN 'scrap' ELSE '' END
FROM audit_log l
JOIN fixed_assets a ON a.id = l.entity_id
JOIN documents r ON r.id = CAST(rtrim(substr(l.action, instr(l.action, '(документ ') + 10), ')') AS INTEGER)
JOIN documents s ON s.id = r.storno_of
WHERE l.entity = 'fixed_asset' AND l.action LIKE 'Отменено отписване на актив % (документ %)'
  AND r.status = 'posted' AND s.status = 'posted'
  AND NOT EXISTS (SELECT 1 FROM asset_events v WHERE v.document_id = s.id AND v.kind = 'disposal');
