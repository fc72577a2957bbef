#pragma once

// The domains table: every domain's descriptor (views/domain.h), one line each.

#include "views/domain.h"

#include <QList>

namespace tuvel::views {

// Every domain, in the order of the table: the registry tries the view groups of one tab in this order; the verbs
// take no key of each other's (tst_actions), so their order does not decide.
const QList<Domain> &domains();

} // namespace tuvel::views
