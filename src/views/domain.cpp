/*
 * Decides whether a verb takes an action key and turns the text parts of a key into the numbers,
 * flags and periods its operation needs.
 */
#include "views/domain.h"

#include "core/database.h"

namespace tuvel::views {

bool Verb::matches(const QString &key) const
{
    const QLatin1String verb(text);
    return match == Prefix ? key.startsWith(verb) : key == verb;
}

qint64 integer(const QString &text)
{
    bool ok = false;
    // Text such as "12a" or "" also gives 0, so a caller cannot tell unreadable text from a real
    // zero.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

qint32 integer32(const QString &text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

bool flag(const QString &text)
{
    return text == QLatin1String("1");
}

Period yearMonth(const QString &text)
{
    Period p;
    // "2026-3" gives year 2026 and month 3; "2026" alone gives month 0, and no range is checked
    // here.
    p.year = integer32(text.section(QLatin1Char('-'), 0, 0));
    p.month = integer32(text.section(QLatin1Char('-'), 1, 1));
    return p;
}

Period periodOf(const Context &context)
{
    Period p;
    p.year = context.period.year();
    p.month = context.period.month();
    return p;
}

QString finish(const OpResult &result, const QString &success, bool *ok)
{
    // On a refusal *ok is left untouched, so the caller must set it to false beforehand.
    if (!result.ok())
        return result.error;
    *ok = true;
    return success;
}

} // namespace tuvel::views
