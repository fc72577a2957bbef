#pragma once

// The production views of the stock tab: recipes with their planned cost and production orders with their
// materials, costs, output and work in progress.

#include "views/domain.h"

namespace tuvel::views {

// The production views of the "inv" group ("inv.rc", "inv.po").
ViewGroup productionViews();
// The verbs of the recipe's rows: removing a material or a cost line.
Verbs productionVerbs();

Table recipesView(const Context &ctx);
Table productionOrdersView(const Context &ctx);

} // namespace tuvel::views
