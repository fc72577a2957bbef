// The annual tax forms: a relief a person declared for the year, and the equalisation of the year.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/taxsets.h"
#include "services/declarations.h"

#include <QVariant>

namespace tuvel::forms {

namespace {

// The forms take the year as their text argument. Text that is not a whole number gives year 0,
// which is passed to the service without a check here.
int yearOf(const QString &arg)
{
    bool ok = false;
    const int year = arg.toInt(&ok, 10);
    return ok ? year : 0;
}

// Only people whose main employment is with the company are offered. If nobody qualifies, the
// dialog can only be closed, which also guarantees that employees.first() below has an element to
// preselect.
QVariantMap reliefForm(const Env &env, const QString &arg)
{
    const QString title = QStringLiteral("Данъчно облекчение за %1 г.").arg(arg);
    QVariantList employees;
    for (const AnnualTaxRow &r : DeclarationService{env.db, env.user}.annualTax(yearOf(arg))) {
        if (r.main_employer)
            employees << option(QString::number(r.employee_id), r.name);
    }
    if (employees.isEmpty())
        return closeOnly(title, QStringLiteral("няма лица, чието основно трудово правоотношение е във фирмата към 31 "
                                               "декември"));
    return describe(title,
                    QStringLiteral("по документите, които лицето е дало от 30 ноември до 31 декември (ЗДДФЛ, чл. 49, "
                                   "ал. 4). Облекчението за намалена работоспособност идва от досието и не се въвежда "
                                   "тук."),
                    QStringLiteral("Добави"),
                    {field(QStringLiteral("employee"), QStringLiteral("Служител"),
                           employees.first().toMap().value(QStringLiteral("value")), FieldType::Combo, employees),
                     field(QStringLiteral("kind"), QStringLiteral("Облекчение"), taxrelief::Children, FieldType::Combo,
                           titledOptions(taxrelief::all(), taxrelief::title)),
                     field(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), QString(), FieldType::Text, {},
                           true),
                     field(QStringLiteral("note"), QStringLiteral("Документ"), QString(), FieldType::Text, {},
                           true)});
}

// The amount is parsed first, and a value that cannot be read ends the submission before the
// service is called. The year comes from the form's argument, not from a field, so the user cannot
// change it in the dialog.
QVariantMap reliefSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(QStringLiteral("Въведете сумата на облекчението."));
    TaxRelief relief;
    relief.year = yearOf(arg);
    relief.employee_id = wholeNumber(values, QStringLiteral("employee"));
    relief.kind = text(values, QStringLiteral("kind"));
    relief.amount_cents = *amount;
    relief.note = text(values, QStringLiteral("note"));
    return done(env, DeclarationService{env.db, env.user}.addRelief(relief), QStringLiteral("Облекчението е добавено."));
}

// 31 January of the following year; during January of that year, the working date.
QDate proposedDate(int year, const QDate &workingDay)
{
    const QDate deadline(year + 1, 1, 31);
    // For the year 2024, a working date of 15 January 2025 is proposed as it is. With 10 December
    // 2024 or 3 February 2025 the proposal is 31 January 2025.
    return workingDay.year() == year + 1 && workingDay <= deadline ? workingDay : deadline;
}

// This form only previews the totals. settleSubmit hands the service the year, the date and the
// posting choice, not these sums, so the service does not depend on what was displayed here.
QVariantMap settleForm(const Env &env, const QString &arg)
{
    const int year = yearOf(arg);
    Money withhold;
    Money refund;
    for (const AnnualTaxRow &r : DeclarationService{env.db, env.user}.annualTax(year)) {
        // Rows of people with another main employer, and rows that already carry a settlement
        // date, stay out of the totals. Opening the form after a settlement therefore shows only
        // what is still unsettled.
        if (!r.main_employer || r.settled_on.isValid())
            continue;
        // The sign of the difference chooses the total, and both totals are kept positive.
        // Differences of 120.00 and -45.50 give 120.00 to withhold and 45.50 to refund; a
        // difference of 0 lands in the refund branch and adds nothing.
        if (r.diff_cents.cents > 0)
            withhold += r.diff_cents;
        else
            refund += Money{-r.diff_cents.cents};
    }
    return describe(QStringLiteral("Годишно изравняване на данъка за %1 г.").arg(year),
                    QStringLiteral("за удържане %1 EUR, за възстановяване %2 EUR. Разликите се записват с мемориален "
                                   "ордер: Дт 421 / Кт 454 за удържаното и Дт 454 / Кт 421 за възстановеното (ЗДДФЛ, "
                                   "чл. 49, ал. 5 и 6).")
                        .arg(withhold.toString(), refund.toString()),
                    QStringLiteral("Изравни"),
                    {dateField(QStringLiteral("date"), QStringLiteral("Дата"),
                               dateText(proposedDate(year, env.workingDate()))),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check,
                           {}, true)});
}

QVariantMap settleSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QDate day = dateValue(values, QStringLiteral("date"));
    const NotedResult r = DeclarationService{env.db, env.user}.settleAnnualTax(yearOf(arg), day,
                                                                               flag(values, QStringLiteral("post")));
    // An id other than 0 means that a memorial order was created, and 0 selects the wording for a
    // year without differences. The text is composed before the result is checked, because both
    // ways out below use it.
    const QString message = r.id != 0 ? QStringLiteral("Годишният данък за %1 г. е изравнен: създаден е мемориален "
                                                       "ордер%2.")
                                            .arg(arg, datedIn(day, env.period))
                                      : QStringLiteral("Годишният данък за %1 г. е изравнен без разлики.").arg(arg);
    // The files made before that the settlement anew changes are named where the dialog closes.
    if (r.ok() && !r.note.isEmpty())
        return doneWithRemark(env, message + QLatin1Char(' ') + r.note);
    // A failed result comes here even when it carries a note, and so does a success without one.
    // Only a success with a note takes the branch above.
    return done(env, r, message);
}

} // namespace

// Both forms receive the year as their argument and open with HrView. Adding a relief is
// registered with HrEnter, while the settlement, which can create and post a memorial order, is
// registered with HrPost.
DomainForms annualTaxForms()
{
    return {"annualTax", {{QStringLiteral("taxrelief"), reliefForm, reliefSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("annualtax"), settleForm, settleSubmit, {rights::HrView}, rights::HrPost}}};
}

} // namespace tuvel::forms
