#pragma once

// Prepared statements of one connection, kept for reuse.

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringEncoder>
#include <QVariantList>

#include <any>
#include <functional>
#include <memory>
#include <vector>

class QSqlDriver;

struct sqlite3;
struct sqlite3_stmt;

namespace tuvel {

// One prepared statement; `stmt` is null once the connection let it go.
struct PreparedStatement {
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
    bool kept = false;
    bool timed = true; // under the time limit of a step
};

// The current row of a statement read with `StatementCache::each`: plain column reads without QVariant.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt *stmt)
        : stmt_(stmt)
    {
    }
    bool isNull(int column) const;
    // 0 for NULL.
    qint64 integer(int column) const;
    // A null text for NULL.
    QString text(int column) const;
    // The text's UTF-8 bytes, valid until the next row; empty for NULL.
    QByteArrayView utf8(int column) const;

private:
    sqlite3_stmt *stmt_;
};

// A statement of the cache bound value by value, without QVariant, and run again and again: the way to write many
// rows. Integers are bound as int64 and texts as UTF-8 bytes, copied and kept until the run; an empty text is a
// text, never NULL. The statement is the writer's alone until the writer goes; a writer made inside a transaction
// runs no more once SQLite has rolled that transaction back by itself. Throws DbError.
class RowWriter {
public:
    RowWriter(RowWriter &&other) noexcept;
    RowWriter &operator=(RowWriter &&) = delete;
    ~RowWriter();

    void bind(int index, qint64 value);
    void bindNull(int index);
    void bindText(int index, QStringView text);
    // A null text as NULL, as `StatementCache::run` binds a QVariant of one; any other as bindText.
    void bindNullable(int index, const QString &text);
    void bindUtf8(int index, QByteArrayView text);
    // Runs the statement with the values bound since the last run, then lets them go; the rowid of the row the
    // connection inserted last.
    qint64 run();
    // The rows the last run wrote, as sqlite3_changes counts them.
    int changed() const;

private:
    friend class StatementCache;
    RowWriter(std::shared_ptr<PreparedStatement> statement, sqlite3 *db);
    // `size` bytes that stay where they are until the run.
    char *room(qsizetype size);
    sqlite3_stmt *statement() const;
    void check(int rc) const;

    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
    };

    std::shared_ptr<PreparedStatement> statement_;
    sqlite3 *db_ = nullptr;
    bool inTransaction_ = false;
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::vector<Block> blocks_;
    std::size_t block_ = 0;
    qsizetype used_ = 0;
};

// The values of one row of a writer bound in order from its first place, each as `Database::exec` binds its
// QVariant: a null text as NULL.
class RowValues {
public:
    RowValues(RowWriter &writer, int first)
        : writer_(writer)
        , at_(first)
    {
    }
    RowValues &integer(qint64 value)
    {
        writer_.bind(at_++, value);
        return *this;
    }
    RowValues &null()
    {
        writer_.bindNull(at_++);
        return *this;
    }
    RowValues &text(const QString &text)
    {
        writer_.bindNullable(at_++, text);
        return *this;
    }
    // NULL for an id below 1, an empty text or an invalid date; a text never NULL.
    RowValues &id(qint64 id) { return id > 0 ? integer(id) : null(); }
    RowValues &textOrNull(const QString &value) { return value.isEmpty() ? null() : text(value); }
    RowValues &notNullText(const QString &value)
    {
        writer_.bindText(at_++, value);
        return *this;
    }
    RowValues &date(const QDate &date);

private:
    RowWriter &writer_;
    int at_;
};

// Prepares each statement text once per connection and hands it out as a QSqlQuery. A statement is reset
// as soon as its rows are read to the end, its query is finished or its last QSqlQuery copy goes away, so a
// kept statement never holds a lock. A text still in use by a live query gets a fresh statement of its own.
// SQLite prepares a kept statement again by itself when the schema changed since.
class StatementCache {
public:
    // Takes the driver and its sqlite3 handle; keeps no QSqlDatabase, so the connection can be removed.
    explicit StatementCache(const QSqlDatabase &connection);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // Binds the values in order to the "?" placeholders and runs the statement; throws DbError.
    QSqlQuery run(const QString &sql, const QVariantList &values);
    // Binds and runs a statement that returns rows, and hands each row to `row` as it is stepped to;
    // for reading many rows. Throws DbError.
    void each(const QString &sql, const QVariantList &values, const std::function<void(const SqlRow &)> &row);
    // Binds and runs a statement for the first column of its first row, as a QSqlQuery gives it; an invalid
    // value without a row. Throws DbError.
    QVariant scalar(const QString &sql, const QVariantList &values);
    // Runs a statement of no values and no rows (BEGIN, COMMIT), prepared once, without a time limit; SQLite's
    // result code, with the error's text in `error` unless it is SQLITE_DONE.
    int runPlain(const QString &sql, QString &error);
    // The statement of the text, to bind and run row by row (see RowWriter).
    RowWriter writer(const QString &sql);
    // Finalizes every statement; live queries then read as finished.
    void clear();
    bool ready() const { return db_ != nullptr; }
    sqlite3 *raw() const { return db_; }
    int keptCount() const { return int(kept_.size()); }

    // Values read from the reference tables (see `isReferenceTable`) and the presence tables, kept between reads
    // while nothing can have changed them: every write to a reference table and every row put into or taken out
    // of a presence table through this connection, every rollback and every schema change forgets them all, and so does the first look in a transaction after another connection committed.
    // Null when the key is not kept. Only for use inside a transaction, whose snapshot the check is made in.
    const std::any *remembered(const QString &key);
    void remember(const QString &key, std::any value);
    void forgetRemembered();
    // The outermost transaction ended: its snapshot is let go, the next one checks the file's version again.
    void transactionEnded();

    // Whether a row went into audit_pending through this connection since `pendingFiled`: a hint that the queue
    // holds rows, never proof that it holds none (another connection's, or rows kept before).
    bool pendingNoted() const { return pendingNoted_; }
    void notePending() { pendingNoted_ = true; }
    void pendingFiled() { pendingNoted_ = false; }

private:
    std::shared_ptr<PreparedStatement> prepare(const QString &sql, bool keep);
    // The kept statement of the text when it is idle, else a new one; marked busy.
    std::shared_ptr<PreparedStatement> acquire(const QString &sql);
    void dropIdle();

    const QSqlDriver *driver_ = nullptr;
    sqlite3 *db_ = nullptr;
    QHash<QString, std::shared_ptr<PreparedStatement>> kept_;
    // The kept statements by where their text's characters are, so that the same text handed in again is found
    // without reading it through: the texts kept_ was given and literals. `text` holds the characters in place;
    // a text sharing them, or a literal at the same address, of the same size is the same text.
    struct Addressed {
        std::shared_ptr<PreparedStatement> statement;
        QString text;
    };
    QHash<const QChar *, Addressed> byAddress_;
    QList<std::weak_ptr<PreparedStatement>> oneOff_;
    QHash<QString, std::any> remembered_;
    sqlite3_stmt *dataVersion_ = nullptr;
    qint64 seenVersion_ = -1;
    bool versionChecked_ = false;
    // The pager's count of the commits it has seen, its own included, when the last transaction ended.
    unsigned int endedAt_ = 0;
    bool endedKnown_ = false;
    bool pendingNoted_ = false;
};

// The tables whose rows `StatementCache::remembered` values are read from.
bool isReferenceTable(const char *name);
// The tables of which a remembered value holds only whether they have rows: a row put in or taken out forgets
// the remembered values, an update does not (the number ranges, whose next numbers move with every document).
bool isPresenceTable(const char *name);

// How many times SQLite has prepared a statement of a cache again, in all connections since the program
// started: after a change of the schema, or at every run of a statement whose plan depends on a bound value
// (see ARCHITECTURE.md on closed sets and partial indexes). The bench and the tests read it.
qint64 repreparedStatements();

// The longest a statement run through a cache may take for one step (one row, or the whole of a write) before
// it is interrupted, so that no query freezes the program; in milliseconds.
int stepTimeLimit();
void setStepTimeLimit(int milliseconds);

// The sqlite3 handle under a Qt connection of the "QSQLITE" driver; null when it is not open.
sqlite3 *sqliteHandle(const QSqlDatabase &connection);

} // namespace tuvel
