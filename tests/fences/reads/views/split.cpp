// Fixture of the reads fence (tests/reads.cmake), never compiled: each read below must be found.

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
    db.exec(QStringLiteral("SELECT v.id FROM dimensions d JOIN"
                           " loan_schedule s ON s.id = d.id"));
}
