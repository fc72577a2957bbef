#pragma once

// The closed sets of codes of the books: a document's type code (`doc_types.code`), kind (`doc_types.kind`,
// `documents.kind`) and status (`documents.status`), a period's status, an account's kind, a VAT deal's side and
// the codes of production orders. Code compares against these, never against literals.

#include <QString>

namespace tuvel {

// The document type codes the migrations create.
namespace doctype {
inline const QString SalesInvoice = QStringLiteral("ФА");
inline const QString PurchaseInvoice = QStringLiteral("ФП");
inline const QString ReverseCharge = QStringLiteral("ПР");
inline const QString CreditNote = QStringLiteral("КИ");
inline const QString DebitNote = QStringLiteral("ДИ");
inline const QString BankStatement = QStringLiteral("БИ");
inline const QString CashReceipt = QStringLiteral("ПКО");
inline const QString CashPayment = QStringLiteral("РКО");
inline const QString Memorial = QStringLiteral("МО");
inline const QString Payroll = QStringLiteral("ВЗ");
inline const QString StockReceipt = QStringLiteral("СР");
inline const QString Storno = QStringLiteral("СТ");
inline const QString Closing = QStringLiteral("ПС");
inline const QString AdvanceReport = QStringLiteral("АО");
inline const QString CashVatProtocol = QStringLiteral("ПК");
inline const QString CustomsDeclaration = QStringLiteral("МД");

// The condition that a row is not of the closing entry, on the type code column of the alias ("l" for
// "l.type_code", empty for the bare column). The code is a constant of ours, without quotes.
inline QString notClosing(const QString &alias = {})
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("type_code <> '") + Closing
           + QLatin1Char('\'');
}
} // namespace doctype

// The kind keys of documents and their types; `DocKind` (core/document.h) is the same set as an enumeration.
namespace dockind {
inline const QString Sell = QStringLiteral("sell");
inline const QString Buy = QStringLiteral("buy");
inline const QString Vop = QStringLiteral("vop");
inline const QString Bank = QStringLiteral("bank");
inline const QString Cash = QStringLiteral("cash");
inline const QString Order = QStringLiteral("order");
inline const QString Payroll = QStringLiteral("payroll");
inline const QString Stock = QStringLiteral("stock");
} // namespace dockind

// The statuses of `documents.status`.
namespace docstatus {
inline const QString Draft = QStringLiteral("draft");
inline const QString Posted = QStringLiteral("posted");

// The condition of the drafts' own index (documents_drafts), on the status column of the alias: a statement
// that looks for drafts among all documents writes it out, since a bound "status = ?" does not meet it.
inline QString draftsIndexed(const QString &alias = {})
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("status IS '") + Draft
           + QLatin1Char('\'');
}
} // namespace docstatus

// The statuses of `trade_docs.status`: quotes, orders and proformas.
namespace tradestatus {
inline const QString Open = QStringLiteral("open");
inline const QString Accepted = QStringLiteral("accepted");
inline const QString Declined = QStringLiteral("declined");
inline const QString Closed = QStringLiteral("closed");
inline const QString Cancelled = QStringLiteral("cancelled");
} // namespace tradestatus

// The statuses of `periods.status`.
namespace periodstatus {
inline const QString Open = QStringLiteral("open");
inline const QString Closed = QStringLiteral("closed");
} // namespace periodstatus

// The kinds of `accounts.kind`; a group account takes no entries.
namespace acckind {
inline const QString Active = QStringLiteral("active");
inline const QString Passive = QStringLiteral("passive");
inline const QString ActivePassive = QStringLiteral("active_passive");
inline const QString Expense = QStringLiteral("expense");
inline const QString Income = QStringLiteral("income");
inline const QString OffBalance = QStringLiteral("off_balance");
inline const QString Group = QStringLiteral("group");

// The condition that an account is not a group, on the kind column of the alias ("a" for "a.kind", empty for the
// bare column). The code is a constant of ours, without quotes.
inline QString notGroup(const QString &alias = {})
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("kind <> '") + Group
           + QLatin1Char('\'');
}
} // namespace acckind

// The sides of `vat_deals.side`: the deals of sales, of purchases, and those of both (the protocols).
namespace dealside {
inline const QString Sale = QStringLiteral("sale");
inline const QString Purchase = QStringLiteral("purchase");
inline const QString Both = QStringLiteral("both");
} // namespace dealside

// The kinds of `production_entries.kind`: a material issued to the order, a cost charged to it, its output.
namespace prodentry {
inline const QString Material = QStringLiteral("material");
inline const QString Cost = QStringLiteral("cost");
inline const QString Output = QStringLiteral("output");

// The condition that an entry is of the kind, on the kind column of the alias, for a statement whose other values
// are bound elsewhere. The kind is one of the constants above, without quotes.
inline QString kindIs(const QString &kind, const QString &alias = {})
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("kind = '") + kind
           + QLatin1Char('\'');
}
} // namespace prodentry

// The statuses of `production_orders.status`.
namespace prodstatus {
inline const QString Open = QStringLiteral("open");
inline const QString Done = QStringLiteral("done");
} // namespace prodstatus

// The kinds of `stock_moves.kind`: a transfer is a pair of moves whose kinds begin with "transfer".
namespace stockmove {
inline const QString Receipt = QStringLiteral("receipt");
inline const QString Issue = QStringLiteral("issue");
inline const QString Scrap = QStringLiteral("scrap");
inline const QString Return = QStringLiteral("return");
inline const QString Surplus = QStringLiteral("surplus");
inline const QString Shortage = QStringLiteral("shortage");
inline const QString TransferIn = QStringLiteral("transfer_in");
inline const QString TransferOut = QStringLiteral("transfer_out");

// The condition that a move is no half of a transfer, on the kind column of the alias.
inline QString notTransfer(const QString &alias = {})
{
    return QStringLiteral("substr(") + (alias.isEmpty() ? QString() : alias + QLatin1Char('.'))
           + QStringLiteral("kind, 1, 8) <> 'transfer'");
}
} // namespace stockmove

// The kinds of `stock_adjustments.kind`: costs of a delivery added to its goods, and a write-down.
namespace stockadjust {
inline const QString Landed = QStringLiteral("landed");
inline const QString Impairment = QStringLiteral("impairment");
} // namespace stockadjust

} // namespace tuvel
