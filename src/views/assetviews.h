#pragma once

// The views of the fixed-assets tab: register, depreciation plan, asset card, asset moves, fully depreciated
// assets and stocktakes, with the verbs their buttons send.

#include "views/domain.h"

#include <QString>

namespace tuvel {
struct FixedAsset;
}

namespace tuvel::views {

// The asset domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "fa" group ("fa.r").
// The verbs of the tab: the monthly accrual and the marking of stocktake lines.
Domain assetDomain();

Table assetRegister(const Context &ctx);
Table assetPlan(const Context &ctx);
Table assetCardView(const Context &ctx);
Table assetMovesView(const Context &ctx);
Table fullyDepreciatedView(const Context &ctx);
Table assetCountsView(const Context &ctx);

// The asset's object and location joined by " · ", or a dash.
QString placeText(const FixedAsset &asset);

} // namespace tuvel::views
