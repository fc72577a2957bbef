#include "database.h"

#include "audit.h"
#include "statementcache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

#include <sqlite3.h>

#include <atomic>

namespace tuvel {

DbError::DbError(const QString &msg)
    : std::runtime_error(msg.toStdString())
    , message(msg)
{
}

DbError::~DbError() = default;

namespace {

QString nextConnectionName()
{
    static std::atomic<quint32> counter{0};
    return QStringLiteral("tuvel-%1").arg(counter.fetch_add(1));
}

QString cleanError(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

QString newerSchemaMessage(int version)
{
    return QStringLiteral("Файлът е създаден с по-нова версия на програмата (схема %1).").arg(version);
}

void openConnection(Database &db, bool readOnly, bool inMemory)
{
    QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db.connectionName());
    conn.setDatabaseName(db.path());
    if (readOnly)
        conn.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!conn.open()) {
        if (inMemory)
            throw DbError(cleanError(conn.lastError()));
        throw DbError(QStringLiteral("Файлът %1 не може да бъде отворен: %2")
                          .arg(db.path(), cleanError(conn.lastError())));
    }
}

} // namespace

QStringList splitSqlScript(const QString &script)
{
    QStringList result;
    QString buffer;
    bool trigger = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        if (buffer.isEmpty())
            trigger = trimmed.startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive);
        buffer += line;
        buffer += QLatin1Char('\n');
        const bool ends = trigger ? trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0
                                  : trimmed.endsWith(QLatin1Char(';'));
        if (ends) {
            result << buffer.trimmed();
            buffer.clear();
            trigger = false;
        }
    }
    if (!buffer.trimmed().isEmpty())
        result << buffer.trimmed();
    return result;
}

Database::Database(QString connectionName, QString path)
    : connectionName_(std::move(connectionName))
    , path_(std::move(path))
{
}

Database::~Database()
{
    // Every statement is finalized before the connection closes.
    statements_.reset();
    {
        QSqlDatabase conn = QSqlDatabase::database(connectionName_, false);
        if (conn.isOpen())
            conn.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

std::unique_ptr<Database> Database::open(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto db = std::make_unique<Database>(nextConnectionName(), path);
    openConnection(*db, false, false);
    const int version = db->schemaVersion();
    if (version > 0 && version < latestSchemaVersion())
        db->backupBeforeUpgrade(version);
    db->configure();
    db->createCurrent();
    db->migrate();
    audit::ensureCapture(*db);
    return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("Файлът %1 не съществува.").arg(path));
    auto db = std::make_unique<Database>(nextConnectionName(), path);
    openConnection(*db, true, false);
    const int version = db->schemaVersion();
    if (version > latestSchemaVersion())
        throw DbError(newerSchemaMessage(version));
    return db;
}

std::unique_ptr<Database> Database::openInMemory()
{
    auto db = std::make_unique<Database>(nextConnectionName(), QStringLiteral(":memory:"));
    openConnection(*db, false, true);
    db->configure();
    db->createCurrent();
    db->migrate();
    audit::ensureCapture(*db);
    return db;
}

const QStringList &Database::migrationScripts()
{
    // Every ":/sql/NNN_name.sql" in number order; script n brings a file to version n.
    static const QStringList scripts = [] {
        QStringList list;
        static const QRegularExpression name(QStringLiteral("^\\d{3}_[a-z0-9_]+\\.sql$"));
        QDirIterator it(QStringLiteral(":/sql"), QDir::Files);
        while (it.hasNext()) {
            it.next();
            if (name.match(it.fileName()).hasMatch())
                list << it.filePath();
        }
        list.sort();
        return list;
    }();
    return scripts;
}

int Database::latestSchemaVersion()
{
    return int(migrationScripts().size());
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(connectionName_, false);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    if (!statements_ || !statements_->ready())
        statements_ = std::make_unique<StatementCache>(handle());
    return statements_->run(sql, values);
}

QVariant Database::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = exec(sql, values);
    QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

int Database::schemaVersion() const
{
    QSqlQuery query = exec(QStringLiteral("PRAGMA user_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

void Database::configure()
{
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (path_ == QLatin1String(":memory:"))
        return;
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

void Database::execScript(const QString &script) const
{
    const QStringList statements = splitSqlScript(script);
    for (const QString &statement : statements) {
        QSqlQuery query(handle());
        if (!query.exec(statement))
            throw DbError(cleanError(query.lastError()) + QLatin1Char('\n') + statement.left(200));
    }
}

bool Database::createCurrent()
{
    static const QString resource = QStringLiteral(":/schema/current.sql");
    if (schemaVersion() != 0 || scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt() != 0)
        return false;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray script = file.readAll();
    Transaction tx(*this);
    // The seed rows come table by table; their references are checked at the commit.
    exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    sqlite3 *raw = sqliteHandle(handle());
    char *message = nullptr;
    if (sqlite3_exec(raw, script.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        throw DbError(text);
    }
    // A script of another version is rolled back; the scripts then run one by one.
    if (schemaVersion() != latestSchemaVersion())
        return false;
    tx.commit();
    return true;
}

void Database::migrate()
{
    const int version = schemaVersion();
    const int latest = latestSchemaVersion();
    if (version > latest)
        throw DbError(newerSchemaMessage(version));
    if (version < 0)
        throw DbError(QStringLiteral("Файлът %1 не е създаден с тази програма (схема %2).").arg(path_).arg(version));
    const QStringList &scripts = migrationScripts();
    for (int n = version + 1; n <= latest; ++n) {
        Transaction tx(*this);
        const QString resource = scripts.at(n - 1);
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Липсва ресурс %1").arg(resource));
        execScript(QString::fromUtf8(file.readAll()));
        exec(QStringLiteral("PRAGMA user_version = %1").arg(n));
        tx.commit();
    }
}

void Database::backupBeforeUpgrade(int version)
{
    const QFileInfo info(path_);
    const QString folder = QDir(info.absolutePath()).filePath(QStringLiteral("backups"));
    const QString name = QStringLiteral("%1-schema%2-%3.orx")
                             .arg(info.completeBaseName())
                             .arg(version)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString copy = QDir(folder).filePath(name);
    QString reason;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        reason = QStringLiteral("папката %1 не може да бъде създадена").arg(QDir::toNativeSeparators(folder));
    } else {
        QFile::remove(copy);
        try {
            exec(QStringLiteral("VACUUM INTO ?"), {copy});
        } catch (const DbError &e) {
            reason = e.message;
        }
    }
    if (!reason.isEmpty())
        throw DbError(QStringLiteral("Файлът %1 е от по-стара версия и не е обновен, защото не може да се направи "
                                     "копие преди обновяването: %2")
                          .arg(info.fileName(), reason));
    upgradeBackupPath_ = copy;
    upgradedFrom_ = version;
}

Transaction::Transaction(const Database &db)
    : db_(&db)
{
    level_ = ++db.depth;
    if (level_ == 1) {
        QSqlDatabase conn = db.handle();
        if (!conn.transaction()) {
            --db.depth;
            throw DbError(cleanError(conn.lastError()));
        }
    } else {
        try {
            db.exec(QStringLiteral("SAVEPOINT sp%1").arg(level_));
        } catch (...) {
            --db.depth;
            throw;
        }
    }
}

void Transaction::commit()
{
    if (level_ == 1) {
        audit::recordUnclaimed(*db_);
        QSqlDatabase conn = db_->handle();
        if (!conn.commit())
            throw DbError(cleanError(conn.lastError()));
    } else {
        db_->exec(QStringLiteral("RELEASE sp%1").arg(level_));
    }
    committed_ = true;
    --db_->depth;
}

Transaction::~Transaction()
{
    if (committed_)
        return;
    QSqlDatabase conn = db_->handle();
    if (level_ == 1) {
        conn.rollback();
    } else {
        QSqlQuery query(conn);
        query.exec(QStringLiteral("ROLLBACK TO sp%1").arg(level_));
        query.exec(QStringLiteral("RELEASE sp%1").arg(level_));
    }
    --db_->depth;
}

} // namespace tuvel
