#pragma once

// Helpers shared by the source files of the profit tax service (profittax.cpp, taxpayments.cpp).

#include "core/access.h"
#include "core/database.h"
#include "core/money.h"
#include "services/documents.h"

#include <QString>

namespace tuvel::profittax {

inline const QString CloseRight = rights::FsClose;
inline const QString Internal = QStringLiteral("Вътрешен документ");

// White space simplified; never null, so that NOT NULL columns receive ''.
QString text(const QString &value);
// An active account that is not a group.
bool postable(const Database &db, const QString &code);
// The posted turnover of the year on the accounts beginning with the prefix, year closing left out.
Money turnover(const Database &db, int year, const QString &prefix, bool debit);
// A document service that checks the rights of the module "fs".
DocumentService documents(const Database &db, const QString &user);

} // namespace tuvel::profittax
