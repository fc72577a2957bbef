#pragma once

// What the files of the closed sets (doctypes.cpp and the *sets.cpp of core) share: a code's title from the set's
// table of titles, and the conditions on a column of codes that they write out.

#include <QLatin1String>
#include <QString>

#include <cstddef>

namespace tuvel::codeset {

// The column of the alias ("l.type_code" for "l"), or the bare column for none.
inline QString columnOf(const QString &alias, QLatin1String column)
{
    return alias.isEmpty() ? QString(column) : alias + QLatin1Char('.') + column;
}

// The condition that the column compares so with the code, written in: a constant of ours, without quotes.
inline QString compared(const QString &alias, QLatin1String column, QLatin1String op, const QString &code)
{
    return columnOf(alias, column) + op + QLatin1Char('\'') + code + QLatin1Char('\'');
}

// A code of a set and its title.
struct Titled {
    const QString &code;
    QString title;
};

// The title of the code in a table of a set's codes; the fallback for a code of none.
template <std::size_t N>
QString titleOf(const Titled (&titles)[N], const QString &code, const QString &fallback)
{
    for (const Titled &t : titles) {
        if (t.code == code)
            return t.title;
    }
    return fallback;
}

} // namespace tuvel::codeset
