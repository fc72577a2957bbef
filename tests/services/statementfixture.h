#pragma once

// A small company for the financial statements, one account of every class, with figures worked out by hand.

#include "ledgerfixture.h"

#include "services/statementforms.h"

namespace tuvel::test {

// Openings of 2026 (in cents, debit positive):
//   101 −500000, 2041 300000, 2413 −60000, 3041 100000, 411 Алфа 50000, 401 Доставчик −80000, 503 190000
// March 2026, all posted:
//   411/702 120000 (Алфа), 503/411 20000 (Бета, an advance), 3041/401 40000, 702/3041 30000, 602/401 10000,
//   604/421 25000, 401/503 50000, 503/709 5000
// Closing at 31 March: 101 −500000, 2041 300000, 2413 −60000, 3041 110000, 411 Алфа 170000 / Бета −20000,
//   401 −80000, 421 −25000, 503 165000, 602 10000, 604 25000, 702 −90000, 709 −5000 (they sum to 0).
struct StatementBooks : LedgerBooks {
    qint64 alfa = 0;
    qint64 beta = 0;
    qint64 supplier = 0;

    StatementBooks()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name, accounting_basis) VALUES (1, 'Отчети ООД', 'НСС')"));
        for (const char *code : {"101", "123", "2041", "2413", "3041", "421", "604", "609", "6241", "709"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('401', 'partner'), "
                                "('411', 'partner')"));
        alfa = partner(QStringLiteral("Алфа ООД"));
        beta = partner(QStringLiteral("Бета ЕООД"));
        supplier = partner(QStringLiteral("Доставчик АД"));
        opening(QStringLiteral("101"), 2026, 0, -500000);
        opening(QStringLiteral("2041"), 2026, 0, 300000);
        opening(QStringLiteral("2413"), 2026, 0, -60000);
        opening(QStringLiteral("3041"), 2026, 0, 100000);
        opening(QStringLiteral("411"), 2026, alfa, 50000);
        opening(QStringLiteral("401"), 2026, supplier, -80000);
        opening(QStringLiteral("503"), 2026, 0, 190000);
        const QDate d(2026, 3, 10);
        document(d, {line(QStringLiteral("411"), QStringLiteral("702"), 120000)}, alfa);
        document(d, {line(QStringLiteral("503"), QStringLiteral("411"), 20000)}, beta);
        document(d,
                 {line(QStringLiteral("3041"), QStringLiteral("401"), 40000),
                  line(QStringLiteral("702"), QStringLiteral("3041"), 30000),
                  line(QStringLiteral("602"), QStringLiteral("401"), 10000)},
                 supplier);
        document(d, {line(QStringLiteral("604"), QStringLiteral("421"), 25000)});
        document(d, {line(QStringLiteral("401"), QStringLiteral("503"), 50000)}, supplier);
        document(d, {line(QStringLiteral("503"), QStringLiteral("709"), 5000)});
    }

    StatementForms forms(bool secondBook = false) const { return StatementForms{*db, QString(), secondBook}; }

    // Beside March's result of 600,00, an insurance paid ahead, 651/401 1 200,00 (Доставчик), and a financing
    // received, 503/753 10 000,00: costs and incomes of later periods, no part of the result.
    void deferrals()
    {
        account(QStringLiteral("651"), QStringLiteral("active_passive"), QStringLiteral("6"));
        account(QStringLiteral("753"), QStringLiteral("active_passive"), QStringLiteral("7"));
        document(QDate(2026, 3, 20), {line(QStringLiteral("651"), QStringLiteral("401"), 120000)}, supplier);
        document(QDate(2026, 3, 20), {line(QStringLiteral("503"), QStringLiteral("753"), 1000000)});
    }
};

inline const ReportRange March2026{QDate(2026, 3, 1), QDate(2026, 3, 31)};

} // namespace tuvel::test
