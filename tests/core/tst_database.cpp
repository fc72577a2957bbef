/*
 * Tests the database layer on real SQLite connections: script splitting, kept statements, reading
 * and writing rows, nested transactions, remembered values, and what opening does with new, older,
 * foreign, locked and damaged files. Tests that need just a table take a file from scratch(),
 * which goes round Database::open; the others use Database::open, openInMemory or TempCompany.
 * errorOf turns a refusal into text to compare, and busyStatements looks beneath Qt to see whether
 * a statement still holds a read. Where a test makes its own QTemporaryDir, it declares it before
 * the database, since locals are destroyed in reverse order and the file has to be closed before
 * its folder is removed.
 */
#include "testsupport.h"

#include "core/money.h"
#include "core/statementcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

#include <limits>

using namespace tuvel;
using tuvel::test::bytesOf;
using tuvel::test::errorOf;
using tuvel::test::scribble;

namespace {

// A plain SQLite file with one table and a refusing trigger, at a chosen schema version.
std::unique_ptr<Database> scratch(const QString &path)
{
    // The Database is built directly and its connection is registered here under the same name, so
    // no migration runs and user_version stays 0 unless a test sets it. The path is part of the
    // name, which keeps the connections of two files apart.
    auto db = std::make_unique<Database>(QStringLiteral("scratch-%1").arg(path), path);
    QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->connectionName());
    conn.setDatabaseName(path);
    conn.open();
    db->execScript(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER);\n"
                                  "CREATE TRIGGER t_no_neg BEFORE INSERT ON t\n"
                                  "WHEN NEW.v < 0\n"
                                  "BEGIN\n"
                                  "  SELECT RAISE(ABORT, 'Стойността е отрицателна.');\n"
                                  "END;\n"));
    return db;
}

int count(const Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt();
}

// The statements of the connection that are started and not yet reset: each holds a read of the file.
int busyStatements(const Database &db)
{
    // The SQLite driver of Qt hands out its sqlite3 pointer inside a QVariant, so data() points at
    // the pointer and is dereferenced once. Calling sqlite3 functions on it needs the driver and
    // this program to share one SQLite library, which openerUsesTheLinkedSqlite checks.
    QVariant handle = db.handle().driver()->handle();
    sqlite3 *raw = *static_cast<sqlite3 **>(handle.data());
    int busy = 0;
    // sqlite3_next_stmt walks the prepared statements of the connection, kept ones as well. One
    // that ran to its end or was reset counts as not busy, so idle statements in the cache add
    // nothing.
    for (sqlite3_stmt *s = sqlite3_next_stmt(raw, nullptr); s; s = sqlite3_next_stmt(raw, s))
        busy += sqlite3_stmt_busy(s) ? 1 : 0;
    return busy;
}

} // namespace

// Each test works on databases of its own, so none relies on the rows another one left. Slots
// ending in _data fill the rows for the slot of the same name.
class TestDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitter_data();
    void splitter();
    void connectionNamesAreNew();
    void execAndScalar();
    void sqliteKeepsNoMemoryFigures();
    void driverErrorsAreClean();
    void scriptFailureNamesStatement();
    void keptStatementsFollowSchemaChanges();
    void keptStatementsHoldNoRead();
    void statementInUseIsNotShared();
    void eachReadsRowsAndLetsGo();
    void rowWriterBindsAndLetsGo();
    void boundTextsAsTheDriverBindsThem_data();
    void boundTextsAsTheDriverBindsThem();
    void nestedTransactions();
    void writeTurnsOfOneFile();
    void rememberedValuesFollowChanges();
    void failedOuterScopeResetsDepth();
    void lostTransactionStopsTheScope();
    void newFileIsCurrent();
    void reopeningRunsNothing();
    void newerFileIsRefused();
    void readOnlyLeavesOlderFileAlone();
    void refusedFileStaysAsItWas_data();
    void refusedFileStaysAsItWas();
    void openingErrors_data();
    void openingErrors();
    void sqliteLibraryMismatch_data();
    void sqliteLibraryMismatch();
    void openerUsesTheLinkedSqlite();
    void damagedFileStopsWriting();
    void upgradeBackupFolderBlocked();
};

void TestDatabase::splitter_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    // A line that holds just a comment is dropped whole, and the lines around it keep their line
    // ends.
    QTest::newRow("comment inside a statement")
        << QStringLiteral("CREATE TABLE a (\n-- note\n  x INTEGER\n);\n")
        << QStringList{QStringLiteral("CREATE TABLE a (\n  x INTEGER\n);")};
    // The semicolons inside the body do not end the statement; the line with END; does, in any
    // letter case.
    QTest::newRow("trigger body stays whole")
        << QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a\nBEGIN\n  UPDATE a SET x = 1;\n  UPDATE a SET x = 2;\nend;\nSELECT 1;\n")
        << QStringList{QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a\nBEGIN\n  UPDATE a SET x = 1;\n  UPDATE a SET x = 2;\nend;"),
                       QStringLiteral("SELECT 1;")};
    QTest::newRow("END; outside a trigger")
        << QStringLiteral("SELECT 1\nEND;\nSELECT 2;\n")
        << QStringList{QStringLiteral("SELECT 1\nEND;"), QStringLiteral("SELECT 2;")};
    QTest::newRow("last statement without semicolon")
        << QStringLiteral("SELECT 1;\nSELECT 2\n")
        << QStringList{QStringLiteral("SELECT 1;"), QStringLiteral("SELECT 2")};
    // The line end inside a statement is kept as it was, here CR LF, while the one after the
    // closing semicolon is not part of the statement.
    QTest::newRow("CRLF line ends split alike")
        << QStringLiteral("SELECT 1;\r\n-- c\r\nSELECT\r\n 2;\r\n")
        << QStringList{QStringLiteral("SELECT 1;"), QStringLiteral("SELECT\r\n 2;")};
    // A statement ends where a line ends in a semicolon. Here the first line ends in a comment, so
    // both lines become one statement.
    QTest::newRow("trailing comment stays in the statement")
        << QStringLiteral("SELECT 1; -- one\nSELECT 2;\n")
        << QStringList{QStringLiteral("SELECT 1; -- one\nSELECT 2;")};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestDatabase::splitter()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(splitSqlScript(script), statements);
}

// Names count upwards and are not given again after a database is closed. With first as tuvel-4, b
// has to be tuvel-5, so nothing else may open a database between the two.
void TestDatabase::connectionNamesAreNew()
{
    QString first;
    {
        auto a = Database::openInMemory();
        first = a->connectionName();
    }
    auto b = Database::openInMemory();
    QVERIFY(first.startsWith(QLatin1String("tuvel-")));
    // The prefix tuvel- has six characters, so mid(6) leaves the number.
    QCOMPARE(b->connectionName(), QStringLiteral("tuvel-%1").arg(first.mid(6).toInt() + 1));
    QVERIFY(!QSqlDatabase::contains(first));
}

void TestDatabase::execAndScalar()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    // The value is bound, not pasted into the SQL, so the quote and DROP TABLE stay data. The
    // trigger lets it pass because SQLite orders a text after a number, which makes NEW.v < 0
    // false.
    db->exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QStringLiteral("'); DROP TABLE t; --")});
    QCOMPARE(count(*db), 1);
    // No matching row gives an invalid QVariant, which a caller can tell from a count of 0.
    QVERIFY(!db->scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {99}).isValid());
    QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t WHERE v = ?"), {QStringLiteral("'); DROP TABLE t; --")}).toInt(), 1);

    // Texts are stored as given however they are bound: empty (not NULL), plain, with letters past ASCII, and
    // plain ones past the room a run keeps for them, each on its own and together in one statement.
    const QStringList texts = {QString(QStringLiteral("")), QStringLiteral("411"), QStringLiteral("Стока ab"),
                               QStringLiteral("abé"), QString(300, QLatin1Char('x')), QString(300, QLatin1Char('y')),
                               QString(600, QLatin1Char('z'))};
    db->exec(QStringLiteral("CREATE TABLE s (k INTEGER, a TEXT, b TEXT, c TEXT, d TEXT, e TEXT, f TEXT, g TEXT)"));
    // The first value fills column k; the seven texts then go to the columns a to g in list order,
    // which the loop below relies on when it builds a column name from the index.
    QVariantList row{1};
    for (const QString &text : texts)
        row << text;
    db->exec(QStringLiteral("INSERT INTO s VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), row);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString column = QString(QChar(u'a' + int(i)));
        QCOMPARE(db->scalar(QStringLiteral("SELECT %1 FROM s").arg(column)).toString(), texts.at(i));
        // typeof shows how SQLite stored the value: an empty text bound as NULL would give null
        // here, although toString() compares equal to an empty string.
        QCOMPARE(db->scalar(QStringLiteral("SELECT typeof(%1) FROM s").arg(column)).toString(), QStringLiteral("text"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM s WHERE %1 = ?").arg(column), {texts.at(i)}).toInt(), 1);
    }
}

// SQLite is set up before the first connection to keep no figures of its memory (each allocation would otherwise
// take a lock that every thread shares): with the figures off, SQLite counts no memory in use.
void TestDatabase::sqliteKeepsNoMemoryFigures()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QStringLiteral("x")});
    QCOMPARE(count(*db), 1);
    // The insert and the count above made SQLite allocate memory, so a result of zero means that
    // it is not counting.
    QCOMPARE(sqlite3_memory_used(), sqlite3_int64(0));
}

void TestDatabase::driverErrorsAreClean()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    const QString syntax = errorOf([&] { db->exec(QStringLiteral("SELEC nonsense FROM t")); });
    QVERIFY(syntax.contains(QLatin1String("syntax error")));
    // The word stands later in the statement than the error, so finding it in the message would
    // mean that the whole SQL text had been added.
    QVERIFY(!syntax.contains(QLatin1String("nonsense")));
    QCOMPARE(errorOf([&] { db->exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {-1}); }),
             QStringLiteral("Стойността е отрицателна."));
}

void TestDatabase::scriptFailureNamesStatement()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    // The statement has 284 characters, 33 before the filler, 250 of filler and the semicolon, so
    // the cut at 200 in the message shows. The splitter ends it at the line end although the
    // semicolon is inside an SQL comment.
    const QString longStatement = QStringLiteral("INSERT INTO t (v) VALUES (-1) -- ") + QString(250, QLatin1Char('x')) + QStringLiteral(";");
    const QString msg = errorOf([&] { db->execScript(QStringLiteral("INSERT INTO t (v) VALUES (1);\n") + longStatement + QStringLiteral("\nINSERT INTO t (v) VALUES (2);\n")); });
    QCOMPARE(msg, QStringLiteral("Стойността е отрицателна.\n") + longStatement.left(200));
    // The row of the first statement stays: a failing script does not undo what ran before it.
    QCOMPARE(count(*db), 1); // the statement after the failing one did not run
}

void TestDatabase::keptStatementsFollowSchemaChanges()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    const QString select = QStringLiteral("SELECT * FROM t ORDER BY id");
    const QString insert = QStringLiteral("INSERT INTO t (v) VALUES (?)");
    db->exec(insert, {1});
    // This run leaves the statement prepared while the table has two columns, which is the state
    // the ALTER TABLE below has to invalidate.
    QCOMPARE(db->exec(select).record().count(), 2);

    // A new column is seen by the kept statement, and a replaced trigger is the one that runs.
    db->exec(QStringLiteral("ALTER TABLE t ADD COLUMN w INTEGER NOT NULL DEFAULT 7"));
    QSqlQuery q = db->exec(select);
    QVERIFY(q.next());
    QCOMPARE(q.value(2).toInt(), 7);
    // Ends the read, since q stays in scope while the trigger is dropped and made again below.
    q.finish();
    QCOMPARE(errorOf([&] { db->exec(insert, {-1}); }), QStringLiteral("Стойността е отрицателна."));
    db->execScript(QStringLiteral("DROP TRIGGER t_no_neg;\n"
                                  "CREATE TRIGGER t_small BEFORE INSERT ON t\n"
                                  "WHEN NEW.v < -5\n"
                                  "BEGIN\n"
                                  "  SELECT RAISE(ABORT, 'Твърде малка стойност.');\n"
                                  "END;\n"));
    // -1 was refused by the first trigger and passes the second, whose limit is -5; -9 is refused
    // by the second with its own text. With the row 1 from the start, that leaves two rows.
    db->exec(insert, {-1});
    QCOMPARE(errorOf([&] { db->exec(insert, {-9}); }), QStringLiteral("Твърде малка стойност."));
    QCOMPARE(count(*db), 2);

    // A dropped table fails the kept statement; a table made again under the name serves it again.
    db->exec(QStringLiteral("CREATE TABLE u (x TEXT)"));
    const QString readU = QStringLiteral("SELECT count(*) FROM u");
    QCOMPARE(db->scalar(readU).toInt(), 0);
    db->exec(QStringLiteral("DROP TABLE u"));
    // The statement was prepared while u existed, so the failure has to come from preparing it
    // again, not from an old result.
    QVERIFY(errorOf([&] { db->scalar(readU); }).contains(QLatin1String("no such table")));
    db->exec(QStringLiteral("CREATE TABLE u (x TEXT, y TEXT)"));
    db->exec(QStringLiteral("INSERT INTO u VALUES ('a', 'b')"));
    QCOMPARE(db->scalar(readU).toInt(), 1);
}

void TestDatabase::keptStatementsHoldNoRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.db"));
    auto db = scratch(path);
    db->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    for (int v = 1; v <= 3; ++v)
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v});

    // A scalar of many rows, a query read halfway and then dropped, a finished query and a write.
    QCOMPARE(db->scalar(QStringLiteral("SELECT v FROM t ORDER BY v")).toInt(), 1);
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT v FROM t ORDER BY v DESC"));
        QVERIFY(q.next());
        // Just q is busy: the scalar before it has already let go. Leaving the block destroys q
        // with two rows unread, and the count of 0 below covers that as well.
        QCOMPARE(busyStatements(*db), 1);
    }
    QSqlQuery kept = db->exec(QStringLiteral("SELECT v FROM t"));
    QVERIFY(kept.next());
    kept.finish();
    // The values 1, 2, 3 become 2, 3, 4, which gives the sum 9 read through the other connection.
    db->exec(QStringLiteral("UPDATE t SET v = v + 1"));
    QCOMPARE(busyStatements(*db), 0);

    // So a write of another connection is seen at once, and the file can be checkpointed to the end.
    {
        auto other = Database::openReadOnly(path);
        QCOMPARE(other->scalar(QStringLiteral("SELECT sum(v) FROM t")).toInt(), 9);
    }
    {
        // A plain Qt connection is the second writer. The inner block lets conn and its query go
        // before removeDatabase, which Qt requires.
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        conn.setDatabaseName(path);
        QVERIFY(conn.open());
        QSqlQuery(conn).exec(QStringLiteral("INSERT INTO t (v) VALUES (100)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    // In WAL mode an open read keeps showing its old snapshot, so a statement left busy on this
    // connection would still give 9 instead of 9 + 100.
    QCOMPARE(db->scalar(QStringLiteral("SELECT sum(v) FROM t")).toInt(), 109);
    QSqlQuery checkpoint = db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QVERIFY(checkpoint.next());
    // The first column of the checkpoint result is 1 when a reader or writer stood in its way.
    // TRUNCATE has to get past all readers to reset the log.
    QCOMPARE(checkpoint.value(0).toInt(), 0); // not blocked
}

void TestDatabase::statementInUseIsNotShared()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    for (int v = 1; v <= 3; ++v)
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {v});
    // The same text run again while its first run is still being read, as a recursive reader would.
    const QString sql = QStringLiteral("SELECT v FROM t WHERE v >= ? ORDER BY v");
    // outer is still being read when inner runs the same text with another value. Binding that
    // value to the same statement would restart outer, so a second statement is needed; the pairs
    // 11, 12, 13, 22, 23, 33 appear only if outer keeps its place.
    QSqlQuery outer = db->exec(sql, {1});
    QList<int> pairs;
    while (outer.next()) {
        QSqlQuery inner = db->exec(sql, {outer.value(0).toInt()});
        while (inner.next())
            pairs << outer.value(0).toInt() * 10 + inner.value(0).toInt();
    }
    QCOMPARE(pairs, (QList<int>{11, 12, 13, 22, 23, 33}));

    // Texts and bytes bound to a kept statement stay valid while its rows are read after the call.
    db->exec(QStringLiteral("CREATE TABLE b (k TEXT, x BLOB)"));
    db->exec(QStringLiteral("INSERT INTO b VALUES ('ключ', x'00ff'), ('ключ', NULL)"));
    // The key is joined at run time and destroyed at the end of this line, while the rows are read
    // on the lines after it. The statement therefore cannot lean on the memory of the caller.
    QSqlQuery rows = db->exec(QStringLiteral("SELECT x FROM b WHERE k = ? ORDER BY rowid"), {QString(QStringLiteral("клю")) + QStringLiteral("ч")});
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toByteArray(), QByteArray::fromHex("00ff"));
    QVERIFY(rows.next());
    QVERIFY(rows.value(0).isNull());
    QVERIFY(!rows.next());

    // A text is known again by where its characters are only with its size: two texts over one buffer, and a
    // text rebuilt or copied, each run as what they say.
    static const char16_t twelve[] = u"SELECT 12";
    const auto over = [](qsizetype size) { return QString::fromRawData(reinterpret_cast<const QChar *>(twelve), size); };
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(db->scalar(over(9)).toInt(), 12);
        QCOMPARE(db->scalar(over(8)).toInt(), 1);
        QString built = QStringLiteral("SELECT ") + QString::number(30 + round);
        // copy shares its characters with built until replace() below detaches built. In round 0
        // built then reads SELECT 40 while copy still reads SELECT 30, and each has to run as its
        // own text.
        const QString copy = built;
        QCOMPARE(db->scalar(built).toInt(), 30 + round);
        QCOMPARE(db->scalar(copy).toInt(), 30 + round);
        built.replace(QStringLiteral("3"), QStringLiteral("4"));
        QCOMPARE(db->scalar(built).toInt(), 40 + round);
        QCOMPARE(db->scalar(copy).toInt(), 30 + round);
    }

    // A query that outlives its database reads as finished.
    QSqlQuery orphan = db->exec(QStringLiteral("SELECT v FROM t ORDER BY v"));
    // The query is still active when the connection closes beneath it; it has to report no more
    // rows instead of reaching into the closed connection.
    db.reset();
    QVERIFY(!orphan.next());
}

// Checks how each() hands over rows and that the statement is released after a full read, a
// throwing reader and a failing row.
void TestDatabase::eachReadsRowsAndLetsGo()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TABLE r (n INTEGER, s TEXT)"));
    db->exec(QStringLiteral("INSERT INTO r VALUES (7, 'ключ'), (NULL, ''), (-3, NULL)"));
    const QString sql = QStringLiteral("SELECT n, s FROM r WHERE rowid >= ? ORDER BY rowid");

    QList<qint64> numbers;
    QStringList texts;
    QList<bool> nulls;
    db->each(sql, {1}, [&](const SqlRow &row) {
        numbers << row.integer(0);
        texts << row.text(1);
        nulls << row.isNull(1);
    });
    // integer() gives 0 for NULL, so a reader that has to tell the two apart needs isNull().
    QCOMPARE(numbers, (QList<qint64>{7, 0, -3}));
    QCOMPARE(texts, (QStringList{QStringLiteral("ключ"), QString(), QString()}));
    // Qt compares an empty and a null QString as equal, so the list comparison above cannot tell
    // '' from NULL; these two checks do.
    QVERIFY(!texts.at(1).isNull());
    QVERIFY(texts.at(2).isNull());
    QCOMPARE(nulls, (QList<bool>{false, false, true}));

    // A reader that throws halfway leaves the statement reset and ready for the next run.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             db->each(sql, {1}, [](const SqlRow &) { throw std::runtime_error("stop"); }));
    QCOMPARE(busyStatements(*db), 0);
    int rows = 0;
    db->each(sql, {2}, [&](const SqlRow &) { ++rows; });
    // The bound value 2 leaves the rows with rowid 2 and 3. A statement not reset after the throw
    // would go on from its old place or keep the old value.
    QCOMPARE(rows, 2);

    // One placeholder and no value is an error instead of a silent NULL.
    QVERIFY_THROWS_EXCEPTION(DbError, db->each(sql, {}, [](const SqlRow &) {}));
    QVERIFY_THROWS_EXCEPTION(DbError, db->each(QStringLiteral("SELECT nope FROM r"), {}, [](const SqlRow &) {}));

    // A row that fails after the first ends the read with the error, on either way of reading; the rows before
    // it were read.
    const QString failsThird = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5) "
        "SELECT CASE WHEN x = 3 THEN abs(-9223372036854775807 - 1) ELSE x END FROM n");
    rows = 0;
    QVERIFY_THROWS_EXCEPTION(DbError, db->each(failsThird, {}, [&](const SqlRow &) { ++rows; }));
    QCOMPARE(rows, 2);
    rows = 0;
    QString error;
    // Both rows were counted before the error arrived, so it is next() that throws. A plain
    // QSqlQuery would just return false there, which looks like the normal end of the rows.
    try {
        QSqlQuery q = db->exec(failsThird);
        while (q.next())
            ++rows;
    } catch (const DbError &e) {
        error = e.message;
    }
    QCOMPARE(rows, 2);
    QCOMPARE(error, sumOutOfRange());
    QCOMPARE(busyStatements(*db), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM r")).toInt(), 3);
}

// The rows cover characters of one to four UTF-8 bytes and texts around 512 bytes, the room the
// row names speak of. What counts is the size in bytes, not in characters.
void TestDatabase::boundTextsAsTheDriverBindsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral("posted");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("Cyrillic") << QStringLiteral("Осчетоводен документ ФА 0000000001");
    QTest::newRow("three bytes a character") << QStringLiteral("€ 5 – „цена“ 価格");
    QTest::newRow("surrogate pair") << QStringLiteral("плащане 🙂 готово");
    // Half a surrogate pair has no UTF-8 form of its own, so the test asks for the same bytes that
    // the driver stores.
    QTest::newRow("lone surrogate") << (QStringLiteral("край") + QChar(0xD83D) + QStringLiteral("x"));
    QTest::newRow("ASCII filling the room") << QString(512, QLatin1Char('a'));
    // 256 letters of two bytes each make 512 bytes, as many as the 512 ASCII letters above.
    QTest::newRow("Cyrillic filling the room") << QString(256, QChar(0x0416));
    QTest::newRow("one byte past the room") << (QString(255, QChar(0x0416)) + QStringLiteral("ab"));
    QTest::newRow("past the room") << QString(300, QChar(0x0416));
}

// A text bound through the cache is stored as the same bytes as through Qt's driver, alone and with others that
// fill the room of one run.
void TestDatabase::boundTextsAsTheDriverBindsThem()
{
    QFETCH(QString, text);
    auto db = Database::openInMemory();
    // This query runs on the bare Qt connection, past the statement cache, and supplies the
    // expected bytes.
    QSqlQuery driver(db->handle());
    QVERIFY(driver.prepare(QStringLiteral("SELECT hex(?), typeof(?)")));
    driver.addBindValue(text);
    driver.addBindValue(text);
    QVERIFY(driver.exec() && driver.next());
    const QString hex = driver.value(0).toString();
    QCOMPARE(driver.value(1).toString(), QStringLiteral("text"));
    driver.finish();

    QCOMPARE(db->scalar(QStringLiteral("SELECT hex(?) || ' ' || typeof(?)"), {text, text}).toString(),
             hex + QStringLiteral(" text"));
    // The filler takes 300 bytes, so the same texts now follow in a room that is partly used.
    // SQLite writes hex() in capitals, hence toUpper() on the side of Qt.
    const QString filler(150, QChar(0x0436));
    QCOMPARE(db->scalar(QStringLiteral("SELECT hex(?) || ' ' || hex(?) || ' ' || hex(?)"), {filler, text, text})
                 .toString(),
             QString::fromLatin1(filler.toUtf8().toHex().toUpper()) + QLatin1Char(' ') + hex + QLatin1Char(' ') + hex);
}

// Follows one RowWriter through many runs of a statement that inserts two rows, comparing the
// stored texts with a list built alongside. Then it checks that a refused run stores nothing, that
// the statement returns to the cache, and that a lost transaction stops the writer.
void TestDatabase::rowWriterBindsAndLetsGo()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TABLE w (n INTEGER, s TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO w (n, s) VALUES (?, ?), (?, ?)");
    // Texts past the room of one block and one past the largest block, over many runs: each bound text stays
    // whole until its run, whatever came after it.
    const QString longest = QString(70'000, QChar(0x0416)) + QStringLiteral("край");
    QStringList expected;
    {
        RowWriter writer = db->writer(insert);
        for (int run = 0; run < 40; ++run) {
            // The text grows from nothing in run 0 to 1560 copies in run 39. repeated(0) gives a
            // null string, which still has to be stored as an empty text, not as NULL.
            const QString text = QStringLiteral("ред %1 ").arg(run).repeated(run * 40);
            writer.bind(1, run);
            writer.bindText(2, text);
            // The smallest 64-bit value shows that numbers are bound at full width; it is read
            // back as MIN(n) below.
            writer.bind(3, run == 39 ? std::numeric_limits<qint64>::min() : -run);
            // An empty text is a text, never NULL.
            expected << (text.isNull() ? QStringLiteral("") : text);
            if (run == 7) {
                writer.bindText(4, longest);
                expected << longest;
            } else if (run == 8) {
                // Already encoded bytes are bound as they are and read back as the same text as
                // from bindText.
                writer.bindUtf8(4, QByteArrayView("utf8 ключ"));
                expected << QStringLiteral("utf8 ключ");
            } else if (run == 9) {
                writer.bindNull(4);
                expected << QString();
            } else {
                // Even a null view is bound as an empty text; NULL is written with bindNull.
                writer.bindText(4, QStringView());
                expected << QStringLiteral("");
            }
            // A run adds two rows, so run 0 returns rowid 2 and run 39 returns 80.
            QCOMPARE(writer.run(), run * 2 + 2); // the rowid of the second row
        }
        // A refused run throws and takes the next values as before.
        db->exec(QStringLiteral("CREATE TRIGGER w_no_neg BEFORE INSERT ON w WHEN NEW.n = -1000 "
                                "BEGIN SELECT RAISE(ABORT, 'Отказан ред.'); END"));
        writer.bind(1, 1);
        writer.bindText(2, QStringLiteral("първи"));
        writer.bind(3, -1000);
        writer.bindNull(4);
        // The trigger refuses the second row, and ABORT undoes the whole statement, so the first
        // row of this run is not stored either. That is why expected gets nothing for it.
        QCOMPARE(errorOf([&] { writer.run(); }), QStringLiteral("Отказан ред."));
        writer.bind(1, 1);
        writer.bindText(2, QStringLiteral("пак"));
        writer.bind(3, 2);
        writer.bindText(4, QStringLiteral("и пак"));
        writer.run();
        expected << QStringLiteral("пак") << QStringLiteral("и пак");
    }
    // Read back in rowid order, which is the order of binding, so the lists match index by index:
    // 80 texts from the loop and two from the last run.
    QStringList texts;
    QList<bool> nulls;
    db->each(QStringLiteral("SELECT s FROM w ORDER BY rowid"), {}, [&](const SqlRow &row) {
        texts << row.text(0);
        nulls << row.isNull(0);
    });
    QCOMPARE(texts.size(), expected.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QCOMPARE(texts.at(i), expected.at(i));
        // Empty and null strings compare equal, so NULL is checked on its own.
        QCOMPARE(nulls.at(i), expected.at(i).isNull());
    }
    QCOMPARE(db->scalar(QStringLiteral("SELECT MIN(n) FROM w")).toLongLong(), std::numeric_limits<qint64>::min());
    // The statement went back to the cache, reset.
    QCOMPARE(busyStatements(*db), 0);
    // Running the same text again through exec shows that the statement takes new values after the
    // writer has gone.
    db->exec(insert, {1, QStringLiteral("a"), 2, QStringLiteral("b")});

    // A transaction that SQLite rolled back by itself takes no more rows from a writer made inside it.
    db->exec(QStringLiteral("CREATE TRIGGER w_lost BEFORE INSERT ON w WHEN NEW.n = 99 "
                            "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END"));
    const int rows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM w")).toInt();
    {
        Transaction tx(*db);
        RowWriter writer = db->writer(QStringLiteral("INSERT INTO w (n) VALUES (?)"));
        writer.bind(1, 99);
        // RAISE(ROLLBACK) ends the whole transaction inside SQLite while tx is still in scope.
        // Without a check the next run would be outside a transaction and store its row for good.
        QVERIFY_THROWS_EXCEPTION(DbError, writer.run());
        writer.bind(1, 5);
        QCOMPARE(errorOf([&] { writer.run(); }), interruptedWrite());
    }
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM w")).toInt(), rows);
    QCOMPARE(busyStatements(*db), 0);
}

// The first scope is the real transaction and the scopes inside it are savepoints. A scope that
// ends without commit() undoes its own work, and a committed inner scope still depends on the
// scopes around it.
void TestDatabase::nestedTransactions()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    {
        Transaction outer(*db);
        QCOMPARE(outer.level(), 1);
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
        {
            Transaction second(*db);
            QCOMPARE(second.level(), 2);
            db->exec(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
            {
                Transaction third(*db);
                QCOMPARE(third.level(), 3);
                QCOMPARE(db->depth, 3);
                db->exec(QStringLiteral("INSERT INTO t (v) VALUES (3)"));
            } // rolled back to sp3
            QCOMPARE(db->depth, 2);
            // The third row went with its scope; the rows 1 and 2 are still there, seen from
            // inside the open transaction.
            QCOMPARE(count(*db), 2);
            second.commit();
        }
        QCOMPARE(db->depth, 1);
        outer.commit();
    }
    QCOMPARE(db->depth, 0);
    // Row 2 belonged to a committed scope inside a committed one, so it stays with row 1.
    QCOMPARE(count(*db), 2);

    {
        Transaction outer(*db);
        {
            Transaction inner(*db);
            db->exec(QStringLiteral("INSERT INTO t (v) VALUES (4)"));
            inner.commit();
        }
        // the outer scope ends uncommitted: the committed inner work goes too
    }
    QCOMPARE(count(*db), 2);
}

void TestDatabase::writeTurnsOfOneFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    const std::unique_ptr<Database> first = Database::open(path);
    const std::unique_ptr<Database> second = Database::open(path);
    // Sets the wait for a lock to 50 milliseconds, so the attempt below gives up quickly.
    second->exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    {
        // Immediate takes the write lock at the start, before anything is written. That makes the
        // order of the two connections certain here.
        Transaction holding(*first, Transaction::Begin::Immediate);
        // The other connection's turn does not come while this one writes: it gives up as a busy file, unharmed.
        try {
            Transaction waiting(*second, Transaction::Begin::Immediate);
            QFAIL("the second write began while the first held the file");
        } catch (const DbError &e) {
            QCOMPARE(e.message, busyMessage(path));
        }
        // The constructor threw, so no destructor ran for waiting. The depth must not stay raised,
        // or the next scope would take itself for an inner one.
        QCOMPARE(second->depth, 0);
        // A scope that only reads does not wait for the turn.
        {
            // The default scope takes no write lock, and in WAL mode a reader goes on beside a
            // writer.
            Transaction reading(*second);
            QCOMPARE(second->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt(), 0);
        }
        holding.commit();
    }
    // Once the first has ended, the second takes its turn at once, and the first after it.
    {
        Transaction next(*second, Transaction::Begin::Immediate);
        QCOMPARE(next.level(), 1);
    }
    Transaction again(*first, Transaction::Begin::Immediate);
    QCOMPARE(again.level(), 1);
}

// A remembered value may be reused just as long as nothing could have changed it. The counter
// reads shows when the reader function really ran, since a stale value and a needless read can
// both look right by the value alone.
void TestDatabase::rememberedValuesFollowChanges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.orx"));
    auto db = Database::open(path);
    int reads = 0;
    const auto value = [&] {
        // The function passed in runs only when no usable value is remembered under this name.
        return db->remembered<QString>(QStringLiteral("probe"), [&] {
            ++reads;
            return db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'probe'")).toString();
        });
    };
    const auto set = [&](const QString &v) {
        db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('probe', ?) "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                 {v});
    };
    set(QStringLiteral("a"));
    // Outside a transaction every call reads.
    QCOMPARE(value(), QStringLiteral("a"));
    QCOMPARE(value(), QStringLiteral("a"));
    QCOMPARE(reads, 2);
    {
        Transaction tx(*db, Transaction::Begin::Immediate);
        QCOMPARE(value(), QStringLiteral("a"));
        QCOMPARE(value(), QStringLiteral("a"));
        // Two reads came from outside the transaction and one from the first call inside it; the
        // second call inside reused that value.
        QCOMPARE(reads, 3);
        // A write to the table in the same transaction is seen at once.
        set(QStringLiteral("b"));
        QCOMPARE(value(), QStringLiteral("b"));
        {
            Transaction inner(*db);
            set(QStringLiteral("c"));
            QCOMPARE(value(), QStringLiteral("c"));
        } // rolled back
        // The rollback of the inner scope brings b back, so the value c remembered inside it must
        // be dropped along with the row.
        QCOMPARE(value(), QStringLiteral("b"));
        tx.commit();
    }
    {
        Transaction tx(*db);
        QCOMPARE(value(), QStringLiteral("b"));
        // The count is taken after the first call, so this part leaves open whether that call had
        // to read; the second one must not.
        const int before = reads;
        QCOMPARE(value(), QStringLiteral("b"));
        QCOMPARE(reads, before);
        tx.commit();
    }
    // Another connection's commit is seen by the next transaction.
    {
        auto other = Database::open(path);
        other->exec(QStringLiteral("UPDATE settings SET value = 'd' WHERE key = 'probe'"));
    }
    {
        Transaction tx(*db);
        QCOMPARE(value(), QStringLiteral("d"));
        tx.commit();
    }
    // An immediate transaction after nothing was committed elsewhere keeps the value; after a commit of another
    // connection, or a write of its own outside a transaction, it reads again.
    const auto immediately = [&](const QString &expected, bool read) {
        const int before = reads;
        Transaction tx(*db, Transaction::Begin::Immediate);
        QCOMPARE(value(), expected);
        QCOMPARE(reads, before + (read ? 1 : 0));
        tx.commit();
    };
    // Nothing was committed since the transaction before, so the value lasts from one transaction
    // to the next.
    immediately(QStringLiteral("d"), false);
    immediately(QStringLiteral("d"), false);
    {
        auto other = Database::open(path);
        other->exec(QStringLiteral("UPDATE settings SET value = 'd2' WHERE key = 'probe'"));
    }
    immediately(QStringLiteral("d2"), true);
    immediately(QStringLiteral("d2"), false);
    set(QStringLiteral("d"));
    immediately(QStringLiteral("d"), true);
    {
        // The other connection writes d3 and then d again in one transaction. Reuse therefore has
        // to depend on whether something was committed, not on comparing values.
        auto other = Database::open(path);
        Transaction tx(*other, Transaction::Begin::Immediate);
        other->exec(QStringLiteral("UPDATE settings SET value = 'd3' WHERE key = 'probe'"));
        other->exec(QStringLiteral("UPDATE settings SET value = 'd' WHERE key = 'probe'"));
        tx.commit();
    }
    // The value is the same, but it was written elsewhere: read again.
    immediately(QStringLiteral("d"), true);
    // Emptying the whole table is seen too.
    {
        Transaction tx(*db);
        QCOMPARE(value(), QStringLiteral("d"));
        // SQLite can empty a table by a DELETE without WHERE in one step, without reporting the
        // rows to an update hook. Noticing changes row by row would miss it.
        db->exec(QStringLiteral("DELETE FROM settings"));
        // The row is gone, so scalar gives an invalid value and the remembered text is a null
        // string.
        QCOMPARE(value(), QString());
        set(QStringLiteral("e"));
        QCOMPARE(value(), QStringLiteral("e"));
    }
    // The whole transaction rolled back: the value before it.
    {
        // The block above ended without commit(), so neither the DELETE nor the value e may
        // remain, in the table or in memory.
        Transaction tx(*db);
        QCOMPARE(value(), QStringLiteral("d"));
        tx.commit();
    }
}

// When SQLite rolls back a transaction by itself, the scopes in C++ are still open. Statements
// after that would each be committed on their own, leaving half of the work stored, so everything
// up to the end of the outer scope has to be refused.
void TestDatabase::lostTransactionStopsTheScope()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    db->exec(QStringLiteral("CREATE TRIGGER t_fail BEFORE INSERT ON t WHEN NEW.v = 99 "
                            "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END"));
    const int before = count(*db);
    bool refusedAfter = false;
    {
        Transaction outer(*db);
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
        try {
            Transaction inner(*db);
            // The trigger ends the whole transaction, not just the savepoint of inner, so the row
            // 1 of the outer scope is lost as well.
            db->exec(QStringLiteral("INSERT INTO t (v) VALUES (99)"));
            inner.commit();
        } catch (const DbError &) {
            // a caller that goes on with its next line, as an import does
        }
        try {
            // A savepoint with no transaction around it would start one of its own and keep the
            // row 2. The refusal may come from the constructor or from exec; both are inside the
            // try block.
            Transaction next(*db);
            db->exec(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
            next.commit();
        } catch (const DbError &e) {
            refusedAfter = e.message.contains(QStringLiteral("отменен изцяло"));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO t (v) VALUES (3)")));
        // commit() has to throw too, or the caller would take the lost row 1 for stored.
        QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    }
    QVERIFY(refusedAfter);
    QCOMPARE(db->depth, 0);
    QCOMPARE(count(*db), before);
    // The connection works again once the scope has ended.
    db->exec(QStringLiteral("INSERT INTO t (v) VALUES (4)"));
    QCOMPARE(count(*db), before + 1);
}

// An exception on its way out of the scope skips commit(), so the destructor rolls back. The row
// 5, stored before the failure, goes too, and the depth returns to 0.
void TestDatabase::failedOuterScopeResetsDepth()
{
    QTemporaryDir dir;
    auto db = scratch(dir.filePath(QStringLiteral("a.db")));
    const QString msg = errorOf([&] {
        Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (5)"));
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (-5)"));
        tx.commit();
    });
    QCOMPARE(msg, QStringLiteral("Стойността е отрицателна."));
    QCOMPARE(db->depth, 0);
    QCOMPARE(count(*db), 0);
    Transaction again(*db);
    // Level 1 shows that the new scope starts a real transaction and not a savepoint of the failed
    // one.
    QCOMPARE(again.level(), 1);
    db->exec(QStringLiteral("INSERT INTO t (v) VALUES (6)"));
    again.commit();
    QCOMPARE(count(*db), 1);
}

void TestDatabase::newFileIsCurrent()
{
    QTemporaryDir dir;
    // The folders do not exist yet; opening has to make them.
    const QString path = dir.filePath(QStringLiteral("nested/folder/new.orx"));
    auto db = Database::open(path);
    QVERIFY(QFile::exists(path));
    QCOMPARE(db->schemaVersion(), Database::latestSchemaVersion());
    QVERIFY(Database::latestSchemaVersion() >= 1);
    QVERIFY(db->upgradeBackupPath().isEmpty());
    // 0 stands for no upgrade: a new file goes straight to the latest schema, so there is no older
    // state and no backup.
    QCOMPARE(db->upgradedFrom(), 0);
    QVERIFY(db->captureActive);
    QCOMPARE(db->scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // 2 is FULL in SQLite, where a commit in WAL mode is synced to disk.
    QCOMPARE(db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    QVERIFY(!QDir(dir.filePath(QStringLiteral("nested/folder/backups"))).exists());
}

void TestDatabase::reopeningRunsNothing()
{
    tuvel::test::TempCompany company;
    // Closes the first connection, so the file is opened again from disk by itself.
    company.db.reset();
    auto db = Database::open(company.path());
    QCOMPARE(db->schemaVersion(), Database::latestSchemaVersion());
    QVERIFY(db->upgradeBackupPath().isEmpty());
}

void TestDatabase::newerFileIsRefused()
{
    tuvel::test::TempCompany company;
    const int newer = Database::latestSchemaVersion() + 1;
    // user_version is where the schema number is stored, so raising it by one is enough to make
    // the file look newer.
    company.db->exec(QStringLiteral("PRAGMA user_version = %1").arg(newer));
    company.db.reset();
    const QString expected = QStringLiteral("Файлът е създаден с по-нова версия на програмата (схема %1).").arg(newer);
    QCOMPARE(errorOf([&] { Database::open(company.path()); }), expected);
    QCOMPARE(errorOf([&] { Database::openReadOnly(company.path()); }), expected);
}

void TestDatabase::readOnlyLeavesOlderFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.orx"));
    {
        // The block closes the writing connection before the bytes are taken, so what is compared
        // is the finished file.
        auto db = scratch(path);
        db->exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        auto ro = Database::openReadOnly(path);
        // The version stays 1: reading alone does not run the migrations, and the file is accepted
        // though it is older.
        QCOMPARE(ro->schemaVersion(), 1);
        QVERIFY(!ro->captureActive);
        QVERIFY(!errorOf([&] { ro->exec(QStringLiteral("INSERT INTO t (v) VALUES (1)")); }).isEmpty());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Same bytes and no -wal file: the read-only connection neither upgraded the file nor switched
    // its journal mode.
    QCOMPARE(f.readAll(), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QCOMPARE(errorOf([&] { Database::openReadOnly(dir.filePath(QStringLiteral("none.orx"))); }),
             QStringLiteral("Файлът %1 не съществува.").arg(dir.filePath(QStringLiteral("none.orx"))));
}

void TestDatabase::refusedFileStaysAsItWas_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("expected");

    // Version 0 is also what an empty new file has, so this file has to be told apart by the table
    // it already holds.
    QTest::newRow("SQLite file of another program")
        << 0 << QStringLiteral("Файлът %1 не е фирмен файл на програмата и не е променен.");
    QTest::newRow("newer schema") << Database::latestSchemaVersion() + 1
                                  << QStringLiteral("Файлът е създаден с по-нова версия на програмата (схема %1).")
                                         .arg(Database::latestSchemaVersion() + 1);
    QTest::newRow("negative version") << -3 << QStringLiteral("Файлът %1 не е създаден с тази програма (схема -3).");
}

// A refusal has to come before the first write. Opening a company file sets WAL mode, which is
// recorded in the file header, so even that step would show in the compared bytes.
void TestDatabase::refusedFileStaysAsItWas()
{
    QFETCH(int, version);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.db"));
    {
        auto db = scratch(path);
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
        db->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    const QByteArray before = bytesOf(path);
    QVERIFY(!before.isEmpty());
    // Two of the texts hold a place for the path, known only here; the one for a newer schema
    // already has its number filled in.
    QCOMPARE(errorOf([&] { Database::open(path); }), expected.contains(QLatin1String("%1")) ? expected.arg(path) : expected);
    // Not switched to another journal, not converted: the same bytes, no log beside it.
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestDatabase::openingErrors_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not a database") << QStringLiteral("text")
                                    << QStringLiteral("Файлът %1 не е фирмен файл на програмата или е повреден.");
    QTest::newRow("damaged list of tables") << QStringLiteral("schema")
                                            << QStringLiteral("Файлът %1 е повреден. Възстановете фирмата от архивно копие.");
    QTest::newRow("locked by another program") << QStringLiteral("locked")
                                               << QStringLiteral("Файлът %1 е зает от друга програма. Опитайте отново след малко.");
}

// Prepares one of three obstacles at the path and checks that open reports it in its own words and
// leaves no connection registered.
void TestDatabase::openingErrors()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firm.orx"));
    std::unique_ptr<Database> holder;
    if (damage == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (damage == QLatin1String("schema")) {
        // Creates a valid file and closes it at once, since the returned database is not kept.
        Database::open(path);
        // The first page holds the list of tables, after the 100 bytes of the file header.
        scribble(path, 100, 200);
    } else {
        // Another program holds the file in an exclusive transaction.
        holder = scratch(path);
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        holder->exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    }
    const QStringList before = QSqlDatabase::connectionNames();
    QCOMPARE(errorOf([&] { Database::open(path); }), expected.arg(path));
    // A name left behind by a failed open would be an extra entry here. The connection of holder
    // is in both lists.
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void TestDatabase::sqliteLibraryMismatch_data()
{
    QTest::addColumn<QString>("driverVersion");
    QTest::addColumn<QString>("driverSourceId");
    QTest::addColumn<bool>("refused");

    const QString id = QStringLiteral("2022-12-28 14:03:47 df5c253c0b3dd24916e4ec7cf77d3db5294cc9fd45ae7b9c5e82ad8197f3alt1");
    QTest::newRow("same library") << QStringLiteral("3.40.1") << id << false;
    // An equal version number is not enough: the source id has to match too.
    QTest::newRow("other build of the same version")
        << QStringLiteral("3.40.1")
        << QStringLiteral("2022-12-28 14:03:47 df5c253c0b3dd24916e4ec7cf77d3db5294cc9fd45ae7b9c5e82ad8197f3aaaa") << true;
    QTest::newRow("other version") << QStringLiteral("3.45.0") << id << true;
}

void TestDatabase::sqliteLibraryMismatch()
{
    QFETCH(QString, driverVersion);
    QFETCH(QString, driverSourceId);
    QFETCH(bool, refused);

    const QString linkedId =
        QStringLiteral("2022-12-28 14:03:47 df5c253c0b3dd24916e4ec7cf77d3db5294cc9fd45ae7b9c5e82ad8197f3alt1");
    // The first two arguments describe the library of the driver, the last two the one linked into
    // the program. The function compares plain texts, so a mismatch can be tested without a second
    // library.
    const QString error = sqliteLibraryError(driverVersion, driverSourceId, QStringLiteral("3.40.1"), linkedId);
    if (!refused) {
        QVERIFY(error.isEmpty());
        return;
    }
    QVERIFY(error.startsWith(QStringLiteral("Програмата не може да отваря фирмени файлове: драйверът на Qt за SQLite")));
    QVERIFY(error.contains(QStringLiteral("SQLite %1 (%2)").arg(driverVersion, driverSourceId)));
    QVERIFY(error.contains(QStringLiteral("SQLite 3.40.1 (%1)").arg(linkedId)));
}

// The program's own build passes the check: a file opens, and the driver reports the library it is linked with.
void TestDatabase::openerUsesTheLinkedSqlite()
{
    QTemporaryDir dir;
    auto db = Database::open(dir.filePath(QStringLiteral("firm.orx")));
    QSqlQuery query(db->handle());
    // SQL functions are answered by the library inside the driver, while the sqlite3 calls below
    // go to the one linked here.
    QVERIFY(query.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) && query.next());
    QCOMPARE(query.value(0).toString(), QString::fromLatin1(sqlite3_libversion()));
    QCOMPARE(query.value(1).toString(), QString::fromLatin1(sqlite3_sourceid()));
}

void TestDatabase::damagedFileStopsWriting()
{
    tuvel::test::TempCompany company;
    // A sound file gives an empty result, so the message below comes from the damage.
    QVERIFY(company.db->damageCheck().result().isEmpty());
    company.db.reset();
    tuvel::test::damagePartners(company.path());
    // Taken after the damage was done, so the comparisons below show whether the database wrote
    // anything to the file afterwards.
    const QByteArray before = bytesOf(company.path());

    auto db = Database::open(company.path());
    const QString message =
        QStringLiteral("Файлът %1 е повреден и записът в него е спрян. Възстановете фирмата от архивно копие.")
            .arg(company.path());
    // Opening succeeds on the damaged file, and the check reports it later. Its result is read
    // before the transaction is tried, because the refusal follows from the finished check.
    QCOMPARE(db->damageCheck().result(), message);
    QCOMPARE(errorOf([&] { Transaction tx(*db); }), message);
    QCOMPARE(db->depth, 0);
    // Also a statement outside a transaction is refused now.
    QVERIFY(!errorOf([&] { db->exec(QStringLiteral("UPDATE company SET name = 'Друга' WHERE id = 1")); }).isEmpty());
    db.reset();
    QCOMPARE(bytesOf(company.path()), before);

    // Left for later, the check has not run: a transaction begins. Once started (twice is once), it refuses them.
    db = Database::open(company.path(), Database::DamageCheck::Later);
    // The scope ends without commit() and without a write, so it leaves the damaged file as it
    // was.
    QVERIFY(errorOf([&] { Transaction tx(*db); }).isEmpty());
    db->startDamageCheck();
    db->startDamageCheck();
    QCOMPARE(db->damageCheck().result(), message);
    QCOMPARE(errorOf([&] { Transaction tx(*db); }), message);
    db.reset();
    QCOMPARE(bytesOf(company.path()), before);
}

// An older file is upgraded only after a copy was made in the folder backups beside it. When the
// copy cannot be made, opening has to stop before the first migration, with the file left at
// version 1.
void TestDatabase::upgradeBackupFolderBlocked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firm.orx"));
    // An older file whose backups folder cannot be made: a plain file stands in its place.
    if (Database::latestSchemaVersion() < 2)
        QSKIP("needs at least two migration scripts");
    // The file has to be older than the latest schema, or no upgrade and no backup would be due.
    tuvel::test::writeAtVersion(path, 1);
    QFile blocker(dir.filePath(QStringLiteral("backups")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString msg = errorOf([&] { Database::open(path); });
    QCOMPARE(msg, QStringLiteral("Файлът firm.orx е от по-стара версия и не е обновен, защото не може да се направи "
                                 "копие преди обновяването: папката %1 не може да бъде създадена. Файлът не е "
                                 "променен.")
                      .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("backups")))));
    auto ro = Database::openReadOnly(path);
    // The version read back shows that no migration ran, and that the file can still be read.
    QCOMPARE(ro->schemaVersion(), 1);
}

// Runs the slots under a QCoreApplication, without a GUI. The moc file has to be included below,
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
