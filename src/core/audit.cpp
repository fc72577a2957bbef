#include "audit.h"

#include "database.h"

// Placeholder until the capture triggers land.
namespace tuvel {
namespace audit {

void ensureCapture(const Database &db)
{
    db.captureActive = true;
}

QStringList capturedTables()
{
    return {};
}

QString takePending(const Database &, int)
{
    return {};
}

void recordUnclaimed(const Database &)
{
}

} // namespace audit

void writeAudit(const Database &, const QString &, const QString &, const QString &, qint64, const QString &)
{
}

} // namespace tuvel
