// Fixture of the reads and writes fences (tests/reads.cmake, tests/writes.cmake), never compiled: SQL whose table is
// not in its text, each a fault whatever the list allows, and a change of the schema.

void readOfNamed(const Database &db, const QString &table)
{
    db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
}

void writeOfNamed(const Database &db, const QString &table)
{
    db.exec(QStringLiteral("delete from %1 WHERE id = ?").arg(table), {id});
}

void schemaChange(const Database &db)
{
    db.exec(QStringLiteral("create temp table kept (id INTEGER)"));
}
