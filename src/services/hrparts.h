#pragma once

// Helpers shared by the sources of the personnel records service.

#include "hr.h"

#include <optional>

namespace tuvel {

namespace hr {
// Runs of white space become one space; never null.
QString text(const QString &value);
// An active account that is not a group.
bool postable(const Database &db, const QString &code);
// The employee with the id, or nothing.
std::optional<Employee> employee(const Database &db, const QString &login, qint64 id);
} // namespace hr

} // namespace tuvel
