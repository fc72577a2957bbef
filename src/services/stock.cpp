/*
 * Keeps goods as signed rows: moves carry a quantity in thousandths and a value in cents,
 * adjustments change the value alone, and what is in stock at a date is their sum up to it.
 * Posting a sale plans which lots leave and at what cost, then books that cost in the ledger and
 * writes matching negative moves; a purchase writes positive ones, and a reversal writes the
 * source's rows again with the signs turned. Rows are written first and checked afterwards,
 * because the checks read the document's own rows together with the posted ones. Editing calls run
 * in a transaction and answer with a refusal text, while the posting and reversing steps throw
 * DbError and so need a caller whose transaction undoes what they wrote.
 */
#include "stock.h"

#include "analytics.h"
#include "chart.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/ledgersets.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/stocksets.h"
#include "core/textbound.h"
#include "documents.h"
#include "settings.h"
#include "settingvalues.h"
#include "stocklayers.h"
#include "support.h"

#include <QMap>

#include <algorithm>

namespace tuvel {

namespace {

const QString ItemEntity = QStringLiteral("stock_item");
// saleIssues reads this key and setSaleIssues writes it as "1" or "0".
const QString SaleIssueKey = QStringLiteral("stock.sale_issue");

// readItem takes these columns by position, so a column added or moved here has to be added or
// moved there too. Prices and VAT deal or account codes that are NULL come back as 0 or empty
// text.
const QString SelectItems = QStringLiteral(
    "SELECT id, code, name, unit, account_code, active, kind, COALESCE(sale_price_micros, 0), "
    "COALESCE(purchase_price_micros, 0), vat_rate_micros, COALESCE(vat_deal, ''), COALESCE(income_account, ''), "
    "COALESCE(expense_account, ''), description, group_name, barcode, min_qty_milli, max_qty_milli, valuation, "
    "tracking FROM stock_items");

// Needs a query already standing on a row of SelectItems; it does not advance the query itself.
StockItem readItem(const QSqlQuery &q)
{
    StockItem i;
    i.id = q.value(0).toLongLong();
    i.code = q.value(1).toString();
    i.name = q.value(2).toString();
    i.unit = q.value(3).toString();
    i.accountCode = q.value(4).toString();
    i.active = q.value(5).toLongLong() != 0;
    i.kind = q.value(6).toString();
    i.salePriceMicros = q.value(7).toLongLong();
    i.purchasePriceMicros = q.value(8).toLongLong();
    i.vatRateMicros = q.value(9).toLongLong();
    i.vatDeal = q.value(10).toString();
    i.incomeAccount = q.value(11).toString();
    i.expenseAccount = q.value(12).toString();
    i.description = q.value(13).toString();
    i.groupName = q.value(14).toString();
    i.barcode = q.value(15).toString();
    i.minQtyMilli = q.value(16).toLongLong();
    i.maxQtyMilli = q.value(17).toLongLong();
    i.valuation = q.value(18).toString();
    i.tracking = q.value(19).toString();
    return i;
}

// The condition under which a move or adjustment (table alias) counts; binds one document id, then
// docstatus::Posted.
QString live(const QString &alias)
{
    // The placeholders are positional, so callers put the document id and the status exactly where
    // this text falls among their other values. Naming a document lets it be checked while it is
    // still being posted; balances passes 0 to name none.
    return QStringLiteral("(%1.document_id IS NULL OR %1.document_id = ? OR EXISTS "
                          "(SELECT 1 FROM documents d WHERE d.id = %1.document_id AND d.status = ?))")
        .arg(alias);
}

// A price of zero is stored as NULL and read back by SelectItems as 0, so "no price" and "price 0"
// are the same thing for an item.
QVariant priceOrNull(qint64 micros)
{
    return micros != 0 ? QVariant(micros) : QVariant();
}

// The first day from `from` on at which the counted moves, the document's own included, leave less than
// nothing of the item where the document takes something out: a quantity in a warehouse and lot, or the
// item's value. What was there without the document is given for the message.
// With `stranded`, also the first day at which the document leaves the item with a value and no quantity, or a
// quantity and no value, where without it the two went together: `held` is then the quantity, `taken` the value.
struct Shortage {
    QDate date;
    // True makes `held` and `taken` cents, false makes them thousandths. A stranded result leaves
    // it false although its `taken` is cents, so readers test `stranded` first.
    bool byValue = false;
    qint64 held = 0;  // thousandths, or cents for a value
    qint64 taken = 0; // what the document takes out, the same unit
    bool stranded = false;
    qint64 movedFrom = 0; // the warehouse whose goods short were moved to another one, which holds them
    qint64 warehouse = 0; // where a quantity is short
};

// Adds up the counted rows day by day and looks at the running totals from `from` on. For example,
// with 8 in stock, a sale of 5 on 1 March and a posted issue of 6 on 10 March, the totals are 3
// and then -3: the result is dated 10 March with held -3 + 5 = 2 and taken 5 (in units; the fields
// hold thousandths). The moves of `documentId` must already be written, or nothing counts as taken
// by it.
std::optional<Shortage> shortage(const Database &db, qint64 itemId, const QDate &from, qint64 documentId,
                                 bool stranded = false)
{
    // The net change of one day, not a balance; the loop below turns the days into running totals.
    struct Day {
        QMap<QString, qint64> quantity; // by "warehouse|lot"
        // Compared with `quantity`, this tells goods that are gone from goods that merely stand in
        // another warehouse.
        QMap<QString, qint64> kept;     // the same without transfers
        qint64 value = 0;
    };
    // The document's own totals over its moves, whatever their dates. They are subtracted in full
    // on every day tested, which fits a document whose moves are dated `from`.
    QMap<QString, qint64> ownQuantity;
    qint64 ownValue = 0;
    // Keyed by the ISO date text, whose alphabetical order is the order of time; QMap iterates by
    // key, so the walk below needs no sorting.
    QMap<QString, Day> days;
    QSqlQuery q = db.exec(QStringLiteral("SELECT m.move_date, m.warehouse_id || '|' || COALESCE(m.lot_id, 0), "
                                         "m.qty_milli, m.value_cents, COALESCE(m.document_id, 0), ")
                              + stockmove::notTransfer(QStringLiteral("m"))
                              + QStringLiteral(" FROM stock_moves m WHERE m.item_id = ? AND ")
                              + live(QStringLiteral("m")),
                          {itemId, documentId, docstatus::Posted});
    while (q.next()) {
        Day &day = days[q.value(0).toString()];
        const QString place = q.value(1).toString();
        day.quantity[place] += q.value(2).toLongLong();
        // A transfer adds 0 here but still creates the key, so the place is known in both maps.
        day.kept[place] += q.value(5).toBool() ? q.value(2).toLongLong() : 0;
        day.value += q.value(3).toLongLong();
        // Moves without a document read as 0 in this column, so `documentId` has to be a real id;
        // with 0 they would be taken for the document's own.
        if (q.value(4).toLongLong() == documentId) {
            ownQuantity[place] += q.value(2).toLongLong();
            ownValue += q.value(3).toLongLong();
        }
    }
    q = db.exec(QStringLiteral("SELECT a.adj_date, a.value_cents FROM stock_adjustments a WHERE a.item_id = ? AND ")
                    + live(QStringLiteral("a")),
                {itemId, documentId, docstatus::Posted});
    // An adjustment has no quantity, so a day may appear here with a change of value and no moves.
    // Such days are tested below like the others.
    while (q.next())
        days[q.value(0).toString()].value += q.value(1).toLongLong();

    const QString first = isoDate(from);
    QMap<QString, qint64> quantity;
    QMap<QString, qint64> kept;
    qint64 value = 0;
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        for (auto it = day->quantity.cbegin(); it != day->quantity.cend(); ++it)
            quantity[it.key()] += it.value();
        for (auto it = day->kept.cbegin(); it != day->kept.cend(); ++it)
            kept[it.key()] += it.value();
        value += day->value;
        // Earlier days feed the running totals but are not tested: a shortage that was there
        // before the document is not reported for those days.
        if (day.key() < first)
            continue;
        // Places into which the document brings goods, or where it changes nothing, are skipped
        // even when they stand below zero. The test is per warehouse and lot, so plenty in one
        // warehouse does not cover a lack in another.
        for (auto own = ownQuantity.cbegin(); own != ownQuantity.cend(); ++own) {
            if (own.value() >= 0 || quantity.value(own.key()) >= 0)
                continue;
            // Short only because goods of the place went to another, where they still are.
            const QString lot = own.key().section(QLatin1Char('|'), 1);
            // The lot's total over all warehouses. The key "2|15" splits into warehouse 2 and lot
            // 15; goods without a lot share the lot part 0.
            qint64 all = 0;
            for (auto it = quantity.cbegin(); it != quantity.cend(); ++it)
                all += it.key().section(QLatin1Char('|'), 1) == lot ? it.value() : 0;
            // For example, 10 come into warehouse 1, are transferred to warehouse 2, and the
            // receipt is then reversed. Warehouse 1 stands at -10, but without transfers it is at
            // 10 - 10 = 0 and the lot's total is 0, so the goods count as moved and warehouse 1 is
            // named.
            const bool moved = kept.value(own.key()) >= 0 && all >= 0;
            const qint64 warehouse = own.key().section(QLatin1Char('|'), 0, 0).toLongLong();
            // Subtracting the document's negative total gives what was there without it; this can
            // itself be below zero, which is why callers raise it to 0 before showing it.
            return Shortage{fromIsoDate(day.key()), false, quantity.value(own.key()) - own.value(), -own.value(),
                            false, moved ? warehouse : 0, warehouse};
        }
        // Reached when no place is short on this day, so a lack of quantity is reported before a
        // lack of value. A document that brings value in is not blamed for a negative total.
        if (ownValue < 0 && value < 0)
            return Shortage{fromIsoDate(day.key()), true, value - ownValue, -ownValue};
        if (!stranded)
            continue;
        // Summed over warehouses and lots, because the value is followed for the item as a whole
        // here.
        qint64 held = 0;
        qint64 own = 0;
        for (auto it = quantity.cbegin(); it != quantity.cend(); ++it)
            held += it.value();
        for (auto it = ownQuantity.cbegin(); it != ownQuantity.cend(); ++it)
            own += it.value();
        // One of the two is zero and the other is not, while without the document they were both
        // zero or both non-zero. For example, 10 pieces worth 100.00 are sold whole and a later
        // adjustment adds 5.00: on that day 0 pieces carry 500 cents, where without the sale it
        // would be 10 pieces and 105.00.
        if ((held == 0) != (value == 0) && (held - own == 0) == (value - ownValue == 0))
            return Shortage{fromIsoDate(day.key()), false, held, value, true};
    }
    return std::nullopt;
}

} // namespace

// The price of one whole unit, rounded to cents: 2.5 units worth 10.00 give 1000 * 1000 / 2500 =
// 400, that is 4.00. With no quantity the answer is zero even if some value is left.
Money StockBalance::averagePrice() const
{
    if (quantity == 0)
        return Money{};
    // The division is made by the magnitude of the quantity and the sign put back afterwards, so
    // -2.5 units worth -10.00 also give 4.00 and not -4.00.
    const qint64 price = mulDivRound(value.cents, 1000, quantity < 0 ? -quantity : quantity);
    return Money{quantity < 0 ? -price : price};
}

// An empty kind lists goods and services together. Inactive items are included, so a caller that
// offers a choice filters them itself.
QList<StockItem> StockService::items(const QString &kind) const
{
    QList<StockItem> list;
    // A null string would be bound as SQL NULL, and NULL = '' is not true, so the list would come
    // back empty; hence the explicit empty text. The value is bound twice, once for the test and
    // once for the comparison.
    QSqlQuery q = db.exec(SelectItems + QStringLiteral(" WHERE ? = '' OR kind = ? ORDER BY name"),
                          {kind.isNull() ? QStringLiteral("") : kind, kind.isNull() ? QStringLiteral("") : kind});
    while (q.next())
        list.append(readItem(q));
    return list;
}

// Finds services and inactive items too; callers that need goods test isGoods on the result.
std::optional<StockItem> StockService::item(qint64 id) const
{
    QSqlQuery q = db.exec(SelectItems + QStringLiteral(" WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return readItem(q);
}

// Chooses by the beginning of the stock account, so sub-accounts follow their parent: 3031 leads
// to 701 and 3021 to 706. Where the chosen account is not postable, and for other stock accounts,
// the answer is 702.
QString StockService::salesAccount(const QString &stockAccount) const
{
    const QString own = stockAccount.startsWith(QLatin1String("303"))   ? QStringLiteral("701")
                        : stockAccount.startsWith(QLatin1String("302")) ? QStringLiteral("706")
                                                                        : QString();
    return !own.isEmpty() && accountExists(db, own, AccountScope::Postable) ? own : QStringLiteral("702");
}

// An id of zero or less adds an item, a positive one changes that item; the result carries the id.
// Group, barcode, quantity limits, valuation and tracking are read by readItem but not written
// here, so changes to them in `item` have no effect through this call.
OpResult StockService::saveItem(const StockItem &item) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);

        // The trimmed texts are what is bounded, compared for duplicates and stored, so codes that
        // differ by outer spaces are the same code.
        const QString code = item.code.trimmed();
        const QString name = item.name.trimmed();
        const QString unit = item.unit.trimmed();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Кодът"), code, textbound::Code},
            {QStringLiteral("Наименованието"), name, textbound::Name},
            {QStringLiteral("Мярката"), unit, textbound::Code},
            {QStringLiteral("Сметката за приходи"), item.incomeAccount, textbound::Code},
            {QStringLiteral("Сметката за разходи"), item.expenseAccount, textbound::Code},
            {QStringLiteral("Видът сделка"), item.vatDeal, textbound::Code},
            {QStringLiteral("Описанието"), item.description.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (code.isEmpty() || name.isEmpty() || unit.isEmpty())
            return fail(QStringLiteral("Въведете код, наименование и мярка."));
        if (item.kind != itemkind::Goods && item.kind != itemkind::Service)
            return fail(QStringLiteral("Изберете стока или услуга."));
        // Decides which account rules hold. Goods need a postable account of section 3 and pass
        // cardAccountRefusal; for a service the account in `item` is ignored and replaced further
        // down.
        const bool goods = item.isGoods();
        if (goods && (!accountExists(db, item.accountCode, AccountScope::Postable) || !item.accountCode.startsWith(QLatin1Char('3'))))
            return fail(QStringLiteral("Сметката на стоката е от раздел 3, напр. 304."));
        if (const QString wip = goods ? cardAccountRefusal(item) : QString(); !wip.isEmpty())
            return fail(wip);
        // Both accounts are optional: blank text passes, a filled one must be postable.
        for (const QString &account : {item.incomeAccount, item.expenseAccount}) {
            if (!account.trimmed().isEmpty() && !accountExists(db, account.trimmed(), AccountScope::Postable))
                return fail(QStringLiteral("Няма активна сметка %1.").arg(account));
        }
        if (item.salePriceMicros < 0 || item.purchasePriceMicros < 0)
            return fail(QStringLiteral("Цената не може да е отрицателна."));
        // The rate is held in millionths, so the upper limit here is 100, and a rate of 20 is
        // 20'000'000.
        if (item.vatRateMicros < 0 || item.vatRateMicros > 100'000'000)
            return fail(QStringLiteral("Невалидна ставка на ДДС."));
        const QString deal = item.vatDeal.trimmed();
        // The deal is optional too, but a given one must be active and on the sales side. A deal
        // that was switched off since therefore refuses the next save of an item that still
        // carries it.
        if (!deal.isEmpty()
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM vat_deals WHERE code = ? AND side = ? "
                                         "AND active = 1)"),
                          {deal, dealside::Sale})
                    .toBool())
            return fail(QStringLiteral("Видът сделка трябва да е за продажби."));
        // Leaving out the item's own id lets it be saved with its code unchanged. Inactive items
        // keep their codes taken, and goods and services share one set of codes.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_items WHERE code = ? AND id <> ?)"),
                      {code, item.id})
                .toBool())
            return fail(QStringLiteral("Вече има стока или услуга с код %1.").arg(code));

        const bool isNew = item.id <= 0;
        // The account the item has now, filled on a change and left empty for a new item. The
        // query that reads it also proves that the item exists before anything is written.
        QString stored;
        if (!isNew) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT account_code FROM stock_items WHERE id = ?"), {item.id});
            if (!q.next())
                return fail(QStringLiteral("Няма такава стока или услуга."));
            stored = q.value(0).toString();
            // Asked on each change saved as a service, and before the update, while the item's
            // stored kind is still the old one.
            if (const QString kept = goods ? QString() : keptAsGoodsRefusal(item.id, name); !kept.isEmpty())
                return fail(kept);
        }

        // A service keeps a placeholder account: the one it has, else 304, else the first postable one.
        QString account = item.accountCode;
        if (!goods) {
            account = stored;
            if (isNew) {
                // The comparison code = '304' yields 1 or 0, so sorting it downwards puts 304
                // first when it exists and leaves the rest in order of code.
                account = db.scalar(QStringLiteral("SELECT code FROM accounts WHERE ") + acckind::notGroup()
                                    + QStringLiteral(" ORDER BY code = '304' DESC, code LIMIT 1"))
                              .toString();
            }
        }

        // One list serves both statements, so its order must match the column order of the INSERT
        // and the UPDATE alike; the UPDATE appends the id for its WHERE. A null description is
        // replaced by empty text, because a null string would be bound as NULL.
        const QVariantList values = {code,
                                     name,
                                     unit,
                                     account,
                                     item.active ? 1 : 0,
                                     item.kind,
                                     priceOrNull(item.salePriceMicros),
                                     priceOrNull(item.purchasePriceMicros),
                                     item.vatRateMicros,
                                     textOrNull(deal),
                                     textOrNull(item.incomeAccount),
                                     textOrNull(item.expenseAccount),
                                     item.description.simplified().isNull() ? QStringLiteral("")
                                                                            : item.description.simplified()};
        qint64 id = item.id;
        if (isNew) {
            id = db.exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, account_code, active, kind, "
                                        "sale_price_micros, purchase_price_micros, vat_rate_micros, vat_deal, "
                                        "income_account, expense_account, description) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            db.exec(QStringLiteral("UPDATE stock_items SET code = ?, name = ?, unit = ?, account_code = ?, active = ?, "
                                   "kind = ?, sale_price_micros = ?, purchase_price_micros = ?, vat_rate_micros = ?, "
                                   "vat_deal = ?, income_account = ?, expense_account = ?, description = ? "
                                   "WHERE id = ?"),
                    QVariantList(values) << id);
        }
        // Written after the row, when a new item has its id, and inside the same transaction, so
        // the record and the change stand or fall together.
        writeAudit(db, user,
                   QStringLiteral("%1 %2 %3")
                       .arg(isNew ? QStringLiteral("Добавена") : QStringLiteral("Променена"),
                            goods ? QStringLiteral("стока") : QStringLiteral("услуга"), name),
                   ItemEntity, id);
        return OpResult{id, QString()};
    });
}

// The customs data have their own update, apart from saveItem, so saving an item's card leaves
// them as they are. A net mass of 0 is stored as NULL, meaning none is known. The values
// themselves are not checked here.
OpResult StockService::setCustoms(qint64 itemId, const QString &cnCode, qint64 netMassMicros,
                                  const QString &origin) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QSqlQuery q = db.exec(QStringLiteral("UPDATE stock_items SET cn_code = ?, net_mass_micros = ?, "
                                                   "origin_country = ? WHERE id = ?"),
                                    {textOrNull(cnCode), netMassMicros == 0 ? QVariant() : QVariant(netMassMicros),
                                     textOrNull(origin), itemId});
        // SQLite counts the rows matched, also when the new values equal the old, so zero here
        // means that there is no such item and not that nothing changed.
        if (q.numRowsAffected() < 1)
            return fail(QStringLiteral("Няма такава стока или услуга."));
        const QString code = db.scalar(QStringLiteral("SELECT code FROM stock_items WHERE id = ?"), {itemId}).toString();
        writeAudit(db, user, QStringLiteral("Митнически данни на %1").arg(code), ItemEntity, itemId);
        return OpResult{itemId, {}};
    });
}

// Any value other than "0" counts as on, so issuing at sale has to be switched off explicitly.
bool StockService::saleIssues() const
{
    return setting(db, SaleIssueKey) != QLatin1String("0");
}

// Needs the right to administer settings, not a stock right. The choice acts on documents when
// applyStock runs for them; moves already written stay as they are.
OpResult StockService::setSaleIssues(bool on) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        setSetting(db, SaleIssueKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        writeAudit(db, user,
                   on ? QStringLiteral("Продажбата на стоки по редове изписва от склада")
                      : QStringLiteral("Продажбата на стоки по редове не изписва от склада"),
                   QStringLiteral("settings"));
        return {};
    });
}

// Whole amounts are shown without a fraction, others with a comma and up to three digits: -1250
// gives "-1,25" and 5 gives "0,005".
QString StockService::formatQty(qint64 thousandths)
{
    if (thousandths % 1000 == 0)
        return QString::number(thousandths / 1000);
    // Negated as an unsigned number, since the most negative qint64 has no positive counterpart
    // and negating it signed would overflow.
    const quint64 magnitude = thousandths < 0 ? 0 - quint64(thousandths) : quint64(thousandths);
    // Padded to three digits before the zeros are cut from the end; without the padding 1005 would
    // read as "1,5" instead of "1,005".
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // The sign is added as text because the whole part can be 0: -500 would otherwise lose its
    // minus and show as "0,5".
    return QStringLiteral("%1%2,%3")
        .arg(thousandths < 0 ? QStringLiteral("-") : QString(), QString::number(magnitude / 1000), fraction);
}

// More than three decimals are refused, not rounded: 1.234 is 1'234'000 millionths and gives 1234,
// while 1.2345 leaves 500 after division by 1000 and gives nothing. Zero and negative amounts
// pass, so callers test the sign.
std::optional<qint64> StockService::parseQty(const QString &text)
{
    const auto value = Decimal::parse(text.trimmed());
    if (!value || value->micros % 1000 != 0)
        return std::nullopt;
    return value->micros / 1000;
}

// The quantity at the end of `date`, in thousandths. A warehouse or lot of 0 means no restriction,
// which is why each is bound twice. `documentId` adds the moves of a document not yet posted, so
// that its later lines see what its earlier lines took.
qint64 StockService::onHand(qint64 itemId, const QDate &date, qint64 warehouse, qint64 lot, qint64 documentId) const
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m "
                               "WHERE m.item_id = ? AND m.move_date <= ? AND ")
                    + live(QStringLiteral("m"))
                    + QStringLiteral(" AND (? = 0 OR m.warehouse_id = ?) AND (? = 0 OR m.lot_id = ?)"),
                {itemId, isoDate(date), documentId, docstatus::Posted, warehouse, warehouse, lot, lot})
        .toLongLong();
}

// The value at the end of `date`, in cents: moves and adjustments together. There is no warehouse
// to choose, so planIssue values goods over all warehouses even when it takes them from one.
qint64 StockService::bookValue(qint64 itemId, const QDate &date, qint64 lot, qint64 documentId) const
{
    const QString day = isoDate(date);
    // Both halves take their values in the same order: item, date, document, status, lot twice. A
    // condition added to one half shifts the positions of those after it.
    return db
        .scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(m.value_cents), 0) FROM stock_moves m "
                               "WHERE m.item_id = ? AND m.move_date <= ? AND ")
                    + live(QStringLiteral("m"))
                    + QStringLiteral(" AND (? = 0 OR m.lot_id = ?)) + (SELECT COALESCE(SUM(a.value_cents), 0) "
                                     "FROM stock_adjustments a WHERE a.item_id = ? AND a.adj_date <= ? AND ")
                    + live(QStringLiteral("a")) + QStringLiteral(" AND (? = 0 OR a.lot_id = ?))"),
                {itemId, day, documentId, docstatus::Posted, lot, lot, itemId, day, documentId, docstatus::Posted, lot,
                 lot})
        .toLongLong();
}

// Goods without moves appear with zeros, and inactive ones are listed too. Only id, code, name,
// unit, account and the active flag are filled in the item; its other fields keep their defaults,
// so use item() where kind, valuation or tracking matter.
QList<StockBalance> StockService::balances(const QDate &date) const
{
    // One grouped pass over the moves and one over the value changes, joined to the goods. The moves are read
    // in table order and grouped apart: walking the item index instead fetches every row at random.
    const QString day = isoDate(date);
    // Moves and adjustments are summed per item before the join. Joined row by row, an item with 3
    // moves and 2 adjustments would count each move twice and each adjustment three times.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT i.id, i.code, i.name, i.unit, i.account_code, i.active, COALESCE(mq.qty, 0), "
                       "COALESCE(mq.value, 0) + COALESCE(aq.value, 0) FROM stock_items i "
                       "LEFT JOIN (SELECT m.item_id, SUM(m.qty_milli) AS qty, SUM(m.value_cents) AS value "
                       "FROM stock_moves m NOT INDEXED WHERE m.move_date <= ? AND ")
            + live(QStringLiteral("m"))
            + QStringLiteral(" GROUP BY m.item_id) mq ON mq.item_id = i.id "
                             "LEFT JOIN (SELECT a.item_id, SUM(a.value_cents) AS value FROM stock_adjustments a "
                             "WHERE a.adj_date <= ? AND ")
            + live(QStringLiteral("a"))
            + QStringLiteral(" GROUP BY a.item_id) aq ON aq.item_id = i.id WHERE i.kind = ? ORDER BY i.name"),
        {day, 0, docstatus::Posted, day, 0, docstatus::Posted, itemkind::Goods});
    QList<StockBalance> list;
    while (q.next()) {
        StockBalance b;
        b.item.id = q.value(0).toLongLong();
        b.item.code = q.value(1).toString();
        b.item.name = q.value(2).toString();
        b.item.unit = q.value(3).toString();
        b.item.accountCode = q.value(4).toString();
        b.item.active = q.value(5).toLongLong() != 0;
        b.quantity = q.value(6).toLongLong();
        b.value = Money{q.value(7).toLongLong()};
        list.append(b);
    }
    return list;
}

// Adds the values of goods with a negative balance as well, which lower the total.
qint64 StockService::totalValue(const QDate &date) const
{
    qint64 total = 0;
    for (const StockBalance &b : balances(date))
        total += b.value.cents;
    return total;
}

// Both dates are included. Moves of documents that are not posted are left out, and value
// adjustments are not moves, so the values listed need not add up to the change in the book value.
QList<StockMove> StockService::moves(const QDate &from, const QDate &to) const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT m.id, m.move_date, COALESCE(m.document_id, 0), d.type_code, "
                                         "d.number, i.name, m.note, COALESCE(d.basis, ''), m.qty_milli, m.value_cents "
                                         "FROM stock_moves m JOIN stock_items i ON i.id = m.item_id "
                                         "LEFT JOIN documents d ON d.id = m.document_id "
                                         "WHERE m.move_date BETWEEN ? AND ? "
                                         "AND (m.document_id IS NULL OR d.status = ?) "
                                         "ORDER BY m.move_date, m.id"),
                          {isoDate(from), isoDate(to), docstatus::Posted});
    QList<StockMove> list;
    while (q.next()) {
        StockMove move;
        move.id = q.value(0).toLongLong();
        move.date = fromIsoDate(q.value(1).toString());
        move.documentId = q.value(2).toLongLong();
        // The document is filled with just the type and number so that reference() can form its
        // text; loading the whole document for each row is avoided. Moves without a document keep
        // an empty reference.
        if (move.documentId > 0) {
            Document doc;
            doc.typeCode = q.value(3).toString();
            doc.number = q.value(4).toString();
            move.reference = doc.reference();
        }
        move.itemName = q.value(5).toString();
        move.note = q.value(6).toString();
        // The move's own note goes first; the basis of its document stands in where there is none.
        if (move.note.isEmpty())
            move.note = q.value(7).toString();
        move.quantity = q.value(8).toLongLong();
        move.value = q.value(9).toLongLong();
        list.append(move);
    }
    return list;
}

namespace {

// The accounts items are kept on, and the other accounts of section 3 save the work in progress of production orders:
// conditions on the account code `%1`.
const QString ItemAccount = QStringLiteral("%1 IN (SELECT account_code FROM stock_items)");
// The two conditions exclude each other, since one asks for an account among the items' and the
// other for one outside them. undistributed can therefore add both sums without counting an
// account twice.
const QString OtherStockAccount = QStringLiteral("(%1 NOT IN (SELECT account_code FROM stock_items) AND substr(%1, 1, 1) "
                                                 "= '3' AND %1 NOT IN (SELECT wip_account FROM production_orders))");

// What the journal lines of the document ?1 put on the accounts of the condition, less what they took off them.
QString onAccounts(const QString &condition)
{
    // Debits add and credits subtract, so a line that moves an amount between two accounts of the
    // condition comes to zero. A document without lines gives 0 through COALESCE.
    return QStringLiteral("(SELECT COALESCE(SUM(CASE WHEN %1 THEN amount_cents ELSE 0 END) - SUM(CASE WHEN %2 THEN "
                          "amount_cents ELSE 0 END), 0) FROM entries WHERE document_id = ?1)")
        .arg(condition.arg(QStringLiteral("debit_code")), condition.arg(QStringLiteral("credit_code")));
}

// What the document posted on stock accounts and is not yet received or spread. Freight booked on 304 belongs to
// the goods it is spread onto whether or not an item is kept on 304: the other accounts of section 3 count once the
// document, or the invoice it corrects, was spread onto goods, and with `anyStockAccount` before.
qint64 undistributed(const Database &db, qint64 documentId, bool anyStockAccount)
{
    // An invoice that debits an item's account with 1000.00, of which 600.00 was received as goods
    // and 150.00 spread as landed cost, leaves 250.00. Issues of the same document are kept out by
    // qty_milli > 0. The placeholders are numbered because the document id is used in many places
    // but bound once.
    return db
        .scalar(QStringLiteral("SELECT %1 + CASE WHEN ?2 OR EXISTS (SELECT 1 FROM stock_adjustments WHERE kind = ?3 AND "
                               "(document_id = ?1 OR document_id = (SELECT related_doc_id FROM documents WHERE id = "
                               "?1))) THEN %2 ELSE 0 END "
                               "- (SELECT COALESCE(SUM(value_cents), 0) FROM stock_moves WHERE document_id = ?1 "
                               "AND qty_milli > 0) "
                               "- (SELECT COALESCE(SUM(value_cents), 0) FROM stock_adjustments WHERE document_id = ?1 "
                               "AND kind = ?3)")
                    .arg(onAccounts(ItemAccount), onAccounts(OtherStockAccount)),
                {documentId, anyStockAccount ? 1 : 0, stockadjust::Landed})
        .toLongLong();
}

} // namespace

// Accounts of section 3 on which no item is kept count here only after a spread exists, so a
// purchase of something else booked there does not ask for goods to be received.
qint64 StockService::unassigned(qint64 documentId) const
{
    return undistributed(db, documentId, false);
}

// Takes in those other accounts from the start: 100.00 of freight on an account without items can
// be spread the first time, although unassigned still gives 0 for it.
qint64 StockService::spreadable(qint64 documentId) const
{
    // A reversed document took its cost back, a reversal has none of its own.
    if (db.scalar(QStringLiteral("SELECT ") + reversal::reversed(QStringLiteral("?1"))
                      + QStringLiteral(" OR EXISTS (SELECT 1 FROM documents WHERE id = ?1 AND storno_of IS NOT NULL)"),
                  {documentId})
            .toBool())
        return 0;
    return undistributed(db, documentId, true);
}

// Gives a condition for use inside another statement; the brackets let callers join it with AND.
// The column goes into the SQL as text, so pass a name fixed in code, not a value.
QString StockService::stockAccount(const QString &column)
{
    return QStringLiteral("(%1 OR %2)").arg(ItemAccount.arg(column), OtherStockAccount.arg(column));
}

// Splits an issue into parts by lot, each with its cost, and writes nothing. An empty list means
// refusal, with the reason in `error` if a pointer was given. The quantities of the parts add up
// to `quantity`; quantities and costs are given as amounts to take out, and the callers turn the
// signs when they write the moves.
QList<IssuePart> StockService::planIssue(qint64 itemId, qint64 quantity, const QDate &date, qint64 warehouse,
                                         qint64 lot, QString *error, qint64 documentId) const
{
    const auto refuse = [error](const QString &text) {
        if (error)
            *error = text;
        return QList<IssuePart>();
    };
    const std::optional<StockItem> it = item(itemId);
    if (!it || !it->isGoods())
        return refuse(QStringLiteral("Изберете стока."));
    if (quantity <= 0)
        return refuse(QStringLiteral("Количеството трябва да е положително."));
    // Zero or a negative warehouse stands for warehouse 1 here, unlike in onHand, where 0 means
    // all of them.
    if (warehouse <= 0)
        warehouse = 1;
    // Captures the item found above, so it may be called only after that check. A negative stock
    // is shown as 0.
    const auto unavailable = [&](qint64 available) {
        return refuse(QStringLiteral("Наличност на %1 към %2: %3 %4.")
                          .arg(it->name, dateText(date),
                               formatQty(std::max<qint64>(available, 0)), it->unit));
    };

    const bool tracked = !it->tracking.isEmpty();
    QList<IssuePart> plan;
    // Items without tracking, or with the lot given by the caller, leave in a single part. For an
    // untracked item `lot` is normally 0, which onHand reads as no restriction.
    if (!tracked || lot != 0) {
        const qint64 available = onHand(itemId, date, warehouse, lot, documentId);
        if (quantity > available)
            return unavailable(available);
        plan.append({lot, quantity, 0});
    } else {
        // Lots with stock in the warehouse, the earliest expiry first, lots without expiry last.
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, qty FROM (SELECT l.id, l.expiry_date, "
                                             "(SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m "
                                             "WHERE m.item_id = l.item_id AND m.lot_id = l.id AND m.warehouse_id = ? "
                                             "AND m.move_date <= ? AND ")
                                  + live(QStringLiteral("m"))
                                  + QStringLiteral(") AS qty FROM stock_lots l WHERE l.item_id = ?) WHERE qty > 0 "
                                                   "ORDER BY expiry_date IS NULL, expiry_date, id"),
                              {warehouse, isoDate(date), documentId, docstatus::Posted, itemId});
        // With lots of 3 and 10 and 5 needed, the first gives 3 and the second 2. The loop stops
        // as soon as the need is met; if something is still needed afterwards, each lot has been
        // read, so `seen` is the whole stock available.
        qint64 needed = quantity;
        qint64 seen = 0;
        while (q.next() && needed > 0) {
            const qint64 lotQty = q.value(1).toLongLong();
            const qint64 taken = std::min(lotQty, needed);
            plan.append({q.value(0).toLongLong(), taken, 0});
            needed -= taken;
            seen += lotQty;
        }
        if (needed > 0)
            return unavailable(seen);
    }

    // Specific valuation costs each lot by itself; it needs lots, so an untracked item falls
    // through to the valuation of the whole item below.
    if (it->valuation == stockvaluation::Specific && tracked) {
        for (IssuePart &part : plan) {
            const qint64 lotQty = onHand(itemId, date, 0, part.lotId, documentId);
            const qint64 lotValue = bookValue(itemId, date, part.lotId, documentId);
            // A lot of 3 units worth 10.00 gives 3.33 for the first unit. When the remaining 2
            // leave, the whole remaining 6.67 goes with them, so that no cent stays on an empty
            // lot.
            part.value = part.quantity < lotQty ? mulDivRound(lotValue, part.quantity, lotQty) : lotValue;
        }
        return plan;
    }

    // Quantity and value are taken over all warehouses and lots, so the cost of a unit does not
    // depend on the warehouse it leaves.
    const qint64 held = onHand(itemId, date, 0, 0, documentId);
    const qint64 value = bookValue(itemId, date, 0, documentId);
    qint64 total = value;
    // Taking everything held takes the full value without division, which brings quantity and
    // value to zero together. Otherwise the cost is the first-in value where fifoValue gives one,
    // or else the average share: 2 of 8 units worth 100.00 cost 25.00.
    if (quantity < held) {
        std::optional<qint64> fifo;
        if (it->valuation == stockvaluation::Fifo)
            fifo = fifoValue(db, itemId, quantity, date, documentId, value);
        total = fifo ? *fifo : mulDivRound(value, quantity, held);
    }
    // The last part takes what the others left, so the parts add up to the total whatever the
    // rounding: 10.00 over three equal parts gives 3.33, 3.33 and 3.34. Rounding each part alone
    // would lose a cent between ledger and stock.
    qint64 shared = 0;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        IssuePart &part = plan[i];
        part.value = i + 1 < plan.size() ? mulDivRound(total, part.quantity, quantity) : total - shared;
        shared += part.value;
    }
    return plan;
}

// Writes the moves of a document being posted, and for sales also the ledger lines of their cost.
// Lines are handled in order, and the moves of earlier lines already count for later ones through
// doc.id, so two lines of the same item cannot both take the same goods.
void StockService::applyStock(const Document &doc) const
{
    // A write-down posted after issues since its date: their part of it.
    if (doc.typeCode == doctype::Memorial) {
        if (const QString refusal = writtenDownShares(db, user, doc.id); !refusal.isEmpty())
            throw DbError(refusal);
    }
    // Debit and credit notes write no moves from their lines here.
    if (doc.docLines.isEmpty() || doc.typeCode == doctype::DebitNote || doc.typeCode == doctype::CreditNote)
        return;
    const DocumentKind *kind = documentKind(doc.kind);
    const bool sale = kind && kind->isSale();
    const bool receipt = kind && kind->isPurchase();
    if (!sale && !receipt)
        return;
    // With issuing switched off a sale leaves neither moves nor a cost line; purchases still bring
    // their goods in.
    if (sale && !saleIssues())
        return;

    // The document's last line, read when the first line of cost follows it.
    std::optional<int> lineNo;
    // A setting below 1 is raised to 1, so planIssue and the moves written below use the same
    // warehouse.
    const qint64 warehouse = std::max(settingInt(db, "stock.sale_warehouse", 1), 1);
    const QString day = isoDate(doc.date);
    // Read before the first insert and handed to laterCountRefusal after the inserts; keep it
    // ahead of the loop.
    const qint64 since = lastMove();

    for (qsizetype index = 0; index < doc.docLines.size(); ++index) {
        const DocLine &line = doc.docLines.at(index);
        const std::optional<StockItem> it = line.itemId > 0 ? item(line.itemId) : std::nullopt;
        if (!it || !it->isGoods())
            continue;
        // A draft saved before goods were kept to thousandths at entry.
        if (line.quantity.micros % 1000 != 0)
            throw DbError(QStringLiteral("Количеството на „%1“ е с повече от три знака след запетаята, а складът води "
                                         "стоките до хилядна от мярката.")
                              .arg(it->name));
        // From millionths to thousandths: 2.5 units are 2'500'000 and become 2500. The check above
        // has made sure that nothing is cut off. Zero and negative lines are then passed over.
        const qint64 quantity = line.quantity.micros / 1000;
        if (quantity < 1)
            continue;

        if (receipt) {
            // The goods come in on their item's account: a line booked to another one would part stock and ledger.
            if (!line.account.isEmpty() && line.account != it->accountCode)
                throw DbError(QStringLiteral("Ред %1: %2").arg(QString::number(index + 1),
                                                              keptOnRefusal(it->name, it->accountCode)));
            // Lots of tracked items are taken in by the receipt against the purchase.
            if (!it->tracking.isEmpty())
                continue;
            // The cost starts from the net amount of the line; VAT joins it below only as far as
            // it is not deducted.
            qint64 value = line.base.cents;
            if (kind->posting == KindPosting::Purchase) {
                QSqlQuery deal = db.exec(
                    QStringLiteral("SELECT no_credit, COALESCE(purchase_vat, 0) FROM vat_deals WHERE code = ?"),
                    {line.dealCode});
                const bool dealFound = deal.next();
                // Without a right to credit the whole VAT is part of the cost: 100.00 with 20.00
                // VAT comes in at 120.00.
                if (dealFound && deal.value(0).toLongLong() != 0) {
                    value += line.vat.cents;
                } else if (dealFound && deal.value(1).toLongLong() == 13) {
                    // Partial credit: the part of the VAT that is not deducted belongs to the cost, at the
                    // coefficient of the year of the VAT period the purchase is posted in.
                    const QVariant coefficient = db.scalar(
                        QStringLiteral("SELECT coefficient_micros FROM vat_coefficients WHERE year = COALESCE((SELECT "
                                       "CAST(substr(MIN(period), 1, 4) AS INTEGER) FROM vat_entries WHERE "
                                       "document_id = ?), ?)"),
                        {doc.id, doc.date.year()});
                    // With a coefficient of 0.75, held as 750'000, a VAT of 20.00 adds 20.00 -
                    // 15.00 = 5.00. When no coefficient is recorded for the year, the cost stays
                    // at the net amount. The year comes from the document's VAT entries, so those
                    // must be written before this runs; the document's own year stands in if there
                    // are none.
                    if (!coefficient.isNull())
                        value += line.vat.cents - mulDivRound(line.vat.cents, coefficient.toLongLong(), 1'000'000);
                }
            }
            // Names neither warehouse nor lot, which leaves both to the defaults of the table.
            db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                   "kind) VALUES (?, ?, ?, ?, ?, ?)"),
                    {it->id, doc.id, day, quantity, value, stockmove::Receipt});
            if (const QString counted = laterCountRefusal(since, QStringLiteral("Покупката")); !counted.isEmpty())
                throw DbError(counted);
            continue;
        }

        QString reason;
        // Lot 0 leaves the choice of lots to planIssue, and doc.id makes it count what earlier
        // lines of this document took.
        const QList<IssuePart> plan = planIssue(it->id, quantity, doc.date, warehouse, 0, &reason, doc.id);
        if (plan.isEmpty()) {
            throw DbError(QStringLiteral("Наличност на %1 към %2: %3 %4, а се продават %5. Заприходете стоката или "
                                         "изключете изписването при продажба от „Склад › Още“.")
                              .arg(it->name, dateText(doc.date),
                                   formatQty(onHand(it->id, doc.date, warehouse, 0, doc.id)), it->unit,
                                   formatQty(quantity)));
        }
        // The ledger line and the moves are both built from these parts, which keeps the account
        // and the value of the stock equal.
        qint64 cost = 0;
        for (const IssuePart &part : plan)
            cost += part.value;
        // Goods without value leave with moves alone; no ledger line of zero is written.
        if (cost != 0) {
            if (!lineNo) {
                lineNo = db.scalar(QStringLiteral("SELECT COALESCE(MAX(line_no), 0) FROM entries WHERE document_id = ?"),
                                   {doc.id})
                             .toInt();
            }
            // Debits the account of the sale line and credits the item's stock account. The
            // quantity goes in as millionths, as in the document line, while the moves use
            // thousandths.
            const QVariant entry =
                db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                       "amount_cents, note, quantity_micros, unit, item_id) VALUES (?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?)"),
                        {doc.id, ++*lineNo, line.account, it->accountCode, cost,
                         QStringLiteral("Отчетна стойност: %1 %2 %3").arg(formatQty(quantity), it->unit, it->name),
                         line.quantity.micros, it->unit, it->id})
                    .lastInsertId();
            AnalyticsService{db, user}.followItemLine(entry.toLongLong(), doc.id, doc.docLines, index);
        }
        // One move per lot, with quantity and value both negative. These have to be in place
        // before the checks that follow, which look at the stock as the sale leaves it.
        for (const IssuePart &part : plan) {
            db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                   "warehouse_id, lot_id, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {it->id, doc.id, day, -part.quantity, -part.value, warehouse, idOrNull(part.lotId),
                     stockmove::Issue});
        }
        if (const QString counted = laterCountRefusal(since, QStringLiteral("Продажбата")); !counted.isEmpty())
            throw DbError(counted);
        // First in, first out, a sale dated before later issues must leave them the goods they took.
        if (it->valuation == stockvaluation::Fifo
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE item_id = ? AND move_date > ?)"),
                         {it->id, day})
                   .toBool()) {
            QDate shown = doc.date;
            if (const QList<qint64> issues = redrawnIssues(db, it->id, doc.id, doc.id, shown); !issues.isEmpty())
                throw DbError(QStringLiteral("Продажбата на %1 %2 „%3“ към %4 взема стока, която по-късното "
                                             "изписване по %5 вече е взело по стойността ѝ. ")
                                  .arg(formatQty(quantity), it->unit, it->name, dateText(doc.date),
                                       issueReferences(db, issues))
                              + redrawnWay(db, issues, QStringLiteral("продажбата"), shown));
        }
        // A sale dated before later issues must not take what those issues have already taken, nor leave a later
        // change of the value without the goods it belongs to.
        if (const std::optional<Shortage> s = shortage(db, it->id, doc.date, doc.id, true); s && s->stranded) {
            // In a stranded result `held` is the quantity left and `taken` is the value in cents,
            // hence the Money here.
            throw DbError(QStringLiteral("След продажбата наличността на %1 към %2 е %3 %4 за %5 EUR: по-късна промяна "
                                         "на стойността остава без стока. Датирайте продажбата след нея.")
                              .arg(it->name, dateText(s->date), formatQty(s->held),
                                   it->unit, Money{s->taken}.toString()));
        } else if (s && !s->byValue) {
            throw DbError(QStringLiteral("Наличност на %1 към %2: %3 %4, а се продават %5. Заприходете стоката или "
                                         "изключете изписването при продажба от „Склад › Още“.")
                              .arg(it->name, dateText(s->date),
                                   formatQty(std::max<qint64>(s->held, 0)), it->unit, formatQty(quantity)));
        }
    }
}

// Mirrors under `newId`, dated `date`, what `sourceId` did to the stock, then checks that the
// goods could really go back. `newId` must already exist as a document, since its type is read
// here, and its ledger lines should be in place, since further ones are numbered after them. A
// refusal is thrown after rows have been written.
void StockService::reverseStock(qint64 sourceId, qint64 newId, const QDate &date) const
{
    const qint64 since = lastMove();
    // Warehouse, lot and kind are copied, so an issue of 3 from a lot returns as 3 to the same lot
    // in the same warehouse, at the value it left with and not at today's average.
    db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, note, "
                           "warehouse_id, lot_id, kind) SELECT item_id, ?, ?, -qty_milli, -value_cents, 'Сторно', "
                           "warehouse_id, lot_id, kind FROM stock_moves WHERE document_id = ?"),
            {newId, isoDate(date), sourceId});
    // The type of the new document, not of the source: a credit note and a full reversal come the
    // same way and differ in the wording and in how takenBackLines forms the lines.
    const QString type = db.scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {newId}).toString();
    const bool note = type == doctype::CreditNote || type == doctype::ReceivedCreditNote;
    if (const QString counted =
            laterCountRefusal(since, note ? QStringLiteral("Кредитното известие") : QStringLiteral("Сторното"), sourceId);
        !counted.isEmpty())
        throw DbError(counted);
    // And the changes of value the document carries: costs spread on goods, their part that went with goods sold, a
    // write-down.
    db.exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, lot_id, move_id, document_id, adj_date, value_cents, "
                           "kind, note) SELECT item_id, lot_id, move_id, ?, ?, -value_cents, kind, 'Сторно' "
                           "FROM stock_adjustments WHERE document_id = ?"),
            {newId, isoDate(date), sourceId});
    // And the parts of changes of value that followed the goods between the source and others.
    if (const QString refusal = reverseShares(db, user, sourceId, newId, date); !refusal.isEmpty())
        throw DbError(refusal);
    // The stock documents the source's spread made go with it: their changes of value and their lines, taken back
    // as the reversal takes back its source's.
    const DocumentRepository repository(db);
    for (const qint64 spread : spreadDocuments(db, sourceId)) {
        db.exec(QStringLiteral("INSERT INTO stock_adjustments (item_id, lot_id, move_id, document_id, adj_date, "
                               "value_cents, kind, note) SELECT item_id, lot_id, move_id, ?, ?, -value_cents, kind, "
                               "'Сторно' FROM stock_adjustments WHERE document_id = ?"),
                {newId, isoDate(date), spread});
        // Read afresh for every spread document, because the pass before has just added lines to
        // `newId`.
        const int last =
            db.scalar(QStringLiteral("SELECT COALESCE(MAX(line_no), 0) FROM entries WHERE document_id = ?"), {newId})
                .toInt();
        // Only a carrier for insertLines: it holds the lines to write and the source they take
        // back, and is not saved as a document of its own.
        Document back;
        back.stornoOf = sourceId;
        back.lines = takenBackLines(db, type, repository.loadLines(spread));
        repository.insertLines(newId, back, last);
        if (const QString refusal = reverseShares(db, user, spread, newId, date); !refusal.isEmpty())
            throw DbError(refusal);
    }
    // And of the goods a reversal brought back, which its storno takes out again, the parts of changes since.
    if (const QString refusal = retakenShares(db, user, sourceId, newId, date); !refusal.isEmpty())
        throw DbError(refusal);
    // And of a cost spread onto goods, the parts the goods issued since took with their value.
    if (const QString refusal = laterShares(db, user, sourceId, newId, date); !refusal.isEmpty())
        throw DbError(refusal);
    // And of a write-down, the parts the goods issued since took with their value.
    if (const QString refusal = undoneShares(db, user, sourceId, newId, date); !refusal.isEmpty())
        throw DbError(refusal);
    // Goods already sold or issued cannot be taken back out of the stock: refused like an oversale.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT item_id FROM stock_moves WHERE document_id = ? "
                                         "AND (qty_milli < 0 OR value_cents < 0) ORDER BY item_id"),
                          {newId});
    // Only items from which the new document takes quantity or value are tested for a shortage,
    // each once however many moves it has. Items that merely come back cannot run short through
    // it.
    while (q.next()) {
        const qint64 itemId = q.value(0).toLongLong();
        // Counts the rows of `newId` written above even though it need not be posted yet, and
        // looks at the days after `date` as well, where later issues may already have used the
        // goods.
        const std::optional<Shortage> s = shortage(db, itemId, date, newId, true);
        if (!s)
            continue;
        const std::optional<StockItem> it = item(itemId);
        const QString name = it ? it->name : QString();
        const QString day = dateText(s->date);
        const QString tail = QStringLiteral(" Стоката вече е изписана; сторнирайте първо продажбата или изписването.");
        // Tested before byValue, which is false here although `taken` is an amount of money and
        // not a quantity.
        if (s->stranded) {
            throw DbError(QStringLiteral("След сторното наличността на %1 към %2 е %3 %4 за %5 EUR: количеството и "
                                         "стойността не се изчерпват заедно, защото изписаното е оценено със "
                                         "стойността на тази доставка.")
                              .arg(name, day, formatQty(s->held), it ? it->unit : QString(), Money{s->taken}.toString())
                          + tail);
        }
        if (s->byValue) {
            throw DbError(QStringLiteral("Стойност на %1 към %2: %3 EUR, а сторното изписва %4 EUR.")
                              .arg(name, day, Money{s->held}.toString(), Money{s->taken}.toString())
                          + tail);
        }
        // Built in every case but used only if movedFrom is set; both places in the text take the
        // one warehouse name.
        const QString moved = QStringLiteral(" Стоката е преместена от склад „%1“ в друг склад; преместете я първо "
                                             "обратно в склад „%1“.")
                                  .arg(db.scalar(QStringLiteral("SELECT name FROM warehouses WHERE id = ?"),
                                                 {s->movedFrom})
                                           .toString());
        // Goods issued to production orders stay issued: their documents are not stornoed.
        const QString made = s->movedFrom > 0
            ? QString()
            : productionShortage(db, itemId, sourceId, newId, s->date, s->warehouse,
                                 s->taken - std::max<qint64>(s->held, 0));
        // The ending names the way out that fits: move the goods back, deal with the production
        // orders, or reverse the sale first. The quantity handed to productionShortage is what is
        // lacking: with 2 held and 5 taken out it is 3.
        throw DbError(QStringLiteral("Наличност на %1 към %2: %3 %4, а сторното изписва %5.")
                          .arg(name, day, formatQty(std::max<qint64>(s->held, 0)), it ? it->unit : QString(),
                               formatQty(s->taken))
                      + (s->movedFrom > 0       ? moved
                         : made.isEmpty() ? tail
                                          : QStringLiteral(" Стоката вече е изписана. ") + made));
    }
    // First in, first out, the goods a reversal (a note to an invoice, or one of the whole invoice) brought back,
    // taken out again by its storno, must still be where they came back to: issues since took them at their value.
    QSqlQuery retaken = db.exec(
        QStringLiteral("SELECT m.item_id, SUM(-m.qty_milli) FROM stock_moves m JOIN stock_items i ON i.id = m.item_id "
                       "WHERE m.document_id = ? AND m.qty_milli < 0 AND i.valuation = ? AND ")
            + stockmove::notTransfer(QStringLiteral("m"))
            + QStringLiteral(" AND EXISTS (SELECT 1 FROM documents s WHERE s.id = ? AND (s.storno_of IS NOT NULL "
                             "OR s.related_doc_id IS NOT NULL)) GROUP BY m.item_id ORDER BY m.item_id"),
        {newId, stockvaluation::Fifo, sourceId});
    while (retaken.next()) {
        const qint64 itemId = retaken.value(0).toLongLong();
        // Positive, because the query turns the sign of the quantities taken out. Of 5 to be taken
        // back with 2 not found, the message shows 3 as available.
        const qint64 quantity = retaken.value(1).toLongLong();
        QDate shown = date;
        const qint64 unfound = unfoundRetaken(db, itemId, newId, shown);
        if (unfound <= 0)
            continue;
        const std::optional<StockItem> it = item(itemId);
        throw DbError(QStringLiteral("Наличност на %1 от върнатите по %2 към %3: %4 %5, а сторното изписва %6. Стоката "
                                     "вече е изписана; сторнирайте първо продажбата или изписването.")
                          .arg(it ? it->name : QString(), DocumentRepository(db).reference(sourceId), dateText(shown),
                               formatQty(quantity - unfound), it ? it->unit : QString(), formatQty(quantity)));
    }
    // First in, first out, goods brought back before later issues would be what those issues take first, while
    // they are valued by the goods they took without them.
    QSqlQuery back = db.exec(
        QStringLiteral("SELECT m.item_id, SUM(m.qty_milli) FROM stock_moves m JOIN stock_items i ON i.id = m.item_id "
                       "WHERE m.document_id = ? AND m.qty_milli > 0 AND i.valuation = ? AND ")
            + stockmove::notTransfer(QStringLiteral("m")) + QStringLiteral(" GROUP BY m.item_id ORDER BY m.item_id"),
        {newId, stockvaluation::Fifo});
    // Runs after the moves of `newId` are written, for first-in items that come back into stock;
    // the quantity passed on is the item's total over its lots and warehouses.
    while (back.next()) {
        const QString refusal =
            redrawnRefusal(db, back.value(0).toLongLong(), sourceId, newId, date, back.value(1).toLongLong());
        if (!refusal.isEmpty())
            throw DbError(refusal);
    }
    // The last check, once the moves, adjustments, shares and extra lines are all in place.
    if (const QString refusal = drawnOnRefusal(db, user, sourceId, newId); !refusal.isEmpty())
        throw DbError(refusal);
}

// Saves a document of a single ledger line through DocumentService and returns its result; stock
// moves are not written here, so a caller adds them with the id it gets back.
OpResult saveStockDocument(const Database &db, const QString &user, const QString &typeCode, const QDate &date,
                           const QString &partnerLabel, const QString &basis, const EntryLine &line, bool post,
                           const QList<ValueOnlySide> &valueOnly)
{
    DocumentInput input;
    input.typeCode = typeCode;
    input.date = date;
    input.partnerLabel = partnerLabel;
    input.basis = basis;
    DocumentService documents(db, user,
                              PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                              QStringLiteral("4532")});
    // Set before saveLines, so that the right to post stock is the one that counts for these
    // documents.
    documents.guard = rights::EntryRights::only(rights::InvPost);
    documents.valueOnlySides = valueOnly;
    return documents.saveLines(input, {line}, post);
}

// Issues goods by hand from warehouse 1 to the given account. The plan comes first, since its cost
// is the amount of the document; the document comes next, since the moves carry its id. Moves
// dated after the issue refuse it outright, so the search for later shortages that a sale needs is
// not made.
OpResult StockService::issue(const QDate &date, qint64 itemId, qint64 quantity, const QString &note,
                             const QString &account) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (quantity <= 0)
            return fail(QStringLiteral("Количеството трябва да е положително."));
        if (!accountExists(db, account, AccountScope::Postable))
            return fail(QStringLiteral("Няма активна сметка %1.").arg(account));
        // Taken from the balances, which list goods only, so a service or an unknown id ends in
        // the same refusal.
        std::optional<StockBalance> found;
        for (const StockBalance &b : balances(date)) {
            if (b.item.id == itemId)
                found = b;
        }
        if (!found)
            return fail(QStringLiteral("Изберете стока."));
        QString reason;
        const QList<IssuePart> plan = planIssue(itemId, quantity, date, 1, 0, &reason);
        if (plan.isEmpty())
            return fail(reason);
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE item_id = ? AND move_date > ?)"),
                      {itemId, isoDate(date)})
                .toBool())
            return fail(QStringLiteral("Има по-късни движения на %1: изписването е с дата след тях.")
                            .arg(found->item.name));
        qint64 value = 0;
        for (const IssuePart &part : plan)
            value += part.value;

        EntryLine line;
        line.debit = account;
        line.credit = found->item.accountCode;
        line.amount = Money{value};
        line.note = QStringLiteral("Отчетна стойност: %1 %2 %3")
                        .arg(formatQty(quantity), found->item.unit, found->item.name);
        // Ledger lines hold quantities in millionths: 1500 thousandths become 1'500'000.
        line.quantity = Decimal{quantity * 1000};
        line.unit = found->item.unit;
        line.itemId = itemId;
        const QString basis = note.trimmed().isEmpty() ? QStringLiteral("Изписване на %1").arg(found->item.name)
                                                       : note.trimmed();
        const qint64 since = lastMove();
        const OpResult saved =
            saveStockDocument(db, user, doctype::StockReceipt, date, QStringLiteral("Склад"), basis, line, true);
        if (!saved.ok())
            return saved;
        // Written from the plan made before saving, so their sum equals the amount of the document
        // line.
        for (const IssuePart &part : plan) {
            db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                   "lot_id, kind) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {itemId, saved.id, isoDate(date), -part.quantity, -part.value, idOrNull(part.lotId),
                     stockmove::Issue});
        }
        if (const QString counted = laterCountRefusal(since, QStringLiteral("Изписването")); !counted.isEmpty())
            return fail(counted);
        return OpResult{saved.id, {}};
    });
}

// Brings goods in against a purchase already posted. The purchase has put the cost on the stock
// account, so only a move is written and no ledger line; a second one would count the cost twice.
OpResult StockService::receive(qint64 documentId, qint64 itemId, qint64 quantity, Money value) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::InvEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<Document> doc = DocumentRepository(db).load(documentId);
        if (!doc || !doc->posted)
            return fail(QStringLiteral("Заприхождаването е към осчетоводен документ за покупка."));
        if (!kindHas(doc->kind, &DocumentKind::isPurchase))
            return fail(QStringLiteral("%1 не е документ за покупка.").arg(doc->reference()));
        if (doc->stornoOf > 0 || doc->hasStorno)
            return fail(QStringLiteral("Документът е сторниран."));
        // The move takes the date of the purchase and not today's, so it is that date which must
        // lie in an open period.
        if (const QString closed = PeriodService(db, user).writeRefusal(doc->date); !closed.isEmpty())
            return fail(closed);
        if (quantity <= 0 || value.cents <= 0)
            return fail(QStringLiteral("Количеството и стойността трябва да са положителни."));
        // Null stands for a missing item as well as an inactive one, and both get the same
        // refusal.
        const QVariant account =
            db.scalar(QStringLiteral("SELECT account_code FROM stock_items WHERE id = ? AND active = 1"), {itemId});
        if (account.isNull())
            return fail(QStringLiteral("Изберете стока."));
        const qint64 open = unassignedOn(documentId, account.toString());
        // Several receipts may share one purchase as long as they stay within its amount: of
        // 1000.00 with 600.00 received, 400.00 is open, so 450.00 is refused and 400.00 accepted.
        if (open < value.cents)
            return fail(QStringLiteral("Остават за разпределяне %1 EUR от стойността на %2.")
                            .arg(Money{open}.toString(), doc->reference()));

        const qint64 since = lastMove();
        db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {itemId, documentId, isoDate(doc->date), quantity, value.cents});
        if (const QString counted = laterCountRefusal(since, QStringLiteral("Заприхождаването")); !counted.isEmpty())
            return fail(counted);
        // The audit record and the result both carry the id of the purchase, not of the new move.
        writeAudit(db, user,
                   QStringLiteral("Заприходени %1 по %2 за %3 EUR")
                       .arg(formatQty(quantity), doc->reference(), value.toString()),
                   QStringLiteral("stock_move"), documentId);
        return OpResult{documentId, {}};
    });
}

} // namespace tuvel
