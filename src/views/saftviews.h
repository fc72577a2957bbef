#pragma once

// The SAF-T pages of the "Файл" backstage: the month's file with what stops it, and the accounts as the revenue
// agency's chart sees them; the BI views and the migration guide.

#include "views/table.h"

namespace tuvel::views {

// "file.sf": the current month's file, its size, the last file made and the problems to fix.
Table saftView(const Context &ctx);
// "file.sfa": every account with the agency account it is reported as.
Table saftAccountsView(const Context &ctx);
// "file.bi": the BI views of the company file with their row counts.
Table biView(const Context &ctx);
// "file.mig": the steps of moving a company in from another program, and the exchange file out and in.
Table migrationView(const Context &ctx);

} // namespace tuvel::views
