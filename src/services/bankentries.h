#pragma once

// What a statement's movements book beyond partners' invoices: the program's payments to the budget a bank file
// carried, matched with the movements that execute them, and the bank's charges inside a movement's amount.

#include "core/database.h"
#include "core/document.h"
#include "core/money.h"
#include "services/bankfiles.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tuvel {

// The program's payments to the budget that a bank file carried, and the revenue agency's accounts they go to. A
// statement's payment to one of those accounts (or naming one of those payments by its end-to-end id) is the bank's
// record of such a payment: it pays that payment's liability, never a partner's invoice its text may seem to name.
// A payment's line names its end-to-end id, and a payment stays executed while a line naming it stands: a storno of
// the statement, or its draft deleted, gives it back as not executed.
class BudgetOrders {
public:
    struct Order {
        qint64 id = 0;
        QString code; // of the budget account
        QString iban;
        QString payee;
        Money amount;
        QString basis;
        QString endToEnd;
    };

    // How a movement stands to the order it names or matches.
    enum class Execution {
        First,       // executes it
        Again,       // of its end-to-end id and amount, but the order is executed already: the bank paid it twice
        OtherAmount, // of its end-to-end id but of another amount: it does not execute it
    };
    struct Match {
        Order order;
        Execution execution = Execution::First;
    };

    // Reads the budget accounts and the exported payments, told apart by whether a standing line executes them.
    explicit BudgetOrders(const Database &db);

    // The budget payment a debit entry makes, or none. The order whose end-to-end id the entry carries, or its
    // reference or details name, decides: executed by it when of its amount and not yet executed. Else the payment
    // not yet executed of the same budget account and amount whose basis, else whose period, the details hold (the
    // oldest), else the newest; without the entry's IBAN, only one whose whole basis the details hold. Each payment
    // is executed once.
    std::optional<Match> take(const StatementEntry &e);

    // Leaves each order that one of a statement's payments of its amount names by its end-to-end id for that
    // payment: one of its figures earlier in the file whose text names neither the order's basis nor its period
    // does not take it.
    void expect(const QList<StatementEntry> &entries);

    // The budget account an IBAN is of (its code and payee), or none.
    std::optional<std::pair<QString, QString>> accountOf(const QString &account) const;

private:
    // Whether an order not yet executed has the end-to-end id and the amount.
    bool waiting(const QString &endToEnd, Money amount) const;

    QHash<QString, std::pair<QString, QString>> byIban_;
    QList<Order> orders_;   // not yet executed, oldest exported first
    QList<Order> executed_; // by a standing line or by an entry taken
    QHash<QString, int> named_; // end-to-end ids the statement's entries not yet taken name, and how often
};

// The line of a debit entry to the budget: the liability of the tax its order's basis, else its own details, name
// (the contributions on 461, the tax of individuals' income on 454, VAT on 4532, the corporate tax and the tax on
// expenses on the payable of their latest accrual by `day`'s year); else what a posting rule books, else the usual
// liability of the budget account. Told to the user in `notes`, but for the payment of an order whose liability is
// known. None for an entry to another payee. `movementNo` names the movement in the notes.
std::optional<EntryLine> budgetLine(const StatementEntry &e, const QString &bank, const QDate &day, const Database &db,
                                    const QString &user, BudgetOrders &budget, const QString &movementNo,
                                    QStringList &notes);

// The bank's charges a movement's amount includes, as the line of the bank's fee on the bank's account: debited to
// the account of the company's posting rule for bank fees, else to 629. None when it includes none, is of
// transactions with amounts of their own, or the chart has no account for them. `paid` becomes the movement as paid
// without the charges booked: a credit as the payer sent it, a debit as the payee got it. Charges named but not
// booked are told in `notes`.
std::optional<EntryLine> chargesOf(const StatementEntry &e, const QString &bank, const Database &db,
                                   const QString &user, const QString &movementNo, StatementEntry &paid,
                                   QStringList &notes);

} // namespace tuvel
