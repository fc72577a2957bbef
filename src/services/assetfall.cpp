#include "assetfall.h"

#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <QMap>

#include <algorithm>

namespace tuvel {

Money depreciatedThrough(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date)
{
    QMap<int, qint64> accrued; // by year * 12 + month
    db.each(QStringLiteral("SELECT d.year * 12 + d.month, SUM(d.amount_cents) FROM asset_depreciation d JOIN documents "
                           "doc ON doc.id = d.document_id WHERE d.asset_id = ? AND doc.status = ? AND doc.storno_of IS "
                           "NULL AND ")
                + reversal::notReversed(QStringLiteral("doc.id")) + QStringLiteral(" GROUP BY 1"),
            {asset.id, docstatus::Posted},
            [&](const SqlRow &q) { accrued.insert(static_cast<int>(q.integer(0)), q.integer(1)); });
    const int end = date.year() * 12 + date.month();
    int start = asset.commissionedOn.year() * 12 + asset.commissionedOn.month() + 1;
    if (asset.openingUntil.isValid())
        start = std::max(start, asset.openingUntil.year() * 12 + asset.openingUntil.month() + 1);
    // Months are counted from January as 1: the index of a January is a multiple of 12 plus 1.
    const int firstJanuary = start - (start - 1) % 12;
    Money done = asset.openingAccumulated;
    Money beforeYear = asset.openingAccumulated;
    for (auto it = accrued.cbegin(); it != accrued.cend() && it.key() < start; ++it) {
        done += Money{it.value()};
        if (it.key() < firstJanuary)
            beforeYear += Money{it.value()};
    }
    for (int i = start; i <= end; ++i) {
        const int year = (i - 1) / 12;
        const int month = (i - 1) % 12 + 1;
        if (month == 1)
            beforeYear = done;
        const auto held = accrued.constFind(i);
        done += held != accrued.cend() ? Money{held.value()}
                                       : assets.dueWith(asset, year, month, false, done, beforeYear);
    }
    return done;
}

QString impairmentRefusal(const Database &db, const AssetService &assets, const FixedAsset &asset, const QDate &date,
                          Money amount)
{
    const QDate next = QDate(date.year(), date.month(), 1).addMonths(1);
    const Money room = assets.costAt(asset, next.year(), next.month(), false) - depreciatedThrough(db, assets, asset, date);
    if ((room + amount).cents >= 0)
        return {};
    return QStringLiteral("Обезценката е по-голяма от балансовата стойност на актив %1: стойността му може да се намали "
                          "с най-много %2 EUR.")
        .arg(asset.inventoryNo, Money{std::max<qint64>(room.cents, 0)}.toString());
}

QString noteCostRefusal(const Database &db, const AssetService &assets, const FixedAsset &a, const QString &note,
                        const QDate &date, Money amount)
{
    const QDate next = QDate(date.year(), date.month(), 1).addMonths(1);
    const Money was = assets.costAt(a, next.year(), next.month(), false);
    const Money taxWas = assets.costAt(a, next.year(), next.month(), true);
    const Money cost = was + amount;
    const Money taxCost = taxWas + amount;
    const Money done = depreciatedThrough(db, assets, a, date);
    const Money taxDone = assets.accumulatedBefore(a, next.year(), next.month(), true);
    if (cost.cents > 0 && taxCost.cents > 0 && cost >= done && taxCost >= taxDone)
        return {};
    const qint64 most = std::max<qint64>(
        std::min((was - done).cents - (done.cents > 0 ? 0 : 1), (taxWas - taxDone).cents - (taxDone.cents > 0 ? 0 : 1)),
        0);
    return QStringLiteral("%1 намалява стойността на актив %2 до %3 EUR (данъчната до %4 EUR), под амортизацията му "
                          "дотук, %5 EUR (данъчна %6 EUR): стойността му може да се намали с най-много %7 EUR.")
        .arg(note, a.inventoryNo, cost.toString(), taxCost.toString(), done.toString(), taxDone.toString(),
             Money{most}.toString());
}

} // namespace tuvel
