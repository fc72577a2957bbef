/*
 * Gives the stored codes of documents their constants, turns some of them into Bulgarian titles
 * and writes the SQL conditions that depend on them. Each title function looks its code up in a
 * table of its own, built at the first call, and hands `titleOf` the text to fall back on when no
 * row matches. The conditions carry the codes in their text and bind no value, so a caller can
 * join them to a larger statement without adding to its list of bound values.
 */
#include "doctypes.h"

#include "codeset.h"

namespace tuvel {

using codeset::columnOf;
using codeset::compared;
using codeset::Titled;
using codeset::titleOf;

// The type codes are Cyrillic text and QString compares them character by character: a code typed
// with Latin letters of the same shape matches nothing.
const QString doctype::SalesInvoice = QStringLiteral("ФА");
const QString doctype::PurchaseInvoice = QStringLiteral("ФП");
const QString doctype::ReverseCharge = QStringLiteral("ПР");
const QString doctype::CreditNote = QStringLiteral("КИ");
const QString doctype::DebitNote = QStringLiteral("ДИ");
const QString doctype::ReceivedCreditNote = QStringLiteral("ПКИ");
const QString doctype::ReceivedDebitNote = QStringLiteral("ПДИ");
const QString doctype::BankStatement = QStringLiteral("БИ");
const QString doctype::CashReceipt = QStringLiteral("ПКО");
const QString doctype::CashPayment = QStringLiteral("РКО");
const QString doctype::Memorial = QStringLiteral("МО");
const QString doctype::Payroll = QStringLiteral("ВЗ");
const QString doctype::StockReceipt = QStringLiteral("СР");
const QString doctype::Storno = QStringLiteral("СТ");
const QString doctype::Closing = QStringLiteral("ПС");
const QString doctype::AdvanceReport = QStringLiteral("АО");
// This code is also how "ПКО" and "ПКИ" begin, so a code has to be compared whole: a test for the
// prefix "ПК" would also take cash receipts and received credit notes.
const QString doctype::CashVatProtocol = QStringLiteral("ПК");
const QString doctype::CustomsDeclaration = QStringLiteral("МД");

// A line passes by its own type, or as a storno whose document points through `storno_of` to a
// closing entry. So a "СТ" that reverses a "ПС" passes, while a "СТ" that reverses a "ФА" does
// not. The four pieces go into one `arg` call, which fills all the places at once and never
// searches the inserted text for further markers.
QString doctype::closing(const QString &alias)
{
    // The storno of a closing entry only takes the year's result back to sections 6 and 7, as the entry moved it.
    return QStringLiteral("(%1 OR (%2 AND %3 IN (SELECT cs.id FROM documents cs JOIN documents cc ON cc.id = "
                          "cs.storno_of WHERE %4)))")
        .arg(compared(alias, QLatin1String("type_code"), QLatin1String(" = "), Closing),
             compared(alias, QLatin1String("type_code"), QLatin1String(" = "), Storno),
             columnOf(alias, QLatin1String("document_id")),
             compared(QStringLiteral("cc"), QLatin1String("type_code"), QLatin1String(" = "), Closing));
}

QString doctype::notClosing(const QString &alias)
{
    // NOT binds tighter than OR in SQL; it covers both tests only because `closing` wraps its
    // whole condition in parentheses.
    return QStringLiteral("NOT ") + closing(alias);
}

// These keys stand in stored rows and `documentKind` matches them exactly: with a key changed here
// alone, the documents already stored would read as `UnplacedKind`.
const QString dockind::Sell = QStringLiteral("sell");
const QString dockind::Buy = QStringLiteral("buy");
const QString dockind::Vop = QStringLiteral("vop");
const QString dockind::Bank = QStringLiteral("bank");
const QString dockind::Cash = QStringLiteral("cash");
const QString dockind::Order = QStringLiteral("order");
const QString dockind::Payroll = QStringLiteral("payroll");
const QString dockind::Stock = QStringLiteral("stock");

const QString docstatus::Draft = QStringLiteral("draft");
const QString docstatus::Posted = QStringLiteral("posted");

QString docstatus::title(const QString &status)
{
    static const Titled titles[] = {
        {Draft, QStringLiteral("Чернова")},
        {Posted, QStringLiteral("Осчетоводен")},
    };
    return titleOf(titles, status, status);
}

QString docstatus::draftsIndexed(const QString &alias)
{
    // IS belongs to the condition as much as the status does: SQLite uses a partial index only
    // when the statement's own terms imply the index's condition, so this text and the index's
    // definition have to change together.
    return compared(alias, QLatin1String("status"), QLatin1String(" IS "), Draft);
}

const QString docnumbering::Auto = QStringLiteral("auto");
const QString docnumbering::External = QStringLiteral("external");
const QString docnumbering::Original = QStringLiteral("original");

QString docnumbering::title(const QString &numbering)
{
    static const Titled titles[] = {
        {Auto, QStringLiteral("Автоматична")},
        {External, QStringLiteral("По документа")},
        {Original, QStringLiteral("По оригинала")},
    };
    return titleOf(titles, numbering, numbering);
}

const QString dealside::Sale = QStringLiteral("sale");
const QString dealside::Purchase = QStringLiteral("purchase");
const QString dealside::Both = QStringLiteral("both");

const QString doclanguage::Bulgarian = QStringLiteral("bg");
const QString doclanguage::English = QStringLiteral("en");

QString doclanguage::title(const QString &language)
{
    static const Titled titles[] = {
        {Bulgarian, QStringLiteral("български")},
        {English, QStringLiteral("английски")},
    };
    // The fallback is taken by position, so the Bulgarian row has to stay first in the table.
    return titleOf(titles, language, titles[0].title);
}

const QStringList &doclanguage::all()
{
    // Built once and handed out by reference, so a caller may keep the reference for the whole
    // run. A new language needs its place here and a row in `title`, else it shows as Bulgarian.
    static const QStringList languages{Bulgarian, English};
    return languages;
}

const QString tradekind::Quote = QStringLiteral("quote");
const QString tradekind::Proforma = QStringLiteral("proforma");
const QString tradekind::SalesOrder = QStringLiteral("sales_order");
const QString tradekind::PurchaseOrder = QStringLiteral("purchase_order");

QString tradekind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Quote, QStringLiteral("Оферта")},
        {Proforma, QStringLiteral("Проформа фактура")},
        {SalesOrder, QStringLiteral("Поръчка от клиент")},
        {PurchaseOrder, QStringLiteral("Поръчка към доставчик")},
    };
    return titleOf(titles, kind, kind);
}

const QString tradestatus::Open = QStringLiteral("open");
const QString tradestatus::Accepted = QStringLiteral("accepted");
const QString tradestatus::Declined = QStringLiteral("declined");
const QString tradestatus::Closed = QStringLiteral("closed");
const QString tradestatus::Cancelled = QStringLiteral("cancelled");

QString tradestatus::title(const QString &status)
{
    // A status without a row here shows as its stored key, so a new constant needs its title too.
    static const Titled titles[] = {
        {Open, QStringLiteral("отворена")},
        {Accepted, QStringLiteral("приета")},
        {Declined, QStringLiteral("отказана")},
        {Closed, QStringLiteral("приключена")},
        {Cancelled, QStringLiteral("анулирана")},
    };
    return titleOf(titles, status, status);
}

} // namespace tuvel
