#include "payrollkeys.h"

#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "declarations.h"
#include "payroll.h"
#include "support.h"

#include <QRegularExpression>
#include <QSet>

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
const QString GvrsRate = QStringLiteral("payroll.gvrs_rate");

const QStringList &month()
{
    static const QStringList keys = {EmployeeRate,     EmployerRate,   IncomeTax, MaxInsurable,
                                     SeniorityRate,    CivilExpenses,  SickPay,   SickDays,
                                     DisabilityRelief, MinSelfInsured, MinWage,   MinInsurable,
                                     GvrsRate};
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

bool readByMonth(const QString &key)
{
    return !profileOf(key).isEmpty() || month().contains(key);
}

} // namespace payrollkey

namespace {

// What a month's payroll works out: each line's figures and the rates its payslips print.
QString workedOut(const Payroll &p)
{
    QStringList figures;
    bool civil = false;
    bool labour = false;
    for (const PayrollRow &r : p.rows) {
        (Payroll::civil(r) ? civil : labour) = true;
        for (const Money &m : {r.gross_cents, r.insurable_cents, r.employee_cents, r.tax_cents, r.net_cents,
                               r.employer_cents, r.base_cents, r.seniority_cents, r.extras_cents, r.leave_cents,
                               r.sick_cents, r.deductions_cents, r.relief_cents, r.health_base_cents,
                               r.health_extra_cents, r.doo_cents, r.upf_cents, r.ppf_cents, r.health_cents,
                               p.taxable(r)})
            figures << QString::number(m.cents);
        figures << QString::number(r.employee_id) << r.profile << QString::number(r.employee_rate.micros)
                << QString::number(r.employer_rate.micros) << QString::number(r.employer_sick_days)
                << QString::number(r.benefit_days);
    }
    if (!p.rows.isEmpty())
        figures << QString::number(p.income_tax.micros);
    if (labour)
        figures << QString::number(p.employee_rate.micros) << QString::number(p.employer_rate.micros);
    if (civil)
        figures << QString::number(p.civil_expenses.micros);
    return figures.join(QLatin1Char(' '));
}

// What the month's Declaration 1 writes of each person, and what it lacks.
QString declared(const Database &db, const QDate &month)
{
    QStringList records;
    for (const Form1Record &r : DeclarationService(db, {}).form1(month.year(), month.month())) {
        records << DeclarationService::form1Fields(r, month.year(), month.month(), {}, {}).join(QLatin1Char(','))
                + QLatin1Char('|') + r.errors.join(QLatin1Char(';'));
    }
    return records.join(QLatin1Char('\n'));
}

// A line as its document stores it: its figures, days and profile.
QString asStored(const PayrollRow &r)
{
    QStringList figures;
    for (const Money &m : {r.gross_cents, r.insurable_cents, r.employee_cents, r.tax_cents, r.net_cents,
                           r.employer_cents, r.base_cents, r.seniority_cents, r.extras_cents, r.leave_cents,
                           r.sick_cents, r.deductions_cents, r.health_base_cents, r.health_extra_cents, r.doo_cents,
                           r.upf_cents, r.ppf_cents, r.health_cents})
        figures << QString::number(m.cents);
    for (const int days : {r.working_days, r.worked_days, r.leave_days, r.sick_days, r.employer_sick_days,
                           r.benefit_days, r.unpaid_days})
        figures << QString::number(days);
    figures << r.profile;
    return figures.join(QLatin1Char(' '));
}

} // namespace

QDate PayrollService::alteredPostedMonth(const QDate &from, const QDate &until, const std::function<void()> &change) const
{
    // Payroll reads a month's values on its first day.
    const QDate lowest = from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    const QString firstDay = QStringLiteral("substr(d.doc_date, 1, 7) || '-01'");
    QList<QDate> months;
    db.each(QStringLiteral("SELECT DISTINCT %1 FROM documents d WHERE d.type_code = ? AND d.status = ? AND %1 >= ? "
                           "AND (? = '' OR %1 < ?) AND d.storno_of IS NULL AND ")
                    .arg(firstDay)
                + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY 1"),
            {doctype::Payroll, docstatus::Posted, isoDate(lowest), textNotNull(isoDate(until)), isoDate(until)},
            [&](const SqlRow &r) { months << fromIsoDate(r.text(0)); });
    // Of each month with stored lines, the employees whose line the data now works out as it stands stored. The
    // month is reprinted from its lines: the data now tells of these alone, and a line whose card or absences
    // changed since is weighed as its reprint shows it.
    QHash<QDate, QSet<qint64>> standing;
    // What the month works out now from the data (of a month with stored lines, its lines standing), what its
    // reprint shows (the posted lines with the rates) and what its Declaration 1 writes.
    const auto figures = [&](const QDate &month) {
        try {
            Payroll now = calculate(month.year(), month.month());
            const auto kept = standing.constFind(month);
            if (kept != standing.constEnd())
                now.rows.removeIf([&](const PayrollRow &r) { return !kept->contains(r.employee_id); });
            return workedOut(now) + QLatin1Char('|') + workedOut(payroll(month.year(), month.month())) + QLatin1Char('|')
                + declared(db, month);
        } catch (const DbError &) {
            // A month the data no longer works out.
            return QString();
        }
    };
    QHash<QDate, QString> before;
    for (const QDate &month : std::as_const(months)) {
        try {
            const Payroll reprint = payroll(month.year(), month.month());
            if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM payroll_lines WHERE document_id = ?)"),
                          {reprint.document_id})
                    .toBool()) {
                QHash<qint64, QString> stored;
                for (const PayrollRow &r : reprint.rows)
                    stored.insert(r.employee_id, asStored(r));
                QSet<qint64> &kept = standing[month];
                for (const PayrollRow &now : calculate(month.year(), month.month()).rows) {
                    const auto line = stored.constFind(now.employee_id);
                    if (line != stored.constEnd() && *line == asStored(now))
                        kept.insert(now.employee_id);
                }
            }
        } catch (const DbError &) {
            // One the data does not work out before tells nothing of the change.
            continue;
        }
        const QString worked = figures(month);
        // One not worked out before tells nothing of the change.
        if (!worked.isEmpty())
            before.insert(month, worked);
    }
    change();
    QDate altered;
    for (const QDate &month : std::as_const(months)) {
        if (before.contains(month) && figures(month) != before.value(month))
            altered = month;
    }
    return altered;
}

} // namespace tuvel
