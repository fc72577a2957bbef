#pragma once

// The views of the VAT tab: the ledgers, the deals review, the return, VIES, the tax calendar and the special
// regimes.

#include "views/domain.h"

#include <QString>

namespace tuvel::views {

// The builder of a VAT view by its name ("p" of "vat.p"); empty for a name the tab does not have.
Builder vatBuilder(const QString &name);
// Every VAT entry of the posted documents of the tax month with its deal.
Table dealsReview(const Context &ctx);
// The partial-credit purchases of the period's year, the coefficient of its turnovers and its annual adjustment.
Table partialCreditView(const Context &ctx);
// The invoices under the cash-accounting regime whose VAT waits for payment protocols.
Table cashVatView(const Context &ctx);
// The OSS sales of the period's quarter by member state, kind and rate, and the member states' rates.
Table ossView(const Context &ctx);
// The Intrastat goods of the month: arrivals for the parameter "in", dispatches otherwise.
Table intrastatView(const Context &ctx);

// The vat domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "vat" group.
// The verbs of the VAT views: the filing mark of a month, the cash-accounting protocols, deleting an OSS rate.
Domain vatDomain();

} // namespace tuvel::views
