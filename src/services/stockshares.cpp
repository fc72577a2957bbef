// The parts of a change of value of a receipt that belong to goods already gone: booked to the accounts that took
// those goods, carried on through production orders, and given back with the goods when an issue is reversed.

#include "stocklayers.h"

#include "core/access.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "assetlife.h"
#include "assets.h"
#include "documents.h"
#include "production.h"
#include "stock.h"

#include <algorithm>
#include <limits>

namespace tuvel {

namespace {

// The condition under which an adjustment (alias a) counts; binds one document id, then docstatus::Posted.
const QString LiveAdjustment = QStringLiteral("(a.document_id IS NULL OR a.document_id = ? OR EXISTS (SELECT 1 FROM "
                                              "documents d WHERE d.id = a.document_id AND d.status = ?))");

// Where the document took the item's goods: the debit of its cost line, whatever became of the document since.
QString costAccountOf(const Database &db, qint64 documentId, const StockItem &item)
{
    return db
        .scalar(QStringLiteral("SELECT debit_code FROM entries WHERE document_id = ? AND item_id = ? AND credit_code = ? "
                               "ORDER BY line_no LIMIT 1"),
                {documentId, item.id, item.accountCode})
        .toString();
}

// The production order whose materials the issue move took, when it did.
std::optional<ProductionOrder> orderOfIssue(const Database &db, qint64 moveId)
{
    const qint64 orderId =
        db.scalar(QStringLiteral("SELECT e.order_id FROM stock_moves m JOIN production_entries e ON e.document_id = "
                                 "m.document_id AND e.item_id = m.item_id AND e.kind = ? WHERE m.id = ? AND "
                                 "m.qty_milli < 0 ORDER BY e.id LIMIT 1"),
                  {prodentry::Material, moveId})
            .toLongLong();
    if (orderId <= 0)
        return std::nullopt;
    return ProductionService{db, QString()}.order(orderId);
}

// The quantity of the item that reversals and credit notes posted before the other document have given back of
// what the document took out, less what the stornos of those posted before it took out again.
qint64 givenBackBefore(const Database &db, qint64 documentId, qint64 itemId, qint64 otherId, qint64 lot)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m JOIN documents r ON r.id = "
                               "m.document_id WHERE m.item_id = ?1 AND r.status = ?2 AND r.id < ?4 AND (?5 < 0 OR "
                               "COALESCE(m.lot_id, 0) = ?5) AND "
                               "((m.qty_milli > 0 AND (r.storno_of = ?3 OR r.related_doc_id = ?3)) OR (m.qty_milli < 0 "
                               "AND r.storno_of IN (SELECT g.id FROM documents g WHERE g.storno_of = ?3 OR "
                               "g.related_doc_id = ?3)))"),
                {itemId, docstatus::Posted, documentId, otherId, lot})
        .toLongLong();
}

// A part of the source's own change on an issue that came back with goods given back since and stays with them:
// on the move that brought them back, with the account the issue had taken it to.
struct Staying {
    StockItem item;
    qint64 lotId = 0;
    qint64 moveId = 0;
    qint64 cents = 0; // as a change of that move's value
    QString account;
};

QList<Staying> stayingParts(const Database &db, qint64 sourceId)
{
    struct Own {
        qint64 itemId;
        qint64 cents;
        qint64 documentId; // of the issue
        qint64 lot;        // lot by lot, the lot; else -1
    };
    QList<Own> own;
    // By issue and item, shared out once: what one issue took of several receipts is one part; lot by lot, by lot.
    db.each(QStringLiteral("SELECT a.item_id, SUM(a.value_cents), m.document_id, CASE WHEN i.valuation = ? AND "
                           "i.tracking <> '' THEN COALESCE(m.lot_id, 0) ELSE -1 END FROM stock_adjustments a JOIN "
                           "stock_moves m ON m.id = a.move_id JOIN stock_items i ON i.id = a.item_id WHERE "
                           "a.document_id = ? AND a.kind = ? AND m.qty_milli < 0 AND m.document_id IS NOT NULL AND "
                           "m.document_id <> ? GROUP BY 1, 3, 4 ORDER BY MIN(a.id)"),
            {stockvaluation::Specific, sourceId, stockadjust::Landed, sourceId},
            [&](const SqlRow &q) { own.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3)}); });
    const StockService stock{db, QString()};
    QList<Staying> staying;
    for (const Own &p : std::as_const(own)) {
        const qint64 issued =
            -db.scalar(QStringLiteral("SELECT COALESCE(SUM(qty_milli), 0) FROM stock_moves WHERE document_id = ? AND "
                                      "item_id = ? AND qty_milli < 0 AND (?3 < 0 OR COALESCE(lot_id, 0) = ?3)"),
                       {p.documentId, p.itemId, p.lot})
                 .toLongLong();
        const qint64 out = issued - givenBackBefore(db, p.documentId, p.itemId, sourceId, p.lot);
        const std::optional<StockItem> item = stock.item(p.itemId);
        const QString account = item ? costAccountOf(db, p.documentId, *item) : QString();
        if (out <= 0 || account.isEmpty())
            continue;
        qint64 given = 0;
        qint64 taken = 0;
        // By those that stand: what a reversal and its storno did since, the goods back and out again, is undone.
        db.each(QStringLiteral("SELECT m.id, COALESCE(m.lot_id, 0), m.qty_milli FROM stock_moves m JOIN documents r "
                               "ON r.id = m.document_id WHERE m.item_id = ? AND m.qty_milli > 0 AND r.status = ? AND "
                               "(r.storno_of = ? OR r.related_doc_id = ?) AND r.id > ? AND (?6 < 0 OR "
                               "COALESCE(m.lot_id, 0) = ?6) AND ")
                    + reversal::notReversed(QStringLiteral("r.id")) + QStringLiteral(" ORDER BY m.id"),
                {p.itemId, docstatus::Posted, p.documentId, p.documentId, sourceId, p.lot}, [&](const SqlRow &q) {
                    given = std::min(given + q.integer(2), out);
                    const qint64 back = mulDivRound(p.cents, given, out) - taken;
                    taken += back;
                    staying.append({*item, q.integer(1), q.integer(0), back, account});
                });
    }
    return staying;
}

// The shares together by the key of their moves and by account, on the latest move; a key of document 0 stays apart.
template <typename KeyOf>
QList<SoldShare> together(const QList<SoldShare> &shares, KeyOf keyOf)
{
    QList<SoldShare> merged;
    QList<std::pair<qint64, qint64>> keys;
    for (const SoldShare &share : shares) {
        const std::pair<qint64, qint64> key = keyOf(share.issueMoveId);
        qsizetype at = 0;
        while (at < merged.size() && (key.first == 0 || keys[at] != key || merged[at].account != share.account))
            ++at;
        if (at == merged.size()) {
            merged << share;
            keys << key;
            continue;
        }
        merged[at].cents += share.cents;
        merged[at].issueMoveId = std::max(merged[at].issueMoveId, share.issueMoveId);
    }
    return merged;
}

} // namespace

void ValueBooking::move(const QString &from, const QString &to, qint64 cents, const QString &note,
                        const StockItem &item)
{
    if (cents == 0 || from == to)
        return;
    EntryLine line;
    line.debit = cents > 0 ? to : from;
    line.credit = cents > 0 ? from : to;
    line.amount = Money{cents > 0 ? cents : -cents};
    line.note = note;
    line.itemId = item.id;
    line.unit = item.unit;
    // One line for each pair of accounts and item.
    for (EntryLine &l : lines) {
        if (l.debit == line.debit && l.credit == line.credit && l.itemId == line.itemId && l.note == line.note) {
            l.amount += line.amount;
            return;
        }
    }
    lines << line;
}

QList<SoldShare> withReturns(const Database &db, const StockItem &item, QList<SoldShare> shares, QString *refusal,
                             qint64 documentId, const QDate &until, qint64 changeId)
{
    // The moves written before the change took effect; those after it came back at a value that held it.
    const qint64 movesBefore =
        changeId > 0 ? db.scalar(QStringLiteral("SELECT COALESCE(MAX(moves_before), ?) FROM stock_adjustments WHERE "
                                                "document_id = ? AND move_id IS NULL"),
                                 {std::numeric_limits<qint64>::max(), changeId})
                           .toLongLong()
                     : std::numeric_limits<qint64>::max();
    const QString lastDay = until.isValid() ? isoDate(until) : QStringLiteral("9999-12-31");
    const QString standing = reversal::notReversedBy(QStringLiteral("n.id"), QStringLiteral("?5"));
    QVariantList binds{item.id, 0, docstatus::Posted, documentId, lastDay};
    // The issue the move counts as, the quantity it took out and the move's lot: the storno of a reversal takes its
    // goods out as the issue again.
    struct Issue {
        qint64 id = 0;
        qint64 issued = 0;
        qint64 lot = 0;
    };
    // Lot by lot, of the move's lot: the goods given back of it are what a note brought back to that lot.
    const bool byLot = item.valuation == stockvaluation::Specific && !item.tracking.isEmpty();
    const auto issueOf = [&](qint64 moveId, bool ofLot) {
        Issue issue;
        db.each(QStringLiteral("SELECT i.document_id, -SUM(i.qty_milli), COALESCE(m.lot_id, 0) FROM stock_moves m JOIN "
                               "stock_moves i ON i.document_id = ") + reversal::countedAs(QStringLiteral("m.document_id"))
                    + QStringLiteral(" AND i.item_id = m.item_id AND i.qty_milli < 0 AND (? = 0 OR COALESCE(i.lot_id, "
                                     "0) = COALESCE(m.lot_id, 0)) WHERE m.id = ? AND m.qty_milli < 0 GROUP BY 1"),
                {ofLot, moveId}, [&](const SqlRow &q) { issue = {q.integer(0), q.integer(1), q.integer(2)}; });
        return issue;
    };
    // The item's other write-downs standing that came before the change, in order, with their shares: a note after
    // several holds what they took of its goods together, shared out among them as they went, so that their parts
    // add up to what its value left them.
    struct Peer {
        qint64 id = 0;
        qint64 movesBefore = 0;
        QList<std::pair<Issue, qint64>> shares; // issue, cents
    };
    QList<Peer> peers;
    bool peersRead = changeId <= 0;
    const auto readPeers = [&] {
        peersRead = true;
        QList<std::pair<qint64, qint64>> ids; // document, moves before it
        // Standing by `until`, as the values read: what a storno dated by then gave back is in them.
        const QString standingBy = reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?6"));
        db.each(QStringLiteral("SELECT a.document_id, COALESCE(MAX(a.moves_before), ?) FROM stock_adjustments a JOIN "
                               "documents d ON d.id = a.document_id WHERE a.item_id = ? AND a.move_id IS NULL AND "
                               "a.kind = ? AND a.document_id < ? AND d.status = ? AND d.storno_of IS NULL AND "
                               "a.adj_date <= ?6 AND ") + standingBy + QStringLiteral(" GROUP BY 1 ORDER BY 1"),
                {std::numeric_limits<qint64>::max(), item.id, stockadjust::Impairment, changeId, docstatus::Posted,
                 lastDay},
                [&](const SqlRow &q) { ids.append({q.integer(0), q.integer(1)}); });
        for (const auto &[peerId, before] : std::as_const(ids)) {
            Peer peer{peerId, before, {}};
            QString why;
            for (const SoldShare &s : undoneChangeShares(db, item, peerId, &why, 0, until))
                peer.shares.append({issueOf(s.issueMoveId, byLot), s.cents});
            // One that cannot share out leaves the change as if alone.
            if (!why.isEmpty()) {
                peers.clear();
                return;
            }
            peers << peer;
        }
    };
    const qsizetype changeShares = shares.size();
    for (qsizetype i = 0; i < shares.size(); ++i) {
        const SoldShare share = shares[i];
        const Issue of = issueOf(share.issueMoveId, byLot);
        const qint64 issue = of.id;
        qint64 issued = of.issued;
        if (issue <= 0 || issued <= 0)
            continue;
        struct Return {
            qint64 move;
            qint64 quantity;
            qint64 value; // as the note wrote it; of a write-down, with the changes tied to it since
            qint64 lot;
        };
        QList<Return> returns;
        binds[1] = issue;
        db.each(QStringLiteral("SELECT m.id, m.qty_milli, m.value_cents, COALESCE(m.lot_id, 0) FROM stock_moves m JOIN "
                               "documents n ON n.id = m.document_id WHERE m.item_id = ? AND m.qty_milli > 0 AND "
                               "n.related_doc_id = ? AND n.storno_of IS NULL AND (n.status = ? OR n.id = ?) AND ")
                    + standing + QStringLiteral(" ORDER BY m.id"), binds,
                [&](const SqlRow &q) { returns.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3)}); });
        // Goods an older build gave back without a lot: the whole issue and its returns, as that build read them.
        const bool keyed = byLot && std::ranges::none_of(returns, [](const Return &r) { return r.lot == 0; });
        if (byLot && !keyed)
            issued = issueOf(share.issueMoveId, false).issued;
        returns.removeIf([&](const Return &r) { return keyed && r.lot != of.lot; });
        const QString ofLot = keyed ? QStringLiteral(" AND COALESCE(m.lot_id, 0) = %1").arg(of.lot) : QString();
        // The moves' values with the changes tied to them, those dated by `until`.
        const auto valueOf = [&](const QString &moves, qint64 id) {
            return db
                .scalar(QStringLiteral("SELECT COALESCE(SUM(m.value_cents + (SELECT COALESCE(SUM(a.value_cents), 0) "
                                       "FROM stock_adjustments a WHERE a.move_id = m.id AND a.kind = ? AND "
                                       "a.adj_date <= ? AND ")
                            + LiveAdjustment + QStringLiteral(")), 0) FROM stock_moves m WHERE ") + moves,
                        {stockadjust::Landed, lastDay, documentId, docstatus::Posted, id, item.id})
                .toLongLong();
        };
        // The value the issue took out, as a note after the change found it.
        qint64 out = 0;
        if (changeId > 0) {
            for (Return &r : returns)
                r.value = valueOf(QStringLiteral("m.id = ? AND m.item_id = ?"), r.move);
            out = -valueOf(QStringLiteral("m.document_id = ? AND m.item_id = ?") + ofLot, issue);
        }
        // A note after the change holds the part its own value left it: the value out with the part still on the
        // issue, for what it gave back, less what its goods hold now. One before it holds what the change gave its
        // goods; what no note holds, rounded as they go: together the notes take back the issue's part for all they
        // gave back. The peers' shares of the same issue and lot first, this change last.
        struct Taking {
            qint64 id;
            qint64 movesBefore;
            qint64 cents;
            qint64 taken = 0;
        };
        QList<Taking> takings;
        if (!peersRead && i < changeShares
            && std::any_of(returns.cbegin(), returns.cend(), [&](const Return &r) { return r.move > movesBefore; }))
            readPeers();
        for (const Peer &peer : std::as_const(peers)) {
            qint64 cents = 0;
            for (const auto &[on, c] : peer.shares)
                cents += i < changeShares && on.id == issue && on.lot == of.lot ? c : 0;
            if (cents != 0)
                takings.append({peer.id, peer.movesBefore, cents});
        }
        takings.append({changeId, movesBefore, share.cents});
        qint64 given = 0;
        qint64 part = 0;
        for (const Return &r : std::as_const(returns)) {
            const qint64 move = r.move;
            const qint64 left = issued - given;
            given = std::min(given + r.quantity, issued);
            // What the note's value holds: the parts of the changes it came after, each the value without it and
            // those before it less the value without those before it.
            qint64 held = r.value;
            qint64 rests = 0;
            for (Taking &k : takings) {
                part = mulDivRound(k.cents, given, issued) - k.taken;
                // Before it, what the change gave the note's goods, when it did; else rounded as they go.
                if (changeId > 0 && move <= k.movesBefore) {
                    db.each(QStringLiteral("SELECT -SUM(a.value_cents) FROM stock_adjustments a JOIN documents k ON "
                                           "k.id = a.document_id WHERE a.move_id = ? AND a.carrier_id = ? AND "
                                           "a.document_id <> a.carrier_id AND k.status = ? HAVING COUNT(*) > 0"),
                            {move, k.id, docstatus::Posted}, [&](const SqlRow &q) { part = q.integer(0); });
                } else if (move > k.movesBefore && left > 0) {
                    const qint64 rest = k.cents - k.taken;
                    rests += rest;
                    part = r.quantity >= left ? rest : mulDivRound(out + rests, r.quantity, left) - held;
                    part = std::clamp(part, std::min<qint64>(rest, 0), std::max<qint64>(rest, 0));
                    held += part;
                }
                k.taken += part;
            }
            out -= r.value;
            if (part == 0)
                continue;
            const QString account = costAccountOf(
                db, db.scalar(QStringLiteral("SELECT document_id FROM stock_moves WHERE id = ?"), {move}).toLongLong(),
                item);
            shares << SoldShare{-part, move, account.isEmpty() ? share.account : account};
            QString why;
            const QList<SoldShare> on = soldShares(db, item, move, part, &why, documentId);
            if (!why.isEmpty()) {
                if (refusal)
                    *refusal = why;
                return {};
            }
            shares << on;
        }
    }
    // Together by document and account, on the document's latest move; lot by lot, by lot too.
    return together(shares, [&](qint64 moveId) {
        std::pair<qint64, qint64> document;
        db.each(QStringLiteral("SELECT COALESCE(document_id, 0), COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"),
                {moveId}, [&](const SqlRow &q) { document = {q.integer(0), byLot ? q.integer(1) : 0}; });
        return document;
    });
}

QString addSoldParts(const Database &db, const QList<SoldPart> &parts, ValueBooking &booking, const QString &what)
{
    for (const SoldPart &p : parts) {
        if (p.share.cents == 0)
            continue;
        booking.move(p.item.accountCode, p.share.account, p.share.cents, QStringLiteral("%1: %2").arg(what, p.item.name),
                     p.item);
        booking.changes << ValueBooking::Change{p.item.id, p.lotId, p.share.issueMoveId, -p.share.cents};
        // A material of a production order: its part is a cost of the order.
        const std::optional<ProductionOrder> order = orderOfIssue(db, p.share.issueMoveId);
        if (!order)
            continue;
        booking.orders << ValueBooking::OrderShare{order->id, prodentry::Material, p.item.id, p.share.cents};
        if (order->done) {
            if (const QString refusal = addClosedOrderShare(db, order->id, p.share.cents, booking); !refusal.isEmpty())
                return refusal;
        }
    }
    return {};
}

QString addClosedOrderShare(const Database &db, qint64 orderId, qint64 cents, ValueBooking &booking)
{
    const std::optional<ProductionOrder> order = ProductionService{db, QString()}.order(orderId);
    const std::optional<StockItem> product = order ? StockService{db, QString()}.item(order->itemId) : std::nullopt;
    const QList<ProductionOutput> outputs = order ? productionOutputs(db, *order) : QList<ProductionOutput>{};
    qint64 produced = 0;
    for (const ProductionOutput &out : outputs)
        produced += out.quantity;
    if (!product || produced <= 0)
        return QStringLiteral("Поръчка %1 е приключена без произведена продукция, която да поеме %2 EUR.")
            .arg(order ? order->orderNo : QString(), Money{cents}.toString());
    // Every unit the order made costs the same: the last receipt takes what the rounding leaves.
    QList<SoldPart> sold;
    qint64 rest = cents;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const ProductionOutput &out = outputs[i];
        const qint64 part = i + 1 < outputs.size() ? mulDivRound(cents, out.quantity, produced) : rest;
        rest -= part;
        if (part == 0)
            continue;
        booking.move(order->wipAccount, product->accountCode, part,
                     QStringLiteral("Към продукцията по %1: %2").arg(order->orderNo, product->name), *product);
        booking.changes << ValueBooking::Change{product->id, out.lotId, out.moveId, part};
        QString why;
        const QList<SoldShare> shares =
            withReturns(db, *product, soldShares(db, *product, out.moveId, part, &why), &why);
        if (!why.isEmpty())
            return why;
        for (const SoldShare &share : shares)
            sold.append({*product, out.lotId, share});
    }
    booking.orders << ValueBooking::OrderShare{orderId, prodentry::Output, product->id, cents};
    return addSoldParts(db, sold, booking);
}

QString writeBooking(const Database &db, const QString &user, const ValueBooking &input, const QDate &date,
                     const QString &basis, qint64 draftId, qint64 carrierId, qint64 *made)
{
    if (input.isEmpty())
        return {};
    if (const QString drafted = draftedDisposalOfGoods(db, user, input); !drafted.isEmpty())
        return drafted;
    ValueBooking booking = input;
    QList<AssetCostChange> costs;
    QList<qint64> writtenOff;
    if (const QString refusal = routeToAssets(db, user, booking, draftId, &costs, &writtenOff); !refusal.isEmpty())
        return refusal;
    if (const QString refusal = registerRefusal(db, user, booking, draftId, &costs); !refusal.isEmpty())
        return refusal;
    qint64 documentId = draftId;
    if (draftId > 0) {
        int lineNo =
            db.scalar(QStringLiteral("SELECT COALESCE(MAX(line_no), 0) FROM entries WHERE document_id = ?"), {draftId})
                .toInt();
        // A storno's lines the company's way, red or by reverse entry, as its copies.
        for (const EntryLine &line : workedOutLines(db, draftId, booking.lines)) {
            db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                                   "note, unit, item_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {draftId, ++lineNo, line.debit, line.credit, line.amount.cents, line.note, line.unit, line.itemId});
        }
    } else if (!booking.lines.isEmpty()) {
        DocumentInput input;
        input.typeCode = doctype::StockReceipt;
        input.date = date;
        input.partnerLabel = QStringLiteral("Склад");
        input.basis = basis;
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::EntryRights::only(rights::InvPost);
        for (const EntryLine &l : booking.lines) // every line moves a value alone, from one side to the other
            documents.valueOnlySides << ValueOnlySide{l.itemId, l.debit} << ValueOnlySide{l.itemId, l.credit};
        const OpResult saved = documents.saveLines(input, booking.lines, true);
        if (!saved.ok())
            return saved.error;
        documentId = saved.id;
        if (made)
            *made = saved.id;
    }
    for (const ValueBooking::Change &c : booking.changes) {
        if (c.cents == 0)
            continue;
        db.exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, lot_id, move_id, document_id, adj_date, "
                               "value_cents, kind, note, carrier_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {c.itemId, idOrNull(c.lotId), c.moveId, idOrNull(documentId), isoDate(date), c.cents,
                 stockadjust::Landed, basis, documentId != draftId ? idOrNull(carrierId) : QVariant()});
    }
    // A supplier's note changing goods in a depreciated asset changes the asset's cost with them.
    if (!costs.isEmpty()) {
        const std::optional<Document> note = DocumentRepository(db).load(draftId);
        const AssetService assets{db, user};
        for (const AssetCostChange &c : std::as_const(costs)) {
            if (c.amount.cents == 0)
                continue;
            const std::optional<FixedAsset> a = assets.asset(c.assetId);
            if (const QString refusal = note && a ? AssetLife{db, user}.noteOnCost(*note, *a, c.amount) : QString();
                !refusal.isEmpty())
                return refusal;
        }
    }
    // A note whose part of an asset written off went to the result of its disposal stands on the disposal as a
    // note to the asset's purchase does: the purchase is known to have brought the asset.
    for (const qint64 assetId : std::as_const(writtenOff)) {
        db.exec(QStringLiteral("INSERT OR IGNORE INTO asset_purchases (document_id, asset_id) SELECT related_doc_id, ? "
                               "FROM documents WHERE id = ? AND related_doc_id IS NOT NULL"),
                {assetId, draftId});
    }
    // An order's share of a change of value carries the change's basis as its title, which tells it from the
    // order's own entries.
    const QString title = basis.isEmpty() ? QStringLiteral("Промяна на стойността") : basis;
    for (const ValueBooking::OrderShare &o : booking.orders) {
        if (o.cents == 0)
            continue;
        db.exec(QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, item_id, qty_milli, "
                               "amount_cents, title, document_id) VALUES (?, ?, ?, ?, 0, ?, ?, ?)"),
                {o.orderId, isoDate(date), o.kind, o.itemId, o.cents, title, idOrNull(documentId)});
    }
    return {};
}

QString bookSoldParts(const Database &db, const QString &user, const QList<SoldPart> &parts, const QDate &date,
                      const QString &basis, qint64 draftId, qint64 *made)
{
    ValueBooking booking;
    if (const QString refusal = addSoldParts(db, parts, booking); !refusal.isEmpty())
        return refusal;
    return writeBooking(db, user, booking, date, basis, draftId, 0, made);
}

QList<qint64> spreadDocuments(const Database &db, qint64 carrierId)
{
    // Those whose changes name the carrier, and those that moved the carrier's own shares; none reversed on its own.
    QList<qint64> ids;
    db.each(QStringLiteral("SELECT DISTINCT s.id FROM (SELECT a.document_id AS id FROM stock_adjustments a WHERE "
                           "a.carrier_id = ?1 AND a.document_id <> ?1 UNION SELECT a.spread_id FROM stock_adjustments a "
                           "WHERE a.document_id = ?1 AND a.spread_id IS NOT NULL) s JOIN documents d ON d.id = s.id "
                           "WHERE d.status = ?2 AND ")
                + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY s.id"),
            {carrierId, docstatus::Posted}, [&](const SqlRow &q) { ids << q.integer(0); });
    return ids;
}

qint64 spreadCarrier(const Database &db, qint64 documentId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE((SELECT carrier_id FROM stock_adjustments WHERE document_id = ?1 AND "
                               "carrier_id IS NOT NULL AND carrier_id <> document_id LIMIT 1), (SELECT document_id FROM "
                               "stock_adjustments WHERE spread_id = ?1 AND document_id <> ?1 LIMIT 1), 0)"),
                {documentId})
        .toLongLong();
}

QString reverseShares(const Database &db, const QString &user, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    const StockService stock{db, user};
    ValueBooking booking;
    // The parts of later changes on the goods the source took out come back with them: the issue never took them.
    struct Part {
        qint64 itemId;
        qint64 lotId;
        qint64 moveId;
        qint64 cents;
        qint64 documentId; // of the issue
    };
    QList<Part> parts;
    // Its own issues, and those of the stornos of its reversals, which took its goods out again.
    db.each(QStringLiteral("SELECT m.item_id, COALESCE(m.lot_id, 0), m.id, (SELECT COALESCE(SUM(a.value_cents), 0) "
                           "FROM stock_adjustments a WHERE a.move_id = m.id AND a.kind = ? AND a.document_id IS NOT ? "
                           "AND ")
                + LiveAdjustment + QStringLiteral(") FROM stock_moves m WHERE m.document_id IN (")
                + reversal::countingAs(QStringLiteral("?")) + QStringLiteral(") AND m.qty_milli < 0 ORDER BY m.id"),
            {stockadjust::Landed, sourceId, 0, docstatus::Posted, sourceId, sourceId}, [&](const SqlRow &q) {
                if (q.integer(3) != 0)
                    parts.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3), sourceId});
            });
    for (const Part &p : std::as_const(parts)) {
        const std::optional<StockItem> item = stock.item(p.itemId);
        const QString account = item ? costAccountOf(db, sourceId, *item) : QString();
        if (account.isEmpty())
            return QStringLiteral("Част от стойността на изписаното не показва сметката, от която да се върне.");
        booking.move(item->accountCode, account, p.cents, QStringLiteral("Върнато към стоката: %1").arg(item->name),
                     *item);
        booking.changes << ValueBooking::Change{p.itemId, p.lotId, p.moveId, -p.cents};
    }
    // A credit note of lines: the parts of later changes its goods took back as goods of the invoice leave with
    // them, on the storno's counter-moves, to the account they came from. The reversal of such a part: what the
    // storno of its note took out with the goods since comes back from there.
    parts.clear();
    const QString noted = QStringLiteral(
        "m.qty_milli > 0 AND n.storno_of IS NULL AND EXISTS (SELECT 1 FROM stock_moves i WHERE i.document_id = "
        "n.related_doc_id AND i.item_id = m.item_id AND i.qty_milli < 0)");
    const auto counterMove = [](const QString &storno) {
        return QStringLiteral("(SELECT MAX(s.id) FROM stock_moves s WHERE s.document_id = %1 AND s.item_id = m.item_id "
                              "AND s.lot_id IS m.lot_id AND s.qty_milli < 0)")
            .arg(storno);
    };
    db.each(QStringLiteral("SELECT m.item_id, COALESCE(m.lot_id, 0), ") + counterMove(QStringLiteral("?"))
                + QStringLiteral(", SUM(a.value_cents), n.id FROM stock_moves m JOIN documents n ON n.id = "
                                 "m.document_id JOIN stock_adjustments a ON a.move_id = m.id AND a.kind = ? AND "
                                 "a.document_id IS NOT ? AND ")
                + LiveAdjustment + QStringLiteral(" WHERE m.document_id = ? AND ") + noted
                + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1, 2"),
            {reversalId, stockadjust::Landed, sourceId, 0, docstatus::Posted, sourceId}, [&](const SqlRow &q) {
                if (q.integer(3) != 0)
                    parts.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4)});
            });
    db.each(QStringLiteral("SELECT m.item_id, COALESCE(m.lot_id, 0), ") + counterMove(QStringLiteral("z.id"))
                + QStringLiteral(", -SUM(a.value_cents), n.id FROM stock_adjustments a JOIN stock_moves m ON m.id = "
                                 "a.move_id JOIN documents n ON n.id = m.document_id JOIN documents z ON z.storno_of = "
                                 "n.id AND z.status = ? AND z.id > a.document_id WHERE a.document_id = ? AND a.kind = ? "
                                 "AND ")
                + noted + QStringLiteral(" AND ") + reversal::notReversed(QStringLiteral("z.id"))
                + QStringLiteral(" GROUP BY 1, 2, z.id ORDER BY 1, 2, z.id"),
            {docstatus::Posted, sourceId, stockadjust::Landed}, [&](const SqlRow &q) {
                if (q.integer(3) != 0)
                    parts.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4)});
            });
    for (const Part &p : std::as_const(parts)) {
        const std::optional<StockItem> item = stock.item(p.itemId);
        QString account = item ? costAccountOf(db, p.documentId, *item) : QString();
        if (item && account.isEmpty()) {
            const qint64 invoice =
                db.scalar(QStringLiteral("SELECT related_doc_id FROM documents WHERE id = ?"), {p.documentId})
                    .toLongLong();
            account = costAccountOf(db, invoice, *item);
        }
        if (account.isEmpty())
            return QStringLiteral("Част от стойността на върнатата стока не показва сметката, към която да се върне.");
        booking.move(item->accountCode, account, p.cents, QStringLiteral("Изписано със стоката: %1").arg(item->name),
                     *item);
        if (p.moveId > 0)
            booking.changes << ValueBooking::Change{p.itemId, p.lotId, p.moveId, -p.cents};
    }

    // The source's own parts on goods given back since: what came back with those goods stays with them, with the
    // moves that brought them back.
    for (const Staying &p : stayingParts(db, sourceId)) {
        booking.move(p.account, p.item.accountCode, p.cents,
                     QStringLiteral("Остава със стоката: %1").arg(p.item.name), p.item);
        booking.changes << ValueBooking::Change{p.item.id, p.lotId, p.moveId, p.cents};
    }
    if (reversalId <= 0)
        return {};
    return writeBooking(db, user, booking, date, QStringLiteral("Сторно"), reversalId);
}

QString retakenShares(const Database &db, const QString &user, qint64 reversedId, qint64 stornoId, const QDate &date)
{
    // The changes spread since the reversal onto the receipts of the goods the storno takes out: by the costs that
    // stand, each known by the later of itself and the stock document of its spread.
    struct Change {
        qint64 itemId;
        qint64 moveId;
        qint64 cents;
    };
    QList<Change> changes;
    db.each(QStringLiteral("SELECT a.item_id, a.move_id, SUM(a.value_cents) FROM stock_adjustments a JOIN stock_moves m "
                           "ON m.id = a.move_id JOIN documents k ON k.id = a.document_id WHERE a.kind = ?1 AND "
                           "m.qty_milli > 0 AND COALESCE(m.document_id, 0) <> a.document_id AND a.item_id IN (SELECT "
                           "item_id FROM stock_moves WHERE document_id = ?2 AND qty_milli < 0) AND k.status = ?3 AND "
                           "k.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("k.id"))
                + QStringLiteral(" AND COALESCE(a.spread_id, a.document_id) > ?4 AND ")
                + reversal::takenBack(QStringLiteral("?4")) + QStringLiteral(" IS NOT NULL GROUP BY 1, 2 ORDER BY 2"),
            {stockadjust::Landed, stornoId, docstatus::Posted, reversedId}, [&](const SqlRow &q) {
                if (q.integer(2) != 0)
                    changes.append({q.integer(0), q.integer(1), q.integer(2)});
            });
    const StockService stock{db, user};
    QList<SoldPart> parts;
    for (const Change &c : std::as_const(changes)) {
        const std::optional<StockItem> item = stock.item(c.itemId);
        if (!item)
            continue;
        QString why;
        const QList<SoldShare> shares = soldShares(db, *item, c.moveId, c.cents, &why, stornoId);
        if (!why.isEmpty())
            return why;
        // Of the parts, those of the storno's own moves, with their lots.
        for (const SoldShare &share : shares) {
            db.each(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE id = ? AND document_id = ?"),
                    {share.issueMoveId, stornoId}, [&](const SqlRow &q) { parts.append({*item, q.integer(0), share}); });
        }
    }
    // The moves take out what the goods that came back hold: first in, first out, what the layers hold of them, a
    // change of value shared on the layers since (a write-down) with it; by the average, averageRetaken and the parts
    // above. What the storno would book on the item beyond that goes back to the issue's account, on its last move.
    // Lot by lot, each lot the storno takes from as an average of its own.
    struct RetakenItem {
        qint64 itemId;
        bool fifo;
        qint64 lot; // lot by lot, the lot (0 the goods of no lot); else -1
    };
    QList<RetakenItem> retakenItems;
    db.each(QStringLiteral("SELECT DISTINCT m.item_id, i.valuation = ?2, CASE WHEN i.valuation = ?5 AND i.tracking <> "
                           "'' THEN COALESCE(m.lot_id, 0) ELSE -1 END FROM stock_moves m JOIN stock_items i ON i.id = "
                           "m.item_id WHERE m.document_id = ?1 AND m.qty_milli < 0 AND i.valuation IN (?2, ?4, ?5) AND ")
                + reversal::takenBack(QStringLiteral("?3")) + QStringLiteral(" IS NOT NULL ORDER BY 1, 3"),
            {stornoId, stockvaluation::Fifo, reversedId, stockvaluation::Average, stockvaluation::Specific},
            [&](const SqlRow &q) { retakenItems.append({q.integer(0), q.integer(1) != 0, q.integer(2)}); });
    const QDate last(9999, 12, 31);
    for (const auto &[itemId, fifo, ofLot] : std::as_const(retakenItems)) {
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item)
            continue;
        qint64 beyond = ofLot < 0 ? stock.bookValue(itemId, last, 0, stornoId) - stock.bookValue(itemId, last, 0)
                                  : db.scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(value_cents), 0) FROM "
                                                             "stock_moves WHERE document_id = ?1 AND item_id = ?2 AND "
                                                             "COALESCE(lot_id, 0) = ?3) + (SELECT COALESCE(SUM("
                                                             "value_cents), 0) FROM stock_adjustments WHERE document_id "
                                                             "= ?1 AND item_id = ?2 AND COALESCE(lot_id, 0) = ?3)"),
                                              {stornoId, itemId, ofLot})
                                        .toLongLong();
        qint64 moveId = 0;
        if (fifo) {
            const QHash<qint64, qint64> values = retakenValues(db, itemId, stornoId);
            const qint64 moves =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ? AND item_id = ?"),
                          {stornoId, itemId})
                    .toLongLong();
            // Only when each of its moves found all it takes where the goods came back to.
            if (values.isEmpty() || values.size() != moves)
                continue;
            for (const qint64 value : values)
                beyond += value;
            for (const SoldPart &p : std::as_const(parts)) {
                if (p.item.id == itemId)
                    beyond -= p.share.cents;
            }
            const QList<qint64> ids = values.keys();
            moveId = *std::max_element(ids.cbegin(), ids.cend());
        } else {
            beyond += averageRetaken(db, *item, reversedId, stornoId, ofLot);
            moveId = db.scalar(QStringLiteral("SELECT MAX(id) FROM stock_moves WHERE document_id = ?1 AND item_id = ?2 "
                                              "AND qty_milli < 0 AND (?3 < 0 OR COALESCE(lot_id, 0) = ?3)"),
                               {stornoId, itemId, ofLot})
                         .toLongLong();
        }
        if (beyond == 0)
            continue;
        const QString account = costAccountOf(
            db, db.scalar(QStringLiteral("SELECT ") + reversal::countedAs(QStringLiteral("?1")), {stornoId}).toLongLong(),
            *item);
        if (account.isEmpty())
            return QStringLiteral("Част от стойността на изписаното не показва сметката, към която да отиде.");
        const qint64 lot =
            db.scalar(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"), {moveId}).toLongLong();
        parts.append({*item, lot, SoldShare{beyond, moveId, account}});
    }
    ValueBooking booking;
    if (const QString refusal = addSoldParts(db, parts, booking); !refusal.isEmpty())
        return refusal;
    return writeBooking(db, user, booking, date, QStringLiteral("Сторно"), stornoId);
}

QString undoneShares(const Database &db, const QString &user, qint64 sourceId, qint64 stornoId, const QDate &date)
{
    const StockService stock{db, user};
    QList<SoldPart> parts;
    QList<qint64> items;
    db.each(QStringLiteral("SELECT DISTINCT item_id FROM stock_adjustments WHERE document_id = ? AND move_id IS NULL "
                           "ORDER BY item_id"),
            {sourceId}, [&](const SqlRow &q) { items << q.integer(0); });
    for (const qint64 itemId : std::as_const(items)) {
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item)
            continue;
        QString why;
        QList<SoldShare> shares =
            withReturns(db, *item, undoneChangeShares(db, *item, sourceId, &why), &why, 0, {}, sourceId);
        if (!why.isEmpty())
            return why;
        for (SoldShare &share : shares) {
            // Less what the change gave that issue when it came after it, which its storno takes back with the
            // stock documents that gave it. Goods given back of an issue: with what the storno already moves on them
            // (that, and what stays with those given back since).
            const bool back = db.scalar(QStringLiteral("SELECT qty_milli > 0 FROM stock_moves WHERE id = ?"),
                                        {share.issueMoveId})
                                  .toBool();
            share.cents +=
                (back ? 1 : -1)
                * db.scalar(QStringLiteral("SELECT COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a JOIN "
                                           "stock_moves m ON m.id = a.move_id JOIN stock_moves s ON s.id = ?3 WHERE ")
                                + (back ? QStringLiteral("a.document_id = ?4 AND m.qty_milli > 0 AND ?1 > 0")
                                        : QStringLiteral("a.carrier_id = ?1 AND a.document_id <> ?1 AND "
                                                         "m.qty_milli < 0 AND ?4 >= 0"))
                                + QStringLiteral(" AND a.item_id = ?2 AND m.document_id = s.document_id AND "
                                                 "COALESCE(m.lot_id, 0) = COALESCE(s.lot_id, 0)"),
                            {sourceId, itemId, share.issueMoveId, stornoId})
                      .toLongLong();
            const qint64 lot =
                db.scalar(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"), {share.issueMoveId})
                    .toLongLong();
            parts.append({*item, lot, share});
        }
    }
    ValueBooking booking;
    if (const QString refusal = addSoldParts(db, parts, booking); !refusal.isEmpty())
        return refusal;
    return writeBooking(db, user, booking, date, QStringLiteral("Сторно"), stornoId);
}

QString writtenDownShares(const Database &db, const QString &user, qint64 changeId)
{
    const StockService stock{db, user};
    QList<qint64> items;
    db.each(QStringLiteral("SELECT DISTINCT a.item_id FROM stock_adjustments a JOIN documents d ON d.id = a.document_id "
                           "WHERE a.document_id = ? AND a.move_id IS NULL AND a.kind = ? AND d.storno_of IS NULL "
                           "ORDER BY a.item_id"),
            {changeId, stockadjust::Impairment}, [&](const SqlRow &q) { items << q.integer(0); });
    // It takes effect now: the moves of its day written since come after it.
    db.exec(QStringLiteral("UPDATE stock_adjustments SET moves_before = (SELECT COALESCE(MAX(id), 0) FROM stock_moves) "
                           "WHERE document_id = ? AND move_id IS NULL"),
            {changeId});
    // By the day of the issue: each gives its part on that day, on the account that took its goods.
    QMap<QString, QList<SoldPart>> byDay;
    for (const qint64 itemId : std::as_const(items)) {
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item)
            continue;
        QString why;
        const QList<SoldShare> shares =
            withReturns(db, *item, undoneChangeShares(db, *item, changeId, &why, changeId), &why, changeId, {},
                        changeId);
        if (!why.isEmpty())
            return why;
        for (const SoldShare &share : shares) {
            QString day;
            qint64 lot = 0;
            db.each(QStringLiteral("SELECT move_date, COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"),
                    {share.issueMoveId}, [&](const SqlRow &q) {
                        day = q.text(0);
                        lot = q.integer(1);
                    });
            byDay[day].append({*item, lot, SoldShare{-share.cents, share.issueMoveId, share.account}});
        }
    }
    const QString basis =
        QStringLiteral("Обезценка към %1: към изписаното след тази дата")
            .arg(dateText(fromIsoDate(
                db.scalar(QStringLiteral("SELECT MAX(adj_date) FROM stock_adjustments WHERE document_id = ?"), {changeId})
                    .toString())));
    for (auto day = byDay.cbegin(); day != byDay.cend(); ++day) {
        ValueBooking booking;
        if (const QString refusal = addSoldParts(db, *day, booking, QStringLiteral("Обезценка към изписаното"));
            !refusal.isEmpty())
            return refusal;
        if (const QString refusal = writeBooking(db, user, booking, fromIsoDate(day.key()), basis, 0, changeId);
            !refusal.isEmpty())
            return refusal;
    }
    return {};
}

QString laterShares(const Database &db, const QString &user, qint64 carrierId, qint64 reversalId, const QDate &date)
{
    // The carrier's own shares on receipts of other documents, by receipt.
    struct Share {
        qint64 itemId;
        qint64 lotId;
        qint64 moveId;
        qint64 cents;
    };
    QList<Share> shares;
    db.each(QStringLiteral("SELECT a.item_id, COALESCE(a.lot_id, 0), a.move_id, SUM(a.value_cents) FROM "
                           "stock_adjustments a JOIN stock_moves m ON m.id = a.move_id WHERE a.document_id = ?1 AND "
                           "a.kind = ?2 AND m.qty_milli > 0 AND COALESCE(m.document_id, 0) <> ?1 GROUP BY a.item_id, "
                           "a.lot_id, a.move_id ORDER BY a.move_id"),
            {carrierId, stockadjust::Landed}, [&](const SqlRow &q) {
                if (q.integer(3) != 0)
                    shares.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3)});
            });
    if (shares.isEmpty())
        return {};
    // The documents whose changes the reversal takes back as they were booked: the carrier and its spread's.
    QList<qint64> booked{carrierId};
    booked << spreadDocuments(db, carrierId);
    QStringList bookedIds;
    for (const qint64 id : std::as_const(booked))
        bookedIds << QString::number(id);

    // By item and document (an issue, or a credit note of lines standing on one), and by lot of goods valued lot by
    // lot: what the shares give it as the spread would share them now, less what the carrier and its spread booked
    // to it and what the reversal of those leaves with goods given back since. The rest its moves carried with their
    // value, which nothing booked.
    struct Part {
        StockItem item;
        qint64 lotId = 0;
        qint64 documentId = 0;
        qint64 cents = 0;
        qint64 lastMove = 0;
        QString account;
    };
    QList<Part> parts;
    const StockService stock{db, user};
    const auto partOf = [&](qint64 itemId, qint64 documentId, qint64 move, qint64 lot = 0,
                            QString account = {}) -> Part * {
        for (Part &p : parts) {
            const bool byLot = p.item.valuation == stockvaluation::Specific && !p.item.tracking.isEmpty();
            if (p.item.id == itemId && p.documentId == documentId && (!byLot || p.lotId == lot)) {
                p.lastMove = std::max(p.lastMove, move);
                return &p;
            }
        }
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item)
            return nullptr;
        // A note's goods came back from the account its invoice took them to.
        if (account.isEmpty())
            account = costAccountOf(db, documentId, *item);
        if (account.isEmpty())
            account = costAccountOf(
                db,
                db.scalar(QStringLiteral("SELECT COALESCE(related_doc_id, 0) FROM documents WHERE id = ?"), {documentId})
                    .toLongLong(),
                *item);
        parts.append(Part{*item, lot, documentId, 0, move, account});
        return &parts.last();
    };
    const auto documentOf = [&](qint64 moveId) {
        return db
            .scalar(QStringLiteral("SELECT COALESCE(") + reversal::countedAs(QStringLiteral("document_id"))
                        + QStringLiteral(", 0) FROM stock_moves WHERE id = ?"),
                    {moveId})
            .toLongLong();
    };
    // As the spread shares them: the goods gone take theirs, a note of lines giving goods back holds its issue's
    // part of them on its move, and the goods issued out of those since take theirs. By item and lot, an issue's
    // parts of the several receipts together, so that a note's part of them is rounded once.
    QList<std::pair<qint64, qint64>> pools; // item, lot
    for (const Share &s : std::as_const(shares)) {
        if (!pools.contains(std::pair{s.itemId, s.lotId}))
            pools.append({s.itemId, s.lotId});
    }
    for (const auto &[itemId, lotId] : std::as_const(pools)) {
        const std::optional<StockItem> item = stock.item(itemId);
        if (!item)
            continue;
        QString why;
        QList<SoldShare> issued;
        for (const Share &s : std::as_const(shares)) {
            if (s.itemId != itemId || s.lotId != lotId)
                continue;
            // The reversal's counter-changes, written, take the shares off the receipts again.
            issued << soldShares(db, *item, s.moveId, s.cents, &why, 0, reversalId > 0 ? 0 : s.cents);
            if (!why.isEmpty())
                return why;
        }
        issued = together(issued, [&](qint64 moveId) { return std::pair<qint64, qint64>{documentOf(moveId), 0}; });
        const QList<SoldShare> sold = withReturns(db, *item, issued, &why);
        if (!why.isEmpty())
            return why;
        // Lot by lot, a part is the lot of the move that carries it: a note's goods may have come back to another.
        const bool byLot = item->valuation == stockvaluation::Specific && !item->tracking.isEmpty();
        for (const SoldShare &share : sold) {
            const qint64 lot =
                byLot ? db.scalar(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"),
                                  {share.issueMoveId})
                            .toLongLong()
                      : lotId;
            if (Part *p = partOf(itemId, documentOf(share.issueMoveId), share.issueMoveId, lot, share.account))
                p->cents += share.cents;
        }
    }
    const auto held = [&](qint64 itemId) {
        // The changes the parts made further on (a product made of the goods) come back with the spread's.
        return std::any_of(shares.cbegin(), shares.cend(), [&](const Share &s) { return s.itemId == itemId; });
    };
    // What the carrier and its spread booked: on the moves of the issues, and on those of the credit notes of lines
    // standing that gave back goods of one. Of a note reversed since, its storno took it out again (reverseShares).
    db.each(QStringLiteral("SELECT a.item_id, %2, -SUM(a.value_cents), MAX(m.id), COALESCE(a.lot_id, m.lot_id, 0) "
                           "FROM stock_adjustments a JOIN stock_moves m ON m.id = a.move_id LEFT JOIN documents n ON "
                           "n.id = m.document_id WHERE a.kind = ? AND a.document_id IN (%1) AND m.document_id IS NOT "
                           "NULL AND (m.qty_milli < 0 OR (n.storno_of IS NULL AND %3 AND EXISTS (SELECT 1 FROM "
                           "stock_moves i WHERE i.document_id = n.related_doc_id AND i.item_id = m.item_id AND "
                           "i.qty_milli < 0))) GROUP BY 1, 2, 5")
                .arg(bookedIds.join(QLatin1Char(',')), reversal::countedAs(QStringLiteral("m.document_id")),
                     reversal::notReversed(QStringLiteral("n.id"))),
            {stockadjust::Landed}, [&](const SqlRow &q) {
                if (!held(q.integer(0)))
                    return;
                if (Part *p = partOf(q.integer(0), q.integer(1), q.integer(3), q.integer(4)))
                    p->cents -= q.integer(2);
            });
    // What their reversal leaves with the goods a note of lines standing gave back since.
    for (const qint64 id : std::as_const(booked)) {
        for (const Staying &st : stayingParts(db, id)) {
            if (!held(st.item.id))
                continue;
            const qint64 document = db.scalar(QStringLiteral("SELECT n.id FROM stock_moves m JOIN documents n ON n.id = "
                                                             "m.document_id WHERE m.id = ? AND n.storno_of IS NULL AND "
                                                             "n.related_doc_id IS NOT NULL"),
                                              {st.moveId})
                                      .toLongLong();
            if (document <= 0)
                continue;
            if (Part *p = partOf(st.item.id, document, st.moveId, st.lotId))
                p->cents -= st.cents;
        }
    }

    // Each issue and note that stands gives back what it still holds of the shares.
    QList<SoldPart> back;
    for (const Part &p : std::as_const(parts)) {
        if (p.cents == 0 || p.documentId <= 0
            || db.scalar(QStringLiteral("SELECT ") + reversal::reversed(QStringLiteral("?")), {p.documentId}).toBool())
            continue;
        if (p.account.isEmpty())
            return QStringLiteral("Част от разходите по изписаното не показва сметката, от която да се върне.");
        back.append({p.item, p.lotId, SoldShare{-p.cents, p.lastMove, p.account}});
    }
    ValueBooking booking;
    if (const QString refusal = addSoldParts(db, back, booking, QStringLiteral("Върнато от изписаното"));
        !refusal.isEmpty())
        return refusal;
    if (reversalId <= 0)
        return {};
    return writeBooking(db, user, booking, date, QStringLiteral("Сторно"), reversalId);
}

} // namespace tuvel
