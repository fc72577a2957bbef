#pragma once

// The annual tax equalisation of a year with the reliefs the persons declared.

#include "views/domain.h"

namespace tuvel::views {

// "hr.at" and "hr.at:2025": the year of the parameter, or of the current period.
Table annualTaxView(const Context &ctx);

// The annualTax domain: its view groups and verbs, listed in views/domains.cpp.
Domain annualTaxDomain();

} // namespace tuvel::views
