#pragma once

#include <QString>

namespace tuvel {

// A count and its noun in the form that agrees with it: "1 писмо", "3 писма", "0 писма". `many` is the form
// that follows any other number (for masculine nouns the counting form: "2 реда", "5 файла").
inline QString countOf(qint64 n, const QString &one, const QString &many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 || n == -1 ? one : many);
}

// Only the noun, for texts where the number stands apart from it.
inline QString nounFor(qint64 n, const QString &one, const QString &many)
{
    return n == 1 || n == -1 ? one : many;
}

} // namespace tuvel
