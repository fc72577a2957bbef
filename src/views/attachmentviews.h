#pragma once

// The attached files in the reports tab ("rep.att"): all of them, the inbox ("rep.att:inbox"), those of one
// document, entry, partner or asset ("rep.att:document:7") and the versions of one file ("rep.att:hist:3").

#include "views/domain.h"

namespace tuvel::views {

Table attachmentsView(const Context &ctx);
// "1023 B", "2 KB", "1,5 MB".
QString fileSize(qint64 bytes);

ViewGroup attachmentViews();

} // namespace tuvel::views
