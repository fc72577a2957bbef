#include "services/currencies.h"

#include "core/document.h"
#include "services/settingvalues.h"

#include <QSqlQuery>

namespace tuvel {

QString CurrencyService::reportCurrency() const
{
    const QString code = setting(db_, QStringLiteral("report.currency2")).trimmed();
    return code.isEmpty() ? QStringLiteral("BGN") : code;
}

std::optional<ExchangeRate> CurrencyService::rate(const QString &currency, const QDate &date) const
{
    if (currency.isEmpty() || currency == QLatin1String("EUR"))
        return ExchangeRate{Decimal{1000000}, date, QStringLiteral("евро")};
    if (currency == QLatin1String("BGN"))
        return ExchangeRate{Decimal{1955830}, date, QStringLiteral("фиксиран")};
    QSqlQuery q = db_.exec(QStringLiteral("SELECT rate_micros, rate_date, source FROM exchange_rates "
                                          "WHERE currency = ? AND rate_date <= ? ORDER BY rate_date DESC LIMIT 1"),
                           {currency, isoDate(date)});
    if (!q.next())
        return std::nullopt;
    return ExchangeRate{Decimal{q.value(0).toLongLong()}, fromIsoDate(q.value(1).toString()), q.value(2).toString()};
}

} // namespace tuvel
