// Unused paid leave of earlier years: carried beside the year's own until it lapses, paid on leaving, provided for.

#include "hrfixture.h"

using namespace tuvel;
using tuvel::test::Clerk;
using tuvel::test::People;

namespace {

// Paid leave written straight into the file, as "yyyy-MM-dd/yyyy-MM-dd".
void take(People &b, qint64 id, const QStringList &spans)
{
    for (const QString &span : spans)
        b.PayrollBooks::absence(id, absencekind::PaidLeave, span.section(QLatin1Char('/'), 0, 0),
                                span.section(QLatin1Char('/'), 1, 1));
}

// The rates of 2026 stand for the earlier years' payrolls.
void earlierRates(People &b)
{
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO legal_params (key, valid_from, value) SELECT key, '2024-01-01', "
                              "value FROM legal_params WHERE valid_from = '2026-01-01'"));
}

qint64 provisionHeld(const People &b)
{
    return b.db
        ->scalar(QStringLiteral("SELECT SUM(CASE WHEN credit_code = '499' THEN amount_cents ELSE -amount_cents END) "
                                "FROM ledger_lines WHERE '499' IN (debit_code, credit_code)"))
        .toLongLong();
}

QStringList linesOf(const People &b, qint64 document)
{
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents FROM entries "
                                            "WHERE document_id = ? ORDER BY line_no"),
                             {document});
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    return lines;
}

} // namespace

class TestLeaveCarry : public QObject {
    Q_OBJECT

private slots:
    void termination_data();
    void termination();
    void absenceTakesCarriedDays();
    void provisionCarriesOver();
    void provisionFromFirstCountedYear_data();
    void provisionFromFirstCountedYear();
    void provisionTakenBackByHand_data();
    void provisionTakenBackByHand();
    void maternityDefersLapse_data();
    void maternityDefersLapse();
    void eachYearsOwnDays_data();
    void eachYearsOwnDays();
    void yearEndHoldsNoLapsingDays_data();
    void yearEndHoldsNoLapsingDays();
    void changedYearsInTheRecord();
};

// 2 000,00 a month, 20 days a year, leaving on 15.01.2027 with no leave taken in 2027: January earns
// 20 × 1 ÷ 12 = 1,67, i.e. 2 days, beside what is carried.
// - Hired 01.01.2026, 5 days taken in March: 15 carried, 17 days. The pay is December 2026's, the last month with
//   ten worked days: 2 000,00 ÷ 20 working days (24, 25 and 28 December off) = 100,00; 1 700,00.
// - Hired 01.01.2024: none taken in 2024, 10 in February 2025, which use 2024's days first, none in 2026. In 2026
//   2024's 10 and 2025's 20 stand (30); at the end of 2026 2024's 10 lapse, so 2027 carries 2025's 20 and 2026's
//   20: 42 days (52 without the lapse, 32 if the leave of 2025 had used its own year's days). No posted month in
//   the twelve before January 2027: January's own pay, 2 000,00 ÷ 20 working days (1 January off) = 100,00; 4 200,00.
// - Hired 01.01.2026, the file's first payroll is March's: 2026 is carried with the leave the file holds for it,
//   none, as its own balance and provision count it: 20 + 2 = 22 days at March's 2 000,00 ÷ 21 worked days
//   (3 March off) = 95,24; 2 095,28.
void TestLeaveCarry::termination_data()
{
    QTest::addColumn<QString>("hired");
    QTest::addColumn<QList<QDate>>("posted");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("carried2026");
    QTest::addColumn<int>("carried2027");
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("pay");
    QTest::newRow("15 days left from 2026")
        << "2026-01-01" << QList<QDate>{QDate(2026, 1, 1), QDate(2026, 12, 1)} << QStringList{"2026-03-09/2026-03-13"}
        << 0 << 15 << 17 << qint64(170000);
    QTest::newRow("2024's days lapse at the end of 2026")
        << "2024-01-01" << QList<QDate>{QDate(2024, 1, 1)} << QStringList{"2025-02-03/2025-02-14"} << 30 << 40 << 42
        << qint64(420000);
    QTest::newRow("a year the file knows from March")
        << "2026-01-01" << QList<QDate>{QDate(2026, 3, 1)} << QStringList{} << 0 << 20 << 22 << qint64(209528);
}

void TestLeaveCarry::termination()
{
    QFETCH(QString, hired);
    QFETCH(QList<QDate>, posted);
    QFETCH(QStringList, taken);
    QFETCH(int, carried2026);
    QFETCH(int, carried2027);
    QFETCH(int, days);
    QFETCH(qint64, pay);
    People b;
    earlierRates(b);
    const qint64 id = b.hire(hired, 200000);
    for (const QDate &month : posted)
        b.postMonth(month.year(), month.month());
    take(b, id, taken);
    QCOMPARE(b.balance(2026, QDate(2026, 12, 31), id).carried_days, carried2026);
    const LeaveBalance january = b.balance(2027, QDate(2027, 1, 15), id);
    QCOMPARE(january.carried_days, carried2027);
    QCOMPARE(january.entitled_days, 20);
    QCOMPARE(january.used_days, 0);
    const TerminationPay t = b.hr().termination(id, QDate(2027, 1, 15), Decimal{0}, Decimal{0});
    QCOMPARE(t.unused_leave_days, days);
    QCOMPARE(t.unused_leave_pay.cents, pay);
}

// 15 days carried from 2026 and 20 due in 2027 leave 35: 30 working days from 4 January to 12 February 2027 pass,
// then 6 days from 15 March are refused with 5 left; those 5 pass.
void TestLeaveCarry::absenceTakesCarriedDays()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000);
    b.postMonth(2026, 1);
    take(b, id, {QStringLiteral("2026-03-09/2026-03-13")});
    const HrService hr = b.hr();
    const OpResult long_ = hr.addAbsence(b.absence(id, absencekind::PaidLeave, QDate(2027, 1, 4), QDate(2027, 2, 12)));
    QCOMPARE(long_.error, QString());
    QCOMPARE(hr.addAbsence(b.absence(id, absencekind::PaidLeave, QDate(2027, 3, 15), QDate(2027, 3, 22))).error,
             QStringLiteral("Остават 5 дни платен отпуск за 2027 г."));
    QVERIFY(hr.addAbsence(b.absence(id, absencekind::PaidLeave, QDate(2027, 3, 15), QDate(2027, 3, 19))).ok());
    const LeaveBalance l = b.balance(2027, QDate(2027, 12, 31), id);
    QCOMPARE(l.carried_days, 15);
    QCOMPARE(l.used_days, 35);
    QCOMPARE(l.carried_days + l.entitled_days - l.used_days, 0);
}

// The provision of a year holds the days carried into it, and what earlier years accrued for them counts as
// accrued: at 31.12.2026 15 days at December's 100,00 are 1 500,00, contributions 19,42 % 291,30. Three of them
// taken on 4–6 January 2027 leave 15 + 2 − 3 = 14 at January's 2 000,00 ÷ 20 = 100,00: 1 400,00 and 271,88, so
// January books back 100,00 and 19,42, and the provision account holds 1 671,88.
void TestLeaveCarry::provisionCarriesOver()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000);
    b.postMonth(2026, 1);
    take(b, id, {QStringLiteral("2026-03-09/2026-03-13")});
    const OpResult december = b.hr().accrueLeaveProvision(2026, QDate(2026, 12, 31), "609", "605", "499", true);
    QCOMPARE(december.error, QString());
    QCOMPARE(linesOf(b, december.id), (QStringList{QStringLiteral("609 499 150000"), QStringLiteral("605 499 29130")}));
    take(b, id, {QStringLiteral("2027-01-04/2027-01-06")});
    const OpResult january = b.hr().accrueLeaveProvision(2027, QDate(2027, 1, 31), "609", "605", "499", true);
    QCOMPARE(january.error, QString());
    QCOMPARE(linesOf(b, january.id), (QStringList{QStringLiteral("499 609 10000"), QStringLiteral("499 605 1942")}));
    QCOMPARE(provisionHeld(b), qint64(167188));
    QCOMPARE(b.hr().accrueLeaveProvision(2027, QDate(2027, 1, 31), "609", "605", "499", true).error,
             QStringLiteral("Провизията за неизползвани отпуски към 31.01.2027 вече е начислена."));
}

// Hired 2020, 20 days a year, 2 000,00 a month, no leave taken. The provision of 31.12.2025 holds 2025's 20 days at
// December's 2 000,00 ÷ 20 working days (24–26 December off) = 100,00: 2 000,00 and 19,42 % 388,40. The year it
// first counted is carried: at 31.12.2026 2025's 20 and 2026's 20 days at 100,00 (24, 25 and 28 December off) are
// 4 000,00 and 776,80, so the run books 2 000,00 and 388,40 more, whether the first payroll is March 2025's or the
// provision came before any payroll.
void TestLeaveCarry::provisionFromFirstCountedYear_data()
{
    QTest::addColumn<QDate>("firstPayroll");
    QTest::newRow("first payroll in March") << QDate(2025, 3, 1);
    QTest::newRow("provision before the first payroll") << QDate(2026, 1, 1);
}

void TestLeaveCarry::provisionFromFirstCountedYear()
{
    QFETCH(QDate, firstPayroll);
    People b;
    earlierRates(b);
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 200000);
    if (firstPayroll.year() == 2025)
        b.postMonth(firstPayroll.year(), firstPayroll.month());
    const OpResult y2025 = b.hr().accrueLeaveProvision(2025, QDate(2025, 12, 31), "609", "605", "499", true);
    QCOMPARE(y2025.error, QString());
    QCOMPARE(linesOf(b, y2025.id), (QStringList{QStringLiteral("609 499 200000"), QStringLiteral("605 499 38840")}));
    if (firstPayroll.year() == 2026)
        b.postMonth(firstPayroll.year(), firstPayroll.month());
    QCOMPARE(b.balance(2026, QDate(2026, 12, 31), id).carried_days, 20);
    const OpResult y2026 = b.hr().accrueLeaveProvision(2026, QDate(2026, 12, 31), "609", "605", "499", true);
    QCOMPARE(y2026.error, QString());
    QCOMPARE(linesOf(b, y2026.id), (QStringList{QStringLiteral("609 499 200000"), QStringLiteral("605 499 38840")}));
    QCOMPARE(provisionHeld(b), qint64(477680));
}

// As in provisionCarriesOver, 2026's provision is 1 500,00 and 291,30 and 31.01.2027's is due at 1 400,00 and
// 271,88, but a memorial order made by hand on 01.01.2027 takes lines off the provision account first. What it takes
// back against the run's expense accounts no longer stands: taken back whole, January books 1 400,00 and 271,88; its
// pay line alone, 1 400,00 and back 19,42. The account holds 1 671,88 each time. A hand order stornoed, a line with a
// partner, or one against an account the run does not book against is no take-back of the leave, and January books
// back 100,00 and 19,42 as without it: 1 791,30 taken off against 4291 leave the account at −119,42, a fee of
// 3 000,00 accrued on it from 604 at 4 671,88. A hand line crediting the account accrues another cost, even from the
// run's own 609: a bonus of 2 000,00 stays, 3 671,88. Leave pay met from it on 421 is a use, naming the employee
// 421 is kept by or not: 300,00 of it leave 1 200,00 accrued for the pay, so January books 200,00 more;
// contributions met on 461, 58,26 of them, leave 233,04, so January books 38,84 more. The account holds 1 671,88
// each time.
void TestLeaveCarry::provisionTakenBackByHand_data()
{
    QTest::addColumn<QStringList>("byHand"); // "debit credit cents", "partner" or "employee" last naming one
    QTest::addColumn<bool>("stornoed");
    QTest::addColumn<QStringList>("january");
    QTest::addColumn<qint64>("held");
    QTest::newRow("taken back whole") << QStringList{"499 609 150000", "499 605 29130"} << false
                                      << QStringList{"609 499 140000", "605 499 27188"} << qint64(167188);
    QTest::newRow("the pay alone taken back") << QStringList{"499 609 150000"} << false
                                              << QStringList{"609 499 140000", "499 605 1942"} << qint64(167188);
    QTest::newRow("against another account") << QStringList{"499 4291 179130"} << false
                                             << QStringList{"499 609 10000", "499 605 1942"} << qint64(-11942);
    QTest::newRow("a fee accrued on the account") << QStringList{"604 499 300000"} << false
                                                  << QStringList{"499 609 10000", "499 605 1942"} << qint64(467188);
    QTest::newRow("a bonus accrued from the run's pay account")
        << QStringList{"609 499 200000"} << false << QStringList{"499 609 10000", "499 605 1942"} << qint64(367188);
    QTest::newRow("leave pay met from it") << QStringList{"499 421 30000"} << false
                                           << QStringList{"609 499 20000", "499 605 1942"} << qint64(167188);
    QTest::newRow("leave pay met from it, naming the employee")
        << QStringList{"499 421 30000 employee"} << false << QStringList{"609 499 20000", "499 605 1942"}
        << qint64(167188);
    QTest::newRow("contributions met from it, naming the employee")
        << QStringList{"499 461 5826 employee"} << false << QStringList{"499 609 10000", "605 499 3884"}
        << qint64(167188);
    QTest::newRow("contributions met from it") << QStringList{"499 461 5826"} << false
                                               << QStringList{"499 609 10000", "605 499 3884"} << qint64(167188);
    QTest::newRow("the hand order stornoed") << QStringList{"499 609 150000", "499 605 29130"} << true
                                             << QStringList{"499 609 10000", "499 605 1942"} << qint64(167188);
    QTest::newRow("a partner's line") << QStringList{"499 609 150000 partner"} << false
                                      << QStringList{"499 609 10000", "499 605 1942"} << qint64(17188);
}

void TestLeaveCarry::provisionTakenBackByHand()
{
    QFETCH(QStringList, byHand);
    QFETCH(bool, stornoed);
    QFETCH(QStringList, january);
    QFETCH(qint64, held);
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000);
    b.postMonth(2026, 1);
    take(b, id, {QStringLiteral("2026-03-09/2026-03-13")});
    QVERIFY(b.hr().accrueLeaveProvision(2026, QDate(2026, 12, 31), "609", "605", "499", true).ok());
    const qint64 partner = b.partner(QStringLiteral("Алфа"));
    QList<EntryLine> lines;
    for (const QString &text : byHand) {
        const QStringList parts = text.split(QLatin1Char(' '));
        EntryLine line;
        line.debit = parts[0];
        line.credit = parts[1];
        line.amount = Money{parts[2].toLongLong()};
        line.note = QStringLiteral("Обратно проводяване");
        line.partnerId = parts.value(3) == QLatin1String("partner") ? partner : 0;
        line.employeeId = parts.value(3) == QLatin1String("employee") ? id : 0;
        lines << line;
    }
    DocumentInput input;
    input.typeCode = doctype::Memorial;
    input.date = QDate(2027, 1, 1);
    input.partnerLabel = QStringLiteral("Вътрешен документ");
    input.basis = QStringLiteral("Обратно проводяване на провизията за 2026 г.");
    DocumentService documents(b.d(), Clerk, PostingAccounts{});
    const OpResult hand = documents.saveLines(input, lines, true);
    QCOMPARE(hand.error, QString());
    if (stornoed)
        QCOMPARE(documents.storno(hand.id, QDate(2027, 1, 2)).error, QString());
    take(b, id, {QStringLiteral("2027-01-04/2027-01-06")});
    const OpResult run = b.hr().accrueLeaveProvision(2027, QDate(2027, 1, 31), "609", "605", "499", true);
    QCOMPARE(run.error, QString());
    QCOMPARE(linesOf(b, run.id), january);
    QCOMPARE(provisionHeld(b), held);
    QCOMPARE(b.hr().accrueLeaveProvision(2027, QDate(2027, 1, 31), "609", "605", "499", true).error,
             QStringLiteral("Провизията за неизползвани отпуски към 31.01.2027 вече е начислена."));
}

// Hired 01.01.2024, 20 days a year, none taken. 2024's days lapse at the end of 2026, so 2027 carries 2025's and
// 2026's 40, unless maternity leave falls between 2024 and 2026: then they lapse two years after the end of the year
// she came back, and 2027 carries 60. Maternity ended in 2024 leaves the lapse where it was; one begun in 2027
// comes after 2024's days have lapsed.
void TestLeaveCarry::maternityDefersLapse_data()
{
    QTest::addColumn<QString>("maternity");
    QTest::addColumn<int>("carried2027");
    QTest::newRow("back in 2026") << "2025-03-03/2026-02-27" << 60;
    QTest::newRow("still on it") << "2026-05-04/2027-11-30" << 60;
    QTest::newRow("back in 2024") << "2024-02-05/2024-06-28" << 40;
    QTest::newRow("begun in 2027") << "2027-02-01/2028-01-31" << 40;
}

void TestLeaveCarry::maternityDefersLapse()
{
    QFETCH(QString, maternity);
    QFETCH(int, carried2027);
    People b;
    earlierRates(b);
    const qint64 id = b.hire(QStringLiteral("2024-01-01"), 200000);
    b.postMonth(2024, 1);
    b.PayrollBooks::absence(id, absencekind::Maternity, maternity.section(QLatin1Char('/'), 0, 0),
                            maternity.section(QLatin1Char('/'), 1, 1));
    QCOMPARE(b.balance(2027, QDate(2027, 12, 31), id).carried_days, carried2027);
}

// 20 days a year until the file raises them to 26 from 2026. Hired 01.01.2024 and 20 days taken in 2024 and in
// 2025: nothing is carried into 2026, which is due 26 (12 carried if the earlier years had 26). Hired 01.01.2025
// and 15 taken in 2025: 2025's 5 are carried, not 11.
void TestLeaveCarry::eachYearsOwnDays_data()
{
    QTest::addColumn<QString>("hired");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("carried2026");
    QTest::newRow("all taken") << "2024-01-01" << QStringList{"2024-02-05/2024-03-01", "2025-02-03/2025-02-28"} << 0;
    QTest::newRow("5 of 2025 left") << "2025-01-01" << QStringList{"2025-02-03/2025-02-21"} << 5;
}

void TestLeaveCarry::eachYearsOwnDays()
{
    QFETCH(QString, hired);
    QFETCH(QStringList, taken);
    QFETCH(int, carried2026);
    People b;
    earlierRates(b);
    const qint64 id = b.hire(hired, 200000);
    b.postMonth(QDate::fromString(hired, Qt::ISODate).year(), 1);
    take(b, id, taken);
    EmployeeFile file = b.employee(id);
    file.leave_days = 26;
    QCOMPARE(b.hr().setFile(id, file, 2026).error, QString());
    const LeaveBalance y2026 = b.balance(2026, QDate(2026, 12, 31), id);
    QCOMPARE(y2026.carried_days, carried2026);
    QCOMPARE(y2026.entitled_days, 26);
    QCOMPARE(b.balance(2025, QDate(2025, 12, 31), id).entitled_days, 20);
    QCOMPARE(b.hr().leaveDaysIn(id, 2025), 20);
    QCOMPARE(b.hr().leaveDaysIn(id, 2027), 26);
    // Saved again as the form shows it in 2025, the file keeps 2026's days; 22 from 2025 on replaces them.
    file.leave_days = 20;
    QCOMPARE(b.hr().setFile(id, file, 2025).error, QString());
    QCOMPARE(b.hr().leaveDaysIn(id, 2026), 26);
    QCOMPARE(b.employee(id).leave_days, 26);
    file.leave_days = 22;
    QCOMPARE(b.hr().setFile(id, file, 2025).error, QString());
    QCOMPARE(b.balance(2025, QDate(2025, 12, 31), id).entitled_days, 22);
    QCOMPARE(b.hr().leaveDaysIn(id, 2026), 22);
    QCOMPARE(b.employee(id).leave_days, 22);
}

// Hired 01.01.2024, 20 days a year, 15 taken in 2024 and none since: 2024's 5 and 2025's 20 are carried into 2026.
// 2024's 5 stand through 31.12.2026 and lapse at its end. On 30.12.2026 the provision holds 5 + 20 + 20 = 45 days
// at December's 2 000,00 ÷ 20 working days (24, 25 and 28 December off) = 100,00: 4 500,00 and 19,42 % 873,90; on
// 31.12.2026 it holds the 40 that stand into 2027: 4 000,00 and 776,80.
void TestLeaveCarry::yearEndHoldsNoLapsingDays_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("the day before") << QDate(2026, 12, 30) << QStringList{"609 499 450000", "605 499 87390"};
    QTest::newRow("the year's last day") << QDate(2026, 12, 31) << QStringList{"609 499 400000", "605 499 77680"};
}

void TestLeaveCarry::yearEndHoldsNoLapsingDays()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, lines);
    People b;
    earlierRates(b);
    const qint64 id = b.hire(QStringLiteral("2024-01-01"), 200000);
    b.postMonth(2024, 1);
    take(b, id, {QStringLiteral("2024-02-05/2024-02-23")});
    QCOMPARE(b.balance(2026, date, id).carried_days, 25);
    const OpResult run = b.hr().accrueLeaveProvision(2026, date, "609", "605", "499", true);
    QCOMPARE(run.error, QString());
    QCOMPARE(linesOf(b, run.id), lines);
}

// The file's own field keeps the latest year's days, so a change of earlier years alone leaves it as it was: the
// record names the days and the year they hold from whenever the years change, and only then.
void TestLeaveCarry::changedYearsInTheRecord()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2024-01-01"), 200000);
    EmployeeFile file = b.employee(id);
    file.leave_days = 26;
    QCOMPARE(b.hr().setFile(id, file, 2026).error, QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Досие на служител: трудов договор; платен отпуск 26 дни годишно от 2026 г."));
    QCOMPARE(b.hr().leaveDaysIn(id, 2025), 20);
    // From 2024 on, with the working date in 2024: 2024 and 2025 change, the file's 26 stays.
    QCOMPARE(b.hr().setFile(id, file, 2024).error, QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Досие на служител: трудов договор; платен отпуск 26 дни годишно от 2024 г."));
    QCOMPARE(b.hr().leaveDaysIn(id, 2024), 26);
    QCOMPARE(b.hr().leaveDaysIn(id, 2025), 26);
    QCOMPARE(b.employee(id).leave_days, 26);
    // Saved again with the days the year already has: no years change.
    QCOMPARE(b.hr().setFile(id, file, 2025).error, QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Досие на служител: трудов договор"));
}

QTEST_GUILESS_MAIN(TestLeaveCarry)
#include "tst_leavecarry.moc"
