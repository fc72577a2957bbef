#pragma once

#include "core/money.h"

#include <QDate>
#include <QList>

namespace tuvel {

// How interest counts time: a twelfth of the yearly rate per month, or actual days over 360 or 365.
enum class DayBasis { Month = 0, Act360 = 1, Act365 = 2 };

// Equal payments, equal principal parts, or interest only with the principal at the end.
enum class RepaymentMethod { Annuity = 0, Linear = 1, Bullet = 2 };

struct Instalment {
    int no = 0;
    QDate due;
    Money principal;
    Money interest;
    Money balance; // what remains after this instalment
};

struct ScheduleSlice {
    QDate from; // inclusive
    QDate to;   // inclusive
    Money amount;
};

// Interest of `amount` at the yearly percentage `rate` from `from` to `to`.
// Throws std::overflow_error when days × amount does not fit in 64 bits.
Money periodInterest(Money amount, Decimal rate, QDate from, QDate to, DayBasis basis);

// One slice per calendar month touched by [from, to]; the last slice takes the rounding remainder.
QList<ScheduleSlice> spreadOverMonths(Money total, QDate from, QDate to, bool byDays);

// The repayment plan of a loan; the last instalment repays whatever balance remains.
QList<Instalment> repaymentSchedule(Money principal, Decimal rate, QDate start, QDate firstDue, int count,
                                    RepaymentMethod method, DayBasis basis);

// The plan of instalments due on the given days, in order: each row's interest runs from the day before it (`start`
// for the first) to its own. Empty when a day is invalid or before the one before it.
QList<Instalment> repaymentSchedule(Money principal, Decimal rate, QDate start, const QList<QDate> &dues,
                                    RepaymentMethod method, DayBasis basis);

} // namespace tuvel
