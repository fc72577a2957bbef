#pragma once

// The views of the VAT tab: the ledgers, the deals review, the return, VIES and the tax calendar.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The builder of a VAT view by its name ("p" of "vat.p"); empty for a name the tab does not have.
Builder vatBuilder(const QString &name);
// Every VAT entry of the posted documents of the tax month with its deal.
Table dealsReview(const Context &ctx);

// The views of the "vat" group.
ViewGroup vatViews();
// The verbs of the VAT views: the filing mark of a month.
Verbs vatVerbs();

} // namespace tuvel::views
