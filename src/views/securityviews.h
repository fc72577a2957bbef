#pragma once

// The protection of the company file and of the personal data in it: the security overview, the persons
// whose data the file holds and the register of processing activities.

#include "views/domain.h"

namespace tuvel::views {

Table securityView(const Context &ctx);
Table personalDataView(const Context &ctx);
Table processingRegisterView(const Context &ctx);
// The security domain: its view groups and verbs, listed in views/domains.cpp.
// The verbs of the register and of the disk notice.
Domain securityDomain();

} // namespace tuvel::views
