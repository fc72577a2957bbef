// Fixture of the reads fence (tests/reads.py), never compiled: each read below must be found.

void oneLiteral(const Database &db)
{
    db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {code});
}

// The table starts the literal after the one ending in "FROM ".
void splitAfterFrom(const Database &db)
{
    db.scalar(QStringLiteral("SELECT code || ' ' || name FROM "
                             "dimension_values WHERE id = ?"),
              {id});
}

// The literal ends in "FROM" and the next one starts with the blank.
void splitBeforeTable(const Database &db)
{
    db.exec(QStringLiteral("SELECT d.id FROM dimensions d JOIN"
                           " loan_schedule s ON s.id = d.id"));
}

// Lower case.
void lowerCase(const Database &db)
{
    db.scalar(QStringLiteral("select count(*) from partners where active = 1"));
}

// A line break of the SQL after FROM, and two blanks after JOIN.
void lineBreakAndBlanks(const Database &db)
{
    db.exec(QStringLiteral("SELECT d.id FROM\n"
                           "documents d JOIN  vat_entries v ON v.document_id = d.id"));
}

// The tables after a comma in the list of a FROM.
void tablesAfterComma(const Database &db)
{
    db.exec(QStringLiteral("SELECT a.code FROM stock_items a, units AS u,warehouses WHERE a.unit = u.code"));
}

// Literals added to each other, on one line and across lines; the word ending one and the table starting the next.
void addedLiterals(const Database &db)
{
    db.scalar(QStringLiteral("SELECT name FROM ") + QStringLiteral("employees WHERE id = ?"), {id});
    db.exec(QStringLiteral("SELECT e.id FROM absences e ") + QStringLiteral("LEFT JOIN")
            + QStringLiteral(" objects o ON o.id = e.id"));
}

// Neither a comment nor a message of the log reads anything: nothing is read from settings here.
void notReads(const Database &db)
{
    /* SELECT * FROM settings */
    qWarning("Cannot read the rates from the bank: %s", qPrintable(error));
    db.exec(QStringLiteral("delete from roles where code = ?"), {code}); // a write, for the writes fence
}
