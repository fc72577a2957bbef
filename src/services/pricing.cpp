/*
 * Prices items for partners from two sources, the partner's own price list and the catalogue's
 * sale price, and maintains the lists behind them. Reads go straight to the database, and nothing
 * is cached between calls, so an offer reflects the rows as they are now. The three writing
 * methods share one shape inside a transaction: check the user's right, check the input, write,
 * then add the audit entry. Quantities, prices and percentages travel as whole micros, and
 * validity dates as ISO text or NULL.
 */
#include "pricing.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "support.h"

namespace tuvel {

namespace {

// A discount is held in percent with six decimals, so 100 % is 100 × 1,000,000 micros and 5.5 % is
// 5,500,000.
constexpr qint64 HundredPercent = 100'000'000;

// Turns a NULL date column into a null QDate, which callers read as an open end of the validity.
QDate dateOf(const QVariant &value)
{
    return value.isNull() ? QDate() : QDate::fromString(value.toString(), Qt::ISODate);
}

} // namespace

// Only a reference to the database is kept, so it must outlive the service. The user is the one
// whose rights are checked and whose name goes to the audit.
PricingService::PricingService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

// Gives the assigned list even when it is inactive or outside its dates, although offer() passes
// over such a list.
qint64 PricingService::partnerList(qint64 partnerId) const
{
    return db_.scalar(QStringLiteral("SELECT COALESCE(price_list_id, 0) FROM partners WHERE id = ?"), {partnerId})
        .toLongLong();
}

Decimal PricingService::partnerDiscount(qint64 partnerId) const
{
    return Decimal{
        db_.scalar(QStringLiteral("SELECT COALESCE(discount_micros, 0) FROM partners WHERE id = ?"), {partnerId})
            .toLongLong()};
}

// Falls back to the catalogue in one step: the inner joins and conditions leave no row when the
// partner has no list, the list is inactive or not valid that day, the item is not in it, or the
// quantity is below its lowest break.
PriceOffer PricingService::offer(qint64 partnerId, qint64 itemId, Decimal quantity, const QDate &date) const
{
    PriceOffer result;
    result.discount = partnerDiscount(partnerId);
    const QString day = isoDate(date);
    // With breaks at 1, 10 and 50, a quantity of 12 matches the first two, and the descending
    // order with LIMIT 1 picks the price for 10. ISO dates sort as text in calendar order, so
    // plain comparison works; both end dates are included, which is why the day is bound twice.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT i.price_micros, l.name FROM partners p "
                       "JOIN price_lists l ON l.id = p.price_list_id AND l.active = 1 "
                       "JOIN price_list_items i ON i.price_list_id = l.id "
                       "WHERE p.id = ? AND i.item_id = ? AND i.min_qty_micros <= ? "
                       "AND (l.valid_from IS NULL OR l.valid_from <= ?) AND (l.valid_to IS NULL OR l.valid_to >= ?) "
                       "ORDER BY i.min_qty_micros DESC LIMIT 1"),
        {partnerId, itemId, quantity.micros, day, day});
    if (q.next()) {
        result.price = Decimal{q.value(0).toLongLong()};
        result.source = QStringLiteral("ценова листа „%1“").arg(q.value(1).toString());
        return result;
    }
    result.price = Decimal{
        db_.scalar(QStringLiteral("SELECT COALESCE(sale_price_micros, 0) FROM stock_items WHERE id = ?"), {itemId})
            .toLongLong()};
    result.source = QStringLiteral("каталог");
    return result;
}

OpResult PricingService::saveList(const PriceList &list) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::NomManage);
        if (!denial.isEmpty())
            return fail(denial);
        // Simplified before the checks, so that names differing only in outer or repeated spaces
        // count as the same and the stored name is the one checked.
        const QString name = list.name.simplified();
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Наименованието на ценовата листа"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на ценовата листа."));
        // Compared only when both ends are given; equal dates pass and make a list valid for one
        // day.
        if (list.validFrom.isValid() && list.validTo.isValid() && list.validTo < list.validFrom)
            return fail(QStringLiteral("Крайната дата е преди началната."));
        const bool isNew = list.id <= 0;
        // The list's own id is left out of the search, otherwise saving it under an unchanged name
        // would be refused as a duplicate.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM price_lists WHERE name = ? AND id <> ?)"),
                       {name, isNew ? 0 : list.id})
                .toBool())
            return fail(QStringLiteral("Вече има ценова листа „%1“.").arg(name));

        qint64 id = list.id;
        const QVariantList values = {name, dateOrNull(list.validFrom), dateOrNull(list.validTo), list.active ? 1 : 0};
        if (isNew) {
            id = db_.exec(QStringLiteral("INSERT INTO price_lists (name, valid_from, valid_to, active) "
                                         "VALUES (?, ?, ?, ?)"),
                          values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            // The id is appended last to match the fifth placeholder; the first four values are in
            // the same order as for the insert.
            db_.exec(QStringLiteral("UPDATE price_lists SET name = ?, valid_from = ?, valid_to = ?, active = ? "
                                    "WHERE id = ?"),
                     values + QVariantList{id});
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 ценова листа „%2“")
                       .arg(isNew ? QStringLiteral("Добавена") : QStringLiteral("Променена"), name),
                   QStringLiteral("price_list"), id);
        return OpResult{id, {}};
    });
}

// Writes both terms together, so a caller changing one must pass the current value of the other,
// or it is overwritten.
OpResult PricingService::setPartnerTerms(qint64 partnerId, qint64 priceListId, Decimal discount) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::NomPartners);
        if (!denial.isEmpty())
            return fail(denial);
        if (discount.micros < 0 || discount.micros > HundredPercent)
            return fail(QStringLiteral("Отстъпката е от 0 до 100 %."));
        // An id of 0 or less means no list, so there is nothing to look up.
        if (priceListId > 0
            && !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM price_lists WHERE id = ?)"), {priceListId})
                    .toBool())
            return fail(QStringLiteral("Няма такава ценова листа."));
        db_.exec(QStringLiteral("UPDATE partners SET price_list_id = ?, discount_micros = ? WHERE id = ?"),
                 {idOrNull(priceListId), discount.micros, partnerId});
        writeAudit(db_, user_,
                   QStringLiteral("Търговски условия на контрагент: отстъпка %1 %").arg(discount.toString()),
                   QStringLiteral("partner"), partnerId);
        return OpResult{0, {}};
    });
}

OpResult PricingService::setPrice(qint64 priceListId, qint64 itemId, Decimal minQty, Decimal price) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::NomManage);
        if (!denial.isEmpty())
            return fail(denial);
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM price_lists WHERE id = ?)"), {priceListId})
                 .toBool())
            return fail(QStringLiteral("Няма такава ценова листа."));
        if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_items WHERE id = ?)"), {itemId}).toBool())
            return fail(QStringLiteral("Изберете стока или услуга."));
        if (minQty.micros < 0 || price.micros < 0)
            return fail(QStringLiteral("Количеството и цената не могат да са отрицателни."));
        if (price.micros != 0) {
            // List, item and minimum quantity together identify a break, and the conflict clause
            // needs a unique index on those three columns. Saving 10 at 4.50 and then 10 at 4.20
            // leaves one row at 4.20, while saving 12 adds a second break beside it; moving a
            // break therefore also takes a zero price at the old quantity.
            db_.exec(QStringLiteral("INSERT INTO price_list_items (price_list_id, item_id, min_qty_micros, price_micros) "
                                    "VALUES (?, ?, ?, ?) ON CONFLICT (price_list_id, item_id, min_qty_micros) "
                                    "DO UPDATE SET price_micros = excluded.price_micros"),
                     {priceListId, itemId, minQty.micros, price.micros});
        } else {
            db_.exec(QStringLiteral("DELETE FROM price_list_items WHERE price_list_id = ? AND item_id = ? "
                                    "AND min_qty_micros = ?"),
                     {priceListId, itemId, minQty.micros});
        }
        writeAudit(db_, user_,
                   QStringLiteral("Цена в ценова листа: %1 от %2 бр. нагоре")
                       .arg(price.micros != 0 ? price.toString() : QStringLiteral("премахната"), minQty.toString()),
                   QStringLiteral("price_list"), priceListId);
        return OpResult{0, {}};
    });
}

QList<PriceList> PricingService::lists() const
{
    // The subquery keeps lists without prices in the result with a count of 0, and DISTINCT counts
    // an item with three breaks once. The columns follow the field order of PriceList, which is
    // filled by position.
    QSqlQuery q = db_.exec(QStringLiteral(
        "SELECT l.id, l.name, l.valid_from, l.valid_to, l.active, "
        "(SELECT COUNT(DISTINCT item_id) FROM price_list_items WHERE price_list_id = l.id) "
        "FROM price_lists l ORDER BY l.name"));
    QList<PriceList> result;
    while (q.next()) {
        result << PriceList{q.value(0).toLongLong(), q.value(1).toString(), dateOf(q.value(2)), dateOf(q.value(3)),
                            q.value(4).toInt() == 1, q.value(5).toInt()};
    }
    return result;
}

// Gives one entry per break, so an item with several breaks appears several times in a row.
QList<PriceListItem> PricingService::items(qint64 priceListId) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT i.item_id, s.code || ' · ' || s.name, i.min_qty_micros, "
                                          "i.price_micros FROM price_list_items i "
                                          "JOIN stock_items s ON s.id = i.item_id WHERE i.price_list_id = ? "
                                          "ORDER BY s.name, i.min_qty_micros"),
                           {priceListId});
    QList<PriceListItem> result;
    while (q.next()) {
        result << PriceListItem{q.value(0).toLongLong(), q.value(1).toString(), Decimal{q.value(2).toLongLong()},
                                Decimal{q.value(3).toLongLong()}};
    }
    return result;
}


// Counts the partners assigned to the list whether or not it is active or valid today.
qint64 PricingService::customersOf(qint64 priceListId) const
{
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM partners WHERE price_list_id = ?"), {priceListId}).toLongLong();
}

} // namespace tuvel
