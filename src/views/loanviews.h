#pragma once

// The views of loans and deferrals: contracts and their schedules in the bank tab ("bank.ln"), deferrals and
// accruals in the statements tab ("fs.df", "fs.ac").

#include "views/domain.h"

namespace tuvel::views {

Table loansView(const Context &ctx);
Table deferralsView(const Context &ctx);
Table accrualsView(const Context &ctx);

// The loan domain: its view groups and verbs, listed in views/domains.cpp.
// "bank.ln" and "fs.df", "fs.ac".
// "deferrals:run".
Domain loanDomain();

} // namespace tuvel::views
