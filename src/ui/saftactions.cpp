// SaftActions: the monthly SAF-T file, written beside the window on a connection of its own, with its progress in
// the status bar.

#include "ui/saftactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "core/plural.h"
#include "core/wholefile.h"
#include "services/declarations.h"
#include "services/saft.h"
#include "services/support.h"
#include "ui/session.h"

#include <QDir>
#include <QPointer>
#include <QThread>

#include <memory>

using namespace tuvel;

namespace {

struct Outcome {
    QString error;
    QString path;
    QString fileName;
    int documents = 0;
    // Written beside its name, which it takes with its log row.
    std::shared_ptr<RecordedFiles> file = std::make_shared<RecordedFiles>();
};

// Reads the month and writes the file whole beside its name; the window gives it its name with its log row.
Outcome writeFile(const QString &company, const QString &login, int year, int month, const QString &folder,
                  const std::function<void(int)> &progress)
{
    Outcome out;
    try {
        const std::unique_ptr<Database> db = Database::openReadOnly(company);
        SaftService saft(*db, login);
        saft.softwareId = QStringLiteral("Orvexa");
        saft.softwareVersion = QStringLiteral("1.0.1");
        saft.progress = progress;
        SaftStats stats;
        const QByteArray bytes = saft.monthly(year, month, &out.error, &stats);
        if (bytes.isEmpty())
            return out;
        out.fileName = saft.monthlyFileName(year, month);
        out.path = QDir(folder).filePath(out.fileName);
        out.documents = stats.documents;
        if (!out.file->write(out.path, bytes))
            out.error = out.file->failure();
    } catch (const DbError &e) {
        out.error = e.message;
    }
    return out;
}

QString progressText(int percent)
{
    return QStringLiteral("Файл SAF-T… %1 %").arg(percent);
}

// The month's file ("2026-3") written beside the window; true once the writing has started.
bool startSaft(AppController &app, const Database &database, const QString &argument, const QString &folder)
{
    const int year = argument.section(QLatin1Char('-'), 0, 0).toInt();
    const int month = argument.section(QLatin1Char('-'), 1, 1).toInt();
    if (year < 1 || month < 1 || month > 12) {
        app.notifyError(QStringLiteral("Няма такъв месец."));
        return false;
    }
    // The file holds the whole of the month's books: only for those who may see the SAF-T page.
    if (docactions::refuseExport(app, database, QStringLiteral("saft")))
        return false;
    // The one SAF-T file being written.
    docactions::BesideJob *job = docactions::besideJob(app, QStringLiteral("saftJob"));
    if (job->thread) {
        app.notifyError(QStringLiteral("Файлът SAF-T още се записва."));
        return false;
    }
    const QString company = database.path();
    const QString login = app.userName();
    QPointer<AppController> controller(&app);
    app.setJobText(progressText(0));
    const auto progress = [controller](int percent) {
        QMetaObject::invokeMethod(
            controller, [controller, percent] {
                if (controller && !controller->jobText().isEmpty())
                    controller->setJobText(progressText(percent));
            },
            Qt::QueuedConnection);
    };
    job->thread.reset(QThread::create([=] {
        const Outcome out = writeFile(company, login, year, month, folder, progress);
        QMetaObject::invokeMethod(
            controller, [controller, out, company, year, month] {
                if (!controller)
                    return;
                if (auto *done = docactions::besideJob(*controller, QStringLiteral("saftJob")); done->thread) {
                    done->thread->wait();
                    done->thread.reset();
                }
                controller->setJobText(QString());
                if (!out.error.isEmpty()) {
                    controller->notifyError(out.error);
                    return;
                }
                // Named with its log row in the company it was made from, when that one is still open: an earlier
                // file stays when the row fails.
                const Database *db = controller->database();
                const OpResult logged =
                    db && db->path() == company
                        ? transactPlacing(*db, *out.file,
                                          [&] {
                                              return DeclarationService(*db, controller->userName())
                                                  .logFile(QStringLiteral("SAFTM"), year, month, out.fileName,
                                                           out.documents);
                                          })
                        : (out.file->place() ? OpResult{} : OpResult{0, out.file->failure()});
                if (!logged.ok()) {
                    controller->notifyError(logged.error);
                    return;
                }
                out.file->keep();
                controller->notify(
                    QStringLiteral("Файлът SAF-T е записан: %1 · %2")
                        .arg(QDir::toNativeSeparators(out.path),
                             countOf(out.documents, QStringLiteral("документ"), QStringLiteral("документа"))));
                // The SAF-T page shows the file just logged.
                controller->documentsModified();
            },
            Qt::QueuedConnection);
    }));
    app.besideStarted(job->thread.get(), QStringLiteral("Записване на файла SAF-T…"), false);
    job->thread->start();
    return true;
}

} // namespace

bool SaftActions::exportSaft(const QString &month, const QUrl &folder)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return false;
    try {
        return startSaft(*app, *app->database(), month, docactions::pathOf(folder));
    } catch (const DbError &e) {
        app->notifyError(e.message);
        return false;
    }
}

