// What a company file cannot do to the program: foreign triggers and views, endless statements, reused ids,
// and the English text of a file another program holds.
#include "testsupport.h"

#include "core/statementcache.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>

#include <sqlite3.h>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Runs statements on the file through a plain connection, as another program would.
void alter(const QString &path, const QStringList &statements)
{
    const QString name = QStringLiteral("alter-%1").arg(path);
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        conn.setDatabaseName(path);
        QVERIFY(conn.open());
        for (const QString &sql : statements) {
            QSqlQuery q(conn);
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

qint64 newDraft(const Database &db)
{
    db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                           "VALUES ((SELECT code FROM doc_types ORDER BY code LIMIT 1), 'sale', '2026-01-15')"));
    return db.scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
}

} // namespace

class TestFileGuards : public QObject {
    Q_OBJECT

private slots:
    void foreignObjectsAreRefused_data();
    void foreignObjectsAreRefused();
    void disguisedCaptureTriggerIsReplaced();
    void olderFileWithAForeignCaptureTrigger();
    void olderFileWithItsOwnObjectsOpens();
    void endlessStatementIsStopped();
    void busyFileOnWrite();
    void fileWithoutTheLogIsRefused();
    void idsAreNeverReused();
    void idsOfAMigratedFileAreNeverReused();
};

void TestFileGuards::foreignObjectsAreRefused_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("name");
    // A current file and one of an older version, which is checked against that version's own objects.
    for (const int version : {0, 20}) {
        const QByteArray of =
            version == 0 ? QByteArray("current file") : QByteArray("version ") + QByteArray::number(version);
        QTest::addRow("%s: endless trigger on documents", of.constData()) << version
            << QStringLiteral("CREATE TRIGGER slow AFTER INSERT ON documents BEGIN "
                              "SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                              "SELECT x FROM c); END")
            << QStringLiteral("slow");
        QTest::addRow("%s: trigger that erases the audit trail", of.constData()) << version
            << QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON company BEGIN DELETE FROM audit_log; END")
            << QStringLiteral("wipe");
        QTest::addRow("%s: view", of.constData())
            << version << QStringLiteral("CREATE VIEW peek AS SELECT * FROM users") << QStringLiteral("peek");
        QTest::addRow("%s: own trigger removed", of.constData()) << version
            << QStringLiteral("DROP TRIGGER documents_no_delete_posted") << QStringLiteral("documents_no_delete_posted");
    }
}

void TestFileGuards::foreignObjectsAreRefused()
{
    QFETCH(int, version);
    QFETCH(QString, sql);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.orx"));
    if (version == 0)
        Database::open(path);
    else
        writeAtVersion(path, version);
    alter(path, {sql});
    const QByteArray before = bytesOf(path);

    const QString error = errorOf([&] { Database::open(path); });
    QVERIFY2(error.contains(QStringLiteral("тригери или изгледи, които не са на програмата")), qPrintable(error));
    QVERIFY2(error.contains(name), qPrintable(error));
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestFileGuards::disguisedCaptureTriggerIsReplaced()
{
    // With the digest of the real triggers in its settings, a current file is not taken at its word.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.orx"));
    Database::open(path);
    alter(path, {QStringLiteral("DROP TRIGGER audit_cap_company_u"),
                 QStringLiteral("CREATE TRIGGER audit_cap_company_u AFTER UPDATE ON company BEGIN "
                                "DELETE FROM audit_log; END")});
    const auto db = Database::open(path);
    QVERIFY(!db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'audit_cap_company_u'"))
                 .toString()
                 .contains(QLatin1String("DELETE FROM audit_log")));
    db->exec(QStringLiteral("INSERT INTO audit_log (user_name, action) VALUES ('Тест', 'Проба')"));
    db->exec(QStringLiteral("UPDATE company SET name = name || ' АД'"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = 'Проба'")).toInt(), 1);
}

void TestFileGuards::olderFileWithAForeignCaptureTrigger()
{
    // An older file is upgraded before its capture triggers are renewed: one that does more than capture is refused.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("older.orx"));
    writeAtVersion(path, 21,
                   {QStringLiteral("CREATE TRIGGER audit_cap_settings_i AFTER INSERT ON settings BEGIN "
                                   "INSERT INTO audit_pending (entity, entity_key, op, change) SELECT 'settings', "
                                   "NEW.key, 'insert', '{}'; DELETE FROM audit_log; END")});
    const QByteArray before = bytesOf(path);
    const QString error = errorOf([&] { Database::open(path); });
    QVERIFY2(error.contains(QStringLiteral("audit_cap_settings_i")), qPrintable(error));
    QCOMPARE(bytesOf(path), before);
}

void TestFileGuards::olderFileWithItsOwnObjectsOpens()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("older.orx"));
    writeAtVersion(path, 20);
    QCOMPARE(errorOf([&] { Database::open(path); }), QString());
}

void TestFileGuards::endlessStatementIsStopped()
{
    TempCompany company;
    const int saved = stepTimeLimit();
    setStepTimeLimit(300);
    const QString error = errorOf([&] {
        company.db->scalar(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                          "SELECT COUNT(*) FROM c"));
    });
    setStepTimeLimit(saved);
    QVERIFY2(error.contains(QStringLiteral("прекъсната")), qPrintable(error));
    // The connection works on.
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

void TestFileGuards::busyFileOnWrite()
{
    TempCompany company;
    company.db->exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    const QString name = QStringLiteral("holder");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(company.path());
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const QString expected = busyMessage(company.path());
        // The told message is still known as busy, so that whoever waits for the file tries again.
        QVERIFY(isBusyError(expected));
        QCOMPARE(errorOf([&] { company.db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('А')")); }),
                 expected);
        QCOMPARE(errorOf([&] { Transaction tx(*company.db, Transaction::Begin::Immediate); }), expected);
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(name);
}

// Where the file system gives no shared memory, SQLite keeps a file in its rollback journal whatever the program asks
// (SQLite's "unix-none" files have none): a new file and a company file in that journal are refused with the reason,
// and the company file stays byte for byte as it was; on a file system that has it, the file opens in the log.
void TestFileGuards::fileWithoutTheLogIsRefused()
{
    TempCompany company;
    company.db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа')"));
    company.db.reset();
    alter(company.path(), {QStringLiteral("PRAGMA journal_mode = DELETE")});
    QFile file(company.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QString fresh = company.dir.filePath(QStringLiteral("нова.orx"));
    {
        sqlite3_vfs *usual = sqlite3_vfs_find(nullptr);
        QVERIFY(sqlite3_vfs_register(sqlite3_vfs_find("unix-none"), 1) == SQLITE_OK);
        const auto back = qScopeGuard([&] { sqlite3_vfs_register(usual, 1); });
        for (const QString &path : {company.path(), fresh}) {
            const QString expected =
                QStringLiteral("Файлът %1 не може да бъде отворен за работа: файловата система на папката му не "
                               "позволява журнала на SQLite (WAL), без който програмата не чете и не записва безопасно "
                               "в него. Преместете файла в папка на локален диск.")
                    .arg(path);
            QCOMPARE(errorOf([&] { Database::open(path); }), expected);
        }
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    const auto db = Database::open(company.path());
    QCOMPARE(db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM partners")).toString(), QStringLiteral("Алфа"));
}

void TestFileGuards::idsAreNeverReused()
{
    TempCompany company;
    const Database &db = *company.db;
    const qint64 first = newDraft(db);
    db.exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {first});
    QVERIFY(newDraft(db) > first);
    db.exec(QStringLiteral("INSERT INTO partners (name) VALUES ('А')"));
    const qint64 partner = db.scalar(QStringLiteral("SELECT MAX(id) FROM partners")).toLongLong();
    db.exec(QStringLiteral("DELETE FROM partners WHERE id = ?"), {partner});
    db.exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Б')"));
    QVERIFY(db.scalar(QStringLiteral("SELECT MAX(id) FROM partners")).toLongLong() > partner);
}

void TestFileGuards::idsOfAMigratedFileAreNeverReused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("older.orx"));
    // Partner 40 was added and deleted: only the audit trail remembers it. Document 5 is the newest draft. The
    // file is of version 42, before ids were kept from being given again.
    writeAtVersion(path, 42,
                   {QStringLiteral("INSERT INTO audit_log (user_name, action, details) VALUES ('Тест', 'Изтрит', "
                                   "'{\"changes\":[{\"table\":\"partners\",\"key\":\"40\",\"op\":\"delete\"}]}')"),
                    QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES "
                                   "(5, (SELECT code FROM doc_types ORDER BY code LIMIT 1), 'sale', '2026-01-15')")});
    const auto db = Database::open(path);
    db->exec(QStringLiteral("DELETE FROM documents WHERE id = 5"));
    QCOMPARE(newDraft(*db), qint64(6));
    db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Нов')"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT MAX(id) FROM partners")).toLongLong(), qint64(41));
}

QTEST_GUILESS_MAIN(TestFileGuards)
#include "tst_fileguards.moc"
