#include "assetheld.h"

#include "core/assetsets.h"
#include "core/document.h"
#include "core/ledger.h"
#include "core/sqlvalues.h"

#include <algorithm>

namespace tuvel {

// The account and the other assets on it are read at the end of the date's month, as the register keeps them: a
// card holds only the month its asset came, and a disposal of another asset takes that asset off the account from its
// own day.
Money unbookedImprovements(const Database &db, const AssetService &assets, const FixedAsset &a, const QDate &date,
                           Money cost)
{
    const Money improvements{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM asset_events "
                                                      "WHERE asset_id = ? AND kind = ? AND event_date <= ? AND "
                                                      "document_id IS NULL"),
                                       {a.id, assetevent::Improvement, isoDate(date)})
                                 .toLongLong()};
    if (improvements.cents <= 0)
        return {};
    const QDate end = QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
    const QHash<qint64, AssetService::Carried> carried = assets.carriedOff();
    Money others;
    for (const AssetState &s : assets.register_(date.year(), date.month())) {
        if (s.asset.id == a.id || s.asset.disposalOn(end))
            continue;
        const AssetService::Stage stage = AssetService::stageOn(s.asset, end, carried);
        if (stage.listed && stage.account == a.accountCode)
            others += s.cost;
    }
    const Money held = Ledger(db).balance(a.accountCode, end);
    const Money missing = cost + others - held;
    return std::clamp(missing, Money{}, improvements);
}

} // namespace tuvel
