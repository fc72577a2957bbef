// Writes the script that creates a new company file in one go: an in-memory database is migrated through
// every script and given its audit capture, then its tables, seed rows, indexes, views and triggers are
// written out in that order, ending with the schema version. Beside it, the program's own triggers and views
// of every version, which an opened file is checked against. Run by the build.

#include "core/database.h"
#include "core/schemacheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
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

// The triggers and views of every version of the scripts, each with the first and the last version that has it as
// it is. The scripts make no capture triggers: the opening makes those and checks them on its own.
QByteArray ownObjectsOf(int latest)
{
    struct Kept {
        int from;
        int to;
    };
    QMap<QString, QList<Kept>> kept;
    schemacheck::scriptObjectsInTurn(latest, [&](int version, const QSet<QString> &objects) {
        for (const QString &key : objects) {
            QList<Kept> &ranges = kept[key];
            if (!ranges.isEmpty() && ranges.last().to == version - 1)
                ranges.last().to = version;
            else
                ranges.append({version, version});
        }
        return true;
    });
    QJsonArray list;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const QString type = it.key().section(QLatin1Char('\x1f'), 0, 0);
        const QString name = it.key().section(QLatin1Char('\x1f'), 1, 1);
        const QString sql = it.key().section(QLatin1Char('\x1f'), 2);
        for (const Kept &range : it.value())
            list.append(QJsonObject{{QStringLiteral("type"), type},
                                    {QStringLiteral("name"), name},
                                    {QStringLiteral("sql"), sql},
                                    {QStringLiteral("from"), range.from},
                                    {QStringLiteral("to"), range.to}});
    }
    const QJsonObject all{{QStringLiteral("version"), latest}, {QStringLiteral("objects"), list}};
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// Writes `bytes` to `output` unless it holds them already, so that nothing is rebuilt for an unchanged file.
bool writeIfChanged(const QString &output, const QByteArray &bytes)
{
    QFile existing(output);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(output).absolutePath());
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT OBJECTS\n", argv[0]);
        return 2;
    }
    QByteArray script;
    QByteArray objects;
    try {
        const auto db = Database::openInMemory();
        script = scriptOf(*db).toUtf8();
        objects = ownObjectsOf(db->schemaVersion());
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return writeIfChanged(QString::fromLocal8Bit(argv[1]), script)
                   && writeIfChanged(QString::fromLocal8Bit(argv[2]), objects)
               ? 0
               : 1;
}
