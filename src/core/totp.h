#pragma once

#include <QByteArray>
#include <QString>

// Time-based one-time codes of authenticator apps: HMAC-SHA-1, 30-second steps, Base32 keys.
namespace tuvel::totp {

// A new random key: 20 bytes as 32 Base32 characters.
QString generateSecret();
// Base32 without padding.
QString base32Encode(const QByteArray &bytes);
// Bytes of a Base32 text; blanks, hyphens and "=" are skipped; empty on any other stray character.
QByteArray base32Decode(const QString &text);
// The key in groups of four characters.
QString grouped(const QString &key);
// The otpauth:// provisioning URI.
QString uri(const QString &key, const QString &account, const QString &issuer);
// The code of the moment, zero-padded to `digits`; empty when the key does not decode.
QString code(const QString &key, qint64 unixSeconds, int digits = 6);
// The earliest step within ±window of the moment whose 6-digit code equals the typed one, or -1.
qint64 matchingStep(const QString &key, const QString &typed, qint64 unixSeconds, int window);

} // namespace tuvel::totp
