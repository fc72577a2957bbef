#include "datetext.h"

namespace tuvel {

QString dateText(const QDate &day)
{
    if (!day.isValid())
        return QString();
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    if (year < 1000 || year > 9999)
        return day.toString(QStringLiteral("dd.MM.yyyy"));
    // Written digit by digit: long views show a date on every row.
    const char16_t text[] = {char16_t(u'0' + dayOfMonth / 10), char16_t(u'0' + dayOfMonth % 10), u'.',
                             char16_t(u'0' + month / 10),      char16_t(u'0' + month % 10),      u'.',
                             char16_t(u'0' + year / 1000),     char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
                             char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QDate fromDateText(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

} // namespace tuvel
