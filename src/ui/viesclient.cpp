/*
 * Asks the VIES service whether a partner's VAT number is valid and records the answer for that
 * partner. A check first makes sure the user may record a result and the partner has a number,
 * then remembers whom it asked about and in which session, and posts the request. The reply
 * handler drops the answer if that session is over, turns every kind of failure into one result
 * type, and passes the result to the partner service before telling the user.
 */
#include "ui/viesclient.h"

#include "app/appcontroller.h"
#include "core/referencerepository.h"
#include "services/partners.h"
#include "ui/onlinereply.h"
#include "ui/session.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace tuvel;

ViesClient::ViesClient(QObject *parent)
    : QObject(parent)
{
}

QString ViesClient::checkPath()
{
    return QStringLiteral("/taxation_customs/vies/rest-api/check-vat-number");
}

void ViesClient::check(qint64 partnerId)
{
    AppController *app = formsession::controller();
    // One check at a time: the fields set below describe the single request in flight, and a
    // second one would overwrite them before its answer came.
    if (!app || !app->database() || busy())
        return;
    // Asked before anything is sent: a user who may not record the answer gets no check.
    const QString refusal =
        formsession::refusal([app] { return PartnerService{*app->database(), app->userName()}.viesRefusal(); });
    if (!refusal.isEmpty()) {
        app->notifyError(refusal);
        emit finished(false, refusal);
        return;
    }
    // An unknown partner and one without a number end the same way, before any request is made.
    const std::optional<Partner> partner = ReferenceRepository(*app->database()).partner(partnerId);
    const QString vat = partner ? partner->vatNumber : QString();
    if (vat.isEmpty()) {
        app->notifyError(QStringLiteral("Контрагентът няма ИН по ДДС."));
        emit finished(false, QStringLiteral("Контрагентът няма ИН по ДДС."));
        return;
    }
    // Kept for the handler, so the answer is recorded with the number that was sent, even if the
    // partner is edited meanwhile.
    partnerId_ = partnerId;
    vatNumber_ = vat;
    companyPath_ = app->database()->path();
    session_ = app->sessionSerial();
    // A copy, so the configured server address stays as it is; setPath replaces its whole path and
    // keeps the scheme and host.
    QUrl url = server;
    url.setPath(checkPath());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(timeoutMs);
    // The service answers where it is asked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    // The reply reports through the event loop, so connecting and setting its limits after the
    // post misses nothing.
    reply_ = network_->post(request, PartnerService::viesRequest(vat));
    connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_] { handle(reply); });
    // An answer is a few hundred bytes: a far longer reply is not the service's, nor one that takes longer.
    onlinereply::bound(reply_, MaxBytes);
    // This limits the whole exchange, while the transfer time-out above only ends one in which no
    // data moves.
    onlinereply::limitTime(reply_, answerMs);
    onlinereply::watchCertificate(reply_);
    emit busyChanged();
    app->notify(QStringLiteral("Проверка на %1 във VIES…").arg(vat));
}

void ViesClient::handle(QNetworkReply *reply)
{
    // The handler runs inside the reply's own signal, so deletion is deferred; the reply is still
    // read further down.
    reply->deleteLater();
    // Cleared before the signal and before the session check, so listeners find the client free
    // and a sign-out does not leave it busy.
    reply_ = nullptr;
    emit busyChanged();
    // The answer is the asker's: after a sign-out it is nobody's, and another user's session never takes it.
    AppController *app = onlinereply::sessionGoesOn(companyPath_, session_);
    if (!app)
        return;

    ViesResult result;
    // Milliseconds as seconds in Bulgarian notation: 15000 becomes 15 and 2500 becomes 2,5.
    const auto seconds = [](int ms) { return QLocale(QLocale::Bulgarian).toString(ms / 1000.0); };
    // Tested first, because a reply stopped by the overall limit could otherwise be reported below
    // as a transfer time-out, with the wrong number of seconds.
    if (reply->property("tooSlow").toBool()) {
        result = {QStringLiteral("error"), QString(),
                  QStringLiteral("VIES не е достъпна: отговорът не дойде цял за %1 секунди").arg(seconds(answerMs))};
    } else if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // Only the transfer time-out aborts a request that has no answer yet.
        const QString why = reply->error() == QNetworkReply::OperationCanceledError
                                ? QStringLiteral("няма отговор за %1 секунди").arg(seconds(timeoutMs))
                                : onlinereply::failure(reply);
        result = {QStringLiteral("error"), QString(), QStringLiteral("VIES не е достъпна: %1").arg(why)};
    } else if (const std::optional<QByteArray> body = onlinereply::readBounded(reply, MaxBytes);
               !body || reply->property("pastBound").toLongLong() > 0) {
        result = {QStringLiteral("error"), QString(),
                  QStringLiteral("VIES не е достъпна: %1").arg(onlinereply::failure(reply))};
    } else {
        result = PartnerService::parseViesReply(*body);
        // An answer other than success counts only as the service's own report of an error; any other body of it
        // is no answer of the service.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Parsing an empty body gives the parser's error for an unreadable answer. A status 500
        // whose body yields a different error keeps that text; a 503 whose body yields this one,
        // or even a valid result, is replaced by a failure naming the status.
        const bool reported =
            result.status == QLatin1String("error") && result.error != PartnerService::parseViesReply({}).error;
        if ((status < 200 || status > 299) && !reported)
            result = {QStringLiteral("error"), QString(),
                      QStringLiteral("VIES не е достъпна: %1")
                          .arg(net::requestFailure(QNetworkReply::UnknownServerError, status))};
    }
    // Failed checks are passed on too, and an error returned from here is what the user sees.
    const OpResult recorded =
        PartnerService{*app->database(), app->userName()}.recordVies(partnerId_, vatNumber_, result);
    if (!recorded.ok()) {
        app->notifyError(recorded.error);
        emit finished(false, recorded.error);
        return;
    }
    app->documentsModified();
    if (result.status == QLatin1String("valid")) {
        // Both values are filled in by one arg call, so a percent sign in a company name is not
        // taken for a placeholder. Without a name the sentence ends right after "VIES".
        QString message = QStringLiteral("%1 е валиден във VIES%2.")
                              .arg(vatNumber_, result.name.isEmpty() ? QString() : QStringLiteral(": ") + result.name);
        if (result.nameCleaned)
            message += QLatin1Char(' ') + PartnerService::viesNameCleaned();
        app->notify(message);
        emit finished(true, message);
    } else {
        const QString message = QStringLiteral("%1 не е валиден във VIES.").arg(vatNumber_);
        app->notifyError(message);
        emit finished(false, message);
    }
}
