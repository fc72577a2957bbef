#pragma once

#include <QFuture>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

class QThread;

namespace tuvel {

class RowWriter;
class StatementCache;
class SqlRow;
class WriteTurns;

// The one exception of the storage layer; also thrown for a business refusal
// found inside a transaction, so that the whole transaction rolls back.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message);
    ~DbError() override;

    QString message;
};

// What every writing service operation returns: an empty error means success.
struct OpResult {
    qint64 id = 0;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The driver's English texts of a failed opening or reading, told in Bulgarian with the file's name; other
// texts stay as they are.
QString openingError(const QString &path, const QString &message);

// The core calls SQLite directly on the connection of Qt's driver, which is sound only when both use one library.
// Empty when the driver's version and source id are the linked library's, else the refusal.
QString sqliteLibraryError(const QString &driverVersion, const QString &driverSourceId, const QString &linkedVersion,
                           const QString &linkedSourceId);

// Sets up SQLite for this program before its first connection, once; later calls do nothing. SQLite keeps no
// figures of its memory (nothing reads them), so that threads working at once do not wait for one another on
// every allocation.
void configureSqlite();

// The message of a write that SQLite rolled back whole by itself (a ROLLBACK conflict, a full disk, an I/O error).
QString interruptedWrite();

// The message of a file whose write lock another program holds, and whether an error text is that case.
QString busyMessage(const QString &path);
// SQLite's English text of a failed read or write of the disk ("disk I/O error", "database or disk is full"), told
// in Bulgarian with the file's name; empty for any other text.
QString diskError(const QString &path, const QString &text);
bool isBusyError(const QString &message);

// Splits a migration script into statements, line by line (see the scripts' rules in sql/).
QStringList splitSqlScript(const QString &script);
// Empty when the scripts (paths or file names) are numbered 1, 2, 3 … in order, else the refusal.
QString migrationListError(const QStringList &scripts);

// The handle of one open company file.
class Database {
public:
    Database(QString connectionName, QString path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // When `open` starts the check of the file's pages (see `damageCheck`): at once, or once the opener calls
    // `startDamageCheck`.
    enum class DamageCheck { Now, Later };
    // Whether the upgrade of an older file copies it first into the backups folder beside it (backupBeforeUpgrade):
    // always but for a file that is itself a copy of an earlier state kept elsewhere (a restore's copy of its archive).
    enum class UpgradeCopy { Made, Skipped };
    static std::unique_ptr<Database> open(const QString &path, DamageCheck check = DamageCheck::Now,
                                          UpgradeCopy copy = UpgradeCopy::Made);
    static std::unique_ptr<Database> openReadOnly(const QString &path);
    static std::unique_ptr<Database> openInMemory();

    static int latestSchemaVersion();
    // The migration scripts in the order they run (resource paths).
    static const QStringList &migrationScripts();

    QSqlDatabase handle() const;
    // Hands the connection to `thread`, which alone uses it from then on: called by the thread that has it now,
    // with none of its statements running.
    void moveToThread(QThread *thread) const;
    // Runs one statement, prepared once per connection and kept for the next call with the same text.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // The statement of the text bound and run row by row, without QVariant: the way to write many rows.
    RowWriter writer(const QString &sql) const;
    // Runs one statement and hands each of its rows to `row`: the lean way to read many rows.
    void each(const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row) const;
    int schemaVersion() const;

    // What `read` gives for `key`, read from the reference tables alone (isReferenceTable: settings, rights, the
    // chart, document types, VAT deals, periods, cash registers, partners, and the rarely written impairments of
    // receivables), or whether a presence table has rows (isPresenceTable); in a transaction it is kept and given
    // again while nothing can have changed them (see StatementCache::remembered), outside one it is read each time.
    template <typename T, typename Read>
    T remembered(const QString &key, Read &&read) const
    {
        if (depth == 0)
            return read();
        if (const std::any *kept = rememberedValue(key))
            return std::any_cast<const T &>(*kept);
        T value = read();
        remember(key, std::any(value));
        return value;
    }

    void configure();
    // A new, empty file is given the whole current schema from one script in one transaction; false when the
    // file is not empty or no such script is built in.
    bool createCurrent();
    void migrate(UpgradeCopy copy = UpgradeCopy::Made);
    void execScript(const QString &script) const;
    // The copy of the file as it is, "<base>-schemaN-yyyyMMdd-HHmmss.orx" in the backups folder beside it, made as a
    // backup is: into a part named as the run's leftover, checked, then given this second's name or the first later
    // one that no file has, never replacing one. Throws the refusal of the upgrade when it cannot be made.
    void backupBeforeUpgrade(int version);

    // The check of the file's pages that `open` starts on a second, read-only connection: it gives the message
    // to show when the file is damaged, else an empty text. Once damage is found, every transaction is refused.
    QFuture<QString> damageCheck() const { return damageCheck_; }
    // Starts the check that `open` was told to leave for later; nothing once it has started.
    void startDamageCheck();

    const QString &connectionName() const { return connectionName_; }
    const QString &path() const { return path_; }
    const QString &upgradeBackupPath() const { return upgradeBackupPath_; }
    int upgradedFrom() const { return upgradedFrom_; }

    // Changed through a read-only reference: services and transactions hold `Database const&`.
    mutable bool captureActive = false;
    mutable int depth = 0;
    // Audit records that must outlive the open transaction; written when the outermost one ends.
    mutable QList<QVariantList> deferredAudit;
    // The rows this connection has changed so far, triggers' included.
    qint64 totalChanges() const;
    // Hands the pages the connection keeps in its cache and no statement holds back to the heap; they are read
    // from the file again when next needed.
    void releaseCache() const;
    // totalChanges() when audit_pending was last emptied, and nothing rolled back since; -1 when not known.
    mutable qint64 pendingEmptiedAt = -1;
    // audit_pending was emptied, or found empty, just now.
    void pendingEmptied() const;
    // A row went into audit_pending through this connection since `pendingEmptied`: a hint that it holds rows
    // (none may be left after a rollback or a deletion), never proof that it holds none.
    bool pendingNoted() const;

private:
    friend class Transaction;

    const std::any *rememberedValue(const QString &key) const;
    void remember(const QString &key, std::any value) const;
    // A transaction scope ended: a rollback forgets the remembered values, the outermost end lets the check go.
    void scopeEnded(bool rolledBack, bool outermost) const;
    // The connection's statements, refused while a failed transaction's scope is still open.
    StatementCache &statements() const;
    // Throws the damage message once the check has found damage, and stops writing on the connection.
    void refuseWhenDamaged() const;

    QString connectionName_;
    QString path_;
    QString upgradeBackupPath_;
    int upgradedFrom_ = 0;
    mutable std::unique_ptr<StatementCache> statements_;
    // The turns of this process's immediate transactions on the file; none for a file in memory or read only.
    std::shared_ptr<WriteTurns> turns_;
    QFuture<QString> damageCheck_;
    std::thread checker_;
    mutable bool writesStopped_ = false;
    mutable bool pagesWhole_ = false; // the check has found no damage
};

// The scope of one write: the outermost is a real transaction, inner ones are savepoints.
// What is not committed is rolled back when the scope ends.
class Transaction {
public:
    // Immediate: the outermost scope takes the write lock at once, so what it reads stays current until it ends.
    enum class Begin { Deferred, Immediate };

    explicit Transaction(const Database &db, Begin begin = Begin::Deferred);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    int level() const { return level_; }

private:
    const Database *db_;
    int level_ = 0;
    bool committed_ = false;
    // The outermost immediate scope holds this process's turn to write the file until it ends.
    bool holdsTurn_ = false;
};

} // namespace tuvel
