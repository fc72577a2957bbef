#include "access.h"

// Placeholder until the rights catalogue lands.
namespace tuvel::access {

bool can(const Database &, const QString &, const QString &)
{
    return true;
}

QString denied(const Database &, const QString &, const QString &)
{
    return {};
}

} // namespace tuvel::access
