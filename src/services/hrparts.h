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
// The first thing new hire and leaving dates of the stored employee hold back, told for the employee named: a pay
// entry they leave outside the employment, a day they change of a month whose payroll stands posted or in draft, an
// absence they leave outside. Empty when there is none.
QString outsideEmployment(const Database &db, const QString &login, qint64 employee, const QString &name,
                          const QDate &hired, const QDate &left);
} // namespace hr

} // namespace tuvel
