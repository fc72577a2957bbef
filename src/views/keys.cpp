/*
 * Cuts keys at colons and view parts at dots without judging them: a missing piece comes out
 * empty.
 */
#include "views/keys.h"

#include <tuple>

namespace tuvel::views::keys {

QString field(const QString &key, int index)
{
    return key.section(QLatin1Char(':'), index, index);
}

QString rest(const QString &key, int index)
{
    return key.section(QLatin1Char(':'), index);
}

std::pair<QString, QString> split(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {key, QString()};
    return {key.left(colon), key.mid(colon + 1)};
}

ViewKey viewKey(const QString &key)
{
    ViewKey parts;
    std::tie(parts.view, parts.param) = split(key);
    parts.group = parts.view.section(QLatin1Char('.'), 0, 0);
    parts.code = parts.view.section(QLatin1Char('.'), 1, 1);
    // The 1 skips the dot. For "help" position 5 lies past the end, and mid() gives an empty name.
    parts.name = parts.view.mid(parts.group.size() + 1);
    return parts;
}

} // namespace tuvel::views::keys
