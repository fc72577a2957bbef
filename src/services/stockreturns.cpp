#include "stocklayers.h"

#include "core/doctypes.h"
#include "core/money.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "stock.h"

#include <algorithm>

// The goods of a delivery given back to the supplier, which a credit note to it takes first.

namespace tuvel {

const QString ReturnedLineNote = QStringLiteral("За върнатото на доставчика: ");

QList<ReturnedGoods> returnedGoods(const Database &db, qint64 invoiceId)
{
    const StockService stock{db, QString()};
    QList<ReturnedGoods> goods;
    QList<std::pair<qint64, qint64>> receipts; // move, item
    db.each(QStringLiteral("SELECT id, item_id FROM stock_moves WHERE document_id = ? AND qty_milli > 0 ORDER BY id"),
            {invoiceId}, [&](const SqlRow &q) { receipts.append({q.integer(0), q.integer(1)}); });
    for (const auto &[moveId, itemId] : std::as_const(receipts)) {
        const std::optional<StockItem> item = stock.item(itemId);
        qint64 value = 0;
        qint64 received = 0;
        db.each(QStringLiteral("SELECT value_cents, qty_milli FROM stock_moves WHERE id = ?"), {moveId},
                [&](const SqlRow &q) {
                    value = q.integer(0);
                    received = q.integer(1);
                });
        if (!item || value <= 0 || received <= 0)
            continue;
        // The receipt's whole value shared as a change of it would be: each issue's part is what it took at the price.
        QString why;
        for (const SoldShare &share : soldShares(db, *item, moveId, value, &why)) {
            qint64 returnId = 0;
            db.each(QStringLiteral("SELECT document_id FROM stock_moves WHERE id = ? AND kind = ? AND qty_milli < 0 "
                                   "AND document_id IS NOT NULL"),
                    {share.issueMoveId, stockmove::Return}, [&](const SqlRow &q) { returnId = q.integer(0); });
            if (returnId == 0 || share.cents <= 0)
                continue;
            const qint64 left = std::max<qint64>(std::min(share.cents, valueOut(db, returnId, item->id)), 0);
            goods << ReturnedGoods{moveId, item->id, returnId, mulDivRound(received, share.cents, value), left, share};
        }
    }
    // What the lines of the credit notes standing took for the returns of an item to an account, the earliest
    // returns first.
    QHash<QString, qint64> taken;
    for (ReturnedGoods &g : goods) {
        const QString key = QStringLiteral("%1|%2").arg(g.itemId).arg(g.share.account);
        if (!taken.contains(key)) {
            taken.insert(key,
                         db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents "
                                                  "ELSE -e.amount_cents END), 0) FROM entries e JOIN documents n ON "
                                                  "n.id = e.document_id WHERE n.related_doc_id = ?2 AND n.status = ?3 "
                                                  "AND n.storno_of IS NULL AND e.item_id = ?4 AND (e.credit_code = ?1 "
                                                  "OR e.debit_code = ?1) AND substr(e.note, 1, length(?5)) = ?5 AND ")
                                       + reversal::notReversed(QStringLiteral("n.id")),
                                   {g.share.account, invoiceId, docstatus::Posted, g.itemId, ReturnedLineNote})
                             .toLongLong());
        }
        qint64 &rest = taken[key];
        const qint64 part = std::clamp<qint64>(rest, 0, g.open);
        g.open -= part;
        rest -= part;
    }
    return goods;
}

} // namespace tuvel
