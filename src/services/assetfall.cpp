#include "assetfall.h"

#include "core/assetsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <optional>
#include <utility>

namespace tuvel {

namespace {

// Months are counted from January as 1: the index of a January is a multiple of 12 plus 1.
int indexOf(const QDate &date)
{
    return date.year() * 12 + date.month();
}

int yearOf(int index)
{
    return (index - 1) / 12;
}

int monthOf(int index)
{
    return (index - 1) % 12 + 1;
}

// The posted accruals of the asset that stand, by month index, in both books.
using Accrued = QMap<int, std::pair<qint64, qint64>>;

Accrued accruedOf(const Database &db, const FixedAsset &asset)
{
    Accrued accrued;
    db.each(QStringLiteral("SELECT d.year * 12 + d.month, SUM(d.amount_cents), SUM(d.tax_cents) FROM asset_depreciation "
                           "d JOIN documents doc ON doc.id = d.document_id WHERE d.asset_id = ? AND doc.status = ? AND "
                           "doc.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("doc.id")) + QStringLiteral(" GROUP BY 1"),
            {asset.id, docstatus::Posted},
            [&](const SqlRow &q) { accrued.insert(static_cast<int>(q.integer(0)), {q.integer(1), q.integer(2)}); });
    return accrued;
}

// The accounting depreciation through the month `end`, and what of it was done before the month's year.
std::pair<Money, Money> accountingThrough(const AssetService &assets, const FixedAsset &asset, const Accrued &accrued,
                                          int end)
{
    int start = indexOf(asset.commissionedOn) + 1;
    if (asset.openingUntil.isValid())
        start = std::max(start, indexOf(asset.openingUntil) + 1);
    const int firstJanuary = start - (start - 1) % 12;
    Money done = asset.openingAccumulated;
    Money beforeYear = asset.openingAccumulated;
    for (auto it = accrued.cbegin(); it != accrued.cend() && it.key() < start; ++it) {
        done += Money{it->first};
        if (it.key() < firstJanuary)
            beforeYear += Money{it->first};
    }
    for (int i = start; i <= end; ++i) {
        if (monthOf(i) == 1)
            beforeYear = done;
        const auto held = accrued.constFind(i);
        done += held != accrued.cend() ? Money{held->first}
                                       : assets.dueWith(asset, yearOf(i), monthOf(i), false, done, beforeYear);
    }
    return {done, beforeYear};
}

// The asset at the end of a month the fall of its value is checked at.
struct MonthEnd {
    int month = 0; // index
    Money cost;
    Money taxCost;
    Money done;
    Money taxDone;
};

// An event dated on the date that changes the asset's value from the month after: the asset is checked at the end
// of the event's month and again at the end of the month of each later event changing its value that stands. The
// depreciation through each as the accruals would take it: the posted accruals standing where they hold a month,
// else the due amounts, the months after the event's on the changed value.
struct Fall {
    const AssetService &assets;
    const FixedAsset &asset;
    bool tax; // the tax book besides
    int month = 0;
    Accrued accrued;
    QList<MonthEnd> ends; // without the change
    Money beforeYear;     // the accounting depreciation before the event's year
    Money taxBeforeYear;

    Fall(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date, bool tax)
        : assets(assets)
        , asset(asset)
        , tax(tax)
        , month(indexOf(date))
        , accrued(accruedOf(db, asset))
    {
        QList<int> months{month};
        db.each(QStringLiteral("SELECT DISTINCT CAST(substr(event_date, 1, 4) AS INTEGER) * 12 + "
                               "CAST(substr(event_date, 6, 2) AS INTEGER) FROM asset_events WHERE asset_id = ? AND "
                               "event_date >= ? AND ")
                    + assetevent::changesCost() + QStringLiteral(" AND ") + assetevent::standing()
                    + QStringLiteral(" ORDER BY 1"),
                {asset.id, isoDate(QDate(date.year(), date.month(), 1).addMonths(1))},
                [&](const SqlRow &q) { months << static_cast<int>(q.integer(0)); });
        const auto [done, before] = accountingThrough(assets, asset, accrued, month);
        beforeYear = before;
        const QDate next = QDate(date.year(), date.month(), 1).addMonths(1);
        const Money taxDone = tax ? assets.accumulatedBefore(asset, next.year(), next.month(), true) : Money{};
        if (tax)
            taxBeforeYear = assets.accumulatedBefore(asset, date.year(), 1, true);
        for (const int m : std::as_const(months)) {
            const int after = m + 1;
            MonthEnd e;
            e.month = m;
            e.cost = assets.costAt(asset, yearOf(after), monthOf(after), false);
            if (tax)
                e.taxCost = assets.costAt(asset, yearOf(after), monthOf(after), true);
            e.done = done;
            e.taxDone = taxDone;
            ends << e;
        }
    }

    // The ends of the months with the change: from the event's month on the value and from the month after it the
    // depreciation.
    QList<MonthEnd> with(Money change) const
    {
        QList<MonthEnd> list = ends;
        Money done = ends.first().done;
        Money before = beforeYear;
        Money taxDone = ends.first().taxDone;
        Money taxBefore = taxBeforeYear;
        int i = month + 1;
        for (MonthEnd &e : list) {
            for (; i <= e.month; ++i) {
                const int y = yearOf(i);
                const int m = monthOf(i);
                if (m == 1) {
                    before = done;
                    taxBefore = taxDone;
                }
                const auto held = accrued.constFind(i);
                done += held != accrued.cend() ? Money{held->first}
                                               : assets.dueWith(asset, y, m, false, done, before, change);
                if (tax)
                    taxDone += held != accrued.cend() ? Money{held->second}
                                                      : assets.dueWith(asset, y, m, true, taxDone, taxBefore, change);
            }
            e.cost += change;
            e.taxCost += change;
            e.done = done;
            e.taxDone = taxDone;
        }
        return list;
    }

    // The first end the change leaves below what it may: the value below the depreciation, for a supplier's note in
    // either book, its cost at nothing besides.
    std::optional<MonthEnd> breach(Money change) const
    {
        for (const MonthEnd &e : with(change)) {
            const bool below = e.cost < e.done
                || (tax && (e.cost.cents <= 0 || e.taxCost.cents <= 0 || e.taxCost < e.taxDone));
            if (below)
                return e;
        }
        return std::nullopt;
    }

    // The most the value may fall by, at most `upper`: the most its own month allows.
    Money most(Money upper) const
    {
        if (upper.cents <= 0)
            return {};
        if (!breach(Money{-upper.cents}))
            return upper;
        if (breach(Money{}))
            return {};
        // A greater fall leaves less, if a little less than its own amount as the months after depreciate less: the
        // search ends on a fall allowed a cent below one refused.
        qint64 allowed = 0;
        qint64 refused = upper.cents;
        while (refused - allowed > 1) {
            const qint64 mid = allowed + (refused - allowed) / 2;
            (breach(Money{-mid}) ? refused : allowed) = mid;
        }
        return Money{allowed};
    }
};

} // namespace

Money depreciatedThrough(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date)
{
    return accountingThrough(assets, asset, accruedOf(db, asset), indexOf(date)).first;
}

QString impairmentRefusal(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date,
                          Money amount)
{
    const Fall fall(db, assets, asset, date, false);
    if (!fall.breach(amount))
        return {};
    const MonthEnd &own = fall.ends.first();
    return QStringLiteral("Обезценката е по-голяма от балансовата стойност на актив %1: стойността му може да се намали "
                          "с най-много %2 EUR.")
        .arg(asset.inventoryNo, fall.most(own.cost - own.done).toString());
}

QString noteCostRefusal(const Database &db, const AssetService &assets, const FixedAsset &a, const QString &note,
                        const QDate &date, Money amount)
{
    const Fall fall(db, assets, a, date, true);
    const std::optional<MonthEnd> below = fall.breach(amount);
    if (!below)
        return {};
    const MonthEnd &own = fall.ends.first();
    // At its own month the cost stays above nothing where nothing is depreciated yet.
    const Money upper{std::min((own.cost - own.done).cents - (own.done.cents > 0 ? 0 : 1),
                               (own.taxCost - own.taxDone).cents - (own.taxDone.cents > 0 ? 0 : 1))};
    const Money most = fall.most(upper);
    if (below->month == own.month)
        return QStringLiteral("%1 намалява стойността на актив %2 до %3 EUR (данъчната до %4 EUR), под амортизацията "
                              "му дотук, %5 EUR (данъчна %6 EUR): стойността му може да се намали с най-много %7 EUR.")
            .arg(note, a.inventoryNo, below->cost.toString(), below->taxCost.toString(), below->done.toString(),
                 below->taxDone.toString(), most.toString());
    Period period;
    period.year = yearOf(below->month);
    period.month = monthOf(below->month);
    return QStringLiteral("%1 намалява стойността на актив %2 към края на %3 до %4 EUR (данъчната до %5 EUR), под "
                          "амортизацията му дотогава, %6 EUR (данъчна %7 EUR): стойността му може да се намали с "
                          "най-много %8 EUR.")
        .arg(note, a.inventoryNo, period.label(), below->cost.toString(), below->taxCost.toString(),
             below->done.toString(), below->taxDone.toString(), most.toString());
}

} // namespace tuvel
