#pragma once

// Keeping the company's own data and the person who submits its declarations to the revenue agency.

#include "core/database.h"
#include "services/company.h"

#include <QString>

namespace tuvel {

// The person named in the header of the VAT return files.
struct NapSubmitter {
    QString name;
    QString personalId; // ЕГН, ЛНЧ or service number
    QString city;
    QString postCode;
    QString address;
    QString role = QStringLiteral("R"); // "R" representative, "A" authorised person
};

class CompanyAdmin {
public:
    CompanyAdmin(const Database &db, QString user);

    // The first problem of the company data as a sentence; empty when the data is valid.
    static QString validate(const CompanyInfo &company);
    // Validates and stores the company row (all but the currency).
    OpResult update(const CompanyInfo &company) const;
    // The stored submitter; the company's representative when no name is stored.
    NapSubmitter submitter() const;
    OpResult setSubmitter(const NapSubmitter &submitter) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
