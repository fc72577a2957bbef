// The file commands of the forms: backups, table imports, the legal-parameter package, the logo and the
// attached files.

#include "ui/forms/forms.h"
#include "app/desktoplinks.h"
#include "core/datetext.h"
#include "ui/forms/formfiles_p.h"

#include "app/appcontroller.h"
#include "core/plural.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/chart.h"
#include "services/security.h"
#include "services/companyregistry.h"
#include "services/legalparams.h"
#include "services/logo.h"
#include "services/openings.h"
#include "services/tabletext.h"
#include "ui/session.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

using namespace tuvel;

namespace tuvel::formfiles {

// The open company, or null; the file commands do nothing without one.
AppController *withCompany()
{
    AppController *app = formsession::controller();
    // A controller may exist with no company open, so both are tested; callers can then use
    // database() without a test of their own.
    return app && app->database() ? app : nullptr;
}

// A chosen file: the local path of a "file:" URL, otherwise the text itself.
QString pathOf(const QString &url)
{
    const QUrl u(url);
    return u.isLocalFile() ? u.toLocalFile() : url;
}

// Whether the company open now is the one a work beside the window began in; the other is not told of it.
bool sameCompany(const AppController *app, const QString &companyPath)
{
    // The company may have been closed while the work ran, so the database is tested before its
    // path is compared.
    return app->database() && app->database()->path() == companyPath;
}

const QString Unreadable = QStringLiteral("Файлът не може да бъде прочетен.");

// The whole file when it has at most `limit` bytes; otherwise nothing, with the reason in `problem` (`tooLarge`
// for a larger file). A file is refused by its size before it is read, a pipe as soon as it passes the limit.
std::optional<QByteArray> readBounded(const QString &path, qint64 limit, const QString &tooLarge, QString *problem)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *problem = Unreadable;
        return std::nullopt;
    }
    // A pipe has no size to ask for, so this early refusal is only for ordinary files; the loop
    // below holds the limit for both.
    if (!f.isSequential() && f.size() > limit) {
        *problem = tooLarge;
        return std::nullopt;
    }
    QByteArray bytes;
    // A file of a known size takes its room at once, so that the bytes are never held twice while they grow.
    if (!f.isSequential())
        bytes.reserve(f.size());
    for (;;) {
        // Reads go by 1 MiB at most, and the last may ask for one byte past the limit. With a
        // limit of 64 MiB, 64 full chunks leave a request for a single byte: if nothing comes, the
        // file fits exactly, and if a byte comes, it is too large. The request never falls to
        // zero, because a size above the limit has already returned.
        const QByteArray chunk = f.read(std::min<qint64>(qint64(1) << 20, limit + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        // Needed for ordinary files too, since one may grow after its size was checked.
        if (bytes.size() > limit) {
            *problem = tooLarge;
            return std::nullopt;
        }
    }
    return bytes;
}

// The largest table file read for an import (CSV or a workbook): far above the 100,000 lines of a journal import.
constexpr qint64 MaxTableFile = qint64(64) << 20;

// The table of a CSV file or of the first sheet of a workbook as ";"-separated text; nothing, with the reason in
// `problem`, when it cannot be had.
std::optional<QString> tableOf(const QString &path, QString *problem)
{
    // The shift turns bytes into MB for the message, 67108864 >> 20 = 64, and one arg() fills both
    // places of %1. The text thus follows the constant when it changes.
    const std::optional<QByteArray> bytes = readBounded(
        path, MaxTableFile,
        QStringLiteral("Файлът е по-голям от %1 MB: таблица за импорт е най-много %1 MB. Нищо не е записано.")
            .arg(MaxTableFile >> 20),
        problem);
    if (!bytes)
        return std::nullopt;
    // The parser gets the same `problem`, so the caller finds the reason in one place whether the
    // reading or the parsing failed.
    QString text;
    if (!tabletext::fromFile(*bytes, &text, problem))
        return std::nullopt;
    return text;
}

} // namespace tuvel::formfiles

using namespace tuvel::formfiles;

namespace {

// The table of a chosen file; a failure is shown to the user.
std::optional<QString> readTable(AppController *app, const QString &url)
{
    // For the commands that run at once in the caller's thread. Work beside the window calls
    // tableOf instead and carries the reason back in its result, as the controller is not to be
    // used from there.
    QString problem;
    std::optional<QString> table = tableOf(pathOf(url), &problem);
    if (!table)
        app->notifyError(problem);
    return table;
}

// More than this is never read for an attachment: the service refuses any file past its own, smaller limit.
constexpr qint64 MaxAttachmentRead = qint64(64) << 20;

// The file's bytes up to one past the limit, or nothing when it cannot be opened; a pipe is read as it comes.
std::optional<QByteArray> readAtMost(const QString &path, qint64 limit)
{
    // Unlike readBounded, a file that is too large is not refused here: it comes back cut at one
    // byte past the limit, and the length alone tells the receiver that it is over. With a limit
    // of 10, a file of 25 bytes gives 11 bytes and a file of 10 gives 10. An empty file gives an
    // empty array, which is not the same as nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes;
    // At exactly the limit the loop runs once more, to learn whether another byte follows; at
    // limit + 1 it stops.
    while (bytes.size() <= limit) {
        const QByteArray chunk = file.read(std::min<qint64>(qint64(1) << 20, limit + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    return bytes;
}

// Carries the outcome from the working thread to the window, where the refusals are shown. Both
// parts may be filled at once, when some files were stored and others refused.
struct AttachOutcome {
    int attached = 0;
    QStringList refusals; // one per file refused, in the order of the files
};

// The files stored and linked to the thing (or each as the newest version of `replaces`) on the calling thread,
// over a connection of its own to the company file; `starting` is told the index of each file before it is read.
AttachOutcome attachFilesTo(const QString &companyPath, const QString &user, const QStringList &paths,
                            const QString &entity, qint64 entityId, qint64 replaces,
                            const std::function<void(qsizetype)> &starting)
{
    AttachOutcome out;
    try {
        // Opened inside the try, so that a company file that cannot be opened becomes a refusal
        // too and no exception leaves the working thread.
        const std::unique_ptr<Database> db = Database::open(companyPath, Database::DamageCheck::Later);
        const AttachmentService attachments{*db, user};
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // Called before the reading, so the progress line already names a large file while it
            // is being read.
            starting(i);
            const std::optional<QByteArray> bytes = readAtMost(paths.at(i), MaxAttachmentRead);
            if (!bytes) {
                out.refusals << QStringLiteral("Файлът %1 не може да бъде отворен.").arg(QDir::toNativeSeparators(paths.at(i)));
                // A file that is refused does not stop the rest: of three files with an unreadable
                // second one, two may be attached and one refusal is returned.
                continue;
            }
            const OpResult r = attachments.add(paths.at(i), *bytes, entity, entityId, replaces, {});
            if (!r.ok()) {
                out.refusals << r.error;
                continue;
            }
            ++out.attached;
        }
    } catch (const DbError &e) {
        // A database error ends the whole run. The files after it are not tried, while the count
        // of those attached before it is kept and reported.
        out.refusals << e.message;
    }
    return out;
}

} // namespace

// True means that the archive file was written, even when the contents of some attached files
// could not go with it; that case is told to the user as an error.
bool Forms::backupTo(const QString &file)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    // A copy of the whole company file with its attached files, to any folder, written and recorded by its service.
    const QString path = pathOf(file);
    DataCopy copy;
    const OpResult r = SecurityService{*app->database(), app->userName()}.copyTo(path, &copy);
    if (!r.ok()) {
        app->notifyError(r.error);
        return false;
    }
    const QString native = QDir::toNativeSeparators(path);
    // An empty list of lacking files is the full success, and the note on attached files is added
    // only if some were copied.
    if (copy.lacking.isEmpty()) {
        app->notify(QStringLiteral("Архивът е записан: ") + native +
                    (copy.withFiles ? QStringLiteral(" (и прикачените файлове до него)") : QString()));
        return true;
    }
    // The three texts are filled in by one arg() call, so a "%2" inside a path or a file name is
    // not taken for a place to fill. The reason in brackets appears only when the service gave
    // one.
    app->notifyError(QStringLiteral("Архивът е записан: %1, но без съдържанието на %2%3")
                         .arg(native, CompanyRegistry::namedFiles(copy.lacking),
                              copy.filesProblem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(copy.filesProblem)));
    return true;
}

// Offers a file in the documents folder named after the company file and the day, for example
// "alfa-архив-2025-03-31.orx" for a company file whose base name is "alfa". With no company open
// the base is "firma", so the dialog still gets a usable name.
QString Forms::suggestedBackupUrl() const
{
    AppController *app = withCompany();
    const QString base = app ? QFileInfo(app->database()->path()).completeBaseName() : QStringLiteral("firma");
    // The base name keeps inner dots, as only the last suffix is cut. The year comes first in the
    // date, so copies of one company sort by age.
    const QString name = QStringLiteral("%1-архив-%2.orx").arg(base, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    return QUrl::fromLocalFile(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name)).toString();
}

bool Forms::importChart(const QString &file)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    const std::optional<QString> table = readTable(app, file);
    if (!table)
        return false;
    // Reading and saving both run in the caller's thread, over the open company's own connection,
    // unlike importEntries.
    const ChartImportResult r = ChartService{*app->database(), app->userName()}.importCsv(*table);
    // Any error means that nothing was saved. Only the first is shown in full with a count of the
    // others: four errors give the first one "и още 3".
    if (!r.errors.isEmpty()) {
        app->notifyError(r.errors.size() == 1
                             ? r.errors.first()
                             : QStringLiteral("%1 и още %2. Нищо не е записано.")
                                   .arg(r.errors.first(), QString::number(r.errors.size() - 1)));
        return false;
    }
    // Called only after a successful save, so that what the window shows is not refreshed for an
    // import that changed nothing.
    app->documentsModified();
    app->notify(QStringLiteral("Сметкоплан: добавени %1, променени %2 сметки.").arg(r.added).arg(r.changed));
    return true;
}

bool Forms::importOpeningBalances(const QString &file, bool bgn)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    const std::optional<QString> table = readTable(app, file);
    if (!table)
        return false;
    // The balances go to the year in which the current period starts, so the period chosen in the
    // window decides where the table lands. `bgn` says that the amounts are in leva; the service
    // converts them.
    const OpResult r = OpeningBalanceService{*app->database(), app->userName()}.importCsv(app->periodStart().year(), *table, bgn);
    if (!r.ok()) {
        app->notifyError(r.error);
        return false;
    }
    app->documentsModified();
    // On success r.id holds the number of rows imported, not the id of a record, and it chooses
    // between singular and plural.
    app->notify(QStringLiteral("%1 %2 начални салда%3.")
                    .arg(nounFor(r.id, QStringLiteral("Импортиран е"), QStringLiteral("Импортирани са")),
                         countOf(r.id, QStringLiteral("ред"), QStringLiteral("реда")))
                    .arg(bgn ? QStringLiteral(", преизчислени от лева") : QString()));
    return true;
}

bool Forms::importEntries(const QString &file, bool bgn)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    // Everything the work needs is copied here, before it starts. The user may switch or close the
    // company meanwhile, so the working thread must not ask the controller for the path or the
    // user.
    const QString path = pathOf(file);
    const QString companyPath = app->database()->path();
    const QString user = app->userName();
    const QString fileName = QFileInfo(path).fileName();
    // The start takes the first progress line, the text for when such work is already running, the
    // work itself and what follows it. Its result says whether the work was started; the outcome
    // of the import comes later, with entriesImported.
    return work_.start<EntryImportResult>(
        QStringLiteral("Импорт на статии от %1…").arg(fileName), QStringLiteral("Импорт на статии още тече. Изчакайте го."),
        [companyPath, path, user, bgn, fileName](const BesideWork::Tell &tell) {
            EntryImportResult out;
            // The reason for an unreadable table goes straight into the result's error, which the
            // closing step shows.
            const std::optional<QString> table = tableOf(path, &out.error);
            if (!table)
                return out;
            tell(QStringLiteral("Проверка и записване на статиите от %1…").arg(fileName));
            try {
                // A connection of its own, because the open company's connection stays in use by
                // the window. It closes when this step returns, before the outcome is handled.
                const std::unique_ptr<Database> db = Database::open(companyPath, Database::DamageCheck::Later);
                return EntryImport(*db, user).importCsv(*table, bgn);
            } catch (const DbError &e) {
                out.error = e.message;
                return out;
            }
        },
        [this, companyPath, bgn](const EntryImportResult &r) {
            // The controller is asked for anew, as the one seen at the start may be gone. Without
            // it nothing can be shown, but the signal is still sent, with 0, so that a listener is
            // not left waiting.
            AppController *app = formsession::controller();
            if (!app || !r.error.isEmpty()) {
                if (app)
                    app->notifyError(r.error);
                emit entriesImported(0);
                return;
            }
            // If another company is open by now, its data did not change and needs no refresh. The
            // user still gets the message, since the entries were saved in the first company.
            const bool same = sameCompany(app, companyPath);
            if (same)
                app->documentsModified();
            app->notify(QStringLiteral("%1 %2 с %3 като %4%5.")
                            .arg(nounFor(r.documents, QStringLiteral("Импортиран"), QStringLiteral("Импортирани")),
                                 countOf(r.documents, QStringLiteral("документ"), QStringLiteral("документа")),
                                 countOf(r.entries, QStringLiteral("статия"), QStringLiteral("статии")),
                                 nounFor(r.documents, QStringLiteral("чернова"), QStringLiteral("чернови")),
                                 bgn ? QStringLiteral(", сумите са преизчислени от лева") : QString()));
            // Gives the id of the first imported document, or 0 when there is none. It is also 0
            // when another company is open, because the id would point to a different document
            // there.
            emit entriesImported(same ? r.ids.value(0) : 0);
        });
}

bool Forms::importLogo(const QString &file)
{
    AppController *app = formsession::controller();
    if (!app)
        return false;
    QFile f(pathOf(file));
    // The company is tested first, so without one the file is not even opened. Both cases give the
    // same message.
    if (!app->database() || !f.open(QIODevice::ReadOnly)) {
        app->notifyError(Unreadable);
        return false;
    }
    if (f.size() > 2 * 1024 * 1024) {
        app->notifyError(QStringLiteral("Логото е по-голямо от 512 KB. Намалете изображението."));
        return false;
    }
    // The service has the last word on the contents; its refusal is shown as it is.
    const OpResult r = LogoService(*app->database(), app->userName()).set(f.readAll());
    if (!r.ok()) {
        app->notifyError(r.error);
        return false;
    }
    app->documentsModified();
    app->notify(QStringLiteral("Логото е записано и ще се печата на фактурите."));
    return true;
}

QVariantMap Forms::previewLegalPackage(const QString &file)
{
    // One answer for both no open company and a file that cannot be opened. The keys are "ok" and
    // "error" on failure, and "ok", "pending", "title" and "text" on success.
    const QVariantMap unreadable{{QStringLiteral("ok"), false}, {QStringLiteral("error"), Unreadable}};
    AppController *app = withCompany();
    if (!app)
        return unreadable;
    // One byte past the package's limit is enough for the service to refuse the file.
    const std::optional<QByteArray> bytes = readAtMost(pathOf(file), LegalParamService::MaxPackageBytes);
    if (!bytes)
        return unreadable;
    const LegalPackage package = LegalParamService{*app->database(), app->userName()}.preview(*bytes);
    if (!package.error.isEmpty())
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), package.error}};
    // Rows marked "kept" are values entered by hand which the package leaves alone. They are
    // counted apart from the pending ones so that the user learns of them before agreeing.
    const auto kept = std::count_if(package.rows.cbegin(), package.rows.cend(),
                                    [](const LegalPackageRow &row) { return row.status == QLatin1String("kept"); });
    QString text = QStringLiteral("Пакет %1 от %2: %3 %4")
                       .arg(package.version, dateText(package.issuedOn),
                            countOf(package.pending(), QStringLiteral("стойност"), QStringLiteral("стойности")),
                            nounFor(package.pending(), QStringLiteral("ще бъде добавена или заменена"),
                                    QStringLiteral("ще бъдат добавени или заменени")));
    // With 3 pending and 2 kept the sentence ends "3 стойности ще бъдат добавени или заменени, 2
    // въведени на ръка остават."; with none kept this part is left out.
    if (kept > 0)
        text += QStringLiteral(", %1 въведени на ръка %2")
                    .arg(QString::number(kept), nounFor(kept, QStringLiteral("остава"), QStringLiteral("остават")));
    text += QLatin1Char('.');
    // A package that would change nothing is still "ok", with "pending" at 0, so the caller must
    // look at both.
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("pending"), package.pending()},
            {QStringLiteral("title"), QStringLiteral("Пакет със законови параметри")},
            {QStringLiteral("text"), text}};
}

bool Forms::applyLegalPackage(const QString &file)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    // The file is read again rather than kept from the preview, so what is applied is what the
    // file holds at this moment. The limit is the same as for the preview.
    const std::optional<QByteArray> bytes = readAtMost(pathOf(file), LegalParamService::MaxPackageBytes);
    if (!bytes) {
        app->notifyError(Unreadable);
        return false;
    }
    const OpResult r = LegalParamService{*app->database(), app->userName()}.apply(*bytes);
    if (!r.ok()) {
        app->notifyError(r.error);
        return false;
    }
    app->documentsModified();
    // Here too r.id is a count on success, the number of values applied.
    app->notify(QStringLiteral("%1 %2 от пакета.")
                    .arg(nounFor(r.id, QStringLiteral("Приложена е"), QStringLiteral("Приложени са")),
                         countOf(r.id, QStringLiteral("стойност"), QStringLiteral("стойности"))));
    return true;
}

bool Forms::attachFiles(const QList<QUrl> &files, const QString &target)
{
    AppController *app = withCompany();
    if (!app || files.isEmpty())
        return false;
    // "inbox" gives an empty entity and id 0, that is, files linked to nothing yet. Otherwise the
    // target is "entity:id": "invoice:42" gives "invoice" and 42. An id that is not a number
    // becomes 0.
    const QString entity = target == QLatin1String("inbox") ? QString() : target.section(QLatin1Char(':'), 0, 0);
    const qint64 entityId = entity.isEmpty() ? 0 : target.section(QLatin1Char(':'), 1).toLongLong();
    QStringList paths;
    for (const QUrl &file : files)
        paths << pathOf(file.toString());
    return attachBeside(app, paths, entity, entityId, 0);
}

bool Forms::attachVersion(const QUrl &file, qint64 attachmentId)
{
    AppController *app = withCompany();
    // The entity stays empty and its id 0, because the attachment replaced is named by its own id.
    // Being above 0, that id also chooses the message at the end.
    return app && attachBeside(app, {pathOf(file.toString())}, QString(), 0, attachmentId);
}

bool Forms::attachBeside(AppController *app, const QStringList &paths, const QString &entity, qint64 entityId,
                         qint64 replaces)
{
    // The path and the user are copied for the working thread, as in importEntries.
    const QString companyPath = app->database()->path();
    const QString user = app->userName();
    // Captures only the count, by value, so it can be copied into the work. The index starts at 0
    // and is shown from 1: index 1 of 3 files reads "файл 2 от 3". The file name is filled in
    // last, so a "%1" in it stays as it is.
    const auto lineFor = [count = paths.size()](qsizetype i, const QString &path) {
        const QString name = QFileInfo(path).fileName();
        return count == 1 ? QStringLiteral("Прикачване на %1…").arg(name)
                          : QStringLiteral("Прикачване на файл %1 от %2: %3…").arg(i + 1).arg(count).arg(name);
    };
    return work_.start<AttachOutcome>(
        lineFor(0, paths.value(0)), QStringLiteral("Прикачване на файлове още тече. Изчакайте го."),
        [companyPath, user, paths, entity, entityId, replaces, lineFor](const BesideWork::Tell &tell) {
            // Capturing by reference is fine in the inner function: attachFilesTo calls it only
            // while it runs itself, so the captured values outlive it.
            return attachFilesTo(companyPath, user, paths, entity, entityId, replaces,
                                 [&](qsizetype i) { tell(lineFor(i, paths.at(i))); });
        },
        [this, companyPath, replaces](const AttachOutcome &done) {
            AppController *app = formsession::controller();
            if (app) {
                // Refusals come before the success message and do not exclude it, since part of
                // the files may have been stored.
                for (const QString &refusal : done.refusals)
                    app->notifyError(refusal);
                if (done.attached > 0) {
                    // The refresh is only for the company the files went to, while the message is
                    // shown whichever one is open.
                    if (sameCompany(app, companyPath))
                        app->documentsModified();
                    app->notify(replaces > 0 ? QStringLiteral("Новата версия е записана. Старата остава в историята на файла.")
                                : done.attached == 1 ? QStringLiteral("Файлът е прикачен.")
                                                     : QStringLiteral("Прикачени са %1 файла.").arg(done.attached));
                }
            }
            // Sent in all cases, even with no controller or with 0 attached, so that a listener
            // learns that the work has ended.
            emit filesAttached(done.attached);
        });
}

bool Forms::openAttachment(qint64 attachmentId)
{
    AppController *app = withCompany();
    if (!app)
        return false;
    // The service reports some failures by DbError, so all the steps stand in one try and each way
    // out either opens the file or tells the user why not.
    try {
        const AttachmentService attachments{*app->database(), app->userName()};
        const std::optional<Attachment> a = attachments.attachment(attachmentId);
        if (!a) {
            app->notifyError(QStringLiteral("Няма такъв прикачен файл."));
            return false;
        }
        // Permission is checked before the contents are read or a copy is written to disk. An
        // empty text means that there is no objection.
        if (const QString refusal = attachments.readRefusal(*a); !refusal.isEmpty()) {
            app->notifyError(refusal);
            return false;
        }
        // A destroyed file keeps its record, so it is found above. It is told apart here, as
        // otherwise the user would be told that the contents are missing from the store.
        if (a->destroyedAt.isValid()) {
            app->notifyError(QStringLiteral("Файлът е унищожен след изтичане на срока за съхранение."));
            return false;
        }
        const std::optional<QByteArray> bytes = attachments.content(attachmentId);
        if (!bytes) {
            app->notifyError(QStringLiteral("Съдържанието на файла не е в хранилището до фирмения файл."));
            return false;
        }
        // The outside program gets a copy, not the stored contents, so changes made in it do not
        // reach the attachment.
        const QString path = AttachmentService::viewedCopyPath(app->database()->path(), attachmentId, a->fileName);
        // The folder is made first, since writing the file needs it; mkpath also succeeds when the
        // folder is already there.
        if (!QDir().mkpath(QFileInfo(path).path()) || !writeWholeFile(path, *bytes)) {
            app->notifyError(QStringLiteral("Файлът не може да бъде записан във временната папка."));
            return false;
        }
        if (!openQuietly(QUrl::fromLocalFile(path))) {
            app->notifyError(QStringLiteral("Няма програма, която да отвори файла %1.").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        return true;
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}
