#pragma once

// Import customs declarations: the document "МД" with the duty, the import VAT and its purchase-ledger entry.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QString>

namespace tuvel {

struct CustomsDeclaration {
    QString number; // MRN
    QDate date;
    qint64 partnerId = 0; // the customs office, 0 for none
    QString goods;
    Money duty;
    Money base; // tax base at import
    Money vat;
    QString costAccount;
    QString payableAccount;
    bool noCredit = false;
};

struct ImportService {
    const Database &db;
    QString user;

    // Validates the declaration, saves its document with the VAT entry and posts it when asked.
    OpResult declare(const CustomsDeclaration &declaration, bool post) const;
};

} // namespace tuvel
