/*
 * Exercises the declaration service on a small firm's books: marking the day a payroll was paid,
 * ordering the budget payments that follow from it, and listing and editing sick notes. Each test
 * function builds its own Firm, inserts payroll lines or absences straight into the database,
 * calls the service and compares its error text, its result and the stored rows with figures
 * worked out by hand. The tests of reversed payrolls also go through the document service, whose
 * storno takes waiting budget orders with it. Refusals are checked from both sides: the message
 * has to match, and the orders, dates, files or audit records have to be as they were before the
 * call.
 */
#include "bookfixture.h"

#include "core/documentrepository.h"
#include "services/declarations.h"
#include "services/documents.h"

using namespace tuvel;
using tuvel::test::Books;

namespace {

// The services get the user's full name as login; payrollClerk() likewise returns a full name and
// not the short login.
const QString Clerk = QStringLiteral("Иван Петров");

// A company with one T3 employee on 1,000.00 and one civil contractor on 500.00. Worked out by hand:
// T3: employee 13.78 % = 137.80, employer 19.42 % = 194.20, tax 86.22; UPF 5 % = 50.00, health 8 % = 80.00,
// DOO 137.80 + 194.20 - 50.00 - 80.00 = 202.00.
// Civil: employee 59.90, employer 79.10; UPF 25.00, health 40.00, DOO 59.90 + 79.10 - 25.00 - 40.00 = 74.00.
struct Firm : Books {
    // Row ids from hire(), filled by the constructor; payroll lines and absences refer to the two
    // people through them.
    qint64 employee = 0;
    qint64 civil = 0;

    // Accounts 604 and 421 are the two sides of the payroll documents made with oneLineDocument().
    // The company row is replaced rather than added, so id 1 holds these values whatever was
    // there; without an EIK orderPayments() refuses.
    Firm()
    {
        account(QStringLiteral("604"), QStringLiteral("expense"));
        account(QStringLiteral("421"), QStringLiteral("passive"));
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, '„Алфа“, ООД', '123456789')"));
        employee = hire(QStringLiteral("Петър Иванов Стоянов"), QStringLiteral("7001011234"), {});
        civil = hire(QStringLiteral("Гражданин Петров"), QStringLiteral("8001011234"),
                     QStringLiteral("contract_kind = 'civil', insurance_profile = 'CIV'"));
    }

    // Builds a new service for every call, so a value read back after a write cannot come from a
    // field of the object that wrote it.
    DeclarationService service(const QString &login = Clerk) const { return DeclarationService(d(), login); }

    // Both people get the same salary and IBAN; what a payroll pays them is set separately by
    // line(). The name and EGN are bound as values, whereas columns is SQL text for a SET clause,
    // which the constructor gives as a literal.
    qint64 hire(const QString &name, const QString &egn, const QString &columns)
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, iban) "
                                                  "VALUES (?, ?, '2020-01-01', 100000, 'BG80BNBG96611020345678')"),
                                   {name, egn})
                              .lastInsertId()
                              .toLongLong();
        // With no columns the statement would read SET followed directly by WHERE, which is not
        // valid SQL.
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    // The payroll of March 2026 with the lines asked for.
    void march(bool posted, bool labour = true, bool contractor = false)
    {
        // The document carries the posted or draft state and the month; the amounts that
        // declarations and orders are compared with are in the payroll lines added below.
        const qint64 doc = oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), QStringLiteral("2026-03-31"),
                                           QStringLiteral("604"), QStringLiteral("421"), posted);
        if (labour)
            line(doc, employee, QStringLiteral("T3"), 100000, 13780, 8622, 19420);
        // The tax of 44.01 is 10 % of 500.00 - 59.90. It is stored on the line, yet
        // orderPaymentsAmounts() expects no tax order for it.
        if (contractor)
            line(doc, civil, QStringLiteral("CIV"), 50000, 5990, 4401, 7910);
        // A line of zeros keeps the payroll from being without lines, so the case "nothing to pay"
        // rests on the amounts being zero.
        if (!labour && !contractor)
            line(doc, employee, QStringLiteral("T3"), 0, 0, 0, 0);
    }

    // All amounts are cents. The insurable income is taken equal to the gross, and the net is
    // derived: 100000 - 13780 - 8622 = 77598 for the T3 employee. The 22 days are the same for
    // every month, so no test here may rely on them matching the calendar.
    void line(qint64 doc, qint64 emp, const QString &profile, qint64 gross, qint64 employeePart, qint64 tax,
              qint64 employerPart)
    {
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, working_days, worked_days, "
                                "leave_days, profile) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 22, 22, 0, ?)"),
                 {doc, emp, gross, gross, employeePart, tax, gross - employeePart - tax, employerPart, profile});
    }

    // Dates are ISO text, both ends included. The returned id lets a test find the absence again
    // in benefits() or pass it to setSickNote().
    qint64 absence(qint64 emp, const QString &kind, const QString &from, const QString &to)
    {
        return db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES (?, ?, ?, ?)"),
                        {emp, kind, from, to})
            .lastInsertId()
            .toLongLong();
    }

    // "code amount basis" of every budget order, by id.
    QStringList orders() const
    {
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT account_code, amount_cents, basis FROM budget_payments ORDER BY id"));
        // The basis goes last because it contains spaces itself: callers that want just the code
        // and amount cut at the second space with section(' ', 0, 1), which turns "doo 20200
        // Вноски за ДОО ..." into "doo 20200".
        while (q.next())
            list << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return list;
    }

    // A user whose role may post payrolls but not enter bank payments.
    QString payrollClerk()
    {
        db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('trz', 'ТРЗ', '', 0)"));
        db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('trz', 'hr.view'), "
                                "('trz', 'hr.enter'), ('trz', 'hr.post')"));
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('trz', 'Трета Заплатова', "
                                "'trz', 1)"));
        // This is the full name, the form in which Clerk is given too, and it goes into the
        // services as the login.
        return QStringLiteral("Трета Заплатова");
    }
};

} // namespace

// Qt Test runs the private slots; a slot ending in _data is not a test itself but fills the table
// for its namesake, which then runs once per row. As every run sets up its own Firm, the tests do
// not depend on their order.
class TestDeclarationPayments : public QObject {
    Q_OBJECT
private slots:
    void setPaidOn_data();
    void setPaidOn();
    void paidOnReplacedAndAudited();
    void paidOnMovesTheTax_data();
    void paidOnMovesTheTax();
    void orderPayments();
    void orderPaymentsAmounts_data();
    void orderPaymentsAmounts();
    void orderPaymentsUndoneOnRefusal_data();
    void orderPaymentsUndoneOnRefusal();
    void orderedPayrollReversed_data();
    void orderedPayrollReversed();
    void payrollStornoWithoutBankRight_data();
    void payrollStornoWithoutBankRight();
    void benefits();
    void setSickNote_data();
    void setSickNote();
};

// The limit is the month of the payroll and not its document date: 1 March passes although the
// payroll is dated 31 March, while 28 February is refused. An invalid date gets the same refusal
// as an early one.
void TestDeclarationPayments::setPaidOn_data()
{
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    const QString before = QStringLiteral("Денят на изплащане не може да е преди месеца на ведомостта.");
    QTest::newRow("last day of the month") << true << QDate(2026, 3, 31) << QString();
    QTest::newRow("first day of the month") << true << QDate(2026, 3, 1) << QString();
    QTest::newRow("next month") << true << QDate(2026, 4, 10) << QString();
    QTest::newRow("month before") << true << QDate(2026, 2, 28) << before;
    QTest::newRow("no date") << true << QDate() << before;
    QTest::newRow("draft payroll") << false << QDate(2026, 3, 31)
                                   << QStringLiteral("Първо осчетоводете ведомостта за 03.2026.");
}

void TestDeclarationPayments::setPaidOn()
{
    QFETCH(bool, posted);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    Firm f;
    f.march(posted);
    QCOMPARE(f.service().setPaidOn(2026, 3, date).error, error);
    // A month without a marked day gives an invalid QDate, so a refused call has to leave exactly
    // that behind.
    QCOMPARE(f.service().paidOn(2026, 3), error.isEmpty() ? date : QDate());
    // The mark belongs to one month; marking March must not show up in April, even in the row
    // where the pay day itself is in April.
    QCOMPARE(f.service().paidOn(2026, 4), QDate());
}

void TestDeclarationPayments::paidOnReplacedAndAudited()
{
    Firm f;
    f.march(true);
    // The second call moves the day backwards, from 5 April to 31 March. The day is replaced and
    // not added, hence the single row in payroll_payments below, and the newest audit record names
    // the later choice.
    QCOMPARE(f.service().setPaidOn(2026, 3, QDate(2026, 4, 5)).error, QString());
    QCOMPARE(f.service().setPaidOn(2026, 3, QDate(2026, 3, 31)).error, QString());
    QCOMPARE(f.service().paidOn(2026, 3), QDate(2026, 3, 31));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM payroll_payments")), 1);
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Заплатите за 03.2026 са изплатени на 31.03.2026"));

    // A user without the right is refused, and the day marked by the clerk has to survive the
    // attempt.
    const QString auditor = f.auditor();
    QVERIFY(f.service(auditor).setPaidOn(2026, 3, QDate(2026, 4, 1)).error.contains(QStringLiteral("Нямате право")));
    QCOMPARE(f.service().paidOn(2026, 3), QDate(2026, 3, 31));
}

namespace {

// The tax of the month's declaration 6 of payroll tax, in cents.
qint64 declaredTax(const Firm &f, int year, int month)
{
    // Adds up the groups of the declaration; a month without groups gives 0, which is how the
    // table below expresses that no tax is declared there.
    qint64 tax = 0;
    for (const Form6Group &g : f.service().form6Tax(year, month))
        tax += g.amounts[6].cents;
    return tax;
}

qint64 income2026(const Firm &f)
{
    const QList<AnnualTaxRow> rows = f.service().annualTax(2026);
    // -1 tells a missing row from a real income of 0. Taking the first row suffices because
    // paidOnMovesTheTax() gives payroll lines to the T3 employee alone.
    return rows.isEmpty() ? -1 : rows.first().income_cents.cents;
}

} // namespace

// Each row moves the pay day of December 2026 and states where its tax of 172.44 and its income of
// 2,000.00 end up. For refused rows the last three columns hold the state under the old day. An
// unmarked December counts in the income of 2026 (3,000.00 with March) but is in neither month's
// declaration, so such rows expect 0, 0 and 300000.
void TestDeclarationPayments::paidOnMovesTheTax_data()
{
    QTest::addColumn<QDate>("first");            // the payment day of December 2026 before; none: not marked
    QTest::addColumn<QDate>("day");              // the one marked
    QTest::addColumn<QString>("equalisation");   // of 2026: "posted", "draft", "reversed", "no differences" or none
    QTest::addColumn<QDate>("closed");           // a closed month
    QTest::addColumn<QStringList>("logged");     // files made before: "yyyy-M" a month's tax, "yyyy" a year's report
    QTest::addColumn<QString>("error");          // %1: the equalisation's order
    QTest::addColumn<QString>("note");
    QTest::addColumn<qint64>("december");        // tax of declaration 6 for 12.2026 after
    QTest::addColumn<qint64>("january");         // for 01.2027
    QTest::addColumn<qint64>("income");          // 2026's income of the employee after

    const QDate jan8(2027, 1, 8);
    const QDate dec30(2026, 12, 30);
    const QString then = QStringLiteral(" Сторнирайте първо изравняването, после сменете деня на изплащане.");
    // The %1 stays in the text as the place of the memorial order's reference, which is known only
    // after the test has made the equalisation.
    const QString into = QStringLiteral("Денят на изплащане 30.12.2026 мести заплатите за 12.2026 в доходите за 2026 г., "
                                        "чийто годишен данък е изравнен с %1 от 20.01.2027.")
        + then;
    const QString outOf = QStringLiteral("Денят на изплащане 08.01.2027 мести заплатите за 12.2026 от доходите за "
                                         "2026 г., чийто годишен данък е изравнен с %1 от 20.01.2027.")
        + then;
    const QString unlock = QStringLiteral("е приключен. Отключете го от Файл › Периоди.");
    const QStringList none;

    // March alone counts in 2026 (1,000.00) while December is paid in 2027; with it 1,000.00 + 2,000.00.
    QTest::newRow("back into an equalised year") << jan8 << dec30 << "posted" << QDate() << QStringList{"2027-1"}
                                                 << into << "" << 0LL << 17244LL << 100000LL;
    // The opposite direction is refused as well: taking December out would leave the posted
    // equalisation calculated on 3,000.00 while the year has 1,000.00.
    QTest::newRow("out of an equalised year") << dec30 << jan8 << "posted" << QDate() << none << outOf << ""
                                              << 17244LL << 0LL << 300000LL;
    // Marking for the first time counts as a move too, since an unmarked December belongs to the
    // income of 2026 until a day in 2027 is set.
    QTest::newRow("first day, out of an equalised year") << QDate() << jan8 << "posted" << QDate() << none << outOf
                                                         << "" << 0LL << 0LL << 300000LL;
    // A draft equalisation blocks the change like a posted one, but the way out differs: it is to
    // be deleted, not reversed. Its text has no %1, as the draft is named without a number.
    QTest::newRow("equalisation a draft")
        << jan8 << dec30 << "draft" << QDate() << none
        << "Денят на изплащане 30.12.2026 мести заплатите за 12.2026 в доходите за 2026 г., чийто годишен данък е "
           "изравнен с МО (чернова). Изтрийте първо черновата на изравняването, после сменете деня на изплащане."
        << "" << 0LL << 17244LL << 100000LL;
    // Once the memorial order is reversed the year no longer counts as equalised, and the same
    // move as in the first row goes through.
    QTest::newRow("equalisation reversed") << jan8 << dec30 << "reversed" << QDate() << none << "" << "" << 17244LL
                                           << 0LL << 300000LL;
    // From 8 to 20 January the tax stays in 01.2027 and the income in 2027. Neither the
    // equalisation of 2026 nor the declaration already made is affected, so there is no refusal
    // and no note.
    QTest::newRow("same month, equalised year untouched") << jan8 << QDate(2027, 1, 20) << "posted" << QDate()
                                                          << QStringList{"2027-1"} << "" << "" << 0LL << 17244LL
                                                          << 100000LL;
    // The closed month is the one that would lose the tax. The next row closes the one that would
    // receive it; both have to be open for a move between months.
    QTest::newRow("declared month closed")
        << jan8 << dec30 << "" << QDate(2027, 1, 1) << none
        << "Данъкът от заплатите за 12.2026 е в декларация обр. 6 за 01.2027: Период 01.2027 " + unlock << "" << 0LL
        << 17244LL << 100000LL;
    QTest::newRow("new month closed")
        << QDate() << dec30 << "" << QDate(2026, 12, 1) << none
        << "С изплащане на 30.12.2026 данъкът от заплатите за 12.2026 влиза в декларация обр. 6 за 12.2026: Период "
           "12.2026 " + unlock
        << "" << 0LL << 0LL << 300000LL;
    // The two notes differ by what is left in the month: 01.2027 ends up without tax, so the
    // submitted declaration has to be corrected in the portal, whereas 12.2026 now has 172.44 and
    // its file is simply made again.
    QTest::newRow("tax files made before")
        << jan8 << dec30 << "" << QDate() << QStringList{"2026-12", "2027-1"} << ""
        << "Декларация обр. 6 за данъка за 01.2027 е създадена преди промяната, а през месеца вече няма удържан данък: "
           "коригирайте подадената декларация в портала на НАП. Декларация обр. 6 за данъка за 12.2026 е създадена "
           "преди промяната: създайте я отново."
        << 17244LL << 0LL << 300000LL;
    // A closed month does not hinder a change that leaves its tax as it was: both days are in
    // 01.2027.
    QTest::newRow("day corrected inside a closed month")
        << jan8 << QDate(2027, 1, 20) << "" << QDate(2027, 1, 1) << QStringList{"2027-1"} << "" << "" << 0LL
        << 17244LL << 100000LL;
    // The year's report counts the pay in the year it was paid: 2026 keeps March, 2027 is left with nothing.
    QTest::newRow("income report of the year left")
        << dec30 << jan8 << "" << QDate() << QStringList{"2026", "2027-1"} << ""
        << "Декларация обр. 6 за данъка за 01.2027 е създадена преди промяната: създайте я отново. Справката по "
           "чл. 73 за 2026 г. е създадена преди промяната: създайте я отново."
        << 0LL << 17244LL
        << 100000LL;
    // The year left is named first. 2027 has no income once December moves out, so its report
    // needs correcting; 2026 goes from 1,000.00 to 3,000.00 and its report is made again.
    QTest::newRow("income reports of both years")
        << jan8 << dec30 << "" << QDate() << QStringList{"2026", "2027"} << ""
        << "Справката по чл. 73 за 2027 г. е създадена преди промяната, а през годината вече няма изплатени доходи: "
           "коригирайте подадената справка в портала на НАП. Справката по чл. 73 за 2026 г. е създадена преди "
           "промяната: създайте я отново."
        << 17244LL << 0LL << 300000LL;
    // The tax moves from January to February 2027, so both months watched here show 0, yet the
    // yearly reports stay valid because the income remains in 2027.
    QTest::newRow("same year, income report untouched")
        << jan8 << QDate(2027, 2, 3) << "" << QDate() << QStringList{"2026", "2027"} << "" << "" << 0LL << 0LL
        << 100000LL;
    // Without a relief each month withheld the year's tax to the cent: the settlement stores no order, and the year
    // is settled again on the income it then has.
    QTest::newRow("out of a year equalised without differences")
        << dec30 << jan8 << "no differences" << QDate() << none << "" << "" << 0LL << 17244LL << 100000LL;
    QTest::newRow("into a year equalised without differences")
        << jan8 << dec30 << "no differences" << QDate() << none << "" << "" << 17244LL << 0LL << 300000LL;
}

// December 2026: 2,000.00, own contributions 13.78 % = 275.60, tax 10 % of 1,724.40 = 172.44. March 2026: 1,000.00,
// own 137.80, tax 86.22. With the children's relief of 100.00 the equalisation of 2026 gives back 10.00 whether
// December counts in it or not (86.22 − 76.22; 258.66 − 248.66), so it has its memorial order.
void TestDeclarationPayments::paidOnMovesTheTax()
{
    QFETCH(QDate, first);
    QFETCH(QDate, day);
    QFETCH(QString, equalisation);
    QFETCH(QDate, closed);
    QFETCH(QStringList, logged);
    QFETCH(QString, error);
    QFETCH(QString, note);
    QFETCH(qint64, december);
    QFETCH(qint64, january);
    QFETCH(qint64, income);

    Firm f;
    f.account(QStringLiteral("454"), QStringLiteral("passive"));
    f.march(true);
    const qint64 payroll = f.oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"),
                                             QStringLiteral("2026-12-31"), QStringLiteral("604"),
                                             QStringLiteral("421"), true);
    f.line(payroll, f.employee, QStringLiteral("T3"), 200000, 27560, 17244, 38840);
    // The old day is marked before the equalisation is settled and the files are logged, so that
    // both belong to the state the later call is going to change.
    if (first.isValid())
        QCOMPARE(f.service().setPaidOn(2026, 12, first).error, QString());
    QString reference;
    // A settlement without differences succeeds with id 0, as there is no memorial order to point
    // to; with the relief the id has to be positive.
    if (equalisation == QLatin1String("no differences")) {
        const OpResult settled = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
        QVERIFY2(settled.ok(), qPrintable(settled.error));
        QCOMPARE(settled.id, 0);
    } else if (!equalisation.isEmpty()) {
        TaxRelief relief;
        relief.year = 2026;
        relief.employee_id = f.employee;
        relief.kind = QStringLiteral("children");
        relief.amount_cents = Money{10000};
        QVERIFY(f.service().addRelief(relief).ok());
        // Only "draft" leaves the order unposted. The "reversed" case is posted here first and
        // then taken back by the storno below.
        const OpResult settled = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), equalisation != QLatin1String("draft"));
        QVERIFY2(settled.ok(), qPrintable(settled.error));
        QVERIFY(settled.id > 0);
        reference = DocumentRepository(f.d()).reference(settled.id);
        if (equalisation == QLatin1String("reversed"))
            QVERIFY(DocumentService(f.d(), Clerk, PostingAccounts{}).storno(settled.id, QDate(2027, 1, 21)).ok());
    }
    // An entry with a dash is a monthly tax file and one without is a yearly report: "2027-1"
    // gives D6TAX, 2027, 1, while "2026" gives SPR73, 2026 and month 0, because the missing
    // section converts to 0.
    for (const QString &m : logged) {
        const bool month = m.contains('-');
        QVERIFY(f.service()
                    .logFile(month ? QStringLiteral("D6TAX") : QStringLiteral("SPR73"), m.section('-', 0, 0).toInt(),
                             m.section('-', 1).toInt(),
                             month ? QStringLiteral("NRA62007.TXT") : QStringLiteral("SPR73_6.xml"), 1)
                    .ok());
    }
    // The month is closed last. Marking the old day in a month already closed would be refused,
    // just as the row "new month closed" is.
    if (closed.isValid())
        f.closeMonth(closed.year(), closed.month());

    // Joins both monthly declarations and the report for 2026 into one byte string, so that a
    // single comparison after a refusal shows whether any of the three changed.
    const auto files = [&f] {
        return f.service().form6File(f.service().form6Tax(2026, 12), nullptr)
            + f.service().form6File(f.service().form6Tax(2027, 1), nullptr)
            + f.service().report73(2026, nullptr, nullptr);
    };
    const QByteArray before = files();
    // Without this check two empty results would compare equal and prove nothing.
    QVERIFY(!before.isEmpty());
    // Counted after the whole setup, which writes audit records of its own, so that a difference
    // later can come only from the call under test.
    const int audits = f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));

    const PaidOnChange r = f.service().setPaidOn(2026, 12, day);
    // QString::arg() prints a warning when the text has no place marker, so the reference is
    // filled in only where %1 occurs.
    QCOMPARE(r.error, error.contains(QLatin1String("%1")) ? error.arg(reference) : error);
    QCOMPARE(r.note, note);
    QCOMPARE(declaredTax(f, 2026, 12), december);
    QCOMPARE(declaredTax(f, 2027, 1), january);
    QCOMPARE(income2026(f), income);
    if (error.isEmpty()) {
        QCOMPARE(f.service().paidOn(2026, 12), day);
        if (equalisation == QLatin1String("no differences")) {
            // The settlement no longer matches the year's income: it shows as none until the year is settled again.
            // March alone: tax 10 % of 862.20 = 86.22; with December 258.66, 86.22 + 172.44: no difference either way.
            QVERIFY(!f.service().annualTax(2026).first().settled_on.isValid());
            const OpResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
            QVERIFY2(again.ok(), qPrintable(again.error));
            QCOMPARE(again.id, 0);
            const AnnualTaxRow settled = f.service().annualTax(2026).first();
            QCOMPARE(settled.settled_on, QDate(2027, 1, 25));
            QCOMPARE(settled.income_cents, Money{income});
            // count() serves to read a single integer here: the income in cents stored with the
            // new settlement, which has to follow the income after the move and not the one first
            // settled.
            QCOMPARE(f.count(QStringLiteral("SELECT income_cents FROM annual_tax WHERE year = 2026")), int(income));
        }
        // The checks after this point are for refused changes alone: the old day, the files and
        // the number of audit records must be untouched.
        return;
    }
    QCOMPARE(f.service().paidOn(2026, 12), first);
    QCOMPARE(files(), before);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), audits);
}

void TestDeclarationPayments::orderPayments()
{
    Firm f;
    f.march(true);
    QVERIFY(!f.service().paymentsOrdered(2026, 3));
    const OpResult made = f.service().orderPayments(2026, 3);
    QCOMPARE(made.error, QString());
    // For this call the id is the number of orders made, not the id of a row.
    QCOMPARE(made.id, 4);
    const QString suffix = QStringLiteral(" върху заплатите за м. 03.2026");
    QCOMPARE(f.orders(), (QStringList{QStringLiteral("doo 20200 Вноски за ДОО") + suffix,
                                      QStringLiteral("dzpo 5000 Вноски за ДЗПО") + suffix,
                                      QStringLiteral("health 8000 Здравни вноски") + suffix,
                                      QStringLiteral("tax 8622 Данък по чл. 42 ЗДДФЛ") + suffix}));
    // The orders count for their own payroll month; April stays open for ordering.
    QVERIFY(f.service().paymentsOrdered(2026, 3));
    QVERIFY(!f.service().paymentsOrdered(2026, 4));

    // Refused again, also once the orders went into a bank file.
    const QString twice = QStringLiteral("Плащанията към бюджета за 03.2026 вече са наредени: „Банка и каса › "
                                         "Плащания към бюджета“.");
    QCOMPARE(f.service().orderPayments(2026, 3).error, twice);
    // Sets the mark that the orders went into a bank file directly. Exported orders no longer
    // wait, but they still cover the month, so a second run must not pay it twice.
    f.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-04-02T09:00:00'"));
    QCOMPARE(f.service().orderPayments(2026, 3).error, twice);
    QCOMPARE(f.orders().size(), 4);
}

void TestDeclarationPayments::orderPaymentsAmounts_data()
{
    QTest::addColumn<bool>("posted");
    QTest::addColumn<bool>("labour");
    QTest::addColumn<bool>("contractor");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("orders");
    // For the contractor DOO is 5990 + 7910 - 2500 - 4000 = 7400.
    QTest::newRow("civil contracts only: no tax")
        << true << false << true << QString() << QStringList{"doo 7400", "dzpo 2500", "health 4000"};
    // One order per kind of payment sums both people: DOO 20200 + 7400 = 27600, DZPO 5000 + 2500,
    // health 8000 + 4000. The tax stays at the employee's 8622.
    QTest::newRow("both") << true << true << true << QString()
                          << QStringList{"doo 27600", "dzpo 7500", "health 12000", "tax 8622"};
    // A posted payroll whose sums are all zero is refused with a reason of its own instead of
    // succeeding with no orders.
    QTest::newRow("nothing to pay") << true << false << false
                                    << QStringLiteral("Няма вноски и данък за плащане за 03.2026.") << QStringList{};
    QTest::newRow("draft") << false << true << false << QStringLiteral("Първо осчетоводете ведомостта за 03.2026.")
                           << QStringList{};
}

void TestDeclarationPayments::orderPaymentsAmounts()
{
    QFETCH(bool, posted);
    QFETCH(bool, labour);
    QFETCH(bool, contractor);
    QFETCH(QString, error);
    QFETCH(QStringList, orders);
    Firm f;
    f.march(posted, labour, contractor);
    const OpResult r = f.service().orderPayments(2026, 3);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, error.isEmpty() ? orders.size() : 0);
    QStringList made;
    for (const QString &o : f.orders())
        made << o.section(QLatin1Char(' '), 0, 1);
    QCOMPARE(made, orders);
    // A refused run must not mark the month as ordered, otherwise it could not be ordered later.
    QCOMPARE(f.service().paymentsOrdered(2026, 3), !orders.isEmpty());
}

void TestDeclarationPayments::orderPaymentsUndoneOnRefusal_data()
{
    QTest::addColumn<bool>("noBankRight");
    QTest::addColumn<bool>("noEik");
    QTest::addColumn<bool>("storageFails");
    QTest::newRow("no right to enter bank payments") << true << false << false;
    QTest::newRow("company without EIK") << false << true << false;
    // The orders are written as doo, dzpo, health, tax. Failing at health means two are already
    // stored when the error comes, which is what makes the undoing visible.
    QTest::newRow("third order not stored") << false << false << true;
}

void TestDeclarationPayments::orderPaymentsUndoneOnRefusal()
{
    QFETCH(bool, noBankRight);
    QFETCH(bool, noEik);
    QFETCH(bool, storageFails);
    Firm f;
    f.march(true);
    QString login = Clerk;
    if (noBankRight)
        login = f.payrollClerk();
    if (noEik)
        f.db->exec(QStringLiteral("UPDATE company SET eik = NULL"));
    // Makes the database itself refuse the row, so the error arises in the middle of the run and
    // not in a check made beforehand.
    if (storageFails)
        test::failOn(f.d(), QStringLiteral("ABORT"), QStringLiteral("INSERT ON budget_payments"),
                     QStringLiteral("NEW.account_code = 'health'"));
    const OpResult r = f.service(login).orderPayments(2026, 3);
    QVERIFY(!r.error.isEmpty());
    if (noBankRight)
        QVERIFY(r.error.contains(QStringLiteral("Нямате право")));
    if (noEik)
        QVERIFY(r.error.startsWith(QStringLiteral("Фирмата няма ЕИК.")));
    if (storageFails)
        QCOMPARE(r.error, QStringLiteral("Диск пълен"));
    // All or nothing: neither the orders stored before the failure nor their audit records may
    // remain, and the month must still be free to order.
    QCOMPARE(f.orders(), QStringList());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'budget_payment'")), 0);
    QVERIFY(!f.service().paymentsOrdered(2026, 3));
}

void TestDeclarationPayments::orderedPayrollReversed_data()
{
    QTest::addColumn<bool>("exported"); // the first orders went into a bank file
    QTest::addColumn<QStringList>("orders");
    // 2,500.00: employee 13.78 % = 344.50, employer 19.42 % = 485.50, UPF 125.00, health 200.00,
    // DOO 830.00 - 325.00 = 505.00, tax 10 % of 2,155.50 = 215.55.
    QTest::newRow("orders waiting") << false << QStringList{"doo 50500", "dzpo 12500", "health 20000", "tax 21555"};
    // Less what 2,000.00 ordered: DOO 404.00, DZPO 100.00, health 160.00, tax 172.44.
    QTest::newRow("orders in a bank file")
        << true << QStringList{"doo 40400", "dzpo 10000", "health 16000", "tax 17244",
                               "doo 10100", "dzpo 2500", "health 4000", "tax 4311"};
}

void TestDeclarationPayments::orderedPayrollReversed()
{
    QFETCH(bool, exported);
    QFETCH(QStringList, orders);
    Firm f;
    const qint64 first = f.oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), QStringLiteral("2026-03-31"),
                                           QStringLiteral("604"), QStringLiteral("421"), true);
    f.line(first, f.employee, QStringLiteral("T3"), 200000, 27560, 17244, 38840);
    QCOMPARE(f.service().orderPayments(2026, 3).error, QString());
    QCOMPARE(f.orders().size(), 4);
    if (exported)
        f.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-04-02T09:00:00'"));
    const OpResult storno = DocumentService(f.d(), Clerk, PostingAccounts{}).storno(first, QDate(2026, 4, 10));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    // Each waiting order removed leaves an audit record, hence four records where no order is left
    // and none where all four remain.
    QCOMPARE(f.orders().size(), exported ? 4 : 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Плащане към бюджета % отпада "
                                    "със сторното на %'")),
             exported ? 0 : 4);

    const qint64 second = f.oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"),
                                            QStringLiteral("2026-03-31"), QStringLiteral("604"), QStringLiteral("421"),
                                            true);
    f.line(second, f.employee, QStringLiteral("T3"), 250000, 34450, 21555, 48550);
    // Although exported orders for March may still exist, the month counts as not ordered, because
    // they belong to the reversed payroll and the new one may need more.
    QVERIFY(!f.service().paymentsOrdered(2026, 3));
    QCOMPARE(f.service().orderPayments(2026, 3).error, QString());
    QStringList made;
    for (const QString &o : f.orders())
        made << o.section(QLatin1Char(' '), 0, 1);
    // orders() lists by id, so in the exported case the four old orders come first and the four
    // differences after them.
    QCOMPARE(made, orders);
    QVERIFY(f.service().paymentsOrdered(2026, 3));
    // Ordering the difference closes the month again: a further run is refused and adds nothing.
    QCOMPARE(f.service().orderPayments(2026, 3).error,
             QStringLiteral("Плащанията към бюджета за 03.2026 вече са наредени: „Банка и каса › Плащания към "
                            "бюджета“."));
    QCOMPARE(f.orders().size(), orders.size());
}

void TestDeclarationPayments::payrollStornoWithoutBankRight_data()
{
    QTest::addColumn<bool>("exported"); // the orders went into a bank file
    QTest::newRow("orders waiting") << false;
    QTest::newRow("orders in a bank file") << true;
}

// Taking back the waiting orders asks the bank right that removing one by hand asks.
void TestDeclarationPayments::payrollStornoWithoutBankRight()
{
    QFETCH(bool, exported);
    Firm f;
    const qint64 doc = f.oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), QStringLiteral("2026-03-31"),
                                         QStringLiteral("604"), QStringLiteral("421"), true);
    f.line(doc, f.employee, QStringLiteral("T3"), 100000, 13780, 8622, 19420);
    // Ordered as Clerk, since the payroll clerk who makes the storno below has no right to enter
    // bank payments.
    QCOMPARE(f.service().orderPayments(2026, 3).error, QString());
    if (exported)
        f.db->exec(QStringLiteral("UPDATE budget_payments SET exported_at = '2026-04-02T09:00:00'"));
    const QStringList before = f.orders();
    // Covers both the orders and the documents, so a refused storno that left a record of either
    // kind would be noticed.
    const QString records =
        QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity IN ('budget_payment', 'document')");
    const int recorded = f.count(records);
    const OpResult storno =
        DocumentService(f.d(), f.payrollClerk(), PostingAccounts{}).storno(doc, QDate(2026, 4, 10));
    QCOMPARE(f.orders(), before);
    // Exported orders are not taken back by the storno, so no bank right is asked and the payroll
    // clerk succeeds; the orders stay as they were.
    if (exported) {
        QCOMPARE(storno.error, QString());
        return;
    }
    // The refusal lists every waiting order with its amount before naming the right that is
    // lacking, so the user sees why a payroll storno needs it. The number after ВЗ is expected to
    // equal the document's id.
    QCOMPARE(storno.error,
             QStringLiteral("Сторното на ВЗ %1 отменя плащанията към бюджета, които чакат файл за банката: "
                            "Вноски за ДОО върху заплатите за м. 03.2026 – 202,00 EUR; "
                            "Вноски за ДЗПО върху заплатите за м. 03.2026 – 50,00 EUR; "
                            "Здравни вноски върху заплатите за м. 03.2026 – 80,00 EUR; "
                            "Данък по чл. 42 ЗДДФЛ върху заплатите за м. 03.2026 – 86,22 EUR. "
                            "Нямате право за това действие: Банка и каса · въвеждане и редакция (роля ТРЗ).")
                 .arg(doc));
    // The refusal has to undo the storno as a whole: no reversing document and no audit record may
    // be left.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of = ?"), {doc}), 0);
    QCOMPARE(f.count(records), recorded);
}

void TestDeclarationPayments::benefits()
{
    Firm f;
    // 28.12.2026 is the Monday that replaces 26 December; 1 January 2027 is a Friday:
    // working days 29, 30, 31 December and 4 to 8 January = 8.
    const qint64 across = f.absence(f.employee, QStringLiteral("sick"), QStringLiteral("2026-12-28"),
                                    QStringLiteral("2027-01-08"));
    const qint64 oneDay = f.absence(f.civil, QStringLiteral("sick"), QStringLiteral("2026-06-03"),
                                    QStringLiteral("2026-06-03"));
    // Monday 2 to Friday 13 February, two full weeks: 10 working days.
    const qint64 maternity = f.absence(f.employee, QStringLiteral("maternity"), QStringLiteral("2026-02-02"),
                                       QStringLiteral("2026-02-13"));
    // Neither this absence nor the next may appear in the list for 2026: paid leave is not a
    // benefit, and the other sick leave ends before the year begins.
    f.absence(f.employee, QStringLiteral("paid_leave"), QStringLiteral("2026-07-01"), QStringLiteral("2026-07-10"));
    f.absence(f.employee, QStringLiteral("sick"), QStringLiteral("2025-12-01"), QStringLiteral("2025-12-31"));
    QCOMPARE(f.service().setSickNote(oneDay, QStringLiteral("E2026123"), QDate(2026, 6, 3)).error, QString());

    const QList<BenefitRow> year = f.service().benefits(2026);
    // The rows come by starting date and not in the order of insertion: maternity in February, one
    // day in June, then the one across the new year.
    QCOMPARE(year.size(), 3);
    QCOMPARE(year.at(0).absence_id, maternity);
    QCOMPARE(year.at(0).working_days, 10);
    // The employer bears no days of a maternity leave. For sickness the expected share is 3 of 8
    // working days, and 1 where the whole absence has a single day.
    QCOMPARE(year.at(0).employer_days, 0);
    QCOMPARE(year.at(1).absence_id, oneDay);
    QCOMPARE(year.at(1).working_days, 1);
    QCOMPARE(year.at(1).employer_days, 1);
    QCOMPARE(year.at(1).name, QStringLiteral("Гражданин Петров"));
    QCOMPARE(year.at(1).egn, QStringLiteral("8001011234"));
    QCOMPARE(year.at(1).iban, QStringLiteral("BG80BNBG96611020345678"));
    QCOMPARE(year.at(1).sick_note_no, QStringLiteral("E2026123"));
    QCOMPARE(year.at(1).issued_on, QDate(2026, 6, 3));
    QCOMPARE(year.at(2).absence_id, across);
    QCOMPARE(year.at(2).from_date, QDate(2026, 12, 28));
    QCOMPARE(year.at(2).to_date, QDate(2027, 1, 8));
    QCOMPARE(year.at(2).working_days, 8);
    QCOMPARE(year.at(2).employer_days, 3);
    QCOMPARE(year.at(2).issued_on, QDate());

    // An absence that crosses the new year is listed in both years, each time with all of its 8
    // working days and not the part that falls in the year.
    const QList<BenefitRow> next = f.service().benefits(2027);
    QCOMPARE(next.size(), 1);
    QCOMPARE(next.at(0).absence_id, across);
    QCOMPARE(next.at(0).working_days, 8);
    QCOMPARE(f.service().benefits(2028).size(), 0);
}

// Spaces at the ends are dropped and runs inside shrink to one before the length is measured: 20
// digits with a space on either side fit, while 10 + 1 + 10 characters are one too many. Refused
// rows keep the old number and date; accepted ones replace both, so a missing date clears the
// stored one.
void TestDeclarationPayments::setSickNote_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("issued");
    QTest::newRow("spaces around and inside") << "sick" << "  Е 2026   123 " << QDate(2026, 5, 4) << QString()
                                              << "Е 2026 123" << "2026-05-04";
    QTest::newRow("maternity, no date") << "maternity" << "M1" << QDate() << QString() << "M1" << "<null>";
    QTest::newRow("blank number") << "sick" << "   " << QDate() << QString() << "" << "<null>";
    QTest::newRow("20 characters") << "sick" << " 12345678901234567890 " << QDate() << QString()
                                   << "12345678901234567890" << "<null>";
    QTest::newRow("21 characters") << "sick" << "1234567890 1234567890" << QDate(2026, 5, 4)
                                   << "Номерът на болничния лист е до 20 знака." << "old" << "2026-01-01";
    QTest::newRow("paid leave") << "paid_leave" << "1" << QDate(2026, 5, 4) << "Отсъствието не е по болничен лист."
                                << "old" << "2026-01-01";
}

void TestDeclarationPayments::setSickNote()
{
    QFETCH(QString, kind);
    QFETCH(QString, number);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    QFETCH(QString, stored);
    QFETCH(QString, issued);
    Firm f;
    const qint64 id = f.absence(f.employee, kind, QStringLiteral("2026-05-04"), QStringLiteral("2026-05-08"));
    // Old values are put in first, so the test can tell a replaced note from one left alone.
    f.db->exec(QStringLiteral("UPDATE absences SET sick_note_no = 'old', issued_on = '2026-01-01' WHERE id = ?"), {id});
    const OpResult r = f.service().setSickNote(id, number, date);
    QCOMPARE(r.error, error);
    // On success the id is that of the absence, on refusal 0.
    QCOMPARE(r.id, error.isEmpty() ? id : 0);
    QSqlQuery q = f.db->exec(QStringLiteral("SELECT sick_note_no, issued_on FROM absences WHERE id = ?"), {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), stored);
    // A cleared date has to be NULL; the marker keeps it apart from an empty text, which
    // toString() alone would not.
    QCOMPARE(q.isNull(1) ? QStringLiteral("<null>") : q.value(1).toString(), issued);
    // An id that does not exist gets the same message as an absence of the wrong kind. As this
    // holds in the row with 21 characters too, the absence is checked before the length of the
    // number.
    QCOMPARE(f.service().setSickNote(id + 100, number, date).error, QStringLiteral("Отсъствието не е по болничен лист."));
}

// Runs on QCoreApplication, so no display is needed. The moc output has to be included here
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeclarationPayments)
#include "tst_declarationpayments.moc"
