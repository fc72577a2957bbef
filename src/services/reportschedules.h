#pragma once

// Schedules that mail a report: which report, to whom, how often, for which period and in which format; which of
// them are due at a moment, and the outcome of each run.

#include "core/database.h"
#include "core/mailsets.h"
#include "services/reportrange.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tuvel {

struct ReportSchedule {
    qint64 id = 0;
    QString viewKey;
    QString title;
    QString recipients; // "; " between the addresses
    QString frequency = schedulefreq::Monthly;    // one of schedulefreq::all()
    int day = 1;                                  // weekly: 1 (Monday) to 7; monthly: 1 to 28
    QString period = reportperiod::PreviousMonth; // one of reportperiod::all()
    QString format = reportformat::Xlsx;          // one of reportformat::all(), the file's suffix
    bool active = true;
    QDateTime lastRun; // the last finished run; invalid: none
    QString lastResult;
    QDateTime claimedAt; // when a program took the run that has not finished since; invalid: none
    QString scheduledBy; // the user who stored it; empty for one stored before it was kept
};

class ScheduleService {
public:
    ScheduleService(const Database &db, QString user);

    // Adds the schedule (id below 1) or changes it, as the user's; right "rep.view" and `reportRight`, the right to
    // see its report (its view's export right): refused when it is empty.
    OpResult save(const ReportSchedule &schedule, const QString &reportRight) const;
    QList<ReportSchedule> list() const;
    std::optional<ReportSchedule> load(qint64 id) const;
    OpResult remove(qint64 id) const;
    // The schedules of `list` that are due at the moment.
    QList<ReportSchedule> due(const QDateTime &now) const;
    // Records a run's outcome: its time (invalid: none) and what came of it, with an audit record, and ends the
    // claim; right "rep.view", which the mailing holds as the program's own record (access::System).
    OpResult markRun(qint64 id, const QDateTime &when, const QString &result) const;
    // Takes a run for this program in one write before anything is sent: the row, as `schedule` was read, gets the
    // claim's time; its last run and result stay those of the last finished run. Id 1 when this call took it; id 0
    // when another program on the file took it first (the row changed since it was read, or another's run is under
    // way). Right "rep.view" as for markRun.
    OpResult claim(const ReportSchedule &schedule, const QDateTime &when) const;

    // A claim holds the schedule until its outcome is written. One older than `ClaimHold` seconds never finished
    // (the program was ended while sending): the schedule counts from its last finished run again.
    static constexpr qint64 ClaimHold = 3600;
    static bool claimUnderWay(const ReportSchedule &schedule, const QDateTime &now);

    static bool isDue(const ReportSchedule &schedule, const QDateTime &now);
    // The period a run on the date covers.
    static ReportRange rangeFor(const ReportSchedule &schedule, const QDate &date);
    // "всеки ден", "всяка седмица в петък", "всеки месец на 5-о число".
    static QString frequencyTitle(const ReportSchedule &schedule);

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
