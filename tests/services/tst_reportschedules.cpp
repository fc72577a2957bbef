/*
 * Covers report schedules from the plain date rules to the stored rows. Due dates, periods and
 * titles are checked without a database; saving and running go against a temporary company. A run
 * takes three steps: due lists the schedules, claim takes one for this connection, and markRun
 * writes the outcome and ends the claim. Whether a schedule is due depends on its last finished
 * run, so after a failure the earlier time is handed back to markRun and the schedule stays due.
 */
#include "core/access.h"
#include "services/reportschedules.h"
#include "testsupport.h"

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Мария");

// Period and format keep the struct's defaults, which save accepts. Without lastRun the schedule
// holds an invalid QDateTime, which stands for "never ran".
ReportSchedule schedule(const QString &frequency, int day, const QDateTime &lastRun = {})
{
    ReportSchedule s;
    s.viewKey = QStringLiteral("rep.tb");
    s.title = QStringLiteral("Оборотна ведомост");
    s.recipients = QStringLiteral("a@firma.bg");
    s.frequency = frequency;
    s.day = day;
    s.lastRun = lastRun;
    return s;
}

QDateTime at(int y, int m, int d, int h = 9)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

} // namespace

class TestReportSchedules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs due() once for each row here; the column names must match the names given to
    // QFETCH.
    void due_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDateTime>("lastRun");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        QTest::newRow("daily, never ran") << "daily" << 0 << QDateTime() << at(2026, 3, 5) << true;
        QTest::newRow("daily, ran this morning") << "daily" << 1 << at(2026, 3, 5, 7) << at(2026, 3, 5, 23) << false;
        // The calendar day counts, not 24 hours: one hour after the run of 23:00 a new day has
        // begun and the schedule is due again.
        QTest::newRow("daily, ran yesterday late") << "daily" << 1 << at(2026, 3, 4, 23) << at(2026, 3, 5, 0) << true;
        // 2026-03-02 is a Monday; weekly on Friday, the 6th.
        QTest::newRow("weekly Fri, on Thursday") << "weekly" << 5 << QDateTime() << at(2026, 3, 5) << false;
        QTest::newRow("weekly Fri, on Friday") << "weekly" << 5 << at(2026, 2, 27) << at(2026, 3, 6) << true;
        // A run missed on its day is caught up later in the same week: Friday the 6th has passed
        // and the last run is from the week before.
        QTest::newRow("weekly Fri, on Sunday, not yet run") << "weekly" << 5 << at(2026, 2, 27) << at(2026, 3, 8) << true;
        // The late run on Saturday the 7th already covers Friday the 6th, so Sunday does not send
        // a second time.
        QTest::newRow("weekly Fri, ran Saturday") << "weekly" << 5 << at(2026, 3, 7) << at(2026, 3, 8) << false;
        // Catching up ends with the week: on Monday the 9th the missed Friday is dropped, and the
        // next one to wait for is the 13th.
        QTest::newRow("weekly Fri, missed, next Monday") << "weekly" << 5 << at(2026, 2, 27) << at(2026, 3, 9) << false;
        QTest::newRow("monthly 28, on 27 April") << "monthly" << 28 << at(2026, 3, 28) << at(2026, 4, 27) << false;
        QTest::newRow("monthly 28, on 30 April") << "monthly" << 28 << at(2026, 3, 28) << at(2026, 4, 30) << true;
        // The month works like the week: April's run could be caught up until the 30th, but from 1
        // May the schedule waits for 28 May.
        QTest::newRow("monthly 28, on 1 May") << "monthly" << 28 << at(2026, 3, 28) << at(2026, 5, 1) << false;
        // A run later than the chosen day counts for its whole month, so 10 March settles 5 March.
        QTest::newRow("monthly 5, ran 10 March") << "monthly" << 5 << at(2026, 3, 10) << at(2026, 3, 31) << false;
        QTest::newRow("monthly 5, on 5 April") << "monthly" << 5 << at(2026, 3, 10) << at(2026, 4, 5) << true;
    }
    void due()
    {
        QFETCH(QString, frequency);
        QFETCH(int, day);
        QFETCH(QDateTime, lastRun);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        ReportSchedule s = schedule(frequency, day, lastRun);
        QCOMPARE(ScheduleService::isDue(s, now), due);
        // Switching a schedule off outweighs its dates; this matters in the rows where it was due
        // a moment ago.
        s.active = false;
        QVERIFY(!ScheduleService::isDue(s, now));
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("on");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The whole previous month, whatever the day on which the report is sent.
        QTest::newRow("prev_month") << "prev_month" << QDate(2026, 3, 15) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("prev_month 2025") << "prev_month" << QDate(2025, 3, 5) << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("prev_month on 1 January") << "prev_month" << QDate(2026, 1, 1) << QDate(2025, 12, 1)
                                                 << QDate(2025, 12, 31);
        // Ends on the day of sending, not at the end of the month. The same holds for "ytd" below,
        // unlike ReportRange::yearToDate, which goes on to the month's last day.
        QTest::newRow("month") << "month" << QDate(2026, 3, 15) << QDate(2026, 3, 1) << QDate(2026, 3, 15);
        QTest::newRow("ytd") << "ytd" << QDate(2026, 3, 15) << QDate(2026, 1, 1) << QDate(2026, 3, 15);
        QTest::newRow("ytd on 1 January") << "ytd" << QDate(2026, 1, 1) << QDate(2026, 1, 1) << QDate(2026, 1, 1);
        QTest::newRow("month on 1 January") << "month" << QDate(2026, 1, 1) << QDate(2026, 1, 1) << QDate(2026, 1, 1);
    }
    void ranges()
    {
        QFETCH(QString, period);
        QFETCH(QDate, on);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // Only the period is filled in: the range does not need the frequency, the day or a last
        // run.
        ReportSchedule s;
        s.period = period;
        const ReportRange r = ScheduleService::rangeFor(s, on);
        QCOMPARE(r.from, from);
        QCOMPARE(r.to, to);
    }

    void frequencyTitles()
    {
        QCOMPARE(ScheduleService::frequencyTitle(schedule(QStringLiteral("daily"), 0)), QStringLiteral("всеки ден"));
        QCOMPARE(ScheduleService::frequencyTitle(schedule(QStringLiteral("weekly"), 3)),
                 QStringLiteral("всяка седмица в сряда"));
        // A day outside 1 to 7 gives an empty name instead of a failure, so the title simply stops
        // after the preposition.
        QCOMPARE(ScheduleService::frequencyTitle(schedule(QStringLiteral("weekly"), 9)), QStringLiteral("всяка седмица в "));
        QCOMPARE(ScheduleService::frequencyTitle(schedule(QStringLiteral("monthly"), 5)),
                 QStringLiteral("всеки месец на 5-о число"));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("right");
        const QString reports = QLatin1String(rights::RepView);
        // A report whose right to be seen is not told is seen by nobody.
        QTest::newRow("no right to see the report")
            << "T" << "a@firma.bg" << "daily" << 1 << "xlsx"
            << "Не е посочено правото, с което се вижда справката: графикът не е записан." << QString();
        // A title of nothing but spaces counts as missing.
        QTest::newRow("no title") << "  " << "a@firma.bg" << "daily" << 1 << "xlsx"
                                  << "Изберете справката, която да се изпраща." << reports;
        // One bad address refuses the whole list, and the message names the one at fault.
        QTest::newRow("bad address") << "T" << "a@firma.bg, b@firma" << "daily" << 1 << "xlsx"
                                     << "„b@firma“ не е адрес на електронна поща." << reports;
        // Commas, semicolons and spaces only separate; with nothing between them there is no
        // recipient.
        QTest::newRow("separators only") << "T" << " ,;; " << "daily" << 1 << "xlsx" << "Въведете поне един получател."
                                         << reports;
        // The format is compared with its case: "xlsx" passes in the rows above, "XLSX" does not.
        QTest::newRow("format") << "T" << "a@firma.bg" << "daily" << 1 << "XLSX"
                                << "Изберете колко често, за кой период и в какъв формат." << reports;
        QTest::newRow("weekly 0") << "T" << "a@firma.bg" << "weekly" << 0 << "pdf"
                                  << "Денят от седмицата е от 1 (понеделник) до 7 (неделя)." << reports;
        QTest::newRow("weekly 8") << "T" << "a@firma.bg" << "weekly" << 8 << "pdf"
                                  << "Денят от седмицата е от 1 (понеделник) до 7 (неделя)." << reports;
        // 28 is the last day that every month has, so a later one could not come round in each
        // February.
        QTest::newRow("monthly 29") << "T" << "a@firma.bg" << "monthly" << 29 << "csv" << "Денят от месеца е от 1 до 28."
                                    << reports;
    }
    void saveRefusals()
    {
        QFETCH(QString, title);
        QFETCH(QString, recipients);
        QFETCH(QString, frequency);
        QFETCH(int, day);
        QFETCH(QString, format);
        QFETCH(QString, error);
        QFETCH(QString, right);
        // A new company for each row, so the count of zero below proves that this very refusal
        // stored nothing.
        test::TempCompany c;
        ReportSchedule s = schedule(frequency, day);
        s.title = title;
        s.recipients = recipients;
        s.format = format;
        QCOMPARE(ScheduleService(*c.db, User).save(s, right).error, error);
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_schedules")).toInt(), 0);
    }

    void saveListMarkRemove()
    {
        test::TempCompany c;
        const ScheduleService service(*c.db, User);
        ReportSchedule s = schedule(QStringLiteral("daily"), 0);
        // The third address repeats the first in another case. Duplicates are found regardless of
        // case, the first spelling stays, and the mixed separators are stored as "; ".
        s.recipients = QStringLiteral("Ivan@Firma.bg; maria@firma.bg,ivan@firma.bg");
        s.title = QStringLiteral("  Оборотна   ведомост ");
        const OpResult saved = service.save(s, QLatin1String(rights::RepView));
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        std::optional<ReportSchedule> stored = service.load(saved.id);
        QVERIFY(stored);
        QCOMPARE(stored->recipients, QStringLiteral("Ivan@Firma.bg; maria@firma.bg"));
        QCOMPARE(stored->title, QStringLiteral("Оборотна ведомост"));
        QCOMPARE(stored->day, 0);
        QVERIFY(!stored->lastRun.isValid());
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("График за изпращане на „Оборотна ведомост“ до Ivan@Firma.bg, maria@firma.bg"));

        // Run at 9:00, so not due at 18:00 of the same day but due again on the 6th.
        QVERIFY(service.markRun(saved.id, at(2026, 3, 5, 9), QStringLiteral("изпратено до Ivan@Firma.bg")).ok());
        QVERIFY(service.due(at(2026, 3, 5, 18)).isEmpty());
        QCOMPARE(service.due(at(2026, 3, 6)).size(), 1);
        // A failed first attempt leaves the last run empty: still never ran.
        QVERIFY(service.markRun(saved.id, QDateTime(), QStringLiteral("грешка: x")).ok());
        stored = service.load(saved.id);
        QVERIFY(!stored->lastRun.isValid());
        QCOMPARE(stored->lastResult, QStringLiteral("грешка: x"));

        QVERIFY(service.remove(saved.id).ok());
        QVERIFY(!service.load(saved.id));
        // Removing a schedule that is already gone also succeeds, so a repeated removal is no
        // error.
        QVERIFY(service.remove(saved.id).ok());
    }

    // Two programs on one file find the monthly schedule due on 01.02.2027: one connection alone takes the run. A run
    // that never finished (the program was ended while sending) holds the schedule for an hour, then it is due again;
    // the run of 01.01.2027 stays the last finished one throughout, also after a failed retry.
    void claimOnce()
    {
        test::TempCompany c;
        // A second connection to the same file plays the other program; whatever the two agree on
        // has to go through the stored row.
        const std::unique_ptr<Database> other = Database::open(c.path());
        const ScheduleService mine(*c.db, User);
        const ScheduleService theirs(*other, User);
        const qint64 id = mine.save(schedule(QStringLiteral("monthly"), 1), QLatin1String(rights::RepView)).id;
        QVERIFY(id > 0);
        QVERIFY(mine.markRun(id, at(2027, 1, 1), QStringLiteral("изпратено до a@firma.bg")).ok());
        const QDateTime feb1 = at(2027, 2, 1);
        // Both lists are read before either side claims, so theirs still shows the schedule as
        // free when its claim comes.
        const QList<ReportSchedule> dueHere = mine.due(feb1);
        const QList<ReportSchedule> dueThere = theirs.due(feb1);
        QCOMPARE(dueHere.size(), 1);
        QCOMPARE(dueThere.size(), 1);

        const OpResult taken = mine.claim(dueHere.first(), feb1);
        QVERIFY2(taken.ok(), qPrintable(taken.error));
        // The id of a claim's result tells whether it was taken: 1 for taken, 0 for held by
        // another run.
        QCOMPARE(taken.id, 1);
        QCOMPARE(theirs.claim(dueThere.first(), feb1.addSecs(2)).id, 0);
        // A failed QCOMPARE in here leaves only the lambda: the failure is recorded, but the test
        // goes on after the call.
        const auto lastFinished = [&](const ReportSchedule &stored) {
            QCOMPARE(stored.lastRun, at(2027, 1, 1));
            QCOMPARE(stored.lastResult, QStringLiteral("изпратено до a@firma.bg"));
        };
        ReportSchedule held = *theirs.load(id);
        lastFinished(held);
        QCOMPARE(held.claimedAt, feb1);
        // Read again while the run is under way: not due, and not taken by a run by hand either.
        QVERIFY(theirs.due(feb1.addSecs(1800)).isEmpty());
        // This copy already shows the claim, so the refusal comes from the claim being half an
        // hour old and still in force, not from outdated data.
        QCOMPARE(theirs.claim(held, feb1.addSecs(1800)).id, 0);

        // The program was ended while sending: an hour on, the schedule is due from its last finished run.
        const QDateTime later = feb1.addSecs(3601);
        const QList<ReportSchedule> again = theirs.due(later);
        QCOMPARE(again.size(), 1);
        lastFinished(again.first());
        QVERIFY(!ScheduleService::claimUnderWay(again.first(), later));
        QCOMPARE(theirs.claim(again.first(), later).id, 1);
        // This copy still carries the claim of 1 February, which has run out, yet it is refused:
        // the stored row now has the newer claim.
        QCOMPARE(mine.claim(again.first(), later).id, 0);
        QCOMPARE(theirs.load(id)->claimedAt, later);
        // The retry fails: its error with the run before, the claim over, due again.
        QVERIFY(theirs.markRun(id, again.first().lastRun, QStringLiteral("грешка: x")).ok());
        held = *mine.load(id);
        QCOMPARE(held.lastRun, at(2027, 1, 1));
        QCOMPARE(held.lastResult, QStringLiteral("грешка: x"));
        QVERIFY(!held.claimedAt.isValid());
        // A minute is enough here, since markRun cleared the claim; without that the schedule
        // would stay held for the rest of the hour.
        QCOMPARE(mine.due(later.addSecs(60)).size(), 1);
    }
};

// The include below brings in the code that moc generates for the Q_OBJECT class; it has to come
// after the class, which is declared in this source and not in a header.
QTEST_MAIN(TestReportSchedules)
#include "tst_reportschedules.moc"
