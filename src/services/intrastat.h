#pragma once

// Intrastat: the goods of a month that arrived from or were dispatched to other member states, by CN code,
// partner country and origin, and the value since the start of the year.

#include "core/database.h"
#include "core/money.h"

#include <QList>
#include <QString>

namespace tuvel {

struct IntrastatLine {
    QString cnCode; // empty when the goods have none
    QString name;
    QString country;
    QString origin;
    Money value;
    Decimal netMass; // kilograms
    Decimal quantity;
    QString unit;
    int lines = 0;
    bool complete = true; // every merged line had a CN code and a net mass

    friend bool operator==(const IntrastatLine &, const IntrastatLine &) = default;
};

struct IntrastatService {
    const Database &db;

    // Arrivals are the purchases and acquisitions, dispatches the sales.
    QList<IntrastatLine> month(int year, int month, bool arrivals) const;
    // The value of the months from January to the month.
    Money yearToDate(int year, int month, bool arrivals) const;
};

} // namespace tuvel
