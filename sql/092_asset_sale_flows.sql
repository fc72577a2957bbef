-- The cash flow: money received for a long-term asset sold (705) stands on "Парични потоци, свързани с дълготрайни
-- активи" of the investing activities, no longer among the receipts from trade partners of group 70. A company's
-- mapping gains the row only where 705 still falls to the shipped row of 70 (no row of its own nearer to it); the
-- shipped mapping gains it alike.

CREATE TEMP TABLE asset_sale_flows (prefix TEXT, line_code TEXT, old_prefix TEXT, old_line TEXT);
INSERT INTO asset_sale_flows VALUES ('705', '61541', '70', '61531');

INSERT OR IGNORE INTO form_map (form, prefix, measure, line_code, builtin)
SELECT 'CF', p.prefix, 'flow', p.line_code, 1 FROM asset_sale_flows p
WHERE EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.prefix = p.old_prefix AND m.measure = 'flow'
              AND m.line_code = p.old_line AND m.builtin = 1)
  AND NOT EXISTS (SELECT 1 FROM form_map m WHERE m.form = 'CF' AND m.measure = 'flow'
                  AND (m.prefix = p.old_prefix AND NOT (m.line_code = p.old_line AND m.builtin = 1)
                       OR length(m.prefix) > length(p.old_prefix) AND substr(p.prefix, 1, length(m.prefix)) = m.prefix))
ORDER BY p.rowid;

INSERT OR IGNORE INTO form_map_defaults (form, prefix, measure, line_code)
SELECT 'CF', prefix, 'flow', line_code FROM asset_sale_flows ORDER BY rowid;

DROP TABLE asset_sale_flows;
