#pragma once

// What the online clients do alike with their replies.

#include "app/appcontroller.h"
#include "services/netfailures.h"
#include "ui/session.h"

#include <QNetworkReply>
#include <QTimer>

#include <optional>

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

// "отговорът е по-дълъг от N KB" (or MB), the reason of a reply refused for its size.
inline QString tooLong(qint64 maxBytes)
{
    constexpr qint64 Mib = 1024 * 1024;
    return maxBytes >= Mib && maxBytes % Mib == 0
               ? QStringLiteral("отговорът е по-дълъг от %1 MB").arg(maxBytes / Mib)
               : QStringLiteral("отговорът е по-дълъг от %1 KB").arg(maxBytes / 1024);
}

// Why a reply failed, as a lower-case clause in Bulgarian.
inline QString failure(const QNetworkReply *reply)
{
    const QString certificate = reply->property("certificateRefusal").toString();
    if (!certificate.isEmpty())
        return certificate;
    if (reply->property("tooSlow").toBool())
        return QStringLiteral("отговорът не дойде цял в срок");
    if (const qint64 bound = reply->property("pastBound").toLongLong(); bound > 0)
        return tooLong(bound);
    return tuvel::net::requestFailure(reply->error(),
                                      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
}

// Aborts the reply once it is longer than `maxBytes`: a reply that long is not the service's. The reader still
// reads at most `maxBytes + 1` (`readBounded`): a reply may end before its progress is told.
inline void bound(QNetworkReply *reply, qint64 maxBytes)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty("pastBound", maxBytes);
            reply->abort();
        }
    });
}

// The body of a finished reply, when it is at most `maxBytes` long; else nothing, and `failure` tells its size.
inline std::optional<QByteArray> readBounded(QNetworkReply *reply, qint64 maxBytes)
{
    QByteArray body = reply->read(maxBytes + 1);
    if (body.size() > maxBytes) {
        reply->setProperty("pastBound", maxBytes);
        return std::nullopt;
    }
    return body;
}

// The controller while the company that a request was started for is still the open one, else null: a reply for
// a company that is no longer open is dropped.
inline AppController *companyStillOpen(const QString &companyPath)
{
    AppController *app = formsession::controller();
    return app && app->database() && app->database()->path() == companyPath ? app : nullptr;
}

} // namespace onlinereply
