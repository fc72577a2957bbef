#pragma once

// The annual tax equalisation of a year with the reliefs the persons declared.

#include "views/domain.h"

namespace tuvel::views {

// "hr.at" and "hr.at:2025": the year of the parameter, or of the current period.
Table annualTaxView(const Context &ctx);

ViewGroup annualTaxViews();

} // namespace tuvel::views
