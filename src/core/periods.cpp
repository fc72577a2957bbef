/*
 * Finds the current accounting month, decides whether a date may be written to, and closes and
 * reopens months. Closing is refused while an earlier month stands open and reopening while a
 * later one stands closed, so months close forwards and reopen backwards. Writers ask
 * writeRefusal(), which joins the month's state with the year's closing entry. close() and
 * reopen() do their checks, the change and the audit entry in one transaction, and return refusals
 * and database errors alike as text in an OpResult.
 */
#include "periods.h"

#include "access.h"
#include "audit.h"
#include "core/access.h"
#include "core/reversals.h"
#include "datetext.h"
#include "doctypes.h"
#include "document.h"
#include "ledgersets.h"

namespace tuvel {

namespace {

// The one right that both closing and reopening require.
const QString CloseRight = rights::FsClose;

Period monthOf(qint32 year, qint32 month)
{
    Period p;
    p.year = year;
    p.month = month;
    return p;
}

} // namespace

QDate workingDate(const QDate &periodStart, const QDate &today)
{
    if (!periodStart.isValid())
        return today;
    // For a period starting 01.02.2025 and today 10.03.2025, next is 1 March, so the day is
    // 28.02.2025. If today falls before or inside the period, today is returned unchanged.
    const QDate next = periodStart.addMonths(1);
    return next <= today ? next.addDays(-1) : today;
}

QString datedIn(const QDate &day, const QDate &period)
{
    if (!day.isValid())
        return {};
    const QString text = dateText(day);
    const QString month = day.toString(QStringLiteral("MM.yyyy"));
    // period is the first day of its month and the range excludes the first of the next. An
    // invalid period counts as containing the day. The month named is the day's own, and %2 is
    // filled in at both places.
    if (period.isValid() && (day < period || day >= period.addMonths(1)))
        return QStringLiteral(" с дата %1. То е от период %2 и ще се вижда в журнала, когато %2 е текущият период")
            .arg(text, month);
    return QStringLiteral(" с дата %1, в периода %2").arg(text, month);
}

QString Period::label() const
{
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

QDate Period::first() const
{
    return QDate(year, month, 1);
}

QDate Period::last() const
{
    // Stepping to the next month's first day and back one gives the right length for any month:
    // February 2024 goes through 1 March to 29 February.
    return first().addMonths(1).addDays(-1);
}

Period PeriodService::currentPeriod(const QDate &today) const
{
    QSqlQuery q =
        db_.exec(QStringLiteral("SELECT year, month FROM periods WHERE status = ? ORDER BY year, month LIMIT 1"),
                 {periodstatus::Open});
    if (q.next())
        return monthOf(q.value(0).toInt(), q.value(1).toInt());
    // Reached only when no month is open, so the newest one is marked closed without reading its
    // status.
    q = db_.exec(QStringLiteral("SELECT year, month, COALESCE(closed_by, '') FROM periods "
                                "ORDER BY year DESC, month DESC LIMIT 1"));
    if (q.next()) {
        Period p = monthOf(q.value(0).toInt(), q.value(1).toInt());
        p.closed = true;
        p.closedBy = q.value(2).toString();
        return p;
    }
    // No months are stored yet; the result is not written to the table.
    return monthOf(today.year(), today.month());
}

void PeriodService::ensureYear(qint32 year) const
{
    // A repeated month is skipped through a uniqueness constraint on year and month. The insert
    // names no status, so a new row takes the column's default.
    for (int month = 1; month <= 12; ++month)
        db_.exec(QStringLiteral("INSERT OR IGNORE INTO periods (year, month) VALUES (?, ?)"), {year, month});
}

bool PeriodService::isClosed(const QDate &date) const
{
    // The key leaves out the day, so the dates of one month share a remembered answer: 10.03.2025
    // gives "closed", a line break and "2025-3".
    const QString key =
        QStringLiteral("closed\n") + QString::number(date.year()) + QLatin1Char('-') + QString::number(date.month());
    return db_.remembered<bool>(key, [&] {
        // A month without a row counts as not closed.
        return db_
            .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM periods WHERE year = ? AND month = ? "
                                   "AND status = ?)"),
                    {date.year(), date.month(), periodstatus::Closed})
            .toBool();
    });
}

bool PeriodService::yearClosed(qint32 year, qint64 exceptClosing) const
{
    // Asked by every write of a document: the text is put together once.
    static const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? "
                                              "AND d.status = ? AND d.doc_date BETWEEN ? AND ? AND d.id <> ? AND ")
        + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')');
    // The values follow the order of the question marks. exceptClosing keeps a closing entry from
    // being blocked by itself when its own id is passed.
    return db_
        .scalar(sql, {doctype::Closing, docstatus::Posted, isoDate(QDate(year, 1, 1)), isoDate(QDate(year, 12, 31)),
                      exceptClosing})
        .toBool();
}

QString PeriodService::writeRefusal(const QDate &date, qint64 exceptClosing) const
{
    // The month is tested first, so when both obstacles stand the user is told about the month,
    // and about the year only after unlocking it.
    if (isClosed(date))
        return QStringLiteral("Период %1 е приключен. Отключете го от Файл › Периоди.")
            .arg(date.toString(QStringLiteral("MM.yyyy")));
    if (yearClosed(date.year(), exceptClosing))
        return QStringLiteral("%1 г. е приключена (документ ПС). Първо сторнирайте приключването на годината, "
                              "после въведете операцията.")
            .arg(date.year());
    return {};
}

OpResult PeriodService::close(qint32 year, qint32 month) const
{
    try {
        // One immediate transaction: the drafts, the month's state and the earlier months stay as checked until the
        // month is closed, so that no draft is saved into it and no second close is accepted meanwhile.
        Transaction tx(db_, Transaction::Begin::Immediate);
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return OpResult{0, refusal};
        const QDate first(year, month, 1);
        // The validity test also turns away year 0, for which QDate has no date.
        if (month < 1 || month > 12 || !first.isValid())
            return OpResult{0, QStringLiteral("Месецът на периода трябва да е от 1 до 12.")};
        const Period period = monthOf(year, month);
        // Drafts are counted from the first to the last day, both included.
        const int drafts = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = ? "
                                                     "AND doc_date BETWEEN ? AND ?"),
                                      {docstatus::Draft, isoDate(first), isoDate(period.last())})
                               .toInt();
        if (drafts > 0)
            return OpResult{0, QStringLiteral("Първо осчетоводете или изтрийте черновите (%1).").arg(drafts)};
        if (isClosed(first))
            return OpResult{0, QStringLiteral("Период %1 вече е приключен.").arg(period.label())};

        // The year's months exist before the earlier ones are looked at; a refusal rolls them back.
        ensureYear(year);
        // Year and month are compared as a pair: for March 2025 this finds any open month of 2024
        // or before, and January and February 2025. Only stored months are seen, so an earlier
        // year without rows does not block. The earliest is named, being the one to close first.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT year, month FROM periods WHERE status = ? "
                                              "AND (year < ? OR (year = ? AND month < ?)) "
                                              "ORDER BY year, month LIMIT 1"),
                               {periodstatus::Open, year, year, month});
        if (q.next()) {
            const Period earlier = monthOf(q.value(0).toInt(), q.value(1).toInt());
            return OpResult{0, QStringLiteral("Първо приключете период %1.").arg(earlier.label())};
        }
        // Ends the read before the update and the commit.
        q.finish();
        db_.exec(QStringLiteral("UPDATE periods SET status = ?, closed_by = ?, "
                                "closed_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') "
                                "WHERE year = ? AND month = ?"),
                 {periodstatus::Closed, user_, year, month});
        // Written before the commit, so the closing and its audit entry are kept or dropped
        // together.
        writeAudit(db_, user_, QStringLiteral("Приключен и заключен период %1").arg(period.label()),
                   QStringLiteral("period"));
        tx.commit();
        return OpResult{};
    } catch (const DbError &e) {
        // The transaction object has already been destroyed uncommitted when this runs. Exceptions
        // of other types pass on to the caller.
        return OpResult{0, e.message};
    }
}

OpResult PeriodService::reopen(qint32 year, qint32 month) const
{
    try {
        // One immediate transaction: no later month is closed between the check and the reopening.
        Transaction tx(db_, Transaction::Begin::Immediate);
        const QString refusal = access::denied(db_, user_, CloseRight);
        if (!refusal.isEmpty())
            return OpResult{0, refusal};
        const Period period = monthOf(year, month);
        if (!isClosed(QDate(year, month, 1)))
            return OpResult{0, QStringLiteral("Период %1 не е приключен.").arg(period.label())};
        // Sorted downwards, so the message names the month to unlock first: with January to April
        // closed, reopening January points to April.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT year, month FROM periods WHERE status = ? "
                                              "AND (year > ? OR (year = ? AND month > ?)) "
                                              "ORDER BY year DESC, month DESC LIMIT 1"),
                               {periodstatus::Closed, year, year, month});
        if (q.next()) {
            const Period later = monthOf(q.value(0).toInt(), q.value(1).toInt());
            return OpResult{0, QStringLiteral("Първо отключете период %1.").arg(later.label())};
        }
        q.finish();

        // Also clears who closed the month and when, so an open month carries no trace of the
        // earlier closing; the audit entry below records the reopening.
        db_.exec(QStringLiteral("UPDATE periods SET status = ?, closed_by = NULL, closed_at = NULL "
                                "WHERE year = ? AND month = ?"),
                 {periodstatus::Open, year, month});
        writeAudit(db_, user_, QStringLiteral("Отключен период %1").arg(period.label()), QStringLiteral("period"));
        tx.commit();
        return OpResult{};
    } catch (const DbError &e) {
        return OpResult{0, e.message};
    }
}

QList<Period> PeriodService::periods(qint32 year) const
{
    QList<Period> result;
    // Returns stored rows only: a year that ensureYear() has not filled may give fewer than twelve
    // months, or none.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT year, month, status, COALESCE(closed_by, '') FROM periods "
                                          "WHERE year = ? ORDER BY month"),
                           {year});
    while (q.next()) {
        Period p = monthOf(q.value(0).toInt(), q.value(1).toInt());
        p.closed = q.value(2).toString() == periodstatus::Closed;
        p.closedBy = q.value(3).toString();
        result.append(std::move(p));
    }
    return result;
}

} // namespace tuvel
