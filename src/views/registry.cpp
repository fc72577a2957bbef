#include "views/registry.h"

#include "views/fileviews.h"
#include "views/help.h"
#include "views/nomenclatureviews.h"

namespace tuvel::views {

namespace {

struct KeyParts {
    QString viewPart; // before the first ":"
    QString group;    // before the first "."
    QString code;     // between the first and the second "."
};

KeyParts split(const QString &key)
{
    KeyParts parts;
    parts.viewPart = key.section(QLatin1Char(':'), 0, 0);
    parts.group = parts.viewPart.section(QLatin1Char('.'), 0, 0);
    parts.code = parts.viewPart.section(QLatin1Char('.'), 1, 1);
    return parts;
}

} // namespace

Builder builderFor(const QString &key)
{
    const KeyParts parts = split(key);
    // Each tab's group builder lives with its domain; a group without one has no views yet.
    if (parts.group == QLatin1String("help"))
        return helpBuilder(parts.code);
    // The whole rest of the view part names the view: "nom.d.x" is no view of "nom".
    const QString rest = parts.viewPart.mid(parts.group.size() + 1);
    if (parts.group == QLatin1String("file"))
        return fileBuilder(rest);
    if (parts.group == QLatin1String("nom"))
        return nomenclatureBuilder(rest);
    return {};
}

QString viewRight(const QString &key)
{
    const KeyParts parts = split(key);
    if (parts.group.isEmpty() || parts.group == QLatin1String("help"))
        return {};
    if (parts.group == QLatin1String("file")) {
        if (parts.code == QLatin1String("open"))
            return {};
        if (parts.code == QLatin1String("audit") || parts.code == QLatin1String("signins"))
            return QStringLiteral("admin.audit");
        return QStringLiteral("admin.view");
    }
    return parts.group + QStringLiteral(".view");
}

} // namespace tuvel::views
