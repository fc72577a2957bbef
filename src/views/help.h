#pragma once

// The views of the help tab: guide, keyboard shortcuts, legal basis, about and licences.

#include "views/table.h"

#include <QString>

namespace tuvel::views {

// The builder of a help view code ("g", "k", "n", "a", "l"); empty for any other code.
Builder helpBuilder(const QString &code);
Table guide(const Context &ctx);
// A key combination in the platform's own notation, with spaces for "+".
QString shortcut(const QString &keys);

} // namespace tuvel::views
