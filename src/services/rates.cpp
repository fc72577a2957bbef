/*
 * Reads the European Central Bank's XML file of exchange rates, stores the rates and finds the one
 * in force on a date. Parsing needs no database and yields a list for either of two writers:
 * store() overwrites what differs, while fill() only adds what is missing in a gap of past days.
 * The gap is found by comparing the stored days with those on which publishes() expects rates.
 * Both writers check the user's rights inside their transaction and leave an audit record only if
 * something was written. Lookups go back to the last stored rate of each currency.
 */
#include "services/rates.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/plural.h"
#include "services/support.h"
#include "services/xmlinput.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace tuvel {

namespace {

// Easter Sunday of the Gregorian calendar (the anonymous Gregorian algorithm).
QDate westernEaster(int year)
{
    // All divisions are whole-number ones, and the steps depend on that. For 2024 they give a =
    // 10, h = 4, l = 5 and m = 0.
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    // One sum holds both month and day. For 2024 it is 4 + 5 - 0 + 114 = 123: 123 / 31 = 3 and 123
    // % 31 + 1 = 31, so Easter is 31 March.
    const int month = (h + l - 7 * m + 114) / 31;
    return QDate(year, month, (h + l - 7 * m + 114) % 31 + 1);
}

QString unreadable(const QString &why)
{
    return QStringLiteral("Файлът на ЕЦБ не може да бъде прочетен: %1").arg(why);
}

} // namespace

RateService::RateService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

// The result is all or nothing: a refusal or an XML error discards the rates gathered before it. A
// single unusable rate is merely skipped. The error pointer may be null.
QList<ExchangeRate> RateService::parseEcb(const QByteArray &xml, QString *error)
{
    // Checked before the reader is given any data.
    if (xml.size() > MaxBytes) {
        if (error)
            *error = unreadable(QStringLiteral("файлът е по-голям от %1 MB.").arg(MaxBytes >> 20));
        return {};
    }
    QXmlStreamReader reader(xml);
    QList<ExchangeRate> rates;
    QDate current;
    int depth = 0;
    int days = 0;
    int cells = 0;
    QString refusal;
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    while (!reader.atEnd() && refusal.isEmpty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A DTD can declare entities that expand far beyond the size of the file, so the first
        // sign of one ends the reading.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            refusal = xmlinput::dtdRefusal();
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        // Only start elements go further. End elements have already lowered the depth above, which
        // keeps it equal to the current nesting.
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > xmlinput::MaxDepth)
            refusal = xmlinput::depthRefusal();
        if (reader.name() != QLatin1String("Cube"))
            continue;
        // Counts each Cube element, including those that only wrap others or carry a day.
        if (++cells > MaxCells) {
            refusal = QStringLiteral("във файла има повече от %1 курса.").arg(MaxCells);
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        // A Cube with a time sets the day for the currency Cubes after it. If the time is
        // unreadable, current becomes invalid and the rates are skipped until the next readable
        // day.
        if (attributes.hasAttribute(QLatin1String("time"))) {
            current = QDate::fromString(attributes.value(QLatin1String("time")).toString(), Qt::ISODate);
            if (++days > MaxDays) {
                refusal = QStringLiteral("във файла има повече от %1 дни.").arg(MaxDays);
                continue;
            }
        }
        const QString currency = attributes.value(QLatin1String("currency")).toString();
        // A currency is three capital letters; anything else in the file is no rate.
        if (!current.isValid() || !code.match(currency).hasMatch())
            continue;
        // Text that is not a number, zero and negative values are passed over without refusing the
        // file.
        const std::optional<Decimal> rate = Decimal::parse(attributes.value(QLatin1String("rate")).toString());
        if (rate && rate->micros > 0)
            rates << ExchangeRate{current, currency, *rate};
    }
    if (refusal.isEmpty() && !reader.hasError() && !rates.isEmpty())
        return rates;
    // A refusal is named first because it stops the loop early; the message about no rates is left
    // for a well-formed file that held none.
    if (error) {
        *error = !refusal.isEmpty() ? unreadable(refusal)
                 : reader.hasError()  ? unreadable(xmlinput::errorText(reader))
                                      : QStringLiteral("Във файла на ЕЦБ няма курсове.");
    }
    return {};
}

// False on weekends, 1 January, 1 May, 25 and 26 December, Good Friday and Easter Monday. With
// Easter on 31 March 2024 the last two are 29 March and 1 April.
bool RateService::publishes(const QDate &date)
{
    if (date.dayOfWeek() > 5)
        return false;
    const int month = date.month(), day = date.day();
    if ((month == 1 && day == 1) || (month == 5 && day == 1) || (month == 12 && (day == 25 || day == 26)))
        return false;
    const QDate easter = westernEaster(date.year());
    return date != easter.addDays(-2) && date != easter.addDays(1);
}

// Gives the first day before the given one on which rates were due but none of the bank's is
// stored. With no bank rates at all there is no gap, since there is no day to count from.
std::optional<QDate> RateService::gapBefore(const QDate &day) const
{
    const QString first =
        db_.scalar(QStringLiteral("SELECT MIN(rate_date) FROM exchange_rates WHERE source = ?"), {ratesource::Ecb})
            .toString();
    if (first.isEmpty())
        return std::nullopt;
    // The search begins at the later of the first stored day and GapDays back, which bounds the
    // loop below.
    const QDate start = std::max(fromIsoDate(first), day.addDays(-GapDays));
    QSet<QString> stored;
    // A rate entered by hand stands for its currency alone: the day still lacks the bank's others.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT DISTINCT rate_date FROM exchange_rates WHERE rate_date >= ? "
                                          "AND rate_date < ? AND source = ?"),
                           {isoDate(start), isoDate(day), ratesource::Ecb});
    while (q.next())
        stored.insert(q.value(0).toString());
    // The given day itself is not examined. If Monday and Tuesday are stored and the day is
    // Friday, the answer is Wednesday.
    for (QDate d = start; d < day; d = d.addDays(1)) {
        if (publishes(d) && !stored.contains(isoDate(d)))
            return d;
    }
    return std::nullopt;
}

OpResult RateService::fill(const QList<ExchangeRate> &rates, const QDate &day) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = refusal();
        if (!denial.isEmpty())
            return fail(denial);
        // The gap is looked up again inside the transaction, so it reflects what is stored at the
        // time of writing.
        const std::optional<QDate> from = gapBefore(day);
        if (!from)
            return {};
        qint64 written = 0;
        for (const ExchangeRate &r : rates) {
            if (!r.date.isValid() || r.date < *from || r.date >= day || r.rate.micros <= 0)
                continue;
            // OR IGNORE leaves an existing rate as it is, one entered by hand included. Ignored
            // rows add nothing to the count.
            written += db_.exec(QStringLiteral("INSERT OR IGNORE INTO exchange_rates (rate_date, currency, rate_micros) "
                                               "VALUES (?, ?, ?)"),
                                {isoDate(r.date), r.currency, r.rate.micros})
                           .numRowsAffected();
        }
        if (written == 0)
            return {};
        writeAudit(db_, user_,
                   QStringLiteral("Допълнени курсове на ЕЦБ за пропуснатите дни от %1 до %2 (%3)")
                       .arg(dateText(*from), dateText(day.addDays(-1)),
                            countOf(written, QStringLiteral("курс"), QStringLiteral("курса"))),
                   QStringLiteral("exchange_rates"));
        // The first field carries the number of rates written, not a row id.
        return OpResult{written, {}};
    });
}

QString RateService::refusal() const
{
    return access::denied(db_, user_, rights::NomManage);
}

OpResult RateService::store(const QList<ExchangeRate> &rates) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = refusal();
        if (!denial.isEmpty())
            return fail(denial);
        if (rates.isEmpty())
            return fail(QStringLiteral("Няма курсове за запис."));
        qint64 written = 0;
        for (const ExchangeRate &r : rates) {
            if (!r.date.isValid() || r.rate.micros <= 0)
                continue;
            const QString day = isoDate(r.date);
            // The source is compared too, so an equal rate entered by hand still counts as
            // different and is replaced.
            const bool same = db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM exchange_rates WHERE rate_date = ? "
                                                        "AND currency = ? AND rate_micros = ? AND source = ?)"),
                                         {day, r.currency, r.rate.micros, ratesource::Ecb})
                                  .toBool();
            if (same)
                continue;
            // REPLACE writes a whole new row; the source is not named, so it returns to the
            // column's default.
            db_.exec(QStringLiteral("INSERT OR REPLACE INTO exchange_rates (rate_date, currency, rate_micros) "
                                    "VALUES (?, ?, ?)"),
                     {day, r.currency, r.rate.micros});
            ++written;
        }
        if (written == 0)
            return {};
        writeAudit(db_, user_,
                   QStringLiteral("Изтеглени курсове на ЕЦБ към %1 (%2)")
                       .arg(dateText(rates.first().date))
                       .arg(countOf(written, QStringLiteral("валута"), QStringLiteral("валути"))),
                   QStringLiteral("exchange_rates"));
        return OpResult{written, {}};
    });
}

// The latest day is sought for each currency separately, so the rows may bear different dates. A
// Saturday gets Friday's rates if those are the last stored, and a currency with no rate up to the
// date is absent.
QList<ExchangeRate> RateService::latest(const QDate &date) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT r.rate_date, r.currency, r.rate_micros FROM exchange_rates r "
                                          "WHERE r.rate_date = (SELECT MAX(x.rate_date) FROM exchange_rates x "
                                          "WHERE x.currency = r.currency AND x.rate_date <= ?) ORDER BY r.currency"),
                           {isoDate(date)});
    QList<ExchangeRate> list;
    while (q.next())
        list << ExchangeRate{fromIsoDate(q.value(0).toString()), q.value(1).toString(), Decimal{q.value(2).toLongLong()}};
    return list;
}

// There is no limit on how old the rate may be; its date tells the caller which day it comes from.
std::optional<ExchangeRate> RateService::rate(const QString &currency, const QDate &date) const
{
    for (const ExchangeRate &r : latest(date)) {
        if (r.currency == currency)
            return r;
    }
    return std::nullopt;
}

} // namespace tuvel
