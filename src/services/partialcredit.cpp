#include "partialcredit.h"

namespace tuvel {

std::optional<Decimal> PartialCreditService::coefficient(int year) const
{
    const QVariant v = db.scalar(QStringLiteral("SELECT coefficient_micros FROM vat_coefficients WHERE year = ?"), {year});
    if (v.isNull())
        return std::nullopt;
    return Decimal{v.toLongLong()};
}

} // namespace tuvel
