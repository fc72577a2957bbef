// AppController: mail. Every SMTP dialogue runs on a worker thread while the window paints and takes no input;
// the due report schedules are mailed on the housekeeping timer with the mail password of this run.

#include "app/appcontroller.h"
#include "app/appcontroller_p.h"

#include "core/access.h"
#include "services/mail.h"
#include "services/reportschedules.h"
#include "views/mailviews.h"

#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <memory>

using namespace tuvel;

namespace {

const QString ReportsText = QStringLiteral("Изпращане на справките по график…");

} // namespace

bool appcontrol::inputWhileSending(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        event->ignore();
        return true;
    default:
        return false;
    }
}

void AppController::installMailRunner()
{
    MailService::setRunner([](const std::function<OpResult()> &dialogue) -> OpResult {
        AppController *app = instance();
        if (!app || QThread::currentThread() != app->thread())
            return dialogue();
        if (app->mailBusy_)
            return OpResult{0, QStringLiteral("Изпраща се друго писмо. Опитайте отново, когато то замине.")};
        app->mailBusy_ = true;
        // Sending is not idleness: the session does not end meanwhile.
        const bool counting = app->idleTimer_.isActive();
        app->idleTimer_.stop();
        emit app->mailBusyChanged();
        OpResult result;
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&] { result = dialogue(); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        loop.exec();
        worker->wait();
        app->mailBusy_ = false;
        if (counting)
            app->idleTimer_.start();
        emit app->mailBusyChanged();
        return result;
    });
}

// The due schedules are built and mailed on a thread of their own, over a connection of their own to the company
// file, with a line in the status bar: a report over a year of a busy firm takes seconds to build.
int AppController::sendDueReports(const QDateTime &now)
{
    if (!db_ || mailBusy_ || reportsWorker_)
        return 0;
    // The mailing runs also while nobody is signed in; it is then recorded as the system's.
    const QString actor = userName_.isEmpty() ? access::System : userName_;
    QList<ReportSchedule> due;
    bool signsIn = false;
    try {
        const MailSettings settings = MailService(*db_, actor).settings();
        if (!settings.configured() || (!settings.user.isEmpty() && mailPassword_.isEmpty()))
            return 0;
        signsIn = !settings.user.isEmpty();
        const QHash<qint64, QDate> tried = reportDays_.value(db_->path());
        for (const ReportSchedule &schedule : ScheduleService(*db_, actor).due(now)) {
            if (tried.value(schedule.id) != now.date())
                due << schedule;
        }
    } catch (const DbError &e) {
        qWarning("Scheduled reports failed: %s", qPrintable(e.message));
        return 0;
    }
    if (due.isEmpty())
        return 0;
    struct Outcome {
        QList<qint64> attempted;
        int sent = 0;
        bool refused = false;
    };
    const auto out = std::make_shared<Outcome>();
    const QString companyPath = db_->path();
    const QString password = mailPassword_;
    const auto mail = [out, due, actor, password, signsIn, now](const Database &db) {
        for (const ReportSchedule &schedule : due) {
            out->attempted << schedule.id;
            const OpResult result = reports::send(db, actor, schedule, password, now);
            if (result.ok()) {
                ++out->sent;
            } else if (result.error.contains(QStringLiteral("Входът в пощенския сървър е отказан"))) {
                out->refused = true;
                // Without the password nothing more goes.
                if (signsIn)
                    break;
            }
        }
    };
    const auto finish = [this, out, companyPath, password, now] {
        if (!db_ || db_->path() != companyPath)
            return;
        QHash<qint64, QDate> &tried = reportDays_[companyPath];
        for (const qint64 id : out->attempted)
            tried.insert(id, now.date());
        if (out->refused && mailPassword_ == password)
            mailPassword_.clear();
        if (!out->attempted.isEmpty())
            emit documentsChanged();
        emit reportsMailed(out->sent);
    };
    // A company in memory has no other connection to mail through.
    if (companyPath == QLatin1String(":memory:")) {
        try {
            mail(*db_);
        } catch (const DbError &e) {
            qWarning("Scheduled reports failed: %s", qPrintable(e.message));
        }
        finish();
        return int(due.size());
    }
    const quint64 line = claimJobLine(ReportsText);
    runBeside(reportsWorker_, [mail, companyPath] {
        try {
            const std::unique_ptr<Database> db = Database::open(companyPath, Database::DamageCheck::Later);
            mail(*db);
        } catch (const DbError &e) {
            qWarning("Scheduled reports failed: %s", qPrintable(e.message));
        }
    }, [this, finish, line] {
        releaseJobLine(line);
        finish();
    });
    return int(due.size());
}
