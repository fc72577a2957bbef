// The declaration forms of the contribution split by fund and of the basis code of a salary annex.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/database.h"
#include "services/declarations.h"

namespace tuvel::forms {

namespace {

// The argument is "profile:cohort". The fields open with the rates in force at the end of the
// period, and their keys are the ones splitSubmit reads back, so a key renamed here must be
// renamed there too.
QVariantMap splitForm(const Env &env, const QString &arg)
{
    const QString profile = arg.section(QLatin1Char(':'), 0, 0);
    const QString cohort = arg.section(QLatin1Char(':'), 1, 1);
    // Rates are asked for on the last day of the month that begins at the period date: 1 March
    // plus a month less a day is 31 March. Where the service has none, a default FundRates fills
    // the fields, so the form opens all the same. Only the cohort text "old" sets the flag; any
    // other text counts as not old.
    const FundRates r = DeclarationService{env.db, env.user}
                            .rates(profile, cohort == QLatin1String("old"), env.period.addMonths(1).addDays(-1))
                            .value_or(FundRates{});
    // The start date offered is 1 January of the period's year, not the period itself, since the
    // rates follow a yearly table.
    return describe(
        DeclarationService::splitTitle(profile, cohort),
        QStringLiteral("в проценти от осигурителния доход, по таблицата на НАП за годината. Вноската за ТЗПБ е "
                       "отделно и е на фирмата. Сборовете трябва да са равни на вноските на вида осигурен."),
        QStringLiteral("Запиши"),
        {dateField(QStringLiteral("from"), QStringLiteral("В сила от"), dateText(QDate(env.period.year(), 1, 1))),
         field(QStringLiteral("spacer"), QString(), QString(), FieldType::Label, {}, true),
         decimalField(QStringLiteral("doo_er"), QStringLiteral("ДОО: работодател"), r.doo_employer),
         decimalField(QStringLiteral("doo_ee"), QStringLiteral("ДОО: лице"), r.doo_employee),
         decimalField(QStringLiteral("zo_er"), QStringLiteral("Здравни: работодател"), r.health_employer),
         decimalField(QStringLiteral("zo_ee"), QStringLiteral("Здравни: лице"), r.health_employee),
         decimalField(QStringLiteral("upf_er"), QStringLiteral("УПФ: работодател"), r.upf_employer),
         decimalField(QStringLiteral("upf_ee"), QStringLiteral("УПФ: лице"), r.upf_employee),
         decimalField(QStringLiteral("ppf"), QStringLiteral("ППФ: работодател"), r.ppf)});
}

QVariantMap splitSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // One flag gathers the failures of all seven fields, so they are read in a row and tested once
    // before anything is saved.
    bool bad = false;
    const auto rate = [&](const char *key) {
        const std::optional<Decimal> d = decimalOrZero(values, QLatin1String(key));
        bad = bad || !d;
        return d.value_or(Decimal{});
    };
    FundRates r;
    r.doo_employer = rate("doo_er");
    r.doo_employee = rate("doo_ee");
    r.health_employer = rate("zo_er");
    r.health_employee = rate("zo_ee");
    r.upf_employer = rate("upf_er");
    r.upf_employee = rate("upf_ee");
    r.ppf = rate("ppf");
    if (bad)
        return error(QStringLiteral("Вноските са числа, например 10,92."));
    // The argument is cut in the same way as in splitForm, so the rates are saved under the
    // profile and cohort the form was opened for.
    return done(env,
                DeclarationService{env.db, env.user}.saveSplit(arg.section(QLatin1Char(':'), 0, 0),
                                                               arg.section(QLatin1Char(':'), 1, 1),
                                                               dateValue(values, QStringLiteral("from")), r),
                QStringLiteral("Разбивката по фондове е записана."));
}

QVariantMap basisForm(const Env &env, const QString &arg)
{
    // The argument is the id of the agreement row as text. A code that is NULL turns into an empty
    // string, so the field starts blank.
    const QString code =
        env.db.scalar(QStringLiteral("SELECT basis_code FROM employee_agreements WHERE id = ?"), {wholeNumber(arg)})
            .toString();
    return describe(QStringLiteral("Основание за изменението"),
                    QStringLiteral("кодът е по Наредбата за вписване в регистъра на заетостта и влиза в трудовия "
                                   "запис за допълнителното споразумение"),
                    QStringLiteral("Запиши"),
                    {hintField(QStringLiteral("code"), QStringLiteral("Код на основанието"), code,
                               QStringLiteral("3 цифри"))});
}

QVariantMap basisSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The code goes to the service as typed; the three digits named in the hint are not checked
    // here.
    return done(env,
                DeclarationService{env.db, env.user}.setAgreementBasis(wholeNumber(arg),
                                                                       text(values, QStringLiteral("code"))),
                QStringLiteral("Кодът на основанието е записан."));
}

} // namespace

// Ties the name of each form to the function that describes it and the one that takes its values.
// Both functions of a pair get the same argument text, so they must agree on its format.
DomainForms declarationSplitForms()
{
    return {"declarationSplit",
            {{QStringLiteral("inssplit"), splitForm, splitSubmit, {rights::HrView}, rights::HrEnter},
             {QStringLiteral("etzcode"), basisForm, basisSubmit, {rights::HrView}, rights::HrEnter}}};
}

} // namespace tuvel::forms
