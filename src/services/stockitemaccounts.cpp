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

bool StockService::standsOn(qint64 itemId, const QString &account) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves m LEFT JOIN documents d ON d.id = "
                                    "m.document_id WHERE m.item_id = ?1 AND (m.document_id IS NULL OR d.status = ?2)) "
                                    "OR EXISTS (SELECT 1 FROM stock_adjustments a LEFT JOIN documents d ON d.id = "
                                    "a.document_id WHERE a.item_id = ?1 AND (a.document_id IS NULL OR d.status = ?2)) "
                                    "OR EXISTS (SELECT 1 FROM entries e JOIN documents d ON d.id = e.document_id WHERE "
                                    "e.item_id = ?1 AND d.status = ?2 AND ?3 IN (e.debit_code, e.credit_code))"),
                     {itemId, docstatus::Posted, account})
        .toBool();
}

QString StockService::cardAccountRefusal(const StockItem &item) const
{
    if (const QString wip = workInProgressRefusal(item.accountCode); !wip.isEmpty())
        return wip;
    if (item.id <= 0)
        return {};
    // A service's account is a placeholder, but what its goods posted on a stock account before it was made one
    // stays there.
    const QString stored =
        db.scalar(QStringLiteral("SELECT account_code FROM stock_items WHERE id = ?"), {item.id}).toString();
    if (stored == item.accountCode || !stored.startsWith(QLatin1Char('3')))
        return {};
    // The ledger keeps the value of the card's goods on the account their documents posted: a card moved away from
    // it would read them on the new account while the old one still holds them.
    if (!standsOn(item.id, stored))
        return {};
    // A card an older build moved off the account its documents posted goes back to it: every posted movement of it
    // on a stock account stands on the new one, none on the stored one, and every stock move of it has its entry there.
    const bool movesBack =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entries e JOIN documents d ON d.id = e.document_id "
                                 "WHERE e.item_id = ?1 AND d.status = ?2 AND ?3 IN (e.debit_code, e.credit_code)) "
                                 "AND NOT EXISTS (SELECT 1 FROM entries e JOIN documents d ON d.id = e.document_id "
                                 "WHERE e.item_id = ?1 AND d.status = ?2 AND (?4 IN (e.debit_code, e.credit_code) "
                                 "OR (e.debit_code LIKE '3%' AND e.debit_code <> ?3) "
                                 "OR (e.credit_code LIKE '3%' AND e.credit_code <> ?3))) "
                                 "AND NOT EXISTS (SELECT 1 FROM stock_moves m WHERE m.item_id = ?1 AND NOT EXISTS "
                                 "(SELECT 1 FROM entries e WHERE e.document_id = m.document_id AND e.item_id = ?1 AND "
                                 "?3 IN (e.debit_code, e.credit_code))) "
                                 "AND NOT EXISTS (SELECT 1 FROM stock_adjustments WHERE item_id = ?1 AND document_id "
                                 "IS NULL)"),
                  {item.id, docstatus::Posted, item.accountCode, stored})
            .toBool();
    if (movesBack)
        return {};
    return QStringLiteral("„%1“ има наличност или осчетоводени движения по сметка %2 и сметката ѝ не се сменя на %3: "
                          "стойността им остава по сметка %2. Прехвърлете стойността с мемориален ордер или изпишете "
                          "първо стоката и я заведете като нова стока по сметка %3.")
        .arg(item.name.trimmed(), stored, item.accountCode);
}

QString StockService::keptAsGoodsRefusal(qint64 itemId, const QString &name) const
{
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE item_id = ?)"), {itemId}).toBool())
        return QStringLiteral("„%1“ има движения в склада и остава стока.").arg(name);
    // Goods posted on the card's account and not yet taken in would wait there for a card no longer kept in stock.
    QSqlQuery q = db.exec(QStringLiteral("SELECT account_code, kind FROM stock_items WHERE id = ?"), {itemId});
    if (!q.next() || q.value(1).toString() != itemkind::Goods)
        return {};
    const QString account = q.value(0).toString();
    q.finish();
    if (!standsOn(itemId, account))
        return {};
    return QStringLiteral("„%1“ има осчетоводени движения по сметка %2 и остава стока.").arg(name, account);
}

} // namespace tuvel
