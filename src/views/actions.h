#pragma once

// The action keys of the views' buttons: a verb and colon-separated arguments, run against one service.

#include "views/domain.h"

#include <QList>
#include <QString>

namespace tuvel::views {

// Runs the operation the key names; returns its message and sets *ok on success only.
// A service's refusal comes back unchanged; an unknown key gets "Непознато действие.".
QString runAction(const Context &context, const QString &key, bool *ok);
// The same against the given verbs, tested from the first: the first that matches decides.
QString runAction(Verbs verbs, const Context &context, const QString &key, bool *ok);

// Every domain's verbs in the order runAction tests them.
const QList<Verb> &verbTable();

} // namespace tuvel::views
