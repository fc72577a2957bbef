// Opening company files of every schema version: upgrade with a copy aside, refusal of newer files,
// and a current file left exactly as it is.

#include "core/audit.h"
#include "core/schemacheck.h"
#include "core/tempfiles.h"
#include "filesizelimit.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QThread>

#include <latch>
#include <thread>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The stored version, read without opening the file for work.
int storedVersion(const QString &path)
{
    // A fresh connection name per call, so that one peek never takes over the Qt connection of
    // another.
    static int counter = 0;
    const QString name = QStringLiteral("peek-%1").arg(++counter);
    int version = -1;
    {
        // The Qt connection is registered by hand under the wrapper's name. Database::open() would
        // upgrade an older file and refuse a newer one, and these are the files whose version has
        // to be read here.
        Database raw(name, path);
        {
            // In a block of its own, so that the local handle is gone before raw is destroyed.
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            conn.setDatabaseName(path);
            conn.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            // −1 is no version a test expects, so a file that does not open fails the comparison
            // at the caller.
            if (!conn.open())
                return -1;
        }
        version = raw.schemaVersion();
    }
    return version;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array. Two failed reads would therefore compare equal; a
    // test that has to rule this out checks that the first hash is not empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Everything that makes up a file's schema and seed rows, one text per item: the objects with their SQL,
// the columns of every table (name, type, not null, default, key, hidden), the columns of every index,
// and every row of every table in rowid order.
QStringList schemaAndRows(const Database &db)
{
    QStringList out;
    QStringList tables;
    // SQLite keeps no SQL text for the indexes it makes itself, so NULL becomes an empty text.
    // Sorting by type and name takes the order of creation out of the comparison.
    QSqlQuery q = db.exec(QStringLiteral("SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master "
                                         "ORDER BY type, name"));
    while (q.next()) {
        out << QStringLiteral("%1 %2 on %3: %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                  q.value(2).toString(), q.value(3).toString());
        if (q.value(0).toString() == QLatin1String("table"))
            tables << q.value(1).toString();
        // The index columns are listed apart from the SQL, because an index made by SQLite for a
        // key or UNIQUE has no SQL that could show a difference.
        if (q.value(0).toString() == QLatin1String("index")) {
            QSqlQuery c = db.exec(QStringLiteral("SELECT seqno, cid, name, desc, coll, key FROM pragma_index_xinfo(?)"),
                                  {q.value(1).toString()});
            while (c.next()) {
                out << QStringLiteral("  index column %1 %2 %3 %4 %5 %6")
                           .arg(c.value(0).toString(), c.value(1).toString(), c.value(2).toString(),
                                c.value(3).toString(), c.value(4).toString(), c.value(5).toString());
            }
        }
    }
    // Ends the read of sqlite_master before the tables collected from it are gone through.
    q.finish();
    for (const QString &table : std::as_const(tables)) {
        // quote() keeps a missing default apart from an empty text: NULL against ''. The xinfo
        // form also lists hidden and generated columns, which table_info leaves out.
        QSqlQuery c = db.exec(QStringLiteral("SELECT name, type, \"notnull\", quote(dflt_value), pk, hidden "
                                             "FROM pragma_table_xinfo(?)"),
                              {table});
        while (c.next()) {
            out << QStringLiteral("  %1 column %2 %3 notnull=%4 default=%5 pk=%6 hidden=%7")
                       .arg(table, c.value(0).toString(), c.value(1).toString(), c.value(2).toString(),
                            c.value(3).toString(), c.value(4).toString(), c.value(5).toString());
        }
        c.finish();
        // A table made WITHOUT ROWID has no such column, and selecting it would fail. Its stored
        // SQL is the place where that can be seen.
        const bool rowid = !db.scalar(QStringLiteral("SELECT sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE name = ?"),
                                      {table}).toBool();
        // The rowid is selected as well, so two files with the same rows under different rowids
        // count as different. The table name is put into the text because SQL cannot bind a name.
        QSqlQuery rows = db.exec(QStringLiteral("SELECT %1* FROM \"%2\"%3")
                                     .arg(rowid ? QStringLiteral("rowid, ") : QString(), table,
                                          rowid ? QStringLiteral(" ORDER BY rowid") : QString()));
        const int width = rows.record().count();
        QStringList sorted;
        while (rows.next()) {
            QStringList values;
            // The type name goes in front of the value, so the number 5 and the text '5' differ,
            // and a text reading NULL does not pass for a missing value.
            for (int i = 0; i < width; ++i)
                values << (rows.value(i).isNull() ? QStringLiteral("NULL")
                                                  : rows.value(i).typeName() + QLatin1Char(':') + rows.value(i).toString());
            sorted << QStringLiteral("  %1 row %2").arg(table, values.join(QLatin1Char('|')));
        }
        // Without a rowid no order was asked of the query, so the finished texts are sorted
        // instead. The other tables keep their rowid order.
        if (!rowid)
            sorted.sort();
        out << sorted;
    }
    out << QStringLiteral("version %1").arg(db.schemaVersion());
    return out;
}

QStringList backups(const QTemporaryDir &dir)
{
    // A folder that does not exist gives an empty list, so the callers need not check for it
    // first.
    return QDir(dir.filePath(QStringLiteral("backups"))).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Each test works on files in a temporary folder of its own. Older files come from
// writeAtVersion(), which builds a file at a given version and then runs the extra statements it
// is handed. A check that fails inside that helper ends the helper alone, which is why several
// callers ask currentTestFailed() before going on.
class TestMigrations : public QObject {
    Q_OBJECT

private slots:
    void scriptList();
    void newFileReachesLatest();
    void newFileMatchesMigratedFile();
    void builtObjectsMatchScripts();
    void upgradeFromEveryVersion_data();
    void upgradeFromEveryVersion();
    void upgradeCopyTakesAFreeName();
    void upgradeCopyCutShortLeavesNone();
    void upgradeRefusedWithoutTheRunsTag();
    void newerFileRefused();
    void reopeningWritesNothing();
    void scriptNumbering_data();
    void scriptNumbering();
    void racingOpenings_data();
    void racingOpenings();
    void changesOfTheUpgradeAreFiled();
    void equalisationLinesTakeTheirPerson();
    void coefficientsTakeTheirProtocol();
};

void TestMigrations::scriptList()
{
    // The schema version is the count of the scripts, so script N takes a file from version N − 1
    // to N.
    QCOMPARE(Database::latestSchemaVersion(), int(Database::migrationScripts().size()));
    const QStringList expected = {
        QStringLiteral(":/sql/018_trade.sql"),        QStringLiteral(":/sql/019_receivables.sql"), QStringLiteral(":/sql/020_currencies.sql"),
        QStringLiteral(":/sql/021_schedules.sql"),    QStringLiteral(":/sql/022_vat2.sql"),        QStringLiteral(":/sql/023_profit_tax.sql"),
        QStringLiteral(":/sql/024_forms.sql"),        QStringLiteral(":/sql/025_analysis.sql"),    QStringLiteral(":/sql/026_projects.sql"),
        QStringLiteral(":/sql/027_assets2.sql"),      QStringLiteral(":/sql/028_stock2.sql"),      QStringLiteral(":/sql/029_production.sql"),
        QStringLiteral(":/sql/030_payroll2.sql"),     QStringLiteral(":/sql/031_declarations.sql"), QStringLiteral(":/sql/032_automation2.sql"),
        QStringLiteral(":/sql/033_saft.sql"),         QStringLiteral(":/sql/034_exchange.sql"),    QStringLiteral(":/sql/035_interface2.sql"),
        QStringLiteral(":/sql/036_privacy.sql"),      QStringLiteral(":/sql/037_books.sql"),       QStringLiteral(":/sql/038_speed.sql"),
    };
    // Position 17 holds script 018. The 21 names up to 038 are fixed here by name and order;
    // scripts added after them do not disturb the comparison.
    QCOMPARE(Database::migrationScripts().mid(17, expected.size()), expected);

    // Every statement of these scripts ends with its semicolon at a line end.
    for (const QString &resource : Database::migrationScripts().mid(17)) {
        QFile file(resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList statements = splitSqlScript(QString::fromUtf8(file.readAll()));
        // An empty result would let the loop below pass without checking anything.
        QVERIFY2(!statements.isEmpty(), qPrintable(resource));
        // A statement whose semicolon is missing or not at a line end comes out without one, or
        // joined to the next. The message shows the resource and the first 80 characters.
        for (const QString &statement : statements)
            QVERIFY2(statement.endsWith(QLatin1Char(';')), qPrintable(resource + QLatin1Char(' ') + statement.left(80)));
    }
}

void TestMigrations::newFileReachesLatest()
{
    TempCompany company;
    // A file just created counts as new, not as upgraded: upgradedFrom() is 0, and there is
    // neither a copy nor a folder for copies.
    QCOMPARE(company.db->schemaVersion(), Database::latestSchemaVersion());
    QVERIFY(company.db->upgradeBackupPath().isEmpty());
    QCOMPARE(company.db->upgradedFrom(), 0);
    QVERIFY(!QFileInfo::exists(company.dir.filePath(QStringLiteral("backups"))));
}

void TestMigrations::builtObjectsMatchScripts()
{
    // Opened files are checked against the triggers and views the build wrote down for their version; they must be
    // the scripts' at every version.
    const int latest = Database::latestSchemaVersion();
    const QSet<QString> scripts = schemacheck::scriptObjects(latest);
    // Guards against two empty sets, which would be equal.
    QVERIFY(scripts.size() > 20);
    QCOMPARE(schemacheck::ownObjects(latest), scripts);
    int versions = 0;
    // A check macro returns from its function without a value, which does not fit a callback
    // returning bool. So a mismatch is reported by a warning that names the version, and by the
    // returned false.
    schemacheck::scriptObjectsInTurn(latest, [&](int version, const QSet<QString> &objects) {
        ++versions;
        if (schemacheck::ownObjects(version) != objects)
            qWarning("The objects of version %d differ from the scripts'", version);
        return schemacheck::ownObjects(version) == objects;
    });
    // Fails as well when the walk ended early or skipped a version, not just when sets differ.
    QCOMPARE(versions, latest);
}

void TestMigrations::newFileMatchesMigratedFile()
{
    // A new file is made from the built-in current script; a file at version 1 runs every later script.
    QVERIFY(QFile::exists(QStringLiteral(":/schema/current.sql")));
    QTemporaryDir dir;
    const QString migratedPath = dir.filePath(QStringLiteral("migrated.orx"));
    // Version 1 is the longest way: every script from 002 on runs over this file.
    writeAtVersion(migratedPath, 1);
    auto migrated = Database::open(migratedPath);
    QCOMPARE(migrated->upgradedFrom(), 1);
    auto created = Database::open(dir.filePath(QStringLiteral("new.orx")));

    const QStringList expected = schemaAndRows(*migrated);
    const QStringList actual = schemaAndRows(*created);
    // Guards against a listing that came out almost empty on both sides.
    QVERIFY(expected.size() > 1000);
    // Goes item by item before the sizes are compared, so a failure shows the first text that
    // differs. The bound is the shorter list; items left over in the longer one are caught by the
    // size check after the loop.
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        QCOMPARE(actual.at(i), expected.at(i));
    QCOMPARE(actual.size(), expected.size());
}

void TestMigrations::upgradeFromEveryVersion_data()
{
    QTest::addColumn<int>("version");
    // The latest version is left out, since such a file needs no upgrade. A new script adds a row
    // here without any change to the test.
    for (int version = 1; version < Database::latestSchemaVersion(); ++version)
        QTest::addRow("version %d", version) << version;
}

void TestMigrations::upgradeFromEveryVersion()
{
    QFETCH(int, version);

    QTemporaryDir dir;
    // A Cyrillic name, because the copy's name is built from it.
    const QString path = dir.filePath(QStringLiteral("Фирма.orx"));
    writeAtVersion(path, version);
    if (QTest::currentTestFailed())
        return;
    // Makes sure the starting point is right; a file already at the latest version would tell
    // nothing about the upgrade.
    QCOMPARE(storedVersion(path), version);

    {
        // The block closes the file, so that the second opening further down starts from what is
        // on disk.
        auto db = Database::open(path);
        QCOMPARE(db->schemaVersion(), Database::latestSchemaVersion());
        QCOMPARE(db->upgradedFrom(), version);
        const QStringList copies = backups(dir);
        QCOMPARE(copies.size(), 1);
        // The version in the name is the one the file had before. From version 20 the copy is
        // called Фирма-schema20-, then eight digits of date, six of time, and .orx.
        const QRegularExpression name(QStringLiteral("^Фирма-schema%1-\\d{8}-\\d{6}\\.orx$").arg(version));
        QVERIFY2(name.match(copies.first()).hasMatch(), qPrintable(copies.first()));
        QCOMPARE(QFileInfo(db->upgradeBackupPath()).fileName(), copies.first());
        // The copy is the file as it was.
        QCOMPARE(storedVersion(db->upgradeBackupPath()), version);
        // The built-in rows have to come to the same count from whichever version the file
        // started, neither missing nor doubled.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM form_map WHERE builtin = 1")).toInt(), 127);
    }

    // Opening it again runs nothing and copies nothing.
    auto again = Database::open(path);
    QCOMPARE(again->upgradedFrom(), 0);
    QVERIFY(again->upgradeBackupPath().isEmpty());
    QCOMPARE(backups(dir).size(), 1);
}

// The copy before the upgrade never takes the place of a file already under its name, nor of a later second's.
void TestMigrations::upgradeCopyTakesAFreeName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Фирма.orx"));
    // One version back is enough to cause an upgrade, and so a copy.
    const int version = Database::latestSchemaVersion() - 1;
    writeAtVersion(path, version);
    const QDir folder(dir.filePath(QStringLiteral("backups")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    // Takes the names of 22 seconds, from one before now to 20 after it. The opening below falls
    // within that span, so the plain name for its second is already in use.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = -1; second <= 20; ++second) {
        taken << QStringLiteral("Фирма-schema%1-%2.orx")
                     .arg(version)
                     .arg(now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss")));
        QFile file(folder.filePath(taken.last()));
        // The file is closed at the end of each round, so the seven bytes are on disk before the
        // database is opened.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("earlier") == 7);
    }

    const auto db = Database::open(path);
    QCOMPARE(db->upgradedFrom(), version);
    const QString copy = QFileInfo(db->upgradeBackupPath()).fileName();
    // The name must not be one from the list at all: moving on to the next second would also land
    // on a taken one.
    QVERIFY2(!taken.contains(copy), qPrintable(copy));
    QVERIFY(copy.startsWith(QStringLiteral("Фирма-schema%1-").arg(version)));
    QCOMPARE(storedVersion(db->upgradeBackupPath()), version);
    // The files that were there first still hold their own content, so none was overwritten by the
    // copy.
    for (const QString &name : std::as_const(taken))
        QCOMPARE(fileHash(folder.filePath(name)), QCryptographicHash::hash("earlier", QCryptographicHash::Sha256));
    // The 22 files from before and the one copy; a partial file left behind would make it 24.
    QCOMPARE(folder.entryList(QDir::Files).size(), taken.size() + 1);
}

// A copy that the disk cuts short leaves no file behind, and the file stays as it was.
void TestMigrations::upgradeCopyCutShortLeavesNone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Фирма.orx"));
    const int version = Database::latestSchemaVersion() - 1;
    writeAtVersion(path, version);
    const QByteArray before = fileHash(path);
    // Half the size of the company file: a full copy cannot fit, so it breaks off on the way.
    const qint64 limit = QFileInfo(path).size() / 2;
    // Requires a company file of more than 512 KiB.
    QVERIFY(limit > 256 * 1024);
    QString error;
    {
        // Limits the size of files written by this process for as long as the object lives. The
        // block ends before the checks, so they run without the limit.
        const FileSizeLimit full{rlim_t(limit)};
        // If nothing is thrown, error stays empty and the comparison of the message fails.
        try {
            Database::open(path);
        } catch (const DbError &e) {
            error = e.message;
        }
    }
    const QDir folder(dir.filePath(QStringLiteral("backups")));
    // The disk refuses the copy in the backups folder, not the company file, which is only read.
    QCOMPARE(error, QStringLiteral("Файлът Фирма.orx е от по-стара версия и не е обновен, защото не може да се направи "
                                   "копие преди обновяването: файлът е по-голям, отколкото дискът допуска (папка %1). "
                                   "Файлът не е променен.")
                        .arg(QDir::toNativeSeparators(folder.absolutePath())));
    // The folder itself may have been made; what must not remain is a file in it, whole or
    // partial.
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
    // Same bytes and same version: the upgrade did not begin without its copy.
    QCOMPARE(fileHash(path), before);
    QCOMPARE(storedVersion(path), version);
}

// A run without its temporary folder has no tag for the copy's part, which a start beside it would take for an
// earlier version's leftover and remove: the file is not upgraded and nothing is made in the backups folder. With
// the tag back, the same file is upgraded with its copy.
void TestMigrations::upgradeRefusedWithoutTheRunsTag()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Фирма.orx"));
    const int version = Database::latestSchemaVersion() - 1;
    writeAtVersion(path, version);
    const QByteArray before = fileHash(path);
    QString error;
    {
        // runTagSource is shared by the whole program. An empty tag stands for a run that has no
        // temporary folder.
        runTagSource = [] { return QString(); };
        // Puts the usual source back when the block ends, also if an exception passes through.
        // Without this the opening further down, and the upgrades in later tests, would be refused
        // too.
        const auto reset = qScopeGuard([] { runTagSource = [] { return runTag(); }; });
        error = errorOf([&] { Database::open(path); });
    }
    QCOMPARE(error, QStringLiteral("Файлът Фирма.orx е от по-стара версия и не е обновен, защото не може да се направи "
                                   "копие преди обновяването: програмата не може да създаде временната си папка "
                                   "(дискът за временни файлове е пълен или в него не може да се записва); освободете "
                                   "място на диска и стартирайте програмата отново. Файлът не е променен."));
    // Holds whether or not the folder was made, since a missing one is listed as empty.
    QCOMPARE(backups(dir), QStringList());
    QCOMPARE(fileHash(path), before);
    QCOMPARE(storedVersion(path), version);

    const auto db = Database::open(path);
    QCOMPARE(db->upgradedFrom(), version);
    // The one file in the folder is the copy the database reports, so no part file stays beside
    // it.
    QCOMPARE(backups(dir), QStringList{QFileInfo(db->upgradeBackupPath()).fileName()});
}

void TestMigrations::newerFileRefused()
{
    TempCompany company;
    const QString path = company.path();
    // Closes the company's own connection before the version is changed behind its back.
    company.db.reset();
    {
        Database raw(QStringLiteral("newer"), path);
        {
            // The name is taken from the wrapper, so raw.exec() below runs on this connection.
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), raw.connectionName());
            conn.setDatabaseName(path);
            QVERIFY(conn.open());
        }
        // 999 stands for any version above the latest. Just the number changes, so the refusal can
        // rest on nothing else in the file.
        raw.exec(QStringLiteral("PRAGMA user_version = 999"));
    }
    const QByteArray before = fileHash(path);
    // An empty hash means the file could not be read, and the comparison after the refusal would
    // then prove nothing.
    QVERIFY(!before.isEmpty());

    const QString error = errorOf([&] { Database::open(path); });
    QCOMPARE(error, QStringLiteral("Файлът е създаден с по-нова версия на програмата (схема 999)."));
    QCOMPARE(fileHash(path), before);
    // The number is still there, so the refused file was not taken back to an older schema either.
    QCOMPARE(storedVersion(path), 999);
    QVERIFY(!QFileInfo::exists(company.dir.filePath(QStringLiteral("backups"))));
    // Opening for reading alone refuses with the same message.
    QCOMPARE(errorOf([&] { Database::openReadOnly(path); }), error);
}

void TestMigrations::reopeningWritesNothing()
{
    TempCompany company;
    const QString path = company.path();
    const QString wal = path + QStringLiteral("-wal");
    // The file has to be closed before hash and time are taken, because closing may still write to
    // it.
    company.db.reset();
    const QByteArray before = fileHash(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    // Lets the clock move on, so that a write during the reopening would show in the modification
    // time even if the bytes came out the same.
    QThread::msleep(20);

    {
        auto db = Database::open(path);
        QCOMPARE(db->schemaVersion(), Database::latestSchemaVersion());
        QCOMPARE(db->upgradedFrom(), 0);
        QVERIFY(db->upgradeBackupPath().isEmpty());
        // Nothing was written while opening: the log holds no page.
        QCOMPARE(QFileInfo(wal).exists() ? QFileInfo(wal).size() : 0, qint64(0));
    }
    // Compared once the block has closed the file, so a write at closing would be seen too.
    QCOMPARE(fileHash(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QCOMPARE(storedVersion(path), Database::latestSchemaVersion());
    QVERIFY(!QFileInfo::exists(company.dir.filePath(QStringLiteral("backups"))));
}

void TestMigrations::scriptNumbering_data()
{
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QString>("expected");

    // An empty text means the list is in order.
    QTest::newRow("the program's own") << Database::migrationScripts() << QString();
    QTest::newRow("in order") << QStringList{QStringLiteral(":/sql/001_a.sql"), QStringLiteral(":/sql/002_b.sql")} << QString();
    // After 002 the next number expected is 003, so the message names 003 as missing and 004_d.sql
    // as the one found in its place. The folder part of the resource is left out of the message.
    QTest::newRow("gap") << QStringList{QStringLiteral(":/sql/001_a.sql"), QStringLiteral(":/sql/002_b.sql"), QStringLiteral(":/sql/004_d.sql")}
                         << QStringLiteral("Липсва скрипт 003 на схемата (следващият е 004_d.sql). Файлът не е обновен.");
    // Repeats of a number are reported apart from gaps, with the name of the second script.
    QTest::newRow("duplicate") << QStringList{QStringLiteral("001_a.sql"), QStringLiteral("002_b.sql"), QStringLiteral("002_c.sql"), QStringLiteral("003_d.sql")}
                               << QStringLiteral("Скрипт 002 на схемата е повторен (002_c.sql). Файлът не е обновен.");
    // Counting starts at 001, not at whichever number comes first.
    QTest::newRow("first one missing") << QStringList{QStringLiteral("002_b.sql")}
                                       << QStringLiteral("Липсва скрипт 001 на схемата (следващият е 002_b.sql). Файлът не е обновен.");
    // The number must be followed by an underscore; 002-b.sql has a hyphen.
    QTest::newRow("misnamed") << QStringList{QStringLiteral("001_a.sql"), QStringLiteral("002-b.sql")}
                              << QStringLiteral("Скриптът 002-b.sql на схемата не е номериран правилно. Файлът не е обновен.");
}

void TestMigrations::scriptNumbering()
{
    QFETCH(QStringList, scripts);
    QFETCH(QString, expected);
    // Works on the names alone, so the lists can name scripts that do not exist.
    QCOMPARE(migrationListError(scripts), expected);
}

void TestMigrations::racingOpenings_data()
{
    QTest::addColumn<int>("version");
    // 0 means that no file is there, and both instances try to create it.
    QTest::newRow("new file") << 0;
    QTest::newRow("older file") << 20;
}

void TestMigrations::racingOpenings()
{
    QFETCH(int, version);

    // Two instances open the same file at the same moment: the second waits for the first's upgrade and
    // then finds the file current. Several rounds, since the moment either one starts varies.
    for (int round = 0; round < 8; ++round) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.orx"));
        if (version > 0) {
            writeAtVersion(path, version);
            if (QTest::currentTestFailed())
                return;
        }
        // Holds both threads until the second has arrived, so that the openings start as close
        // together as possible. A latch cannot be set back, hence a new one per round.
        std::latch start(2);
        // Each thread writes its own position alone, and the test reads them after the joins, so
        // no lock is needed.
        QString errors[2];
        int upgradedFrom[2] = {0, 0};
        int reached[2] = {0, 0};
        auto instance = [&](int i) {
            start.arrive_and_wait();
            // An exception leaving a thread's function would end the whole test program, so the
            // message is kept for the check after the joins.
            try {
                // Opened and closed within the thread, because a Qt SQL connection may be used
                // just by the thread that made it.
                auto db = Database::open(path);
                upgradedFrom[i] = db->upgradedFrom();
                reached[i] = db->schemaVersion();
            } catch (const DbError &e) {
                errors[i] = e.message;
            }
        };
        std::thread first(instance, 0);
        std::thread second(instance, 1);
        // Both joins stand before the first check: a failing check returns at once, and destroying
        // a thread that was not joined ends the program.
        first.join();
        second.join();

        for (int i = 0; i < 2; ++i) {
            QCOMPARE(errors[i], QString());
            QCOMPARE(reached[i], Database::latestSchemaVersion());
        }
        // Only the instance that upgraded made a copy.
        QCOMPARE(backups(dir).size(), version > 0 ? 1 : 0);
        // For an older file one instance reports 20 and the other 0, so one matches. For a new
        // file both report 0, which equals version, so both match.
        QCOMPARE(int(upgradedFrom[0] == version) + int(upgradedFrom[1] == version), version > 0 ? 1 : 2);
        auto db = Database::open(path);
        // The seed rows were written once, although both instances found no file at the start.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM doc_types WHERE code = 'ФА'")).toInt(), 1);
    }
}

void TestMigrations::changesOfTheUpgradeAreFiled()
{
    // A file left by an earlier opening at an older version keeps its capture triggers; the scripts of the
    // upgrade then change captured tables.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    // The trigger puts each row inserted into settings into audit_pending. A script after 021 that
    // inserts there thus leaves a change waiting which no user's operation has caused.
    writeAtVersion(path, 21,
                   {QStringLiteral("CREATE TRIGGER audit_cap_settings_i AFTER INSERT ON settings BEGIN "
                                   "INSERT INTO audit_pending (entity, entity_key, op, change) SELECT 'settings', NEW.key, 'insert', "
                                   "json_object('value', json_array(NULL, NEW.value)); END")});
    if (QTest::currentTestFailed())
        return;

    auto db = Database::open(path);
    // Nothing may stay waiting after the opening, or it would be filed with the next operation.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_pending")).toInt(), 0);
    QSqlQuery q = db->exec(QStringLiteral("SELECT user_name, action, details FROM audit_log"));
    // The upgrade files its changes as one entry under the system's name; the second next() below
    // makes sure that there is no other.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Система"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Промяна на данни без отделен запис"));
    const QJsonArray filed = QJsonDocument::fromJson(q.value(2).toString().toUtf8()).object().value(u"changes").toArray();
    QVERIFY(!filed.isEmpty());
    QCOMPARE(filed.at(0).toObject().value(u"table").toString(), QStringLiteral("settings"));
    QVERIFY(!q.next());
    q.finish();

    // The first user's operation then carries only its own change.
    Transaction tx(*db);
    db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа ООД')"));
    writeAudit(*db, QStringLiteral("Мария"), QStringLiteral("Нов контрагент"));
    tx.commit();
    // The newest entry is the one just written by writeAudit().
    const QJsonArray changes = QJsonDocument::fromJson(
        db->scalar(QStringLiteral("SELECT details FROM audit_log ORDER BY id DESC LIMIT 1")).toString().toUtf8())
                                   .object()
                                   .value(u"changes")
                                   .toArray();
    // A change left over from the upgrade would make this more than one.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).toObject().value(u"table").toString(), QStringLiteral("partners"));
}

// A file of version 98 with the equalisations of 2025 and 2026: 2025's order stands (its rows name Ана and Иво),
// 2026's was stornoed and its rows went with the storno. Ана's lines take her id, so do the storno's; the two
// Петър Колев share a name and their line takes neither; a line of another order keeps none.
void TestMigrations::equalisationLinesTakeTheirPerson()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    // The old lines name the person just in the text of the note, after one of these two openings,
    // so the texts have to match what the upgrade looks for to the letter.
    const QString withheld = QStringLiteral("Удържан данък по чл. 49, ал. 5 ЗДДФЛ: ");
    const QString back = QStringLiteral("Възстановен данък по чл. 49, ал. 6 ЗДДФЛ: ");
    const QString basis = QStringLiteral("Годишно изравняване на данъка по чл. 49 ЗДДФЛ за %1 г.");
    // The note is filled in last, so no later arg() can replace anything inside it. It stands
    // between single quotes as it is and must not contain one.
    const auto line = [](int document, int no, const char *debit, const char *credit, int cents, const QString &note) {
        return QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note) "
                              "VALUES (%1, %2, '%3', '%4', %5, '%6')")
            .arg(document)
            .arg(no)
            .arg(QLatin1String(debit), QLatin1String(credit))
            .arg(cents)
            .arg(note);
    };
    // The order of the statements matters: accounts, employees and documents come before the lines
    // that refer to them, the storno after the order it reverses, and the posting after all the
    // lines.
    writeAtVersion(
        path, 98,
        {QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('421', 'Персонал', 'passive'), "
                        "('454', 'Данъци', 'passive'), ('604', 'Заплати', 'expense')"),
         QStringLiteral("INSERT INTO employees (id, name, hired_on, salary_cents) VALUES "
                        "(1, 'Ана Стоева Колева', '2020-01-01', 100000), (2, 'Иво Колев', '2020-01-01', 100000), "
                        "(3, 'Петър Колев', '2020-01-01', 100000), (4, 'Петър Колев', '2021-01-01', 100000)"),
         QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, basis) VALUES "
                        "(1, 'МО', 'order', '1', '2026-01-20', '%1'), (2, 'МО', 'order', '2', '2027-01-20', '%2'), "
                        "(3, 'МО', 'order', '3', '2027-02-10', 'Премия')")
             .arg(basis.arg(2025), basis.arg(2026)),
         QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, basis, storno_of) VALUES "
                        "(4, 'СТ', 'storno', '4', '2027-01-21', 'Сторно на МО 2', 2)"),
         line(1, 1, "421", "454", 1622, withheld + QStringLiteral("Ана Стоева Колева")),
         line(1, 2, "454", "421", 500, back + QStringLiteral("Иво Колев")),
         line(2, 1, "421", "454", 1622, withheld + QStringLiteral("Ана Стоева Колева")),
         line(2, 2, "421", "454", 300, withheld + QStringLiteral("Петър Колев")),
         line(4, 1, "421", "454", -1622, QStringLiteral("Сторно: ") + withheld + QStringLiteral("Ана Стоева Колева")),
         line(4, 2, "421", "454", -300, QStringLiteral("Сторно: ") + withheld + QStringLiteral("Петър Колев")),
         line(3, 1, "604", "421", 1000, withheld + QStringLiteral("Ана Стоева Колева")),
         QStringLiteral("INSERT INTO annual_tax (year, employee_id, settled_on, document_id) VALUES "
                        "(2025, 1, '2026-01-20', 1), (2025, 2, '2026-01-20', 1)"),
         QStringLiteral("UPDATE documents SET status = 'posted'")});
    if (QTest::currentTestFailed())
        return;

    auto db = Database::open(path);
    // Employee ids start at 1 here, so 0 can stand for a line without a person.
    QSqlQuery q = db->exec(QStringLiteral("SELECT document_id, line_no, COALESCE(employee_id, 0) FROM entries "
                                          "ORDER BY document_id, line_no"));
    QStringList linked;
    while (q.next())
        linked << QStringLiteral("%1/%2: %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    QCOMPARE(linked, (QStringList{"1/1: 1", "1/2: 2", "2/1: 1", "2/2: 0", "3/1: 0", "4/1: 1", "4/2: 0"}));
    // The posted lines stay frozen.
    QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("UPDATE entries SET employee_id = 2 WHERE id = 1")));
}

// A file of version 118: the 2026 correction made, reversed (1, 2) and made again (3, a draft); 2027's coefficient
// under the protocol's note belongs to the newest, 3. 2028's, entered by the user, and 2026's under the note of a
// year with no protocol belong to none.
void TestMigrations::coefficientsTakeTheirProtocol()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    // The three documents share the date 2026-12-31, so the date cannot tell 1 from 3. Document 2
    // is the storno of 1 and takes back its 50000.
    writeAtVersion(
        path, 118,
        {QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, basis, status) VALUES "
                        "(1, 'МО', 'order', '1', '2026-12-31', 'Протокол', 'posted'), "
                        "(3, 'МО', 'order', NULL, '2026-12-31', 'Протокол', 'draft')"),
         QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, basis, status, storno_of) VALUES "
                        "(2, 'СТ', 'storno', '1', '2026-12-31', 'Сторно на МО 1', 'posted', 1)"),
         QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, period) VALUES "
                        "(1, 'ГКР', 0, 50000, '2026-12'), (2, 'ГКР', 0, -50000, '2026-12'), "
                        "(3, 'ГКР', 0, -20000, '2026-12')"),
         QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros, note) VALUES "
                        "(2027, 850000, 'по оборотите за 2026 г.'), (2028, 900000, ''), "
                        "(2026, 800000, 'по оборотите за 2025 г.')")});
    if (QTest::currentTestFailed())
        return;

    auto db = Database::open(path);
    // 0 stands for a coefficient without a protocol, since the document ids here start at 1.
    QSqlQuery q = db->exec(QStringLiteral("SELECT year, COALESCE(protocol_id, 0) FROM vat_coefficients ORDER BY year"));
    QStringList marked;
    while (q.next())
        marked << QStringLiteral("%1: %2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    // The note of 2027 speaks of the turnovers of 2026, the year of the documents, so it finds 3,
    // though that is still a draft. The note of 2026 speaks of 2025, for which there is no
    // document, and 2028 has no note.
    QCOMPARE(marked, (QStringList{"2026: 0", "2027: 3", "2028: 0"}));
}

// Runs without a graphical application object, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestMigrations)
#include "tst_migrations.moc"
