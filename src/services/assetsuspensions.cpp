// The end of an asset's conservation.

#include "assetlife.h"

#include "assets.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/doctypes.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "support.h"

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("fixed_asset");

QString monthLabel(int year, int month)
{
    Period period;
    period.year = year;
    period.month = month;
    return period.label();
}

// Why the conservation `id` cannot end with the month `end`, read with it ended: a later month of it accrued (posted,
// no storno, not reversed) without the depreciation the asset is now due then in a book the conservation stopped,
// which the register would show in use and never accrued. Empty, or the refusal naming the first such month and
// every such accrual to storno first.
QString accruedWhileSuspended(const Database &db, const QString &user, qint64 assetId, qint64 id, const QDate &end)
{
    const AssetService assets{db, user};
    const std::optional<FixedAsset> asset = assets.asset(assetId);
    if (!asset)
        return {};
    struct Accrual {
        int year;
        int month;
        qint64 document;
        bool heldAmount;
        bool heldTax;
    };
    int from = 0;
    bool taxToo = false;
    db.each(QStringLiteral("SELECT from_date, tax_too FROM asset_suspensions WHERE id = ?"), {id}, [&](const SqlRow &q) {
        const QDate start = fromIsoDate(q.text(0));
        from = start.year() * 12 + start.month();
        taxToo = q.integer(1) != 0;
    });
    QList<Accrual> later;
    db.each(QStringLiteral("SELECT d.year, d.month, doc.id, MAX(d.asset_id = ?1 AND d.amount_cents <> 0), "
                           "MAX(d.asset_id = ?1 AND d.tax_cents <> 0) FROM asset_depreciation d JOIN documents doc "
                           "ON doc.id = d.document_id WHERE d.year * 12 + d.month > ?2 AND d.year * 12 + d.month >= ?3 "
                           "AND doc.status = ?4 AND doc.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("doc.id"))
                + QStringLiteral(" GROUP BY d.year, d.month, doc.id ORDER BY d.year, d.month, doc.id"),
            {assetId, end.year() * 12 + end.month(), from, docstatus::Posted}, [&](const SqlRow &q) {
                later << Accrual{int(q.integer(0)), int(q.integer(1)), q.integer(2), q.integer(3) != 0,
                                 q.integer(4) != 0};
            });
    QStringList months;
    QStringList accruals;
    const DocumentRepository repository(db);
    for (const Accrual &a : std::as_const(later)) {
        if ((a.heldAmount || assets.dueInUse(*asset, a.year, a.month, false).cents == 0)
            && (!taxToo || a.heldTax || assets.dueInUse(*asset, a.year, a.month, true).cents == 0))
            continue;
        months << monthLabel(a.year, a.month);
        accruals << repository.reference(a.document);
    }
    if (months.isEmpty())
        return {};
    return QStringLiteral("За %1 вече са начислени амортизации без актив %2, тогава в консервация (%3): последният "
                          "месец на консервацията е %4 или по-късен. За по-ранен край сторнирайте първо %5, после "
                          "приключете консервацията и начислете %6 отново.")
        .arg(months.first(), asset->inventoryNo, accruals.first(), months.last(), accruals.join(QStringLiteral(", ")),
             months.size() == 1 ? QStringLiteral("месеца") : QStringLiteral("месеците"));
}

} // namespace

OpResult AssetLife::resume(qint64 assetId, const QDate &date) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::FaEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!date.isValid())
            return fail(QStringLiteral("Въведете последния месец, в който активът не се използва."));
        const QDate end = QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
        const qint64 id = db.scalar(QStringLiteral("SELECT id FROM asset_suspensions WHERE asset_id = ? AND until_date IS "
                                                   "NULL AND from_date <= ? ORDER BY id DESC LIMIT 1"),
                                    {assetId, isoDate(end)})
                              .toLongLong();
        if (id == 0)
            return fail(QStringLiteral("Активът няма консервация без край."));
        db.exec(QStringLiteral("UPDATE asset_suspensions SET until_date = ? WHERE id = ?"), {isoDate(end), id});
        if (const QString accrued = accruedWhileSuspended(db, user, assetId, id, end); !accrued.isEmpty())
            return fail(accrued);
        writeAudit(db, user, QStringLiteral("Край на консервацията на актив"), Entity, assetId);
        return OpResult{id, QString()};
    });
}

} // namespace tuvel
