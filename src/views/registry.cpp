#include "views/registry.h"

#include "views/fileviews.h"
#include "views/help.h"
#include "views/nomenclatureviews.h"
#include "views/reportviews.h"

namespace tuvel::views {

namespace {

// The domain of the tab group, or null.
const ViewGroup *groupOf(const QString &group)
{
    for (const ViewGroup &g : viewGroups()) {
        if (group == QLatin1String(g.group))
            return &g;
    }
    return nullptr;
}

} // namespace

const QList<ViewGroup> &viewGroups()
{
    // One line per domain.
    static const QList<ViewGroup> groups = {
        helpViews(),
        fileViews(),
        nomenclatureViews(),
        reportViews(),
    };
    return groups;
}

QStringList viewKeys()
{
    QStringList keys;
    for (const ViewGroup &group : viewGroups()) {
        if (!group.names)
            continue;
        for (const QString &name : group.names())
            keys.append(QLatin1String(group.group) + QLatin1Char('.') + name);
    }
    return keys;
}

Builder builderFor(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    const ViewGroup *group = groupOf(parts.group);
    return group ? group->builder(parts) : Builder();
}

QString viewRight(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    if (parts.group.isEmpty())
        return {};
    const ViewGroup *group = groupOf(parts.group);
    if (group && group->right)
        return group->right(parts);
    return parts.group + QStringLiteral(".view");
}

} // namespace tuvel::views
