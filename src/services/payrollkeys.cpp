#include "payrollkeys.h"

#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "payroll.h"
#include "support.h"

#include <QRegularExpression>

namespace tuvel {

namespace payrollkey {

const QString EmployeeRate = QStringLiteral("payroll.employee_rate");
const QString EmployerRate = QStringLiteral("payroll.employer_rate");
const QString IncomeTax = QStringLiteral("payroll.income_tax");
const QString MaxInsurable = QStringLiteral("payroll.max_insurable");
const QString SeniorityRate = QStringLiteral("payroll.seniority_rate");
const QString CivilExpenses = QStringLiteral("payroll.civil_expenses");
const QString SickPay = QStringLiteral("payroll.sick_employer_rate");
const QString SickDays = QStringLiteral("payroll.sick_employer_days");
const QString DisabilityRelief = QStringLiteral("payroll.disability_relief");
const QString MinSelfInsured = QStringLiteral("payroll.min_self_insured");
const QString MinWage = QStringLiteral("payroll.min_wage");
const QString MinInsurable = QStringLiteral("payroll.min_insurable");

const QStringList &month()
{
    static const QStringList keys = {EmployeeRate,     EmployerRate,   IncomeTax, MaxInsurable,
                                     SeniorityRate,    CivilExpenses,  SickPay,   SickDays,
                                     DisabilityRelief, MinSelfInsured, MinWage,   MinInsurable};
    return keys;
}

QString ofProfile(const QString &profile, const QString &part)
{
    return QStringLiteral("ins.%1.%2").arg(profile, part);
}

QString profileOf(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^ins\\.(.+)\\.(employee|employer)$"));
    return pattern.match(key).captured(1);
}

} // namespace payrollkey

QDate PayrollService::lastPostedReading(const QString &key, const QDate &from, const QDate &before) const
{
    const QString profile = textNotNull(payrollkey::profileOf(key));
    if (profile.isEmpty() && !payrollkey::month().contains(key))
        return {};
    // The months whose first day is from `from` and before `before`, by their documents' dates.
    const QDate lowest = from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    const QDate end = before.addDays(-1);
    const QDate highest =
        before.isValid() ? QDate(end.year(), end.month(), 1).addMonths(1).addDays(-1) : QDate(9999, 12, 31);
    const QDate last = fromIsoDate(
        db.scalar(QStringLiteral("SELECT MAX(d.doc_date) FROM documents d WHERE d.type_code = ? AND d.status = ? "
                                 "AND d.doc_date BETWEEN ? AND ? AND d.storno_of IS NULL AND ")
                      + reversal::notReversed(QStringLiteral("d.id"))
                      + QStringLiteral(" AND (? = '' OR EXISTS (SELECT 1 FROM payroll_lines l WHERE l.document_id = d.id "
                                       "AND l.profile = ?))"),
                  {doctype::Payroll, docstatus::Posted, isoDate(lowest), isoDate(highest), profile, profile})
            .toString());
    return last.isValid() ? QDate(last.year(), last.month(), 1) : QDate();
}

} // namespace tuvel
