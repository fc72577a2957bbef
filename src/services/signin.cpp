// Sign-in, lockout and authenticator codes of `UserService`.

#include "users.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/crypto.h"
#include "core/plural.h"
#include "core/totp.h"
#include "support.h"

namespace tuvel {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
const QString WrongLogin = QStringLiteral("Грешно потребителско име или парола.");
// Stands in the sign-in journal for a login that names no user.
const QString UnknownLogin = QStringLiteral("(непознато име)");

void logSignIn(const Database &db, const QString &login, bool ok, const QString &reason)
{
    db.exec(QStringLiteral("INSERT INTO signin_log (login, ok, reason) VALUES (?, ?, ?)"), {login, ok ? 1 : 0, reason});
}

// A refusal without a stored hash takes as long as checking one, so the answer time does not tell
// whether the login exists.
void spendHashTime(const QString &password)
{
    UserService::hashPassword(password, QByteArray(16, '\0'), UserService::Iterations);
}

// Empty when the actor may manage the second step of that user: their own, or with the right another's who holds
// no right the actor lacks.
QString appCodeDenied(const Database &db, const QString &actor, qint64 userId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT login, full_name, role FROM users WHERE id = ?"), {userId});
    if (!q.next())
        return QStringLiteral("Няма такъв потребител.");
    if (actor == q.value(0).toString() || actor == q.value(1).toString())
        return {};
    if (const QString refusal = access::denied(db, actor, rights::AdminUsers); !refusal.isEmpty())
        return refusal;
    return strongerUserRefusal(db, actor, q.value(2).toString());
}

QString fullNameOf(const Database &db, qint64 userId)
{
    return db.scalar(QStringLiteral("SELECT full_name FROM users WHERE id = ?"), {userId}).toString();
}

// What a sign-in reads of an active user.
struct SignInState {
    qint64 id = 0;
    QString hash;
    QByteArray salt;
    int iterations = 0;
    int failed = 0;
    QDateTime lockedUntil;
    bool totpOn = false;
    QString secret;
    qint64 lastStep = 0;

    bool lockedAt(const QDateTime &now) const { return lockedUntil.isValid() && lockedUntil > now; }
};

std::optional<SignInState> signInState(const Database &db, const QString &login)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, COALESCE(password_hash, ''), COALESCE(password_salt, ''), "
                                         "COALESCE(password_iterations, 0), failed_count, COALESCE(locked_until, ''), "
                                         "totp_enabled, COALESCE(totp_secret, ''), totp_last_step "
                                         "FROM users WHERE active = 1 AND login = ?"),
                          {login});
    if (!q.next())
        return std::nullopt;
    SignInState s;
    s.id = q.value(0).toLongLong();
    s.hash = q.value(1).toString();
    s.salt = QByteArray::fromHex(q.value(2).toString().toLatin1());
    s.iterations = q.value(3).toInt();
    s.failed = q.value(4).toInt();
    s.lockedUntil = QDateTime::fromString(q.value(5).toString(), Qt::ISODate);
    s.totpOn = q.value(6).toInt() != 0;
    s.secret = q.value(7).toString();
    s.lastStep = q.value(8).toLongLong();
    return s;
}

QString lockedMessage(const QDateTime &until)
{
    return QStringLiteral("Профилът е заключен до %1 заради неуспешни опити за вход.")
        .arg(until.toString(QStringLiteral("HH:mm")));
}

} // namespace

SignInResult UserService::signInWith(const QString &login, const QString &password, const QString &code,
                                     const QDateTime &now) const
{
    SignInResult result;
    const QString key = login.trimmed();
    const std::optional<SignInState> seen = signInState(db_, key);
    if (!seen) {
        spendHashTime(password);
        // What was typed is journalled only when it is some user's login: it may be a password typed into the
        // wrong field.
        const bool known =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM users WHERE login = ?)"), {key}).toBool();
        logSignIn(db_, known ? key : UnknownLogin, false, QStringLiteral("непознато име"));
        result.error = WrongLogin;
        return result;
    }
    // A locked account stays locked until its time is up, whatever is typed.
    if (seen->lockedAt(now)) {
        logSignIn(db_, key, false, QStringLiteral("заключен профил"));
        result.error = lockedMessage(seen->lockedUntil);
        return result;
    }

    // The hash is spent before the write lock is taken, so that attempts at once do not wait on each other's.
    const bool hasPassword = !seen->hash.isEmpty();
    QString typed;
    if (hasPassword) {
        typed = hashPassword(password, seen->salt, seen->iterations);
    } else if (passwordsRequired()) {
        // Answered as an unknown login, so that the answer does not tell the login exists; the journal says why.
        spendHashTime(password);
        logSignIn(db_, key, false, QStringLiteral("няма парола"));
        result.error = WrongLogin;
        return result;
    }

    // What decides the answer is read again under the write lock and written before it goes: attempts made at the
    // same time on other connections count one after another, and one that finds the account locked meanwhile
    // is refused as locked. A refusal commits its count and its journal row.
    const OpResult written = transact(db_, [&]() -> OpResult {
        const std::optional<SignInState> state = signInState(db_, key);
        if (!state) {
            logSignIn(db_, key, false, QStringLiteral("непознато име"));
            result.error = WrongLogin;
            return {};
        }
        if (state->lockedAt(now)) {
            logSignIn(db_, key, false, QStringLiteral("заключен профил"));
            result.error = lockedMessage(state->lockedUntil);
            return {};
        }
        const SecurityPolicy rules = policy();
        auto failure = [&](const QString &reason, const QString &message) -> OpResult {
            const int n = state->failed + 1;
            if (n < rules.lockAfter) {
                db_.exec(QStringLiteral("UPDATE users SET failed_count = ?, locked_until = ? WHERE id = ?"),
                         {n, QVariant(QMetaType(QMetaType::QString)), state->id});
                logSignIn(db_, key, false, reason);
                result.error = message;
            } else {
                db_.exec(QStringLiteral("UPDATE users SET failed_count = ?, locked_until = ? WHERE id = ?"),
                         {0, now.addSecs(qint64(rules.lockMinutes) * 60).toString(TimeFormat), state->id});
                logSignIn(db_, key, false, reason + QStringLiteral("; профилът е заключен"));
                result.error = QStringLiteral("Твърде много неуспешни опити. Профилът е заключен за %1.")
                                   .arg(countOf(rules.lockMinutes, QStringLiteral("минута"), QStringLiteral("минути")));
            }
            return {};
        };

        // A password changed since it was read is not the one the typed text was hashed for.
        const bool samePassword = state->hash == seen->hash && state->salt == seen->salt
                                  && state->iterations == seen->iterations;
        if (!samePassword
            || (hasPassword && (typed.isEmpty() || !constantTimeEquals(typed.toLatin1(), state->hash.toLatin1()))))
            return failure(QStringLiteral("грешна парола"), WrongLogin);

        qint64 newStep = state->lastStep;
        if (state->totpOn) {
            if (code.trimmed().isEmpty()) {
                result.error = QStringLiteral("Въведете кода от приложението за кодове.");
                result.needsCode = true;
                return {};
            }
            const qint64 step = totp::matchingStep(state->secret, code, now.toSecsSinceEpoch(), 1);
            if (step < 0 || step <= state->lastStep)
                return failure(QStringLiteral("грешен код от приложението"),
                               QStringLiteral("Кодът от приложението не е верен или вече е използван."));
            newStep = step;
        }

        db_.exec(QStringLiteral("UPDATE users SET failed_count = 0, locked_until = NULL, totp_last_step = ?, "
                                "last_login = ? WHERE id = ?"),
                 {newStep, now.toString(TimeFormat), state->id});
        logSignIn(db_, key, true,
                  state->totpOn ? QStringLiteral("парола и код")
                  : hasPassword ? QStringLiteral("парола")
                                : QStringLiteral("без парола"));
        for (const User &u : users()) {
            if (u.id == state->id)
                result.user = u;
        }
        writeAudit(db_, result.user ? result.user->fullName : key, QStringLiteral("Вход в програмата"),
                   QStringLiteral("user"), state->id);
        return {};
    });
    if (!written.ok()) {
        result = SignInResult{};
        result.error = written.error;
    }
    return result;
}

OpResult UserService::unlock(qint64 userId) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminUsers);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString name = fullNameOf(db_, userId);
        if (name.isEmpty())
            return fail(QStringLiteral("Няма такъв потребител."));
        db_.exec(QStringLiteral("UPDATE users SET failed_count = 0, locked_until = NULL WHERE id = ?"), {userId});
        writeAudit(db_, user_, QStringLiteral("Отключен профил на %1").arg(name), QStringLiteral("user"), userId);
        return {};
    });
}

OpResult UserService::startAppCode(qint64 userId, QString *secret) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString refusal = appCodeDenied(db_, user_, userId); !refusal.isEmpty())
            return fail(refusal);
        if (db_.scalar(QStringLiteral("SELECT totp_enabled FROM users WHERE id = ?"), {userId}).toInt() != 0)
            return fail(QStringLiteral("Кодът от приложение вече е включен. Изключете го, за да зададете нов ключ."));
        const QString key = totp::generateSecret();
        db_.exec(QStringLiteral("UPDATE users SET totp_secret = ?, totp_last_step = 0 WHERE id = ?"), {key, userId});
        // The new key leaves no trace in the audit trail.
        audit::takePending(db_, 0);
        if (secret)
            *secret = key;
        return {};
    });
}

QString UserService::pendingAppCodeSecret(qint64 userId) const
{
    if (!appCodeDenied(db_, user_, userId).isEmpty())
        return {};
    return db_
        .scalar(QStringLiteral("SELECT COALESCE(totp_secret, '') FROM users WHERE id = ? AND totp_enabled = 0"),
                {userId})
        .toString();
}

OpResult UserService::confirmAppCode(qint64 userId, const QString &code, const QDateTime &now) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString refusal = appCodeDenied(db_, user_, userId); !refusal.isEmpty())
            return fail(refusal);
        const QString key = pendingAppCodeSecret(userId);
        if (key.isEmpty())
            return fail(QStringLiteral("Няма подготвен ключ. Отворете формата отново."));
        const qint64 step = totp::matchingStep(key, code, now.toSecsSinceEpoch(), 1);
        if (step < 0)
            return fail(QStringLiteral("Кодът не съвпада. Проверете ключа в приложението и часовника на устройството."));
        db_.exec(QStringLiteral("UPDATE users SET totp_enabled = 1, totp_last_step = ? WHERE id = ?"), {step, userId});
        writeAudit(db_, user_, QStringLiteral("Включен код от приложение за %1").arg(fullNameOf(db_, userId)),
                   QStringLiteral("user"), userId);
        return {};
    });
}

OpResult UserService::disableAppCode(qint64 userId) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString refusal = appCodeDenied(db_, user_, userId); !refusal.isEmpty())
            return fail(refusal);
        db_.exec(QStringLiteral("UPDATE users SET totp_enabled = 0, totp_secret = NULL, totp_last_step = 0 WHERE id = ?"),
                 {userId});
        writeAudit(db_, user_, QStringLiteral("Изключен код от приложение за %1").arg(fullNameOf(db_, userId)),
                   QStringLiteral("user"), userId);
        return {};
    });
}

} // namespace tuvel
