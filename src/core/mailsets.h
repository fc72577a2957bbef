#pragma once

// The closed sets of the mail and the schedules: the mail server's protections, how often a report schedule or a
// planned task runs, and a mailed report's period and format.
// Like every closed set's, their codes are defined once, in mailsets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The protection of the connection to the mail server (setting "mail.security"): STARTTLS, TLS from the start, or
// none.
namespace mailsecurity {
extern const QString StartTls;
extern const QString Tls;
extern const QString None;

// The protection's title: "STARTTLS (обикновено порт 587)", …; any other text unchanged.
QString title(const QString &security);
// Every protection, in the order a form offers them.
const QStringList &all();
} // namespace mailsecurity

// How often a report schedule (`report_schedules.frequency`) or a planned task (`tasks.every`) runs: every day, every
// week on its day, every month on its day.
namespace schedulefreq {
extern const QString Daily;
extern const QString Weekly;
extern const QString Monthly;

// The frequency's title: "Всеки ден", "Всяка седмица", "Всеки месец"; any other text unchanged.
QString title(const QString &frequency);
// Every frequency, in the order a form offers them.
const QStringList &all();
} // namespace schedulefreq

// The period a mailed report covers (`report_schedules.period`): the month before, the month so far, the year so far.
namespace reportperiod {
extern const QString PreviousMonth;
extern const QString Month;
extern const QString YearToDate;

// The period's title: "Предходния месец", "Текущия месец до деня", "От началото на годината"; any other text unchanged.
QString title(const QString &period);
// Every period, in the order a form offers them.
const QStringList &all();
} // namespace reportperiod

// The file a mailed report goes as (`report_schedules.format`), by its suffix: a workbook, a PDF, a CSV table.
namespace reportformat {
extern const QString Xlsx;
extern const QString Pdf;
extern const QString Csv;

// The format's title: "Excel", "PDF", "CSV"; any other text unchanged.
QString title(const QString &format);
// Every format, in the order a form offers them.
const QStringList &all();
} // namespace reportformat

} // namespace tuvel
