#pragma once

// Cash-accounting VAT: the period in which the company applies the regime and its deferred VAT accounts.

#include "core/database.h"

#include <QDate>
#include <QString>

namespace tuvel {

struct CashVatRegime {
    QDate from;  // invalid: the company does not apply the regime
    QDate until; // invalid: no end
    QString deferredOutput;
    QString deferredInput;

    // Whether the regime applies on the date.
    bool covers(const QDate &date) const;
};

struct CashVatService {
    const Database &db;
    QString user;

    CashVatRegime regime() const;
    // Opens the two deferred VAT accounts of the regime when the chart lacks them.
    OpResult ensureAccounts() const;
};

} // namespace tuvel
