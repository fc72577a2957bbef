#pragma once

// Small pieces the view builders share: columns, heading rows, buttons and the search test.

#include "views/table.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tuvel::views {

// The em dash that stands for a missing value.
inline const QString Dash = QStringLiteral("\u2014");

// A column of a fixed width (0: shares the free width by `flex`).
Column column(const QString &title, qint32 width, qint32 flex = 1, bool right = false);
// A heading row: kind "section" with one bold cell.
Row section(const QString &title);
// A row of kind "row" with these cells.
Row row(const QList<Cell> &cells, const QString &rowKey = {});
// A row of kind "total" with these cells.
Row totalRow(const QList<Cell> &cells);
// The last day of the month of the context's period.
QDate periodEnd(const Context &ctx);
// The month of a day and its year, as "ноември 2026".
QString monthTitle(const QDate &day);
// Gives the row a button; `confirm` asks first when its title is set.
void setButton(Row &row, const QString &label, const QString &key, const Confirm &confirm = {});
// Whether one of the texts contains the context's trimmed search filter, ignoring case; an empty filter passes.
bool matches(const Context &ctx, const QStringList &texts);
// A whole decimal number, 0 for anything else.
qint64 wholeNumber(const QString &text);
// A stored local time stamp as "dd.MM.yyyy HH:mm"; any other text unchanged.
QString isoDateTime(const QString &text);

} // namespace tuvel::views
