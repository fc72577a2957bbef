#pragma once

// The payroll declarations' tables of the split of contributions by fund and of the employment-contract records,
// with the verb that takes back a record's submission mark.

#include "views/domain.h"

namespace tuvel::views {

Table insuranceSplitView(const Context &ctx);
Table employmentRecordsView(const Context &ctx);

// The declarationSplit domain: its view groups and verbs, listed in views/domains.cpp.
Domain declarationSplitDomain();

} // namespace tuvel::views
