/*
 * Builds SQL fragments for splicing into a query; the argument of `column` goes in unquoted, so
 * pass a fixed column name.
 */
#include "issuedparties.h"

namespace tuvel::issuedparty {

QString join()
{
    return QStringLiteral(" LEFT JOIN document_parties dp ON dp.document_id = d.id ");
}

QString name()
{
    return QStringLiteral("COALESCE(dp.partner_name, p.name, d.partner_label, '')");
}

QString column(const char *card)
{
    return QStringLiteral("COALESCE(dp.partner_%1, p.%1, '')").arg(QLatin1StringView(card));
}

} // namespace tuvel::issuedparty
