// Each kind of backup of a company with attached files brought back into a fresh data folder, and the question
// before a restore that would leave attached files without their content.

#include "ui/forms/formfixture.h"

#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/security.h"

#include <QScopeGuard>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Both the sealing form (password and its repeat) and the opening form take this one value, so an
// archive made by a test can be opened by it.
const QString Password = QStringLiteral("дълга парола 1");

// The files attached to a company, and also the expected result after a restore. The map is sorted
// by name, so comparing it with opened() does not depend on the order in which files were
// attached.
const QMap<QString, QByteArray> &files()
{
    // The picture's length is given by hand because its zero bytes would otherwise end the text
    // early: 8 signature bytes, 3 zeros, a space and the first 8 bytes of the UTF-8 word make 20.
    // The number must never exceed the literal's own size.
    static const QMap<QString, QByteArray> bytes{
        {QStringLiteral("фактура.pdf"), QByteArrayLiteral("%PDF-1.4 фактура 1001")},
        {QStringLiteral("договор.pdf"), QByteArrayLiteral("%PDF-1.4 договор за наем")},
        {QStringLiteral("снимка.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0 снимка", 20)},
    };
    return bytes;
}

// Adds each of files() to the company. QVERIFY works only in a void function, and when it fails it
// returns from this helper alone: the failure is recorded but the calling test goes on.
void attach(const FormCompany &c)
{
    const AttachmentService service(c.db(), c.app.userName());
    for (auto it = files().cbegin(); it != files().cend(); ++it)
        QVERIFY(service.add(it.key(), it.value(), {}, 0, 0, {}).ok());
}

// The attached files of the company by name, each with the bytes it opens with ("" for none).
QMap<QString, QByteArray> opened(const Database &db, const QString &user)
{
    const AttachmentService service(db, user);
    QMap<QString, QByteArray> out;
    // A file whose content can't be read stays in the map with empty bytes, so a lost record (no
    // key) and lost content (empty value) can be told apart.
    for (const Attachment &a : service.list({}, 0))
        out.insert(a.fileName, service.content(a.id).value_or(QByteArray()));
    return out;
}

// Runs a backup the controller starts beside the window to its end.
bool backedUp(FormCompany &c, const std::function<bool()> &start)
{
    // The spy must exist before the start, or a signal sent meanwhile would be missed.
    QSignalSpy finished(&c.app, &AppController::backupFinished);
    // False means one of three things: the backup was not started, no signal came within the wait,
    // or it ended with a false first argument. When the start is refused there is no wait at all.
    return start() && finished.wait() && finished.first().first().toBool();
}

// Runs a restore to its end: true when the company is the backup's.
bool restored(FormCompany &c, const QString &backup, bool withoutContent = false)
{
    // Same pattern as backedUp(). With withoutContent left false the restore may stop at the
    // question, which also gives false here.
    QSignalSpy finished(&c.app, &AppController::restoreFinished);
    return c.app.restoreBackup(backup, withoutContent) && finished.wait() && finished.first().first().toBool();
}

// The file and its side copy into the backups folder of the company, under a backup's name.
QString intoBackups(const FormCompany &c, const QString &file)
{
    // QFile::copy neither creates folders nor overwrites, so the folder is made first. The name is
    // the company file's base name plus a fixed time: for "x.orx" it is "x-20260101-120000.orx".
    // An empty result means the copy failed.
    const CompanyRegistry registry(c.dir.path());
    QDir().mkpath(registry.backupsFolder());
    const QString target = QDir(registry.backupsFolder())
                               .filePath(QFileInfo(c.path).completeBaseName() + QStringLiteral("-20260101-120000.orx"));
    if (!QFile::copy(file, target))
        return {};
    // The side file's path is derived from the path of the file it belongs to, so it has to be
    // copied under the target's name to be found again. A backup without one is copied alone.
    if (QFileInfo::exists(AttachmentStore::pathFor(file)))
        QFile::copy(AttachmentStore::pathFor(file), AttachmentStore::pathFor(target));
    return target;
}

} // namespace

// One data-driven test makes a full round trip for the kinds of backup; the others delete side
// files at AttachmentStore::pathFor() to make content go missing, then check the exact text the
// user gets and what is left on disk.
class TestRestoreKinds : public QObject {
    Q_OBJECT

private slots:
    void eachKindComesBackWithItsFiles_data();
    void eachKindComesBackWithItsFiles();
    void restoreAsksBeforeFilesGoWithoutContent();
    void sealedArchiveWithoutItsFilesIsOpenedOnlyWhenAsked();
    void copyToAChosenFileSaysWhatItLacks();
    void sealedArchiveSaysWhatItLacks();
};

// The second value, not the row's title, picks the branch in the test. A kind the test doesn't
// know falls into its last branch, the sealed one, so a new row needs a branch of its own.
void TestRestoreKinds::eachKindComesBackWithItsFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("timed") << "timed";
    QTest::newRow("manual") << "manual";
    QTest::newRow("to a chosen file") << "chosen";
    QTest::newRow("sealed") << "sealed";
}

void TestRestoreKinds::eachKindComesBackWithItsFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir out;
    QString made;
    QString user;
    {
        // This company is destroyed at the end of the block, so by then the backup must lie in
        // out, and the user's name must have been saved outside.
        FormCompany c;
        user = c.app.userName();
        attach(c);
        if (kind == QLatin1String("timed")) {
            QVERIFY(backedUp(c, [&] { return c.app.backupIfDue(QDateTime::currentDateTime()); }));
            made = CompanyRegistry(c.dir.path()).backups(c.path).constFirst().path;
        } else if (kind == QLatin1String("manual")) {
            QVERIFY(backedUp(c, [&] { return c.app.backupNow(); }));
            made = CompanyRegistry(c.dir.path()).backups(c.path).constFirst().path;
        } else if (kind == QLatin1String("chosen")) {
            // This copy is finished when backupTo returns, so no signal is awaited.
            made = out.filePath(QStringLiteral("копие.orx"));
            QVERIFY(c.forms.backupTo(QUrl::fromLocalFile(made).toString()));
        } else {
            const QVariantMap r = c.submitBeside(QStringLiteral("encbackup"),
                                                 {{QStringLiteral("folder"), out.path()},
                                                  {QStringLiteral("password"), Password},
                                                  {QStringLiteral("again"), Password}});
            QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
            // The archive's name is not chosen here, so it is found by its suffix, and exactly one
            // must be there.
            const QStringList sealed = QDir(out.path()).entryList({QStringLiteral("*.orx-enc")}, QDir::Files);
            QCOMPARE(sealed.size(), 1);
            made = out.filePath(sealed.constFirst());
            QVERIFY(r.value(QStringLiteral("message")).toString().contains(QStringLiteral("пазете двата файла заедно")));
        }
        // Checked for each kind before anything is restored, so a backup made without its side
        // file fails here and not later as a difference in content.
        QVERIFY(QFileInfo::exists(AttachmentStore::pathFor(made)));
        // Timed and manual backups lie in the company's own folder and are moved to safety as a
        // pair; the other two kinds were written into out already.
        if (!made.startsWith(out.path())) {
            const QString kept = out.filePath(QFileInfo(made).fileName());
            QVERIFY(QFile::copy(made, kept));
            QVERIFY(QFile::copy(AttachmentStore::pathFor(made), AttachmentStore::pathFor(kept)));
            made = kept;
        }
    }

    // A fresh data folder, its company of the same name without any attached file.
    FormCompany fresh;
    // The fresh company must hold no attachments, which shows that whatever is found later came
    // from the backup.
    QVERIFY(opened(fresh.db(), fresh.app.userName()).isEmpty());
    // A sealed archive is not restored over the open company but becomes a new company file beside
    // it. That file is opened directly, with the first company's user.
    if (kind == QLatin1String("sealed")) {
        const QVariantMap r = fresh.submitBeside(QStringLiteral("decbackup"), {{QStringLiteral("file"), made},
                                                                               {QStringLiteral("password"), Password},
                                                                               {QStringLiteral("name"), QStringLiteral("от архив")},
                                                                               {QStringLiteral("withoutFiles"), false}});
        QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
        const auto db = Database::open(QDir(fresh.dir.path()).filePath(QStringLiteral("от архив.orx")));
        QCOMPARE(opened(*db, user), files());
        return;
    }
    const QString backup = intoBackups(fresh, made);
    QVERIFY(!backup.isEmpty());
    QVERIFY(restored(fresh, backup));
    QCOMPARE(opened(fresh.db(), fresh.app.userName()), files());
    QCOMPARE(CompanyRegistry::filesWithoutContent(fresh.path), QStringList());
}

// Neither the backup nor the company holds the files' content: the restore asks first, naming them, and changes
// nothing until the user agrees; the archive's copy prepared before the question is the one the answer restores.
void TestRestoreKinds::restoreAsksBeforeFilesGoWithoutContent()
{
    // Counts the "copied" steps from here on, through the backup and both restore calls; the total
    // expected is 1.
    int copies = 0;
    companyfiles::stepDone = [&](const char *step) {
        if (QByteArray(step) == "copied")
            ++copies;
    };
    // The hook is global and refers to a local variable, so it must be cleared on every way out, a
    // failed check included. Declared before the company, the guard runs after the company is
    // destroyed.
    const auto unhook = qScopeGuard([] { companyfiles::stepDone = nullptr; });
    FormCompany c;
    attach(c);
    QVERIFY(backedUp(c, [&] { return c.app.backupNow(); }));
    const QString backup = CompanyRegistry(c.dir.path()).backups(c.path).constFirst().path;
    // Both side files have to go, since the question is asked only when neither the backup nor the
    // present company has the content.
    QVERIFY(QFile::remove(AttachmentStore::pathFor(backup)));
    QVERIFY(QFile::remove(AttachmentStore::pathFor(c.path)));
    // Listed after the removal, so the later comparison shows only what the refused restore itself
    // changed.
    const QStringList backupsBefore = QDir(CompanyRegistry(c.dir.path()).backupsFolder()).entryList(QDir::Files);

    QSignalSpy asked(&c.app, &AppController::restoreConsentNeeded);
    QVERIFY(!restored(c, backup));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().at(0).toString(), backup);
    QCOMPARE(asked.first().at(1).toString(),
             QStringLiteral("Архивът няма годно копие на съдържанието на 3 прикачени файла, а сегашната фирма също не "
                            "го пази: договор.pdf, снимка.png, фактура.pdf. Записите им ще бъдат възстановени, но "
                            "самите файлове няма да се отварят. Да бъде ли възстановен архивът без тях?"));
    QCOMPARE(QDir(CompanyRegistry(c.dir.path()).backupsFolder()).entryList(QDir::Files), backupsBefore);
    QCOMPARE(copies, 1);

    // The user's agreement: the same call with the flag set asks no second time, makes no second
    // copy and leaves no temporary file.
    QVERIFY(restored(c, backup, true));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(copies, 1);
    QVERIFY(!QFileInfo::exists(companyfiles::restoreTemp(c.path)));
    // Only the names are compared, because the records return while the content of all 3 files
    // stays missing.
    QCOMPARE(opened(c.db(), c.app.userName()).keys(), files().keys());
    QCOMPARE(CompanyRegistry::filesWithoutContent(c.path).size(), 3);
}

// Opens the same archive twice with equal answers except withoutFiles: refused while it is false,
// opened once it is true.
void TestRestoreKinds::sealedArchiveWithoutItsFilesIsOpenedOnlyWhenAsked()
{
    FormCompany c;
    attach(c);
    QTemporaryDir out;
    QCOMPARE(c.submitBeside(QStringLiteral("encbackup"), {{QStringLiteral("folder"), out.path()},
                                                          {QStringLiteral("password"), Password},
                                                          {QStringLiteral("again"), Password}})
                 .value(QStringLiteral("error"))
                 .toString(),
             QString());
    const QString sealed = out.filePath(QDir(out.path()).entryList({QStringLiteral("*.orx-enc")}).constFirst());
    QVERIFY(QFile::remove(AttachmentStore::pathFor(sealed)));
    const QString target = QDir(c.dir.path()).filePath(QStringLiteral("от архив.orx"));
    QVariantMap values{{QStringLiteral("file"), sealed},
                       {QStringLiteral("password"), Password},
                       {QStringLiteral("name"), QStringLiteral("от архив")},
                       {QStringLiteral("withoutFiles"), false}};
    QCOMPARE(c.submitBeside(QStringLiteral("decbackup"), values).value(QStringLiteral("error")).toString(),
             QStringLiteral("До архива няма годно шифровано копие на съдържанието на 3 прикачени файла: договор.pdf, "
                            "снимка.png, фактура.pdf. За да отворите фирмата без тях, отворете архива отново и "
                            "отметнете „%1“.")
                 .arg(SecurityService::WithoutContentLabel));
    // The refusal must leave neither the company file nor its side file, and the second attempt
    // then uses the same name.
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(AttachmentStore::pathFor(target)));
    values.insert(QStringLiteral("withoutFiles"), true);
    QCOMPARE(c.submitBeside(QStringLiteral("decbackup"), values).value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(CompanyRegistry::filesWithoutContent(target).size(), 3);
}

// The company's side file is gone: the copy is written and says plainly which files it carries without content.
void TestRestoreKinds::copyToAChosenFileSaysWhatItLacks()
{
    FormCompany c;
    attach(c);
    QVERIFY(QFile::remove(AttachmentStore::pathFor(c.path)));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("копие.orx"));
    QVERIFY(c.forms.backupTo(QUrl::fromLocalFile(target).toString()));
    QCOMPARE(c.toasts.constLast().at(0).toString(),
             QStringLiteral("Архивът е записан: %1, но без съдържанието на 3 прикачени файла: договор.pdf, снимка.png, "
                            "фактура.pdf")
                 .arg(QDir::toNativeSeparators(target)));
    QVERIFY(c.toasts.constLast().at(1).toBool());
    // A copy lacking attachment content still passes as a valid backup, and no side file is
    // created for it.
    QVERIFY(CompanyRegistry::verifyBackup(target).ok());
    QVERIFY(!QFileInfo::exists(AttachmentStore::pathFor(target)));
}

// The same for the sealed archive, from the attachment records of the company file.
void TestRestoreKinds::sealedArchiveSaysWhatItLacks()
{
    FormCompany c;
    attach(c);
    QVERIFY(QFile::remove(AttachmentStore::pathFor(c.path)));
    QTemporaryDir out;
    const QVariantMap r = c.submitBeside(QStringLiteral("encbackup"), {{QStringLiteral("folder"), out.path()},
                                                                       {QStringLiteral("password"), Password},
                                                                       {QStringLiteral("again"), Password}});
    QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
    // The form reported no error, so an archive is expected in the folder; its full path is needed
    // for the message below.
    const QString sealed = out.filePath(QDir(out.path()).entryList({QStringLiteral("*.orx-enc")}).constFirst());
    QCOMPARE(r.value(QStringLiteral("message")).toString(),
             QStringLiteral("Шифрованият архив е записан: %1, но без съдържанието на 3 прикачени файла: договор.pdf, "
                            "снимка.png, фактура.pdf")
                 .arg(QDir::toNativeSeparators(sealed)));
    QVERIFY(!QFileInfo::exists(AttachmentStore::pathFor(sealed)));
}

QTEST_MAIN(TestRestoreKinds)

#include "tst_restorekinds.moc"
