#pragma once

// Report ranges and the account amounts every ledger report and statement starts from.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace tuvel {

// A reporting period; both days belong to it.
struct ReportRange {
    QDate from;
    QDate to;

    // The month of the date.
    static ReportRange month(const QDate &date);
    // 1 January to the last day of the month of the date.
    static ReportRange yearToDate(const QDate &date);
    // "01.03–31.03.2025"; the start's year is shown only when it differs from the end's.
    QString label() const;
};

// Balance at the start of a range (debit positive) and the turnovers within it.
struct Amounts {
    Money opening;
    Money debit;
    Money credit;

    Money closing() const { return opening + debit - credit; }

    friend bool operator==(const Amounts &, const Amounts &) = default;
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
    // Folds partner keys into account keys.
    static QHash<QString, Amounts> byAccount(const QHash<QString, Amounts> &amounts);
    // The accounts kept by partner, in code order.
    QList<QString> partnerAccounts() const;
};

} // namespace tuvel
