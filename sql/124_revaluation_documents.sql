-- The memorial orders the revaluation of currency positions made: the revaluation itself (`take_back` 0) and the
-- take-back of its differences on items reversed after its day (1). A document is a revaluation by its row here,
-- never by its basis, which a user may type on any memorial order. Those of an older file: linked by their items,
-- or, of bank and cash positions alone, the orders of the revaluation's basis whose every line is a difference
-- between a bank account or cash register in a currency and an exchange difference account, with no amount in the
-- currency (a revaluation line carries none; a till's cash-out does).
CREATE TABLE fx_revaluation_documents (
    document_id INTEGER PRIMARY KEY REFERENCES documents (id) ON DELETE CASCADE,
    take_back INTEGER NOT NULL DEFAULT 0 CHECK (take_back IN (0, 1))
);

INSERT INTO fx_revaluation_documents (document_id, take_back)
SELECT d.id, d.basis LIKE 'Връщане на преоценката към %' FROM documents d
WHERE d.type_code = 'МО' AND d.storno_of IS NULL
  AND (EXISTS (SELECT 1 FROM fx_revaluations v WHERE v.document_id = d.id)
       OR (d.basis = 'Преоценка на валутните позиции към ' || strftime('%d.%m.%Y', d.doc_date)
           AND EXISTS (SELECT 1 FROM entries e WHERE e.document_id = d.id)
           AND NOT EXISTS (
               SELECT 1 FROM entries e WHERE e.document_id = d.id AND NOT (
                   (COALESCE(e.fx_amount_cents, 0) = 0
                    AND e.debit_code IN (SELECT account_code FROM cash_accounts WHERE currency <> 'EUR' AND kind <> 'pos')
                    AND e.credit_code IN (COALESCE((SELECT value FROM settings WHERE key = 'fx.gain_account'), '724'),
                                          COALESCE((SELECT value FROM settings WHERE key = 'fx.loss_account'), '624')))
                   OR (COALESCE(e.fx_amount_cents, 0) = 0
                       AND e.credit_code IN (SELECT account_code FROM cash_accounts WHERE currency <> 'EUR' AND kind <> 'pos')
                       AND e.debit_code IN (COALESCE((SELECT value FROM settings WHERE key = 'fx.gain_account'), '724'),
                                            COALESCE((SELECT value FROM settings WHERE key = 'fx.loss_account'), '624')))))));
