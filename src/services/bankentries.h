#pragma once

// What a statement's movements book beyond partners' invoices: the program's payments to the budget a bank file
// carried, matched with the movements that execute them, and the bank's charges inside a movement's amount.

#include "core/database.h"
#include "core/document.h"
#include "core/money.h"
#include "services/bankfiles.h"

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

    // Reads the budget accounts and the exported payments no standing line executes.
    explicit BudgetOrders(const Database &db);

    // The budget payment a debit entry makes, or none: the one of its amount whose end-to-end id the entry carries,
    // or its reference or details name; else the first of the same budget account and amount whose basis, else whose
    // period, the details hold, else the first exported. Each payment is taken once.
    std::optional<Order> take(const StatementEntry &e);

    // The budget account an IBAN is of (its code and payee), or none.
    std::optional<std::pair<QString, QString>> accountOf(const QString &account) const;

private:
    QHash<QString, std::pair<QString, QString>> byIban_;
    QList<Order> orders_;
};

// The line of a debit entry to the budget: the liability of the program's budget payment it executes, else (no such
// payment, or one whose liability the program does not know) what a posting rule books, else the usual liability of
// the budget account, told to the user in `notes`. None for an entry to another payee. `movementNo` names the
// movement in the notes.
std::optional<EntryLine> budgetLine(const StatementEntry &e, const QString &bank, const Database &db,
                                    const QString &user, BudgetOrders &budget, const QString &movementNo,
                                    QStringList &notes);

// The bank's charges a movement's amount includes, as the line of the bank's fee on the bank's account; none when it
// includes none, or is of transactions with amounts of their own. `paid` becomes the movement as paid without them: a
// credit as the payer sent it, a debit as the payee got it. Charges named but not booked are told in `notes`.
std::optional<EntryLine> chargesOf(const StatementEntry &e, const QString &bank, const QString &movementNo,
                                   StatementEntry &paid, QStringList &notes);

} // namespace tuvel
