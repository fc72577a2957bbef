// XLSX workbooks as the table imports and the attachment text extraction read them. An input whose
// first byte is odd is taken as the worksheet, shared-strings and styles XML, split at 0xFF bytes,
// and packed into a sound archive first, so that the XML reading is reached past the CRC checks.

#include "core/xlsxreader.h"
#include "core/zip.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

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
            zip.add(QString::fromLatin1(names[i]), parts.at(i));
        bytes = zip.finish();
    }
    QString error;
    (void)tuvel::XlsxReader::toCsv(tuvel::XlsxReader::read(bytes, &error));
    return 0;
}
