// The account an item card keeps its goods on, against the accounts the production orders keep work in progress on.

#include "stock.h"

#include "core/stocksets.h"

namespace tuvel {

QString StockService::workInProgressRefusal(qint64 itemId, const QString &account) const
{
    // Only a card moved onto the account: goods kept there before an older order took it stay as they are.
    const QString orderNo =
        db.scalar(QStringLiteral("SELECT o.order_no FROM production_orders o WHERE o.wip_account = ?1 AND o.status = ?2 "
                                 "AND NOT EXISTS (SELECT 1 FROM stock_items i WHERE i.id = ?3 AND i.account_code = ?1 "
                                 "AND i.kind <> ?4) ORDER BY o.order_date, o.id LIMIT 1"),
                  {account, prodstatus::Open, itemId, itemkind::Service})
            .toString();
    if (orderNo.isEmpty())
        return {};
    return QStringLiteral("Сметка %1 е сметката за незавършено производство на производствена поръчка %2, която не е "
                          "приключена: стоки не се водят по нея, докато поръчката е отворена. Изберете друга сметка "
                          "на стоката.")
        .arg(account, orderNo);
}

} // namespace tuvel
