#pragma once

// SQL of the order in which documents were posted, for the queries over `documents`. Each posting takes the next
// number of `posting_seq` under the write lock. The posting stamp `posted_at` is the local clock's in whole seconds:
// the same for documents posted within one second, earlier for one posted after the clock went back, so it never
// tells what was posted before what. `id` is the expression of a document's id in the caller's query.

#include <QString>

namespace tuvel::postingorder {

// The number the document being posted takes (a scalar subquery).
QString next();
// The row `alias` of documents was posted after the document `id`; never a draft.
QString postedAfter(const QString &alias, const QString &id);

} // namespace tuvel::postingorder
