#pragma once

// What the online clients do alike with their replies.

#include "app/appcontroller.h"
#include "services/netfailures.h"
#include "ui/session.h"

#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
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

// What of a reply `bound` has read as it came, kept on the reply.
class ReplyBody : public QObject {
public:
    using QObject::QObject;
    QByteArray bytes;
    qint64 maxBytes = 0;

    static ReplyBody *of(const QNetworkReply *reply)
    {
        for (QObject *child : reply->children()) {
            if (auto *body = dynamic_cast<ReplyBody *>(child))
                return body;
        }
        return nullptr;
    }

    // Takes what has come, and aborts the reply once it is longer than the bound.
    void take(QNetworkReply *reply)
    {
        if (reply->property("pastBound").toLongLong() > 0 || !reply->isOpen())
            return;
        bytes += reply->read(maxBytes + 1 - bytes.size());
        if (bytes.size() > maxBytes) {
            reply->setProperty("pastBound", maxBytes);
            reply->abort();
        }
    }
};

// What Qt keeps of a reply before it is read: without a bound it would read a reply that announces no length whole.
constexpr qint64 ReadBufferBytes = 64 * 1024;

// Bounds what Qt keeps of the reply before it is read. Qt 6.4 drops the bound of a request with a body (a POST) when it
// is set before the request reaches its network thread, and then reads the reply as fast as it comes whatever is
// read of it: the bound is set again once the request is on its way.
inline void limitReadBuffer(QNetworkReply *reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    const auto again = [reply, bytes] { reply->setReadBufferSize(bytes); };
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, again);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, again);
}

// Reads the reply as it arrives and aborts it once it is longer than `maxBytes`, or announces more: a reply that long
// is not the service's. Qt keeps at most `ReadBufferBytes` meanwhile, so that memory stays bounded however long the
// reply runs; `readBounded` gives what was read.
inline void bound(QNetworkReply *reply, qint64 maxBytes)
{
    limitReadBuffer(reply, std::min(maxBytes + 1, ReadBufferBytes));
    auto *body = new ReplyBody(reply);
    body->maxBytes = maxBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, body, [reply, body] { body->take(reply); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, body, [reply, maxBytes](qint64, qint64 total) {
        if (total > maxBytes && reply->isRunning()) {
            reply->setProperty("pastBound", maxBytes);
            reply->abort();
        }
    });
}

// The body of a finished reply, when it is at most `maxBytes` long; else nothing, and `failure` tells its size. A reply
// that `bound` read gives what it read.
inline std::optional<QByteArray> readBounded(QNetworkReply *reply, qint64 maxBytes)
{
    QByteArray body;
    if (ReplyBody *read = ReplyBody::of(reply)) {
        read->take(reply);
        body = read->bytes;
    } else {
        body = reply->read(maxBytes + 1);
    }
    if (body.size() > maxBytes || reply->property("pastBound").toLongLong() > 0) {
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

// The controller while the session that a request was started in (`AppController::sessionSerial`) goes on in the
// same company, else null: a reply that comes after a sign-out, or after another sign-in even of the same user, was
// asked by nobody now signed in and is dropped.
inline AppController *sessionGoesOn(const QString &companyPath, quint64 session)
{
    AppController *app = companyStillOpen(companyPath);
    return app && app->sessionSerial() == session ? app : nullptr;
}

} // namespace onlinereply
