// XLSX workbooks as the table imports and the attachment text extraction read them.

#include "core/xlsxreader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    (void)tuvel::XlsxReader::toCsv(tuvel::XlsxReader::read(bytes, &error));
    return 0;
}
