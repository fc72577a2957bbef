// What a change of a stored asset card must not undo: the accounts its postings and opening balances stand on, and
// the months accrued as its typed disposal date had them.

#include "assetlife.h"
#include "assets.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/reversals.h"
#include "core/statementcache.h"

#include <limits>

namespace tuvel {

namespace {

// A posted document that counts: no storno, not reversed (on the rows `doc` of documents, `?2` the posted status).
QString counted()
{
    return QStringLiteral("doc.status = ?2 AND doc.storno_of IS NULL AND ")
        + reversal::notReversed(QStringLiteral("doc.id"));
}

// Whether anything booked for the asset stands on its accounts: a posted accrual of its depreciation, an event with a
// posted document (neither reversed), or a purchase a note named it by.
bool bookedFor(const Database &db, qint64 assetId)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM asset_depreciation d JOIN documents doc ON doc.id = "
                                    "d.document_id WHERE d.asset_id = ?1 AND d.amount_cents <> 0 AND ")
                         + counted()
                         + QStringLiteral(") OR EXISTS (SELECT 1 FROM asset_events e JOIN documents doc ON doc.id = "
                                          "e.document_id WHERE e.asset_id = ?1 AND e.reversed_by IS NULL AND ")
                         + counted()
                         + QStringLiteral(") OR EXISTS (SELECT 1 FROM asset_purchases WHERE asset_id = ?1)"),
                     {assetId, docstatus::Posted})
        .toBool();
}

// Whether the card came into the books with opening amounts that the opening balances of its accounts hold.
bool openedOn(const Database &db, const FixedAsset &asset)
{
    if (asset.openingAccumulated.cents == 0 && asset.openingTaxAccumulated.cents == 0 && !asset.openingUntil.isValid())
        return false;
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE account_code IN (?, ?) AND "
                                    "amount_cents <> 0)"),
                     {asset.accountCode, asset.depreciationCode})
        .toBool();
}

// Whether a posted accrual of the asset's depreciation stands on its expense account.
bool accruedOn(const Database &db, const FixedAsset &asset)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM asset_depreciation d JOIN documents doc ON doc.id = "
                                    "d.document_id JOIN entries l ON l.document_id = doc.id AND l.debit_code = ?3 "
                                    "WHERE d.asset_id = ?1 AND d.amount_cents <> 0 AND ")
                         + counted() + QLatin1Char(')'),
                     {asset.id, docstatus::Posted, asset.expenseCode})
        .toBool();
}

int indexOf(int year, int month)
{
    return year * 12 + month;
}

// Why a disposal date typed on the card cannot move from `stored`'s to `later` (invalid: cleared): the posted accruals
// of the months after the old one (from its month for the tax book, which stops before it) that left the asset out
// as written off, while the later date or none has its depreciation due in them. Empty when none stands.
QString accruedAsWrittenOff(const AssetService &assets, const FixedAsset &stored, const QDate &later)
{
    const int from = indexOf(stored.disposedOn.year(), stored.disposedOn.month());
    const int until = later.isValid() ? indexOf(later.year(), later.month()) : std::numeric_limits<int>::max();
    if (until <= from)
        return {};
    struct Accrual {
        int year;
        int month;
        qint64 documentId;
        bool row;    // has a row of the asset
        bool amount; // holds accounting depreciation of the asset
        bool tax;    // holds tax depreciation of the asset
    };
    QList<Accrual> accruals;
    assets.db.each(QStringLiteral("SELECT d.year, d.month, doc.id, MAX(d.asset_id = ?1), MAX(d.asset_id = ?1 AND "
                                  "d.amount_cents <> 0), MAX(d.asset_id = ?1 AND d.tax_cents <> 0) FROM "
                                  "asset_depreciation d JOIN documents doc ON doc.id = d.document_id WHERE d.year * 12 "
                                  "+ d.month >= ?3 AND d.year * 12 + d.month <= ?4 AND ")
                       + counted()
                       + QStringLiteral(" GROUP BY doc.id, d.year, d.month ORDER BY d.year, d.month, doc.id"),
                   {stored.id, docstatus::Posted, from, until}, [&](const SqlRow &q) {
                       accruals << Accrual{static_cast<int>(q.integer(0)), static_cast<int>(q.integer(1)),
                                           q.integer(2), q.integer(3) != 0, q.integer(4) != 0, q.integer(5) != 0};
                   });
    FixedAsset moved = stored;
    moved.disposedOn = later;
    const DocumentRepository repository(assets.db);
    QStringList months;
    QStringList documents;
    for (const Accrual &a : std::as_const(accruals)) {
        const int i = indexOf(a.year, a.month);
        // The accounting book keeps the month of a typed date; a month the tax book takes without an accrual's row
        // follows its plan, so only a row without the tax part holds it.
        const bool bookHeld = i > from && !a.amount && assets.dueInUse(moved, a.year, a.month, false).cents != 0;
        const bool taxHeld = i < until && a.row && !a.tax
            && assets.dueInUse(moved, a.year, a.month, true).cents != 0;
        if (!bookHeld && !taxHeld)
            continue;
        Period period;
        period.year = a.year;
        period.month = a.month;
        months << period.label();
        documents << repository.reference(a.documentId);
    }
    if (months.isEmpty())
        return {};
    const bool one = months.size() == 1;
    return QStringLiteral("Амортизациите за %2 са начислени с %3 като за актив %1, отписан на %4, а %5 той се "
                          "амортизира и през %6: сторнирайте първо %3, запишете датата и начислете %7 отново.")
        .arg(stored.inventoryNo, months.join(QStringLiteral(", ")), documents.join(QStringLiteral(", ")),
             dateText(stored.disposedOn),
             later.isValid() ? QStringLiteral("с дата на отписване %1").arg(dateText(later))
                             : QStringLiteral("без дата на отписване"),
             one ? QStringLiteral("този месец") : QStringLiteral("тези месеци"),
             one ? QStringLiteral("месеца") : QStringLiteral("месеците"));
}

} // namespace

QString AssetService::cardChange(const FixedAsset &stored, const FixedAsset &changed) const
{
    if (stored.accountCode != changed.accountCode || stored.depreciationCode != changed.depreciationCode) {
        const QString accounts =
            QStringLiteral(": сметката му (%2) и сметката за амортизацията (%3) не се променят. Прехвърлете стойността "
                           "и амортизацията с мемориален ордер, въведете датата му в „Отписан на“ и заведете актива в "
                           "нов картон по новата сметка.");
        if (bookedFor(db, stored.id))
            return (QStringLiteral("Актив %1 вече има осчетоводявания") + accounts)
                .arg(stored.inventoryNo, stored.accountCode, stored.depreciationCode);
        if (openedOn(db, stored))
            return (QStringLiteral("Актив %1 е в началните салда") + accounts)
                .arg(stored.inventoryNo, stored.accountCode, stored.depreciationCode);
    }
    if (stored.expenseCode != changed.expenseCode && accruedOn(db, stored))
        return QStringLiteral("Актив %1 вече има осчетоводени амортизации: сметката за разходите (%2) не се променя. "
                              "Сторнирайте начисленията, запишете сметката и начислете месеците отново.")
            .arg(stored.inventoryNo, stored.expenseCode);
    // A disposal through the program keeps its own date, which the card does not change.
    const bool typed = stored.disposalKind.isEmpty() && !stored.disposalDrafted.isValid();
    if (!typed || changed.disposedOn == stored.disposedOn)
        return {};
    if (changed.disposedOn.isValid()) {
        const QString problem =
            AssetLife{db, user}.disposalProblem(stored, changed.disposedOn, AssetLife::WrittenOffBy::Card);
        if (!problem.isEmpty())
            return problem;
    }
    if (stored.disposedOn.isValid() && (!changed.disposedOn.isValid() || changed.disposedOn > stored.disposedOn))
        return accruedAsWrittenOff(*this, stored, changed.disposedOn);
    return {};
}

} // namespace tuvel
