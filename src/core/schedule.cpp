/*
 * Computes interest, splits amounts over calendar months and builds loan plans, all in whole
 * cents. The overload with a first due date expands it into a list of dates for the other one,
 * which charges periodInterest on the open balance and then lowers that balance. Parts are rounded
 * one by one and the last takes what is left, so they add up to the total.
 */
#include "core/schedule.h"

#include <QtNumeric>

#include <cmath>
#include <stdexcept>

namespace tuvel {

Money periodInterest(Money amount, Decimal rate, QDate from, QDate to, DayBasis basis)
{
    if (amount.cents == 0 || rate.micros <= 0)
        return Money{};
    // The dates play no part here: a first period of ten days costs a full month. The divisor is
    // 12 months × 100 percent × 1000000 micros, so 100000 cents at 6% give 500.
    if (basis == DayBasis::Month)
        return Money{mulDivRound(amount.cents, rate.micros, 1200000000)};

    // Reversed dates count as zero days and so bear no interest.
    const qint64 days = qMax<qint64>(0, from.daysTo(to));
    qint64 dayCents = 0;
    if (qMulOverflow(days, amount.cents, &dayCents))
        throw std::overflow_error("Money multiplication overflow");
    const qint64 divisor = basis == DayBasis::Act360 ? 36000000000LL : 36500000000LL;
    return Money{mulDivRound(dayCents, rate.micros, divisor)};
}

QList<ScheduleSlice> spreadOverMonths(Money total, QDate from, QDate to, bool byDays)
{
    QList<ScheduleSlice> slices;
    if (!from.isValid() || !to.isValid() || to < from)
        return slices;

    // Stepping from the first of the month keeps addMonths from clipping the day: from 31 January
    // it would go to 28 February, then 28 March, and miss a period ending on 1 March.
    for (QDate month(from.year(), from.month(), 1); month <= to; month = month.addMonths(1)) {
        const QDate last(month.year(), month.month(), month.daysInMonth());
        slices.append(ScheduleSlice{qMax(month, from), qMin(last, to), Money{}});
    }

    const qint64 periodDays = from.daysTo(to) + 1;
    Money rest = total;
    // The last slice is left out and gets the rest: 100 cents spread evenly over three months
    // become 33, 33 and 34.
    for (qsizetype i = 0; i + 1 < slices.size(); ++i) {
        ScheduleSlice &s = slices[i];
        // Both ends are inclusive, hence the added day: 15 January to 14 February weighs 17 and 14
        // days of 31.
        s.amount = byDays ? Money{mulDivRound(total.cents, s.from.daysTo(s.to) + 1, periodDays)}
                          : Money{roundedDivide(total.cents, slices.size())};
        rest -= s.amount;
    }
    slices.last().amount = rest;
    return slices;
}

namespace {

// Equal payment of principal and interest at the monthly rate, rounded to the cent.
qint64 annuityPayment(qint64 principal, Decimal rate, int count)
{
    const long double x = static_cast<long double>(rate.micros) / 1000000.0L / 1200.0L;
    // At a zero rate the formula below would divide by zero.
    if (x <= 0)
        return roundedDivide(principal, count);
    const long double payment =
        std::round(static_cast<long double>(principal) * x / (1.0L - std::pow(1.0L + x, -count)));
    // Checked before the cast, because converting a value outside the range of qint64 is
    // undefined.
    if (!std::isfinite(payment) || payment >= 9223372036854775807.0L)
        throw std::overflow_error("Money multiplication overflow");
    return static_cast<qint64>(payment);
}

} // namespace

QList<Instalment> repaymentSchedule(Money principal, Decimal rate, QDate start, QDate firstDue, int count,
                                    RepaymentMethod method, DayBasis basis)
{
    if (count <= 0 || !firstDue.isValid())
        return {};
    // A day beyond the end of a shorter month becomes its last day; the months after keep the first due's day.
    QList<QDate> dues;
    dues.reserve(count);
    for (int i = 0; i < count; ++i)
        dues << firstDue.addMonths(i);
    return repaymentSchedule(principal, rate, start, dues, method, basis);
}

QList<Instalment> repaymentSchedule(Money principal, Decimal rate, QDate start, const QList<QDate> &dues,
                                    RepaymentMethod method, DayBasis basis)
{
    QList<Instalment> rows;
    if (dues.isEmpty() || principal.cents <= 0 || !start.isValid())
        return rows;
    QDate previous = start;
    // All dates are checked before the first row is made, so a bad one gives an empty plan, not a
    // partial one. Equal dates pass.
    for (const QDate &due : dues) {
        if (!due.isValid() || due < previous)
            return rows;
        previous = due;
    }

    const int count = static_cast<int>(dues.size());
    // Fixed once from the monthly rate, whatever the basis; when interest varies with the days,
    // the principal part takes up the difference.
    const qint64 payment = method == RepaymentMethod::Annuity ? annuityPayment(principal.cents, rate, count) : 0;
    const qint64 share = roundedDivide(principal.cents, count);

    Money balance = principal;
    previous = start;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Instalment row;
        row.no = i + 1;
        row.due = dues.at(i);
        row.interest = periodInterest(balance, rate, previous, row.due, basis);

        // Stays zero for Bullet until the last row. For Annuity, interest above the payment also
        // leaves zero, and the excess is not added to the balance.
        qint64 part = 0;
        if (i == count - 1)
            part = balance.cents;
        else if (method == RepaymentMethod::Annuity)
            part = qMax<qint64>(0, payment - row.interest.cents);
        else if (method == RepaymentMethod::Linear)
            part = share;
        // A share rounded up could overdraw the balance: 5 cents over 8 rows give shares of 1,
        // used up after five rows.
        part = qMin(part, balance.cents);

        row.principal = Money{part};
        balance -= row.principal;
        row.balance = balance;
        rows.append(row);
        previous = row.due;
    }
    return rows;
}

} // namespace tuvel
