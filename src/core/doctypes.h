#pragma once

// The closed sets of codes of the books: a document's type code (`doc_types.code`), kind (`doc_types.kind`,
// `documents.kind`) and status (`documents.status`), a period's status, an account's kind, a VAT deal's side and
// the codes of production orders. Code compares against these, never against literals. They are defined once, in
// doctypes.cpp: an inline QString would be initialised again in every file that includes this one, at every start.
// Another file's value of namespace scope takes them by reference or is made in a function at its first use: the
// order of the start's initialisation between files is not fixed.

#include <QString>
#include <QStringList>

namespace tuvel {

// The document type codes the migrations create.
namespace doctype {
extern const QString SalesInvoice;
extern const QString PurchaseInvoice;
extern const QString ReverseCharge;
extern const QString CreditNote;
extern const QString DebitNote;
// A supplier's credit or debit note to a purchase invoice, under the supplier's number.
extern const QString ReceivedCreditNote;
extern const QString ReceivedDebitNote;
extern const QString BankStatement;
extern const QString CashReceipt;
extern const QString CashPayment;
extern const QString Memorial;
extern const QString Payroll;
extern const QString StockReceipt;
extern const QString Storno;
extern const QString Closing;
extern const QString AdvanceReport;
extern const QString CashVatProtocol;
extern const QString CustomsDeclaration;

// The condition that a row of `ledger_lines` is of the closing entry or of its storno, on the columns of the alias
// ("l" for "l.type_code" and "l.document_id", empty for the bare columns); `notClosing` that it is of neither: the
// two move only the year's result and are no turnover. The codes are constants of ours, without quotes.
QString closing(const QString &alias = {});
QString notClosing(const QString &alias = {});
} // namespace doctype

// The kind keys of documents and their types; `DocKind` (core/document.h) is the same set as an enumeration.
namespace dockind {
extern const QString Sell;
extern const QString Buy;
extern const QString Vop;
extern const QString Bank;
extern const QString Cash;
extern const QString Order;
extern const QString Payroll;
extern const QString Stock;
} // namespace dockind

// The statuses of `documents.status`.
namespace docstatus {
extern const QString Draft;
extern const QString Posted;

// The condition of the drafts' own index (documents_drafts), on the status column of the alias: a statement
// that looks for drafts among all documents writes it out, since a bound "status = ?" does not meet it.
QString draftsIndexed(const QString &alias = {});
// The status's title: "Чернова", "Осчетоводен"; any other text unchanged.
QString title(const QString &status);
} // namespace docstatus

// The kinds of `trade_docs.kind`: a quote, a proforma and a customer's order are sales, a purchase order is not.
namespace tradekind {
extern const QString Quote;
extern const QString Proforma;
extern const QString SalesOrder;
extern const QString PurchaseOrder;

// The kind's name: "Оферта", …; any other text unchanged.
QString title(const QString &kind);
} // namespace tradekind

// The statuses of `trade_docs.status`: quotes, orders and proformas.
namespace tradestatus {
extern const QString Open;
extern const QString Accepted;
extern const QString Declined;
extern const QString Closed;
extern const QString Cancelled;
} // namespace tradestatus

// The statuses of `periods.status`.
namespace periodstatus {
extern const QString Open;
extern const QString Closed;

// The status's title: "Отворен", "Приключен"; any other text unchanged.
QString title(const QString &status);
} // namespace periodstatus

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
} // namespace acckind

// The sides of `vat_deals.side`: the deals of sales, of purchases, and those of both (the protocols).
namespace dealside {
extern const QString Sale;
extern const QString Purchase;
extern const QString Both;
} // namespace dealside

// The kinds of `production_entries.kind`: a material issued to the order, a cost charged to it, its output.
namespace prodentry {
extern const QString Material;
extern const QString Cost;
extern const QString Output;

// The condition that an entry is of the kind, on the kind column of the alias, for a statement whose other values
// are bound elsewhere. The kind is one of the constants above, without quotes.
QString kindIs(const QString &kind, const QString &alias = {});
} // namespace prodentry

// The statuses of `production_orders.status`.
namespace prodstatus {
extern const QString Open;
extern const QString Done;
} // namespace prodstatus

// The kinds of `stock_moves.kind`: a transfer is a pair of moves whose kinds begin with "transfer".
namespace stockmove {
extern const QString Receipt;
extern const QString Issue;
extern const QString Scrap;
extern const QString Return;
extern const QString Surplus;
extern const QString Shortage;
extern const QString TransferIn;
extern const QString TransferOut;

// The condition that a move is no half of a transfer, on the kind column of the alias.
QString notTransfer(const QString &alias = {});
} // namespace stockmove

// The kinds of `stock_adjustments.kind`: costs of a delivery added to its goods, and a write-down.
namespace stockadjust {
extern const QString Landed;
extern const QString Impairment;
} // namespace stockadjust

// The contract kinds of `employees.contract_kind`.
namespace contractkind {
extern const QString Labour;
extern const QString Civil;
extern const QString Management;

// The contract's title; the labour contract's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
bool isKnown(const QString &kind);
// The label of the pay the contract agrees, with its currency: a salary under a labour contract, a fee under the
// others ("Възнаграждение по договора, EUR").
QString payTitle(const QString &kind);
} // namespace contractkind

// The insurance profiles the payroll treats by name (`insurance_profiles.code`): the third category of labour, whose
// rates are legal parameters of their own, the first category, which has an insured code of its own, and a civil
// contract's, which every civil contract takes.
namespace insprofile {
extern const QString General;
extern const QString FirstCategory;
extern const QString Civil;
} // namespace insprofile

// The kinds of `pay_elements.kind`: an earning adds to the gross pay, a deduction is kept back from the net pay.
namespace paykind {
extern const QString Earning;
extern const QString Deduction;

// The kind's title: "Начисление", "Удръжка"; any other text unchanged.
QString title(const QString &kind);
} // namespace paykind

// How a pay element is worked out (`pay_elements.calc`): an amount, overtime hours at the hourly pay with its
// increase, hours at an amount per hour.
namespace paycalc {
extern const QString Fixed;
extern const QString Overtime;
extern const QString Hourly;

// How the element is worked out, as its form offers it; any other text unchanged.
QString title(const QString &calc);
} // namespace paycalc

// The kinds of `absences.kind`.
namespace absencekind {
extern const QString PaidLeave;
extern const QString UnpaidLeave;
extern const QString Sick;
extern const QString Maternity;

// The absence's title; the maternity's for any other code.
QString title(const QString &kind);
} // namespace absencekind

// The kinds of `cash_accounts.kind`: a bank account, a cash register, a card-payment clearing account.
namespace cashkind {
extern const QString Bank;
extern const QString Cash;
extern const QString Pos;
} // namespace cashkind

// Where a rate comes from (`exchange_rates.source`): the central bank's file or the user; the euro's own rate and
// the lev's fixed one, which are not stored.
namespace ratesource {
extern const QString Ecb;
extern const QString Manual;
extern const QString Euro;
extern const QString Fixed;
} // namespace ratesource

// The statuses of `projects.status`.
namespace projectstatus {
extern const QString Active;
extern const QString Closed;
} // namespace projectstatus

// The kinds of `projects.kind`: a project of the company's own, a contract, a construction contract and a grant.
namespace projectkind {
extern const QString Project;
extern const QString Contract;
extern const QString Construction;
extern const QString Grant;

// The kind's title: "Проект", "Договор", …; the project's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace projectkind

// The valuations of stock on issue (`stock_items.valuation`, the accounting policy's stock method).
namespace stockvaluation {
extern const QString Average;
extern const QString Fifo;
extern const QString Specific;

// The valuation's title; the average's for any other code.
QString title(const QString &valuation);
} // namespace stockvaluation

// How an item's stock is tracked (`stock_items.tracking`); empty for neither by lot nor by serial number.
namespace stocktracking {
extern const QString Lot;
extern const QString Serial;

// The tracking's title; the untracked one's for any other code.
QString title(const QString &tracking);
} // namespace stocktracking

// The kinds of `fixed_assets.kind`.
namespace assetkind {
extern const QString Tangible;
extern const QString Intangible;
extern const QString Construction;
extern const QString RightOfUse;

// The kind's title; the tangible asset's for any other code.
QString title(const QString &kind);
} // namespace assetkind

// The depreciation methods of `fixed_assets.method`.
namespace assetmethod {
extern const QString Linear;
extern const QString Declining;
extern const QString Units;
// Not depreciated in either book (land): its rates are 0.
extern const QString None;

// The method's title; the linear one's for any other code.
QString title(const QString &method);
} // namespace assetmethod

// The reasons of a disposal (`fixed_assets.disposal_kind`).
namespace assetdisposal {
extern const QString Sale;
extern const QString Loss;
extern const QString Scrap;

// The reason in lower case; empty for any other code.
QString title(const QString &reason);
} // namespace assetdisposal

// The kinds of `asset_events.kind`.
namespace assetevent {
extern const QString Improvement;
extern const QString Revaluation;
extern const QString Impairment;
extern const QString Commission;
extern const QString Transfer;
extern const QString Disposal;
extern const QString Suspension;

// The event's title; the suspension's for any other code.
QString title(const QString &kind);
// The condition that an event changes the asset's cost (an improvement, a revaluation, an impairment), on the kind
// column of the alias. The codes are constants of ours, without quotes.
QString changesCost(const QString &alias = {});
} // namespace assetevent

// ---- The kinds of loans, their repayments and interest bases, the statements' measures, withheld incomes, posting
// rules, tax adjustments, taxed expenses and reliefs, deferrals, the second book's rows, numbering, allocation keys,
// impairment rows, objects and report schedules; the titles of the account kinds, the cash accounts' kinds and the
// trade documents' statuses.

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

// What a row of the statements' mapping (`form_map.measure`) takes of its accounts: a balance or a part of it, a
// turnover, the year's or earlier years' result, a part by the loans' plans, the change of the stocks of products
// and work in progress and what they consumed, the sales by invoice and the book value of the assets sold, and the
// cash flows' counter and cash accounts.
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
extern const QString Flow;
extern const QString Cash;

// The measure's title: "салдо (дебитно с плюс)", …; any other text unchanged.
QString title(const QString &measure);
} // namespace stmtmeasure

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

// The kinds of `withholding.kind`: a dividend or a liquidation share, another income of a foreign person.
namespace withholdkind {
extern const QString Dividend;
extern const QString Other;

// The kind's title: "Дивидент или ликвидационен дял", "Друг доход на чуждестранно лице"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace withholdkind

// The protection of the connection to the mail server (setting "mail.security"): STARTTLS, TLS from the start, or
// none.
namespace mailsecurity {
extern const QString StartTls;
extern const QString Tls;
extern const QString None;

// The protection's title: "STARTTLS (обикновено порт 587)", …; any other text unchanged.
QString title(const QString &security);
// Every protection, in the order a form offers them.
const QStringList &all();
} // namespace mailsecurity

// The kind of enterprise in the SAF-T file's header (setting "saft.basis"), as the file writes it.
namespace saftbasis {
extern const QString Commercial;
extern const QString Budget;
extern const QString Bank;
extern const QString Insurance;

// The kind's title: "Търговско предприятие", …; any other text unchanged.
QString title(const QString &basis);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace saftbasis

// Whether the company is part of a group (setting "saft.group"), by the SAF-T header's codes: "5" for none.
namespace saftgroup {
extern const QString None;
extern const QString LocalHead;
extern const QString MultinationalHead;
extern const QString LocalMember;
extern const QString MultinationalMember;

// The code's title: "Не", "Централа на местна група", …; any other text unchanged.
QString title(const QString &group);
// Every code, in the order a form offers them.
const QStringList &all();
} // namespace saftgroup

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

// The kinds of `posting_rules.kind`: a supplier's invoices, and bank movements by a text of theirs.
namespace rulekind {
extern const QString Partner;
extern const QString BankText;

// The kind's title: "Фактура от доставчик", "Банково движение с текст"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace rulekind

// The kinds of `tax_adjustments.kind`: a permanent or a temporary difference, a tax loss carried forward, another.
namespace taxadjust {
extern const QString Permanent;
extern const QString Temporary;
extern const QString Loss;
extern const QString Other;

// The kind's title: "Постоянна разлика", …; another's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace taxadjust

// The expenses taxed at source by profit tax (`tax_expense_accounts.kind`): representative expenses, social expenses
// in kind, expenses in kind for the personal use of assets and staff.
namespace taxexpense {
extern const QString Representative;
extern const QString Social;
extern const QString PersonalUse;

// The kind's title: "Представителни разходи", …; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace taxexpense

// The annual tax reliefs of a person (`tax_reliefs.kind`, personal income tax act, art. 19–22г): voluntary insurance,
// health insurance and life assurance, insurance service at retirement, donations by the recipient's code, children
// and children with disabilities.
namespace taxrelief {
extern const QString Voluntary;
extern const QString Life;
extern const QString Retire;
extern const QString Donation01;
extern const QString Donation02;
extern const QString Donation03;
extern const QString Children;
extern const QString ChildrenDisabled;

// The relief's title: "Лични вноски за доброволно осигуряване (чл. 19)", …; any other text unchanged.
QString title(const QString &kind);
// Every relief, in the order of the annual income report's fields.
const QStringList &all();
} // namespace taxrelief

// The kinds of `deferrals.kind`: an expense or an income of later periods.
namespace deferralkind {
extern const QString Expense;
extern const QString Income;

// The kind's title: "Разход за бъдещи периоди", "Приход за бъдещи периоди"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace deferralkind

// The kinds of `book_adjustments.kind`: a correction of the second book, and its year's closing row.
namespace bookadjust {
extern const QString Adjust;
extern const QString Closing;

// The condition that a row is of the kind, on the kind column of the alias, for a statement whose other values are
// bound elsewhere. The kind is one of the constants above, without quotes.
QString kindIs(const QString &kind, const QString &alias = {});
} // namespace bookadjust

// How the documents of a type take their numbers (`doc_types.numbering`): the program's own series, the number the
// document came with, the number of the document it corrects.
namespace docnumbering {
extern const QString Auto;
extern const QString External;
extern const QString Original;

// The way's title: "Автоматична", "По документа", "По оригинала"; any other text unchanged.
QString title(const QString &numbering);
} // namespace docnumbering

// How an allocation rule (`allocation_rules.key_kind`) divides its costs: by weights given with its targets, by the
// targets' revenue of the period, by their own costs of the period.
namespace allockey {
extern const QString Fixed;
extern const QString ByRevenue;
extern const QString Direct;

// The key's title: "По зададени тегла", "По приходите за периода", …; the weights' for any other code.
QString title(const QString &key);
// Every key, in the order a form offers them.
const QStringList &all();
} // namespace allockey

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

// The kinds of the company's objects (`objects.kind`): an office, a shop, a warehouse, a site of work, another.
namespace objectkind {
extern const QString Office;
extern const QString Store;
extern const QString Warehouse;
extern const QString Site;
extern const QString Other;

// The kind's title: "Офис", "Търговски обект", …; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace objectkind

// How often a report schedule (`report_schedules.frequency`) or a planned task (`tasks.every`) runs: every day, every
// week on its day, every month on its day.
namespace schedulefreq {
extern const QString Daily;
extern const QString Weekly;
extern const QString Monthly;

// The frequency's title: "Всеки ден", "Всяка седмица", "Всеки месец"; any other text unchanged.
QString title(const QString &frequency);
// Every frequency, in the order a form offers them.
const QStringList &all();
} // namespace schedulefreq

// The period a mailed report covers (`report_schedules.period`): the month before, the month so far, the year so far.
namespace reportperiod {
extern const QString PreviousMonth;
extern const QString Month;
extern const QString YearToDate;

// The period's title: "Предходния месец", "Текущия месец до деня", "От началото на годината"; any other text unchanged.
QString title(const QString &period);
// Every period, in the order a form offers them.
const QStringList &all();
} // namespace reportperiod

// The file a mailed report goes as (`report_schedules.format`), by its suffix: a workbook, a PDF, a CSV table.
namespace reportformat {
extern const QString Xlsx;
extern const QString Pdf;
extern const QString Csv;

// The format's title: "Excel", "PDF", "CSV"; any other text unchanged.
QString title(const QString &format);
// Every format, in the order a form offers them.
const QStringList &all();
} // namespace reportformat

namespace acckind {
// The kind's title: "Активна", …; any other text unchanged.
QString title(const QString &kind);
} // namespace acckind

namespace cashkind {
// The kind's title: "Банкова сметка", "Каса", "Карти и ПОС"; any other text unchanged.
QString title(const QString &kind);
} // namespace cashkind

namespace tradestatus {
// The status's title in lower case: "отворена", …; any other text unchanged.
QString title(const QString &status);
} // namespace tradestatus

} // namespace tuvel
