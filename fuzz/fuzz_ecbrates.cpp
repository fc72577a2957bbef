// The central bank's exchange-rate files, the daily one and that of 90 days, as the rates download reads them.

#include "services/rates.h"

#include <QByteArray>
#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const QList<tuvel::ExchangeRate> rates = tuvel::RateService::parseEcb(xml, &error);
    // Either rates and no reason, or a reason and nothing.
    if (rates.isEmpty() == error.isEmpty())
        __builtin_trap();
    // Within the reader's bounds of days and Cube elements.
    QSet<QDate> days;
    for (const tuvel::ExchangeRate &r : rates) {
        if (!r.date.isValid() || r.rate.micros <= 0)
            __builtin_trap();
        days.insert(r.date);
    }
    if (days.size() > tuvel::RateService::MaxDays || rates.size() > tuvel::RateService::MaxCells)
        __builtin_trap();
    return 0;
}
