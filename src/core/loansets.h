#pragma once

// The closed sets of the loans and the deferrals: the loans' kinds, repayments, interest bases and schedule rows,
// the deferrals' kinds and how they are spread.
// Like every closed set's, their codes are defined once, in loansets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kinds of `loans.kind`: a loan taken, a loan given, a lease and a deposit.
namespace loankind {
extern const QString Taken;
extern const QString Given;
extern const QString Lease;
extern const QString Deposit;

// The kind's title: "Получен кредит", …; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
// Whether the company owes the money: a loan taken or a lease.
bool isDebt(const QString &kind);
} // namespace loankind

// How a loan is repaid (`loans.method`): equal instalments, equal principals, the principal at the end.
namespace loanmethod {
extern const QString Annuity;
extern const QString Linear;
extern const QString Bullet;

// The method's title: "Равни вноски", …; any other text unchanged.
QString title(const QString &method);
// Every method, in the order a form offers them.
const QStringList &all();
} // namespace loanmethod

// The interest of a loan's period (`loans.day_basis`): a twelfth of the year's, or by the actual days over 360 or 365.
namespace loanbasis {
extern const QString Month;
extern const QString Act360;
extern const QString Act365;

// The basis's title: "1/12 от годишната", …; any other text unchanged.
QString title(const QString &basis);
// Every basis, in the order a form offers them.
const QStringList &all();
} // namespace loanbasis

// A row of a loan's schedule as it stands: due, paid by a posted document, or awaiting a draft's posting.
namespace loanrow {
extern const QString Due;
extern const QString Paid;
extern const QString Draft;
} // namespace loanrow

// The kinds of `deferrals.kind`: an expense or an income of later periods.
namespace deferralkind {
extern const QString Expense;
extern const QString Income;

// The kind's title: "Разход за бъдещи периоди", "Приход за бъдещи периоди"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace deferralkind

// How a deferral is spread over its months (`deferrals.method`): equally, or by the days of each month it covers.
namespace deferralmethod {
extern const QString Months;
extern const QString Days;

// The method's title: "Поравно по месеци", "По дните на всеки месец"; any other text unchanged.
QString title(const QString &method);
// Every method, in the order a form offers them.
const QStringList &all();
} // namespace deferralmethod

} // namespace tuvel
