#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <string_view>

// The customer credit-transfer initiation file (pain.001.001.03) a bank accepts for a batch of euro payments.

namespace tuvel {

struct SepaParty {
    QString name;
    QString iban; // written normalized
    QString bic;  // may be empty
};

struct SepaPayment {
    QString endToEndId;
    SepaParty creditor; // an empty BIC leaves the creditor's bank unnamed
    Money amount;       // euro cents, positive
    QString remittance; // without text the transfer carries no remittance element
    QString ultimateDebtorName;
    QString ultimateDebtorId; // the ultimate debtor is written only when this is not empty
};

struct SepaBatch {
    QString messageId; // the payment-information id is this followed by "-1"
    QDateTime created;
    QDate executionDate;
    SepaParty debtor; // an empty BIC is written as "NOTPROVIDED"
    QList<SepaPayment> payments;
};

// The document of the batch as UTF-8 XML, one payment-information block, payments in the given order. Checks
// nothing: the caller supplies ids of at most 35 characters, euro amounts, valid IBANs and BICs (or none), and
// refuses empty batches.
QByteArray writeSepaCreditTransfer(const SepaBatch &batch);

// Why the paying account's BIC would have the bank refuse the whole file (one kept before it was checked); empty
// when there is none or it is valid.
QString payingBicError(const QString &bic, const QString &accountName);

// The country codes of the IBANs a SEPA credit transfer reaches: the EU and the EEA, with Switzerland, the United
// Kingdom, Monaco, San Marino, the Vatican, Andorra and Gibraltar, and since 2025-2026 Albania, Moldova, Montenegro,
// North Macedonia and Serbia. A territory whose IBANs carry its country's code
// (the Canaries, Martinique, Jersey, …) is covered by that code.
inline constexpr std::array<std::string_view, 42> SepaCountries = {
    "AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI", "FR", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV",
    "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK", "IS", "LI", "NO", "CH", "GB", "MC", "SM", "VA", "AD", "GI",
    "AL", "MD", "ME", "MK", "RS"};

// Why a SEPA file cannot pay the payee's IBAN, its country being outside the area; empty when it can.
QString payeeAreaError(const QString &iban, const QString &payeeName);

} // namespace tuvel
