// AppController: the housekeeping of a session, as a table of jobs and when each runs.

#include "app/appcontroller.h"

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
    {"report mail", JobTime::Periodic, [](AppController &app, const QDateTime &now) { app.sendDueReports(now); }},
    {"backup on close", JobTime::Closing, [](AppController &app, const QDateTime &) { app.backupOnClose(); }},
};

void runJobs(AppController &app, JobTime when)
{
    const QDateTime now = QDateTime::currentDateTime();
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
            runJobs(*this, JobTime::Periodic);
    });
    housekeepingTimer_.start();
}

void AppController::closing()
{
    runJobs(*this, JobTime::Closing);
}

// The planned tasks come with the automation services.
bool AppController::runTask(const QString &, const QDateTime &)
{
    return false;
}
