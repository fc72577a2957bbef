#pragma once

// Company files for the cases: made by the program, with a small chart of accounts and partners.

#include <QString>
#include <QVariantList>

#include <functional>

namespace tuvel {
class Database;
}

namespace tuvel::bench {

// The posting accounts of the cases' documents.
extern const QStringList Accounts;
constexpr int Partners = 200;

// Makes a new company file through the program and gives it the chart and the partners.
void makeCompany(const QString &path);
// A fresh company file `name` in `dir`, filled by `fill`; says what was made and how long it took.
QString filledCompany(const QString &dir, const QString &name, const QString &what,
                      const std::function<void(const QString &)> &fill);
// Fills a company file made by `makeCompany` with a busy year, the bare way: posted documents of 2 or 3 lines dated
// through 2025, every seventh one a draft; the company is named and its current period is January 2025.
void fillJournal(const QString &path, int documents);
// Fills a company file made by `makeCompany` with posted documents of 2 to 4 lines, the bare way, until it holds
// `lines` lines dated in 2025, and a year's opening balances.
void fillLedger(const QString &path, int lines);
// The values of the first row of a query run through the program.
QVariantList programRow(const Database &db, const QString &sql);
// Compares the first rows of the query on the program's file and on the floor's, then removes both files.
bool sameInFiles(const QString &what, const QString &path, const QString &floorPath, const QString &sql);

} // namespace tuvel::bench
