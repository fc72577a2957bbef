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
// The condition that the equalisation of the year of the `annual_tax` row `alias` stands: no row of that year names a
// memorial order that is missing, a draft or reversed. The rows of a year are stored by one settlement, those without
// a difference with no document: they stand and fall with the year's order, and alone (no difference at all) stand.
QString equalisationStands(const QString &alias);
// The refusal of changing the income of the year while its equalisation's memorial order stands, posted or a draft:
// `subject` opens it and names the year, `afterStorno` and `afterDeletion` what the user does once the order is
// reversed or its draft deleted. Empty when no order stands.
QString equalisedIncome(const Database &db, int year, const QString &subject, const QString &afterStorno,
                        const QString &afterDeletion);
// Whether the year is equalised with no difference at all: its rows stand with no memorial order, nothing to reverse,
// and the year's next settlement replaces them.
bool equalisedWithoutOrder(const Database &db, int year);

} // namespace tuvel::declarations
