#pragma once

// What the online clients do alike with their replies.

#include "app/appcontroller.h"
#include "services/netfailures.h"

#include <QNetworkReply>
#include <QTimer>

namespace onlinereply {

// Keeps, on the reply, why the server's certificate was not trusted, for `failure`.
inline void watchCertificate(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError> &errors) {
        reply->setProperty("certificateRefusal", tuvel::net::certificateRefusal(errors));
    });
}

// Aborts the reply when its whole answer has not come within `ms`: the transfer time-out ends only a silence, and a
// server that trickles a byte now and then would keep the request open for ever.
inline void limitTime(QNetworkReply *reply, int ms)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("tooSlow", true);
        reply->abort();
    });
    timer->start(ms);
}

// Why a reply failed, as a lower-case clause in Bulgarian.
inline QString failure(const QNetworkReply *reply)
{
    const QString certificate = reply->property("certificateRefusal").toString();
    if (!certificate.isEmpty())
        return certificate;
    if (reply->property("tooSlow").toBool())
        return QStringLiteral("отговорът не дойде цял в срок");
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("сървърът отказа връзката");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("сървърът прекъсна връзката");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("няма сървър с това име");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("няма отговор в срок");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("сървърът и програмата не се договориха за защитена връзка");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("мрежата не е достъпна");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("връзката през проксито не се осъществи");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("сървърът пренасочва заявката другаде");
    default:
        break;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0)
        return QStringLiteral("сървърът отговори с код %1").arg(status);
    return QStringLiteral("връзката не се осъществи (грешка %1)").arg(int(reply->error()));
}

// Aborts the reply once it is longer than `maxBytes`: a reply that long is not the service's.
inline void bound(QNetworkReply *reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
}

// The controller while the company that a request was started for is still the open one, else null: a reply for
// a company that is no longer open is dropped.
inline AppController *companyStillOpen(const QString &companyPath)
{
    AppController *app = AppController::instance();
    return app && app->database() && app->database()->path() == companyPath ? app : nullptr;
}

} // namespace onlinereply
