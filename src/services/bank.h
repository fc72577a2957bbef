#pragma once

// The bank service: a statement file becomes one draft bank document "БИ" whose lines book every
// movement and whose settlement rows pay the open invoices the movements name.

#include "core/database.h"
#include "core/money.h"
#include "core/recordkinds.h"
#include "services/bankfiles.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct BankAccount {
    QString iban;
    QString accountCode;
    QString bic;
    QString name;
};

// A bank account's latest imported statement against the ledger. Reconciled when `draft` is 0 and `closing`
// equals `booked`; otherwise the unexplained difference is closing - booked - draft.
struct Reconciliation {
    QString accountCode;
    bool found = false; // the rest is empty, 0 or invalid when no statement exists
    QString statementRef;
    QDate statementDate;
    QString fileName;
    Money closing;
    Money booked; // the ledger balance on the statement date
    Money draft;  // while the statement's document is a draft: its debit less its credit on the account
};

struct BankService {
    const Database &db;
    QString user;

    // Reads the file (any of the three formats), chooses the account (by the statement's IBAN, else the
    // given cash account, else the default bank account) and saves the draft; the result's id is the draft's.
    OpResult importStatement(const QByteArray &bytes, const QString &fileName, qint64 accountId) const;
    OpResult importCamt(const QByteArray &bytes, const QString &fileName) const;
    OpResult importParsed(BankStatement statement, const CashAccount &account, const QString &fileName,
                          const QString &formatName) const;

    // A payment order of the euro remainder of an unpaid payable ("doc:" or "item:" key); the id is the order's.
    OpResult orderPayment(const QString &itemKey) const;
    // Payment orders not yet exported, approved or not.
    qint32 pendingOrderCount() const;
    // Writes the approved pending orders and the pending budget payments into one SEPA credit-transfer file paid
    // from the bank account (0 or less: the default one) and stamps them; the id is the number of payments.
    OpResult exportSepa(const QString &path, const QDate &executionDate, qint64 accountId) const;
    Reconciliation reconcile(const QString &accountCode) const;

    // The active bank accounts, the default first, then by account code.
    QList<BankAccount> accounts() const;
    std::optional<BankAccount> accountFor(const QString &accountCode) const;
};

} // namespace tuvel
