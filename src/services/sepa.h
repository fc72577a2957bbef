#pragma once

#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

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

} // namespace tuvel
