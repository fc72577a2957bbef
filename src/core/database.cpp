#include "database.h"

#include "audit.h"
#include "schemacheck.h"
#include "statementcache.h"
#include "tempfiles.h"
#include "wholefile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureInterface>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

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

// The error of a transaction's start or commit; a busy file is told as the opening tells it.
QString writeError(const Database &db, const QSqlError &error)
{
    const QString text = cleanError(error);
    if (isBusyError(text))
        return busyMessage(db.path());
    const QString disk = diskError(db.path(), text);
    return disk.isEmpty() ? text : disk;
}

QString newerSchemaMessage(int version)
{
    return QStringLiteral("Файлът е създаден с по-нова версия на програмата (схема %1).").arg(version);
}

// Asked through the driver alone, before anything calls SQLite on its connection.
void checkSqliteLibrary(const QSqlDatabase &conn)
{
    QSqlQuery query(conn);
    if (!query.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) || !query.next())
        throw DbError(cleanError(query.lastError()));
    const QString error = sqliteLibraryError(query.value(0).toString(), query.value(1).toString(),
                                             QString::fromLatin1(sqlite3_libversion()),
                                             QString::fromLatin1(sqlite3_sourceid()));
    if (!error.isEmpty())
        throw DbError(error);
}

void openConnection(Database &db, bool readOnly, bool inMemory)
{
    configureSqlite();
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
    checkSqliteLibrary(conn);
}

// Why the file cannot be taken for work: a newer or unknown schema, or a SQLite file of another program.
// Reads only, so a refused file stays as it was.
QString refusalOf(const Database &db)
{
    const int version = db.schemaVersion();
    if (version > Database::latestSchemaVersion())
        return newerSchemaMessage(version);
    if (version < 0)
        return QStringLiteral("Файлът %1 не е създаден с тази програма (схема %2).")
                   .arg(db.path(), QString::number(version));
    if (version == 0 && db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt() > 0)
        return QStringLiteral("Файлът %1 не е фирмен файл на програмата и не е променен.").arg(db.path());
    if (version > 0)
        return schemacheck::foreignObjects(db, version);
    return {};
}

bool isDamageText(const QString &text)
{
    return text.contains(QLatin1String("malformed")) || text.contains(QLatin1String("file is not a database"));
}

// SQLite's extended code and the system's error number of a failed statement.
struct FailureCodes {
    int sqlite = SQLITE_OK;
    int system = 0;
};

// Runs one statement on a private connection to the file, opened read-only for the call; returns the error.
QString onSecondConnection(const QString &path, const QString &name, const QString &sql, const QVariantList &values,
                           QString *firstValue = nullptr, FailureCodes *codes = nullptr)
{
    QString error;
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        conn.setDatabaseName(path);
        conn.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!conn.open()) {
            error = cleanError(conn.lastError());
        } else {
            QSqlQuery query(conn);
            query.prepare(sql);
            for (const QVariant &v : values)
                query.addBindValue(v);
            if (!query.exec()) {
                error = cleanError(query.lastError());
                if (codes)
                    *codes = {sqlite3_extended_errcode(sqliteHandle(conn)), sqlite3_system_errno(sqliteHandle(conn))};
            } else if (firstValue && query.next())
                *firstValue = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// The connections of the checks of files' pages under way, by connection name: closing a file stops its check,
// also one that is resting.
struct RunningChecks {
    std::mutex mutex;
    std::map<QString, sqlite3 *> handles;
    std::condition_variable stopped;
};

RunningChecks &runningChecks()
{
    static RunningChecks checks;
    return checks;
}

// Stops the check on the connection of that name, if one runs.
void interruptCheck(const QString &connectionName)
{
    RunningChecks &checks = runningChecks();
    const std::lock_guard<std::mutex> lock(checks.mutex);
    const auto it = checks.handles.find(connectionName);
    if (it != checks.handles.end())
        sqlite3_interrupt(it->second);
    checks.stopped.notify_all();
}

// The pace of a check, which reads the whole file: a slice of work, then three times as long at rest, so that it
// takes at most a quarter of one processor. It runs at the usual priority: a check stopped when its file closes
// ends at once on a busy machine, where a thread of idle priority would first wait for a free processor.
struct CheckPace {
    static constexpr std::chrono::milliseconds Work{10};
    static constexpr std::chrono::milliseconds Rest{30};
    const QFutureInterface<QString> &check;
    std::chrono::steady_clock::time_point slice = std::chrono::steady_clock::now();

    // SQLite's progress handler: non-zero stops the check.
    static int step(void *pace)
    {
        return static_cast<CheckPace *>(pace)->stepped() ? 0 : 1;
    }
    bool stepped()
    {
        if (check.isCanceled())
            return false;
        if (std::chrono::steady_clock::now() - slice < Work)
            return true;
        RunningChecks &checks = runningChecks();
        std::unique_lock<std::mutex> lock(checks.mutex);
        checks.stopped.wait_for(lock, Rest, [&] { return check.isCanceled(); });
        slice = std::chrono::steady_clock::now();
        return !check.isCanceled();
    }
};

// Whether the pages of the file are damaged, as "PRAGMA quick_check" finds; false when the check is canceled
// before it is done.
bool isDamaged(const QString &path, const QString &connectionName, const QFutureInterface<QString> &check)
{
    QString result;
    QString error;
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        conn.setDatabaseName(path);
        conn.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!conn.open()) {
            error = cleanError(conn.lastError());
        } else {
            RunningChecks &checks = runningChecks();
            {
                const std::lock_guard<std::mutex> lock(checks.mutex);
                sqlite3 *handle = sqliteHandle(conn);
                checks.handles[connectionName] = handle;
                // Canceled before its connection could be interrupted.
                if (check.isCanceled())
                    sqlite3_interrupt(handle);
            }
            CheckPace pace{check};
            sqlite3_progress_handler(sqliteHandle(conn), 1000, &CheckPace::step, &pace);
            QSqlQuery query(conn);
            if (!query.exec(QStringLiteral("PRAGMA quick_check")))
                error = cleanError(query.lastError());
            else if (query.next())
                result = query.value(0).toString();
            query.finish();
            sqlite3_progress_handler(sqliteHandle(conn), 0, nullptr, nullptr);
            const std::lock_guard<std::mutex> lock(checks.mutex);
            checks.handles.erase(connectionName);
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (check.isCanceled())
        return false;
    if (!error.isEmpty())
        return isDamageText(error);
    return result != QLatin1String("ok");
}

} // namespace

void configureSqlite()
{
    // Only before SQLite has started; once it has, SQLite refuses the change and keeps its default.
    [[maybe_unused]] static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

QString sqliteLibraryError(const QString &driverVersion, const QString &driverSourceId, const QString &linkedVersion,
                           const QString &linkedSourceId)
{
    if (driverVersion == linkedVersion && driverSourceId == linkedSourceId)
        return {};
    return QStringLiteral("Програмата не може да отваря фирмени файлове: драйверът на Qt за SQLite работи със SQLite %1 "
                          "(%2), а програмата е свързана със SQLite %3 (%4). Програмата трябва да бъде компилирана "
                          "с драйвер на Qt, свързан със системната библиотека SQLite.")
        .arg(driverVersion, driverSourceId, linkedVersion, linkedSourceId);
}

// The driver's English texts of a failed opening, told in Bulgarian with the file's name; other texts stay.
QString openingError(const QString &path, const QString &message)
{
    const QString text = message.section(QLatin1Char('\n'), 0, 0);
    if (text.contains(QLatin1String("file is not a database")))
        return QStringLiteral("Файлът %1 не е фирмен файл на програмата или е повреден.").arg(path);
    if (isDamageText(text))
        return QStringLiteral("Файлът %1 е повреден. Възстановете фирмата от архивно копие.").arg(path);
    if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("database table is locked")))
        return busyMessage(path);
    if (text.contains(QLatin1String("readonly database")))
        return QStringLiteral("Файлът %1 може само да се чете. Проверете правата за достъп до файла и папката му.")
            .arg(path);
    if (text.contains(QLatin1String("unable to open database file")))
        return QStringLiteral("Файлът %1 не може да бъде отворен: няма достъп до файла или папката му.").arg(path);
    if (const QString disk = diskError(path, text); !disk.isEmpty())
        return disk;
    return message;
}

QString diskError(const QString &path, const QString &text)
{
    if (text.contains(QLatin1String("disk I/O error")))
        return QStringLiteral("Файлът %1 не може да бъде прочетен или записан: грешка на диска.").arg(path);
    if (text.contains(QLatin1String("database or disk is full")))
        return QStringLiteral("Файлът %1 не може да бъде записан: дискът е пълен.").arg(path);
    return {};
}

QString interruptedWrite()
{
    return QStringLiteral("Записът беше прекъснат от грешка и е отменен изцяло. Опитайте отново.");
}

QString busyMessage(const QString &path)
{
    return QStringLiteral("Файлът %1 е зает от друга програма. Опитайте отново след малко.").arg(path);
}

bool isBusyError(const QString &message)
{
    return message.contains(QLatin1String("database is locked"))
        || message.contains(QLatin1String("database table is locked"))
        || message.contains(QStringLiteral("е зает от друга програма"));
}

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

namespace {

// The digits that begin a script name of the form "NNN_name.sql" (the name of lower-case letters, digits and
// underscores); empty for any other name.
QStringView scriptNumber(QStringView name)
{
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype digits = 0;
    while (digits < name.size() && isAsciiDigit(name[digits]))
        ++digits;
    const QStringView rest = name.mid(digits);
    if (digits == 0 || !rest.startsWith(u'_') || !rest.endsWith(u".sql") || rest.size() <= 5)
        return {};
    for (const QChar c : rest.mid(1, rest.size() - 5)) {
        if (!(isAsciiDigit(c) || (c >= u'a' && c <= u'z') || c == u'_'))
            return {};
    }
    return name.left(digits);
}

} // namespace

QString migrationListError(const QStringList &scripts)
{
    for (int i = 0; i < scripts.size(); ++i) {
        const int expected = i + 1;
        const QString name = QFileInfo(scripts.at(i)).fileName();
        const QStringView digits = scriptNumber(name);
        const int number = digits.isEmpty() ? 0 : digits.toInt();
        if (number == expected)
            continue;
        const QString position = QStringLiteral("%1").arg(expected, 3, 10, QLatin1Char('0'));
        if (number < 1)
            return QStringLiteral("Скриптът %1 на схемата не е номериран правилно. Файлът не е обновен.").arg(name);
        if (number < expected)
            return QStringLiteral("Скрипт %1 на схемата е повторен (%2). Файлът не е обновен.")
                .arg(digits.toString(), name);
        return QStringLiteral("Липсва скрипт %1 на схемата (следващият е %2). Файлът не е обновен.").arg(position, name);
    }
    return {};
}

// The immediate transactions of this process on one file take their turns in the order they asked for them. SQLite
// alone lets a waiting connection retry at growing intervals, so one that writes without pause would keep the lock
// from the others; other programs on the file are still waited for by SQLite, and so is a deferred scope.
class WriteTurns {
public:
    // False when the turn has not come within `waitMs`.
    bool take(const std::function<int()> &waitMs)
    {
        std::unique_lock lock(mutex_);
        if (!held_ && queue_.empty()) {
            held_ = true;
            return true;
        }
        const quint64 ticket = next_++;
        queue_.push_back(ticket);
        const bool came = changed_.wait_for(lock, std::chrono::milliseconds(std::max(0, waitMs())),
                                            [&] { return !held_ && queue_.front() == ticket; });
        if (came) {
            queue_.pop_front();
            held_ = true;
            return true;
        }
        queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
        lock.unlock();
        changed_.notify_all();
        return false;
    }

    void give()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }

    // The turns of the file at `path`, shared by every connection of the process to it.
    static std::shared_ptr<WriteTurns> of(const QString &path)
    {
        static std::mutex registryMutex;
        static std::map<QString, std::weak_ptr<WriteTurns>> registry;
        const QString key = QFileInfo(path).canonicalFilePath();
        std::lock_guard lock(registryMutex);
        std::erase_if(registry, [](const auto &entry) { return entry.second.expired(); });
        std::weak_ptr<WriteTurns> &slot = registry[key];
        std::shared_ptr<WriteTurns> turns = slot.lock();
        if (!turns) {
            turns = std::make_shared<WriteTurns>();
            slot = turns;
        }
        return turns;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<quint64> queue_;
    quint64 next_ = 0;
    bool held_ = false;
};

Database::Database(QString connectionName, QString path)
    : connectionName_(std::move(connectionName))
    , path_(std::move(path))
    , damageCheck_(QtFuture::makeReadyFuture(QString()))
{
}

Database::~Database()
{
    if (checker_.joinable()) {
        // The check may wait for an idle processor: it is stopped, not waited for.
        damageCheck_.cancel();
        interruptCheck(connectionName_ + QStringLiteral("-check"));
        checker_.join();
    }
    // Every statement is finalized before the connection closes.
    statements_.reset();
    {
        QSqlDatabase conn = QSqlDatabase::database(connectionName_, false);
        if (conn.isOpen())
            conn.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

std::unique_ptr<Database> Database::open(const QString &path, DamageCheck check, UpgradeCopy copy)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto db = std::make_unique<Database>(nextConnectionName(), path);
    try {
        openConnection(*db, false, false);
        db->turns_ = WriteTurns::of(path);
        // Checked before the first write, so that a refused file stays byte for byte as it was; in one read,
        // since another instance may be creating or upgrading the file in between.
        const QString refusal = [&] {
            db->exec(QStringLiteral("BEGIN"));
            struct End {
                const Database &db;
                ~End() { QSqlQuery(db.handle()).exec(QStringLiteral("ROLLBACK")); }
            } end{*db};
            return refusalOf(*db);
        }();
        if (!refusal.isEmpty())
            throw DbError(refusal);
        db->configure();
        db->createCurrent();
        db->migrate(copy);
        audit::ensureCapture(*db);
    } catch (const DbError &e) {
        throw DbError(openingError(path, e.message));
    }
    if (check == DamageCheck::Now)
        db->startDamageCheck();
    return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("Файлът %1 не съществува.").arg(path));
    auto db = std::make_unique<Database>(nextConnectionName(), path);
    try {
        openConnection(*db, true, false);
        const int version = db->schemaVersion();
        if (version > latestSchemaVersion())
            throw DbError(newerSchemaMessage(version));
    } catch (const DbError &e) {
        throw DbError(openingError(path, e.message));
    }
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
    // Every ":/sql/NNN_name.sql" in number order; script n brings a file to version n. Any file whose name begins
    // with a digit counts, so that a misnamed script is refused by `migrationListError` rather than skipped.
    static const QStringList scripts = [] {
        QStringList list;
        QDirIterator it(QStringLiteral(":/sql"), QDir::Files);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (!name.isEmpty() && name.front().isDigit())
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

void Database::moveToThread(QThread *thread) const
{
    // The driver's thread is the one that may look the connection up by its name.
    if (QSqlDriver *driver = handle().driver())
        driver->moveToThread(thread);
}

StatementCache &Database::statements() const
{
    if (!statements_ || !statements_->ready())
        statements_ = std::make_unique<StatementCache>(handle());
    // SQLite itself rolls the whole transaction back on some errors (a ROLLBACK conflict, a full disk, an I/O
    // error). What a scope then went on writing would be committed on its own, so every later statement of
    // the scope is refused until the outermost scope ends.
    if (depth > 0 && sqlite3_get_autocommit(statements_->raw()))
        throw DbError(interruptedWrite());
    return *statements_;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    return statements().run(sql, values);
}

RowWriter Database::writer(const QString &sql) const
{
    return statements().writer(sql);
}

void Database::each(const QString &sql, const QVariantList &values,
                    const std::function<void(const SqlRow &)> &row) const
{
    statements().each(sql, values, row);
}

QVariant Database::scalar(const QString &sql, const QVariantList &values) const
{
    return statements().scalar(sql, values);
}

const std::any *Database::rememberedValue(const QString &key) const
{
    return statements().remembered(key);
}

void Database::remember(const QString &key, std::any value) const
{
    statements().remember(key, std::move(value));
}

qint64 Database::totalChanges() const
{
    return sqlite3_total_changes64(statements().raw());
}

void Database::releaseCache() const
{
    sqlite3_db_release_memory(sqliteHandle(handle()));
}

void Database::pendingEmptied() const
{
    pendingEmptiedAt = totalChanges();
    statements().pendingFiled();
}

bool Database::pendingNoted() const
{
    return statements().pendingNoted();
}

void Database::scopeEnded(bool rolledBack, bool outermost) const
{
    if (rolledBack)
        pendingEmptiedAt = -1;
    if (!statements_)
        return;
    if (rolledBack)
        statements_->forgetRemembered();
    if (outermost)
        statements_->transactionEnded();
}

int Database::schemaVersion() const
{
    QSqlQuery query = exec(QStringLiteral("PRAGMA user_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

namespace {

QString noLogMessage(const QString &path)
{
    return QStringLiteral("Файлът %1 не може да бъде отворен за работа: файловата система на папката му не позволява "
                          "журнала на SQLite (WAL), без който програмата не чете и не записва безопасно в него. "
                          "Преместете файла в папка на локален диск.")
        .arg(path);
}

} // namespace

void Database::configure()
{
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // What is deleted or overwritten is overwritten with zeros, not left in the file's free pages: an erased
    // person's data leave the file's bytes too.
    exec(QStringLiteral("PRAGMA secure_delete = ON"));
    if (path_ == QLatin1String(":memory:"))
        return;
    // Switching a new file to the write-ahead log needs the file alone for a moment: another instance opening
    // it at the same time is told "locked" at once, without waiting, so the switch is tried again for a while.
    QDeadlineTimer deadline(10000);
    for (;;) {
        try {
            // The mode granted: a file system without the shared memory the log needs keeps the file's own. Readers
            // beside a writer, the damage check, the restore's look for other connections and the emptying of the
            // log after an erasure all stand on the log, so a file without it is not taken for work.
            QSqlQuery granted = exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            const QString mode = granted.next() ? granted.value(0).toString() : QString();
            granted.finish();
            // A file only to be read keeps its mode: nothing writes through the connection.
            if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0
                && sqlite3_db_readonly(sqliteHandle(handle()), "main") != 1)
                throw DbError(noLogMessage(path_));
            break;
        } catch (const DbError &e) {
            if (!isBusyError(e.message) || deadline.hasExpired())
                throw;
            QThread::msleep(10);
        }
    }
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

namespace {

// The later seconds tried for the name of the copy before an upgrade before the upgrade gives up.
constexpr int UpgradeCopyNames = 1000;

// The write lock of a schema change: another instance opening the same file waits for it longer than for an
// ordinary write, and then finds the file current.
struct SchemaLock {
    explicit SchemaLock(const Database &db)
        : usualWait(db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt())
        , longWait(db, 120000)
        , tx(db, Transaction::Begin::Immediate)
    {
        db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(usualWait));
    }
    struct Wait {
        Wait(const Database &db, int ms) { db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)); }
    };
    int usualWait;
    Wait longWait;
    Transaction tx;
};

} // namespace

bool Database::createCurrent()
{
    static const QString resource = QStringLiteral(":/schema/current.sql");
    if (schemaVersion() != 0 || scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt() != 0)
        return false;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray script = file.readAll();
    // Under the write lock, and checked again: another instance may be creating the same file.
    SchemaLock lock(*this);
    Transaction &tx = lock.tx;
    if (schemaVersion() != 0 || scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt() != 0)
        return false;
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

void Database::migrate(UpgradeCopy copy)
{
    const QString listError = migrationListError(migrationScripts());
    if (!listError.isEmpty())
        throw DbError(listError);
    const int latest = latestSchemaVersion();
    if (schemaVersion() == latest)
        return;

    // The write lock is held from reading the version to the last script: another instance opening the file
    // at the same time waits here (longer than for an ordinary write) and then finds the file current.
    SchemaLock lock(*this);
    Transaction &tx = lock.tx;
    const QString refusal = refusalOf(*this);
    if (!refusal.isEmpty())
        throw DbError(refusal);
    const int version = schemaVersion();
    if (version > 0 && version < latest && copy == UpgradeCopy::Made)
        backupBeforeUpgrade(version);
    const QStringList &scripts = migrationScripts();
    for (int n = version + 1; n <= latest; ++n) {
        const QString resource = scripts.at(n - 1);
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Липсва ресурс %1").arg(resource));
        execScript(QString::fromUtf8(file.readAll()));
        exec(QStringLiteral("PRAGMA user_version = %1").arg(n));
    }
    tx.commit();
}

void Database::backupBeforeUpgrade(int version)
{
    const QFileInfo info(path_);
    const QString folder = QDir(info.absolutePath()).filePath(QStringLiteral("backups"));
    const QString stem = QDir(folder).filePath(QStringLiteral("%1-schema%2").arg(info.completeBaseName(), QString::number(version)));
    const QString shown = QDir::toNativeSeparators(folder);
    QString reason;
    QString part;
    // Without the run's tag in its name the part is taken for an earlier version's leftover by a start beside this
    // run, which removes it.
    if (runTagSource().isEmpty()) {
        reason = QStringLiteral("програмата не може да създаде временната си папка (дискът за временни файлове е пълен "
                                "или в него не може да се записва); освободете място на диска и стартирайте "
                                "програмата отново");
    } else if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        reason = QStringLiteral("папката %1 не може да бъде създадена").arg(shown);
    } else {
        // A start beside this run leaves its part while the run holds its mark in the folder.
        markRunIn(folder);
        part = newLeftover(stem, QStringLiteral(".orx-part"));
        if (part.isEmpty())
            reason = QStringLiteral("в папката %1 не може да бъде записан файл").arg(shown);
    }
    // Through a second connection: this one may hold the migration's transaction, inside which no VACUUM runs.
    if (reason.isEmpty()) {
        FailureCodes codes;
        reason = onSecondConnection(path_, connectionName_ + QStringLiteral("-copy"), QStringLiteral("VACUUM INTO ?"),
                                    {part}, nullptr, &codes);
        // The company file is only read: a write that fails is the copy's, in the backups folder.
        QString written;
        if (codes.sqlite == SQLITE_FULL)
            written = systemReason(ENOSPC);
        else if (codes.sqlite == SQLITE_IOERR_WRITE)
            written = systemReason(codes.system).isEmpty() ? systemReason(EIO) : systemReason(codes.system);
        if (!written.isEmpty())
            reason = QStringLiteral("%1 (папка %2)").arg(written, shown);
    }
    if (reason.isEmpty()) {
        QString integrity;
        QString stored;
        reason = onSecondConnection(part, connectionName_ + QStringLiteral("-copy"),
                                    QStringLiteral("PRAGMA integrity_check"), {}, &integrity);
        if (reason.isEmpty())
            reason = onSecondConnection(part, connectionName_ + QStringLiteral("-copy"),
                                        QStringLiteral("PRAGMA user_version"), {}, &stored);
        if (reason.isEmpty() && (integrity != QLatin1String("ok") || stored != QString::number(version)))
            reason = QStringLiteral("копието не мина проверката");
    }
    QString copy;
    const QDateTime now = QDateTime::currentDateTime();
    for (int later = 0; reason.isEmpty() && copy.isEmpty(); ++later) {
        const QString candidate =
            QStringLiteral("%1-%2.orx").arg(stem, now.addSecs(later).toString(QStringLiteral("yyyyMMdd-HHmmss")));
        const int code = takeFreeName(part, candidate);
        if (code == 0)
            copy = candidate;
        else if (code != EEXIST || later + 1 == UpgradeCopyNames)
            reason = QStringLiteral("копието не може да получи име в папката %1").arg(shown);
    }
    if (!part.isEmpty()) {
        if (copy.isEmpty())
            QFile::remove(part);
        releaseLeftover(part);
    }
    if (!reason.isEmpty())
        throw DbError(QStringLiteral("Файлът %1 е от по-стара версия и не е обновен, защото не може да се направи "
                                     "копие преди обновяването: %2. Файлът не е променен.")
                          .arg(info.fileName(), reason));
    upgradeBackupPath_ = copy;
    upgradedFrom_ = version;
}

void Database::startDamageCheck()
{
    if (checker_.joinable())
        return;
    QFutureInterface<QString> check;
    check.reportStarted();
    damageCheck_ = check.future();
    pagesWhole_ = false;
    checker_ = std::thread([check, path = path_, name = connectionName_ + QStringLiteral("-check")]() mutable {
        // At its pace (CheckPace): the check never takes more than a quarter of one processor.
        const QString damage = isDamaged(path, name, check)
            ? QStringLiteral("Файлът %1 е повреден и записът в него е спрян. Възстановете фирмата от архивно копие.")
                  .arg(path)
            : QString();
        check.reportResult(damage);
        check.reportFinished();
    });
}

void Database::refuseWhenDamaged() const
{
    // The result counts as soon as it is there, before the check reports itself finished; once the pages are
    // found whole, the check is not asked again.
    if (pagesWhole_ || !damageCheck_.isResultReadyAt(0))
        return;
    const QString damage = damageCheck_.result();
    if (damage.isEmpty()) {
        pagesWhole_ = true;
        return;
    }
    if (!writesStopped_) {
        // Also what runs outside a transaction is refused from now on.
        QSqlQuery(handle()).exec(QStringLiteral("PRAGMA query_only = ON"));
        writesStopped_ = true;
    }
    throw DbError(damage);
}

Transaction::Transaction(const Database &db, Begin begin)
    : db_(&db)
{
    db.refuseWhenDamaged();
    if (db.depth == 0) {
        // BEGIN as the driver runs it, from a statement prepared once.
        StatementCache &statements = db.statements();
        // A scope that takes the write lock at once waits for its turn first; one that may only read does not.
        if (begin == Begin::Immediate && db.turns_
            && !db.turns_->take([&] { return db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(); }))
            throw DbError(busyMessage(db.path()));
        QString error;
        if (statements.runPlain(begin == Begin::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"),
                                error)
            != SQLITE_DONE) {
            if (begin == Begin::Immediate && db.turns_)
                db.turns_->give();
            throw DbError(writeError(db, QSqlError(QString(), error)));
        }
        holdsTurn_ = begin == Begin::Immediate && db.turns_;
        level_ = ++db.depth;
        return;
    }
    level_ = ++db.depth;
    {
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
        // COMMIT as the driver runs it: on a transaction SQLite already rolled back it fails as it did there.
        StatementCache &statements =
            db_->statements_ && db_->statements_->ready() ? *db_->statements_ : db_->statements();
        QString error;
        if (statements.runPlain(QStringLiteral("COMMIT"), error) != SQLITE_DONE)
            throw DbError(writeError(*db_, QSqlError(QString(), error)));
    } else {
        db_->exec(QStringLiteral("RELEASE sp%1").arg(level_));
    }
    committed_ = true;
    --db_->depth;
    db_->scopeEnded(false, level_ == 1);
    if (level_ == 1) {
        if (holdsTurn_)
            db_->turns_->give();
        audit::writeDeferred(*db_);
    }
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
    db_->scopeEnded(true, level_ == 1);
    if (level_ == 1) {
        if (holdsTurn_)
            db_->turns_->give();
        audit::writeDeferred(*db_);
    }
}

} // namespace tuvel
