#pragma once

// A reporting period of two dates.

#include <QDate>
#include <QString>

namespace tuvel {

struct ReportRange {
    QDate from;
    QDate to;

    // The first to the last day of the date's month.
    static ReportRange month(const QDate &date);
    // 1 January of the date's year to the last day of the date's month.
    static ReportRange yearToDate(const QDate &date);
    // "05.01–20.03.2026"; the start keeps its year when the two years differ.
    QString label() const;
};

} // namespace tuvel
