#pragma once

// From a view key ("rep.tb", "rep.gl:411") to its builder and to the right needed to see it.

#include "views/table.h"

#include <QString>

namespace tuvel::views {

// The builder of the key's view; empty when no builder makes it.
Builder builderFor(const QString &key);
// The right a user needs to see the view; empty when it is open to everyone.
QString viewRight(const QString &key);

} // namespace tuvel::views
