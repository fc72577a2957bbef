#pragma once

// The OSS regime: the member states' rates the company applies, sales taxed in the member state of consumption
// and their quarterly summary.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tuvel {

struct OssRate {
    QString country;
    Decimal rate; // per cent
    QString name;

    friend bool operator==(const OssRate &, const OssRate &) = default;
};

struct OssSale {
    QDate date;
    qint64 partnerId = 0;
    QString country;
    QString kind; // osskind::
    QString basis;
    Money base;
    Decimal rate; // per cent
    QString incomeAccount;
};

// One line of the quarterly summary: a member state, kind of supply and rate.
struct OssLine {
    QString country;
    QString kind;
    Decimal rate;
    Money base;
    Money vat;
    int documents = 0; // the sales, less those taken back

    friend bool operator==(const OssLine &, const OssLine &) = default;
};

// A correction of an earlier quarter's return declared in a later one: what the reversals and notes of the later
// quarter changed in the sales of that earlier quarter, by member state, kind and rate.
struct OssCorrection {
    int year = 0;
    int quarter = 0;
    OssLine line;

    friend bool operator==(const OssCorrection &, const OssCorrection &) = default;
};

struct OssService {
    const Database &db;
    QString user;

    OpResult saveRate(const OssRate &rate) const;
    OpResult removeRate(const QString &country, const Decimal &rate) const;
    // Empty country: every rate; by country, highest rate first.
    QList<OssRate> rates(const QString &country) const;
    // The account of the regime's tax; "4537" when the setting is empty.
    QString account() const;
    // Saves the sales invoice with its tax on the regime's account; posts it when asked.
    OpResult sell(const OssSale &sale, bool post) const;
    // The posted sales of the quarter by member state, kind and rate, with the reversals and notes of the quarter
    // to them netted under the sale they correct; a line that nets to nothing is left out. Empty for a quarter
    // outside 1 to 4.
    QList<OssLine> quarter(int year, int quarter) const;
    // The reversals and notes of the quarter to sales of earlier quarters, as corrections of those quarters' returns,
    // the earliest quarter first; one that nets to nothing is left out. Empty for a quarter outside 1 to 4.
    QList<OssCorrection> corrections(int year, int quarter) const;
};

} // namespace tuvel
