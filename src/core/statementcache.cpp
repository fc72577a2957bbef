#include "statementcache.h"

#include "database.h"
#include "document.h"
#include "money.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace tuvel {

namespace {

// The most statements kept per connection; past it the idle ones are let go.
constexpr qsizetype KeptLimit = 400;
// The most remembered values; past it they are all forgotten.
constexpr qsizetype RememberedLimit = 4096;

QString errorText(sqlite3 *db)
{
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_INTERRUPT)
        return QStringLiteral("Заявката продължи над %1 секунди и беше прекъсната.").arg(stepTimeLimit() / 1000.0);
    const QString text = QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db))).trimmed();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return busyMessage(QString::fromUtf8(sqlite3_db_filename(db, "main")));
    if (code == SQLITE_IOERR || code == SQLITE_FULL) {
        if (const QString disk = diskError(QString::fromUtf8(sqlite3_db_filename(db, "main")), text); !disk.isEmpty())
            return disk;
    }
    // A sum of SQL past 64 bits: amounts stored before their bound was kept.
    if (text == QLatin1String("integer overflow"))
        return sumOutOfRange();
    return text;
}

std::atomic<int> stepLimit{30000};

// The step running on this thread: whether it is under the time limit, and when it must end, in the steady
// clock's milliseconds. The clock is first read when SQLite first asks, so that a short step never reads it.
struct StepClock {
    bool timed = false;
    qint64 deadline = 0; // 0: not read yet
};
thread_local StepClock stepClock;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int overTime(void *)
{
    if (!stepClock.timed)
        return 0;
    const qint64 now = nowMs();
    if (stepClock.deadline == 0) {
        stepClock.deadline = now + stepLimit.load();
        return 0;
    }
    return now > stepClock.deadline ? 1 : 0;
}

std::atomic<qint64> reprepared{0};

// One step of a statement, under the time limit when it is timed. The times SQLite prepared the statement
// again on the way are added to `reprepared`.
int timedStep(sqlite3_stmt *stmt, bool timed)
{
    const StepClock outer = stepClock;
    stepClock = StepClock{timed, 0};
    const int rc = sqlite3_step(stmt);
    stepClock = outer;
    if (const int times = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 1))
        reprepared.fetch_add(times, std::memory_order_relaxed);
    return rc;
}

// Schema changes and one-time commands are prepared for one run only.
bool worthKeeping(const QString &sql)
{
    static const QLatin1String once[] = {QLatin1String("CREATE"), QLatin1String("DROP"),
                                         QLatin1String("ALTER"),  QLatin1String("PRAGMA"),
                                         QLatin1String("VACUUM"), QLatin1String("ATTACH"),
                                         QLatin1String("DETACH"), QLatin1String("EXPLAIN")};
    const QStringView text = QStringView(sql).trimmed();
    for (const QLatin1String &word : once) {
        if (text.startsWith(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// NULL as the Qt SQLite driver sees it: an empty value or a null text, bytes, date or time; `type` is v's.
bool isNullValue(const QVariant &v, int type)
{
    if (v.isNull())
        return true;
    switch (type) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(v.constData())->isNull();
    default:
        return false;
    }
}

int bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// Room for the UTF-8 bytes of the texts bound to one run, which stays until the run ends.
struct Utf8Room {
    char *next;
    const char *end;
};

// Whether a text has a surrogate, which SQLite turns into UTF-8 its own way.
bool hasSurrogate(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

// Binds one value the way the Qt SQLite driver does; texts and bytes are read from `v`, which outlives the run. A
// text whose UTF-8 fits in `room` is bound as those bytes there, which SQLite takes as they are; another text (or
// one with a surrogate) as its UTF-16, which SQLite turns into UTF-8.
int bindOne(sqlite3_stmt *stmt, int index, const QVariant &v, Utf8Room &room)
{
    const int type = v.typeId();
    if (isNullValue(v, type))
        return sqlite3_bind_null(stmt, index);
    // The numbers are read as they are held, without QVariant's conversions.
    switch (type) {
    case QMetaType::QString: {
        // SQLite reads the length given, so no terminating zero is needed (utf16() makes one by copying a
        // literal's text); a text that is not null has a non-null pointer, an empty one included.
        const QString *text = static_cast<const QString *>(v.constData());
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        if (utf8.requiredSpace(text->size()) <= room.end - room.next && !hasSurrogate(*text)) {
            char *bytes = room.next;
            room.next = utf8.appendToBuffer(bytes, *text);
            return sqlite3_bind_text(stmt, index, bytes, int(room.next - bytes), SQLITE_STATIC);
        }
        return sqlite3_bind_text16(stmt, index, text->constData(), int(text->size() * sizeof(QChar)), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray *bytes = static_cast<const QByteArray *>(v.constData());
        return sqlite3_bind_blob(stmt, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
        return sqlite3_bind_int(stmt, index, *static_cast<const int *>(v.constData()));
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, *static_cast<const bool *>(v.constData()) ? 1 : 0);
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, *static_cast<const double *>(v.constData()));
    case QMetaType::UInt:
        return sqlite3_bind_int64(stmt, index, *static_cast<const uint *>(v.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, *static_cast<const qlonglong *>(v.constData()));
    case QMetaType::QDateTime:
        return bindText(stmt, index, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(stmt, index, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bindText(stmt, index, v.toString());
    }
}

// The UTF-8 bytes the texts of a run may take; a longer text goes to SQLite as UTF-16.
constexpr qsizetype Utf8RoomSize = 512;

// Binds the values in order to the statement's places, the texts' UTF-8 into `room` (Utf8RoomSize bytes, kept by
// the caller until the run ends); throws DbError.
void bindAll(sqlite3_stmt *stmt, sqlite3 *db, const QVariantList &values, char *room)
{
    if (sqlite3_bind_parameter_count(stmt) != values.size())
        throw DbError(QStringLiteral("Parameter count mismatch"));
    Utf8Room utf8{room, room + Utf8RoomSize};
    for (int i = 0; i < values.size(); ++i) {
        if (bindOne(stmt, i + 1, values.at(i), utf8) != SQLITE_OK)
            throw DbError(errorText(db));
    }
}

// A column of the current row as the Qt SQLite driver gives it, NULL as a null text.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    }
}

// Resets a statement read without a QSqlQuery and gives it back however the read ends, a throw included.
struct Release {
    PreparedStatement &statement;
    ~Release()
    {
        if (statement.stmt) {
            sqlite3_reset(statement.stmt);
            sqlite3_clear_bindings(statement.stmt);
            if (!statement.kept) {
                sqlite3_finalize(statement.stmt);
                statement.stmt = nullptr;
            }
        }
        statement.busy = false;
    }
};

// The rows of one run of a prepared statement, read forward only, as a QSqlQuery reads them.
class StatementResult : public QSqlResult {
public:
    StatementResult(const QSqlDriver *driver, std::shared_ptr<PreparedStatement> statement, QVariantList values)
        : QSqlResult(driver)
        , statement_(std::move(statement))
        , values_(std::move(values))
    {
        setForwardOnly(true);
    }

    ~StatementResult() override
    {
        release();
        statement_->busy = false;
        if (!statement_->kept && statement_->stmt) {
            sqlite3_finalize(statement_->stmt);
            statement_->stmt = nullptr;
        }
    }

    // Binds and takes the first step; throws DbError.
    void start(sqlite3 *db)
    {
        sqlite3_stmt *stmt = statement_->stmt;
        try {
            bindAll(stmt, db, values_, utf8_);
        } catch (const DbError &) {
            sqlite3_reset(stmt);
            throw;
        }
        live_ = true;
        const int rc = timedStep(stmt, statement_->timed);
        if (rc == SQLITE_ROW) {
            pending_ = true;
        } else if (rc == SQLITE_DONE) {
            changes_ = sqlite3_changes(db);
            lastId_ = sqlite3_last_insert_rowid(db);
            release();
        } else {
            const QString text = errorText(db);
            release();
            throw DbError(text);
        }
        setSelect(sqlite3_column_count(stmt) > 0);
        setActive(true);
    }

protected:
    QVariant data(int i) override
    {
        sqlite3_stmt *stmt = current(i);
        return stmt ? columnValue(stmt, i) : QVariant();
    }

    bool isNull(int i) override
    {
        sqlite3_stmt *stmt = current(i);
        return !stmt || sqlite3_column_type(stmt, i) == SQLITE_NULL;
    }

    bool reset(const QString &) override { return false; }

    bool fetch(int i) override
    {
        if (i == at() + 1)
            return fetchNext();
        return false;
    }

    bool fetchFirst() override
    {
        if (at() != QSql::BeforeFirstRow || !pending_ || !statement_->stmt)
            return false;
        pending_ = false;
        setAt(0);
        return true;
    }

    bool fetchNext() override
    {
        if (at() == QSql::BeforeFirstRow)
            return fetchFirst();
        if (!live_ || !statement_->stmt)
            return false;
        const int rc = timedStep(statement_->stmt, statement_->timed);
        if (rc == SQLITE_ROW) {
            setAt(at() + 1);
            return true;
        }
        if (rc != SQLITE_DONE) {
            // A read that fails on a later row is a failure, as on its first: never a shorter result.
            const QString text = errorText(sqlite3_db_handle(statement_->stmt));
            release();
            throw DbError(text);
        }
        release();
        return false;
    }

    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return changes_; }
    QVariant lastInsertId() const override { return lastId_ != 0 ? QVariant(lastId_) : QVariant(); }

    QSqlRecord record() const override
    {
        QSqlRecord columns;
        if (sqlite3_stmt *stmt = statement_->stmt) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                columns.append(QSqlField(QString(reinterpret_cast<const QChar *>(sqlite3_column_name16(stmt, i)))));
        }
        return columns;
    }

    void detachFromResultSet() override { release(); }

private:
    // The statement while a row is current, else null.
    sqlite3_stmt *current(int column) const
    {
        sqlite3_stmt *stmt = statement_->stmt;
        if (!live_ || !stmt || at() < 0 || column < 0 || column >= sqlite3_column_count(stmt))
            return nullptr;
        return stmt;
    }

    // Resets the statement, which ends its read of the file; the result keeps its flags.
    void release()
    {
        if (live_ && statement_->stmt)
            sqlite3_reset(statement_->stmt);
        live_ = false;
        pending_ = false;
    }

    std::shared_ptr<PreparedStatement> statement_;
    QVariantList values_;
    char utf8_[Utf8RoomSize];
    bool live_ = false;
    bool pending_ = false;
    int changes_ = 0;
    qint64 lastId_ = 0;
};

// A write to a reference table, a row put into or taken out of a presence table, a rollback or a schema change:
// the remembered values go. A row the capture triggers queue is noted.
void forgetOnChange(void *cache, int op, const char *, const char *table, sqlite3_int64)
{
    if (op == SQLITE_INSERT && qstrcmp(table, "audit_pending") == 0)
        static_cast<StatementCache *>(cache)->notePending();
    else if (isReferenceTable(table) || (op != SQLITE_UPDATE && isPresenceTable(table)))
        static_cast<StatementCache *>(cache)->forgetRemembered();
}

void forgetOnRollback(void *cache)
{
    static_cast<StatementCache *>(cache)->forgetRemembered();
}

// Asked as each statement is prepared. A DELETE of a whole reference table is made row by row, so that every
// row reaches the update hook; a schema change forgets the remembered values.
int watchStatement(void *cache, int action, const char *table, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_DELETE:
        return table && (isReferenceTable(table) || isPresenceTable(table)) ? SQLITE_IGNORE : SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_PRAGMA:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        static_cast<StatementCache *>(cache)->forgetRemembered();
        return SQLITE_OK;
    }
}

} // namespace

// Rowid tables only: the update hook does not see the rows of a WITHOUT ROWID table.
bool isReferenceTable(const char *name)
{
    static const char *const tables[] = {"settings",    "users",         "roles",     "role_rights",
                                         "accounts",    "doc_types",     "vat_deals", "periods",
                                         "vat_periods", "cash_accounts", "partners",  "receivable_impairments"};
    // Asked for every row written; the names are in lowercase: the first letter rules out most tables.
    if (!name)
        return false;
    const char first = name[0] >= 'A' && name[0] <= 'Z' ? char(name[0] - 'A' + 'a') : name[0];
    for (const char *table : tables) {
        if (table[0] == first && qstricmp(name, table) == 0)
            return true;
    }
    return false;
}

bool isPresenceTable(const char *name)
{
    return name && qstricmp(name, "doc_number_ranges") == 0;
}

sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    if (!connection.isOpen() || !connection.driver())
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

StatementCache::StatementCache(const QSqlDatabase &connection)
    : driver_(connection.driver())
    , db_(sqliteHandle(connection))
{
    // A statement of the cache that runs past the time limit is interrupted; others run without one.
    if (db_) {
        sqlite3_progress_handler(db_, 1000, overTime, nullptr);
        sqlite3_update_hook(db_, forgetOnChange, this);
        sqlite3_rollback_hook(db_, forgetOnRollback, this);
        sqlite3_set_authorizer(db_, watchStatement, this);
    }
}

StatementCache::~StatementCache()
{
    clear();
    if (db_) {
        sqlite3_update_hook(db_, nullptr, nullptr);
        sqlite3_rollback_hook(db_, nullptr, nullptr);
        sqlite3_set_authorizer(db_, nullptr, nullptr);
    }
}

const std::any *StatementCache::remembered(const QString &key)
{
    if (!db_)
        return nullptr;
    // The pager of a connection that has begun reading has looked for commits since its last read and counted
    // each, as it counts its own: the same count as when the last transaction ended says that nothing was
    // committed since, and the version need not be read.
    unsigned int pager = 0;
    if (!versionChecked_ && endedKnown_ && sqlite3_txn_state(db_, "main") != SQLITE_TXN_NONE
        && sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &pager) == SQLITE_OK && pager == endedAt_)
        versionChecked_ = true;
    if (!versionChecked_) {
        // Another connection's commit since the last look changes the version this connection reads.
        if (!dataVersion_ && sqlite3_prepare_v3(db_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                                                &dataVersion_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(dataVersion_);
            dataVersion_ = nullptr;
            return nullptr;
        }
        const int rc = sqlite3_step(dataVersion_);
        const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
        sqlite3_reset(dataVersion_);
        if (version < 0 || version != seenVersion_)
            remembered_.clear();
        if (version < 0)
            return nullptr;
        seenVersion_ = version;
        versionChecked_ = true;
    }
    const auto it = remembered_.constFind(key);
    return it == remembered_.constEnd() ? nullptr : &it.value();
}

void StatementCache::remember(const QString &key, std::any value)
{
    if (!versionChecked_)
        return;
    // Values of many partners are not kept without bound.
    if (remembered_.size() >= RememberedLimit)
        remembered_.clear();
    remembered_.insert(key, std::move(value));
}

void StatementCache::forgetRemembered()
{
    remembered_.clear();
}

void StatementCache::transactionEnded()
{
    versionChecked_ = false;
    endedKnown_ = db_ && sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &endedAt_) == SQLITE_OK;
}

qint64 repreparedStatements()
{
    return reprepared.load(std::memory_order_relaxed);
}

int stepTimeLimit()
{
    return stepLimit.load();
}

void setStepTimeLimit(int milliseconds)
{
    stepLimit.store(milliseconds);
}

void StatementCache::clear()
{
    remembered_.clear();
    sqlite3_finalize(dataVersion_);
    dataVersion_ = nullptr;
    versionChecked_ = false;
    endedKnown_ = false;
    for (const auto &statement : std::as_const(kept_)) {
        sqlite3_finalize(statement->stmt);
        statement->stmt = nullptr;
    }
    kept_.clear();
    byAddress_.clear();
    for (const auto &weak : std::as_const(oneOff_)) {
        if (const auto statement = weak.lock()) {
            sqlite3_finalize(statement->stmt);
            statement->stmt = nullptr;
        }
    }
    oneOff_.clear();
}

void StatementCache::dropIdle()
{
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it.value()->busy) {
            ++it;
            continue;
        }
        sqlite3_finalize(it.value()->stmt);
        it.value()->stmt = nullptr;
        it = kept_.erase(it);
    }
    byAddress_.clear();
    oneOff_.removeIf([](const std::weak_ptr<PreparedStatement> &weak) { return weak.expired(); });
}

std::shared_ptr<PreparedStatement> StatementCache::prepare(const QString &sql, bool keep)
{
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v3(db_, sql.utf16(), int(sql.size() * sizeof(QChar)),
                                        keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    if (rc != SQLITE_OK) {
        const QString text = errorText(db_);
        sqlite3_finalize(stmt);
        throw DbError(text);
    }
    if (!stmt)
        throw DbError(QStringLiteral("Unable to execute statement"));
    const QChar *rest = static_cast<const QChar *>(tail);
    const QChar *end = reinterpret_cast<const QChar *>(sql.utf16()) + sql.size();
    if (!QStringView(rest, end).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("Unable to execute multiple statements at a time"));
    }
    auto statement = std::make_shared<PreparedStatement>();
    statement->stmt = stmt;
    statement->kept = keep;
    // Schema changes and maintenance (a backup, a check of the whole file) may take long on a large file.
    statement->timed = worthKeeping(sql);
    return statement;
}

std::shared_ptr<PreparedStatement> StatementCache::acquire(const QString &sql)
{
    if (!db_)
        throw DbError(QStringLiteral("Driver not loaded"));

    std::shared_ptr<PreparedStatement> statement;
    // A literal's characters (a text without an allocation of its own) never move nor change.
    const bool literal = !sql.data_ptr().isMutable();
    const auto near = byAddress_.constFind(sql.constData());
    if (near != byAddress_.constEnd() && near->text.size() == sql.size()
        && (near->text.isSharedWith(sql) || (literal && !near->text.data_ptr().isMutable()))
        && !near->statement->busy) {
        statement = near->statement;
        statement->busy = true;
        return statement;
    }
    const auto found = kept_.constFind(sql);
    if (found != kept_.constEnd() && !found.value()->busy) {
        statement = found.value();
        if (literal)
            byAddress_.insert(sql.constData(), {statement, sql});
    } else if (found == kept_.constEnd() && worthKeeping(sql)) {
        if (kept_.size() >= KeptLimit)
            dropIdle();
        statement = prepare(sql, true);
        kept_.insert(sql, statement);
        byAddress_.insert(sql.constData(), {statement, sql});
    } else {
        statement = prepare(sql, false);
        if (oneOff_.size() >= KeptLimit)
            dropIdle();
        oneOff_.append(statement);
    }
    statement->busy = true;
    return statement;
}

QSqlQuery StatementCache::run(const QString &sql, const QVariantList &values)
{
    std::shared_ptr<PreparedStatement> statement = acquire(sql);
    auto *result = new StatementResult(driver_, statement, values);
    QSqlQuery query(result);
    result->start(db_);
    return query;
}

int StatementCache::runPlain(const QString &sql, QString &error)
{
    const std::shared_ptr<PreparedStatement> statement = acquire(sql);
    const int rc = timedStep(statement->stmt, false);
    if (rc != SQLITE_DONE)
        error = QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db_)));
    sqlite3_reset(statement->stmt);
    statement->busy = false;
    if (!statement->kept) {
        sqlite3_finalize(statement->stmt);
        statement->stmt = nullptr;
    }
    return rc;
}

void StatementCache::each(const QString &sql, const QVariantList &values,
                          const std::function<void(const SqlRow &)> &row)
{
    const std::shared_ptr<PreparedStatement> statement = acquire(sql);
    sqlite3_stmt *stmt = statement->stmt;
    char utf8[Utf8RoomSize]; // outlives the reset below
    const Release release{*statement};
    bindAll(stmt, db_, values, utf8);
    const SqlRow current(stmt);
    int rc = SQLITE_ROW;
    while ((rc = timedStep(stmt, statement->timed)) == SQLITE_ROW)
        row(current);
    if (rc != SQLITE_DONE)
        throw DbError(errorText(db_));
}

RowWriter StatementCache::writer(const QString &sql)
{
    return RowWriter(acquire(sql), db_);
}

RowWriter::RowWriter(std::shared_ptr<PreparedStatement> statement, sqlite3 *db)
    : statement_(std::move(statement))
    , db_(db)
    , inTransaction_(!sqlite3_get_autocommit(db))
{
}

RowWriter::RowWriter(RowWriter &&other) noexcept
    : statement_(std::move(other.statement_))
    , db_(other.db_)
    , inTransaction_(other.inTransaction_)
    , blocks_(std::move(other.blocks_))
    , block_(other.block_)
    , used_(other.used_)
{
}

RowWriter::~RowWriter()
{
    if (!statement_)
        return;
    if (statement_->stmt) {
        sqlite3_reset(statement_->stmt);
        sqlite3_clear_bindings(statement_->stmt);
        if (!statement_->kept) {
            sqlite3_finalize(statement_->stmt);
            statement_->stmt = nullptr;
        }
    }
    statement_->busy = false;
}

sqlite3_stmt *RowWriter::statement() const
{
    // Null once the connection let its statements go.
    if (!statement_->stmt)
        throw DbError(QStringLiteral("Driver not loaded"));
    return statement_->stmt;
}

void RowWriter::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw DbError(errorText(db_));
}

char *RowWriter::room(qsizetype size)
{
    // Blocks of the runs before are used again; each new one twice the one before, up to 64 KiB, and a text
    // longer than that has one of its own. The first is small: most writers bind a few short texts once.
    constexpr qsizetype FirstBlock = 512;
    constexpr qsizetype LargestBlock = 64 * 1024;
    for (; block_ < blocks_.size(); ++block_, used_ = 0) {
        Block &block = blocks_[block_];
        if (used_ + size <= block.size) {
            char *at = block.bytes.get() + used_;
            used_ += size;
            return at;
        }
    }
    const qsizetype grown = std::min(LargestBlock, FirstBlock << std::min<std::size_t>(blocks_.size(), 7));
    const qsizetype blockSize = std::max(grown, size);
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(std::size_t(blockSize)), blockSize});
    used_ = size;
    return blocks_.back().bytes.get();
}

void RowWriter::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(statement(), index, value));
}

void RowWriter::bindNull(int index)
{
    check(sqlite3_bind_null(statement(), index));
}

void RowWriter::bindText(int index, QStringView text)
{
    // Latin and Cyrillic texts, of one or two bytes a character, are written here; a text with any other
    // character goes through the encoder.
    qsizetype most = 2 * text.size();
    char *at = room(most);
    char *end = at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *end++ = char(u);
        } else if (u < 0x800) {
            *end++ = char(0xC0 | (u >> 6));
            *end++ = char(0x80 | (u & 0x3F));
        } else {
            used_ -= most;
            most = utf8_.requiredSpace(text.size());
            at = room(most);
            end = utf8_.appendToBuffer(at, text);
            break;
        }
    }
    // The room not written is the block's again.
    used_ -= most - (end - at);
    check(sqlite3_bind_text(statement(), index, at, int(end - at), SQLITE_STATIC));
}

void RowWriter::bindNullable(int index, const QString &text)
{
    if (text.isNull())
        bindNull(index);
    else
        bindText(index, text);
}

void RowWriter::bindUtf8(int index, QByteArrayView text)
{
    char *at = room(text.size());
    if (!text.isEmpty())
        std::memcpy(at, text.data(), std::size_t(text.size()));
    check(sqlite3_bind_text(statement(), index, at, int(text.size()), SQLITE_STATIC));
}

qint64 RowWriter::run()
{
    sqlite3_stmt *stmt = statement();
    // A transaction that SQLite rolled back by itself takes no more rows, which would be written on their own.
    if (inTransaction_ && sqlite3_get_autocommit(db_))
        throw DbError(interruptedWrite());
    int rc = SQLITE_ROW;
    while ((rc = timedStep(stmt, statement_->timed)) == SQLITE_ROW) {
    }
    const QString error = rc == SQLITE_DONE ? QString() : errorText(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    block_ = 0;
    used_ = 0;
    if (!error.isEmpty())
        throw DbError(error);
    return sqlite3_last_insert_rowid(db_);
}

int RowWriter::changed() const
{
    return sqlite3_changes(db_);
}

RowValues &RowValues::date(const QDate &date)
{
    return date.isValid() ? text(isoDate(date)) : null();
}

QVariant StatementCache::scalar(const QString &sql, const QVariantList &values)
{
    const std::shared_ptr<PreparedStatement> statement = acquire(sql);
    sqlite3_stmt *stmt = statement->stmt;
    char utf8[Utf8RoomSize]; // outlives the reset below
    const Release release{*statement};
    bindAll(stmt, db_, values, utf8);
    const int rc = timedStep(stmt, statement->timed);
    if (rc == SQLITE_ROW)
        return columnValue(stmt, 0);
    if (rc != SQLITE_DONE)
        throw DbError(errorText(db_));
    return {};
}

bool SqlRow::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 SqlRow::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QByteArrayView SqlRow::utf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

QString SqlRow::text(int column) const
{
    // NULL has no bytes, and null bytes make a null text: no separate look at the column's type.
    return QString::fromUtf8(utf8(column));
}

} // namespace tuvel
