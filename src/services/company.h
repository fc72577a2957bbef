#pragma once

// The company record of a company file: the row with id 1 of the table `company`.

#include "core/database.h"

#include <QDate>
#include <QString>

namespace tuvel {

struct CompanyInfo {
    QString name;
    QString eik;
    QString vatNumber;
    QString address;
    QString representative;
    QString accountingBasis = QStringLiteral("НСС"); // "НСС" or "МСС"
    QString currency = QStringLiteral("EUR");
    QString vatPeriod = QStringLiteral("monthly");
    QDate vatRegisteredOn; // invalid when not registered
    QString iban;
};

class CompanyService {
public:
    explicit CompanyService(const Database &db)
        : db_(db)
    {
    }

    // The company row; the record's defaults when the file holds no company.
    CompanyInfo info() const;

private:
    const Database &db_;
};

} // namespace tuvel
