// AppController: the housekeeping of a session, as a table of jobs and when each runs.

#include "app/appcontroller.h"

#include "core/access.h"
#include "core/plural.h"
#include "services/assistant.h"
#include "services/attachments.h"
#include "services/gdpr.h"

#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// How often the periodic jobs run.
constexpr int HousekeepingMs = 300000;
// How often the log of an erasure's values is tried again while other work reads the file.
constexpr int ErasedLogMs = 2000;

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
    {"watched folder", JobTime::Periodic,
     [](AppController &app, const QDateTime &now) { app.scanWatchedFolder(tuvel::access::System, now); }},
    {"report mail", JobTime::Periodic, [](AppController &app, const QDateTime &now) { app.sendDueReports(now); }},
    {"planned tasks", JobTime::Periodic, [](AppController &app, const QDateTime &now) { app.runDueTasks(now); }},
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
    // A tick that comes while a message is being sent or a backup restored waits for the next one.
    connect(&housekeepingTimer_, &QTimer::timeout, this, [this] {
        if (!mailBusy_ && !restoring_)
            housekeep(timeNow());
    });
    housekeepingTimer_.start();
}

bool AppController::emptyErasedLog(int waitMs)
{
    if (!erasedLogTimer_.parent()) {
        erasedLogTimer_.setParent(this);
        erasedLogTimer_.setInterval(ErasedLogMs);
        connect(&erasedLogTimer_, &QTimer::timeout, this, [this] { emptyErasedLog(); });
    }
    // A restore swaps the file: its end opens the company again, which asks once more.
    if (!db_ || restoring_) {
        erasedLogTimer_.stop();
        return !db_;
    }
    try {
        const tuvel::GdprService gdpr{*db_, userName_.isEmpty() ? tuvel::access::System : userName_};
        if (gdpr.logPending() && !gdpr.emptyLog(waitMs).ok()) {
            if (!erasedLogTimer_.isActive())
                erasedLogTimer_.start();
            return false;
        }
    } catch (const tuvel::DbError &e) {
        qWarning("The log of the company file is not emptied: %s", qUtf8Printable(e.message));
    }
    erasedLogTimer_.stop();
    return true;
}

void AppController::housekeep(const QDateTime &now)
{
    runJobs(*this, JobTime::Periodic, now);
}

void AppController::closing()
{
    runJobs(*this, JobTime::Closing, QDateTime::currentDateTime());
}

// The watched folder is read on a thread of its own, over a connection of its own to the company file, with a line
// in the status bar: a heavy file's text takes long. What the scan took, and every new reason a file stays, is
// shown when it ends.
bool AppController::scanWatchedFolder(const QString &user, const QDateTime &now)
{
    // A restore swaps the file the scan would hold open.
    if (!database() || folderWorker_ || restoring_)
        return false;
    // This scan is the look that was due.
    folderLookTimer_.stop();
    try {
        if (tuvel::AttachmentService(*database(), tuvel::access::System).watchFolder().isEmpty())
            return false;
    } catch (const tuvel::DbError &) {
        return false;
    }
    if (!lookingAgain_)
        folderQuickLooks_ = 0;
    const auto out = std::make_shared<tuvel::AttachmentService::FolderScan>();
    const QString companyPath = database()->path();
    const quint64 line = claimJobLine(QStringLiteral("Проверка на наблюдаваната папка…"));
    runBeside(folderWorker_, [out, companyPath, user, now] {
        try {
            const std::unique_ptr<tuvel::Database> db =
                tuvel::Database::open(companyPath, tuvel::Database::DamageCheck::Later);
            *out = tuvel::AttachmentService(*db, user).scanWatchFolder(now);
        } catch (const tuvel::DbError &e) {
            out->error = e.message;
        }
    }, [this, out, companyPath, user, now, line] {
        releaseJobLine(line);
        // Files seen for the first time, or changed since the look before, are looked at again shortly; one that
        // keeps changing, only a few times.
        if (database() && database()->path() == companyPath && !out->waiting.isEmpty()
            && folderQuickLooks_ < QuickLooks) {
            if (!folderLookTimer_.parent()) {
                folderLookTimer_.setParent(this);
                folderLookTimer_.setSingleShot(true);
                connect(&folderLookTimer_, &QTimer::timeout, this, [this] { lookAgainAtWatchedFolder(); });
            }
            folderLookAt_ = now.addMSecs(tuvel::AttachmentService::StillMs);
            folderLookUser_ = user;
            folderLookCompany_ = companyPath;
            folderLookTimer_.start(int(tuvel::AttachmentService::StillMs));
        }
        // A failed scan is tried again on the next run; nothing is shown for it.
        if (!database() || database()->path() != companyPath || !out->ok()) {
            emit folderScanned(0);
            return;
        }
        const int taken = out->taken + out->versions;
        if (taken > 0)
            documentsModified();
        // One message: what entered the inbox, then why each file that stays does.
        QStringList told;
        if (out->taken > 0)
            told << QStringLiteral("Във „Входящи“ влязоха %1 от наблюдаваната папка.")
                        .arg(tuvel::countOf(out->taken, QStringLiteral("файл"), QStringLiteral("файла")));
        if (out->versions == 1)
            told << QStringLiteral("1 файл от наблюдаваната папка порасна, след като беше взет, и е записан като "
                                   "нова версия.");
        else if (out->versions > 1)
            told << QStringLiteral("%1 файла от наблюдаваната папка пораснаха, след като бяха взети, и са записани "
                                   "като нови версии.")
                        .arg(out->versions);
        if (!out->same.isEmpty())
            told << out->same.join(QStringLiteral("; ")) + QLatin1Char('.');
        if (!out->unmoved.isEmpty())
            told << out->unmoved.join(QStringLiteral("; ")) + QLatin1Char('.');
        if (!out->reasons.isEmpty())
            told << QStringLiteral("Не са взети: %1.").arg(out->reasons.join(QStringLiteral("; ")));
        if (!out->reasons.isEmpty() || !out->same.isEmpty() || !out->unmoved.isEmpty())
            notifyNotice(told.join(QLatin1Char(' ')));
        else if (!told.isEmpty())
            notify(told.join(QLatin1Char(' ')));
        emit folderScanned(taken);
    });
    return true;
}

bool AppController::lookAgainAtWatchedFolder()
{
    folderLookTimer_.stop();
    if (!folderLookAt_.isValid())
        return false;
    const QDateTime now = timeNow();
    // The look waits for the restore, which closes the file meanwhile.
    if (restoring_) {
        folderLookAt_ = now.addMSecs(tuvel::AttachmentService::StillMs);
        folderLookTimer_.start(int(tuvel::AttachmentService::StillMs));
        return false;
    }
    // Another company opened meanwhile has its own looks.
    if (!database() || database()->path() != folderLookCompany_)
        return false;
    const QString user = folderLookUser_ == userName_ ? folderLookUser_ : QString(tuvel::access::System);
    // The time the look is taken at: a scan may have ended well after the one before was due.
    lookingAgain_ = true;
    const bool started = scanWatchedFolder(user, now);
    lookingAgain_ = false;
    if (started)
        ++folderQuickLooks_;
    return started;
}

void AppController::runBeside(QThread *&slot, std::function<void()> work, std::function<void()> done,
                              const std::function<void(QThread *)> &handOver)
{
    slot = QThread::create(std::move(work));
    QThread *thread = slot;
    if (handOver)
        handOver(thread);
    // The slot is cleared before the thread goes, in one step on this thread: a wait for the slot's thread never
    // meets one deleted meanwhile.
    connect(thread, &QThread::finished, this, [&slot, thread, done = std::move(done)] {
        if (slot == thread)
            slot = nullptr;
        thread->deleteLater();
        done();
    });
    thread->start();
}

void AppController::waitForTasks()
{
    for (QThread *worker : {backupWorker_, verifyWorker_, restoreWorker_, reportsWorker_, statementsWorker_,
                            folderWorker_, noticesWorker_}) {
        if (worker)
            worker->wait();
    }
}

// The files of the statement folder are read and saved on a thread of their own, over a connection of its own to
// the company file, with a line in the status bar; the run is recorded when they are all in.
bool AppController::importStatementFolder(const QDateTime &moment)
{
    if (statementsWorker_) {
        notifyError(QStringLiteral("Извлеченията от папката още се внасят."));
        return false;
    }
    struct Outcome {
        tuvel::OpResult result;
        QStringList unmatched;
    };
    const auto out = std::make_shared<Outcome>();
    const QString companyPath = database()->path();
    // The run is the user's who started it, and is recorded under the name it imported with whoever is signed in
    // when it ends.
    const QString user = userName_;
    const quint64 session = sessionSerial_;
    const quint64 line = claimJobLine(QStringLiteral("Внасяне на банковите извлечения от папката…"));
    runBeside(statementsWorker_, [out, companyPath, user] {
        try {
            const std::unique_ptr<tuvel::Database> db =
                tuvel::Database::open(companyPath, tuvel::Database::DamageCheck::Later);
            out->result = tuvel::TaskService(*db, user).importStatements(&out->unmatched);
        } catch (const tuvel::DbError &e) {
            out->result = tuvel::OpResult{0, e.message};
        }
    }, [this, out, companyPath, moment, user, session, line] {
        releaseJobLine(line);
        if (!database() || database()->path() != companyPath)
            return;
        // The files are imported by now and their run goes on record; what it tells is for its own session alone,
        // not for the sign-in screen or the next user.
        const bool told = sessionSerial_ == session;
        const tuvel::OpResult &r = out->result;
        const QStringList &unmatched = out->unmatched;
        const QString message =
            !r.error.isEmpty() ? r.error
            : !unmatched.isEmpty()
                ? QStringLiteral("внесени %1, неразчетени %2: %3")
                      .arg(r.id)
                      .arg(unmatched.size())
                      .arg(unmatched.join(QStringLiteral("; ")))
                : QStringLiteral("%1 %2").arg(
                      tuvel::nounFor(r.id, QStringLiteral("внесено"), QStringLiteral("внесени")),
                      tuvel::countOf(r.id, QStringLiteral("извлечение"), QStringLiteral("извлечения")));
        const bool ok = r.error.isEmpty() && unmatched.isEmpty();
        tuvel::TaskService(*database(), user).markRun(QStringLiteral("statements"), moment, ok, message);
        if (told && !ok)
            notifyError(QStringLiteral("Банкови извлечения от папката: %1").arg(message));
        else if (told && r.id > 0)
            notify(QStringLiteral("От папката %1 %2 като %3.")
                       .arg(tuvel::nounFor(r.id, QStringLiteral("е внесено"), QStringLiteral("са внесени")),
                            tuvel::countOf(r.id, QStringLiteral("банково извлечение"),
                                           QStringLiteral("банкови извлечения")),
                            tuvel::nounFor(r.id, QStringLiteral("чернова"), QStringLiteral("чернови"))));
        if (r.error.isEmpty() && r.id > 0)
            documentsModified();
        else
            emit documentsChanged();
        emit taskFinished(QStringLiteral("statements"), r.error.isEmpty());
    });
    return true;
}

int AppController::runDueTasks(const QDateTime &now)
{
    if (!database() || !signedIn_)
        return 0;
    int succeeded = 0;
    try {
        const tuvel::TaskService tasks(*database(), userName_);
        for (const tuvel::Task &task : tasks.due(now)) {
            // A task the user may not run stays due, untouched, for one who may.
            const QStringList asked = tasks.rightsOf(task.key, now.date());
            if (std::any_of(asked.cbegin(), asked.cend(),
                            [&](const QString &right) { return !tuvel::access::can(*database(), userName_, right); }))
                continue;
            // Marked first: a run that fails or never reports is not due again before its next moment. A program
            // beside this one on the file that marked it first runs it alone.
            if (!tasks.claim(task, now))
                continue;
            if (runTaskAs(task.key, now, true))
                ++succeeded;
        }
    } catch (const tuvel::DbError &e) {
        qWarning("Planned tasks failed: %s", qUtf8Printable(e.message));
    }
    return succeeded;
}

bool AppController::runTask(const QString &key, const QDateTime &when)
{
    return runTaskAs(key, when, false);
}

bool AppController::runTaskAs(const QString &key, const QDateTime &when, bool planned)
{
    if (!database() || !signedIn_)
        return false;
    const QDateTime moment = when.isValid() ? when : QDateTime::currentDateTime();
    try {
        const tuvel::TaskService tasks(*database(), userName_);
        // A run the user may not make changes nothing: the task stays due and its files where they are.
        if (const QString refusal = tasks.refusal(key, moment.date()); !refusal.isEmpty()) {
            notifyError(refusal);
            return false;
        }
        if (key == QLatin1String("rates")) {
            emit ratesWanted(planned);
            return true;
        }
        if (key == QLatin1String("statements"))
            return importStatementFolder(moment);
        if (key == QLatin1String("monthly")) {
            QString message;
            const tuvel::OpResult r = tasks.runMonthly(moment.date(), &message);
            tasks.markRun(key, moment, r.error.isEmpty(), message);
            if (!r.error.isEmpty())
                notifyError(QStringLiteral("Месечните процедури не са изпълнени: %1").arg(message));
            else if (r.id > 0)
                notify(QStringLiteral("Месечните процедури са създадени като чернови: %1").arg(message));
            if (r.error.isEmpty() && r.id > 0)
                documentsModified();
            else
                emit documentsChanged();
            return r.error.isEmpty();
        }
        return false;
    } catch (const tuvel::DbError &e) {
        notifyError(e.message);
        return false;
    }
}
