// The payroll of 2026 worked out by hand from the law: the funds each to the cent, the minimum insurable income of a
// labour contract, a civil contract under the minimum wage, what the month's 461 is declared and ordered as, one
// person's contracts within one cap and one minimum and her disability relief on the main one, the employer's days of
// a sickness over several sick notes, the quarter's tax of civil contracts, and the years of service with service
// before the hiring and up to a leaving day.

#include "payrollfixture.h"

#include "core/document.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "services/payroll.h"
#include "services/vat.h"

using namespace tuvel;
using tuvel::test::PayrollBooks;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");
const QString Hired = QStringLiteral("2020-01-01");

// A new company with the accounts of the payroll's journal, its EIK for the budget orders and the TZPB at 0,9 %.
struct Company : PayrollBooks {
    Company()
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, 'Алфа ООД', '123456789')"));
    }

    PayrollService payroll() const { return PayrollService{d(), Clerk}; }
    DeclarationService declarations() const { return DeclarationService(d(), Clerk); }

    // Prepares and posts the month's payroll; the document's id.
    qint64 post(int year, int month)
    {
        const OpResult made = payroll().prepare(year, month);
        if (!made.ok())
            return 0;
        DocumentService documents(d(), Clerk, PostingAccounts{});
        documents.guard = rights::entry::Hr;
        return documents.post(made.id).ok() ? made.id : 0;
    }
    // The document's journal as "debit credit amount note" lines, in order.
    QStringList journal(qint64 doc) const
    {
        QStringList lines;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, note FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        while (q.next())
            lines << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                       q.value(2).toString(), q.value(3).toString());
        return lines;
    }
    qint64 sum(const QString &sql, const QVariantList &values = {}) const
    {
        return db->scalar(sql, values).toLongLong();
    }
    // "code amount basis" of the budget orders, by id.
    QStringList orders() const
    {
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT account_code, amount_cents, basis FROM budget_payments ORDER BY id"));
        while (q.next())
            list << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return list;
    }
};

QString line(const char *accounts, qint64 amount, const char *note)
{
    const QStringList pair = QString::fromLatin1(accounts).split(QLatin1Char(' '));
    return QStringLiteral("%1 %2 %3 %4").arg(pair.at(0), pair.at(1)).arg(amount).arg(QString::fromUtf8(note));
}

const char *const Gross = "Начислени брутни заплати";
const char *const Employer = "Осигуровки за сметка на работодателя";
const char *const Personal = "Лични осигурителни вноски";
const char *const SalaryTax = "Данък по чл. 42 ЗДДФЛ";
const char *const CivilTax = "Авансов данък по чл. 65 ЗДДФЛ";

using Parts = QList<qint64>;

const QString CivilQuarter =
    QStringLiteral("Авансов данък по чл. 65 ЗДДФЛ по граждански договори за III тримесечие на 2026 г.");
const QString AlreadyOrdered =
    QStringLiteral("Плащанията към бюджета за 09.2026 вече са наредени: „Банка и каса › Плащания към бюджета“.");

} // namespace

class TestPayrollLaw : public QObject {
    Q_OBJECT

private slots:
    void july_data();
    void july();
    void activityMinimum_data();
    void activityMinimum();
    void fundsAgree();
    void onePerson_data();
    void onePerson();
    void sickContinuation_data();
    void sickContinuation();
    void benefitsOfPostedMonth();
    void civilTaxOfTheQuarter();
    void civilTaxWithoutPayroll();
    void yearsWithPriorService_data();
    void yearsWithPriorService();
    void seniorityWithPriorService_data();
    void seniorityWithPriorService();
};

// July 2026 has 23 working days; the cap is 2 111,64, the minimum wage 620,20, the TZPB 0,9 % and the tax 10 %.
// A person born after 1959 (T3 "new"): ДОО 8,38 + УПФ 2,2 + ЗО 3,2 for the employee; ДОО 10,92 + ТЗПБ 0,9 + ЗО 4,8
// + УПФ 2,8 for the employer. Born before 1960 (T3 "old"): 10,58 + 0 + 3,2; 13,72 + 0,9 + 4,8 + 0. A civil contract
// (CIV "new"): 6,58 + 2,2 + 3,2; 8,22 + 0 + 4,8 + 2,8. Each fund is rounded half up to the cent on its own.
void TestPayrollLaw::july_data()
{
    QTest::addColumn<QString>("columns");  // the employee file
    QTest::addColumn<QString>("hired");
    QTest::addColumn<QString>("absence");  // "kind from to", or empty
    QTest::addColumn<qint64>("salary");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<qint64>("insurable");
    QTest::addColumn<Parts>("employee");   // ДОО, УПФ, ЗО
    QTest::addColumn<Parts>("employer");   // ДОО, ТЗПБ, ЗО, УПФ, and the health on benefit days
    QTest::addColumn<qint64>("expenses");  // of a civil contract, 25 %
    QTest::addColumn<qint64>("taxBase");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("net");
    QTest::addColumn<QStringList>("journal");

    const QString labour;
    const QString from2020 = QStringLiteral("2020-01-01");
    // 620,20: 51,97276 · 13,6444 · 19,8464 → 51,97 + 13,64 + 19,85 = 85,46; 67,72584 · 5,5818 · 29,7696 · 17,3656 →
    // 67,73 + 5,58 + 29,77 + 17,37 = 120,45 (one rate of 19,42 % gives 120,44). Tax 10 % of 620,20 − 85,46 = 534,74:
    // 53,47; net 620,20 − 85,46 − 53,47 = 481,27.
    QTest::newRow("minimum wage") << labour << from2020 << QString() << qint64(62020) << qint64(62020) << qint64(62020)
                                  << Parts{5197, 1364, 1985} << Parts{6773, 558, 2977, 1737, 0} << qint64(0)
                                  << qint64(53474) << qint64(5347) << qint64(48127)
                                  << QStringList{line("604 421", 62020, Gross), line("605 461", 12045, Employer),
                                                 line("421 461", 8546, Personal), line("421 454", 5347, SalaryTax)};
    // Under the minimum wage a labour contract is insured on the minimum monthly insurable income, 620,20 here, pro
    // rata to the days insured and the hours of a full day. 500,00 for the whole month: the contributions of the
    // row above, 85,46 and 120,45; tax 10 % of 500,00 − 85,46 = 414,54: 41,45; net 500,00 − 85,46 − 41,45 = 373,09.
    QTest::newRow("under the minimum") << labour << from2020 << QString() << qint64(50000) << qint64(50000)
                                       << qint64(62020) << Parts{5197, 1364, 1985} << Parts{6773, 558, 2977, 1737, 0}
                                       << qint64(0) << qint64(41454) << qint64(4145) << qint64(37309)
                                       << QStringList{line("604 421", 50000, Gross), line("605 461", 12045, Employer),
                                                      line("421 461", 8546, Personal),
                                                      line("421 454", 4145, SalaryTax)};
    // Hired on Wednesday the 15th: 13 of 23 days. 500,00 × 13 ÷ 23 = 282,6087 → 282,61, insured on 620,20 × 13 ÷ 23
    // = 350,5478 → 350,55: 29,37609 · 7,7121 · 11,2176 → 29,38 + 7,71 + 11,22 = 48,31; 38,28006 · 3,15495 · 16,8264 ·
    // 9,8154 → 38,28 + 3,15 + 16,83 + 9,82 = 68,08. Tax 10 % of 282,61 − 48,31 = 234,30: 23,43; net 282,61 − 48,31 −
    // 23,43 = 210,87.
    QTest::newRow("part month under the minimum")
        << labour << QStringLiteral("2026-07-15") << QString() << qint64(50000) << qint64(28261) << qint64(35055)
        << Parts{2938, 771, 1122} << Parts{3828, 315, 1683, 982, 0} << qint64(0) << qint64(23430) << qint64(2343)
        << qint64(21087)
        << QStringList{line("604 421", 28261, Gross), line("605 461", 6808, Employer), line("421 461", 4831, Personal),
                       line("421 454", 2343, SalaryTax)};
    // Four hours a day: the minimum is 620,20 × 4 ÷ 8 = 310,10. 25,98638 · 6,8222 · 9,9232 → 25,99 + 6,82 + 9,92 =
    // 42,73; 33,86292 · 2,7909 · 14,8848 · 8,6828 → 33,86 + 2,79 + 14,88 + 8,68 = 60,21. 300,00: tax 10 % of 257,27 =
    // 25,727 → 25,73; net 300,00 − 42,73 − 25,73 = 231,54. 310,10, exactly the minimum: tax 10 % of 267,37 = 26,737 →
    // 26,74; net 310,10 − 42,73 − 26,74 = 240,63.
    const QString partTime = QStringLiteral("hours_per_day = 4");
    QTest::newRow("part time under the minimum")
        << partTime << from2020 << QString() << qint64(30000) << qint64(30000) << qint64(31010)
        << Parts{2599, 682, 992} << Parts{3386, 279, 1488, 868, 0} << qint64(0) << qint64(25727) << qint64(2573)
        << qint64(23154)
        << QStringList{line("604 421", 30000, Gross), line("605 461", 6021, Employer), line("421 461", 4273, Personal),
                       line("421 454", 2573, SalaryTax)};
    QTest::newRow("part time at the minimum")
        << partTime << from2020 << QString() << qint64(31010) << qint64(31010) << qint64(31010)
        << Parts{2599, 682, 992} << Parts{3386, 279, 1488, 868, 0} << qint64(0) << qint64(26737) << qint64(2674)
        << qint64(24063)
        << QStringList{line("604 421", 31010, Gross), line("605 461", 6021, Employer), line("421 461", 4273, Personal),
                       line("421 454", 2674, SalaryTax)};
    // 3 000,00 insured on the cap of 2 111,64: 176,955432 · 46,45608 · 67,57248 → 176,96 + 46,46 + 67,57 = 290,99
    // (290,98 at 13,78 %); 230,591088 · 19,00476 · 101,35872 · 59,12592 → 230,59 + 19,00 + 101,36 + 59,13 = 410,08.
    // Tax 10 % of 3 000,00 − 290,99 = 2 709,01: 270,90; net 3 000,00 − 290,99 − 270,90 = 2 438,11.
    QTest::newRow("above the cap") << labour << from2020 << QString() << qint64(300000) << qint64(300000)
                                   << qint64(211164) << Parts{17696, 4646, 6757} << Parts{23059, 1900, 10136, 5913, 0}
                                   << qint64(0) << qint64(270901) << qint64(27090) << qint64(243811)
                                   << QStringList{line("604 421", 300000, Gross), line("605 461", 41008, Employer),
                                                  line("421 461", 29099, Personal), line("421 454", 27090, SalaryTax)};
    // Hired on Thursday the 16th: 12 of 23 days of 2 000,00 = 1 043,478 → 1 043,48. 87,443624 · 22,95656 · 33,39136 →
    // 87,44 + 22,96 + 33,39 = 143,79; 113,948016 · 9,39132 · 50,08704 · 29,21744 → 113,95 + 9,39 + 50,09 + 29,22 =
    // 202,65 (202,64 at 19,42 %). Tax 10 % of 899,69: 89,97; net 1 043,48 − 143,79 − 89,97 = 809,72.
    QTest::newRow("part month") << labour << QStringLiteral("2026-07-16") << QString() << qint64(200000)
                                << qint64(104348) << qint64(104348) << Parts{8744, 2296, 3339}
                                << Parts{11395, 939, 5009, 2922, 0} << qint64(0) << qint64(89969) << qint64(8997)
                                << qint64(80972)
                                << QStringList{line("604 421", 104348, Gross), line("605 461", 20265, Employer),
                                               line("421 461", 14379, Personal), line("421 454", 8997, SalaryTax)};
    // Sick Monday 6th to Friday 10th: 18 days worked of 2 000,00 = 1 565,217 → 1 565,22; the employer pays the first
    // three days at 70 % of 86,96 a day (1 565,22 ÷ 18 and 2 000,00 ÷ 23 both round to it): 182,616 → 182,62; gross
    // 1 747,84. 146,469 · 38,452 · 55,931 → 146,47 + 38,45 + 55,93 = 240,85; 190,864 · 15,731 · 83,896 · 48,940 →
    // 190,86 + 15,73 + 83,90 + 48,94 = 339,43, and the whole 8 % of health on 550,66 × 2 ÷ 23 = 47,88 for the two benefit
    // days: 3,830 → 3,83. Tax 10 % of 1 506,99: 150,70; net 1 747,84 − 240,85 − 150,70 = 1 356,29.
    QTest::newRow("five days sick") << labour << from2020 << QStringLiteral("sick 2026-07-06 2026-07-10")
                                    << qint64(200000) << qint64(174784) << qint64(174784) << Parts{14647, 3845, 5593}
                                    << Parts{19086, 1573, 8390, 4894, 383} << qint64(0) << qint64(150699)
                                    << qint64(15070) << qint64(135629)
                                    << QStringList{line("604 421", 174784, Gross), line("605 461", 34326, Employer),
                                                   line("421 461", 24085, Personal), line("421 454", 15070, SalaryTax)};
    // Leave Monday 13th to Friday 17th, the first: 1 001,00 ÷ 23 = 43,5217 → 43,52 a day, 217,60; 18 days worked =
    // 783,3913 → 783,39; gross 1 000,99. 83,882962 · 22,02178 · 32,03168 → 83,88 + 22,02 + 32,03 = 137,93 (137,94 at
    // 13,78 %); 109,308108 · 9,00891 · 48,04752 · 28,02772 → 109,31 + 9,01 + 48,05 + 28,03 = 194,40 (194,39 at
    // 19,42 %). Tax 10 % of 863,06: 86,31; net 1 000,99 − 137,93 − 86,31 = 776,75.
    QTest::newRow("paid leave") << labour << from2020 << QStringLiteral("paid_leave 2026-07-13 2026-07-17")
                                << qint64(100100) << qint64(100099) << qint64(100099) << Parts{8388, 2202, 3203}
                                << Parts{10931, 901, 4805, 2803, 0} << qint64(0) << qint64(86306) << qint64(8631)
                                << qint64(77675)
                                << QStringList{line("604 421", 100099, Gross), line("605 461", 19440, Employer),
                                               line("421 461", 13793, Personal), line("421 454", 8631, SalaryTax)};
    // A fee of 1 000,00 less 25 % = 750,00, above the minimum wage: 49,35 + 16,50 + 24,00 = 89,85; 61,65 + 36,00 +
    // 21,00 = 118,65, no TZPB. Tax 10 % of 750,00 − 89,85 = 660,15: 66,015 → 66,02; net 1 000,00 − 89,85 − 66,02 =
    // 844,13. The tax is the advance tax of its own article.
    const QString civil = QStringLiteral("contract_kind = 'civil'");
    QTest::newRow("civil contract") << civil << from2020 << QString() << qint64(100000) << qint64(100000)
                                    << qint64(75000) << Parts{4935, 1650, 2400} << Parts{6165, 0, 3600, 2100, 0}
                                    << qint64(25000) << qint64(66015) << qint64(6602) << qint64(84413)
                                    << QStringList{line("604 421", 100000, Gross), line("605 461", 11865, Employer),
                                                   line("421 461", 8985, Personal), line("421 454", 6602, CivilTax)};
    // A fee of 700,00 less 25 % = 525,00, under the minimum wage of 620,20: not insured. Tax 10 % of 525,00 = 52,50;
    // net 700,00 − 52,50 = 647,50.
    QTest::newRow("civil contract under the minimum wage")
        << civil << from2020 << QString() << qint64(70000) << qint64(70000) << qint64(0) << Parts{0, 0, 0}
        << Parts{0, 0, 0, 0, 0} << qint64(17500) << qint64(52500) << qint64(5250) << qint64(64750)
        << QStringList{line("604 421", 70000, Gross), line("421 454", 5250, CivilTax)};
    // Born in 1958, 1 333,33: 141,066314 · 0 · 42,66656 → 141,07 + 42,67 = 183,74 (183,73 at 13,78 %); 182,932876 ·
    // 11,99997 · 63,99984 → 182,93 + 12,00 + 64,00 = 258,93. Tax 10 % of 1 149,59: 114,96; net 1 333,33 − 183,74 −
    // 114,96 = 1 034,63.
    QTest::newRow("born before 1960") << QStringLiteral("birth_date = '1958-05-10'") << from2020 << QString()
                                      << qint64(133333) << qint64(133333) << qint64(133333) << Parts{14107, 0, 4267}
                                      << Parts{18293, 1200, 6400, 0, 0} << qint64(0) << qint64(114959)
                                      << qint64(11496) << qint64(103463)
                                      << QStringList{line("604 421", 133333, Gross), line("605 461", 25893, Employer),
                                                     line("421 461", 18374, Personal),
                                                     line("421 454", 11496, SalaryTax)};
    // 1 234,57: 103,457 · 27,16054 · 39,50624 → 103,46 + 27,16 + 39,51 = 170,13 (170,12 at 13,78 %); 134,815044 ·
    // 11,11113 · 59,25936 · 34,56796 → 134,82 + 11,11 + 59,26 + 34,57 = 239,76 (239,75 at 19,42 %). Tax 10 % of
    // 1 064,44: 106,44 (106,45 from one rate); net 1 234,57 − 170,13 − 106,44 = 958,00.
    QTest::newRow("odd amount") << labour << from2020 << QString() << qint64(123457) << qint64(123457) << qint64(123457)
                                << Parts{10346, 2716, 3951} << Parts{13482, 1111, 5926, 3457, 0} << qint64(0)
                                << qint64(106444) << qint64(10644) << qint64(95800)
                                << QStringList{line("604 421", 123457, Gross), line("605 461", 23976, Employer),
                                               line("421 461", 17013, Personal), line("421 454", 10644, SalaryTax)};
}

void TestPayrollLaw::july()
{
    QFETCH(QString, columns);
    QFETCH(QString, hired);
    QFETCH(QString, absence);
    QFETCH(qint64, salary);
    QFETCH(qint64, gross);
    QFETCH(qint64, insurable);
    QFETCH(Parts, employee);
    QFETCH(Parts, employer);
    QFETCH(qint64, expenses);
    QFETCH(qint64, taxBase);
    QFETCH(qint64, tax);
    QFETCH(qint64, net);
    QFETCH(QStringList, journal);

    Company c;
    const qint64 id = c.hire(hired, salary, columns);
    if (!absence.isEmpty()) {
        const QStringList a = absence.split(QLatin1Char(' '));
        c.absence(id, a.at(0), a.at(1), a.at(2));
    }
    const OpResult made = c.payroll().prepare(2026, 7);
    QCOMPARE(made.error, QString());
    const Payroll p = c.payroll().payroll(2026, 7);
    QCOMPARE(p.rows.size(), 1);
    const PayrollRow &r = p.rows.first();
    QCOMPARE(r.gross_cents.cents, gross);
    QCOMPARE(r.insurable_cents.cents, insurable);
    QCOMPARE(r.employee_cents.cents, employee.at(0) + employee.at(1) + employee.at(2));
    QCOMPARE(r.employer_cents.cents, employer.at(0) + employer.at(1) + employer.at(2) + employer.at(3) + employer.at(4));
    QCOMPARE(r.health_extra_cents.cents, employer.at(4));
    // The funds of both parts, as stored with the payroll.
    QCOMPARE(r.doo_cents.cents, employee.at(0) + employer.at(0) + employer.at(1));
    QCOMPARE(r.upf_cents.cents, employee.at(1) + employer.at(3));
    QCOMPARE(r.ppf_cents.cents, 0);
    QCOMPARE(r.health_cents.cents, employee.at(2) + employer.at(2) + employer.at(4));
    QCOMPARE(r.gross_cents.cents - expenses - r.employee_cents.cents, taxBase);
    QCOMPARE(r.tax_cents.cents, tax);
    QCOMPARE(r.net_cents.cents, net);
    QCOMPARE(c.journal(made.id), journal);

    // Declaration 1 gives the insured income, and of a labour contract the same as the base of the guaranteed
    // receivables fund; a civil contract under the minimum wage has no record.
    const QList<Form1Record> records = c.declarations().form1(2026, 7);
    QCOMPARE(records.size(), insurable > 0 ? 1 : 0);
    if (insurable > 0) {
        QCOMPARE(records.first().insurable_cents.cents, insurable);
        QCOMPARE(records.first().gvrs_base_cents.cents, columns.contains(QLatin1String("civil")) ? 0 : insurable);
    }
}

// A higher minimum insurable income for the company's activity, where one is entered, raises the floor; a lower one
// leaves it at the minimum wage.
void TestPayrollLaw::activityMinimum_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<qint64>("salary");
    QTest::addColumn<qint64>("insurable");
    QTest::addColumn<qint64>("employee");
    QTest::addColumn<qint64>("employer");
    QTest::addColumn<qint64>("tax");
    // 700,00: 58,66 + 15,40 + 22,40 = 96,46; 76,44 + 6,30 + 33,60 + 19,60 = 135,94; tax 10 % of 650,00 − 96,46 =
    // 553,54: 55,35.
    QTest::newRow("higher") << QStringLiteral("700.00") << qint64(65000) << qint64(70000) << qint64(9646)
                            << qint64(13594) << qint64(5535);
    // 620,20 as in july(); tax 10 % of 600,00 − 85,46 = 514,54: 51,45.
    QTest::newRow("lower") << QStringLiteral("500.00") << qint64(60000) << qint64(62020) << qint64(8546)
                           << qint64(12045) << qint64(5145);
}

void TestPayrollLaw::activityMinimum()
{
    QFETCH(QString, minimum);
    QFETCH(qint64, salary);
    QFETCH(qint64, insurable);
    QFETCH(qint64, employee);
    QFETCH(qint64, employer);
    QFETCH(qint64, tax);
    Company c;
    c.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.min_insurable', "
                              "'2026-01-01', ?)"),
               {minimum});
    c.hire(Hired, salary);
    const PayrollRow r = c.payroll().calculate(2026, 7).rows.value(0);
    QCOMPARE(r.insurable_cents.cents, insurable);
    QCOMPARE(r.employee_cents.cents, employee);
    QCOMPARE(r.employer_cents.cents, employer);
    QCOMPARE(r.tax_cents.cents, tax);
}

// Six people of the rows above in one July: 461 is credited with what the budget orders and Declaration 6 give by
// fund, to the cent.
void TestPayrollLaw::fundsAgree()
{
    Company c;
    c.hire(Hired, 62020);
    c.hire(Hired, 300000);
    const qint64 sick = c.hire(Hired, 200000);
    c.absence(sick, QStringLiteral("sick"), QStringLiteral("2026-07-06"), QStringLiteral("2026-07-10"));
    c.hire(Hired, 100000, QStringLiteral("contract_kind = 'civil'"));
    const qint64 uninsured = c.hire(Hired, 70000, QStringLiteral("contract_kind = 'civil'"));
    c.hire(Hired, 133333, QStringLiteral("birth_date = '1958-05-10'"));
    c.hire(Hired, 123457);
    const qint64 doc = c.post(2026, 7);
    QVERIFY(doc > 0);

    // By fund, from the rows of july():
    // labour ДОО: 51,97 + 67,73 + 5,58 = 125,28; 176,96 + 230,59 + 19,00 = 426,55; 146,47 + 190,86 + 15,73 = 353,06;
    //   141,07 + 182,93 + 12,00 = 336,00; 103,46 + 134,82 + 11,11 = 249,39; together 1 490,28.
    // labour УПФ: 13,64 + 17,37 = 31,01; 46,46 + 59,13 = 105,59; 38,45 + 48,94 = 87,39; 0; 27,16 + 34,57 = 61,73;
    //   together 285,72.
    // labour health: 19,85 + 29,77 = 49,62; 67,57 + 101,36 = 168,93; 55,93 + 83,90 + 3,83 = 143,66; 42,67 + 64,00 =
    //   106,67; 39,51 + 59,26 = 98,77; together 567,65.
    // civil: ДОО 49,35 + 61,65 = 111,00, УПФ 16,50 + 21,00 = 37,50, health 24,00 + 36,00 = 60,00; the fee of 700,00
    //   has none.
    // 461: 1 490,28 + 285,72 + 567,65 + 111,00 + 37,50 + 60,00 = 2 552,15.
    const qint64 credited =
        c.sum(QStringLiteral("SELECT SUM(amount_cents) FROM entries WHERE document_id = ? AND credit_code = '461'"), {doc});
    QCOMPARE(credited, qint64(255215));

    const QList<Form6Group> groups = c.declarations().form6(2026, 7);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).kind, 5);
    QCOMPARE((Parts{groups.at(0).amounts[0].cents, groups.at(0).amounts[2].cents, groups.at(0).amounts[3].cents,
                    groups.at(0).amounts[4].cents}),
             (Parts{149028, 28572, 0, 56765}));
    QCOMPARE(groups.at(1).kind, 4);
    QCOMPARE((Parts{groups.at(1).amounts[0].cents, groups.at(1).amounts[2].cents, groups.at(1).amounts[3].cents,
                    groups.at(1).amounts[4].cents}),
             (Parts{11100, 3750, 0, 6000}));

    // The orders: ДОО 1 490,28 + 111,00, ДЗПО 285,72 + 37,50, health 567,65 + 60,00; the salaries' tax 53,47 + 270,90 +
    // 150,70 + 114,96 + 106,44 = 696,47. The civil contracts' tax waits for the quarter's last month.
    QCOMPARE(c.declarations().orderPayments(2026, 7).error, QString());
    const QString suffix = QStringLiteral(" върху заплатите за м. 07.2026");
    QCOMPARE(c.orders(), (QStringList{QStringLiteral("doo 160128 Вноски за ДОО") + suffix,
                                      QStringLiteral("dzpo 32322 Вноски за ДЗПО") + suffix,
                                      QStringLiteral("health 62765 Здравни вноски") + suffix,
                                      QStringLiteral("tax 69647 Данък по чл. 42 ЗДДФЛ") + suffix}));
    QCOMPARE(c.sum(QStringLiteral("SELECT SUM(amount_cents) FROM budget_payments WHERE account_code <> 'tax'")),
             credited);

    // The uninsured contract has no Declaration 1 record; the other six have.
    const QList<Form1Record> records = c.declarations().form1(2026, 7);
    QCOMPARE(records.size(), 6);
    for (const Form1Record &r : records) {
        QVERIFY(r.employee_id != uninsured);
        // The sick days' health base carries the whole 8 %: the employer bears both parts on a benefit's days.
        if (r.employee_id == sick)
            QCOMPARE((QList<qint64>{r.health_base_cents.cents, r.health_base_rate.micros}), (QList<qint64>{4788, 8'000'000}));
    }
    // A line an older build worked out at the employer's 4,8 % alone (47,88 × 4,8 % = 2,30) is declared at that rate.
    c.db->exec(QStringLiteral("UPDATE payroll_lines SET health_extra_cents = 230 WHERE document_id = ? AND employee_id = ?"),
               {doc, sick});
    for (const Form1Record &r : c.declarations().form1(2026, 7)) {
        if (r.employee_id == sick)
            QCOMPARE(r.health_base_rate.micros, 4'800'000);
    }
}

// One person under several contracts with the company, known by the ЕГН: her insurable income from all of them stays
// within the month's cap of 2 111,64 (КСО, чл. 6, ал. 3), the labour contracts taking it first in record order and the
// civil ones the rest. Each contract's tax follows its own contributions. Rates and rounding as in july(). Each row
// of figures is insurable, employee's and employer's contributions, tax and net, in record order (hire date, id).
void TestPayrollLaw::onePerson_data()
{
    QTest::addColumn<QStringList>("contracts"); // "hired salary columns" of each record
    QTest::addColumn<QList<Parts>>("rows");
    QTest::addColumn<qint64>("declared"); // the insurable income of her Declaration 1 records together

    const QString maria = QStringLiteral("egn = '8001010008'");
    const QString civil = QStringLiteral("contract_kind = 'civil', ");
    // 2 000,00 alone: 167,60 + 44,00 + 64,00 = 275,60; 218,40 + 18,00 + 96,00 + 56,00 = 388,40; tax 10 % of
    // 1 724,40 = 172,44; net 1 551,96.
    const Parts salary{200000, 27560, 38840, 17244, 155196};
    // The civil contract, the earlier record, is insured after the salary on 2 111,64 − 2 000,00 = 111,64 of its
    // 750,00: 7,345912 · 2,45608 · 3,57248 → 7,35 + 2,46 + 3,57 = 13,38; 9,176808 · 3,12592 · 5,35872 → 9,18 + 3,13 +
    // 5,36 = 17,67. Tax 10 % of 750,00 − 13,38 = 736,62: 73,66; net 1 000,00 − 13,38 − 73,66 = 912,96.
    QTest::newRow("labour and civil")
        << QStringList{QStringLiteral("2021-01-01 200000 ") + maria, QStringLiteral("2020-01-01 100000 ") + civil + maria}
        << QList<Parts>{{11164, 1338, 1767, 7366, 91296}, salary} << qint64(211164);
    // A second labour contract of four hours a day, 300,00: its minimum of 310,10 is over the 111,64 left. 9,355432 ·
    // 2,45608 · 3,57248 → 9,36 + 2,46 + 3,57 = 15,39; 12,191088 · 1,00476 · 5,35872 · 3,12592 → 12,19 + 1,00 + 5,36 +
    // 3,13 = 21,68. Tax 10 % of 284,61: 28,46; net 300,00 − 15,39 − 28,46 = 256,15.
    QTest::newRow("two labour contracts")
        << QStringList{QStringLiteral("2020-01-01 200000 ") + maria,
                       QStringLiteral("2021-01-01 30000 hours_per_day = 4, ") + maria}
        << QList<Parts>{salary, {11164, 1539, 2168, 2846, 25615}} << qint64(211164);
    // A salary of 3 000,00 takes the whole cap (see july()); the fee of 1 000,00 carries none: tax 10 % of 750,00 =
    // 75,00, net 925,00.
    QTest::newRow("salary above the cap")
        << QStringList{QStringLiteral("2020-01-01 300000 ") + maria, QStringLiteral("2020-01-01 100000 ") + civil + maria}
        << QList<Parts>{{211164, 29099, 41008, 27090, 243811}, {0, 0, 0, 7500, 92500}} << qint64(211164);
    // Two fees of 500,00 are 375,00 each after expenses, under the minimum wage of 620,20 alone but not together
    // (КСО, чл. 4, ал. 3, т. 5): each insured on 375,00. 24,675 · 8,25 · 12,00 → 24,68 + 8,25 + 12,00 = 44,93; 30,825 ·
    // 10,50 · 18,00 → 30,83 + 10,50 + 18,00 = 59,33. Tax 10 % of 375,00 − 44,93 = 330,07: 33,01; net 500,00 − 44,93 −
    // 33,01 = 422,06.
    const Parts half{37500, 4493, 5933, 3301, 42206};
    QTest::newRow("two civil contracts")
        << QStringList{QStringLiteral("2020-01-01 50000 ") + civil + maria,
                       QStringLiteral("2021-01-01 50000 ") + civil + maria}
        << QList<Parts>{half, half} << qint64(75000);
    // Of two people each fee stays under the minimum wage: not insured, tax 10 % of 375,00 = 37,50, net 462,50.
    const Parts uninsured{0, 0, 0, 3750, 46250};
    QTest::newRow("civil contracts of two people")
        << QStringList{QStringLiteral("2020-01-01 50000 ") + civil + maria,
                       QStringLiteral("2021-01-01 50000 ") + civil + QStringLiteral("egn = '8001020006'")}
        << QList<Parts>{uninsured, uninsured} << qint64(0);
    // A salary does not count towards a fee's minimum. 1 000,00: 83,80 + 22,00 + 32,00 = 137,80; 109,20 + 9,00 +
    // 48,00 + 28,00 = 194,20; tax 10 % of 862,20 = 86,22; net 775,98.
    QTest::newRow("salary and a small fee")
        << QStringList{QStringLiteral("2020-01-01 100000 ") + maria, QStringLiteral("2021-01-01 50000 ") + civil + maria}
        << QList<Parts>{{100000, 13780, 19420, 8622, 77598}, uninsured} << qint64(100000);
    // With 50 % disability on a main contract of 1 500,00 and an additional one of 600,00 for four hours a day (over
    // its minimum of 310,10), the monthly relief of 337,45 is taken on the main one alone (ЗДДФЛ, чл. 18 and чл. 42).
    // 1 500,00: 125,70 + 33,00 + 48,00 = 206,70; 163,80 + 13,50 + 72,00 + 42,00 = 291,30; tax 10 % of 1 293,30 −
    // 337,45 = 955,85: 95,585 → 95,59; net 1 197,71. 600,00: 50,28 + 13,20 + 19,20 = 82,68; 65,52 + 5,40 + 28,80 +
    // 16,80 = 116,52; tax 10 % of 517,32: 51,732 → 51,73; net 465,59.
    const QString disabled = QStringLiteral("disability = 1, ") + maria;
    QTest::newRow("disability relief on the main contract")
        << QStringList{QStringLiteral("2020-01-01 150000 ") + disabled,
                       QStringLiteral("2020-01-01 60000 main_job = 0, hours_per_day = 4, ") + disabled}
        << QList<Parts>{{150000, 20670, 29130, 9559, 119771}, {60000, 8268, 11652, 5173, 46559}} << qint64(210000);
    // Two records without an ЕГН are two people, each insured on the whole 2 000,00.
    QTest::newRow("two people without an ЕГН")
        << QStringList{QStringLiteral("2020-01-01 200000"), QStringLiteral("2020-01-01 200000")}
        << QList<Parts>{salary, salary} << qint64(400000);
}

void TestPayrollLaw::onePerson()
{
    QFETCH(QStringList, contracts);
    QFETCH(QList<Parts>, rows);
    QFETCH(qint64, declared);
    Company c;
    for (const QString &contract : contracts)
        c.hire(contract.section(QLatin1Char(' '), 0, 0), contract.section(QLatin1Char(' '), 1, 1).toLongLong(),
               contract.section(QLatin1Char(' '), 2));
    QCOMPARE(c.payroll().prepare(2026, 7).error, QString());
    const Payroll p = c.payroll().payroll(2026, 7);
    QList<Parts> figures;
    QHash<qint64, qint64> insured;
    for (const PayrollRow &r : p.rows) {
        figures << Parts{r.insurable_cents.cents, r.employee_cents.cents, r.employer_cents.cents, r.tax_cents.cents,
                         r.net_cents.cents};
        insured.insert(r.employee_id, r.insurable_cents.cents);
    }
    QCOMPARE(figures, rows);

    // Each record declares its contract's insurable income.
    qint64 total = 0;
    for (const Form1Record &r : c.declarations().form1(2026, 7)) {
        QCOMPARE(r.insurable_cents.cents, insured.value(r.employee_id));
        total += r.insurable_cents.cents;
    }
    QCOMPARE(total, declared);
}

// The employer pays the first three working days of an incapacity for work (КСО, чл. 40, ал. 5), not of each of
// its sick notes: a note that begins the calendar day after another ends continues it; one after a gap, even of a
// weekend alone, is a new incapacity. A salary of 2 000,00; the month's figures, its Declaration 1 days and the
// employer's days of each note in the year's list for the НОИ.
void TestPayrollLaw::sickContinuation_data()
{
    QTest::addColumn<QStringList>("notes"); // "from to" of each sick note
    QTest::addColumn<int>("month");         // of 2026
    QTest::addColumn<int>("sickDays");
    QTest::addColumn<int>("employerDays");
    QTest::addColumn<int>("benefitDays");
    QTest::addColumn<qint64>("sickPay");
    QTest::addColumn<QList<int>>("listed"); // the employer's days of each note in the list

    // June has 22 working days. Sick 01.06–07.06 (to Sunday) and 08.06–12.06: 12 days worked, 1 090,91 ÷ 12 and
    // 2 000,00 ÷ 22 both 90,91 a day; three days at 70 %: 190,911 → 190,91, and 7 benefit days.
    QTest::newRow("continued over a weekend")
        << QStringList{QStringLiteral("2026-06-01 2026-06-07"), QStringLiteral("2026-06-08 2026-06-12")} << 6 << 10
        << 3 << 7 << qint64(19091) << QList<int>{3, 0};
    // 01.06–05.06 and 08.06–12.06, the weekend under no note: two incapacities, 3 + 3 employer days at 90,91 and 70 %:
    // 381,822 → 381,82, and 4 benefit days.
    QTest::newRow("a new sickness after a weekend")
        << QStringList{QStringLiteral("2026-06-01 2026-06-05"), QStringLiteral("2026-06-08 2026-06-12")} << 6 << 10
        << 6 << 4 << qint64(38182) << QList<int>{3, 3};
    // The first note of two days, the second from the next day: its first day is the third.
    QTest::newRow("continued the next day")
        << QStringList{QStringLiteral("2026-06-01 2026-06-02"), QStringLiteral("2026-06-03 2026-06-12")} << 6 << 10
        << 3 << 7 << qint64(19091) << QList<int>{2, 1};
    // Back at work on Friday 05.06: a new sickness from 08.06. 13 days worked, 1 181,82 ÷ 13 = 90,91 a day; six days
    // at 70 %: 381,822 → 381,82.
    QTest::newRow("a day at work between")
        << QStringList{QStringLiteral("2026-06-01 2026-06-04"), QStringLiteral("2026-06-08 2026-06-12")} << 6 << 9
        << 6 << 3 << qint64(38182) << QList<int>{3, 3};
    // 22.06–30.06 (7 working days) continued 01.07–10.07 (8 of July's 23): June pays three, 1 363,64 ÷ 15 = 90,91 a
    // day, 190,91; July none.
    const QStringList month{QStringLiteral("2026-06-22 2026-06-30"), QStringLiteral("2026-07-01 2026-07-10")};
    QTest::newRow("into the next month, its first") << month << 6 << 7 << 3 << 4 << qint64(19091) << QList<int>{3, 0};
    QTest::newRow("into the next month") << month << 7 << 8 << 0 << 8 << qint64(0) << QList<int>{3, 0};
    // September has 20 working days (07.09 and 22.09 off). 31.08–07.09 over the weekend and Monday 07.09 (for 6
    // September, a Sunday), continued from Tuesday 08.09 to 11.09: 8 sick, the employer's two left after 31.08;
    // 1 200,00 ÷ 12 = 100,00 a day, 140,00.
    QTest::newRow("continued over a holiday")
        << QStringList{QStringLiteral("2026-08-31 2026-09-07"), QStringLiteral("2026-09-08 2026-09-11")} << 9 << 8
        << 2 << 6 << qint64(14000) << QList<int>{3, 0};
    // 31.08–04.09, then from 08.09 after the weekend and the holiday under no note: a new sickness, 2 + 3 employer
    // days at 100,00 and 70 %: 350,00, and 3 benefit days.
    QTest::newRow("a new sickness after a holiday")
        << QStringList{QStringLiteral("2026-08-31 2026-09-04"), QStringLiteral("2026-09-08 2026-09-11")} << 9 << 8
        << 5 << 3 << qint64(35000) << QList<int>{3, 3};
}

void TestPayrollLaw::sickContinuation()
{
    QFETCH(QStringList, notes);
    QFETCH(int, month);
    QFETCH(int, sickDays);
    QFETCH(int, employerDays);
    QFETCH(int, benefitDays);
    QFETCH(qint64, sickPay);
    QFETCH(QList<int>, listed);
    Company c;
    const qint64 id = c.hire(Hired, 200000);
    for (const QString &note : notes)
        c.absence(id, QStringLiteral("sick"), note.section(QLatin1Char(' '), 0, 0), note.section(QLatin1Char(' '), 1));
    const PayrollRow r = c.payroll().calculate(2026, month).rows.value(0);
    QCOMPARE(r.sick_days, sickDays);
    QCOMPARE(r.employer_sick_days, employerDays);
    QCOMPARE(r.benefit_days, benefitDays);
    QCOMPARE(r.sick_cents.cents, sickPay);
    const QList<Form1Record> form = c.declarations().form1(2026, month);
    QCOMPARE(form.size(), 1);
    QCOMPARE(form.at(0).employer_sick_days, employerDays);
    QCOMPARE(form.at(0).benefit_days, benefitDays);

    QList<int> days;
    for (const BenefitRow &b : c.declarations().benefits(2026))
        days << b.employer_days;
    QCOMPARE(days, listed);
}

// The list for the НОИ takes a posted month's employer days from its payroll, though the parameter changed since: a
// file whose employer paid two days when December was posted lists two, while a month not posted lists three.
void TestPayrollLaw::benefitsOfPostedMonth()
{
    Company c;
    const qint64 id = c.hire(Hired, 200000);
    const QString days = QStringLiteral("UPDATE legal_params SET value = ? WHERE key = 'payroll.sick_employer_days'");
    c.db->exec(days, {QStringLiteral("2")});
    c.absence(id, QStringLiteral("sick"), QStringLiteral("2026-11-02"), QStringLiteral("2026-11-06"));
    // Two days, continued by three: December paid the employer's two on the first note.
    c.absence(id, QStringLiteral("sick"), QStringLiteral("2026-12-07"), QStringLiteral("2026-12-08"));
    c.absence(id, QStringLiteral("sick"), QStringLiteral("2026-12-09"), QStringLiteral("2026-12-11"));
    QVERIFY(c.post(2026, 12) > 0);
    c.db->exec(days, {QStringLiteral("3")});
    QCOMPARE(c.payroll().payroll(2026, 12).rows.value(0).employer_sick_days, 2);

    QList<int> listed;
    for (const BenefitRow &b : c.declarations().benefits(2026))
        listed << b.employer_days;
    QCOMPARE(listed, (QList<int>{3, 2, 0}));
}

// A civil contract of 1 000,00 each month of the third quarter, beside a salary of 1 000,00: the advance tax of
// 66,02 a month (see july()) is declared and ordered with September for the months paid in the quarter.
void TestPayrollLaw::civilTaxOfTheQuarter()
{
    Company c;
    c.hire(Hired, 100000);
    c.hire(Hired, 100000, QStringLiteral("contract_kind = 'civil'"));
    // The salary of 1 000,00: 83,80 + 22,00 + 32,00 = 137,80; tax 10 % of 862,20 = 86,22.
    const DeclarationService service = c.declarations();
    for (int month = 7; month <= 9; ++month) {
        QVERIFY(c.post(2026, month) > 0);
        QCOMPARE(service.setPaidOn(2026, month, QDate(2026, month + 1, 5)).error, QString());
    }
    // July and August are paid in the quarter, September in October.
    QCOMPARE(service.quarterCivilTax(2026, 8).cents, 0);
    QCOMPARE(service.quarterCivilTax(2026, 9).cents, 2 * 6602);

    // Declaration 6 of August: the salary of July only; of September: the salary of August only. The quarter's
    // advance tax of 132,04 is declared under чл. 55, ал. 1, not in Declaration 6.
    const QList<Form6Group> august = service.form6Tax(2026, 8);
    QCOMPARE(august.size(), 1);
    QCOMPARE(august.at(0).kind, 8);
    QCOMPARE(august.at(0).amounts[6].cents, 8622);
    const QList<Form6Group> september = service.form6Tax(2026, 9);
    QCOMPARE(september.size(), 1);
    QCOMPARE(september.at(0).kind, 8);
    QCOMPARE(september.at(0).amounts[6].cents, 8622);

    // The orders of August carry no advance tax; those of September carry the quarter's.
    QCOMPARE(service.orderPayments(2026, 8).error, QString());
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM budget_payments WHERE basis LIKE 'Авансов%'")), 0);
    QCOMPARE(service.orderPayments(2026, 9).error, QString());
    QCOMPARE(c.orders().last(), QStringLiteral("tax 13204 ") + CivilQuarter);
    // Not a second time.
    QCOMPARE(service.orderPayments(2026, 9).error, AlreadyOrdered);
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM budget_payments WHERE basis LIKE 'Авансов%'")), 1);

    // September's, paid in October, goes with December.
    QCOMPARE(service.quarterCivilTax(2026, 12).cents, 6602);
}

// A civil contract of 1 000,00 paid in July only: the quarter's advance tax of 66,02 is ordered with September,
// which has no payroll, once, and the tax calendar gives its deadline. A September payroll posted later orders its
// own contributions, not the tax again.
void TestPayrollLaw::civilTaxWithoutPayroll()
{
    Company c;
    c.hire(Hired, 100000, QStringLiteral("contract_kind = 'civil'"));
    const DeclarationService service = c.declarations();
    QVERIFY(c.post(2026, 7) > 0);
    QCOMPARE(service.setPaidOn(2026, 7, QDate(2026, 7, 31)).error, QString());
    // July orders the contributions of the fee (see july()); its tax waits for the quarter.
    QCOMPARE(service.orderPayments(2026, 7).error, QString());
    const QString july = QStringLiteral(" върху заплатите за м. 07.2026");
    QCOMPARE(c.orders(), (QStringList{QStringLiteral("doo 11100 Вноски за ДОО") + july,
                                      QStringLiteral("dzpo 3750 Вноски за ДЗПО") + july,
                                      QStringLiteral("health 6000 Здравни вноски") + july}));

    QVERIFY(!service.paymentsOrdered(2026, 9));
    const OpResult made = service.orderPayments(2026, 9);
    QCOMPARE(made.error, QString());
    QCOMPARE(made.id, 1);
    QCOMPARE(c.orders().last(), QStringLiteral("tax 6602 ") + CivilQuarter);
    QVERIFY(service.paymentsOrdered(2026, 9));
    QCOMPARE(service.orderPayments(2026, 9).error, AlreadyOrdered);
    QCOMPARE(c.orders().size(), 4);
    // 31 October 2026 is a Saturday: the declaration and the tax are due on Monday 2 November.
    QStringList quarterly;
    for (const TaxDeadline &d : VatService{c.d(), Clerk}.calendar(QDate(2026, 10, 1), 1)) {
        if (d.title.startsWith(QStringLiteral("Декларация по чл. 55")))
            quarterly << isoDate(d.date) + QLatin1Char(' ') + d.period;
    }
    QCOMPARE(quarterly, (QStringList{QStringLiteral("2026-11-02 III тр. 2026")}));

    // September's payroll, paid in October: its contributions, and the quarter's tax not a second time.
    QVERIFY(c.post(2026, 9) > 0);
    QCOMPARE(service.setPaidOn(2026, 9, QDate(2026, 10, 5)).error, QString());
    QVERIFY(!service.paymentsOrdered(2026, 9));
    QCOMPARE(service.orderPayments(2026, 9).error, QString());
    QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM budget_payments WHERE basis LIKE 'Авансов%'")), 1);
    QCOMPARE(c.orders().size(), 7);
    QVERIFY(service.paymentsOrdered(2026, 9));
}

// Service before the hiring, in years, adds to the months completed here with its fraction kept (0,99 years are
// 11,88 months), and the sum is cut to whole years; a month is completed on the hiring day, the day lowered to the
// month's last when the month is shorter.
void TestPayrollLaw::yearsWithPriorService_data()
{
    QTest::addColumn<QDate>("hired");
    QTest::addColumn<qint64>("prior");
    QTest::addColumn<QDate>("on");
    QTest::addColumn<qint64>("years");
    QTest::newRow("0,99 years and 5 months") << QDate(2026, 1, 1) << qint64(990000) << QDate(2026, 6, 1)
                                             << qint64(1000000);
    QTest::newRow("half a year and 5 months") << QDate(2026, 1, 1) << qint64(500000) << QDate(2026, 6, 30) << qint64(0);
    QTest::newRow("half a year and 6 months") << QDate(2026, 1, 1) << qint64(500000) << QDate(2026, 7, 1)
                                              << qint64(1000000);
    QTest::newRow("hired on the 31st, the day before") << QDate(2026, 1, 31) << qint64(500000) << QDate(2026, 7, 30)
                                                       << qint64(0);
    QTest::newRow("hired on the 31st, February's last day") << QDate(2025, 8, 31) << qint64(500000)
                                                            << QDate(2026, 2, 28) << qint64(1000000);
    QTest::newRow("2,5 years and 2 years 10 months") << QDate(2024, 3, 1) << qint64(2500000) << QDate(2027, 1, 31)
                                                     << qint64(5000000);
}

void TestPayrollLaw::yearsWithPriorService()
{
    QFETCH(QDate, hired);
    QFETCH(qint64, prior);
    QFETCH(QDate, on);
    QFETCH(qint64, years);
    Employee e;
    e.hired_on = hired;
    e.seniority_micros = Decimal{prior};
    QCOMPARE(PayrollService::yearsOfService(e, on).micros, years);
}

// 2,5 years before the hiring on 01.03.2024, 2 000,00 at 0,6 % a year: August 2026 holds 2 years 5 months here, 4
// years 11 months in all, 4 years: 2,4 %, 48,00; September 2 years 6 months, 5 years in all: 3 %, 60,00; January 2027
// 2 years 10 months, 5 years 4 months in all: 60,00. Without prior service January 2027 gives 2 years: 1,2 %, 24,00.
// Hired 01.01.2023, 2,5 years before and 3 here give 5 years in January 2026. Hired 20.03.2021 and leaving 10.03.2026
// gives four whole years on the last day worked (2,4 %), not the five of 31.03 (3 %): 6 of March's 21 working days,
// 2 000,00 × 6 / 21 = 571,43, 2,4 % of it 13,714 → 13,71.
void TestPayrollLaw::seniorityWithPriorService_data()
{
    QTest::addColumn<QString>("hired");
    QTest::addColumn<QString>("prior");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("bonus");
    QTest::newRow("4 years 11 months") << "2024-03-01" << "2500000" << "" << 2026 << 8 << qint64(200000) << qint64(4800);
    QTest::newRow("5 years") << "2024-03-01" << "2500000" << "" << 2026 << 9 << qint64(200000) << qint64(6000);
    QTest::newRow("5 years 4 months") << "2024-03-01" << "2500000" << "" << 2027 << 1 << qint64(200000)
                                      << qint64(6000);
    QTest::newRow("whole years here") << "2023-01-01" << "2500000" << "" << 2026 << 1 << qint64(200000)
                                      << qint64(6000);
    QTest::newRow("no prior service") << "2024-03-01" << "0" << "" << 2027 << 1 << qint64(200000) << qint64(2400);
    QTest::newRow("years on the leaving day") << "2021-03-20" << "0" << "2026-03-10" << 2026 << 3 << qint64(57143)
                                              << qint64(1371);
}

void TestPayrollLaw::seniorityWithPriorService()
{
    QFETCH(QString, hired);
    QFETCH(QString, prior);
    QFETCH(QString, left);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(qint64, base);
    QFETCH(qint64, bonus);
    Company b;
    const qint64 id = b.hire(hired, 200000, QStringLiteral("seniority_micros = %1").arg(prior), left);
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) "
                              "VALUES ('payroll.seniority_rate', '2026-01-01', '0.6')"));
    const QList<PayrollRow> rows = b.payroll().calculate(year, month).rows;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().employee_id, id);
    QCOMPARE(rows.first().base_cents.cents, base);
    QCOMPARE(rows.first().seniority_cents.cents, bonus);
}

QTEST_GUILESS_MAIN(TestPayrollLaw)
#include "tst_payrolllaw.moc"
