// A backup of the backups folder opened by hand as a company: the rows of placings it kept from while files were
// being placed are the company file's, and its opening never settles them. A company file renamed since is still
// that file, and settles its own.
#include "testsupport.h"

#include "core/tempfiles.h"
#include "core/tempfiles_p.h"
#include "core/wholefile.h"
#include "services/companyregistry.h"
#include "services/support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <optional>

using namespace tuvel;
using tuvel::test::bytesOf;

namespace {

const QString User = QStringLiteral("Иван Петров");

int placingRows(const QString &path)
{
    return Database::openReadOnly(path)
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM placed_files WHERE run IS NOT NULL"))
        .toInt();
}

// A company file in a folder of its own, beside the folder „Отчети“ its files are placed in.
struct Company {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};
    QString path;
    QString here = dir.filePath(QStringLiteral("Отчети"));

    Company()
    {
        CompanyInfo info;
        info.name = QStringLiteral("Алфа");
        info.eik = QStringLiteral("123456786");
        if (!registry.create(info, 2026, User, &path).ok())
            path.clear();
    }
};

} // namespace

class TestBackupPlacings : public QObject {
    Q_OBJECT

private slots:
    void backupOpenedByHand_data()
    {
        QTest::addColumn<bool>("killed"); // the run was killed after the company file recorded the placing
        QTest::newRow("a new report placed since, its note left") << false;
        QTest::newRow("a killed run's report the company file records") << true;
    }

    // A backup taken while „Отчети/отчет.csv“ was being placed keeps the placing's unrecorded row. The placing then
    // took its place: in this run, a new report whose note a removal that failed left behind; or in a run killed
    // once the company file had recorded it, the earlier report still under its second name. Opened by hand, the
    // backup drops the row and the report keeps the bytes the company file records; a note the company file still
    // names stays for its own settling, which then keeps the report and removes the earlier one.
    void backupOpenedByHand()
    {
        QFETCH(bool, killed);
        const Company c;
        QVERIFY(!c.path.isEmpty() && QDir().mkpath(c.here));
        const CompanyRegistry &registry = c.registry;
        const QString &path = c.path;
        const QString &here = c.here;
        const QString report = QDir(here).filePath(QStringLiteral("отчет.csv"));
        QString backup;
        QString notePath;
        QByteArray note;
        fileStepDone = [&](const char *step) {
            const QStringList notes =
                QDir(here).entryList({QStringLiteral(".orvexa-*.orx-placing")}, QDir::Files | QDir::Hidden);
            if (qstrcmp(step, "file placed") == 0 && notes.size() == 1) {
                notePath = QDir(here).filePath(notes.first());
                note = bytesOf(notePath);
            }
        };
        const auto unhooked = qScopeGuard([] { fileStepDone = nullptr; });
        if (!killed) {
            const auto db = Database::open(path);
            RecordedFiles placing(*db);
            QVERIFY(placing.write(report, "later"));
            QVERIFY(registry.autoBackup(*db, 10).ok());
            backup = registry.backups(path).first().path;
            QVERIFY(transactPlacing(*db, placing, [] { return OpResult{}; }).ok());
            QVERIFY(!note.isEmpty());
            QVERIFY(writeWholeFile(notePath, note));
        } else {
            const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
            const QString piece = placingPiece(token);
            const QString aside = QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-old").arg(piece));
            QVERIFY(writeWholeFile(aside, "earlier"));
            QVERIFY(writeWholeFile(report, "later"));
            const QJsonObject file{
                {QStringLiteral("target"), report},
                {QStringLiteral("part"), QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-part").arg(piece))},
                {QStringLiteral("aside"), aside},
                {QStringLiteral("fresh"), false},
                {QStringLiteral("identity"), fileIdentity(report)}};
            notePath = QDir(here).filePath(QStringLiteral(".orvexa-%1.orx-placing").arg(piece));
            QVERIFY(writeWholeFile(notePath, QJsonDocument(QJsonObject{{QStringLiteral("company"), path},
                                                                       {QStringLiteral("files"), QJsonArray{file}}})
                                                 .toJson()));
            const auto db = Database::open(path);
            db->exec(QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
                     {token, runfiles::runFolderOf(QStringLiteral("Zz9Zz9")), QString::fromUtf8(placesText({{here}, {}}))});
            QVERIFY(registry.autoBackup(*db, 10).ok());
            backup = registry.backups(path).first().path;
            db->exec(QStringLiteral("UPDATE placed_files SET recorded = 1"));
        }
        QCOMPARE(placingRows(backup), 1);

        QVERIFY(settlePlacings(*Database::open(backup)));
        QCOMPARE(bytesOf(report), QByteArray("later"));
        QCOMPARE(placingRows(backup), 0);
        QCOMPARE(placingRows(path), killed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(notePath), killed);

        QVERIFY(settlePlacings(*Database::open(path)));
        QCOMPARE(bytesOf(report), QByteArray("later"));
        QCOMPARE(placingRows(path), 0);
        QCOMPARE(QDir(here).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{QStringLiteral("отчет.csv")});
    }

    // A run killed before the company file recorded „Отчети/отчет.csv“ left the earlier report under its second name.
    // The user then renamed the company file and put a copy of it at its old name: the renamed file is still the one
    // whose run placed the report, so its opening gives the earlier report its name back; the copy, opened next, finds
    // the placing settled.
    void renamedCompanyFile()
    {
        const Company c;
        QVERIFY(!c.path.isEmpty() && QDir().mkpath(c.here));
        const QString &path = c.path;
        const QString &here = c.here;
        const QString report = QDir(here).filePath(QStringLiteral("отчет.csv"));
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString piece = placingPiece(token);
        const QString aside = QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-old").arg(piece));
        QVERIFY(writeWholeFile(aside, "earlier"));
        QVERIFY(writeWholeFile(report, "later"));
        const PlacedFile file{report, QDir(here).filePath(QStringLiteral("отчет.csv-%1-1@Zz9Zz9.orx-part").arg(piece)),
                              aside, false, fileIdentity(report)};
        QVERIFY(holdPlacing(token, path, {file}));
        Database::open(path)->exec(
            QStringLiteral("INSERT INTO placed_files (token, run, places, recorded) VALUES (?, ?, ?, 0)"),
            {token, runfiles::runFolderOf(QStringLiteral("Zz9Zz9")), QString::fromUtf8(placesText({{here}, {}}))});
        const QString renamed = QFileInfo(path).dir().filePath(QStringLiteral("Алфа-срив.orx"));
        QVERIFY(QFile::rename(path, renamed));
        QVERIFY(QFile::copy(renamed, path));
        QCOMPARE(placingRows(path), 1);

        QVERIFY(settlePlacings(*Database::open(renamed)));
        QCOMPARE(bytesOf(report), QByteArray("earlier"));
        QCOMPARE(placingRows(renamed), 0);
        QCOMPARE(QDir(here).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{QStringLiteral("отчет.csv")});

        QVERIFY(settlePlacings(*Database::open(path)));
        QCOMPARE(bytesOf(report), QByteArray("earlier"));
        QCOMPARE(placingRows(path), 0);
        QCOMPARE(QDir(here).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{QStringLiteral("отчет.csv")});
    }
};

QTEST_GUILESS_MAIN(TestBackupPlacings)
#include "tst_backupplacings.moc"
