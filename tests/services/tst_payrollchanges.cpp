// A month's pay where its data changes: a salary agreed from a day inside the month, the salary file of a month
// whose paid payroll was reversed and posted again, entries of one whose leaving date was keyed after them, an
// agreement reaching a later posted month, and the data of an employee changed while a draft payroll holds her.

#include "payrollfixture.h"

#include "services/declarations.h"
#include "services/documents.h"
#include "services/hr.h"
#include "services/payroll.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tuvel;
using tuvel::test::PayrollBooks;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");

struct Company : PayrollBooks {
    Company()
    {
        account(QStringLiteral("503"), QStringLiteral("active"));
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name) VALUES (1, 'Алфа ООД')"));
        db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, bic, is_default) VALUES "
                                "('bank', 'Банка', '503', 'BG55UNCR70001524154551', 'UNCRBGSF', 1)"));
    }

    PayrollService payroll() const { return PayrollService{d(), Clerk}; }
    DocumentService documents() const
    {
        DocumentService service(d(), Clerk, PostingAccounts{});
        service.guard = rights::entry::Hr;
        return service;
    }
    // Prepares and posts the month's payroll; the document's id, 0 when either fails.
    qint64 post(int year, int month) const
    {
        const OpResult made = payroll().prepare(year, month);
        return made.ok() && documents().post(made.id).ok() ? made.id : 0;
    }
    // A pay entry of March 2026 written straight into the file, as an older file may hold it.
    void entry(qint64 employee, const QString &element, qint64 amount)
    {
        db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, amount_cents) "
                                "VALUES (?, 2026, 3, ?, ?)"),
                 {employee, element, amount});
    }
    void agreement(qint64 employee, const QString &from, qint64 salary)
    {
        db->exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, salary_cents) "
                                "VALUES (?, ?, ?)"),
                 {employee, from, salary});
    }
};

// The amounts of the file's transfers, in order.
QStringList transfers(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString xml = QString::fromUtf8(f.readAll());
    QStringList amounts;
    const QString open = QStringLiteral("<InstdAmt Ccy=\"EUR\">");
    for (qsizetype at = xml.indexOf(open); at >= 0; at = xml.indexOf(open, at + 1)) {
        const qsizetype from = at + open.size();
        amounts << xml.mid(from, xml.indexOf(QLatin1Char('<'), from) - from);
    }
    return amounts;
}

} // namespace

class TestPayrollChanges : public QObject {
    Q_OBJECT

private slots:
    void salaryAgreedInTheMonth_data();
    void salaryAgreedInTheMonth();
    void salaryFileAfterCorrection();
    void deductionLines_data();
    void deductionLines();
    void agreementReachingAPostedMonth_data();
    void agreementReachingAPostedMonth();
    void employeeChangedUnderADraft_data();
    void employeeChangedUnderADraft();
};

// March 2026 has 21 working days (the 3rd a holiday): 9 before Monday the 16th, 12 from it. The T3 funds of a person
// born after 1959: ДОО 8,38 + УПФ 2,2 + ЗО 3,2 for the employee; ДОО 10,92 + ТЗПБ 0,9 + ЗО 4,8 + УПФ 2,8 for the
// employer, each rounded on its own; the cap 2 111,64; the tax 10 %.
void TestPayrollChanges::salaryAgreedInTheMonth_data()
{
    QTest::addColumn<QString>("changed"); // the agreement's day
    QTest::addColumn<qint64>("salary");   // before it
    QTest::addColumn<qint64>("agreed");
    QTest::addColumn<QString>("leave");   // paid leave "from to", or empty
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("leavePay");
    QTest::addColumn<qint64>("employee");
    QTest::addColumn<qint64>("employer");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("net");

    // 2 000,00 × 9 ÷ 21 = 857,14 and 2 400,00 × 12 ÷ 21 = 1 371,43: 2 228,57, insured on the cap: 176,96 + 46,46 +
    // 67,57 = 290,99 and 230,59 + 19,00 + 101,36 + 59,13 = 410,08. Tax 10 % of 1 937,58: 193,76; net 1 743,82.
    QTest::newRow("raised on the 16th") << QStringLiteral("2026-03-16") << qint64(200000) << qint64(240000) << QString()
                                        << qint64(222857) << qint64(0) << qint64(29099) << qint64(41008)
                                        << qint64(19376) << qint64(174382);
    // 1 000,00 × 9 ÷ 21 = 428,571 → 428,57 and 1 200,00 × 12 ÷ 21 = 685,714 → 685,71: 1 114,28. 93,377 · 24,514 ·
    // 35,657 → 93,38 + 24,51 + 35,66 = 153,55; 121,679 · 10,029 · 53,485 · 31,200 → 121,68 + 10,03 + 53,49 + 31,20 =
    // 216,40. Tax 10 % of 960,73: 96,07; net 1 114,28 − 153,55 − 96,07 = 864,66.
    QTest::newRow("under the cap") << QStringLiteral("2026-03-16") << qint64(100000) << qint64(120000) << QString()
                                   << qint64(111428) << qint64(0) << qint64(15355) << qint64(21640) << qint64(9607)
                                   << qint64(86466);
    // Leave Monday 9th to Friday 13th at the old salary's day, with no earlier month: 1 000,00 ÷ 21 = 47,62, 238,10;
    // 4 days worked at 1 000,00 = 190,476 → 190,48, 12 at 1 200,00 = 685,71: base 876,19, gross 1 114,29. 93,378 ·
    // 24,514 · 35,657 → 153,55; 121,680 · 10,029 · 53,486 · 31,200 → 216,40. Tax 10 % of 960,74: 96,07; net 864,67.
    QTest::newRow("leave before the raise")
        << QStringLiteral("2026-03-16") << qint64(100000) << qint64(120000)
        << QStringLiteral("2026-03-09 2026-03-13") << qint64(87619) << qint64(23810) << qint64(15355) << qint64(21640)
        << qint64(9607) << qint64(86467);
    // From the 1st the whole month is at the new salary: 1 200,00. 100,56 + 26,40 + 38,40 = 165,36; 131,04 + 10,80 +
    // 57,60 + 33,60 = 233,04. Tax 10 % of 1 034,64: 103,46; net 931,18.
    QTest::newRow("raised on the 1st") << QStringLiteral("2026-03-01") << qint64(100000) << qint64(120000) << QString()
                                       << qint64(120000) << qint64(0) << qint64(16536) << qint64(23304)
                                       << qint64(10346) << qint64(93118);
    // From April on it is no part of March.
    QTest::newRow("raised in April") << QStringLiteral("2026-04-01") << qint64(100000) << qint64(120000) << QString()
                                     << qint64(100000) << qint64(0) << qint64(13780) << qint64(19420) << qint64(8622)
                                     << qint64(77598);
}

void TestPayrollChanges::salaryAgreedInTheMonth()
{
    QFETCH(QString, changed);
    QFETCH(qint64, salary);
    QFETCH(qint64, agreed);
    QFETCH(QString, leave);
    QFETCH(qint64, base);
    QFETCH(qint64, leavePay);
    QFETCH(qint64, employee);
    QFETCH(qint64, employer);
    QFETCH(qint64, tax);
    QFETCH(qint64, net);

    Company c;
    const qint64 id = c.hire(QStringLiteral("2020-01-01"), salary);
    c.agreement(id, changed, agreed);
    if (!leave.isEmpty())
        c.absence(id, QStringLiteral("paid_leave"), leave.section(QLatin1Char(' '), 0, 0),
                  leave.section(QLatin1Char(' '), 1, 1));
    const Payroll p = c.payroll().calculate(2026, 3);
    QCOMPARE(p.rows.size(), 1);
    const PayrollRow &r = p.rows.first();
    QCOMPARE(r.working_days, 21);
    QCOMPARE(r.worked_days, leave.isEmpty() ? 21 : 16);
    QCOMPARE(r.base_cents.cents, base);
    QCOMPARE(r.leave_cents.cents, leavePay);
    QCOMPARE(r.gross_cents.cents, base + leavePay);
    QCOMPARE(r.employee_cents.cents, employee);
    QCOMPARE(r.employer_cents.cents, employer);
    QCOMPARE(r.tax_cents.cents, tax);
    QCOMPARE(r.net_cents.cents, net);

    // Posted as calculated: the leave is what the month's own pay gives.
    const OpResult made = c.payroll().prepare(2026, 3);
    QCOMPARE(made.error, QString());
    QCOMPARE(c.documents().post(made.id).error, QString());
}

// March 2026, 2 000,00: 167,60 + 44,00 + 64,00 = 275,60, tax 10 % of 1 724,40 = 172,44, net 1 551,96. With a bonus of
// 100,00: 2 100,00, 175,98 + 46,20 + 67,20 = 289,38, tax 10 % of 1 810,62 = 181,06, net 1 629,56, of which 77,60 is
// left once the first file has paid 1 551,96.
void TestPayrollChanges::salaryFileAfterCorrection()
{
    Company c;
    const qint64 maria = c.hire(QStringLiteral("2020-01-01"), 200000);
    const qint64 petar = c.hire(QStringLiteral("2021-01-01"), 200000);
    c.db->exec(QStringLiteral("UPDATE employees SET name = 'Мария Иванова', iban = 'BG80BNBG96611020345678' WHERE id = ?"),
               {maria});
    c.db->exec(QStringLiteral("UPDATE employees SET name = 'Петър Петров', iban = 'BG53BNBG96611020345679' WHERE id = ?"),
               {petar});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zaplati.xml"));

    const qint64 first = c.post(2026, 3);
    QVERIFY(first > 0);
    QCOMPARE(c.payroll().salaryFile(2026, 3, path).error, QString());
    QCOMPARE(transfers(path), (QStringList{QStringLiteral("1551.96"), QStringLiteral("1551.96")}));

    // The bonus of one of them: only her 77,60 is still owed; the file written again for the same payroll pays the
    // same.
    QCOMPARE(c.documents().storno(first, QDate(2026, 4, 10)).error, QString());
    c.db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, qty_micros, "
                              "amount_cents) VALUES (?, 2026, 3, 'БОНУС', 0, 10000)"),
               {maria});
    const qint64 second = c.post(2026, 3);
    QVERIFY(second > 0);
    QCOMPARE(c.payroll().payroll(2026, 3).rows.first().net_cents.cents, 162956);
    for (int time = 0; time < 2; ++time) {
        QStringList notes;
        const OpResult written = c.payroll().salaryFile(2026, 3, path, &notes);
        QCOMPARE(written.error, QString());
        QCOMPARE(written.id, 1);
        QCOMPARE(transfers(path), QStringList{QStringLiteral("77.60")});
        QCOMPARE(notes, QStringList{QStringLiteral("По-ранен файл за 03.2026 е превел: Мария Иванова 1\u00A0551,96 EUR "
                                                   "(сега 77,60 EUR), Петър Петров 1\u00A0551,96 EUR (сега нищо). Ако "
                                                   "той не е изпратен към банката, изпратете и него: двата заедно "
                                                   "плащат дължимото.")});
        QCOMPARE(c.lastAction(), QStringLiteral("Файл за изплащане на заплати за 03.2026 (1 превод)"));
    }

    // Without the bonus again, both files together have paid more than is due: no file, and the last one stays.
    QCOMPARE(c.documents().storno(second, QDate(2026, 4, 12)).error, QString());
    c.db->exec(QStringLiteral("DELETE FROM pay_entries"));
    QVERIFY(c.post(2026, 3) > 0);
    QCOMPARE(c.payroll().salaryFile(2026, 3, path).error,
             QStringLiteral("Няма суми за изплащане за 03.2026: нетните заплати са преведени с по-ранен файл за "
                            "месеца: Мария Иванова 1\u00A0629,56 EUR, Петър Петров 1\u00A0551,96 EUR."));
    QCOMPARE(transfers(path), QStringList{QStringLiteral("77.60")});
}

// The journal's deductions are those of the month's rows: the entries of one who left on 27.02.2026, written for
// 03.2026 before the leaving date was keyed (an attachment of 100,00 and a bonus), post nothing, and what 421 is
// credited less what it is debited is the rows' net pay.
void TestPayrollChanges::deductionLines_data()
{
    QTest::addColumn<bool>("staffEntry");
    QTest::addColumn<bool>("leaverEntry");
    QTest::addColumn<QStringList>("deductions");
    QTest::newRow("a row with it") << true << false << QStringList{QStringLiteral("421 4291 10000 Запор")};
    QTest::newRow("only one without a row") << false << true << QStringList{};
    QTest::newRow("both") << true << true << QStringList{QStringLiteral("421 4291 10000 Запор")};
}

void TestPayrollChanges::deductionLines()
{
    QFETCH(bool, staffEntry);
    QFETCH(bool, leaverEntry);
    QFETCH(QStringList, deductions);
    Company b;
    b.account(QStringLiteral("4291"), QStringLiteral("passive"));
    b.db->exec(QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc, account) "
                              "VALUES ('ЗАПОР', 'Запор', 'deduction', 'fixed', '4291')"));
    const qint64 staff = b.hire(QStringLiteral("2020-01-01"), 200000);
    const qint64 leaver = b.hire(QStringLiteral("2020-01-01"), 200000, {}, QStringLiteral("2026-02-27"));
    if (staffEntry)
        b.entry(staff, QStringLiteral("ЗАПОР"), 10000);
    if (leaverEntry) {
        b.entry(leaver, QStringLiteral("ЗАПОР"), 10000);
        b.entry(leaver, QStringLiteral("БОНУС"), 50000);
    }
    const OpResult made = b.payroll().prepare(2026, 3);
    QCOMPARE(made.error, QString());
    QStringList posted;
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents || ' ' || "
                                            "note FROM entries WHERE document_id = ? AND credit_code = '4291' "
                                            "ORDER BY line_no"),
                             {made.id});
    while (q.next())
        posted << q.value(0).toString();
    QCOMPARE(posted, deductions);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM payroll_lines WHERE document_id = ?"), {made.id}), 1);
    QCOMPARE(b.count(QStringLiteral("SELECT deductions_cents FROM payroll_lines WHERE document_id = ?"), {made.id}),
             staffEntry ? 10000 : 0);
    QCOMPARE(b.count(QStringLiteral("SELECT SUM(CASE WHEN credit_code = '421' THEN amount_cents ELSE 0 END) - "
                                    "SUM(CASE WHEN debit_code = '421' THEN amount_cents ELSE 0 END) FROM entries "
                                    "WHERE document_id = ?"),
                     {made.id}),
             b.count(QStringLiteral("SELECT net_cents FROM payroll_lines WHERE document_id = ?"), {made.id}));
}

// A raise agreed from 15.01.2026 holds until the employee's next agreement or her leaving: a posted payroll of a later
// month it reaches would keep the old salary, so it is refused naming that month, and nothing is written.
void TestPayrollChanges::agreementReachingAPostedMonth_data()
{
    QTest::addColumn<bool>("januaryReversed");
    QTest::addColumn<QString>("next"); // her next agreement's day, or empty
    QTest::addColumn<QString>("left"); // her leaving day, or empty
    QTest::addColumn<QString>("error");
    const QString february = QStringLiteral("Ведомостта за 02.2026 е осчетоводена: споразумението важи от следващ "
                                            "месец или след сторниране.");
    QTest::newRow("January and February posted") << false << QString() << QString() << february;
    QTest::newRow("January reversed, February posted") << true << QString() << QString() << february;
    QTest::newRow("the next agreement ends it in January")
        << true << QStringLiteral("2026-02-01") << QString() << QString();
    QTest::newRow("she leaves in January") << true << QString() << QStringLiteral("2026-01-31") << QString();
}

void TestPayrollChanges::agreementReachingAPostedMonth()
{
    QFETCH(bool, januaryReversed);
    QFETCH(QString, next);
    QFETCH(QString, left);
    QFETCH(QString, error);
    Company c;
    const qint64 her = c.hire(QStringLiteral("2020-01-01"), 200000, {}, left);
    c.hire(QStringLiteral("2020-01-01"), 200000);
    if (!next.isEmpty())
        c.agreement(her, next, 210000);
    const qint64 january = c.post(2026, 1);
    QVERIFY(january > 0);
    if (januaryReversed)
        QCOMPARE(c.documents().storno(january, QDate(2026, 2, 5)).error, QString());
    QVERIFY(c.post(2026, 2) > 0);

    const QString before = test::snapshot(c.d());
    const OpResult added = HrService{c.d(), Clerk}.addAgreement(Agreement{0, her, QDate(2026, 1, 15), {}, Money{240000}, {}});
    QCOMPARE(added.error, error);
    if (!error.isEmpty())
        QCOMPARE(test::snapshot(c.d()), before);
}

// March 2026 (21 working days), a salary of 1 800,00 and no seniority pay: the employee's 8,38 + 2,2 + 3,2 % are
// 150,84 + 39,60 + 57,60 = 248,04; tax 10 % of 1 551,96 = 155,20, net 1 396,76. The disability relief of 337,45 on
// the main contract: 10 % of 1 214,51 = 121,45, net 1 430,51. A change that moves these figures is refused while the
// month's draft stands and goes in once it is deleted; the payment data, which no figure reads, goes in at once.
void TestPayrollChanges::employeeChangedUnderADraft_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("columns"); // her file before the change
    QTest::addColumn<QString>("what");    // the change as the refusal names it; empty when none
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("net");
    QTest::newRow("disability marked") << "disability" << QString()
                                       << "промяната на намалената работоспособност на Иван Георгиев" << qint64(12145)
                                       << qint64(143051);
    QTest::newRow("no longer the main contract")
        << "main job" << "disability = 1" << "промяната на основното трудово правоотношение на Иван Георгиев"
        << qint64(15520) << qint64(139676);
    QTest::newRow("salary of the card") << "salary" << "salary_cents = 200000"
                                        << "промяната на заплатата на Иван Георгиев" << qint64(15520) << qint64(139676);
    QTest::newRow("IBAN") << "iban" << QString() << QString() << qint64(15520) << qint64(139676);
}

void TestPayrollChanges::employeeChangedUnderADraft()
{
    QFETCH(QString, change);
    QFETCH(QString, columns);
    QFETCH(QString, what);
    QFETCH(qint64, tax);
    QFETCH(qint64, net);
    Company c;
    const qint64 id = c.hire(QStringLiteral("2020-01-01"), 180000,
                             QStringLiteral("name = 'Иван Георгиев'") + (columns.isEmpty() ? QString() : ", " + columns));
    const auto make = [&]() -> OpResult {
        Employee e;
        for (const Employee &stored : c.payroll().employees())
            e = stored.id == id ? stored : e;
        if (change == QStringLiteral("disability")) {
            EmployeeFile file = e;
            file.disability = true;
            return HrService{c.d(), Clerk}.setFile(id, file, 2026);
        }
        if (change == QStringLiteral("main job")) {
            const DeclarationService declarations(c.d(), Clerk);
            InsuredData data = declarations.insured(id);
            data.main_job = false;
            return declarations.saveInsured(id, data);
        }
        if (change == QStringLiteral("salary"))
            e.salary_cents = Money{180000};
        else
            e.iban = QStringLiteral("BG80BNBG96611020345678");
        return c.payroll().saveEmployee(e);
    };
    const OpResult draft = c.payroll().prepare(2026, 3);
    QCOMPARE(draft.error, QString());

    if (!what.isEmpty()) {
        const QString before = test::snapshot(c.d());
        QCOMPARE(make().error, QStringLiteral("Ведомостта за 03.2026 е в чернова, а %1 засяга този месец. Първо "
                                              "изтрийте черновата, а след промяната изчислете ведомостта отново.")
                                   .arg(what));
        QCOMPARE(test::snapshot(c.d()), before);
        QCOMPARE(c.documents().deleteDraft(draft.id).error, QString());
        QCOMPARE(make().error, QString());
        QCOMPARE(c.payroll().prepare(2026, 3).error, QString());
    } else {
        QCOMPARE(make().error, QString());
    }
    const Payroll march = c.payroll().payroll(2026, 3);
    QCOMPARE(march.rows.size(), 1);
    QCOMPARE(march.rows.first().tax_cents.cents, tax);
    QCOMPARE(march.rows.first().net_cents.cents, net);
}

QTEST_GUILESS_MAIN(TestPayrollChanges)
#include "tst_payrollchanges.moc"
