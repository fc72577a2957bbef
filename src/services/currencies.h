#pragma once

// The second currency of reports and the stored exchange rates.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tuvel {

// One exchange rate: units of the currency per 1 euro, the day it was fixed and where it came from.
struct ExchangeRate {
    Decimal rate;
    QDate date;
    QString source;
};

class CurrencyService {
public:
    explicit CurrencyService(const Database &db)
        : db_(db)
    {
    }

    // The setting "report.currency2"; "BGN" when it is empty or missing.
    QString reportCurrency() const;
    // 1 for the euro, the fixed rate for leva, otherwise the latest stored rate on or before the date.
    std::optional<ExchangeRate> rate(const QString &currency, const QDate &date) const;

private:
    const Database &db_;
};

} // namespace tuvel
