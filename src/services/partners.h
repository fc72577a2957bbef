#pragma once

#include "core/database.h"
#include "core/doctypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tuvel {

// What the partner form and the imports pass to `PartnerService::save`.
struct PartnerInput {
    qint64 id = 0; // 0 or less for a new partner
    QString name;
    QString role;
    QString eik;
    QString vatNumber;
    QString city;
    QString country;
    QString iban;
    bool active = true;
    QString email;
    QString address;
};

// What the documents of a partner take from it beyond its card.
struct PartnerContact {
    QString email;
    QString currency;                            // empty: the euro
    QString language = doclanguage::Bulgarian;
};

// One answer of the EU VIES service.
struct ViesResult {
    QString status; // "valid", "invalid" or "error"
    QString name;   // the trader's name from VIES, or empty
    QString error;  // the message of an "error" answer
    bool nameCleaned = false; // control or direction characters of the answer's name were replaced by blanks
};

// Customers and suppliers, and the recording of their VIES checks.
struct PartnerService {
    const Database &db;
    QString user;

    // Adds or changes a partner; the id of the result is the partner's id.
    OpResult save(const PartnerInput &input) const;
    // The currency of the partner's documents (empty: euro) and their language; a change is recorded.
    OpResult setDocumentTerms(qint64 partnerId, const QString &currency, const QString &language) const;
    // The partner as `save` takes it; nothing when there is none with the id.
    std::optional<PartnerInput> record(qint64 id) const;
    // The partner's address and the currency and language of its documents; the defaults when there is none.
    PartnerContact contact(qint64 id) const;
    // The JSON body of a VIES check of the VAT number.
    static QByteArray viesRequest(const QString &vatNumber);
    // Reads a VIES reply body; every malformed reply becomes an "error" result.
    static ViesResult parseViesReply(const QByteArray &reply);
    // What is told when the name of an answer had control or direction characters.
    static QString viesNameCleaned();
    // The refusal of `recordVies` for the user, journalled; empty when the user may record a check. Asked before a
    // check is sent.
    QString viesRefusal() const;
    // Records a "valid" or "invalid" answer for the VAT number checked on the partner; returns the partner id. A
    // partner whose number is no longer the one checked keeps its record.
    OpResult recordVies(qint64 partnerId, const QString &vatNumber, const ViesResult &result) const;

    // ---- The list of partners

    // A partner as the list shows it; its texts are the stored UTF-8 bytes (empty for none), valid only during
    // the call.
    struct Listed {
        qint64 id = 0;
        QByteArrayView name;
        QByteArrayView role;
        QByteArrayView vatNumber;
        QByteArrayView eik;
        QByteArrayView city;
        QByteArrayView viesStatus;
        QByteArrayView viesCheckedAt;
        bool active = true;
        qint64 documents = 0; // the documents that name it
    };
    // Every partner, the active first, then by name, one by one.
    void list(const std::function<void(const Listed &)> &partner) const;
    // The id and name of every active partner, by name.
    QList<std::pair<qint64, QString>> activeByName() const;
};

} // namespace tuvel
