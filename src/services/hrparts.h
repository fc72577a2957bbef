#pragma once

// Helpers shared by the sources of the personnel records and payroll services.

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
// The first thing new hire and leaving dates of the stored employee leave outside the employment, told for the
// employee named: a pay entry, a line of a standing posted payroll, an absence. Empty when they leave nothing.
QString outsideEmployment(const Database &db, const QString &login, qint64 employee, const QString &name,
                          const QDate &hired, const QDate &left);
} // namespace hr

} // namespace tuvel
