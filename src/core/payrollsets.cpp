/*
 * Defines the payroll's codes and finds their titles in small tables built on a function's first
 * call. What a code without a row yields differs by set: contracts fall back to the labour
 * contract and absences to maternity, while pay kinds and calculations give back the code itself.
 */
#include "payrollsets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString contractkind::Labour = QStringLiteral("labour");
const QString contractkind::Civil = QStringLiteral("civil");
const QString contractkind::Management = QStringLiteral("management");

QString contractkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Civil, QStringLiteral("Граждански договор")},
        {Management, QStringLiteral("Договор за управление и контрол")},
    };
    // Labour has no row and gets its title from this fallback, as an unknown or empty code does.
    // The title therefore cannot reveal a bad code; isKnown() can.
    return titleOf(titles, kind, QStringLiteral("Трудов договор"));
}

const QStringList &contractkind::all()
{
    // isKnown() searches this list too, so a new kind left out here is treated as unknown even if
    // it has a title.
    static const QStringList kinds = {Labour, Management, Civil};
    return kinds;
}

bool contractkind::isKnown(const QString &kind)
{
    // The match is exact, including case.
    return all().contains(kind);
}

QString contractkind::payTitle(const QString &kind)
{
    static const Titled titles[] = {
        {Civil, QStringLiteral("Възнаграждение по договора, EUR")},
        {Management, QStringLiteral("Месечно възнаграждение, EUR")},
    };
    return titleOf(titles, kind, QStringLiteral("Основна заплата, EUR"));
}

const QString insprofile::General = QStringLiteral("T3");
const QString insprofile::FirstCategory = QStringLiteral("T1");
// Differs from contractkind::Civil, which is "civil"; the two codes cannot stand in for each
// other.
const QString insprofile::Civil = QStringLiteral("CIV");

const QString paykind::Earning = QStringLiteral("earning");
const QString paykind::Deduction = QStringLiteral("deduction");

QString paykind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Earning, QStringLiteral("Начисление")},
        {Deduction, QStringLiteral("Удръжка")},
    };
    // An unknown kind shows as its own code and not under another kind's title.
    return titleOf(titles, kind, kind);
}

const QString paycalc::Fixed = QStringLiteral("fixed");
const QString paycalc::Overtime = QStringLiteral("overtime");
const QString paycalc::Hourly = QStringLiteral("hourly");

QString paycalc::title(const QString &calc)
{
    static const Titled titles[] = {
        {Fixed, QStringLiteral("Сума")},
        {Overtime, QStringLiteral("Часове по часовата заплата с увеличение")},
        {Hourly, QStringLiteral("Часове по сума за час")},
    };
    return titleOf(titles, calc, calc);
}

const QString absencekind::PaidLeave = QStringLiteral("paid_leave");
const QString absencekind::UnpaidLeave = QStringLiteral("unpaid_leave");
const QString absencekind::Sick = QStringLiteral("sick");
const QString absencekind::Maternity = QStringLiteral("maternity");

QString absencekind::title(const QString &kind)
{
    static const Titled titles[] = {
        {PaidLeave, QStringLiteral("Платен отпуск")},
        {UnpaidLeave, QStringLiteral("Неплатен отпуск")},
        {Sick, QStringLiteral("Болничен")},
    };
    // Maternity has no row of its own, so a new absence kind without one would be shown as
    // maternity.
    return titleOf(titles, kind, QStringLiteral("Майчинство"));
}

} // namespace tuvel
