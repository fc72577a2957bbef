// The account an item card keeps its goods on, against the accounts the production orders keep work in progress on.

#include "stock.h"

#include "core/doctypes.h"
#include "core/stocksets.h"

namespace tuvel {

QString StockService::workInProgressRefusal(const QString &account) const
{
    // The statements read an order's account as work in progress, closed or not. Goods kept there before an older
    // order took it (an older file) stay as they are, and more cards may join them.
    const QString orderNo =
        db.scalar(QStringLiteral("SELECT o.order_no FROM production_orders o WHERE o.wip_account = ?1 AND NOT EXISTS "
                                 "(SELECT 1 FROM stock_items i WHERE i.account_code = ?1 AND i.kind <> ?2) "
                                 "ORDER BY o.order_date, o.id LIMIT 1"),
                  {account, itemkind::Service})
            .toString();
    if (orderNo.isEmpty())
        return {};
    return QStringLiteral("Сметка %1 е сметката за незавършено производство на производствена поръчка %2: стоки не се "
                          "водят по нея. Изберете друга сметка на стоката.")
        .arg(account, orderNo);
}

QString StockService::cardAccountRefusal(const StockItem &item) const
{
    if (const QString wip = workInProgressRefusal(item.accountCode); !wip.isEmpty())
        return wip;
    if (item.id <= 0)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT account_code, kind FROM stock_items WHERE id = ?"), {item.id});
    if (!q.next() || q.value(1).toString() != itemkind::Goods || q.value(0).toString() == item.accountCode)
        return {};
    const QString stored = q.value(0).toString();
    q.finish();
    // The ledger keeps the value of the card's goods on the account their documents posted: a card moved away from
    // it would read them on the new account while the old one still holds them.
    const bool stands =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves m LEFT JOIN documents d ON d.id = "
                                 "m.document_id WHERE m.item_id = ?1 AND (m.document_id IS NULL OR d.status = ?2)) "
                                 "OR EXISTS (SELECT 1 FROM stock_adjustments a LEFT JOIN documents d ON d.id = "
                                 "a.document_id WHERE a.item_id = ?1 AND (a.document_id IS NULL OR d.status = ?2)) "
                                 "OR EXISTS (SELECT 1 FROM entries e JOIN documents d ON d.id = e.document_id WHERE "
                                 "e.item_id = ?1 AND d.status = ?2 AND ?3 IN (e.debit_code, e.credit_code))"),
                  {item.id, docstatus::Posted, stored})
            .toBool();
    if (!stands)
        return {};
    return QStringLiteral("„%1“ има наличност или осчетоводени движения по сметка %2 и сметката ѝ не се сменя на %3: "
                          "стойността им остава по сметка %2. Прехвърлете стойността с мемориален ордер или изпишете "
                          "първо стоката и я заведете като нова стока по сметка %3.")
        .arg(item.name.trimmed(), stored, item.accountCode);
}

} // namespace tuvel
