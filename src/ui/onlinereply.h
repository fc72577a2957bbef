#pragma once

// What the online clients do alike with their replies.

#include "app/appcontroller.h"

#include <QNetworkReply>

namespace onlinereply {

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
