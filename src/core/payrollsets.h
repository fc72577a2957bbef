#pragma once

// The closed sets of the payroll and the staff: the contracts, the insurance profiles the payroll names, the pay
// elements' kinds and calculations, the absences.
// Like every closed set's, their codes are defined once, in payrollsets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The contract kinds of `employees.contract_kind`.
namespace contractkind {
extern const QString Labour;
extern const QString Civil;
extern const QString Management;

// The contract's title; the labour contract's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
bool isKnown(const QString &kind);
// The label of the pay the contract agrees, with its currency: a salary under a labour contract, a fee under the
// others ("Възнаграждение по договора, EUR").
QString payTitle(const QString &kind);
} // namespace contractkind

// The insurance profiles the payroll treats by name (`insurance_profiles.code`): the third category of labour, whose
// rates are legal parameters of their own, the first category, which has an insured code of its own, and a civil
// contract's, which every civil contract takes.
namespace insprofile {
extern const QString General;
extern const QString FirstCategory;
extern const QString Civil;
} // namespace insprofile

// The kinds of `pay_elements.kind`: an earning adds to the gross pay, a deduction is kept back from the net pay.
namespace paykind {
extern const QString Earning;
extern const QString Deduction;

// The kind's title: "Начисление", "Удръжка"; any other text unchanged.
QString title(const QString &kind);
} // namespace paykind

// How a pay element is worked out (`pay_elements.calc`): an amount, overtime hours at the hourly pay with its
// increase, hours at an amount per hour.
namespace paycalc {
extern const QString Fixed;
extern const QString Overtime;
extern const QString Hourly;

// How the element is worked out, as its form offers it; any other text unchanged.
QString title(const QString &calc);
} // namespace paycalc

// The kinds of `absences.kind`.
namespace absencekind {
extern const QString PaidLeave;
extern const QString UnpaidLeave;
extern const QString Sick;
extern const QString Maternity;

// The absence's title; the maternity's for any other code.
QString title(const QString &kind);
} // namespace absencekind

} // namespace tuvel
