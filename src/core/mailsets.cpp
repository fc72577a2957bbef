/*
 * Defines the codes for mail protection, schedule frequency, report period and report format, each
 * set with a title lookup and an ordered list. A stored code passes through titleOf to become the
 * text shown, and an unknown one comes back unchanged. The tables and lists are built once, at the
 * first call, from the constants.
 */
#include "mailsets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString mailsecurity::StartTls = QStringLiteral("starttls");
// The stored text is "ssl" although the constant is `Tls`, so compare with the constant; the text
// "tls" would match nothing.
const QString mailsecurity::Tls = QStringLiteral("ssl");
const QString mailsecurity::None = QStringLiteral("none");

QString mailsecurity::title(const QString &security)
{
    static const Titled titles[] = {
        {StartTls, QStringLiteral("STARTTLS (обикновено порт 587)")},
        {Tls, QStringLiteral("SSL/TLS (обикновено порт 465)")},
        {None, QStringLiteral("без шифроване (само без парола)")},
    };
    return titleOf(titles, security, security);
}

const QStringList &mailsecurity::all()
{
    static const QStringList list = {StartTls, Tls, None};
    return list;
}

// Report schedules and planned tasks share these codes, so a changed text affects the rows of both
// tables.
const QString schedulefreq::Daily = QStringLiteral("daily");
const QString schedulefreq::Weekly = QStringLiteral("weekly");
const QString schedulefreq::Monthly = QStringLiteral("monthly");

QString schedulefreq::title(const QString &frequency)
{
    static const Titled titles[] = {
        {Daily, QStringLiteral("Всеки ден")},
        {Weekly, QStringLiteral("Всяка седмица")},
        {Monthly, QStringLiteral("Всеки месец")},
    };
    return titleOf(titles, frequency, frequency);
}

const QStringList &schedulefreq::all()
{
    static const QStringList frequencies = {Daily, Weekly, Monthly};
    return frequencies;
}

// For a run on 15 March these mean the whole of February, March so far, and the year from 1
// January so far.
const QString reportperiod::PreviousMonth = QStringLiteral("prev_month");
const QString reportperiod::Month = QStringLiteral("month");
const QString reportperiod::YearToDate = QStringLiteral("ytd");

QString reportperiod::title(const QString &period)
{
    static const Titled titles[] = {
        {PreviousMonth, QStringLiteral("Предходния месец")},
        {Month, QStringLiteral("Текущия месец до деня")},
        {YearToDate, QStringLiteral("От началото на годината")},
    };
    return titleOf(titles, period, period);
}

const QStringList &reportperiod::all()
{
    static const QStringList periods = {PreviousMonth, Month, YearToDate};
    return periods;
}

// The code is also the file's suffix, while the title is for display only: a workbook is "xlsx" as
// a file but "Excel" on screen.
const QString reportformat::Xlsx = QStringLiteral("xlsx");
const QString reportformat::Pdf = QStringLiteral("pdf");
const QString reportformat::Csv = QStringLiteral("csv");

QString reportformat::title(const QString &format)
{
    static const Titled titles[] = {
        {Xlsx, QStringLiteral("Excel")},
        {Pdf, QStringLiteral("PDF")},
        {Csv, QStringLiteral("CSV")},
    };
    return titleOf(titles, format, format);
}

const QStringList &reportformat::all()
{
    static const QStringList formats = {Xlsx, Pdf, Csv};
    return formats;
}

} // namespace tuvel
