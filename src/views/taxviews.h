#pragma once

// The corporate tax views of the statements tab: the profit tax worksheet, the advance payments, the tax on expenses
// and the tax withheld at source, with the verbs of their row buttons.

#include "views/domain.h"

namespace tuvel::views {

// The tax domain: its view groups and verbs, listed in views/domains.cpp.
// The tax views of the "fs" group ("fs.tx", "fs.ta", "fs.te", "fs.wh").
// "taxadj:delete:" and "taxexp:remove:".
Domain taxDomain();

Table profitTaxView(const Context &ctx);
Table taxAdvancesView(const Context &ctx);
Table expenseTaxView(const Context &ctx);
Table withholdingView(const Context &ctx);

} // namespace tuvel::views
