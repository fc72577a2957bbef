#include "views/table.h"

#include "core/money.h"

namespace tuvel::views {

QDate Context::rangeEnd() const
{
    if (to.isValid())
        return to;
    return QDate(period.year(), period.month(), 1).addMonths(1).addDays(-1);
}

Cell cell(const QString &text, const QString &style)
{
    return Cell{text, style};
}

QString date(const QDate &day)
{
    if (!day.isValid())
        return QString();
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (year < 1000 || year > 9999)
        return day.toString(QStringLiteral("dd.MM.yyyy"));
    // "dd.MM.yyyy" written digit by digit: long views show a date on every row.
    const char16_t text[] = {char16_t(u'0' + dayOfMonth / 10), char16_t(u'0' + dayOfMonth % 10), u'.',
                             char16_t(u'0' + month / 10),      char16_t(u'0' + month % 10),      u'.',
                             char16_t(u'0' + year / 1000),     char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
                             char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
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
