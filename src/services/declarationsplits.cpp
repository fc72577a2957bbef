// The split of the contribution rates by fund: the overview of every kind of insured person and its editing.

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/payrollsets.h"
#include "services/declarationparts.h"
#include "services/declarations.h"
#include "services/legalparams.h"
#include "services/support.h"

#include <QSqlQuery>

namespace tuvel {

using namespace declarations;

namespace {

// Adds the parts as whole micros, so that splits() can compare the result with a stored rate by ==
// and no rounding comes between them.
Decimal sum(std::initializer_list<Decimal> parts)
{
    Decimal total;
    for (const Decimal d : parts)
        total.micros += d.micros;
    return total;
}

} // namespace

// Gives two rows for each insurance profile, "new" before "old", in the profiles' own order. A
// profile without a split on the date still gets its rows, with found and consistent false and
// valid_from invalid, so the gap shows in the overview.
QList<SplitRow> DeclarationService::splits(const QDate &date) const
{
    const Decimal payrollEmployee = paramOrZero(db_, QStringLiteral("payroll.employee_rate"), date);
    const Decimal payrollEmployer = paramOrZero(db_, QStringLiteral("payroll.employer_rate"), date);
    QList<std::pair<QString, QString>> profiles;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT code, name FROM insurance_profiles ORDER BY sort, code"));
    while (q.next())
        profiles.append({q.value(0).toString(), q.value(1).toString()});

    QList<SplitRow> rows;
    for (const auto &[code, name] : profiles) {
        // The general profile is checked against the payroll's own pair of rates; any other has
        // its pair under "ins.<code>.employee" and "ins.<code>.employer".
        const bool own = code == insprofile::General;
        const Decimal employee =
            own ? payrollEmployee : paramOrZero(db_, QStringLiteral("ins.%1.employee").arg(code), date);
        const Decimal employer =
            own ? payrollEmployer : paramOrZero(db_, QStringLiteral("ins.%1.employer").arg(code), date);
        for (const QString &cohort : {QStringLiteral("new"), QStringLiteral("old")}) {
            SplitRow row{code, name, cohort, {}, {}, false, false};
            if (const auto split = rates(code, cohort == QLatin1String("old"), date)) {
                row.rates = *split;
                row.found = true;
                // The rates come without the day they apply from, so the latest start not after
                // the date is read here. With splits from 2025-01-01 and 2026-01-01, the date
                // 2025-07-01 gives 2025-01-01.
                row.valid_from = QDate::fromString(
                    db_.scalar(QStringLiteral("SELECT MAX(valid_from) FROM insurance_split WHERE profile = ? AND "
                                              "cohort = ? AND valid_from <= ?"),
                               {code, cohort, date.toString(Qt::ISODate)})
                        .toString(),
                    Qt::ISODate);
                const FundRates &r = row.rates;
                // The equality is exact: employee parts of 8, 3 and 2 agree with a rate of 13 and
                // not with 13.01. PPF has no employee part and counts wholly on the employer's
                // side.
                row.consistent = sum({r.doo_employee, r.health_employee, r.upf_employee}) == employee
                                 && sum({r.doo_employer, r.health_employer, r.ppf, r.upf_employer}) == employer;
            }
            rows.append(row);
        }
    }
    return rows;
}

QString DeclarationService::splitTitle(const QString &profile, const QString &cohort)
{
    // Only "old" gives the earlier cohort; any other value reads as born after 1959. saveSplit
    // checks the cohort before it asks for a title.
    return QStringLiteral("Вноски по фондове: %1, родени %2")
        .arg(profile, cohort == QLatin1String("old") ? QStringLiteral("преди 1960 г.") : QStringLiteral("след 1959 г."));
}

// Adds a split or overwrites the one with the same profile, cohort and date. The right is asked
// before the transaction opens; the input checks, the write and the audit line share it.
OpResult DeclarationService::saveSplit(const QString &profile, const QString &cohort, const QDate &date,
                                       const FundRates &r) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        const bool known =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM insurance_profiles WHERE code = ?)"), {profile})
                .toBool();
        if (!known || (cohort != QLatin1String("new") && cohort != QLatin1String("old")))
            return fail(QStringLiteral("Изберете вид осигурен и дали лицето е родено преди 1960 г."));
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата, от която важи разбивката."));
        const Decimal all[] = {r.doo_employer, r.doo_employee, r.health_employer, r.health_employee,
                               r.ppf,          r.upf_employer, r.upf_employee};
        for (const Decimal d : all) {
            // A rate is a percentage held in millionths, so 100'000'000 micros are 100 percent;
            // both 0 and 100 are accepted. Each rate is bounded alone: whether they add up is
            // shown by splits(), not demanded here.
            if (d.micros < 0 || d.micros > 100'000'000)
                return fail(QStringLiteral("Вноските са проценти от 0 до 100."));
        }
        // ISO text sorts in the same order as the dates, which the comparisons in SQL rely on.
        // When no later split follows, the query gives no date and `until` stays invalid, an open
        // end. A split saved for 2025-07-01 with the next from 2026-01-01 is in force between
        // those two days.
        const QString from = date.toString(Qt::ISODate);
        // In force until the profile's next split of the cohort.
        const QDate until = QDate::fromString(
            db_.scalar(QStringLiteral("SELECT MIN(valid_from) FROM insurance_split WHERE profile = ? AND cohort = ? "
                                      "AND valid_from > ?"),
                       {profile, cohort, from})
                .toString(),
            Qt::ISODate);
        // The write is handed over as a callback, since only the new rates can show whether a
        // posted month in that span would read differently. A valid date coming back is such a
        // month and turns the save into a refusal.
        const QDate posted = PayrollService{db_, {}}.alteredPostedMonth(date, until, [&] {
            db_.exec(QStringLiteral("INSERT INTO insurance_split (profile, cohort, valid_from, doo_employer, "
                                    "doo_employee, health_employer, health_employee, ppf, upf_employer, upf_employee) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (profile, cohort, valid_from) DO "
                                    "UPDATE SET doo_employer = excluded.doo_employer, doo_employee = "
                                    "excluded.doo_employee, health_employer = excluded.health_employer, "
                                    "health_employee = excluded.health_employee, ppf = excluded.ppf, upf_employer = "
                                    "excluded.upf_employer, upf_employee = excluded.upf_employee"),
                     {profile, cohort, from, number(r.doo_employer), number(r.doo_employee), number(r.health_employer),
                      number(r.health_employee), number(r.ppf), number(r.upf_employer), number(r.upf_employee)});
        });
        if (posted.isValid())
            return fail(legal::postedMessage(posted, splitTitle(profile, cohort)));
        writeAudit(db_, login_,
                   QStringLiteral("Разбивка на вноските по фондове за %1 от %2")
                       .arg(profile, dateText(date)));
        // No id is given back: a split is known by its profile, cohort and date, which the caller
        // already has.
        return OpResult{0, {}};
    });
}

} // namespace tuvel
