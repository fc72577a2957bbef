#pragma once

#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace tuvel {

class Database;

// One posted journal line as seen from one account.
struct LedgerLine {
    qint64 documentId = 0;
    QString reference;
    QDate date;
    bool isDebit = false;
    Money amount;
    QString otherAccount;
    QString note;
};

// An account's balance before a date range (debit positive) and its turnover within it.
struct AccountTurnover {
    Money opening;
    Money debit;
    Money credit;

    Money closing() const { return opening + debit - credit; }

    friend bool operator==(const AccountTurnover &, const AccountTurnover &) = default;
};

// Read-only queries of the posted journal and the opening balances.
// Date ranges include both ends; account codes match whole codes only.
class Ledger {
public:
    explicit Ledger(const Database &db) : db_(db) {}

    // The sum of all opening balances of a year: 0 when debit and credit agree.
    Money openingDifference(int fiscalYear) const;
    Money yearOpening(const QString &account, int fiscalYear) const;
    // The sum of all posted lines dated in the range but the year's close and its storno, which are no turnover.
    Money periodTurnover(const QDate &from, const QDate &to) const;
    Money movement(const QString &account, const QDate &from, const QDate &to, bool debitSide) const;
    AccountTurnover turnover(const QString &account, const QDate &from, const QDate &to) const;
    // Every account with an opening or a posted line up to `to`, with its turnover as `turnover` gives it:
    // the trial balance, in one pass over the range. By partner, the keys are the account code, "|" and the
    // partner id (the line's, else its document's, else -1), as `partnerKey` makes them.
    QMap<QString, AccountTurnover> turnovers(const QDate &from, const QDate &to, bool byPartner = false) const;
    static QString partnerKey(const QString &account, qint64 partnerId);
    // The closing of every account with an opening or a posted line in the range, as the turnover's
    // `closing()` gives it, in cents: one lean pass when the turnover's parts are not wanted.
    QHash<QString, qint64> closings(const QDate &from, const QDate &to) const;
    // The balance at the end of the day, debit positive.
    Money balance(const QString &account, const QDate &date) const;
    QList<LedgerLine> lines(const QString &account, const QDate &from, const QDate &to) const;

private:
    const Database &db_;
};

} // namespace tuvel
