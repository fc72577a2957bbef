-- The recurring copies a template made, by month: a month is made while its copy is a draft or posted and not
-- reversed, so deleting the draft or stornoing the copy makes the month due again.
CREATE TABLE template_runs (
    id INTEGER PRIMARY KEY,
    template_id INTEGER NOT NULL REFERENCES doc_templates (id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE
);
CREATE INDEX template_runs_template ON template_runs (template_id, period);
CREATE INDEX template_runs_document ON template_runs (document_id);
