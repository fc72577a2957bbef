// Sending one message: an SMTP dialogue with STARTTLS or TLS from the start, AUTH PLAIN or LOGIN, every wait
// bounded by the time-out; the audit records of the sending before it and of its outcome after it.

#include "mail.h"

#include "core/audit.h"
#include "core/mailsets.h"
#include "core/plural.h"
#include "core/safetext.h"
#include "netfailures.h"
#include "support.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QSslSocket>
#include <QUuid>

#include <algorithm>
#include <array>

namespace tuvel {

namespace {

// A reply of more lines or bytes than these is no server's answer: the dialogue ends at the line past them. A
// server that sends that much without a line end is not answering either.
constexpr int MaxReplyLines = 128;
constexpr qsizetype MaxReplyBytes = 64 * 1024;
// How much of a server's line a message quotes.
constexpr qsizetype QuotedChars = 200;

MailService::Runner &installedRunner()
{
    static MailService::Runner runner;
    return runner;
}

// A line of the server as a message shows it: without hidden characters and cut after QuotedChars.
QString quoted(const QByteArray &line)
{
    QString text = safetext::replaceHidden(QString::fromUtf8(line).trimmed(), QLatin1Char(' '));
    if (text.size() > QuotedChars) {
        const qsizetype cut = text.at(QuotedChars - 1).isHighSurrogate() ? QuotedChars - 1 : QuotedChars;
        text = text.left(cut) + QChar(0x2026);
    }
    return text;
}

// One dialogue over one socket.
class Smtp {
public:
    explicit Smtp(int timeoutMs)
        : timeout(timeoutMs)
    {
    }

    // The code of the next complete reply, 0 when none came in time or it passed the bounds; its lines' texts into
    // *texts.
    int reply(QStringList *texts = nullptr)
    {
        const QDeadlineTimer deadline(timeout);
        last.clear();
        complete = false;
        QStringList collected;
        qsizetype bytes = 0;
        for (;;) {
            while (!socket.canReadLine()) {
                if (bytes + socket.bytesAvailable() > MaxReplyBytes)
                    return pastBound(socket.peek(QuotedChars * 4), false);
                if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
                    return 0;
            }
            const QByteArray line = socket.readLine(MaxReplyBytes - bytes + 1);
            bytes += line.size();
            if (bytes > MaxReplyBytes || !line.endsWith('\n'))
                return pastBound(line, false);
            if (collected.size() == MaxReplyLines)
                return pastBound(line, true);
            last = line.trimmed();
            collected << QString::fromUtf8(last.mid(4));
            if (last.size() >= 4 && last.at(3) == '-')
                continue;
            complete = true;
            if (texts)
                *texts = collected;
            bool ok = false;
            const int code = last.left(3).toInt(&ok, 10);
            return ok ? code : 0;
        }
    }

    // Writes the bytes as they are, waiting until all have gone; false when a wait ran out.
    bool write(const QByteArray &bytes)
    {
        if (socket.write(bytes) != bytes.size())
            return false;
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(timeout))
                return false;
        }
        return true;
    }

    int command(const QByteArray &line, QStringList *texts = nullptr)
    {
        if (!write(line + "\r\n"))
            return 0;
        return reply(texts);
    }

    // The last reply's own words: its final line, or why there is none.
    QString said() const
    {
        if (complete)
            return quoted(last);
        if (last.isEmpty())
            return socket.state() == QAbstractSocket::ConnectedState ? QStringLiteral("няма отговор в срок")
                                                                      : QStringLiteral("сървърът прекъсна връзката");
        return QStringLiteral("отговорът не дойде цял, последният ред: „%1“").arg(quoted(last));
    }
    // The refusal of a step that failed: `refusal`, unless the reply passed the bounds, which says so itself.
    QString refusal(const QString &text) const { return tooLong.isEmpty() ? text : tooLong; }

    // Why the connection or its encryption failed; a wait that ran out leaves the socket without an error.
    QString failure() const
    {
        const QAbstractSocket::SocketError error = socket.error();
        return net::socketFailure(error == QAbstractSocket::UnknownSocketError ? QAbstractSocket::SocketTimeoutError : error,
                                  socket.sslHandshakeErrors());
    }

    QSslSocket socket;
    int timeout;

private:
    // Ends the dialogue at the line past the bounds, quoting it.
    int pastBound(const QByteArray &line, bool lines)
    {
        tooLong = (lines ? QStringLiteral("Пощенският сървър изпрати отговор от повече от %1 реда").arg(MaxReplyLines)
                         : QStringLiteral("Пощенският сървър изпрати отговор, по-дълъг от %1 KB,").arg(MaxReplyBytes / 1024))
                  + QStringLiteral(" и връзката е прекъсната при реда „%1“.").arg(quoted(line));
        socket.abort();
        return 0;
    }

    QByteArray last;       // the last line of the reply read so far
    bool complete = false; // the reply came whole
    QString tooLong;
};

QByteArray ehloLine()
{
    const QString name = QHostInfo::localHostName();
    return "EHLO " + (name.isEmpty() ? QByteArray("localhost") : name.toLatin1());
}

bool offers(const QStringList &capabilities, const QString &name)
{
    return std::any_of(capabilities.cbegin(), capabilities.cend(),
                       [&](const QString &c) { return c.toUpper().startsWith(name); });
}

// Empty on success, else the refusal.
QString signIn(Smtp &smtp, const QStringList &capabilities, const QString &user, const QString &password)
{
    if (!smtp.socket.isEncrypted() && !smtp.socket.peerAddress().isLoopback())
        return QStringLiteral("Връзката не е шифрована и паролата няма да бъде изпратена. Изберете STARTTLS или "
                              "SSL/TLS в настройките на пощата.");
    QString mechanisms;
    for (const QString &c : capabilities) {
        if (c.toUpper().startsWith(QLatin1String("AUTH")))
            mechanisms = c.toUpper();
    }
    // No AUTH line, or one that names no mechanism ("AUTH=" is an older form of the line).
    const bool listed = !mechanisms.mid(4).remove(QLatin1Char('=')).trimmed().isEmpty();
    const QString refused = QStringLiteral("Входът в пощенския сървър е отказан. Проверете потребителя и паролата. (%1)");
    if (!listed || mechanisms.contains(QLatin1String("PLAIN"))) {
        const QByteArray credentials = QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        const int code = smtp.command("AUTH PLAIN " + credentials.toBase64());
        if (code == 235)
            return {};
        // Tried on the chance the server takes it unannounced. A command or mechanism it does not offer (500 to
        // 504 but 501, a bad argument), or takes only after STARTTLS, stronger or encrypted (530, 534, 538), says
        // nothing of the password; any other refusal, 535 first, is of the credentials.
        static constexpr std::array NotOffered{500, 502, 503, 504, 530, 534, 538};
        if (!listed && std::find(NotOffered.cbegin(), NotOffered.cend(), code) != NotOffered.cend())
            return QStringLiteral("Сървърът не предлага вход с парола (AUTH). Махнете потребителя от настройките на "
                                  "пощата, ако сървърът приема писма без вход. (%1)")
                .arg(smtp.said());
        return refused.arg(smtp.said());
    }
    if (mechanisms.contains(QLatin1String("LOGIN"))) {
        if (smtp.command("AUTH LOGIN") != 334 || smtp.command(user.toUtf8().toBase64()) != 334 ||
            smtp.command(password.toUtf8().toBase64()) != 235)
            return refused.arg(smtp.said());
        return {};
    }
    return QStringLiteral("Сървърът иска начин на вход, който програмата не поддържа: %1").arg(mechanisms);
}

QByteArray dotStuffed(QByteArray bytes)
{
    bytes.replace("\r\n.", "\r\n..");
    if (bytes.startsWith('.'))
        bytes.prepend('.');
    return bytes;
}

} // namespace

void MailService::setRunner(Runner runner)
{
    installedRunner() = std::move(runner);
}

OpResult MailService::sendVia(const MailSettings &settings, const MailMessage &message, const QString &password,
                              int timeoutMs)
{
    if (message.to.isEmpty())
        return fail(QStringLiteral("Въведете получател."));
    if (!settings.configured())
        return fail(QStringLiteral("Изходящата поща не е настроена."));

    Smtp smtp(timeoutMs);
    const quint16 port = quint16(settings.port);
    if (settings.security == mailsecurity::Tls) {
        smtp.socket.connectToHostEncrypted(settings.host, port);
        if (!smtp.socket.waitForEncrypted(timeoutMs))
            return fail(QStringLiteral("Няма защитена връзка с %1:%2: %3")
                            .arg(settings.host, QString::number(settings.port), smtp.failure()));
    } else {
        smtp.socket.connectToHost(settings.host, port);
        if (!smtp.socket.waitForConnected(timeoutMs))
            return fail(QStringLiteral("Няма връзка с %1:%2: %3")
                            .arg(settings.host, QString::number(settings.port), smtp.failure()));
    }
    if (smtp.reply() != 220)
        return fail(smtp.refusal(QStringLiteral("Сървърът не отговори като пощенски сървър: %1").arg(smtp.said())));
    QStringList capabilities;
    if (smtp.command(ehloLine(), &capabilities) != 250)
        return fail(smtp.refusal(QStringLiteral("Сървърът отказа поздрава: %1").arg(smtp.said())));
    if (settings.security == mailsecurity::StartTls) {
        if (!offers(capabilities, QStringLiteral("STARTTLS")))
            return fail(QStringLiteral("Сървърът не предлага STARTTLS. Изберете „SSL/TLS“ (обикновено порт 465) в "
                                       "настройките на пощата."));
        if (smtp.command("STARTTLS") != 220)
            return fail(smtp.refusal(QStringLiteral("Сървърът отказа STARTTLS: %1").arg(smtp.said())));
        // Bytes already past the 220 came before the encryption, from anyone on the line: they would be read as the
        // encrypted server's words, so nothing more goes over this connection.
        if (smtp.socket.bytesAvailable() > 0) {
            smtp.socket.abort();
            return fail(QStringLiteral("Сървърът изпрати данни преди началото на шифроването. Връзката е прекъсната."));
        }
        smtp.socket.startClientEncryption();
        if (!smtp.socket.waitForEncrypted(timeoutMs))
            return fail(QStringLiteral("Защитената връзка не се установи: %1").arg(smtp.failure()));
        if (smtp.command(ehloLine(), &capabilities) != 250)
            return fail(smtp.refusal(QStringLiteral("Сървърът отказа поздрава след STARTTLS: %1").arg(smtp.said())));
    }
    if (!settings.user.isEmpty()) {
        const QString refusal = signIn(smtp, capabilities, settings.user, password);
        if (!refusal.isEmpty())
            return fail(smtp.refusal(refusal));
    }
    if (smtp.command("MAIL FROM:<" + settings.from.toLatin1() + '>') != 250)
        return fail(smtp.refusal(QStringLiteral("Сървърът не приема подателя %1: %2").arg(settings.from, smtp.said())));
    for (const QString &to : message.to) {
        const int code = smtp.command("RCPT TO:<" + to.toLatin1() + '>');
        if (code != 250 && code != 251)
            return fail(smtp.refusal(QStringLiteral("Сървърът не приема получателя %1: %2").arg(to, smtp.said())));
    }
    if (smtp.command("DATA") != 354)
        return fail(smtp.refusal(QStringLiteral("Сървърът не приема писмото: %1").arg(smtp.said())));
    const QString messageId = QStringLiteral("<%1@%2>").arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                            settings.from.section(QLatin1Char('@'), 1));
    const QByteArray bytes = mailMime(settings, message, QDateTime::currentDateTime(), messageId);
    if (!smtp.write(dotStuffed(bytes)) || smtp.command(".") != 250)
        return fail(smtp.refusal(QStringLiteral("Писмото не беше прието: %1").arg(smtp.said())));
    smtp.command("QUIT");
    smtp.socket.disconnectFromHost();
    return {};
}

namespace {

// „ (1 прикачен файл)“.
QString attachedText(qsizetype attachments)
{
    return QStringLiteral(" (%1)").arg(
        countOf(attachments, QStringLiteral("прикачен файл"), QStringLiteral("прикачени файла")));
}

// What the records say of the message: „: note до addresses (n прикачени файла)“.
QString sentText(const QString &note, const QStringList &to, qsizetype attachments)
{
    return QStringLiteral("%1 до %2")
               .arg(note.isEmpty() ? QString() : QStringLiteral(": ") + note, to.join(QStringLiteral(", ")))
        + attachedText(attachments);
}

} // namespace

OpResult MailService::send(const MailMessage &message, const QString &password, const QString &note,
                           qint64 documentId, const std::function<QString()> &refusal) const
{
    return documentId > 0 ? sendAbout(message, password, note, {QStringLiteral("document"), documentId, {}}, refusal)
                          : sendAbout(message, password, note, {QStringLiteral("mail"), 0, {}}, refusal);
}

bool MailService::recordedSent(const QString &note, const QStringList &to, qsizetype attachments,
                               const MailFiling &filing) const
{
    return db_
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_log WHERE entity = ? AND entity_id = ? AND "
                               "action = ? AND CASE WHEN json_valid(details) THEN json_extract(details, '$.note') END "
                               "IS ?)"),
                {filing.entity, filing.entityId, QStringLiteral("Изпратено по пощата") + sentText(note, to, attachments),
                 filing.detail.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(filing.detail)})
        .toBool();
}

OpResult MailService::sendAbout(const MailMessage &message, const QString &password, const QString &note,
                                const MailFiling &filing, const std::function<QString()> &refusal) const
{
    try {
        const MailSettings s = settings();
        if (!s.configured())
            return fail(QStringLiteral("Изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“."));
        const QString attached = attachedText(message.attachments.size());
        const QString what = sentText(note, message.to, message.attachments.size());
        // `before` the dialogue a refusal records nothing; after it, the outcome goes without the addressee.
        const auto record = [&](const QString &action, const QString &unnamed, bool before) {
            return transact(db_, [&] {
                const QString no = refusal ? refusal() : QString();
                if (!no.isEmpty() && before)
                    return fail(no);
                writeAudit(db_, user_, no.isEmpty() ? action : unnamed, filing.entity, filing.entityId, filing.detail);
                return OpResult{};
            });
        };
        // On record before the message leaves: a message the server took is never missing from the trail, even
        // when the program ends before the outcome is written.
        if (const OpResult r = record(QStringLiteral("Изпращане по пощата") + what, {}, true); !r.ok())
            return r;
        const auto dialogue = [&] { return sendVia(s, message, password, TimeoutMs); };
        const OpResult sent = installedRunner() ? installedRunner()(dialogue) : dialogue();
        if (!sent.ok()) {
            if (const OpResult r = record(QStringLiteral("Неизпратено по пощата%1: %2").arg(what, sent.error),
                                          QStringLiteral("Неизпратено по пощата%1").arg(attached), false);
                !r.ok())
                return r;
            return sent;
        }
        return record(QStringLiteral("Изпратено по пощата") + what, QStringLiteral("Изпратено по пощата") + attached,
                      false);
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

} // namespace tuvel
