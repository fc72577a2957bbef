// A second start of the program beside a live run, at the file steps of the live run's restore, timed backup, sealed
// backup and opening of a sealed archive as a company, the second start opening the same company: the live run ends
// as it would alone, told truly, the company whole with its attached files, and nothing of it is left behind. The test
// is the live run; the second start is a program of its own, run to its end before the live run goes on.

#include "testsupport.h"

#include "app/appcontroller.h"
#include "app/startup.h"
#include "core/access.h"
#include "core/tempfiles.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/company.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"
#include "services/security.h"

#include <QDirIterator>
#include <QProcess>

#include <cstring>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Password = QStringLiteral("дълга парола 1");
const QString Opened = QStringLiteral("отворен архив.orx");
const QString Archived = QStringLiteral("Архивна ООД");

// The second start: what the program's start does in the companies folder, then the company opened there.
int startBeside(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    clearInterruptedRuns(QString::fromUtf8(argv[2]));
    AppController::openCompanyFile(QString::fromUtf8(argv[3]), false, Database::DamageCheck::Later);
    return 0;
}

// The attached files' contents, each one's own.
QList<QByteArray> contents()
{
    QList<QByteArray> out;
    for (int i = 1; i <= 4; ++i)
        out << QStringLiteral("%PDF-1.4 фактура %1").arg(i).toUtf8();
    return out;
}

// Every file of the company's folder and of the backups folder that the program makes only for a while.
QStringList partsIn(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    static const QRegularExpression passing(QStringLiteral("\\.orx-(part|old|placing|restore|new)|\\.orvexa-"));
    while (it.hasNext()) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        if (passing.match(file).hasMatch())
            out << file;
    }
    return out;
}

// Whether the company file is whole and holds every attached file with its content.
QString wholeWithFiles(const QString &path)
{
    const auto db = Database::open(path);
    if (db->scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
        return QStringLiteral("not whole");
    const AttachmentStore store = AttachmentStore::ofFile(path);
    for (const QByteArray &bytes : contents()) {
        if (store.get(AttachmentStore::sha256(bytes)).value_or(QByteArray()) != bytes)
            return QStringLiteral("without ") + QString::fromUtf8(bytes);
    }
    return {};
}

} // namespace

class TestBesideStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void liveRunStopped_data();
    void liveRunStopped();
};

void TestBesideStart::initTestCase()
{
    QVERIFY(QDir().mkpath(runsTemporaryFolder()));
    qputenv("TMPDIR", QFile::encodeName(runsTemporaryFolder()));
    QVERIFY(!privateTempFolder().isEmpty());
}

void TestBesideStart::liveRunStopped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    // The restore's prepared copy checked, its attached files prepared beside it, the current state's backup with its
    // attached files named before it, the company closed before the prepared files are marked to take its names, and
    // marked.
    for (const char *step : {"checked", "files prepared", "backup files named", "closed", "marked"})
        QTest::addRow("restore, %s", step) << "restore" << step;
    // The timed backup's copy and its attached files beside it in the backups folder, the attached files named
    // before it.
    for (const char *step : {"backup files copied", "backup files named"})
        QTest::addRow("timed backup, %s", step) << "timed" << step;
    // The sealed archive's part written into the companies folder; the opened archive's parts beside the company.
    QTest::newRow("sealed backup, its part written") << "sealed" << "part written";
    QTest::newRow("opened archive, its parts") << "opened" << "archive opened";
}

void TestBesideStart::liveRunStopped()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    TempCompany c;
    const QString folder = c.dir.path();
    const CompanyRegistry registry(folder);
    c.db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, ?)"), {Archived});
    for (const QByteArray &bytes : contents())
        QVERIFY(AttachmentService(*c.db, access::System)
                    .add(QStringLiteral("фактура %1.pdf").arg(contents().indexOf(bytes) + 1), bytes, {}, 0, 0, {})
                    .ok());
    // An archive of the company as it is now, and the company changed since.
    QDir().mkpath(registry.backupsFolder());
    const QString archive = QDir(registry.backupsFolder()).filePath(QStringLiteral("company-20200101-080000.orx"));
    QVERIFY(CompanyRegistry::backup(*c.db, archive).ok());
    QVERIFY(AttachmentStore(*c.db).copyTo(AttachmentStore::pathFor(archive)));
    QString sealed;
    if (kind == QLatin1String("opened"))
        QVERIFY(SecurityService(*c.db, access::System).sealedBackup(registry.backupsFolder(), Password, &sealed).ok());
    c.db->exec(QStringLiteral("UPDATE company SET name = 'Променена ООД' WHERE id = 1"));

    // At the step a second start, run to its end.
    bool started = false;
    const auto beside = [&](const char *done) {
        if (started || step != QLatin1String(done))
            return;
        started = true;
        QProcess start;
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-beside"), folder, c.path()});
        if (!start.waitForFinished(120000) || start.exitCode() != 0)
            qWarning("The start beside did not end: %s", start.readAllStandardError().constData());
    };
    companyfiles::stepDone = beside;
    fileStepDone = beside;
    OpResult done;
    if (kind == QLatin1String("restore"))
        done = registry.restore(std::move(c.db), access::System, archive);
    else if (kind == QLatin1String("timed"))
        done = registry.autoBackup(*c.db, 5);
    else if (kind == QLatin1String("sealed"))
        done = SecurityService(*c.db, access::System).sealedBackup(folder, Password, &sealed);
    else
        done = SecurityService(*c.db, access::System).openAsCompany(sealed, Password, QDir(folder).filePath(Opened));
    companyfiles::stepDone = nullptr;
    fileStepDone = nullptr;
    c.db.reset();
    QVERIFY(started);
    QVERIFY2(done.ok(), qPrintable(done.error));

    // As alone: the restored company, the backup with its attached files, the archive that opens, the opened company.
    if (kind == QLatin1String("restore")) {
        QCOMPARE(CompanyService(*Database::open(c.path())).info().name, Archived);
        QCOMPARE(wholeWithFiles(c.path()), QString());
    } else if (kind == QLatin1String("timed")) {
        const QList<BackupEntry> backups = registry.backups(c.path());
        QCOMPARE(backups.size(), 2);
        QVERIFY(backups.first().withFiles);
        QCOMPARE(CompanyRegistry::verifyBackupFiles(backups.first().path), QString());
        QCOMPARE(wholeWithFiles(backups.first().path), QString());
    } else if (kind == QLatin1String("sealed")) {
        const QString opened = QDir(registry.backupsFolder()).filePath(QStringLiteral("отворен.orx"));
        QCOMPARE(SecurityService::openBackup(sealed, Password, opened).error, QString());
        QCOMPARE(wholeWithFiles(opened), QString());
    } else {
        QCOMPARE(wholeWithFiles(QDir(folder).filePath(Opened)), QString());
    }
    if (kind != QLatin1String("opened"))
        QCOMPARE(wholeWithFiles(c.path()), QString());
    // The next start finds nothing to take away.
    clearInterruptedRuns(folder);
    QCOMPARE(partsIn(folder), QStringList());
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--start-beside") == 0)
        return startBeside(argc, argv);
    runsTemporaryFolder();
    QCoreApplication app(argc, argv);
    TestBesideStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_besidestart.moc"
