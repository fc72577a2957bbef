#pragma once

// The closed sets of codes a document carries: its type code (`doc_types.code`), its kind (`doc_types.kind`,
// `documents.kind`) and its status (`documents.status`). Code compares against these, never against literals.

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

} // namespace tuvel
