// PDF files as the attachment text extraction reads them. An input whose first byte is odd gets a "%PDF" header and
// has each 0xFF byte followed by a Flate stream of the bytes after it, so that decoded content, object streams and
// ToUnicode maps are reached past the decoder.

#include "services/pdftext.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        const QList<QByteArray> parts = bytes.split(char(0xFF));
        QByteArray file = "%PDF-1.7\n" + parts.first();
        for (qsizetype i = 1; i < parts.size(); ++i)
            file += "\nstream\n" + qCompress(parts.at(i)).mid(4) + "\nendstream\nendobj\n";
        bytes = file;
    }
    (void)tuvel::pdfText(bytes);
    return 0;
}
