/*
 * Drives UserService's sign-in, lockout, second-step code, rights and unlock rules against a
 * temporary company database, then checks both the returned answer and the rows left behind. Tests
 * build a fixture, call the service with an explicit time instead of the real clock, and read
 * users, signin_log and audit_log back through small SQL helpers. The expected texts are compared
 * in full, so changing a message or journal reason in the service breaks these tests. Within one
 * test the order of calls matters, because failure counts, locks and the last used code step carry
 * over from one sign-in to the next.
 */
#include "core/totp.h"
#include "services/users.h"
#include "testsupport.h"

#include <latch>
#include <thread>
#include <vector>

using namespace tuvel;
using tuvel::test::errorOf;

namespace {

// One answer serves an unknown login, an inactive user, a wrong password and a user who has no
// password while others do, so the caller cannot tell these cases apart. The tests compare against
// this same text for them.
const QString WrongLogin = QStringLiteral("Грешно потребителско име или парола.");
// Given both for a code that does not match and for a right code whose step was already used.
const QString WrongCode = QStringLiteral("Кодът от приложението не е верен или вече е използван.");
// The moment at which attempts happen unless a test passes another. It falls on a full minute, so
// T0 starts a 30-second code step and T0 plus 30 seconds starts the next one. Lock times follow
// from it: 09:00 plus 15 minutes is the 09:15 in the expected texts.
const QDateTime T0(QDate(2026, 3, 10), QTime(9, 0, 0));

// A company with two users who can sign in, plus helpers that act through UserService or look at
// the tables directly. The ids are kept because column() and the service's user calls take an id,
// while sign-in takes a login.
struct Company : test::TempCompany {
    qint64 maria = 0;
    qint64 ivan = 0;

    // Maria, chief accountant, and Ivan, accountant, both with passwords (a cheap iteration count:
    // sign-in recomputes with the count stored for the user).
    Company()
    {
        maria = add(QStringLiteral("maria"), QStringLiteral("Мария Петрова"), QStringLiteral("chief_accountant"),
                    QStringLiteral("Синя река 42"));
        ivan = add(QStringLiteral("ivan"), QStringLiteral("Иван Иванов"), QStringLiteral("accountant"),
                   QStringLiteral("Зелен лист 7"));
    }
    // Inserts the user by plain SQL, past UserService, so no right is checked. Returns the new
    // row's id.
    qint64 add(const QString &login, const QString &name, const QString &role, const QString &password,
               bool active = true) const
    {
        // The hash is made from these raw bytes while the table stores them as hex; sign-in has to
        // arrive at the same bytes again for the hashes to match.
        const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
        // An empty password gives a null variant, stored as NULL, which means no password at all
        // and not a hash of the empty text. The 1000 here must equal the 1000 written in the
        // INSERT below, otherwise sign-in recomputes a different hash and the right password
        // fails.
        const QVariant hash = password.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                 : QVariant(UserService::hashPassword(password, salt, 1000));
        return db
            ->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active, password_hash, password_salt, "
                                  "password_iterations) VALUES (?, ?, ?, ?, ?, ?, 1000)"),
                   {login, name, role, active ? 1 : 0, hash, QString::fromLatin1(salt.toHex())})
            .lastInsertId()
            .toLongLong();
    }
    // The actor is the name the service acts under. The tests give either a login or a full name,
    // both are matched to a user's rights, and the audit trail records the text as given: "maria"
    // in one test, "Иван Иванов" in another. Sign-in passes none, as nobody is signed in yet.
    UserService as(const QString &actor = {}) const { return UserService(*db, actor); }
    // Takes the time before the code, the reverse of signInWith, so that most tests can leave out
    // both.
    SignInResult signIn(const QString &login, const QString &password, const QDateTime &now = T0,
                        const QString &code = {}) const
    {
        return as().signInWith(login, password, code, now);
    }
    // The column name is put into the SQL text because an identifier cannot be bound as a
    // parameter; callers pass fixed names only. A NULL column comes back as a null variant, which
    // the tests check with isNull().
    QVariant column(const QString &column, qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(column), {id});
    }
    int journalSize() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM signin_log")).toInt(); }
    // Newest journal row as login|ok|reason, for example "ivan|0|грешна парола". In SQL, joining
    // with a NULL gives NULL, so a row lacking any of the three would not match an expected text.
    QString lastJournal() const
    {
        return db->scalar(QStringLiteral("SELECT login || '|' || ok || '|' || reason FROM signin_log ORDER BY id DESC LIMIT 1"))
            .toString();
    }
    // Newest audit row as user|action. Details are left out; trail() covers those.
    QString lastAudit() const
    {
        return db->scalar(QStringLiteral("SELECT user_name || '|' || action FROM audit_log ORDER BY id DESC LIMIT 1"))
            .toString();
    }
    // The whole audit trail as one text, used to show that no password or key got into it. Without
    // COALESCE a row with NULL details would become NULL as a whole and group_concat would skip
    // it, so a secret in its action would go unnoticed.
    QString trail() const
    {
        return db->scalar(QStringLiteral("SELECT group_concat(action || COALESCE(details, ''), '|') FROM audit_log")).toString();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. Every test creates its own company, so no count, lock or journal row
// passes from one test to another.
class TestSignIn : public QObject {
    Q_OBJECT

private slots:
    void unknownLogins_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("journalled");
        // Only a text that is some user's login is kept: anything else may be a password typed as the login.
        QTest::newRow("unknown") << "nobody" << "(непознато име)";
        // This is Ivan's real password, entered in the wrong field; it must not reach the journal.
        QTest::newRow("password as login") << "Зелен лист 7" << "(непознато име)";
        // The login belongs to a user, so it may be journalled, though the answer and the reason
        // are those of an unknown one.
        QTest::newRow("inactive") << "old" << "old";
        // The capital letter is what fails here: blanks around a login are dropped, as " ivan "
        // signs in elsewhere in these tests, but case counts.
        QTest::newRow("capitals") << " Ivan " << "(непознато име)";
    }
    void unknownLogins()
    {
        QFETCH(QString, login);
        QFETCH(QString, journalled);
        Company c;
        // The inactive user gets the very password that is tried below, so only the inactive flag
        // can be the cause of the refusal.
        c.add(QStringLiteral("old"), QStringLiteral("Стар"), QStringLiteral("auditor"), QStringLiteral("Зелен лист 7"), false);
        const SignInResult r = c.signIn(login, QStringLiteral("Зелен лист 7"));
        QCOMPARE(r.error, WrongLogin);
        QVERIFY(!r.user);
        QCOMPARE(c.lastJournal(), journalled + QStringLiteral("|0|непознато име"));
        QCOMPARE(c.journalSize(), 1);
    }

    void passwordAndLockout()
    {
        Company c;
        // The loop counts from 1 so that i is also the expected failed_count after each attempt.
        // The default policy locks on the fifth failure, so four leave the account open.
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 8")).error, WrongLogin);
            QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), i);
            QCOMPARE(c.lastJournal(), QStringLiteral("ivan|0|грешна парола"));
        }
        // The password is taken as typed: a trailing blank makes it wrong.
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7 ")).error,
                 QStringLiteral("Твърде много неуспешни опити. Профилът е заключен за 15 минути."));
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|0|грешна парола; профилът е заключен"));
        // Locking sets the count back to zero, so a full set of attempts is available once the
        // lock has run out.
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), 0);
        QCOMPARE(c.column(QStringLiteral("locked_until"), c.ivan).toString(), QStringLiteral("2026-03-10T09:15:00"));

        // Locked: even the right password is refused, and nothing is counted.
        const SignInResult locked = c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), T0.addSecs(14 * 60 + 59));
        QCOMPARE(locked.error, QStringLiteral("Профилът е заключен до 09:15 заради неуспешни опити за вход."));
        QVERIFY(!locked.user);
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|0|заключен профил"));
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), 0);
        // Four wrong passwords, the fifth that locked, and the refused attempt: six rows. A locked
        // attempt is journalled although it is not counted.
        QCOMPARE(c.journalSize(), 6);

        // After the lock the right password signs in.
        const QDateTime later = T0.addSecs(15 * 60);
        const SignInResult ok = c.signIn(QStringLiteral(" ivan "), QStringLiteral("Зелен лист 7"), later);
        QVERIFY2(ok.error.isEmpty(), qPrintable(ok.error));
        QVERIFY(ok.user);
        QCOMPARE(ok.user->fullName, QStringLiteral("Иван Иванов"));
        // The returned user carries the time of this very sign-in, not that of an earlier one.
        QCOMPARE(ok.user->lastLogin, QStringLiteral("2026-03-10T09:15:00"));
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|1|парола"));
        QVERIFY(c.column(QStringLiteral("locked_until"), c.ivan).isNull());
        QCOMPARE(c.lastAudit(), QStringLiteral("Иван Иванов|Вход в програмата"));
        QCOMPARE(c.journalSize(), 7);
        // "Зелен" begins each of the passwords tried here, right or wrong, so its absence covers
        // them all.
        QVERIFY(!c.trail().contains(QStringLiteral("Зелен")));
    }

    // Wrong passwords typed at once on separate connections count one each: the count that decides the lock is
    // read and raised under one write lock. Ivan's password takes the program's own iteration count, so that every
    // attempt spends real time between its first read and its write.
    void wrongAtOnce_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::newRow("two") << 2;
        QTest::newRow("four, one short of the lock") << 4;
        QTest::newRow("five: the fifth locks") << 5;
        QTest::newRow("ten: five more find the lock") << 10;
    }
    void wrongAtOnce()
    {
        QFETCH(int, attempts);
        Company c;
        const QByteArray salt = QByteArrayLiteral("fedcba9876543210");
        // Hash, salt and iteration count have to change together, since sign-in recomputes the
        // hash from the stored salt and count.
        c.db->exec(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, password_iterations = ? "
                                  "WHERE id = ?"),
                   {UserService::hashPassword(QStringLiteral("Зелен лист 7"), salt, UserService::Iterations),
                    QString::fromLatin1(salt.toHex()), UserService::Iterations, c.ivan});

        // Sized before the threads start, so the vector never reallocates and each thread writes
        // only its own element; no lock is needed. The main thread reads it after the joins.
        std::vector<QString> answered(static_cast<size_t>(attempts));
        // Holds the threads until all have opened their connection, so that the attempts overlap.
        // The latch count must equal the number of threads, or they would wait for ever.
        std::latch ready(attempts);
        std::vector<std::thread> threads;
        for (int i = 0; i < attempts; ++i) {
            // i is captured by value because the loop changes it while threads run. The threads
            // only store their answer: QCOMPARE returns from the function it stands in, so inside
            // the lambda it would not end the test.
            threads.emplace_back([&, i] {
                // Each thread opens its own connection, because a Qt SQL connection may be used
                // only in the thread that created it.
                const std::unique_ptr<Database> db = Database::open(c.path(), Database::DamageCheck::Later);
                ready.arrive_and_wait();
                answered[size_t(i)] = UserService(*db, {}).signInWith(QStringLiteral("ivan"), QStringLiteral("Зелен лист 8"),
                                                             {}, T0).error;
            });
        }
        for (std::thread &t : threads)
            t.join();
        const QStringList answers(answered.cbegin(), answered.cend());

        const QString locking = QStringLiteral("Твърде много неуспешни опити. Профилът е заключен за 15 минути.");
        const QString locked = QStringLiteral("Профилът е заключен до 09:15 заради неуспешни опити за вход.");
        // At most five attempts are counted as failures; the rest meet the lock. With ten attempts
        // that gives 4 plain wrong answers, 1 that locks and 5 refused as locked. With four it
        // gives 4, 0 and 0. Which thread gets which answer is left open, so only totals are
        // compared.
        const int counted = std::min(attempts, 5);
        QCOMPARE(answers.count(WrongLogin), std::min(attempts, 4));
        QCOMPARE(answers.count(locking), attempts >= 5 ? 1 : 0);
        QCOMPARE(answers.count(locked), attempts - counted);
        // One journal row for each attempt.
        const auto rows = [&](const QString &reason) {
            return c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM signin_log WHERE login = 'ivan' AND ok = 0 "
                                               "AND reason = ?"),
                                {reason})
                .toInt();
        };
        // The total is checked as well as the counts by reason, so a lost, doubled or unexpected
        // row shows up.
        QCOMPARE(c.journalSize(), attempts);
        QCOMPARE(rows(QStringLiteral("грешна парола")), std::min(attempts, 4));
        QCOMPARE(rows(QStringLiteral("грешна парола; профилът е заключен")), attempts >= 5 ? 1 : 0);
        QCOMPARE(rows(QStringLiteral("заключен профил")), attempts - counted);

        // Read before the next sign-in, because a success resets the count to zero.
        const int failed = c.column(QStringLiteral("failed_count"), c.ivan).toInt();
        // 09:01 is well inside a lock that lasts until 09:15, so the right password tells whether
        // the lock took hold.
        const SignInResult right = c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), T0.addSecs(60));
        if (attempts < 5) {
            QCOMPARE(failed, attempts);
            QVERIFY(c.column(QStringLiteral("locked_until"), c.ivan).isNull());
            QVERIFY2(right.user, qPrintable(right.error));
        } else {
            // Locked, the count back at nought as a lock leaves it, and the right password refused.
            QCOMPARE(c.column(QStringLiteral("locked_until"), c.ivan).toString(), QStringLiteral("2026-03-10T09:15:00"));
            QCOMPARE(failed, 0);
            QVERIFY(!right.user);
            QCOMPARE(right.error, locked);
        }
    }

    // Three failures stay below the limit of five; the success must clear them, or later mistakes
    // would add to old ones.
    void successResetsCount()
    {
        Company c;
        for (int i = 0; i < 3; ++i)
            c.signIn(QStringLiteral("maria"), QStringLiteral("wrong-1"));
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.maria).toInt(), 3);
        QVERIFY(c.signIn(QStringLiteral("maria"), QStringLiteral("Синя река 42")).user);
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.maria).toInt(), 0);
    }

    void policyChangesLockout()
    {
        Company c;
        // The second value is the number of failures that locks and the third the minutes of the
        // lock: the third wrong password at 09:00 locks until 09:02.
        QVERIFY(c.as(QStringLiteral("maria")).setPolicy(SecurityPolicy{10, 3, 2}).ok());
        c.signIn(QStringLiteral("ivan"), QStringLiteral("x"));
        c.signIn(QStringLiteral("ivan"), QStringLiteral("x"));
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("x")).error,
                 QStringLiteral("Твърде много неуспешни опити. Профилът е заключен за 2 минути."));
        QCOMPARE(c.column(QStringLiteral("locked_until"), c.ivan).toString(), QStringLiteral("2026-03-10T09:02:00"));
    }

    void lockEndsAnotherDay()
    {
        Company c;
        // The lock ends the next day at 08:05, an earlier hour than T0's 09:00. Comparing the time
        // of day alone would take it for expired, so the date has to count, even though the
        // message shows only the hour.
        c.db->exec(QStringLiteral("UPDATE users SET locked_until = '2026-03-11T08:05:00' WHERE id = ?"), {c.ivan});
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7")).error,
                 QStringLiteral("Профилът е заключен до 08:05 заради неуспешни опити за вход."));
    }

    void withoutPasswords()
    {
        // Uses the bare company and not the fixture above, which would already have given both
        // users a password.
        test::TempCompany open;
        open.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES "
                                     "('maria', 'Мария', 'chief_accountant'), ('ivan', 'Иван', 'accountant')"));
        // While no user has a password, an active login is enough and whatever is typed as the
        // password is accepted. The journal marks such a sign-in with its own reason.
        const SignInResult r = UserService(*open.db, {}).signInWith(QStringLiteral("ivan"), QStringLiteral("каквото и да е"), {}, T0);
        QVERIFY(r.user);
        QCOMPARE(open.db->scalar(QStringLiteral("SELECT reason FROM signin_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("без парола"));

        // Once another user has a password, a user without one cannot sign in; this is not counted.
        open.db->exec(QStringLiteral("UPDATE users SET password_hash = 'x', password_salt = '00', password_iterations = 1 "
                                     "WHERE login = 'maria'"));
        // The answer is an unknown login's, so that it does not tell the login exists; only the journal says why.
        const SignInResult refused = UserService(*open.db, {}).signInWith(QStringLiteral("ivan"), {}, {}, T0);
        QVERIFY(!refused.user);
        QCOMPARE(refused.error, QStringLiteral("Грешно потребителско име или парола."));
        QCOMPARE(open.db->scalar(QStringLiteral("SELECT reason FROM signin_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("няма парола"));
        // Compared with the answer for a login that does not exist: the two must be the same text.
        QCOMPARE(UserService(*open.db, {}).signInWith(QStringLiteral("nobody"), {}, {}, T0).error, refused.error);
        QCOMPARE(open.db->scalar(QStringLiteral("SELECT failed_count FROM users WHERE login = 'ivan'")).toInt(), 0);
    }

    void secondStep()
    {
        Company c;
        // The actor is given by full name here, which is why the audit rows below begin with "Иван
        // Иванов".
        const UserService ivan = c.as(QStringLiteral("Иван Иванов"));

        // Ivan sets up his own key without the right to manage users.
        QString secret;
        QVERIFY(ivan.startAppCode(c.ivan, &secret).ok());
        QCOMPARE(secret.size(), 32);
        // While the key is prepared but not confirmed, it can be read again by its owner and by
        // someone who may manage him.
        QCOMPARE(ivan.pendingAppCodeSecret(c.ivan), secret);
        QCOMPARE(c.as(QStringLiteral("Мария Петрова")).pendingAppCodeSecret(c.ivan), secret);
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_pending")).toInt(), 0);
        QVERIFY(!c.trail().contains(secret));

        // A key prepared again replaces the first one.
        QString second;
        QVERIFY(ivan.startAppCode(c.ivan, &second).ok());
        QVERIFY(second != secret);
        secret = second;

        const qint64 t = T0.toSecsSinceEpoch();
        // The key differs from run to run, so a fixed wrong code could happen to be the right one.
        // If this step's code is 000000, 111111 is sent instead.
        QCOMPARE(ivan.confirmAppCode(c.ivan, QStringLiteral("000000") == totp::code(secret, t) ? QStringLiteral("111111")
                                                                                              : QStringLiteral("000000"), T0).error,
                 QStringLiteral("Кодът не съвпада. Проверете ключа в приложението и часовника на устройството."));
        // The failed try above did not discard the prepared key; the same key can still be
        // confirmed.
        QVERIFY(ivan.confirmAppCode(c.ivan, totp::code(secret, t), T0).ok());
        QCOMPARE(c.lastAudit(), QStringLiteral("Иван Иванов|Включен код от приложение за Иван Иванов"));
        // Confirming uses up the step: its number, seconds divided by 30, is stored as the last
        // one used, and a later sign-in needs a higher one.
        QCOMPARE(c.column(QStringLiteral("totp_last_step"), c.ivan).toLongLong(), t / 30);
        QVERIFY(ivan.pendingAppCodeSecret(c.ivan).isEmpty()); // shown only during set-up
        QVERIFY(!c.trail().contains(secret));
        QCOMPARE(ivan.startAppCode(c.ivan).error,
                 QStringLiteral("Кодът от приложение вече е включен. Изключете го, за да зададете нов ключ."));
        QCOMPARE(ivan.confirmAppCode(c.ivan, totp::code(secret, t), T0).error,
                 QStringLiteral("Няма подготвен ключ. Отворете формата отново."));

        // A right password without a code asks for it and journals nothing.
        const int journal = c.journalSize();
        // A code of blanks counts as no code given, so the caller is asked for one instead of
        // being charged with a failure.
        for (const QString blank : {"", "  "}) {
            const SignInResult ask = c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), T0, blank);
            QVERIFY(ask.needsCode);
            QVERIFY(!ask.user);
            QCOMPARE(ask.error, QStringLiteral("Въведете кода от приложението за кодове."));
        }
        QCOMPARE(c.journalSize(), journal);

        // The code used to confirm cannot sign in: a failure that counts.
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), T0, totp::code(secret, t)).error, WrongCode);
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|0|грешен код от приложението"));
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), 1);

        // The next step's code, typed with a space, signs in once.
        const QDateTime t1 = T0.addSecs(30);
        // T0 plus 30 seconds is one step after the confirmed one, so its code is still unused. It
        // is typed in two halves, as "123 456" for 123456.
        const QString next = totp::code(secret, t + 30);
        const SignInResult in = c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), t1,
                                         next.left(3) + QLatin1Char(' ') + next.mid(3));
        QVERIFY2(in.user, qPrintable(in.error));
        QVERIFY(in.user->totpEnabled);
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|1|парола и код"));
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), 0);
        // The same code a moment after its success: the sign-in above moved the last used step on,
        // so the repeat is refused and counts as the first new failure.
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), t1, next).error, WrongCode);
        // The previous step is inside the window but not later than the last one used.
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), t1.addSecs(30), totp::code(secret, t)).error, WrongCode);
        // A wrong password with a right code is a wrong password.
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 8"), t1.addSecs(60), totp::code(secret, t + 90)).error,
                 WrongLogin);
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|0|грешна парола"));

        // Wrong codes lock the account too.
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), 3);
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), t1, QStringLiteral("12345x")).error, WrongCode);
        QCOMPARE(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7"), t1, QStringLiteral("12345x")).error,
                 QStringLiteral("Твърде много неуспешни опити. Профилът е заключен за 15 минути."));
        QCOMPARE(c.lastJournal(), QStringLiteral("ivan|0|грешен код от приложението; профилът е заключен"));

        // Switching off removes the key itself and not just the flag, so switching on again needs
        // a new set-up.
        QVERIFY(ivan.disableAppCode(c.ivan).ok());
        QCOMPARE(c.lastAudit(), QStringLiteral("Иван Иванов|Изключен код от приложение за Иван Иванов"));
        QVERIFY(c.column(QStringLiteral("totp_secret"), c.ivan).isNull());
        QCOMPARE(c.column(QStringLiteral("totp_enabled"), c.ivan).toInt(), 0);
        QVERIFY(!c.trail().contains(secret));
    }

    void othersSecondStepNeedsRight()
    {
        Company c;
        const UserService ivan = c.as(QStringLiteral("ivan"));
        const QString refusal = QStringLiteral(
            "Нямате право за това действие: Администрация · потребители, роли и права (роля Оперативен счетоводител).");
        QString secret;
        QVERIFY(c.as(QStringLiteral("maria")).startAppCode(c.maria, &secret).ok());
        // Reading has no error to return: an actor without the right gets an empty text, the same
        // as when no key is prepared.
        QVERIFY(ivan.pendingAppCodeSecret(c.maria).isEmpty());
        QCOMPARE(ivan.startAppCode(c.maria).error, refusal);
        // The refusal itself is written to the audit trail, under the name of the one who tried.
        QCOMPARE(c.lastAudit(), QStringLiteral("ivan|Отказано действие: ") + refusal);
        // The code is the right one for the key and the time, so only the missing right can refuse
        // it.
        QCOMPARE(ivan.confirmAppCode(c.maria, totp::code(secret, T0.toSecsSinceEpoch()), T0).error, refusal);
        QCOMPARE(ivan.disableAppCode(c.maria).error, refusal);
        // The refused calls changed nothing: the prepared key is still the first one.
        QCOMPARE(c.as(QStringLiteral("maria")).pendingAppCodeSecret(c.maria), secret);
        // Ivan lacks the right, yet hears that the user does not exist: the user is looked up
        // before the right is checked.
        QCOMPARE(ivan.startAppCode(999).error, QStringLiteral("Няма такъв потребител."));
        // The chief accountant manages Ivan's.
        QVERIFY(c.as(QStringLiteral("maria")).startAppCode(c.ivan).ok());
        // The key was only prepared, never confirmed; switching off accepts that state too.
        QVERIFY(c.as(QStringLiteral("maria")).disableAppCode(c.ivan).ok());
    }

    // The right to manage users reaches no one holding a right the actor lacks: the chief accountant's code can be
    // neither switched off nor replaced, nor its key read, by an administrator of users alone.
    void othersSecondStepNeedsTheirRights()
    {
        Company c;
        c.db->exec(QStringLiteral("INSERT INTO roles (code, name, builtin) VALUES ('role_admin', 'Администратор', 0)"));
        // The role holds the right to manage users and little else, so its holder passes the first
        // check and is stopped only by comparison with the other user's rights.
        c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('role_admin', 'admin.users'), "
                                  "('role_admin', 'admin.view')"));
        const qint64 admin = c.add(QStringLiteral("admin"), QStringLiteral("Админ"), QStringLiteral("role_admin"),
                                   QStringLiteral("Бял облак 3"));
        const qint64 peer = c.add(QStringLiteral("peer"), QStringLiteral("Колега"), QStringLiteral("role_admin"),
                                  QStringLiteral("Бял облак 4"));
        const UserService maria = c.as(QStringLiteral("maria"));
        QString secret;
        QVERIFY(maria.startAppCode(c.maria, &secret).ok());
        QVERIFY(maria.confirmAppCode(c.maria, totp::code(secret, T0.toSecsSinceEpoch()), T0).ok());

        const UserService asAdmin = c.as(QStringLiteral("Админ"));
        const QString refusal =
            QStringLiteral("Не можете да променяте потребител с право, което нямате: Операции · преглед.");
        QCOMPARE(asAdmin.disableAppCode(c.maria).error, refusal);
        QCOMPARE(c.column(QStringLiteral("totp_enabled"), c.maria).toInt(), 1);
        QCOMPARE(c.column(QStringLiteral("totp_secret"), c.maria).toString(), secret);
        QCOMPARE(asAdmin.startAppCode(c.maria).error, refusal);
        // Her code is already on, so no prepared key is left to confirm. The answer is still about
        // rights, which shows that they are checked before the key.
        QCOMPARE(asAdmin.confirmAppCode(c.maria, totp::code(secret, T0.toSecsSinceEpoch() + 30), T0.addSecs(30)).error,
                 refusal);
        // The accountant reads the audit trail, which the administrator of users does not.
        const QString accountant = QStringLiteral("Не можете да променяте потребител с право, което нямате: "
                                                  "Администрация · одитна следа и журнал на входовете.");
        QCOMPARE(asAdmin.startAppCode(c.ivan).error, accountant);
        // The refused call must not have stored a key.
        QVERIFY(c.column(QStringLiteral("totp_secret"), c.ivan).isNull());
        QString ivanKey;
        // Someone allowed to do so prepares a key for Ivan, so that the two checks below have a
        // real key to withhold and a right code to refuse.
        QVERIFY(maria.startAppCode(c.ivan, &ivanKey).ok());
        QVERIFY(asAdmin.pendingAppCodeSecret(c.ivan).isEmpty());
        QCOMPARE(asAdmin.confirmAppCode(c.ivan, totp::code(ivanKey, T0.toSecsSinceEpoch()), T0).error, accountant);
        QCOMPARE(c.column(QStringLiteral("totp_enabled"), c.ivan).toInt(), 0);

        // Their own and a user of no stronger rights stay theirs to manage.
        QVERIFY(asAdmin.startAppCode(admin).ok());
        QString peerKey;
        // The peer has the same role, so he holds no right that the actor lacks; equal rights are
        // enough.
        QVERIFY(asAdmin.startAppCode(peer, &peerKey).ok());
        QCOMPARE(asAdmin.pendingAppCodeSecret(peer), peerKey);
        QVERIFY(asAdmin.disableAppCode(peer).ok());
    }

    void unlock()
    {
        Company c;
        // The lock lies far in the future because unlock() takes no time: it holds by T0 as well
        // as by the real clock. The count is set too, to show that both are cleared.
        c.db->exec(QStringLiteral("UPDATE users SET locked_until = '2999-01-01T00:00:00', failed_count = 2 WHERE id = ?"), {c.ivan});
        // A user's own account is no exception here, unlike with the code from the app: unlocking
        // needs the right to manage users.
        QCOMPARE(c.as(QStringLiteral("ivan")).unlock(c.ivan).error,
                 QStringLiteral("Нямате право за това действие: Администрация · потребители, роли и права (роля Оперативен счетоводител)."));
        QCOMPARE(c.as(QStringLiteral("maria")).unlock(999).error, QStringLiteral("Няма такъв потребител."));
        QVERIFY(c.as(QStringLiteral("maria")).unlock(c.ivan).ok());
        QCOMPARE(c.lastAudit(), QStringLiteral("maria|Отключен профил на Иван Иванов"));
        QVERIFY(c.column(QStringLiteral("locked_until"), c.ivan).isNull());
        QCOMPARE(c.column(QStringLiteral("failed_count"), c.ivan).toInt(), 0);
        // Signs in at T0, which the lock until 2999 would have prevented.
        QVERIFY(c.signIn(QStringLiteral("ivan"), QStringLiteral("Зелен лист 7")).user);
    }

    void journalIsAppendOnly()
    {
        Company c;
        // Leaves one row, so that the two statements below have something to change or delete.
        c.signIn(QStringLiteral("ivan"), QStringLiteral("x"));
        // The statement goes straight to the database, past UserService, so the refusal does not
        // depend on the service's own checks.
        QCOMPARE(errorOf([&] { c.db->exec(QStringLiteral("UPDATE signin_log SET ok = 1")); }),
                 QStringLiteral("Журналът на входовете не може да бъде променян."));
        QCOMPARE(errorOf([&] { c.db->exec(QStringLiteral("DELETE FROM signin_log")); }),
                 QStringLiteral("Журналът на входовете не може да бъде изтриван."));
        QCOMPARE(c.journalSize(), 1);
    }
};

// Provides a main() without a GUI application, as nothing here needs a display. The moc file is
// included after it because the Q_OBJECT class is declared in this source file, not in a header,
// and its generated code needs to see the class.
QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_signin.moc"
