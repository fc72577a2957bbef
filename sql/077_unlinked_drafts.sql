-- Links left by deleted drafts pointed at no document or line: their files go back to the inbox.
DELETE FROM attachment_links WHERE entity = 'document' AND entity_id NOT IN (SELECT id FROM documents);
DELETE FROM attachment_links WHERE entity = 'entry' AND entity_id NOT IN (SELECT id FROM entries);
