#pragma once

// The bank service: a statement file becomes one draft bank document "БИ" whose lines book every
// movement and whose settlement rows pay the open invoices the movements name.

#include "core/database.h"
#include "core/recordkinds.h"
#include "services/bankfiles.h"

#include <QByteArray>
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

struct BankService {
    const Database &db;
    QString user;

    // Reads the file (any of the three formats), chooses the account (by the statement's IBAN, else the
    // given cash account, else the default bank account) and saves the draft; the result's id is the draft's.
    OpResult importStatement(const QByteArray &bytes, const QString &fileName, qint64 accountId) const;
    OpResult importCamt(const QByteArray &bytes, const QString &fileName) const;
    OpResult importParsed(BankStatement statement, const CashAccount &account, const QString &fileName,
                          const QString &formatName) const;

    // The active bank accounts, the default first, then by account code.
    QList<BankAccount> accounts() const;
    std::optional<BankAccount> accountFor(const QString &accountCode) const;
};

} // namespace tuvel
