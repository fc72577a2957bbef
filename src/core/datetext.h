#pragma once

// A day's text as the program shows it to the user and reads it back: "dd.MM.yyyy". Files whose format fixes a
// date form of its own (ISO, the revenue agency's, a bank's) keep theirs.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tuvel {

// "dd.MM.yyyy", as 05.03.2026; empty for an invalid date.
QString dateText(const QDate &day);
// A typed day, "d.M.yyyy": 05.03.2026 or 5.3.2026, spaces around it ignored; the invalid date for any other text.
QDate fromDateText(const QString &text);
// The same of a text taken as it is: spaces around it refuse it.
QDate fromExactDateText(QStringView text);
// "dd.MM.yyyy HH:mm", as 05.03.2026 14:07; empty for an invalid moment.
QString dateTimeText(const QDateTime &moment);

} // namespace tuvel
