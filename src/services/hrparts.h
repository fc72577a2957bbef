#pragma once

// Helpers shared by the sources of the personnel records and payroll services.

#include "hr.h"

#include <QHash>
#include <QMap>

#include <iterator>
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
// The same when a change of the employee's data that her pay is worked out from (`changed`, each as „промяната на“
// takes it, the employee `name`d) would leave out a draft payroll holding a line of hers. Empty when nothing changed
// or no draft holds her.
QString draftHolds(const Database &db, qint64 employeeId, const QStringList &changed, const QString &name);
// The first day of the last month from the month of `from` to the month of `to` whose payroll stands posted, neither
// a reversal nor reversed; invalid when none does.
QDate lastPostedMonth(const Database &db, const QDate &from, const QDate &to);

// The paid leave days a year of the employees, by the year from which each figure holds.
class LeaveYears {
public:
    // Of every employee, or of the one with `employeeId` when it is above 0.
    explicit LeaveYears(const Database &db, qint64 employeeId = 0);
    // The days `e` is due in `year`: those of the latest year up to it, else of the first year kept, else the days
    // of the file (an employee none of whose years is kept).
    int days(const Employee &e, int year) const;

private:
    QHash<qint64, QMap<int, int>> years_;
};
} // namespace hr

} // namespace tuvel
