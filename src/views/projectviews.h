#pragma once

// Projects and contracts with each one's card ("nom.prj", "nom.prj:<id>") and the cost allocation rules
// ("nom.alc") of the nomenclature tab.

#include "views/domain.h"

namespace tuvel::views {

Table projectsView(const Context &ctx);
Table allocationRulesView(const Context &ctx);

// "nom.prj" and "nom.alc".
ViewGroup projectViews();
// "budgetline:delete:" and "allocrule:delete:".
Verbs projectVerbs();

} // namespace tuvel::views
