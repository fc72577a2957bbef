#pragma once

// Bank accounts, cash registers and card-payment accounts, the cash controls checked when
// posting, and the settlement of card takings.

#include "core/database.h"
#include "core/document.h"
#include "core/money.h"
#include "core/recordkinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

// A card settlement ready for the document service: a bank document "БИ" without partner.
struct PosSettlement {
    QString error; // the refusal; the rest is empty then
    QString typeCode;
    QDate date;
    QString partnerLabel;
    QString basis;
    QList<EntryLine> lines;
};

// An account of the revenue agency that taxes and contributions are paid to, as stored.
struct BudgetAccount {
    QString code;
    QString name;
    QString payee;
    QString iban;
    QString source;
};

// A payment order to the budget; the payee and IBAN are the budget account's at the time of reading.
struct BudgetPayment {
    qint64 id = 0;
    QString accountCode;
    QString accountName;
    QString payee;
    QString iban;
    Money amount;
    QString basis;
    QString createdBy;
    QDateTime createdAt;
    QDateTime exportedAt; // invalid while it waits for a bank file
};

struct CashAccountService {
    const Database &db;
    QString user;

    // "Банкова сметка", "Каса", "Карти и ПОС"; any other text unchanged.
    static QString kindName(const QString &kind);

    // Bank accounts, then cash registers, then the rest; the default first within a kind, then by
    // account code. An empty kind lists all kinds.
    QList<CashAccount> accounts(const QString &kind, bool activeOnly) const;
    std::optional<CashAccount> account(qint64 id) const;
    std::optional<CashAccount> byLedger(const QString &accountCode) const;
    // The first active account of the kind in the order of `accounts`.
    std::optional<CashAccount> defaultOf(const QString &kind) const;
    // The default bank account on 503 and cash register on 501 of a new company; inside the
    // caller's transaction, no audit record.
    static void seedDefaults(const Database &db, const QString &iban);
    // Adds (id below 1) or changes an account; the result's id is the account's.
    OpResult save(const CashAccount &account) const;

    // The legal limit of a cash payment in force on the date; 0 when none is set or it does not parse.
    Money paymentLimit(const QDate &date) const;
    // The controls: on unless switched off.
    bool blocksNegative() const;
    bool blocksLimit() const;
    OpResult setControls(bool blockNegative, bool blockLimit) const;
    // Empty when the document may be posted, else the refusal: a card account giving out more takings than it
    // holds, a cash payment with a partner at the legal limit or settling an invoice whose total reaches it (a part
    // of one payment however many orders pay it), or a cash register paying out more than it holds at
    // the lowest point of its balance from the document's date on (one in a currency: in it). A storno is held to
    // the balances alone. Needs no user.
    QString cashProblem(const Document &doc) const;
    // With the control of a negative balance on, the refusal of an opening of the year for the ledger account of a
    // cash register that lowers it to `opening` (the account's whole opening of the year): the register's balance,
    // run from 1 January as posting reads it, would fall below zero on a day. Empty when it would not, when the
    // opening is not lowered, or when no register is kept on the account.
    QString openingProblem(int year, const QString &account, Money opening) const;
    // Whether the register is in a currency its books by the date carry whole: no line in euro alone but a
    // revaluation's, no opening keyed in by hand. Such a register is checked by what it holds in that currency.
    bool keptInCurrency(const CashAccount &reg, const QDate &date) const;
    // Whether the register's opening balance was keyed in by hand in euro (an opening of a year before which no
    // line moved it): the amount in its currency that the opening stands for is then not known.
    bool openedInEuro(const CashAccount &reg) const;
    // Checks a settlement of card takings (gross amount, bank fee) and builds its bank document. The takings must be
    // on the card account at the lowest point of its balance from the date on, the drafts that take from it counted
    // as posted; posting any document that takes from a card account (cashProblem) checks its posted balance again.
    PosSettlement posSettlement(qint64 posAccountId, const QDate &date, Money amount, Money fee) const;
    // Writes that bank document through the document service under the bank rights; with post it is posted.
    OpResult settlePos(qint64 posAccountId, const QDate &date, Money amount, Money fee, bool post) const;

    // Budget accounts by sort number, then code.
    QList<BudgetAccount> budgetAccounts() const;
    // Corrects the IBAN of a budget account.
    OpResult saveBudgetAccount(const QString &code, const QString &iban) const;
    // A payment order to the budget account; the id is the order's.
    OpResult orderBudgetPayment(const QString &code, Money amount, const QString &basis) const;
    // Removes an order not yet in a bank file.
    OpResult removeBudgetPayment(qint64 id) const;
    // Pending orders first, then the exported ones (with pendingOnly none), each group newest first.
    QList<BudgetPayment> budgetPayments(bool pendingOnly) const;
};

} // namespace tuvel
