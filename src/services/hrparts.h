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
// The first thing the hire and leaving dates of the card hold back, told for the employee named: a pay entry new
// dates of a stored employee leave outside the employment, a day or a seniority year they change of a month whose
// payroll stands posted or in draft (every month a new card's dates keep), an absence they leave outside. Empty when
// there is none.
QString outsideEmployment(const Database &db, const QString &login, const Employee &card, const QString &name);
// What to tell when a change of the days from `from` to `to` reaches a month whose payroll stands in draft: posting
// the draft would leave the change out. `change` names it as the subject of „засяга този месец“. Empty when no month
// of the days has one.
QString draftChanged(const Database &db, const QDate &from, const QDate &to, const QString &change);
} // namespace hr

} // namespace tuvel
