#pragma once

// The closed sets of the money: the cash accounts' kinds, where a rate comes from, the payment approval's levels
// and the rows of a receivable's impairment.
// Like every closed set's, their codes are defined once, in cashsets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kinds of `cash_accounts.kind`: a bank account, a cash register, a card-payment clearing account.
namespace cashkind {
extern const QString Bank;
extern const QString Cash;
extern const QString Pos;

// The kind's title: "Банкова сметка", "Каса", "Карти и ПОС"; any other text unchanged.
QString title(const QString &kind);
} // namespace cashkind

// Where a rate comes from (`exchange_rates.source`): the central bank's file or the user; the euro's own rate and
// the lev's fixed one, which are not stored.
namespace ratesource {
extern const QString Ecb;
extern const QString Manual;
extern const QString Euro;
extern const QString Fixed;
} // namespace ratesource

// The levels of approval of payment orders (setting "payments.approval_levels"): none, one or two.
namespace approvallevels {
extern const QString None;
extern const QString One;
extern const QString Two;

// The level's title: "Без одобрение", …; any other text unchanged.
QString title(const QString &levels);
// Every level, in the order a form offers them.
const QStringList &all();
} // namespace approvallevels

// The rows of a receivable's impairment (`receivable_impairments.kind`): the impairment booked, its reversal into
// income when the item is paid, the allowance taken out by a write-off, and the rest of a write-off to expense.
namespace impairkind {
extern const QString Impairment;
extern const QString Reversal;
extern const QString WrittenOff;
extern const QString Expensed;

// The row's title: "Обезценка", "Възстановена обезценка", "Отписване", "Отписан остатък в разход"; any other text
// unchanged.
QString title(const QString &kind);
} // namespace impairkind

} // namespace tuvel
