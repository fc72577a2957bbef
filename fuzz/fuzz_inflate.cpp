// Raw DEFLATE data as the ZIP reader and the PDF streams hand it to the decoder.

#include "core/zip.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray out;
    (void)tuvel::ZipReader::inflate(in, &out, 1 << 22);
    return 0;
}
