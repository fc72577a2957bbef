#pragma once

#include "core/document.h"
#include "core/money.h"

#include <QList>
#include <QString>

namespace tuvel {

// The totals of a list of goods lines, grouped by VAT deal and rate.
struct LineTotals {
    struct Group {
        QString dealCode;
        Decimal vatRate;
        Money base;
        Money vat;
        Money fxBase;
        Money fxVat;
    };

    Money base;
    Money vat;
    Money fxBase;
    Money fxVat;
    QList<Group> groups;
    QString error;
};

// Quantity × price less the discount, in cents of the price's currency.
// Gives 0 and clears *ok on overflow; never throws.
Money lineBase(const Decimal &quantity, const Decimal &price, const Decimal &discount, bool *ok = nullptr);

// Checks the lines, writes their bases and VAT and returns the totals; stops at the first bad row.
// fxRate: units of the document currency per 1 €, 0 for a document in euro.
LineTotals computeLines(QList<DocLine> &lines, const Decimal &fxRate);

} // namespace tuvel
