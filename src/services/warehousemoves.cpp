/*
 * Moves goods and changes their value: transfers between warehouses, issues, receipts, counts,
 * write-downs, the taking in of purchased goods and the spreading of costs. Checks come first and
 * writes after them, inside one transact call; tests that need the new rows run last, so a refusal
 * there counts on transact to discard what was written. Quantities are in thousandths and values
 * in cents, and what leaves a warehouse is stored negative. count() works out a difference and
 * hands it to issue() or takeIn(). renewWriteDown() and laterShortfall() open no transaction and
 * answer with a refusal text, empty when there is none.
 */
#include "warehousing.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "core/textbound.h"
#include "core/wideint.h"
#include "assetshortfall.h"
#include "stock.h"
#include "stocklayers.h"
#include "support.h"
#include "warehousingparts.h"

#include <QMap>
#include <algorithm>

namespace tuvel {

using namespace warehousing;

namespace {

// The posted warehouse document that carries the value of a move of the item between the item's account and
// `other`: a receipt debits the item's account, an issue credits it.
OpResult postMoveValue(const Database &db, const QString &user, const StockItem &item, bool receipt,
                       const QString &other, qint64 value, qint64 quantity, const QString &note, const QDate &date,
                       const QString &basis)
{
    EntryLine line;
    line.debit = receipt ? item.accountCode : other;
    line.credit = receipt ? other : item.accountCode;
    line.amount = Money{value};
    line.note = note;
    line.itemId = item.id;
    // The quantity arrives in thousandths and Decimal takes millionths: 2.5 pieces come in as 2500
    // and go onto the line as 2500000.
    line.quantity = Decimal{quantity * 1000};
    line.unit = item.unit;
    // The last argument posts the document at once; writeDown() passes its own post flag in the
    // same place.
    return saveStockDocument(db, user, doctype::StockReceipt, date, QStringLiteral("Склад"), basis, line, true);
}

// The record of a move without value that no document carries: an issue, or a shortage or surplus keyed by hand.
void auditValueless(const Database &db, const QString &user, const StockItem &item, const QString &title,
                    qint64 quantity)
{
    // With no document to point to, the entry refers to the item by its id.
    writeAudit(db, user,
               QStringLiteral("%1: %2 %3 %4 без стойност").arg(title, StockService::formatQty(quantity), item.unit,
                                                               item.name),
               QStringLiteral("stock_move"), item.id);
}

// One move of the item, with the document that carries its value (0 for none) and its lot (0 for none).
void insertMove(const Database &db, qint64 itemId, qint64 documentId, const QDate &date, qint64 quantity,
                qint64 value, qint64 warehouseId, qint64 lotId, const QString &kind, const QString &note)
{
    // Quantity and value are stored as given, so the caller sets the sign: issue() passes its
    // parts negated, takeIn() passes a positive quantity and a value of zero or more.
    db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                           "warehouse_id, lot_id, kind, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {itemId, idOrNull(documentId), isoDate(date), quantity, value, warehouseId, idOrNull(lotId), kind,
             text(note)});
}

// Throws when the counted moves leave less than nothing of the item in the warehouse and lot on some day from
// `from` on: a move dated back must not take what later moves have already taken.
void refuseLaterShortage(const Database &db, const StockItem &item, qint64 warehouse, qint64 lot, const QDate &from)
{
    // The sum starts at the first counted move, not at `from`, because the stock held before that
    // day is part of the balance. With 5 in on the 1st, 4 out on the 5th and 3 out on the 10th,
    // the running figures are 5, 1 and -2, so a move dated the 5th fails on the 10th.
    qint64 running = 0;
    QString failedDay;
    // Lot 0 switches the lot condition off and adds up the whole warehouse, which is why the lot
    // is bound twice. Grouping by day nets what came in and went out on the same day, so the order
    // of moves within a day can't cause a refusal. The placeholder inside Live comes last, and so
    // does Posted.
    db.each(QStringLiteral("SELECT m.move_date, SUM(m.qty_milli) FROM stock_moves m WHERE m.item_id = ? "
                           "AND m.warehouse_id = ? AND (? = 0 OR m.lot_id = ?) AND ")
                + Live + QStringLiteral(" GROUP BY m.move_date ORDER BY m.move_date"),
            {item.id, warehouse, lot, lot, docstatus::Posted}, [&](const SqlRow &q) {
                running += q.integer(1);
                // ISO dates compare as text in calendar order. The first failing day is kept, and
                // a day before `from` that is already negative is passed over, since the move
                // being checked didn't cause it.
                if (failedDay.isEmpty() && running < 0 && q.text(0) >= isoDate(from))
                    failedDay = q.text(0);
            });
    if (!failedDay.isEmpty())
        throw DbError(QStringLiteral("След преместването наличността на %1 в склада към %2 става отрицателна: "
                                     "по-късни движения вече са взели количеството.")
                          .arg(item.name, dateText(fromIsoDate(failedDay))));
}

// Whether a move of the kind and note is a stock count's shortage or surplus.
bool isCount(const QString &kind, const QString &note)
{
    // The kind alone can't tell a count from a shortage or surplus keyed by hand, as both use the
    // same kinds. The difference is the prefix that count() puts at the start of the note, so
    // changing those texts changes how moves are classed.
    return (kind == stockmove::Shortage && note.startsWith(CountShortageNote))
           || (kind == stockmove::Surplus && note.startsWith(CountSurplusNote));
}

// Whether a move of the kind and note is carried by a stock document without journal lines when it is of no value: a
// count's shortage or surplus, a scrapping, a return to the supplier or from a customer. Later moves go by it, and its
// storno takes it back.
bool carriedWithoutValue(const QString &kind, const QString &note)
{
    return isCount(kind, note) || kind == stockmove::Scrap || kind == stockmove::Return;
}

// The operation a move of the kind and note is, as a refusal names it.
QString movementNoun(const QString &kind, const QString &note)
{
    if (kind == stockmove::Scrap)
        return QStringLiteral("Бракуването");
    if (kind == stockmove::Return)
        return QStringLiteral("Връщането");
    // This has to stand before the two plain kinds below, or a count would be named as a shortage
    // or surplus keyed by hand.
    if (isCount(kind, note))
        return QStringLiteral("Инвентаризацията");
    if (kind == stockmove::Shortage)
        return QStringLiteral("Изписването на липса");
    if (kind == stockmove::Surplus)
        return QStringLiteral("Приемането на излишък");
    // Kinds not matched above, the plain issue among them, are named as an issue.
    return QStringLiteral("Изписването");
}

// The refusal of goods taken in from an account of assets whose value the register keeps: the goods issued to it
// are in that value, which the receipt would not change.
QString assetAccountRefusal(const Database &db, const RegisterShortfall &left)
{
    // An empty list of numbers means the value was lost to an asset already written off, described
    // by goneNo, goneOn and, when its id isn't 0, the disposal document. Otherwise the message
    // lists the assets still in the register with their gross value.
    if (left.numbers.isEmpty()) {
        const QString order = left.disposalId != 0
            ? QStringLiteral(" (%1)").arg(DocumentRepository(db).reference(left.disposalId))
            : QString();
        return QStringLiteral("След приемането по сметка %1 остават %2 EUR, а актив %3 по нея е отписан на %4%5: "
                              "изберете друга сметка, от която идва стойността.")
            .arg(left.account, left.after.toString(), left.goneNo, dateText(left.goneOn), order);
    }
    return QStringLiteral("След приемането по сметка %1 остават %2 EUR, а активите по нея в регистъра (%3) са за %4 "
                          "EUR: стоките, изписани по нея, са в стойността на активите, която не следва приемането. "
                          "Ако стоките не са вложени в актива, намалете първо стойността му в регистъра; иначе "
                          "изберете друга сметка, от която идва стойността.")
        .arg(left.account, left.after.toString(), left.numbers.join(QStringLiteral(", ")), left.gross.toString());
}

// The refusal of a move keyed by hand against the work-in-progress account of a production order not closed: the
// order's close counts only what moved through the order, so the move would stay in work in progress or take from it
// what the product is due. Empty when no open order keeps its work in progress there.
QString orderAccountRefusal(const Database &db, const QString &account)
{
    // Several open orders may share the account; the oldest by date, then by id, is the one named.
    // When no row matches, the text is empty and the account is free to use.
    const QString orderNo = db.scalar(QStringLiteral("SELECT order_no FROM production_orders WHERE wip_account = ? "
                                                     "AND status = ? ORDER BY order_date, id LIMIT 1"),
                                      {account, prodstatus::Open})
                                .toString();
    if (orderNo.isEmpty())
        return {};
    return QStringLiteral("Сметка %1 е сметката за незавършено производство на производствена поръчка %2, която не е "
                          "приключена: материалите на производствена поръчка се движат само чрез поръчката "
                          "(изписване на материали и готова продукция). Изберете друга сметка.")
        .arg(account, orderNo);
}

// The refusal of a write-down above what it may take off the goods, `most` cents.
QString aboveValue(qint64 most)
{
    return QStringLiteral("Обезценката е по-голяма от стойността на наличното: %1.").arg(Money{most}.toString());
}

// The refusal of a write-down of the item above its book value at the date; empty when it fits.
QString aboveBook(const StockService &stock, qint64 itemId, const QDate &date, qint64 cents)
{
    // Lot 0 asks for the value over all lots. The limit itself is allowed: goods worth 100.00 may
    // be written down by 100.00, to nothing, but not by 100.01.
    const qint64 book = stock.bookValue(itemId, date, 0);
    return cents <= book ? QString() : aboveValue(book);
}

// The refusal of a write-down's expense on an account goods are kept on.
QString goodsAccountRefusal(const QString &account)
{
    return QStringLiteral("По сметка %1 се водят стоки: обезценката е разход, изберете сметка за разхода от "
                          "обезценка.")
        .arg(account);
}

// a × b ÷ c rounded down, for 0 ≤ a < c and b ≥ 0: the result is below b.
qint64 mulDivDown(qint64 a, qint64 b, qint64 c)
{
    // The product is formed in a wider type because two amounts of 10^10 cents already multiply to
    // 10^20, past the range of qint64. Since a is below c, the quotient is below b and the low
    // word holds it whole; the remainder is dropped, which is the rounding down.
    quint64 rest = 0;
    return qint64(wide::divMod(wide::mul(quint64(a), quint64(b)), quint64(c), &rest).lo);
}

// The write-down's change of value of the item, on its document. Goods valued lot by lot take it by lot: shared on
// the lots held at its date by their values, the last taking what the rounding leaves.
void writeDownChange(const Database &db, const StockService &stock, const StockItem &item, qint64 documentId,
                     const QDate &date, qint64 cents, const QString &basis)
{
    QList<std::pair<qint64, qint64>> lots; // lot, value
    qint64 base = 0;
    // Both conditions are needed: goods not valued lot by lot, or not tracked at all, skip the
    // split and get one row without a lot.
    if (item.valuation == stockvaluation::Specific && !item.tracking.isEmpty()) {
        // Ordering by id makes the split repeatable, because the last lot in the list is the one
        // that takes the rounding difference.
        db.each(QStringLiteral("SELECT id FROM stock_lots WHERE item_id = ? ORDER BY id"), {item.id},
                [&](const SqlRow &q) {
                    const qint64 value = stock.bookValue(item.id, date, q.integer(0));
                    // A lot with no goods left at the date, or with no value, takes no share.
                    // Leaving it out of `base` as well keeps the shares of the others adding up to
                    // the full amount.
                    if (stock.onHand(item.id, date, 0, q.integer(0)) > 0 && value > 0) {
                        lots.append({q.integer(0), value});
                        base += value;
                    }
                });
    }
    // With nothing to split on, a single entry with lot 0 carries the whole amount. It is also the
    // last entry, so it takes `rest` and the division by a `base` of 0 is not reached.
    if (lots.isEmpty())
        lots.append({0, 0});
    qint64 rest = cents;
    for (qsizetype i = 0; i < lots.size(); ++i) {
        // Taking the last share from `rest` makes the rows add up exactly to `cents`: 100 cents
        // over three lots of equal value give 33, 33 and 34, where rounding each on its own would
        // lose a cent.
        const qint64 share = i + 1 < lots.size() ? mulDivRound(cents, lots[i].second, base) : rest;
        rest -= share;
        // The share is stored negative, as it lowers the value of the goods. The row names no
        // move, and laterShortfall() finds the write-down's own rows by that.
        db.exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, lot_id, document_id, adj_date, value_cents, "
                               "kind, note) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {item.id, idOrNull(lots[i].first), documentId, isoDate(date), -share, stockadjust::Impairment, basis});
    }
}

} // namespace

// Takes the goods out of one warehouse as an issue would, then puts the same parts into the other,
// lot and value unchanged. The item's total quantity and value stay as they were, so no journal
// document is made and the moves have no document id.
OpResult Warehousing::transfer(const QDate &date, qint64 itemId, qint64 quantity, qint64 from, qint64 to,
                               qint64 lotId, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item || !item->isGoods())
            return fail(QStringLiteral("Изберете стока."));
        if (!date.isValid() || from == to || !warehouseExists(db, from) || !warehouseExists(db, to))
            return fail(QStringLiteral("Изберете датата и два различни склада."));
        if (const QString closed = PeriodService(db, user).writeRefusal(date); !closed.isEmpty())
            return fail(closed);
        QString reason;
        // The plan splits the quantity into parts, each with its own lot and value. An empty plan
        // is a refusal, with its text in `reason`.
        const QList<IssuePart> plan = stock.planIssue(itemId, quantity, date, from, lotId, &reason);
        if (plan.isEmpty())
            return fail(reason);

        // Read before the first insert, so that laterCountRefusal() below is given the point after
        // which this transfer's own moves begin.
        const qint64 since = stock.lastMove();
        const QString insert = QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, "
                                              "warehouse_id, lot_id, kind, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // A part of 2 pieces worth 10.00 writes -2000 and -1000 in the first warehouse and 2000
        // and 1000 in the second. If the two rows differed, the transfer would create or destroy
        // stock or value.
        for (const IssuePart &part : plan) {
            db.exec(insert, {itemId, isoDate(date), -part.quantity, -part.value, from, idOrNull(part.lotId),
                             stockmove::TransferOut, text(note)});
            db.exec(insert, {itemId, isoDate(date), part.quantity, part.value, to, idOrNull(part.lotId),
                             stockmove::TransferIn, text(note)});
        }
        // This runs after all parts are written, because the query has to count them. Unlike
        // issue(), a transfer may be dated before other moves of the item, so the days after it
        // are checked one by one, per lot of the plan; a part without a lot checks the warehouse
        // as a whole.
        for (const IssuePart &part : plan)
            refuseLaterShortage(db, *item, from, part.lotId, date);
        if (const QString counted = stock.laterCountRefusal(since, QStringLiteral("Преместването")); !counted.isEmpty())
            return fail(counted);
        writeAudit(db, user,
                   QStringLiteral("Преместени %1 %2 %3 между складове")
                       .arg(StockService::formatQty(quantity), item->unit, item->name),
                   QStringLiteral("stock_move"), itemId);
        // The id returned is the item's, since there is no document to return.
        return OpResult{itemId, {}};
    });
}

// Costs the goods through planIssue() and takes them out against the account in the request. What
// carries the moves depends on value and kind: a posted document when there is value, a stock
// document without journal lines for the kinds in carriedWithoutValue(), and otherwise no
// document, just an audit entry. The returned id is 0 in that last case.
OpResult Warehousing::issue(const StockIssue &request) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Бележката"), request.note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(request.itemId);
        if (!item || !item->isGoods())
            return fail(QStringLiteral("Изберете стока."));
        if (!request.date.isValid() || !stockmove::takesOut(request.kind))
            return fail(QStringLiteral("Въведете датата и вида на изписването."));
        if (const QString closed = PeriodService(db, user).writeRefusal(request.date); !closed.isEmpty())
            return fail(closed);
        if (!warehouseExists(db, request.warehouseId))
            return fail(QStringLiteral("Изберете склад."));
        // The item's own account is refused because the entry would debit and credit the same
        // account, and the goods would leave without their value leaving the account.
        if (!postable(db, request.account) || request.account == item->accountCode)
            return fail(QStringLiteral("Изберете сметката, която поема отчетната стойност."));
        if (const QString order = orderAccountRefusal(db, request.account); !order.isEmpty())
            return fail(order);
        QString reason;
        const QList<IssuePart> plan =
            stock.planIssue(item->id, request.quantity, request.date, request.warehouseId, request.lotId, &reason);
        if (plan.isEmpty())
            return fail(reason);
        // The test covers the item in all warehouses and lots, not just the one issued from. A
        // move on the same day is no obstacle; one dated even a day later is.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE item_id = ? AND move_date > ?)"),
                      {item->id, isoDate(request.date)})
                .toBool())
            return fail(QStringLiteral("Има по-късни движения на %1: изписването е с дата след тях.").arg(item->name));
        // Reservations hold back the plain issue alone; shortages, scrapping and the other
        // outgoing kinds may take reserved goods. With 10 pieces on hand and 4 reserved, 6 are
        // free and an issue of 7 is refused.
        if (request.kind == stockmove::Issue) {
            const qint64 free = stock.onHand(item->id, request.date, request.warehouseId, 0)
                                - reserved(item->id, request.warehouseId);
            // More may be reserved than is on hand, which makes `free` negative; the message then
            // shows 0.
            if (free < request.quantity)
                return fail(QStringLiteral("Свободни са %1 %2 от %3: останалото е резервирано. Освободете резервацията "
                                           "или изпишете по-малко.")
                                .arg(StockService::formatQty(std::max<qint64>(free, 0)), item->unit, item->name));
        }
        // The parts may carry different unit costs, so the document's amount is their sum and
        // matches the moves to the cent.
        qint64 value = 0;
        for (const IssuePart &part : plan)
            value += part.value;

        // Has to be read before any move is written, including those written through
        // postStockCarrier() below.
        const qint64 since = stock.lastMove();
        qint64 documentId = 0;
        // A blank note still gives the document a basis, made of the kind's title and the item's
        // name. The -1 asks for the title of an outgoing move; takeIn() passes 1.
        const QString basis = text(request.note).isEmpty()
                                  ? QStringLiteral("%1 на %2").arg(moveTitle(request.kind, -1), item->name)
                                  : text(request.note);
        // Without value there is no journal line to write, so documentId stays 0 and the choice is
        // made further down.
        if (value != 0) {
            const OpResult saved = postMoveValue(
                db, user, *item, false, request.account, value, request.quantity,
                QStringLiteral("Отчетна стойност: %1 %2 %3")
                    .arg(StockService::formatQty(request.quantity), item->unit, item->name),
                request.date, basis);
            if (!saved.ok())
                return saved;
            documentId = saved.id;
        }
        // The moves are wrapped in a function because they need the id of the document that
        // carries them, and postStockCarrier() has that id only once it has made its document.
        const auto writeMoves = [&](qint64 carrier) {
            for (const IssuePart &part : plan) {
                insertMove(db, item->id, carrier, request.date, -part.quantity, -part.value, request.warehouseId,
                           part.lotId, request.kind, request.note);
            }
        };
        // Scrapping goods of no value gets a stock document here, while a plain issue of no value
        // writes its moves with id 0. The test on documentId keeps a valued issue on the document
        // already posted for it.
        if (documentId == 0 && carriedWithoutValue(request.kind, request.note))
            documentId = postStockCarrier(db, user, request.date, basis, writeMoves);
        else
            writeMoves(documentId);
        if (const QString counted = stock.laterCountRefusal(since, movementNoun(request.kind, request.note));
            !counted.isEmpty())
            return fail(counted);
        // Still 0 means that neither branch made a document, so this entry is the record of the
        // move. Moves with a document are not recorded again here.
        if (documentId == 0)
            auditValueless(db, user, *item, moveTitle(request.kind, -1), request.quantity);
        return OpResult{documentId, {}};
    });
}

// Takes goods back in as a return or a surplus, at the value given in the request; nothing is
// costed here. The document and carrier rules mirror issue(): a valued receipt is posted, a
// valueless return or counted surplus gets a stock document without journal lines, and a valueless
// surplus keyed by hand gets an audit entry and returns id 0.
OpResult Warehousing::takeIn(const StockReceipt &request) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Бележката"), request.note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(request.itemId);
        if (!item || !item->isGoods())
            return fail(QStringLiteral("Изберете стока."));
        // Purchased goods do not come in this way: they go through receive(), which ties them to
        // the purchase document.
        if (!request.date.isValid()
            || (request.kind != stockmove::Return && request.kind != stockmove::Surplus))
            return fail(QStringLiteral("Въведете датата и вида на приемането."));
        if (const QString closed = PeriodService(db, user).writeRefusal(request.date); !closed.isEmpty())
            return fail(closed);
        if (!warehouseExists(db, request.warehouseId))
            return fail(QStringLiteral("Изберете склад."));
        // A value of zero is allowed, unlike in receive(), where the purchase has to give the
        // goods some value.
        if (request.quantity <= 0 || request.value < 0)
            return fail(QStringLiteral("Количеството трябва да е положително, а стойността неотрицателна."));
        if (!withinAmountBound(request.value))
            return fail(amountBoundRefusal(Money{request.value}));
        // The account matters only when there is value to book, so a valueless receipt may leave
        // it empty. The item's own account is refused, as it would stand on both sides of the
        // entry.
        if (request.value > 0 && (!postable(db, request.account) || request.account == item->accountCode))
            return fail(QStringLiteral("Изберете сметката, от която идва стойността."));
        if (request.value > 0) {
            if (const QString order = orderAccountRefusal(db, request.account); !order.isEmpty())
                return fail(order);
            // The receipt credits this account, so its balance falls by the value. The register is
            // asked whether the assets kept there would still be covered; no result means they
            // would be.
            if (const std::optional<RegisterShortfall> left =
                    registerShortfall(db, user, {{request.account, request.value}}))
                return fail(assetAccountRefusal(db, *left));
        }
        const QString lotNo = text(request.lotNo);
        if (!item->tracking.isEmpty() && lotNo.isEmpty())
            return fail(QStringLiteral("Въведете партидата или серийния номер."));
        // Quantities are in thousandths, so 1000 is exactly one piece, and one serial number
        // stands for one piece.
        if (item->tracking == stocktracking::Serial && request.quantity != 1000)
            return fail(QStringLiteral("Стока със сериен номер се приема по една бройка."));

        // Read ahead of the move so that laterCountRefusal() can be told where this receipt
        // starts.
        const qint64 since = stock.lastMove();
        qint64 documentId = 0;
        const QString basis = text(request.note).isEmpty()
                                  ? QStringLiteral("%1: %2").arg(moveTitle(request.kind, 1), item->name)
                                  : text(request.note);
        if (request.value > 0) {
            const OpResult saved = postMoveValue(
                db, user, *item, true, request.account, request.value, request.quantity,
                QStringLiteral("%1 %2 %3").arg(StockService::formatQty(request.quantity), item->unit, item->name),
                request.date, basis);
            if (!saved.ok())
                return saved;
            documentId = saved.id;
        }
        // The lot is resolved only after the checks above have passed. For goods without tracking
        // it stays 0, and a lot number given in the request is ignored.
        const qint64 lot = item->tracking.isEmpty() ? 0 : lotFor(item->id, lotNo, request.expiry);
        const auto writeMove = [&](qint64 carrier) {
            insertMove(db, item->id, carrier, request.date, request.quantity, request.value, request.warehouseId, lot,
                       request.kind, request.note);
        };
        // A return with no value goes onto a stock document, as does a surplus whose note has the
        // count prefix; the same surplus with an ordinary note is written with id 0.
        if (documentId == 0 && carriedWithoutValue(request.kind, request.note))
            documentId = postStockCarrier(db, user, request.date, basis, writeMove);
        else
            writeMove(documentId);
        if (const QString counted = stock.laterCountRefusal(since, movementNoun(request.kind, request.note));
            !counted.isEmpty())
            return fail(counted);
        if (documentId == 0)
            auditValueless(db, user, *item, moveTitle(request.kind, 1), request.quantity);
        return OpResult{documentId, {}};
    });
}

// Compares the counted quantity with the book quantity at the date and posts the difference.
// Rights, period, warehouse and accounts are not checked here but in issue() or takeIn(), whose
// transact calls run inside this one.
OpResult Warehousing::count(const QDate &date, qint64 itemId, qint64 warehouseId, qint64 lotId, qint64 counted,
                            const QString &shortageAccount, const QString &surplusAccount) const
{
    // The transaction is begun as Immediate, because the book quantity is read before anything is
    // written: another writer must not change the stock between reading it and posting the
    // difference.
    return transact(db, [&]() -> OpResult {
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item || !item->isGoods())
            return fail(QStringLiteral("Изберете стока."));
        if (counted < 0)
            return fail(QStringLiteral("Преброеното количество не може да е отрицателно."));
        const qint64 book = stock.onHand(itemId, date, warehouseId, lotId);
        if (counted == book)
            return fail(QStringLiteral("Преброеното съвпада с книжната наличност: няма какво да се осчетоводи."));
        // With 10 pieces in the books, a count of 8 becomes a shortage of 2 and a count of 13 a
        // surplus of 3. Only the account for that side is used.
        if (counted < book) {
            StockIssue request;
            request.date = date;
            request.itemId = itemId;
            request.quantity = book - counted;
            request.warehouseId = warehouseId;
            request.lotId = lotId;
            request.account = shortageAccount;
            // The prefix is what isCount() recognises, so a shortage of no value still gets its
            // stock document. A tracked item counted without choosing a lot has the text for all
            // lots added.
            request.note = CountShortageNote + item->name
                           + (item->tracking.isEmpty() || lotId > 0 ? QString() : CountAllLotsNote);
            request.kind = stockmove::Shortage;
            return issue(request);
        }
        const qint64 difference = counted - book;
        // Quantity is taken over all warehouses and lots because bookValue() below is asked for
        // the whole item; dividing that value by the stock of one warehouse would overstate the
        // unit cost.
        const qint64 held = stock.onHand(itemId, date, 0, 0);
        // The surplus is valued at the average book cost while goods are held: 10 pieces worth
        // 50.00 and 3 found give 5000 × 3000 ÷ 10000 = 1500 cents. With nothing held, the purchase
        // price serves instead: 2500000 millionths become 250 cents, and 3 pieces give 250 × 3000
        // ÷ 1000 = 750 cents.
        const qint64 value = held > 0 ? mulDivRound(stock.bookValue(itemId, date, 0), difference, held)
                                      : mulDivRound(roundedDivide(item->purchasePriceMicros, 10000), difference, 1000);
        StockReceipt request;
        request.date = date;
        request.itemId = itemId;
        request.quantity = difference;
        request.value = value;
        request.warehouseId = warehouseId;
        // takeIn() identifies a lot by its number, so the id is turned back into one. Without a
        // lot the number stays empty, and takeIn() refuses the surplus if the item is tracked.
        if (lotId > 0)
            request.lotNo = db.scalar(QStringLiteral("SELECT lot_no FROM stock_lots WHERE id = ?"), {lotId}).toString();
        request.account = surplusAccount;
        request.note = CountSurplusNote + item->name;
        request.kind = stockmove::Surplus;
        return takeIn(request);
    }, {Transaction::Begin::Immediate,
        QStringLiteral("Стойността на излишъка е твърде голяма: най-много %1 EUR.").arg(Money{MaxAmountCents}.toString())});
}

// Lowers the value of the goods without changing their quantity, by a memorial document that
// debits the expense and credits the item's account. With `post` false it stays a draft; its
// adjustment rows are written all the same, and the sharing and the check of later days are left
// out.
OpResult Warehousing::writeDown(const QDate &date, qint64 itemId, Money amount, const QString &account,
                                bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item || !item->isGoods())
            return fail(QStringLiteral("Изберете стока."));
        if (!date.isValid() || amount.cents <= 0)
            return fail(QStringLiteral("Въведете датата и сумата на обезценката."));
        if (const QString above = aboveBook(stock, itemId, date, amount.cents); !above.isEmpty())
            return fail(above);
        if (!postable(db, account) || account == item->accountCode)
            return fail(QStringLiteral("Изберете сметката за разхода от обезценка."));
        // Debiting an account that holds goods would move the value onto other stock instead of
        // making it an expense.
        if (stock.keepsItems(account))
            return fail(goodsAccountRefusal(account));

        // The line names the item but has no quantity, since only value changes.
        EntryLine line;
        line.debit = account;
        line.credit = item->accountCode;
        line.amount = amount;
        line.note = QStringLiteral("Обезценка на материални запаси");
        line.itemId = item->id;
        const QString basis = QStringLiteral("Обезценка на %1 до нетната реализируема стойност").arg(item->name);
        const OpResult saved = saveStockDocument(db, user, doctype::Memorial, date,
                                                 QStringLiteral("Вътрешен документ"), basis, line, post,
                                                 {ValueOnlySide{item->id, item->accountCode}});
        if (!saved.ok())
            return saved;
        // The rows need the id of the saved document, so they come after it. For a draft,
        // renewWriteDown() can later replace them from the edited lines.
        writeDownChange(db, stock, *item, saved.id, date, amount.cents, basis);
        // The goods issued since its date give their part; a draft's give it when it is posted.
        if (post) {
            // The order matters: laterShortfall() counts the parts carried by this document as
            // given to issues. Run before the sharing, it would see the whole write-down still on
            // the goods and could refuse one that fits.
            if (const QString unshared = writtenDownShares(db, user, saved.id); !unshared.isEmpty())
                return fail(unshared);
            if (const QString shortfall = laterShortfall(saved.id); !shortfall.isEmpty())
                return fail(shortfall);
        }
        return OpResult{saved.id, {}};
    });
}

// Brings the adjustment rows of a draft write-down into line with its edited lines and date.
// Posted documents, stornos and documents without impairment rows are left alone and give an empty
// answer. The delete and the inserts at the end are not wrapped here, so the caller's transaction
// has to hold them together.
QString Warehousing::renewWriteDown(const Document &doc) const
{
    if (doc.posted || doc.stornoOf > 0)
        return {};
    qint64 itemId = 0;
    QString note;
    // A write-down split by lots has several rows, but writeDownChange() gives them the same item
    // and note, so one row is enough.
    db.each(QStringLiteral("SELECT item_id, note FROM stock_adjustments WHERE document_id = ? AND kind = ? LIMIT 1"),
            {doc.id, stockadjust::Impairment}, [&](const SqlRow &q) {
                itemId = q.integer(0);
                note = q.text(1);
            });
    if (itemId == 0)
        return {};
    const StockService stock{db, user};
    const std::optional<StockItem> item = stock.item(itemId);
    if (!item)
        return QStringLiteral("Изберете стока.");
    if (doc.typeCode != doctype::Memorial)
        return QStringLiteral("Черновата е обезценка на „%1“ и остава мемориален ордер.").arg(item->name);
    // What the lines take off the item's account for the item; an expense, never onto goods.
    qint64 cents = 0;
    // The amount is the net of the item's lines: a credit of 50.00 and a debit of 10.00 on its
    // account make a write-down of 40.00. A line with that account on both sides adds and
    // subtracts the same sum and counts for nothing. Lines for other items are skipped.
    for (const EntryLine &line : doc.lines) {
        if (line.itemId != itemId)
            continue;
        // The same rule as in writeDown(), applied again because the accounts of a draft can be
        // edited. A line with the item's own account on both sides is let through, as it moves no
        // value.
        if (line.credit == item->accountCode && line.debit != item->accountCode && stock.keepsItems(line.debit))
            return goodsAccountRefusal(line.debit);
        if (line.credit == item->accountCode)
            cents += line.amount.cents;
        if (line.debit == item->accountCode)
            cents -= line.amount.cents;
    }
    // Zero or less means the lines no longer take value off the item, so there is no write-down
    // left to record.
    if (!doc.date.isValid() || cents <= 0)
        return QStringLiteral("Черновата е обезценка на „%1“: оставете ѝ ред, който кредитира сметка %2 за стоката "
                              "със сумата на обезценката.")
            .arg(item->name, item->accountCode);
    // Checked at the draft's present date, since the book value there may differ from that on the
    // date it was first entered.
    if (const QString above = aboveBook(stock, itemId, doc.date, cents); !above.isEmpty())
        return above;
    // The old rows go only after the checks have passed, so a refusal leaves them in place. They
    // are replaced rather than updated because a new date or amount can change which lots take a
    // share. Their note was read above and is written again.
    db.exec(QStringLiteral("DELETE FROM stock_adjustments WHERE document_id = ? AND kind = ?"),
            {doc.id, stockadjust::Impairment});
    writeDownChange(db, stock, *item, doc.id, doc.date, cents, note);
    return {};
}

// Looks for days, from the write-down's date on, on which the item's value falls below zero while
// part of this write-down still lies on the goods. If there are such days, the refusal names the
// largest write-down that would fit them all.
QString Warehousing::laterShortfall(qint64 documentId) const
{
    qint64 itemId = 0;
    QString from;
    qint64 cents = 0;
    // Rows tied to a move are parts given to issues and are left out, so `cents` is the write-down
    // as entered, turned positive by the minus sign. A storno gives no row, and the method ends
    // below with no refusal.
    db.each(QStringLiteral("SELECT a.item_id, MIN(a.adj_date), -SUM(a.value_cents) FROM stock_adjustments a JOIN "
                           "documents d ON d.id = a.document_id WHERE a.document_id = ? AND a.move_id IS NULL AND "
                           "a.kind = ? AND d.storno_of IS NULL GROUP BY a.item_id"),
            {documentId, stockadjust::Impairment}, [&](const SqlRow &q) {
                itemId = q.integer(0);
                from = q.text(1);
                cents = q.integer(2);
            });
    if (itemId == 0 || cents <= 0)
        return {};
    // By day: the change of the item's value, and of it what the write-down and its parts given to issues made.
    QMap<QString, std::pair<qint64, qint64>> days;
    // The document's own moves count whatever its status, and the rest only when they are live.
    // The map is keyed by ISO date, so it is later walked in calendar order.
    db.each(QStringLiteral("SELECT m.move_date, SUM(m.value_cents) FROM stock_moves m WHERE m.item_id = ? AND "
                           "(m.document_id = ? OR ")
                + Live + QStringLiteral(") GROUP BY m.move_date"),
            {itemId, documentId, docstatus::Posted},
            [&](const SqlRow &q) { days[q.text(0)].first += q.integer(1); });
    // Two sums per day: the item's whole change of value, and the share of it made by this
    // document, either on its own rows or on rows it carries for issues. The id is bound three
    // times, twice for the CASE and once for the filter.
    db.each(QStringLiteral("SELECT a.adj_date, SUM(a.value_cents), SUM(CASE WHEN a.document_id = ? OR a.carrier_id "
                           "= ? THEN a.value_cents ELSE 0 END) FROM stock_adjustments a WHERE a.item_id = ? AND "
                           "(a.document_id = ? OR ")
                + LiveAdj + QStringLiteral(") GROUP BY a.adj_date"),
            {documentId, documentId, itemId, documentId, docstatus::Posted}, [&](const SqlRow &q) {
                days[q.text(0)].first += q.integer(1);
                days[q.text(0)].second += q.integer(2);
            });
    // Where the goods end a day below nothing for it, it may take at most their value that day without it, over
    // the part of it left on them: a later write-down took the rest.
    qint64 value = 0;
    // Both totals run from the item's first day, because the value held before the write-down
    // decides how much it may take. Days before `from` are added up but not judged.
    qint64 own = 0;
    std::optional<qint64> most;
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        value += day->first;
        own += day->second;
        // Where `own` is zero or more, nothing of this write-down is left on the goods, and making
        // it smaller wouldn't help that day.
        if (day.key() < from || value >= 0 || own >= 0)
            continue;
        const qint64 without = value - own;
        // Say a write-down of 10000 has 6000 left on the goods and the value ends at -1000.
        // Without it the goods would be worth 5000, so it may be at most 5000 × 10000 ÷ 6000 =
        // 8333. Rounding down keeps the limit on the side that fits, and a negative value makes
        // `without` smaller than -own, as mulDivDown() requires. Goods worth nothing even without
        // it allow 0.
        const qint64 fits = without > 0 ? mulDivDown(without, cents, -own) : 0;
        // The tightest day decides, so the smallest limit is kept.
        most = most ? std::min(*most, fits) : fits;
    }
    return most ? aboveValue(*most) : QString();
}

// Takes goods of a posted purchase into a warehouse, on the purchase's date. The value is already
// on the item's account through that document, so no journal entry is made; the move just assigns
// part of it to the goods. The id returned is the move's, not a document's.
OpResult Warehousing::receive(qint64 documentId, qint64 itemId, qint64 quantity, Money value, qint64 warehouseId,
                              const QString &lotNumber, const QDate &expiry) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const StockService stock{db, user};
        const std::optional<StockItem> item = stock.item(itemId);
        const std::optional<Document> doc = DocumentRepository(db).load(documentId);
        // Inactive means no new use: the goods a purchase's lines bought and has not taken in yet are still taken
        // in against it, and no more.
        const QList<StockService::Awaiting> awaited = stock.awaitingReceipt(documentId);
        // May find nothing. An active item can still be taken in then, limited by the value left
        // on the purchase; an inactive one is refused in the next check.
        const auto due = std::find_if(awaited.cbegin(), awaited.cend(),
                                      [&](const StockService::Awaiting &a) { return a.itemId == itemId; });
        if (!item || !item->isGoods() || (!item->active && due == awaited.cend()))
            return fail(QStringLiteral("Изберете стока."));
        // A storno, or a purchase that has been reversed, holds no value that goods could take.
        if (!doc || !doc->posted || !kindHas(doc->kind, &DocumentKind::isPurchase) || doc->stornoOf > 0
            || doc->hasStorno)
            return fail(QStringLiteral("Заприхождаването е към осчетоводен, несторниран документ за покупка."));
        // The purchase's date is tested because the move is written with it, whatever the day of
        // entry.
        if (const QString closed = PeriodService(db, user).writeRefusal(doc->date); !closed.isEmpty())
            return fail(closed);
        if (!warehouseExists(db, warehouseId))
            return fail(QStringLiteral("Изберете склад."));
        if (quantity <= 0 || value.cents <= 0)
            return fail(QStringLiteral("Количеството и стойността трябва да са положителни."));
        // `due` may be read here: an inactive item without an awaiting entry was already refused
        // above. The short-circuit on `active` keeps an end iterator from being dereferenced for
        // active goods.
        if (!item->active && quantity > due->quantity)
            return fail(QStringLiteral("Стоката „%1“ е неактивна: по %2 се заприходяват само купените и още "
                                       "незаприходени %3 %4.")
                            .arg(item->name, doc->reference(), StockService::formatQty(due->quantity), item->unit));
        const QString lotNo = text(lotNumber);
        const bool serial = item->tracking == stocktracking::Serial;
        if (!item->tracking.isEmpty() && lotNo.isEmpty())
            return fail(serial ? QStringLiteral("Въведете серийния номер.") : QStringLiteral("Въведете номера на партидата."));
        if (serial && quantity != 1000)
            return fail(QStringLiteral("Стока със сериен номер се заприхождава по една бройка."));
        // A purchase brings in a new piece, so a serial number already known for the item is
        // refused. takeIn() has no such test, as a returned piece may come back under its old
        // number.
        if (serial
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_lots WHERE item_id = ? AND lot_no = ?)"),
                         {itemId, lotNo})
                   .toBool())
            return fail(QStringLiteral("Сериен номер %1 вече е заприходен.").arg(lotNo));
        // The purchase holds the value on the account it booked it to: goods kept on another one take none of it.
        const qint64 open = stock.unassignedOn(documentId, item->accountCode);
        // If the purchase booked 500.00 to the item's account and 300.00 is already assigned, up
        // to 200.00 can still be taken in.
        if (value.cents > open)
            return fail(QStringLiteral("Остават за разпределяне %1 EUR от стойността на %2.")
                            .arg(Money{open}.toString(), doc->reference()));

        const qint64 lot = item->tracking.isEmpty() ? 0 : lotFor(itemId, lotNo, expiry);
        const qint64 since = stock.lastMove();
        // Written directly rather than through insertMove(), which doesn't return the id of the
        // new row.
        const qint64 moveId =
            db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                   "warehouse_id, lot_id, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {itemId, documentId, isoDate(doc->date), quantity, value.cents, warehouseId, idOrNull(lot),
                     stockmove::Receipt})
                .lastInsertId()
                .toLongLong();
        if (const QString counted = stock.laterCountRefusal(since, QStringLiteral("Заприхождаването"));
            !counted.isEmpty())
            return fail(counted);
        writeAudit(db, user,
                   QStringLiteral("Заприходени %1 %2 по %3 за %4 EUR")
                       .arg(StockService::formatQty(quantity), item->name, doc->reference(), value.toString()),
                   QStringLiteral("stock_move"), documentId);
        return OpResult{moveId, {}};
    });
}

// Takes the amount on the cost document that is not yet spread and adds it to the goods of the
// delivery, by quantity or otherwise as spreadOnDelivery() shares it. The two may be one document,
// such as a purchase that lists both goods and transport.
OpResult Warehousing::spreadCosts(qint64 costDocumentId, qint64 deliveryDocumentId, bool byQuantity) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const DocumentRepository repository(db);
        const std::optional<Document> cost = repository.load(costDocumentId);
        const std::optional<Document> delivery = repository.load(deliveryDocumentId);
        if (!cost || !delivery || !cost->posted || !delivery->posted)
            return fail(QStringLiteral("Изберете осчетоводените документи: този с разходите и този на доставката."));
        // A reversed cost has nothing left to spread, a reversed delivery no goods to take it.
        for (const Document *doc : {&*cost, &*delivery}) {
            // Compared by address, not by id: the two are loaded separately, so this holds even
            // when both are the same document.
            const bool isCost = doc == &*cost;
            // This document is itself a reversal. The test after it covers the opposite case, a
            // document that has been reversed by another.
            if (doc->stornoOf > 0)
                return fail(QStringLiteral("%1 е сторно на %2: разходи се разпределят от осчетоводена покупка върху "
                                           "стоките на друга.")
                                .arg(doc->reference(), repository.reference(doc->stornoOf)));
            if (!doc->hasStorno)
                continue;
            // standingId() builds the part of the query that finds the reversal in force, so that
            // the message can name it; its placeholder is bound to this document.
            const qint64 undone =
                db.scalar(QStringLiteral("SELECT ") + reversal::standingId(QStringLiteral("?")), {doc->id}).toLongLong();
            return fail(QStringLiteral("%1 е сторниран с %2: %3.")
                            .arg(doc->reference(), repository.reference(undone),
                                 isCost ? QStringLiteral("разходите по него вече са взети обратно и няма какво да се "
                                                         "разпредели")
                                        : QStringLiteral("стоките по него вече не са в склада и не поемат разходи")));
        }
        const StockService stock{db, user};
        // Spread over its own receipts, the document's goods not yet taken in would leave their value to the others.
        if (costDocumentId == deliveryDocumentId) {
            // One item still awaiting receipt is enough to refuse, and the first is the one named.
            if (const QList<StockService::Awaiting> awaiting = stock.awaitingReceipt(costDocumentId);
                !awaiting.isEmpty()) {
                const std::optional<StockItem> item = stock.item(awaiting.first().itemId);
                return fail(QStringLiteral("Стоката „%1“ по %2 още не е заприходена: заприходете я, после "
                                           "разпределете разходите.")
                                .arg(item ? item->name : QString(), cost->reference()));
            }
        }
        // The whole open amount is spread at once; there is no way to ask for a part of it. An
        // amount of zero or less leaves nothing to do.
        const qint64 amount = stock.spreadable(costDocumentId);
        if (amount <= 0)
            return fail(QStringLiteral("По %1 няма стойност по сметката на стоките, която да не е разпределена.")
                            .arg(cost->reference()));
        qint64 receipts = 0;
        // An empty text means the amount was spread. `receipts` is filled in by the call and goes
        // back in the result's id field, so callers must not take that field for a document or
        // move id.
        const QString unspread = spreadOnDelivery(db, user, amount, *cost, *delivery, byQuantity, &receipts);
        if (!unspread.isEmpty())
            return fail(unspread);
        writeAudit(db, user,
                   QStringLiteral("Разходи %1 от %2 разпределени върху стоките по %3")
                       .arg(Money{amount}.toString(), cost->reference(), delivery->reference()),
                   QStringLiteral("stock_adjustment"), costDocumentId);
        return OpResult{receipts, {}};
    });
}

} // namespace tuvel
