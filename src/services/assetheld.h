#pragma once

// What an asset's account holds of the asset's cost on a day, for its write-off.

#include "assets.h"
#include "core/database.h"
#include "core/money.h"

#include <QDate>

namespace tuvel {

// The part of the asset's improvements through the date that its account does not hold: an improvement is recorded
// without a posting, and its invoice may never have been booked (the change a supplier's note made is booked by it). A
// write-off takes out only what was booked. `cost` is the asset's value on the date.
Money unbookedImprovements(const Database &db, const AssetService &assets, const FixedAsset &a, const QDate &date,
                           Money cost);

} // namespace tuvel
