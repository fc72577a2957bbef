// The purchases the stock forms offer: the documents goods can be received against or costs spread onto.

#include "stock.h"

#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"

namespace tuvel {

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

QList<StockService::Purchase> StockService::purchasesOfGoods() const
{
    QList<Purchase> result;
    const QVariantList purchases = docKindKeys(&DocumentKind::isPurchase);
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

bool StockService::receivedAgainst(qint64 documentId) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE document_id = ? AND qty_milli > 0)"),
                     {documentId})
        .toBool();
}

} // namespace tuvel
