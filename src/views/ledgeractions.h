#pragma once

// The verbs of the bookkeeping months: posting a document, closing and reopening a period.

#include "views/domain.h"

namespace tuvel::views {

Verbs ledgerVerbs();

} // namespace tuvel::views
