#pragma once

// Password-sealed archives: any bytes encrypted and authenticated with a key derived from a password.
//
// Layout (integers big-endian):
//   0   9   magic "ORVEXENC1"
//   9   16  salt of the key derivation
//   25  4   PBKDF2 iteration count
//   29  16  nonce of the keystream
//   45  n   contents XORed with the keystream
//   45+n 32 HMAC-SHA-256 tag over bytes 0 .. 45+n-1
// Keys: PBKDF2-HMAC-SHA-256(UTF-8 password, salt, count) gives 64 bytes: 0-31 encrypt, 32-63 authenticate.
// Keystream block i: HMAC-SHA-256(encryption key, nonce || i as 64-bit big-endian).

#include <QByteArray>
#include <QString>

#include <optional>

namespace tuvel::cryptobox {

extern const QByteArray Magic;

constexpr int HeaderSize = 45;
constexpr int TagSize = 32;
constexpr int SaltSize = 16;
constexpr int NonceSize = 16;
#ifdef TUVEL_FUZZ_KEYS
// The fuzz build derives keys with the least work, so that its archive target runs quickly; never in the program.
constexpr quint32 MinIterations = 1;
#else
constexpr quint32 MinIterations = 1000;
#endif
// The count this program seals with; every archive it ever wrote carries it.
constexpr quint32 SealIterations = 200000;
// Room for an archive of a later build that derives with more work; a larger count is damage, refused before any
// key is derived, so that a hostile file cannot hold the program up.
constexpr quint32 MaxIterations = 4 * SealIterations;

// Whether an archive may carry this iteration count.
constexpr bool validIterations(quint64 count)
{
    return count >= MinIterations && count <= MaxIterations;
}

// Fresh bytes of the system's secure generator.
QByteArray randomBytes(int count);

// True when the bytes are long enough for an archive and begin with the magic.
bool isSealed(const QByteArray &bytes);

// Seals the contents with a fresh salt and nonce; empty when the count is outside the accepted range.
QByteArray seal(const QByteArray &contents, const QString &password, int iterations);
// The same with the given salt and nonce (16 bytes each); empty when either is of another size.
QByteArray seal(const QByteArray &contents, const QString &password, int iterations, const QByteArray &salt,
                const QByteArray &nonce);

// Authenticates the whole archive, then decrypts at most `maximum` bytes of its contents (all when negative).
// Nothing on failure, with the message in `error` when given.
std::optional<QByteArray> open(const QByteArray &archive, const QString &password, QString *error = nullptr,
                               qint64 maximum = -1);

// XORs the keystream into the bytes in place; large data is split over worker threads.
void stream(char *data, qint64 length, const QByteArray &key, const QByteArray &nonce);

} // namespace tuvel::cryptobox
