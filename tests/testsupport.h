#pragma once

// Small helpers shared by the test executables.

#include "core/database.h"

#include <QFile>
#include <QSet>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

// The common root of the UBL 2.1 namespaces, spelt out here apart from the program's own constant so that a wrong
// one is caught; two literals the compiler joins.
#define TUVEL_TEST_UBL_ROOT "urn:oasis:names:speci" "fication:ubl:schema:xsd:"

namespace tuvel::test {

// A fresh, fully migrated company file in a temporary folder.
struct TempCompany {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    TempCompany()
    {
        db = Database::open(dir.filePath(QStringLiteral("company.orx")));
    }
    QString path() const { return dir.filePath(QStringLiteral("company.orx")); }
};

// Gives the connection the SQL function `another_window()`, which calls `*call` (then left empty) while it is set: a
// trigger of the test's calls it to do what another window does in the middle of a write.
inline bool callFromSql(const Database &db, std::function<void()> *call)
{
    const QVariant handle = db.handle().driver()->handle();
    const auto callOnce = [](sqlite3_context *context, int, sqlite3_value **) {
        auto *pending = static_cast<std::function<void()> *>(sqlite3_user_data(context));
        if (*pending)
            std::exchange(*pending, nullptr)();
        sqlite3_result_null(context);
    };
    return sqlite3_create_function(*static_cast<sqlite3 *const *>(handle.constData()), "another_window", 0,
                                   SQLITE_UTF8, call, callOnce, nullptr, nullptr)
           == SQLITE_OK;
}

// The bytes of a file, empty when it cannot be read: equal bytes mean a file left untouched.
inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites `size` bytes of the file at `offset` with a pattern that no SQLite page has.
inline void scribble(const QString &path, qint64 offset, int size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QByteArray junk(size, '\0');
    for (int i = 0; i < size; ++i)
        junk[i] = char(0xA5 ^ (i * 31));
    file.write(junk);
}

// Gives the partners of a company file that is not open pages enough for a tree, then scribbles over the tree's
// first page: the file still opens, since opening reads nothing of that table.
inline void damagePartners(const QString &path)
{
    {
        const auto db = Database::open(path);
        Transaction tx(*db);
        for (int i = 0; i < 300; ++i)
            db->exec(QStringLiteral("INSERT INTO partners (name) VALUES (?)"),
                     {QStringLiteral("Партньор %1 ").arg(i).repeated(8)});
        tx.commit();
    }
    auto db = Database::openReadOnly(path);
    const int pageSize = db->scalar(QStringLiteral("PRAGMA page_size")).toInt();
    const int root = db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'partners'")).toInt();
    db.reset();
    QVERIFY(root > 1);
    scribble(path, qint64(root - 1) * pageSize, pageSize);
}

// Runs `f` and returns the DbError message it threw, or an empty text.
template <typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.message;
    }
    return {};
}

// Every row of every table of the file, as text: equal snapshots mean an unchanged file.
inline QString snapshot(const Database &db)
{
    QStringList tables;
    QSqlQuery list = db.exec(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
    while (list.next())
        tables << list.value(0).toString();
    QString text;
    for (const QString &table : tables) {
        // The names come from the test's own file.
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            text += table + QLatin1Char(':') + values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return text;
}

// The snapshot without the journalled refusals: a refused call that changed nothing leaves it equal.
inline QString snapshotBesideRefusals(const Database &db)
{
    QStringList rows = snapshot(db).split(QLatin1Char('\n'));
    rows.removeIf([](const QString &row) {
        return row.startsWith(QLatin1String("audit_log:")) && row.contains(QStringLiteral("|Отказано действие: "));
    });
    return rows.join(QLatin1Char('\n'));
}

// A storage failure for the next writes: a temporary trigger that raises `mode` (ABORT, FAIL or
// ROLLBACK) with the message "Диск пълен" on `event` ("INSERT ON audit_log"), when `condition` holds.
inline void failOn(const Database &db, const QString &mode, const QString &event, const QString &condition = {})
{
    db.exec(QStringLiteral("CREATE TEMP TRIGGER storage_fails BEFORE %1 %2 BEGIN SELECT RAISE(%3, 'Диск пълен'); END")
                .arg(event, condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition, mode));
}

// The three ways a trigger can refuse a write, as rows of a data table.
inline void storageFailureModes()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("abort") << QStringLiteral("ABORT");
    QTest::newRow("fail") << QStringLiteral("FAIL");
    QTest::newRow("rollback") << QStringLiteral("ROLLBACK");
}

namespace detail {

// Opens a raw connection to the file as an older program did, runs `write` in one transaction and closes the file.
template <typename Write>
void rawWrite(const QString &path, Write &&write)
{
    static int counter = 0;
    const QString name = QStringLiteral("older-%1").arg(++counter);
    Database raw(name, path);
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        conn.setDatabaseName(path);
        QVERIFY(conn.open());
    }
    raw.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    raw.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // A test's file is read back by the test alone: nothing waits for the disk to hold it.
    raw.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    QVERIFY(raw.handle().transaction());
    write(raw);
    QVERIFY(raw.handle().commit());
}

// The files of the older versions a test program has written, each made once: a version's file is a kept one below
// it with the scripts after that one run. Every eighth version stays, and the last one asked, so that versions asked
// in turn each take one script and any other at most seven.
struct OlderFiles {
    QTemporaryDir dir;
    QSet<int> made;

    QString pathOf(int version) const { return dir.filePath(QStringLiteral("v%1.orx").arg(version)); }

    // The closed file at the version; empty when it could not be made.
    QString fileAt(int version)
    {
        if (version < 1 || version > Database::latestSchemaVersion())
            return {};
        int at = 0;
        for (int v : std::as_const(made))
            at = v <= version ? std::max(at, v) : at;
        while (at < version) {
            const int next = std::min(version, (at / 8 + 1) * 8);
            const QString path = pathOf(next);
            if (at > 0 && !QFile::copy(pathOf(at), path))
                return {};
            rawWrite(path, [&](const Database &raw) {
                for (int n = at + 1; n <= next; ++n) {
                    QFile script(Database::migrationScripts().at(n - 1));
                    QVERIFY(script.open(QIODevice::ReadOnly));
                    raw.execScript(QString::fromUtf8(script.readAll()));
                }
                raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(next));
            });
            if (QTest::currentTestFailed()) {
                QFile::remove(path);
                return {};
            }
            made.insert(next);
            at = next;
        }
        for (int v : made.values()) {
            if (v % 8 != 0 && v != version) {
                QFile::remove(pathOf(v));
                made.remove(v);
            }
        }
        return pathOf(version);
    }
};

} // namespace detail

// Writes a company file as an older program left it: the first `version` scripts, then the given rows in one
// transaction.
inline void writeAtVersion(const QString &path, int version, const QStringList &rows = {})
{
    static detail::OlderFiles older;
    const QString made = older.fileAt(version);
    QVERIFY2(!made.isEmpty(), "no file at that schema version");
    QVERIFY(QFile::copy(made, path));
    if (rows.isEmpty())
        return;
    detail::rawWrite(path, [&](const Database &raw) {
        for (const QString &sql : rows)
            raw.exec(sql);
    });
}

// The temporary folder of a test that runs the program as processes of its own (killed, or started beside it), which
// they share with it: made before this run's own folder, so that it goes after it.
inline const QString &runsTemporaryFolder()
{
    static QTemporaryDir root;
    static const QString folder = root.filePath(QStringLiteral("tmp"));
    return folder;
}

} // namespace tuvel::test
