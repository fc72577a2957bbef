#include "services/reportrange.h"

namespace tuvel {

ReportRange ReportRange::month(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    return ReportRange{first, first.addMonths(1).addDays(-1)};
}

ReportRange ReportRange::yearToDate(const QDate &date)
{
    return ReportRange{QDate(date.year(), 1, 1), month(date).to};
}

QString ReportRange::label() const
{
    const QString start = from.toString(from.year() == to.year() ? QStringLiteral("dd.MM") : QStringLiteral("dd.MM.yyyy"));
    return start + QChar(0x2013) + to.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace tuvel
