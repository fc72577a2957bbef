/*
 * Runs the company registry against real files in a temporary folder: creating and listing
 * companies, backing them up, restoring them and setting the backup interval. The fixtures build
 * on one another: one holds a registry over an empty folder, the other adds a created company and
 * its open connection. Most restore tests save a partner, make a backup, save another partner and
 * restore, so which partners a file holds tells which state it is. A restore takes the open
 * connection over, so a test must open the file again before working on it. Tests that need
 * something to happen midway set the shared hook companyfiles::stepDone and clear it before their
 * checks.
 */
#include "adminfixture.h"

#include "core/documentrepository.h"
#include "core/posting.h"
#include "core/audit.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"
#include "services/settingvalues.h"

#include <QSqlRecord>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace tuvel;
using tuvel::test::bytesOf;

namespace {

// The acting user given to create, restore and the settings calls, except where a test is about a
// user without the right.
const QString User = QStringLiteral("Иван Петров");
// Passes the check digit: 1*1 + 2*2 + ... + 8*8 = 204, and 204 mod 11 = 6, the last digit. The
// registry refuses a second company with a listed number, so a test that creates two in one folder
// must give the others numbers of their own.
const QString Eik = QStringLiteral("123456786");

// Sets the two fields the tests depend on; the others keep their defaults, and a test that needs
// more sets them on the result.
CompanyInfo company(const QString &name, const QString &eik = Eik)
{
    CompanyInfo c;
    c.name = name;
    c.eik = eik;
    return c;
}

// Replaces the whole file or ends the run: a QVERIFY in a helper would only leave the helper, and
// the test would go on with a wrong file.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Every row of every table of the file, read without changing it.
QString contents(const QString &path)
{
    // A read-only connection, so that taking the text of a file cannot alter what is compared
    // later.
    const auto db = Database::openReadOnly(path);
    QStringList tables;
    // Ordered by name, so that the texts of two files can be compared whatever order their tables
    // were created in.
    QSqlQuery q = db->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (q.next())
        tables << q.value(0).toString();
    QString text;
    for (const QString &table : tables) {
        // The table names come from the file the test wrote.
        QSqlQuery rows = db->exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (rows.next()) {
            // One line for each row: the table name, then every value after a bar, as in
            // "partners|1|...". A NULL and an empty text both come out as nothing between the
            // bars, so the comparison does not tell them apart.
            text += table;
            for (int i = 0; i < rows.record().count(); ++i)
                text += QLatin1Char('|') + rows.value(i).toString();
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// The member order matters: the registry's path is built from dir, so dir must be constructed
// first. The "companies" folder inside it does not exist until something is created there.
struct Folder {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};

    // Returns the path the registry chose. A refusal ends the run, so tests of refusals call
    // registry.create themselves and look at the result.
    QString create(const CompanyInfo &c)
    {
        QString path;
        const OpResult r = registry.create(c, 2026, User, &path);
        if (!r.ok())
            qFatal("create: %s", qPrintable(r.error));
        return path;
    }
    QString file(const QString &name) const { return QDir(registry.folder()).filePath(name); }
    QString backupNamed(const QString &name) const { return QDir(registry.backupsFolder()).filePath(name); }
    // Sorted names of the company files, directories left out. The order is by character, so
    // "alfa-2.orx" comes before "alfa.orx", as '-' sorts before '.'.
    QStringList orxFiles() const
    {
        return QDir(registry.folder()).entryList({QStringLiteral("*.orx")}, QDir::Files, QDir::Name);
    }
    // Takes every file whatever its name, not only backups. An empty list therefore also shows
    // that no partial copy or side file was left behind.
    QStringList backupFiles() const
    {
        return QDir(registry.backupsFolder()).entryList(QDir::Files, QDir::Name);
    }
};

// A new company, open for work.
struct Opened : Folder {
    // The path of the company file, kept apart from the connection because the tests go on using
    // it after db has been moved into a restore.
    QString path;
    // Null after it is moved into restore or finishRestore, until a test opens the file again. As
    // a member of the derived struct it is destroyed before the base, so the file is closed before
    // the temporary folder is removed.
    std::unique_ptr<Database> db;

    // The file is created first and opened afterwards by its path, the way an existing company is
    // opened.
    Opened()
    {
        path = create(company(QStringLiteral("Алфа")));
        db = Database::open(path);
    }
    // A partner added as a service adds one: in a transaction with its audit record.
    void partner(const QString &name) const
    {
        Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO partners (name) VALUES (?)"), {name});
        writeAudit(*db, QStringLiteral("Тест"), QStringLiteral("Нов контрагент"));
        tx.commit();
    }
    // Static and given the database, so that it can ask the live file, a backup or a second
    // connection alike.
    static bool hasPartner(const Database &d, const QString &name)
    {
        return d.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ?)"), {name}).toBool();
    }
    // The path of a checked backup just made.
    QString backupNow() const
    {
        // Keeps up to 10 regular backups, more than the tests calling this make. The list comes
        // newest first, so its first entry is the new backup as long as no backup with a later
        // stamp lies in the folder.
        const OpResult r = registry.autoBackup(*db, 10);
        if (!r.ok())
            qFatal("backup: %s", qPrintable(r.error));
        return registry.backups(path).first().path;
    }
};

} // namespace

// Each private slot is run as a test of its own, and a slot ending in _data supplies the rows for
// the slot it is named after. Every test builds its own fixture, so none depends on the files of
// another.
class TestCompanyRegistry : public QObject {
    Q_OBJECT

private slots:
    void newCompanyWorksAtOnce()
    {
        Folder f;
        CompanyInfo c = company(QStringLiteral("Алфа ООД"));
        // Small letters, spaces and a dot are given on purpose: the file must hold the number as
        // "BG123456786", which is checked once the company is open.
        c.vatNumber = QStringLiteral("bg 123 456.786");
        c.vatRegisteredOn = QDate(2025, 5, 1);
        QString path;
        const OpResult r = f.registry.create(c, 2026, User, &path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.id, 0);
        // The file name comes from the company name, put into Latin letters with the space turned
        // into a hyphen: "Алфа ООД" gives "alfa-ood".
        QCOMPARE(path, QFileInfo(f.file(QStringLiteral("alfa-ood.orx"))).absoluteFilePath());

        QList<CompanyEntry> list = f.registry.companies();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].path, path);
        QCOMPARE(list[0].name, QStringLiteral("Алфа ООД"));
        QCOMPARE(list[0].eik, Eik);
        QCOMPARE(list[0].basis, QStringLiteral("НСС"));
        // The year 2026 given to create makes January 2026 the current period of the new company.
        QCOMPARE(list[0].period, QStringLiteral("01.2026"));
        QCOMPARE(list[0].drafts, 0);
        QCOMPARE(list[0].error, QString());
        QVERIFY(!list[0].older);

        // An invoice is saved as a draft and posted with its number straight away.
        const auto db = Database::open(path);
        // Read through the service from the reopened file, so this checks what was stored and not
        // what was passed in.
        QCOMPARE(CompanyService(*db).info().vatNumber, QStringLiteral("BG123456786"));
        const qint64 partner = db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Клиент')"))
                                   .lastInsertId()
                                   .toLongLong();
        PostingInput in;
        in.kind = DocKind::Sell;
        in.account = QStringLiteral("702");
        // In cents, so the base is 100.00. The lines built from it come to 12000 cents in the
        // ledger, the base and 2000 of VAT.
        in.base = Money{10000};
        const PostingResult built = PostingEngine().build(in);
        QCOMPARE(built.error, QString());
        Document doc;
        doc.typeCode = QStringLiteral("ФА");
        doc.kind = DocKind::Sell;
        doc.date = QDate(2026, 1, 15);
        doc.partnerId = partner;
        // The draft takes its lines and VAT amounts from the posting engine's result and not from
        // the input, so the stored document agrees with its ledger lines.
        doc.lines = built.lines;
        doc.vatBase = built.base;
        doc.vatAmount = built.vat;
        doc.vatRate = built.vatRate;
        const DocumentRepository repo(*db);
        qint64 id = 0;
        {
            // Committed before the list is read: the registry is not given this connection and
            // reads the file for itself, so it would not see a draft still in an open transaction.
            Transaction tx(*db);
            id = repo.insertDraft(doc);
            tx.commit();
        }
        QCOMPARE(f.registry.companies().first().drafts, 1);
        {
            Transaction tx(*db);
            // Taking the number and posting the document share one transaction, so that a number
            // is used up only together with the document that carries it.
            const qint64 number = repo.takeNextNumber(QStringLiteral("ФА"), 0);
            repo.markPosted(*repo.load(id), paddedNumber(number, repo.docType(QStringLiteral("ФА"))->padWidth), number, User);
            tx.commit();
        }
        QVERIFY(repo.load(id)->posted);
        // The base of 10000 and the VAT of 2000 add up to 12000, each amount counted once in the
        // sum.
        QCOMPARE(db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM ledger_lines")).toLongLong(), 12000);
        QCOMPARE(f.registry.companies().first().drafts, 0);
    }

    void createNamesFiles()
    {
        Folder f;
        QVERIFY(f.registry.companies().isEmpty()); // no folder yet
        f.create(company(QStringLiteral("Алфа"), QStringLiteral("200000002")));
        // Differs from the first name only in case and an exclamation mark, so both lead to
        // "alfa"; the name is taken and this company gets "alfa-2".
        f.create(company(QStringLiteral("АЛФА!"), QStringLiteral("200000015")));
        // Nothing in this name can go into a file name, so the general name "firma" is used.
        f.create(company(QStringLiteral("„№“"), QStringLiteral("200000027")));
        QCOMPARE(f.orxFiles(), (QStringList{QStringLiteral("alfa-2.orx"), QStringLiteral("alfa.orx"),
                                            QStringLiteral("firma.orx")}));
    }

    void createRefusals_data()
    {
        QTest::addColumn<QString>("eik");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("error");

        // Both ends of the range, 2000 and 2100, are accepted; the rows 1999 and 2101 lie one year
        // outside it.
        QTest::newRow("first year") << "200000002" << 2000 << "";
        QTest::newRow("last year") << "200000002" << 2100 << "";
        QTest::newRow("year too early") << "200000002" << 1999 << "Невалидна финансова година.";
        QTest::newRow("year too late") << "200000002" << 2101 << "Невалидна финансова година.";
        // The leading 2 times weight 1 gives 2, and the other digits are zeros, so the check digit
        // has to be 2: 200000002 passes and 200000003 does not.
        QTest::newRow("EIK check digit") << "200000003" << 2026 << "Контролната цифра на ЕИК 200000003 не съвпада.";
        // The spaces around the number must not hide that it is listed already. The message shows
        // it trimmed and names the company that has it.
        QTest::newRow("listed EIK") << " 123456786 " << 2026 << "Фирма с ЕИК 123456786 вече е в списъка: Алфа.";
    }

    void createRefusals()
    {
        QFETCH(QString, eik);
        QFETCH(int, year);
        QFETCH(QString, error);

        Folder f;
        f.create(company(QStringLiteral("Алфа")));
        writeBytes(f.file(QStringLiteral("broken.orx")), "not a company"); // unreadable files never block
        const OpResult r = f.registry.create(company(QStringLiteral("Бета"), eik), year, User);
        QCOMPARE(r.error, error);
        // The file must be there exactly when there is no error, so a refusal may not leave a
        // half-made company behind.
        QCOMPARE(f.orxFiles().contains(QStringLiteral("beta.orx")), error.isEmpty());
    }

    // Puts every kind of file into one folder: two sound companies, four that hold no readable
    // company, one from a newer schema and one from an older. The listing must show each with its
    // state, and one bad file may not keep the others out.
    void listsEveryFileWithItsState()
    {
        Folder f;
        const QString alfa = f.create(company(QStringLiteral("Алфа")));
        f.create(company(QStringLiteral("Zeta"), QStringLiteral("200000002")));
        // The bytes of a sound company file, from which the damaged, newer and older ones are made
        // below.
        const QByteArray good = bytesOf(alfa);

        writeBytes(f.file(QStringLiteral("empty.orx")), {});
        writeBytes(f.file(QStringLiteral("foreign.orx")), "Just some notes, not a company file.\n");
        writeBytes(f.file(QStringLiteral("notes.txt")), "ignored");
        // A directory whose name ends like a company file; it must not be listed.
        QDir(f.registry.folder()).mkpath(QStringLiteral("sub.orx"));
        {
            // The inner block ends the life of conn before removeDatabase is called. Qt wants no
            // QSqlDatabase object left on a connection when it is removed.
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            conn.setDatabaseName(f.file(QStringLiteral("other.orx")));
            QVERIFY(conn.open());
            QVERIFY(QSqlQuery(conn).exec(QStringLiteral("CREATE TABLE notes (text TEXT)")));
            conn.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QByteArray damaged = good;
        // SQLite's own file header takes the first 100 bytes and stays whole, so the file still
        // passes for a database. That is what sets the "damaged" message apart from the one for
        // the foreign text file.
        damaged.replace(100, 100, QByteArray(100, '\xff')); // the header of the schema table's page
        writeBytes(f.file(QStringLiteral("damaged.orx")), damaged);
        // Both files get the same sound content and differ in the version they claim, one above
        // and one below the latest. The older one also gets its own company name, to show that the
        // name is read from the file.
        for (const auto &[name, version, companyName] :
             {std::tuple{QStringLiteral("newer.orx"), Database::latestSchemaVersion() + 1, QString()},
              std::tuple{QStringLiteral("older.orx"), Database::latestSchemaVersion() - 1, QStringLiteral("Стара")}}) {
            writeBytes(f.file(name), good);
            const auto db = Database::open(f.file(name));
            if (!companyName.isEmpty())
                db->exec(QStringLiteral("UPDATE company SET name = ?"), {companyName});
            // Set last, through a connection that is already open: the open itself then sees the
            // latest version and has nothing to refuse or upgrade.
            db->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
        // Read after the loop, when its connections are closed, to be compared with the files
        // after the listing.
        const QByteArray newer = bytesOf(f.file(QStringLiteral("newer.orx")));
        const QByteArray older = bytesOf(f.file(QStringLiteral("older.orx")));

        const QList<CompanyEntry> list = f.registry.companies();
        // The list is ordered by company name, so the entries are looked up by file name here;
        // names keeps the order of the list for the sorting checks.
        QHash<QString, CompanyEntry> byFile;
        QStringList names;
        for (const CompanyEntry &e : list) {
            byFile.insert(QFileInfo(e.path).fileName(), e);
            names << e.name;
        }
        // The files alfa, zeta, empty, foreign, other, damaged, newer and older make eight. The
        // text file and the directory are not counted.
        QCOMPARE(list.size(), 8);
        QCOMPARE(byFile.value(QStringLiteral("alfa.orx")).error, QString());
        QCOMPARE(byFile.value(QStringLiteral("empty.orx")).error, QStringLiteral("Файлът не съдържа фирма."));
        QCOMPARE(byFile.value(QStringLiteral("other.orx")).error, QStringLiteral("Файлът не съдържа фирма."));
        QCOMPARE(byFile.value(QStringLiteral("foreign.orx")).error,
                 QStringLiteral("Файлът %1 не е фирмен файл на програмата или е повреден.")
                     .arg(byFile.value(QStringLiteral("foreign.orx")).path));
        QCOMPARE(byFile.value(QStringLiteral("damaged.orx")).error,
                 QStringLiteral("Файлът %1 е повреден. Възстановете фирмата от архивно копие.")
                     .arg(byFile.value(QStringLiteral("damaged.orx")).path));
        QCOMPARE(byFile.value(QStringLiteral("newer.orx")).error,
                 QStringLiteral("Файлът е създаден с по-нова версия на програмата (схема %1).")
                     .arg(Database::latestSchemaVersion() + 1));
        for (const QString &file : {QStringLiteral("empty"), QStringLiteral("foreign"), QStringLiteral("other"),
                                    QStringLiteral("damaged"), QStringLiteral("newer")}) {
            const CompanyEntry e = byFile.value(file + QStringLiteral(".orx"));
            // An entry that cannot be read goes by its file name without the ending. This holds
            // for the newer file too, although the company row inside it has a name.
            QCOMPARE(e.name, file);
            // Joined into one text, so a single comparison shows that all three are empty.
            QCOMPARE(e.eik + e.basis + e.period, QString());
        }
        const CompanyEntry old = byFile.value(QStringLiteral("older.orx"));
        QCOMPARE(old.name, QStringLiteral("Стара"));
        QCOMPARE(old.eik, Eik);
        QCOMPARE(old.basis, QStringLiteral("НСС"));
        // An older file is marked and still lists its name, number and basis; only the period
        // stays empty. This is a state of its own and not an error.
        QVERIFY(old.older);
        QCOMPARE(old.period, QString());
        QCOMPARE(old.error, QString());
        // Sorted by name, not by file name.
        QVERIFY(names.indexOf(QStringLiteral("Zeta")) < names.indexOf(QStringLiteral("Алфа")));
        QVERIFY(names.indexOf(QStringLiteral("Алфа")) < names.indexOf(QStringLiteral("Стара")));
        // Listing changes no file.
        QCOMPARE(bytesOf(f.file(QStringLiteral("newer.orx"))), newer);
        QCOMPARE(bytesOf(f.file(QStringLiteral("older.orx"))), older);
        QCOMPARE(bytesOf(f.file(QStringLiteral("damaged.orx"))), damaged);
    }

    void backupIsCheckedAgainstTheLiveFile()
    {
        Opened o;
        const QString copy = o.backupNow();
        const QList<BackupEntry> list = o.registry.backups(o.path);
        QCOMPARE(list.size(), 1);
        // Zero marks a regular backup. A copy with a schema number in its name, such as
        // "alfa-schema30-...", gives that number here.
        QCOMPARE(list[0].schema, 0);
        QCOMPARE(list[0].size, QFileInfo(copy).size());
        QVERIFY(list[0].created.isValid());
        // Given the live database, the check also compares the content of the copy with it;
        // without one it looks at the copy alone. The lines below use both forms.
        QVERIFY(CompanyRegistry::verifyBackup(copy, o.db.get()).ok());

        // A backup to a taken name replaces it.
        QVERIFY(CompanyRegistry::backup(*o.db, copy).ok());
        QCOMPARE(o.backupFiles().size(), 1);

        // The live file now has one document more than the copy, so the comparison must fail and
        // its message must quote the count that differs.
        o.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', "
                                  "'2026-01-10')"));
        QCOMPARE(CompanyRegistry::verifyBackup(copy, o.db.get()).error,
                 QStringLiteral("копието се различава от данните (SELECT COUNT(*) FROM documents)"));
        // The same copy passes when it is not compared: being behind the live file does not make
        // it a bad backup.
        QVERIFY(CompanyRegistry::verifyBackup(copy).ok());

        // A file without a company row, and a missing file.
        test::TempCompany bare;
        const QString bareCopy = o.backupNamed(QStringLiteral("bare.orx"));
        // Making the copy succeeds even though the database has no company row. It is the check
        // that refuses such a copy.
        QVERIFY(CompanyRegistry::backup(*bare.db, bareCopy).ok());
        QCOMPARE(CompanyRegistry::verifyBackup(bareCopy).error, QStringLiteral("файлът не съдържа фирма"));
        const QString missing = o.backupNamed(QStringLiteral("missing.orx"));
        QCOMPARE(CompanyRegistry::verifyBackup(missing).error, QStringLiteral("Файлът %1 не съществува.").arg(missing));
    }

    void backupWhileAnotherConnectionWrites()
    {
        Opened o;
        const auto other = Database::open(o.path);
        // Filling a table with a million bytes and dropping it leaves free pages in the live file,
        // so the size and free page checks below have something to show.
        other->exec(QStringLiteral("CREATE TABLE ballast (data BLOB)"));
        other->exec(QStringLiteral("INSERT INTO ballast VALUES (randomblob(1000000))"));
        other->exec(QStringLiteral("DROP TABLE ballast"));
        other->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Записан')"));
        QVERIFY(other->scalar(QStringLiteral("PRAGMA freelist_count")).toInt() > 0);
        // Stays open and uncommitted during the backup. The backup must neither wait for it to end
        // nor take in its partner.
        Transaction open(*other);
        other->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Незаписан')"));

        const QString copy = o.backupNow();
        const auto read = Database::openReadOnly(copy);
        QVERIFY(Opened::hasPartner(*read, QStringLiteral("Записан")));
        QVERIFY(!Opened::hasPartner(*read, QStringLiteral("Незаписан")));
        // The copy is written without the free pages of the live file, which is also why it is the
        // smaller of the two.
        QCOMPARE(read->scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
        QVERIFY(QFileInfo(copy).size() < QFileInfo(o.path).size());
    }

    // The copy is checked against the file as it is after the copying: a change saved meanwhile by another
    // connection makes it copy again, and a file that never holds still leaves no backup.
    void backupWhileChangesAreSaved_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("made");
        QTest::newRow("one change") << 1 << true;
        QTest::newRow("two changes") << 2 << true;
        // Three changes spoil three copies, and then the backup gives up. A fourth attempt would
        // have met no change and succeeded, so this row fixes the number of attempts at exactly
        // three.
        QTest::newRow("a change after every copy") << 3 << false;
    }
    void backupWhileChangesAreSaved()
    {
        QFETCH(int, changes);
        QFETCH(bool, made);
        Opened o;
        // The backup runs on this connection while the partners are saved through o.db, so each
        // change comes from another connection.
        const auto reader = Database::openReadOnly(o.path);
        int saved = 0;
        companyfiles::stepDone = [&](const char *done) {
            // Saves one partner after each written copy until the wanted number is reached, so a
            // later copy finds the file at rest.
            if (QLatin1String(done) == QLatin1String("backup written") && saved < changes)
                o.partner(QStringLiteral("Партньор %1").arg(++saved));
        };
        const OpResult r = o.registry.autoBackup(*reader, 10);
        // The hook is shared by all tests and refers to local variables of this one. It is cleared
        // before the first check because a failing check leaves the function at once.
        companyfiles::stepDone = nullptr;
        QCOMPARE(saved, changes);
        QCOMPARE(r.ok(), made);
        if (!made) {
            QVERIFY2(r.error.startsWith(QStringLiteral("Архивът беше създаден, но не мина проверката и е изтрит: "
                                                       "копието се различава от данните")),
                     qPrintable(r.error));
            QVERIFY(o.backupFiles().isEmpty());
            return;
        }
        QCOMPARE(o.backupFiles().size(), 1);
        const auto copy = Database::openReadOnly(o.registry.backups(o.path).first().path);
        // The last partner saved must be in the copy, so it is the copy made after the last change
        // that was kept.
        QVERIFY(Opened::hasPartner(*copy, QStringLiteral("Партньор %1").arg(changes)));
    }

    // A failed check of the open file's own copy is not taken for a change: the copy is deleted at once.
    void backupFailingItsCheckIsDeleted()
    {
        Opened o;
        // Counts the copies. With no other connection saving anything, a second attempt would not
        // help, so exactly one may be made.
        int written = 0;
        companyfiles::stepDone = [&](const char *done) {
            if (QLatin1String(done) != QLatin1String("backup written"))
                return;
            ++written;
            // The copy before it takes its name.
            const QStringList parts = QDir(o.registry.backupsFolder()).entryList({QStringLiteral("*.orx-part")});
            // Overwrites the partial copy between its writing and its check, so that the check
            // fails without any change to the live file.
            writeBytes(QDir(o.registry.backupsFolder()).filePath(parts.value(0)), QByteArrayLiteral("not a company file"));
        };
        const OpResult r = o.registry.autoBackup(*o.db, 10);
        companyfiles::stepDone = nullptr;
        QCOMPARE(written, 1);
        QVERIFY2(r.error.startsWith(QStringLiteral("Архивът беше създаден, но не мина проверката и е изтрит: ")),
                 qPrintable(r.error));
        QVERIFY(o.backupFiles().isEmpty());
    }

    // A backup is its company's by its literal name: brackets are no wildcard set, and another case is another file.
    void backupsMatchTheLiteralName()
    {
        Opened o;
        // One real backup is made, copied under every name the test needs and then removed, so
        // that only the chosen names remain in the folder.
        const QString sound = o.backupNamed(QStringLiteral("sound.orx"));
        QVERIFY(CompanyRegistry::backup(*o.db, sound).ok());
        // Every name has a day of its own, so the "ALFA" and "alfa" files do not fall together on
        // a file system that ignores case.
        for (const QString &name : {QStringLiteral("alfa [2025]-20250101-120000.orx"), QStringLiteral("ALFA-20250102-120000.orx"),
                                    QStringLiteral("alfa-20250103-120000.orx"), QStringLiteral("a-20250104-120000.orx")})
            QVERIFY(QFile::copy(sound, o.backupNamed(name)));
        QVERIFY(QFile::remove(sound));

        // Read as a wildcard, "[2025]" would stand for a single character and miss this file. The
        // company file itself does not exist here; the backups are found from its name alone.
        const QList<BackupEntry> bracketed = o.registry.backups(o.file(QStringLiteral("alfa [2025].orx")));
        QCOMPARE(bracketed.size(), 1);
        QCOMPARE(QFileInfo(bracketed.first().path).fileName(), QStringLiteral("alfa [2025]-20250101-120000.orx"));
        const QList<BackupEntry> plain = o.registry.backups(o.file(QStringLiteral("alfa.orx")));
        // Neither "alfa [2025]-..." nor "ALFA-..." nor "a-..." may count as a backup of "alfa".
        QCOMPARE(plain.size(), 1);
        QCOMPARE(QFileInfo(plain.first().path).fileName(), QStringLiteral("alfa-20250103-120000.orx"));
        QCOMPARE(o.registry.backups(o.file(QStringLiteral("ALFA.orx"))).size(), 1);
    }

    void autoBackupPrunesRegularBackups()
    {
        Opened o;
        const QString sound = o.backupNamed(QStringLiteral("sound.orx"));
        QVERIFY(CompanyRegistry::backup(*o.db, sound).ok());
        QStringList regular;
        // Twelve daily backups with the day padded to two digits, from "alfa-20250101-120000.orx"
        // to "alfa-20250112-120000.orx", so their order in the list is also their age.
        for (int day = 1; day <= 12; ++day)
            regular << QStringLiteral("alfa-202501%1-120000.orx").arg(day, 2, 10, QLatin1Char('0'));
        // Names the pruning must leave alone. The two with a schema number are backups of this
        // company but not regular ones; the others are not its backups at all: a time of seven
        // digits, another company "alfa-2", and a name without a stamp.
        const QStringList kept = {QStringLiteral("alfa-schema30-20240101-120000.orx"),
                                  QStringLiteral("alfa-schema31-20240201-120000.orx"),
                                  QStringLiteral("alfa-20250101-1200009.orx"), QStringLiteral("alfa-2-20250101-120000.orx"),
                                  QStringLiteral("alfa-notes.orx")};
        for (const QString &name : regular + kept)
            QVERIFY(QFile::copy(sound, o.backupNamed(name)));
        QVERIFY(QFile::remove(sound));

        QList<BackupEntry> list = o.registry.backups(o.path);
        // Twelve regular backups and the two with a schema number.
        QCOMPARE(list.size(), 14);
        QCOMPARE(QFileInfo(list.first().path).fileName(), regular.last());
        // The time comes from the stamp in the name: the files themselves were copied only a
        // moment ago.
        QCOMPARE(list.first().created, QDateTime(QDate(2025, 1, 12), QTime(12, 0)));
        QCOMPARE(list.last().schema, 30);
        QCOMPARE(o.registry.backups(o.file(QStringLiteral("alfa-2.orx"))).size(), 1);

        QVERIFY(o.registry.autoBackup(*o.db, 10).ok());
        list = o.registry.backups(o.path);
        // The new backup makes thirteen regular ones, of which the newest ten stay. With the two
        // schema copies, which do not count towards the limit, that makes twelve.
        QCOMPARE(list.size(), 12);
        QCOMPARE(list.first().created.date(), QDate::currentDate());
        const QStringList files = o.backupFiles();
        // The three earliest days go, and the days 4 to 12 stay beside the new backup.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!files.contains(regular[i]), qPrintable(regular[i]));
        for (int i = 3; i < 12; ++i)
            QVERIFY2(files.contains(regular[i]), qPrintable(regular[i]));
        for (const QString &name : kept)
            QVERIFY2(files.contains(name), qPrintable(name));
    }

    // Ten backups made while the clock was set two years ahead, then one made after it was put right: the new one
    // stays, and the earliest of the ten goes as the eleventh.
    void autoBackupKeepsTheNewBesideStampsAhead()
    {
        Opened o;
        const QString sound = o.backupNamed(QStringLiteral("sound.orx"));
        QVERIFY(CompanyRegistry::backup(*o.db, sound).ok());
        const QDateTime ahead = QDateTime::currentDateTime().addYears(2);
        QStringList names;
        // Stamps a day apart, all later than the one the new backup will get, so by its stamp the
        // new backup is the earliest of the eleven.
        for (int day = 0; day < 10; ++day)
            names << QStringLiteral("alfa-%1.orx").arg(ahead.addDays(day).toString(QStringLiteral("yyyyMMdd-HHmmss")));
        for (const QString &name : std::as_const(names))
            QVERIFY(QFile::copy(sound, o.backupNamed(name)));
        QVERIFY(QFile::remove(sound));

        QVERIFY(o.registry.autoBackup(*o.db, 10).ok());
        const QStringList files = o.backupFiles();
        QCOMPARE(files.size(), 10);
        QVERIFY(!files.contains(names.first()));
        for (const QString &name : names.mid(1))
            QVERIFY2(files.contains(name), qPrintable(name));
        const QList<BackupEntry> list = o.registry.backups(o.path);
        // The bound is one year from now: the new backup lies before it and the ten others at
        // least a year after it, so an entry below it can only be the new one.
        QVERIFY(std::any_of(list.cbegin(), list.cend(), [&ahead](const BackupEntry &e) { return e.created < ahead.addYears(-1); }));
    }

    // Backups made in one second, the second's name taken already, and a copy of the attached files left without
    // its backup: each backup takes a name of its own, and no earlier file is replaced.
    void backupNamesAreNeverGivenTwice()
    {
        Opened o;
        // The second's stamp is taken before the backups start. Its name is occupied by a file,
        // and the name of the next second by a side file, so the first backup has to pass over
        // both if it starts within that second.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString taken = o.backupNamed(QStringLiteral("alfa-%1.orx").arg(stamp));
        const QString orphanSide = o.backupNamed(
            QStringLiteral("alfa-%1.orx-files").arg(QDateTime::currentDateTime().addSecs(1).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        // No backup has been made yet, so the folder must be created before the files are written
        // into it.
        QDir().mkpath(o.registry.backupsFolder());
        writeBytes(taken, "an earlier backup");
        writeBytes(orphanSide, "a copy of the files whose backup is gone");
        QSet<QString> made;
        for (int i = 0; i < 3; ++i) {
            o.partner(QStringLiteral("Партньор %1").arg(i));
            QVERIFY(o.registry.autoBackup(*o.db, 10).ok());
            // The first takes neither the name in use nor the one whose side file stands (the pruning then clears
            // that copy, whose backup is gone).
            if (i == 0) {
                const QString first = o.registry.backups(o.path).first().path;
                // Taking the six characters of "-files" off the side file's name gives the name of
                // the backup it would belong to.
                QVERIFY(first != taken && first != orphanSide.chopped(6));
            }
        }
        for (const BackupEntry &e : o.registry.backups(o.path))
            made.insert(e.path);
        // Three new backups and the earlier file. Paths in a set count once, so four also means
        // that no name was used twice.
        QCOMPARE(made.size(), 4);
        QVERIFY(made.contains(taken));
        QCOMPARE(bytesOf(taken), QByteArray("an earlier backup"));
        // The newest holds the last partner, each of the others one partner less.
        const QList<BackupEntry> list = o.registry.backups(o.path);
        // The list goes by the stamps in the names, so finding the partners in this order shows
        // that a later backup also gets a later stamp, even within one second.
        QVERIFY(Opened::hasPartner(*Database::openReadOnly(list.first().path), QStringLiteral("Партньор 2")));
        QVERIFY(!Opened::hasPartner(*Database::openReadOnly(list.at(1).path), QStringLiteral("Партньор 2")));
        QVERIFY(Opened::hasPartner(*Database::openReadOnly(list.at(1).path), QStringLiteral("Партньор 1")));
    }

    // The closing backup right after a restore, in the same second: the backup restored from, the state before the
    // restore and the closing one all stay.
    void restoreThenClosingBackupKeepsEveryBackup()
    {
        Opened o;
        o.partner(QStringLiteral("Преди"));
        const QString archive = o.backupNow();
        // The archive's bytes, to show later that neither the restore nor the closing backup wrote
        // to it or replaced it.
        const QByteArray archived = bytesOf(archive);
        o.partner(QStringLiteral("След"));
        // The connection is handed over with std::move and closed by the restore, which is why the
        // file is opened again before the closing backup.
        QVERIFY(o.registry.restore(std::move(o.db), User, archive).ok());
        o.db = Database::open(o.path);
        QVERIFY(o.registry.autoBackup(*o.db, 10).ok());

        const QList<BackupEntry> list = o.registry.backups(o.path);
        // The archive, the copy of the state before the restore and the closing backup.
        QCOMPARE(list.size(), 3);
        QCOMPARE(bytesOf(archive), archived);
        int before = 0;
        for (const BackupEntry &e : list) {
            const auto copy = Database::openReadOnly(e.path);
            QVERIFY(Opened::hasPartner(*copy, QStringLiteral("Преди")));
            before += Opened::hasPartner(*copy, QStringLiteral("След")) ? 1 : 0;
        }
        // Only the state before the restore holds the partner saved after the archive.
        QCOMPARE(before, 1);
    }

    // Both halves of the restore ask the right themselves: a user without it changes nothing.
    void restoreAsksItsRight()
    {
        Opened o;
        const QString archive = o.backupNow();
        o.partner(QStringLiteral("След"));
        // One user whose role allows a restore and one whose role does not. The restore is asked
        // with their logins.
        o.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES "
                                  "('maria', 'Мария Петрова', 'chief_accountant', 1), "
                                  "('stefka', 'Стефка Иванова', 'accountant', 1)"));
        const QString refusal = o.registry.prepareRestore(o.path, QStringLiteral("stefka"), archive).error;
        QVERIFY2(refusal.startsWith(QStringLiteral("Нямате право за това действие: "))
                     && refusal.endsWith(QStringLiteral("(роля Оперативен счетоводител).")),
                 qPrintable(refusal));
        // The refusal must come before anything is copied, so no prepared file may exist.
        QVERIFY(!QFileInfo::exists(companyfiles::restoreTemp(o.path)));
        QVERIFY(o.registry.prepareRestore(o.path, QStringLiteral("maria"), archive).ok());
        // The copy was prepared by a user with the right, but that does not carry over to the one
        // who finishes: the second half refuses with the same words and also clears the prepared
        // copy.
        QCOMPARE(o.registry.finishRestore(std::move(o.db), QStringLiteral("stefka"), archive).error, refusal);
        QVERIFY(!QFileInfo::exists(companyfiles::restoreTemp(o.path)));
        // Still only the archive: the refusal came before the current state was kept as a backup.
        QCOMPARE(o.registry.backups(o.path).size(), 1);
        QVERIFY(Opened::hasPartner(*Database::openReadOnly(o.path), QStringLiteral("След")));
    }

    void restoreBringsBackTheBackedUpState()
    {
        Opened o;
        o.partner(QStringLiteral("Преди"));
        const QString copy = o.backupNow();
        const QString saved = contents(copy);
        o.partner(QStringLiteral("След"));

        QVERIFY(o.registry.restore(std::move(o.db), User, copy).ok());
        // Equal in every table, so the restore adds no row of its own to the restored file, not
        // even an audit record.
        QCOMPARE(contents(o.path), saved);
        QVERIFY(!QFileInfo::exists(o.path + QStringLiteral(".old")));
        // The backup stays, beside a copy of the state before the restore.
        const QStringList files = o.backupFiles();
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(QFileInfo(copy).fileName()));
        // Of the two files, the one that is not the archive. It is found by comparing names, so
        // the test does not rely on how the stamps sort.
        QString before = files.first() == QFileInfo(copy).fileName() ? files.last() : files.first();
        QVERIFY(Opened::hasPartner(*Database::openReadOnly(o.backupNamed(before)), QStringLiteral("След")));

        const auto reopened = Database::open(o.path);
        QVERIFY(Opened::hasPartner(*reopened, QStringLiteral("Преди")));
        QVERIFY(!Opened::hasPartner(*reopened, QStringLiteral("След")));
    }

    // An archive of an older version is upgraded as it comes back: it is itself the state before the upgrade, of
    // which no second copy is made.
    void restoreOfAnOlderArchiveMakesNoUpgradeCopy()
    {
        Opened o;
        // No backup has been made in this test, so the folder for the hand-written archive does
        // not exist yet.
        QVERIFY(QDir().mkpath(o.registry.backupsFolder()));
        const QString archive = o.backupNamed(QStringLiteral("alfa-20250101-120000.orx"));
        // A file one schema version behind the latest, with its own company name by which the
        // restored file is recognised.
        test::writeAtVersion(archive, Database::latestSchemaVersion() - 1,
                             {QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Стара ООД')")});
        const QByteArray archived = bytesOf(archive);

        QVERIFY(o.registry.restore(std::move(o.db), User, archive).ok());
        const auto restored = Database::openReadOnly(o.path);
        QCOMPARE(restored->schemaVersion(), Database::latestSchemaVersion());
        QCOMPARE(restored->scalar(QStringLiteral("SELECT name FROM company")).toString(), QStringLiteral("Стара ООД"));
        // The upgrade is done on the restored copy. The archive must stay at its old version, byte
        // for byte.
        QCOMPARE(bytesOf(archive), archived);
        const QList<BackupEntry> list = o.registry.backups(o.path);
        // The archive and the copy of the state before the restore. Neither carries a schema
        // number, so no copy was made for the upgrade.
        QCOMPARE(list.size(), 2);
        for (const BackupEntry &e : list)
            QVERIFY2(e.schema == 0, qPrintable(e.path));
    }

    // The long half runs while the company stays open and in use; what was saved meanwhile is in the copy of the
    // current state. Without a prepared copy the second half refuses and keeps the file.
    void restoreInTwoHalves()
    {
        Opened o;
        o.partner(QStringLiteral("Преди"));
        const QString copy = o.backupNow();
        // The refusal still uses up the connection that was passed in, so the next line has to
        // open the company again.
        QCOMPARE(o.registry.finishRestore(std::move(o.db), User, copy).error, QStringLiteral("Архивът не е намерен."));
        o.db = Database::open(o.path);
        QVERIFY(o.registry.prepareRestore(o.path, User, copy).ok());
        QVERIFY(QFileInfo::exists(companyfiles::restoreTemp(o.path)));
        // Saved between the halves, after the archive was prepared. It must be missing from the
        // restored file and present in the backup that the second half makes.
        o.partner(QStringLiteral("Между"));
        QVERIFY(o.registry.finishRestore(std::move(o.db), User, copy).ok());
        QVERIFY(!QFileInfo::exists(companyfiles::restoreTemp(o.path)));
        QVERIFY(!Opened::hasPartner(*Database::openReadOnly(o.path), QStringLiteral("Между")));
        const QStringList files = o.backupFiles();
        QCOMPARE(files.size(), 2);
        const QString before = files.first() == QFileInfo(copy).fileName() ? files.last() : files.first();
        QVERIFY(Opened::hasPartner(*Database::openReadOnly(o.backupNamed(before)), QStringLiteral("Между")));

        o.db = Database::open(o.path);
        QVERIFY(o.registry.prepareRestore(o.path, User, copy).ok());
        // Giving up a prepared restore needs only the company's path and removes the prepared
        // copy.
        CompanyRegistry::dropRestore(o.path);
        QVERIFY(!QFileInfo::exists(companyfiles::restoreTemp(o.path)));
    }

    // A program that opens the company while the restore closes it keeps it: the restore gives way once it finds
    // that program's log beside the file after its mark, and what the program saves stays.
    void restoreGivesWayToAnOpeningBeside()
    {
        Opened o;
        o.partner(QStringLiteral("Преди"));
        const QString archive = o.backupNow();
        o.partner(QStringLiteral("След"));
        std::unique_ptr<Database> beside;
        // Opens the file once, at the step where the restore has closed its own connection, and
        // keeps it open so that the restore meets it.
        companyfiles::stepDone = [&](const char *done) {
            if (QByteArray(done) == "closed" && !beside)
                beside = Database::open(o.path);
        };
        const OpResult r = o.registry.restore(std::move(o.db), User, archive);
        companyfiles::stepDone = nullptr;
        QCOMPARE(r.error, QStringLiteral("Файлът на фирмата е отворен от друга програма."));
        // After giving way, neither the mark of a running restore nor the prepared copy may
        // remain, or a later opening would find a restore that is not going on.
        QVERIFY(!CompanyRegistry::restorePending(o.path));
        QVERIFY(!CompanyRegistry::restorePrepared(o.path));
        QVERIFY(beside);
        // The restore used up the first connection, so the other program's takes its place. The
        // partner is then saved through it, to show that it works on the file that stays.
        o.db = std::move(beside);
        o.partner(QStringLiteral("Между"));
        o.db.reset();
        const auto reopened = Database::openReadOnly(o.path);
        QVERIFY(Opened::hasPartner(*reopened, QStringLiteral("След")));
        QVERIFY(Opened::hasPartner(*reopened, QStringLiteral("Между")));
    }

    // A second connection that saves a partner while the restore keeps the current state as a backup, and closes
    // before the restore closes its own: the saving is in neither the backup nor the archive, so the restore refuses
    // and the company keeps it, with nothing of the restore left.
    void restoreRefusesWhatWasWrittenBeside_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::newRow("while the backup is copied") << QByteArrayLiteral("backup files copied");
        QTest::newRow("once the backup has its name") << QByteArrayLiteral("saved");
    }
    void restoreRefusesWhatWasWrittenBeside()
    {
        QFETCH(QByteArray, step);
        Opened o;
        o.partner(QStringLiteral("Преди"));
        const QString archive = o.backupNow();
        o.partner(QStringLiteral("След"));
        // Prepared before the hook is set, so the hook acts only on the steps of the second half.
        QVERIFY(o.registry.prepareRestore(o.path, User, archive).ok());
        companyfiles::stepDone = [&](const char *done) {
            if (QByteArray(done) != step)
                return;
            // Opened and closed within the hook, so no open connection is left for the restore to
            // find. It has to notice the saved data itself, unlike in the test above, where the
            // other program stays.
            const auto beside = Database::open(o.path);
            Transaction tx(*beside);
            beside->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Между')"));
            writeAudit(*beside, QStringLiteral("Тест"), QStringLiteral("Нов контрагент"));
            tx.commit();
        };
        const OpResult r = o.registry.finishRestore(std::move(o.db), User, archive);
        companyfiles::stepDone = nullptr;
        QCOMPARE(r.error, QStringLiteral("Докато се архивираше текущото състояние, във фирмата беше записано от друг "
                                         "прозорец на програмата или от друга програма. Нищо не е заменено; опитайте "
                                         "отново, когато записването там приключи."));
        QVERIFY(!CompanyRegistry::restorePending(o.path));
        QVERIFY(!CompanyRegistry::restorePrepared(o.path));
        // Only the archive remains: the backup made during this attempt lacks the new partner and
        // is removed again.
        QCOMPARE(o.backupFiles(), QStringList{QFileInfo(archive).fileName()});
        const auto kept = Database::openReadOnly(o.path);
        QVERIFY(Opened::hasPartner(*kept, QStringLiteral("След")));
        QVERIFY(Opened::hasPartner(*kept, QStringLiteral("Между")));
    }

    // A program that looked at the company file before a restore beside it and opened the file at one of its steps
    // (after its mark, after the file was replaced, after the end) works on nothing the restore puts away.
    void openingBesideARestoreGivesWay_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("restored");
        QTest::newRow("no restore") << QByteArray() << false;
        QTest::newRow("after the mark") << QByteArrayLiteral("marked") << false;
        QTest::newRow("after the file was replaced") << QByteArrayLiteral("replaced") << true;
        QTest::newRow("after the restore") << QByteArrayLiteral("end") << true;
    }
    void openingBesideARestoreGivesWay()
    {
        QFETCH(QByteArray, step);
        QFETCH(bool, restored);
        Opened o;
        o.partner(QStringLiteral("Преди"));
        const QString archive = o.backupNow();
        o.partner(QStringLiteral("След"));
        // Taken before the restore, like a program that has looked at the file and not opened it
        // yet. After opening, it is compared with what then lies at the path.
        const QString node = CompanyRegistry::fileNode(o.path);
        QVERIFY(!node.isEmpty());
        std::unique_ptr<Database> beside;
        // Neither empty nor the expected refusal, so the test fails if the question is never
        // asked.
        QString refusal = QStringLiteral("не е питан");
        // The order matters: the file is opened first and the question asked afterwards, so a
        // restore that starts in between is not missed.
        const auto openBeside = [&] {
            beside = Database::open(o.path);
            refusal = CompanyRegistry::restoredBeside(o.path, node);
        };
        if (step.isEmpty()) {
            openBeside();
            QCOMPARE(refusal, QString());
            return;
        }
        companyfiles::stepDone = [&](const char *done) {
            // The check for an open connection keeps this to one opening, even if the step were
            // reported again.
            if (QByteArray(done) == step && !beside)
                openBeside();
        };
        const OpResult r = o.registry.restore(std::move(o.db), User, archive);
        companyfiles::stepDone = nullptr;
        // In this row the opening comes after restore has returned, so it is made here and not
        // through the hook.
        if (step == "end")
            openBeside();
        QCOMPARE(r.ok(), restored);
        QVERIFY(refusal.contains(QStringLiteral("възстановява от архив")));
        beside.reset();
        const auto reopened = Database::openReadOnly(o.path);
        // The later partner is gone exactly when the restore went through. In the row "after the
        // mark" the restore gives way, and the partner is still there.
        QCOMPARE(Opened::hasPartner(*reopened, QStringLiteral("След")), !restored);
    }

    // The content a backup's copy of the attached files lacks comes from the company's own store while that holds
    // it; what neither holds is named before the restore goes on, and the restored records stay without it.
    void restoreWithoutACopyOfTheFiles_data()
    {
        QTest::addColumn<QString>("copy");  // "sound", "missing", "damaged"
        QTest::addColumn<bool>("liveKeeps"); // the company's store still holds the content
        QTest::addColumn<QStringList>("lacking");
        // In alphabetical order, because the lists are compared with their order and the names are
        // expected sorted.
        const QStringList both{QStringLiteral("договор.pdf"), QStringLiteral("фактура.pdf")};
        // The company's own store is removed in this row, so the content can only come from the
        // backup's copy.
        QTest::newRow("sound copy") << "sound" << false << QStringList();
        QTest::newRow("no copy, contents kept beside the company") << "missing" << true << QStringList();
        QTest::newRow("no copy, contents gone") << "missing" << false << both;
        QTest::newRow("damaged copy, contents gone") << "damaged" << false << both;
    }

    void restoreWithoutACopyOfTheFiles()
    {
        QFETCH(QString, copy);
        QFETCH(bool, liveKeeps);
        QFETCH(QStringList, lacking);
        Opened o;
        // Bound to the connection that finishRestore later takes over, so a second service is made
        // on the reopened file for the checks.
        const AttachmentService files(*o.db, User);
        const QMap<QString, QByteArray> bytes{{QStringLiteral("фактура.pdf"), QByteArrayLiteral("%PDF фактура")},
                                              {QStringLiteral("договор.pdf"), QByteArrayLiteral("%PDF договор")}};
        for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
            QVERIFY(files.add(it.key(), it.value(), {}, 0, 0, {}).ok());
        const QString backup = o.backupNow();
        // The copy of the attached files lies beside the backup, at the path the store derives
        // from the backup's own, just as for a live company.
        const QString side = AttachmentStore::pathFor(backup);
        if (copy == QLatin1String("missing"))
            QVERIFY(QFile::remove(side));
        else if (copy == QLatin1String("damaged"))
            writeBytes(side, QByteArray(8192, 'x'));
        if (!liveKeeps)
            QVERIFY(QFile::remove(AttachmentStore::pathFor(o.path)));

        QStringList named;
        // Lacking content does not make the first half fail. It only names the files, so that the
        // user can be told before the second half replaces anything.
        QVERIFY(o.registry.prepareRestore(o.path, User, backup, &named).ok());
        QCOMPARE(named, lacking);
        QVERIFY(o.registry.finishRestore(std::move(o.db), User, backup).ok());
        const auto restored = Database::open(o.path);
        const AttachmentService back(*restored, User);
        // Both records come back in every row; it is only the content that may be lacking.
        QCOMPARE(back.list({}, 0).size(), 2);
        for (const Attachment &a : back.list({}, 0)) {
            QCOMPARE(back.content(a.id).has_value(), !lacking.contains(a.fileName));
            if (!lacking.contains(a.fileName))
                QCOMPARE(*back.content(a.id), bytes.value(a.fileName));
        }
        // The restored company must report the same files that were named before the restore.
        QCOMPARE(CompanyRegistry::filesWithoutContent(o.path), lacking);
    }

    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");

        QTest::newRow("outside the backups folder") << "outside" << "Архивът не е намерен.";
        QTest::newRow("no such backup") << "missing" << "Архивът не е намерен.";
        // Only the beginning is compared, since the text after the colon depends on the cause.
        QTest::newRow("not a database") << "foreign" << "Архивът не може да бъде отворен: ";
        QTest::newRow("no company") << "bare" << "Архивът не съдържа фирма.";
        QTest::newRow("no open company") << "closed" << "Няма отворена фирма.";
    }

    void restoreRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, error);

        Opened o;
        o.partner(QStringLiteral("Преди"));
        QString path = o.backupNow();
        o.partner(QStringLiteral("След"));
        if (source == QLatin1String("outside")) {
            const QString outside = o.dir.filePath(QStringLiteral("alfa-20250101-120000.orx"));
            // A sound backup with a well-formed name, so its place outside the folder is the only
            // ground for refusing it.
            QVERIFY(QFile::copy(path, outside));
            path = outside;
        } else if (source == QLatin1String("missing")) {
            path = o.backupNamed(QStringLiteral("alfa-20990101-120000.orx"));
        } else if (source == QLatin1String("foreign")) {
            path = o.backupNamed(QStringLiteral("alfa-20250101-120000.orx"));
            writeBytes(path, QByteArray(4096, 'x'));
        } else if (source == QLatin1String("bare")) {
            test::TempCompany bare;
            path = o.backupNamed(QStringLiteral("alfa-20250101-120000.orx"));
            QVERIFY(CompanyRegistry::backup(*bare.db, path).ok());
        }
        // Taken after the row's own file has been added, so the last check sees only what the
        // restore itself changed.
        const QStringList backupsBefore = o.backupFiles();
        // In the "closed" row the company stays open in o.db and the restore gets a null pointer;
        // in the others the connection is handed over.
        std::unique_ptr<Database> db = source == QLatin1String("closed") ? nullptr : std::move(o.db);
        const OpResult r = o.registry.restore(std::move(db), User, path);
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
        o.db.reset();
        const auto reopened = Database::open(o.path);
        QVERIFY(Opened::hasPartner(*reopened, QStringLiteral("След")));
        // A refused restore leaves no copy of the current state behind.
        QCOMPARE(o.backupFiles(), backupsBefore);
    }

    void restoreWhoseCopyFailsKeepsTheFile()
    {
#ifdef Q_OS_UNIX
        Opened o;
        o.db->exec(QStringLiteral("CREATE TABLE ballast (data BLOB)"));
        // Makes the backup at least 8 MB. The table is dropped and the file compacted after the
        // backup, so the live file is small again.
        o.db->exec(QStringLiteral("INSERT INTO ballast VALUES (randomblob(8000000))"));
        const QString copy = o.backupNow();
        o.db->exec(QStringLiteral("DROP TABLE ballast"));
        o.partner(QStringLiteral("След"));
        o.db->exec(QStringLiteral("VACUUM"));
        // Moves the content of the log into the file and empties the log, so the size measured
        // below is that of the whole company.
        o.db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Files may grow to half the backup only: the copy of the current state fits, the restored copy
        // breaks off midway.
        const qint64 limit = QFileInfo(copy).size() / 2;
        // The live file must be under a quarter of the backup, well below the limit, or the copy
        // of the current state would fail first and the test would show something else.
        QVERIFY(QFileInfo(o.path).size() < limit / 2);

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays, which lets the process raise the
        // limit again afterwards.
        small.rlim_cur = rlim_t(limit);
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with an error that the restore can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const OpResult r = o.registry.restore(std::move(o.db), User, copy);
        // Both are put back before the first check, because a failing check leaves the function
        // and the limit would then hold for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(r.error, QStringLiteral("Архивът не може да бъде копиран."));
        QVERIFY(!QFileInfo::exists(o.path + QStringLiteral(".old")));
        const auto reopened = Database::open(o.path);
        QCOMPARE(reopened->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QVERIFY(Opened::hasPartner(*reopened, QStringLiteral("След")));
        // The table is in the backup and not in the live file, so its absence shows that nothing
        // of the backup got into the company.
        QCOMPARE(reopened->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ballast'")).toInt(), 0);
#else
        QSKIP("needs a file-size limit");
#endif
    }

    void backupInterval_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("hours");

        // A null text stands for no stored row at all, unlike an empty value; the test deletes the
        // row in that case.
        QTest::newRow("not set") << QString() << 4;
        QTest::newRow("not a number") << "часа" << 4;
        QTest::newRow("negative") << "-3" << 4;
        QTest::newRow("off") << "0" << 0;
        // The upper bound is kept by the setter alone: a larger number already stored is read as
        // it is, while a negative one falls back to 4.
        QTest::newRow("above the form's range") << "48" << 48;
    }

    void backupInterval()
    {
        QFETCH(QString, stored);
        QFETCH(int, hours);

        test::TempCompany t;
        if (stored.isNull())
            t.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'backup_interval_hours'"));
        else
            setSetting(*t.db, QStringLiteral("backup_interval_hours"), stored);
        QCOMPARE(CompanyRegistry::backupIntervalHours(*t.db), hours);
    }

    void setBackupInterval_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<bool>("accountant");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("action");

        const QString range = QStringLiteral("Въведете от 0 до 24 часа; 0 означава архив само при затваряне.");
        // Zero is a valid value with its own wording in the audit record, since "every 0 hours"
        // would say nothing.
        QTest::newRow("off") << 0 << false << "" << "Архивът по график е изключен";
        QTest::newRow("daily") << 24 << false << "" << "Архив по график: на всеки 24 часа работа";
        QTest::newRow("above") << 25 << false << range << "";
        QTest::newRow("below") << -1 << false << range << "";
        // The hours are valid here, so only the right can be the ground for refusing. The expected
        // message is taken from the fixture in the test, as it depends on the user.
        QTest::newRow("without the right") << 6 << true << "" << "";
    }

    void setBackupInterval()
    {
        QFETCH(int, hours);
        QFETCH(bool, accountant);
        QFETCH(QString, error);
        QFETCH(QString, action);

        test::AdminBooks b;
        const QString user = accountant ? b.accountant() : User;
        if (accountant)
            error = b.refusal(user, QStringLiteral("admin.settings"));
        const int audits = b.audits();
        QCOMPARE(CompanyRegistry::setBackupIntervalHours(*b.db, user, hours).error, error);
        // After a refusal the setting must still hold the 4 it had before.
        QCOMPARE(setting(*b.db, QStringLiteral("backup_interval_hours")),
                 error.isEmpty() ? QString::number(hours) : QStringLiteral("4"));
        if (error.isEmpty()) {
            QCOMPARE(b.lastRecord().action, action);
            QCOMPARE(b.lastRecord().entity, QStringLiteral("settings"));
            QCOMPARE(b.lastRecord().user, user);
        } else if (!accountant) {
            // A value out of range may not leave an audit record. For the user without the right,
            // the count is not compared.
            QCOMPARE(b.audits(), audits);
        }
    }
};

// Runs the tests without a GUI application, as none of them needs one. The class is declared in a
// source file, so the generated moc file has to be included below it.
QTEST_GUILESS_MAIN(TestCompanyRegistry)
#include "tst_companyregistry.moc"
