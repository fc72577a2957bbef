// A stock count weighed what it found against the book quantity of its day: a sale dated before it and entered after
// it changes that quantity, and with it what the count's shortage or surplus should have been.

#include "stock.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"

namespace tuvel {

QString StockService::laterCountRefusal(const StockItem &item, qint64 warehouse, qint64 quantity,
                                        const QDate &date) const
{
    qint64 count = 0;
    QString day;
    bool shortage = false;
    db.each(QStringLiteral("SELECT m.document_id, m.move_date, m.kind = ? FROM stock_moves m JOIN documents d ON "
                           "d.id = m.document_id WHERE m.item_id = ? AND m.warehouse_id = ? AND m.kind IN (?, ?) AND "
                           "m.move_date > ? AND d.status = ? AND d.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY m.move_date, m.id LIMIT 1"),
            {stockmove::Shortage, item.id, warehouse, stockmove::Shortage, stockmove::Surplus, isoDate(date),
             docstatus::Posted},
            [&](const SqlRow &q) {
                count = q.integer(0);
                day = dateText(fromIsoDate(q.text(1)));
                shortage = q.integer(2) != 0;
            });
    if (count == 0)
        return {};
    const QString reference = DocumentRepository(db).reference(count);
    return QStringLiteral("Продажбата на %1 %2 „%3“ към %4 променя книжната наличност, с която е сравнено "
                          "преброеното при инвентаризацията към %5 (%6): %7 вече не отговаря на преброеното. "
                          "Датирайте продажбата след %5 или сторнирайте първо %6 и въведете преброеното отново.")
        .arg(formatQty(quantity), item.unit, item.name, dateText(date), day, reference,
             shortage ? QStringLiteral("липсата") : QStringLiteral("излишъкът"));
}

} // namespace tuvel
