#pragma once

// A small company for the ledger reports and their views, with figures worked out by hand.

#include "ledgerfixture.h"

#include "services/reports.h"

namespace tuvel::test {

// Openings of 2026 and a few posted documents, worked out by hand for March 2026 (in cents):
//   opening at 1 March: 101 -40000, 401 -30000 (Алфа), 411 54000 (Бета), 503 28000, 702 -12000
//   March: 6011/401 3000 and 6012/401 1000 (Алфа), 602/503 500, 401/503 2500 (Алфа), 411/702 6000 (no partner)
// 601 is a group under 60; 411 and 401 are kept by partner.
struct ReportBooks : LedgerBooks {
    qint64 beta = 0;
    qint64 alfa = 0;
    qint64 march3 = 0;
    qint64 march10 = 0;
    qint64 march15 = 0;

    ReportBooks()
    {
        account(QStringLiteral("101"), QStringLiteral("active_passive"), QStringLiteral("1"));
        account(QStringLiteral("601"), QStringLiteral("group"), QStringLiteral("60"));
        account(QStringLiteral("6011"), QStringLiteral("active"), QStringLiteral("601"));
        account(QStringLiteral("6012"), QStringLiteral("active"), QStringLiteral("601"));
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('401', 'partner'), "
                                "('411', 'partner')"));
        beta = partner(QStringLiteral("Бета ООД"));
        alfa = partner(QStringLiteral("Алфа ЕООД"));
        opening(QStringLiteral("101"), 2026, 0, -40000);
        opening(QStringLiteral("411"), 2026, beta, 50000);
        opening(QStringLiteral("503"), 2026, 0, 20000);
        opening(QStringLiteral("401"), 2026, alfa, -30000);
        document(QDate(2026, 1, 20), {line(QStringLiteral("411"), QStringLiteral("702"), 12000)}, beta);
        document(QDate(2026, 2, 5), {line(QStringLiteral("503"), QStringLiteral("411"), 8000, beta)});
        march3 = document(QDate(2026, 3, 3),
                          {line(QStringLiteral("6011"), QStringLiteral("401"), 3000),
                           line(QStringLiteral("6012"), QStringLiteral("401"), 1000),
                           line(QStringLiteral("602"), QStringLiteral("503"), 500)},
                          alfa);
        march10 = document(QDate(2026, 3, 10), {line(QStringLiteral("401"), QStringLiteral("503"), 2500, alfa)});
        march15 = document(QDate(2026, 3, 15), {line(QStringLiteral("411"), QStringLiteral("702"), 6000)});
        document(QDate(2026, 3, 20), {line(QStringLiteral("411"), QStringLiteral("702"), 9999)}, beta, false);
        document(QDate(2026, 4, 2), {line(QStringLiteral("503"), QStringLiteral("411"), 7777)}, beta);
    }

    Reports reports() const { return Reports{*db, false}; }
};

} // namespace tuvel::test
