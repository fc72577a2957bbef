#pragma once

// What taking value off accounts of assets leaves against the register of assets.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

// An account that a booking would leave below the value of the assets the register keeps on it.
struct RegisterShortfall {
    QString account;
    Money after;         // what the account would be left with, with what commissioning carried off it
    Money gross;         // the value of the assets in use on it
    QStringList numbers; // those assets; empty when every asset on it is written off
    QString goneNo;      // then the one written off last, on the day
    QDate goneOn;
    qint64 disposalId = 0; // its disposal's document, 0 for a date typed on the card
};

// Of the amounts taken off accounts (cents, positive taken), the first account left below the value of the assets in
// use on it that was not below it before: an asset commissioned off an account holds there what its commissioning
// carried away. Once every asset on it is written off, below nothing. Reads the posted books: call it before the
// booking is posted.
std::optional<RegisterShortfall> registerShortfall(const Database &db, const QString &user,
                                                   const QMap<QString, qint64> &taken);

} // namespace tuvel
