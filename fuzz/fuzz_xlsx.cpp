// XLSX workbooks as the table imports and the attachment text extraction read them: the sheet read whole, its rows
// widened to the widest and joined into the imports' text, and the search text of an attached workbook. An input whose first byte is odd
// is taken as the worksheet, shared-strings and styles XML, split at 0xFF bytes, and packed into a sound archive
// first, so that the XML reading is reached past the CRC checks. Inside such a part the byte 0xFD marks a
// start and 0xFE followed by a byte n doubles what was written since the latest open mark n times, closing that
// mark (up to 8 MiB a part), so that a small input can name one long string from many cells, or hold millions
// of cells.

#include "core/xlsxreader.h"
#include "core/zip.h"
#include "services/pdftext.h"
#include "services/tabletext.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype MaxPart = 8 * 1024 * 1024;
constexpr qsizetype SearchText = 2'097'152;

QByteArray expanded(const QByteArray &part)
{
    QByteArray out;
    QList<qsizetype> marks;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part.at(i);
        if (c == char(0xFD)) {
            marks.append(out.size());
        } else if (c == char(0xFE) && i + 1 < part.size()) {
            const qsizetype mark = marks.isEmpty() ? 0 : marks.takeLast();
            const int times = uchar(part.at(++i)) % 32;
            for (int t = 0; t < times && out.size() - mark > 0 && 2 * out.size() - mark <= MaxPart; ++t)
                out += out.mid(mark);
        } else if (out.size() < MaxPart) {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        const QList<QByteArray> parts = bytes.split(char(0xFF));
        const char *names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"};
        tuvel::ZipWriter zip;
        for (int i = 0; i < 3 && i < parts.size(); ++i)
            zip.add(QString::fromLatin1(names[i]), expanded(parts.at(i)));
        bytes = zip.finish();
    }
    QString error;
    // As the table imports take it: every row with cells as wide as the widest, within the bound of cells.
    QString csv;
    if (bytes.startsWith("PK\x03\x04"))
        (void)tuvel::tabletext::fromFile(bytes, &csv, &error);
    else
        csv = tuvel::XlsxReader::toCsv(tuvel::XlsxReader::read(bytes, &error));
    // A quoted cell doubles its quotes and adds two.
    if (csv.size() > 4 * tuvel::XlsxReader::MaxText + 3 * tuvel::XlsxReader::MaxCells)
        __builtin_trap();
    bool cut = false;
    if (tuvel::fileText(QStringLiteral("book.xlsx"), bytes, SearchText, &cut).size() > SearchText)
        __builtin_trap();
    return 0;
}
