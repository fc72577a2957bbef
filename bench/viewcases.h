#pragma once

// The largest table of the view cases, shared by the table model's case and the data view's.

#include "views/table.h"

namespace tuvel::bench {

constexpr int BigRows = 100000;

// A trial balance of `BigRows` accounts under the view key "rep.big".
views::Table bigReport(const views::Context &);
// The view registry with "rep.big" added.
views::Builder withBigReport(const QString &key);

} // namespace tuvel::bench
