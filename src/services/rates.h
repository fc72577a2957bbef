#pragma once

// The exchange rates of the European Central Bank: reading its XML files (the daily one and the one of 90 days),
// storing the rates by day and currency, filling the bank's days a download missed, and the latest stored rate of
// each currency on a day.

#include "core/database.h"
#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// One rate of the bank's file: units of the currency for 1 EUR on the day.
struct ExchangeRate {
    QDate date;
    QString currency;
    Decimal rate;

    friend bool operator==(const ExchangeRate &, const ExchangeRate &) = default;
};

class RateService {
public:
    RateService(const Database &db, QString user);

    // The bounds of a file read: its size, its days and its Cube elements. The file of 90 days has some 64 days of
    // some 30 currencies.
    static constexpr qint64 MaxBytes = 1 << 20;
    static constexpr int MaxDays = 100;
    static constexpr int MaxCells = 5000;

    // The rates of the file in document order; on an empty result the reason goes to *error when given.
    static QList<ExchangeRate> parseEcb(const QByteArray &xml, QString *error = nullptr);
    // A day the bank publishes rates: a weekday but 1 January, Good Friday, Easter Monday, 1 May, 25 and 26
    // December.
    static bool publishes(const QDate &date);
    // Stores the rates in one transaction, replacing those of the same day and currency; a rate already stored
    // with the same value from the bank is left as it is, and when nothing changes nothing is written. The
    // lev is skipped: it keeps its fixed rate. The result's id is the number of rates written. Needs the right
    // of the rates entered by hand ("nom.manage").
    OpResult store(const QList<ExchangeRate> &rates) const;
    // The days before the daily file's day that the file of 90 days covers.
    static constexpr int GapDays = 90;
    // The first day the bank publishes with no bank rate stored, from the later of the first stored bank day
    // and GapDays before `day` up to the day before `day`; nothing when no bank rate is stored or no such day is
    // missing.
    std::optional<QDate> gapBefore(const QDate &day) const;
    // Stores, in one transaction, the rates from the first missing day (see gapBefore) to the day before `day`
    // that are not stored yet for their currency: a rate entered by hand or already stored stays as it is, and
    // so do the days outside. The result's id is the number of rates written. Needs the right of `store`.
    OpResult fill(const QList<ExchangeRate> &rates, const QDate &day) const;
    // The refusal of `store` for the user, journalled; empty when the user may store rates. Asked before a
    // download starts.
    QString refusal() const;
    // For every currency with a stored rate on or before the date, the rate of its latest such day, by code.
    QList<ExchangeRate> latest(const QDate &date) const;
    // The entry of `latest` for exactly this code.
    std::optional<ExchangeRate> rate(const QString &currency, const QDate &date) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
