#pragma once

// Company files for the cases: made by the program, with a small chart of accounts and partners.

#include <QString>
#include <QVariantList>

namespace tuvel {
class Database;
}

namespace tuvel::bench {

// The posting accounts of the cases' documents.
extern const QStringList Accounts;
constexpr int Partners = 200;

// Makes a new company file through the program and gives it the chart and the partners.
void makeCompany(const QString &path);
// The values of the first row of a query run through the program.
QVariantList programRow(const Database &db, const QString &sql);

} // namespace tuvel::bench
