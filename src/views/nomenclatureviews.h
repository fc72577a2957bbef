#pragma once

// The views of the nomenclature tab: chart of accounts, partners, VAT deals, document types and numbering,
// posting rules, opening balances, units, objects, the account map and the analytic dimensions.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The views of the "nom" group ("nom.ch").
ViewGroup nomenclatureViews();
// The verbs of the views: account mappings and number series.
Verbs nomenclatureVerbs();

Table unitsView(const Context &ctx);
Table objectsView(const Context &ctx);
Table accountMapView(const Context &ctx);
Table dimensionsView(const Context &ctx);

} // namespace tuvel::views
