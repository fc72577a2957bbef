#pragma once

// The protection of the company file and of the personal data in it: the security overview, the persons
// whose data the file holds and the register of processing activities (securityviews.cpp); the users, the
// sign-ins, the roles and the audit trail (securityusers.cpp), all pages of the "Файл" backstage.

#include "views/domain.h"

namespace tuvel::views {

Table securityView(const Context &ctx);
Table personalDataView(const Context &ctx);
Table processingRegisterView(const Context &ctx);
// The builder of a "file" page of the domain, by the whole name after "file."; empty for any other.
Builder securityPage(const keys::ViewKey &key);
QStringList securityPageNames();
QString securityPageRight(const keys::ViewKey &key);

// The security domain: its view groups and verbs, listed in views/domains.cpp.
// The verbs of the register, of the disk notice, of the roles' rights and of locked profiles.
Domain securityDomain();

} // namespace tuvel::views
