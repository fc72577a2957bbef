#pragma once

// The closed sets of the accounts and the statements: an account's kind, a period's status, the accounting basis,
// the second book's rows, the statements' forms, what a row of their mapping takes of its accounts, and the kinds of
// the posting rules.
// Like every closed set's, their codes are defined once, in ledgersets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kinds of `accounts.kind`; a group account takes no entries.
namespace acckind {
extern const QString Active;
extern const QString Passive;
extern const QString ActivePassive;
extern const QString Expense;
extern const QString Income;
extern const QString OffBalance;
extern const QString Group;

// The condition that an account is not a group, on the kind column of the alias ("a" for "a.kind", empty for the
// bare column). The code is a constant of ours, without quotes.
QString notGroup(const QString &alias = {});
// The kind's title: "Активна", …; any other text unchanged.
QString title(const QString &kind);
} // namespace acckind

// The chart's classes by an account's code: a result account (classes 6 and 7 but groups 65 and 75), whose balance
// the year's close takes to the result, and a balance account (classes 1 to 5 and groups 65 and 75, the costs and
// incomes of later periods), whose balance goes on to the next year.
namespace accclass {
bool result(const QString &code);
bool balance(const QString &code);
// The condition that the code in the column (as "l.debit_code") is a result account's.
QString resultIn(const QString &column);
} // namespace accclass

// The statuses of `periods.status`.
namespace periodstatus {
extern const QString Open;
extern const QString Closed;

// The status's title: "Отворен", "Приключен"; any other text unchanged.
QString title(const QString &status);
} // namespace periodstatus

// The accounting basis of `company.accounting_basis`, which the statements follow (the second book the other one):
// the national accounting standards or the international ones.
namespace accountingbasis {
extern const QString National;
extern const QString International;

// The basis's title: "Национални счетоводни стандарти", "Международни счетоводни стандарти"; the national one's for
// any other code.
QString title(const QString &basis);
// Every basis, in the order a form offers them.
const QStringList &all();
// The other basis, the second book's: the national for the international, the international for any other code.
QString other(const QString &basis);
} // namespace accountingbasis

// The kinds of `book_adjustments.kind`: a correction of the second book, and its year's closing row.
namespace bookadjust {
extern const QString Adjust;
extern const QString Closing;
// The account the closing of a year of the second book moves its results to.
extern const QString ResultAccount;

// The condition that a row is of the kind, on the kind column of the alias, for a statement whose other values are
// bound elsewhere. The kind is one of the constants above, without quotes.
QString kindIs(const QString &kind, const QString &alias = {});
} // namespace bookadjust

// The statements' forms (`form_lines.form`, `form_map.form`): the balance sheet, the income statement, the cash flows
// and the equity statement, each with its lines and its mapping; and the cash flows by the indirect method, whose
// lines the engine makes from the others.
namespace stmtform {
extern const QString BalanceSheet;
extern const QString IncomeStatement;
extern const QString CashFlow;
extern const QString Equity;
extern const QString CashFlowIndirect;

// The form's title: "Счетоводен баланс", …; the equity statement's for any other code.
QString title(const QString &form);
// Every form with a mapping, in the order the mapping's view goes through them.
const QStringList &all();
} // namespace stmtform

// What a row of the statements' mapping (`form_map.measure`) takes of its accounts: a balance or a part of it, a
// turnover, the year's or earlier years' result, a part by the loans' plans, the change of the stocks of products
// and work in progress, what they consumed and the assets made of them, the sales by invoice and the book value of
// the assets sold, and the cash flows' counter and cash accounts.
namespace stmtmeasure {
extern const QString Balance;
extern const QString CreditMinus;
extern const QString DebitBalance;
extern const QString CreditBalance;
extern const QString Depreciation;
extern const QString Result;
extern const QString YearResult;
extern const QString EarlierProfit;
extern const QString EarlierLoss;
extern const QString DueAfterYear;
extern const QString DueWithinYear;
extern const QString ClaimAfterYear;
extern const QString ClaimWithinYear;
extern const QString NetDebit;
extern const QString NetCredit;
extern const QString DebitTurnover;
extern const QString CreditTurnover;
extern const QString StockGrowth;
extern const QString StockFall;
extern const QString Consumed;
extern const QString Invoiced;
extern const QString SoldAssets;
extern const QString MadeAssets;
extern const QString Flow;
extern const QString Cash;

// The measure's title: "салдо (дебитно с плюс)", …; any other text unchanged.
QString title(const QString &measure);
} // namespace stmtmeasure

// The kinds of `posting_rules.kind`: a supplier's invoices, and bank movements by a text of theirs.
namespace rulekind {
extern const QString Partner;
extern const QString BankText;

// The kind's title: "Фактура от доставчик", "Банково движение с текст"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace rulekind

} // namespace tuvel
