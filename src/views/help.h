#pragma once

// The views of the help tab: guide, keyboard shortcuts, legal basis, about and licences.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The help domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "help" group ("help.g"), open to everyone.
Domain helpDomain();
// The builder of one of the five views "g", "k", "n", "a" and "l"; empty for any other text.
Builder helpBuilder(const QString &view);
Table guide(const Context &ctx);
// A key combination in the platform's own notation, with spaces for "+".
QString shortcut(const QString &keys);

} // namespace tuvel::views
