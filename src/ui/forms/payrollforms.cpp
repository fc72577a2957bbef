// The payroll forms: a pay entry of the month, a pay element, an insurance profile and the company's TZPB rate.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "services/hr.h"
#include "services/payroll.h"

namespace tuvel::forms {

namespace {

// Builds and saves four payroll forms: a pay entry for the month, a pay element, an insurance
// profile and the TZPB rate. Each form function fills its fields from the payroll or HR service,
// and the matching submit reads them back by the same key strings and hands them to that service,
// whose result goes through done. Nothing is kept between the two calls. The working period in env
// takes the place of a month field: it selects the employees offered, dates the entry and sets the
// day for which profiles are read.
QVariantList employeeOptions(const Env &env)
{
    QVariantList options;
    for (const Employee &e : PayrollService{env.db, env.user}.employees()) {
        // Someone who has left is still offered for the month of leaving. With a period of 1
        // March, a last day of 15 March stays on the list and 28 February drops out. No valid date
        // means the employee has not left.
        if (!e.left_on.isValid() || e.left_on >= env.period)
            options << option(QString::number(e.id), e.name);
    }
    return options;
}

// The refusal is asked for first and returned in place of the fields, before employees or elements
// are read. Hours and amount are both shown for any element, because the choice of element does
// not change the form.
QVariantMap entryForm(const Env &env, const QString &)
{
    // The form's month is the working one: a month whose payroll is posted or in draft takes no entry.
    if (const QString refused = HrService{env.db, env.user}.entryRefusal(env.period.year(), env.period.month(),
                                                                         QStringLiteral("нов запис"));
        !refused.isEmpty())
        return {{QStringLiteral("refusal"), refused}};
    const QVariantList employees = employeeOptions(env);
    QVariantList elements;
    // The label shows code and name, but the value is the code alone, which entrySubmit stores as
    // element_code.
    for (const PayElement &e : HrService{env.db, env.user}.elements(true))
        elements << option(e.code, QStringLiteral("%1 · %2").arg(e.code, e.name));
    // Gives the value of the first option, so the combos open with a choice already made:
    // employees 7 and 12 give "7". The empty check is needed because first() must not be called on
    // an empty list.
    const auto firstOf = [](const QVariantList &options) {
        return options.isEmpty() ? QString() : options.first().toMap().value(QStringLiteral("value")).toString();
    };
    // The Period is built only for its label in the title; just its year and month come from env.
    return describe(QStringLiteral("Запис за %1").arg(Period{env.period.year(), env.period.month(), false, {}}.label()),
                    QStringLiteral("за извънреден и нощен труд се въвеждат часове; за бонуси и удръжки се въвежда сума"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("employee"), QStringLiteral("Служител"), firstOf(employees),
                           FieldType::Combo, employees),
                     field(QStringLiteral("element"), QStringLiteral("Елемент"), firstOf(elements), FieldType::Combo,
                           elements),
                     field(QStringLiteral("hours"), QStringLiteral("Часове"), QString(), FieldType::Text, {}, true),
                     field(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), QString(), FieldType::Text, {},
                           true),
                     field(QStringLiteral("note"), QStringLiteral("Бележка"), QString())});
}

// Both numbers must be readable, even though an element normally needs one of them. Which one
// counts for the chosen element is not decided here: both go to addEntry.
QVariantMap entrySubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Decimal> hours = decimalOrZero(values, QStringLiteral("hours"));
    const std::optional<Money> amount = moneyOrZero(values, QStringLiteral("amount"));
    if (!hours || !amount)
        return error(QStringLiteral("Въведете часовете или сумата като числа."));
    PayEntry e;
    e.employee_id = wholeNumber(values, QStringLiteral("employee"));
    // The form has no month field, so the entry belongs to the working month in env when it is
    // submitted.
    e.year = env.period.year();
    e.month = env.period.month();
    e.element_code = text(values, QStringLiteral("element"));
    // Despite the names of these members, the parsed Decimal and Money are assigned whole. No
    // scaling to micros or cents belongs here.
    e.qty_micros = *hours;
    e.amount_cents = *amount;
    e.note = text(values, QStringLiteral("note"));
    return done(env, HrService{env.db, env.user}.addEntry(e), QStringLiteral("Записът е добавен."), QStringLiteral("hr.pe"));
}

// Looks for the element whose code equals the argument. Without a match the element keeps its
// empty code, which the rest of the function reads as a new one: it selects the title and ticks
// the active box.
QVariantMap elementForm(const Env &env, const QString &arg)
{
    PayElement element;
    // Cleared explicitly, so that the mark of a new element does not depend on the code a fresh
    // PayElement starts with.
    element.code.clear();
    for (const PayElement &e : HrService{env.db, env.user}.elements(false)) {
        if (e.code == arg)
            element = e;
    }
    // The dash has an empty value, so an element without an account has an option of its own to
    // show and to send back.
    QVariantList accounts = {option(QString(), QStringLiteral("—"))};
    accounts << accountOptions(env.db, true);
    // One rate field serves two calculations: a percentage on top of the hourly pay for overtime,
    // or an amount per hour for night work. A zero rate is shown as an empty field. The kind
    // travels under the key "what", which elementSubmit must use as well.
    return describe(
        element.code.isEmpty() ? QStringLiteral("Нов елемент на заплатата") : QStringLiteral("Елемент %1").arg(element.code),
        QStringLiteral("начисление или удръжка. Извънредният труд е часове по часовата заплата с увеличение в проценти; "
                       "нощният труд е часове по сума за час, определена от фирмата; удръжката има сметка, по която се "
                       "отнася."),
        QStringLiteral("Запиши"),
        {field(QStringLiteral("code"), QStringLiteral("Код"), element.code, FieldType::Text, {}, true),
         field(QStringLiteral("what"), QStringLiteral("Вид"), element.kind, FieldType::Combo,
               {option(paykind::Earning, paykind::title(paykind::Earning)),
                option(paykind::Deduction, paykind::title(paykind::Deduction))},
               true),
         field(QStringLiteral("name"), QStringLiteral("Наименование"), element.name),
         field(QStringLiteral("calc"), QStringLiteral("Изчисляване"), element.calc, FieldType::Combo,
               {option(paycalc::Fixed, paycalc::title(paycalc::Fixed)),
                option(paycalc::Overtime, paycalc::title(paycalc::Overtime)),
                option(paycalc::Hourly, paycalc::title(paycalc::Hourly))},
               true),
         field(QStringLiteral("rate"), QStringLiteral("Увеличение, % или сума за час"),
               element.rate_micros.micros == 0 ? QString() : element.rate_micros.toString(), FieldType::Text, {},
               true),
         field(QStringLiteral("account"), QStringLiteral("Сметка на удръжката"), element.account, FieldType::Combo,
               accounts, true),
         field(QStringLiteral("active"), QStringLiteral("Използва се"), element.code.isEmpty() || element.active,
               FieldType::Check, {}, true)});
}

// The argument is not used: the code typed in the form is the only thing that tells saveElement
// which element is meant.
QVariantMap elementSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Decimal> rate = decimalOrZero(values, QStringLiteral("rate"));
    if (!rate)
        return error(QStringLiteral("Увеличението или сумата за час е число."));
    PayElement e;
    e.code = text(values, QStringLiteral("code"));
    e.name = text(values, QStringLiteral("name"));
    e.kind = text(values, QStringLiteral("what"));
    e.calc = text(values, QStringLiteral("calc"));
    // The number is passed on without its unit. A rate of 50 can be 50 % or 50 an hour, and only
    // e.calc tells which, so the two must be saved together.
    e.rate_micros = *rate;
    e.account = text(values, QStringLiteral("account"));
    e.active = flag(values, QStringLiteral("active"));
    return done(env, HrService{env.db, env.user}.saveElement(e), QStringLiteral("Елементът е записан."),
                QStringLiteral("hr.pe"));
}

QVariantMap profileForm(const Env &env, const QString &arg)
{
    InsuranceProfile profile;
    // The day asked for is the last of the working month: from 1 February 2024, a month later is 1
    // March, and a day less gives 29 February. Going through the next month avoids working out the
    // month's length.
    for (const InsuranceProfile &p : HrService{env.db, env.user}.profiles(env.period.addMonths(1).addDays(-1))) {
        if (p.code == arg)
            profile = p;
    }
    // The start date offered is 1 January of the working year, not a date taken from the profile:
    // a period in May 2025 offers 01.01.2025. A profile without rates leaves both rate fields
    // empty, so it does not look like one with rates of 0.
    return describe(profile.code.isEmpty() ? QStringLiteral("Нов вид осигурен") : profile.name,
                    QStringLiteral("вноските се взимат от таблицата на НАП за съответния ред: за сметка на лицето и за "
                                   "сметка на работодателя без вноската за трудова злополука"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("code"), QStringLiteral("Код"), profile.code, FieldType::Text, {}, true),
                     dateField(QStringLiteral("from"), QStringLiteral("В сила от"),
                               dateText(QDate(env.period.year(), 1, 1))),
                     field(QStringLiteral("name"), QStringLiteral("Наименование"), profile.name),
                     field(QStringLiteral("employee"), QStringLiteral("За сметка на лицето, %"),
                           profile.has_rates ? profile.employee_rate.toString() : QString(), FieldType::Text, {},
                           true),
                     field(QStringLiteral("employer"), QStringLiteral("За сметка на работодателя, %"),
                           profile.has_rates ? profile.employer_rate.toString() : QString(), FieldType::Text, {},
                           true)});
}

// The code, the name, both rates and the start date go to saveProfile in one call. The rates are
// dereferenced there, so the check for missing values has to stay ahead of it.
QVariantMap profileSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Decimal> employee = decimalOrZero(values, QStringLiteral("employee"));
    const std::optional<Decimal> employer = decimalOrZero(values, QStringLiteral("employer"));
    if (!employee || !employer)
        return error(QStringLiteral("Вноските са числа в проценти."));
    return done(env,
                HrService{env.db, env.user}.saveProfile(text(values, QStringLiteral("code")),
                                                        text(values, QStringLiteral("name")), *employee, *employer,
                                                        dateValue(values, QStringLiteral("from"))),
                QStringLiteral("Видът осигурен е записан."), QStringLiteral("hr.ip"));
}

// The range of 0.4 to 1.1 % is only text in the hint; the field itself carries no bounds.
QVariantMap tzpbForm(const Env &env, const QString &)
{
    return describe(QStringLiteral("Вноска за фонд „Трудова злополука и професионална болест“"),
                    QStringLiteral("от 0,4 до 1,1 % според основната икономическа дейност на фирмата (приложения № 2 и "
                                   "2А към ЗБДОО); за сметка на работодателя"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("rate"), QStringLiteral("Вноска, %"),
                           PayrollService{env.db, env.user}.tzpbRate().toString(), FieldType::Text, {}, true)});
}

QVariantMap tzpbSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // The typed text is passed on unparsed, unlike the numbers in the other forms. That is why
    // there is no branch for an unreadable number: whatever setTzpbRate answers goes straight to
    // done.
    return done(env, PayrollService{env.db, env.user}.setTzpbRate(rawText(values, QStringLiteral("rate"))),
                QStringLiteral("Вноската за ТЗПБ е записана. Ведомостта на отворените месеци се изчислява с нея."));
}

} // namespace

// All four forms list the same viewing right, but the last right differs: HR entry for pay entries
// and elements, administration settings for profiles, company administration for the TZPB rate.
// The form functions share one signature and so do the submit functions, so a form paired with the
// wrong submit would still compile; check the pairs by eye when adding an entry.
DomainForms payrollForms()
{
    return {"payroll", {{QStringLiteral("payentry"), entryForm, entrySubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("payelement"), elementForm, elementSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("insprofile"), profileForm, profileSubmit, {rights::HrView}, rights::AdminSettings},
            {QStringLiteral("tzpb"), tzpbForm, tzpbSubmit, {rights::HrView}, rights::AdminCompany}}};
}

} // namespace tuvel::forms
