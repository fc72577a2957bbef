#pragma once

#include "core/database.h"

#include <QString>

namespace tuvel {

// Files a refused attempt (a missing right) in the audit trail and returns the refusal as the result.
// The refusal stands even when it cannot be filed.
OpResult refuse(const Database &db, const QString &user, const QString &message, const QString &entity,
                qint64 entityId = 0);

} // namespace tuvel
