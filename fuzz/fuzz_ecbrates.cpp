// The central bank's daily exchange-rate file as the rates download reads it.

#include "services/rates.h"

#include <QByteArray>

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
    for (const tuvel::ExchangeRate &r : rates) {
        if (!r.date.isValid() || r.rate.micros <= 0)
            __builtin_trap();
    }
    return 0;
}
