#pragma once

// The SAF-T pages of the "Файл" backstage: the month's file with what stops it, and the accounts as the revenue
// agency's chart sees them.

#include "views/domain.h"

namespace tuvel::views {

// "file.sf": the current month's file, its size, the last file made and the problems to fix.
Table saftView(const Context &ctx);
// "file.sfa": every account with the agency account it is reported as.
Table saftAccountsView(const Context &ctx);

// The SAF-T domain: its view groups and verbs, listed in views/domains.cpp.
Domain saftDomain();

} // namespace tuvel::views
