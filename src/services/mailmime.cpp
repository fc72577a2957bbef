// The bytes of one outgoing message: headers with RFC 2047 words, a multipart/mixed body of base64 parts.

#include "mail.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace tuvel {

namespace {

const QByteArray Crlf("\r\n");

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

// A header text as itself when it is printable ASCII, else as UTF-8 encoded words of at most 42 bytes each,
// never splitting a character, joined by folds.
QByteArray encodedWords(const QString &text)
{
    const bool plain =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7F; });
    if (plain)
        return text.toLatin1();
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

QByteArray percentEncoded(const QString &text)
{
    // Letters, digits and "-._~" stay as they are; every other byte becomes %XX.
    return text.toUtf8().toPercentEncoding();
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
        out += encodedWords(settings.fromName) + Crlf + ' ';
    out += '<' + settings.from.toLatin1() + '>' + Crlf;
    out += "To: " + message.to.join(QStringLiteral(", ")).toLatin1() + Crlf;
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
        out += " name=\"" + encodedWords(a.fileName) + '"' + Crlf;
        out += "Content-Transfer-Encoding: base64" + Crlf;
        out += "Content-Disposition: attachment;" + Crlf;
        out += " filename*=UTF-8''" + percentEncoded(a.fileName) + Crlf + Crlf;
        out += base64Lines(a.data);
    }
    out += "--" + boundary + "--" + Crlf;
    return out;
}

} // namespace tuvel
