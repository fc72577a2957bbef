/*
 * Seals bytes under a password and opens them again. The password, salt and round count give two
 * keys: one drives an HMAC-SHA-256 keystream XORed over the contents, the other makes the tag over
 * the header and the encrypted bytes. Salt, count and nonce stay readable in the header, since
 * open() needs them before it can check the tag. XOR undoes itself, so both directions use
 * stream().
 */
#include "cryptobox.h"

#include "crypto.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <thread>
#include <vector>

namespace tuvel::cryptobox {

const QByteArray Magic = QByteArrayLiteral("ORVEXENC1");

namespace {

constexpr int KeySize = 32;
constexpr int BlockSize = 32;
constexpr qint64 BytesPerWorker = 262144;
// These offsets follow the order in which seal() appends: 9 bytes of Magic, 16 of salt, 4 of
// count, then the nonce. Change them together, or open() reads the wrong bytes.
constexpr int CountOffset = 25;
constexpr int SaltOffset = 9;
constexpr int NonceOffset = 29;

QByteArray deriveKeys(const QString &password, const QByteArray &salt, int iterations)
{
    // Bytes 0 to 31 are the stream key and 32 to 63 the tag key; seal() and open() must split them
    // alike.
    return pbkdf2Sha256(password.toUtf8(), salt, iterations, 2 * KeySize);
}

// XORs keystream blocks [first, last) into the data.
void streamBlocks(char *data, qint64 length, const QByteArray &key, const QByteArray &nonce, qint64 first,
                  qint64 last)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    QByteArray message = nonce;
    message.append(8, '\0');
    // Taken after the append, which may move the buffer; each block then rewrites these last 8
    // bytes.
    uchar *counter = reinterpret_cast<uchar *>(message.data()) + nonce.size();
    for (qint64 i = first; i < last; ++i) {
        qToBigEndian(quint64(i), counter);
        mac.reset();
        mac.addData(message.constData(), message.size());
        const QByteArray block = mac.result();
        const qint64 offset = i * BlockSize;
        // The last block may be short: of 70 bytes, block 2 starts at 64 and changes 6.
        const qint64 n = std::min<qint64>(BlockSize, length - offset);
        for (qint64 j = 0; j < n; ++j)
            data[offset + j] = char(data[offset + j] ^ block.at(j));
    }
}

void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::system()->generate() >> 24);
    return bytes;
}

bool isSealed(const QByteArray &bytes)
{
    return bytes.size() >= HeaderSize + TagSize && bytes.startsWith(Magic);
}

QByteArray seal(const QByteArray &contents, const QString &password, int iterations)
{
    // A negative count is checked as 0; cast directly, -1 would become the largest 64-bit value.
    if (!validIterations(quint64(std::max(iterations, 0))))
        return {};
    const QByteArray salt = randomBytes(SaltSize);
    const QByteArray nonce = randomBytes(NonceSize);
    return seal(contents, password, iterations, salt, nonce);
}

QByteArray seal(const QByteArray &contents, const QString &password, int iterations, const QByteArray &salt,
                const QByteArray &nonce)
{
    if (!validIterations(quint64(std::max(iterations, 0))) || salt.size() != SaltSize || nonce.size() != NonceSize)
        return {};
    const QByteArray keys = deriveKeys(password, salt, iterations);

    QByteArray archive;
    archive.reserve(HeaderSize + contents.size() + TagSize);
    archive.append(Magic);
    archive.append(salt);
    uchar count[4];
    qToBigEndian(quint32(iterations), count);
    archive.append(reinterpret_cast<const char *>(count), 4);
    archive.append(nonce);
    archive.append(contents);
    stream(archive.data() + HeaderSize, contents.size(), keys.left(KeySize), nonce);
    // Computed after the encryption and before the append, so the tag covers everything but
    // itself.
    archive.append(QMessageAuthenticationCode::hash(archive, keys.mid(KeySize), QCryptographicHash::Sha256));
    return archive;
}

std::optional<QByteArray> open(const QByteArray &archive, const QString &password, QString *error, qint64 maximum)
{
    if (!isSealed(archive)) {
        fail(error, QStringLiteral("Файлът не е шифрован архив на „Orvexa“."));
        return std::nullopt;
    }
    const quint32 iterations = qFromBigEndian<quint32>(archive.constData() + CountOffset);
    // The count is not authenticated yet, so its range is checked before it sets the cost of the
    // derivation.
    if (!validIterations(iterations)) {
        fail(error, QStringLiteral("Файлът е повреден."));
        return std::nullopt;
    }
    const QByteArray salt = archive.mid(SaltOffset, SaltSize);
    const QByteArray nonce = archive.mid(NonceOffset, NonceSize);
    const QByteArray keys = deriveKeys(password, salt, int(iterations));

    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, keys.mid(KeySize));
    mac.addData(archive.constData(), archive.size() - TagSize);
    const QByteArray expected = mac.result();
    if (!constantTimeEquals(expected, archive.right(TagSize))) {
        fail(error, QStringLiteral("Паролата е грешна или файлът е повреден."));
        return std::nullopt;
    }

    // Each keystream block depends only on its number, so a prefix decrypts alone. A maximum of 0
    // gives empty contents, a negative one the whole.
    qint64 n = archive.size() - HeaderSize - TagSize;
    if (maximum >= 0)
        n = std::min(n, maximum);
    QByteArray contents = archive.mid(HeaderSize, n);
    stream(contents.data(), contents.size(), keys.left(KeySize), nonce);
    return contents;
}

void stream(char *data, qint64 length, const QByteArray &key, const QByteArray &nonce)
{
    if (length <= 0)
        return;
    const qint64 blocks = (length + BlockSize - 1) / BlockSize;
    const qint64 processors = std::max<qint64>(1, std::thread::hardware_concurrency());
    // One thread per full 262144 bytes: 1048576 bytes on 8 processors get 4 threads of 8192
    // blocks, while 300000 bytes stay on the calling thread.
    const qint64 threads = std::min(processors, (length + BlockSize - 1) / BytesPerWorker);
    if (threads <= 1) {
        streamBlocks(data, length, key, nonce, 0, blocks);
        return;
    }
    // Each worker writes only its own range of blocks.
    const qint64 per = (blocks + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (qint64 k = 0; k * per < blocks; ++k) {
        const qint64 first = k * per;
        const qint64 last = std::min(first + per, blocks);
        workers.emplace_back(streamBlocks, data, length, std::cref(key), std::cref(nonce), first, last);
    }
    // The workers hold references to key and nonce, so they must end before this call returns.
    for (std::thread &worker : workers)
        worker.join();
}

} // namespace tuvel::cryptobox
