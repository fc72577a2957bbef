// The company form, sign-in, second factor, users, roles, the two policies, accessibility and columns.

#include "ui/forms/formkinds.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/ledgersets.h"
#include "core/plural.h"
#include "core/totp.h"
#include "services/companyadmin.h"
#include "services/companyregistry.h"
#include "services/policy.h"
#include "services/roles.h"
#include "services/users.h"
#include "services/viewprefs.h"
#include "views/keys.h"
#include "views/registry.h"

namespace tuvel::forms {

namespace {

// Each form here is a pair of functions: one describes the fields from the current data, the other
// turns the submitted values into a service call and answers with its result or an error text. The
// field names are the contract between the two, since the submitting half looks values up by the
// same strings, so a renamed field has to change on both sides. The key's argument picks the case
// within a pair, such as a new record or the id of an existing one. Input that can't be read is
// refused before the service is called. The table at the end binds the pairs to their keys and
// rights.
const QString Save = QStringLiteral("Запиши");

// ---- company ----

QVariantList companyFields(const CompanyInfo &info, bool isNew, int year)
{
    // The current values prefill the fields for an existing company; for a new one info holds
    // little more than the accounting basis. companySubmit hands the values to companyFrom and
    // reads vatFrom, year and firstUser by name itself.
    QVariantList fields{
        field(QStringLiteral("name"), QStringLiteral("Наименование"), info.name),
        field(QStringLiteral("eik"), QStringLiteral("ЕИК"), info.eik, FieldType::Text, {}, true),
        hintField(QStringLiteral("vat"), QStringLiteral("ИН по ДДС"), info.vatNumber, QStringLiteral("празно, ако не е регистрирана")),
        field(QStringLiteral("address"), QStringLiteral("Седалище и адрес"), info.address),
        field(QStringLiteral("representative"), QStringLiteral("Представляващ"), info.representative, FieldType::Text,
              {}, true),
        field(QStringLiteral("basis"), QStringLiteral("Счетоводна база"), info.accountingBasis, FieldType::Combo,
              titledOptions(accountingbasis::all(),
                            [](const QString &basis) {
                                // The stored value stays the bare basis code; the title is joined
                                // to it for display.
                                return basis + QStringLiteral(" · ") + accountingbasis::title(basis);
                            }),
              true),
        dateField(QStringLiteral("vatFrom"), QStringLiteral("Регистрация по ЗДДС от"), dateText(info.vatRegisteredOn)),
        field(QStringLiteral("iban"), QStringLiteral("IBAN"), info.iban, FieldType::Text, {}, true),
    };
    // These two fields exist for a new company alone, and companySubmit reads them in that branch
    // alone. For the open company the year argument is a dummy 0 that is not used.
    if (isNew)
        fields << field(QStringLiteral("year"), QStringLiteral("Финансова година"), QString::number(year), FieldType::Text,
                        {}, true)
               << hintField(QStringLiteral("firstUser"), QStringLiteral("Първи потребител (главен счетоводител)"), QString(),
                            QStringLiteral("име и фамилия"));
    return fields;
}

QVariantMap companyForm(const Env &env, const QString &arg)
{
    // A prefix test and not an equality, because the argument may carry an accounting basis behind
    // "new".
    if (!arg.startsWith(QLatin1String("new")))
        return describe(QStringLiteral("Данни за фирмата"), QStringLiteral("реквизити за документи и декларации"), Save,
                        companyFields(CompanyService(env.db).info(), false, 0));
    CompanyInfo info;
    // The second part of the argument preselects the basis in the combo; when there is none the
    // National one is offered, the same default that companySubmit starts from.
    info.accountingBasis = views::keys::split(arg).second;
    if (info.accountingBasis.isEmpty())
        info.accountingBasis = accountingbasis::National;
    // Nothing of the open company: the new one's representative and first user are entered for it.
    return describe(QStringLiteral("Нова фирма"),
                    QStringLiteral("сметкоплан по примерния национален, периодите на годината; вие ставате главен счетоводител"),
                    QStringLiteral("Създай"), companyFields(info, true, env.period.year()));
}

const QString BadVatDate = QStringLiteral("Датата на регистрация е във вид дд.мм.гггг.");

bool badVatDate(const QVariantMap &values)
{
    // An empty date is accepted, so the field stays optional. Only text that gives no valid date
    // is bad: "" yields false, "abc" yields true. Both branches of companySubmit ask this before
    // they store anything, so a mistyped date is reported and not taken for a missing one.
    return !text(values, QStringLiteral("vatFrom")).isEmpty() && !dateValue(values, QStringLiteral("vatFrom")).isValid();
}

// A new company is made before any user is signed in to it; the open one's data take the company's rights.
std::optional<bool> companyAllowed(const Env &, const QString &arg)
{
    // The result has three states: true settles the matter, while nullopt gives no verdict and is
    // not the same as false.
    if (arg.startsWith(QLatin1String("new")))
        return true;
    return std::nullopt;
}

// A new company asks no right of the open one; the open one's data ask the company's right.
QString companyRight(const Env &, const QString &arg)
{
    // The test for "new" has to stay the same here, in companyAllowed, companyForm and
    // companySubmit. If one of them judged an argument differently, the form shown, the right
    // asked and the operation run would belong to different cases.
    return arg.startsWith(QLatin1String("new")) ? QString() : QString(QLatin1String(rights::AdminCompany));
}

QVariantMap companySubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    if (!arg.startsWith(QLatin1String("new"))) {
        // The stored data are the base that the submitted values are applied to, in contrast to
        // the new company below, which starts from a blank one.
        const CompanyInfo info = companyFrom(values, CompanyService(env.db).info());
        if (badVatDate(values))
            return error(BadVatDate);
        return done(env, CompanyAdmin(env.db, env.user).update(info), QStringLiteral("Данните на фирмата са записани."));
    }
    // The base is blank but for the basis, so no data of the open company reach the new one.
    CompanyInfo blank;
    blank.accountingBasis = accountingbasis::National;
    const CompanyInfo info = companyFrom(values, blank);
    // An empty optional means that the text is no whole number, and that alone is refused here; a
    // number such as 0 is passed on to create. The check must come before *year is read below.
    const std::optional<int> year = int32Value(values, QStringLiteral("year"));
    if (!year)
        return error(QStringLiteral("Въведете финансова година, напр. %1.").arg(QDate::currentDate().year()));
    if (badVatDate(values))
        return error(BadVatDate);
    // simplified() trims the ends and folds inner runs of whitespace into one space: "  A   B "
    // becomes "A B". A name of spaces alone becomes empty and is refused by the next check.
    const QString firstUser = text(values, QStringLiteral("firstUser")).simplified();
    if (firstUser.isEmpty())
        return error(QStringLiteral("Въведете името на първия потребител: той става главен счетоводител на новата фирма."));
    QString path;
    // All the checks stand above this call, so a refused form leaves no half-made company behind.
    // create reports the place of the new company through path, which is used only once the error
    // is known to be empty.
    const OpResult r = CompanyRegistry(env.app->companiesFolder).create(info, *year, firstUser, &path);
    if (!r.error.isEmpty())
        return result(r, {});
    // The switch comes after a successful creation, so a failure leaves the user in the company
    // that was open. env was handed in before the switch; past this line only the local r and info
    // are used, and the answer is made with result, which takes no env.
    env.app->switchCompany(path);
    return result(r, QStringLiteral("Създадена е фирма %1.").arg(info.name));
}

QVariantMap submitterForm(const Env &env, const QString &)
{
    // Reading passes no user; submitterSubmit passes env.user, in whose name the change is made.
    // Most pairs below follow the same split.
    const NapSubmitter s = CompanyAdmin(env.db, {}).submitter();
    return describe(QStringLiteral("Лице, подаващо декларациите"),
                    QStringLiteral("данните се записват във VIES декларацията и във файловете за НАП"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("name"), QStringLiteral("Трите имена"), s.name),
                     field(QStringLiteral("id"), QStringLiteral("ЕГН, ЛНЧ или служебен номер"), s.personalId,
                           FieldType::Text, {}, true),
                     field(QStringLiteral("role"), QStringLiteral("Качество"), s.role, FieldType::Combo,
                           {option(QStringLiteral("R"), QStringLiteral("Представляващ")),
                            option(QStringLiteral("A"), QStringLiteral("Пълномощник"))},
                           true),
                     field(QStringLiteral("city"), QStringLiteral("Град"), s.city, FieldType::Text, {}, true),
                     field(QStringLiteral("postCode"), QStringLiteral("Пощенски код"), s.postCode, FieldType::Text,
                           {}, true),
                     field(QStringLiteral("address"), QStringLiteral("Адрес за кореспонденция (кв., ул., №)"),
                           s.address)});
}

QVariantMap submitterSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // The record is filled from nothing and not from the stored one, so a member of it that the
    // form doesn't carry would be saved with its default value. A new member therefore needs a
    // field in submitterForm and a line here. The role arrives as the option's value, "R" or "A",
    // not as its title.
    NapSubmitter s;
    s.name = text(values, QStringLiteral("name"));
    s.personalId = text(values, QStringLiteral("id"));
    s.city = text(values, QStringLiteral("city"));
    s.postCode = text(values, QStringLiteral("postCode"));
    s.address = text(values, QStringLiteral("address"));
    s.role = text(values, QStringLiteral("role"));
    return done(env, CompanyAdmin(env.db, env.user).setSubmitter(s), QStringLiteral("Данните на подаващия декларациите са записани."));
}

// ---- sign-in ----

QVariantMap loginForm(const Env &env, const QString &)
{
    QList<User> users = UserService(env.db, {}).users();
    // The order set here decides who is preselected, because the first active user in the list
    // becomes the default of the combo.
    recentSignInFirst(users);
    QVariantList options;
    // Becomes true when at least one active user has the second step on. The form is described
    // before anyone is chosen, so it can't depend on the chosen user: with three active users and
    // one of them using codes, the code field appears for all three.
    bool secondStep = false;
    for (const User &u : users) {
        // Skipping comes before the secondStep line on purpose: an inactive user is neither
        // offered nor able to bring up the code field.
        if (!u.active)
            continue;
        options << option(u.login, QStringLiteral("%1 · %2").arg(u.fullName, access::roleName(env.db, u.role)));
        secondStep = secondStep || u.totpEnabled;
    }
    // first() must not be called on an empty list, hence the test; without active users the
    // default is an empty login. The options are maps, and "value" holds the login that
    // loginSubmit gets back.
    const QString first = options.isEmpty() ? QString() : options.first().toMap().value(QStringLiteral("value")).toString();
    QVariantList fields{field(QStringLiteral("login"), QStringLiteral("Потребител"), first, FieldType::Combo, options),
                        field(QStringLiteral("password"), QStringLiteral("Парола"), QString(), FieldType::Password)};
    if (secondStep) {
        fields << withHint(field(QStringLiteral("code"), QStringLiteral("Код от приложението"), QString()),
                           QStringLiteral("6 цифри, ако сте включили втори етап"));
    }
    return describe(QStringLiteral("Вход в ") + env.app->companyName(), QStringLiteral("потребителите на фирмата влизат с парола"),
                    QStringLiteral("Вход"), fields, false);
}

QVariantMap loginSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // The form leaves this field out when no active user has the second step, so signIn has to
    // cope with a code that was not entered.
    const QString code = text(values, QStringLiteral("code"));
    // Passwords are read with rawText here and in userSubmit alike, while the other fields go
    // through text. Both places must keep the same reading, or a password could be stored in one
    // form and compared in another.
    const QString password = rawText(values, QStringLiteral("password"));
    const QString login = text(values, QStringLiteral("login"));
    // signIn answers with the text of the problem, and an empty text means success.
    const QString problem = env.app->signIn(login, password, code);
    if (!problem.isEmpty())
        return error(problem);
    return result(OpResult{}, {});
}

// ---- second sign-in step ----

std::optional<User> userById(const Env &env, qint64 id)
{
    // Searches the whole user list, active or not, and returns a copy; an id that nobody has gives
    // nullopt, which totpForm turns into an unavailable form.
    for (const User &u : UserService(env.db, {}).users()) {
        if (u.id == id)
            return u;
    }
    return std::nullopt;
}

// The key of a second factor is shown to its own user and to the one who manages users.
std::optional<bool> totpAllowed(const Env &env, const QString &arg)
{
    // toLongLong returns 0 for text such as "abc", so ok is tested first and that 0 is never taken
    // for a user id. Unlike companyAllowed, the verdict here is always definite.
    bool ok = false;
    const qint64 id = arg.toLongLong(&ok);
    return (ok && UserService(env.db, env.user).isActing(id)) || env.can(rights::AdminUsers);
}

QVariantMap totpForm(const Env &env, const QString &arg)
{
    // There are three ways out: the empty map when there is no such user or the key can't be
    // started, a form without fields when the step is on, and the key with a code field when it is
    // off.
    const std::optional<User> user = userById(env, wholeNumber(arg));
    if (!user || user->fullName.isEmpty())
        return {};
    const QString title = QStringLiteral("Код от приложение: %1").arg(user->fullName);
    // The empty field list is what marks this form as the one for switching off: totpSubmit
    // recognises it by the absence of "code". Adding a field with that name here would turn the
    // request into a confirmation.
    if (user->totpEnabled)
        return describe(title,
                        QStringLiteral("Вторият етап при вход е включен. Изключването му изтрива ключа; за нов ключ го включете отново."),
                        QStringLiteral("Изключи"), {});
    const UserService users(env.db, env.user);
    // A key that is already pending is shown again, and a new one is started only when there is
    // none. Opening the form twice therefore doesn't replace a key the user has just put into the
    // app, whose codes would otherwise stop matching. Describing this form can thus change stored
    // state, which is why the service gets env.user here.
    QString secret = users.pendingAppCodeSecret(user->id);
    if (secret.isEmpty() && !users.startAppCode(user->id, &secret).error.isEmpty())
        return {};
    return describe(title,
                    QStringLiteral("Добавете ключа в приложение за кодове (Google Authenticator, Microsoft Authenticator, FreeOTP), "
                                   "вид „по време“, 6 цифри. После въведете кода, който то показва."),
                    QStringLiteral("Включи"),
                    {readOnly(field(QStringLiteral("secret"), QStringLiteral("Ключ за приложението"), totp::grouped(secret))),
                     field(QStringLiteral("code"), QStringLiteral("Код от приложението"), QString(), FieldType::Text, {}, true)});
}

QVariantMap totpSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const qint64 id = wholeNumber(arg);
    const UserService users(env.db, env.user);
    // The form submitted decides, not the state now: another run may have switched the step meanwhile.
    if (!values.contains(QStringLiteral("code")))
        return done(env, users.disableAppCode(id), QStringLiteral("Кодът от приложение е изключен."));
    // An empty code still arrives here, because the test above asks whether the field was sent and
    // not whether it was filled. Leaving the field blank can't switch the step off. The current
    // time goes along because the codes depend on it.
    return done(env, users.confirmAppCode(id, text(values, QStringLiteral("code")), QDateTime::currentDateTime()),
                QStringLiteral("Кодът от приложение е включен. Ще се иска при всеки вход."));
}

// ---- users ----

QVariantMap userForm(const Env &env, const QString &arg)
{
    // The starting values for a new user. The id keeps its default, and the title below reads 0 as
    // a new user, in step with userSubmit, which sends 0 for "new".
    User user;
    user.role = QStringLiteral("accountant");
    user.active = true;
    if (arg != QLatin1String("new")) {
        // The id is compared as text, so the argument must be the plain decimal form: "7" finds
        // user 7, "07" doesn't.
        for (const User &u : UserService(env.db, {}).users()) {
            if (QString::number(u.id) == arg)
                user = u;
        }
    }
    QVariantList roles;
    for (const access::Role &r : access::roles(env.db))
        roles << option(r.code, r.note.isEmpty() ? r.name : r.name + QStringLiteral(" · ") + r.note);
    const UserService users(env.db, env.user);
    // The password fields start empty for existing users too, so no stored password is shown. The
    // hint takes its minimum length from the policy in force and follows a change made in
    // securityForm.
    QVariantList fields{
        field(QStringLiteral("fullName"), QStringLiteral("Име"), user.fullName),
        field(QStringLiteral("login"), QStringLiteral("Потребителско име"), user.login, FieldType::Text, {}, true),
        field(QStringLiteral("role"), QStringLiteral("Роля"), user.role, FieldType::Combo, roles, true),
        withHint(field(QStringLiteral("password"), QStringLiteral("Нова парола"), QString(), FieldType::Password, {}, true),
                 QStringLiteral("поне %1 знака, буква и цифра").arg(users.policy().minLength)),
        field(QStringLiteral("password2"), QStringLiteral("Повторете паролата"), QString(), FieldType::Password, {}, true),
    };
    // The first password shuts out whoever has none, the one who gives it too: that one's own comes with it.
    const bool ownNeeded = users.ownPasswordNeeded(user.id);
    // When the two extra fields are left out, userSubmit reads both as equally missing, so its
    // comparison of them passes and ownPassword carries nothing.
    if (ownNeeded) {
        fields << field(QStringLiteral("ownPassword"), QStringLiteral("Вашата парола (%1)").arg(env.user), QString(),
                        FieldType::Password, {}, true)
               << field(QStringLiteral("ownPassword2"), QStringLiteral("Повторете вашата парола"), QString(),
                        FieldType::Password, {}, true);
    }
    fields << field(QStringLiteral("active"), QStringLiteral("Активен"), user.active, FieldType::Check);
    // The rules of a password are told before one is typed.
    return describe(user.id == 0 ? QStringLiteral("Нов потребител") : QStringLiteral("Потребител ") + user.fullName,
                    (user.hasPassword ? QStringLiteral("оставете паролата празна, за да не се променя")
                     : ownNeeded      ? QStringLiteral("с парола входът става задължителен за всички: задайте и "
                                                       "своя, за да влизате и вие")
                                      : QStringLiteral("с парола входът става задължителен за всички"))
                        + QStringLiteral(" · паролата: ") + users.passwordRules(),
                    Save, fields);
}

QVariantMap userSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QString password = rawText(values, QStringLiteral("password"));
    // Both fields empty count as equal, so the form can be saved without touching the password.
    // The repeated password serves this comparison alone and goes no further.
    if (password != rawText(values, QStringLiteral("password2")))
        return error(QStringLiteral("Паролите не съвпадат."));
    UserInput in;
    // An id of 0 stands for a user still to be created; any other argument is the id of the one to
    // change.
    in.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    in.login = text(values, QStringLiteral("login"));
    in.fullName = text(values, QStringLiteral("fullName"));
    in.role = text(values, QStringLiteral("role"));
    in.active = flag(values, QStringLiteral("active"));
    in.password = password;
    in.ownPassword = rawText(values, QStringLiteral("ownPassword"));
    // A separate check with its own message, so that the user can tell which of the two pairs
    // differs. Nothing has been saved at this point.
    if (in.ownPassword != rawText(values, QStringLiteral("ownPassword2")))
        return error(QStringLiteral("Вашите пароли не съвпадат."));
    return done(env, UserService(env.db, env.user).save(in), QStringLiteral("Потребителят %1 е записан.").arg(in.fullName));
}

// ---- roles ----

QVariantMap roleForm(const Env &env, const QString &arg)
{
    if (arg.startsWith(QLatin1String("new"))) {
        // The argument may name the role to copy behind "new". Without one "auditor" is
        // preselected; the choice with no rights has an empty value, which is replaced here, so it
        // is never the preselected one and has to be picked by hand.
        QString copy = views::keys::split(arg).second;
        if (copy.isEmpty())
            copy = QStringLiteral("auditor");
        QVariantList options{option(QString(), QStringLiteral("— без права —"))};
        for (const access::Role &r : access::roles(env.db))
            options << option(r.code, r.name);
        return describe(QStringLiteral("Нова роля"),
                        QStringLiteral("започва с правата на избраната роля; после ги променяте едно по едно"),
                        QStringLiteral("Създай"),
                        {field(QStringLiteral("name"), QStringLiteral("Име на ролята"), QString()),
                         field(QStringLiteral("note"), QStringLiteral("Описание"), QString()),
                         field(QStringLiteral("copy"), QStringLiteral("Права като на"), copy, FieldType::Combo, options)});
    }
    // An existing role offers its name and note alone: "copy" has a meaning only at creation, and
    // roleSubmit doesn't read it when renaming.
    return describe(QStringLiteral("Роля"), QStringLiteral("име и описание"), Save,
                    {field(QStringLiteral("name"), QStringLiteral("Име на ролята"), access::roleName(env.db, arg)),
                     field(QStringLiteral("note"), QStringLiteral("Описание"), access::roleNote(env.db, arg))});
}

QVariantMap roleSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const RoleService roles(env.db, env.user);
    const QString note = text(values, QStringLiteral("note"));
    const QString name = text(values, QStringLiteral("name"));
    if (!arg.startsWith(QLatin1String("new")))
        return done(env, roles.rename(arg, name, note), QStringLiteral("Ролята е записана."));
    QString code;
    // create runs in a statement of its own because it fills code, and the call below reads code
    // in another argument. C++ doesn't fix the order in which arguments are evaluated, so with
    // create nested inside done the key could be built from a code that is still empty.
    const OpResult r = roles.create(name, note, text(values, QStringLiteral("copy")), &code);
    return done(env, r, QStringLiteral("Ролята е създадена. Задайте правата ѝ."), QStringLiteral("file.role:") + code);
}

// ---- accounting and sign-in policy ----

QVariantMap policyForm(const Env &env, const QString &)
{
    const AccountingPolicy policy = PolicyService(env.db, {}).policy();
    QVariantList fields{field(QStringLiteral("threshold"), QStringLiteral("Праг на същественост за дълготраен актив, EUR (0 = няма)"),
                              policy.assetThreshold.toString())};
    // One field for each category in the stored rates, so the length of the form follows the data.
    // The category goes into the field name behind "rate", e.g. "II" gives "rateII", and
    // policySubmit cuts it out again.
    for (auto it = policy.depreciationRates.cbegin(); it != policy.depreciationRates.cend(); ++it)
        fields << decimalField(QStringLiteral("rate") + it.key(), QStringLiteral("Счетоводна норма за категория %1, %").arg(it.key()),
                               it.value());
    return describe(QStringLiteral("Счетоводна политика"),
                    QStringLiteral("нормите се предлагат за нов актив, когато полето за норма е празно; сторнирането и "
                                   "одобрението се сменят от „Настройки“"),
                    Save, fields);
}

QVariantMap policySubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Money> threshold = moneyOrZero(values, QStringLiteral("threshold"));
    // Guards the *threshold below: text that can't be read as an amount ends here, and neither the
    // threshold nor the rates are saved.
    if (!threshold)
        return error(QStringLiteral("Прагът е сума в евро, например 500,00."));
    QMap<QString, QString> rates;
    // The categories are recovered from the names of the values: mid(4) drops the four letters of
    // "rate", so "rateII" becomes "II". Two things depend on this: the prefix must stay the same
    // as in policyForm, and no other field of the form may begin with it. The rates stay text
    // here, and save receives them as typed.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("rate")))
            rates.insert(it.key().mid(4), rawText(values, it.key()));
    }
    return done(env, PolicyService(env.db, env.user).save(*threshold, rates), QStringLiteral("Счетоводната политика е записана."));
}

QVariantMap securityForm(const Env &env, const QString &)
{
    const SecurityPolicy p = UserService(env.db, {}).policy();
    return describe(QStringLiteral("Политика за вход"),
                    QStringLiteral("важи за паролите, които се задават оттук нататък, и за всеки опит за вход"), Save,
                    {field(QStringLiteral("minLength"), QStringLiteral("Най-малко знаци в паролата"), QString::number(p.minLength)),
                     field(QStringLiteral("lockAfter"), QStringLiteral("Заключване след неуспешни опити"), QString::number(p.lockAfter),
                           FieldType::Text, {}, true),
                     field(QStringLiteral("lockMinutes"), QStringLiteral("Минути заключване"), QString::number(p.lockMinutes),
                           FieldType::Text, {}, true)});
}

QVariantMap securitySubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<int> minLength = int32Value(values, QStringLiteral("minLength"));
    const std::optional<int> lockAfter = int32Value(values, QStringLiteral("lockAfter"));
    const std::optional<int> lockMinutes = int32Value(values, QStringLiteral("lockMinutes"));
    // All three are read before the test, and none is dereferenced until it has passed, so a
    // single bad number keeps the whole policy unchanged. Whether a number lies in a sensible
    // range is not judged here; zero and negative values go on to setPolicy.
    if (!minLength || !lockAfter || !lockMinutes)
        return error(QStringLiteral("Въведете цели числа."));
    SecurityPolicy p;
    p.minLength = *minLength;
    p.lockAfter = *lockAfter;
    p.lockMinutes = *lockMinutes;
    return done(env, UserService(env.db, env.user).setPolicy(p), QStringLiteral("Политиката за вход е записана."));
}

// ---- accessibility ----

QVariantMap accessForm(const Env &env, const QString &)
{
    QVariantList sizes;
    // The values are bare numbers because the combo is preselected with QString::number(zoom): a
    // zoom of 115 matches "115", not "115 %". accessSubmit reads them back as whole numbers.
    for (const char *size : {"100", "115", "130", "150"})
        sizes << option(QLatin1String(size), QLatin1String(size) + QStringLiteral(" %"));
    return describe(QStringLiteral("Достъпност"),
                    QStringLiteral("важи за този компютър и потребител. Размерът на интерфейса се прилага при следващото "
                                   "стартиране на програмата. Всички бутони и полета имат имена за екранните четци."),
                    Save,
                    {field(QStringLiteral("contrast"), QStringLiteral("По-силен контраст на текста и линиите"), env.app->highContrast(),
                           FieldType::Check),
                     field(QStringLiteral("zoom"), QStringLiteral("Размер на интерфейса"), QString::number(env.app->zoom()),
                           FieldType::Combo, sizes)});
}

QVariantMap accessSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Taken before the call, since setAccessibility may change it. The answer compares it with the
    // zoom the application holds afterwards, not with the value asked for: going from 100 to 130
    // mentions the restart, while a change of contrast alone gives the short message.
    const int before = env.app->zoom();
    env.app->setAccessibility(flag(values, QStringLiteral("contrast")), int32Value(values, QStringLiteral("zoom")).value_or(0));
    // setAccessibility reports no outcome, so an empty OpResult stands for success.
    return done(env, OpResult{},
                env.app->zoom() != before ? QStringLiteral("Записано. Новият размер се прилага при следващото стартиране.")
                                          : QStringLiteral("Записано."));
}

// ---- columns ----

// The table of the view key as the view shows it, or nothing when the key names no view.
std::optional<views::Table> viewTable(const Env &env, const QString &viewKey)
{
    // The lookup gives an empty function for an unknown key, and calling that would throw
    // std::bad_function_call if it is a std::function; the test turns it into nullopt.
    const views::Builder builder = views::builderFor(viewKey);
    if (!builder)
        return std::nullopt;
    // The members are set by position, so the order must follow views::Context. The key's
    // argument, the period and today's date go in because the table is really built, just to learn
    // its title and columns.
    const views::Context ctx{env.db, env.user, QString(), env.period, QDate::currentDate(),
                             views::keys::split(viewKey).second, QDate(), QDate()};
    return builder(ctx);
}

QVariantMap columnsForm(const Env &env, const QString &arg)
{
    const std::optional<views::Table> table = viewTable(env, arg);
    if (!table)
        return closeOnly(QStringLiteral("Колони"), QStringLiteral("изгледът няма таблица"));
    // The whole view key is also the key of the preference. Hidden columns are remembered by title
    // and not by number: they stay hidden when columns move, a renamed column shows again, and
    // columns that share a title are hidden together.
    const QStringList hidden = ViewPrefs(env.db, env.user).hidden(arg);
    QVariantList fields;
    // Starts at 1 because the first column can't be hidden. The name carries the index in the
    // table and not the position in the form: with the titles "A", "" and "C" the single field is
    // "c2". columnsSubmit counts the same way.
    for (qsizetype i = 1; i < table->columns.size(); ++i) {
        const QString title = table->columns.at(i).title;
        if (!title.isEmpty())
            fields << field(QStringLiteral("c%1").arg(i), title, !hidden.contains(title), FieldType::Check, {}, true);
    }
    // Reached as well when the further columns have no titles, since those get no field.
    if (fields.isEmpty())
        return closeOnly(QStringLiteral("Колони"), QStringLiteral("таблицата има само една колона"));
    return describe(QStringLiteral("Колони на „%1“").arg(table->title),
                    QStringLiteral("махнете отметката, за да скриете колона. Изборът е за Вас и важи и за записа в Excel, CSV и "
                                   "PDF. Първата колона остава винаги."),
                    Save, fields);
}

QVariantMap columnsSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The table is built anew, and the numbers in the field names are matched against it, so the
    // loop below must use the same start and the same skipping of untitled columns as columnsForm.
    const std::optional<views::Table> table = viewTable(env, arg);
    if (!table)
        return error(QStringLiteral("Изгледът няма таблица."));
    QStringList hidden;
    for (qsizetype i = 1; i < table->columns.size(); ++i) {
        const QString title = table->columns.at(i).title;
        // A value that was not sent counts as ticked, so a column is hidden only on an explicit
        // false. With c1 true, c2 false and c3 missing, the title of column 2 alone goes into the
        // list.
        if (!title.isEmpty() && !flagOr(values, QStringLiteral("c%1").arg(i), true))
            hidden << title;
    }
    // The list replaces the earlier choice as a whole; an empty one means that all columns are
    // shown again.
    return done(env, ViewPrefs(env.db, env.user).setHidden(arg, hidden),
                hidden.isEmpty()
                    ? QStringLiteral("Показват се всички колони.")
                    : QStringLiteral("%1 %2.")
                          .arg(nounFor(hidden.size(), QStringLiteral("Скрита е"), QStringLiteral("Скрити са")),
                               countOf(hidden.size(), QStringLiteral("колона"), QStringLiteral("колони"))));
}

} // namespace

DomainForms accessForms()
{
    // An entry holds the key, the describing and the submitting function, then a list of rights, a
    // single right and the functions that decide by argument; trailing members left out get their
    // defaults. company and totp leave the single right empty because theirs depends on the
    // argument. login names no rights, since nobody is signed in yet; access and columns name none
    // either, as they change the user's own display.
    return {"security", {
        {QStringLiteral("company"), companyForm, companySubmit, {rights::AdminView}, {}, companyAllowed, companyRight},
        {QStringLiteral("login"), loginForm, loginSubmit},
        {QStringLiteral("napsubmitter"), submitterForm, submitterSubmit, {rights::AdminView}, rights::AdminCompany},
        {QStringLiteral("totp"), totpForm, totpSubmit, {}, {}, totpAllowed},
        {QStringLiteral("user"), userForm, userSubmit, {rights::AdminView}, rights::AdminUsers},
        {QStringLiteral("role"), roleForm, roleSubmit, {rights::AdminView}, rights::AdminUsers},
        {QStringLiteral("policy"), policyForm, policySubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("security"), securityForm, securitySubmit, {rights::AdminView}, rights::AdminSettings},
        {QStringLiteral("access"), accessForm, accessSubmit},
        {QStringLiteral("columns"), columnsForm, columnsSubmit},
    }};
}

} // namespace tuvel::forms
