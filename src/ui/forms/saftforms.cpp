// The data of the monthly SAF-T file: the company's settings, the agency account of an account, the code of a unit
// and the related-party mark of a partner.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/exchangesets.h"

#include "core/database.h"
#include "services/saft.h"

namespace tuvel::forms {

namespace {

// One label for the four forms below, so that their submit buttons read alike.
const QString Save = QStringLiteral("Запиши");

// Binds the service to the database and the user of `env`. The submits go through it, so a change
// is made under that user; settingsForm and unitForm, which just read, build theirs with an empty
// user.
SaftService service(const Env &env)
{
    return SaftService(env.db, env.user);
}

// The keys given here (`city`, `basis`, `first` and the rest) are the ones settingsSubmit reads
// back. A key renamed in one of the two and not in the other breaks the pair without a compile
// error.
QVariantMap settingsForm(const Env &env, const QString &)
{
    const SaftSettings s = SaftService(env.db, QString()).settings();
    // The combo takes its choices from the same lists that define the codes, so a basis or group
    // added there appears here with its title.
    const QVariantList bases = titledOptions(saftbasis::all(), saftbasis::title);
    const QVariantList groups = titledOptions(saftgroup::all(), saftgroup::title);
    return describe(QStringLiteral("Данни за файла SAF-T"),
                    QStringLiteral("влизат в заглавната част на стандартния одитен файл. Телефонът и имейлът са тези от "
                                   "„Данни за НАП“ в „ТРЗ › Декларации“."),
                    Save,
                    {field(QStringLiteral("city"), QStringLiteral("Населено място"), s.city, FieldType::Text, {}, true),
                     withHint(field(QStringLiteral("postcode"), QStringLiteral("Пощенски код"), s.postcode,
                                    FieldType::Text, {}, true),
                              QStringLiteral("1000")),
                     field(QStringLiteral("street"), QStringLiteral("Улица"), s.street, FieldType::Text, {}, true),
                     field(QStringLiteral("number"), QStringLiteral("Номер"), s.number, FieldType::Text, {}, true),
                     withHint(field(QStringLiteral("region"), QStringLiteral("Област, код по ISO 3166-2"), s.region,
                                    FieldType::Text, {}, true),
                              QStringLiteral("например BG-22")),
                     field(QStringLiteral("basis"), QStringLiteral("Вид на предприятието"), s.basis,
                           FieldType::Combo, bases, true),
                     field(QStringLiteral("first"), QStringLiteral("Лице за контакт: име"), s.contactFirst,
                           FieldType::Text, {}, true),
                     field(QStringLiteral("last"), QStringLiteral("Лице за контакт: фамилия"), s.contactLast,
                           FieldType::Text, {}, true),
                     field(QStringLiteral("group"), QStringLiteral("Част от група"), QString::number(s.group),
                           FieldType::Combo, groups),
                     withHint(field(QStringLiteral("software"), QStringLiteral("Производител на програмата"),
                                    s.softwareCompany),
                              QStringLiteral("празно: името на програмата"))});
}

// Fills a new SaftSettings from the form alone and does not start from the stored one. A setting
// added to the struct therefore needs a field in settingsForm and a line here, or saving would
// hand over its default value in place of the stored one.
QVariantMap settingsSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    SaftSettings s;
    s.city = text(values, QStringLiteral("city"));
    s.postcode = text(values, QStringLiteral("postcode"));
    s.street = text(values, QStringLiteral("street"));
    s.number = text(values, QStringLiteral("number"));
    s.region = text(values, QStringLiteral("region"));
    s.basis = text(values, QStringLiteral("basis"));
    s.contactFirst = text(values, QStringLiteral("first"));
    s.contactLast = text(values, QStringLiteral("last"));
    // The group travels as the text of a number, since the form wrote it with QString::number;
    // when no number can be read it becomes 0.
    s.group = int32Value(values, QStringLiteral("group")).value_or(0);
    s.softwareCompany = text(values, QStringLiteral("software"));
    return done(env, service(env).saveSettings(s), QStringLiteral("Данните за файла SAF-T са записани."));
}

// `arg` is the code of the account. When the service does not find it, the form still opens, with
// an empty name and no account chosen.
QVariantMap accountForm(const Env &env, const QString &arg)
{
    const std::optional<SaftAccountRow> account = service(env).account(arg);
    const QString name = account ? account->name : QString();
    const QHash<QString, QString> &list = SaftService::nomenclatureAccounts();
    // The codes that begin as the account does come first.
    const QString prefix = arg.left(2);
    // The keys of a QHash come in no fixed order, so without the sort the list could change from
    // one run to the next.
    QStringList codes = list.keys();
    // For account 411 the prefix is 41, so 401, 412, 411 become 411, 412, 401. An empty prefix
    // would match each code, so it is counted as matching none, and the whole list then goes by
    // the text of the code.
    std::sort(codes.begin(), codes.end(), [&](const QString &a, const QString &b) {
        const bool pa = !prefix.isEmpty() && a.startsWith(prefix);
        const bool pb = !prefix.isEmpty() && b.startsWith(prefix);
        // When just one of the two has the prefix, that one goes first; otherwise the codes are
        // compared as text. Equal codes give false both ways, as std::sort requires.
        return pa != pb ? pa : a < b;
    });
    // The empty value stands for no choice: accountSubmit then passes an empty code to mapAccount.
    QVariantList options{option(QString(), QStringLiteral("— по кода на сметката —"))};
    for (const QString &code : std::as_const(codes))
        options << option(code, QStringLiteral("%1 %2").arg(code, list.value(code)));
    // A code that the service reports without `chosen` is not preselected. The combo then stays on
    // the empty option, and saving the form untouched does not turn that code into a choice.
    const QString chosen = account && account->chosen ? account->saftCode : QString();
    return describe(QStringLiteral("Сметка %1 във файла SAF-T").arg(arg),
                    QStringLiteral("„%1“ се подава като сметката от номенклатурата на НАП, която отговаря на "
                                   "съдържанието ѝ, не на кода")
                        .arg(name),
                    Save,
                    {field(QStringLiteral("saft"), QStringLiteral("Сметка от номенклатурата"), chosen,
                           FieldType::Combo, options)});
}

QVariantMap accountSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return done(env, service(env).mapAccount(arg, text(values, QStringLiteral("saft"))),
                QStringLiteral("Съответствието на сметката е записано."));
}

// `arg` is the unit itself, as it stands in the title, and also the key by which its code is
// looked up.
QVariantMap unitForm(const Env &env, const QString &arg)
{
    return describe(QStringLiteral("Мерна единица „%1“ във файла SAF-T").arg(arg),
                    QStringLiteral("код от номенклатурата на мерните единици на НАП, например H87 за брой, KGM за "
                                   "килограм, MTR за метър, LTR за литър, HUR за час"),
                    Save,
                    {withHint(field(QStringLiteral("code"), QStringLiteral("Код"), SaftService(env.db, QString()).unitOf(arg)),
                              QStringLiteral("H87"))});
}

// Passes the code on without a check of its own; the result of mapUnit decides what the user is
// told.
QVariantMap unitSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return done(env, service(env).mapUnit(arg, text(values, QStringLiteral("code"))),
                QStringLiteral("Кодът на мерната единица е записан."));
}

// `arg` carries the partner's number as text, and partySubmit reads it in the same way.
QVariantMap partyForm(const Env &env, const QString &arg)
{
    const std::optional<SaftRelatedParty> party = service(env).relatedParty(wholeNumber(arg));
    // Has to come before the fields, which read `party` directly. A partner that is gone gets a
    // notice in place of the form.
    if (!party)
        return closeOnly(QStringLiteral("Свързано лице"), QStringLiteral("контрагентът вече не съществува"));
    return describe(QStringLiteral("Свързано лице: %1").arg(party->name),
                    QStringLiteral("свързаността е по § 1, т. 3 от допълнителните разпоредби на ДОПК и се подава във "
                                   "файла SAF-T за всеки клиент и доставчик"),
                    Save,
                    {field(QStringLiteral("related"), QStringLiteral("Свързано лице"), party->related,
                           FieldType::Check),
                     hintField(QStringLiteral("from"), QStringLiteral("От дата"), dateText(party->from),
                               QStringLiteral("дд.мм.гггг"))});
}

QVariantMap partySubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QString from = text(values, QStringLiteral("from"));
    // An empty date is allowed and goes on to the service. Text that gives no date, such as "abc",
    // is refused here, or it would reach setRelatedParty as an invalid date without the user being
    // told.
    if (!from.isEmpty() && !date(from).isValid())
        return error(QStringLiteral("Датата е във вида дд.мм.гггг."));
    return done(env, service(env).setRelatedParty(wholeNumber(arg), flag(values, QStringLiteral("related")), date(from)),
                QStringLiteral("Записано."));
}

} // namespace

// Ties a name to a form and the submit that reads its keys, so the two must stay together in one
// entry. The four entries carry the same rights.
DomainForms saftForms()
{
    return {"saft", {
        {QStringLiteral("saftset"), settingsForm, settingsSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("saftacc"), accountForm, accountSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("saftunit"), unitForm, unitSubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("saftparty"), partyForm, partySubmit, {rights::AdminView}, rights::AdminSettings},
    }};
}

} // namespace tuvel::forms
