#pragma once

// Small helpers shared by the service source files.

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

} // namespace tuvel
