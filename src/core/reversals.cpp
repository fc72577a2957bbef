#include "reversals.h"

namespace tuvel::reversal {

namespace {

// The reversals of the document that stand, the select list `what`.
QString standing(const QString &what, const QString &id)
{
    return QStringLiteral("SELECT %1 FROM documents rv WHERE rv.storno_of = %2 AND NOT EXISTS (SELECT 1 FROM "
                          "documents rvs WHERE rvs.storno_of = rv.id)")
        .arg(what, id);
}

} // namespace

QString reversed(const QString &id)
{
    return QStringLiteral("EXISTS (") + standing(QStringLiteral("1"), id) + QLatin1Char(')');
}

QString notReversed(const QString &id)
{
    return QStringLiteral("NOT ") + reversed(id);
}

QString standingType(const QString &id)
{
    return QLatin1Char('(') + standing(QStringLiteral("rv.type_code"), id) + QLatin1Char(')');
}

} // namespace tuvel::reversal
