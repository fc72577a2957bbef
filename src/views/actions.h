#pragma once

// The action keys of the views' buttons: a verb and colon-separated arguments, run against one service.

#include "views/table.h"

#include <QString>

namespace tuvel::views {

// Runs the operation the key names; returns its message and sets *ok on success only.
// A service's refusal comes back unchanged; an unknown key gets "Непознато действие.".
QString runAction(const Context &context, const QString &key, bool *ok);

} // namespace tuvel::views
