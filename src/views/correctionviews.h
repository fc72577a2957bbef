#pragma once

// The corrections of past periods in the reports tab ("rep.kr") and the month-end procedures in the financial
// statements tab ("fs.me", with the keys "monthend:run:YEAR-MONTH" and "monthend:post:YEAR-MONTH").

#include "views/domain.h"

namespace tuvel::views {

Table correctionsView(const Context &ctx);
Table monthEndView(const Context &ctx);

// The correction domain: its view groups and verbs, listed in views/domains.cpp.
Domain correctionDomain();

} // namespace tuvel::views
