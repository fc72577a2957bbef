#include "views/mailviews.h"

#include "core/access.h"
#include "core/ledgersets.h"
#include "core/mailsets.h"
#include "core/tempfiles.h"
#include "services/analysis.h"
#include "services/company.h"
#include "services/mail.h"
#include "views/export.h"
#include "views/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tuvel::reports {

namespace {

struct Report {
    const char *key;
    QString title;
};

const QList<Report> &builtIn()
{
    static const QList<Report> list = {
        {"rep.tb", QStringLiteral("Оборотна ведомост")},
        {"fs.b", stmtform::title(stmtform::BalanceSheet)},
        {"fs.pl", stmtform::title(stmtform::IncomeStatement)},
        {"fs.cf", stmtform::title(stmtform::CashFlow)},
        {"rep.kpi", QStringLiteral("Табло с показатели")},
        {"rep.cff", QStringLiteral("Прогноза за паричните средства")},
        {"rep.cmp", QStringLiteral("Приходи и разходи по месеци")},
        {"sales.age", QStringLiteral("Вземания по клиенти")},
        {"buy.age", QStringLiteral("Задължения по доставчици")},
    };
    return list;
}

} // namespace

QList<std::pair<QString, QString>> sendableViews(const Database &db)
{
    QList<std::pair<QString, QString>> out;
    // The names are unique: by name is the order of the names and ids.
    for (const ReportSpec &saved : ReportBuilder(db, {}).templates())
        out.append({QStringLiteral("rep.q:%1").arg(saved.id), saved.name});
    for (const Report &r : builtIn())
        out.append({QLatin1String(r.key), r.title});
    // A report whose view the program does not build yet is not offered.
    out.removeIf([](const std::pair<QString, QString> &v) { return !views::builderFor(v.first); });
    return out;
}

std::optional<Built> build(const Database &db, const QString &user, const ReportSchedule &schedule, const QDate &runDate,
                           QString *error)
{
    const auto failed = [&](const QString &message) -> std::optional<Built> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const views::Builder builder = views::builderFor(schedule.viewKey);
    // A saved report that was deleted would otherwise mail the list of reports in its place.
    const bool savedReport = schedule.viewKey.startsWith(QLatin1String("rep.q:"));
    if (!builder
        || (savedReport && !ReportBuilder(db, QString()).load(schedule.viewKey.mid(6).toLongLong())))
        return failed(QStringLiteral("Справката „%1“ вече не съществува.").arg(schedule.title));
    // Mailed only while the one who scheduled it may see the report, as it was when it was stored.
    const QString owner = schedule.scheduledBy.isEmpty() ? user : schedule.scheduledBy;
    const QString right = views::exportRight(schedule.viewKey);
    if (!right.isEmpty() && !access::can(db, owner, right))
        return failed(QStringLiteral("%1 няма право да вижда справката „%2“ (%3).")
                          .arg(owner.isEmpty() ? QStringLiteral("Графикът е без потребител и") : owner, schedule.title,
                               access::rightTitle(right)));
    const ReportRange range = ScheduleService::rangeFor(schedule, runDate);
    const qsizetype colon = schedule.viewKey.indexOf(QLatin1Char(':'));
    const views::Context ctx{db,
                             user,
                             {},
                             QDate(range.to.year(), range.to.month(), 1),
                             runDate,
                             colon < 0 ? QString() : schedule.viewKey.mid(colon + 1),
                             range.from,
                             range.to,
                             false};
    const views::Table table = builder(ctx);
    const QString company = CompanyService(db).info().name;

    Built built;
    if (schedule.format == reportformat::Pdf) {
        const QString refusal = QStringLiteral("Справката не може да бъде записана като PDF.");
        // In this run's own folder, which the user alone may read: after a kill the next start removes the folder
        // of the run that is gone, and a start beside this run leaves it.
        const QString runFolder = privateTempFolder();
        if (runFolder.isEmpty())
            return failed(refusal);
        QTemporaryDir dir(QDir(runFolder).filePath(QStringLiteral("report-XXXXXX")));
        if (!dir.isValid())
            return failed(refusal);
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QFile file(path);
        if (!views::writePdf(table, company, path) || !file.open(QIODevice::ReadOnly))
            return failed(refusal);
        built.data = file.readAll();
        built.mimeType = QStringLiteral("application/pdf");
    } else if (schedule.format == reportformat::Csv) {
        built.data = views::toCsv(table, company);
        built.mimeType = QStringLiteral("text/csv");
    } else {
        built.data = views::toXlsx(table, company);
        built.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    }
    if (built.data.isEmpty())
        return failed(QStringLiteral("Справката е празна и не беше изпратена."));
    built.fileName = QStringLiteral("%1 %2.%3").arg(schedule.title, range.label(), schedule.format);
    return built;
}

OpResult send(const Database &db, const QString &user, const ReportSchedule &schedule, const QString &password,
              const QDateTime &when)
{
    // The run's mark is the program's own record, whoever is signed in: a user who may not open the schedules still
    // has the due report mailed once, and its error kept.
    const ScheduleService schedules(db, access::System);
    // The outcome, unless its mark could not be written: then the schedule would go again, and the user is told.
    const auto marked = [&](const OpResult &outcome, const QDateTime &at, const QString &result) -> OpResult {
        const OpResult mark = schedules.markRun(schedule.id, at, result);
        if (mark.ok())
            return outcome;
        return OpResult{0, outcome.ok() ? QStringLiteral("Справката „%1“ е изпратена, но изпращането не е записано "
                                                         "в графика: %2")
                                              .arg(schedule.title, mark.error)
                                        : QStringLiteral("%1 Грешката не е записана в графика: %2")
                                              .arg(outcome.error, mark.error)};
    };
    // Taken in the file before anything goes, so that another program on the same file does not mail it too; a
    // failed run keeps the run before, so that a later tick tries again.
    const QDateTime before = schedule.lastRun;
    const OpResult claimed = schedules.claim(schedule, when);
    if (!claimed.ok())
        return claimed;
    if (claimed.id == 0) {
        // A run under way may be this program's own, ended while sending: who started it is not known.
        const std::optional<ReportSchedule> now = schedules.load(schedule.id);
        if (now && ScheduleService::claimUnderWay(*now, when))
            return OpResult{0, QStringLiteral("Справката „%1“ се изпраща: изпращането започна в %2 и още не е "
                                              "завършило. Ако програмата е била затворена междувременно, справката "
                                              "може да се изпрати отново след %3.")
                                   .arg(schedule.title, now->claimedAt.toString(QStringLiteral("HH:mm")),
                                        now->claimedAt.addSecs(ScheduleService::ClaimHold)
                                            .toString(QStringLiteral("HH:mm")))};
        return OpResult{0, QStringLiteral("Справката „%1“ се изпраща или вече е изпратена от друг потребител на "
                                          "фирмата.")
                               .arg(schedule.title)};
    }
    try {
        QString error;
        const std::optional<Built> built = build(db, user, schedule, when.date(), &error);
        if (!built)
            return marked(OpResult{0, error}, before, QStringLiteral("грешка: ") + error);
        const QString label = ScheduleService::rangeFor(schedule, when.date()).label();
        const QString company = CompanyService(db).info().name;
        MailMessage message;
        message.to = mailAddresses(schedule.recipients);
        message.subject = QStringLiteral("%1 · %2 · %3").arg(schedule.title, label, company);
        message.body = QStringLiteral("Здравейте,\n\nприложена е справката „%1“ за периода %2 от счетоводството на "
                                      "%3.\n\nПисмото е изпратено по график от програмата „Orvexa“.\n")
                           .arg(schedule.title, label, company);
        message.attachments << MailAttachment{built->fileName, built->mimeType, built->data};
        const OpResult sent = MailService(db, user).send(message, password,
                                                         QStringLiteral("справка „%1“").arg(schedule.title), 0);
        if (!sent.ok())
            return marked(sent, before, QStringLiteral("грешка: ") + sent.error);
        return marked(sent, when, QStringLiteral("изпратено до %1").arg(message.to.join(QStringLiteral(", "))));
    } catch (const DbError &e) {
        return marked(OpResult{0, e.message}, before, QStringLiteral("грешка: ") + e.message);
    }
}

} // namespace tuvel::reports
