-- The old accounts that a posted transfer of balances by the account map made inactive, by the transfer's document:
-- its storno makes them active again. An account already inactive before the transfer is not among them.

CREATE TABLE transfer_accounts (
    document_id INTEGER NOT NULL REFERENCES documents (id) ON DELETE CASCADE,
    account_code TEXT NOT NULL REFERENCES accounts (code),
    PRIMARY KEY (document_id, account_code)
);
