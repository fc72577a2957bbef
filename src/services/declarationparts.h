#pragma once

// Helpers shared by the declaration source files.

#include "core/database.h"
#include "core/money.h"
#include "services/payroll.h"

#include <QDate>
#include <QHash>
#include <QVariant>

namespace tuvel::declarations {

// Every employee of the company by id.
QHash<qint64, Employee> staffOf(const Database &db, const QString &login);
// The parameter valid on the date, or 0 when it has no value by then.
Decimal paramOrZero(const Database &db, const QString &key, const QDate &date);
// The text as a decimal; 0 when it is none.
Decimal dec(const QVariant &value);

} // namespace tuvel::declarations
