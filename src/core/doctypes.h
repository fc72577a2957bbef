#pragma once

// The closed sets of the documents: a document's type code (`doc_types.code`), kind (`doc_types.kind`,
// `documents.kind`), status (`documents.status`) and numbering, a VAT deal's side, and the trade documents' kinds and
// statuses. The other domains' sets are in core/*sets.h: the accounts and statements' in ledgersets.h, the assets'
// in assetsets.h, the stock and production's in stocksets.h, the payroll's in payrollsets.h, the money's in
// cashsets.h, the projects, objects and allocations' in costsets.h, the loans and deferrals' in loansets.h, the
// taxes' in taxsets.h, the SAF-T file's in exchangesets.h, the mail and schedules' in mailsets.h.
// Code compares against these, never against literals. They are defined once, in the .cpp of their header: an inline
// QString would be initialised again in every file that includes it, at every start. Another file's value of
// namespace scope takes them by reference or is made in a function at its first use: the order of the start's
// initialisation between files is not fixed.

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

// How the documents of a type take their numbers (`doc_types.numbering`): the program's own series, the number the
// document came with, the number of the document it corrects.
namespace docnumbering {
extern const QString Auto;
extern const QString External;
extern const QString Original;

// The way's title: "Автоматична", "По документа", "По оригинала"; any other text unchanged.
QString title(const QString &numbering);
} // namespace docnumbering

// The sides of `vat_deals.side`: the deals of sales, of purchases, and those of both (the protocols).
namespace dealside {
extern const QString Sale;
extern const QString Purchase;
extern const QString Both;
} // namespace dealside

// The languages of a partner's documents (`partners.language`, `document_parties.language`): Bulgarian, and English,
// in which a sales invoice prints in both languages.
namespace doclanguage {
extern const QString Bulgarian;
extern const QString English;

// The language's title: "български", "английски"; Bulgarian's for any other code.
QString title(const QString &language);
// Every language, in the order a form offers them.
const QStringList &all();
} // namespace doclanguage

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

// The status's title in lower case: "отворена", …; any other text unchanged.
QString title(const QString &status);
} // namespace tradestatus

} // namespace tuvel
