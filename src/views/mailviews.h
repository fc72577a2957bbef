#pragma once

// Reports mailed on a schedule: the reports that may be mailed, the file of one run and its sending
// (mailreports.cpp), and the list of schedules, "rep.sch" (mailviews.cpp).

#include "core/database.h"
#include "services/reportschedules.h"
#include "views/domain.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tuvel::reports {

struct Built {
    QString fileName;
    QString mimeType;
    QByteArray data;
};

// (view key, title): the saved reports by name, then the built-in ones; only reports the program can build.
QList<std::pair<QString, QString>> sendableViews(const Database &db);
// The report file of a run on the date; nothing, with the reason in *error, when it cannot be made.
std::optional<Built> build(const Database &db, const QString &user, const ReportSchedule &schedule, const QDate &runDate,
                           QString *error = nullptr);
// Builds the report, mails it and records the run on the schedule.
OpResult send(const Database &db, const QString &user, const ReportSchedule &schedule, const QString &password,
              const QDateTime &when);

} // namespace tuvel::reports

namespace tuvel::views {

Table reportSchedulesView(const Context &ctx);
// The mail domain: its view groups and verbs, listed in views/domains.cpp.
// The "rep" views of the report mailing: "sch".
Domain mailDomain();

} // namespace tuvel::views
