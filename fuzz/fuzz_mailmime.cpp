// Typed recipient lists and the texts of a message, as the mail composition takes them: every line of the
// message ends in CRLF and stays within the 998 characters SMTP allows.

#include "services/mail.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Four texts separated by U+0001: recipients, subject, sender name, file name; the rest is the body.
    const QStringList parts = text.split(QChar(1));
    const auto part = [&](qsizetype i) { return i < parts.size() ? parts.at(i) : QString(); };

    QString bad;
    tuvel::MailMessage message;
    message.to = tuvel::mailAddresses(part(0), &bad);
    if (!message.to.isEmpty() && !bad.isEmpty())
        __builtin_trap();
    message.subject = part(1);
    message.body = part(4);
    message.attachments << tuvel::MailAttachment{part(3), QStringLiteral("application/pdf"), part(4).toUtf8()};
    tuvel::MailSettings settings;
    settings.from = QStringLiteral("office@firma.bg");
    settings.fromName = part(2);
    const QByteArray mime = tuvel::mailMime(settings, message, QDateTime(QDate(2026, 3, 5), QTime(9, 0)),
                                            QStringLiteral("<12345678-abcd-ef01-2345-6789abcdef01@firma.bg>"));
    if (!mime.endsWith("\r\n"))
        __builtin_trap();
    qsizetype start = 0;
    while (start < mime.size()) {
        const qsizetype end = mime.indexOf("\r\n", start);
        if (end < 0 || end - start > 998)
            __builtin_trap();
        const QByteArray line = mime.mid(start, end - start);
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            __builtin_trap();
        start = end + 2;
    }
    return 0;
}
