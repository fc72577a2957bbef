// The purchases the stock forms offer: the documents goods can be received against or costs spread onto.

#include "stock.h"

#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"

#include <QMap>

#include <algorithm>

namespace tuvel {

// Offers the 200 newest posted invoices and reverse charge documents that are not stornos
// themselves, the higher id first within one date. Just the id and the label are filled, unlike in
// purchasesOfGoods. A document without a partner stays in the list, its label ending after the
// separator.
QList<StockService::Purchase> StockService::latestPurchaseInvoices() const
{
    QList<Purchase> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.type_code || ' ' || d.number || ' · ' || COALESCE(p.name, '') "
                                         "FROM documents d LEFT JOIN partners p ON p.id = d.partner_id "
                                         "WHERE d.status = ? AND d.type_code IN (?, ?) AND d.storno_of IS NULL "
                                         "ORDER BY d.doc_date DESC, d.id DESC LIMIT 200"),
                          {docstatus::Posted, doctype::PurchaseInvoice, doctype::ReverseCharge});
    while (q.next()) {
        Purchase p;
        p.id = q.value(0).toLongLong();
        p.label = q.value(1).toString();
        result.append(p);
    }
    return result;
}

// Finds purchases by what they booked, not by their type: at least one entry must debit an account
// some stock item is kept on. There is no limit on the count, so an old purchase can still be
// chosen.
QList<StockService::Purchase> StockService::purchasesOfGoods() const
{
    QList<Purchase> result;
    // The kinds come from the document kind table, so a kind marked there as a purchase is taken
    // in here without a change to the query.
    const QVariantList purchases = docKindKeys(&DocumentKind::isPurchase);
    // EXISTS lists a purchase once however many of its entries debit stock accounts. The bound
    // values follow the order of the placeholders: the status first, then the kinds.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, "
                                         "COALESCE(p.name, d.partner_label, ''), COALESCE(d.basis, '') FROM documents d "
                                         "LEFT JOIN partners p ON p.id = d.partner_id WHERE d.status = ? "
                                         "AND %1 AND d.storno_of IS NULL AND %2 "
                                         "AND EXISTS (SELECT 1 FROM entries e WHERE e.document_id = d.id "
                                         "AND e.debit_code IN (SELECT account_code FROM stock_items)) "
                                         "ORDER BY d.doc_date DESC, d.id DESC")
                              .arg(kindsIn(QStringLiteral("d.kind"), purchases),
                                   reversal::notReversed(QStringLiteral("d.id"))),
                          QVariantList{docstatus::Posted} + purchases);
    while (q.next()) {
        Purchase p;
        p.id = q.value(0).toLongLong();
        p.typeCode = q.value(1).toString();
        p.number = q.value(2).toString();
        p.date = fromIsoDate(q.value(3).toString());
        p.partner = q.value(4).toString();
        p.basis = q.value(5).toString();
        result.append(p);
    }
    return result;
}

// Starts from what the document's entries leave on the account, then takes off the goods received
// against it and the costs spread from it. With 100000 cents held on one account alone, 60000
// received there and 15000 spread onto goods kept elsewhere, 25000 stays open.
qint64 StockService::unassignedOn(qint64 documentId, const QString &account) const
{
    // Net balance by stock account, debits less credits. Accounts that come to zero are left out,
    // which the test for a single held account below relies on.
    QMap<QString, qint64> held;
    db.each(QStringLiteral("SELECT code, SUM(cents) FROM (SELECT debit_code AS code, amount_cents AS cents FROM entries "
                           "WHERE document_id = ?1 UNION ALL SELECT credit_code, -amount_cents FROM entries WHERE "
                           "document_id = ?1) WHERE %1 GROUP BY code HAVING SUM(cents) <> 0")
                .arg(stockAccount(QStringLiteral("code"))),
            {documentId}, [&](const SqlRow &q) { held.insert(q.text(0), q.integer(1)); });
    // Moves with a positive quantity alone count as taken in, under the account their item is kept
    // on now.
    qint64 open = held.value(account)
                  - db.scalar(QStringLiteral("SELECT COALESCE(SUM(m.value_cents), 0) FROM stock_moves m JOIN stock_items "
                                             "i ON i.id = m.item_id WHERE m.document_id = ? AND m.qty_milli > 0 AND "
                                             "i.account_code = ?"),
                              {documentId, account})
                        .toLongLong();
    // A cost spread onto goods kept on an account the document holds nothing on came from the one it holds.
    db.each(QStringLiteral("SELECT i.account_code, SUM(a.value_cents) FROM stock_adjustments a JOIN stock_items i ON "
                           "i.id = a.item_id WHERE a.document_id = ? AND a.kind = ? GROUP BY 1"),
            {documentId, stockadjust::Landed}, [&](const SqlRow &q) {
                // The sole held account is charged when the goods' own account holds nothing. With
                // several held, or none, the source cannot be told, and the share counts under the
                // goods' own account.
                const QString code = q.text(0);
                const QString from = held.contains(code) || held.size() != 1 ? code : held.firstKey();
                if (from == account)
                    open -= q.integer(1);
            });
    // Never more than the document holds untaken in all: its own cost spread on its goods took its part.
    return std::min(open, unassigned(documentId));
}

// Builds the text alone; the caller decides whether the accounts differ.
QString StockService::keptOnRefusal(const QString &name, const QString &account)
{
    return QStringLiteral("стоката „%1“ се води по сметка %2; осчетоводете реда по нея.").arg(name, account);
}

// One incoming move is enough, even for part of the goods; a change of value without a move does
// not count.
bool StockService::receivedAgainst(qint64 documentId) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE document_id = ? AND qty_milli > 0)"),
                     {documentId})
        .toBool();
}

// Compares the document's lines with its own moves, item by item. Lines hold millionths and moves
// thousandths, so 10000000 on the lines with 4000 received leaves 6000. An item received in full
// drops out even if some value remains, and the order is that of each item's first line.
QList<StockService::Awaiting> StockService::awaitingReceipt(qint64 documentId) const
{
    QList<Awaiting> result;
    // Used twice, for quantity and for value. Moves of either sign are summed, so goods taken out
    // again by the same document count as awaited once more.
    const QString received = QStringLiteral("(SELECT COALESCE(SUM(m.%1), 0) FROM stock_moves m WHERE "
                                            "m.document_id = ?1 AND m.item_id = l.item_id)");
    // A line booked to another account than its item's is never taken in against the document.
    db.each(QStringLiteral("SELECT l.item_id, SUM(l.quantity_micros) / 1000 - %1 AS quantity, SUM(l.base_cents) - %2 "
                           "FROM document_lines l JOIN stock_items i ON i.id = l.item_id WHERE l.document_id = ?1 AND "
                           "i.kind <> ?2 AND l.account_code = i.account_code GROUP BY l.item_id "
                           "HAVING quantity > 0 ORDER BY MIN(l.line_no)")
                .arg(received.arg(QStringLiteral("qty_milli")), received.arg(QStringLiteral("value_cents"))),
            {documentId, itemkind::Service},
            [&](const SqlRow &q) { result.append(Awaiting{q.integer(0), q.integer(1), q.integer(2)}); });
    return result;
}

// Asks how items are set up, not what is in stock: an account counts even when nothing is on hand.
bool StockService::keepsItems(const QString &account) const
{
    // A service's account is a placeholder: no goods are kept on it.
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_items WHERE account_code = ? AND kind <> ?)"),
                     {account, itemkind::Service})
        .toBool();
}

} // namespace tuvel
