#pragma once

// The assistant's views: the anomalies of the reports tab ("rep.ad"), the document rules of the nomenclatures
// ("nom.dr"), and the notices ("file.nt") and scheduled tasks ("file.tk") of the file backstage; with the keys
// "anomaly:ack:KIND:REF", "anomaly:reset", "reminder:done:ID", "reminder:delete:ID" and "docrule:delete:ID".

#include "views/domain.h"

namespace tuvel::views {

Table anomaliesView(const Context &ctx);
Table docRulesView(const Context &ctx);
Table noticesView(const Context &ctx);
Table tasksView(const Context &ctx);

// The assistant domain: its view groups and verbs, listed in views/domains.cpp.
Domain assistantDomain();

} // namespace tuvel::views
