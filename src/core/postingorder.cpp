/*
 * Builds SQL text around `posting_seq`, which both fragments read from `documents`.
 */
#include "postingorder.h"

namespace tuvel::postingorder {

QString next()
{
    // With no number stored yet MAX gives NULL, so the first is 0 + 1 = 1.
    return QStringLiteral("(SELECT COALESCE(MAX(posting_seq), 0) + 1 FROM documents)");
}

QString postedAfter(const QString &alias, const QString &id)
{
    return QStringLiteral("%1.posting_seq > (SELECT posting_seq FROM documents WHERE id = %2)").arg(alias, id);
}

} // namespace tuvel::postingorder
