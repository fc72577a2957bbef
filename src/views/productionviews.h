#pragma once

// The production views of the stock tab: recipes with their planned cost and production orders with their
// materials, costs, output and work in progress.

#include "views/domain.h"

namespace tuvel::views {

// The production domain: its view groups and verbs, listed in views/domains.cpp.
// The production views of the "inv" group ("inv.rc", "inv.po").
// The verbs of the recipe's rows: removing a material or a cost line.
Domain productionDomain();

Table recipesView(const Context &ctx);
Table productionOrdersView(const Context &ctx);

} // namespace tuvel::views
