#pragma once

// The views of the sales and purchases tabs: the invoice lists, receivables and payables with the balance check,
// the ageing per partner and the items of one partner, and the late interest not yet charged.

#include "views/domain.h"

namespace tuvel::views {

// The builder of a "sales" or "buy" view key, compared exactly; empty for any other key.
Builder salesBuilder(const QString &viewKey);

Table receivablesAgeingView(const Context &ctx);
Table payablesAgeingView(const Context &ctx);
Table lateInterestView(const Context &ctx);
// Every payment term with its days and the partners that use it ("nom.pt").
Table paymentTermsView(const Context &ctx);
// The accountable persons on account 422 and the period's expense reports ("hr.ao").
Table accountableView(const Context &ctx);

// The sales domain: its view groups and verbs, listed in views/domains.cpp.
Domain salesDomain();
// The accountable domain: its view groups and verbs, listed in views/domains.cpp.
Domain accountableDomain();

} // namespace tuvel::views
