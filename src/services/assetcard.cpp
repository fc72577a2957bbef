// What a change of a stored asset card must not undo: the accounts its postings stand on, and the months accrued
// before a disposal date typed on it.

#include "assetlife.h"
#include "assets.h"

#include "core/doctypes.h"
#include "core/reversals.h"

namespace tuvel {

namespace {

// Whether anything booked for the asset stands on its accounts: a posted accrual of its depreciation, an event with a
// posted document (neither reversed), or a purchase a note named it by.
bool bookedFor(const Database &db, qint64 assetId)
{
    const QString counted = QStringLiteral("doc.status = ?2 AND doc.storno_of IS NULL AND ")
        + reversal::notReversed(QStringLiteral("doc.id"));
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM asset_depreciation d JOIN documents doc ON doc.id = "
                                    "d.document_id WHERE d.asset_id = ?1 AND d.amount_cents <> 0 AND ")
                         + counted
                         + QStringLiteral(") OR EXISTS (SELECT 1 FROM asset_events e JOIN documents doc ON doc.id = "
                                          "e.document_id WHERE e.asset_id = ?1 AND e.reversed_by IS NULL AND ")
                         + counted
                         + QStringLiteral(") OR EXISTS (SELECT 1 FROM asset_purchases WHERE asset_id = ?1)"),
                     {assetId, docstatus::Posted})
        .toBool();
}

} // namespace

QString AssetService::cardChange(const FixedAsset &stored, const FixedAsset &changed) const
{
    if ((stored.accountCode != changed.accountCode || stored.depreciationCode != changed.depreciationCode)
        && bookedFor(db, stored.id))
        return QStringLiteral("Актив %1 вече има осчетоводявания: сметката му (%2) и сметката за амортизацията (%3) не "
                              "се променят. Прехвърлете стойността и амортизацията с мемориален ордер, въведете датата "
                              "му в „Отписан на“ и заведете актива в нов картон по новата сметка.")
            .arg(stored.inventoryNo, stored.accountCode, stored.depreciationCode);
    // A disposal through the program keeps its own date, which the card does not change.
    const bool typed = stored.disposalKind.isEmpty() && !stored.disposalDrafted.isValid();
    if (typed && changed.disposedOn.isValid() && changed.disposedOn != stored.disposedOn)
        return AssetLife{db, user}.disposalProblem(stored, changed.disposedOn, AssetLife::WrittenOffBy::Card);
    return {};
}

} // namespace tuvel
