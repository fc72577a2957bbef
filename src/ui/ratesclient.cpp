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

using namespace tuvel;

RatesClient::RatesClient(QObject *parent)
    : QObject(parent)
    , server_(QStringLiteral("https://www.ecb.europa.eu"))
{
}

QString RatesClient::feedPath()
{
    return QStringLiteral("/stats/eurofxref/eurofxref-daily.xml");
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
        QString refusal;
        try {
            refusal = RateService(*app->database(), app->userName()).refusal();
        } catch (const DbError &e) {
            refusal = e.message;
        }
        if (!refusal.isEmpty()) {
            app->notifyError(refusal);
            emit finished(false, refusal);
            return;
        }
    }
    if (busy()) {
        // The download under way answers the task too.
        forTask_ = forTask_ || forTask;
        asProgram_ = asProgram_ || asProgram;
        return;
    }
    forTask_ = forTask;
    asProgram_ = asProgram;
    companyPath_ = app->database()->path();
    QUrl url = server_;
    url.setPath(feedPath());
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_] { handle(reply); });
    // The daily file is a few kilobytes: a far longer reply is not the bank's file.
    onlinereply::bound(reply_, MaxBytes);
    onlinereply::limitTime(reply_, AnswerMs);
    onlinereply::watchCertificate(reply_);
    emit busyChanged();
}

void RatesClient::handle(QNetworkReply *reply)
{
    reply->deleteLater();
    reply_ = nullptr;
    emit busyChanged();
    AppController *app = onlinereply::companyStillOpen(companyPath_);
    if (!app)
        return;

    // The planned task's download records its run; one started by hand changes nothing when it fails.
    const TaskService tasks(*app->database(), app->userName());
    const bool record = forTask_;
    const QString actor = asProgram_ ? access::System : app->userName();
    forTask_ = false;
    asProgram_ = false;
    QString failure;
    // A reply past the bound is refused whole, however it came.
    const std::optional<QByteArray> body =
        reply->error() == QNetworkReply::NoError ? onlinereply::readBounded(reply, MaxBytes) : std::nullopt;
    if (!body) {
        failure = QStringLiteral("Курсовете на ЕЦБ не могат да бъдат изтеглени: %1").arg(onlinereply::failure(reply));
    } else {
        const QList<ExchangeRate> rates = RateService::parseEcb(*body, &failure);
        if (!rates.isEmpty()) {
            const OpResult stored = RateService(*app->database(), actor).store(rates);
            if (!stored.ok()) {
                failure = stored.error;
            } else {
                const QString day = dateText(rates.first().date);
                const QString message =
                    stored.id > 0 ? QStringLiteral("Изтеглени %1 на ЕЦБ към %2.")
                                        .arg(countOf(stored.id, QStringLiteral("курс"), QStringLiteral("курса")), day)
                                  : QStringLiteral("Курсовете на ЕЦБ към %1 вече са записани.").arg(day);
                if (record)
                    tasks.markRun(
                        QStringLiteral("rates"), QDateTime::currentDateTime(), true,
                        QStringLiteral("%1 към %2")
                            .arg(countOf(rates.size(), QStringLiteral("курс"), QStringLiteral("курса")), day));
                // The task list shows the recorded run even when no rate is new.
                if (stored.id > 0)
                    app->documentsModified();
                else if (record)
                    emit app->documentsChanged();
                app->notify(message);
                emit finished(true, message);
                return;
            }
        }
    }
    if (record) {
        tasks.markRun(QStringLiteral("rates"), QDateTime::currentDateTime(), false, failure);
        emit app->documentsChanged();
    }
    app->notifyError(failure);
    emit finished(false, failure);
}
