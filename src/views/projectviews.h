#pragma once

// Projects and contracts with each one's card ("nom.prj", "nom.prj:<id>") and the cost allocation rules
// ("nom.alc") of the nomenclature tab.

#include "views/domain.h"

namespace tuvel::views {

Table projectsView(const Context &ctx);
Table allocationRulesView(const Context &ctx);

// The project domain: its view groups and verbs, listed in views/domains.cpp.
// "nom.prj" and "nom.alc".
// "budgetline:delete:" and "allocrule:delete:".
Domain projectDomain();

} // namespace tuvel::views
