#pragma once

// The views of the tab "Банка и каса": the bank account, the cash book, the reconciliation, the accounts and
// registers and the payments to the budget, with the verbs of payment orders and budget payments.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The builder of a view of the "bank" group by its key ("b", "c", "r", "a", "bp"); empty for any other key.
Builder bankBuilder(const QString &viewKey);
// The bank domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "bank" group ("bank.b").
// "order:" (a payment order of a payable) and "budgetpay:delete:".
Domain bankDomain();

Table cashAccountsView(const Context &ctx);
Table budgetPaymentsView(const Context &ctx);

} // namespace tuvel::views
