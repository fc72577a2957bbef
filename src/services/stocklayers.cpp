#include "stocklayers.h"

#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "documents.h"
#include "stock.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <limits>

namespace tuvel {

namespace {

// The condition under which a move or adjustment (table alias) counts; binds one document id, then
// docstatus::Posted.
QString live(const QString &alias)
{
    return QStringLiteral("(%1.document_id IS NULL OR %1.document_id = ? OR EXISTS "
                          "(SELECT 1 FROM documents d WHERE d.id = %1.document_id AND d.status = ?))")
        .arg(alias);
}

// The last day a layer is read up to: the date, or every date.
QString lastDay(const QDate &date)
{
    return date.isValid() ? isoDate(date) : QStringLiteral("9999-12-31");
}

// Takes the quantity, or what the layer has of it, out of the layer at its value per unit; what was taken.
qint64 takeOut(StockLayer &layer, qint64 wanted)
{
    const qint64 w = std::min(layer.quantity, wanted);
    if (w > 0) {
        layer.value -= mulDivRound(layer.value, w, layer.quantity);
        layer.quantity -= w;
    }
    return w;
}

// Shares the amount among the layers left, by value, or by quantity when they have no value; the last one takes
// what the rounding leaves. Without a layer left the amount stays with none.
void spread(QList<StockLayer> &layers, qint64 amount)
{
    qint64 byValue = 0;
    qint64 byQuantity = 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < layers.size(); ++i) {
        if (layers[i].quantity <= 0)
            continue;
        byValue += std::max<qint64>(layers[i].value, 0);
        byQuantity += layers[i].quantity;
        last = i;
    }
    if (last < 0)
        return;
    const bool valued = byValue > 0;
    qint64 rest = amount;
    for (qsizetype i = 0; i < last; ++i) {
        StockLayer &layer = layers[i];
        if (layer.quantity <= 0)
            continue;
        const qint64 share = valued ? mulDivRound(amount, std::max<qint64>(layer.value, 0), byValue)
                                    : mulDivRound(amount, layer.quantity, byQuantity);
        layer.value += share;
        rest -= share;
    }
    layers[last].value += rest;
}

// The issue whose goods a move `m` counts as and the issue it gives goods back to, as two columns: a reversal and
// its storno count by the document they take back (reversal::countedAs, reversal::takenBack). A credit note of lines
// counts as a receipt.
QString issueColumns()
{
    return QStringLiteral("COALESCE(%1, 0), COALESCE(%2, 0)")
        .arg(reversal::countedAs(QStringLiteral("m.document_id")),
             reversal::takenBack(QStringLiteral("m.document_id")));
}

} // namespace

namespace {

// An issue the layers could not yet cover.
struct Pending {
    qint64 moveId = 0;
    qint64 documentId = 0;
    qint64 quantity = 0;
};

// What an issue move took of a receipt's layer.
struct Take {
    qint64 moveId = 0;
    qint64 documentId = 0;
    qint64 quantity = 0;
};
// By the receipt's move id, in the order the issues took the goods.
using Takes = QHash<qint64, QList<Take>>;

// A quantity and its value in one layer, by the layer's place.
struct LayerPart {
    qsizetype layer = 0;
    qint64 quantity = 0;
    qint64 value = 0;
};

// What the moves of the document being posted that take out again goods a reversal brought back found of them in the
// layers that reversal put them into.
struct Retaken {
    bool last = false;            // those moves walked after every other move, as if dated last
    qint64 unfound = 0;           // what they found no more there
    QString day;                  // the latest day of the other moves
    QHash<qint64, qint64> values; // by move that found all it takes, the value it took out of the layers
};

// What an issue document holds out of the layers, less what reversals of it brought back, and its latest move.
struct Drawn {
    qint64 quantity = 0;
    qint64 value = 0;
    qint64 lastMove = 0;
};

// The layers of stockLayers; with `takes`, also which issues took the quantity gone from each; with `retaken`, what
// the moves of the document `documentId` that take goods a reversal brought back found of them; with `drawn`, what
// each issue document holds out of them. Without the changes of value not tied to a receipt of `omitted`, and with
// `less` taken off the value of the receipt `lessMove`.
QList<StockLayer> walkLayers(const Database &db, qint64 itemId, const QDate &date, qint64 documentId, Takes *takes,
                             Retaken *retaken = nullptr, QHash<qint64, Drawn> *drawn = nullptr, qint64 omitted = 0,
                             qint64 lessMove = 0, qint64 less = 0)
{
    // Each with its document, the document whose change it takes back when it is the storno of one, and the last
    // move written before it: the moves of its day written after it come after it.
    struct Change {
        QString day;
        qint64 value;
        qint64 document;
        qint64 undone;
        qint64 movesBefore;
    };
    QList<Change> changes;
    db.each(QStringLiteral("SELECT a.adj_date, a.value_cents, COALESCE(a.document_id, 0), COALESCE((SELECT "
                           "s.storno_of FROM documents s WHERE s.id = a.document_id AND EXISTS (SELECT 1 FROM "
                           "stock_adjustments w WHERE w.document_id = s.storno_of AND w.item_id = a.item_id AND "
                           "w.move_id IS NULL)), 0), COALESCE(a.moves_before, ?) FROM stock_adjustments a WHERE "
                           "a.item_id = ? AND a.move_id IS NULL AND a.adj_date <= ? AND a.document_id IS NOT ? AND ")
                + live(QStringLiteral("a")) + QStringLiteral(" ORDER BY a.adj_date, 5, a.id"),
            {std::numeric_limits<qint64>::max(), itemId, lastDay(date), omitted, documentId, docstatus::Posted},
            [&](const SqlRow &q) {
                changes.append({q.text(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4)});
            });
    // A change taken back by a storno within the walk, and the storno, are walked as if neither was made: the
    // issues between them were given their part of it when it was taken back.
    QSet<qint64> undone;
    for (const Change &c : std::as_const(changes)) {
        if (c.undone > 0)
            undone.insert(c.undone);
    }
    changes.removeIf([&](const Change &c) { return c.undone > 0 || undone.contains(c.document); });

    QList<StockLayer> layers;
    // Each issue takes the oldest goods at its own time; what the layers then lack waits, oldest first, for the
    // next goods. By issue document, what it holds out of the layers, and what reversals of it brought back into
    // them, which the storno of such a reversal takes out again; the latest last. `debt` is what reversals brought
    // back beyond what their issues took, which the next issues make up first.
    QList<Pending> pending;
    QHash<qint64, QList<LayerPart>> out;
    QHash<qint64, QList<LayerPart>> back;
    qint64 debt = 0;
    const auto took = [&](qsizetype i, qint64 moveId, qint64 document, qint64 quantity, qint64 value) {
        out[document].append({i, quantity, value});
        if (takes)
            (*takes)[layers[i].moveId].append({moveId, document, quantity});
        if (drawn) {
            Drawn &d = (*drawn)[document];
            d.quantity += quantity;
            d.value += value;
            d.lastMove = std::max(d.lastMove, moveId);
        }
    };
    // No layer before this one holds goods: the issues pass the emptied ones once.
    qsizetype firstHeld = 0;
    const auto settle = [&] {
        while (firstHeld < layers.size() && layers[firstHeld].quantity <= 0)
            ++firstHeld;
        for (qsizetype i = firstHeld; i < layers.size() && !pending.isEmpty(); ++i) {
            StockLayer &layer = layers[i];
            while (layer.quantity > 0 && !pending.isEmpty()) {
                Pending &p = pending.first();
                const qint64 before = layer.value;
                const qint64 part = takeOut(layer, p.quantity);
                took(i, p.moveId, p.documentId, part, before - layer.value);
                p.quantity -= part;
                if (p.quantity == 0)
                    pending.removeFirst();
            }
        }
    };
    const auto issue = [&](qint64 moveId, qint64 document, qint64 quantity) {
        const qint64 absorbed = std::min(debt, quantity);
        debt -= absorbed;
        if (quantity > absorbed) {
            pending.append({moveId, document, quantity - absorbed});
            settle();
        }
    };
    // The storno of a reversal: the goods that reversal brought back leave the layers they went to again; what it
    // cannot find there is left. `value` gets what they took out.
    const auto retake = [&](qint64 moveId, qint64 document, qint64 quantity, qint64 &value) {
        QList<LayerPart> &parts = back[document];
        while (quantity > 0 && !parts.isEmpty()) {
            LayerPart &p = parts.last();
            StockLayer &layer = layers[p.layer];
            const qint64 before = layer.value;
            const qint64 part = takeOut(layer, std::min(p.quantity, quantity));
            value += before - layer.value;
            if (part > 0)
                took(p.layer, moveId, document, part, before - layer.value);
            quantity -= part;
            p.quantity -= part;
            p.value -= before - layer.value;
            if (p.quantity == 0 || layer.quantity == 0)
                parts.removeLast();
        }
        return quantity;
    };
    // Lowers the document's latest entries of the list (goods waiting, or taken from a layer) by up to the quantity,
    // dropping those emptied; what is left of it.
    const auto lowerLatest = [](auto &list, qint64 documentId, qint64 quantity) {
        for (qsizetype i = list.size() - 1; i >= 0 && quantity > 0; --i) {
            if (list[i].documentId != documentId)
                continue;
            const qint64 part = std::min(list[i].quantity, quantity);
            list[i].quantity -= part;
            quantity -= part;
            if (list[i].quantity == 0)
                list.removeAt(i);
        }
        return quantity;
    };
    // The reversal of an issue: its goods still waiting first, then what it took, the latest first, back into the
    // layers it took them from at the value it took them at, then the goods of other issues still waiting.
    const auto bringBack = [&](qint64 reversed, qint64 quantity) {
        quantity = lowerLatest(pending, reversed, quantity);
        QList<LayerPart> &parts = out[reversed];
        while (quantity > 0 && !parts.isEmpty()) {
            LayerPart &p = parts.last();
            const qint64 part = std::min(p.quantity, quantity);
            const qint64 value = part == p.quantity ? p.value : mulDivRound(p.value, part, p.quantity);
            StockLayer &layer = layers[p.layer];
            layer.quantity += part;
            layer.value += value;
            firstHeld = std::min(firstHeld, p.layer);
            back[reversed].append({p.layer, part, value});
            if (drawn) {
                Drawn &d = (*drawn)[reversed];
                d.quantity -= part;
                d.value -= value;
            }
            if (takes) {
                lowerLatest((*takes)[layer.moveId], reversed, part);
            }
            p.quantity -= part;
            p.value -= value;
            quantity -= part;
            if (p.quantity == 0)
                parts.removeLast();
        }
        for (qsizetype i = pending.size() - 1; i >= 0 && quantity > 0; --i) {
            const qint64 part = std::min(pending[i].quantity, quantity);
            pending[i].quantity -= part;
            quantity -= part;
            if (pending[i].quantity == 0)
                pending.removeAt(i);
        }
        debt += quantity;
    };
    qsizetype next = 0;
    const auto changesBefore = [&](const QString &day, qint64 moveId) {
        for (; next < changes.size()
             && (day.isEmpty() || changes[next].day < day
                 || (changes[next].day == day && changes[next].movesBefore < moveId));
             ++next) {
            settle();
            spread(layers, changes[next].value);
        }
    };
    // Walked last, the document's moves come after every other one.
    const bool deferred = retaken && retaken->last;
    db.each(
        QStringLiteral("SELECT m.id, m.move_date, m.qty_milli, m.value_cents + (SELECT COALESCE(SUM(a.value_cents), 0) "
                       "FROM stock_adjustments a WHERE a.move_id = m.id AND a.kind = ?), "
                       "m.kind, ") + issueColumns()
            + QStringLiteral(", COALESCE(m.document_id, 0) FROM stock_moves m WHERE m.item_id = ? AND "
                             "m.move_date <= ? AND ")
            + live(QStringLiteral("m")) + QStringLiteral(" AND ") + stockmove::notTransfer(QStringLiteral("m"))
            + (deferred ? QStringLiteral(" ORDER BY m.document_id IS ?, m.move_date, m.id")
                        : QStringLiteral(" ORDER BY m.move_date, m.id")),
        deferred ? QVariantList{stockadjust::Landed, itemId, lastDay(date), documentId, docstatus::Posted, documentId}
                 : QVariantList{stockadjust::Landed, itemId, lastDay(date), documentId, docstatus::Posted},
        [&](const SqlRow &q) {
            changesBefore(q.text(1), q.integer(0));
            const bool own = retaken && q.integer(7) == documentId;
            if (retaken && !own)
                retaken->day = q.text(1);
            const qint64 qty = q.integer(2);
            const QString kind = q.text(4);
            // What a reversal takes back: the counter-move of an issue of any kind puts its goods back where they
            // were taken, and the counter-move of a receipt (goods a credit note took back among them) takes back
            // that receipt's own layer, not the oldest one. The storno of a reversal counts as the document that
            // reversal took back: its goods leave again as that issue's, from where the reversal put them.
            const qint64 reversed = q.integer(6);
            if (qty > 0 && reversed > 0 && stockmove::takesOut(kind)) {
                bringBack(reversed, qty);
                return;
            }
            if (qty > 0) {
                layers.append({q.integer(0), q.integer(5), qty, qty,
                               q.integer(3) - (lessMove > 0 && q.integer(0) == lessMove ? less : 0)});
                settle();
                return;
            }
            qint64 left = -qty;
            if (reversed > 0 && kind != stockmove::Issue) {
                for (StockLayer &layer : layers) {
                    if (layer.documentId != reversed)
                        continue;
                    const qint64 taken = takeOut(layer, left);
                    layer.received -= taken;
                    left -= taken;
                }
            }
            const qint64 document = q.integer(5);
            const qint64 move = q.integer(0);
            if (document != q.integer(7)) {
                qint64 held = 0;
                for (const LayerPart &p : std::as_const(back[document]))
                    held += p.quantity;
                const qint64 wanted = std::min(left, held);
                qint64 value = 0;
                const qint64 found = left - retake(move, document, left, value);
                if (own) {
                    retaken->unfound += wanted - found;
                    if (found == -qty)
                        retaken->values.insert(q.integer(0), value);
                }
                left -= found;
            }
            issue(move, document, left);
        });
    changesBefore({}, 0);
    settle();
    return layers;
}

} // namespace

QList<StockLayer> stockLayers(const Database &db, qint64 itemId, const QDate &date, qint64 documentId)
{
    return walkLayers(db, itemId, date, documentId, nullptr);
}

qint64 unfoundRetaken(const Database &db, qint64 itemId, qint64 stornoId, QDate &day)
{
    // At the storno's date, and once every later move took what it takes: an issue since that took the goods back
    // would take others without them.
    Retaken atDate;
    walkLayers(db, itemId, QDate(), stornoId, nullptr, &atDate);
    Retaken atLast;
    atLast.last = true;
    walkLayers(db, itemId, QDate(), stornoId, nullptr, &atLast);
    if (atLast.unfound <= atDate.unfound)
        return atDate.unfound;
    day = std::max(day, fromIsoDate(atLast.day));
    return atLast.unfound;
}

QList<qint64> redrawnIssues(const Database &db, qint64 itemId, qint64 sourceId, qint64 reversalId, QDate &day)
{
    QHash<qint64, Drawn> without;
    walkLayers(db, itemId, QDate(), 0, nullptr, nullptr, &without);
    QHash<qint64, Drawn> with;
    walkLayers(db, itemId, QDate(), reversalId, nullptr, nullptr, &with);
    QList<qint64> issues;
    qint64 latest = 0;
    for (auto it = with.cbegin(); it != with.cend(); ++it) {
        const Drawn before = without.value(it.key());
        if (it.key() == sourceId || it.key() == reversalId
            || (before.quantity == it->quantity && before.value == it->value))
            continue;
        issues << it.key();
        latest = std::max(latest, it->lastMove);
    }
    std::sort(issues.begin(), issues.end());
    if (latest > 0)
        day = std::max(day, fromIsoDate(db.scalar(QStringLiteral("SELECT move_date FROM stock_moves WHERE id = ?"),
                                                  {latest})
                                            .toString()));
    return issues;
}

QString issueReferences(const Database &db, const QList<qint64> &issues)
{
    const DocumentRepository repository(db);
    QStringList names;
    for (const qint64 id : issues) {
        if (id > 0)
            names << repository.reference(id);
    }
    return names.join(QStringLiteral(", "));
}

QHash<qint64, qint64> retakenValues(const Database &db, qint64 itemId, qint64 stornoId)
{
    Retaken retaken;
    walkLayers(db, itemId, QDate(), stornoId, nullptr, &retaken);
    return retaken.values;
}

// The documents whose issues took goods of the receipts of the document `documentId` of the item, oldest receipts
// leaving first, in the order they took them.
QList<qint64> layerIssues(const Database &db, qint64 itemId, qint64 documentId)
{
    Takes takes;
    QList<qint64> issues;
    for (const StockLayer &layer : walkLayers(db, itemId, QDate(), 0, &takes)) {
        if (layer.documentId != documentId)
            continue;
        for (const Take &take : std::as_const(takes[layer.moveId])) {
            if (take.documentId > 0 && !issues.contains(take.documentId))
                issues << take.documentId;
        }
    }
    return issues;
}

std::optional<qint64> fifoValue(const Database &db, qint64 itemId, qint64 quantity, const QDate &date,
                                qint64 documentId, qint64 bookValue)
{
    const QList<StockLayer> layers = stockLayers(db, itemId, date, documentId);
    if (layers.isEmpty())
        return std::nullopt;
    qint64 needed = quantity;
    qint64 total = 0;
    for (const StockLayer &layer : layers) {
        if (needed <= 0)
            break;
        if (layer.quantity <= 0)
            continue;
        if (layer.quantity <= needed) {
            total += layer.value;
            needed -= layer.quantity;
        } else {
            total += mulDivRound(layer.value, needed, layer.quantity);
            needed = 0;
        }
    }
    if (needed > 0)
        return std::nullopt;
    // What the rounding of shared changes of value leaves between the layers and the book value stays FIFO.
    return std::clamp<qint64>(total, 0, std::max<qint64>(bookValue, 0));
}

namespace {

QString noIssueRefusal(const StockItem &item)
{
    return QStringLiteral("Част от стоката „%1“ от доставката вече е изписана, но без документ, който да покаже "
                          "сметката ѝ: стойността за изписаното няма къде да отиде.")
        .arg(item.name);
}

// One issue document's part of an amount, in the order of its last move.
struct Taken {
    qint64 documentId = 0; // 0 for moves without one
    qint64 quantity = 0;
    qint64 cents = 0;
    qint64 lastMove = 0;
    qint64 order = 0;
};

// The account an issue document took the item's goods to: the debit of its cost line; empty for a document that is
// not posted, is a storno or a credit note of a whole invoice, or has been reversed (by the end of `until`, when
// given).
QString issueAccount(const Database &db, const StockItem &item, qint64 documentId, const QDate &until = {})
{
    if (documentId <= 0)
        return {};
    return db
        .scalar(QStringLiteral("SELECT e.debit_code FROM entries e JOIN documents d ON d.id = e.document_id "
                               "WHERE e.document_id = ? AND e.item_id = ? AND e.credit_code = ? AND d.status = ? "
                               "AND d.storno_of IS NULL AND ")
                    + (until.isValid() ? reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?5"))
                                       : reversal::notReversed(QStringLiteral("d.id")))
                    + QStringLiteral(" ORDER BY e.line_no LIMIT 1"),
              until.isValid() ? QVariantList{documentId, item.id, item.accountCode, docstatus::Posted, isoDate(until)}
                              : QVariantList{documentId, item.id, item.accountCode, docstatus::Posted})
        .toString();
}

// The parts as shares, each tied to the last move of its issue and to the account its document tells; the parts of
// issues that tell none go to the latest one that does.
QList<SoldShare> sharesOf(const Database &db, const StockItem &item, QList<Taken> parts, QString *refusal,
                          const QDate &until = {})
{
    std::sort(parts.begin(), parts.end(), [](const Taken &a, const Taken &b) { return a.order < b.order; });
    QList<SoldShare> shares;
    qint64 untold = 0;
    for (const Taken &t : std::as_const(parts)) {
        if (t.cents == 0)
            continue;
        const QString account = issueAccount(db, item, t.documentId, until);
        if (account.isEmpty())
            untold += t.cents;
        else
            shares << SoldShare{t.cents, t.lastMove, account};
    }
    if (untold != 0) {
        if (shares.isEmpty()) {
            if (refusal)
                *refusal = noIssueRefusal(item);
            return {};
        }
        shares.last().cents += untold;
    }
    return shares;
}

// First in, first out: the amount times the receipt's quantity already taken out over its quantity, shared among
// the issues that took it by their quantities. With `held` (what of the amount the receipt's value holds now), what
// each issue carried of it: the value it holds out of the layers with the amount less without it.
QList<SoldShare> fifoShares(const Database &db, const StockItem &item, qint64 moveId, qint64 amount, QString *refusal,
                            qint64 documentId, std::optional<qint64> held)
{
    Takes takes;
    QHash<qint64, Drawn> with;
    qint64 cents = 0;
    for (const StockLayer &layer : walkLayers(db, item.id, QDate(), documentId, &takes, nullptr,
                                              held ? &with : nullptr, 0, moveId, held ? *held - amount : 0)) {
        if (layer.moveId == moveId && layer.received > 0)
            cents = mulDivRound(amount, layer.received - layer.quantity, layer.received);
    }
    if (cents == 0)
        return {};
    QHash<qint64, Drawn> without;
    if (held)
        walkLayers(db, item.id, QDate(), documentId, nullptr, nullptr, &without, 0, moveId, *held);
    QList<Taken> parts;
    qint64 quantity = 0;
    qint64 order = 0;
    for (const Take &take : takes.value(moveId)) {
        quantity += take.quantity;
        auto same = std::find_if(parts.begin(), parts.end(),
                                 [&](const Taken &t) { return t.documentId == take.documentId; });
        if (same == parts.end()) {
            parts << Taken{take.documentId, 0, 0, 0, 0};
            same = parts.end() - 1;
        }
        same->quantity += take.quantity;
        same->lastMove = take.moveId;
        same->order = ++order;
    }
    if (parts.isEmpty() || quantity <= 0) {
        if (refusal)
            *refusal = noIssueRefusal(item);
        return {};
    }
    qint64 rest = cents;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        parts[i].cents = held ? with.value(parts[i].documentId).value - without.value(parts[i].documentId).value
            : i + 1 < parts.size() ? mulDivRound(cents, parts[i].quantity, quantity)
                                   : rest;
        rest -= parts[i].cents;
    }
    return sharesOf(db, item, parts, refusal);
}

// By an average the goods of a receipt are not told apart: had the amount come with the receipt, every later issue
// would have taken of it the part of the quantity then held that it took out, and a storno of an issue would have
// brought that back. Of goods valued lot by lot the lot is the pool. A change of the day `after` comes after its
// moves up to `movesBefore`.
// The parts by issue document; without the moves of `ignored`.
QHash<qint64, Taken> averageTaken(const Database &db, const StockItem &item, qint64 moveId, qint64 amount,
                                  qint64 documentId, const QString &after, qint64 pool, qint64 movesBefore,
                                  const QDate &until, qint64 ignored = 0)
{
    const bool byLot = item.valuation == stockvaluation::Specific && !item.tracking.isEmpty();
    const qint64 lot =
        byLot && moveId > 0
            ? db.scalar(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"), {moveId}).toLongLong()
            : byLot ? pool : 0;
    QHash<qint64, Taken> byDocument; // the issues' documents, 0 for moves without one
    qint64 held = 0;
    qint64 rest = 0; // of the amount, still with the goods held
    bool started = false;
    qint64 order = 0;
    db.each(QStringLiteral("SELECT m.id, m.qty_milli, ") + issueColumns()
                + QStringLiteral(", m.move_date FROM stock_moves m LEFT JOIN documents d ON d.id = m.document_id WHERE "
                                 "m.item_id = ? AND (? = 0 OR m.lot_id = ?) AND (? = 0 OR m.lot_id IS NULL) AND "
                                 "(m.document_id IS NULL OR m.document_id = ? OR d.status = ?) AND m.move_date <= ? AND "
                                 "m.document_id IS NOT ? AND ")
                + stockmove::notTransfer(QStringLiteral("m")) + QStringLiteral(" ORDER BY m.move_date, m.id"),
            // Goods of no lot (given back by a note of an older file) are a pool of their own.
            {item.id, lot, lot, byLot && lot == 0 && moveId > 0, documentId, docstatus::Posted, lastDay(until),
             ignored},
            [&](const SqlRow &q) {
                const qint64 qty = q.integer(1);
                const qint64 reversed = q.integer(3);
                ++order;
                // From the receipt, or from the first move after the change.
                if (!started
                    && (q.integer(0) == moveId
                        || (!after.isEmpty()
                            && (q.text(4) > after || (q.text(4) == after && q.integer(0) > movesBefore))))) {
                    started = true;
                    rest = amount;
                }
                if (started && qty < 0 && reversed == 0) {
                    // An issue, the storno of a reversal as the issue it puts back: its part of what is held.
                    const qint64 out = -qty;
                    const qint64 cents = out >= held ? rest : mulDivRound(rest, out, held);
                    rest -= cents;
                    Taken &t = byDocument[q.integer(2)];
                    t.documentId = q.integer(2);
                    t.quantity += out;
                    t.cents += cents;
                    t.lastMove = q.integer(0);
                    t.order = order;
                } else if (started && qty > 0 && reversed > 0 && byDocument.contains(reversed)) {
                    // The storno of an issue brings back what the issue took of the goods it returns.
                    Taken &t = byDocument[reversed];
                    const qint64 back = qty >= t.quantity ? t.cents : mulDivRound(t.cents, qty, t.quantity);
                    t.quantity = std::max<qint64>(t.quantity - qty, 0);
                    t.cents -= back;
                    rest += back;
                }
                held += qty;
            });
    return byDocument;
}

QList<SoldShare> averageShares(const Database &db, const StockItem &item, qint64 moveId, qint64 amount,
                               QString *refusal, qint64 documentId, const QString &after = {},
                               qint64 pool = 0, qint64 movesBefore = std::numeric_limits<qint64>::max(),
                               const QDate &until = {})
{
    return sharesOf(db, item,
                    averageTaken(db, item, moveId, amount, documentId, after, pool, movesBefore, until).values(),
                    refusal, until);
}

} // namespace

QList<SoldShare> soldShares(const Database &db, const StockItem &item, qint64 moveId, qint64 amount,
                            QString *refusal, qint64 documentId, std::optional<qint64> held)
{
    if (amount == 0)
        return {};
    return item.valuation == stockvaluation::Fifo
        ? fifoShares(db, item, moveId, amount, refusal, documentId, held)
        : averageShares(db, item, moveId, amount, refusal, documentId);
}

qint64 averageTakenBy(const Database &db, const StockItem &item, qint64 moveId, qint64 amount, qint64 issueId,
                      qint64 ignored)
{
    return averageTaken(db, item, moveId, amount, 0, {}, 0, std::numeric_limits<qint64>::max(), {}, ignored)
        .value(issueId)
        .cents;
}

qint64 averageRetaken(const Database &db, const StockItem &item, qint64 reversedId, qint64 stornoId, qint64 lot)
{
    // Its moves, the changes tied to them since and those the reversal made on the issue's moves.
    qint64 held =
        db.scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(value_cents), 0) FROM stock_moves WHERE document_id = ?1 "
                                 "AND item_id = ?2 AND (?5 < 0 OR COALESCE(lot_id, 0) = ?5)) + (SELECT "
                                 "COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a WHERE a.item_id = ?2 AND "
                                 "a.document_id IS NOT ?3 AND (a.document_id = ?1 OR a.move_id IN (SELECT id FROM "
                                 "stock_moves WHERE document_id = ?1 AND item_id = ?2)) AND (?5 < 0 OR "
                                 "COALESCE(a.lot_id, 0) = ?5) AND (a.document_id IS NULL OR EXISTS (SELECT 1 FROM "
                                 "documents d WHERE d.id = a.document_id AND d.status = ?4)))"),
                  {reversedId, item.id, stornoId, docstatus::Posted, lot})
            .toLongLong();
    // Less, of each cost spread before the reversal and reversed after it, what the issue carried of it with its
    // value and nothing booked: the cost's storno took it off the goods held, these among them.
    const qint64 issueId =
        db.scalar(QStringLiteral("SELECT ") + reversal::takenBack(QStringLiteral("?")), {reversedId}).toLongLong();
    QList<qint64> costs;
    db.each(QStringLiteral("SELECT a.document_id, a.move_id, SUM(a.value_cents) FROM stock_adjustments a JOIN "
                           "stock_moves m ON m.id = a.move_id JOIN documents k ON k.id = a.document_id WHERE "
                           "a.item_id = ?1 AND a.kind = ?2 AND m.qty_milli > 0 AND COALESCE(m.document_id, 0) <> "
                           "a.document_id AND k.status = ?3 AND k.storno_of IS NULL AND COALESCE(a.spread_id, "
                           "a.document_id) < ?4 AND EXISTS (SELECT 1 FROM documents z WHERE z.storno_of = k.id AND "
                           "z.status = ?3 AND z.id > ?4) AND (?5 < 0 OR COALESCE(m.lot_id, 0) = ?5) GROUP BY 1, 2 "
                           "ORDER BY 1, 2"),
            {item.id, stockadjust::Landed, docstatus::Posted, reversedId, lot}, [&](const SqlRow &q) {
                if (q.integer(2) == 0)
                    return;
                held -= averageTakenBy(db, item, q.integer(1), q.integer(2), issueId, reversedId);
                if (!costs.contains(q.integer(0)))
                    costs.append(q.integer(0));
            });
    // What was booked of each on the issue's moves, once a cost however many receipts it was spread on.
    for (const qint64 cost : std::as_const(costs)) {
        QStringList booked{QString::number(cost)};
        for (const qint64 id : spreadDocuments(db, cost))
            booked << QString::number(id);
        held -= db.scalar(QStringLiteral("SELECT COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a JOIN "
                                         "stock_moves m ON m.id = a.move_id WHERE a.item_id = ?1 AND a.kind = ?2 "
                                         "AND m.document_id = ?3 AND m.qty_milli < 0 AND a.document_id IN (%1) AND "
                                         "(?4 < 0 OR COALESCE(a.lot_id, 0) = ?4)")
                              .arg(booked.join(QLatin1Char(','))),
                          {item.id, stockadjust::Landed, issueId, lot})
                   .toLongLong();
    }
    return held;
}

QList<SoldShare> undoneChangeShares(const Database &db, const StockItem &item, qint64 changeId, QString *refusal,
                                    qint64 documentId, const QDate &until)
{
    qint64 amount = 0;
    QString day;
    qint64 movesBefore = 0;
    QList<std::pair<qint64, qint64>> lots; // lot, amount
    db.each(QStringLiteral("SELECT -SUM(value_cents), MAX(adj_date), COALESCE(lot_id, 0), COALESCE(MAX(moves_before), "
                           "?) FROM stock_adjustments WHERE document_id = ? AND item_id = ? AND move_id IS NULL "
                           "GROUP BY 3 ORDER BY 3"),
            {std::numeric_limits<qint64>::max(), changeId, item.id}, [&](const SqlRow &q) {
                amount += q.integer(0);
                day = std::max(day, q.text(1));
                movesBefore = std::max(movesBefore, q.integer(3));
                lots.append({q.integer(2), q.integer(0)});
            });
    if (amount == 0)
        return {};
    if (item.valuation != stockvaluation::Fifo) {
        if (item.valuation != stockvaluation::Specific || item.tracking.isEmpty())
            return averageShares(db, item, 0, amount, refusal, 0, day, 0, movesBefore, until);
        // Lot by lot, each lot's part of the change among the issues of the lot since.
        QList<SoldShare> shares;
        for (const auto &[lot, cents] : std::as_const(lots)) {
            if (lot > 0 && cents != 0)
                shares << averageShares(db, item, 0, cents, refusal, 0, day, lot, movesBefore, until);
            if (refusal && !refusal->isEmpty())
                return {};
        }
        return shares;
    }
    QHash<qint64, Drawn> with;
    walkLayers(db, item.id, until, documentId, nullptr, nullptr, &with);
    QHash<qint64, Drawn> without;
    walkLayers(db, item.id, until, documentId, nullptr, nullptr, &without, changeId);
    QList<Taken> parts;
    for (auto it = without.cbegin(); it != without.cend(); ++it) {
        const qint64 cents = it->value - with.value(it.key()).value;
        if (cents != 0)
            parts << Taken{it.key(), it->quantity, cents, it->lastMove, it->lastMove};
    }
    return sharesOf(db, item, parts, refusal, until);
}

namespace {

// A receipt a spread adds to, with its part of the base the amount is shared by.
struct Target {
    qint64 moveId;
    qint64 itemId;
    qint64 lotId;
    qint64 weight;
};

// Adds the amount to the receipts by their weights, as spreadOnDelivery tells; `note` names the change on the goods,
// `basis` the stock document of the part of goods gone.
QString spreadOnTargets(const Database &db, const QString &user, qint64 amount, const Document &carrier,
                        const QList<Target> &targets, const QString &note, const QString &basis)
{
    // A carrier still a draft takes the lines of the sold part itself.
    const qint64 draftId = carrier.posted ? 0 : carrier.id;
    qint64 base = 0;
    for (const Target &t : targets)
        base += t.weight;
    const StockService stock{db, user};
    // The stock account the carrier holds the amount on: goods kept on another one take it over.
    QMap<QString, qint64> held;
    db.each(QStringLiteral("SELECT code, SUM(cents) FROM (SELECT debit_code AS code, amount_cents AS cents FROM entries "
                           "WHERE document_id = ?1 UNION ALL SELECT credit_code, -amount_cents FROM entries WHERE "
                           "document_id = ?1) WHERE %1 GROUP BY code HAVING SUM(cents) <> 0 ORDER BY code")
                .arg(StockService::stockAccount(QStringLiteral("code"))),
            {carrier.id}, [&](const SqlRow &q) { held.insert(q.text(0), q.integer(1)); });
    // Less what its own goods took in on their accounts: spread over its own receipts, the amount is what is left.
    db.each(QStringLiteral("SELECT i.account_code, SUM(m.value_cents) FROM stock_moves m JOIN stock_items i ON i.id = "
                           "m.item_id WHERE m.document_id = ? AND m.qty_milli > 0 GROUP BY 1"),
            {carrier.id}, [&](const SqlRow &q) {
                if (held.contains(q.text(0)) && (held[q.text(0)] -= q.integer(1)) == 0)
                    held.remove(q.text(0));
            });
    ValueBooking booking;
    QList<SoldPart> sold;
    QVariantList shares; // the ids of the carrier's own shares
    // The last receipt with a part of the base takes what the rounding leaves: one without gets nothing.
    qsizetype last = targets.size() - 1;
    while (last > 0 && targets[last].weight <= 0)
        --last;
    qint64 rest = amount;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const Target &t = targets[i];
        const qint64 share = i == last ? rest : i > last ? 0 : mulDivRound(amount, t.weight, base);
        rest -= share;
        if (share == 0)
            continue;
        shares << db.exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, lot_id, move_id, document_id, "
                                         "adj_date, value_cents, kind, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {t.itemId, idOrNull(t.lotId), t.moveId, carrier.id, isoDate(carrier.date), share,
                           stockadjust::Landed, note})
                      .lastInsertId();
        // The share of what of the delivery is already gone goes with it, not to the goods still here.
        const std::optional<StockItem> item = stock.item(t.itemId);
        if (item && held.size() == 1) {
            booking.move(held.firstKey(), item->accountCode, share,
                         QStringLiteral("Разходи по доставката: %1").arg(item->name), *item);
        } else if (item && held.size() > 1 && !held.contains(item->accountCode)) {
            QStringList accounts = held.keys();
            return QStringLiteral("%1 е по сметки %2, а стоката „%3“ от %4 е по сметка %5: не личи от коя сметка идва "
                                  "частта ѝ. Разпределете разходите с документи по една сметка.")
                .arg(carrier.reference(), accounts.join(QStringLiteral(", ")), item->name,
                     DocumentRepository(db).reference(
                         db.scalar(QStringLiteral("SELECT document_id FROM stock_moves WHERE id = ?"), {t.moveId})
                             .toLongLong()),
                     item->accountCode);
        }
        // The goods a credit note of lines gave back take their part onto the note's move: it stays with them,
        // in their own layer first in, first out, and leaves with them when the note is reversed.
        QString why;
        const QList<SoldShare> parts =
            item ? withReturns(db, *item, soldShares(db, *item, t.moveId, share, &why, 0, share), &why)
                 : QList<SoldShare>{};
        if (!why.isEmpty())
            return why;
        // Lot by lot, a part is the lot of the move that carries it: a note's goods may have come back to another.
        const bool byLot = item && item->valuation == stockvaluation::Specific && !item->tracking.isEmpty();
        for (const SoldShare &part : parts) {
            const qint64 lot =
                byLot ? db.scalar(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE id = ?"),
                                  {part.issueMoveId})
                            .toLongLong()
                      : t.lotId;
            sold.append({*item, lot, part});
        }
    }
    const bool moved = !booking.lines.isEmpty();
    if (const QString refusal = addSoldParts(db, sold, booking); !refusal.isEmpty())
        return refusal;
    qint64 made = 0;
    if (const QString booked = writeBooking(db, user, booking, carrier.date, moved ? note : basis, draftId, carrier.id,
                                            &made);
        !booked.isEmpty())
        return booked;
    // The stock document made here holds what the shares did on the books: it goes with them.
    if (made > 0) {
        for (const QVariant &share : std::as_const(shares))
            db.exec(QStringLiteral("UPDATE stock_adjustments SET spread_id = ? WHERE id = ?"), {made, share});
    }
    // What stays with the goods held never takes them below nothing: a correction larger than their value is
    // not one of their price.
    for (const Target &t : targets) {
        const std::optional<StockItem> item = stock.item(t.itemId);
        if (!item)
            continue;
        qint64 value = 0;
        if (item->valuation == stockvaluation::Fifo) {
            for (const StockLayer &layer : stockLayers(db, t.itemId, QDate(), carrier.id)) {
                if (layer.moveId == t.moveId)
                    value = layer.value;
            }
        } else {
            const bool byLot = item->valuation == stockvaluation::Specific && !item->tracking.isEmpty();
            value = stock.bookValue(t.itemId, QDate(9999, 12, 31), byLot ? t.lotId : 0, carrier.id);
        }
        if (value < 0)
            return QStringLiteral("След %1 стоката „%2“ от %3 остава със стойност %4 EUR: корекцията е по-голяма от "
                                  "стойността на стоките, които засяга.")
                .arg(carrier.reference(), item->name,
                     DocumentRepository(db).reference(
                         db.scalar(QStringLiteral("SELECT document_id FROM stock_moves WHERE id = ?"), {t.moveId})
                             .toLongLong()),
                     Money{value}.toString());
    }
    return {};
}

} // namespace

QString spreadOnDelivery(const Database &db, const QString &user, qint64 amount, const Document &carrier,
                         const Document &delivery, bool byQuantity, qint64 *receipts)
{
    QList<Target> targets;
    qint64 base = 0;
    db.each(QStringLiteral("SELECT id, item_id, COALESCE(lot_id, 0), qty_milli, value_cents FROM stock_moves "
                           "WHERE document_id = ? AND qty_milli > 0 ORDER BY id"),
            {delivery.id}, [&](const SqlRow &q) {
                targets.append({q.integer(0), q.integer(1), q.integer(2), byQuantity ? q.integer(3) : q.integer(4)});
                base += targets.last().weight;
            });
    if (targets.isEmpty() || base <= 0)
        return QStringLiteral("По %1 няма заприходени стоки.").arg(delivery.reference());
    if (receipts)
        *receipts = targets.size();
    return spreadOnTargets(db, user, amount, carrier, targets,
                           QStringLiteral("%1 към %2").arg(carrier.reference(), delivery.reference()),
                           QStringLiteral("%1 към изписаното от %2").arg(carrier.reference(), delivery.reference()));
}

bool spreadOntoGoods(const Database &db, qint64 costId)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_adjustments a JOIN stock_moves m ON m.id = "
                               "a.move_id WHERE a.document_id = ?1 AND a.kind = ?2 AND m.qty_milli > 0 AND "
                               "COALESCE(m.document_id, 0) <> ?1)"),
                {costId, stockadjust::Landed})
        .toBool();
}

QString spreadAsCost(const Database &db, const QString &user, qint64 amount, const Document &carrier, qint64 costId)
{
    // The cost's net share of each receipt it went to.
    QList<Target> targets;
    qint64 base = 0;
    db.each(QStringLiteral("SELECT a.move_id, a.item_id, COALESCE(a.lot_id, 0), SUM(a.value_cents) FROM "
                           "stock_adjustments a JOIN stock_moves m ON m.id = a.move_id WHERE a.document_id = ?1 AND "
                           "a.kind = ?2 AND m.qty_milli > 0 AND COALESCE(m.document_id, 0) <> ?1 GROUP BY a.move_id, "
                           "a.item_id, a.lot_id ORDER BY a.move_id"),
            {costId, stockadjust::Landed}, [&](const SqlRow &q) {
                targets.append({q.integer(0), q.integer(1), q.integer(2), std::max<qint64>(q.integer(3), 0)});
                base += targets.last().weight;
            });
    const QString cost = DocumentRepository(db).reference(costId);
    if (targets.isEmpty() || base <= 0)
        return QStringLiteral("Разходите по %1 не са разпределени върху стоки.").arg(cost);
    return spreadOnTargets(db, user, amount, carrier, targets, QStringLiteral("%1 към %2").arg(carrier.reference(), cost),
                           QStringLiteral("%1 към изписаното по %2").arg(carrier.reference(), cost));
}

namespace {

// The documents whose moves carry the goods a sale or issue (the parameter `issue`) took out and gave back: itself,
// its reversals and notes, and their stornos, posted (the parameter `posted`).
QString issueDocuments(const QString &issue, const QString &posted)
{
    return QStringLiteral("SELECT %1 UNION ALL SELECT g.id FROM documents g WHERE (g.storno_of = %1 OR g.related_doc_id "
                          "= %1) AND g.status = %2 UNION ALL SELECT s.id FROM documents s JOIN documents g ON g.id = "
                          "s.storno_of WHERE (g.storno_of = %1 OR g.related_doc_id = %1) AND s.status = %2")
        .arg(issue, posted);
}

} // namespace

qint64 valueOut(const Database &db, qint64 documentId, qint64 itemId, qint64 lot)
{
    // The moves, each with the changes of value tied to it.
    return -db
                .scalar(QStringLiteral("SELECT COALESCE(SUM(m.value_cents + (SELECT COALESCE(SUM(a.value_cents), 0) "
                                       "FROM stock_adjustments a WHERE a.move_id = m.id AND a.kind = ?1 AND "
                                       "(a.document_id IS NULL OR EXISTS (SELECT 1 FROM documents d WHERE d.id = "
                                       "a.document_id AND d.status = ?2)))), 0) FROM stock_moves m WHERE m.item_id = ?3 "
                                       "AND (?5 < 0 OR COALESCE(m.lot_id, 0) = ?5) AND m.document_id IN (")
                            + issueDocuments(QStringLiteral("?4"), QStringLiteral("?2")) + QLatin1Char(')'),
                        {stockadjust::Landed, docstatus::Posted, itemId, documentId, lot})
                .toLongLong();
}

qint64 quantityOut(const Database &db, qint64 documentId, qint64 itemId, qint64 lot)
{
    return -db
                .scalar(QStringLiteral("SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m WHERE m.item_id = ?3 "
                                       "AND (?4 < 0 OR COALESCE(m.lot_id, 0) = ?4) AND m.document_id IN (")
                            + issueDocuments(QStringLiteral("?1"), QStringLiteral("?2")) + QLatin1Char(')'),
                        {documentId, docstatus::Posted, itemId, lot})
                .toLongLong();
}

} // namespace tuvel
