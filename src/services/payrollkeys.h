#pragma once

// The legal parameters a month's payroll and its Declaration 1 read, and the posted months that read them. Apart from
// the payroll itself, so that a change of a legal parameter can ask which posted month it would alter.

#include <QString>
#include <QStringList>

namespace tuvel::payrollkey {

extern const QString EmployeeRate;
extern const QString EmployerRate;
extern const QString IncomeTax;
extern const QString MaxInsurable;
extern const QString SeniorityRate;
extern const QString CivilExpenses;
extern const QString SickPay;
extern const QString SickDays;
extern const QString DisabilityRelief;
extern const QString MinSelfInsured;
extern const QString MinWage;
extern const QString MinInsurable;
// Read by the month's Declaration 1 alone.
extern const QString GvrsRate;

// Every key above: what a month reads besides the profiles' own rates.
const QStringList &month();
// A profile's own rate: part "employee" or "employer".
QString ofProfile(const QString &profile, const QString &part);
// The profile whose own rate the key is; empty for another key.
QString profileOf(const QString &key);
// Whether a month's payroll or its Declaration 1 reads the key: one above, or a profile's own rate.
bool readByMonth(const QString &key);

} // namespace tuvel::payrollkey
