#pragma once

// The verbs of the bookkeeping months: posting a document, closing and reopening a period.

#include "views/domain.h"

namespace tuvel::views {

// The ledger domain: its view groups and verbs, listed in views/domains.cpp.
Domain ledgerDomain();

} // namespace tuvel::views
