// ZIP archives: the directory, then every entry it names.

#include "core/zip.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tuvel::ZipReader zip(bytes);
    if (!zip.isValid())
        return 0;
    // Names found the way the directory stores them: after each central header signature.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= bytes.size();
         at = bytes.indexOf("PK\x01\x02", at + 4)) {
        const int length = uchar(bytes.at(at + 28)) | (uchar(bytes.at(at + 29)) << 8);
        bool ok = false;
        (void)zip.file(QString::fromUtf8(bytes.mid(at + 46, length)), &ok);
    }
    return 0;
}
