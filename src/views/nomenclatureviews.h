#pragma once

// The views of the nomenclature tab: chart of accounts, partners, VAT deals, document types and numbering,
// posting rules, opening balances, units, objects, the account map and the analytic dimensions.

#include "views/table.h"

#include <QString>

namespace tuvel::views {

// The builder of a nomenclature view key ("ch" for "nom.ch"); empty for a key that names no view.
Builder nomenclatureBuilder(const QString &key);

Table unitsView(const Context &ctx);
Table objectsView(const Context &ctx);
Table accountMapView(const Context &ctx);
Table dimensionsView(const Context &ctx);

} // namespace tuvel::views
