#pragma once

#include "core/database.h"

#include <QByteArray>
#include <QString>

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

// One answer of the EU VIES service.
struct ViesResult {
    QString status; // "valid", "invalid" or "error"
    QString name;   // the trader's name from VIES, or empty
    QString error;  // the message of an "error" answer
};

// Customers and suppliers, and the recording of their VIES checks.
struct PartnerService {
    const Database &db;
    QString user;

    // Adds or changes a partner; the id of the result is the partner's id.
    OpResult save(const PartnerInput &input) const;
    // The JSON body of a VIES check of the VAT number.
    static QByteArray viesRequest(const QString &vatNumber);
    // Reads a VIES reply body; every malformed reply becomes an "error" result.
    static ViesResult parseViesReply(const QByteArray &reply);
    // Records a "valid" or "invalid" answer on the partner; returns the partner id.
    OpResult recordVies(qint64 partnerId, const ViesResult &result) const;
};

} // namespace tuvel
