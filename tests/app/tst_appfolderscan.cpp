// The controller's scan of the watched folder: beside the window, with its line in the status bar, its outcome and
// every reason a file stays shown when it ends.

#include "appfixture.h"

#include "services/attachments.h"
#include "services/attachmentstore.h"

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

} // namespace

class TestAppFolderScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ownSettings(settings_); }
    void scansBesideTheWindow();
    void restoreBesideTheScan();
    void fileThatCannotMoveToldOnce();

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

QTEST_MAIN(TestAppFolderScan)

#include "tst_appfolderscan.moc"
