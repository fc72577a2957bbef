// Fixture of the writes fence (tests/writes.py), never compiled: each write below must be found, with no blank
// between a word and a quoted table, with an alias, past SQL comments, and in a literal as C++ writes it.

// A table quoted as SQL allows, with no blank around it.
void quotedNoBlank(const Database &db)
{
    db.exec(QStringLiteral("INSERT INTO\"currencies\"(code) VALUES (?)"), {code});
    db.exec(QStringLiteral("UPDATE\"warehouses\"SET name = ?"), {name});
    db.exec(QStringLiteral("DELETE FROM\"units\"WHERE code = ?"), {code});
    db.exec(QStringLiteral("INSERT INTO[vat_deals](code) VALUES (?) "
                           "ON CONFLICT(code) DO UPDATE SET code = excluded.code"),
            {code});
    db.exec(QStringLiteral("UPDATE`doc_types`SET name = ?"), {name});
    db.exec(QStringLiteral("REPLACE INTO main.\"company\"(id) VALUES (1)"));
}

// UPDATE with an alias before SET.
void updateAlias(const Database &db)
{
    db.exec(QStringLiteral("UPDATE payment_terms AS t SET days = ? WHERE t.id = ?"), {days, id});
    db.exec(QStringLiteral("UPDATE OR IGNORE price_lists AS p SET name = ? WHERE p.id = ?"), {name, id});
}

// An SQL comment before INTO, before the table, or between the table and SET.
void commented(const Database &db)
{
    db.exec(QStringLiteral("INSERT /* the new row */ INTO doc_series (code) VALUES (?)"), {code});
    db.exec(QStringLiteral("INSERT OR REPLACE -- kept\n"
                           "INTO legal_params (code) VALUES (?)"),
            {code});
    db.exec(QStringLiteral("DELETE FROM/* old */retention_categories WHERE id = ?"), {id});
    db.exec(QStringLiteral("UPDATE -- the row\n"
                           "bank_accounts/**/SET iban = ?"),
            {iban});
}

// A literal holding " //", which starts no comment there; a raw string; literals joined across a comment.
void literalForms(const Database &db)
{
    db.exec(QStringLiteral("UPDATE cash_accounts SET note = ' //' || note WHERE id = ?"), {id});
    db.exec(QString::fromUtf8(R"sql(DELETE FROM "attachment_links" WHERE id = ?)sql"), {id});
    db.exec(QStringLiteral("INSERT INTO " /* the table */ "fixed_assets (code) VALUES (?)"), {code});
}

// Not writes: a key, a literal within the SQL, and a message of the log.
void notWrites(const Database &db)
{
    db.exec(QStringLiteral("SELECT 'DELETE FROM periods' FROM opening_balances"),
            {QStringLiteral("backup.update")});
    qWarning() << "Cannot delete from the periods:" << error;
}
