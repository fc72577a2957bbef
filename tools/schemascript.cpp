// Writes the script that creates a new company file in one go: an in-memory database is migrated through
// every script and given its audit capture, then its tables, seed rows, indexes, views and triggers are
// written out in that order, ending with the schema version. Run by the build.

#include "core/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

#include <cstdio>

using namespace tuvel;

namespace {

QString quoted(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QList<QPair<QString, QString>> objects(const Database &db, const QString &type)
{
    QList<QPair<QString, QString>> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = ? AND sql IS NOT NULL "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"),
                          {type});
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString()});
    return list;
}

// The rows of one table as INSERT statements; the rowid is written too where it is not a column, so that
// rows keep their ids and their order.
QString rowsOf(const Database &db, const QString &table, const QString &definition)
{
    QStringList columns;
    int keyColumns = 0;
    bool integerKey = false;
    QSqlQuery info = db.exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
    while (info.next()) {
        columns << quoted(info.value(0).toString());
        if (info.value(2).toInt() > 0) {
            ++keyColumns;
            integerKey = info.value(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }
    info.finish();
    const bool withoutRowid = definition.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    const bool rowidColumn = !withoutRowid && !(keyColumns == 1 && integerKey);
    QStringList listed = columns;
    if (rowidColumn)
        listed.prepend(QStringLiteral("rowid"));
    QStringList selected;
    for (const QString &column : std::as_const(listed))
        selected << QStringLiteral("quote(%1)").arg(column);

    QString out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2%3")
                              .arg(selected.join(QStringLiteral(", ")), quoted(table),
                                   withoutRowid ? QString() : QStringLiteral(" ORDER BY rowid")));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < listed.size(); ++i)
            values << q.value(i).toString();
        out += QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);\n")
                   .arg(quoted(table), listed.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }
    return out;
}

QString scriptOf(const Database &db)
{
    QString out = QStringLiteral("-- The schema of a new company file and its seed rows, written by the build from the "
                                 "migration scripts. Do not edit.\n");
    const auto tables = objects(db, QStringLiteral("table"));
    for (const auto &[name, sql] : tables)
        out += sql + QStringLiteral(";\n");
    for (const auto &[name, sql] : tables)
        out += rowsOf(db, name, sql);
    for (const QString &type : {QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("trigger")}) {
        for (const auto &[name, sql] : objects(db, type))
            out += sql + QStringLiteral(";\n");
    }
    out += QStringLiteral("PRAGMA user_version = %1;\n").arg(db.schemaVersion());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QByteArray script;
    try {
        const auto db = Database::openInMemory();
        script = scriptOf(*db).toUtf8();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // An unchanged script is left alone, so that nothing is rebuilt for it.
    QFile existing(output);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == script)
        return 0;
    existing.close();
    QDir().mkpath(QFileInfo(output).absolutePath());
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
