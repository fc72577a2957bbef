#include "schemacheck.h"

#include "database.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace tuvel::schemacheck {

namespace {

const QString CapturePrefix = QStringLiteral("audit_cap_");

// One trigger or view as the schema table holds it.
QString objectKey(const QString &type, const QString &name, const QString &sql)
{
    return type + QLatin1Char('\x1f') + name + QLatin1Char('\x1f') + sql;
}

// The triggers and views of a schema version as the build wrote them down, each with the first and the last version
// that has it; empty when they are not there or end below the version.
QSet<QString> builtObjects(int version)
{
    QFile file(QStringLiteral(":/schema/objects.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    if (version < 1 || all.value(QStringLiteral("version")).toInt() < version)
        return {};
    QSet<QString> objects;
    const QJsonArray list = all.value(QStringLiteral("objects")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        if (object.value(QStringLiteral("from")).toInt() <= version && version <= object.value(QStringLiteral("to")).toInt())
            objects.insert(objectKey(object.value(QStringLiteral("type")).toString(),
                                     object.value(QStringLiteral("name")).toString(),
                                     object.value(QStringLiteral("sql")).toString()));
    }
    return objects;
}

} // namespace

void scriptObjectsInTurn(int last, const std::function<bool(int version, const QSet<QString> &objects)> &each)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("tuvel-schema-%1").arg(counter.fetch_add(1));
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        conn.setDatabaseName(QStringLiteral(":memory:"));
        if (!conn.open())
            throw DbError(conn.lastError().text());
        const QStringList &scripts = Database::migrationScripts();
        for (int n = 1; n <= last && n <= scripts.size(); ++n) {
            QFile file(scripts.at(n - 1));
            if (!file.open(QIODevice::ReadOnly))
                throw DbError(QStringLiteral("Липсва ресурс %1").arg(scripts.at(n - 1)));
            const QStringList statements = splitSqlScript(QString::fromUtf8(file.readAll()));
            for (const QString &statement : statements) {
                QSqlQuery query(conn);
                if (!query.exec(statement))
                    throw DbError(query.lastError().text());
            }
            QSet<QString> objects;
            QSqlQuery q(conn);
            q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN ('trigger', 'view')"));
            while (q.next())
                objects.insert(objectKey(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
            if (!each(n, objects))
                break;
        }
    }
    QSqlDatabase::removeDatabase(name);
}

QSet<QString> scriptObjects(int version)
{
    QSet<QString> found;
    scriptObjectsInTurn(version, [&](int n, const QSet<QString> &objects) {
        found = objects;
        return n < version;
    });
    return found;
}

// Kept per version, as the build wrote them down; from running the scripts where the build did not.
QSet<QString> ownObjects(int version)
{
    static QMutex mutex;
    static QHash<int, QSet<QString>> known;
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(version);
    if (found != known.constEnd())
        return *found;
    QSet<QString> objects = builtObjects(version);
    if (objects.isEmpty())
        objects = scriptObjects(version);
    known.insert(version, objects);
    return objects;
}

namespace {

// Whether a trigger is shaped as the audit capture writes one: a single insert into the pending changes, without
// a recursive query. Earlier versions of the program wrote other columns, so the text itself is not compared.
bool isCapture(const QString &sql)
{
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression shape(
        QStringLiteral("^CREATE TRIGGER .+ (AFTER|BEFORE) (INSERT|UPDATE|DELETE) ON \\S+ BEGIN INSERT INTO "
                       "audit_pending \\(entity, entity_key, op, change(, ordered)?\\) SELECT [^;]*; END$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression recursion(QStringLiteral("\\b(WITH|RECURSIVE)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = sql.simplified();
    text.replace(literal, QStringLiteral("''"));
    return shape.match(text).hasMatch() && !recursion.match(text).hasMatch();
}

} // namespace

QString foreignObjects(const Database &db, int version)
{
    const QSet<QString> own = ownObjects(version);
    const bool upgrade = version < Database::latestSchemaVersion();
    QSet<QString> present;
    QStringList foreign;
    QSqlQuery q = db.exec(QStringLiteral("SELECT type, name, COALESCE(sql, '') FROM sqlite_master "
                                         "WHERE type IN ('trigger', 'view') ORDER BY type, name"));
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        if (type == QLatin1String("trigger") && name.startsWith(CapturePrefix)) {
            // Renewed as the opening ends, before anything is written; the scripts of an upgrade run before that,
            // and meanwhile only the capture's own one statement may run.
            if (upgrade && !isCapture(q.value(2).toString()))
                foreign << name;
            continue;
        }
        const QString key = objectKey(type, name, q.value(2).toString());
        present.insert(key);
        if (!own.contains(key))
            foreign << name;
    }
    q.finish();
    // A missing trigger of the program's own is as foreign as an added one: its protection is gone.
    for (const QString &key : own) {
        if (!present.contains(key))
            foreign << key.section(QLatin1Char('\x1f'), 1, 1);
    }
    if (foreign.isEmpty())
        return {};
    foreign.removeDuplicates();
    return QStringLiteral("Файлът %1 съдържа тригери или изгледи, които не са на програмата (%2), и не е отворен. "
                          "Файлът не е променен.")
        .arg(db.path(), foreign.mid(0, 5).join(QStringLiteral(", ")));
}

} // namespace tuvel::schemacheck
