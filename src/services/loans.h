#pragma once

// Loan contracts, their repayment schedules and the documents that move their money.

#include "core/database.h"
#include "core/money.h"
#include "core/recordkinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

// One schedule row as read; the status follows from the row's live payment document.
struct LoanRow {
    qint64 id = 0;
    qint64 loanId = 0;
    int no = 0;
    QDate due;
    Money principal;
    Money interest;
    Money balance;
    Decimal rate;
    qint64 documentId = 0; // live payment document, 0 when none
    QString status;        // "due", "draft" or "paid"
};

// What the company owes (credits taken, leases) or is owed (loans given).
enum class LoanSide { Debts, Claims };

// The ledger lines of one pair of accounts, summed.
struct LoanMoves {
    QString debit;
    QString credit;
    Money amount;
    qint64 lines = 0;
};

// What a stored contract's posted documents keep: its kind while one of them stands, and its partner and accounts
// while a balance stands on them.
struct LoanHeld {
    QString posted;     // the first posted document that stands, "БИ 12 от 15.01.2026"; empty when none
    QStringList fields; // of "partner", "principalAccount" and "interestAccount", those a balance keeps
    int openings = 0;   // with no such document, the year of the openings that brought the contract in; else 0
};

class LoanService {
public:
    LoanService(const Database &db, QString user);

    // Saves the contract. A stopped one is stopped from `loan.stoppedOn`, which lies after its latest standing
    // posted document; without a day one stopped before keeps its own, and one with no such document is stopped
    // from its start. While a posted document of the contract stands and its accounts hold a balance (for its
    // partner, where an account is kept by partner), that partner and those accounts stay; so do they, the
    // principal account among them, for a contract started before the year of the latest openings, which brought
    // its balance in, while they hold it and no such document stands.
    OpResult save(const Loan &loan) const;
    std::optional<Loan> load(qint64 id) const;
    QList<Loan> list(bool activeOnly) const;
    OpResult remove(qint64 id) const;
    // What the contract's posted documents, or the openings that brought it in, keep of it.
    LoanHeld heldBy(qint64 loanId) const;
    QList<LoanRow> schedule(qint64 loanId) const;
    // One row of a schedule; nothing when there is none.
    std::optional<LoanRow> scheduleRow(qint64 rowId) const;
    // The principal of the rows not paid.
    Money outstanding(qint64 loanId) const;
    std::optional<LoanRow> nextDue(qint64 loanId) const;
    // Due rows of running contracts up to the date, earliest first.
    QList<LoanRow> dueBy(const QDate &date) const;
    // The principal that the debts (credits taken, leases) or the claims (loans given) on the account still owe
    // after the horizon by their schedules, as they stood at the end of the date (rows a change of rate from a
    // later day replaced read as they were before it): a credit or a loan from its
    // drawdown document, posted by the date (one carried in without it from its first instalment paid), a lease
    // from its start; rows paid by the date left out, and of a contract stopped by the date every row but those paid
    // after it: one stopped on a later day counts as running, one stopped with no day kept as stopped at every date.
    // None when no such contract is on the account.
    std::optional<Money> principalDueAfter(const QString &account, const QDate &date, const QDate &horizon,
                                           LoanSide side = LoanSide::Debts) const;
    // The ledger lines of the days from..to that move a lease's principal, by their pair of accounts as the lines
    // count (reversal::countedLine, a storno on the sides of what it takes back): the lines on the account of a lease
    // on which no other contract is kept, and on a lease's account those of the documents that paid its instalments
    // and of the reversals of them.
    // Empty without a lease.
    QList<LoanMoves> leasePrincipalMoves(const QDate &from, const QDate &to) const;
    // Rewrites the schedule rows inside the caller's transaction.
    void writeSchedule(qint64 loanId, const Loan &loan) const;

    OpResult drawdown(qint64 loanId, const QDate &date, bool post) const;
    OpResult pay(qint64 rowId, const QDate &date, std::optional<Money> interest, bool post) const;
    // Recomputes the rows from `from` on at the new rate, each counting its interest to its own due day from the
    // one before; the rows replaced are kept as they stood until the due day of the row before `from` (the
    // contract's start for the first), for the statements at an earlier date.
    OpResult changeRate(qint64 loanId, int from, Decimal rate) const;

    static QString kindName(const QString &kind);
    static int methodOf(const QString &method);
    static int basisOf(const QString &basis);

private:
    // What is wrong with the day the stopped contract is saved with, `before` its stored record; else the day to
    // keep in `stoppedOn` (NULL for none).
    QString stopRefusal(const Loan &loan, const std::optional<Loan> &before, QVariant *stoppedOn) const;
    QList<LoanRow> rows(const QString &tail, const QVariantList &values) const;

    const Database &db_;
    QString user_;
};

} // namespace tuvel
