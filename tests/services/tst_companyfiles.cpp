// Creating and restoring a company stopped between its file operations, as a kill would stop it, and the
// archives and links that must not be written through.
#include "testsupport.h"

#include "core/tempfiles.h"
#include "core/tempfiles_p.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"
#include "services/security.h"
#include "services/support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QScopeGuard>
#include <QSqlDatabase>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tuvel;
using tuvel::test::bytesOf;

namespace {

const QString User = QStringLiteral("Иван Петров");

CompanyInfo company(const QString &name)
{
    CompanyInfo c;
    c.name = name;
    c.eik = QStringLiteral("123456786");
    return c;
}

struct Interrupted {};

// Stops the operation after the named step for as long as it lives.
struct StopAfter {
    explicit StopAfter(const QString &step)
    {
        companyfiles::stepDone = [step](const char *done) {
            if (step == QLatin1String(done))
                throw Interrupted{};
        };
    }
    ~StopAfter() { companyfiles::stepDone = nullptr; }
    StopAfter(const StopAfter &) = delete;
    StopAfter &operator=(const StopAfter &) = delete;
};

bool hasPartner(const QString &path, const QString &name)
{
    const auto db = Database::openReadOnly(path);
    return db->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ?)"), {name}).toBool();
}

struct Folder {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};

    QString file(const QString &name) const { return QDir(registry.folder()).filePath(name); }
    // The files of the folder, without the log and index SQLite keeps beside a file a reader left, and this run's
    // mark.
    QStringList entries() const
    {
        QStringList files = QDir(registry.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        files.removeIf([](const QString &name) {
            return name.endsWith(QLatin1String(".orx-wal")) || name.endsWith(QLatin1String(".orx-shm"))
                || name == QStringLiteral(".orvexa%1.lock").arg(runTag());
        });
        return files;
    }
    // A company with a partner "Преди" and an attached file "фактура.pdf" in a checked backup, and a partner
    // "След" and a file "договор.pdf" added after it.
    QString companyWithBackup(QString *backup)
    {
        QString path;
        if (!registry.create(company(QStringLiteral("Алфа")), 2026, User, &path).ok())
            qFatal("create");
        const auto db = Database::open(path);
        db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Преди')"));
        if (!AttachmentService(*db, User).add(QStringLiteral("фактура.pdf"), Invoice, {}, 0, 0, {}).ok())
            qFatal("attach");
        if (!registry.autoBackup(*db, 10).ok())
            qFatal("backup");
        *backup = registry.backups(path).first().path;
        db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('След')"));
        if (!AttachmentService(*db, User).add(QStringLiteral("договор.pdf"), Contract, {}, 0, 0, {}).ok())
            qFatal("attach");
        return path;
    }
    static inline const QByteArray Invoice = QByteArrayLiteral("%PDF-1.4 фактура");
    static inline const QByteArray Contract = QByteArrayLiteral("%PDF-1.4 договор");
    // The attached files of the company by name, each with the bytes it opens with ("" for none).
    static QMap<QString, QByteArray> attached(const QString &path)
    {
        const auto db = Database::open(path);
        const AttachmentService files(*db, User);
        QMap<QString, QByteArray> out;
        for (const Attachment &a : files.list({}, 0))
            out.insert(a.fileName, files.content(a.id).value_or(QByteArray()));
        return out;
    }
};

// Makes the step that places a restore's attached files fail, as long as it stands: at the step before it the side
// file is moved aside and a folder takes its name.
struct SideBlocked {
    QString side;
    explicit SideBlocked(const QString &companyPath)
        : side(AttachmentStore::pathFor(companyPath))
    {
        companyfiles::stepDone = [this](const char *done) {
            if (QLatin1String(done) == QLatin1String("replaced") && !QFileInfo(side).isDir()) {
                QFile::rename(side, side + QStringLiteral(".aside"));
                QDir().mkpath(side + QStringLiteral("/x"));
            }
        };
    }
    ~SideBlocked() { companyfiles::stepDone = nullptr; }
    SideBlocked(const SideBlocked &) = delete;
    SideBlocked &operator=(const SideBlocked &) = delete;
    // The side file back as it was, its time of change kept.
    void lift()
    {
        companyfiles::stepDone = nullptr;
        QDir(side).removeRecursively();
        QFile::rename(side + QStringLiteral(".aside"), side);
    }
};

// The wait for a company file's write lock while its placings are settled, for as long as it lives.
struct PlacingsWait {
    const int was = runfiles::placingsWait;
    explicit PlacingsWait(int ms) { runfiles::placingsWait = ms; }
    ~PlacingsWait() { runfiles::placingsWait = was; }
    PlacingsWait(const PlacingsWait &) = delete;
    PlacingsWait &operator=(const PlacingsWait &) = delete;
};

// The mark of a run beside in the folder, held as that run holds it while it lives (markRunIn).
struct HeldMark {
    int fd = -1;
    HeldMark(const QString &folder, const QString &letters)
    {
        const QString mark = QDir(folder).filePath(QStringLiteral(".orvexa@%1.lock").arg(letters));
        fd = ::open(QFile::encodeName(mark).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            qFatal("mark");
    }
    ~HeldMark() { ::close(fd); }
    HeldMark(const HeldMark &) = delete;
    HeldMark &operator=(const HeldMark &) = delete;
};

} // namespace

class TestCompanyFiles : public QObject {
    Q_OBJECT

private slots:
    void restoreStoppedAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("restored");
        QTest::newRow("archive copied") << QStringLiteral("copied") << false;
        QTest::newRow("copy checked") << QStringLiteral("checked") << false;
        QTest::newRow("attached files prepared") << QStringLiteral("files prepared") << false;
        QTest::newRow("current state saved") << QStringLiteral("saved") << false;
        QTest::newRow("company closed") << QStringLiteral("closed") << false;
        QTest::newRow("placings settled") << QStringLiteral("placings settled") << false;
        QTest::newRow("restore marked") << QStringLiteral("marked") << true;
        QTest::newRow("file replaced") << QStringLiteral("replaced") << true;
        QTest::newRow("attached files replaced") << QStringLiteral("files placed") << true;
    }

    // A kill between any two steps leaves, after the next start, the company before the restore whole with its
    // attached files, or the restored one whole with its own.
    void restoreStoppedAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(bool, restored);
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        const QByteArray archive = bytesOf(backup);
        const QByteArray archiveFiles = bytesOf(AttachmentStore::pathFor(backup));
        {
            const StopAfter stop(step);
            bool stopped = false;
            try {
                f.registry.restore(Database::open(path), User, backup);
            } catch (const Interrupted &) {
                stopped = true;
            }
            QVERIFY(stopped);
        }
        // The company file is whole at every moment; the next start finishes or clears what the operation left.
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(hasPartner(path, QStringLiteral("Преди")));
        f.registry.recoverInterrupted();
        QCOMPARE(f.entries(), (QStringList{QStringLiteral("alfa.orx"), QStringLiteral("alfa.orx-files")}));
        QCOMPARE(f.registry.companies().size(), 1);
        QCOMPARE(hasPartner(path, QStringLiteral("След")), !restored);
        QMap<QString, QByteArray> expected{{QStringLiteral("фактура.pdf"), Folder::Invoice}};
        if (!restored)
            expected.insert(QStringLiteral("договор.pdf"), Folder::Contract);
        QCOMPARE(Folder::attached(path), expected);
        // The side file is the one of that company: the restored one holds no content of the later file.
        QSet<QString> keys{AttachmentStore::sha256(Folder::Invoice)};
        if (!restored)
            keys.insert(AttachmentStore::sha256(Folder::Contract));
        QCOMPARE(AttachmentStore::ofFile(path).keys(), keys);
        QCOMPARE(bytesOf(backup), archive);
        QCOMPARE(bytesOf(AttachmentStore::pathFor(backup)), archiveFiles);
    }

    void restoreSettlesKilledPlacings_data()
    {
        QTest::addColumn<QString>("step"); // where the restore is killed; empty for none
        QTest::addColumn<bool>("live");    // a live run's placing is named in the file as well
        QTest::addColumn<bool>("restored");
        QTest::newRow("whole") << QString() << false << true;
        QTest::newRow("killed after the company closed") << QStringLiteral("closed") << false << false;
        QTest::newRow("killed after the placings settled") << QStringLiteral("placings settled") << false << false;
        QTest::newRow("killed after the mark") << QStringLiteral("marked") << false << true;
        QTest::newRow("killed after the file was replaced") << QStringLiteral("replaced") << false << true;
        QTest::newRow("killed after the attached files") << QStringLiteral("files placed") << false << true;
        QTest::newRow("a live run's placing beside") << QString() << true << false;
    }

    // A killed run's placing of two reports that only the company file records, unrecorded: "отчет.csv" has its new
    // file, its earlier one set aside; "справка.csv" still its part. Whether the restore ends, is killed at a step
    // or gives way to a live run's placing, the next start leaves both reports as they were, with nothing of the
    // placing beside them; a live run's placing keeps its row and its part.
    void restoreSettlesKilledPlacings()
    {
        QFETCH(QString, step);
        QFETCH(bool, live);
        QFETCH(bool, restored);
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        const QString here = f.dir.filePath(QStringLiteral("Отчети"));
        QVERIFY(QDir().mkpath(here));
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString piece = placingPiece(token);
        const auto in = [&](QString name) { return QDir(here).filePath(name.replace(QStringLiteral("%1"), piece)); };
        const QString report = in(QStringLiteral("отчет.csv"));
        const QString aside = in(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-old"));
        const QString sheet = in(QStringLiteral("справка.csv"));
        const QString sheetPart = in(QStringLiteral("справка.csv-%1-1@Zz9Zz9.orx-part"));
        QVERIFY(writeWholeFile(aside, "earlier"));
        QVERIFY(writeWholeFile(report, "later"));
        QVERIFY(writeWholeFile(sheet, "earlier sheet"));
        QVERIFY(writeWholeFile(sheetPart, "later sheet"));
        const auto entry = [](const QString &target, const QString &part, const QString &earlier, const QString &id) {
            return QJsonObject{{QStringLiteral("target"), target}, {QStringLiteral("part"), part},
                               {QStringLiteral("aside"), earlier}, {QStringLiteral("fresh"), false},
                               {QStringLiteral("identity"), id}};
        };
        const QJsonArray files{entry(report, in(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-part")), aside,
                                     fileIdentity(report)),
                               entry(sheet, sheetPart, QString(), fileIdentity(sheetPart))};
        QVERIFY(writeWholeFile(in(QStringLiteral(".orvexa-%1.orx-placing")),
                               QJsonDocument(QJsonObject{{QStringLiteral("company"), path},
                                                         {QStringLiteral("files"), files}})
                                   .toJson()));
        // The killed run's folder went with a reboot; a live run beside holds its mark by the company file.
        const QString there = f.dir.filePath(QStringLiteral("Архив"));
        const QString livePart = QDir(there).filePath(QStringLiteral("опис.csv-fedcba987654-1@Lv5Rn8.orx-part"));
        std::optional<HeldMark> beside;
        if (live)
            beside.emplace(f.registry.folder(), QStringLiteral("Lv5Rn8"));
        QVERIFY(QDir().mkpath(there));
        QVERIFY(writeWholeFile(livePart, "live"));
        {
            const auto db = Database::open(path);
            const QString insert =
                QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)");
            db->exec(insert, {token, runfiles::runFolderOf(QStringLiteral("Zz9Zz9")),
                              QString::fromUtf8(placesText({{here}, {}}))});
            if (live)
                db->exec(insert, {QStringLiteral("fedcba9876543210fedcba9876543210"),
                                  runfiles::runFolderOf(QStringLiteral("Lv5Rn8")),
                                  QString::fromUtf8(placesText({{there}, {}}))});
        }
        QVERIFY(QFile(placingsMark(path)).open(QIODevice::WriteOnly));

        bool stopped = false;
        OpResult r;
        {
            const StopAfter stop(step.isEmpty() ? QStringLiteral("none") : step);
            try {
                r = f.registry.restore(Database::open(path), User, backup);
            } catch (const Interrupted &) {
                stopped = true;
            }
        }
        QCOMPARE(stopped, !step.isEmpty());
        if (live)
            QVERIFY2(r.error.startsWith(QStringLiteral("файлове, които програмата записва заедно със записите на фирмата")),
                     qPrintable(r.error));
        else if (!stopped)
            QVERIFY2(r.ok(), qPrintable(r.error));
        f.registry.recoverInterrupted();

        QCOMPARE(hasPartner(path, QStringLiteral("След")), !restored);
        QCOMPARE(bytesOf(report), QByteArray("earlier"));
        QCOMPARE(bytesOf(sheet), QByteArray("earlier sheet"));
        QCOMPARE(QDir(here).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("отчет.csv"), QStringLiteral("справка.csv")}));
        QCOMPARE(bytesOf(livePart), QByteArray("live"));
        const auto db = Database::openReadOnly(path);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files WHERE run IS NOT NULL")).toInt(),
                 live ? 1 : 0);
        QCOMPARE(QFileInfo::exists(placingsMark(path)), live);
    }

    void restoreBesidePlacingsLeft_data()
    {
        QTest::addColumn<QString>("run");     // whose placing the file names: "killed", "beside" or "this"
        QTest::addColumn<bool>("busy");       // another connection holds the company file's write lock
        QTest::addColumn<QString>("step");    // where the restore is killed; empty for none
        QTest::addColumn<QString>("refusal"); // what the refusal says; empty: the restore goes on
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("appears"); // the step after which the placing is recorded; empty: before
        const QString killed = QStringLiteral("killed");
        const QString beside = QStringLiteral("друг прозорец на програмата ги записва в");
        QTest::newRow("a killed run's, its stick away") << killed << false << QString() << QString() << true << QString();
        QTest::newRow("killed after the placings settled")
            << killed << false << QStringLiteral("placings settled") << QString() << false << QString();
        QTest::newRow("killed after the mark")
            << killed << false << QStringLiteral("marked") << QString() << true << QString();
        QTest::newRow("a run beside's") << QStringLiteral("beside") << false << QString() << beside << false << QString();
        QTest::newRow("a run beside's, placed after the backup")
            << QStringLiteral("beside") << false << QString() << beside << false << QStringLiteral("saved");
        QTest::newRow("this run's") << QStringLiteral("this") << false << QString()
                                    << QStringLiteral("файлове, които този прозорец на програмата е записал") << false
                                    << QString();
        QTest::newRow("the company file busy")
            << killed << true << QString() << QStringLiteral("файлът на фирмата е зает") << false << QString();
    }

    // The company file names a placing of „Отчети/отчет.csv“ on a stick that is away. A killed run's placing goes
    // into the restored file and is settled from it once the stick is back: the report keeps its earlier bytes and
    // the part goes; a kill of the restore leaves it named in the company file before or after. One of a run beside
    // or of this run refuses the restore naming the folder, also one recorded after the current state was saved; a
    // file busy past the wait refuses it as busy; a refused restore leaves the company, its row and the backups
    // folder as they were.
    void restoreBesidePlacingsLeft()
    {
        QFETCH(QString, run);
        QFETCH(bool, busy);
        QFETCH(QString, step);
        QFETCH(QString, refusal);
        QFETCH(bool, restored);
        QFETCH(QString, appears);
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString piece = placingPiece(token);
        const QString stick = f.dir.filePath(QStringLiteral("usb"));
        const QString away = f.dir.filePath(QStringLiteral("away"));
        const QString here = QDir(stick).filePath(QStringLiteral("Отчети"));
        const QString report = QDir(here).filePath(QStringLiteral("отчет.csv"));
        const QString part = QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-part").arg(piece));
        QVERIFY(QDir().mkpath(here));
        QVERIFY(writeWholeFile(report, "earlier"));
        QVERIFY(writeWholeFile(part, "later"));
        const QJsonObject file{{QStringLiteral("target"), report}, {QStringLiteral("part"), part},
                               {QStringLiteral("aside"), QString()}, {QStringLiteral("fresh"), false},
                               {QStringLiteral("identity"), fileIdentity(part)}};
        QVERIFY(writeWholeFile(QDir(here).filePath(QStringLiteral(".orvexa-%1.orx-placing").arg(piece)),
                               QJsonDocument(QJsonObject{{QStringLiteral("company"), path},
                                                         {QStringLiteral("files"), QJsonArray{file}}})
                                   .toJson()));
        QVERIFY(QDir().rename(stick, away));
        const QString runFolder = run == QLatin1String("this")     ? privateTempFolder()
                                  : run == QLatin1String("beside") ? runfiles::runFolderOf(QStringLiteral("Lv5Rn8"))
                                                                   : runfiles::runFolderOf(QStringLiteral("Zz9Zz9"));
        const QString places = QString::fromUtf8(placesText({{here}, {}}));
        const auto record = [&] {
            Database::open(path)->exec(
                QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                {token, runFolder, places});
        };
        if (appears.isEmpty())
            record();
        QVERIFY(writeWholeFile(placingsMark(path), {}));
        const auto backupsNow = [&] {
            QStringList names = QDir(f.registry.backupsFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            names.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".lock")); });
            return names;
        };
        const QStringList backups = backupsNow();
        std::optional<HeldMark> beside;
        if (run == QLatin1String("beside"))
            beside.emplace(f.registry.folder(), QStringLiteral("Lv5Rn8"));
        // This run's placing goes on while the restore runs.
        if (run == QLatin1String("this"))
            placingBegun(token);
        const auto ended = qScopeGuard([&] { placingEnded(token); });

        OpResult r;
        {
            auto db = Database::open(path);
            const QString holder = QStringLiteral("holder");
            {
                QSqlDatabase conn;
                if (busy) {
                    conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
                    conn.setDatabaseName(path);
                    QVERIFY(conn.open());
                    QVERIFY(QSqlQuery(conn).exec(QStringLiteral("BEGIN IMMEDIATE")));
                }
                const PlacingsWait wait(0);
                const StopAfter stop(step.isEmpty() ? QStringLiteral("none") : step);
                if (!appears.isEmpty())
                    companyfiles::stepDone = [&](const char *done) {
                        if (appears == QLatin1String(done))
                            record();
                    };
                try {
                    r = f.registry.restore(std::move(db), User, backup);
                    QVERIFY(step.isEmpty());
                } catch (const Interrupted &) {
                    QVERIFY(!step.isEmpty());
                }
                conn.close();
            }
            if (busy)
                QSqlDatabase::removeDatabase(holder);
        }
        const auto row = [&] {
            return Database::openReadOnly(path)
                ->scalar(QStringLiteral("SELECT run || ' ' || places || ' ' || recorded FROM placed_files WHERE "
                                        "token = ?"),
                         {token})
                .toString();
        };
        const QString named = runFolder + QLatin1Char(' ') + places + QStringLiteral(" 0");
        if (!refusal.isEmpty()) {
            QVERIFY2(r.error.contains(refusal), qPrintable(r.error));
            QCOMPARE(r.error.contains(QDir::toNativeSeparators(here)), !busy);
            QVERIFY(hasPartner(path, QStringLiteral("След")));
            QCOMPARE(row(), named);
            QCOMPARE(backupsNow(), backups);
            return;
        }
        QVERIFY2(r.ok() || !step.isEmpty(), qPrintable(r.error));
        f.registry.recoverInterrupted();
        QCOMPARE(hasPartner(path, QStringLiteral("След")), !restored);
        QCOMPARE(row(), named);
        QVERIFY(QFileInfo::exists(placingsMark(path)));
        // The stick back.
        QVERIFY(QDir().rename(away, stick));
        f.registry.recoverInterrupted();
        QCOMPARE(bytesOf(report), QByteArray("earlier"));
        QCOMPARE(QDir(here).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{QStringLiteral("отчет.csv")});
        QCOMPARE(row(), QString());
        QVERIFY(!QFileInfo::exists(placingsMark(path)));
    }

    void restoredPlacingRows_data()
    {
        QTest::addColumn<QString>("run");    // whose placing the backup caught: "this" or "beside"
        QTest::addColumn<bool>("goesOn");    // the run beside still names it in its folder
        QTest::addColumn<bool>("noteLeft");  // this run's report is new, and its placing's note stayed behind
        QTest::newRow("this run's, placed since") << QStringLiteral("this") << false << false;
        QTest::newRow("this run's new file, its note left") << QStringLiteral("this") << false << true;
        QTest::newRow("a live run beside's, placed since") << QStringLiteral("beside") << false << false;
        QTest::newRow("a live run beside's that goes on") << QStringLiteral("beside") << true << false;
    }

    // A backup taken while „Отчети/отчет.csv“ was being placed holds the placing's unrecorded row; the placing then
    // took its place and the company file deleted its row. Restored, the copy's row is no placing of the company file
    // any more: the restore clears it with the note and parts it names, and never touches the report, whole at its
    // path (a new one too, whose note a removal that failed left behind: taken for a killed run's, it went). The
    // restored books, those of the backup, do not record it. A part a live run beside makes stays.
    void restoredPlacingRows()
    {
        QFETCH(QString, run);
        QFETCH(bool, goesOn);
        QFETCH(bool, noteLeft);
        Folder f;
        QString path;
        QVERIFY(f.registry.create(company(QStringLiteral("Алфа")), 2026, User, &path).ok());
        const QString here = f.dir.filePath(QStringLiteral("Отчети"));
        const QString report = QDir(here).filePath(QStringLiteral("отчет.csv"));
        QVERIFY(QDir().mkpath(here));
        if (!noteLeft)
            QVERIFY(writeWholeFile(report, "earlier"));
        QTemporaryDir besideRun(QDir(QDir::tempPath()).filePath(QStringLiteral("orvexa-XXXXXX")));
        QLockFile besideLock(besideRun.filePath(QStringLiteral(".run.lock")));
        QVERIFY(besideLock.tryLock(0));
        const QString token = QStringLiteral("00112233445566778899aabbccddeeff");
        const QString besidePart = QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Bs1Rn2.orx-part").arg(placingPiece(token)));
        QString backup;
        // The note of this run's placing as it stood when the report took its name.
        QString notePath;
        QByteArray note;
        fileStepDone = [&](const char *step) {
            if (qstrcmp(step, "file placed") != 0)
                return;
            const QStringList notes = QDir(here).entryList({QStringLiteral(".orvexa-*.orx-placing")}, QDir::Files | QDir::Hidden);
            if (notes.size() == 1) {
                notePath = QDir(here).filePath(notes.first());
                note = bytesOf(notePath);
            }
        };
        const auto unhooked = qScopeGuard([] { fileStepDone = nullptr; });
        {
            const auto db = Database::open(path);
            std::optional<RecordedFiles> placing;
            if (run == QLatin1String("this")) {
                placing.emplace(*db);
                QVERIFY(placing->write(report, "later"));
            } else {
                db->exec(QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                         {token, besideRun.path(), QString::fromUtf8(placesText({{here}, {}}))});
                QVERIFY(writeWholeFile(besidePart, "part"));
            }
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files WHERE recorded = 0")).toInt(), 1);
            QVERIFY(f.registry.autoBackup(*db, 10).ok());
            backup = f.registry.backups(path).first().path;
            if (placing) {
                QVERIFY(transactPlacing(*db, *placing, [] { return OpResult{}; }).ok());
                QVERIFY(!note.isEmpty());
                if (noteLeft)
                    QVERIFY(writeWholeFile(notePath, note));
            } else {
                db->exec(QStringLiteral("DELETE FROM placed_files"));
                if (goesOn)
                    QVERIFY(writeWholeFile(besideRun.filePath(QStringLiteral(".placing-") + token), "{}"));
                else
                    QFile::remove(besidePart);
            }
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files")).toInt(), 0);
        }
        const QByteArray placed = run == QLatin1String("this") ? QByteArray("later") : QByteArray("earlier");
        QCOMPARE(bytesOf(report), placed);

        const OpResult first = f.registry.restore(Database::open(path), User, backup);
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(Database::openReadOnly(path)->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files")).toInt(), 0);
        QVERIFY(settlePlacings(path));
        const PlacingsWait wait(0);
        const OpResult second = f.registry.restore(Database::open(path), User, backup);
        QVERIFY2(second.ok(), qPrintable(second.error));
        QVERIFY(settlePlacings(path));
        QStringList left{QStringLiteral("отчет.csv")};
        if (goesOn)
            left.append(QFileInfo(besidePart).fileName());
        QCOMPARE(QDir(here).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        QCOMPARE(bytesOf(report), placed);
    }

    void copyCarriesNoPlacingRows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a data copy") << QStringLiteral("copy");
        QTest::newRow("a copy at a path") << QStringLiteral("backup");
        QTest::newRow("an archive opened as a company") << QStringLiteral("archive");
    }

    // A copy made while a new „Отчети/отчет.csv“ was being placed, whose note a removal that failed left behind
    // after the report took its name: the copy opened as a company „Алфа-копие.orx“ holds no row of the placing, and
    // its opening leaves the report the open company's books record.
    void copyCarriesNoPlacingRows()
    {
        QFETCH(QString, how);
        Folder f;
        QString path;
        QVERIFY(f.registry.create(company(QStringLiteral("Алфа")), 2026, User, &path).ok());
        const QString here = f.dir.filePath(QStringLiteral("Отчети"));
        const QString report = QDir(here).filePath(QStringLiteral("отчет.csv"));
        QVERIFY(QDir().mkpath(here));
        const QString copy = f.file(QStringLiteral("Алфа-копие.orx"));
        const QString password = QStringLiteral("дълга парола");
        QString notePath;
        QByteArray note;
        fileStepDone = [&](const char *step) {
            if (qstrcmp(step, "file placed") != 0)
                return;
            const QStringList notes =
                QDir(here).entryList({QStringLiteral(".orvexa-*.orx-placing")}, QDir::Files | QDir::Hidden);
            if (notes.size() == 1 && note.isEmpty()) {
                notePath = QDir(here).filePath(notes.first());
                note = bytesOf(notePath);
            }
        };
        const auto unhooked = qScopeGuard([] { fileStepDone = nullptr; });
        QString archive;
        {
            const auto db = Database::open(path);
            std::optional<RecordedFiles> placing;
            placing.emplace(*db);
            QVERIFY(placing->write(report, "later"));
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files WHERE recorded = 0")).toInt(), 1);
            const SecurityService security{*db, User};
            if (how == QLatin1String("copy"))
                QVERIFY(security.copyTo(copy).ok());
            else if (how == QLatin1String("backup"))
                QVERIFY(CompanyRegistry::backup(*db, copy).ok());
            else
                QVERIFY(security.sealedBackup(f.dir.path(), password, &archive).ok());
            QVERIFY(transactPlacing(*db, *placing, [] { return OpResult{}; }).ok());
            placing.reset();
            QVERIFY(!note.isEmpty());
            QVERIFY(writeWholeFile(notePath, note));
            if (how == QLatin1String("archive")) {
                const OpResult opened = security.openAsCompany(archive, password, copy);
                QVERIFY2(opened.ok(), qPrintable(opened.error));
            }
        }
        QCOMPARE(Database::openReadOnly(copy)->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files WHERE run IS "
                                                                     "NOT NULL"))
                     .toInt(),
                 0);
        QVERIFY(settlePlacings(copy));
        QCOMPARE(bytesOf(report), QByteArray("later"));
        QVERIFY(QFileInfo::exists(notePath));
    }

    void sideFileStepFails_data()
    {
        QTest::addColumn<bool>("attachedMeanwhile");
        QTest::newRow("placed once it can be") << false;
        QTest::newRow("a file attached after the mark") << true;
    }

    // The step that places the attached files fails: the restore stays marked, and each opening tries it again
    // (the company is not worked on before). A side file written after the mark is never replaced: the contents
    // prepared from the archive join it, and a file attached meanwhile keeps its bytes.
    void sideFileStepFails()
    {
        QFETCH(bool, attachedMeanwhile);
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        SideBlocked blocked(path);
        const OpResult r = f.registry.restore(Database::open(path), User, backup);
        QVERIFY2(r.error.startsWith(QStringLiteral("прикачените файлове на фирмата не могат да бъдат заменени")),
                 qPrintable(r.error));
        QVERIFY(CompanyRegistry::restorePending(path));
        QCOMPARE(CompanyRegistry::finishPendingRestore(path), r.error);
        blocked.lift();
        QMap<QString, QByteArray> expected{{QStringLiteral("фактура.pdf"), Folder::Invoice}};
        if (attachedMeanwhile) {
            // As a program that went on with the company did: the record in the restored file, the content in the
            // side file of before.
            const QByteArray later = QByteArrayLiteral("%PDF-1.4 ново");
            QVERIFY(AttachmentService(*Database::open(path), User).add(QStringLiteral("ново.pdf"), later, {}, 0, 0, {}).ok());
            expected.insert(QStringLiteral("ново.pdf"), later);
            f.registry.recoverInterrupted();
        } else {
            QCOMPARE(CompanyRegistry::finishPendingRestore(path), QString());
            QCOMPARE(AttachmentStore::ofFile(path).keys(), QSet<QString>{AttachmentStore::sha256(Folder::Invoice)});
        }
        QVERIFY(!CompanyRegistry::restorePending(path));
        QCOMPARE(Folder::attached(path), expected);
        QVERIFY(!hasPartner(path, QStringLiteral("След")));
        QCOMPARE(f.entries(), (QStringList{QStringLiteral("alfa.orx"), QStringLiteral("alfa.orx-files")}));
    }

    void copyNamedOldStays_data()
    {
        QTest::addColumn<QString>("company");
        QTest::newRow("company file missing") << QStringLiteral("missing");
        QTest::newRow("company file cut off") << QStringLiteral("cut");
        QTest::newRow("company file whole") << QStringLiteral("whole");
    }

    // The user's own copy "alfa.orx.old" beside the company file, with its log: no mark of the program's tells that
    // it set the copy aside, so the start neither removes it nor puts it in the company file's place, whatever the
    // company file is.
    void copyNamedOldStays()
    {
        QFETCH(QString, company);
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        const QString old = path + QStringLiteral(".old");
        QVERIFY(QFile::rename(path, old));
        QVERIFY(QFile::copy(old, old + QStringLiteral("-wal")));
        if (company == QLatin1String("cut")) {
            QFile cut(path);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(bytesOf(backup).left(4096));
        } else if (company == QLatin1String("whole")) {
            QVERIFY(QFile::copy(backup, path));
        }
        const QByteArray copy = bytesOf(old);
        const QByteArray copyLog = bytesOf(old + QStringLiteral("-wal"));
        const QByteArray file = bytesOf(path);
        const QStringList before = f.entries();
        QCOMPARE(f.registry.recoverInterrupted(), QStringList{});
        QCOMPARE(f.entries(), before);
        QCOMPARE(bytesOf(old), copy);
        QCOMPARE(bytesOf(old + QStringLiteral("-wal")), copyLog);
        QCOMPARE(bytesOf(path), file);
        QCOMPARE(QFileInfo::exists(path), company != QLatin1String("missing"));
    }

    void preparedFilesOfGoneRuns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a creation's") << "beta.orx-new" << false;
        QTest::newRow("a restore's") << "beta.orx-restore" << false;
        QTest::newRow("in capitals") << "BETA.ORX-NEW" << false;
        QTest::newRow("of a run gone") << "beta.orx-restore@Ab3xY9" << false;
        QTest::newRow("attached files of a run gone") << "beta.orx-new@Ab3xY9-files" << false;
        QTest::newRow("another suffix") << "beta.orx-newer" << true;
        QTest::newRow("no company's name") << ".orx-new" << true;
        QTest::newRow("no company file") << "beta.txt-new" << true;
        QTest::newRow("a short tag") << "beta.orx-new@Ab3xY" << true;
    }

    // The start removes the prepared files of a creation or a restore that a run gone left, and only those.
    void preparedFilesOfGoneRuns()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        Folder f;
        QVERIFY(QDir().mkpath(f.registry.folder()));
        QFile file(f.file(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        f.registry.recoverInterrupted();
        QCOMPARE(QFileInfo::exists(f.file(name)), kept);
    }

    // A run beside whose temporary folder this start cannot see (another temporary folder, another user's run,
    // another computer's sharing the folder) is known by its marks in the companies folder and the backups folder:
    // while it holds them, its prepared restore, its backup's part, its placing and its kept names stay as they are;
    // once they are free (its process gone, a reboot), all are cleared as a gone run's, and the marks go.
    void liveRunBesideUnseen()
    {
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        const QString letters = QStringLiteral("Zq7Wm2");
        const QString tag = QLatin1Char('@') + letters;
        QVERIFY(!QFileInfo::exists(runfiles::runFolderOf(letters)));
        const QDir companies(f.registry.folder());
        const QDir backups(f.registry.backupsFolder());
        const QString placed = f.dir.filePath(QStringLiteral("документи"));
        QVERIFY(QDir().mkpath(placed));

        const QString restored = path + QStringLiteral("-restore") + tag;
        const QString ready = companyfiles::restoreMark(path);
        const QString backupPart = backups.filePath(QStringLiteral("copy-1a2b3c%1.orx-part").arg(tag));
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString placingPart =
            QDir(placed).filePath(QStringLiteral("отчет.csv-%1-1%2.orx-part").arg(placingPiece(token), tag));
        const QString kept = companies.filePath(QStringLiteral(".orvexa-") + letters);
        const QString leftover = QDir(placed).filePath(QStringLiteral("отчет-4d5e6f%1.orx-part").arg(tag));
        // Its restore ready to take the company's name, its backup written, a placing named in the company file and
        // its part written, a part named in its kept folder.
        QVERIFY(QFile::copy(backup, restored));
        QVERIFY(writeWholeFile(ready, "none\nnone\n" + tag.toUtf8()));
        QVERIFY(writeWholeFile(backupPart, "копие"));
        // The placing with the record of another company of the folder, which the restore leaves.
        const QString other = f.file(QStringLiteral("beta.orx"));
        QVERIFY(QFile::copy(backup, other));
        Database::open(other)->exec(
            QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
            {token, runfiles::runFolderOf(letters), QString::fromUtf8(placesText({{placed}, {}}))});
        QVERIFY(writeWholeFile(placingsMark(other), {}));
        QVERIFY(writeWholeFile(placingPart, "част"));
        // A placing of a gone run named in the company file itself: the file is not opened to settle it while the
        // live run's restore is to take its name.
        const QString gone = QStringLiteral("fedcba9876543210fedcba9876543210");
        Database::open(path)->exec(
            QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
            {gone, runfiles::runFolderOf(QStringLiteral("Dd4Ee5")), QString::fromUtf8(placesText({{placed}, {}}))});
        QVERIFY(writeWholeFile(placingsMark(path), {}));
        const QByteArray company = bytesOf(path);
        QVERIFY(QDir().mkdir(kept));
        QVERIFY(writeWholeFile(QDir(kept).filePath(QStringLiteral(".leftovers")), (leftover + '\n').toUtf8()));
        QVERIFY(writeWholeFile(leftover, "част"));
        const QStringList left{restored, ready, backupPart, placingPart, leftover};

        // Its marks, each held as the run holds it.
        const QStringList marks{companies.filePath(QStringLiteral(".orvexa%1.lock").arg(tag)),
                                backups.filePath(QStringLiteral(".orvexa%1.lock").arg(tag))};
        QList<int> held;
        for (const QString &mark : marks) {
            const int fd = ::open(QFile::encodeName(mark).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            held << fd;
        }
        f.registry.recoverInterrupted();
        removeStaleRunFiles(f.registry.folder());
        for (const QString &file : left + marks)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QVERIFY(hasPartner(path, QStringLiteral("След")));
        QVERIFY(Database::open(other)->scalar(QStringLiteral("SELECT 1 FROM placed_files WHERE token = ?"), {token}).isValid());
        QCOMPARE(bytesOf(path), company);
        QVERIFY(Database::openReadOnly(path)->scalar(QStringLiteral("SELECT 1 FROM placed_files WHERE token = ?"), {gone}).isValid());
        QVERIFY(QFileInfo::exists(placingsMark(path)));

        // The run gone: the marks stay free, as a kill or a reboot leaves them.
        for (int fd : std::as_const(held))
            ::close(fd);
        f.registry.recoverInterrupted();
        removeStaleRunFiles(f.registry.folder());
        for (const QString &file : left + marks + QStringList{kept})
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        QVERIFY(!hasPartner(path, QStringLiteral("След")));
        QVERIFY(!QFileInfo::exists(placingsMark(path)));
        QVERIFY(!Database::open(other)->scalar(QStringLiteral("SELECT 1 FROM placed_files WHERE token = ?"), {token}).isValid());
    }

    void logsOfNoFile_data()
    {
        QTest::addColumn<QString>("folder"); // "" the companies folder, else its subfolder
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("journal of a copy that is gone") << "backups" << "alfa-20260301-101500.orx-journal" << false;
        QTest::newRow("log of a copy that is gone") << "backups" << "alfa-20260301-101501.orx-wal" << false;
        QTest::newRow("index of a copy that is gone") << "backups" << "alfa-20260301-101502.orx-shm" << false;
        QTest::newRow("journal of a restore's copy") << "" << "alfa.orx-restore-journal" << false;
        QTest::newRow("journal of a company that is gone") << "" << "beta.orx-journal" << false;
        QTest::newRow("journal beside its copy") << "backups" << "%1-journal" << true;
        QTest::newRow("journal beside its company") << "" << "alfa.orx-journal" << true;
    }

    // A kill during a copy or a restore leaves SQLite's logs behind; the start removes those whose file is gone.
    void logsOfNoFile()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, kept);
        Folder f;
        QString backup;
        f.companyWithBackup(&backup);
        const QString log = QDir(QDir(f.registry.folder()).filePath(folder))
                                .filePath(QString(name).replace(QLatin1String("%1"), QFileInfo(backup).fileName()));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, '\0'));
        file.close();
        const QByteArray archive = bytesOf(backup);
        f.registry.recoverInterrupted();
        QCOMPARE(QFileInfo::exists(log), kept);
        QCOMPARE(bytesOf(backup), archive);
        QCOMPARE(f.registry.companies().size(), 1);
    }

    void creationStoppedAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("file created") << QStringLiteral("created");
        QTest::newRow("company filled") << QStringLiteral("filled");
    }

    void creationStoppedAtEachStep()
    {
        QFETCH(QString, step);
        Folder f;
        {
            const StopAfter stop(step);
            bool stopped = false;
            try {
                f.registry.create(company(QStringLiteral("Алфа")), 2026, User);
            } catch (const Interrupted &) {
                stopped = true;
            }
            QVERIFY(stopped);
        }
        // No half company is listed, and a second try takes the company's own name.
        QVERIFY(f.registry.companies().isEmpty());
        QString path;
        QCOMPARE(f.registry.create(company(QStringLiteral("Алфа")), 2026, User, &path).error, QString());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("alfa.orx"));
        f.registry.recoverInterrupted();
        QCOMPARE(f.entries(), QStringList{QStringLiteral("alfa.orx")});
    }

    void creationThroughALinkIsRefused()
    {
        Folder f;
        QVERIFY(QDir().mkpath(f.registry.folder()));
        const QString outside = f.dir.filePath(QStringLiteral("outside.orx"));
        QVERIFY(QFile::link(outside, f.file(QStringLiteral("alfa.orx"))));
        const OpResult r = f.registry.create(company(QStringLiteral("Алфа")), 2026, User);
        QCOMPARE(r.error,
                 QStringLiteral("Името alfa.orx в папката на фирмите е връзка към друг файл. Фирмата не е създадена."));
        QVERIFY(!QFileInfo::exists(outside));
        QVERIFY(f.registry.companies().isEmpty());
    }

    void refusedArchiveStaysAsItWas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("Архивът не съдържа фирма.");
        QTest::newRow("file of another program")
            << QStringLiteral("foreign") << QStringLiteral("Архивът не може да бъде отворен: ");
        QTest::newRow("foreign trigger")
            << QStringLiteral("trigger") << QStringLiteral("Архивът не може да бъде отворен: ");
    }

    void refusedArchiveStaysAsItWas()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        Folder f;
        QString backup;
        const QString path = f.companyWithBackup(&backup);
        const QString archive = QDir(f.registry.backupsFolder()).filePath(QStringLiteral("alfa-20250101-120000.orx"));
        if (kind == QLatin1String("trigger"))
            QVERIFY(QFile::copy(backup, archive));
        {
            const QString name = QStringLiteral("archive-writer");
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            conn.setDatabaseName(archive);
            QVERIFY(conn.open());
            QSqlQuery q(conn);
            if (kind == QLatin1String("foreign"))
                QVERIFY(q.exec(QStringLiteral("CREATE TABLE notes (text TEXT)")));
            if (kind == QLatin1String("trigger"))
                QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON documents BEGIN "
                                              "DELETE FROM audit_log; END")));
            q.finish();
            conn.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("archive-writer"));
        const QByteArray before = bytesOf(archive);

        const OpResult r = f.registry.restore(Database::open(path), User, archive);
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
        QCOMPARE(bytesOf(archive), before);
        QVERIFY(!QFileInfo::exists(archive + QStringLiteral("-wal")));
        QVERIFY(hasPartner(path, QStringLiteral("След")));
        QCOMPARE(f.entries(), (QStringList{QStringLiteral("alfa.orx"), QStringLiteral("alfa.orx-files")}));
    }
};

QTEST_GUILESS_MAIN(TestCompanyFiles)
#include "tst_companyfiles.moc"
