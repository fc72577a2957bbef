#pragma once

// The account amounts of a report range, which every ledger report and statement starts from.

#include "core/database.h"
#include "core/ledger.h"
#include "core/money.h"
#include "services/reportrange.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tuvel {

// Balance at the start of a range (debit positive) and the turnovers within it.
using Amounts = AccountTurnover;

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
