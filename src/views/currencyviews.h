#pragma once

// The views of currencies: the nomenclature of currencies ("nom.cur"), the latest exchange rates ("nom.x") and the
// currency positions with their exchange differences ("rep.fx").

#include "views/domain.h"

namespace tuvel::views {

Table currenciesView(const Context &ctx);
Table ratesView(const Context &ctx);
Table currencyPositionsView(const Context &ctx);

// The currency domain: its view groups and verbs, listed in views/domains.cpp.
// The currency views of the reports tab ("rep.fx").
Domain currencyDomain();

} // namespace tuvel::views
