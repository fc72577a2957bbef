#pragma once

// The check of the company file in the file backstage ("file.chk"), and the repairs it offers ("repair:KEY").

#include "views/domain.h"

namespace tuvel::views {

Table integrityView(const Context &ctx);
// The integrity domain: its view groups and verbs, listed in views/domains.cpp.
Domain integrityDomain();

} // namespace tuvel::views
