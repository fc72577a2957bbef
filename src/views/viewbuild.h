#pragma once

// Building one view for a user: the right, the hidden columns and the second report currency.

#include "views/table.h"

#include <QString>
#include <QStringList>

namespace tuvel::views {

struct BuiltView {
    Table table;
    bool available = false; // a table was built, or the refusal set
    QString error;          // the storage error that left the table empty
};

// What a view says to a user without its right: "Нямате право да преглеждате този раздел (…)."
QString viewRefusal(const QString &right);
// Runs the builder of the key for the context's user; a storage error is logged and leaves the empty table.
// With `secondCurrency`, the amounts of report views ("rep.", "fs.") are shown in the report currency.
BuiltView buildView(const QString &key, const Builder &builder, const Context &ctx, bool secondCurrency);
// Removes the columns with these titles (never the first) and their cells, except from section rows.
void hideColumns(Table &table, const QStringList &titles);
// Rewrites the amount cells in the company's report currency and notes the rate in the subtitle; a cell styled
// `NotAmount` stays as it is.
void convertToReportCurrency(Table &table, const Context &ctx);

} // namespace tuvel::views
