// SaftActions: the monthly SAF-T file, written and logged beside the window on a connection of its own, with its
// progress in the status bar.

#include "ui/saftactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "core/plural.h"
#include "services/declarations.h"
#include "services/saft.h"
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
    int documents = 0;
};

// The month's file written into the folder and named with its log row, on a connection of its own to the company file
// it was made from.
Outcome writeFile(const QString &company, const QString &login, int year, int month, const QString &folder,
                  const std::function<void(int)> &progress)
{
    Outcome out;
    try {
        const std::unique_ptr<Database> db = Database::open(company, Database::DamageCheck::Later);
        SaftService saft(*db, login);
        saft.softwareId = QStringLiteral("Orvexa");
        saft.softwareVersion = QStringLiteral("1.0.1");
        saft.progress = progress;
        const DeclarationExport written = DeclarationService(*db, login).exportSaft(saft, year, month, folder);
        out.error = written.error;
        out.path = written.path;
        out.documents = written.records;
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
    const quint64 line = app.claimJobLine(progressText(0));
    const auto progress = [controller, line](int percent) {
        QMetaObject::invokeMethod(
            controller, [controller, line, percent] {
                if (controller)
                    controller->updateJobLine(line, progressText(percent));
            },
            Qt::QueuedConnection);
    };
    job->thread.reset(QThread::create([=] {
        const Outcome out = writeFile(company, login, year, month, folder, progress);
        QMetaObject::invokeMethod(
            controller, [controller, out, line] {
                if (!controller)
                    return;
                if (auto *done = docactions::besideJob(*controller, QStringLiteral("saftJob")); done->thread) {
                    done->thread->wait();
                    done->thread.reset();
                }
                controller->releaseJobLine(line);
                if (!out.error.isEmpty()) {
                    controller->notifyError(out.error);
                    return;
                }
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

