/*
 * Small helpers the view builders share: the end of a context's range, and the texts of cells,
 * days and signed balances.
 */
#include "views/table.h"

#include "core/datetext.h"
#include "core/money.h"

namespace tuvel::views {

QDate Context::rangeEnd() const
{
    if (to.isValid())
        return to;
    // For a period in February 2024 this steps to 1 March and back a day: 29.02.2024.
    return QDate(period.year(), period.month(), 1).addMonths(1).addDays(-1);
}

Cell cell(const QString &text, const QString &style)
{
    return Cell{text, style};
}

QString date(const QDate &day)
{
    return dateText(day);
}

QString balanceText(qint64 cents)
{
    if (cents == 0)
        return Money{}.toString();
    if (cents > 0)
        return Money{cents}.toString() + QStringLiteral(" Дт");
    return Money{-cents}.toString() + QStringLiteral(" Кт");
}

} // namespace tuvel::views
