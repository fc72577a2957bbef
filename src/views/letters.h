#pragma once

// Letters to partners, one per partner and all in one PDF: balance confirmations and payment reminders.

#include <QDate>
#include <QString>

namespace tuvel {
class Database;
}

namespace tuvel::views {

// The number of letters written; 0 when there is none to write (no file then), -1 when the PDF cannot be written.
int writeBalanceConfirmations(const Database &db, const QDate &asOf, const QString &path);
int writePaymentReminders(const Database &db, const QDate &asOf, const QString &path);

} // namespace tuvel::views
