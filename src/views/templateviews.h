#pragma once

// The document templates with their schedules ("nom.t"), the subscriptions of the sales tab ("sales.sub") and the
// run that makes the recurring documents of the working month.

#include "views/domain.h"

namespace tuvel::views {

// Every template, active or not, with the chip of the recurring ones still due in the current period.
Table templatesView(const Context &ctx);
// The recurring templates of sales invoices with the button that issues the month's invoices as drafts.
Table subscriptionsView(const Context &ctx);

// The template domain: its view groups and verbs, listed in views/domains.cpp.
// "templates:recurring".
Domain templateDomain();

} // namespace tuvel::views
