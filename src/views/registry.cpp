#include "views/registry.h"

#include "core/access.h"
#include "views/domains.h"

namespace tuvel::views {

namespace {

// The domain that builds the key's view, or null. Several domains may share a tab group; the first one with a
// builder for the view takes it; a key no domain builds belongs to the first domain of its group.
const ViewGroup *groupOf(const keys::ViewKey &key)
{
    const ViewGroup *first = nullptr;
    for (const ViewGroup &g : viewGroups()) {
        if (key.group != QLatin1String(g.group))
            continue;
        if (g.builder(key))
            return &g;
        if (!first)
            first = &g;
    }
    return first;
}

} // namespace

const QList<ViewGroup> &viewGroups()
{
    static const QList<ViewGroup> groups = [] {
        QList<ViewGroup> all;
        for (const Domain &domain : domains())
            all += domain.views;
        return all;
    }();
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
    const ViewGroup *group = groupOf(parts);
    return group ? group->builder(parts) : Builder();
}

bool heavyView(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    if (parts.group.isEmpty())
        return false;
    const ViewGroup *group = groupOf(parts);
    return group && group->heavy && group->builder(parts) && group->heavy(parts);
}

QString viewRight(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    if (parts.group.isEmpty())
        return {};
    const ViewGroup *group = groupOf(parts);
    if (group && group->right)
        return group->right(parts);
    // A group of no module is seen by those who see the administration.
    const QString right = rights::viewOf(parts.group);
    return right.isEmpty() ? QLatin1String(rights::AdminView) : right;
}

QString exportRight(const QString &key)
{
    const QString right = viewRight(key);
    return right.isEmpty() ? QString(QLatin1String(rights::AdminView)) : right;
}

} // namespace tuvel::views
