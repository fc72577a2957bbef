#pragma once

#include <QDate>
#include <QSet>

// Official non-working days of Bulgaria and the deadlines they move.
namespace tuvel::holidays {

// Orthodox Easter Sunday as a Gregorian date (valid for 1900–2099).
QDate orthodoxEaster(int year);
// The fixed holidays, the four Easter days and the working days that replace fixed holidays on a weekend.
QSet<QDate> officialHolidays(int year);
// A weekend day, a day of `extra` or an official holiday (of the date's year or the year before).
bool isNonWorking(QDate date, const QSet<QDate> &extra);
// The first working day on or after `date`.
QDate deadline(QDate date, const QSet<QDate> &extra);

} // namespace tuvel::holidays
