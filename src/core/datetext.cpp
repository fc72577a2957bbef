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

QDate fromExactDateText(QStringView text)
{
    // The usual form is read digit by digit (Qt's reading of a format costs some fifty times more, and an import
    // reads a date on every line): one or two ASCII digits of the day and of the month, four of the year. Any
    // other text, and a day that does not exist, is left to Qt, which refuses it or reads it its own way.
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    bool plain = text.size() >= 8 && text.size() <= 10;
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.') {
            plain = ++part <= 2;
        } else if (c >= u'0' && c <= u'9') {
            parts[part] = parts[part] * 10 + (c - u'0');
            plain = ++digits[part] <= 4;
        } else {
            plain = false;
        }
    }
    if (plain && part == 2 && digits[0] >= 1 && digits[0] <= 2 && digits[1] >= 1 && digits[1] <= 2 && digits[2] == 4) {
        const QDate day(parts[2], parts[1], parts[0]);
        if (day.isValid())
            return day;
    }
    return QDate::fromString(text.toString(), QStringLiteral("d.M.yyyy"));
}

QDate fromDateText(const QString &text)
{
    return fromExactDateText(QStringView(text).trimmed());
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

} // namespace tuvel
