#pragma once

// The books of a bank account as its statements read them.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QString>

namespace tuvel::bankstatement {

// The balance of the account in the books at the end of the day, without the movements of a statement reversed since
// and of its reversal: what the bank held then, its reversed files being booked again by what stands for them.
Money heldAt(const Database &db, const QString &account, const QDate &day);

} // namespace tuvel::bankstatement
