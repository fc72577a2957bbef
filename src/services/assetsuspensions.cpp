// The end of an asset's conservation.

#include "assetlife.h"

#include "assets.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/doctypes.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "documents.h"
#include "support.h"

#include <QHash>

#include <algorithm>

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

// The disposal through the program that wrote the asset off, read before the conservation ends: its document, and
// why taking it back cannot go through (its storno on a day of its year, or its draft's deletion); none for an asset
// in use.
struct WriteOff {
    qint64 document = 0;
    bool draft = false;
    QDate on;
    int month = 0; // year * 12 + month of the disposal
    QString refusal;
};

std::optional<WriteOff> writeOffOf(const Database &db, const QString &user, qint64 assetId)
{
    std::optional<WriteOff> found;
    db.each(QStringLiteral("SELECT e.document_id, doc.status = ?, e.event_date FROM asset_events e JOIN documents doc "
                           "ON doc.id = e.document_id JOIN fixed_assets a ON a.id = e.asset_id WHERE e.asset_id = ? "
                           "AND e.kind = ? AND e.reversed_by IS NULL AND a.disposal_kind <> '' ORDER BY e.id DESC "
                           "LIMIT 1"),
            {docstatus::Draft, assetId, assetevent::Disposal}, [&](const SqlRow &q) {
                const QDate on = fromIsoDate(q.text(2));
                found = WriteOff{q.integer(0), q.integer(1) != 0, on, on.year() * 12 + on.month(), {}};
            });
    if (!found || found->draft)
        return found;
    found->refusal = DocumentService(db, user, PostingAccounts{}).stornoRefusal(found->document);
    if (found->refusal.isEmpty())
        found->refusal = PeriodService(db, user).writeRefusal(QDate(found->on.year(), 12, 31));
    return found;
}

// Why the conservation `id` cannot end with the month `end`, read with it ended: a later month of it accrued (posted,
// no storno, not reversed) without the depreciation the asset is now due then in a book the conservation stopped,
// which the register would show in use and never accrued. For an asset written off since, a month before its
// disposal counts accrued or not, as no accrual takes it any more, and its disposal is taken back first. Empty, or
// the refusal naming the first such month and every such accrual to storno first.
QString accruedWhileSuspended(const Database &db, const QString &user, qint64 assetId, qint64 id, const QDate &end,
                              const std::optional<WriteOff> &writeOff)
{
    const AssetService assets{db, user};
    const std::optional<FixedAsset> asset = assets.asset(assetId);
    if (!asset)
        return {};
    // With its disposal taken back, the asset in use reads every month as due.
    FixedAsset inUse = *asset;
    if (writeOff) {
        inUse.disposedOn = {};
        inUse.disposalKind.clear();
    }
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
    const auto missed = [&](int year, int month, bool heldAmount, bool heldTax) {
        return (!heldAmount && assets.dueInUse(inUse, year, month, false).cents != 0)
            || (taxToo && !heldTax && assets.dueInUse(inUse, year, month, true).cents != 0);
    };
    QList<int> months;                 // year * 12 + month, before the disposal if any
    QHash<int, QString> accruedWithout; // the first accrual of such a month
    QStringList accruals;
    bool fromDisposal = false; // a month accrued from the disposal's on is to be accrued again after it
    const DocumentRepository repository(db);
    for (const Accrual &a : std::as_const(later)) {
        if (!missed(a.year, a.month, a.heldAmount, a.heldTax))
            continue;
        const int m = a.year * 12 + a.month;
        accruals << repository.reference(a.document);
        if (writeOff && m >= writeOff->month) {
            fromDisposal = true;
            continue;
        }
        months << m;
        if (!accruedWithout.contains(m))
            accruedWithout.insert(m, accruals.last());
    }
    if (writeOff) {
        // The months before the disposal no accrual took at all.
        for (int m = std::max(end.year() * 12 + end.month() + 1, from); m < writeOff->month; ++m) {
            const int year = (m - 1) / 12;
            const int month = (m - 1) % 12 + 1;
            const bool accrued = std::any_of(later.cbegin(), later.cend(), [&](const Accrual &a) {
                return a.year == year && a.month == month;
            });
            if (!accrued && missed(year, month, false, false))
                months << m;
        }
        std::sort(months.begin(), months.end());
    }
    if (months.isEmpty())
        return {};
    const auto label = [](int m) { return monthLabel((m - 1) / 12, (m - 1) % 12 + 1); };
    const QString head = accruedWithout.contains(months.first())
        ? QStringLiteral("За %1 вече са начислени амортизации без актива %2, тогава в консервация (%3)")
              .arg(label(months.first()), asset->inventoryNo, accruedWithout.value(months.first()))
        : QStringLiteral("За %1 не са начислени амортизации на актива %2, тогава в консервация, а той е отписан с %3")
              .arg(label(months.first()), asset->inventoryNo, repository.reference(writeOff->document));
    const QString bound = QStringLiteral("%1: последният месец на консервацията трябва да е %2 или по-късен.")
                              .arg(head, label(months.last()));
    const QString again = months.size() == 1 ? QStringLiteral("месеца") : QStringLiteral("месеците");
    if (!writeOff)
        return bound
            + QStringLiteral(" За по-ранен край сторнирайте първо %1, после приключете консервацията и начислете %2 "
                             "отново.")
                  .arg(accruals.join(QStringLiteral(", ")), again);
    const QString disposal = repository.reference(writeOff->document);
    if (!writeOff->refusal.isEmpty())
        return bound + QStringLiteral(" Отписването (%1) не може да се сторнира. %2").arg(disposal, writeOff->refusal);
    const QString undo = writeOff->draft
        ? QStringLiteral("изтрийте първо черновата на отписването от %1").arg(dateText(writeOff->on))
        : QStringLiteral("сторнирайте първо отписването (%1)").arg(disposal);
    const QString stornos = accruals.isEmpty() ? QString() : accruals.join(QStringLiteral(", ")) + QStringLiteral(", ");
    const QString redo = fromDisposal
        ? QStringLiteral("начислете отново месеците до %1, отпишете актива отново и начислете отново следващите")
              .arg(label(writeOff->month - 1))
        : QStringLiteral("начислете %1 отново и отпишете актива отново").arg(again);
    return bound
        + QStringLiteral(" За по-ранен край %1, после %2приключете консервацията, %3.").arg(undo, stornos, redo);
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
        // Read with the conservation still open, as it stands when its disposal is taken back first.
        const std::optional<WriteOff> writeOff = writeOffOf(db, user, assetId);
        db.exec(QStringLiteral("UPDATE asset_suspensions SET until_date = ? WHERE id = ?"), {isoDate(end), id});
        if (const QString accrued = accruedWhileSuspended(db, user, assetId, id, end, writeOff); !accrued.isEmpty())
            return fail(accrued);
        writeAudit(db, user, QStringLiteral("Край на консервацията на актив"), Entity, assetId);
        return OpResult{id, QString()};
    });
}

} // namespace tuvel
