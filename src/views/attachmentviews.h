#pragma once

// The attached files in the reports tab ("rep.att"): all of them, the inbox ("rep.att:inbox"), those of one
// document, entry, partner or asset ("rep.att:document:7") and the versions of one file ("rep.att:hist:3"); the
// keeping periods and the files whose period is over ("rep.ret").

#include "views/domain.h"

namespace tuvel::views {

Table attachmentsView(const Context &ctx);
Table retentionView(const Context &ctx);
// "674 байта", "2 KB", "1,5 MB".
QString fileSize(qint64 bytes);

// The attachment domain: its view groups and verbs, listed in views/domains.cpp.
Domain attachmentDomain();

} // namespace tuvel::views
