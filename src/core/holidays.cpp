/*
 * Builds a year's set of official non-working days from fixed dates, a computed Easter and
 * replacement days, then steps a deadline forward day by day until it is clear of them.
 */
#include "core/holidays.h"

namespace tuvel::holidays {

namespace {

bool isWeekend(QDate date)
{
    return date.dayOfWeek() >= 6;
}

} // namespace

QDate orthodoxEaster(int year)
{
    // For 2024, d is 25, e is 6 and n is 145: 22 April in the Julian calendar, and 5 May after the
    // 13 days.
    const int d = (19 * (year % 19) + 15) % 30;
    const int e = (2 * (year % 4) + 4 * (year % 7) - d + 34) % 7;
    const int n = d + e + 114;
    return QDate(year, n / 31, n % 31 + 1).addDays(13);
}

QSet<QDate> officialHolidays(int year)
{
    const QDate fixed[] = {
        QDate(year, 1, 1),  QDate(year, 3, 3),  QDate(year, 5, 1),   QDate(year, 5, 6),   QDate(year, 5, 24),
        QDate(year, 9, 6),  QDate(year, 9, 22), QDate(year, 12, 24), QDate(year, 12, 25), QDate(year, 12, 26),
    };
    const QDate easter = orthodoxEaster(year);

    QSet<QDate> days(std::begin(fixed), std::end(fixed));
    days << easter.addDays(-2) << easter.addDays(-1) << easter << easter.addDays(1);

    for (const QDate &holiday : fixed) {
        if (!isWeekend(holiday))
            continue;
        // In 2022, Saturday 24 December moves to the 27th and Sunday the 25th to the 28th, since
        // each replacement joins `days` before the next search.
        QDate replacement = holiday.addDays(1);
        while (isWeekend(replacement) || days.contains(replacement))
            replacement = replacement.addDays(1);
        days.insert(replacement);
    }
    return days;
}

bool isNonWorking(QDate date, const QSet<QDate> &extra)
{
    return isWeekend(date) || extra.contains(date) || officialHolidays(date.year()).contains(date)
        || officialHolidays(date.year() - 1).contains(date);
}

QDate deadline(QDate date, const QSet<QDate> &extra)
{
    // An invalid date stays invalid under `addDays`, so the check ends the loop.
    while (date.isValid() && isNonWorking(date, extra))
        date = date.addDays(1);
    return date;
}

} // namespace tuvel::holidays
