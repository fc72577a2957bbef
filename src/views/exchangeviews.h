#pragma once

// The exchange pages of the "Файл" backstage: the BI views and the migration guide with the exchange file out and in.

#include "views/domain.h"

namespace tuvel::views {

// "file.bi": the BI views of the company file with their row counts.
Table biView(const Context &ctx);
// "file.mig": the steps of moving a company in from another program, and the exchange file out and in.
Table migrationView(const Context &ctx);

// The exchange domain: its view groups, listed in views/domains.cpp.
Domain exchangeDomain();

} // namespace tuvel::views
