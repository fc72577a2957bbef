#pragma once

// The account amounts of a report range, which every ledger report and statement starts from.

#include "core/database.h"
#include "core/ledger.h"
#include "core/money.h"
#include "services/reportrange.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace tuvel {

// Balance at the start of a range (debit positive) and the turnovers within it.
using Amounts = AccountTurnover;

// One row of the trial balance; a class heading carries no amounts.
struct TrialBalanceRow {
    enum Kind { ClassHeading = 0, GroupTotal = 1, AccountRow = 2, PartnerRow = 3 };

    Kind kind = AccountRow;
    QString code;
    QString name;
    qint64 partnerId = 0; // partner rows: -1 for amounts without a partner
    Money opening;
    Money debit;
    Money credit;
};

// The trial balance of a range; the sums are those of the account rows.
struct TrialBalance {
    ReportRange range;
    QList<TrialBalanceRow> rows;
    Money opening;
    Money debit;
    Money credit;
    Money openingDebit;
    Money openingCredit;
    Money closingDebit;
    Money closingCredit;
};

// One movement of a card, on the side where the card's account stands.
struct LedgerCardLine {
    qint64 documentId = 0;
    QString reference;
    QDate date;
    QString partner; // account cards only
    QString text;    // the entry's note, else the document's basis
    QString counterAccount;
    Money debit;
    Money credit;
    Money balance; // running, after this line
};

// The card of an account, or of an account and a partner. Its closing is opening + debit - credit.
struct LedgerCard {
    QString account;
    QString name; // empty when the code is not in the chart
    qint64 partnerId = 0;
    ReportRange range;
    Money opening;
    QList<LedgerCardLine> lines;
    Money debit;
    Money credit;

    Money closing() const { return opening + debit - credit; }
};

// A partner's closing balances on the accounts kept by partner.
struct PartnerBalance {
    qint64 partnerId = 0; // -1: amounts without a partner
    QString name;
    QString role;
    QHash<QString, Money> balances;

    Money total() const;
};

// The turnovers of the range by debit account (rows) and credit account (columns).
struct ChessBoard {
    QList<QString> debitAccounts;
    QList<QString> creditAccounts;
    QMap<QPair<QString, QString>, Money> cells;
    QHash<QString, Money> debitTotals;
    QHash<QString, Money> creditTotals;
    Money total;
};

// One posted entry line of the chronological journal.
struct JournalLine {
    int number = 0; // from 1, in journal order
    qint64 documentId = 0;
    QString reference;
    QDate date;
    QString partner;
    QString basis;
    QString debitAccount;
    QString creditAccount;
    Money amount;
    QString note;
};

// Read-only amounts of the posted journal, by account ("411") or by account and partner ("411|17", "411|-1").
// A key missing from a result means zero amounts.
struct Reports {
    const Database &db;
    // Folds the corrections of the second book into the amounts.
    bool withSecondBook = false;

    QHash<QString, Amounts> amounts(const ReportRange &range, bool byPartner) const;
    QHash<QString, Amounts> accountAmounts(const ReportRange &range) const { return amounts(range, false); }
    QHash<QString, Amounts> partnerAmounts(const ReportRange &range) const { return amounts(range, true); }
    // The account amounts without the lines of the year's closing entry and of its storno (and without the second
    // book's closing when it is folded in): the turnovers the income and expense accounts moved by within the range.
    QHash<QString, Amounts> amountsWithoutClosing(const ReportRange &range) const;
    // The account amounts with the lines of the range as they count (`reversal::countedLine`): a storno by reverse
    // entry takes back on the sides of what it reverses, so what it cancels is neither debited nor credited. The
    // openings and closings are the ledger's.
    QHash<QString, Amounts> countedAmounts(const ReportRange &range) const;
    // Folds partner keys into account keys.
    static QHash<QString, Amounts> byAccount(const QHash<QString, Amounts> &amounts);
    // The accounts kept by partner, in code order.
    QList<QString> partnerAccounts() const;

    // The ledger reports. Only posted documents count; account codes sort as plain text.
    TrialBalance trialBalance(const ReportRange &range, bool byPartner) const;
    LedgerCard generalLedger(const QString &account, const ReportRange &range) const;
    // One card per partner-kept account on which the partner has an opening or movements.
    QList<LedgerCard> partnerCard(qint64 partnerId, const ReportRange &range) const;
    // Sorted by name.
    QList<PartnerBalance> partnerBalances(const ReportRange &range) const;
    ChessBoard chessBoard(const ReportRange &range) const;
    QList<JournalLine> chronological(const ReportRange &range) const;

    // ---- The check that debit equals credit

    // The journal lines of any document whose debit is its credit or whose amount is zero.
    qint64 unbalancedLines() const;
    // The sum of the lines of every posted document.
    Money postedTotal() const;
};

} // namespace tuvel
