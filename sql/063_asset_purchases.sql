-- The purchase that brought an asset, as a supplier's note to it named the asset: a later note to the same purchase
-- goes to the same asset, and to the result of its disposal once it is written off.
CREATE TABLE asset_purchases (
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    asset_id INTEGER NOT NULL REFERENCES fixed_assets (id) ON DELETE CASCADE,
    PRIMARY KEY (document_id, asset_id)
);

-- The notes already posted named theirs through the change of cost they made.
INSERT OR IGNORE INTO asset_purchases (document_id, asset_id)
SELECT n.related_doc_id, e.asset_id FROM asset_events e JOIN documents n ON n.id = e.document_id
WHERE e.kind = 'improvement' AND n.related_doc_id IS NOT NULL;
