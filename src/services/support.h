#pragma once

// Small helpers shared by the service source files.

#include "core/access.h"
#include "core/database.h"

#include <QString>
#include <QVariant>

namespace tuvel {

// A failed result with the given message; never throws.
inline OpResult fail(const QString &message)
{
    return OpResult{0, message};
}

// The text, never null, so that an empty one binds as the empty text and not as NULL.
inline QString textNotNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A trimmed text for binding, or NULL when it is empty.
inline QVariant textOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// The first of the rights that the actor does not hold, or empty.
inline QString firstNotHeld(const Database &db, const QString &actor, const QStringList &rights)
{
    for (const QString &right : rights) {
        if (!access::can(db, actor, right))
            return right;
    }
    return {};
}

// Empty when the actor holds every one of the rights, else the refusal naming the first one lacking:
// rights are passed on, to a role or through a role, only by someone who holds them.
inline QString notHeld(const Database &db, const QString &actor, const QStringList &rights)
{
    const QString right = firstNotHeld(db, actor, rights);
    if (right.isEmpty())
        return {};
    return QStringLiteral("Не можете да давате право, което нямате: %1.").arg(access::rightTitle(right));
}

} // namespace tuvel
