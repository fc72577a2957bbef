/*
 * Stores the schedules by which reports are mailed and decides when each is to run; the sending
 * itself is left to the caller. A run goes from due(), which filters the stored rows by isDue(),
 * to claim(), which marks the row as taken, then rangeFor() for the dates and markRun(), which
 * writes the outcome and clears the mark. The row's last_run, last_result and claimed_at are the
 * state that programs working on one database share. Writes go through transact, check the user's
 * right first and leave an audit record.
 */
#include "reportschedules.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/mailsets.h"
#include "core/textbound.h"
#include "mail.h"
#include "support.h"

namespace tuvel {

namespace {

const QString NoReportRight =
    QStringLiteral("Не е посочено правото, с което се вижда справката: графикът не е записан.");

// The order is a contract with scheduleFrom, which reads by position: a column added here has to
// shift or extend the indexes there. COALESCE turns a missing time into empty text.
const QString Columns = QStringLiteral(
    "id, view_key, title, recipients, frequency, day, period, format, active, COALESCE(last_run, ''), last_result, "
    "scheduled_by, COALESCE(claimed_at, '')");

// Expects the query to stand on a row selected with Columns. Empty time text parses to an invalid
// QDateTime, which the rest of the class reads as "no run yet" or "no claim".
ReportSchedule scheduleFrom(const QSqlQuery &q)
{
    ReportSchedule s;
    s.id = q.value(0).toLongLong();
    s.viewKey = q.value(1).toString();
    s.title = q.value(2).toString();
    s.recipients = q.value(3).toString();
    s.frequency = q.value(4).toString();
    s.day = q.value(5).toInt();
    s.period = q.value(6).toString();
    s.format = q.value(7).toString();
    s.active = q.value(8).toInt() != 0;
    s.lastRun = QDateTime::fromString(q.value(9).toString(), Qt::ISODate);
    s.lastResult = q.value(10).toString();
    s.scheduledBy = q.value(11).toString();
    s.claimedAt = QDateTime::fromString(q.value(12).toString(), Qt::ISODate);
    return s;
}

} // namespace

// Keeps a reference to the database, not a copy, so the database has to outlive the service.
ScheduleService::ScheduleService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

OpResult ScheduleService::save(const ReportSchedule &schedule, const QString &reportRight) const
{
    return transact(db_, [&]() -> OpResult {
        // An empty denial means the right is held. The checks go from the general right to the
        // report's own, and the first refusal is the one returned.
        QString denial = access::denied(db_, user_, rights::RepView);
        // The report is mailed as the view of the one who stores it: only one who may see it. A report whose right
        // is not told is seen by nobody.
        if (denial.isEmpty() && reportRight.isEmpty())
            return fail(NoReportRight);
        if (denial.isEmpty())
            denial = access::denied(db_, user_, reportRight);
        if (!denial.isEmpty())
            return fail(denial);
        // simplified() trims and collapses whitespace, so a title of spaces alone becomes empty
        // and is refused below.
        const QString viewKey = schedule.viewKey.simplified();
        const QString title = schedule.title.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Заглавието"), title, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (viewKey.isEmpty() || title.isEmpty())
            return fail(QStringLiteral("Изберете справката, която да се изпраща."));
        QString bad;
        const QStringList addresses = mailAddresses(schedule.recipients, &bad);
        if (!bad.isEmpty())
            return fail(QStringLiteral("„%1“ не е адрес на електронна поща.").arg(bad));
        if (addresses.isEmpty())
            return fail(QStringLiteral("Въведете поне един получател."));
        if (!schedulefreq::all().contains(schedule.frequency) ||
            !reportperiod::all().contains(schedule.period) || !reportformat::all().contains(schedule.format))
            return fail(QStringLiteral("Изберете колко често, за кой период и в какъв формат."));
        if (schedule.frequency == schedulefreq::Weekly && (schedule.day < 1 || schedule.day > 7))
            return fail(QStringLiteral("Денят от седмицата е от 1 (понеделник) до 7 (неделя)."));
        // Every month has a day 28, so the date isDue builds from the day exists in each of them;
        // with 30, February would give an invalid date and no run. A daily schedule's day is not
        // checked, as isDue does not use it.
        if (schedule.frequency == schedulefreq::Monthly && (schedule.day < 1 || schedule.day > 28))
            return fail(QStringLiteral("Денят от месеца е от 1 до 28."));

        // In the order of the placeholders of both statements below; the UPDATE appends the id for
        // its WHERE. The user comes last, so changing someone else's schedule makes it this
        // user's. The run columns are not among the values: an edited schedule keeps its last run
        // and does not fall due again for a day already served.
        const QVariantList values{viewKey,          title,           addresses.join(QStringLiteral("; ")),
                                  schedule.frequency, schedule.day,  schedule.period,
                                  schedule.format,  schedule.active ? 1 : 0, textNotNull(user_)};
        qint64 id = schedule.id;
        if (id < 1) {
            const QSqlQuery q = db_.exec(QStringLiteral("INSERT INTO report_schedules (view_key, title, recipients, "
                                                        "frequency, day, period, format, active, scheduled_by) "
                                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                         values);
            id = q.lastInsertId().toLongLong();
        } else {
            const QSqlQuery q =
                db_.exec(QStringLiteral("UPDATE report_schedules SET view_key = ?, title = ?, recipients = ?, "
                                        "frequency = ?, day = ?, period = ?, format = ?, active = ?, scheduled_by = ? "
                                        "WHERE id = ?"),
                         values + QVariantList{id});
            // No row matched: the schedule was deleted after the caller read it. Returning here
            // also keeps the change out of the audit.
            if (q.numRowsAffected() < 1)
                return fail(QStringLiteral("Графикът вече не съществува."));
        }
        writeAudit(db_, user_,
                   QStringLiteral("График за изпращане на „%1“ до %2").arg(title, addresses.join(QStringLiteral(", "))),
                   QStringLiteral("report_schedule"), id);
        return OpResult{id, {}};
    });
}

QList<ReportSchedule> ScheduleService::list() const
{
    QList<ReportSchedule> out;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT %1 FROM report_schedules ORDER BY title, id").arg(Columns));
    while (q.next())
        out << scheduleFrom(q);
    return out;
}

std::optional<ReportSchedule> ScheduleService::load(qint64 id) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT %1 FROM report_schedules WHERE id = ?").arg(Columns), {id});
    if (!q.next())
        return std::nullopt;
    return scheduleFrom(q);
}

OpResult ScheduleService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::RepView);
        if (!denial.isEmpty())
            return fail(denial);
        db_.exec(QStringLiteral("DELETE FROM report_schedules WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрит график за изпращане"), QStringLiteral("report_schedule"), id);
        return {};
    });
}

// Judges all schedules against the same `now`, in the order of list(). Being due reserves nothing;
// a run still has to be taken with claim().
QList<ReportSchedule> ScheduleService::due(const QDateTime &now) const
{
    QList<ReportSchedule> out;
    for (const ReportSchedule &s : list()) {
        if (isDue(s, now))
            out << s;
    }
    return out;
}

OpResult ScheduleService::markRun(qint64 id, const QDateTime &when, const QString &result) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString denial = access::denied(db_, user_, rights::RepView); !denial.isEmpty())
            return fail(denial);
        const QString title =
            db_.scalar(QStringLiteral("SELECT COALESCE(title, '') FROM report_schedules WHERE id = ?"), {id}).toString();
        // Clearing claimed_at in the same statement releases the schedule together with its
        // outcome. The time is cut to 19 characters, as in 2024-05-03T10:15:00, which drops any
        // offset; it is read back as local time, so `when` should be local. An invalid `when`
        // stores empty text, and the schedule then counts as not run.
        db_.exec(QStringLiteral("UPDATE report_schedules SET last_run = ?, last_result = ?, claimed_at = NULL WHERE "
                                "id = ?"),
                 {when.isValid() ? when.toString(Qt::ISODate).left(19) : QStringLiteral(""), result, id});
        writeAudit(db_, user_, QStringLiteral("Изпращане по график „%1“: %2").arg(title, result),
                   QStringLiteral("report_schedule"), id);
        return OpResult{};
    });
}

// The caller has to tell three results apart: a refusal with its message, id 0 for a run that is
// not its own to send, and id 1 for one it took. That 1 is a flag, not the schedule's id.
OpResult ScheduleService::claim(const ReportSchedule &schedule, const QDateTime &when) const
{
    return transact(db_, [&]() -> OpResult {
        if (const QString denial = access::denied(db_, user_, rights::RepView); !denial.isEmpty())
            return fail(denial);
        QSqlQuery q = db_.exec(QStringLiteral("SELECT COALESCE(last_run, ''), COALESCE(last_result, ''), "
                                              "COALESCE(claimed_at, '') FROM report_schedules WHERE id = ?"),
                               {schedule.id});
        if (!q.next())
            return OpResult{};
        const QString storedRun = q.value(0).toString();
        const QString storedClaim = q.value(2).toString();
        // The caller's copy with the run fields replaced by the row's current ones. The result is
        // compared as well as the time, because a run recorded with an invalid time may change
        // nothing but the result. An expired claim does not stand in the way here.
        ReportSchedule stored = schedule;
        stored.lastRun = QDateTime::fromString(storedRun, Qt::ISODate);
        stored.lastResult = q.value(1).toString();
        stored.claimedAt = QDateTime::fromString(storedClaim, Qt::ISODate);
        if (stored.lastRun != schedule.lastRun || stored.lastResult != schedule.lastResult
            || claimUnderWay(stored, when))
            return OpResult{};
        // The WHERE repeats the texts just read, so the update matches only while the row is still
        // in that state, and of two programs that read the same row one gets it. The raw texts are
        // compared, with NULL taken as empty on both sides.
        const int changed =
            db_.exec(QStringLiteral("UPDATE report_schedules SET claimed_at = ? WHERE id = ? AND COALESCE(last_run, "
                                    "'') = ? AND COALESCE(claimed_at, '') = ?"),
                     {when.toString(Qt::ISODate).left(19), schedule.id, storedRun, storedClaim})
                .numRowsAffected();
        if (changed < 1)
            return OpResult{};
        writeAudit(db_, user_, QStringLiteral("Започнато изпращане по график „%1“").arg(schedule.title),
                   QStringLiteral("report_schedule"), schedule.id);
        return OpResult{1, {}};
    });
}

// A claim of 10:00:00 holds at 10:59:59 (3599 seconds) and has lapsed at 11:00:00 (3600). One
// dated after `now` gives a negative difference and holds too.
bool ScheduleService::claimUnderWay(const ReportSchedule &schedule, const QDateTime &now)
{
    return schedule.claimedAt.isValid() && schedule.claimedAt.secsTo(now) < ClaimHold;
}

// Finds the day of the current week or month on which the run falls and asks whether it has come
// and has not been served since. Only dates count, not the time of day.
bool ScheduleService::isDue(const ReportSchedule &schedule, const QDateTime &now)
{
    if (!schedule.active)
        return false;
    if (claimUnderWay(schedule, now))
        return false;
    const QDate today = now.date();
    const QDate last = schedule.lastRun.isValid() ? schedule.lastRun.date() : QDate();
    QDate target = today;
    // Moves to the chosen day of the current Monday-to-Sunday week. For day 5, a Wednesday (3)
    // gives the Friday two days ahead, and a Sunday (7) the Friday two days back.
    if (schedule.frequency == schedulefreq::Weekly)
        target = today.addDays(schedule.day - today.dayOfWeek());
    else if (schedule.frequency != schedulefreq::Daily)
        target = QDate(today.year(), today.month(), schedule.day);
    // A day missed earlier in the week or month is still caught up until that week or month ends;
    // after that the target moves on to the new one. A monthly run for day 5 last done on 5 April
    // is due from 5 May, and still on 20 May if not run by then.
    if (!target.isValid() || target > today)
        return false;
    // With no run recorded, a schedule stored on the 20th for day 5 is due at once.
    return !last.isValid() || last < target;
}

ReportRange ScheduleService::rangeFor(const ReportSchedule &schedule, const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    if (schedule.period == reportperiod::Month)
        return ReportRange{first, date};
    if (schedule.period == reportperiod::YearToDate)
        return ReportRange{QDate(date.year(), 1, 1), date};
    // Any other period means the whole previous month. For 15 March 2024, `first` is 1 March,
    // giving 1 to 29 February; in January the start falls in December of the year before.
    return ReportRange{first.addMonths(-1), first.addDays(-1)};
}

QString ScheduleService::frequencyTitle(const ReportSchedule &schedule)
{
    if (schedule.frequency == schedulefreq::Daily)
        return QStringLiteral("всеки ден");
    if (schedule.frequency == schedulefreq::Weekly) {
        static const QStringList days{QStringLiteral("понеделник"), QStringLiteral("вторник"), QStringLiteral("сряда"),
                                      QStringLiteral("четвъртък"),  QStringLiteral("петък"),   QStringLiteral("събота"),
                                      QStringLiteral("неделя")};
        // Day 5 picks index 4, "петък". The range check keeps a day outside 1 to 7 from indexing
        // past the list and leaves the name empty instead.
        return QStringLiteral("всяка седмица в %1")
            .arg(schedule.day >= 1 && schedule.day <= 7 ? days.at(schedule.day - 1) : QString());
    }
    return QStringLiteral("всеки месец на %1-о число").arg(schedule.day);
}

} // namespace tuvel
