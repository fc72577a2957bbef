// Delimited texts as every table import's reader reads them, and as the chart and opening-balance imports take them.

#include "services/bankfiles.h"
#include "services/chart.h"
#include "services/openings.h"
#include "services/tabletext.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // A stray byte is named on a line of the file; UTF-8 text has none.
    const qint32 stray = tuvel::strayByteLine(bytes);
    if (stray < 0 || stray > bytes.count('\n') + bytes.count('\r') + 1
        || (stray > 0 && QString::fromUtf8(bytes).toUtf8() == bytes))
        __builtin_trap();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!tuvel::tabletext::isText(text))
        return 0;
    using namespace tuvel::tabletext;
    for (const Separators &separators : {JournalLines, AccountLines, ListRows, StatementRows}) {
        const Rows read = rows(text, separators);
        // A refused text gives no rows and names its line.
        if (!read.error.isEmpty() && (!read.rows.isEmpty() || !read.error.startsWith(QStringLiteral("Ред "))))
            __builtin_trap();
        int previous = 0;
        for (const Row &row : read.rows) {
            // Rows come in text order, each on a line of its own.
            if (row.line <= previous || row.fields.isEmpty())
                __builtin_trap();
            previous = row.line;
            for (const QString &field : row.fields)
                (void)startsWithDigit(field);
        }
    }
    (void)tuvel::readChartTable(text);
    // Every account takes a balance; a partner is found when its name starts with a digit; accounts of group 41
    // require one.
    for (bool leva : {false, true}) {
        const tuvel::OpeningTable table = tuvel::readOpeningTable(
            text, leva, [](const QString &) { return true; },
            [](const QString &partner, QString &) {
                return tuvel::tabletext::startsWithDigit(partner) ? qint64(1) : qint64(0);
            },
            [](const QString &account) { return account.startsWith(QLatin1String("41")); });
        if (table.error.isEmpty() != (table.count > 0) || (!table.error.isEmpty() && !table.sums.isEmpty()))
            __builtin_trap();
    }
    return 0;
}
