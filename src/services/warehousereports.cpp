#include "warehousing.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/stocksets.h"

#include "core/document.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "stock.h"
#include "warehousingparts.h"

#include <QHash>

#include <algorithm>

namespace tuvel {

using namespace warehousing;

namespace {

// The invoice the document `id` corrects as a note of lines, or as the storno of one (a scalar subquery); NULL for
// any other.
QString noteInvoice(const QString &id)
{
    return QStringLiteral("(SELECT n.related_doc_id FROM documents n WHERE n.id = COALESCE(")
        + reversal::takenBack(id) + QStringLiteral(", %1) AND n.storno_of IS NULL)").arg(id);
}

// The side of the moves of the invoice `invoice` of the item `item` as a number of its sign, positive for a receipt;
// NULL when it moved none.
QString invoiceSide(const QString &invoice, const QString &item)
{
    return QStringLiteral("(SELECT SUM(i.qty_milli) FROM stock_moves i WHERE i.document_id = %1 AND i.item_id = %2)")
        .arg(invoice, item);
}

// The side of a move (alias m) as a number of its sign, positive for a receipt: a reversal's moves are red ones on
// the side of the moves of the document it takes back, and the moves of a note of lines, or of its storno, stand on
// the side of the moves of the invoice it corrects.
const QString Side = QStringLiteral("COALESCE(")
    + invoiceSide(noteInvoice(QStringLiteral("m.document_id")), QStringLiteral("m.item_id"))
    + QStringLiteral(", CASE WHEN ") + reversal::takenBack(QStringLiteral("m.document_id"))
    + QStringLiteral(" IS NULL THEN m.qty_milli ELSE -m.qty_milli END)");

// The side of a change of value (alias a) that a note, or its storno, makes on the goods of the invoice it corrects:
// that of the invoice's moves, as for the note's own moves; NULL for another change.
const QString NoteValueSide = QStringLiteral("(SELECT ")
    + invoiceSide(QStringLiteral("r.document_id"), QStringLiteral("a.item_id"))
    + QStringLiteral(" FROM stock_moves r WHERE r.id = a.move_id AND r.document_id = ")
    + noteInvoice(QStringLiteral("a.document_id")) + QLatin1Char(')');

// The side of a change of value (alias a) as a number of its sign, positive for a receipt: a note's by its invoice's
// goods, a reversal's a red one on the side of the change it takes back; NULL for any other change.
const QString ValueSide = QStringLiteral("COALESCE(") + NoteValueSide + QStringLiteral(", CASE WHEN ")
    + reversal::takenBack(QStringLiteral("a.document_id")) + QStringLiteral(" IS NOT NULL THEN -a.value_cents END)");

// A move (alias m) that moved goods: of no document, or of one that stands as it is, neither reversed nor a reversal
// nor the storno of one.
const QString Moved = QStringLiteral("(m.document_id IS NULL OR EXISTS (SELECT 1 FROM documents o WHERE o.id = "
                                     "m.document_id AND o.storno_of IS NULL AND ")
    + reversal::notReversed(QStringLiteral("o.id")) + QStringLiteral("))");

} // namespace

QList<StockPlace> Warehousing::byWarehouse(const QDate &date) const
{
    QHash<qint64, StockItem> items;
    for (const StockItem &item : StockService{db, user}.items(itemkind::Goods))
        items.insert(item.id, item);
    QHash<qint64, Warehouse> places;
    for (const Warehouse &w : warehouses(false))
        places.insert(w.id, w);
    QList<StockPlace> list;
    db.each(QStringLiteral("SELECT m.item_id, m.warehouse_id, SUM(m.qty_milli) AS q FROM stock_moves m "
                           "JOIN stock_items i ON i.id = m.item_id WHERE m.move_date <= ? AND ")
                + Live
                + QStringLiteral(" GROUP BY m.item_id, m.warehouse_id HAVING q <> 0 ORDER BY m.warehouse_id, i.name"),
            {isoDate(date), docstatus::Posted}, [&](const SqlRow &q) {
                StockPlace place;
                place.item = items.value(q.integer(0));
                place.warehouse = places.value(q.integer(1), Warehouse{0, QStringLiteral(""), QStringLiteral(""), 0, true});
                place.quantity = q.integer(2);
                list.append(place);
            });
    for (StockPlace &place : list)
        place.reserved = reserved(place.item.id, place.warehouse.id);
    return list;
}

QList<StockCardRow> Warehousing::card(qint64 itemId, const QDate &from, const QDate &to) const
{
    const StockService stock{db, user};
    StockCardRow opening;
    opening.date = from.addDays(-1);
    opening.text = QStringLiteral("Наличност в началото");
    opening.kind = QStringLiteral("opening");
    opening.quantityOnHand = stock.onHand(itemId, opening.date, 0, 0);
    opening.valueOnHand = stock.bookValue(itemId, opening.date, 0);
    QList<StockCardRow> rows{opening};
    qint64 quantity = opening.quantityOnHand;
    qint64 value = opening.valueOnHand;
    db.each(QStringLiteral("SELECT x.day, COALESCE(x.doc, 0), x.kind, COALESCE(w.name, ''), COALESCE(l.lot_no, ''), "
                           "x.qty, x.value, COALESCE(d.type_code || ' ' || d.number, ''), x.side FROM ("
                           "SELECT m.move_date AS day, m.id AS ord, 0 AS tie, m.document_id AS doc, m.kind AS kind, "
                           "m.warehouse_id AS wh, m.lot_id AS lot, m.qty_milli AS qty, m.value_cents AS value, ")
                + Side
                + QStringLiteral(" AS side FROM stock_moves m WHERE m.item_id = ? AND m.move_date BETWEEN ? AND ? AND ")
                + Live
                // A change of value comes after the moves written before it, or after every move of its day.
                + QStringLiteral(" UNION ALL SELECT a.adj_date, CASE WHEN a.move_id IS NULL AND a.moves_before IS NOT "
                                 "NULL THEN a.moves_before ELSE 9000000000000000000 END, a.id, a.document_id, a.kind, "
                                 "NULL, a.lot_id, 0, a.value_cents, COALESCE(")
                + ValueSide
                + QStringLiteral(", a.value_cents) FROM stock_adjustments a WHERE a.item_id = ? "
                                 "AND a.adj_date BETWEEN ? AND ? AND ")
                + LiveAdj
                + QStringLiteral(") x LEFT JOIN documents d ON d.id = x.doc LEFT JOIN warehouses w ON w.id = x.wh "
                                 "LEFT JOIN stock_lots l ON l.id = x.lot ORDER BY x.day, x.ord, x.tie"),
            {itemId, isoDate(from), isoDate(to), docstatus::Posted, itemId, isoDate(from), isoDate(to), docstatus::Posted},
            [&](const SqlRow &q) {
                StockCardRow row;
                row.date = fromIsoDate(q.text(0));
                row.documentId = q.integer(1);
                row.kind = q.text(2);
                row.warehouse = q.text(3);
                row.lot = q.text(4);
                row.quantity = q.integer(5);
                row.value = q.integer(6);
                row.issue = q.integer(8) < 0;
                const QString reference = q.text(7).simplified();
                // A move is named by its side: a reversal's by what it takes back, a note's by its invoice's.
                const QString title = moveTitle(row.kind, row.quantity == 0 ? 0 : row.issue ? -1 : 1);
                row.text = reference.isEmpty() ? title : reference + QStringLiteral(" · ") + title;
                quantity += row.quantity;
                value += row.value;
                row.quantityOnHand = quantity;
                row.valueOnHand = value;
                rows.append(row);
            });
    return rows;
}

QList<StockSignal> Warehousing::alerts(const QDate &date, qint32 days) const
{
    const StockService stock{db, user};
    QList<StockSignal> list;
    for (const StockBalance &balance : stock.balances(date)) {
        const std::optional<StockItem> item = stock.item(balance.item.id);
        if (!item || !item->active)
            continue;
        if (item->minQtyMilli > 0 && balance.quantity < item->minQtyMilli)
            list.append({*item, QStringLiteral("low"), balance.quantity,
                         QStringLiteral("минимум %1 %2").arg(StockService::formatQty(item->minQtyMilli), item->unit)});
        if (item->maxQtyMilli > 0 && balance.quantity > item->maxQtyMilli)
            list.append({*item, QStringLiteral("high"), balance.quantity,
                         QStringLiteral("максимум %1 %2").arg(StockService::formatQty(item->maxQtyMilli), item->unit)});
        if (item->tracking.isEmpty())
            continue;
        for (const StockLot &lot : lots(item->id, date, 0, true)) {
            if (!lot.expiry.isValid() || lot.quantity <= 0)
                continue;
            QString kind;
            if (lot.expiry < date)
                kind = QStringLiteral("expired");
            else if (date.daysTo(lot.expiry) <= days)
                kind = QStringLiteral("expiring");
            else
                continue;
            list.append({*item, kind, lot.quantity,
                         QStringLiteral("партида %1, срок %2")
                             .arg(lot.lotNo, dateText(lot.expiry))});
        }
    }
    return list;
}

QList<SlowItem> Warehousing::slowMoving(const QDate &date, qint32 days) const
{
    QList<SlowItem> list;
    for (const StockBalance &balance : StockService{db, user}.balances(date)) {
        if (balance.quantity <= 0)
            continue;
        // An issue counts while its document stands on the day and, with the notes of lines to its invoice standing
        // then, still leaves goods of the item out: goods all given back make no issue, as a whole note's do not.
        const QDate lastIssue = fromIsoDate(
            db.scalar(QStringLiteral("SELECT MAX(m.move_date) FROM stock_moves m WHERE m.item_id = ?1 AND "
                                     "m.qty_milli < 0 AND m.move_date <= ?2 AND ")
                          + stockmove::notTransfer(QStringLiteral("m"))
                          + QStringLiteral(" AND (m.document_id IS NULL OR EXISTS (SELECT 1 FROM documents o WHERE "
                                           "o.id = m.document_id AND o.status = ?3 AND o.storno_of IS NULL AND ")
                          + reversal::notReversedBy(QStringLiteral("o.id"), QStringLiteral("?2"))
                          + QStringLiteral(" AND (SELECT SUM(g.qty_milli) FROM stock_moves g JOIN documents n ON n.id = "
                                           "g.document_id WHERE g.item_id = m.item_id AND g.move_date <= ?2 AND "
                                           "n.status = ?3 AND n.storno_of IS NULL AND ")
                          + reversal::notReversedBy(QStringLiteral("n.id"), QStringLiteral("?2"))
                          + QStringLiteral(" AND (n.id = %1 OR (n.related_doc_id = %1 AND n.type_code IN ('%2', "
                                           "'%3')))) < 0))")
                                .arg(QStringLiteral("CASE WHEN o.type_code IN ('%1', '%2') THEN "
                                                    "COALESCE(o.related_doc_id, o.id) ELSE o.id END")
                                         .arg(doctype::CreditNote, doctype::DebitNote),
                                     doctype::CreditNote, doctype::DebitNote),
                      {balance.item.id, isoDate(date), docstatus::Posted})
                .toString());
        QSqlQuery q = db.exec(QStringLiteral("SELECT MIN(m.move_date) FROM stock_moves m WHERE m.item_id = ? "
                                             "AND m.qty_milli > 0 AND ")
                                  + Live + QStringLiteral(" AND ") + Moved,
                              {balance.item.id, docstatus::Posted});
        q.next();
        const QDate firstReceipt = fromIsoDate(q.value(0).toString());
        const QDate reference = lastIssue.isValid() ? lastIssue : firstReceipt;
        const qint32 idle = reference.isValid() ? qint32(reference.daysTo(date)) : 0;
        if (idle >= days)
            list.append({balance.item, balance.quantity, balance.value.cents, lastIssue, idle});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const SlowItem &a, const SlowItem &b) { return a.idleDays > b.idleDays; });
    return list;
}

QList<StockTurnover> Warehousing::turnover(const QDate &from, const QDate &to) const
{
    const StockService stock{db, user};
    const QDate before = from.addDays(-1);
    QList<StockTurnover> list;
    for (const StockBalance &balance : stock.balances(to)) {
        StockTurnover line;
        line.item = balance.item;
        line.openingQty = stock.onHand(balance.item.id, before, 0, 0);
        line.openingValue = stock.bookValue(balance.item.id, before, 0);
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN x.side > 0 THEN x.qty END), 0), "
                           "COALESCE(SUM(CASE WHEN x.side < 0 THEN -x.qty END), 0), "
                           "COALESCE(SUM(CASE WHEN x.side > 0 THEN x.value END), 0), "
                           "COALESCE(SUM(CASE WHEN x.side < 0 THEN -x.value END), 0) "
                           "FROM (SELECT m.qty_milli AS qty, m.value_cents AS value, ")
                + Side
                + QStringLiteral(" AS side FROM stock_moves m WHERE m.item_id = ? AND m.move_date BETWEEN ? AND ? "
                                 "AND ")
                + stockmove::notTransfer(QStringLiteral("m")) + QStringLiteral(" AND ") + Live
                + QStringLiteral(") x"),
            {balance.item.id, isoDate(from), isoDate(to), docstatus::Posted});
        q.next();
        line.receivedQty = q.value(0).toLongLong();
        line.issuedQty = q.value(1).toLongLong();
        line.receivedValue = q.value(2).toLongLong();
        line.issuedValue = q.value(3).toLongLong();
        // A note's change of the price of its invoice's goods corrects that invoice's side, a reversal's change
        // stands red on the side of what it takes back; the other changes of value stand by their sign below.
        q = db.exec(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN x.side > 0 THEN x.value END), 0), "
                                   "COALESCE(SUM(CASE WHEN x.side < 0 THEN -x.value END), 0) "
                                   "FROM (SELECT a.value_cents AS value, ")
                        + ValueSide
                        + QStringLiteral(" AS side FROM stock_adjustments a WHERE a.item_id = ? AND a.adj_date "
                                         "BETWEEN ? AND ? AND ")
                        + LiveAdj + QStringLiteral(") x"),
                    {balance.item.id, isoDate(from), isoDate(to), docstatus::Posted});
        q.next();
        line.receivedValue += q.value(0).toLongLong();
        line.issuedValue += q.value(1).toLongLong();
        const qint64 difference =
            balance.value.cents - (line.openingValue + line.receivedValue - line.issuedValue);
        if (difference >= 0)
            line.receivedValue += difference;
        else
            line.issuedValue -= difference;
        if (line.openingQty != 0 || line.receivedQty != 0 || line.issuedQty != 0 || line.openingValue != 0
            || line.receivedValue != 0 || line.issuedValue != 0)
            list.append(line);
    }
    return list;
}

} // namespace tuvel
