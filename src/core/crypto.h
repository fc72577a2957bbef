#pragma once

#include <QByteArray>

namespace tuvel {

// Compares two secrets in time that depends only on their lengths.
inline bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

// PBKDF2 with HMAC-SHA-256: the key of `length` bytes that `iterations` rounds derive from the password and the
// salt, as QPasswordDigestor derives it.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

} // namespace tuvel
