// Fixture of the writes fence (tests/writes.py), never compiled: each write below must be found.

void plain(const Database &db)
{
    db.exec(QStringLiteral("INSERT INTO accounts (code, name) VALUES (?, ?)"), {code, name});
}

// Split across literals, the second on the next line.
void split(const Database &db)
{
    db.exec(QStringLiteral("INSERT OR IGNORE INTO "
                           "partners (name) VALUES (?)"),
            {name});
}

// Lower case.
void lowerCase(const Database &db)
{
    db.exec(QStringLiteral("delete from documents where id = ?"), {id});
}

// UPDATE OR …, and a table quoted as SQL allows.
void updateOr(const Database &db)
{
    db.exec(QStringLiteral("UPDATE OR REPLACE \"settings\" SET value = ? WHERE key = ?"), {value, key});
}

// A line break of the SQL after FROM, and one of the source between the word and the table.
void lineBreaks(const Database &db)
{
    db.exec(QStringLiteral("DELETE FROM\nusers WHERE id = ?"), {id});
    db.exec(QStringLiteral("REPLACE INTO")
            + QStringLiteral(" roles (code, name) VALUES (?, ?)"),
            {code, name});
}

// Two blanks, and literals added to each other.
void blanksAndAdded(const Database &db)
{
    db.exec(QStringLiteral("UPDATE  employees SET name = ?") + QStringLiteral(" WHERE id = ?"), {name, id});
    db.exec(QStringLiteral("INSERT INTO ") + QStringLiteral("stock_items (code) VALUES (?)"), {code});
}

// The first table after UPDATE … FROM is read, the one after its comma too, and only the one before SET written.
void updateFrom(const Database &db)
{
    db.exec(QStringLiteral("UPDATE vat_entries SET base = t.base FROM totals t, other o WHERE t.id = vat_entries.id"));
}

// Neither a comment nor a message of the log writes anything: nothing is inserted into periods here.
void notWrites(const Database &db)
{
    /* DELETE FROM periods */
    qWarning("Cannot update the settings: %s", qPrintable(error));
    db.exec(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
}
