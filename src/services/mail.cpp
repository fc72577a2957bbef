/*
 * Reads and stores the outgoing mail settings as separate "mail." entries, logs a document
 * prepared for sending, and splits typed text into addresses. An empty host means that outgoing
 * mail is off, and saving then skips the checks on port, security and sender. The address splitter
 * also serves saving, which uses it to make sure that the sender is exactly one address.
 */
#include "mail.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/mailsets.h"
#include "core/textbound.h"
#include "settingvalues.h"
#include "support.h"

#include <QRegularExpression>

namespace tuvel {

namespace {

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    return pattern;
}

const QRegularExpression &hostPattern()
{
    // A colon or a slash does not match, so "smtp.firma.bg:587" is refused; the port has its own
    // field.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return pattern;
}

} // namespace

MailService::MailService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

MailSettings MailService::settings() const
{
    MailSettings s;
    s.host = setting(db_, QStringLiteral("mail.host"));
    bool ok = false;
    const int port = setting(db_, QStringLiteral("mail.port")).toInt(&ok, 10);
    // A port that is absent, not a number, zero or negative reads as 587, so a 0 saved while mail
    // was off does not come back as 0.
    s.port = ok && port > 0 ? port : 587;
    const QString security = setting(db_, QStringLiteral("mail.security"));
    s.security = security.isEmpty() ? mailsecurity::StartTls : security;
    s.user = setting(db_, QStringLiteral("mail.user"));
    s.from = setting(db_, QStringLiteral("mail.from"));
    s.fromName = setting(db_, QStringLiteral("mail.from_name"));
    return s;
}

OpResult MailService::saveSettings(const MailSettings &settings) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        const QString host = settings.host.trimmed();
        // Lengths are checked even with an empty host, because the texts are stored in that case
        // too.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Сървърът"), host, textbound::Name},
            {QStringLiteral("Потребителят"), settings.user.trimmed(), textbound::Name},
            {QStringLiteral("Адресът на подателя"), settings.from.trimmed(), textbound::Name},
            {QStringLiteral("Името на подателя"), settings.fromName.trimmed(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!host.isEmpty()) {
            if (!hostPattern().match(host).hasMatch())
                return fail(QStringLiteral("Сървърът е име като smtp.firma.bg, без http:// и интервали."));
            if (settings.port < 1 || settings.port > 65535)
                return fail(QStringLiteral("Портът е от 1 до 65535 (обикновено 587 или 465)."));
            if (!mailsecurity::all().contains(settings.security))
                return fail(QStringLiteral("Изберете защита на връзката."));
            if (mailAddresses(settings.from).size() != 1)
                return fail(QStringLiteral("Въведете адреса, от който се изпраща пощата."));
            // The text is stored as the sender of every message: the one address, and nothing beside it.
            if (mailAddresses(settings.from.trimmed()) != QStringList{settings.from.trimmed()})
                return fail(QStringLiteral("Адресът на подателя е един адрес без други знаци около него, например "
                                           "office@firma.bg."));
        }
        // Writing starts only after every refusal above, so a refused save changes no setting.
        const QString from = settings.from.trimmed();
        setSetting(db_, QStringLiteral("mail.host"), host);
        setSetting(db_, QStringLiteral("mail.port"), QString::number(settings.port));
        setSetting(db_, QStringLiteral("mail.security"), settings.security);
        setSetting(db_, QStringLiteral("mail.user"), settings.user.trimmed());
        setSetting(db_, QStringLiteral("mail.from"), from);
        // Inner runs of whitespace, line breaks among them, become single spaces, which can only
        // shorten the name already checked for length.
        setSetting(db_, QStringLiteral("mail.from_name"), settings.fromName.simplified());
        // The values go in by one arg call, so a percent sign in the sender, which the address
        // pattern allows, is not taken for a place marker.
        writeAudit(db_, user_,
                   host.isEmpty() ? QStringLiteral("Изключена изходяща поща")
                                  : QStringLiteral("Изходяща поща: %1:%2, от %3").arg(host, QString::number(settings.port), from),
                   QStringLiteral("settings"));
        return {};
    });
}

// Adds an audit line tied to the document and changes nothing else; with an empty address the line
// leaves out the recipient.
OpResult MailService::recordHandedOver(qint64 documentId, const QString &reference, const QString &address) const
{
    return transact(db_, [&]() -> OpResult {
        writeAudit(db_, user_,
                   QStringLiteral("Подготвено изпращане на %1 по имейл%2")
                       .arg(reference, address.isEmpty() ? QString() : QStringLiteral(" до ") + address),
                   QStringLiteral("document"), documentId);
        return {};
    });
}

// All or nothing: the first part that is no address ends the work with an empty list and is put in
// `bad`, when given. Otherwise `bad` is left untouched, so empty text gives an empty list with
// nothing reported.
QStringList mailAddresses(const QString &text, QString *bad)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList kept;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        // No mail server takes an address of more than 254 characters.
        if (part.size() > 254 || !addressPattern().match(part).hasMatch()) {
            if (bad)
                *bad = part;
            return {};
        }
        if (!kept.contains(part, Qt::CaseInsensitive))
            kept << part;
    }
    return kept;
}

} // namespace tuvel
