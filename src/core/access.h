#pragma once

#include <QString>

namespace tuvel {

class Database;

namespace access {

// The program's own actor; it holds every right.
inline const QString System = QStringLiteral("Система");

// Whether the actor holds the right.
bool can(const Database &db, const QString &actor, const QString &right);
// Empty when the actor holds the right, else the refusal sentence.
QString denied(const Database &db, const QString &actor, const QString &right);

} // namespace access
} // namespace tuvel
