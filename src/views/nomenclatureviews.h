#pragma once

// The views of the nomenclature tab: chart of accounts, partners, VAT deals, document types and numbering,
// posting rules, opening balances, units, objects, the account map and the analytic dimensions.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The nomenclature domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "nom" group ("nom.ch").
// The verbs of the views: account mappings and number series.
Domain nomenclatureDomain();

Table unitsView(const Context &ctx);
Table objectsView(const Context &ctx);
Table accountMapView(const Context &ctx);
Table dimensionsView(const Context &ctx);

} // namespace tuvel::views
