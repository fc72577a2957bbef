// Table texts as the chart and opening-balance imports read them.

#include "services/tabletext.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!tuvel::tabletext::isText(text))
        return 0;
    for (const auto &row : tuvel::tabletext::rows(text)) {
        for (const QString &field : row.fields) {
            (void)tuvel::tabletext::unquoted(field);
            (void)tuvel::tabletext::startsWithDigit(field);
        }
    }
    return 0;
}
