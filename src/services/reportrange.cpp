#include "services/reportrange.h"

#include "core/datetext.h"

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
    const QString start = from.year() == to.year() ? from.toString(QStringLiteral("dd.MM")) : dateText(from);
    return start + QChar(0x2013) + dateText(to);
}

} // namespace tuvel
