// What the work-in-progress account of a production order holds beside the order's own documents.

#include "production.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/statementcache.h"
#include "core/stocksets.h"

namespace tuvel {

// Finds the posted documents that moved value through the order's work-in-progress account without
// belonging to any order, from the order's date to the given one, both included. An empty list
// means either no such costs or a refusal, so the caller has to look at `refusal` to tell them
// apart.
QList<AccountCost> accountCosts(const Database &db, const ProductionOrder &order, const QDate &date, QString *refusal)
{
    refusal->clear();
    // A document any order's entries name is the order's own (an issue, a cost charged, a close, a change of value
    // shared out), or was taken by an earlier close.
    QList<AccountCost> costs;
    // Debits less credits for each document: 500 debited and 200 credited give 300, a credit alone
    // gives a negative cost, and a document that evens out is dropped.
    db.each(QStringLiteral("SELECT d.id, d.doc_date, SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 END) "
                           "- SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END) AS net FROM entries e "
                           "JOIN documents d ON d.id = e.document_id WHERE d.status = ?2 AND (e.debit_code = ?1 OR "
                           "e.credit_code = ?1) AND d.doc_date BETWEEN ?3 AND ?4 AND NOT EXISTS (SELECT 1 FROM "
                           "production_entries p WHERE p.document_id = d.id) GROUP BY d.id, d.doc_date "
                           "HAVING net <> 0 ORDER BY d.doc_date, d.id"),
            {order.wipAccount, docstatus::Posted, isoDate(order.orderDate), isoDate(date)},
            [&](const SqlRow &q) { costs.append({q.integer(0), fromIsoDate(q.text(1)), q.integer(2)}); });
    // One cost that could belong to another order refuses the whole list.
    for (const AccountCost &cost : std::as_const(costs)) {
        // Only an order still open on the same account and dated no later than the cost competes
        // for it; the earliest one is named in the refusal.
        const QString other = db.scalar(QStringLiteral("SELECT order_no FROM production_orders WHERE wip_account = ? "
                                                       "AND status = ? AND id <> ? AND order_date <= ? "
                                                       "ORDER BY order_date, id LIMIT 1"),
                                        {order.wipAccount, prodstatus::Open, order.id, isoDate(cost.date)})
                                  .toString();
        if (other.isEmpty())
            continue;
        *refusal = QStringLiteral("%1 от %2 отнася %3 EUR по сметка %4, по която е и неприключената производствена "
                                  "поръчка %5: не е ясно на коя поръчка е разходът. Сторнирайте документа и начислете "
                                  "сумата като разход по поръчката, за която е.")
                       .arg(DocumentRepository(db).reference(cost.documentId), dateText(cost.date),
                            Money{cost.cents}.toString(), order.wipAccount, other);
        return {};
    }
    return costs;
}

} // namespace tuvel
