/*
 * Drives the controller's backups, their check and the restore on a company file in the fixture's
 * folder, and judges them by toasts, signals, files on disk and rows of the reopened company. Each
 * test has its own `Opened`, whose `db` is a second connection to the file the controller works
 * on. A restore replaces that file, so a test that carries one through drops `db` first and reads
 * through the controller afterwards. The jobs run beside the window: a test sets up its signal
 * spy, starts the job, and then lets the event loop bring the outcome.
 */
#include "appfixture.h"

#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/gdpr.h"
#include "services/partners.h"

#include <QSemaphore>

#include <atomic>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A partner who is a natural person (her EIK is an EGN), with an e-mail.
qint64 person(const Database &db)
{
    // The card must be saved before the backup is taken, so that the copy still holds her data
    // when the erasure comes. The e-mail is the value the tests later look for in the rows or in
    // the bytes of the file.
    PartnerInput card;
    card.name = QStringLiteral("Иванка Заличенова Тестова");
    card.eik = QStringLiteral("8501011234");
    card.email = QStringLiteral("ivanka@example.bg");
    card.country = QStringLiteral("BG");
    return PartnerService{db, access::System}.save(card).id;
}

} // namespace

// The controller's backups, their check and the restore.
class TestAppBackups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void backupAndVerify();
    void verifyRunsBesideTheWindow();
    void restoreRefusedWithoutRight();
    void restore();
    void restoreRunsBesideTheWindow();
    void restoreSwapsBesideTheWindow();
    void restoreTakesTheErasuresAlong();
    void restoreTellsTheDestructions();
    void openedCopyTakesTheErasuresAlong();
    void erasedLogGoesWhenTheCompanyCloses();
    void backupOnClose_data();
    void backupOnClose();
    void scheduledBackup_data();
    void scheduledBackup();
    void backupRunsOneAtATime();
    void scheduledBackupOnlyAfterChanges();

private:
    // A member and not a local, because the settings written by the controllers live in this
    // folder until the last test has run.
    QTemporaryDir settingsDir_;
};

void TestAppBackups::initTestCase()
{
    // Must come before the first `QSettings` object: the default constructor takes its names and
    // its folder from what is set here.
    ownSettings(settingsDir_);
}

void TestAppBackups::init()
{
    // Runs before each test and each data row, so that nothing one controller stored reaches the
    // next.
    QSettings().clear();
}

void TestAppBackups::backupAndVerify()
{
    Opened b;
    QVERIFY(b.open());
    // With no backups the check counts as passed: there is nothing to find fault with, and the
    // toast says so.
    QVERIFY(b.verified());
    QCOMPARE(b.lastToast(), QStringLiteral("Няма архиви за проверка."));

    // Watched only from here, so that the count of 1 below belongs to the backup and not to the
    // opening.
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QVERIFY(b.backupNow());
    QCOMPARE(b.lastToast(), QStringLiteral("Архивът е създаден."));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(b.backups().size(), 1);
    QVERIFY(b.verified());
    QCOMPARE(b.lastToast(), QStringLiteral("Проверен е 1 архив: изправен е."));

    // A damaged copy is named with its problem; the sound one is not.
    const QString damaged = b.backupAt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    // The content is replaced but the name stays, so the file is still listed as a backup and the
    // check has to open it to find the damage.
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a company file");
    file.close();
    QVERIFY(!b.verified());
    QVERIFY2(b.lastToast().startsWith(
                 QStringLiteral("! Неизправни архиви (1 от 2): company-20200102-030405.orx: ")),
             qPrintable(b.lastToast()));
    // The list puts the newest backup first, so `constFirst` is the sound copy made a moment ago
    // and not the one stamped 2020.
    QVERIFY(!b.lastToast().contains(QFileInfo(b.backups().constFirst().path).fileName()));

    // A backups folder that cannot be made: the error is shown and nothing else happens.
    b.app.companiesFolder = b.path();
    // The companies folder is now the company file itself, and no folder can be made under a file.
    // The spy is emptied so that the check below speaks of this backup alone.
    changed.clear();
    // The false comes from the outcome, not from the start: the controller accepts the job with
    // such a folder, as `backupRunsOneAtATime` shows, and reports the failure when the job ends.
    QVERIFY(!b.backupNow());
    QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Архивът не е създаден: ")), qPrintable(b.lastToast()));
    QVERIFY(changed.isEmpty());
    b.app.companiesFolder.clear();
    // Without a companies folder the three jobs are refused at the start, so no outcome has to be
    // waited for.
    QVERIFY(!b.app.backupNow() && !b.app.verifyBackups() && !b.app.restoreBackup(damaged));
}

// The copies are checked beside the window; meanwhile no backup, second check or restore starts.

void TestAppBackups::verifyRunsBesideTheWindow()
{
    Opened b;
    // She has no password, so the opening signs her in. Her role may restore, which makes the
    // running check the reason for the refusals below and not a missing right.
    b.user(QStringLiteral("maria"), QStringLiteral("Мария"), QStringLiteral("chief_accountant"));
    QVERIFY(b.open());
    const QDateTime now = QDateTime::currentDateTime();
    // Names carry the time to the second, so the two copies need different moments to be two
    // files.
    const QString older = b.backupAt(now.addSecs(-7200));
    QVERIFY(!older.isEmpty());
    QVERIFY(!b.backupAt(now.addSecs(-60)).isEmpty());

    // The spy stands before the start, and the refused calls below are made before the event loop
    // runs again. The outcome therefore cannot slip past `wait()`, which notices only signals that
    // come after its call.
    QSignalSpy finished(&b.app, &AppController::backupsVerified);
    QStringList shown;
    connect(&b.app, &AppController::jobTextChanged, this, [&] { shown << b.app.jobText(); });
    QVERIFY(b.app.verifyBackups());
    // Only the beginning is compared, because the number of the copy under check may follow it.
    QVERIFY(b.app.jobText().startsWith(QStringLiteral("Проверка на архивите…")));
    QVERIFY(b.toasts.isEmpty());
    const QString running = QStringLiteral("! Архивите още се проверяват. Опитайте отново, когато проверката приключи.");
    QVERIFY(!b.app.verifyBackups());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupNow());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.restoreBackup(older));
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupIfDue(now));
    QVERIFY(finished.wait());
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(b.lastToast(), QStringLiteral("Проверени са 2 архива: всички са изправни."));
    // Each copy's number while it is checked, then nothing.
    QCOMPARE(shown.constLast(), QString());
    // The text with the last number must have been shown; the numbers before it are not demanded
    // here.
    QVERIFY2(shown.contains(QStringLiteral("Проверка на архивите… 2 от 2")), qPrintable(shown.join(u'|')));
    QVERIFY(b.app.jobText().isEmpty());
    QCOMPARE(b.backups().size(), 2);
}

void TestAppBackups::restoreRefusedWithoutRight()
{
    Opened b;
    // The role holds one right, to view sales. It has a name of its own because the refusal below
    // quotes it to the user.
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('sales', 'Продажби', '', 0)"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales', 'sales.view')"));
    b.user(QStringLiteral("pe"), QStringLiteral("Петя"), QStringLiteral("sales"));
    QVERIFY(b.open());
    // A copy of the whole file is not hers to make; the scheduled one is the program's own.
    QVERIFY(!b.backupNow());
    QCOMPARE(b.lastToast(),
             QStringLiteral("! Нямате право за това действие: Администрация · архивиране, възстановяване и изнасяне на данните (роля Продажби)."));
    QVERIFY(b.backedUp([&] { return b.app.backupIfDue(QDateTime::currentDateTime()); }));
    const QString backup = b.backups().constFirst().path;
    // Written after the backup: had the restore gone through, the count of documents below would
    // be 0 and not 1.
    b.document(QStringLiteral("2026-03-10"), 500, false);
    // Taken after the document is written, so that a difference at the end could only come from
    // the refused restore.
    const QByteArray before = bytesOf(b.path());

    QVERIFY(!b.app.restoreBackup(backup));
    QCOMPARE(b.lastToast(), QStringLiteral("! Нямате право да възстановявате от архив."));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);
    QCOMPARE(bytesOf(b.path()), before);
    // A restore that goes through keeps the state before it as one more backup; a refused one must
    // not get that far.
    QCOMPARE(b.backups().size(), 1);
}

void TestAppBackups::restore()
{
    Opened b;
    // From here on `b.db` is empty, so the fixture's helpers that write through it, such as
    // `document` or `setting`, can no longer be called.
    const QString backup = b.backupThenDocument();
    QVERIFY(!backup.isEmpty());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);

    // A file outside the backups folder is refused by the registry; the company is open again as it was.
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    // The company's own file exists and is a sound company, but it does not lie among the backups,
    // and that alone is enough to refuse it.
    QVERIFY(!b.restored(b.path()));
    QCOMPARE(b.lastToast(), QStringLiteral("! Възстановяването не е извършено: Архивът не е намерен."));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);
    // A refused restore announces a change too, so views that follow this signal load again from
    // the reopened company.
    QCOMPARE(changed.size(), 1);

    QVERIFY(b.restored(backup));
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата е възстановена от архива."));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.app.companyName(), QStringLiteral("Тест ООД"));
    // The restore opens the file anew, yet the user who asked for it is still the one signed in.
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));
    // The document was saved after the backup, so its absence shows that the rows come from the
    // archive.
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 0);
    // The entry is read from the restored file, so it has to be written after the swap; one
    // written before would be replaced with the old file. `COALESCE` is needed because joining a
    // NULL entity would make the whole text NULL.
    QCOMPARE(b.app.database()
                 ->scalar(QStringLiteral("SELECT user_name || '|' || action || '|' || COALESCE(entity, '') FROM "
                                         "audit_log ORDER BY id DESC LIMIT 1"))
                 .toString(),
             QStringLiteral("Мария Петрова|Възстановяване от архив %1|").arg(QFileInfo(backup).fileName()));
    // One for the refused restore and one for this one.
    QCOMPARE(changed.size(), 2);
    // The state before the restore was kept as one more backup.
    QCOMPARE(b.backups().size(), 2);
}

// The archive is copied and checked beside the window, which takes no input meanwhile; a copy that fails its
// check leaves the company open and its file byte for byte as it was.

void TestAppBackups::restoreRunsBesideTheWindow()
{
    Opened b;
    const QString backup = b.backupThenDocument();
    QVERIFY(!backup.isEmpty());
    // Named like a backup and placed in the backups folder, so that the registry finds it and the
    // failure comes from opening the copy.
    const QString damaged = b.backupAt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a company file");
    file.close();
    const QByteArray before = bytesOf(b.path());
    // The place of the restore's working copy beside the company; it must be gone after a failed
    // restore and after a good one.
    const QString temp = companyfiles::restoreTemp(b.path());

    QVERIFY(!b.restored(damaged));
    QVERIFY2(b.lastToast().startsWith(QStringLiteral("! Възстановяването не е извършено: Архивът не може да бъде отворен")),
             qPrintable(b.lastToast()));
    QVERIFY(b.app.hasCompany());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 1);
    QCOMPARE(bytesOf(b.path()), before);
    QVERIFY(!QFileInfo::exists(temp));
    // The minute-old backup and the damaged one: a copy that fails its check ends the restore
    // before the current state is saved as a third.
    QCOMPARE(b.backups().size(), 2);

    QSignalSpy finished(&b.app, &AppController::restoreFinished);
    QSignalSpy restoring(&b.app, &AppController::restoringChanged);
    // Clears the error of the failed restore, so that the texts read below come from the second
    // one.
    b.toasts.clear();
    QVERIFY(b.app.restoreBackup(backup));
    QVERIFY(b.app.restoring());
    QCOMPARE(restoring.size(), 1);
    QCOMPARE(b.app.jobText(), QStringLiteral("Възстановяване от архив…"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The filter is called directly, with no window needed: true means that the key press is
    // swallowed and reaches no control.
    QVERIFY(b.app.eventFilter(&b.app, &key));
    const QString running = QStringLiteral("! Фирмата още се възстановява от архив. Опитайте отново, когато приключи.");
    QVERIFY(!b.app.restoreBackup(backup));
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.verifyBackups());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupNow());
    QCOMPARE(b.lastToast(), running);
    QVERIFY(!b.app.backupIfDue(QDateTime::currentDateTime()));
    QVERIFY(finished.wait());
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата е възстановена от архива."));
    QVERIFY(!b.app.restoring());
    // One signal when the restore began and one when it ended.
    QCOMPARE(restoring.size(), 2);
    QVERIFY(b.app.jobText().isEmpty());
    // The same key press passes again, so the block on input is lifted together with the restore.
    QVERIFY(!b.app.eventFilter(&b.app, &key));
    QCOMPARE(b.app.userName(), QStringLiteral("Мария Петрова"));
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 0);
    QVERIFY(!QFileInfo::exists(temp));
    // The two from before and the state saved by this restore.
    QCOMPARE(b.backups().size(), 3);
}

// The backup of the current state and the swap of the file run beside the window too, with the company's
// connection handed to them: meanwhile the window takes no input and holds no connection to write through; it opens
// the restored company once they end.
void TestAppBackups::restoreSwapsBesideTheWindow()
{
    Opened b;
    const QString backup = b.backupThenDocument();
    QVERIFY(!backup.isEmpty());
    QThread *window = QThread::currentThread();
    // Atomic because the hook below may run on another thread while this one reads the flag.
    std::atomic<bool> onWindow{false};
    // `reached` tells the test that the job has come to the step, and `go` lets the job continue.
    // Both start at 0, so the job stays parked between the two for as long as the checks need.
    QSemaphore reached;
    QSemaphore go;
    // The hook is called with the name of each finished step. At "saved" the restore is held
    // before it ends, which gives the checks below a fixed point in the middle of it.
    companyfiles::stepDone = [&](const char *done) {
        if (QByteArray(done) != "saved")
            return;
        // On the window's thread the hook must not wait: `go` is released by this same thread, and
        // the test would hang. It notes the fact and returns, and the check after the wait fails
        // instead.
        if (QThread::currentThread() == window) {
            onWindow = true;
            return;
        }
        reached.release();
        go.acquire();
    };
    // A failed check returns from the test early. This destructor then removes the hook, which
    // refers to locals, and frees a parked job. `release` is declared after `b`, so it runs before
    // the controller is destroyed. After a good run the extra `release()` only leaves the count at
    // 1.
    struct Release {
        QSemaphore &go;
        ~Release()
        {
            companyfiles::stepDone = nullptr;
            go.release();
        }
    } release{go};
    QSignalSpy finished(&b.app, &AppController::restoreFinished);
    QVERIFY(b.app.restoreBackup(backup));
    // Ends at the first of three events: the job is parked, the step ran on the window's thread,
    // or the restore finished without coming here. The last two fail in the checks that follow,
    // without waiting out the 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(reached.available() > 0 || onWindow || !finished.isEmpty(), 60000);
    QVERIFY(!onWindow);
    QVERIFY(reached.tryAcquire());
    QVERIFY(b.app.restoring());
    QCOMPARE(b.app.jobText(), QStringLiteral("Възстановяване от архив…"));
    // The connection is with the job now, so code that runs during a restore must expect
    // `database()` to be null.
    QVERIFY(!b.app.database());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(b.app.eventFilter(&b.app, &key));
    QVERIFY(!b.app.backupNow());
    QVERIFY(!b.app.restoreBackup(backup));
    // The checks in the middle are done; the job goes on and its end arrives through the event
    // loop as usual.
    go.release();
    QVERIFY(finished.wait());
    QVERIFY(finished.first().first().toBool());
    QVERIFY(!b.app.restoring());
    QVERIFY(b.app.database());
    QCOMPARE(b.rowsOf(QStringLiteral("documents")), 0);
    // The minute-old backup and the state saved before the swap.
    QCOMPARE(b.backups().size(), 2);
}

// A partner erased after the backup stays erased when it is restored, and the restore says so.
void TestAppBackups::restoreTakesTheErasuresAlong()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"));
    QVERIFY(b.open());
    const qint64 partner = person(*b.app.database());
    QVERIFY(partner > 0);
    // The copy is taken between the saving of the card and its erasure, so it still holds the
    // name, the EIK and the e-mail.
    const QString backup = b.backupAt(QDateTime::currentDateTime().addSecs(-60));
    QVERIFY(!backup.isEmpty());
    const GdprService gdpr{*b.app.database(), access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    // The checks of the pages read the file beside it, and the erasure's log cannot be emptied while they do.
    b.db->damageCheck().waitForFinished();
    b.app.database()->damageCheck().waitForFinished();
    // An empty error also means that the log was emptied: with a reader in the way the same call
    // fails, as `erasedLogGoesWhenTheCompanyCloses` shows.
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(partner), QDate(2030, 1, 1)).error, QString());
    b.db.reset();

    QVERIFY(b.restored(backup));
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата е възстановена от архива. Личните данни, заличени след създаването "
                                           "му, са заличени и във възстановените данни: контрагент № %1.")
                                .arg(partner));
    // For partner 5 the text is "Заличено лице П5||": the name is replaced, the EIK and the e-mail
    // are empty. The e-mail stands without `COALESCE`, so it must be an empty text and not NULL,
    // which would empty the whole result.
    QCOMPARE(b.app.database()
                 ->scalar(QStringLiteral("SELECT name || '|' || COALESCE(eik, '') || '|' || email FROM partners WHERE id = ?"),
                          {partner})
                 .toString(),
             QStringLiteral("Заличено лице П%1||").arg(partner));
    // Looks beyond the partner's own row, because the address could also remain in another table.
    QVERIFY(!test::snapshot(*b.app.database()).contains(QStringLiteral("ivanka@example.bg")));
}

// Two of three attached files destroyed after the backup stay destroyed when it is restored, and the restore says
// how many.
void TestAppBackups::restoreTellsTheDestructions()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"));
    QVERIFY(b.open());
    // Bound to the connection of this moment. The restore closes it, so `files` must not be used
    // afterwards and a new service is made below.
    const AttachmentService files(*b.app.database(), access::System);
    const qint64 contract = files.add(QStringLiteral("Договор.pdf"), QByteArray("%PDF-1.4 договор"), {}, 0, 0, {}).id;
    const qint64 annex = files.add(QStringLiteral("Анекс.pdf"), QByteArray("%PDF-1.4 анекс"), {}, 0, 0, {}).id;
    const qint64 offer = files.add(QStringLiteral("Оферта.pdf"), QByteArray("%PDF-1.4 оферта"), {}, 0, 0, {}).id;
    QVERIFY(contract > 0 && annex > 0 && offer > 0);
    // Taken while the three files are still there, so in the copy none of them is marked as
    // destroyed.
    const QString backup = b.backupAt(QDateTime::currentDateTime().addSecs(-60));
    QVERIFY(!backup.isEmpty());
    QCOMPARE(files.destroy(contract, QDate(2026, 3, 1)).error, QString());
    QCOMPARE(files.destroy(annex, QDate(2026, 3, 1)).error, QString());
    b.db.reset();

    QVERIFY(b.restored(backup));
    QCOMPARE(b.lastToast(), QStringLiteral("Фирмата е възстановена от архива. Прикачените файлове, унищожени след "
                                           "създаването му, са унищожени и във възстановените данни: 2 файла."));
    const AttachmentService restored(*b.app.database(), access::System);
    QVERIFY(!restored.content(contract) && !restored.content(annex));
    // The third file proves that only the destroyed ones are removed: its content must come back
    // byte for byte.
    QCOMPARE(restored.content(offer), std::optional<QByteArray>(QByteArray("%PDF-1.4 оферта")));
}

// A backup from before a partner's erasure, copied by hand into the companies folder: opened from the list it comes
// without him, the cards' files and their texts too, and says who was erased. Opened again, and the company's own
// file, nothing more is written.
void TestAppBackups::openedCopyTakesTheErasuresAlong()
{
    Opened b;
    QVERIFY(b.open());
    // The reference, and the services built on it, hold until `switchCompany` closes this
    // connection; `opened` takes its place below.
    const Database &db = *b.app.database();
    PartnerInput card;
    card.name = QStringLiteral("Иван Петров");
    card.eik = QStringLiteral("7501010010");
    card.iban = QStringLiteral("BG18RZBB91550123456789");
    card.country = QStringLiteral("BG");
    const OpResult saved = PartnerService{db, access::System}.save(card);
    QCOMPARE(saved.error, QString());
    const qint64 partner = saved.id;
    const AttachmentService files(db, access::System);
    // The content names him and carries his EGN, so a leftover of the file can be found by
    // searching raw bytes.
    const QByteArray contract("Договор с Иван Петров, ЕГН 7501010010");
    // The file name holds personal data too: it lies in the company's rows, while the content lies
    // in the side file.
    QVERIFY(files.add(QStringLiteral("Договор Иван Петров.txt"), contract, QStringLiteral("partner"), partner, 0, {}).ok());
    QVERIFY(files.add(QStringLiteral("Лична карта.txt"), QByteArray("ЛК на Иван Петров"), QStringLiteral("partner"),
                      partner, 0, {})
                .ok());
    b.db->damageCheck().waitForFinished();
    b.app.database()->damageCheck().waitForFinished();
    const CompanyRegistry registry(b.dir.path());
    // Used here instead of `backupAt` because it also puts a copy of the side file beside the
    // backup, which the next lines need.
    QVERIFY(registry.autoBackup(db, 10).ok());
    const QString backup = registry.backups(b.path()).first().path;
    const QString copy = b.dir.filePath(QStringLiteral("firma-10-03.orx"));
    // Both files are copied under matching names, since `pathFor` derives the side file's name
    // from that of the company file.
    QVERIFY(QFile::copy(backup, copy) && QFile::copy(AttachmentStore::pathFor(backup), AttachmentStore::pathFor(copy)));
    const GdprService gdpr{db, access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    // Erases him in the company's own file only; the hand-made copy still holds everything until
    // it is opened.
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(partner), QDate(2030, 1, 1)).error, QString());
    b.db.reset();

    QSignalSpy notices(&b.app, &AppController::noticeRequested);
    QVERIFY(b.app.switchCompany(copy));
    // The notice does not come out of the call itself, so the event loop has to run once before it
    // is counted.
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Файлът „firma-10-03.orx“ е отворен. Личните данни, заличени след създаването му, са "
                            "заличени и в него: контрагент № %1.")
                 .arg(partner));
    const Database &opened = *b.app.database();
    // For partner 5 this gives "Заличено лице П5|||1": an empty EIK and an empty IBAN between the
    // bars, then the mark of an erased card.
    QCOMPARE(opened.scalar(QStringLiteral("SELECT name || '|' || COALESCE(eik, '') || '|' || COALESCE(iban, '') || '|' "
                                          "|| anonymised FROM partners WHERE id = ?"),
                           {partner})
                 .toString(),
             QStringLiteral("Заличено лице П%1|||1").arg(partner));
    // The copy gets the erasure's own record as well, so the file knows by itself that he was
    // erased.
    QCOMPARE(opened.scalar(QStringLiteral("SELECT kind || ' ' || person_id FROM erasures")).toString(),
             QStringLiteral("partner %1").arg(partner));
    QCOMPARE(opened.scalar(QStringLiteral("SELECT action FROM audit_log WHERE action LIKE 'Заличени лични данни %' "
                                          "ORDER BY id DESC LIMIT 1"))
                 .toString(),
             QStringLiteral("Заличени лични данни от друг файл на фирмата в папката (контрагент № %1)").arg(partner));
    // The copy's log must be emptied as well, or the old values would stay readable in it.
    QVERIFY(!(GdprService{opened, access::System}.logPending()));
    const QString rows = test::snapshot(opened);
    // The last text is the name of the second attached file, so the names of the files are covered
    // as well as the card.
    for (const QString &secret : {QStringLiteral("Иван Петров"), QStringLiteral("7501010010"),
                                  QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("Лична карта")})
        QVERIFY2(!rows.contains(secret), qPrintable(secret));
    QVERIFY(!AttachmentStore(opened).has(AttachmentStore::sha256(contract)));
    // Raw bytes are searched because SQLite can leave deleted values in free pages, where no query
    // shows them. The log and the side file are included, as either may hold what the main file no
    // longer does.
    const QByteArray bytes = bytesOf(copy) + bytesOf(copy + QStringLiteral("-wal")) + bytesOf(AttachmentStore::pathFor(copy));
    QVERIFY(!bytes.contains(QByteArrayLiteral("7501010010")));

    // Nothing is left to carry either way: the files stay as they are.
    const QString carried = rows;
    QVERIFY(b.app.openCompany(b.path(), false));
    // Taken after the company's own file is open again, as the state that the last opening must
    // leave unchanged.
    const QString own = test::snapshot(*b.app.database());
    QVERIFY(b.app.openCompany(copy, false));
    QCOMPARE(test::snapshot(*b.app.database()), carried);
    QVERIFY(b.app.openCompany(b.path(), false));
    QCOMPARE(test::snapshot(*b.app.database()), own);
    QCoreApplication::processEvents();
    // Still the one notice from the first opening: the later ones had nothing to tell.
    QCOMPARE(notices.size(), 1);
}

// An erasure while another connection reads leaves its values in the log; the company's closing empties it, and
// records that, once the reader is gone.
void TestAppBackups::erasedLogGoesWhenTheCompanyCloses()
{
    Opened b;
    QVERIFY(b.open());
    const qint64 partner = person(*b.app.database());
    QVERIFY(partner > 0);
    const GdprService gdpr{*b.app.database(), access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    b.app.database()->damageCheck().waitForFinished();
    QSqlQuery reading(b.db->handle());
    // `BEGIN` alone takes no read lock in SQLite; the `SELECT` after it does, and from then on the
    // log cannot be emptied.
    QVERIFY(reading.exec(QStringLiteral("BEGIN")));
    QVERIFY(reading.exec(QStringLiteral("SELECT COUNT(*) FROM partners")) && reading.next());
    // Fails only in its last part: the card is erased, but the emptying of the log is blocked by
    // the reader and stays pending.
    QVERIFY(!gdpr.erase(QStringLiteral("partner-%1").arg(partner), QDate(2030, 1, 1)).ok());
    // A second attempt meets the same reader and must report that too.
    QVERIFY(!b.app.emptyErasedLog());
    reading.finish();
    QVERIFY(reading.exec(QStringLiteral("COMMIT")));
    // The query has to let go of the connection before `db` is closed, because Qt expects no query
    // to be alive on a connection being removed.
    reading = QSqlQuery();
    b.db.reset();

    // Opening a company closes the one that is open first, even when it is the same file; with the
    // reader gone, the log can now be emptied.
    QVERIFY(b.app.openCompany(b.path(), false));
    QVERIFY(!(GdprService{*b.app.database(), access::System}.logPending()));
    QCOMPARE(b.app.database()->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Журналът на файла (WAL) е пренесен във файла и изпразнен след заличаване на лични данни "
                            "(контрагент № %1)")
                 .arg(partner));
    // The pages from the log are in the main file now, so the address must be missing there too.
    QVERIFY(!bytesOf(b.path()).contains(QByteArrayLiteral("ivanka@example.bg")));
}

void TestAppBackups::backupOnClose_data()
{
    // Empty leaves the setting as the new company has it, "-" deletes its row, and other texts are
    // written as its value.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("made");
    QTest::newRow("as a new company has it") << QString() << 1;
    // Without the row no backup is made, so the backup of a new company comes from a stored value
    // and not from a default in the code.
    QTest::newRow("removed") << QStringLiteral("-") << 0;
    QTest::newRow("off") << QStringLiteral("0") << 0;
    QTest::newRow("on") << QStringLiteral("1") << 1;
}

void TestAppBackups::backupOnClose()
{
    QFETCH(QString, setting);
    QFETCH(int, made);
    Opened b;
    if (setting == QLatin1String("-"))
        b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'backup_on_close'"));
    else if (!setting.isEmpty())
        b.setting(QStringLiteral("backup_on_close"), setting);
    QVERIFY(b.open());
    // The program runs its closing jobs when it quits.
    b.app.closing();
    // Counted without waiting for a signal: `closing()` must finish its backup before it returns,
    // since the program ends after it.
    QCOMPARE(b.backups().size(), made);
    QVERIFY(b.toasts.isEmpty());
}

void TestAppBackups::scheduledBackup_data()
{
    // Empty leaves the interval that a new company has.
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("hoursOld"); // of the newest regular backup; -1 for none
    QTest::addColumn<bool>("upgradeCopy"); // a pre-upgrade copy made an hour ago
    QTest::addColumn<bool>("ahead"); // a backup made while the clock was set a year ahead
    QTest::addColumn<bool>("passwords");
    QTest::addColumn<bool>("made");
    QTest::newRow("no backup yet") << QString() << -1 << false << false << false << true;
    QTest::newRow("3 of 4 hours") << QStringLiteral("4") << 3 << false << false << false << false;
    // The counterpart of the row above: 3 hours are fewer than the 4 of the interval, 5 are more.
    QTest::newRow("5 of 4 hours") << QStringLiteral("4") << 5 << false << false << false << true;
    // Counted, the one-hour-old upgrade copy would hold the backup back, as 1 is less than 4; the
    // regular one of 5 hours decides.
    QTest::newRow("upgrade copy not counted") << QStringLiteral("4") << 5 << true << false << false << true;
    // Counted as the newest, a stamp a year ahead would stop the schedule until the clock caught
    // up with it.
    QTest::newRow("stamp ahead not counted") << QStringLiteral("4") << 5 << false << true << false << true;
    // The stamp ahead is passed over and does not make a backup due by itself: the 3-hour-old one
    // still holds it back.
    QTest::newRow("3 of 4 hours, one ahead") << QStringLiteral("4") << 3 << false << true << false << false;
    // An interval of 0 turns the schedule off, even when there is no backup at all.
    QTest::newRow("interval 0") << QStringLiteral("0") << -1 << false << false << false << false;
    // Her password keeps the opening from signing her in, and without a user the schedule rests.
    QTest::newRow("nobody signed in") << QStringLiteral("4") << -1 << false << false << true << false;
}

void TestAppBackups::scheduledBackup()
{
    QFETCH(QString, interval);
    QFETCH(int, hoursOld);
    QFETCH(bool, upgradeCopy);
    QFETCH(bool, ahead);
    QFETCH(bool, passwords);
    QFETCH(bool, made);
    Opened b;
    if (!interval.isEmpty())
        b.setting(QStringLiteral("backup_interval_hours"), interval);
    if (passwords)
        b.user(QStringLiteral("maria"), QStringLiteral("Мария"), QStringLiteral("chief_accountant"),
               QStringLiteral("Синя река 42"));
    QVERIFY(b.open());
    // One moment serves both the stamps and the question, so the ages are exact: 3 hours are 10800
    // seconds before it.
    const QDateTime now = QDateTime::currentDateTime();
    if (hoursOld >= 0)
        QVERIFY(!b.backupAt(now.addSecs(-3600 * hoursOld)).isEmpty());
    if (upgradeCopy)
        QVERIFY(!b.backupAt(now.addSecs(-3600), QStringLiteral("schema3-")).isEmpty());
    if (ahead)
        QVERIFY(!b.backupAt(now.addYears(1)).isEmpty());
    // Counted after the copies are laid out, so that the check at the end does not depend on which
    // of them the list includes.
    const qsizetype before = b.backups().size();

    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    QSignalSpy finished(&b.app, &AppController::backupFinished);
    QCOMPARE(b.app.backupIfDue(now), made);
    if (made) {
        // Written beside the window, with a line in the status bar; the outcome comes back to this thread.
        QCOMPARE(b.app.jobText(), QStringLiteral("Архивиране на фирмата…"));
        // The change is announced when the backup is written, not when it starts.
        QVERIFY(changed.isEmpty());
        QVERIFY(finished.wait());
        QVERIFY(finished.first().first().toBool());
        QVERIFY(b.app.jobText().isEmpty());
    }
    QCOMPARE(b.backups().size(), before + (made ? 1 : 0));
    QCOMPARE(changed.size(), made ? 1 : 0);
    // The scheduled backup is silent when it succeeds and when it is not due; toasts are for what
    // the user asked for.
    QVERIFY(b.toasts.isEmpty());
}

// While a backup is written no other starts; the outcome of one made for a company no longer open is not shown.

void TestAppBackups::backupRunsOneAtATime()
{
    Opened b;
    b.user(QStringLiteral("maria"), QStringLiteral("Мария"), QStringLiteral("chief_accountant"));
    QVERIFY(b.open());
    // Lies in the companies folder and not among the backups, so it does not enter the count of 1
    // below. It also serves as the second company further down.
    const QString other = QDir(b.dir.path()).filePath(QStringLiteral("other.orx"));
    QVERIFY(CompanyRegistry::backup(*b.app.database(), other).ok());
    const QDateTime now = QDateTime::currentDateTime();
    QSignalSpy finished(&b.app, &AppController::backupFinished);
    QVERIFY(b.app.backupIfDue(now));
    QVERIFY(!b.app.backupIfDue(now));
    QVERIFY(!b.app.backupNow());
    QCOMPARE(b.lastToast(), QStringLiteral("! Архивът на фирмата още се създава. Опитайте отново, когато приключи."));
    QVERIFY(!b.app.restoreBackup(other));
    QCOMPARE(b.lastToast(), QStringLiteral("! Архивът на фирмата още се създава. Опитайте отново, когато приключи."));
    QVERIFY(finished.wait());
    QCOMPARE(b.backups().size(), 1);

    // A backups folder that cannot be made fails; another company is open by then.
    b.app.companiesFolder = b.path();
    b.toasts.clear();
    // The outcome of the first backup is dropped, so that `first()` below is that of the failing
    // one.
    finished.clear();
    QVERIFY(b.app.backupNow());
    // Switches the company while the job is still under way, before its outcome can be delivered.
    QVERIFY(b.app.openCompany(other, false));
    // Set up after the switch, which may announce changes of its own.
    QSignalSpy changed(&b.app, &AppController::documentsChanged);
    // Must be registered before the wait in which the warning is logged. Qt also fails the test if
    // the warning does not come, so the failure is proven to reach the log although no toast shows
    // it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backup failed: ")));
    QVERIFY(finished.wait());
    QVERIFY(!finished.first().first().toBool());
    QVERIFY(b.toasts.isEmpty());
    QVERIFY(changed.isEmpty());
}

// After a scheduled backup the next one waits for a change, however long ago the backup was.

void TestAppBackups::scheduledBackupOnlyAfterChanges()
{
    Opened b;
    QVERIFY(b.open());
    const QDateTime now = QDateTime::currentDateTime();
    // True when a backup was made; false when none was due or the one started failed. The moment
    // is only what the schedule is asked about: the file is still named by the real clock.
    const auto due = [&b](const QDateTime &at) { return b.backedUp([&b, at] { return b.app.backupIfDue(at); }); };
    QVERIFY(due(now));
    // A day is past the interval, so only the lack of a change can hold this one back.
    QVERIFY(!due(now.addDays(1)));
    QCOMPARE(b.backups().size(), 1);
    // Written through the fixture's connection, so the controller has to notice the change in the
    // file and not in its own work. An entry in the audit log is enough.
    writeAudit(*b.db, QStringLiteral("Мария"), QStringLiteral("Промяна"));
    // Now there is a change but the interval has not passed: both conditions must hold, as they do
    // a day later.
    QVERIFY(!due(now.addSecs(3600)));
    // Backups are named by the clock: the first steps back so that the next one is a file of its own.
    const QString first = b.backups().constFirst().path;
    QVERIFY(QFile::rename(first, QFileInfo(first).dir().filePath(QStringLiteral("company-20200101-000000.orx"))));
    QVERIFY(due(now.addDays(1)));
    QCOMPARE(b.backups().size(), 2);
}

QTEST_MAIN(TestAppBackups)
#include "tst_appbackups.moc"
