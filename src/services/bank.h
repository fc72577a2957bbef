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
#include <QStringList>

#include <optional>

namespace tuvel {

struct BankAccount {
    QString iban;
    QString accountCode;
    QString bic;
    QString name;
};

// A bank account's latest imported statement whose document stands, against the ledger. Reconciled when `draft` is 0
// and `closing` equals `booked`; otherwise the unexplained difference is closing - booked - draft, unless the books
// cannot tell it yet (`uncarried`).
struct Reconciliation {
    QString accountCode;
    bool found = false; // the rest is empty, 0 or invalid when no statement exists
    QString statementRef;
    QDate statementDate;
    QString fileName;
    Money closing;
    Money booked; // the ledger balance on the statement date
    Money draft;  // the debit less the credit on the account of its statements of the day or before still in draft
    // Why `booked` cannot be compared: the year's openings are missing and the books hold the year's lines alone
    // ("Липсват началните салда за 2027 г. …"); empty when they are carried, provisionally too.
    QString uncarried;
};

// A statement file as the readers give it, with the name of its format and what the user should know of its
// reading (a doubtful encoding).
struct StatementFile {
    StatementRead read;
    QString formatName;
    QStringList notes;
};

struct BankService {
    const Database &db;
    QString user;
    // The day the working date is taken on, for a statement that names no day of its own nor of its movements;
    // invalid: the clock's.
    QDate today{};

    // The reading of a file's bytes by the reader of their format: a pure function, run on any thread.
    static StatementFile readFile(const QByteArray &bytes);
    // The largest statement file read, by the import's dialog and from the statement folder: 64 MB.
    static constexpr qint64 MaxStatementBytes = qint64(64) << 20;
    // The refusal of a larger file, naming the limit.
    static QString statementTooLarge();

    // Reads the file (any of the three formats), chooses the account (by the statement's IBAN, else the
    // given cash account, else the only active bank account in the statement's currency, else the default bank
    // account) and saves the draft; the result's id is the draft's. A file that names none of the company's accounts
    // is refused without an account given when several bank accounts are in its currency (`accountChoices`).
    // What the user should know of an imported statement (its opening balance against the books, a doubtful
    // encoding) is added to `notes`, Bulgarian sentences, also kept in the audit record.
    OpResult importStatement(const QByteArray &bytes, const QString &fileName, qint64 accountId,
                             QStringList *notes = nullptr) const;
    // The same for a file already read.
    OpResult importFile(const StatementFile &file, const QString &fileName, qint64 accountId,
                        QStringList *notes = nullptr) const;
    // What the file is refused for whatever account it is of: its reading, its number of statements, the user's
    // right and the statement's own faults (currency, texts, movements, balances); empty when none. Asked before the
    // user is asked for the account.
    QString fileRefusal(const StatementFile &file) const;
    // What the statement itself is refused for, whatever account it is of; empty when nothing.
    static QString statementRefusal(const BankStatement &statement);
    // The refusal of a statement whose movement names a partner erased here by a run of its counterparty's name or
    // of its details outside every live card's name, as the other imports refuse such texts; empty when none does.
    // Asked inside the import's write, after the movements brought again are told.
    QString erasedNamedRefusal(const BankStatement &statement) const;
    // The active bank accounts the user chooses from for a statement that names none of the company's accounts by its
    // IBAN, when more than one is in the statement's currency; empty when the file or the books decide.
    QList<CashAccount> accountChoices(const BankStatement &statement) const;
    // The active bank accounts in the statement's currency (euro when it names none).
    QList<CashAccount> accountsInCurrency(const BankStatement &statement) const;
    // The refusal of such a statement imported without an account.
    static QString accountNotNamed();
    OpResult importCamt(const QByteArray &bytes, const QString &fileName) const;
    OpResult importParsed(BankStatement statement, const CashAccount &account, const QString &fileName,
                          const QString &formatName, QStringList *notes = nullptr) const;

    // A payment order of the euro remainder of an unpaid payable ("doc:" or "item:" key); the id is the order's.
    OpResult orderPayment(const QString &itemKey) const;
    // Payment orders not yet exported, approved or not.
    qint32 pendingOrderCount() const;
    // Writes the approved pending orders and the pending budget payments into one SEPA credit-transfer file paid
    // from the bank account (0 or less: the default one) and stamps them; the id is the number of payments. An order
    // pays no more than its item still owes beyond what is paid and what orders already sent cover: it is lowered to
    // that, or dropped when the item owes nothing, and `notes` tells each such change in Bulgarian.
    OpResult exportSepa(const QString &path, const QDate &executionDate, qint64 accountId,
                        QStringList *notes = nullptr) const;
    // The account against its newest imported statement whose document stands (a deleted draft's is left out); with
    // `asOf`, the newest dated on or before that day.
    Reconciliation reconcile(const QString &accountCode, const QDate &asOf = {}) const;

    // The active bank accounts, the default first, then by account code.
    QList<BankAccount> accounts() const;
    std::optional<BankAccount> accountFor(const QString &accountCode) const;
};

} // namespace tuvel
