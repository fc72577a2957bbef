#pragma once

// What the write-downs of stock (a change of value not tied to a receipt, Дт 609 Кт 304) gave the result of a year,
// as the profit tax reads it: the tax book keeps goods at their cost until they leave.

#include "core/database.h"
#include "core/money.h"

#include <QStringList>

namespace tuvel {

struct StockWriteDownYear {
    // What the write-downs and their stornos booked to the result accounts in the year, the parts of the goods issued
    // since that a storno gives back to their issues with it.
    Money expensed;
    // What of the write-downs the goods issued in the year took with their value, less what the goods given back in
    // the year (a credit note, a storno of the issue) brought back of them, each year as its end found them: a
    // storno dated later changes nothing of it. The year of a write-down's storno takes the parts the storno gave
    // back, less what the goods gone had taken by the year before; the years after it, nothing.
    Money left;
    // The write-downs whose part of the goods issued the stock could not share out, each told in Bulgarian: the year
    // takes none of them off.
    QStringList unsettled;
};

// A write-down whose own lines reach no result account (booked against equity) gives nothing.
StockWriteDownYear stockWriteDownYear(const Database &db, int year);

} // namespace tuvel
