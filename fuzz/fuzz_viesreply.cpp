// A reply of the EU's VIES service as the VAT-number check reads it.

#include "services/partners.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tuvel::ViesResult r = tuvel::PartnerService::parseViesReply(bytes);
    // An answer is valid or invalid with no message, or an error with one and no name.
    const bool answer = r.status == QLatin1String("valid") || r.status == QLatin1String("invalid");
    if (answer ? !r.error.isEmpty() : (r.status != QLatin1String("error") || r.error.isEmpty() || !r.name.isEmpty()))
        __builtin_trap();
    return 0;
}
