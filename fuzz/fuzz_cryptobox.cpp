// Sealed archives as the archive reader meets them: any bytes opened with a password, and a round trip.

#include "core/cryptobox.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tuvel;
    const QString password = QStringLiteral("парола-1234");
    QByteArray archive(reinterpret_cast<const char *>(data), qsizetype(size));

    // An accepted iteration count is lowered to the smallest one, so that every input stays quick to derive.
    if (archive.size() >= 29) {
        const quint32 count = qFromBigEndian<quint32>(archive.constData() + 25);
        if (cryptobox::validIterations(count))
            qToBigEndian(cryptobox::MinIterations, reinterpret_cast<uchar *>(archive.data()) + 25);
    }
    (void)cryptobox::isSealed(archive);
    QString error;
    const auto whole = cryptobox::open(archive, password, &error);
    if (whole.has_value() != error.isEmpty())
        std::abort();
    if (whole) {
        const auto prefix = cryptobox::open(archive, password, nullptr, qint64(size % 64));
        if (!prefix || *prefix != whole->left(prefix->size()))
            std::abort();
    }

    // What is sealed opens to the same bytes (for some inputs only: deriving the keys is slow on purpose).
    if (size == 0 || data[0] % 8 != 0)
        return 0;
    const QByteArray plain(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto back = cryptobox::open(cryptobox::seal(plain, password, int(cryptobox::MinIterations)), password);
    if (!back || *back != plain)
        std::abort();
    return 0;
}
