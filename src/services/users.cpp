/*
 * Keeps the users of a company file: lists them, judges their names and passwords, holds the
 * sign-in policy and saves changes. `user_`, the name or login of whoever acts, decides the rights
 * and is written to the audit. save brings the parts together: it runs its checks first, then
 * writes the user, the password and the audit entry within one transact call. Because others find
 * a person by name or login, both are kept from clashing between users.
 */
#include "users.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/crypto.h"
#include "core/plural.h"
#include "core/textbound.h"
#include "settings.h"
#include "settingvalues.h"
#include "support.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace tuvel {

namespace {

// The query in save that counts the chief accountants spells out the same code; the two must stay
// equal.
const QString ChiefAccountant = QStringLiteral("chief_accountant");

const QRegularExpression &loginRx()
{
    // Only lower-case letters match, so save lowers the login before asking. The hyphen stands
    // last in the brackets and is a plain character there.
    static const QRegularExpression rx(QStringLiteral("^[a-z0-9._-]{2,32}$"));
    return rx;
}

QByteArray randomSalt()
{
    // Four words of 32 bits from the system's generator make a salt of 16 bytes.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray salt;
    for (quint32 w : words) {
        // Highest byte first: 0x12345678 is appended as 12, 34, 56, 78.
        for (int shift = 24; shift >= 0; shift -= 8)
            salt.append(char((w >> shift) & 0xFF));
    }
    return salt;
}

// The bounds of the policy: `setPolicy` refuses values outside them and `policy` reads a stored value
// outside them as the nearest bound, so that no stored value switches the lockout or the length rule off.
struct Bound {
    const char *key;
    int fallback;
    int least;
    int most;
};
constexpr Bound MinLength{"security.password_min_length", 10, 8, 64};
constexpr Bound LockAfter{"security.lock_after", 5, 3, 20};
constexpr Bound LockMinutes{"security.lock_minutes", 15, 1, 1440};

bool within(const Bound &bound, int value)
{
    // Both ends belong to the range.
    return value >= bound.least && value <= bound.most;
}

QString taken(const QString &name)
{
    return QStringLiteral("Вече има потребител %1.").arg(name);
}

// Payment orders not yet sent to the bank name who ordered and approved them as that user signed in, by name or
// login: under a new one the same person could approve an order of his own, or give both approvals. A change of
// either is refused while such orders wait.
QString renameRefusal(const Database &db, qint64 id, const QString &login, const QString &fullName)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT login, full_name FROM users WHERE id = ?"), {id});
    // An unknown user, or one whose login and name both stay the same, has nothing to refuse. The
    // old values come from the table, so this must run before the UPDATE.
    if (!q.next() || (q.value(0).toString() == login && q.value(1).toString() == fullName))
        return {};
    const QString was = q.value(1).toString();
    // The numbered parameters let two values, the old login and the old name, serve all three
    // columns. An order without exported_at still waits.
    const qint64 waiting =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM payment_orders WHERE exported_at IS NULL AND (created_by IN "
                                 "(?1, ?2) OR approved_by IN (?1, ?2) OR approved2_by IN (?1, ?2))"),
                  {q.value(0).toString(), was})
            .toLongLong();
    if (waiting == 0)
        return {};
    return QStringLiteral("Потребителят „%1“ е наредил или одобрил %2, %3 към банката: в тях той е записан с "
                          "досегашните си име и потребителско име. Изпратете първо нарежданията към банката, после "
                          "сменете имената.")
        .arg(was, countOf(waiting, QStringLiteral("платежно нареждане"), QStringLiteral("платежни нареждания")),
             waiting == 1 ? QStringLiteral("което още не е изпратено") : QStringLiteral("които още не са изпратени"));
}

} // namespace

UserService::UserService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

// Active users come first, then by name. Only whether a password exists is read; the hash stays in
// the database.
QList<User> UserService::users() const
{
    QList<User> list;
    QSqlQuery q = db_.exec(QStringLiteral(
        "SELECT id, login, full_name, role, active, password_hash IS NOT NULL, COALESCE(last_login, ''), "
        "totp_enabled, COALESCE(locked_until, '') FROM users ORDER BY active DESC, full_name"));
    // Taken once, so that all rows are judged at the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    while (q.next()) {
        User u;
        u.id = q.value(0).toLongLong();
        u.login = q.value(1).toString();
        u.fullName = q.value(2).toString();
        u.role = q.value(3).toString();
        u.active = q.value(4).toInt() != 0;
        u.hasPassword = q.value(5).toInt() != 0;
        u.lastLogin = q.value(6).toString();
        u.totpEnabled = q.value(7).toInt() != 0;
        const QDateTime until = QDateTime::fromString(q.value(8).toString(), Qt::ISODate);
        // A lock that has run out, or whose time cannot be read, is not shown; the stored value is
        // left as it is.
        if (until.isValid() && until > now)
            u.lockedUntil = until;
        list << u;
    }
    return list;
}

std::optional<User> UserService::find(const QString &key) const
{
    // The match is exact, letter case included. A name or login can name only one user as long as
    // changes go through save, which refuses clashes between the two.
    for (const User &u : users()) {
        if (u.login == key || u.fullName == key)
            return u;
    }
    return std::nullopt;
}

bool UserService::isActing(qint64 userId) const
{
    const QString name = db_.scalar(QStringLiteral("SELECT full_name FROM users WHERE id = ?"), {userId}).toString();
    // An unknown id gives an empty name; without the first test it would match an empty `user_`.
    return !name.isEmpty() && name == user_;
}

// One active user with a password is enough to make passwords compulsory; an inactive one does not
// count.
bool UserService::passwordsRequired() const
{
    return db_
        .scalar(QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM users WHERE active = 1 AND password_hash IS NOT NULL)"))
        .toBool();
}

bool UserService::ownPasswordNeeded(qint64 userId) const
{
    // Once passwords are in use there is no first one left to set, so the question does not arise.
    if (passwordsRequired())
        return false;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id FROM users WHERE active = 1 AND password_hash IS NULL "
                                          "AND (full_name = ? OR login = ?)"),
                           {user_, user_});
    // True only when the one who acts has no password and is not the user being saved: whoever
    // gives himself the first password needs no second. No matching active user gives false.
    return q.next() && q.value(0).toLongLong() != userId;
}

// Returns the first rule broken, or an empty text. save calls it for the user's password and for
// the actor's own, each with that person's login and name.
QString UserService::passwordProblem(const QString &password, const QString &login, const QString &fullName) const
{
    const int minLength = policy().minLength;
    if (password.size() < minLength)
        return QStringLiteral("Паролата трябва да е поне %1.")
            .arg(countOf(minLength, QStringLiteral("знак"), QStringLiteral("знака")));
    bool letter = false;
    bool digit = false;
    // Goes through whole code points, so letters outside the basic plane count too. A letter or
    // digit of any script will do.
    for (char32_t c : QStringView(password).toUcs4()) {
        letter = letter || QChar::isLetter(c);
        digit = digit || QChar::isDigit(c);
    }
    if (!letter || !digit)
        return QStringLiteral("Паролата трябва да съдържа поне една буква и една цифра.");
    const QString lower = password.toLower();
    const QString name = login.trimmed().toLower();
    // The test for an empty login is needed, since every text contains the empty one and all
    // passwords would be refused.
    if (!name.isEmpty() && lower.contains(name))
        return QStringLiteral("Паролата не бива да съдържа името за вход.");
    const QStringList pieces = fullName.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // Parts of up to three characters are not looked for: of "Anna Li", "anna" is forbidden
        // and "li" is not.
        if (piece.size() > 3 && lower.contains(piece))
            return QStringLiteral("Паролата не бива да съдържа името на потребителя.");
    }
    return {};
}

// States in words what passwordProblem checks; a change to one needs the same change to the other.
QString UserService::passwordRules() const
{
    return QStringLiteral("поне %1, с поне една буква и една цифра, без името за вход и името на потребителя")
        .arg(countOf(policy().minLength, QStringLiteral("знак"), QStringLiteral("знака")));
}

QString UserService::hashPassword(const QString &password, const QByteArray &salt, int iterations)
{
    // The key of 32 bytes becomes 64 hex digits. The same password gives the same text only with
    // the same salt and iterations, so save stores both beside it.
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, 32);
    return QString::fromLatin1(key.toHex());
}

SecurityPolicy UserService::policy() const
{
    auto read = [this](const Bound &bound) {
        // For LockAfter a stored 0 is read as 3 and a stored 100 as 20.
        return qBound(bound.least, settingInt(db_, bound.key, bound.fallback), bound.most);
    };
    SecurityPolicy p;
    p.minLength = read(MinLength);
    p.lockAfter = read(LockAfter);
    p.lockMinutes = read(LockMinutes);
    return p;
}

OpResult UserService::setPolicy(const SecurityPolicy &policy) const
{
    return transact(db_, [&]() -> OpResult {
        // The right is checked first, and all three values before the first one is written, so a
        // refusal leaves the policy untouched.
        const QString refusal = access::denied(db_, user_, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The message repeats the numbers of the bound; if the bound changes, so must the text.
        // The same holds for the two below.
        if (!within(MinLength, policy.minLength))
            return fail(QStringLiteral("Най-малката дължина на паролата е между 8 и 64 знака."));
        if (!within(LockAfter, policy.lockAfter))
            return fail(QStringLiteral("Профилът се заключва след 3 до 20 неуспешни опита."));
        if (!within(LockMinutes, policy.lockMinutes))
            return fail(QStringLiteral("Заключването трае от 1 до 1440 минути."));
        const QList<std::pair<Bound, int>> values = {
            {MinLength, policy.minLength}, {LockAfter, policy.lockAfter}, {LockMinutes, policy.lockMinutes}};
        for (const auto &[bound, value] : values)
            setSetting(db_, QLatin1String(bound.key), QString::number(value));
        writeAudit(db_, user_, QStringLiteral("Променена политика за вход"), QStringLiteral("settings"));
        return {};
    });
}

QString UserService::nameRefusal(const QString &login, const QString &fullName)
{
    // Expects the login trimmed and in lower case and the name trimmed, as save passes them:
    // "Ivan" itself would be refused.
    if (!loginRx().match(login).hasMatch())
        return QStringLiteral("Потребителското име: 2–32 малки латински букви, цифри, точка, тире.");
    if (const QString tooLong = textBoundRefusal(QStringLiteral("Името на потребителя"), fullName, textbound::Name);
        !tooLong.isEmpty())
        return tooLong;
    if (fullName.isEmpty())
        return QStringLiteral("Въведете име на потребителя.");
    // Neither may be the name the program acts under, or a person's actions could not be told from
    // its own.
    if (fullName == access::System || login == access::System)
        return QStringLiteral("Името „%1“ е запазено за действията на самата програма.").arg(access::System);
    return {};
}

// The order matters: the checks compare with what the table holds now, so they all come before the
// first write. An id above 0 changes a user, any other adds one. An empty password means that the
// present one stays.
OpResult UserService::save(const UserInput &input) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminUsers);
        if (!refusal.isEmpty())
            return fail(refusal);

        // " Ivan " becomes "ivan"; the checks and the writes below use these forms.
        const QString login = input.login.trimmed().toLower();
        const QString fullName = input.fullName.trimmed();
        if (const QString refusal = nameRefusal(login, fullName); !refusal.isEmpty())
            return fail(refusal);
        if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM roles WHERE code = ?"), {input.role}).toLongLong() == 0)
            return fail(QStringLiteral("Изберете роля."));
        // A change must name a user that exists.
        QString presentRole;
        if (input.id > 0) {
            QSqlQuery q = db_.exec(QStringLiteral("SELECT role FROM users WHERE id = ?"), {input.id});
            if (!q.next())
                return fail(QStringLiteral("Няма такъв потребител."));
            presentRole = q.value(0).toString();
        }
        if (input.id > 0) {
            if (const QString renamed = renameRefusal(db_, input.id, login, fullName); !renamed.isEmpty())
                return fail(renamed);
        }
        // Only a role whose rights the actor holds is given, and only such a user is changed (a new
        // password would open the account to the actor).
        if (const QString lacking = notHeld(db_, user_, access::rightsOf(db_, input.role)); !lacking.isEmpty())
            return fail(lacking);
        // When the role stays the same, the check above has already covered it; a change must also
        // pass for the role the user has now.
        if (!presentRole.isEmpty() && presentRole != input.role) {
            if (const QString stronger = strongerUserRefusal(db_, user_, presentRole); !stronger.isEmpty())
                return fail(stronger);
        }
        if (!input.password.isEmpty()) {
            const QString problem = passwordProblem(input.password, login, input.fullName);
            if (!problem.isEmpty())
                return fail(problem);
        }
        // The actor's own password, asked for when this one would be the first: the actor would not sign in again.
        // A user made active with a password, a new one or one kept from before, makes passwords compulsory.
        const bool keptPassword =
            input.id > 0
            && db_.scalar(QStringLiteral("SELECT password_hash IS NOT NULL FROM users WHERE id = ?"), {input.id}).toBool();
        // Stays 0 unless the actor must get a password too; the end of the method goes by it.
        qint64 actorId = 0;
        // An own password that was sent though not needed is ignored, since ownPasswordNeeded is
        // then false.
        if ((!input.ownPassword.isEmpty() || (input.active && (!input.password.isEmpty() || keptPassword)))
            && ownPasswordNeeded(input.id)) {
            QSqlQuery q = db_.exec(QStringLiteral("SELECT id, login, full_name FROM users WHERE active = 1 "
                                                  "AND (full_name = ? OR login = ?)"),
                                   {user_, user_});
            // There is a row: ownPasswordNeeded has just found an active user by the same name or
            // login.
            q.next();
            actorId = q.value(0).toLongLong();
            if (input.ownPassword.isEmpty())
                return fail(QStringLiteral("С първата парола входът става задължителен за всички, а вие нямате "
                                           "парола: задайте и своя, за да влизате след това."));
            const QString problem = passwordProblem(input.ownPassword, q.value(1).toString(), q.value(2).toString());
            if (!problem.isEmpty())
                return fail(QStringLiteral("Вашата парола: ") + problem);
        }

        // For a new user this is 0, so "id <> ?" in the queries below leaves out no stored user.
        const qint64 id = input.id > 0 ? input.id : 0;
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM users WHERE login = ? AND id <> ?)"), {login, id})
                .toBool())
            return fail(taken(login));
        // Names and logins are checked across each other, because `user_` and find accept either
        // one. A user's own login and name may be the same.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM users WHERE id <> ? AND (full_name = ? OR login = ?))"),
                       {id, fullName, fullName})
                .toBool())
            return fail(taken(fullName));
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM users WHERE id <> ? AND full_name = ?)"), {id, login})
                .toBool())
            return fail(taken(login));

        // Counts the others only. If there is none, this user must be an active chief accountant,
        // so the last one can be neither switched off nor given another role, and the first user
        // must be one.
        const qint64 chiefs =
            db_.scalar(QStringLiteral(
                           "SELECT COUNT(*) FROM users WHERE active = 1 AND role = 'chief_accountant' AND id <> ?"),
                       {id})
                .toLongLong();
        if (chiefs == 0 && !(input.active && input.role == ChiefAccountant))
            return fail(QStringLiteral("Трябва да остане поне един активен главен счетоводител."));

        const bool others =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM users WHERE active = 1 "
                                      "AND password_hash IS NOT NULL AND id <> ?)"),
                       {id})
                .toBool();
        // Applies to an active user only; an inactive one may be saved without a password.
        if (input.active && input.password.isEmpty() && !keptPassword && others)
            return fail(QStringLiteral("Задайте парола: другите потребители влизат с парола."));

        qint64 savedId = id;
        if (id == 0) {
            const QSqlQuery q = db_.exec(
                QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES (?, ?, ?, ?)"),
                {login, fullName, input.role, input.active ? 1 : 0});
            // The new id is needed for the password and the audit entry below.
            savedId = q.lastInsertId().toLongLong();
        } else {
            db_.exec(QStringLiteral("UPDATE users SET login = ?, full_name = ?, role = ?, active = ? WHERE id = ?"),
                     {login, fullName, input.role, input.active ? 1 : 0, id});
        }
        // Each call makes a new salt and stores the iterations used. It also clears the failed
        // attempts and the lock, so a new password unlocks the account.
        const auto setPassword = [&](qint64 userId, const QString &password) {
            const QByteArray salt = randomSalt();
            db_.exec(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, password_iterations = ?, "
                                    "password_changed_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'), "
                                    "failed_count = 0, locked_until = NULL WHERE id = ?"),
                     {hashPassword(password, salt, Iterations), QString::fromLatin1(salt.toHex()), Iterations, userId});
        };
        if (!input.password.isEmpty())
            setPassword(savedId, input.password);
        // The entry says that there is a new password, never what it is.
        writeAudit(db_, user_,
                   QStringLiteral("%1 потребител %2 (%3)%4")
                       .arg(id == 0 ? QStringLiteral("Добавен") : QStringLiteral("Променен"), fullName,
                            access::roleName(db_, input.role),
                            input.password.isEmpty() ? QString() : QStringLiteral(", нова парола")),
                   QStringLiteral("user"), savedId);
        // The actor's password is written in the same transact call as the user's, so the first
        // compulsory password does not come without it.
        if (actorId > 0) {
            setPassword(actorId, input.ownPassword);
            writeAudit(db_, user_, QStringLiteral("Нова парола на потребител %1").arg(user_), QStringLiteral("user"),
                       actorId);
        }
        // Gives back the id of the saved user, new or changed, not the actor's.
        return OpResult{savedId, {}};
    });
}

} // namespace tuvel
