// The refusals of reversals and returns of goods that issues of the stock since stand on: goods brought back before
// later issues, goods whose cost issues drew on, and goods issued to production orders, whose documents stay; and of
// changes of value that the register of assets in use would not follow.

#include "stocklayers.h"

#include "core/assetsets.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "assetlife.h"
#include "assets.h"
#include "production.h"
#include "stock.h"

#include <algorithm>

namespace tuvel {

namespace {

// A document that still issues goods: posted, no reversal itself and not reversed.
const QString StandingIssue = QStringLiteral("o.status = ? AND o.storno_of IS NULL AND ")
    + reversal::notReversed(QStringLiteral("o.id"));

// Whether the document is a purchase a supplier's credit or debit note corrects.
bool isPurchase(const Database &db, qint64 documentId)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents WHERE id = ? AND storno_of IS NULL AND "
                               "(type_code = ? OR (type_code = ? AND related_doc_id IS NULL)))"),
                {documentId, doctype::PurchaseInvoice, doctype::ReverseCharge})
        .toBool();
}

// The changes of an asset's cost made on its card since its commissioning, with no document of their own.
Money unbookedSince(const Database &db, qint64 assetId)
{
    return Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM asset_events e WHERE "
                                          "e.asset_id = ?1 AND e.document_id IS NULL AND ")
                               + assetevent::changesCost(QStringLiteral("e"))
                               + QStringLiteral(" AND e.event_date >= (SELECT MIN(c.event_date) FROM asset_events c "
                                                "WHERE c.asset_id = ?1 AND c.kind = ?2)"),
                           {assetId, assetevent::Commission})
                     .toLongLong()};
}

// Whether the document is a supplier's note (no storno) to a purchase.
bool isSupplierNote(const Database &db, qint64 documentId)
{
    return documentId > 0
        && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents WHERE id = ? AND storno_of IS NULL AND "
                                    "(type_code IN (?, ?) OR (type_code = ? AND related_doc_id IS NOT NULL)))"),
                     {documentId, doctype::ReceivedCreditNote, doctype::ReceivedDebitNote, doctype::ReverseCharge})
               .toBool();
}

// The number of ways, up to two, of putting each of `values` into one of the assets so that each asset's values stay
// within its `left`; `of` gets the asset of each value in the first way found. False when the search is too long to
// tell.
bool countSplits(const QList<qint64> &values, bool positive, QList<qint64> &left, qsizetype at,
                 QList<qsizetype> &into, QList<qsizetype> *of, int *found, int *budget)
{
    if (--*budget < 0)
        return false;
    if (at == values.size()) {
        if (std::all_of(left.cbegin(), left.cend(), [](qint64 l) { return l >= 0; }) && ++*found == 1)
            *of = into;
        return true;
    }
    for (qsizetype k = 0; k < left.size() && *found < 2; ++k) {
        if (positive && left[k] < values[at])
            continue;
        left[k] -= values[at];
        into[at] = k;
        const bool told = countSplits(values, positive, left, at + 1, into, of, found, budget);
        left[k] += values[at];
        if (!told)
            return false;
    }
    return true;
}

// The accounts assets were commissioned off, each once.
QStringList carriedFrom(const QHash<qint64, AssetService::Carried> &carried)
{
    QStringList accounts;
    for (const AssetService::Carried &c : carried) {
        if (!accounts.contains(c.from))
            accounts << c.from;
    }
    return accounts;
}

// A part of a change of the booking on goods in an asset commissioned off an account.
struct BuiltPart {
    qint64 assetId;
    qsizetype index; // of the change
    qint64 cents;
};

// Of the goods issued to the account after `after` until the day the assets of `group` were all commissioned off it,
// the asset of each issue's move: the one way by which each asset's issues, at their value then, stay within what
// its commissioning carried, else its card's cost then, the rest being the account's other costs. Empty where there
// is no such one way.
QHash<qint64, qint64> splitIssues(const Database &db, const QHash<qint64, AssetService::Carried> &carried,
                                  const QString &account, const QList<qint64> &group, const QString &after)
{
    const QString on = isoDate(carried.value(group.first()).on);
    QList<qint64> moves;
    QList<qint64> values;
    db.each(QStringLiteral("SELECT m.id, -m.value_cents - COALESCE((SELECT SUM(a.value_cents) FROM stock_adjustments "
                           "a WHERE a.move_id = m.id AND a.adj_date <= ?), 0) FROM stock_moves m JOIN documents o ON "
                           "o.id = m.document_id WHERE m.qty_milli < 0 AND m.move_date > ? AND m.move_date <= ? AND "
                           "EXISTS (SELECT 1 FROM entries e WHERE e.document_id = m.document_id AND e.debit_code = ?) "
                           "AND ")
                + StandingIssue + QStringLiteral(" ORDER BY m.id"),
            {on, after, on, account, docstatus::Posted}, [&](const SqlRow &q) {
                moves << q.integer(0);
                values << q.integer(1);
            });
    const bool positive = std::all_of(values.cbegin(), values.cend(), [](qint64 v) { return v > 0; });
    for (const bool byCard : {false, true}) {
        QList<qint64> left;
        for (const qint64 id : group)
            left << (byCard ? carried.value(id).amount : carried.value(id).posted).cents;
        QList<qsizetype> into(values.size(), 0);
        QList<qsizetype> of;
        int found = 0;
        int budget = 200'000;
        if (!countSplits(values, positive, left, 0, into, &of, &found, &budget) || found != 1)
            continue;
        QHash<qint64, qint64> out;
        for (qsizetype i = 0; i < moves.size(); ++i)
            out.insert(moves[i], group[of[i]]);
        return out;
    }
    return {};
}

// The change shared among the assets by what each commissioning carried, the cents left to the one that carried most.
QList<BuiltPart> sharedByCarried(const QHash<qint64, AssetService::Carried> &carried, const QList<qint64> &group,
                                 qsizetype index, qint64 cents)
{
    qint64 whole = 0;
    qsizetype largest = 0;
    for (qsizetype k = 0; k < group.size(); ++k) {
        const qint64 w = std::max<qint64>(carried.value(group[k]).amount.cents, 0);
        whole += w;
        if (w > std::max<qint64>(carried.value(group[largest]).amount.cents, 0))
            largest = k;
    }
    QList<BuiltPart> out;
    qint64 given = 0;
    for (qsizetype k = 0; k < group.size(); ++k) {
        const qint64 w = std::max<qint64>(carried.value(group[k]).amount.cents, 0);
        const qint64 part = whole > 0 ? mulDivRound(cents, w, whole) : 0;
        out.append({group[k], index, part});
        given += part;
    }
    out[largest].cents += cents - given;
    return out;
}

// Of the booking's changes on goods issued to the account, by index, the asset commissioned off it whose goods they
// are: those issued until its commissioning and after the one before, whether it is still in use or not. Of several
// commissioned on one day, the goods are told apart by what each carried (splitIssues); where they cannot be, each
// change is shared by what each carried. Those issued after the last commissioning are in what is still built there
// and have none.
QList<BuiltPart> builtChanges(const Database &db, const QHash<qint64, AssetService::Carried> &carried,
                              const QString &account, const QList<ValueBooking::Change> &changes)
{
    QList<qint64> built;
    for (auto it = carried.cbegin(); it != carried.cend(); ++it) {
        if (it->from == account)
            built << it.key();
    }
    if (built.isEmpty())
        return {};
    std::sort(built.begin(), built.end(), [&](qint64 x, qint64 y) {
        const QDate a = carried.value(x).on;
        const QDate b = carried.value(y).on;
        return a != b ? a < b : x < y;
    });
    QHash<QDate, QHash<qint64, qint64>> splits; // by the day of several commissionings
    QList<BuiltPart> out;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        QString day;
        db.each(QStringLiteral("SELECT m.move_date FROM stock_moves m WHERE m.id = ? AND m.qty_milli < 0 AND "
                               "EXISTS (SELECT 1 FROM entries e WHERE e.document_id = m.document_id AND "
                               "e.debit_code = ?)"),
                {changes[i].moveId, account}, [&](const SqlRow &q) { day = q.text(0); });
        if (day.isEmpty())
            continue;
        const auto first = std::find_if(built.cbegin(), built.cend(),
                                        [&](qint64 id) { return isoDate(carried.value(id).on) >= day; });
        if (first == built.cend())
            continue;
        const QDate on = carried.value(*first).on;
        QList<qint64> group;
        for (auto it = first; it != built.cend() && carried.value(*it).on == on; ++it)
            group << *it;
        if (group.size() == 1) {
            out.append({group.first(), i, changes[i].cents});
            continue;
        }
        if (!splits.contains(on)) {
            const QString after =
                first == built.cbegin() ? QStringLiteral("") : isoDate(carried.value(*std::prev(first)).on);
            splits.insert(on, splitIssues(db, carried, account, group, after));
        }
        const auto asset = splits.value(on).constFind(changes[i].moveId);
        if (asset != splits.value(on).cend())
            out.append({*asset, i, changes[i].cents});
        else
            out.append(sharedByCarried(carried, group, i, changes[i].cents));
    }
    return out;
}

// Moves the part of the booking's line for the item between its account and `from` onto `to`: `cents` went from the
// item's account to `from`, negative the other way. False when no line holds it.
bool reroute(ValueBooking &booking, const StockItem &item, const QString &from, const QString &to, qint64 cents)
{
    const QString debit = cents > 0 ? from : item.accountCode;
    const QString credit = cents > 0 ? item.accountCode : from;
    const qint64 amount = std::abs(cents);
    for (qsizetype i = 0; i < booking.lines.size(); ++i) {
        EntryLine &l = booking.lines[i];
        if (l.debit != debit || l.credit != credit || l.itemId != item.id || l.amount.cents < amount)
            continue;
        const QString note = l.note;
        l.amount = Money{l.amount.cents - amount};
        if (l.amount.cents == 0)
            booking.lines.removeAt(i);
        booking.move(item.accountCode, to, cents, note, item);
        return true;
    }
    return false;
}

// The booking a document of stock wrote, its changes of value taken back: its lines as written, or (`turned`) only
// those of goods, the other way round.
ValueBooking writtenBooking(const Database &db, qint64 documentId, bool turned)
{
    ValueBooking booking;
    db.each(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries WHERE document_id = ?")
                + (turned ? QStringLiteral(" AND item_id IS NOT NULL") : QString()),
            {documentId}, [&](const SqlRow &q) {
                EntryLine line;
                line.debit = q.text(turned ? 1 : 0);
                line.credit = q.text(turned ? 0 : 1);
                line.amount = Money{q.integer(2)};
                booking.lines << line;
            });
    db.each(QStringLiteral("SELECT item_id, COALESCE(lot_id, 0), COALESCE(move_id, 0), -value_cents FROM "
                           "stock_adjustments WHERE document_id = ?"),
            {documentId}, [&](const SqlRow &q) {
                booking.changes << ValueBooking::Change{q.integer(0), q.integer(1), q.integer(2), q.integer(3)};
            });
    return booking;
}

} // namespace

QString redrawnRefusal(const Database &db, qint64 itemId, qint64 sourceId, qint64 reversalId, const QDate &date,
                       qint64 quantity)
{
    QDate shown = date;
    const QList<qint64> issues = redrawnIssues(db, itemId, sourceId, reversalId, shown);
    if (issues.isEmpty())
        return {};
    const std::optional<StockItem> it = StockService{db, {}}.item(itemId);
    return QStringLiteral("Върнатите от %1 към %2 %3 %4 „%5“ влизат в изписаното по %6, което е оценено без тях. ")
               .arg(DocumentRepository(db).reference(sourceId), dateText(date), StockService::formatQty(quantity),
                    it ? it->unit : QString(), it ? it->name : QString(), issueReferences(db, issues))
        + redrawnWay(db, issues, QStringLiteral("връщането"), shown);
}

QString redrawnWay(const Database &db, const QList<qint64> &issues, const QString &what, const QDate &shown)
{
    const QString later = QStringLiteral("Датирайте %1 към %2 или по-късно").arg(what, dateText(shown));
    if (const QString stays = orderDocuments(db, issues); !stays.isEmpty())
        return later + QStringLiteral(": ") + stays + QLatin1Char('.');
    return later + QStringLiteral(", или сторнирайте първо %1.").arg(issueReferences(db, issues));
}

QString orderDocuments(const Database &db, const QList<qint64> &issues)
{
    const DocumentRepository repository(db);
    QStringList documents;
    QStringList orders;
    for (const qint64 id : issues) {
        const std::optional<OrderOfDocument> order = orderOfDocument(db, id);
        if (!order)
            continue;
        documents << repository.reference(id);
        if (!orders.contains(order->orderNo))
            orders << order->orderNo;
    }
    if (documents.isEmpty())
        return {};
    const bool one = documents.size() == 1;
    return QStringLiteral("%1 %2 %3 %4 и не се %5")
        .arg(documents.join(QStringLiteral(", ")),
             one ? QStringLiteral("е документ") : QStringLiteral("са документи"),
             orders.size() == 1 ? QStringLiteral("на производствена поръчка")
                                : QStringLiteral("на производствени поръчки"),
             orders.join(QStringLiteral(", ")), one ? QStringLiteral("сторнира") : QStringLiteral("сторнират"));
}

QString productionIssues(const Database &db, const QList<qint64> &issues, qint64 sourceId)
{
    const QString stays = orderDocuments(db, issues);
    if (stays.isEmpty())
        return {};
    const QString way = isPurchase(db, sourceId)
        ? QStringLiteral("поправете цената на %1 с кредитно или дебитно известие от доставчика, а количеството — с нов "
                         "складов документ.")
              .arg(DocumentRepository(db).reference(sourceId))
        : QStringLiteral("поправете наличността с нов складов документ.");
    return stays + QStringLiteral(": ") + way;
}

QString productionShortage(const Database &db, qint64 itemId, qint64 sourceId, qint64 reversalId, const QDate &day,
                           qint64 warehouse, qint64 lacking)
{
    // The item's transfers until the day, each written as its move out and, the next row, its move in.
    struct Transfer {
        qint64 from;
        qint64 to;
        QString date;
        qint64 quantity;
    };
    QList<Transfer> transfers;
    db.each(QStringLiteral("SELECT o.warehouse_id, i.warehouse_id, o.move_date, i.qty_milli FROM stock_moves o JOIN "
                           "stock_moves i ON i.id = o.id + 1 AND i.item_id = o.item_id AND i.kind = ? WHERE "
                           "o.item_id = ? AND o.kind = ? AND o.move_date <= ? ORDER BY o.move_date, o.id"),
            {stockmove::TransferIn, itemId, stockmove::TransferOut, isoDate(day)}, [&](const SqlRow &q) {
                transfers.append({q.integer(0), q.integer(1), q.text(2), q.integer(3)});
            });
    // The warehouse and those its goods went on to, each from the first day they came: day by day, each day's
    // transfers until they reach no more, as one day's chain may be written out of its order.
    QMap<qint64, QString> since{{warehouse, QStringLiteral("")}};
    for (qsizetype first = 0, end = 0; first < transfers.size(); first = end) {
        end = first;
        while (end < transfers.size() && transfers.at(end).date == transfers.at(first).date)
            ++end;
        for (bool grown = true; grown;) {
            grown = false;
            for (qsizetype k = first; k < end; ++k) {
                const Transfer &t = transfers.at(k);
                if (since.contains(t.from) && !since.contains(t.to)) {
                    since.insert(t.to, t.date);
                    grown = true;
                }
            }
        }
    }
    // What came to each of the others from there: no more of what it issued can be the goods short.
    QMap<qint64, qint64> carried;
    for (const Transfer &t : std::as_const(transfers)) {
        const auto from = since.constFind(t.from);
        if (t.to != warehouse && from != since.cend() && t.date >= *from)
            carried[t.to] += t.quantity;
    }
    QStringList reached;
    QVariantList values;
    for (auto it = since.cbegin(); it != since.cend(); ++it) {
        reached << QStringLiteral("(?, ?)");
        values << it.key() << it.value();
    }
    values << docstatus::Posted << sourceId << reversalId << isoDate(day) << itemId << isoDate(day) << sourceId
           << reversalId << docstatus::Posted;
    QList<qint64> made;
    QMap<qint64, qint64> held; // by warehouse
    // Each issue there with what it still holds out: its moves, and the goods notes of lines to it brought back.
    db.each(QStringLiteral("WITH reached (warehouse_id, since) AS (VALUES %1) SELECT m.document_id, m.warehouse_id, "
                           "SUM(-m.qty_milli) + (SELECT COALESCE(SUM(-b.qty_milli), 0) FROM stock_moves b JOIN "
                           "documents n ON n.id = b.document_id WHERE n.related_doc_id = m.document_id AND n.status = "
                           "? AND n.storno_of IS NULL AND n.id NOT IN (?, ?) AND ")
                    .arg(reached.join(QStringLiteral(", ")))
                + reversal::notReversed(QStringLiteral("n.id"))
                + QStringLiteral(" AND b.item_id = m.item_id AND b.warehouse_id = m.warehouse_id AND b.qty_milli > 0 "
                                 "AND b.move_date <= ? AND ")
                + stockmove::notTransfer(QStringLiteral("b"))
                + QStringLiteral(") FROM stock_moves m JOIN reached w ON w.warehouse_id = m.warehouse_id AND "
                                 "m.move_date >= w.since JOIN documents o ON o.id = m.document_id WHERE m.item_id = ? "
                                 "AND m.qty_milli < 0 AND m.move_date <= ? AND ")
                + stockmove::notTransfer(QStringLiteral("m"))
                + QStringLiteral(" AND o.id NOT IN (?, ?) AND ") + StandingIssue
                + QStringLiteral(" GROUP BY m.document_id, m.warehouse_id ORDER BY MIN(m.move_date), MIN(m.id)"),
            values, [&](const SqlRow &q) {
                if (!orderOfDocument(db, q.integer(0)))
                    held[q.integer(1)] += std::max<qint64>(q.integer(2), 0);
                else if (!made.contains(q.integer(0)))
                    made << q.integer(0);
            });
    qint64 others = 0;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        others += it.key() == warehouse ? it.value() : std::min(it.value(), carried.value(it.key()));
    return made.isEmpty() || others >= lacking ? QString() : productionIssues(db, made, sourceId);
}

QString drawnOnRefusal(const Database &db, const QString &user, qint64 sourceId, qint64 newId)
{
    const StockService stock{db, user};
    const QDate last(9999, 12, 31);
    const DocumentRepository repository(db);
    // The goods leave with the changes of value the source carries, and those of a credit note of lines with the
    // parts of later changes they took back, which the storno takes out with them (reverseShares).
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT m.item_id, i.name, i.valuation = ?, CASE WHEN i.valuation = ? AND i.tracking <> '' "
                       "THEN COALESCE(m.lot_id, 0) ELSE 0 END AS pool, SUM(m.qty_milli), SUM(m.value_cents + "
                       "(SELECT COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a WHERE a.move_id = m.id "
                       "AND (a.document_id = m.document_id OR (a.kind = ? AND a.document_id IS NOT ? AND "
                       "m.qty_milli > 0 AND (a.document_id IS NULL OR EXISTS (SELECT 1 FROM documents d WHERE d.id = "
                       "a.document_id AND d.status = ?)) AND EXISTS (SELECT 1 FROM documents n JOIN stock_moves o ON "
                       "o.document_id = n.related_doc_id AND o.item_id = m.item_id AND o.qty_milli < 0 WHERE n.id = "
                       "m.document_id AND n.storno_of IS NULL))))), MIN(m.move_date), MIN(m.id), i.valuation = ? "
                       "AND i.tracking <> '' FROM stock_moves m JOIN stock_items i ON i.id = m.item_id WHERE "
                       "m.document_id = ? AND ")
            + stockmove::notTransfer(QStringLiteral("m"))
            + QStringLiteral(" GROUP BY m.item_id, pool HAVING SUM(m.qty_milli) > 0 ORDER BY m.item_id, pool"),
        {stockvaluation::Fifo, stockvaluation::Specific, stockadjust::Landed, newId, docstatus::Posted,
         stockvaluation::Specific, sourceId});
    while (q.next()) {
        const qint64 itemId = q.value(0).toLongLong();
        const qint64 lot = q.value(3).toLongLong();
        const qint64 received = q.value(4).toLongLong();
        qint64 value = q.value(5).toLongLong();
        QList<qint64> drawing;
        if (q.value(2).toBool()) {
            // What the book holds beyond the layers, before the storno and after it.
            const auto beyond = [&](qint64 documentId) {
                qint64 quantity = stock.onHand(itemId, last, 0, 0, documentId);
                qint64 cents = stock.bookValue(itemId, last, 0, documentId);
                for (const StockLayer &layer : stockLayers(db, itemId, QDate(), documentId)) {
                    quantity -= layer.quantity;
                    cents -= layer.value;
                }
                return std::pair{quantity, cents};
            };
            if (beyond(0) == beyond(newId))
                continue;
            for (const qint64 issue : layerIssues(db, itemId, sourceId)) {
                if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents o WHERE o.id = ? AND ")
                                  + StandingIssue + QLatin1Char(')'),
                              {issue, docstatus::Posted})
                        .toBool())
                    drawing << issue;
            }
        } else {
            // A whole reversal brought its goods back with the parts of later changes it took back on the issue's
            // moves, less what the stornos of those changes took off them since on its own.
            value += db.scalar(QStringLiteral("SELECT COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a JOIN "
                                              "stock_moves o ON o.id = a.move_id JOIN documents s ON s.id = ?1 WHERE "
                                              "s.storno_of IS NOT NULL AND a.item_id = ?2 AND (?3 = 0 OR "
                                              "COALESCE(o.lot_id, 0) = ?4) AND a.document_id IS NOT ?5 AND "
                                              "((a.document_id = ?1 AND o.document_id IS NOT ?1) OR (o.document_id = ?1 "
                                              "AND a.document_id IS NOT ?1)) AND (a.document_id IS NULL OR EXISTS "
                                              "(SELECT 1 FROM documents d WHERE d.id = a.document_id AND d.status = "
                                              "?6))"),
                               {sourceId, itemId, q.value(8).toBool(), lot, newId, docstatus::Posted})
                         .toLongLong();
            // Goods taken back at the price they were left at: what stays keeps its unit value, whatever the issues
            // since drew on.
            const qint64 heldBefore = stock.onHand(itemId, last, 0, lot);
            const qint64 heldAfter = stock.onHand(itemId, last, 0, lot, newId);
            const bool atAverage = heldAfter == 0 || heldBefore == 0
                || std::abs(mulDivRound(stock.bookValue(itemId, last, lot), 1000, heldBefore)
                            - mulDivRound(stock.bookValue(itemId, last, lot, newId), 1000, heldAfter))
                    <= 1;
            const QString day = q.value(6).toString();
            // Lot by lot, goods of no lot (given back by a note of an older file) are a pool of their own, which no
            // issue of a lot draws on.
            const bool noLot = q.value(8).toBool() && lot == 0;
            // Each issue's value with the changes standing on its moves, as the goods' value above is with theirs.
            db.each(QStringLiteral("SELECT m.document_id, MAX(m.move_date), SUM(-m.qty_milli), SUM(-m.value_cents - "
                                   "(SELECT COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a WHERE a.move_id = "
                                   "m.id AND a.document_id IS NOT ? AND (a.document_id IS NULL OR EXISTS (SELECT 1 FROM "
                                   "documents d WHERE d.id = a.document_id AND d.status = ?)))), COUNT(*) FROM "
                                   "stock_moves m JOIN documents o ON o.id = m.document_id "
                                   "WHERE m.item_id = ? AND (? = 0 OR m.lot_id = ?) AND (? = 0 OR m.lot_id IS NULL) "
                                   "AND m.qty_milli < 0 AND ")
                        + stockmove::notTransfer(QStringLiteral("m"))
                        + QStringLiteral(" AND (m.move_date > ? OR (m.move_date = ? AND m.id > ?)) AND o.id <> ? AND ")
                        + StandingIssue
                        + QStringLiteral(" GROUP BY m.document_id ORDER BY MIN(m.move_date), MIN(m.id)"),
                    {newId, docstatus::Posted, itemId, lot, lot, noLot, day, day, q.value(7), newId,
                     docstatus::Posted},
                    [&](const SqlRow &issue) {
                        const qint64 quantity = issue.integer(2);
                        const bool price =
                            std::abs(issue.integer(3) - mulDivRound(value, quantity, received)) <= issue.integer(4);
                        const bool covered =
                            stock.onHand(itemId, fromIsoDate(issue.text(1)), 0, lot) - received >= 0;
                        if (!price || (!covered && !atAverage))
                            drawing << issue.integer(0);
                    });
        }
        if (drawing.isEmpty())
            continue;
        QStringList issues;
        for (const qint64 id : std::as_const(drawing))
            issues << repository.reference(id);
        const QString source = repository.reference(sourceId);
        const QString names = issues.join(QStringLiteral(", "));
        const QString made = productionIssues(db, drawing, sourceId);
        return QStringLiteral("След сторното на %1 стоката „%2“ остава за %3 EUR, а не по метода на оценка: изписаното "
                              "по %4 е оценено и със стойността, заприходена по %1. ")
                   .arg(source, q.value(1).toString(), Money{stock.bookValue(itemId, last, lot, newId)}.toString(),
                        names)
            + (made.isEmpty() ? QStringLiteral("Сторнирайте първо %1.").arg(names) : made);
    }
    return {};
}

QString draftedDisposalOfGoods(const Database &db, const QString &user, const ValueBooking &booking)
{
    const AssetService assets{db, user};
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    for (const QString &account : carriedFrom(carried)) {
        for (const BuiltPart &part : builtChanges(db, carried, account, booking.changes)) {
            const std::optional<FixedAsset> a = part.cents == 0 ? std::nullopt : assets.asset(part.assetId);
            if (const QString drafted = a ? AssetLife::draftedDisposalRefusal(*a) : QString(); !drafted.isEmpty())
                return drafted;
        }
    }
    // Goods issued straight to the account of an asset in the register are in the value it holds there.
    QMap<QString, qint64> moved; // debit positive
    for (const EntryLine &line : booking.lines) {
        moved[line.debit] += line.amount.cents;
        moved[line.credit] -= line.amount.cents;
    }
    for (const FixedAsset &a : assets.assets()) {
        if (moved.value(a.accountCode) == 0)
            continue;
        if (const QString drafted = AssetLife::draftedDisposalRefusal(a); !drafted.isEmpty())
            return drafted;
    }
    return {};
}

QString draftedDisposalOfSpread(const Database &db, const QString &user, qint64 spreadId)
{
    return draftedDisposalOfGoods(db, user, writtenBooking(db, spreadId, false));
}

QString noteReversalRefusal(const Database &db, const QString &user, qint64 noteId)
{
    if (!isSupplierNote(db, noteId))
        return {};
    // The lines of the goods are those its spread wrote onto the note itself, the other way round.
    const ValueBooking booking = writtenBooking(db, noteId, true);
    if (const QString drafted = draftedDisposalOfGoods(db, user, booking); !drafted.isEmpty())
        return drafted;
    // A note that a card followed is not stornoed at all (assetReversal): here no card moves with the lines.
    return registerRefusal(db, user, booking, 0);
}

QString routeToAssets(const Database &db, const QString &user, ValueBooking &booking, qint64 draftId,
                      QList<AssetCostChange> *costs, QList<qint64> *writtenOff)
{
    if (!isSupplierNote(db, draftId))
        return {};
    const AssetService assets{db, user};
    const AssetLife life{db, user};
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    const QStringList accounts = carriedFrom(carried);
    const StockService stock{db, user};
    for (const QString &account : std::as_const(accounts)) {
        for (const BuiltPart &part : builtChanges(db, carried, account, booking.changes)) {
            const ValueBooking::Change c = booking.changes[part.index];
            const std::optional<FixedAsset> a = assets.asset(part.assetId);
            const std::optional<StockItem> item = stock.item(c.itemId);
            if (part.cents == 0 || !a || !item)
                continue;
            // Of an asset written off, the part goes to the result of its disposal.
            if (a->disposedOn.isValid()) {
                QString result;
                if (const QString refusal = life.disposalResult(*a, &result); !refusal.isEmpty())
                    return refusal;
                if (reroute(booking, *item, account, result, -part.cents) && !writtenOff->contains(a->id))
                    writtenOff->append(a->id);
                continue;
            }
            if (!assets.hasDepreciation(a->id) || !reroute(booking, *item, account, a->accountCode, -part.cents))
                continue;
            const auto known = std::find_if(costs->begin(), costs->end(),
                                            [&](const AssetCostChange &k) { return k.assetId == a->id; });
            if (known != costs->end())
                known->amount = Money{known->amount.cents - part.cents};
            else
                costs->append({a->id, a->accountCode, Money{-part.cents}});
        }
    }
    return {};
}

QString registerRefusal(const Database &db, const QString &user, const ValueBooking &booking, qint64 draftId,
                        QList<AssetCostChange> *costs)
{
    QMap<QString, qint64> moved; // debit positive
    for (const EntryLine &line : booking.lines) {
        moved[line.debit] += line.amount.cents;
        moved[line.credit] -= line.amount.cents;
    }
    // What the booking moves for an asset whose cost changes with it is no change against the register.
    QList<qint64> tied;
    if (costs) {
        for (const AssetCostChange &c : std::as_const(*costs)) {
            moved[c.account] -= c.amount.cents;
            tied << c.assetId;
        }
    }
    const AssetService assets{db, user};
    // An asset commissioned off an account holds there what its commissioning carried away, and what its card took
    // since without a document of its own.
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    QList<FixedAsset> live;
    for (const FixedAsset &a : assets.assets()) {
        if (!a.disposedOn.isValid() && (moved.value(a.accountCode) != 0 || moved.value(carried.value(a.id).from) != 0))
            live << a;
    }
    const bool note = isSupplierNote(db, draftId);
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        if (it.value() == 0)
            continue;
        QStringList numbers;
        Money gross;
        Money away;
        QString heldOn; // where an asset commissioned off the account is held
        bool depreciated = false;
        QList<const FixedAsset *> built; // commissioned off the account
        const FixedAsset *single = nullptr; // on the account, when one is
        for (const FixedAsset &a : std::as_const(live)) {
            const bool off = carried.contains(a.id) && carried.value(a.id).from == it.key();
            if (a.accountCode != it.key() && !off)
                continue;
            numbers << a.inventoryNo;
            if (off) {
                gross += carried.value(a.id).amount + unbookedSince(db, a.id);
                away += carried.value(a.id).posted;
                heldOn = a.accountCode;
                built << &a;
            } else {
                gross += assets.costAt(a, 9999, 12, false);
                single = &a;
            }
            depreciated = depreciated || assets.hasDepreciation(a.id);
        }
        if (numbers.isEmpty())
            continue;
        // The change on the goods in each asset commissioned off the account (those issued later are in what is
        // still built there); of the fall, what is on goods in depreciated assets, whose cards no longer change by
        // hand, and what is on the others, which are still changed there first. A supplier's note moved its part of
        // a depreciated asset onto the asset's account already.
        QMap<qint64, qint64> onBuilt;
        for (const BuiltPart &part : builtChanges(db, carried, it.key(), booking.changes))
            onBuilt[part.assetId] -= part.cents;
        Money fixedFall;
        Money carriedOther;
        for (const FixedAsset *a : std::as_const(built)) {
            const qint64 cents = tied.contains(a->id) ? 0 : onBuilt.value(a->id);
            if (it.value() < 0 && assets.hasDepreciation(a->id))
                fixedFall += Money{std::min<qint64>(cents, 0)};
            else
                carriedOther += Money{cents};
        }
        const Money held =
            assets.heldOn(it.key()) + away
            + Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ?2 THEN amount_cents ELSE "
                                             "-amount_cents END), 0) FROM entries WHERE document_id = ?1 AND "
                                             "(debit_code = ?2 OR credit_code = ?2)"),
                              {draftId, it.key()})
                        .toLongLong()};
        const Money change{it.value()};
        const Money after = held + change;
        if (change.cents < 0 && depreciated && heldOn.isEmpty()) {
            // The one asset on the account takes what of the fall the account holds for the register.
            const Money taken = std::min(-change, gross - after);
            if (note && costs && single && numbers.size() == 1 && taken.cents > 0)
                costs->append({single->id, single->accountCode, -taken});
            continue;
        }
        if ((change.cents >= 0 || after >= gross) && (change.cents <= 0 || held > gross || after <= gross))
            continue;
        const QString amount = Money{std::abs(change.cents)}.toString();
        // A depreciated card is not lowered: its fall comes back here first from the asset's account.
        const Money carry = std::min(-fixedFall, gross - after);
        const Money lower = gross - after - carry;
        const QString then = carriedOther.cents == 0
            ? QString()
            : QStringLiteral(" След това прехвърлете промяната от сметка %1 по сметка %2, по която е активът.")
                  .arg(it.key(), heldOn);
        QString advice;
        if (change.cents < 0 && carry.cents > 0 && lower.cents > 0)
            advice = QStringLiteral("Намалете първо стойността на актива в регистъра с %1 EUR и прехвърлете %2 EUR от "
                                    "сметка %3 по сметка %4 (Дт %4 Кт %3), после повторете.")
                         .arg(lower.toString(), carry.toString(), heldOn, it.key());
        else if (change.cents < 0 && carry.cents > 0)
            advice = QStringLiteral("Първо прехвърлете %1 EUR от сметка %2 по сметка %3 (Дт %3 Кт %2), после повторете.")
                         .arg(carry.toString(), heldOn, it.key());
        else
            advice = QStringLiteral("%1 първо стойността на актива в регистъра с %2 EUR, после повторете.%3")
                         .arg(change.cents > 0 ? QStringLiteral("Увеличете") : QStringLiteral("Намалете"), amount,
                              then);
        return QStringLiteral("Промяната на стойността на стоките %1 %2 EUR по сметка %3 със стоките, изписани по нея, "
                              "а те са в стойността на активите по нея в регистъра (%4) за %5 EUR, която не следва "
                              "промяната. %6")
            .arg(change.cents > 0 ? QStringLiteral("добавя") : QStringLiteral("отнема"), amount, it.key(),
                 numbers.join(QStringLiteral(", ")), gross.toString(), advice);
    }
    return {};
}

} // namespace tuvel
