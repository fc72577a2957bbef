// The backups of a company with attached files: the copy of the side file beside each backup, its check, the
// backups' rotation, and the removal at the start of the contents that a broken-off destruction left.

#include "testsupport.h"

#include "app/appcontroller.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"

#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A company without users opened by a controller, with two attached files; every moment is given by the test.
struct Attached : TempCompany {
    AppController app;
    QSignalSpy toasts{&app, &AppController::toastRequested};

    Attached()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')"));
        app.companiesFolder = dir.path();
        if (!app.openCompany(path(), false))
            qWarning("not opened: %s", qPrintable(app.lastError()));
        for (const char *name : {"фактура.pdf", "договор.pdf"}) {
            if (!files().add(QString::fromUtf8(name), QByteArray("bytes of ") + name, {}, 0, 0, {}).ok())
                qWarning("not attached");
        }
        toasts.clear();
    }
    AttachmentService files() const { return AttachmentService(*app.database(), app.userName()); }
    QList<BackupEntry> backups() const { return CompanyRegistry(dir.path()).backups(path()); }
    QString backupsFolder() const { return CompanyRegistry(dir.path()).backupsFolder(); }
    // Runs the scheduled backup due at the moment to its end: true when one was made.
    bool due(const QDateTime &at)
    {
        QSignalSpy finished(&app, &AppController::backupFinished);
        if (!app.backupIfDue(at))
            return false;
        return finished.wait() && finished.first().first().toBool();
    }
    // Runs the check of the backups to its end: true when every copy is sound.
    bool verified()
    {
        QSignalSpy finished(&app, &AppController::backupsVerified);
        if (!app.verifyBackups())
            return false;
        return (!finished.isEmpty() || finished.wait()) && finished.first().first().toBool();
    }
    QString lastToast() const
    {
        if (toasts.isEmpty())
            return {};
        const QList<QVariant> &last = toasts.constLast();
        return (last.at(1).toBool() ? QStringLiteral("! ") : QString()) + last.at(0).toString();
    }
    // A backup with its copy of the attached files, named as made at the moment.
    QString backupAt(const QDateTime &moment) const
    {
        const QString target = QDir(backupsFolder()).filePath(
            QStringLiteral("company-%1.orx").arg(moment.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QDir().mkpath(backupsFolder());
        if (!CompanyRegistry::backup(*app.database(), target).ok()
            || !AttachmentStore(*app.database()).copyTo(AttachmentStore::pathFor(target)))
            return {};
        return target;
    }
};

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestAppBackupFiles : public QObject {
    Q_OBJECT

private slots:
    void scheduledBackupTakesTheFiles();
    void oldCopiesGoWithTheirBackups();
    void backupStandsWhenTheFilesFail();
    void startRemovesWhatADestructionLeft();
    void restoreWhoseFilesStepFails_data();
    void restoreWhoseFilesStepFails();
};

void TestAppBackupFiles::scheduledBackupTakesTheFiles()
{
    Attached a;
    QVERIFY(a.due(QDateTime::currentDateTime()));
    QCOMPARE(a.backups().size(), 1);
    const BackupEntry backup = a.backups().constFirst();
    QVERIFY(backup.withFiles);
    const QString files = AttachmentStore::pathFor(backup.path);
    QVERIFY(QFileInfo::exists(files));
    QCOMPARE(CompanyRegistry::verifyBackupFiles(backup.path), QString());
    QVERIFY(a.toasts.isEmpty());
    QVERIFY(a.verified());
    QCOMPARE(a.lastToast(), QStringLiteral("Проверен е 1 архив: изправен е."));

    // The check of the backups finds a damaged copy, and one that is not there.
    const QString name = QFileInfo(backup.path).fileName();
    write(files, QByteArray(8192, 'x'));
    QVERIFY(!a.verified());
    QVERIFY2(a.lastToast().startsWith(QStringLiteral("! Неизправни архиви (1 от 1): %1: копието на прикачените "
                                                     "файлове ")
                                          .arg(name)),
             qPrintable(a.lastToast()));
    QVERIFY(QFile::remove(files));
    QVERIFY(!a.backups().constFirst().withFiles);
    QVERIFY(!a.verified());
    QCOMPARE(a.lastToast(), QStringLiteral("! Неизправни архиви (1 от 1): %1: прикачените файлове не са копирани до "
                                           "архива")
                                .arg(name));
}

void TestAppBackupFiles::oldCopiesGoWithTheirBackups()
{
    Attached a;
    const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
    QStringList made;
    for (int i = 0; i < 10; ++i)
        made << a.backupAt(first.addDays(i));
    QVERIFY(!made.contains(QString()));
    // A copy whose backup is already gone.
    const QString stray = QDir(a.backupsFolder()).filePath(QStringLiteral("company-20190101-080000.orx-files"));
    QVERIFY(QFile::copy(AttachmentStore::pathFor(made.first()), stray));

    QVERIFY(a.due(QDateTime::currentDateTime()));
    const QList<BackupEntry> kept = a.backups();
    QCOMPARE(kept.size(), 10);
    QVERIFY(std::all_of(kept.cbegin(), kept.cend(), [](const BackupEntry &b) { return b.withFiles; }));
    QVERIFY(!QFileInfo::exists(made.first()));
    QVERIFY(!QFileInfo::exists(AttachmentStore::pathFor(made.first())));
    QVERIFY(!QFileInfo::exists(stray));
    QVERIFY(QFileInfo::exists(AttachmentStore::pathFor(made.at(1))));
}

// A side file that cannot be copied whole leaves the backup standing and says so; nothing half copied stays.
void TestAppBackupFiles::backupStandsWhenTheFilesFail()
{
    Attached a;
    write(AttachmentStore::pathFor(a.path()), QByteArray(8192, 'x'));
    QSignalSpy finished(&a.app, &AppController::backupFinished);
    QVERIFY(a.app.backupNow());
    QVERIFY(finished.wait());
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(a.backups().size(), 1);
    QVERIFY(!a.backups().constFirst().withFiles);
    QCOMPARE(a.toasts.size(), 2);
    QCOMPARE(a.toasts.first().first().toString(), QStringLiteral("Архивът е създаден."));
    QVERIFY2(a.lastToast().startsWith(QStringLiteral("! Архивът е създаден без прикачените файлове: Копието на "
                                                     "прикачените файлове до архива не мина проверката и е изтрито: ")),
             qPrintable(a.lastToast()));
}

void TestAppBackupFiles::startRemovesWhatADestructionLeft()
{
    Attached a;
    const Attachment invoice = a.files().list({}, 0).constLast();
    // Destroyed in the company file, its content still in the store: the state of a kill after the commit.
    a.app.database()->exec(
        QStringLiteral("UPDATE attachments SET destroyed_at = '2026-01-05T10:00:00', destroyed_by = 'x' WHERE id = ?"),
        {invoice.id});
    QVERIFY(AttachmentStore(*a.app.database()).has(invoice.sha256));
    QVERIFY(a.app.openCompany(a.path(), false));
    QVERIFY(!AttachmentStore(*a.app.database()).has(invoice.sha256));
    QCOMPARE(a.files().missingContent(), 0);
    QCOMPARE(a.files().list({}, 0).size(), 2);
}

void TestAppBackupFiles::restoreWhoseFilesStepFails_data()
{
    QTest::addColumn<bool>("placeable"); // the side file can be placed again by the reopening
    QTest::newRow("placed by the reopening") << true;
    QTest::newRow("kept closed until it can be placed") << false;
}

// The step that places the restored attached files fails (the side file's name is taken by a folder): the company
// is not worked on over the side file of before. The reopening places the restore first, or the company stays
// closed and the toast says why; a file attached once it is open opens with its bytes after the next start.
void TestAppBackupFiles::restoreWhoseFilesStepFails()
{
    QFETCH(bool, placeable);
    Attached a;
    a.db.reset();
    QSignalSpy made(&a.app, &AppController::backupFinished);
    QVERIFY(a.app.backupNow());
    QVERIFY(made.wait());
    const QString backup = a.backups().constFirst().path;
    QVERIFY(a.files().add(QStringLiteral("после.pdf"), "bytes after the backup", {}, 0, 0, {}).ok());

    const QString side = AttachmentStore::pathFor(a.path());
    const auto block = [&] {
        QFile::rename(side, side + QStringLiteral(".aside"));
        QDir().mkpath(side + QStringLiteral("/x"));
    };
    const auto lift = [&] {
        QDir(side).removeRecursively();
        QFile::rename(side + QStringLiteral(".aside"), side);
    };
    int placings = 0;
    companyfiles::stepDone = [&](const char *step) {
        if (QByteArray(step) != "replaced")
            return;
        if (++placings == 1)
            block();
        else if (placeable && placings == 2)
            lift();
    };
    QSignalSpy finished(&a.app, &AppController::restoreFinished);
    QVERIFY(a.app.restoreBackup(backup));
    QVERIFY(finished.wait());
    QCOMPARE(finished.first().first().toBool(), placeable);
    if (placeable) {
        QCOMPARE(a.lastToast(), QStringLiteral("Фирмата е възстановена от архива."));
    } else {
        QVERIFY(!a.app.database());
        QVERIFY2(a.lastToast().startsWith(QStringLiteral("! Възстановяването не е довършено: прикачените файлове на "
                                                         "фирмата не могат да бъдат заменени")),
                 qPrintable(a.lastToast()));
        QVERIFY(!a.app.openCompany(a.path(), false));
        lift();
        QVERIFY(a.app.openCompany(a.path(), false));
    }
    companyfiles::stepDone = nullptr;
    QVERIFY(!CompanyRegistry::restorePending(a.path()));
    const QByteArray later = QByteArrayLiteral("%PDF-1.4 ново");
    QVERIFY(a.files().add(QStringLiteral("ново.pdf"), later, {}, 0, 0, {}).ok());

    // The next start: the program ends, the start recovers and opens the company.
    a.app.openCompany(a.dir.filePath(QStringLiteral("няма.orx")), false);
    CompanyRegistry(a.dir.path()).recoverInterrupted();
    QVERIFY(a.app.openCompany(a.path(), false));
    QMap<QString, QByteArray> opened;
    for (const Attachment &file : a.files().list({}, 0))
        opened.insert(file.fileName, a.files().content(file.id).value_or(QByteArray()));
    QCOMPARE(opened, (QMap<QString, QByteArray>{{QStringLiteral("фактура.pdf"), "bytes of фактура.pdf"},
                                               {QStringLiteral("договор.pdf"), "bytes of договор.pdf"},
                                               {QStringLiteral("ново.pdf"), later}}));
}

QTEST_MAIN(TestAppBackupFiles)

#include "tst_appbackupfiles.moc"
