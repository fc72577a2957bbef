// A sealed backup and a scheduled backup killed at each of their steps: after the next start no plain copy of the
// company stays in the temporary folder, no part file in the folder of the archive, and no backup stands without the
// copy of its attached files. A sealed archive opened as a company file, killed the same way, leaves the new file
// with its attached files and its record, or none of them, and never with a person the company erased after the
// archive. Either holds also when a reboot empties the temporary
// folder before the next start. The test runs itself as the program that is killed.

#include "testsupport.h"

#include "app/startup.h"
#include "core/access.h"
#include "core/tempfiles.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/company.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"
#include "services/gdpr.h"
#include "services/security.h"

#include <QDirIterator>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Password = QStringLiteral("дълга парола 1");
const QByteArray Invoice = QByteArrayLiteral("%PDF-1.4 фактура за архива");
const QString Opened = QStringLiteral("отворен архив.orx");
const QString OpenedRecord = QStringLiteral("Отворен шифрован архив като фирмен файл: отворен архив.orx");

// The child: the backup of the kind over the company, killed at the step; 3 when it never came there. For "opened"
// the folder is the archive, opened beside the company as Opened.
int runKilled(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString kind = QString::fromUtf8(argv[2]);
    // "step", or "step#n" for its n-th time.
    const QByteArray step = QByteArray(argv[3]).split('#').first();
    int left = QByteArray(argv[3]).contains('#') ? QByteArray(argv[3]).split('#').last().toInt() : 1;
    const QString company = QString::fromUtf8(argv[4]);
    const QString folder = QString::fromUtf8(argv[5]);
    // "restore held": the run stays alive there, stopped, once it said so.
    const bool held = kind.endsWith(QLatin1String(" held"));
    const auto stop = [&](const char *done) {
        if (step != done || --left != 0)
            return;
        if (held) {
            std::fputs("held\n", stdout);
            std::fflush(stdout);
            ::raise(SIGSTOP);
        } else {
            ::kill(::getpid(), SIGKILL);
        }
    };
    companyfiles::stepDone = stop;
    fileStepDone = stop;
    if (kind.startsWith(QLatin1String("restore")))
        return CompanyRegistry(QFileInfo(company).absolutePath()).prepareRestore(company, access::System, folder).ok()
                   ? 0
                   : 3;
    const auto db = Database::open(company);
    const SecurityService security(*db, access::System);
    const OpResult r = kind == QLatin1String("sealed") ? security.sealedBackup(folder, Password)
                       : kind == QLatin1String("opened")
                           ? security.openAsCompany(folder, Password, QFileInfo(company).dir().filePath(Opened))
                           : CompanyRegistry(folder).autoBackup(*db, 2);
    return step.isEmpty() && r.ok() ? 0 : 3;
}

// Every file under the folder, by its path relative to it; `prefix`: only those under its folders of that name.
QStringList filesUnder(const QString &folder, const QString &prefix = {})
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        if (file.startsWith(prefix))
            out << file;
    }
    out.sort();
    return out;
}

// The folders of the runs in the temporary folder.
const QString RunFolders = QStringLiteral("orvexa-");

// The temporary folder of this test and of the runs it kills, made before this run's own folder so that it goes
// after it.
const QString &temporaryFolder()
{
    static QTemporaryDir root;
    static const QString folder = root.filePath(QStringLiteral("tmp"));
    return folder;
}

} // namespace

class TestBackupKills : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedBackup_data();
    void killedBackup();
    void killedRestoreCopy_data();
    void killedRestoreCopy();

private:
    QString temp_ = temporaryFolder();
};

void TestBackupKills::initTestCase()
{
    QVERIFY(QDir().mkpath(temp_));
    qputenv("TMPDIR", QFile::encodeName(temp_));
}

void TestBackupKills::killedBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("made"); // a whole backup stands after the start
    QTest::addColumn<bool>("rebooted"); // the temporary folder is emptied before the start
    // The side file named before the archive, and the record's commit that names them both.
    for (const char *step : {"plain copy written", "plain files copied", "copy sealed", "files sealed", "file placed",
                             "commit"})
        QTest::addRow("sealed, %s", step) << "sealed" << step << false << false;
    QTest::newRow("sealed, to its end") << "sealed" << "" << true << false;
    for (const char *step : {"backup written", "backup files copied", "backup files named"})
        QTest::addRow("scheduled, %s", step) << "timed" << step << false << false;
    QTest::newRow("scheduled, an old one half removed") << "timed" << "old backup removed" << true << false;
    QTest::newRow("scheduled, to its end") << "timed" << "" << true << false;
    for (const char *step : {"leftover made", "archive opened", "erasures carried", "file placed", "commit"})
        QTest::addRow("opened, %s", step) << "opened" << step << false << false;
    QTest::newRow("opened, its record committed") << "opened" << "committed" << true << false;
    QTest::newRow("opened, to its end") << "opened" << "" << true << false;
    // A reboot after the kill: the archive's part whole in the chosen folder, the side file placed before the
    // archive, the record committed; the opened archive's parts beside the target, one file placed, the record.
    for (const char *step : {"part written", "part written#2", "file placed", "committed"})
        QTest::addRow("sealed, %s, rebooted", step) << "sealed" << step << (QByteArrayView(step) == "committed") << true;
    for (const char *step : {"archive opened", "file placed", "committed"})
        QTest::addRow("opened, %s, rebooted", step) << "opened" << step << (QByteArrayView(step) == "committed") << true;
}

void TestBackupKills::killedBackup()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(bool, made);
    QFETCH(bool, rebooted);
    const bool sealed = kind == QLatin1String("sealed");
    const bool opened = kind == QLatin1String("opened");
    TempCompany c;
    c.db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')"));
    QVERIFY(AttachmentService(*c.db, access::System).add(QStringLiteral("фактура.pdf"), Invoice, {}, 0, 0, {}).ok());
    // Two scheduled backups of earlier days: a third one pushes the older out.
    const CompanyRegistry registry(c.dir.path());
    QDir().mkpath(registry.backupsFolder());
    for (const char *stamp : {"20200101-080000", "20200102-080000"}) {
        const QString earlier = QDir(registry.backupsFolder()).filePath(QStringLiteral("company-%1.orx").arg(stamp));
        QVERIFY(CompanyRegistry::backup(*c.db, earlier).ok());
        QVERIFY(AttachmentStore(*c.db).copyTo(AttachmentStore::pathFor(earlier)));
    }
    const QString chosen = c.dir.filePath(QStringLiteral("избрана папка"));
    QVERIFY(QDir().mkpath(chosen));
    QString archive;
    if (opened) {
        // A partner in the archive, erased in the company after it.
        c.db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (7, 'Иван Петров Иванов', "
                                  "'8001011234')"));
        const GdprService gdpr{*c.db, access::System};
        QVERIFY(gdpr.setKeepYears(1).ok());
        QVERIFY(SecurityService(*c.db, access::System).sealedBackup(chosen, Password, &archive).ok());
        QVERIFY(gdpr.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1)).ok());
    }
    c.db.reset();
    QVERIFY(!privateTempFolder().isEmpty());
    const QStringList ownTemp = filesUnder(temp_, RunFolders);

    QProcess run;
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--killed-at"), kind, step, c.path(), opened ? archive : sealed ? chosen : c.dir.path()});
    QVERIFY(run.waitForFinished(120000));
    if (step.isEmpty()) {
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
    } else {
        QVERIFY2(run.exitStatus() == QProcess::CrashExit, qPrintable(run.readAllStandardError()));
    }
    // What the kill left: the plain copy in the run's temporary folder.
    if (step == QLatin1String("plain copy written") || step == QLatin1String("plain files copied"))
        QVERIFY(filesUnder(temp_, RunFolders).filter(QStringLiteral("copy.orx")).size() > 0);
    // A reboot empties the temporary folder of every run's folder but this one's.
    if (rebooted) {
        for (const QFileInfo &folder : QDir(temp_).entryInfoList({RunFolders + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
            if (folder.absoluteFilePath() != QFileInfo(privateTempFolder()).absoluteFilePath())
                QDir(folder.absoluteFilePath()).removeRecursively();
        }
    }

    // The next start.
    clearInterruptedRuns(c.dir.path());

    // No plain copy stays, nor any other file of the killed run in the temporary folder, nor the mark beside the
    // company file that it names a placing.
    QCOMPARE(filesUnder(temp_, RunFolders), ownTemp);
    QVERIFY(!QFileInfo::exists(placingsMark(c.path())));
    const QStringList parts = QStringList(filesUnder(chosen) + filesUnder(registry.backupsFolder()))
                                  .filter(QRegularExpression(QStringLiteral("\\.orx-(part|old|placing)")));
    QCOMPARE(parts, QStringList());
    if (opened) {
        // The company's folder holds the opened file and its attached files with the record, or none of them.
        const QStringList expected = made ? QStringList{Opened, Opened + QStringLiteral("-files")} : QStringList();
        QCOMPARE(QDir(c.dir.path()).entryList({QStringLiteral("отворен*")}, QDir::Files | QDir::Hidden), expected);
        QCOMPARE(QDir(c.dir.path()).entryList({QStringLiteral("*.orx-*")}, QDir::Files | QDir::Hidden)
                     .filter(QRegularExpression(QStringLiteral("\\.orx-(part|old|placing)"))),
                 QStringList());
        const auto db = Database::open(c.path());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM audit_log WHERE action = ?"), {OpenedRecord}).toInt(),
                 made ? 1 : 0);
        if (made) {
            QCOMPARE(AttachmentStore::ofFile(c.dir.filePath(Opened)).get(AttachmentStore::sha256(Invoice)).value_or(QByteArray()),
                     Invoice);
            QCOMPARE(Database::open(c.dir.filePath(Opened))
                         ->scalar(QStringLiteral("SELECT name || '|' || anonymised FROM partners WHERE id = 7"))
                         .toString(),
                     QStringLiteral("Заличено лице П7|1"));
        }
        return;
    }
    if (sealed) {
        const QStringList archives = QDir(chosen).entryList({QStringLiteral("*.orx-enc")}, QDir::Files);
        QCOMPARE(QDir(chosen).entryList(QDir::Files).size(), made ? 2 : 0);
        QCOMPARE(archives.size(), made ? 1 : 0);
        if (made) {
            // A whole archive, with its attached files.
            const QString opened = c.dir.filePath(QStringLiteral("отворен.orx"));
            QCOMPARE(SecurityService::openBackup(QDir(chosen).filePath(archives.first()), Password, opened).error,
                     QString());
            QCOMPARE(AttachmentStore::ofFile(opened).get(AttachmentStore::sha256(Invoice)).value_or(QByteArray()), Invoice);
        }
        return;
    }
    // Every backup kept has its attached files beside it, and nothing else is there but this run's mark.
    const QList<BackupEntry> kept = registry.backups(c.path());
    QCOMPARE(kept.size(), 2);
    QStringList expected;
    for (const BackupEntry &backup : kept) {
        QVERIFY2(backup.withFiles, qPrintable(backup.path));
        QCOMPARE(CompanyRegistry::verifyBackupFiles(backup.path), QString());
        expected << QFileInfo(backup.path).fileName() << QFileInfo(AttachmentStore::pathFor(backup.path)).fileName();
    }
    expected.sort();
    QStringList there = QDir(registry.backupsFolder()).entryList(QDir::Files | QDir::Hidden);
    there.removeAll(QStringLiteral(".orvexa%1.lock").arg(runTag()));
    QCOMPARE(there, expected);
    // A new backup stands only when it was made whole: the older of the earlier two went for it.
    QCOMPARE(kept.last().created.date() == QDate(2020, 1, 1), !made);
}

void TestBackupKills::killedRestoreCopy_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("live"); // the run lives on, stopped, while the start runs beside it
    for (const bool live : {false, true}) {
        QTest::addRow("company file%s", live ? ", live" : "") << "copy part made" << live;
        QTest::addRow("attached files%s", live ? ", live" : "") << "copy part made#2" << live;
    }
}

// A restore's copies of the archive and of its attached files are made in parts named as the run's: a kill leaves
// nothing there that the next start does not remove, and a start beside the live run leaves its part.
void TestBackupKills::killedRestoreCopy()
{
    QFETCH(QString, step);
    QFETCH(bool, live);
    TempCompany c;
    c.db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')"));
    QVERIFY(AttachmentService(*c.db, access::System).add(QStringLiteral("фактура.pdf"), Invoice, {}, 0, 0, {}).ok());
    const CompanyRegistry registry(c.dir.path());
    QDir().mkpath(registry.backupsFolder());
    const QString backup = QDir(registry.backupsFolder()).filePath(QStringLiteral("company-20260310-080000.orx"));
    QVERIFY(CompanyRegistry::backup(*c.db, backup).ok());
    QVERIFY(AttachmentStore(*c.db).copyTo(AttachmentStore::pathFor(backup)));
    c.db.reset();
    const QByteArray company = bytesOf(c.path());
    const QStringList before = QDir(c.dir.path()).entryList(QDir::Files);

    QProcess run;
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--killed-at"), live ? QStringLiteral("restore held") : QStringLiteral("restore"), step,
               c.path(), backup});
    const auto parts = [&] {
        return QDir(c.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".orx-part"));
    };
    if (live) {
        QVERIFY2(run.waitForReadyRead(120000), qPrintable(run.readAllStandardError()));
        QCOMPARE(run.readAllStandardOutput(), QByteArrayLiteral("held\n"));
        const QStringList held = parts();
        QCOMPARE(held.size(), 1);
        clearInterruptedRuns(c.dir.path());
        QCOMPARE(parts(), held);
        run.kill();
    }
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    QVERIFY(live || !parts().isEmpty());

    // The next start: the company as it was, and nothing of the restore beside it.
    clearInterruptedRuns(c.dir.path());
    QCOMPARE(QDir(c.dir.path()).entryList(QDir::Files), before);
    QCOMPARE(bytesOf(c.path()), company);
}

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--killed-at") == 0)
        return runKilled(argc, argv);
    temporaryFolder();
    QCoreApplication app(argc, argv);
    TestBackupKills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backupkills.moc"
