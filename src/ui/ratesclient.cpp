#include "ui/ratesclient.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/datetext.h"
#include "core/plural.h"
#include "services/assistant.h"
#include "services/rates.h"
#include "ui/onlinereply.h"
#include "ui/session.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

using namespace tuvel;

namespace {

// The reply's body, or nothing for a failed reply; one past the bound is refused whole, however it came.
std::optional<QByteArray> replyBody(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError ? onlinereply::readBounded(reply, RatesClient::MaxBytes)
                                                    : std::nullopt;
}

} // namespace

RatesClient::RatesClient(QObject *parent)
    : QObject(parent)
    , server_(QStringLiteral("https://www.ecb.europa.eu"))
{
}

QString RatesClient::feedPath()
{
    return QStringLiteral("/stats/eurofxref/eurofxref-daily.xml");
}

QString RatesClient::gapPath()
{
    return QStringLiteral("/stats/eurofxref/eurofxref-hist-90d.xml");
}

QString RatesClient::actor(AppController *app) const
{
    return asProgram_ ? access::System : app->userName();
}

void RatesClient::setServer(const QUrl &server)
{
    if (server == server_)
        return;
    server_ = server;
    emit serverChanged();
}

void RatesClient::fetch()
{
    start(false, false);
}

void RatesClient::fetchForTask(bool planned)
{
    start(true, planned);
}

void RatesClient::start(bool forTask, bool asProgram)
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return;
    if (!asProgram) {
        // Asked before anything is sent: a user who may not store the rates gets no download.
        const QString refusal =
            formsession::refusal([app] { return RateService(*app->database(), app->userName()).refusal(); });
        if (!refusal.isEmpty()) {
            app->notifyError(refusal);
            emit finished(false, refusal);
            return;
        }
    }
    if (busy()) {
        // The download under way answers the task too, and the user who asks now: a session it was started in is
        // this one or has ended.
        forTask_ = forTask_ || forTask;
        asProgram_ = asProgram_ || asProgram;
        if (!asProgram && app->database()->path() == companyPath_)
            session_ = app->sessionSerial();
        return;
    }
    forTask_ = forTask;
    asProgram_ = asProgram;
    companyPath_ = app->database()->path();
    session_ = app->sessionSerial();
    stored_.reset();
    request(feedPath());
    emit busyChanged();
}

void RatesClient::request(const QString &path)
{
    QUrl url = server_;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    reply_ = network_->get(request);
    const bool gap = path == gapPath();
    connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_, gap] {
        reply->deleteLater();
        reply_ = nullptr;
        gap ? handleGap(reply) : handle(reply);
    });
    // The daily file is a few kilobytes and that of 90 days some hundred: a far longer reply is not the bank's file.
    onlinereply::bound(reply_, MaxBytes);
    onlinereply::limitTime(reply_, AnswerMs);
    onlinereply::watchCertificate(reply_);
}

AppController *RatesClient::stillOpen()
{
    // The planned run is the program's whoever is signed in; a user's download is dropped once the session ends.
    AppController *app = asProgram_ ? onlinereply::companyStillOpen(companyPath_)
                                    : onlinereply::sessionGoesOn(companyPath_, session_);
    if (!app) {
        forTask_ = asProgram_ = false;
        emit busyChanged();
    }
    return app;
}

void RatesClient::handle(QNetworkReply *reply)
{
    AppController *app = stillOpen();
    if (!app)
        return;
    const std::optional<QByteArray> body = replyBody(reply);
    if (!body)
        return finish(app, QStringLiteral("Курсовете на ЕЦБ не могат да бъдат изтеглени: %1").arg(onlinereply::failure(reply)));
    QString failure;
    const QList<ExchangeRate> rates = RateService::parseEcb(*body, &failure);
    if (rates.isEmpty())
        return finish(app, failure);
    const RateService service(*app->database(), actor(app));
    const OpResult written = service.store(rates);
    if (!written.ok())
        return finish(app, written.error);
    stored_ = Stored{rates.first().date, rates.size(), written.id, 0};
    // The file of 90 days only when bank days are missing before the daily file's first day.
    QDate first = rates.first().date;
    for (const ExchangeRate &r : rates)
        first = std::min(first, r.date);
    bool gap = false;
    try {
        gap = service.gapBefore(first).has_value();
    } catch (const DbError &e) {
        return finish(app, e.message);
    }
    if (gap) {
        stored_->day = first;
        request(gapPath());
        return;
    }
    finish(app, {});
}

void RatesClient::handleGap(QNetworkReply *reply)
{
    AppController *app = stillOpen();
    if (!app)
        return;
    const QString missed = QStringLiteral("Курсовете за пропуснатите дни не могат да бъдат изтеглени: %1");
    const std::optional<QByteArray> body = replyBody(reply);
    if (!body)
        return finish(app, missed.arg(onlinereply::failure(reply)));
    QString failure;
    const QList<ExchangeRate> rates = RateService::parseEcb(*body, &failure);
    if (rates.isEmpty())
        return finish(app, missed.arg(failure));
    const OpResult filled = RateService(*app->database(), actor(app)).fill(rates, stored_->day);
    if (!filled.ok())
        return finish(app, missed.arg(filled.error));
    stored_->filled = filled.id;
    finish(app, {});
}

void RatesClient::finish(AppController *app, const QString &failure)
{
    emit busyChanged();
    // The planned task's download records its run, under the name it stored the rates with; one started by hand
    // changes nothing when it fails.
    const TaskService tasks(*app->database(), actor(app));
    const bool record = forTask_;
    forTask_ = false;
    asProgram_ = false;
    QString message = failure;
    QString run = failure;
    if (stored_) {
        const QString day = dateText(stored_->day);
        message = stored_->written > 0
                      ? QStringLiteral("Изтеглени %1 на ЕЦБ към %2.")
                            .arg(countOf(stored_->written, QStringLiteral("курс"), QStringLiteral("курса")), day)
                      : QStringLiteral("Курсовете на ЕЦБ към %1 вече са записани.").arg(day);
        if (stored_->filled > 0)
            message += QStringLiteral(" Допълнени %1 за пропуснатите дни преди %2.")
                           .arg(countOf(stored_->filled, QStringLiteral("курс"), QStringLiteral("курса")), day);
        if (!failure.isEmpty())
            message += QLatin1Char(' ') + failure;
        run = failure.isEmpty() ? QStringLiteral("%1 към %2")
                                      .arg(countOf(stored_->rates, QStringLiteral("курс"), QStringLiteral("курса")), day)
                                : message;
        if (failure.isEmpty() && stored_->filled > 0)
            run += QStringLiteral(" и %1 за пропуснатите дни").arg(stored_->filled);
    }
    const bool ok = failure.isEmpty();
    if (record)
        tasks.markRun(QStringLiteral("rates"), QDateTime::currentDateTime(), ok, run);
    // The task list shows the recorded run even when no rate is new.
    if (stored_ && stored_->written + stored_->filled > 0)
        app->documentsModified();
    else if (record)
        emit app->documentsChanged();
    stored_.reset();
    if (ok)
        app->notify(message);
    else
        app->notifyError(message);
    emit finished(ok, message);
}
