// The controller's scan of the watched folder: beside the window, with its line in the status bar, its outcome and
// every reason a file stays shown when it ends.

#include "appfixture.h"

#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"

#include <QScopeGuard>

#include <future>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A file of the folder, finished an hour ago.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

// What the scan `start` began took, once it ended; −1 when none began or it did not end.
int tookBy(QSignalSpy &scanned, const std::function<bool()> &start)
{
    scanned.clear();
    if (!start() || !scanned.wait(30000))
        return -1;
    return scanned.first().first().toInt();
}

// A company open with a watched folder holding one file, finished an hour ago, and the controller's clock at `now`,
// which starts at `t`; `ready` when all of it went through.
struct WatchedFile : Opened {
    QTemporaryDir folder;
    QString path;
    const QDateTime t = QDateTime::currentDateTime();
    QDateTime now = t;
    QSignalSpy scanned{&app, &AppController::folderScanned};
    bool ready = false;

    WatchedFile(const QString &name, const QByteArray &bytes)
    {
        path = folder.filePath(name);
        writeFile(path, bytes);
        ready = AttachmentService(*db, access::System).setWatchFolder(folder.path()).ok() && open();
        app.timeNow = [this] { return now; };
    }

    int took(const std::function<bool()> &start) { return tookBy(scanned, start); }
};

} // namespace

class TestAppFolderScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ownSettings(settings_); }
    void scansBesideTheWindow();
    void restoreBesideTheScan();
    void fileThatCannotMoveToldOnce();
    void lookTakesTheTimeItFires();
    void lookWaitsForARestore();
    void jobLinesTakeTurns();
    void changingFileWaitsForTheTimer();

private:
    QTemporaryDir settings_;
};

// The first look at the folder names the link and takes nothing, and sets the next look five seconds on. While that
// look reads the file, held there, the interface thread turns its events and a second scan is not started; the
// status bar has the scan's line. Its end shows what was taken; each reason is given once.
void TestAppFolderScan::scansBesideTheWindow()
{
    Opened o;
    QTemporaryDir watched;
    QTemporaryDir outside;
    QVERIFY(AttachmentService(*o.db, access::System).setWatchFolder(watched.path()).ok());
    writeFile(watched.filePath(QStringLiteral("план.pdf")), "%PDF-1.4 plan");
    writeFile(outside.filePath(QStringLiteral("secret")), "secret");
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret")), watched.filePath(QStringLiteral("връзка"))));
    QVERIFY(o.open());
    QSignalSpy scanned(&o.app, &AppController::folderScanned);
    QSignalSpy notices(&o.app, &AppController::noticeRequested);
    const QDateTime look = QDateTime::currentDateTime();
    QVERIFY(o.app.scanWatchedFolder(access::System, look));
    QVERIFY(scanned.wait(30000));
    QCOMPARE(scanned.first().first().toInt(), 0);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Не са взети: „връзка“ е връзка към друго място и остава в папката."));
    QCOMPARE(o.app.folderLookDue(), look.addSecs(5));
    scanned.clear();

    std::promise<QThread *> reading;
    std::promise<void> release;
    std::shared_future<void> goOn = release.get_future().share();
    attachmentsteps::stepDone = [&](const char *step) {
        if (QByteArray(step) == "read") {
            reading.set_value(QThread::currentThread());
            goOn.wait();
        }
    };
    o.app.timeNow = [look] { return look.addSecs(5); };
    QVERIFY(o.app.lookAgainAtWatchedFolder());
    QVERIFY(!o.app.folderLookDue().isValid());
    std::future<QThread *> reader = reading.get_future();
    // The interface thread turns its events while the file is being read.
    bool turned = false;
    QTimer::singleShot(0, &o.app, [&] { turned = true; });
    QDeadlineTimer limit(30000);
    while ((!turned || reader.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
           && scanned.isEmpty() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY(turned);
    QVERIFY2(scanned.isEmpty(), qPrintable(o.lastToast()));
    QVERIFY(reader.get() != QThread::currentThread());
    QCOMPARE(o.app.jobText(), QStringLiteral("Проверка на наблюдаваната папка…"));
    QVERIFY(!o.app.scanWatchedFolder(access::System));
    QVERIFY(scanned.isEmpty());
    release.set_value();
    QVERIFY(scanned.wait(30000));
    attachmentsteps::stepDone = nullptr;

    QCOMPARE(scanned.last().first().toInt(), 1);
    QCOMPARE(o.app.jobText(), QString());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(o.lastToast(), QStringLiteral("Във „Входящи“ влязоха 1 файл от наблюдаваната папка."));
    QCOMPARE(AttachmentService(*o.app.database(), access::System).list(QStringLiteral("inbox"), 0).size(), 1);
    QVERIFY(!o.app.folderLookDue().isValid());

    // The next scan names the link no more.
    QVERIFY(o.app.scanWatchedFolder(access::System, look.addSecs(10)));
    QVERIFY(scanned.wait(30000));

    QCOMPARE(scanned.last().first().toInt(), 0);
    QCOMPARE(notices.size(), 1);
}

// A file taken that cannot move to „Обработени“ is told with the reason by the scan that takes it, and by no later
// one while it stays the same.
void TestAppFolderScan::fileThatCannotMoveToldOnce()
{
    Opened o;
    QTemporaryDir watched;
    QVERIFY(AttachmentService(*o.db, access::System).setWatchFolder(watched.path()).ok());
    writeFile(watched.filePath(QStringLiteral("Обработени")), {});
    writeFile(watched.filePath(QStringLiteral("scan001.pdf")), "%PDF-1.4 scan");
    QVERIFY(o.open());
    QSignalSpy scanned(&o.app, &AppController::folderScanned);
    QSignalSpy notices(&o.app, &AppController::noticeRequested);
    // The first look takes nothing; the second takes the file; the third tells nothing.
    const QDateTime look = QDateTime::currentDateTime();
    for (int n = 0; n < 3; ++n) {
        QVERIFY(o.app.scanWatchedFolder(access::System, look.addSecs(5 * n)));
        QVERIFY(scanned.wait(30000));
    }
    QCOMPARE(scanned.at(1).first().toInt(), 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Във „Входящи“ влязоха 1 файл от наблюдаваната папка. „scan001.pdf“ е във „Входящи“, но не "
                            "може да бъде преместен в „Обработени“: вече има файл с това име."));
    QVERIFY(QFileInfo::exists(watched.filePath(QStringLiteral("scan001.pdf"))));
}

// A restore asked for while the scan holds its connection to the file is refused naming the scan, and changes
// nothing; once the scan is over the restore goes through.
void TestAppFolderScan::restoreBesideTheScan()
{
    Opened o;
    QTemporaryDir watched;
    QVERIFY(AttachmentService(*o.db, access::System).setWatchFolder(watched.path()).ok());
    writeFile(watched.filePath(QStringLiteral("план.pdf")), "%PDF-1.4 plan");
    QVERIFY(o.open());
    const QString backup = o.backupAt(QDateTime::currentDateTime().addSecs(-60));
    QVERIFY(!backup.isEmpty());
    o.document(QStringLiteral("2026-03-10"), 500, true);
    o.db.reset();
    QSignalSpy scanned(&o.app, &AppController::folderScanned);
    const QDateTime look = QDateTime::currentDateTime();
    QVERIFY(o.app.scanWatchedFolder(access::System, look));
    QVERIFY(scanned.wait(30000));

    std::promise<void> reading;
    std::promise<void> release;
    std::shared_future<void> goOn = release.get_future().share();
    attachmentsteps::stepDone = [&](const char *step) {
        if (QByteArray(step) == "read") {
            reading.set_value();
            goOn.wait();
        }
    };
    QVERIFY(o.app.scanWatchedFolder(access::System, look.addSecs(5)));
    std::future<void> read = reading.get_future();

    QDeadlineTimer limit(30000);
    while (read.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 documents = o.rowsOf(QStringLiteral("documents"));
    QVERIFY(!o.app.restoreBackup(backup));
    QCOMPARE(o.lastToast(),
             QStringLiteral("! Наблюдаваната папка още се проверява. Опитайте отново, когато проверката приключи."));
    QVERIFY(!o.app.restoring());
    release.set_value();
    QVERIFY(scanned.wait(30000));
    attachmentsteps::stepDone = nullptr;
    QCOMPARE(o.rowsOf(QStringLiteral("documents")), documents);

    QVERIFY(o.restored(backup));
    QCOMPARE(o.rowsOf(QStringLiteral("documents")), documents - 1);
}

// The look again is given the time it fires at, not the time it was due: a scan that ended late, its file changed
// meanwhile, takes it only five seconds after that look saw it so. A scan of the hand or the housekeeping between
// leaves it waiting. Another work's line in the status bar stays through the scans.
void TestAppFolderScan::lookTakesTheTimeItFires()
{
    WatchedFile o(QStringLiteral("скан.pdf"), "%PDF-1.4 half");
    QVERIFY(o.ready);
    const QDateTime &t = o.t;
    QDateTime &now = o.now;
    const QString &path = o.path;
    const quint64 other = o.app.claimJobLine(QStringLiteral("Архивиране на фирмата…"));
    QVERIFY(other != 0);
    const auto took = [&](const std::function<bool()> &start) { return o.took(start); };

    QCOMPARE(took([&] { return o.app.scanWatchedFolder(access::System, t); }), 0);
    QCOMPARE(o.app.folderLookDue(), t.addSecs(5));
    // The look fires three seconds late; the file changed since the first.
    writeFile(path, "%PDF-1.4 whole");
    now = t.addSecs(8);
    QCOMPARE(took([&] { return o.app.lookAgainAtWatchedFolder(); }), 0);
    QCOMPARE(o.app.folderLookDue(), t.addSecs(13));
    QCOMPARE(took([&] { return o.app.scanWatchedFolder(access::System, t.addSecs(10)); }), 0);
    now = t.addSecs(13);
    QCOMPARE(took([&] { return o.app.lookAgainAtWatchedFolder(); }), 1);
    const AttachmentService files(*o.app.database(), access::System);
    QCOMPARE(*files.content(files.list(QStringLiteral("inbox"), 0).constFirst().id), QByteArray("%PDF-1.4 whole"));
    QCOMPARE(o.app.jobText(), QStringLiteral("Архивиране на фирмата…"));
    o.app.releaseJobLine(other);
    QCOMPARE(o.app.jobText(), QString());
}

// A look due while a restore runs waits for it and goes on after it, and the restore goes through.
void TestAppFolderScan::lookWaitsForARestore()
{
    Opened o;
    QTemporaryDir watched;
    QVERIFY(AttachmentService(*o.db, access::System).setWatchFolder(watched.path()).ok());
    writeFile(watched.filePath(QStringLiteral("план.pdf")), "%PDF-1.4 plan");
    QVERIFY(o.open());
    const QString backup = o.backupAt(QDateTime::currentDateTime().addSecs(-60));
    QVERIFY(!backup.isEmpty());
    o.db.reset();
    const QDateTime t = QDateTime::currentDateTime();
    QDateTime now = t.addSecs(6);
    o.app.timeNow = [&now] { return now; };
    QSignalSpy scanned(&o.app, &AppController::folderScanned);
    QVERIFY(o.app.scanWatchedFolder(access::System, t));
    QVERIFY(scanned.wait(30000));
    QVERIFY(o.app.folderLookDue().isValid());

    std::promise<void> copying;
    std::promise<void> release;
    std::shared_future<void> goOn = release.get_future().share();
    companyfiles::stepDone = [&](const char *step) {
        if (QByteArray(step) == "copied") {
            copying.set_value();
            goOn.wait();
        }
    };
    // A failed check lets the restore go on and end.
    bool released = false;
    const auto letGo = qScopeGuard([&] {
        if (!released)
            release.set_value();
        o.app.waitForTasks();
        companyfiles::stepDone = nullptr;
    });
    QSignalSpy finished(&o.app, &AppController::restoreFinished);
    QVERIFY(o.app.restoreBackup(backup));
    std::future<void> copied = copying.get_future();
    QDeadlineTimer limit(30000);
    while (copied.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY(o.app.restoring());
    QVERIFY(!o.app.lookAgainAtWatchedFolder());
    QVERIFY(!o.app.scanWatchedFolder(access::System, now));
    QCOMPARE(o.app.folderLookDue(), t.addSecs(11));
    release.set_value();
    released = true;
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), true);

    now = t.addSecs(11);
    scanned.clear();
    QVERIFY(o.app.lookAgainAtWatchedFolder());
    QVERIFY(scanned.wait(30000));
    QCOMPARE(scanned.first().first().toInt(), 1);
}

// The works' lines take turns in the status bar, the first claimed showing until it ends, each changing only its
// own; a line set over them (a restore's) shows until it is set empty.
void TestAppFolderScan::jobLinesTakeTurns()
{
    Opened o;
    const QString backup = QStringLiteral("Архивиране на фирмата…");
    const quint64 first = o.app.claimJobLine(backup);
    const quint64 second = o.app.claimJobLine(QStringLiteral("SAF-T: 0 %"));
    QVERIFY(first != 0 && second != 0 && first != second);
    o.app.updateJobLine(second, QStringLiteral("SAF-T: 40 %"));
    QCOMPARE(o.app.jobText(), backup);
    o.app.releaseJobLine(first);
    QCOMPARE(o.app.jobText(), QStringLiteral("SAF-T: 40 %"));
    o.app.setJobText(QStringLiteral("Възстановяване…"));
    o.app.updateJobLine(second, QStringLiteral("SAF-T: 80 %"));
    o.app.releaseJobLine(first);
    QCOMPARE(o.app.jobText(), QStringLiteral("Възстановяване…"));
    o.app.setJobText({});
    QCOMPARE(o.app.jobText(), QStringLiteral("SAF-T: 80 %"));
    o.app.releaseJobLine(second);
    QCOMPARE(o.app.jobText(), QString());
    QCOMPARE(o.app.claimJobLine({}), quint64(0));
}

// A file that changes at every look is looked at again twelve times after the timer's scan, then waits for the
// timer's next scan, which looks again as often.
void TestAppFolderScan::changingFileWaitsForTheTimer()
{
    WatchedFile o(QStringLiteral("дневник.txt"), "0");
    QVERIFY(o.ready);
    const QDateTime &t = o.t;
    QDateTime &now = o.now;
    const QString &path = o.path;
    const auto took = [&](const std::function<bool()> &start) { return o.took(start); };
    QCOMPARE(took([&] { return o.app.scanWatchedFolder(access::System, t); }), 0);
    for (int look = 1; look <= AppController::QuickLooks; ++look) {
        QVERIFY2(o.app.folderLookDue().isValid(), qPrintable(QString::number(look)));
        writeFile(path, QByteArray::number(look));
        now = t.addSecs(5 * look);
        QCOMPARE(took([&] { return o.app.lookAgainAtWatchedFolder(); }), 0);
    }
    QVERIFY(!o.app.folderLookDue().isValid());
    writeFile(path, "13");
    now = t.addSecs(300);
    QCOMPARE(took([&] { return o.app.scanWatchedFolder(access::System, now); }), 0);
    QCOMPARE(o.app.folderLookDue(), now.addSecs(5));
}

QTEST_MAIN(TestAppFolderScan)

#include "tst_appfolderscan.moc"
