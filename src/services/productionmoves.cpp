#include "production.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/periods.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "documents.h"
#include "postingeffects.h"
#include "stock.h"
#include "stocklayers.h"
#include "support.h"
#include "warehousingparts.h"

#include <algorithm>
#include <stdexcept>

namespace tuvel {

using warehousing::postable;
using warehousing::text;

namespace {

const QString Post = rights::InvPost;
const QString Closed = QStringLiteral("Поръчката не съществува или е приключена.");

// Saves and posts a production document in the caller's transaction; every right it asks for is "inv.post".
// `valueOnly`: the sides on which its lines of the product without a quantity change only the product's value (a
// close's on work in progress and the product's account, a cost charged's on work in progress).
OpResult postDocument(const Database &db, const QString &user, const QString &type, const QDate &date,
                      const QString &basis, const QList<EntryLine> &lines, const QList<ValueOnlySide> &valueOnly = {})
{
    DocumentInput input;
    input.typeCode = type;
    input.date = date;
    input.partnerLabel = QStringLiteral("Производство");
    input.basis = basis;
    DocumentService documents(db, user,
                              PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                              QStringLiteral("4532")});
    documents.guard = rights::EntryRights::only(rights::InvPost);
    documents.valueOnlySides = valueOnly;
    return documents.saveLines(input, lines, true);
}

EntryLine stockLine(const QString &debit, const QString &credit, qint64 cents, const QString &note,
                    const StockItem &item, qint64 quantityMilli)
{
    EntryLine line;
    line.debit = debit;
    line.credit = credit;
    line.amount = Money{cents};
    line.note = note;
    line.quantity = Decimal{quantityMilli * 1000};
    line.unit = item.unit;
    line.itemId = item.id;
    return line;
}

// The order, when the user holds the right to post and the order is still open; else nothing and the refusal.
std::optional<ProductionOrder> openOrder(const ProductionService &service, qint64 orderId, QString *refusal)
{
    *refusal = access::denied(service.db, service.user, Post);
    if (!refusal->isEmpty())
        return std::nullopt;
    std::optional<ProductionOrder> o = service.order(orderId);
    if (!o || o->done) {
        *refusal = Closed;
        return std::nullopt;
    }
    return o;
}

// The refusal of a document of the order (`what`, its noun; `it`, the pronoun for it) dated before the order.
QString beforeOrder(const ProductionOrder &order, const QDate &date, const QString &what, const QString &it)
{
    if (date >= order.orderDate)
        return {};
    return QStringLiteral("%1 е с дата преди производствена поръчка %2 от %3: датирайте %4 към %3 или по-късно.")
        .arg(what, order.orderNo, dateText(order.orderDate), it);
}

// The link of the stock document that a close made for the goods already sold to the close: an entry of the
// output kind with neither quantity nor value, which no completion writes with a document.
const QString SoldPartsLink = QStringLiteral("kind = ? AND qty_milli = 0 AND amount_cents = 0");

// An earlier completion of an order and what the last completion adds to its value.
struct Output : ProductionOutput {
    qint64 correction = 0;
};

// The basis of the documents and moves of an order's completions.
QString outputBasis(const ProductionOrder &order)
{
    return QStringLiteral("Готова продукция по производствена поръчка %1").arg(order.orderNo);
}

// One material to issue: the item, the quantity, the lots and values chosen, and the value in cents.
struct Taken {
    StockItem item;
    qint64 quantity = 0;
    QList<IssuePart> parts;
    qint64 value = 0;
};

} // namespace

QList<ProductionOutput> productionOutputs(const Database &db, const ProductionOrder &order)
{
    QList<ProductionOutput> outputs;
    db.each(QStringLiteral("SELECT id, COALESCE(lot_id, 0), qty_milli, value_cents FROM stock_moves WHERE item_id = ? "
                           "AND kind = ? AND note = ? AND qty_milli > 0 AND (document_id IS NULL OR document_id IN "
                           "(SELECT document_id FROM production_entries WHERE order_id = ?)) ORDER BY id"),
            {order.itemId, stockmove::Receipt, outputBasis(order), order.id}, [&](const SqlRow &q) {
                outputs.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3)});
            });
    return outputs;
}

OpResult ProductionService::issueMaterials(qint64 orderId, const QDate &date,
                                           const QMap<qint64, qint64> &quantities) const
{
    return transact(db, [&]() -> OpResult {
        QString refusal;
        const std::optional<ProductionOrder> o = openOrder(*this, orderId, &refusal);
        if (!o)
            return fail(refusal);
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на изписването."));
        if (const QString early = beforeOrder(*o, date, QStringLiteral("Изписването"), QStringLiteral("го"));
            !early.isEmpty())
            return fail(early);
        // Moves of no value post no document that would refuse a closed month.
        if (const QString closed = PeriodService(db, user).writeRefusal(date); !closed.isEmpty())
            return fail(closed);
        QMap<qint64, qint64> wanted = quantities;
        if (wanted.isEmpty()) {
            for (const MaterialUse &use : materials(orderId)) {
                if (use.issuedQtyMilli < use.normQtyMilli)
                    wanted.insert(use.itemId, use.normQtyMilli - use.issuedQtyMilli);
            }
            if (wanted.isEmpty())
                return fail(QStringLiteral("Материалите по нормите вече са изписани."));
        }

        const StockService stock{db, user};
        QList<Taken> taken;
        QList<EntryLine> lines;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (it.value() < 1)
                continue;
            const std::optional<StockItem> item = stock.item(it.key());
            if (!item || !item->isGoods())
                return fail(QStringLiteral("Изберете материал от номенклатурата."));
            if (item->id == o->itemId)
                return fail(QStringLiteral("Продуктът не се изписва за собственото си производство."));
            QString reason;
            const QList<IssuePart> plan = stock.planIssue(item->id, it.value(), date, o->warehouseId, 0, &reason);
            if (plan.isEmpty())
                return fail(reason);
            if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE item_id = ? "
                                         "AND move_date > ?)"),
                          {item->id, isoDate(date)})
                    .toBool())
                return fail(QStringLiteral("Има по-късни движения на %1: изписването е с дата след тях.").arg(item->name));
            Taken t{*item, it.value(), plan, 0};
            for (const IssuePart &part : plan)
                t.value += part.value;
            if (t.value != 0) {
                lines.append(stockLine(o->wipAccount, item->accountCode, t.value,
                                       QStringLiteral("%1 %2 %3 за %4")
                                           .arg(StockService::formatQty(t.quantity), item->unit, item->name,
                                                o->orderNo),
                                       *item, t.quantity));
            }
            taken.append(t);
        }
        if (taken.isEmpty())
            return fail(QStringLiteral("Няма количества за изписване."));
        const QString basis = QStringLiteral("Материали за производствена поръчка %1").arg(o->orderNo);

        const qint64 since = stock.lastMove();
        qint64 documentId = 0;
        if (!lines.isEmpty()) {
            const OpResult saved = postDocument(db, user, doctype::StockReceipt, date, basis, lines);
            if (!saved.ok())
                return saved;
            documentId = saved.id;
        }
        for (const Taken &t : taken) {
            for (const IssuePart &part : t.parts) {
                db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, "
                                       "value_cents, warehouse_id, lot_id, kind, note) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {t.item.id, idOrNull(documentId), isoDate(date), -part.quantity, -part.value, o->warehouseId,
                         idOrNull(part.lotId), stockmove::Issue, basis});
            }
            db.exec(QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, item_id, qty_milli, "
                                   "amount_cents, document_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {orderId, isoDate(date), prodentry::Material, t.item.id, t.quantity, t.value, idOrNull(documentId)});
        }
        if (const QString counted = stock.laterCountRefusal(since, QStringLiteral("Изписването")); !counted.isEmpty())
            return fail(counted);
        return OpResult{documentId, {}};
    }, {Transaction::Begin::Immediate, ProductionTooLarge});
}

OpResult ProductionService::chargeCost(qint64 orderId, const QDate &date, const QString &title, Money amount,
                                       const QString &account) const
{
    return transact(db, [&]() -> OpResult {
        QString refusal;
        const std::optional<ProductionOrder> o = openOrder(*this, orderId, &refusal);
        if (!o)
            return fail(refusal);
        const QString t = text(title);
        if (!date.isValid() || t.isEmpty() || amount.cents <= 0)
            return fail(QStringLiteral("Въведете датата, какъв е разходът и сумата му."));
        if (const QString early = beforeOrder(*o, date, QStringLiteral("Разходът"), QStringLiteral("го"));
            !early.isEmpty())
            return fail(early);
        if (!postable(db, account) || account == o->wipAccount)
            return fail(QStringLiteral("Изберете сметката, от която идва разходът."));
        if (StockService{db, user}.keepsItems(account))
            return fail(QStringLiteral("По сметка %1 се водят стоки: те влизат в поръчката с изписване, а разходът е "
                                       "от друга сметка.")
                            .arg(account));

        // A cost of the product in progress: a value of the product without a quantity, as the close books it.
        EntryLine line;
        line.debit = o->wipAccount;
        line.credit = account;
        line.amount = amount;
        line.note = t;
        line.itemId = o->itemId;
        const OpResult saved = postDocument(db, user, doctype::Memorial, date,
                                            QStringLiteral("%1 за производствена поръчка %2").arg(t, o->orderNo), {line},
                                            {ValueOnlySide{o->itemId, o->wipAccount}});
        if (!saved.ok())
            return saved;
        db.exec(QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, amount_cents, title, "
                               "document_id) VALUES (?, ?, ?, ?, ?, ?)"),
                {orderId, isoDate(date), prodentry::Cost, amount.cents, t, saved.id});
        return OpResult{saved.id, {}};
    });
}

OpResult ProductionService::complete(qint64 orderId, const QDate &date, qint64 quantityMilli, bool close,
                                     const QString &lotNo, const QDate &expiry) const
{
    return transact(db, [&]() -> OpResult {
        QString refusal;
        const std::optional<ProductionOrder> o = openOrder(*this, orderId, &refusal);
        if (!o)
            return fail(refusal);
        if (!date.isValid() || quantityMilli < 0 || (quantityMilli == 0 && !close))
            return fail(QStringLiteral("Въведете датата и произведеното количество."));
        if (const QString early = beforeOrder(*o, date, QStringLiteral("Готовата продукция"), QStringLiteral("я"));
            !early.isEmpty())
            return fail(early);
        const QDate latest = fromIsoDate(
            db.scalar(QStringLiteral("SELECT MAX(entry_date) FROM production_entries WHERE order_id = ?"), {orderId})
                .toString());
        if (latest.isValid() && date < latest)
            return fail(QStringLiteral("Готовата продукция е с дата преди последното движение по производствена "
                                       "поръчка %1 от %2: датирайте я към %2 или по-късно.")
                            .arg(o->orderNo, dateText(latest)));
        if (const QString closed = PeriodService(db, user).writeRefusal(date); !closed.isEmpty())
            return fail(closed);
        const std::optional<StockItem> product = StockService{db, user}.item(o->itemId);
        if (!product)
            return fail(QStringLiteral("Продуктът не съществува."));
        const QString lot = text(lotNo);
        const bool tracked = !product->tracking.isEmpty();
        if (quantityMilli > 0 && tracked && lot.isEmpty())
            return fail(QStringLiteral("Продуктът се води по партиди: въведете партидата."));
        const qint64 produced = o->producedQtyMilli + quantityMilli;
        const qint64 charged = o->materialsCents + o->costsCents;
        const QString basis = outputBasis(*o);
        qint64 value = 0;    // what the document moves from work in progress to the product
        qint64 ownValue = 0; // of the quantity taken in now
        QList<Output> earlier;
        if (!close) {
            const qint64 due = mulDivRound(charged, std::min(produced, o->plannedQtyMilli), o->plannedQtyMilli);
            value = std::max<qint64>(due - o->outputCents, 0);
            ownValue = value;
        } else if (produced == 0) {
            return fail(QStringLiteral("Поръчка без произведено количество не се приключва: разходите ѝ нямат "
                                       "продукт, който да ги поеме."));
        } else {
            // The last completion makes every unit of the order cost the same: the earlier ones, taken in at the
            // costs charged so far, get what they lack of their share of all the costs.
            value = charged - o->outputCents;
            for (const ProductionOutput &out : productionOutputs(db, *o))
                earlier.append({out, 0});
            qint64 dueEarlier = 0;
            for (Output &out : earlier) {
                const qint64 due = mulDivRound(charged, out.quantity, produced);
                out.correction = due - out.value;
                dueEarlier += due;
            }
            ownValue = charged - dueEarlier;
            if (quantityMilli == 0 && !earlier.isEmpty())
                earlier.last().correction += ownValue;
        }
        const QString what = QStringLiteral("%1 %2 %3").arg(StockService::formatQty(quantityMilli), product->unit,
                                                            product->name);

        const qint64 since = StockService{db, user}.lastMove();
        qint64 documentId = 0;
        // A close after the materials' cost fell (a supplier's credit note on them) may give back to work in progress
        // more than the quantity taken in now brings: that goes back from the product, without a quantity.
        QList<EntryLine> lines;
        if (value >= 1) {
            lines << stockLine(product->accountCode, o->wipAccount, value, what, *product, quantityMilli);
        } else if (value <= -1) {
            if (ownValue >= 1)
                lines << stockLine(product->accountCode, o->wipAccount, ownValue, what, *product, quantityMilli);
            lines << stockLine(o->wipAccount, product->accountCode, std::max<qint64>(ownValue, 0) - value,
                               QStringLiteral("Към незавършеното производство: %1").arg(product->name), *product, 0);
        }
        if (!lines.isEmpty()) {
            QList<ValueOnlySide> valueOnly;
            if (close)
                valueOnly = {ValueOnlySide{product->id, o->wipAccount},
                             ValueOnlySide{product->id, product->accountCode}};
            const OpResult saved = postDocument(db, user, doctype::StockReceipt, date, basis, lines, valueOnly);
            if (!saved.ok())
                return saved;
            documentId = saved.id;
        }
        if (quantityMilli > 0) {
            qint64 lotId = 0;
            if (tracked) {
                lotId = db.scalar(QStringLiteral("SELECT id FROM stock_lots WHERE item_id = ? AND lot_no = ?"),
                                  {product->id, lot})
                            .toLongLong();
                if (lotId == 0) {
                    lotId = db.exec(QStringLiteral("INSERT INTO stock_lots (item_id, lot_no, expiry_date) "
                                                   "VALUES (?, ?, ?)"),
                                    {product->id, lot, dateOrNull(expiry)})
                                .lastInsertId()
                                .toLongLong();
                }
            }
            db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                   "warehouse_id, lot_id, kind, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {product->id, idOrNull(documentId), isoDate(date), quantityMilli, ownValue, o->warehouseId,
                     idOrNull(lotId), stockmove::Receipt, basis});
            const QString counted = StockService{db, user}.laterCountRefusal(since, QStringLiteral("Заприхождаването"));
            if (!counted.isEmpty())
                return fail(counted);
        }
        QList<SoldPart> sold;
        for (const Output &out : std::as_const(earlier)) {
            if (out.correction == 0)
                continue;
            db.exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, lot_id, move_id, document_id, adj_date, "
                                   "value_cents, kind, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {product->id, idOrNull(out.lotId), out.moveId, idOrNull(documentId), isoDate(date),
                     out.correction, stockadjust::Landed, basis});
            QString why;
            const QList<SoldShare> parts =
                withReturns(db, *product, soldShares(db, *product, out.moveId, out.correction, &why), &why);
            if (!why.isEmpty())
                return fail(why);
            for (const SoldShare &part : parts)
                sold.append({*product, out.lotId, part});
        }
        qint64 soldDocument = 0;
        if (const QString refusal = bookSoldParts(db, user, sold, date, basis, 0, &soldDocument); !refusal.isEmpty())
            return fail(refusal);
        if (soldDocument > 0) {
            db.exec(QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, item_id, qty_milli, "
                                   "amount_cents, document_id) VALUES (?, ?, ?, ?, 0, 0, ?)"),
                    {orderId, isoDate(date), prodentry::Output, product->id, soldDocument});
        }
        db.exec(QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, item_id, qty_milli, "
                               "amount_cents, document_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {orderId, isoDate(date), prodentry::Output, product->id, quantityMilli, value, idOrNull(documentId)});
        db.exec(QStringLiteral("UPDATE production_orders SET produced_qty_milli = ?, status = ? WHERE id = ?"),
                {produced, close ? prodstatus::Done : prodstatus::Open, orderId});
        writeAudit(db, user, QStringLiteral("Произведени %1 по %2").arg(what, o->orderNo),
                   QStringLiteral("production_order"), orderId);
        return OpResult{documentId, {}};
    }, {Transaction::Begin::Immediate, ProductionTooLarge});
}

namespace {

// An order's share in a change of value of its materials or its product.
struct OrderShare {
    qint64 orderId;
    QString kind;
    qint64 itemId;
    qint64 cents;
    QString title;
};

// The shares of orders a reversal of the document takes back: its own, and those of the stock documents its spread
// made, which go with it.
QList<OrderShare> sharesToTakeBack(const Database &db, qint64 documentId)
{
    QList<OrderShare> shares;
    for (const qint64 document : QList<qint64>{documentId} + spreadDocuments(db, documentId)) {
        db.each(QStringLiteral("SELECT order_id, kind, COALESCE(item_id, 0), amount_cents, title FROM "
                               "production_entries WHERE document_id = ? AND title <> '' AND kind <> ? ORDER BY id"),
                {document, prodentry::Cost}, [&](const SqlRow &q) {
                    shares.append({q.integer(0), q.text(1), q.integer(2), q.integer(3), q.text(4)});
                });
    }
    return shares;
}

// An order closed since a share of its materials came passed it on to the goods it made: the share taken back comes
// off them, as a change after the close would. Empty, or the refusal.
QString closedOrdersBack(const Database &db, const QString &user, const QList<OrderShare> &shares,
                         ValueBooking &booking)
{
    QMap<qint64, qint64> materials; // by order
    QList<qint64> passedOn;         // the orders closed when the change came, which passed it on themselves
    for (const OrderShare &s : shares) {
        if (s.kind == prodentry::Material)
            materials[s.orderId] += s.cents;
        else
            passedOn << s.orderId;
    }
    for (auto it = materials.cbegin(); it != materials.cend(); ++it) {
        const std::optional<ProductionOrder> o = ProductionService{db, user}.order(it.key());
        if (!o || !o->done || it.value() == 0 || passedOn.contains(o->id))
            continue;
        if (const QString refusal = addClosedOrderShare(db, o->id, -it.value(), booking); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

// An order's entries are never taken back and a closed order never reopens, so its documents stay. The shares of
// an order in a change of value of its materials (entries with a title: costs aside) go with their document.
QString productionReversal(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    const std::optional<OrderOfDocument> order = orderOfDocument(db, source.id);
    if (order && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM production_entries WHERE document_id = ? AND ")
                               + SoldPartsLink + QLatin1Char(')'),
                           {source.id, prodentry::Output})
                     .toBool())
        return QStringLiteral("%1 е част от приключването на производствена поръчка %2 и не се сторнира отделно: "
                              "поръчката е приключена и не се отваря отново. Поправете с нов складов документ или "
                              "мемориален ордер.")
            .arg(source.reference(), order->orderNo);
    if (!order) {
        // What refuses the shares the reversal takes back, on any date.
        ValueBooking booking;
        return closedOrdersBack(context.database, context.user, sharesToTakeBack(context.database, source.id), booking);
    }
    return QStringLiteral("%1 е документ на производствена поръчка %2 и не се сторнира: %3")
        .arg(source.reference(), order->orderNo,
             order->done ? QStringLiteral("поръчката е приключена и не се отваря отново. Поправете с нов складов "
                                          "документ или мемориален ордер.")
                         : QStringLiteral("поправете поръчката със следващите ѝ документи (изписване, разход или "
                                          "готова продукция), а стоката — с нов складов документ."));
}

// The reversal of a change of value takes back the orders' shares in it. An order closed since passed its share on
// to the goods it made: the reversal takes it back from them, as a change after the close would.
void reverseOrderShares(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    const Database &db = context.database;
    const QList<OrderShare> shares = sharesToTakeBack(db, sourceId);
    for (const OrderShare &s : shares) {
        db.exec(QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, item_id, qty_milli, "
                               "amount_cents, title, document_id) VALUES (?, ?, ?, ?, 0, ?, ?, ?)"),
                {s.orderId, isoDate(date), s.kind, idOrNull(s.itemId), -s.cents,
                 QStringLiteral("Сторно: %1").arg(s.title), reversalId});
    }
    ValueBooking booking;
    if (const QString refusal = closedOrdersBack(db, context.user, shares, booking); !refusal.isEmpty())
        throw DbError(refusal);
    if (const QString refusal = writeBooking(db, context.user, booking, date, QStringLiteral("Сторно"), reversalId);
        !refusal.isEmpty())
        throw DbError(refusal);
}

} // namespace

std::optional<OrderOfDocument> orderOfDocument(const Database &db, qint64 documentId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT o.order_no, o.status FROM production_entries e JOIN production_orders "
                                         "o ON o.id = e.order_id WHERE e.document_id = ? AND (e.title = '' OR e.kind = "
                                         "?) ORDER BY e.id LIMIT 1"),
                          {documentId, prodentry::Cost});
    if (!q.next())
        return std::nullopt;
    return OrderOfDocument{q.value(0).toString(), q.value(1).toString() == prodstatus::Done};
}

extern const PostingEffect productionEffect;
const PostingEffect productionEffect{.reversalCheck = &productionReversal, .reverse = &reverseOrderShares};

} // namespace tuvel
