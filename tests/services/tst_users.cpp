/*
 * Exercises UserService, the sign-in policy and the making of a new company's first user against a
 * temporary company database, comparing refusal messages, stored columns and audit entries. A test
 * that needs a database builds its own Company, so no state passes from one test to the next. A
 * service made there acts under the chief's full name unless the test gives another actor. Most
 * tests save that chief first, because the first user saved must be an active chief accountant,
 * and then go on with further saves, sign-ins or direct SQL. Data-driven tests take their rows
 * from the function of the same name ending in _data, where an empty message means that the input
 * is accepted.
 */
#include "core/access.h"
#include "services/company.h"
#include "services/companyregistry.h"
#include "services/users.h"
#include "testsupport.h"

using namespace tuvel;

namespace {

// The defaults describe a new, active chief accountant without a password. An id of 0 adds a user,
// the id of a row changes that row. An empty password on a change keeps the stored one, as
// passwordsForEverybody checks by the hash. The actor's own password is not a parameter: the tests
// that need it set ownPassword on the result.
UserInput input(const QString &login, const QString &name, const QString &role = QStringLiteral("chief_accountant"),
                bool active = true, const QString &password = {}, qint64 id = 0)
{
    UserInput in;
    in.id = id;
    in.login = login;
    in.fullName = name;
    in.role = role;
    in.active = active;
    in.password = password;
    return in;
}

// A temporary company with shortcuts for reading back what a save left. It starts without users,
// so a test calls chief() or makes the first save itself.
struct Company : test::TempCompany {
    // The default actor is the name chief() saves. Before that save the name belongs to nobody,
    // and the first user is accepted all the same. Each call makes a new service, so what a test
    // reads back does not come from the object that wrote it.
    UserService service(const QString &actor = QStringLiteral("Мария Петрова")) const { return UserService(*db, actor); }
    // The column's name is put into the SQL text, since a bound parameter can stand only for a
    // value; pass literals here. The id is bound.
    QVariant column(const QString &column, qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(column), {id});
    }
    // Takes the newest entry by id, not by time, so entries of the same second keep their order.
    // Refusals for a missing right are logged too, so call it straight after the step it is to
    // describe.
    QString lastAction() const
    {
        return db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    }
    // The first user, an active chief accountant without a password.
    qint64 chief() const
    {
        const OpResult r = service().save(input(QStringLiteral("maria"), QStringLiteral("Мария Петрова")));
        // QVERIFY leaves its function by a plain return, which does not fit one that returns an
        // id; a failed setup ends the run with its message instead.
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
};

} // namespace

class TestUsers : public QObject {
    Q_OBJECT

private slots:
    // The rule is about the state a save would leave, not the one it finds: in an empty table a
    // first user who is an accountant, or an inactive chief, would leave no active chief, so both
    // are refused.
    void firstUserIsActiveChief()
    {
        Company c;
        QCOMPARE(c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant"))).error,
                 QStringLiteral("Трябва да остане поне един активен главен счетоводител."));
        QCOMPARE(c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("chief_accountant"), false)).error,
                 QStringLiteral("Трябва да остане поне един активен главен счетоводител."));
        // Both texts are trimmed, but only the login is put into lower case: "  Maria.P " is
        // stored as maria.p, while the name keeps its capitals.
        const OpResult r = c.service().save(input(QStringLiteral("  Maria.P "), QStringLiteral("  Мария Петрова ")));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.id > 0);
        QCOMPARE(c.column(QStringLiteral("login"), r.id).toString(), QStringLiteral("maria.p"));
        QCOMPARE(c.column(QStringLiteral("full_name"), r.id).toString(), QStringLiteral("Мария Петрова"));
        // The audit text carries the trimmed name and the role's title, not the role's code.
        QCOMPARE(c.lastAction(), QStringLiteral("Добавен потребител Мария Петрова (Главен счетоводител)"));

        // The last active chief can be neither deactivated nor given another role, until there is a second one.
        QCOMPARE(c.service().save(input(QStringLiteral("maria.p"), QStringLiteral("Мария Петрова"), QStringLiteral("accountant"), true, {}, r.id)).error,
                 QStringLiteral("Трябва да остане поне един активен главен счетоводител."));
        QCOMPARE(c.service().save(input(QStringLiteral("maria.p"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"), false, {}, r.id)).error,
                 QStringLiteral("Трябва да остане поне един активен главен счетоводител."));
        QVERIFY(c.service().save(input(QStringLiteral("petar"), QStringLiteral("Петър"))).ok());
        // The actor here is the very user who loses the role. The right is judged by the role held
        // before the save, and the second chief keeps the rule satisfied afterwards.
        QVERIFY(c.service().save(input(QStringLiteral("maria.p"), QStringLiteral("Мария Петрова"), QStringLiteral("accountant"), true, {}, r.id)).ok());
        QCOMPARE(c.lastAction(), QStringLiteral("Променен потребител Мария Петрова (Оперативен счетоводител)"));
    }

    // The rows lean on the two users that refusals() saves first: the chief with login maria, and
    // an inactive auditor whose login is stefan and whose name is ivo. Change them there and the
    // last four rows lose their meaning.
    void refusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("error");
        const QString loginRule = QStringLiteral("Потребителското име: 2–32 малки латински букви, цифри, точка, тире.");
        // With 2 to 32 characters accepted, lengths 1 and 33 are the nearest ones outside.
        QTest::newRow("one letter") << "a" << "Анна" << "auditor" << loginRule;
        QTest::newRow("33 letters") << QString(33, QLatin1Char('a')) << "Анна" << "auditor" << loginRule;
        QTest::newRow("cyrillic") << "анна" << "Анна" << "auditor" << loginRule;
        QTest::newRow("inner space") << "an na" << "Анна" << "auditor" << loginRule;
        QTest::newRow("no name") << "anna" << "   " << "auditor" << "Въведете име на потребителя.";
        // The reserved name is compared after trimming, so blanks around it do not get it through.
        QTest::newRow("system") << "anna" << " Система " << "auditor"
                                << "Името „Система“ е запазено за действията на самата програма.";
        QTest::newRow("unknown role") << "anna" << "Анна" << "ghost" << "Изберете роля.";
        // Unlike the login and the name, the role's code is matched exactly as given.
        QTest::newRow("role not trimmed") << "anna" << "Анна" << " auditor" << "Изберете роля.";
        // The login is brought to its stored form before the search, so " MARIA " collides with
        // maria, and the message shows that stored form.
        QTest::newRow("login taken") << " MARIA " << "Анна" << "auditor" << "Вече има потребител maria.";
        QTest::newRow("name taken") << "anna" << "Мария Петрова" << "auditor" << "Вече има потребител Мария Петрова.";
        // Logins and names share one space, because find() accepts either: a name equal to another
        // user's login would make a look-up ambiguous. This row and the next check the two
        // directions.
        QTest::newRow("name is a login") << "anna" << "stefan" << "auditor" << "Вече има потребител stefan.";
        QTest::newRow("login is a name") << "ivo" << "Анна" << "auditor" << "Вече има потребител ivo.";
    }
    void refusals()
    {
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QString, error);
        Company c;
        c.chief();
        // An inactive user still holds its login and name.
        QVERIFY(c.service().save(input(QStringLiteral("stefan"), QStringLiteral("ivo"), QStringLiteral("auditor"), false)).ok());
        // Counted before the refused save, so that equal counts afterwards show that no row was
        // added.
        const int users = c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt();
        QCOMPARE(c.service().save(input(login, name, role)).error, error);
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), users);
    }

    void resaveAndMissing()
    {
        Company c;
        const qint64 id = c.chief();
        // A user saved again unchanged must not collide with their own login and name: the search
        // for duplicates has to leave out the row being saved.
        QVERIFY(c.service().save(input(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"), true, {}, id)).ok());
        // An id that matches no row is refused and does not turn into a new user.
        QCOMPARE(c.service().save(input(QStringLiteral("nobody"), QStringLiteral("Никой"), QStringLiteral("auditor"), true, {}, 999)).error,
                 QStringLiteral("Няма такъв потребител."));
    }

    void needsRight()
    {
        Company c;
        c.chief();
        QVERIFY(c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant"))).ok());
        const QString refusal = QStringLiteral(
            "Нямате право за това действие: Администрация · потребители, роли и права (роля Оперативен счетоводител).");
        // The accountant tries to raise their own role. The literal 2 is the id of the second user
        // saved, the chief being 1, so another save before this one would shift it.
        QCOMPARE(c.service(QStringLiteral("Иван")).save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("chief_accountant"), true, {}, 2)).error,
                 refusal);
        // The refusal itself is written to the audit log, with its full text, although the user's
        // row stays as it was.
        QCOMPARE(c.lastAction(), QStringLiteral("Отказано действие: ") + refusal);
        QCOMPARE(c.column(QStringLiteral("role"), 2).toString(), QStringLiteral("accountant"));
    }

    void passwordPolicy_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");
        // Nine characters, one under the default least length of 10. The other rows have 10 or
        // more, so what they test is not hidden by the length rule.
        QTest::newRow("nine") << "abcdefg12" << "Паролата трябва да е поне 10 знака.";
        QTest::newRow("letters only") << "abcdefghijkl" << "Паролата трябва да съдържа поне една буква и една цифра.";
        QTest::newRow("digits only") << "123456789012" << "Паролата трябва да съдържа поне една буква и една цифра.";
        // The login ivan.p is found inside the password regardless of case.
        QTest::newRow("login") << "xxIvan.P77x" << "Паролата не бива да съдържа името за вход.";
        // The full name is checked word by word and regardless of case: the surname alone, in
        // small letters, is enough for a refusal.
        QTest::newRow("name piece") << "1петрова2345" << "Паролата не бива да съдържа името на потребителя.";
        // The words of two and three letters in the name are not searched for; otherwise short
        // names would rule out many ordinary passwords.
        QTest::newRow("short pieces") << "ана-ли-9876" << "";
        QTest::newRow("cyrillic letters") << "слънце-2024" << "";
        // Exactly 10 characters, so the least length itself is accepted.
        QTest::newRow("fine") << "Tr0mb0n-Ka" << "";
    }
    void passwordPolicy()
    {
        QFETCH(QString, password);
        QFETCH(QString, problem);
        Company c;
        // The login and name are passed as texts and belong to no stored user. The blanks around
        // the login must be cut before the comparison, or the row with the login inside the
        // password would not be caught.
        QCOMPARE(c.service().passwordProblem(password, QStringLiteral(" ivan.p "), QStringLiteral("Ана Ли Петрова")), problem);
    }

    void hashing()
    {
        // Published PBKDF2-HMAC-SHA-256 vectors.
        QCOMPARE(UserService::hashPassword(QStringLiteral("password"), QByteArrayLiteral("salt"), 1),
                 QStringLiteral("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
        QCOMPARE(UserService::hashPassword(QStringLiteral("password"), QByteArrayLiteral("salt"), 2),
                 QStringLiteral("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"));
        // The same password, salt and count must give the same text each time, since a password is
        // checked by hashing it again.
        const QString a = UserService::hashPassword(QStringLiteral("Парола 1"), QByteArray(16, 'x'), 1000);
        QCOMPARE(UserService::hashPassword(QStringLiteral("Парола 1"), QByteArray(16, 'x'), 1000), a);
        QVERIFY(UserService::hashPassword(QStringLiteral("Парола 1"), QByteArray(16, 'y'), 1000) != a);
        // One trailing blank gives another hash: a password is hashed as typed, not trimmed as
        // logins and names are.
        QVERIFY(UserService::hashPassword(QStringLiteral("Парола 1 "), QByteArray(16, 'x'), 1000) != a);
    }

    // Follows a company from no passwords to compulsory ones. The order matters: the accountant is
    // saved while none is required, and is refused without one only after the chief's password is
    // set.
    void passwordsForEverybody()
    {
        Company c;
        const qint64 chief = c.chief();
        QVERIFY(!c.service().passwordsRequired());
        const qint64 ivan = c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant"))).id;
        QVERIFY(ivan > 0);

        // A count of failures and a lock far in the future are put in by SQL, so that the zero and
        // the NULL checked below can come only from the save with a new password.
        c.db->exec(QStringLiteral("UPDATE users SET failed_count = 3, locked_until = '2999-01-01T00:00:00' WHERE id = ?"), {chief});
        const OpResult r = c.service().save(input(QStringLiteral("maria"), QStringLiteral("Мария Петрова"),
                                                  QStringLiteral("chief_accountant"), true, QStringLiteral("Синя река 42"), chief));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(c.service().passwordsRequired());
        const QString hash = c.column(QStringLiteral("password_hash"), chief).toString();
        const QString salt = c.column(QStringLiteral("password_salt"), chief).toString();
        // Both are kept as hexadecimal text, two digits a byte: the 32 bytes of a SHA-256 result
        // make 64 characters, a salt of 16 bytes makes 32.
        QCOMPARE(hash.size(), 64);
        QCOMPARE(salt.size(), 32);
        QCOMPARE(hash, hash.toLower());
        QCOMPARE(c.column(QStringLiteral("password_iterations"), chief).toInt(), 120000);
        // The salt is hashed as raw bytes, so its text has to go through fromHex first; hashing
        // the hexadecimal characters themselves would give another result. The count must be the
        // one stored beside the hash.
        QCOMPARE(hash, UserService::hashPassword(QStringLiteral("Синя река 42"), QByteArray::fromHex(salt.toLatin1()), 120000));
        QVERIFY(!c.column(QStringLiteral("password_changed_at"), chief).toString().isEmpty());
        QCOMPARE(c.column(QStringLiteral("failed_count"), chief).toInt(), 0);
        QVERIFY(c.column(QStringLiteral("locked_until"), chief).isNull());
        QCOMPARE(c.lastAction(), QStringLiteral("Променен потребител Мария Петрова (Главен счетоводител), нова парола"));

        // Neither the password nor its hash or salt reach the audit trail.
        const QString trail = c.db->scalar(QStringLiteral("SELECT group_concat(COALESCE(details, '') || action, '|') FROM audit_log")).toString();
        QVERIFY(!trail.contains(hash));
        QVERIFY(!trail.contains(salt));
        QVERIFY(!trail.contains(QStringLiteral("Синя река")));
        // The details still show that a secret field changed, with asterisks in place of its
        // value.
        QVERIFY(trail.contains(QStringLiteral("\"***\"")));

        // Once someone has a password, every active user needs one.
        QCOMPARE(c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant"), true, {}, ivan)).error,
                 QStringLiteral("Задайте парола: другите потребители влизат с парола."));
        QCOMPARE(c.service().save(input(QStringLiteral("petya"), QStringLiteral("Петя"), QStringLiteral("auditor"))).error,
                 QStringLiteral("Задайте парола: другите потребители влизат с парола."));
        // An inactive user may be saved without a password even now; the demand applies to active
        // ones.
        QVERIFY(c.service().save(input(QStringLiteral("petya"), QStringLiteral("Петя"), QStringLiteral("auditor"), false)).ok());
        // The empty password here means no change: the save passes because the chief already has
        // one, and the hash stays the same.
        QVERIFY(c.service().save(input(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"), true, {}, chief)).ok());
        QCOMPARE(c.column(QStringLiteral("password_hash"), chief).toString(), hash);
        // When a password is given, the demand for one is met and the policy speaks next: six
        // characters fall short of 10.
        QCOMPARE(c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant"), true,
                                        QStringLiteral("short1"), ivan)).error,
                 QStringLiteral("Паролата трябва да е поне 10 знака."));
    }

    // The first password makes one compulsory for every active user: an actor without one who gives it to
    // another user sets their own in the same step, or the save is refused and nothing changes.
    void firstPasswordKeepsTheActorIn_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("actorHasPassword");
        const QString first = QStringLiteral("С първата парола входът става задължителен за всички, а вие нямате "
                                             "парола: задайте и своя, за да влизате след това.");
        QTest::newRow("another user alone") << "Мария Петрова" << "ivan" << true << "" << first << false;
        // The prefix tells the two passwords of one form apart: it is the actor's own that is at
        // fault, not the one for the user being saved.
        QTest::newRow("own too short") << "Мария Петрова" << "ivan" << true << "kratka1" << "Вашата парола: Паролата трябва да е поне 10 знака." << false;
        // The actor's password is checked against the actor's login, maria, and not against the
        // login of the user being saved.
        QTest::newRow("own with the login in it") << "Мария Петрова" << "ivan" << true << "maria-2026-x" << "Вашата парола: Паролата не бива да съдържа името за вход." << false;
        QTest::newRow("own in the same step") << "Мария Петрова" << "ivan" << true << "Синя река 42" << "" << true;
        // Here the password in the form is already the actor's, so no second one is asked for.
        QTest::newRow("the actor's own record") << "Мария Петрова" << "maria" << true << "" << "" << true;
        // A password on an inactive user does not make sign-in compulsory, so the save passes and
        // the actor stays without one.
        QTest::newRow("an inactive user") << "Мария Петрова" << "ivan" << false << "" << "" << false;
        // The actor may be given by login as well as by full name, with the same refusal.
        QTest::newRow("actor by login") << "maria" << "ivan" << true << "" << first << false;
    }
    void firstPasswordKeepsTheActorIn()
    {
        QFETCH(QString, actor);
        QFETCH(QString, login);
        QFETCH(bool, active);
        QFETCH(QString, own);
        QFETCH(QString, error);
        QFETCH(bool, actorHasPassword);
        Company c;
        const qint64 chief = c.chief();
        const QString mine = login == QLatin1String("maria") ? QStringLiteral("Мария Петрова") : QStringLiteral("Иван Иванов");
        // The login maria selects a change of the actor's own row, by its id; the other login adds
        // a new user with id 0.
        UserInput in = input(login, mine, login == QLatin1String("maria") ? QStringLiteral("chief_accountant")
                                                                          : QStringLiteral("accountant"),
                             active, QStringLiteral("Зелен лист 7"), login == QLatin1String("maria") ? chief : 0);
        in.ownPassword = own;
        const int audit = c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();
        // The answer turns on whose record is saved, not on whether that user is active: it is
        // true for the inactive row as well, although the save then passes without an own
        // password.
        QCOMPARE(c.service(actor).ownPasswordNeeded(in.id), login != QLatin1String("maria"));
        QCOMPARE(c.service(actor).save(in).error, error);
        // This looks at the chief's row, not the saved user's: it tells whether the actor got a
        // password in the same step.
        QCOMPARE(!c.column(QStringLiteral("password_hash"), chief).isNull(), actorHasPassword);
        if (!error.isEmpty()) {
            QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
            // A refusal may leave its own audit entry, so those are left out of the count;
            // anything else beyond the earlier total would mean that part of the save was kept.
            QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action NOT LIKE 'Отказано%'")).toInt(), audit);
            return;
        }
        // The sign-ins below need two active users with a password each, which only the row with
        // the own password in the same step provides.
        if (login == QLatin1String("maria") || !actorHasPassword)
            return;
        // Both sign in, each with their own password, and the trail tells of the second one without it.
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
        QVERIFY(c.service().signInWith(QStringLiteral("maria"), QStringLiteral("Синя река 42"), {}, now).user);
        QVERIFY(c.service().signInWith(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), {}, now).user);
        const QString trail = c.db->scalar(QStringLiteral("SELECT group_concat(action, '|') FROM audit_log")).toString();
        QVERIFY2(trail.contains(QStringLiteral("Нова парола на потребител Мария Петрова")), qPrintable(trail));
        QVERIFY(!trail.contains(QStringLiteral("Синя река")));
    }

    // A user with a password kept from before, made active again, makes passwords compulsory as a first password
    // does: the actor without one sets their own in the same step, or nothing changes.
    void reactivationKeepsTheActorIn_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("error");
        QTest::newRow("without the actor's own") << "" << "С първата парола входът става задължителен за всички, а "
                                                         "вие нямате парола: задайте и своя, за да влизате след това.";
        QTest::newRow("with the actor's own") << "Синя река 42" << "";
    }
    void reactivationKeepsTheActorIn()
    {
        QFETCH(QString, own);
        QFETCH(QString, error);
        Company c;
        const qint64 chief = c.chief();
        // Saving an inactive user with a password is accepted and leaves sign-in optional, because
        // only active users count towards passwordsRequired().
        const OpResult made = c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван Иванов"),
                                                     QStringLiteral("accountant"), false, QStringLiteral("Зелен лист 7")));
        QVERIFY2(made.ok(), qPrintable(made.error));
        QVERIFY(!c.service().passwordsRequired());
        QVERIFY(c.service().ownPasswordNeeded(made.id));
        const QString before = test::snapshot(*c.db);

        // The form brings no new password. The stored one comes back into force with the active
        // flag, and that is what makes sign-in compulsory.
        UserInput again = input(QStringLiteral("ivan"), QStringLiteral("Иван Иванов"), QStringLiteral("accountant"),
                                true, {}, made.id);
        again.ownPassword = own;
        QCOMPARE(c.service().save(again).error, error);
        if (!error.isEmpty()) {
            QCOMPARE(test::snapshot(*c.db), before);
            QVERIFY(c.column(QStringLiteral("password_hash"), chief).isNull());
            return;
        }
        // Both sign in, each with their own password.
        QVERIFY(c.service().passwordsRequired());
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
        QVERIFY(c.service().signInWith(QStringLiteral("maria"), QStringLiteral("Синя река 42"), {}, now).user);
        QVERIFY(c.service().signInWith(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), {}, now).user);
    }

    void listAndFind()
    {
        Company c;
        c.chief();
        c.service().save(input(QStringLiteral("boris"), QStringLiteral("Борис"), QStringLiteral("auditor"), false));
        c.service().save(input(QStringLiteral("anna"), QStringLiteral("Анна"), QStringLiteral("accountant")));
        // One lock long past and one far ahead. users() gives the second back and leaves the first
        // invalid, so a valid lockedUntil means a lock that still runs.
        c.db->exec(QStringLiteral("UPDATE users SET locked_until = '2000-01-01T10:00:00' WHERE login = 'anna'"));
        c.db->exec(QStringLiteral("UPDATE users SET locked_until = '2999-01-01T10:00:00' WHERE login = 'maria'"));
        const QList<User> list = c.service().users();
        QCOMPARE(list.size(), 3);
        // Active users come first, then the inactive ones. Order of saving would give maria,
        // boris, anna, and the plain alphabet would put boris second.
        QCOMPARE(list.at(0).login, QStringLiteral("anna"));
        QCOMPARE(list.at(1).login, QStringLiteral("maria"));
        QCOMPARE(list.at(2).login, QStringLiteral("boris"));
        QVERIFY(!list.at(0).lockedUntil.isValid());
        QCOMPARE(list.at(1).lockedUntil, QDateTime(QDate(2999, 1, 1), QTime(10, 0)));
        QVERIFY(!list.at(2).active);
        QCOMPARE(list.at(0).role, QStringLiteral("accountant"));

        QCOMPARE(c.service().find(QStringLiteral("anna"))->fullName, QStringLiteral("Анна"));
        QCOMPARE(c.service().find(QStringLiteral("Борис"))->login, QStringLiteral("boris"));
        // find() matches the stored spelling exactly. Unlike save(), it does not put a login into
        // lower case, and a name in small letters is not found either.
        QVERIFY(!c.service().find(QStringLiteral("ANNA")).has_value());
        QVERIFY(!c.service().find(QStringLiteral("анна")).has_value());
    }

    void policyBounds_data()
    {
        QTest::addColumn<int>("minLength");
        QTest::addColumn<int>("lockAfter");
        QTest::addColumn<int>("lockMinutes");
        QTest::addColumn<QString>("error");
        const QString len = QStringLiteral("Най-малката дължина на паролата е между 8 и 64 знака.");
        const QString after = QStringLiteral("Профилът се заключва след 3 до 20 неуспешни опита.");
        const QString minutes = QStringLiteral("Заключването трае от 1 до 1440 минути.");
        // Both ends of each range are accepted; the rows after the next go one step beyond an end,
        // one value at a time.
        QTest::newRow("low ends") << 8 << 3 << 1 << "";
        QTest::newRow("high ends") << 64 << 20 << 1440 << "";
        QTest::newRow("7") << 7 << 5 << 15 << len;
        QTest::newRow("65") << 65 << 5 << 15 << len;
        QTest::newRow("2") << 10 << 2 << 15 << after;
        QTest::newRow("21") << 10 << 21 << 15 << after;
        QTest::newRow("0") << 10 << 5 << 0 << minutes;
        QTest::newRow("1441") << 10 << 5 << 1441 << minutes;
        // With three values at fault the length is reported, so the order of the checks shows in
        // the message.
        QTest::newRow("first fault wins") << 7 << 2 << 0 << len;
    }
    void policyBounds()
    {
        QFETCH(int, minLength);
        QFETCH(int, lockAfter);
        QFETCH(int, lockMinutes);
        QFETCH(QString, error);
        Company c;
        // The defaults of a new company: 10 characters, 5 attempts, 15 minutes. The other policy
        // tests count on them too.
        QCOMPARE(c.service().policy().minLength, 10);
        QCOMPARE(c.service().policy().lockAfter, 5);
        QCOMPARE(c.service().policy().lockMinutes, 15);
        // Three plain integers in the order length, attempts, minutes: a swap would compile and
        // show only in the bounds or the values read back.
        const OpResult r = c.service().setPolicy(SecurityPolicy{minLength, lockAfter, lockMinutes});
        QCOMPARE(r.error, error);
        const SecurityPolicy p = c.service().policy();
        if (error.isEmpty()) {
            QCOMPARE(p.minLength, minLength);
            QCOMPARE(p.lockAfter, lockAfter);
            QCOMPARE(p.lockMinutes, lockMinutes);
            QCOMPARE(c.lastAction(), QStringLiteral("Променена политика за вход"));
        } else {
            QCOMPARE(p.minLength, 10);
        }
    }

    // Stored values outside the bounds cannot switch the rules off: they read as the nearest bound.
    void policyReadWithinBounds_data()
    {
        QTest::addColumn<QString>("minLength");
        QTest::addColumn<QString>("lockAfter");
        QTest::addColumn<QString>("lockMinutes");
        QTest::addColumn<QList<int>>("read");
        QTest::newRow("below") << "2" << "0" << "0" << QList<int>{8, 3, 1};
        QTest::newRow("negative") << "-5" << "-1" << "-15" << QList<int>{8, 3, 1};
        QTest::newRow("above") << "1000" << "99999" << "2000000000" << QList<int>{64, 20, 1440};
        // A text that is no number reads as the default, not as a bound. 99999999999 is beyond a
        // 32-bit integer and falls in the same case: it gives 15 minutes, while 2000000000 still
        // fits and is cut to 1440.
        QTest::newRow("not numbers") << "" << "x" << "99999999999" << QList<int>{10, 5, 15};
    }
    void policyReadWithinBounds()
    {
        QFETCH(QString, minLength);
        QFETCH(QString, lockAfter);
        QFETCH(QString, lockMinutes);
        QFETCH(QList<int>, read);
        Company c;
        const QList<std::pair<QString, QString>> stored = {{QStringLiteral("security.password_min_length"), minLength},
                                                           {QStringLiteral("security.lock_after"), lockAfter},
                                                           {QStringLiteral("security.lock_minutes"), lockMinutes}};
        // The values go in by SQL because setPolicy() would refuse them. An UPDATE changes
        // existing rows only, so the three keys must be present in a new company; without them the
        // defaults would be read.
        for (const auto &[key, value] : stored)
            c.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = ?"), {value, key});
        const SecurityPolicy p = c.service().policy();
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{p.minLength, p.lockAfter, p.lockMinutes}), read);
        // The password check uses the bounded value as well: with 2 stored, the three characters
        // of "ab1" are still refused, and the message asks for 8.
        QCOMPARE(c.service().passwordProblem(QStringLiteral("ab1"), QStringLiteral("x"), QString()),
                 QStringLiteral("Паролата трябва да е поне %1 знака.").arg(read.at(0)));
    }

    // A user who may manage users passes on only rights they hold: neither a stronger role for
    // themselves or another user, nor a change (a new password) of a stronger user.
    void noEscalationThroughUsers()
    {
        Company c;
        const qint64 chief = c.chief();
        // The role is made by SQL with two rights, managing users and viewing the administration,
        // so its holder may call save() but lacks the rights to operations.
        c.db->exec(QStringLiteral("INSERT INTO roles (code, name, builtin) VALUES ('role_admin', 'Администратор', 0)"));
        c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('role_admin', 'admin.users'), "
                                  "('role_admin', 'admin.view')"));
        const OpResult admin = c.service().save(input(QStringLiteral("admin"), QStringLiteral("Админ"), QStringLiteral("role_admin")));
        QVERIFY2(admin.ok(), qPrintable(admin.error));
        const UserService asAdmin = c.service(QStringLiteral("Админ"));

        QCOMPARE(asAdmin.save(input(QStringLiteral("admin"), QStringLiteral("Админ"), QStringLiteral("chief_accountant"), true, {}, admin.id)).error,
                 QStringLiteral("Не можете да давате право, което нямате: Операции · преглед."));
        // Only the start is compared, which leaves open which of the auditor's rights is named.
        QVERIFY(asAdmin.save(input(QStringLiteral("pesho"), QStringLiteral("Пешо"), QStringLiteral("auditor")))
                    .error.startsWith(QStringLiteral("Не можете да давате право, което нямате: ")));
        // The new role gives nothing the actor lacks, so this refusal comes from the other rule:
        // the chief, as stored, holds rights the actor does not, and so may not be changed by
        // them, not even downwards.
        QCOMPARE(asAdmin.save(input(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("role_admin"),
                                    true, QStringLiteral("Нова парола 2026"), chief)).error,
                 QStringLiteral("Не можете да променяте потребител с право, което нямате: Операции · преглед."));
        // With the chief's role kept in the form both rules apply, and the one about giving rights
        // answers first.
        QCOMPARE(asAdmin.save(input(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
                                    true, QStringLiteral("Нова парола 2026"), chief)).error,
                 QStringLiteral("Не можете да давате право, което нямате: Операции · преглед."));
        QCOMPARE(c.column(QStringLiteral("role"), admin.id).toString(), QStringLiteral("role_admin"));
        QVERIFY(c.column(QStringLiteral("password_hash"), chief).isNull());

        // Within their own rights they still manage users.
        const OpResult peer = asAdmin.save(input(QStringLiteral("peer"), QStringLiteral("Колега"), QStringLiteral("role_admin")));
        QVERIFY2(peer.ok(), qPrintable(peer.error));
    }

    // A write that fails late (at the audit record) leaves the file as it was.
    void storageFailureChangesNothing_data() { test::storageFailureModes(); }
    void storageFailureChangesNothing()
    {
        QFETCH(QString, mode);
        Company c;
        const qint64 chief = c.chief();
        // Set up after chief(), whose own save writes an audit entry and would otherwise fail and
        // end the run. The snapshot comes after this line, so whatever the setup changes is in
        // both snapshots.
        test::failOn(*c.db, mode, QStringLiteral("INSERT ON audit_log"));
        const QString before = test::snapshot(*c.db);
        UserInput ivan = input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant"), true,
                               QStringLiteral("Зелен лист 77"));
        // With the actor's own password added, this save has two users to write, so the failure
        // must undo both; the next save covers the change of an existing row.
        ivan.ownPassword = QStringLiteral("Синя река 42");
        QCOMPARE(c.service().save(ivan).error, QStringLiteral("Диск пълен"));
        QCOMPARE(c.service().save(input(QStringLiteral("maria"), QStringLiteral("Мария П."), QStringLiteral("chief_accountant"),
                                        true, QStringLiteral("Зелен лист 77"), chief)).error,
                 QStringLiteral("Диск пълен"));
        QCOMPARE(test::snapshot(*c.db), before);
        QCOMPARE(c.db->depth, 0);
    }

    void policyNeedsRight()
    {
        Company c;
        c.chief();
        c.service().save(input(QStringLiteral("ivan"), QStringLiteral("Иван"), QStringLiteral("accountant")));
        // The values lie within the bounds, so the missing right is the sole ground for refusal.
        // It is a different right from the one for managing users, as the message shows.
        QCOMPARE(c.service(QStringLiteral("ivan")).setPolicy(SecurityPolicy{12, 5, 15}).error,
                 QStringLiteral("Нямате право за това действие: Администрация · настройки и политика за вход "
                                "(роля Оперативен счетоводител)."));
        QCOMPARE(c.service().policy().minLength, 10);
    }

    // The one input is the name typed for the first user; the login is derived from it in Latin
    // letters. A refusal can therefore speak of the login although none was typed.
    void newCompanysFirstUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("error");

        QTest::newRow("reserved name") << " Система " << "Името „Система“ е запазено за действията на самата програма.";
        const QString login = QStringLiteral("Потребителското име: 2–32 малки латински букви, цифри, точка, тире.");
        // One letter gives a login of one letter, under the least of two.
        QTest::newRow("one letter") << "a" << login;
        // "mariya.aleksandrova.konstantinova" is 33 letters: the login keeps 32.
        QTest::newRow("long name") << "Мария Александрова Константинова" << "";
        QTest::newRow("two letters") << "Ал" << "";
        // One letter shorter than the long name: "mariya.aleksandrova.konstantinov" is 6 + 1 + 12
        // + 1 + 12 = 32, which fits without cutting.
        QTest::newRow("login of 32") << "Мария Александрова Константинов" << "";
    }

    // A new company's first user keeps the rules of every user: whoever is made the user form saves again, and a
    // name they refuse is refused before the company's file or its folder is made.
    void newCompanysFirstUser()
    {
        QFETCH(QString, user);
        QFETCH(QString, error);
        Company c;
        CompanyInfo info;
        info.name = QStringLiteral("Алфа ООД");
        info.eik = QStringLiteral("123456786");
        // The same name goes through both ways of making a company: here into an open database,
        // and for the refused names also through the registry, which would make the folder.
        QCOMPARE(CompanyService(*c.db).create(info, PrototypeChart, 2026, user).error, error);
        QCOMPARE(CompanyService(*c.db).isInitialized(), error.isEmpty());
        const QList<User> made = UserService(*c.db, user).users();
        QCOMPARE(made.size(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty()) {
            QVERIFY(made.first().login.size() <= 32);
            UserInput again = input(made.first().login, made.first().fullName);
            again.id = made.first().id;
            // Saved under the user's own name, with the login exactly as it was made. A derived
            // login that broke the form's rule would be refused here, and the user could not be
            // changed without a new one.
            QCOMPARE(UserService(*c.db, again.fullName).save(again).error, QString());
            return;
        }
        const QString folder = c.dir.filePath(QStringLiteral("companies"));
        QCOMPARE(CompanyRegistry(folder).create(info, 2026, user).error, error);
        // The folder must not exist even empty, so the name has to be checked before anything is
        // made on disk.
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include has to follow
// the class, since Q_OBJECT stands in a source file and its generated code needs the full
// definition.
QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
