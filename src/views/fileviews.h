#pragma once

// The company file's own pages of the "Файл" backstage: companies, company data, periods, the accounting policy,
// exports, settings, backups and legal parameters. The other pages of the backstage are built by their domains
// (users, roles and the audit trail: securityviews.h; SAF-T: saftviews.h; BI and migration: exchangeviews.h).

#include "services/companyregistry.h"
#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The file domain: its view groups and verbs, listed in views/domains.cpp.
// The pages of the "file" group ("file.users").
Domain fileDomain();
// The builder of one page, by the part of its key after "file." and before any ":" ("audit" of "file.audit:12"),
// compared whole and case-sensitively; empty for a name that is no page of this file. Pages that other domains
// register as a "file" group of their own are found by the registry, not here.
Builder fileBuilder(const QString &name);
// The verbs of the pages (views/fileactions.cpp).
Verbs fileVerbs();

// The companies folder of the running program, set by the application when it starts. While none is set,
// the folder of the open company file stands for it.
void setCompaniesFolder(const QString &folder);
QString companiesFolder(const Context &ctx);
// The backups of the open company file in the companies folder, newest first.
QList<BackupEntry> companyBackups(const Context &ctx);

} // namespace tuvel::views
