#pragma once

#include "core/database.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// One user as the user list shows it.
struct User {
    qint64 id = 0;
    QString login;
    QString fullName;
    QString role;
    bool active = false;
    bool hasPassword = false;
    QString lastLogin;
    bool totpEnabled = false;
    QDateTime lockedUntil; // valid only while the lock lasts
};

// What the user form passes to `UserService::save`.
struct UserInput {
    qint64 id = 0;
    QString login;
    QString fullName;
    QString role;
    bool active = true;
    QString password; // empty: keep the present one
    // The acting user's own new password, set in the same step while `UserService::ownPasswordNeeded`: the first
    // password given to another user makes one compulsory for everybody, the actor too. Ignored otherwise.
    QString ownPassword;
};

// The password and lockout policy of the company.
struct SecurityPolicy {
    int minLength = 10;
    int lockAfter = 5;
    int lockMinutes = 15;
};

// The answer of a sign-in attempt.
struct SignInResult {
    std::optional<User> user;
    QString error;
    bool needsCode = false;
};

// Users, passwords, sign-in and authenticator codes of one company file.
class UserService {
public:
    UserService(const Database &db, QString user);

    static constexpr int Iterations = 120000;

    QList<User> users() const;
    std::optional<User> find(const QString &key) const;
    // Whether the user `userId` is the acting one: its full name is the session's name. False for an unknown id.
    bool isActing(qint64 userId) const;
    OpResult save(const UserInput &input) const;
    // The refusal of a login and full name (trimmed, the login in lower case) by the rules every user keeps: the
    // login's letters and length, the name's length, a name given, neither the program's own; empty when they pass.
    static QString nameRefusal(const QString &login, const QString &fullName);
    bool passwordsRequired() const;
    // True when the acting user, one of this company's users and without a password, would be shut out by giving
    // the first password to the user `userId` (0: a new user): the save then needs the actor's own password too.
    bool ownPasswordNeeded(qint64 userId) const;
    QString passwordProblem(const QString &password, const QString &login, const QString &fullName) const;
    // What `passwordProblem` asks of a password, said before one is typed: "поне 10 знака, с поне една буква и една
    // цифра, без името за вход и името на потребителя".
    QString passwordRules() const;
    static QString hashPassword(const QString &password, const QByteArray &salt, int iterations);
    SecurityPolicy policy() const;
    OpResult setPolicy(const SecurityPolicy &policy) const;

    SignInResult signInWith(const QString &login, const QString &password, const QString &code,
                            const QDateTime &now) const;
    OpResult unlock(qint64 userId) const;
    OpResult startAppCode(qint64 userId, QString *secret = nullptr) const;
    QString pendingAppCodeSecret(qint64 userId) const;
    OpResult confirmAppCode(qint64 userId, const QString &code, const QDateTime &now) const;
    OpResult disableAppCode(qint64 userId) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
