#pragma once

// Helpers shared by the source files of the profit tax service (profittax.cpp, taxpayments.cpp).

#include "core/access.h"
#include "core/database.h"
#include "core/money.h"
#include "services/documents.h"

#include <QList>
#include <QString>

namespace tuvel::profittax {

inline const QString CloseRight = rights::FsClose;
inline const QString Internal = QStringLiteral("Вътрешен документ");
// How the documents of the tax on expenses are known: their basis begins so.
inline const QString ExpenseBasisStart = QStringLiteral("Данък върху разходите за ");

// White space simplified; never null, so that NOT NULL columns receive ''.
QString text(const QString &value);
// An active account that is not a group.
bool postable(const Database &db, const QString &code);
// The posted turnover of the year on the account and, for a group, on its sub-accounts by the chart that bear no
// mark for the tax on expenses of their own (the nearest mark takes each line), year closing left out.
Money turnover(const Database &db, int year, const QString &account, bool debit);
// A journal line of a tax document as it counts in a year.
struct TaxLine {
    QString note;
    QString debit;
    QString credit;
    Money amount;
};
// The lines counted in the year of the documents whose basis begins with `basisStart`, in entry order. A reversal
// counts in its own year, as the lines it takes back with their notes, on their sides and with the amounts negated.
QList<TaxLine> taxLines(const Database &db, int year, const QString &basisStart);
// A document service that checks the rights of the module "fs".
DocumentService documents(const Database &db, const QString &user);

} // namespace tuvel::profittax
