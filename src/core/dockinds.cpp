/*
 * Keeps one table of the document kinds the program knows and answers questions about them. A row
 * joins a kind's code, title and document types with its rights, its VAT side and, where it has
 * one, the setup of its entry window. Lookups by code or by enumerator return pointers into that
 * table, and the yes/no questions and the lists of keys are built on them. The last two functions
 * turn such a list into an SQL condition whose placeholders the caller fills. The row order is
 * part of the contract, since an enumerator's value serves as its row's index.
 */
#include "dockinds.h"

#include "core/doctypes.h"
#include "core/sqltext.h"

namespace tuvel {

// The window offers the first `window->types` entries of the kind's types, so the order of `types`
// in a row matters. The order kind lists five types with a count of 2, which leaves Memorial and
// AdvanceReport; putting another type in front would change what is offered. A kind without a
// window gives an empty list.
QStringList DocumentKind::windowTypes() const
{
    return window ? types.mid(0, window->types) : QStringList();
}

namespace {

// The one place that hands out the table for writing; code outside this namespace reads it through
// `documentKinds`. The rows are built once, and C++ makes threads that arrive during the first
// call wait until they are ready.
QList<DocumentKind> &table()
{
    using Funds = DocumentEntry::Funds;
    using TypeBy = DocumentEntry::TypeBy;
    // Made at the first call: the codes of doctypes.cpp are ready by then, whatever the order of the start.
    static QList<DocumentKind> rows = [] {
        const QString noLedger = QStringLiteral("Не участва в дневниците по ЗДДС");
        const QStringList purchaseAccounts{QStringLiteral("304"), QStringLiteral("302"), QStringLiteral("601"),
                                           QStringLiteral("602")};
        // Rows stand in the order of the DocKind values, starting from 0, because
        // `documentKind(DocKind)` indexes by value: a row put in the wrong place would answer for
        // another kind. A field that a row leaves out takes its default from the struct, so
        // payroll and stock, which name no `window`, have no entry window.
        QList<DocumentKind> list{
            {.value = DocKind::Sell,
             .code = dockind::Sell,
             .title = QStringLiteral("Фактура за продажба"),
             .types = {doctype::SalesInvoice, doctype::CreditNote, doctype::DebitNote},
             .view = rights::SalesView,
             .entry = rights::entry::Sales,
             .dealSide = dealside::Sale,
             .posting = KindPosting::Sale,
             .saft = SaftSection::SalesInvoices,
             .window = DocumentEntry{.showRate = true,
                                     .partnerRole = QStringLiteral("Клиент"),
                                     .basis = QStringLiteral("Продажба на стоки"),
                                     .account = QStringLiteral("702"),
                                     .ledgerHint = QStringLiteral("Дневник за продажбите, колони 11 и 12"),
                                     .accounts = {QStringLiteral("702"), QStringLiteral("703")}}},
            {.value = DocKind::Buy,
             .code = dockind::Buy,
             .title = QStringLiteral("Фактура за покупка"),
             .types = {doctype::PurchaseInvoice, doctype::ReceivedCreditNote, doctype::ReceivedDebitNote},
             .view = rights::BuyView,
             .entry = rights::entry::Buy,
             .dealSide = dealside::Purchase,
             .posting = KindPosting::Purchase,
             .saft = SaftSection::PurchaseInvoices,
             .window = DocumentEntry{.showRate = true,
                                     .numberEditable = true,
                                     .partnerRole = QStringLiteral("Доставчик"),
                                     .basis = QStringLiteral("Доставка на стоки"),
                                     .account = QStringLiteral("304"),
                                     .ledgerHint = QStringLiteral("Дневник за покупките, колони 10 и 11"),
                                     .accounts = purchaseAccounts}},
            // The protocols are listed with the purchases and entered under VAT.
            {.value = DocKind::Vop,
             .code = dockind::Vop,
             .title = QStringLiteral("Протокол ВОП"),
             .types = {doctype::ReverseCharge},
             .view = rights::BuyView,
             .entry = rights::entry::Vat,
             .dealSide = dealside::Both,
             .posting = KindPosting::SelfCharged,
             .saft = SaftSection::PurchaseInvoices,
             .window =
                 DocumentEntry{.partnerRole = QStringLiteral("ЕС"),
                               .basis = QStringLiteral("ВОП на стоки"),
                               .account = QStringLiteral("304"),
                               .ledgerHint = QStringLiteral("Продажби, колони 13 и 15 · покупки, колони 10 и 11"),
                               .accounts = purchaseAccounts}},
            {.value = DocKind::Bank,
             .code = dockind::Bank,
             .title = QStringLiteral("Банка"),
             .types = {doctype::BankStatement},
             .view = rights::BankView,
             .entry = rights::entry::Bank,
             .saft = SaftSection::Payments,
             .window = DocumentEntry{.basis = QStringLiteral("Плащане към доставчик"),
                                     .debit = QStringLiteral("401"),
                                     .creditFunds = Funds::Bank,
                                     .partnerLabel = QStringLiteral("Разплащателна сметка"),
                                     .ledgerHint = noLedger,
                                     .accounts = purchaseAccounts}},
            {.value = DocKind::Cash,
             .code = dockind::Cash,
             .title = QStringLiteral("Каса"),
             .types = {doctype::CashReceipt, doctype::CashPayment},
             .view = rights::BankView,
             .entry = rights::entry::Bank,
             .saft = SaftSection::Payments,
             .window = DocumentEntry{.types = 2,
                                     .typeBy = TypeBy::CashAccount,
                                     .cashLimit = true,
                                     .basis = QStringLiteral("Разход в брой"),
                                     .debit = QStringLiteral("601"),
                                     .creditFunds = Funds::Cash,
                                     .partnerLabel = QStringLiteral("Каса"),
                                     .ledgerHint = noLedger,
                                     .accounts = purchaseAccounts}},
            {.value = DocKind::Order,
             .code = dockind::Order,
             .title = QStringLiteral("Ордер"),
             .types = {doctype::Memorial, doctype::AdvanceReport, doctype::Closing, doctype::CashVatProtocol,
                       doctype::CustomsDeclaration},
             .view = rights::OpsView,
             .entry = rights::entry::Ops,
             .entryByType = true,
             .window = DocumentEntry{.types = 2,
                                     .typeBy = TypeBy::Preset,
                                     .basis = QStringLiteral("Счетоводна операция"),
                                     .debit = QStringLiteral("602"),
                                     .credit = QStringLiteral("401"),
                                     .partnerLabel = QStringLiteral("Вътрешен документ"),
                                     .ledgerHint = noLedger,
                                     .accounts = purchaseAccounts}},
            // Made by the payroll and the stock services, listed in the journal.
            {.value = DocKind::Payroll,
             .code = dockind::Payroll,
             .title = QStringLiteral("Ведомост за заплати"),
             .types = {doctype::Payroll},
             .view = rights::OpsView,
             .entry = rights::entry::Hr,
             .entryByType = true},
            {.value = DocKind::Stock,
             .code = dockind::Stock,
             .title = QStringLiteral("Складова разписка"),
             .types = {doctype::StockReceipt},
             .view = rights::OpsView,
             .entry = rights::entry::Inv,
             .entryByType = true},
        };
        // Room for a test's rows: a row it appends moves none of those read before.
        list.reserve(list.size() + 16);
        return list;
    }();
    return rows;
}

} // namespace

const QList<DocumentKind> &documentKinds()
{
    return table();
}

// The row's value must equal the present row count, or the program aborts: with the eight rows
// built above, the first added row has value 8 and the next 9. The reserve covers 16 added rows;
// beyond that the list may reallocate and pointers from `documentKind` would dangle. Call it while
// no other thread reads the table.
void addDocumentKindForTest(DocumentKind row)
{
    QList<DocumentKind> &rows = table();
    if (static_cast<qsizetype>(row.value) != rows.size())
        qFatal("A kind's row follows the table's last enumerator.");
    rows.append(std::move(row));
}

// Compares the codes exactly, case included, and returns null for an unknown one, so callers test
// the result. The pointer leads into the static table and is not the caller's to delete.
const DocumentKind *documentKind(const QString &code)
{
    for (const DocumentKind &kind : documentKinds()) {
        if (kind.code == code)
            return &kind;
    }
    return nullptr;
}

const DocumentKind *documentKind(DocKind kind)
{
    const QList<DocumentKind> &table = documentKinds();
    const qsizetype index = static_cast<qsizetype>(kind);
    // Both bounds are checked because an enum can hold a number that has no row, for instance one
    // cast from an integer; that gives null instead of a read outside the list.
    return index >= 0 && index < table.size() ? &table.at(index) : nullptr;
}

QString unplacedKind(const QString &key)
{
    return QStringLiteral("Непознат вид документ „%1“.").arg(key);
}

QString unplacedKind(DocKind)
{
    return QStringLiteral("Документът е от вид, който програмата не познава.");
}

// `fact` is a const member function of DocumentKind, called on the row found. An unknown kind
// answers false, the same as a known kind without the fact, so `!kindHas(...)` is also true for
// unknown kinds; use `documentKind` where the two must be told apart.
bool kindHas(DocKind kind, bool (DocumentKind::*fact)() const)
{
    const DocumentKind *row = documentKind(kind);
    return row && (row->*fact)();
}

bool kindHas(const QString &key, bool (DocumentKind::*fact)() const)
{
    const DocumentKind *row = documentKind(key);
    return row && (row->*fact)();
}

QString noDealSide(const QString &key)
{
    return QStringLiteral("Видът документ „%1“ не назовава страната на сделките си по ДДС.").arg(key);
}

// The codes come in table order, as QVariants ready to be bound to a statement. The list is
// gathered anew at each call, so rows added for a test are included.
QVariantList docKindKeys(bool (DocumentKind::*fact)() const)
{
    QVariantList keys;
    for (const DocumentKind &row : documentKinds()) {
        if ((row.*fact)())
            keys << row.code;
    }
    return keys;
}

// Only the number of keys enters the text; the caller binds the keys themselves. With no keys the
// condition is the constant 0, which is false for every row and has nothing to bind.
QString kindsIn(const QString &column, const QVariantList &keys)
{
    return keys.isEmpty() ? QStringLiteral("0") : marksIn(column, keys.size());
}

// Two keys and the column `kind` give "(kind = ? OR kind = ?)", to be bound in the order of
// `keys`. The brackets keep the ORs together when the caller joins the condition to others with
// AND, which binds tighter. The column name goes into the SQL as it stands.
QString kindsAmong(const QString &column, const QVariantList &keys)
{
    // Without this case the join would leave "()", which is not a valid condition.
    if (keys.isEmpty())
        return QStringLiteral("0");
    const QStringList equal(keys.size(), column + QStringLiteral(" = ?"));
    return QLatin1Char('(') + equal.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

} // namespace tuvel
