#include "crypto.h"

#include <QLibrary>
#include <QPasswordDigestor>

namespace tuvel {

namespace {

// The system's OpenSSL, where there is one, derives the same key some ten times sooner than Qt's own hash: a sealed
// archive or a sign-in waits less for the same number of rounds. It is looked up by its name in the system's
// libraries on Linux alone, and taken only once it has given the digestor's key for a sample.
struct SystemPbkdf2 {
    using Derive = int (*)(const char *password, int passwordLength, const unsigned char *salt, int saltLength,
                           int iterations, const void *digest, int length, unsigned char *out);
    using Digest = const void *(*)();
    Derive derive = nullptr;
    Digest sha256 = nullptr;

    QByteArray key(const QByteArray &password, const QByteArray &salt, int iterations, int length) const
    {
        QByteArray out(length, Qt::Uninitialized);
        if (!derive(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                    int(salt.size()), iterations, sha256(), length, reinterpret_cast<unsigned char *>(out.data())))
            return {};
        return out;
    }
};

const SystemPbkdf2 *systemPbkdf2()
{
#if defined(Q_OS_LINUX)
    static const SystemPbkdf2 found = [] {
        SystemPbkdf2 system;
        // Never unloaded: the library stays for the life of the program.
        QLibrary library(QStringLiteral("crypto"), 3);
        if (!library.load())
            return SystemPbkdf2{};
        system.derive = reinterpret_cast<SystemPbkdf2::Derive>(library.resolve("PKCS5_PBKDF2_HMAC"));
        system.sha256 = reinterpret_cast<SystemPbkdf2::Digest>(library.resolve("EVP_sha256"));
        if (!system.derive || !system.sha256)
            return SystemPbkdf2{};
        const QByteArray password = QByteArrayLiteral("sample password 1");
        const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
        if (system.key(password, salt, 3, 40)
            != QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, 3, 40))
            return SystemPbkdf2{};
        return system;
    }();
    return found.derive ? &found : nullptr;
#else
    return nullptr;
#endif
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    if (iterations < 1 || length < 1)
        return {};
    if (const SystemPbkdf2 *system = systemPbkdf2()) {
        const QByteArray key = system->key(password, salt, iterations, length);
        if (key.size() == length)
            return key;
    }
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, length);
}

} // namespace tuvel
