/*
 * Drives the forms for companies, users, roles, sign-in, policies, accessibility and columns as a
 * dialog would: it asks for a description by key, submits values, then checks the answer against
 * the services or the database. A key is a kind, optionally followed by a colon and an argument,
 * as in "user:new". Apart from withoutCompany, each test builds its own FormCompany, which ties
 * together an app, a database and the forms. The order inside a test matters, since a submit can
 * switch the signed-in user or the open company, and the lines after it read the new one.
 */
#include "ui/forms/formfixture.h"

#include "core/access.h"
#include "core/totp.h"
#include "services/company.h"
#include "services/policy.h"
#include "services/users.h"
#include "services/viewprefs.h"

#include <QDir>
#include <QSettings>

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// A complete set of values that the new company form accepts, from which a test spoils one entry
// at a time to reach a given refusal. The VAT number, VAT date and IBAN are empty because the form
// does not insist on them. The first user's name has extra spaces around and inside it, so the
// stored name shows whether they were tidied.
QVariantMap companyValues()
{
    return {{QStringLiteral("name"), QStringLiteral("Нова Фирма ЕООД")},
            {QStringLiteral("eik"), QStringLiteral("131071587")},
            {QStringLiteral("vat"), QString()},
            {QStringLiteral("address"), QStringLiteral("София, ул. Шипка 1")},
            {QStringLiteral("representative"), QStringLiteral("Мария Иванова")},
            {QStringLiteral("basis"), QStringLiteral("МСС")},
            {QStringLiteral("vatFrom"), QString()},
            {QStringLiteral("iban"), QString()},
            {QStringLiteral("year"), QStringLiteral("2026")},
            {QStringLiteral("firstUser"), QStringLiteral(" Петя  Стоянова ")}};
}

// Looks for the login exactly as stored. It therefore also shows that spaces typed around a login
// were dropped on saving: " petya " is sent and "petya" is found.
qint64 userId(const Database &db, const QString &login)
{
    return db.scalar(QStringLiteral("SELECT id FROM users WHERE login = ?"), {login}).toLongLong();
}

} // namespace

// The slots keep no fields between them, so one can be run alone by its name. A _data slot must
// keep the name of its test, or the QFETCH calls there find no columns.
class TestFormsAccess : public QObject {
    Q_OBJECT

private slots:
    void withoutCompany();
    void dispatch_data();
    void dispatch();
    void editsCompany();
    void createsCompany();
    void usersAndSignIn();
    void renamedSelfKeepsRights();
    void roles();
    void secondFactor();
    void policies();
    void accessibility();
    void columns();
    void narrowRoleSeesOnlyItsForms_data();
    void narrowRoleSeesOnlyItsForms();
};

void TestFormsAccess::withoutCompany()
{
    AppController app;
    Forms forms;
    // A real kind and a made-up one get the same answer, an empty description and the same
    // refusal: the lack of a company is reported ahead of an unknown kind.
    for (const QString &key : {QStringLiteral("login"), QStringLiteral("company:new"), QStringLiteral("nonsense")}) {
        QVERIFY(forms.form(key).isEmpty());
        const QVariantMap r = forms.submit(key, {});
        QCOMPARE(r.value(QStringLiteral("ok")).toBool(), false);
        QCOMPARE(r.value(QStringLiteral("error")).toString(), QStringLiteral("Няма отворена фирма."));
    }
}

// The kind is the text before the first colon and must match exactly, capitals included. An empty
// key and one that starts with a colon have no kind, while "login:" and "login:x:y" both reach the
// sign-in, whatever follows the colon.
void TestFormsAccess::dispatch_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("known");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("colon first") << QStringLiteral(":login") << false;
    QTest::newRow("capital") << QStringLiteral("Login") << false;
    // Shares its beginning with real kinds such as assetdispose; the prefix alone must not be
    // enough to open a form.
    QTest::newRow("asset event") << QStringLiteral("assetfoo") << false;
    QTest::newRow("login") << QStringLiteral("login") << true;
    QTest::newRow("login with colon") << QStringLiteral("login:") << true;
    QTest::newRow("login with argument") << QStringLiteral("login:x:y") << true;
}

void TestFormsAccess::dispatch()
{
    QFETCH(QString, key);
    QFETCH(bool, known);
    FormCompany c;
    const QVariantMap form = c.forms.form(key);
    // A known form is recognised by its list of fields and not by a non-empty map, since a
    // description may also carry just a refusal.
    QCOMPARE(form.contains(QStringLiteral("fields")), known);
    // The known rows all lead to the sign-in form, which must not offer to be closed in place of
    // signing in.
    if (!known)
        c.refused(key, {}, QStringLiteral("Непозната форма."));
    else
        QCOMPARE(form.value(QStringLiteral("closable")).toBool(), false);
}

void TestFormsAccess::editsCompany()
{
    FormCompany c;
    QCOMPARE(c.field(QStringLiteral("company"), QStringLiteral("name")).value(QStringLiteral("value")).toString(),
             QStringLiteral("Тест ООД"));

    // One field is changed from what the form proposes, so the refusal can be laid to that field.
    // Slashes are not accepted between the parts of a date.
    c.refused(QStringLiteral("company"), c.filled(QStringLiteral("company"), {{QStringLiteral("vatFrom"), QStringLiteral("01/02/2024")}}),
              QStringLiteral("Датата на регистрация е във вид дд.мм.гггг."));
    // A name of nothing but spaces counts as missing.
    c.refused(QStringLiteral("company"), c.filled(QStringLiteral("company"), {{QStringLiteral("name"), QStringLiteral("  ")}}),
              QStringLiteral("Въведете наименование на фирмата."));

    // The date is typed as 1.2.2024, stored as 1 February 2024 and shown again as 01.02.2024:
    // single digits are accepted, but the form writes two.
    c.accepted(QStringLiteral("company"),
               c.filled(QStringLiteral("company"), {{QStringLiteral("vat"), QStringLiteral("BG175074752")},
                                                    {QStringLiteral("vatFrom"), QStringLiteral("1.2.2024")},
                                                    {QStringLiteral("address"), QStringLiteral(" Пловдив ")}}),
               QStringLiteral("Данните на фирмата са записани."));
    // Read through the service and not from the form, to show that the values reached the
    // database; the address has lost its outer spaces.
    const CompanyInfo info = CompanyService(c.db()).info();
    QCOMPARE(info.vatRegisteredOn, QDate(2024, 2, 1));
    QCOMPARE(info.address, QStringLiteral("Пловдив"));
    QCOMPARE(c.field(QStringLiteral("company"), QStringLiteral("vatFrom")).value(QStringLiteral("value")).toString(),
             QStringLiteral("01.02.2024"));
}

void TestFormsAccess::createsCompany()
{
    FormCompany c;
    // The part after "new:" chooses the accounting basis the form opens with. Without it the form
    // opens with НСС, as checked below.
    const QVariantMap form = c.forms.form(QStringLiteral("company:new:МСС"));
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Нова фирма"));
    QCOMPARE(c.field(QStringLiteral("company:new:МСС"), QStringLiteral("basis")).value(QStringLiteral("value")).toString(),
             QStringLiteral("МСС"));
    QCOMPARE(c.field(QStringLiteral("company:new"), QStringLiteral("basis")).value(QStringLiteral("value")).toString(),
             QStringLiteral("НСС"));
    // Each basis under its code and the title the statements' notes and the company's card give it.
    QCOMPARE(c.field(QStringLiteral("company:new"), QStringLiteral("basis")).value(QStringLiteral("options")).toList(),
             (QVariantList{QVariantMap{{"value", "НСС"}, {"text", "НСС · Национални счетоводни стандарти"}},
                           QVariantMap{{"value", "МСС"}, {"text", "МСС · Международни счетоводни стандарти"}}}));
    // The proposed year follows the period of the company that is open, not today's date.
    QCOMPARE(c.field(QStringLiteral("company:new"), QStringLiteral("year")).value(QStringLiteral("value")).toString(),
             QString::number(c.app.periodStart().year()));
    // The new company's people are entered for it: nothing comes from the open company's user.
    QVERIFY(!c.app.userName().isEmpty());
    QCOMPARE(c.field(QStringLiteral("company:new"), QStringLiteral("representative")).value(QStringLiteral("value")).toString(),
             QString());
    QCOMPARE(c.field(QStringLiteral("company:new"), QStringLiteral("firstUser")).value(QStringLiteral("value")).toString(),
             QString());
    // Skips the eight fields before the year. A field added ahead of these two shifts the offset
    // and fails this comparison, as does one added after them.
    QCOMPARE(c.fieldKeys(QStringLiteral("company:new")).mid(8),
             (QStringList{QStringLiteral("year"), QStringLiteral("firstUser")}));

    // The year and the VAT date are both wrong at first, and the refusal names the year, so the
    // year is checked before the date. Mending the year then brings out the refusal of the date,
    // and mending that one leaves the first user's blank name.
    QVariantMap values = companyValues();
    values[QStringLiteral("year")] = QString();
    values[QStringLiteral("vatFrom")] = QStringLiteral("bad");
    c.refused(QStringLiteral("company:new:МСС"), values,
              QStringLiteral("Въведете финансова година, напр. %1.").arg(QDate::currentDate().year()));
    values[QStringLiteral("year")] = QStringLiteral("2026");
    c.refused(QStringLiteral("company:new:МСС"), values, QStringLiteral("Датата на регистрация е във вид дд.мм.гггг."));
    values[QStringLiteral("vatFrom")] = QString();
    values[QStringLiteral("firstUser")] = QStringLiteral("  ");
    c.refused(QStringLiteral("company:new:МСС"), values,
              QStringLiteral("Въведете името на първия потребител: той става главен счетоводител на новата фирма."));
    // The one file is the company already open: none of the refused submits may leave a company
    // file behind.
    QCOMPARE(QDir(c.dir.path()).entryList({QStringLiteral("*.orx")}).size(), 1);

    // A successful submit also opens the new company, so from here on the app and the database
    // calls below speak of that company and no longer of the first.
    const QVariantMap r = c.submit(QStringLiteral("company:new:МСС"), companyValues());
    QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Създадена е фирма Нова Фирма ЕООД."));
    QCOMPARE(QDir(c.dir.path()).entryList({QStringLiteral("*.orx")}).size(), 2);
    QCOMPARE(c.app.companyName(), QStringLiteral("Нова Фирма ЕООД"));
    QCOMPARE(CompanyService(c.db()).info().accountingBasis, QStringLiteral("МСС"));
    QCOMPARE(CompanyService(c.db()).info().representative, QStringLiteral("Мария Иванова"));
    // The query joins all users into one text, so equality also proves that there is a single
    // user, who is the chief accountant. The name " Петя  Стоянова " was stored with its outer
    // spaces gone and the inner two made one.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT group_concat(full_name || ':' || role) FROM users")).toString(),
             QStringLiteral("Петя Стоянова:chief_accountant"));
    QCOMPARE(c.app.userName(), QStringLiteral("Петя Стоянова"));

    // The same EIK again is the registry's refusal; no company is switched.
    const QVariantMap again = c.submit(QStringLiteral("company:new"), companyValues());
    QCOMPARE(again.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY(!again.value(QStringLiteral("error")).toString().isEmpty());
    // The count stays at two, so the refused second company has left no file.
    QCOMPARE(QDir(c.dir.path()).entryList({QStringLiteral("*.orx")}).size(), 2);
}

// Follows one user from refused entries through saving and a change of role to a sign-in. The same
// map of values is mended step by step, so each refusal is met with the earlier faults removed;
// moving a step changes which refusal comes first.
void TestFormsAccess::usersAndSignIn()
{
    FormCompany c;
    QCOMPARE(c.forms.form(QStringLiteral("user:new")).value(QStringLiteral("title")).toString(), QStringLiteral("Нов потребител"));
    // The two passwords differ just by the space at the end of the first. Refusing them shows that
    // passwords are not trimmed before they are compared.
    QVariantMap values = c.filled(QStringLiteral("user:new"), {{QStringLiteral("fullName"), QStringLiteral("Петя Стоянова")},
                                                               {QStringLiteral("login"), QStringLiteral(" petya ")},
                                                               {QStringLiteral("password"), QStringLiteral("Дълга парола 1 ")},
                                                               {QStringLiteral("password2"), QStringLiteral("Дълга парола 1")}});
    c.refused(QStringLiteral("user:new"), values, QStringLiteral("Паролите не съвпадат."));
    values[QStringLiteral("login")] = QStringLiteral("Петя");
    values[QStringLiteral("password2")] = values.value(QStringLiteral("password"));
    // The reason is not compared here, just that the submit fails; the count after it shows that
    // no user was written.
    const QVariantMap bad = c.submit(QStringLiteral("user:new"), values);
    QCOMPARE(bad.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE full_name = 'Петя Стоянова'")).toInt(), 0);

    values[QStringLiteral("login")] = QStringLiteral(" petya ");
    // The first password would shut out the representative who gives it: their own comes in the same form.
    // The rules of the password show with its field, before anything is typed (the least length by default 10).
    QCOMPARE(c.forms.form(QStringLiteral("user:new")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("с парола входът става задължителен за всички: задайте и своя, за да влизате и вие · "
                            "паролата: поне 10 знака, с поне една буква и една цифра, без името за вход и името на "
                            "потребителя"));
    QCOMPARE(c.field(QStringLiteral("user:new"), QStringLiteral("password")).value(QStringLiteral("placeholder")).toString(),
             QStringLiteral("поне 10 знака, буква и цифра"));
    // The form now takes the passwords of two people, so the label names the one who is entering
    // the user.
    QCOMPARE(c.field(QStringLiteral("user:new"), QStringLiteral("ownPassword")).value(QStringLiteral("label")).toString(),
             QStringLiteral("Вашата парола (Иван Петров)"));
    c.refused(QStringLiteral("user:new"), values,
              QStringLiteral("С първата парола входът става задължителен за всички, а вие нямате парола: задайте и "
                             "своя, за да влизате след това."));
    // The acting user's own pair is compared separately from the new user's and has a message of
    // its own.
    values[QStringLiteral("ownPassword")] = QStringLiteral("Моя парола 9");
    values[QStringLiteral("ownPassword2")] = QStringLiteral("Моя парола 8");
    c.refused(QStringLiteral("user:new"), values, QStringLiteral("Вашите пароли не съвпадат."));
    values[QStringLiteral("ownPassword2")] = values.value(QStringLiteral("ownPassword"));
    c.accepted(QStringLiteral("user:new"), values, QStringLiteral("Потребителят Петя Стоянова е записан."));
    // The acting user has a password by now, so the next new user can be entered without giving it
    // again.
    QVERIFY(!c.fieldKeys(QStringLiteral("user:new")).contains(QStringLiteral("ownPassword")));
    const qint64 id = userId(c.db(), QStringLiteral("petya"));
    QVERIFY(id > 0);
    const QString userKey = QStringLiteral("user:%1").arg(id);
    QCOMPARE(c.forms.form(userKey).value(QStringLiteral("title")).toString(), QStringLiteral("Потребител Петя Стоянова"));
    // The argument must be the id as a plain number. With a leading zero, as in "user:07" for 7,
    // it is not taken for that user and the form of a new user opens.
    QCOMPARE(c.forms.form(QStringLiteral("user:0%1").arg(id)).value(QStringLiteral("title")).toString(),
             QStringLiteral("Нов потребител"));

    // Both password fields empty keep the password.
    const QString hash = c.db().scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {id}).toString();
    c.accepted(userKey, c.filled(userKey, {{QStringLiteral("role"), QStringLiteral("auditor")}}),
               QStringLiteral("Потребителят Петя Стоянова е записан."));
    // An unchanged hash would also be found if nothing had been saved; the new role checked next
    // shows that the row was written.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {id}).toString(), hash);
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT role FROM users WHERE id = ?"), {id}).toString(), QStringLiteral("auditor"));

    // The sign-in form offers the active users; the password keeps its spaces, the login is trimmed.
    const QVariantMap login = c.forms.form(QStringLiteral("login"));
    QCOMPARE(login.value(QStringLiteral("title")).toString(), QStringLiteral("Вход в Тест ООД"));
    // Nobody has a second factor yet, so the sign-in does not ask for a code.
    QVERIFY(!c.fieldKeys(QStringLiteral("login")).contains(QStringLiteral("code")));
    // Sent without the final space the password was set with, so it must fail although the login
    // is right.
    const QVariantMap wrong = c.submit(QStringLiteral("login"), {{QStringLiteral("login"), QStringLiteral(" petya ")},
                                                                  {QStringLiteral("password"), QStringLiteral("Дълга парола 1")}});
    QCOMPARE(wrong.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY(!wrong.value(QStringLiteral("error")).toString().isEmpty());
    // The number of toasts before the sign-in. A sign-in that succeeds is silent: its message
    // stays empty and the count does not grow.
    const qsizetype shown = c.toasts.size();
    const QVariantMap ok = c.submit(QStringLiteral("login"), {{QStringLiteral("login"), QStringLiteral(" petya ")},
                                                               {QStringLiteral("password"), QStringLiteral("Дълга парола 1 ")}});
    QCOMPARE(ok.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(ok.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(ok.value(QStringLiteral("message")).toString(), QString());
    QCOMPARE(c.toasts.size(), shown);
    QCOMPARE(c.app.userName(), QStringLiteral("Петя Стоянова"));
}

// The acting user who renames himself (or changes his login) stays the same user to the session: his rights, his
// own second-factor form and the name the window shows follow the saved row.
void TestFormsAccess::renamedSelfKeepsRights()
{
    FormCompany c;
    // The id is what stays the same through the change of name and login, so the form keys below
    // are built from it.
    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM users WHERE full_name = 'Иван Петров'")).toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(c.app.userName(), QStringLiteral("Иван Петров"));
    // Taken before the change, to be compared as a whole afterwards. The check that follows makes
    // sure the list holds the right to administer users, so that two empty lists cannot pass as
    // equal.
    const QStringList before = c.app.rights();
    QVERIFY(before.contains(QLatin1String(rights::AdminUsers)));
    const QString key = QStringLiteral("user:%1").arg(id);
    // A spy records the signals sent after it is made, so it has to stand before the save.
    QSignalSpy session(&c.app, &AppController::sessionChanged);
    c.accepted(key, c.filled(key, {{QStringLiteral("fullName"), QStringLiteral("Иван Петров-Иванов")},
                                   {QStringLiteral("login"), QStringLiteral("ivan.pi")}}),
               QStringLiteral("Потребителят Иван Петров-Иванов е записан."));
    QCOMPARE(c.app.userName(), QStringLiteral("Иван Петров-Иванов"));
    QCOMPARE(c.app.userLogin(), QStringLiteral("ivan.pi"));
    QVERIFY(!session.isEmpty());
    QCOMPARE(c.app.rights(), before);
    QVERIFY(c.app.canAdmin());
    QCOMPARE(c.forms.form(QStringLiteral("totp:%1").arg(id)).value(QStringLiteral("title")).toString(),
             QStringLiteral("Код от приложение: Иван Петров-Иванов"));
    // A service asked in the new name acts, and the audit names him so.
    c.accepted(key, c.filled(key), QStringLiteral("Потребителят Иван Петров-Иванов е записан."));
    // Takes the newest entry about a user, since older ones may still carry the former name.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT user_name FROM audit_log WHERE entity = 'user' ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Иван Петров-Иванов"));
}

void TestFormsAccess::roles()
{
    FormCompany c;
    // Without an argument the form proposes to copy the rights of the auditor. An argument after
    // "new:" replaces that proposal and comes back as written.
    QCOMPARE(c.field(QStringLiteral("role:new"), QStringLiteral("copy")).value(QStringLiteral("value")).toString(),
             QStringLiteral("auditor"));
    QCOMPARE(c.field(QStringLiteral("role:new:nobody"), QStringLiteral("copy")).value(QStringLiteral("value")).toString(),
             QStringLiteral("nobody"));
    const QVariantMap values{{QStringLiteral("name"), QStringLiteral("Касиер")},
                             {QStringLiteral("note"), QStringLiteral("каса и банка")},
                             {QStringLiteral("copy"), QStringLiteral("auditor")}};
    const QVariantMap r = c.accepted(QStringLiteral("role:new"), values, QStringLiteral("Ролята е създадена. Задайте правата ѝ."));
    // The code of the role is not among the values sent, so it is read from the view the answer
    // leads to: everything after the first colon of "file.role:" and the code. The later keys are
    // built from it.
    const QString code = r.value(QStringLiteral("go")).toString().section(QLatin1Char(':'), 1);
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("file.role:") + code);
    QCOMPARE(access::roleName(c.db(), code), QStringLiteral("Касиер"));

    // A second role of the same name is refused, and the answer names no view to go to, since no
    // role was made.
    const QVariantMap twice = c.submit(QStringLiteral("role:new"), values);
    QCOMPARE(twice.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY(!twice.contains(QStringLiteral("go")));

    // Changes the name alone and sends the rest as the form shows it, so the note must still be
    // there afterwards.
    c.accepted(QStringLiteral("role:") + code, c.filled(QStringLiteral("role:") + code, {{QStringLiteral("name"), QStringLiteral("Касиер 2")}}),
               QStringLiteral("Ролята е записана."));
    QCOMPARE(access::roleName(c.db(), code), QStringLiteral("Касиер 2"));
    QCOMPARE(access::roleNote(c.db(), code), QStringLiteral("каса и банка"));
}

void TestFormsAccess::secondFactor()
{
    FormCompany c;
    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM users WHERE active = 1 LIMIT 1")).toLongLong();
    const QString key = QStringLiteral("totp:%1").arg(id);
    // An id that belongs to no user gives an empty description, not a form for someone else.
    QVERIFY(c.forms.form(QStringLiteral("totp:999")).isEmpty());
    const QString secret = c.field(key, QStringLiteral("secret")).value(QStringLiteral("value")).toString();
    // The secret is shown in groups: 32 characters and 7 separators, 39 in all, which fits eight
    // groups of four.
    QCOMPARE(secret.size(), 32 + 7);
    // Opening the form again must show the same secret, or a key already entered in the user's app
    // would no longer give the right codes.
    QCOMPARE(c.field(key, QStringLiteral("secret")).value(QStringLiteral("value")).toString(), secret);
    QVERIFY(c.field(key, QStringLiteral("secret")).value(QStringLiteral("readOnly")).toBool());

    const QVariantMap wrong = c.submit(key, {{QStringLiteral("code"), QStringLiteral("000000")}});
    // 000000 can by chance be the current code, so the refusal is checked only when it is not.
    if (totp::code(secret, QDateTime::currentSecsSinceEpoch()) != QLatin1String("000000")) {
        QCOMPARE(wrong.value(QStringLiteral("ok")).toBool(), false);
    }
    // Switched on meanwhile by another run, the form's „Включи“ is refused and leaves it on.
    c.db().exec(QStringLiteral("UPDATE users SET totp_enabled = 1 WHERE id = ?"), {id});
    c.refused(key, {{QStringLiteral("secret"), secret}, {QStringLiteral("code"), QStringLiteral("123456")}},
              QStringLiteral("Няма подготвен ключ. Отворете формата отново."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT totp_enabled FROM users WHERE id = ?"), {id}).toInt(), 1);
    // The refusal above must not use up the prepared key: once the switch is back at 0, a code
    // made from the same secret is accepted without opening the form again.
    c.db().exec(QStringLiteral("UPDATE users SET totp_enabled = 0 WHERE id = ?"), {id});
    // Computed just before the submit because a code holds for a short time step. It is sent with
    // a space on each side, which the form must drop.
    const QString code = totp::code(secret, QDateTime::currentSecsSinceEpoch());
    c.accepted(key, {{QStringLiteral("code"), QStringLiteral(" %1 ").arg(code)}},
               QStringLiteral("Кодът от приложение е включен. Ще се иска при всеки вход."));
    QVERIFY(c.fieldKeys(QStringLiteral("login")).contains(QStringLiteral("code")));
    // With the second factor on, the same key opens the opposite form, whose button switches it
    // off, and the submit needs no values.
    QCOMPARE(c.forms.form(key).value(QStringLiteral("ok")).toString(), QStringLiteral("Изключи"));
    c.accepted(key, {}, QStringLiteral("Кодът от приложение е изключен."));
    QVERIFY(!c.fieldKeys(QStringLiteral("login")).contains(QStringLiteral("code")));
}

void TestFormsAccess::policies()
{
    FormCompany c;
    // Amounts and rates are shown with a decimal comma and two decimals, the notation in which the
    // user is expected to type them.
    QCOMPARE(c.field(QStringLiteral("policy"), QStringLiteral("threshold")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0,00"));
    QCOMPARE(c.field(QStringLiteral("policy"), QStringLiteral("rateVI")).value(QStringLiteral("value")).toString(),
             QStringLiteral("33,33"));

    c.refused(QStringLiteral("policy"), c.filled(QStringLiteral("policy"), {{QStringLiteral("threshold"), QStringLiteral("петстотин")}}),
              QStringLiteral("Прагът е сума в евро, например 500,00."));
    // The number itself is readable but lies outside 0 to 100, so the message names the range and
    // the category.
    c.refused(QStringLiteral("policy"), c.filled(QStringLiteral("policy"), {{QStringLiteral("rateII"), QStringLiteral("120")}}),
              QStringLiteral("Нормата за категория II е между 0 и 100 %."));
    c.accepted(QStringLiteral("policy"),
               c.filled(QStringLiteral("policy"), {{QStringLiteral("threshold"), QStringLiteral("1 500,00")},
                                                   {QStringLiteral("rateIV"), QStringLiteral("40")}}),
               QStringLiteral("Счетоводната политика е записана."));
    const AccountingPolicy p = PolicyService(c.db(), {}).policy();
    // "1 500,00" with its grouping space is 1500 euro, held as 150000 cents.
    QCOMPARE(p.assetThreshold.cents, 150000);
    QCOMPARE(p.depreciationRates.value(QStringLiteral("IV")).toString(), QStringLiteral("40"));

    QCOMPARE(c.field(QStringLiteral("security"), QStringLiteral("minLength")).value(QStringLiteral("value")).toString(),
             QStringLiteral("10"));
    // An empty number is refused and not read as zero.
    c.refused(QStringLiteral("security"), c.filled(QStringLiteral("security"), {{QStringLiteral("minLength"), QString()}}),
              QStringLiteral("Въведете цели числа."));
    // 99999999999 is larger than 2147483647, the top of a 32-bit int, and must be refused instead
    // of wrapping round to some other number of minutes.
    c.refused(QStringLiteral("security"),
              c.filled(QStringLiteral("security"), {{QStringLiteral("lockMinutes"), QStringLiteral("99999999999")}}),
              QStringLiteral("Въведете цели числа."));
    // A proper whole number, yet too short for a password, so the policy's own lower limit refuses
    // it and not the reading of the number.
    const QVariantMap low = c.submit(QStringLiteral("security"), c.filled(QStringLiteral("security"), {{QStringLiteral("minLength"), QStringLiteral("7")}}));
    QCOMPARE(low.value(QStringLiteral("ok")).toBool(), false);
    c.accepted(QStringLiteral("security"),
               c.filled(QStringLiteral("security"), {{QStringLiteral("minLength"), QStringLiteral("12")},
                                                     {QStringLiteral("lockAfter"), QStringLiteral("3")}}),
               QStringLiteral("Политиката за вход е записана."));
    // Asks a new service object, so the values come from what was saved and not from the form.
    QCOMPARE(UserService(c.db(), {}).policy().minLength, 12);
    QCOMPARE(UserService(c.db(), {}).policy().lockAfter, 3);
}

void TestFormsAccess::accessibility()
{
    FormCompany c;
    // Sets the starting point itself, so the checks below do not depend on what was chosen before
    // the test.
    c.app.setAccessibility(false, 100);
    QCOMPARE(c.field(QStringLiteral("access"), QStringLiteral("zoom")).value(QStringLiteral("value")).toString(),
             QStringLiteral("100"));
    // The contrast takes effect at once. The zoom stays at 100, so the answer says nothing about a
    // restart; the next submit changes it to 130 and does.
    c.accepted(QStringLiteral("access"), {{QStringLiteral("contrast"), true}, {QStringLiteral("zoom"), QStringLiteral("100")}},
               QStringLiteral("Записано."));
    QVERIFY(c.app.highContrast());
    c.accepted(QStringLiteral("access"), {{QStringLiteral("contrast"), true}, {QStringLiteral("zoom"), QStringLiteral("130")}},
               QStringLiteral("Записано. Новият размер се прилага при следващото стартиране."));
    QCOMPARE(c.app.zoom(), 130);
    QCOMPARE(c.field(QStringLiteral("access"), QStringLiteral("zoom")).value(QStringLiteral("value")).toString(),
             QStringLiteral("130"));
    // An unsupported size falls back to 100, which is a change from 130 but not from 100.
    c.accepted(QStringLiteral("access"), {{QStringLiteral("contrast"), false}, {QStringLiteral("zoom"), QStringLiteral("120")}},
               QStringLiteral("Записано. Новият размер се прилага при следващото стартиране."));
    QCOMPARE(c.app.zoom(), 100);
    c.accepted(QStringLiteral("access"), {{QStringLiteral("contrast"), false}, {QStringLiteral("zoom"), QStringLiteral("120")}},
               QStringLiteral("Записано."));
}

void TestFormsAccess::columns()
{
    FormCompany c;
    // A view that does not exist still gets a description, whose subtitle says why there is
    // nothing to choose, but submitting it is refused.
    QCOMPARE(c.forms.form(QStringLiteral("columns:nope.x")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("изгледът няма таблица"));
    c.refused(QStringLiteral("columns:nope.x"), {}, QStringLiteral("Изгледът няма таблица."));
    QCOMPARE(c.forms.form(QStringLiteral("columns:help.k")).value(QStringLiteral("fields")).toList().size(), 1);
    // The licences table has an untitled last column: it gets no switch.
    QCOMPARE(c.fieldKeys(QStringLiteral("columns:help.l")), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));

    // The keys are the columns' positions counted from 0. The first and last have no switch, so c0
    // and c3 are ignored and of the three sent only c2 hides a column. c1 is not sent and stays
    // visible.
    const QVariantMap r = c.accepted(QStringLiteral("columns:help.l"),
                                     {{QStringLiteral("c0"), false}, {QStringLiteral("c2"), false}, {QStringLiteral("c3"), false}},
                                     QStringLiteral("Скрита е 1 колона."));
    // Hidden columns are kept by title and not by position, for this user and this view.
    const QStringList hidden = ViewPrefs(c.db(), c.app.userName()).hidden(QStringLiteral("help.l"));
    QCOMPARE(hidden, QStringList{QStringLiteral("Употреба")});
    // Whatever follows a second colon is ignored: the key still means the same view.
    QCOMPARE(c.field(QStringLiteral("columns:help.l:x"), QStringLiteral("c2")).value(QStringLiteral("value")).toBool(), false);
    QCOMPARE(c.field(QStringLiteral("columns:help.l"), QStringLiteral("c1")).value(QStringLiteral("value")).toBool(), true);
    c.accepted(QStringLiteral("columns:help.l"), c.filled(QStringLiteral("columns:help.l"), {{QStringLiteral("c2"), true}}),
               QStringLiteral("Показват се всички колони."));
    QVERIFY(ViewPrefs(c.db(), c.app.userName()).hidden(QStringLiteral("help.l")).isEmpty());
}

// In a key %1 stands for the id of the company's chief and %2 for the new user's own. The ids
// exist only once the company and the user do, so the test fills them in.
void TestFormsAccess::narrowRoleSeesOnlyItsForms_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("described");
    QTest::newRow("another user") << QStringLiteral("user:%1") << false;
    QTest::newRow("another user's second factor") << QStringLiteral("totp:%1") << false;
    // Opens because it is the user's own: the same kind with the chief's id is refused in the row
    // above.
    QTest::newRow("own second factor") << QStringLiteral("totp:%2") << true;
    QTest::newRow("company") << QStringLiteral("company") << false;
    QTest::newRow("password policy") << QStringLiteral("policy") << false;
    QTest::newRow("role") << QStringLiteral("role:chief_accountant") << false;
    QTest::newRow("account") << QStringLiteral("account:501") << false;
    QTest::newRow("sign-in") << QStringLiteral("login") << true;
    QTest::newRow("new company") << QStringLiteral("company:new") << true;
    // The role holds no right beyond viewing and entering sales, and that is enough to enter a new
    // partner.
    QTest::newRow("partner of a sale") << QStringLiteral("partner:new") << true;
}

// A user whose role holds only the sales rights reads no form of a view that role cannot open.
void TestFormsAccess::narrowRoleSeesOnlyItsForms()
{
    QFETCH(QString, key);
    QFETCH(bool, described);
    FormCompany c;
    // Read before the new user is added and by the lowest id, so it is the person acting now.
    const qint64 chief = c.db().scalar(QStringLiteral("SELECT id FROM users WHERE active = 1 ORDER BY id LIMIT 1")).toLongLong();
    // The role and its two rights are written straight to the tables, ahead of the user who is
    // given that role below.
    c.db().exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('sales_only', 'Продажби')"));
    c.db().exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales_only', 'sales.view'), "
                               "('sales_only', 'sales.enter')"));
    // This is the first password in the company, so the form also demands one for the acting user;
    // without the last two entries the user would not be saved.
    const QVariantMap user{{QStringLiteral("fullName"), QStringLiteral("Петя Стоянова")},
                           {QStringLiteral("login"), QStringLiteral("petya")},
                           {QStringLiteral("role"), QStringLiteral("sales_only")},
                           {QStringLiteral("password"), QStringLiteral("Дълга парола 1")},
                           {QStringLiteral("password2"), QStringLiteral("Дълга парола 1")},
                           {QStringLiteral("ownPassword"), QStringLiteral("Моя парола 9")},
                           {QStringLiteral("ownPassword2"), QStringLiteral("Моя парола 9")}};
    c.accepted(QStringLiteral("user:new"), c.filled(QStringLiteral("user:new"), user),
               QStringLiteral("Потребителят Петя Стоянова е записан."));
    const qint64 own = userId(c.db(), QStringLiteral("petya"));
    // Uses replace and not arg because most of the keys hold no placeholder, and arg warns when it
    // finds none. The copy leaves the fetched key as it was.
    const QString resolved = QString(key).replace(QLatin1String("%1"), QString::number(chief))
                                 .replace(QLatin1String("%2"), QString::number(own));
    // Up to here the chief is acting. Without this sign-in the forms would be described with the
    // chief's rights, and the rows that expect a refusal would fail.
    const QVariantMap signIn = c.submit(QStringLiteral("login"), {{QStringLiteral("login"), QStringLiteral("petya")},
                                                                  {QStringLiteral("password"), QStringLiteral("Дълга парола 1")}});
    QCOMPARE(signIn.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(c.app.userName(), QStringLiteral("Петя Стоянова"));
    // A form the role may not open gives an empty map, so nothing of the other view's data reaches
    // the user.
    QCOMPARE(c.forms.form(resolved).isEmpty(), !described);
}

// Runs under an application with GUI support, so on a machine without a display it needs a
// platform such as offscreen to start.
QTEST_MAIN(TestFormsAccess)
#include "tst_forms_access.moc"
