#include "company.h"

#include "core/document.h"

namespace tuvel {

CompanyInfo CompanyService::info() const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT name, eik, vat_number, address, representative, accounting_basis, "
                                          "currency, vat_period, vat_registered_on, COALESCE(iban, '') "
                                          "FROM company WHERE id = 1"));
    CompanyInfo c;
    if (!q.next())
        return c;
    c.name = q.value(0).toString();
    c.eik = q.value(1).toString();
    c.vatNumber = q.value(2).toString();
    c.address = q.value(3).toString();
    c.representative = q.value(4).toString();
    // An empty basis, currency or VAT period keeps the record's default.
    const auto textOr = [](const QVariant &value, const QString &fallback) {
        const QString text = value.toString();
        return text.isEmpty() ? fallback : text;
    };
    c.accountingBasis = textOr(q.value(5), c.accountingBasis);
    c.currency = textOr(q.value(6), c.currency);
    c.vatPeriod = textOr(q.value(7), c.vatPeriod);
    c.vatRegisteredOn = fromIsoDate(q.value(8).toString());
    c.iban = q.value(9).toString();
    return c;
}

} // namespace tuvel
