// AppController: the housekeeping of a session, as a table of jobs and when each runs.

#include "app/appcontroller.h"

#include "core/access.h"
#include "services/attachments.h"

#include <QDateTime>

namespace {

// How often the periodic jobs run.
constexpr int HousekeepingMs = 300000;

// When a housekeeping job runs.
enum class JobTime {
    Periodic, // on the housekeeping timer
    Closing,  // when the program quits
};

struct Job {
    const char *name;
    JobTime when;
    void (*run)(AppController &app, const QDateTime &now);
};

// The jobs in the order they run; work that a domain does on its own schedule is one more line here.
const Job jobs[] = {
    {"scheduled backup", JobTime::Periodic, [](AppController &app, const QDateTime &now) { app.backupIfDue(now); }},
    {"watched folder", JobTime::Periodic, [](AppController &app, const QDateTime &) { app.scanWatchedFolder(); }},
    {"report mail", JobTime::Periodic, [](AppController &app, const QDateTime &now) { app.sendDueReports(now); }},
    {"backup on close", JobTime::Closing, [](AppController &app, const QDateTime &) { app.backupOnClose(); }},
};

void runJobs(AppController &app, JobTime when, const QDateTime &now)
{
    for (const Job &job : jobs) {
        if (job.when == when)
            job.run(app, now);
    }
}

} // namespace

void AppController::startHousekeeping()
{
    housekeepingTimer_.setParent(this);
    housekeepingTimer_.setInterval(HousekeepingMs);
    // A tick that comes while a message is being sent waits for the next one.
    connect(&housekeepingTimer_, &QTimer::timeout, this, [this] {
        if (!mailBusy_)
            housekeep(QDateTime::currentDateTime());
    });
    housekeepingTimer_.start();
}

void AppController::housekeep(const QDateTime &now)
{
    runJobs(*this, JobTime::Periodic, now);
}

void AppController::closing()
{
    runJobs(*this, JobTime::Closing, QDateTime::currentDateTime());
}

int AppController::scanWatchedFolder()
{
    if (!database())
        return 0;
    try {
        const tuvel::AttachmentService files(*database(), tuvel::access::System);
        if (files.watchFolder().isEmpty())
            return 0;
        const tuvel::OpResult r = files.scanWatchFolder();
        // A failed scan is tried again on the next run; nothing is shown for it.
        if (!r.error.isEmpty() || r.id < 1)
            return 0;
        documentsModified();
        notify(QStringLiteral("Във „Входящи“ влязоха %1 файла от наблюдаваната папка.").arg(r.id));
        return int(r.id);
    } catch (const tuvel::DbError &) {
        return 0;
    }
}

// The planned tasks come with the automation services.
bool AppController::runTask(const QString &, const QDateTime &)
{
    return false;
}
