// Fixture of the reads and writes fences (tests/reads.py, tests/writes.py), never compiled: SQL whose table is
// not in its text, each a fault whatever the list allows, and a change of the schema.

void readOfNamed(const Database &db, const QString &table)
{
    db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    db.scalar(QStringLiteral("SELECT * FROM [%1] JOIN ") + table + QStringLiteral(" USING (id)"));
}

void writeOfNamed(const Database &db, const QString &table)
{
    db.exec(QStringLiteral("delete from %1 WHERE id = ?").arg(table), {id});
    db.exec(QStringLiteral("DELETE FROM\"%1\"WHERE id = ?").arg(table), {id});
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET done = 1"));
}

void schemaChange(const Database &db)
{
    db.exec(QStringLiteral("create temp table kept (id INTEGER)"));
    db.exec(QStringLiteral("DROP INDEX IF EXISTS kept_id"));
}
