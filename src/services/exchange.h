#pragma once

// Moving company data in and out: the CSV imports of partners and of goods and services, with their templates
// and the description of the exchange formats.

#include "core/database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

// What an import added; on failure every count is 0 and nothing was saved.
struct ImportResult {
    qint32 accounts = 0;
    qint32 partners = 0;
    qint32 items = 0;
    qint32 documents = 0;
    QString error; // empty on success, else the refusal shown to the user
};

struct ExchangeService {
    const Database &db;
    QString user;

    // Partners from a table (name; role; EIK; VAT number; city; country; address; e-mail; IBAN); known ones are
    // skipped, the rest saved in one transaction or none.
    ImportResult importPartners(const QString &text) const;
    // Goods and services from a table (code; name; kind; unit; sale price; purchase price; VAT %); known codes are
    // skipped, the rest saved in one transaction or none.
    ImportResult importItems(const QString &text) const;

    // The tables the user starts from, without a byte-order mark; lines end with CR LF.
    static QString partnersTemplate();
    static QString itemsTemplate();
    // The users' guide to the exchange formats (UTF-8 Markdown); empty when the resource is missing.
    static QByteArray formatsDescription();

    // The rows of a CSV text, blank lines dropped and every field trimmed. Fields are separated by ";", or by ","
    // when the first row has a comma and no semicolon outside quotes.
    static QList<QStringList> csvRows(const QString &text);
    // The partner that an EIK, else a VAT number, else (without either) a name names; 0 when none.
    static qint64 partnerOf(const Database &db, const QString &eik, const QString &vatNumber, const QString &name);
};

} // namespace tuvel
