/*
 * Keeps warehouses, the stock settings of goods, their lots and the reservations on them, working
 * on the `db` and `user` that the object holds. The methods that return an OpResult run their work
 * inside transact: the user's rights come first, then the checks of the input, and a refusal
 * returns before the first write; a finished change ends with an audit entry. Stock on hand is
 * never stored here but summed from the moves, so a reservation is weighed against that sum less
 * the reservations still open. Quantities are whole thousandths of the item's unit.
 */
#include "warehousing.h"
#include "core/doctypes.h"
#include "core/stocksets.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "stock.h"
#include "support.h"
#include "warehousingparts.h"

namespace tuvel {

using namespace warehousing;

namespace {

// Any move, whatever its date: the stock on hand at this far date.
const QDate Always(2999, 1, 1);

// An empty key is refused here, unlike in validTracking: goods must have a method of valuation.
bool validValuation(const QString &key)
{
    return key == stockvaluation::Average || key == stockvaluation::Fifo || key == stockvaluation::Specific;
}

// An empty key is valid and means that the item is not tracked by lots; alerts skips the lots of
// such items.
bool validTracking(const QString &key)
{
    return key.isEmpty() || key == stocktracking::Lot || key == stocktracking::Serial;
}

} // namespace

// Adds the warehouse when its id is 0 or less, otherwise rewrites the row of that id. The result
// carries the id of the row, the new one after an insert.
OpResult Warehousing::saveWarehouse(const Warehouse &warehouse) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::NomManage);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Кодът на склада"), warehouse.code.trimmed(), textbound::Code},
            {QStringLiteral("Наименованието на склада"), warehouse.name.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const QString code = text(warehouse.code);
        const QString name = text(warehouse.name);
        // Only the code must be free of spaces; the name may have them.
        if (code.isEmpty() || code.contains(QLatin1Char(' ')) || name.isEmpty())
            return fail(QStringLiteral("Въведете код без интервали и наименование на склада."));
        // The warehouse's own row is left out, so saving it again under its present code passes. A
        // new warehouse comes with id 0 and is compared with all the rows.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM warehouses WHERE code = ? AND id <> ?)"),
                      {code, warehouse.id})
                .toBool())
            return fail(QStringLiteral("Вече има склад с код %1.").arg(code));
        // Only stopping an existing warehouse needs these checks. The sum has no limit of date, so
        // moves dated ahead count too, and its second bound value is the status that Live asks
        // for.
        if (warehouse.id > 0 && !warehouse.active) {
            const qint64 held =
                db.scalar(QStringLiteral("SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m "
                                         "WHERE m.warehouse_id = ? AND ")
                              + Live,
                          {warehouse.id, docstatus::Posted})
                    .toLongLong();
            if (held != 0)
                return fail(QStringLiteral("В склада има наличности: преместете ги, преди да го спрете."));
            // The warehouse with id 1 stays active even when it is empty.
            if (warehouse.id == 1)
                return fail(QStringLiteral("Основният склад не се спира."));
        }

        qint64 id = warehouse.id;
        // A new warehouse starts active whatever `active` says; the flag is stored only by the
        // update.
        if (id <= 0) {
            id = db.exec(QStringLiteral("INSERT INTO warehouses (code, name, object_id, active) VALUES (?, ?, ?, 1)"),
                         {code, name, idOrNull(warehouse.objectId)})
                     .lastInsertId()
                     .toLongLong();
        } else {
            db.exec(QStringLiteral("UPDATE warehouses SET code = ?, name = ?, object_id = ?, active = ? WHERE id = ?"),
                    {code, name, idOrNull(warehouse.objectId), warehouse.active ? 1 : 0, id});
        }
        writeAudit(db, user, QStringLiteral("Склад %1 %2").arg(code, name), QStringLiteral("warehouse"), id);
        return OpResult{id, {}};
    });
}

// With `activeOnly` false the bound 0 makes the first condition true for all rows, so stopped
// warehouses come too; byWarehouse needs them to name the places of older stock.
QList<Warehouse> Warehousing::warehouses(bool activeOnly) const
{
    QList<Warehouse> list;
    db.each(QStringLiteral("SELECT id, code, name, COALESCE(object_id, 0), active FROM warehouses "
                           "WHERE ? = 0 OR active = 1 ORDER BY id"),
            {activeOnly ? 1 : 0}, [&](const SqlRow &q) {
                list.append(Warehouse{q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4) != 0});
            });
    return list;
}

// Sets the group, barcode, limits, valuation and tracking of an item of goods together. All the
// fields are overwritten, so a caller that changes one must pass the present values of the rest.
OpResult Warehousing::setItemDetails(qint64 itemId, const ItemDetails &details) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Групата"), details.group.simplified(), textbound::Name},
            {QStringLiteral("Баркодът"), details.barcode.trimmed(), textbound::Code},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item || !item->isGoods())
            return fail(QStringLiteral("Изберете стока."));
        if (!validValuation(details.valuation) || !validTracking(details.tracking))
            return fail(QStringLiteral("Изберете метод на оценка и дали стоката се води по партиди."));
        // A specific cost belongs to a particular lot or serial number, so without tracking there
        // would be nothing to attach it to.
        if (details.valuation == stockvaluation::Specific && details.tracking.isEmpty())
            return fail(QStringLiteral("Конкретно определена стойност има само стока, която се води по партиди или "
                                       "серийни номера."));
        // A maximum of 0 means no upper limit, as in alerts: a minimum of 5000 with a maximum of 0
        // passes, while 5000 with 3000 is refused. Equal limits are accepted.
        if (details.minQty < 0 || details.maxQty < 0 || (details.maxQty != 0 && details.maxQty < details.minQty))
            return fail(QStringLiteral("Минималната наличност не може да е над максималната."));
        const QString barcode = text(details.barcode);
        // An empty barcode is not compared, so many items can go without one.
        if (!barcode.isEmpty()
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_items WHERE barcode = ? AND id <> ?)"),
                         {barcode, itemId})
                   .toBool())
            return fail(QStringLiteral("Друга стока вече има баркод %1.").arg(barcode));
        // Goods on hand were valued and split into lots by the present settings, so these two
        // change only when nothing is left. The far date brings in moves dated ahead as well. The
        // other details can be saved with stock on hand.
        if ((details.valuation != item->valuation || details.tracking != item->tracking)
            && stock.onHand(itemId, Always, 0, 0) != 0)
            return fail(QStringLiteral("Стоката има наличност: методът на оценка и воденето по партиди се сменят при "
                                       "нулева наличност."));

        db.exec(QStringLiteral("UPDATE stock_items SET group_name = ?, barcode = ?, min_qty_milli = ?, "
                               "max_qty_milli = ?, valuation = ?, tracking = ? WHERE id = ?"),
                {text(details.group), barcode, details.minQty, details.maxQty, details.valuation,
                 textNotNull(details.tracking), itemId});
        writeAudit(db, user,
                   QStringLiteral("Складови данни за %1: %2, %3")
                       .arg(item->name, valuationTitle(details.valuation).toLower(),
                            trackingTitle(details.tracking).toLower()),
                   QStringLiteral("stock_item"), itemId);
        return OpResult{itemId, {}};
    });
}

// Finds an item by what was scanned or typed, giving 0 when nothing matches. A barcode wins over a
// code: if the input is the barcode of item 7 and the code of item 4, the result is 7.
qint64 Warehousing::itemByCode(const QString &input) const
{
    const QString code = text(input);
    if (code.isEmpty())
        return 0;
    return db
        .scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM stock_items WHERE barcode <> '' AND barcode = ?), "
                               "(SELECT id FROM stock_items WHERE code = ?), 0)"),
                {code, code})
        .toLongLong();
}

// Returns the id of the item's lot with this number, adding the lot when there is none. It checks
// no rights and opens no transact of its own, so that is left to the caller. Use lotOf to look a
// lot up without creating it.
qint64 Warehousing::lotFor(qint64 itemId, const QString &lotNo, const QDate &expiry) const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, expiry_date FROM stock_lots WHERE item_id = ? AND lot_no = ?"),
                          {itemId, lotNo});
    if (q.next()) {
        // The id and the date are read before finish(), since the row can't be read after it;
        // finish() then closes the select before the same table is updated.
        const qint64 id = q.value(0).toLongLong();
        const bool known = !q.value(1).isNull() && !q.value(1).toString().isEmpty();
        q.finish();
        // A date only fills a gap: a lot saved without expiry takes the first valid one given, and
        // a different date given later leaves it as it is.
        if (expiry.isValid() && !known)
            db.exec(QStringLiteral("UPDATE stock_lots SET expiry_date = ? WHERE id = ?"), {isoDate(expiry), id});
        return id;
    }
    return db
        .exec(QStringLiteral("INSERT INTO stock_lots (item_id, lot_no, expiry_date) VALUES (?, ?, ?)"),
              {itemId, lotNo, dateOrNull(expiry)})
        .lastInsertId()
        .toLongLong();
}

// Lists the item's lots as they stood at the end of `date`, the soonest to expire first and those
// without expiry last. Warehouse 0 means all warehouses. The warehouse narrows only the quantity;
// the value is that of the whole lot, its moves plus its changes of value.
QList<StockLot> Warehousing::lots(qint64 itemId, const QDate &date, qint64 warehouseId, bool nonZeroOnly) const
{
    const QString day = isoDate(date);
    QList<StockLot> list;
    // The values are bound by position: Live and LiveAdj each take a status after the conditions
    // written before them. Moving a part of the query means moving its values in the list too.
    db.each(QStringLiteral("SELECT l.id, l.lot_no, COALESCE(l.expiry_date, ''), "
                           "(SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m WHERE m.item_id = l.item_id "
                           "AND m.lot_id = l.id AND m.move_date <= ? AND (? = 0 OR m.warehouse_id = ?) AND ")
                + Live
                + QStringLiteral("), (SELECT COALESCE(SUM(m.value_cents), 0) FROM stock_moves m "
                                 "WHERE m.item_id = l.item_id AND m.lot_id = l.id AND m.move_date <= ? AND ")
                + Live
                + QStringLiteral(") + (SELECT COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a "
                                 "WHERE a.item_id = l.item_id AND a.lot_id = l.id AND a.adj_date <= ? AND ")
                + LiveAdj
                + QStringLiteral(") FROM stock_lots l WHERE l.item_id = ? "
                                 "ORDER BY l.expiry_date IS NULL OR l.expiry_date = '', l.expiry_date, l.id"),
            {day, warehouseId, warehouseId, docstatus::Posted, day, docstatus::Posted, day, docstatus::Posted, itemId}, [&](const SqlRow &q) {
                StockLot lot{q.integer(0), itemId, q.text(1), fromIsoDate(q.text(2)), q.integer(3), q.integer(4)};
                // A lot with a negative quantity is kept, as only exact zero is dropped; alerts
                // filters those out itself.
                if (!nonZeroOnly || lot.quantity != 0)
                    list.append(lot);
            });
    return list;
}

// Sets goods aside in one warehouse by adding a reservation row. No stock move is written, so the
// stock on hand stays the same and only the free quantity falls.
OpResult Warehousing::reserve(qint64 itemId, qint64 warehouseId, qint64 quantity, const QString &purpose,
                              const QDate &until) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Предназначението"), purpose.simplified(), textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item || !item->isGoods() || !warehouseExists(db, warehouseId))
            return fail(QStringLiteral("Изберете стока и склад."));
        if (quantity <= 0)
            return fail(QStringLiteral("Количеството трябва да е положително."));
        // With 10000 on hand and 7000 reserved, 3000 is free: a request for 3000 passes and one
        // for 4000 is refused. The `until` date plays no part, as reserved() counts a reservation
        // until it is released.
        const qint64 free = stock.onHand(itemId, Always, warehouseId, 0) - reserved(itemId, warehouseId);
        // Goods can be issued after they were reserved, which may take the free quantity below
        // zero; the message then shows 0.
        if (free < quantity)
            return fail(QStringLiteral("Свободни са %1 %2.")
                            .arg(StockService::formatQty(std::max<qint64>(free, 0)), item->unit));

        const qint64 id = db.exec(QStringLiteral("INSERT INTO stock_reservations (item_id, warehouse_id, qty_milli, "
                                                 "for_text, until_date, created_by) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {itemId, warehouseId, quantity, text(purpose), dateOrNull(until), textNotNull(user)})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db, user,
                   QStringLiteral("Резервирани %1 %2 %3").arg(StockService::formatQty(quantity), item->unit, item->name),
                   QStringLiteral("stock_reservation"), id);
        return OpResult{id, {}};
    });
}

// Marks the reservation as released and keeps its row; from then on reserved() and reservations()
// pass over it, and its quantity is free again.
OpResult Warehousing::release(qint64 reservationId) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        db.exec(QStringLiteral("UPDATE stock_reservations SET released = 1 WHERE id = ? AND released = 0"),
                {reservationId});
        writeAudit(db, user, QStringLiteral("Освободена резервация"), QStringLiteral("stock_reservation"),
                   reservationId);
        return OpResult{reservationId, {}};
    });
}

// Sums the open reservations of the item, in all warehouses when `warehouseId` is 0, and gives 0
// when there are none. Both reserve and byWarehouse rely on it.
qint64 Warehousing::reserved(qint64 itemId, qint64 warehouseId) const
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(qty_milli), 0) FROM stock_reservations WHERE item_id = ? "
                               "AND released = 0 AND (? = 0 OR warehouse_id = ?)"),
                {itemId, warehouseId, warehouseId})
        .toLongLong();
}

// Lists the open reservations in the order they were made, including those past their `until`
// date. A reservation whose warehouse has no row still appears, with an empty name.
QList<StockReservation> Warehousing::reservations() const
{
    QList<StockReservation> list;
    db.each(QStringLiteral("SELECT r.id, r.item_id, i.name, i.unit, r.warehouse_id, COALESCE(w.name, ''), r.qty_milli, "
                           "r.for_text, COALESCE(r.until_date, '') FROM stock_reservations r "
                           "JOIN stock_items i ON i.id = r.item_id LEFT JOIN warehouses w ON w.id = r.warehouse_id "
                           "WHERE r.released = 0 ORDER BY r.id"),
            {}, [&](const SqlRow &q) {
                list.append(StockReservation{q.integer(0), q.integer(1), q.text(2), q.text(3), q.integer(4), q.text(5),
                                             q.integer(6), q.text(7), fromIsoDate(q.text(8))});
            });
    return list;
}

QString Warehousing::valuationTitle(const QString &key)
{
    return stockvaluation::title(key);
}

QString Warehousing::trackingTitle(const QString &key)
{
    return stocktracking::title(key);
}

// Names both moves and changes of value, since card passes the kinds of both. Only the sign of
// `quantity` matters, and only for returns and kinds not listed: a return with -1 went to the
// supplier, one with 1 came from a customer, and zero goes with the negative side. For a reversal
// card passes the side of the move, not the sign of its own red quantity.
QString Warehousing::moveTitle(const QString &kind, qint64 quantity)
{
    if (kind == stockmove::TransferIn || kind == stockmove::TransferOut)
        return QStringLiteral("Преместване");
    if (kind == stockmove::Scrap)
        return QStringLiteral("Брак");
    if (kind == stockmove::Return)
        return quantity <= 0 ? QStringLiteral("Върнато на доставчик") : QStringLiteral("Върнато от клиент");
    if (kind == stockmove::Surplus)
        return QStringLiteral("Излишък");
    if (kind == stockmove::Shortage)
        return QStringLiteral("Липса");
    if (kind == stockmove::Issue)
        return QStringLiteral("Изписване");
    if (kind == stockmove::Receipt)
        return QStringLiteral("Приемане");
    if (kind == stockadjust::Landed)
        return QStringLiteral("Разходи по доставката");
    if (kind == stockadjust::Impairment)
        return QStringLiteral("Обезценка");
    return quantity <= 0 ? QStringLiteral("Изписване") : QStringLiteral("Приемане");
}


// Looks a lot up without writing, unlike lotFor, and gives 0 when the item has no lot of this
// number. The same number under another item is a different lot.
qint64 Warehousing::lotOf(qint64 itemId, const QString &lotNo) const
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM stock_lots WHERE item_id = ? AND lot_no = ?), 0)"),
                {itemId, lotNo})
        .toLongLong();
}

} // namespace tuvel
