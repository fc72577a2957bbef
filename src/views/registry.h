#pragma once

// From a view key ("rep.tb", "rep.gl:411") to its builder and to the right needed to see it.

#include "views/domain.h"

#include <QList>
#include <QString>

namespace tuvel::views {

// The builder of the key's view; empty when no builder makes it.
Builder builderFor(const QString &key);
// The right a user needs to see the view; empty when it is open to everyone.
QString viewRight(const QString &key);
// The right to write the view into a file or print it: its view right; a view open to everyone (the list of
// companies) takes the administration's, so that nothing leaves with nobody signed in.
QString exportRight(const QString &key);
// Whether the key's view is built on a worker thread, as its group declares.
bool heavyView(const QString &key);

// The key of every view the groups list, without a parameter ("nom.ch"), group by group.
QStringList viewKeys();

// Every domain's tab groups, in the order of the domains table.
const QList<ViewGroup> &viewGroups();

} // namespace tuvel::views
