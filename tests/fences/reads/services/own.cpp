// Fixture of the reads fence (tests/reads.py), never compiled: a service reads by SQL of its own.

void ownRead(const Database &db)
{
    db.scalar(QStringLiteral("SELECT COUNT(*) FROM "
                             "periods"));
}
