/*
 * Creates, renames, deletes and changes the rights of a company file's custom roles, held in the
 * tables roles and role_rights. Each operation runs in one transaction and keeps one order: the
 * AdminUsers right, then the checks on its input, then the writes, then an audit row. The first
 * check that fails ends the operation with a message for the user, before anything is written.
 * Built-in roles are kept out by customRole, which the operations on an existing role call before
 * they write. A right is handed on only when notHeld has nothing to report for the acting user.
 */
#include "roles.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/identifiers.h"
#include "core/textbound.h"
#include "support.h"

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("role");

// Trimmed, inner runs of white space as one blank; never null, so that it binds as the empty text.
QString simplified(const QString &text)
{
    return textNotNull(text.simplified());
}

const QString BuiltinUnchanged = QStringLiteral("Вградените роли не се променят. Създайте своя роля като копие.");

// A custom role by its code: its name, or the refusal for an unknown or built-in role.
struct CustomRole {
    // Filled only when the role may be changed; on a refusal it stays empty, so callers test
    // `refusal` and not the name.
    QString name;
    QString refusal;
};

// The caller words the refusal for a built-in role, since deleting one and editing one need
// different messages; an unknown code gets the same message everywhere.
CustomRole customRole(const Database &db, const QString &code, const QString &builtinRefusal)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, builtin FROM roles WHERE code = ?"), {code});
    if (!q.next())
        return {{}, QStringLiteral("Няма такава роля.")};
    if (q.value(1).toInt() != 0)
        return {{}, builtinRefusal};
    return {q.value(0).toString(), {}};
}

} // namespace

// Keeps a reference to the database, which must outlive the service; the user name is the
// service's own copy.
RoleService::RoleService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

OpResult RoleService::create(const QString &rawName, const QString &note, const QString &copyFrom,
                             QString *codeOut) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminUsers);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The lengths are measured on the simplified text, which is what gets stored, so surplus
        // blanks do not count against the bound.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Името на ролята"), rawName.simplified(), textbound::Name},
            {QStringLiteral("Описанието"), note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const QString name = simplified(rawName);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на ролята."));
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM roles WHERE name = ?)"), {name}).toBool())
            return fail(QStringLiteral("Вече има роля „%1“.").arg(name));
        // Different names can give the same slug, so the code is numbered until it is free: with a
        // base of "a_b" the tries are role_a_b, role_a_b_2, role_a_b_3. The search and the insert
        // share the transaction.
        const QString base = ids::slug(name).replace(QLatin1Char('-'), QLatin1Char('_'));
        QString code = QStringLiteral("role_") + base;
        for (int n = 2; db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM roles WHERE code = ?)"), {code}).toBool();
             ++n)
            code = QStringLiteral("role_%1_%2").arg(base).arg(n);

        // The source role is not passed through customRole, so a built-in role can be copied too.
        // Its rights are tested against the user's own before the insert, so copying is no way
        // round the limit that setRight puts on granting.
        const QStringList keys = copyFrom.isEmpty() ? QStringList() : access::rightsOf(db_, copyFrom);
        if (const QString lacking = notHeld(db_, user_, keys); !lacking.isEmpty())
            return fail(lacking);

        db_.exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES (?, ?, ?, 0)"),
                 {code, name, simplified(note)});
        for (const QString &key : keys)
            db_.exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES (?, ?)"), {code, key});
        writeAudit(db_, user_, QStringLiteral("Създадена роля %1 с %2 права").arg(name, QString::number(keys.size())),
                   Entity);
        if (codeOut)
            *codeOut = code;
        return {};
    });
}

OpResult RoleService::rename(const QString &code, const QString &rawName, const QString &note) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminUsers);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Името на ролята"), rawName.simplified(), textbound::Name},
            {QStringLiteral("Описанието"), note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // An unknown code is refused like in the other operations, rather than reported as saved.
        if (const CustomRole role = customRole(db_, code, BuiltinUnchanged); !role.refusal.isEmpty())
            return fail(role.refusal);
        const QString name = simplified(rawName);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на ролята."));
        // The role's own row is left out of the search, so a change of the note alone, under the
        // same name, is not refused as a duplicate. The code never changes here, because users and
        // role_rights refer to the role by it.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM roles WHERE name = ? AND code <> ?)"), {name, code})
                .toBool())
            return fail(QStringLiteral("Вече има роля „%1“.").arg(name));
        db_.exec(QStringLiteral("UPDATE roles SET name = ?, note = ? WHERE code = ?"), {name, simplified(note), code});
        writeAudit(db_, user_, QStringLiteral("Преименувана роля %1").arg(name), Entity);
        return {};
    });
}

OpResult RoleService::remove(const QString &code) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminUsers);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The name is read before the row is deleted, as the audit text still needs it afterwards.
        const CustomRole role = customRole(db_, code, QStringLiteral("Вградена роля не може да бъде изтрита."));
        if (!role.refusal.isEmpty())
            return fail(role.refusal);
        const QString &name = role.name;
        // users.role holds the role's code, so deleting a role in use would leave those users
        // pointing at nothing.
        if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE role = ?"), {code}).toLongLong() > 0)
            return fail(QStringLiteral("Ролята е дадена на потребители. Сменете им ролята и опитайте отново."));
        db_.exec(QStringLiteral("DELETE FROM roles WHERE code = ?"), {code});
        writeAudit(db_, user_, QStringLiteral("Изтрита роля %1").arg(name), Entity);
        return {};
    });
}

OpResult RoleService::setRight(const QString &code, const QString &right, bool granted) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminUsers);
        if (!refusal.isEmpty())
            return fail(refusal);
        const CustomRole role = customRole(db_, code, BuiltinUnchanged);
        if (!role.refusal.isEmpty())
            return fail(role.refusal);
        const QString &name = role.name;
        if (!access::isKnown(right))
            return fail(QStringLiteral("Непознато право %1.").arg(right));
        // Only granting asks whether the user holds the right; taking one away needs no more than
        // AdminUsers.
        if (granted) {
            if (const QString lacking = notHeld(db_, user_, {right}); !lacking.isEmpty())
                return fail(lacking);
        }
        // Repeating a change is no error: a second grant is ignored and a second withdrawal
        // deletes no row, though the audit row is written each time.
        if (granted)
            db_.exec(QStringLiteral("INSERT OR IGNORE INTO role_rights (role_code, right_key) VALUES (?, ?)"),
                     {code, right});
        else
            db_.exec(QStringLiteral("DELETE FROM role_rights WHERE role_code = ? AND right_key = ?"), {code, right});
        writeAudit(db_, user_,
                   QStringLiteral("Роля %1: %2 право „%3“")
                       .arg(name, granted ? QStringLiteral("дадено") : QStringLiteral("отнето"),
                            access::rightTitle(right)),
                   Entity);
        return {};
    });
}

} // namespace tuvel
