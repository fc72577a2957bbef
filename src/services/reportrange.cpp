/*
 * Works out the date ranges of reports in whole months, both ends included, and prints them; the
 * other builders take their last day from month.
 */
#include "services/reportrange.h"

#include "core/datetext.h"

#include <algorithm>

namespace tuvel {

ReportRange ReportRange::month(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    // Stepping back from the next month's first day finds the length by itself: February 2024 ends
    // on the 29th.
    return ReportRange{first, first.addMonths(1).addDays(-1)};
}

ReportRange ReportRange::yearToDate(const QDate &date)
{
    return ReportRange{QDate(date.year(), 1, 1), month(date).to};
}

ReportRange ReportRange::monthsFound(const QList<QDate> &latestFirst)
{
    if (latestFirst.isEmpty())
        return {};
    const QDate latest = latestFirst.first();
    QDate earliest = latest;
    for (const QDate &d : latestFirst) {
        // Dates 20.03.2026, 05.01.2026 and 30.12.2025 give 01.01 to 31.03.2026.
        if (d.year() == latest.year())
            earliest = std::min(earliest, d);
    }
    return ReportRange{QDate(earliest.year(), earliest.month(), 1), month(latest).to};
}

QString ReportRange::monthsLabel() const
{
    return from.month() == to.month() && from.year() == to.year() ? from.toString(QStringLiteral("MM.yyyy")) : label();
}

QString ReportRange::label() const
{
    const QString start = from.year() == to.year() ? from.toString(QStringLiteral("dd.MM")) : dateText(from);
    return start + QChar(0x2013) + dateText(to);
}

} // namespace tuvel
