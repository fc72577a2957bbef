/*
 * Runs scheduled report mailing from the stored schedule to the delivered message. A schedule is
 * saved through ScheduleService, reports::build turns it into a file for the period, reports::send
 * mails that file to a local SMTP test server, and the outcome is read back from the schedule row,
 * the audit log and the list view. Each test builds its own Books. The run's date or time is
 * passed in as an argument, so the expected periods and texts are fixed values counted from it.
 */
#include "services/mailfixture.h"
#include "services/reportfixture.h"
#include "views/viewfixture.h"

#include "core/access.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/company.h"
#include "services/mail.h"
#include "views/export.h"
#include "views/mailviews.h"
#include "views/registry.h"
#include "views/reportviews.h"

#include <QCryptographicHash>

using namespace tuvel;
using namespace tuvel::views;

namespace {

// The acting user for the services and view contexts, except where a test passes access::System or
// a user it inserted itself.
const QString User = QStringLiteral("Мария");

// Adds to the report books what mailing needs: stored schedules, outgoing mail settings, and a
// reference table to compare the produced files with.
struct Books : test::ReportBooks {
    // Stores a daily trial balance schedule and returns it as loaded back, so the caller holds the
    // stored row and not the struct filled in here. Another call adds another row. The period is
    // left at its default, which the tests below see as the previous month.
    ReportSchedule schedule(const QString &format, const QString &recipients = QStringLiteral("boss@firma.bg"))
    {
        ReportSchedule s;
        s.viewKey = QStringLiteral("rep.tb");
        s.title = QStringLiteral("Оборотна ведомост");
        s.recipients = recipients;
        s.frequency = QStringLiteral("daily");
        s.format = format;
        // The right is derived from the view key, so it has to be taken after viewKey is set.
        const OpResult saved = ScheduleService(*db, User).save(s, exportRight(s.viewKey));
        s.id = saved.id;
        return *ScheduleService(*db, User).load(s.id);
    }
    // Points outgoing mail at a port on this machine. Tests that send pass the port of their
    // SmtpServer; schedulesView sends nothing and passes 2525 just to have mail configured.
    void mailTo(quint16 port)
    {
        QVERIFY(MailService(*db, User)
                    .saveSettings(MailSettings{QStringLiteral("127.0.0.1"), port, QStringLiteral("none"), {},
                                               QStringLiteral("office@firma.bg"), {}})
                    .ok());
    }
    // The trial balance of March 2026 as the April run sees it.
    Table march() const
    {
        // The output files are compared byte for byte with this table, so its dates must be those
        // a run on 05.04.2026 works out for the previous month: 01.03 to 31.03.
        const Context ctx{*db, User, {}, QDate(2026, 3, 1), QDate(2026, 4, 5), {}, QDate(2026, 3, 1), QDate(2026, 3, 31), false};
        return trialBalance(ctx);
    }
};

// The moment handed to send as the time of the run. A successful send stores exactly this value as
// lastRun.
const QDateTime April5(QDate(2026, 4, 5), QTime(9, 30));

} // namespace

class TestMailViews : public QObject {
    Q_OBJECT

private slots:
    // A schedule can be made for any key in this list, so a key without a builder would give a
    // schedule that can never produce a file.
    void sendableReportsAreBuilt()
    {
        Books b;
        const auto views = reports::sendableViews(*b.db);
        // Must come before the two comparisons below, because first() may not be called on an
        // empty list.
        QVERIFY(!views.isEmpty());
        QCOMPARE(views.first().first, QStringLiteral("rep.tb"));
        QCOMPARE(views.first().second, QStringLiteral("Оборотна ведомост"));
        for (const auto &[key, title] : views)
            QVERIFY2(builderFor(key), qPrintable(key));
    }

    // Builds without sending, in three cases: a CSV, a PDF that has to pass through a file on
    // disk, and a view that does not exist.
    void buildsTheFileOfTheRun()
    {
        Books b;
        QString error;
        // The run date is 05.04.2026 and the period is the previous month, so the file name below
        // carries 01.03–31.03.2026.
        const std::optional<reports::Built> csv = reports::build(*b.db, User, b.schedule(QStringLiteral("csv")),
                                                                 QDate(2026, 4, 5), &error);
        QVERIFY2(csv, qPrintable(error));
        QCOMPARE(csv->fileName, QStringLiteral("Оборотна ведомост 01.03–31.03.2026.csv"));
        QCOMPARE(csv->mimeType, QStringLiteral("text/csv"));
        // Equality alone would also hold for two empty tables; the search for account 6011 after
        // it shows that the file has figures in it.
        QCOMPARE(csv->data, toCsv(b.march(), CompanyService(*b.db).info().name));
        QVERIFY(QString::fromUtf8(csv->data).contains(QStringLiteral("6011")));

        // The PDF, with the partners' figures, is written in a folder inside this run's own, which the next start
        // removes when the run was killed and leaves while it lives; nothing of it stays after the call.
        const QString run = privateTempFolder();
        QVERIFY(!run.isEmpty());
        // Hidden entries are listed too, so a leftover whose name starts with a dot would also
        // show up in the comparison after the build.
        const QStringList before = QDir(run).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList named;
        // The guard is called with the path about to be written. It notes the path and returns an
        // empty string, which lets the write go on, as the finished PDF shows.
        setTargetGuard([&](const QString &path) {
            named << path;
            return QString();
        });
        const std::optional<reports::Built> pdf =
            reports::build(*b.db, User, b.schedule(QStringLiteral("pdf")), QDate(2026, 4, 5));
        // The guard holds a reference to the local list, so it has to be removed before this
        // function ends; a later write would otherwise reach a destroyed object.
        setTargetGuard(nullptr);
        // The optional is tested first, so data is not read when the build returned nothing. A PDF
        // file begins with these four characters.
        QVERIFY(pdf && pdf->data.startsWith("%PDF"));
        QCOMPARE(pdf->mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(named.size(), 1);
        // The slash after the run folder matters: without it a sibling folder whose name merely
        // begins with the same characters would pass.
        QVERIFY2(named.first().startsWith(run + QLatin1Char('/')) && named.first().endsWith(QLatin1String("/report.pdf")),
                 qPrintable(named.first()));
        QCOMPARE(QDir(run).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

        // Only this copy is changed and the stored row keeps rep.tb. The build goes by the struct
        // it is given, and the message has to use the schedule's title, since there is no view to
        // take one from.
        ReportSchedule gone = b.schedule(QStringLiteral("xlsx"));
        gone.viewKey = QStringLiteral("rep.q:99");
        gone.title = QStringLiteral("Разходи по обекти");
        QVERIFY(!reports::build(*b.db, User, gone, QDate(2026, 4, 5), &error));
        QCOMPARE(error, QStringLiteral("Справката „Разходи по обекти“ вече не съществува."));
    }

    // A failed send replaces lastResult with the error but leaves lastRun alone, so the schedule
    // stays due and is tried again.
    void failedRunsKeepTheLastRun()
    {
        Books b;
        ReportSchedule s = b.schedule(QStringLiteral("xlsx"));
        const ScheduleService schedules(*b.db, User);
        // Gives the schedule an earlier successful run, 01.04.2026 08:00, which the failures below
        // must not overwrite.
        QVERIFY(schedules.markRun(s.id, QDateTime(QDate(2026, 4, 1), QTime(8, 0)), QStringLiteral("изпратено до x")).ok());
        s = *schedules.load(s.id);

        // Mail not configured.
        QCOMPARE(reports::send(*b.db, User, s, QString(), April5).error,
                 QStringLiteral("Изходящата поща не е настроена: „Файл › Настройки › Изходяща поща“."));
        // Loaded again because send records its outcome in the database, while s is still the copy
        // from before the call.
        ReportSchedule stored = *schedules.load(s.id);
        QCOMPARE(stored.lastRun, QDateTime(QDate(2026, 4, 1), QTime(8, 0)));
        QVERIFY(stored.lastResult.startsWith(QStringLiteral("грешка: Изходящата поща не е настроена")));

        // A view that no longer exists.
        s = *schedules.load(s.id);
        // Mail is still not configured here, yet the missing view is the error reported, so the
        // view is looked up before the mail settings.
        s.viewKey = QStringLiteral("rep.q:99");
        QVERIFY(!reports::send(*b.db, User, s, QString(), April5).ok());
        QCOMPARE(schedules.load(s.id)->lastResult,
                 QStringLiteral("грешка: Справката „Оборотна ведомост“ вече не съществува."));
        // Daily schedule, last real run on 01.04, now 05.04: still due. Had a failure counted as a
        // run at April5, it would not be.
        QVERIFY(ScheduleService::isDue(*schedules.load(s.id), April5));
    }

    // Sent on 01.12.2026 08:00; the run taken on 01.01.2027 08:00 never finished (the program was ended while
    // sending). The list shows the last real run and the run that did not finish; a send by hand within the hour
    // says so; after it the report is due, and a failed retry keeps 01.12.2026 08:00 as the last run.
    void killedRunKeepsTheLastRun()
    {
        Books b;
        const ReportSchedule made = b.schedule(QStringLiteral("xlsx"));
        const ScheduleService schedules(*b.db, access::System);
        const QDateTime dec1(QDate(2026, 12, 1), QTime(8, 0));
        const QDateTime jan1(QDate(2027, 1, 1), QTime(8, 0));
        QVERIFY(schedules.markRun(made.id, dec1, QStringLiteral("изпратено до boss@firma.bg")).ok());
        // Takes the claim and stops there. No markRun follows, which leaves the row as a program
        // ended in the middle of sending would leave it.
        QCOMPARE(schedules.claim(*schedules.load(made.id), jan1).id, 1);
        // Builds the list anew on every call and returns the text and style of its last-run cell,
        // so the same check works before and after the retry.
        const auto last = [&] {
            const Table t =
                reportSchedulesView(Context{*b.db, User, {}, QDate(2027, 1, 1), QDate(2027, 1, 1), {}, {}, {}, false});
            return std::pair{test::texts(t.rows.at(0)).at(4), test::styles(t.rows.at(0)).at(4)};
        };
        QCOMPARE(last(), (std::pair{QStringLiteral("01.12.2026 08:00 · изпратено до boss@firma.bg · изпращането от "
                                                   "01.01.2027 08:00 не е завършило"),
                                    QStringLiteral("warn")}));

        // 1800 seconds after 08:00 is 08:30, inside the hour the claim holds. The message names
        // 09:00, the claim time plus that hour, and the refusal changes neither lastRun nor
        // claimedAt.
        QCOMPARE(reports::send(*b.db, User, *schedules.load(made.id), QString(), jan1.addSecs(1800)).error,
                 QStringLiteral("Справката „Оборотна ведомост“ се изпраща: изпращането започна в 08:00 и още не е "
                                "завършило. Ако програмата е била затворена междувременно, справката може да се "
                                "изпрати отново след 09:00."));
        QCOMPARE(schedules.load(made.id)->lastRun, dec1);
        QCOMPARE(schedules.load(made.id)->claimedAt, jan1);

        // 3660 seconds after 08:00 is 09:01, just past the hour, so the old claim no longer blocks
        // the schedule.
        const QDateTime retry = jan1.addSecs(3660);
        const ReportSchedule due = *schedules.load(made.id);
        QVERIFY(ScheduleService::isDue(due, retry));
        // This send fails because the test never configures mail, which makes it a retry that gets
        // past the old claim and still does not deliver.
        QVERIFY(!reports::send(*b.db, User, due, QString(), retry).ok());
        const ReportSchedule stored = *schedules.load(made.id);
        QCOMPARE(stored.lastRun, dec1);
        // A failed run gives up its claim as well. Were it kept, the list would go on reporting an
        // unfinished sending next to the error.
        QVERIFY(!stored.claimedAt.isValid());
        QCOMPARE(last().first, QStringLiteral("01.12.2026 08:00 · грешка: Изходящата поща не е настроена: „Файл › "
                                              "Настройки › Изходяща поща“."));
    }

    // The full path of one successful send: message, attachment, stored result and audit records,
    // followed by a send that must not reach the server.
    void mailsTheReport()
    {
        Books b;
        test::SmtpServer server;
        QVERIFY(server.port != 0);
        b.mailTo(server.port);
        // The same address twice, differing only in case. One recipient is left, in the spelling
        // that came first, as the stored result and the audit text below show.
        const ReportSchedule s = b.schedule(QStringLiteral("xlsx"), QStringLiteral("boss@firma.bg; Boss@firma.bg"));
        const OpResult sent = reports::send(*b.db, User, s, QString(), April5);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        const ReportSchedule stored = *ScheduleService(*b.db, User).load(s.id);
        QCOMPARE(stored.lastRun, April5);
        QCOMPARE(stored.lastResult, QStringLiteral("изпратено до boss@firma.bg"));

        QCOMPARE(server.received(), 1);
        const QJsonObject got = server.message(1);
        const QString company = CompanyService(*b.db).info().name;
        QCOMPARE(got.value("subject").toString(),
                 QStringLiteral("Оборотна ведомост · 01.03–31.03.2026 · %1").arg(company));
        QCOMPARE(got.value("body").toString(),
                 QStringLiteral("Здравейте,\n\nприложена е справката „Оборотна ведомост“ за периода 01.03–31.03.2026 "
                                "от счетоводството на %1.\n\nПисмото е изпратено по график от програмата „Orvexa“.\n")
                     .arg(company));
        const QJsonObject part = got.value("attachments").toArray().at(0).toObject();
        QCOMPARE(part["name"].toString(), QStringLiteral("Оборотна ведомост 01.03–31.03.2026.xlsx"));
        QCOMPARE(part["type"].toString(),
                 QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        // Works only while toXlsx gives the same bytes for the same table; a time stamp or random
        // id inside the workbook would break the hash comparison.
        const QByteArray xlsx = toXlsx(b.march(), company);
        QCOMPARE(part["sha256"].toString().toLatin1(), QCryptographicHash::hash(xlsx, QCryptographicHash::Sha256).toHex());
        // The sending's record, then the run's.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1 OFFSET 1")).toString(),
                 QStringLiteral("Изпратено по пощата: справка „Оборотна ведомост“ до boss@firma.bg (1 прикачен файл)"));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Изпращане по график „Оборотна ведомост“: изпратено до boss@firma.bg"));

        // No valid recipient: nothing sent, the error recorded.
        b.db->exec(QStringLiteral("UPDATE report_schedules SET recipients = 'boss@firma' WHERE id = ?"), {s.id});
        // Run a day later, so that a failure wrongly stored as a run would show: lastRun would
        // read 06.04 instead of April5.
        QCOMPARE(reports::send(*b.db, User, *ScheduleService(*b.db, User).load(s.id), QString(), April5.addDays(1)).error,
                 QStringLiteral("Въведете получател."));
        QCOMPARE(ScheduleService(*b.db, User).load(s.id)->lastResult, QStringLiteral("грешка: Въведете получател."));
        QCOMPARE(ScheduleService(*b.db, User).load(s.id)->lastRun, April5);
        QCOMPARE(server.received(), 1);
    }

    // A schedule is the view of the user who stores it: a report that user may not see is refused when stored, and
    // one stored before the right was taken away is not sent.
    void scheduleTakesTheViewRight()
    {
        Books b;
        test::SmtpServer server;
        QVERIFY(server.port != 0);
        // Mail is set up in full, so the refusal at the end can only come from the missing right
        // and not from the settings.
        b.mailTo(server.port);
        b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('reports', 'Справки')"));
        // The role starts with rep.view only, while the balance sheet fs.b asks for fs.view. That
        // gap is what the first save runs into.
        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('reports', 'rep.view')"));
        b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', "
                                  "'reports')"));
        // The services are given the full name, not the login, so it must match users.full_name
        // for the role to be found.
        const QString petya = QStringLiteral("Петя Стоянова");
        ReportSchedule s;
        s.viewKey = QStringLiteral("fs.b");
        s.title = QStringLiteral("Счетоводен баланс");
        s.recipients = QStringLiteral("boss@firma.bg");
        s.frequency = QStringLiteral("daily");
        const ScheduleService schedules(*b.db, petya);
        QCOMPARE(exportRight(s.viewKey), QString::fromLatin1(rights::FsView));
        QCOMPARE(schedules.save(s, exportRight(s.viewKey)).error,
                 QStringLiteral("Нямате право за това действие: Отчети · преглед (роля Справки)."));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules")).toInt(), 0);

        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('reports', 'fs.view')"));
        const OpResult saved = schedules.save(s, exportRight(s.viewKey));
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(schedules.load(saved.id)->scheduledBy, petya);
        // Built as access::System, yet what counts is the right of scheduledBy: the same caller is
        // refused below once Петя's role loses fs.view.
        QVERIFY(reports::build(*b.db, access::System, *schedules.load(saved.id), QDate(2026, 4, 5)));

        // The right taken away: the mailing of the program, with nobody signed in, sends nothing and says why.
        b.db->exec(QStringLiteral("DELETE FROM role_rights WHERE role_code = 'reports' AND right_key = 'fs.view'"));
        const QString refusal =
            QStringLiteral("Петя Стоянова няма право да вижда справката „Счетоводен баланс“ (Отчети · преглед).");
        QCOMPARE(reports::send(*b.db, access::System, *schedules.load(saved.id), QString(), April5).error, refusal);
        QCOMPARE(schedules.load(saved.id)->lastResult, QStringLiteral("грешка: ") + refusal);
        QCOMPARE(server.received(), 0);
    }

    // Checks the list of schedules: first empty and without mail settings, then with one schedule
    // never sent, one failed and one stopped.
    void schedulesView()
    {
        Books b;
        Table t = reportSchedulesView(Context{*b.db, User, {}, QDate(2026, 3, 1), QDate(2026, 3, 5), {}, {}, {}, false});
        QCOMPARE(t.rows.size(), 0);
        QCOMPARE(test::buttons(t), (QStringList{"Нов график=form:repsched:new!", "Изходяща поща=form:mailcfg"}));
        // The chip warns that mail is not configured. It has to be gone once mailTo has stored
        // settings.
        QCOMPARE(t.chips.size(), 1);
        QCOMPARE(t.chips.first().text, QStringLiteral("Изходящата поща не е настроена"));

        b.mailTo(2525);
        const ScheduleService schedules(*b.db, User);
        ReportSchedule never = b.schedule(QStringLiteral("pdf"));
        ReportSchedule failed = b.schedule(QStringLiteral("csv"));
        schedules.markRun(failed.id, QDateTime(QDate(2026, 3, 2), QTime(9, 5)), QStringLiteral("грешка: няма връзка"));
        ReportSchedule stopped = b.schedule(QStringLiteral("xlsx"));
        stopped.active = false;
        stopped.period = QStringLiteral("ytd");
        // Saving a schedule that already has an id changes its row; the list below still has three
        // rows, not four.
        QVERIFY(schedules.save(stopped, exportRight(stopped.viewKey)).ok());

        t = reportSchedulesView(Context{*b.db, User, {}, QDate(2026, 3, 1), QDate(2026, 3, 5), {}, {}, {}, false});
        QVERIFY(t.chips.isEmpty());
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(test::texts(t.rows.at(0)),
                 (QStringList{"Оборотна ведомост · за предходния месец", "boss@firma.bg", "всеки ден", "PDF",
                              "още не е изпращана"}));
        QCOMPARE(test::styles(t.rows.at(0)), (QStringList{"bold", "muted", "", "mono muted", "muted"}));
        QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("repsched:%1").arg(never.id));
        // The row's own key opens the schedule by id, and this separate action sends it by hand;
        // both must carry the same id.
        QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("form:repsend:%1").arg(never.id));
        QCOMPARE(t.rows.at(0).action, QStringLiteral("Изпрати сега"));
        QCOMPARE(test::texts(t.rows.at(1)).at(4), QStringLiteral("02.03.2026 09:05 · грешка: няма връзка"));
        QCOMPARE(test::styles(t.rows.at(1)).at(4), QStringLiteral("warn"));
        // A stopped schedule stays in the list, with its title muted and the word for stopped in
        // place of the frequency.
        QCOMPARE(test::texts(t.rows.at(2)).at(0), QStringLiteral("Оборотна ведомост · за от началото на годината"));
        QCOMPARE(test::styles(t.rows.at(2)).at(0), QStringLiteral("muted"));
        QCOMPARE(test::texts(t.rows.at(2)).at(2), QStringLiteral("спрян"));
        QCOMPARE(test::styles(t.rows.at(2)).at(2), QStringLiteral("warn"));
        QVERIFY(builderFor(QStringLiteral("rep.sch")));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that include the Q_OBJECT code is not linked.
QTEST_MAIN(TestMailViews)
#include "tst_mailviews.moc"
