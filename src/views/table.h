#pragma once

// The table a view builds, and the context a builder receives.

#include "core/datetext.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace tuvel {
class Database;
}

namespace tuvel::views {

// Style tokens, separated by spaces: danger, warn, ok, green, muted, right, mono, bold, "bar:NN" and `NotAmount`.
struct Cell {
    QString text;
    QString style;
};

// The token of a figure that is no amount in euro (a ratio, a rate, a count, a quantity, an amount in another
// currency): the second report currency leaves its cell as it is. No other token contains it.
inline const QString NotAmount = QStringLiteral("noamount");

} // namespace tuvel::views

// Cells and rows hold texts and lists only: a list of them grows by moving their bytes.
Q_DECLARE_TYPEINFO(tuvel::views::Cell, Q_RELOCATABLE_TYPE);

namespace tuvel::views {

struct Column {
    QString title;
    qint32 width = 0;   // fixed width; 0 shares the free width
    qint32 flex = 1;    // share of the free width; below 1 counts as 1
    bool right = false; // right-aligned head (amounts)
};

// The question asked before a row's button runs; an empty title asks nothing.
struct Confirm {
    QString title;
    QString text;
    QString ok;
};

struct Row {
    QList<Cell> cells;
    QString kind = QStringLiteral("row"); // "row", "total" or "section"
    qint64 docId = 0;
    QString action;    // label of the row's button, empty for none
    QString actionKey; // what the button runs
    Confirm confirm;
    QString link;   // view key opened by a click
    QString rowKey; // selection key and form key
};

} // namespace tuvel::views

Q_DECLARE_TYPEINFO(tuvel::views::Row, Q_RELOCATABLE_TYPE);

namespace tuvel::views {

struct Chip {
    QString text;
    bool warn = false;
};

struct HeaderButton {
    QString label;
    QString key;
    bool primary = false;
};

struct Table {
    QString title;
    QString subtitle;
    QList<Column> columns;
    QList<Row> rows;
    QList<Chip> chips;
    QList<HeaderButton> buttons;
    QString emptyText = QStringLiteral("Няма данни за показване.");
};

struct Context {
    const Database &db;
    QString user;
    QString filter;
    QDate period; // first day of the current accounting month
    QDate today;
    QString param; // what follows the first ":" of the view key
    QDate from;    // invalid: the month of `period`
    QDate to;
    bool analytic = false;

    // The end of the range: `to`, or the last day of the month of `period`.
    QDate rangeEnd() const;
};

using Builder = std::function<Table(const Context &)>;

Cell cell(const QString &text, const QString &style = {});
// A day as the views show it: `dateText` of core/datetext.h.
QString date(const QDate &day);
// "1 234,56 Дт", "0,05 Кт"; "0,00" without a side.
QString balanceText(qint64 cents);

} // namespace tuvel::views
