// The bytes of one outgoing message: headers with RFC 2047 words, a multipart/mixed body of base64 parts.

#include "mail.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace tuvel {

namespace {

const QByteArray Crlf("\r\n");
constexpr qsizetype MaxPlainHeader = 900;
// The longest piece of a percent-encoded file name on one line.
constexpr qsizetype MaxNamePiece = 600;

// Standard base64 in lines of 76 characters, each ended by CRLF; nothing for empty input.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + Crlf;
    return out;
}

// Whether every character is ASCII from the space on.
bool printableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7F; });
}

// The text as UTF-8 encoded words of at most 42 bytes each, never splitting a character, joined by folds.
QByteArray asWords(const QString &text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    const auto close = [&] {
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            length = 2;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + bytes.size() > 42)
            close();
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        close();
    return words.join(Crlf + ' ');
}

// A header text as itself when it is printable ASCII, else as encoded words.
QByteArray encodedWords(const QString &text)
{
    // A plain text so long that its header line would pass the 998 characters SMTP allows is folded as words too.
    if (printableAscii(text) && text.size() <= MaxPlainHeader)
        return text.toLatin1();
    return asWords(text);
}

// A name before an address: a plain name holding a special of the address syntax (RFC 5322, 3.2.3) as a quoted
// string, or its comma would part two addresses; other names as encodedWords, an encoded word never quoted.
QByteArray displayName(const QString &name)
{
    static const QByteArray specials("()<>[]:;@\\,.\"");
    if (!printableAscii(name) || std::none_of(name.cbegin(), name.cend(), [](QChar c) {
            return specials.contains(char(c.unicode()));
        }))
        return encodedWords(name);
    QByteArray quoted = name.toLatin1();
    quoted.replace('\\', "\\\\");
    quoted.replace('"', "\\\"");
    quoted = '"' + quoted + '"';
    return quoted.size() <= MaxPlainHeader ? quoted : asWords(name);
}

// A header parameter's value as a quoted string: a plain one with its quote and backslash escaped, else as
// encoded words.
QByteArray quotedParameter(const QString &text)
{
    if (!printableAscii(text) || text.size() > MaxPlainHeader)
        return '"' + asWords(text) + '"';
    QByteArray quoted = text.toLatin1();
    quoted.replace('\\', "\\\\");
    quoted.replace('"', "\\\"");
    return '"' + quoted + '"';
}

QByteArray percentEncoded(const QString &text)
{
    // Letters, digits and "-._~" stay as they are; every other byte becomes %XX.
    return text.toUtf8().toPercentEncoding();
}

// " filename*=UTF-8''…"; a name too long for one line is continued in numbered pieces (RFC 2231), none of them
// splitting a "%XX".
QByteArray fileNameParameter(const QString &name)
{
    const QByteArray encoded = percentEncoded(name);
    if (encoded.size() <= MaxNamePiece)
        return " filename*=UTF-8''" + encoded;
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < encoded.size();) {
        qsizetype length = std::min(MaxNamePiece, encoded.size() - at);
        if (at + length < encoded.size()) {
            const qsizetype percent = encoded.lastIndexOf('%', at + length - 1);
            if (percent > at + length - 3)
                length = percent - at;
        }
        const QByteArray number = QByteArray::number(pieces.size());
        pieces << " filename*" + number + "*=" + (pieces.isEmpty() ? "UTF-8''" : "") + encoded.mid(at, length);
        at += length;
    }
    return pieces.join(';' + Crlf);
}

// The addresses joined with ", ", folded before an address that would take the line past MaxPlainHeader.
QByteArray recipients(const QStringList &to)
{
    QByteArray out;
    qsizetype line = 4; // "To: "
    for (const QString &address : to) {
        const QByteArray bytes = address.toLatin1();
        if (!out.isEmpty()) {
            const bool fold = line + 2 + bytes.size() > MaxPlainHeader;
            out += fold ? "," + Crlf + ' ' : QByteArray(", ");
            line = fold ? 1 : line + 2;
        }
        out += bytes;
        line += bytes.size();
    }
    return out;
}

QByteArray dateText(const QDateTime &sent)
{
    const QByteArray date = QLocale::c().toString(sent, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1();
    const int offset = sent.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return date + (offset >= 0 ? '+' : '-') + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           QByteArray::number(minutes % 60).rightJustified(2, '0');
}

} // namespace

QByteArray mailMime(const MailSettings &settings, const MailMessage &message, const QDateTime &sent,
                    const QString &messageId)
{
    QByteArray boundary = messageId.toLatin1().left(24);
    boundary.replace('@', '-');
    boundary.replace("<", "");
    boundary.replace(">", "");
    boundary.prepend("tuvel-");

    QByteArray out;
    out += "Date: " + dateText(sent) + Crlf;
    out += "From: ";
    if (!settings.fromName.isEmpty())
        out += displayName(settings.fromName) + Crlf + ' ';
    out += '<' + settings.from.toLatin1() + '>' + Crlf;
    out += "To: " + recipients(message.to) + Crlf;
    out += "Subject: " + encodedWords(message.subject) + Crlf;
    out += "Message-ID: " + messageId.toLatin1() + Crlf;
    out += "MIME-Version: 1.0" + Crlf;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + Crlf;
    out += Crlf;
    out += "--" + boundary + Crlf;
    out += "Content-Type: text/plain; charset=UTF-8" + Crlf;
    out += "Content-Transfer-Encoding: base64" + Crlf + Crlf;
    out += base64Lines(message.body.toUtf8());
    for (const MailAttachment &a : message.attachments) {
        out += "--" + boundary + Crlf;
        out += "Content-Type: " + a.mimeType.toLatin1() + ';' + Crlf;
        out += " name=" + quotedParameter(a.fileName) + Crlf;
        out += "Content-Transfer-Encoding: base64" + Crlf;
        out += "Content-Disposition: attachment;" + Crlf + fileNameParameter(a.fileName) + Crlf + Crlf;
        out += base64Lines(a.data);
    }
    out += "--" + boundary + "--" + Crlf;
    return out;
}

} // namespace tuvel
