/*
 * Makes and checks time-based one-time codes from a shared key kept as base32 text. A new key is
 * random bytes put through the encoder; making or checking a code decodes the key again, divides
 * the Unix time into 30-second steps and takes an HMAC-SHA1 of the step number. No state is kept
 * between calls, so the caller holds the key and any step already accepted.
 */
#include "totp.h"

#include "crypto.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

namespace tuvel::totp {

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int valueOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'2' && u <= u'7')
        return 26 + (u - u'2');
    return -1;
}

// The code of one time step with the given number of digits.
QByteArray stepCode(const QByteArray &key, qint64 step, int digits)
{
    // The step is hashed as eight bytes, most significant first, so the loop fills them from the
    // end.
    QByteArray counter(8, '\0');
    quint64 c = static_cast<quint64>(step);
    for (int i = 7; i >= 0; --i) {
        counter[i] = char(c & 0xFF);
        c >>= 8;
    }
    const QByteArray h = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    const auto b = [&h](int i) { return quint32(static_cast<unsigned char>(h.at(i))); };
    // The low four bits of the last byte choose where the code is read: at most 15, so the four
    // bytes end at index 18 of the hash's 20. The top bit is masked off, leaving 31 bits.
    const int o = int(b(h.size() - 1) & 0x0F);
    const quint32 v = ((b(o) & 0x7F) << 24) | (b(o + 1) << 16) | (b(o + 2) << 8) | b(o + 3);
    if (digits < 1)
        return QByteArray("0");
    // v < 10^10, so from ten digits on the code is v itself, zero-padded.
    quint64 value = v;
    if (digits < 10) {
        quint64 mod = 1;
        for (int i = 0; i < digits; ++i)
            mod *= 10;
        value = v % mod;
    }
    // Leading zeros belong to the code: a remainder of 1234 with six digits gives "001234".
    return QByteArray::number(value).rightJustified(digits, '0');
}

} // namespace

QString generateSecret()
{
    // Five words are 20 bytes, which make exactly 32 base32 characters with no bits left over.
    quint32 words[5];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes;
    for (quint32 w : words) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((w >> shift) & 0xFF));
    }
    return base32Encode(bytes);
}

QString base32Encode(const QByteArray &bytes)
{
    QString out;
    out.reserve((bytes.size() * 8 + 4) / 5);
    quint32 buffer = 0;
    int bits = 0;
    for (char ch : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(ch);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(Alphabet[(buffer >> (bits - 5)) & 0x1F]);
            bits -= 5;
        }
    }
    // Left-over bits are filled with zeros on the right and no "=" is added: the byte 0xFF gives
    // "74".
    if (bits > 0)
        out += QLatin1Char(Alphabet[(buffer << (5 - bits)) & 0x1F]);
    return out;
}

// Takes lower case, spaces, hyphens and "=" as typed; any other foreign character makes the whole
// result empty. Left-over bits under a full byte are dropped.
QByteArray base32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text) {
        c = c.toUpper();
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('='))
            continue;
        const int v = valueOf(c);
        if (v < 0)
            return {};
        buffer = (buffer << 5) | quint32(v);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

QString grouped(const QString &key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += QLatin1Char(' ');
        out += key.at(i);
    }
    return out;
}

QString uri(const QString &key, const QString &account, const QString &issuer)
{
    const QString i = QString::fromLatin1(QUrl::toPercentEncoding(issuer));
    const QString a = QString::fromLatin1(QUrl::toPercentEncoding(account));
    // The algorithm, digits and period repeat what matchingStep computes with, so they must change
    // together.
    return QStringLiteral("otpauth://totp/") + i + QLatin1Char(':') + a + QStringLiteral("?secret=") + key
        + QStringLiteral("&issuer=") + i + QStringLiteral("&algorithm=SHA1&digits=6&period=30");
}

QString code(const QString &key, qint64 unixSeconds, int digits)
{
    const QByteArray k = base32Decode(key);
    if (k.isEmpty())
        return {};
    return QString::fromLatin1(stepCode(k, unixSeconds / 30, digits));
}

// Returns the earliest matching step, or -1. At 95 seconds with a window of 1, steps 2, 3 and 4
// are tried.
qint64 matchingStep(const QString &key, const QString &typed, qint64 unixSeconds, int window)
{
    const QByteArray k = base32Decode(key);
    QString t = typed;
    t.remove(QLatin1Char(' '));
    if (k.isEmpty() || t.size() != 6 || window < 0)
        return -1;
    const QByteArray wanted = t.toUtf8();
    const qint64 now = unixSeconds / 30;
    qint64 found = -1;
    // Every step of the window is computed and compared, so the time spent tells nothing.
    for (qint64 s = now - window; s <= now + window; ++s) {
        // The comparison stands before the test of `found`, since the other order would skip it
        // after a match.
        if (constantTimeEquals(stepCode(k, s, 6), wanted) && found < 0)
            found = s;
    }
    return found;
}

} // namespace tuvel::totp
