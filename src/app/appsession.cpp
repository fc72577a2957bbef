// AppController: the signed-in user, the user's rights and the end of a session.

#include "app/appcontroller.h"
#include "app/appcontroller_p.h"

#include "core/access.h"
#include "core/audit.h"
#include "services/settings.h"
#include "services/users.h"

#include <algorithm>

using namespace tuvel;
using namespace tuvel::appcontrol;

// Starts over from a blank session and signs someone in only when the company asks for no
// passwords; otherwise signedIn_ stays false until signIn succeeds. The user fields are cleared
// first, so nothing of the previous user survives a company without users or a failed read.
void AppController::startSession()
{
    // Work begun under the former session compares this number when it ends: a statement import
    // started at 4 still records its run at 5, but shows no message.
    ++sessionSerial_;
    signedIn_ = false;
    userName_.clear();
    userLogin_.clear();
    userRole_.clear();
    userId_ = 0;
    if (db_) {
        try {
            const UserService users(*db_, QString());
            if (!users.passwordsRequired()) {
                const QList<User> list = users.users();
                auto chosen = std::find_if(list.cbegin(), list.cend(), [](const User &u) {
                    return u.active && u.role == QLatin1String("chief_accountant");
                });
                // No active chief accountant: the first active user in the list stands in,
                // whatever the role.
                if (chosen == list.cend())
                    chosen = std::find_if(list.cbegin(), list.cend(), [](const User &u) { return u.active; });
                if (chosen != list.cend()) {
                    userName_ = chosen->fullName;
                    userLogin_ = chosen->login;
                    userRole_ = chosen->role;
                    userId_ = chosen->id;
                } else {
                    // With no active user at all there is a name but userId_ stays 0, which makes
                    // followUser leave this session alone.
                    userName_ = QStringLiteral("Администратор");
                }
                signedIn_ = true;
            }
        } catch (const DbError &e) {
            signedIn_ = false;
            userName_.clear();
            userLogin_.clear();
            userRole_.clear();
            userId_ = 0;
            qWarning("Cannot read users: %s", qUtf8Printable(e.message));
        }
    }
    if (signedIn_)
        idleTimer_.start();
    // Runs after the user fields are set, because the rights are looked up by userName_. It may
    // emit sessionChanged itself, so listeners can hear the signal twice.
    updateRights();
    emit sessionChanged();
}

// Returns an empty string on success, otherwise the text to show. A refused attempt returns before
// any field is touched, so the session stays as it was.
QString AppController::signIn(const QString &login, const QString &password, const QString &code)
{
    if (!db_)
        return QStringLiteral("Няма отворена фирма.");
    try {
        const SignInResult result =
            UserService(*db_, QString()).signInWith(login, password, code, QDateTime::currentDateTime());
        if (!result.user)
            return result.error;
        userName_ = result.user->fullName;
        userLogin_ = result.user->login;
        userRole_ = result.user->role;
        userId_ = result.user->id;
        signedIn_ = true;
        ++sessionSerial_;
        idleTimer_.start();
        // The rights are renewed before the signals and refresh(), since can() and figuresShown()
        // answer from the stored rights_.
        updateRights();
        emit sessionChanged();
        refresh();
        emit documentsChanged();
        return {};
    } catch (const DbError &e) {
        return e.message;
    }
}

void AppController::signOut()
{
    bool required = false;
    if (db_) {
        try {
            required = UserService(*db_, QString()).passwordsRequired();
        } catch (const DbError &e) {
            notifyError(e.message);
            return;
        }
    }
    // Without an open company required is still false, so this return also keeps the audit line
    // below from dereferencing a null db_.
    if (!required) {
        notify(QStringLiteral("Без пароли няма вход и изход. Задайте пароли във Файл › Потребители и права."));
        return;
    }
    // The session ends only after its end is on record; a storage error keeps it open and is shown.
    try {
        writeAudit(*db_, userName_, QStringLiteral("Изход от програмата"), QStringLiteral("user"), 0);
    } catch (const DbError &e) {
        notifyError(e.message);
        return;
    }
    signedIn_ = false;
    ++sessionSerial_;
    userName_.clear();
    userLogin_.clear();
    userRole_.clear();
    userId_ = 0;
    // The next user's undo never reaches this user's change.
    forgetUndo();
    // signedIn_ is already false here, so this empties rights_.
    updateRights();
    emit sessionChanged();
    // The window keeps nothing of the books: the figures, the journal and the open view are read again, refused.
    refresh();
    emit documentsChanged();
}

// Ends the session only if passwords are in use and the company has auto_signout on, which counts
// as off when not set. A read error leaves the session open.
void AppController::idleExpired()
{
    if (!db_ || !signedIn_)
        return;
    try {
        if (!UserService(*db_, QString()).passwordsRequired()
            || !SettingsService(*db_, userName_).isOn(QStringLiteral("auto_signout"), false))
            return;
    } catch (const DbError &) {
        return;
    }
    signOut();
    // signOut() can return with the session still open, for instance when the audit entry fails,
    // so the message depends on the outcome. IdleMinutes is 900000 / 60000 = 15.
    if (!signedIn_)
        notify(QStringLiteral("Изход след %1 минути без действие.").arg(IdleMinutes));
}

// Finds the user by id, not by name, so a renamed user is still recognised and a changed name,
// login or role is taken over. rights_ is not renewed here; updateRights looks them up by the name
// set here.
void AppController::followUser()
{
    if (!db_ || !signedIn_ || userId_ <= 0)
        return;
    try {
        for (const User &u : UserService(*db_, QString()).users()) {
            if (u.id != userId_)
                continue;
            if (u.fullName == userName_ && u.login == userLogin_ && u.role == userRole_)
                return;
            userName_ = u.fullName;
            userLogin_ = u.login;
            userRole_ = u.role;
            emit sessionChanged();
            return;
        }
    } catch (const DbError &e) {
        qWarning("Cannot read the signed-in user: %s", qUtf8Printable(e.message));
    }
}

// Replaces the stored rights and emits sessionChanged only when the list differs. A read error
// leaves no rights rather than the old ones.
void AppController::updateRights()
{
    QStringList next;
    if (db_ && signedIn_) {
        try {
            next = access::rightsOfUser(*db_, userName_);
        } catch (const DbError &e) {
            next.clear();
            qWarning("Cannot read rights: %s", qUtf8Printable(e.message));
        }
    }
    if (next != rights_) {
        rights_ = next;
        emit sessionChanged();
    }
}

bool AppController::figuresShown() const
{
    return db_ && signedIn_ && rights_.contains(QLatin1String(rights::OpsView));
}

QString AppController::userRoleName() const
{
    if (!db_ || userRole_.isEmpty())
        return {};
    try {
        return access::roleName(*db_, userRole_);
    } catch (const DbError &) {
        // The stored role key is shown when its name can't be read.
        return userRole_;
    }
}

// Answers from rights_ without touching the database, so a changed right counts only after
// updateRights has run.
bool AppController::can(const QString &right) const
{
    return rights_.contains(right, Qt::CaseSensitive);
}

// The right to enter in a single module is enough.
bool AppController::canEdit() const
{
    return std::any_of(std::begin(rights::entry::Modules), std::end(rights::entry::Modules),
                       [this](const rights::EntryRights &set) { return can(QLatin1String(set.enter)); });
}

bool AppController::canEnter(const QString &module) const
{
    // The dot keeps a module from matching a longer name: "ab" becomes "ab.", which "abc.x" does
    // not start with.
    const QString prefix = module + QLatin1Char('.');
    return std::any_of(std::begin(rights::entry::Modules), std::end(rights::entry::Modules),
                       [&](const rights::EntryRights &set) {
                           const QLatin1String enter(set.enter);
                           return enter.startsWith(prefix) && can(enter);
                       });
}

// An empty result doesn't prove permission: it also comes back without an open company or for a
// module that has no entry. If a module has several entries, the refusal names the first.
QString AppController::enterRefusal(const QString &module) const
{
    if (canEnter(module) || !database())
        return {};
    const QString prefix = module + QLatin1Char('.');
    for (const rights::EntryRights &set : rights::entry::Modules) {
        const QLatin1String enter(set.enter);
        if (enter.startsWith(prefix))
            return access::refusal(*database(), userName(), enter);
    }
    return {};
}

// Names only the rights that are lacking: if A, B and C are needed and B is held, the refusal is
// about A and C. Empty when none is lacking, but also without a company.
QString AppController::refusalOf(const QStringList &needed) const
{
    if (!database())
        return {};
    QStringList missing;
    for (const QString &right : needed) {
        if (!can(right))
            missing << right;
    }
    return missing.isEmpty() ? QString() : access::refusal(*database(), userName(), missing);
}

bool AppController::canClose() const
{
    return can(rights::FsClose);
}

// Any one of these four rights is enough, so a specific administrative action needs its own check.
bool AppController::canAdmin() const
{
    return can(rights::AdminUsers) || can(rights::AdminSettings)
           || can(rights::AdminCompany) || can(rights::NomManage);
}
