#pragma once

// Outgoing mail of the company: the SMTP settings (mail.cpp), the composition of a message (mailmime.cpp) and
// its sending through the company's server (smtp.cpp). The SMTP password is never stored: every sending gets it
// from its caller.

#include "core/database.h"
#include "core/mailsets.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tuvel {

struct MailSettings {
    QString host;
    qint32 port = 587;
    QString security = mailsecurity::StartTls; // one of mailsecurity::all()
    QString user;                              // empty: no sign-in
    QString from;
    QString fromName;

    // Server and sender are both set.
    bool configured() const { return !host.isEmpty() && !from.isEmpty(); }
};

struct MailAttachment {
    QString fileName;
    QString mimeType;
    QByteArray data;
};

struct MailMessage {
    QStringList to;
    QString subject;
    QString body;
    QList<MailAttachment> attachments;
};

// Where the records of a message are filed: the entity, and a detail kept as their note that tells apart the
// entity's messages of one text (the slips of a person's two contracts in one payroll).
struct MailFiling {
    QString entity;
    qint64 entityId = 0;
    QString detail;
};

class MailService {
public:
    MailService(const Database &db, QString user);

    MailSettings settings() const;
    // Validates and stores the six settings; right "admin.settings". An empty host switches mail off.
    OpResult saveSettings(const MailSettings &settings) const;

    // One SMTP dialogue with the settings' server between two audit records: "Изпращане по пощата…" before the
    // message leaves, "Изпратено по пощата…" or "Неизпратено по пощата…: why" after; checks no right. Nothing is
    // sent when the first record cannot be written. `refusal`, asked inside each record's write, stops a message
    // whose addressee can no longer be named (her data erased meanwhile): before the dialogue nothing is sent or
    // recorded and its text comes back; after it, the outcome is recorded without the note and the addresses.
    OpResult send(const MailMessage &message, const QString &password, const QString &note, qint64 documentId,
                  const std::function<QString()> &refusal = {}) const;
    // The same with the records filed as `filing` says (a month's payslips under its payroll).
    OpResult sendAbout(const MailMessage &message, const QString &password, const QString &note,
                       const MailFiling &filing, const std::function<QString()> &refusal = {}) const;
    // Whether `sendAbout` has recorded a message of the note to the addresses `to`, with as many attachments, as
    // sent under the filing, its detail included.
    bool recordedSent(const QString &note, const QStringList &to, qsizetype attachments,
                      const MailFiling &filing) const;
    // The record of a document's message handed to the system's mail program ("Подготвено изпращане на <reference>
    // по имейл до <address>"): what leaves through it is not the program's to see.
    OpResult recordHandedOver(qint64 documentId, const QString &reference, const QString &address) const;
    // The dialogue alone: an empty error means the server accepted the message. Every wait is bounded by `timeoutMs`.
    static OpResult sendVia(const MailSettings &settings, const MailMessage &message, const QString &password,
                            int timeoutMs);

    // How `send` runs the dialogue: by default on the calling thread. The program installs a runner that keeps its
    // window painting meanwhile; the runner calls the dialogue once and returns its result.
    using Runner = std::function<OpResult(const std::function<OpResult()> &dialogue)>;
    static void setRunner(Runner runner);

    static constexpr int TimeoutMs = 20000;

private:
    const Database &db_;
    QString user_;
};

// The addresses of a typed list (split at commas, semicolons and white space), each once, in the order typed.
// The first part that is no address empties the list and is written to *bad.
QStringList mailAddresses(const QString &text, QString *bad = nullptr);

// The message bytes that follow the SMTP "DATA" command, with CRLF line ends.
QByteArray mailMime(const MailSettings &settings, const MailMessage &message, const QDateTime &sent,
                    const QString &messageId);

} // namespace tuvel
