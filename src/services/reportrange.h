#pragma once

// A reporting period of two dates.

#include <QDate>
#include <QList>
#include <QString>

namespace tuvel {

struct ReportRange {
    QDate from;
    QDate to;

    // The first to the last day of the date's month.
    static ReportRange month(const QDate &date);
    // 1 January of the date's year to the last day of the date's month.
    static ReportRange yearToDate(const QDate &date);
    // The months of the latest year among the found dates (the latest first): from the first day of the
    // earliest such month to the last day of the latest; a range stays within one year.
    static ReportRange monthsFound(const QList<QDate> &latestFirst);
    // "05.01–20.03.2026"; the start keeps its year when the two years differ.
    QString label() const;
    // "03.2026" for a range within one month, else the label.
    QString monthsLabel() const;
};

} // namespace tuvel
