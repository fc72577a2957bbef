// Fixture of the writes fence (tests/writes.py), never compiled: a service writes by SQL of its own.

void ownWrite(const Database &db)
{
    db.exec(QStringLiteral("DELETE FROM "
                           "periods WHERE year = ?"),
            {year});
}
