#pragma once

// The closing views of the statements tab: the month-end checklist ("fs.c"), the second book's page ("fs.bk") and
// its trial balance ("fs.bkt"), with the verbs of the year closing and of the second book.

#include "views/domain.h"

namespace tuvel::views {

Table closingView(const Context &ctx);
Table booksView(const Context &ctx);
Table bookTrialBalanceView(const Context &ctx);

// The closing domain: its view groups and verbs, listed in views/domains.cpp.
// The closing views of the "fs" group.
// "year:close", "year:carry" and the "book:" verbs.
Domain closingDomain();

} // namespace tuvel::views
