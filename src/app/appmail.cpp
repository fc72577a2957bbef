// AppController: mail. Every SMTP dialogue runs on a worker thread while the window paints and takes no input;
// the due report schedules are mailed on the housekeeping timer with the mail password of this run.

#include "app/appcontroller.h"
#include "app/appcontroller_p.h"

#include "core/access.h"
#include "services/mail.h"
#include "services/reportschedules.h"
#include "views/reportmail.h"

#include <QEvent>
#include <QEventLoop>
#include <QThread>

using namespace tuvel;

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

int AppController::sendDueReports(const QDateTime &now)
{
    if (!db_ || mailBusy_)
        return 0;
    int sent = 0;
    bool attempted = false;
    // The mailing runs also while nobody is signed in; it is then recorded as the system's.
    const QString actor = userName_.isEmpty() ? access::System : userName_;
    try {
        const MailSettings settings = MailService(*db_, actor).settings();
        if (!settings.configured() || (!settings.user.isEmpty() && mailPassword_.isEmpty()))
            return 0;
        for (const ReportSchedule &schedule : ScheduleService(*db_, actor).due(now)) {
            if (reportDays_.value(schedule.id) == now.date())
                continue;
            reportDays_.insert(schedule.id, now.date());
            attempted = true;
            const OpResult result = reports::send(*db_, actor, schedule, mailPassword_, now);
            if (result.ok())
                ++sent;
            else if (result.error.contains(QStringLiteral("Входът в пощенския сървър е отказан")))
                mailPassword_.clear();
            if (!settings.user.isEmpty() && mailPassword_.isEmpty())
                break;
        }
    } catch (const DbError &e) {
        qWarning("Scheduled reports failed: %s", qPrintable(e.message));
    }
    if (attempted)
        emit documentsChanged();
    return sent;
}
