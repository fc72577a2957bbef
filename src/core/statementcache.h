#pragma once

// Prepared statements of one connection, kept for reuse.

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>

class QSqlDriver;

struct sqlite3;
struct sqlite3_stmt;

namespace tuvel {

// One prepared statement; `stmt` is null once the connection let it go.
struct PreparedStatement {
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
    bool kept = false;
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
    // Finalizes every statement; live queries then read as finished.
    void clear();
    bool ready() const { return db_ != nullptr; }
    int keptCount() const { return int(kept_.size()); }

private:
    std::shared_ptr<PreparedStatement> prepare(const QString &sql, bool keep);
    void dropIdle();

    const QSqlDriver *driver_ = nullptr;
    sqlite3 *db_ = nullptr;
    QHash<QString, std::shared_ptr<PreparedStatement>> kept_;
    QList<std::weak_ptr<PreparedStatement>> oneOff_;
};

// The sqlite3 handle under a Qt connection of the "QSQLITE" driver; null when it is not open.
sqlite3 *sqliteHandle(const QSqlDatabase &connection);

} // namespace tuvel
