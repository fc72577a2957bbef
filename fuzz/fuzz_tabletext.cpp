// Table texts as the chart and opening-balance imports read them.

#include "services/chart.h"
#include "services/openings.h"
#include "services/tabletext.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!tuvel::tabletext::isText(text))
        return 0;
    int previous = 0;
    for (const auto &row : tuvel::tabletext::rows(text)) {
        // Rows come in text order, each on a line of its own.
        if (row.line <= previous || row.fields.isEmpty())
            __builtin_trap();
        previous = row.line;
        for (const QString &field : row.fields)
            (void)tuvel::tabletext::startsWithDigit(field);
    }
    (void)tuvel::readChartTable(text);
    // Every account takes a balance; a partner is found when its name starts with a digit.
    for (bool leva : {false, true}) {
        const tuvel::OpeningTable table = tuvel::readOpeningTable(
            text, leva, [](const QString &) { return true; },
            [](const QString &partner) { return tuvel::tabletext::startsWithDigit(partner) ? qint64(1) : qint64(0); });
        if (table.error.isEmpty() != (table.count > 0) || (!table.error.isEmpty() && !table.sums.isEmpty()))
            __builtin_trap();
    }
    return 0;
}
