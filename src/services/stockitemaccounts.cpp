// The account an item card keeps its goods on, against the accounts the production orders keep work in progress on.

#include "stock.h"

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

} // namespace tuvel
