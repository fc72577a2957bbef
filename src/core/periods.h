#pragma once

// Accounting months: the current one, whether one is closed, closing and reopening in order.

#include "core/database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace tuvel {

// One accounting month.
struct Period {
    qint32 year = 0;
    qint32 month = 0;
    bool closed = false;
    QString closedBy;

    // "MM.yyyy", as 03.2025.
    QString label() const;
    // The first and the last day of the month.
    QDate first() const;
    QDate last() const;
};

// The day of a document made in the current period: today, but never after the period's last day.
QDate workingDate(const QDate &periodStart, const QDate &today);
// Where a document of the day shows, for the message of its making: " с дата 28.02.2026, в периода 02.2026"; for a
// day outside the current period, that the journal shows it once its period is the current one.
QString datedIn(const QDate &day, const QDate &period);

class PeriodService {
public:
    PeriodService(const Database &db, QString user)
        : db_(db)
        , user_(std::move(user))
    {
    }

    // The earliest open month; the latest one when all are closed; today's month without any.
    Period currentPeriod(const QDate &today) const;
    // Creates the missing months of the year; existing ones keep their state.
    void ensureYear(qint32 year) const;
    bool isClosed(const QDate &date) const;
    // Whether the year has a posted, unreversed closing entry "ПС" other than the one of id exceptClosing.
    bool yearClosed(qint32 year, qint64 exceptClosing = 0) const;
    // Why nothing dated so may be written: its month is closed or a closing entry of its year other than the one of
    // id exceptClosing stands; else empty.
    QString writeRefusal(const QDate &date, qint64 exceptClosing = 0) const;
    // Closes the month (1–12; the earliest open one of its year and the years before, no drafts left in it).
    OpResult close(qint32 year, qint32 month) const;
    // Reopens the month (latest closed first).
    OpResult reopen(qint32 year, qint32 month) const;
    // The year's months by month.
    QList<Period> periods(qint32 year) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
