// The assets depreciated down to their salvage value, and the number on an asset's label.

#include "assetlife.h"
#include "assets.h"
#include "core/assetsets.h"

namespace tuvel {

QList<AssetState> AssetLife::fullyDepreciated(int year, int month) const
{
    QList<AssetState> list;
    const QDate end = QDate(year, month, 1).addMonths(1).addDays(-1);
    for (const AssetState &s : AssetService{db, user}.register_(year, month)) {
        if (!s.asset.disposalOn(end) && s.asset.kind != assetkind::Construction
            && s.accumulated >= s.cost - s.asset.salvage)
            list << s;
    }
    return list;
}

QString AssetLife::labelNumber(qint64 assetId)
{
    return QStringLiteral("%1").arg(assetId, 6, 10, QLatin1Char('0'));
}

} // namespace tuvel
