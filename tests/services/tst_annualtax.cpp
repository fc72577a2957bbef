/*
 * Tests the year-end equalisation of employees' tax and the yearly report built on it. A test
 * fills the books with employees, payrolls, payment dates and reliefs, mostly by direct SQL, then
 * reads the computed rows, settles the year and compares everything with figures worked by hand in
 * cents. A payroll counts in the year it was paid, or in its own year when no payment date is
 * recorded, and that rule decides most of the cases. Once settled, a year's figures are frozen,
 * and the later tests follow what releases them: a storno of the order, deletion of its draft, or
 * a new settlement when there was no order. They also check that payrolls of a settled year can be
 * neither posted nor stornoed while its order exists.
 */
#include "bookfixture.h"

#include "core/documentrepository.h"
#include "services/declarations.h"
#include "services/documents.h"
#include "core/access.h"
#include "services/gdpr.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tuvel;
using tuvel::test::Books;

namespace {

// The user for whom the services act in these tests. The refusal tests build a service for
// f.auditor() instead, who lacks the rights.
const QString Clerk = QStringLiteral("Иван Петров");

// A company that pays salaries on account 421 and withholds the tax on 454.
struct Firm : Books {
    // Opens the accounts that the payrolls (604/421) and the equalisation orders (421/454 and
    // back) are posted to; without them no document of these tests could be booked.
    Firm()
    {
        for (const char *code : {"604", "421", "454"})
            account(QLatin1String(code), QStringLiteral("passive"));
        // INSERT OR REPLACE puts the company in row 1 whether or not the row is there already. The
        // "&" in the name is needed by the report tests, which expect it escaped, and the nine
        // digits are a length that the report accepts.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, representative) "
                                "VALUES (1, 'Алфа & Бета ООД', '123456789', 'Георги Георгиев')"));
    }

    DeclarationService service() const { return DeclarationService(d(), Clerk); }

    // "columns" is a piece of SQL pasted into SET, for instance left_on = '2026-07-31'. It is
    // applied after the insert, so it can also replace the default hiring date of 2020. Pass
    // literals written in the test and nothing else.
    qint64 hire(const QString &name, const QString &egn, const QString &columns = {})
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) "
                                                  "VALUES (?, ?, '2020-01-01', 200000)"),
                                   {name, egn})
                              .lastInsertId()
                              .toLongLong();
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    // Books a posted document with one entry and gives its id. The sums that the tax is computed
    // from are not in that entry but in payroll_lines, so a payroll without a following line()
    // contributes nothing to anyone. A storno passes the id of the payroll it reverses.
    qint64 payroll(const QString &date, qint64 stornoOf = 0)
    {
        return oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), date, QStringLiteral("604"),
                               QStringLiteral("421"), true, stornoOf);
    }

    // The net sum is derived, which keeps a line consistent: 2,000.00 − 275.60 − 172.44 =
    // 1,551.96. The insurable income equals the gross and the employer's part is 0, as these tests
    // do not look at them. The profile is given where a line has to count as a civil contract.
    void line(qint64 doc, qint64 employee, qint64 gross, qint64 own, qint64 tax, const QString &profile = "T3")
    {
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                 {doc, employee, gross, gross, own, tax, gross - own - tax, profile});
    }

    // The payment date belongs to a year and month, not to one document or person, so it moves
    // everyone's payroll of that month into the year of "on".
    void paid(int year, int month, const QString &on)
    {
        db->exec(QStringLiteral("INSERT INTO payroll_payments (year, month, paid_on) VALUES (?, ?, ?)"),
                 {year, month, on});
    }

    // One payroll of a month with a single line.
    qint64 month(const QString &date, qint64 employee, qint64 gross, qint64 own, qint64 tax)
    {
        const qint64 doc = payroll(date);
        line(doc, employee, gross, own, tax);
        return doc;
    }

    // The note has stray blanks on purpose; equalisationOfTheYear() checks that they are cleaned
    // before storing. The result is returned unchecked, since the refusal tests need the error.
    OpResult relief(qint64 employee, const QString &kind, qint64 cents, int year = 2026)
    {
        TaxRelief r;
        r.year = year;
        r.employee_id = employee;
        r.kind = kind;
        r.amount_cents = Money{cents};
        r.note = QStringLiteral("  декларация   от 15.12 ");
        return service().addRelief(r);
    }

    // Computes the year anew on each call, so it shows the books as they are now. Someone with no
    // row gives an empty AnnualTaxRow, whose zero sums would satisfy a comparison with zero;
    // compare at least one sum that cannot be zero.
    AnnualTaxRow rowOf(int year, qint64 employee) const
    {
        for (const AnnualTaxRow &r : service().annualTax(year)) {
            if (r.employee_id == employee)
                return r;
        }
        return {};
    }
};

// Twelve months of 2,000.00 (own contributions 13.78 % = 275.60, tax 10 % of 1,724.40 = 172.44) paid in 2026:
// December 2025 paid on 10 January, January to November, June being a month of sick leave in which the employer
// paid only 190.48 (own 26.25, tax 16.42). December 2026 is paid in 2027 and does not count.
qint64 twelveMonths(Firm &f)
{
    const qint64 maria = f.hire(QStringLiteral("Мария Петрова Иванова"), QStringLiteral("8001011234"));
    f.month(QStringLiteral("2025-12-31"), maria, 200000, 27560, 17244);
    f.paid(2025, 12, QStringLiteral("2026-01-10"));
    for (int m = 1; m <= 11; ++m) {
        // The last day of month m, found as the first of the next month less one day: for m = 2
        // that is 1 March less a day, 28 February 2026.
        const QString date = QDate(2026, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate);
        if (m == 6)
            f.month(date, maria, 19048, 2625, 1642);
        else
            f.month(date, maria, 200000, 27560, 17244);
    }
    f.month(QStringLiteral("2026-12-31"), maria, 200000, 27560, 17244);
    f.paid(2026, 12, QStringLiteral("2027-01-10"));
    return maria;
}

// Twelve months of 2,000.00 in 2026 (own contributions 275.60, tax 172.44), none with a payment date; gives the
// payroll of December.
qint64 evenYear(Firm &f, qint64 employee)
{
    // Overwritten on each pass, so it ends as December's id. Without a relief such a year has no
    // difference: 12 × 1,724.40 = 20,692.80, a tenth of which is 2,069.28, exactly 12 × 172.44. A
    // test that needs an equalisation order must therefore add a relief.
    qint64 december = 0;
    for (int m = 1; m <= 12; ++m)
        december = f.month(QDate(2026, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate), employee, 200000, 27560,
                           17244);
    return december;
}

DocumentService documents(const Firm &f)
{
    // The real document service, whose storno(), post() and deleteDraft() apply the rules under
    // test. Documents made with the fixture's own oneLineDocument() do not pass through them.
    return DocumentService(f.d(), Clerk, PostingAccounts{});
}

} // namespace

// QtTest runs the slots in the order declared here, whatever the order of their definitions below.
// They do not depend on one another, since those that need books build a new Firm.
class TestAnnualTax : public QObject {
    Q_OBJECT
private slots:
    void reliefKinds();
    void equalisationOfTheYear();
    void countedPayrolls();
    void mainEmployer_data();
    void mainEmployer();
    void reliefCapsAndLargeReliefs_data();
    void reliefCapsAndLargeReliefs();
    void disabilityRelief();
    void reliefRefusals();
    void settlement();
    void settlementWithoutDifference();
    void settlementRefusals();
    void settledAgainAfterReversal();
    void equalisationUndone_data();
    void equalisationUndone();
    void erasureRenamesTheEqualisation_data();
    void erasureRenamesTheEqualisation();
    void payrollStornoAfterEqualisation_data();
    void payrollStornoAfterEqualisation();
    void payrollStornoedAfterItsEqualisation();
    void payrollPostedAfterEqualisation_data();
    void payrollPostedAfterEqualisation();
    void settledAgainWithoutOrder();
    void report73();
    void report73Settlement_data();
    void report73Settlement();
    void report73Refusals();
    void report73File();
};

void TestAnnualTax::reliefKinds()
{
    // Pins the number of kinds and both ends of the list, so a kind added, dropped or moved to an
    // end shows up here.
    QCOMPARE(DeclarationService::reliefKinds().size(), 8);
    QCOMPARE(DeclarationService::reliefKinds().first(), QStringLiteral("voluntary"));
    QCOMPARE(DeclarationService::reliefKinds().last(), QStringLiteral("children_disabled"));
    QCOMPARE(DeclarationService::reliefTitle(QStringLiteral("children")), QStringLiteral("За деца (чл. 22в)"));
    // An unknown kind comes back as its own title instead of an empty string.
    QCOMPARE(DeclarationService::reliefTitle(QStringLiteral("other")), QStringLiteral("other"));
}

void TestAnnualTax::equalisationOfTheYear()
{
    Firm f;
    const qint64 maria = twelveMonths(f);
    QVERIFY(f.relief(maria, QStringLiteral("voluntary"), 250000).ok());
    QVERIFY(f.relief(maria, QStringLiteral("children"), 45000).ok());
    QVERIFY(f.relief(maria, QStringLiteral("donation01"), 10000).ok());
    // The helper's "  декларация   от 15.12 " has to be stored without the outer blanks and with
    // single ones inside.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT note FROM tax_reliefs LIMIT 1")).toString(),
             QStringLiteral("декларация от 15.12"));

    const QList<AnnualTaxRow> rows = f.service().annualTax(2026);
    QCOMPARE(rows.size(), 1);
    const AnnualTaxRow r = rows.first();
    QVERIFY(r.main_employer);
    QCOMPARE(r.name, QStringLiteral("Мария Петрова Иванова"));
    // 11 × 2,000.00 + 190.48; 11 × 275.60 + 26.25; 11 × 172.44 + 16.42.
    QCOMPARE(r.income_cents, Money{2219048});
    QCOMPARE(r.insurance_cents, Money{305785});
    QCOMPARE(r.withheld_cents, Money{191326});
    // Base 19,132.63; the voluntary 2,500.00 is capped at a tenth of it, 1,913.26; children 450.00, donation 100.00.
    QCOMPARE(r.relief_by_kind.value(QStringLiteral("voluntary")), Money{191326});
    // The base is 22,190.48 − 3,057.85 = 19,132.63. Of the three reliefs the voluntary one alone
    // is cut, from 2,500.00 to 1,913.26; with 450.00 and 100.00 that makes 2,463.26.
    QCOMPARE(r.reliefTotal(), Money{246326});
    // 19,132.63 − 2,463.26 = 16,669.37; 10 % = 1,666.937 → 1,666.94; refund 1,913.26 − 1,666.94 = 246.32.
    QCOMPARE(r.tax_base_cents, Money{1666937});
    QCOMPARE(r.tax_cents, Money{166694});
    QCOMPARE(r.diff_cents, Money{-24632});
    // Nothing was settled yet: the row is a calculation, and an invalid date is how it says so.
    QVERIFY(!r.settled_on.isValid());
    // The December payroll paid in January counts in 2027.
    QCOMPARE(f.rowOf(2027, maria).income_cents, Money{200000});
}

void TestAnnualTax::countedPayrolls()
{
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8001011234"));
    const qint64 ivo = f.hire(QStringLiteral("Иво Колев"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-12-31"), ana, 100000, 13780, 8622); // no payment date: its own year
    // 500.00 in May and −500.00 in the storno of June have to leave nothing behind: the year's
    // income stays at December's 1,000.00.
    const qint64 reversed = f.month(QStringLiteral("2026-05-31"), ana, 50000, 0, 0);
    f.line(f.payroll(QStringLiteral("2026-06-01"), reversed), ana, -50000, 0, 0);
    f.month(QStringLiteral("2024-12-31"), ana, 70000, 0, 0); // two years back: never read
    f.paid(2024, 12, QStringLiteral("2026-01-05"));
    // Both employees get a civil-contract line of 300.00 with 30.00 tax. For the one who also has
    // a salary neither sum may slip in: the income stays 1,000.00 and the tax withheld 86.22.
    const qint64 civil = f.payroll(QStringLiteral("2026-03-31"));
    f.line(civil, ana, 30000, 0, 3000, QStringLiteral("CIV"));
    f.line(civil, ivo, 30000, 0, 3000, QStringLiteral("CIV"));
    const QList<AnnualTaxRow> rows = f.service().annualTax(2026);
    QCOMPARE(rows.size(), 1); // a person with only civil-contract lines has no row
    QCOMPARE(rows.first().employee_id, ana);
    QCOMPARE(rows.first().income_cents, Money{100000});
    QCOMPARE(rows.first().withheld_cents, Money{8622});
}

// What counts is being employed at the end of 31 December: leaving on that very day still
// qualifies, leaving a day earlier does not.
void TestAnnualTax::mainEmployer_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("main");
    QTest::newRow("employed") << QString() << true;
    QTest::newRow("left on 31 December") << QStringLiteral("left_on = '2026-12-31'") << true;
    QTest::newRow("left on 30 December") << QStringLiteral("left_on = '2026-12-30'") << false;
    QTest::newRow("hired next year") << QStringLiteral("hired_on = '2027-01-01'") << false;
}

void TestAnnualTax::mainEmployer()
{
    QFETCH(QString, columns);
    QFETCH(bool, main);
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8001011234"), columns);
    // The 80.00 withheld differs from the 76.22 due, so an equalised row shows a difference and
    // one left alone shows zero.
    f.month(QStringLiteral("2026-11-30"), ana, 100000, 13780, 8000);
    QVERIFY(f.relief(ana, QStringLiteral("children"), 10000).ok());
    const AnnualTaxRow r = f.rowOf(2026, ana);
    // Income and withheld tax are reported in either case. Tax due, difference and reliefs are
    // filled in just for the main employer; elsewhere the declared relief of 100.00 is not even
    // listed.
    QCOMPARE(r.main_employer, main);
    QCOMPARE(r.income_cents, Money{100000});
    QCOMPARE(r.withheld_cents, Money{8000});
    // Equalised: (1,000.00 − 137.80 − 100.00) × 10 % = 76.22, difference 76.22 − 80.00.
    QCOMPARE(r.tax_cents, main ? Money{7622} : Money{});
    QCOMPARE(r.diff_cents, main ? Money{-378} : Money{});
    QCOMPARE(r.relief_by_kind.isEmpty(), !main);

    // The main employment elsewhere is the same as not employed at the end of the year.
    if (main) {
        // The insured data is read, changed in one field and saved whole, so the rest of it stays
        // as it was.
        InsuredData data = f.service().insured(ana);
        data.main_job = false;
        QVERIFY(f.service().saveInsured(ana, data).ok());
        QVERIFY(!f.rowOf(2026, ana).main_employer);
    }
}

// "declared" is what the employee asks for, "kept" what the calculation allows. Nobody here has
// own contributions, so the base before reliefs equals the gross.
void TestAnnualTax::reliefCapsAndLargeReliefs_data()
{
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("declared");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<qint64>("taxBase");
    // Base 1,234.56 (no own contributions): a tenth is 123.456 → 123.45.
    QTest::newRow("voluntary capped") << qint64(123456) << "voluntary" << qint64(20000) << qint64(12345)
                                      << qint64(111111);
    // The second kind with the cap of a tenth. The cap is cut down to the cent, not rounded:
    // 123.456 gives 123.45, where rounding would give 123.46.
    QTest::newRow("life capped") << qint64(123456) << "life" << qint64(20000) << qint64(12345) << qint64(111111);
    QTest::newRow("voluntary under the cap") << qint64(123456) << "voluntary" << qint64(10000) << qint64(10000)
                                             << qint64(113456);
    // A tenth of 9 cents is less than one cent and falls to 0, so the relief is listed as zero and
    // the base stays at 9 cents.
    QTest::newRow("base of 9 cents") << qint64(9) << "voluntary" << qint64(500) << qint64(0) << qint64(9);
    // This kind has no cap: 1,234.56 − 1,000.00 = 234.56.
    QTest::newRow("retire not capped") << qint64(123456) << "retire" << qint64(100000) << qint64(100000)
                                       << qint64(23456);
    // The relief is still shown as declared, 2,000.00, although the base is only 1,234.56. The
    // base stops at zero and does not turn negative.
    QTest::newRow("reliefs above the base") << qint64(123456) << "children" << qint64(200000) << qint64(200000)
                                            << qint64(0);
}

void TestAnnualTax::reliefCapsAndLargeReliefs()
{
    QFETCH(qint64, gross);
    QFETCH(QString, kind);
    QFETCH(qint64, declared);
    QFETCH(qint64, kept);
    QFETCH(qint64, taxBase);
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8001011234"));
    // 40.00 was withheld whatever the gross; it matters in the row whose base falls to zero, where
    // all of it has to come back.
    f.month(QStringLiteral("2026-04-30"), ana, gross, 0, 4000);
    QVERIFY(f.relief(ana, kind, declared).ok());
    const AnnualTaxRow r = f.rowOf(2026, ana);
    QCOMPARE(r.relief_by_kind.value(kind), Money{kept});
    QCOMPARE(r.tax_base_cents, Money{taxBase});
    if (taxBase == 0) {
        QCOMPARE(r.tax_cents, Money{});
        QCOMPARE(r.diff_cents, Money{-4000}); // everything withheld goes back
    }
}

void TestAnnualTax::disabilityRelief()
{
    Firm f;
    // The flag on the employee is what brings the disability relief; no relief of that kind is
    // added below.
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8001011234"), QStringLiteral("disability = 1"));
    f.month(QStringLiteral("2026-04-30"), ana, 1000000, 137800, 86220);
    QVERIFY(f.relief(ana, QStringLiteral("donation02"), 5000).ok());
    const AnnualTaxRow r = f.rowOf(2026, ana);
    // 10,000.00 − 1,378.00 − 4,049.43 − 50.00 = 4,522.57; tax 452.26 (452.257 rounded); 452.26 − 862.20.
    QCOMPARE(r.disability_cents, Money{404943});
    // The disability relief is kept in a field of its own but counts in the total: 4,049.43 +
    // 50.00 = 4,099.43.
    QCOMPARE(r.reliefTotal(), Money{409943});
    QCOMPARE(r.tax_base_cents, Money{452257});
    QCOMPARE(r.tax_cents, Money{45226});
    QCOMPARE(r.diff_cents, Money{-40994});
}

void TestAnnualTax::reliefRefusals()
{
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8001011234"));
    // One message answers three faults: a kind that is not on the list, an amount of zero, and the
    // year 1999.
    const QString invalid = QStringLiteral("Изберете облекчението и въведете сума, по-голяма от нула.");
    QCOMPARE(f.relief(ana, QStringLiteral("holiday"), 100).error, invalid);
    QCOMPARE(f.relief(ana, QStringLiteral("children"), 0).error, invalid);
    QCOMPARE(f.relief(ana, QStringLiteral("children"), 100, 1999).error, invalid);
    // An id that belongs to no employee.
    QCOMPARE(f.relief(ana + 100, QStringLiteral("children"), 100).error, QStringLiteral("Изберете служител."));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM tax_reliefs")), 0);

    const OpResult added = f.relief(ana, QStringLiteral("children"), 100);
    QVERIFY(added.ok());
    QCOMPARE(f.service().reliefs(2026).first().employee_name, QStringLiteral("Ана Стоева"));
    QVERIFY(f.service().removeRelief(added.id).ok());
    QVERIFY(f.service().removeRelief(4242).ok()); // nothing to delete is no fault
    QVERIFY(f.service().reliefs(2026).isEmpty());

    const DeclarationService looker(f.d(), f.auditor());
    // Everything about this relief is valid, so the auditor's missing right is the only possible
    // ground for refusal.
    QVERIFY(!looker.addRelief(TaxRelief{0, 2026, ana, {}, "children", Money{100}, {}}).ok());
    // This relief was already removed, and for the clerk removing an absent one succeeds. The
    // auditor is refused all the same, so the right is checked before the row is looked for.
    QVERIFY(!looker.removeRelief(added.id).ok());
    QVERIFY(f.service().reliefs(2026).isEmpty());
}

void TestAnnualTax::settlement()
{
    Firm f;
    const qint64 maria = twelveMonths(f);
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 13780, 7000); // tax 86.22: 16.22 still to withhold
    // Left in July, so the company is not the main employer at the end of the year. This person
    // gets no row in annual_tax and no line in the order, which is why two people are counted
    // below.
    const qint64 gone = f.hire(QStringLiteral("Борис Бонев"), QStringLiteral("8201011234"), "left_on = '2026-07-31'");
    f.month(QStringLiteral("2026-07-31"), gone, 100000, 13780, 8622);
    QVERIFY(f.relief(maria, QStringLiteral("voluntary"), 250000).ok());
    // The last argument posts the order at once; false would leave it as a draft.
    const OpResult r = f.service().settleAnnualTax(2026, QDate(2027, 1, 31), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(r.id > 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND type_code = 'МО' AND "
                                    "status = 'posted' AND doc_date = '2027-01-31'"),
                     {r.id}),
             1);
    // Maria: base 19,132.63 − 1,913.26 = 17,219.37, tax 1,721.94, withheld 1,913.26: 191.32 back.
    QSqlQuery q = f.db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, note FROM entries WHERE "
                                            "document_id = ? ORDER BY line_no"),
                             {r.id});
    // The lines follow the names, not the order of hiring. Tax still to be withheld is booked
    // 421/454, a refund the other way round, and the amount is positive in both.
    QStringList lines;
    while (q.next())
        lines << QStringLiteral("%1/%2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString());
    QCOMPARE(lines, (QStringList{QStringLiteral("421/454 1622 Удържан данък по чл. 49, ал. 5 ЗДДФЛ: Ана Стоева"),
                                 QStringLiteral("454/421 19132 Възстановен данък по чл. 49, ал. 6 ЗДДФЛ: Мария Петрова "
                                                "Иванова")}));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE year = 2026 AND document_id = ?"), {r.id}), 2);
    // What is frozen is the relief after the cap, 1,913.26, not the 2,500.00 that was declared.
    QCOMPARE(f.count(QStringLiteral("SELECT relief_cents FROM annual_tax WHERE employee_id = ?"), {maria}), 191326);
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Годишно изравняване на данъка за 2026 г.: 2 лица"));
    QCOMPARE(f.rowOf(2026, maria).settled_on, QDate(2027, 1, 31));
    QCOMPARE(f.rowOf(2026, maria).document_id, r.id);

    // Frozen: no new reliefs, and later lines leave the settled difference as it was.
    QCOMPARE(f.relief(maria, QStringLiteral("children"), 100).error,
             QStringLiteral("Годишният данък на лицето за 2026 г. вече е изравнен."));
    // Removing a relief would change the settled figures just as adding one would, so both are
    // refused.
    QCOMPARE(f.service().removeRelief(f.service().reliefs(2026).first().id).error,
             QStringLiteral("Годишният данък на лицето вече е изравнен."));
    // Booked by the fixture, which bypasses the document service and its refusal. With no tax
    // withheld in this month a new calculation would give a larger difference, yet the row goes on
    // showing 16.22 because it is read from the settlement.
    f.month(QStringLiteral("2026-11-30"), ana, 100000, 13780, 0);
    QCOMPARE(f.rowOf(2026, ana).diff_cents, Money{1622});
    // A later date does not help: the year has a posted order, and that order has to be undone
    // first.
    QCOMPARE(f.service().settleAnnualTax(2026, QDate(2027, 2, 1), true).error,
             QStringLiteral("Годишният данък за 2026 г. вече е изравнен."));
}

void TestAnnualTax::settlementWithoutDifference()
{
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8101011234"));
    // 10 % of 1,000.00 − 137.80 = 862.20 is 86.22, exactly what was withheld.
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 13780, 8622);
    const int documents = f.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const OpResult r = f.service().settleAnnualTax(2026, QDate(2027, 3, 1), false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Success with id 0: no difference, no document. The person still gets a row in annual_tax,
    // with an empty document_id, so the year counts as settled.
    QCOMPARE(r.id, 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE document_id IS NULL")), 1);
}

void TestAnnualTax::settlementRefusals()
{
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8101011234"));
    const QString late = QStringLiteral("Изравняването е след края на 2026 г.: до 31 януари на следващата година.");
    // 31 December is still inside the year and therefore too early. An invalid date gets the same
    // answer. The end of January named in the message is no upper limit:
    // settlementWithoutDifference() settles on 1 March.
    QCOMPARE(f.service().settleAnnualTax(2026, QDate(2026, 12, 31), true).error, late);
    QCOMPARE(f.service().settleAnnualTax(2026, QDate(), true).error, late);
    // The date is fine and the employee exists, but without a payroll there is no income to
    // equalise.
    QCOMPARE(f.service().settleAnnualTax(2026, QDate(2027, 1, 15), true).error,
             QStringLiteral("Няма лица, чието основно трудово правоотношение е във фирмата към 31.12.2026."));
    f.month(QStringLiteral("2026-05-31"), ana, 100000, 13780, 0);
    const OpResult looker = DeclarationService(f.d(), f.auditor()).settleAnnualTax(2026, QDate(2027, 1, 15), true);
    QVERIFY(!looker.ok());
    // The payroll is in place by now, so the auditor could be stopped only by the missing right; a
    // message about the equalisation itself would mean that the checks ran in the wrong order.
    QVERIFY(!looker.error.contains(QStringLiteral("изравн")));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type_code = 'МО'")), 0);
}

void TestAnnualTax::settledAgainAfterReversal()
{
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 13780, 7000);
    const OpResult first = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    // The fixture writes this storno directly, so the row in annual_tax stays behind and still
    // points to the first order. The service has to see that the order is reversed and treat the
    // year as open.
    f.oneLineDocument(QStringLiteral("СТ"), QStringLiteral("order"), QStringLiteral("2027-01-21"), QStringLiteral("454"),
                      QStringLiteral("421"), true, first.id);
    // The reversed settlement no longer shows.
    QVERIFY(!f.service().annualTax(2026).first().settled_on.isValid());
    const OpResult second = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QVERIFY2(second.ok(), qPrintable(second.error));
    QVERIFY(second.id != first.id);
    // The new row takes the place of the old one for the same person and year.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE document_id = ?"), {second.id}), 1);

    // A year with a row stored without a document is settled again once its order is reversed: that row went with it.
    const qint64 ivo = f.hire(QStringLiteral("Иво Колев"), QStringLiteral("8201011234"));
    // 86.22 due and 86.22 withheld: this person's row is stored without a document. The other one,
    // with 70.00 withheld, is what gives the year 2027 an order.
    f.month(QStringLiteral("2027-10-31"), ivo, 100000, 13780, 8622);
    f.month(QStringLiteral("2027-11-30"), ana, 100000, 13780, 7000);
    QVERIFY(f.service().settleAnnualTax(2027, QDate(2028, 1, 20), true).ok());
    const qint64 doc2027 = f.db->scalar(QStringLiteral("SELECT document_id FROM annual_tax WHERE year = 2027 AND "
                                                       "employee_id = ?"),
                                        {ana})
                               .toLongLong();
    f.oneLineDocument(QStringLiteral("СТ"), QStringLiteral("order"), QStringLiteral("2028-01-21"), QStringLiteral("454"),
                      QStringLiteral("421"), true, doc2027);
    QVERIFY(!f.service().annualTax(2027).first().settled_on.isValid());
    const OpResult again = f.service().settleAnnualTax(2027, QDate(2028, 1, 25), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    // Both rows carry the new date, the one without a document included. Had it stayed frozen on
    // its own, the year would now be settled on two dates.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE year = 2027 AND settled_on = '2028-01-25'")),
             2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE year = 2027 AND document_id = ?"),
                     {again.id}),
             1);
}

// "storno" goes through the document service, which also deletes the rows in annual_tax. "old
// storno" is a bare reversing document that leaves them in place. "draft" and "deleted" start from
// a settlement that was not posted. The two refusals are empty where the year is open again.
void TestAnnualTax::equalisationUndone_data()
{
    QTest::addColumn<QString>("undone"); // what became of the order of 20.01.2027
    QTest::addColumn<QString>("reliefRefusal");
    QTest::addColumn<QString>("settleRefusal");
    const QString draft = QStringLiteral("Годишният данък на лицето за 2026 г. е изравнен с МО (чернова). Изтрийте "
                                         "първо черновата на изравняването.");
    QTest::newRow("posted") << "" << "Годишният данък на лицето за 2026 г. вече е изравнен."
                            << "Годишният данък за 2026 г. вече е изравнен.";
    QTest::newRow("reversed") << "storno" << "" << "";
    QTest::newRow("reversed, rows left by an older storno") << "old storno" << "" << "";
    // The two messages differ because the ways out differ: a relief can be added only once the
    // draft is deleted, while for the settlement itself posting the draft is a way to finish as
    // well.
    QTest::newRow("a draft") << "draft" << draft
                             << "Годишният данък за 2026 г. е изравнен с МО (чернова). Осчетоводете или изтрийте "
                                "черновата.";
    QTest::newRow("draft deleted") << "deleted" << "" << "";
}

// Ана: 1,000.00 less own contributions 137.80, tax 10 % of 862.20 = 86.22 against 70.00 withheld: 16.22 withheld on
// 20.01.2027 (421/454). Иво had 86.22 withheld, no difference: his row has no document and goes with Ана's order.
void TestAnnualTax::equalisationUndone()
{
    QFETCH(QString, undone);
    QFETCH(QString, reliefRefusal);
    QFETCH(QString, settleRefusal);
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 13780, 7000);
    const qint64 ivo = f.hire(QStringLiteral("Иво Колев"), QStringLiteral("8201011234"));
    f.month(QStringLiteral("2026-10-31"), ivo, 100000, 13780, 8622);
    // Posted in every case but the two that need a draft.
    const OpResult settled = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), undone != QLatin1String("draft")
                                                                                      && undone != QLatin1String("deleted"));
    QVERIFY2(settled.ok(), qPrintable(settled.error));
    QCOMPARE(f.count(QStringLiteral("SELECT amount_cents FROM entries WHERE document_id = ? AND debit_code = '421' AND "
                                    "credit_code = '454'"),
                     {settled.id}),
             1622);
    if (undone == QLatin1String("storno")) {
        // Not while January, whose declaration 6 carries it, stands closed.
        f.db->exec(QStringLiteral("INSERT OR REPLACE INTO periods (year, month, status) VALUES (2027, 1, 'closed')"));
        // A picture of the whole database, compared after the refused storno: it may leave no
        // document, entry or audit record behind.
        const QString before = test::snapshot(*f.db);
        // The storno is dated in March, which is open. What stops it is the closed month of the
        // order, January 2027, because undoing the equalisation would change that month's
        // declaration.
        QCOMPARE(documents(f).storno(settled.id, QDate(2027, 3, 15)).error,
                 QStringLiteral("Изравняването на годишния данък е в декларация обр. 6 за 01.2027: Период 01.2027 е "
                                "приключен. Отключете го от Файл › Периоди."));
        QCOMPARE(test::snapshot(*f.db), before);
        f.db->exec(QStringLiteral("UPDATE periods SET status = 'open' WHERE year = 2027 AND month = 1"));
        QVERIFY(documents(f).storno(settled.id, QDate(2027, 1, 21)).ok());
        // Both rows go, including the one that never had a document.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax")), 0);
        QVERIFY(f.db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE action LIKE 'Годишното изравняване%'"))
                    .toString()
                    .startsWith(QStringLiteral("Годишното изравняване на данъка за 2026 г. отпада със сторното на МО")));
    } else if (undone == QLatin1String("old storno")) {
        // Leaves the rows of annual_tax behind, so the checks below show that a row whose order is
        // reversed no longer counts.
        f.oneLineDocument(QStringLiteral("СТ"), QStringLiteral("order"), QStringLiteral("2027-01-21"),
                          QStringLiteral("454"), QStringLiteral("421"), true, settled.id);
    } else if (undone == QLatin1String("deleted")) {
        QVERIFY(documents(f).deleteDraft(settled.id).ok());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax")), 0);
    }
    // True for the posted and untouched order alone. A draft has settled nothing yet.
    const bool stands = undone.isEmpty();

    // Declaration 6 for 01.2027 carries the withheld 16.22 (kind 9) only while the order stands.
    const QList<Form6Group> groups = f.service().form6Tax(2027, 1);
    QCOMPARE(groups.size(), stands ? 1 : 0);
    if (stands) {
        QCOMPARE(groups.first().kind, 9);
        QCOMPARE(groups.first().amounts[6], Money{1622});
    }
    const AnnualTaxRow r = f.rowOf(2026, ana);
    // A draft shows as the settlement it waits to be, never as withheld.
    QCOMPARE(r.settled_on.isValid(), stands || undone == QLatin1String("draft"));
    QCOMPARE(r.posted, stands);
    // Tax and difference are the same in every case: frozen while the settlement exists,
    // calculated anew to the same figures once it is gone.
    QCOMPARE(r.tax_cents, Money{8622});
    QCOMPARE(r.diff_cents, Money{1622});
    // This row has no document of its own and follows the order of the year: it counts as posted
    // as long as the other person's order does.
    QCOMPARE(f.rowOf(2026, ivo).posted, stands);
    // The standing order adds its 16.22 to the 70.00 withheld during the year, which makes 86.22.
    // Otherwise the report shows 16.22 as an open difference and 70.00 as deducted. Passing
    // nullptr leaves out the error and the count.
    const QString text = QStringDecoder("Windows-1251").decode(f.service().report73(2026, nullptr, nullptr));
    QVERIFY2(text.contains(stands ? QStringLiteral("<sum19deducted>16.22</sum19deducted></taxbase49>"
                                                   "<sumtaxdeducted>86.22</sumtaxdeducted>")
                                  : QStringLiteral("<diff18>16.22</diff18></taxbase49>"
                                                   "<sumtaxdeducted>70.00</sumtaxdeducted>")),
             qPrintable(text));

    // Taken before the relief and the second settlement are tried, so that both refusals can be
    // shown to have stored nothing.
    const int rows = f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax"));
    const int docs = f.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const int audits = f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    // Where the year is open again, this relief of 100.00 goes in and changes the settlement that
    // follows.
    QCOMPARE(f.relief(ana, QStringLiteral("children"), 10000).error, reliefRefusal);
    const OpResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QCOMPARE(again.error, settleRefusal);
    if (!settleRefusal.isEmpty()) {
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax")), rows);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), docs);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), audits);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM tax_reliefs")), 0);
        return;
    }
    // Settled again with the relief of 100.00: tax 76.22, 6.22 to withhold.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE settled_on = '2027-01-25'")), 2);
    QCOMPARE(f.rowOf(2026, ana).diff_cents, Money{622});
    // January's declaration carries the new 6.22 alone; neither the undone 16.22 nor its reversal
    // leaves anything in the group.
    QCOMPARE(f.service().form6Tax(2027, 1).first().amounts[6], Money{622});
}

// The question in each row is whether the payroll to be stornoed belongs to the income of 2026,
// and so to its equalisation. The payment date decides that, not the payroll's own month.
void TestAnnualTax::payrollStornoAfterEqualisation_data()
{
    QTest::addColumn<QString>("month");        // of the payroll stornoed
    QTest::addColumn<QString>("decemberPaid"); // the payment date of December 2026; empty: none
    QTest::addColumn<bool>("posted");          // the equalisation of 2026
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("refusal"); // "posted", "draft" or empty

    QTest::newRow("of the year") << "2026-12-31" << "" << true << false << "posted";
    // December 2025 was paid on 10 January 2026, so it is income of 2026 and is held by that
    // year's equalisation.
    QTest::newRow("of the year before, paid in it") << "2025-12-31" << "" << true << false << "posted";
    // The payment date moves December 2026 into 2027, out of reach of the settled year, so its
    // storno is allowed while the order stands.
    QTest::newRow("paid in the next year") << "2026-12-31" << "2027-01-10" << true << false << "";
    QTest::newRow("equalisation a draft") << "2026-12-31" << "" << false << false << "draft";
    QTest::newRow("equalisation reversed") << "2026-12-31" << "" << true << true << "";
}

void TestAnnualTax::payrollStornoAfterEqualisation()
{
    QFETCH(QString, month);
    QFETCH(QString, decemberPaid);
    QFETCH(bool, posted);
    QFETCH(bool, reversed);
    QFETCH(QString, refusal);

    Firm f;
    const qint64 maria = f.hire(QStringLiteral("Мария Петрова Иванова"), QStringLiteral("8001011234"));
    evenYear(f, maria);
    f.month(QStringLiteral("2025-12-31"), maria, 200000, 27560, 17244);
    f.paid(2025, 12, QStringLiteral("2026-01-10"));
    if (!decemberPaid.isEmpty())
        f.paid(2026, 12, decemberPaid);
    // Without a relief the tax would equal what was withheld and no order would be made. The
    // relief guarantees a difference and so a document for the payroll to collide with.
    QVERIFY(f.relief(maria, QStringLiteral("voluntary"), 300000).ok());
    const OpResult equalised = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), posted);
    QVERIFY2(equalised.ok(), qPrintable(equalised.error));
    QVERIFY(equalised.id > 0);
    if (reversed)
        QVERIFY(documents(f).storno(equalised.id, QDate(2027, 1, 21)).ok());

    // Found by its date, which works because there is one payroll for each month end.
    const qint64 payroll =
        f.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type_code = 'ВЗ' AND doc_date = ?"), {month})
            .toLongLong();
    const QString reference = DocumentRepository(f.d()).reference(equalised.id);
    const QString expected = refusal == QLatin1String("posted")
        ? QStringLiteral("Ведомостта е от доходите за 2026 г., чийто годишен данък е изравнен с %1 от 20.01.2027. "
                         "Сторнирайте първо изравняването, после ведомостта.")
              .arg(reference)
        : refusal == QLatin1String("draft")
        ? QStringLiteral("Ведомостта е от доходите за 2026 г., чийто годишен данък е изравнен с МО (чернова). Изтрийте "
                         "първо черновата на изравняването, после сторнирайте ведомостта.")
        : QString();
    const int documentsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const int auditsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    // Asking and doing have to agree word for word: stornoRefusal() tells the reason in advance
    // and storno() gives the same one. Both return an empty text where the storno is allowed.
    QCOMPARE(documents(f).stornoRefusal(payroll), expected);
    const OpResult storno = documents(f).storno(payroll, QDate(2027, 2, 15));
    QCOMPARE(storno.error, expected);
    if (refusal.isEmpty()) {
        QVERIFY(storno.id > 0);
        return;
    }
    // The refused storno must leave no document and no audit record.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documentsBefore);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), auditsBefore);
}

// 12 × 2,000.00 less own contributions of 3,307.20: base 20,692.80; the voluntary insurance of 3,000.00 is capped at
// a tenth, 2,069.28: tax 10 % of 18,623.52 = 1,862.35 against 2,069.28 withheld, 206.93 back. December stornoed once
// the equalisation is, and posted again at 1,000.00 (own 137.80, tax 86.22): base 19,830.60, cap 1,983.06, tax
// 1,784.75 against 1,983.06 withheld, 198.31 back.
void TestAnnualTax::payrollStornoedAfterItsEqualisation()
{
    Firm f;
    const qint64 maria = f.hire(QStringLiteral("Мария Петрова Иванова"), QStringLiteral("8001011234"));
    const qint64 december = evenYear(f, maria);
    QVERIFY(f.relief(maria, QStringLiteral("voluntary"), 300000).ok());
    const OpResult first = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(f.rowOf(2026, maria).relief_by_kind.value(QStringLiteral("voluntary")), Money{206928});
    QCOMPARE(f.rowOf(2026, maria).diff_cents, Money{-20693});

    // The order of the three steps is the rule under test: the payroll is refused first, then the
    // equalisation is undone, and the same storno of the payroll goes through.
    QVERIFY(!documents(f).storno(december, QDate(2027, 1, 21)).ok());
    QVERIFY(documents(f).storno(first.id, QDate(2027, 1, 21)).ok());
    const OpResult storno = documents(f).storno(december, QDate(2027, 1, 21));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    // The corrected December. The eleven other months stay, so the income becomes 22,000.00 +
    // 1,000.00 = 23,000.00, with nothing left of the stornoed 2,000.00.
    f.month(QStringLiteral("2026-12-31"), maria, 100000, 13780, 8622);
    const OpResult second = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QVERIFY2(second.ok(), qPrintable(second.error));
    const AnnualTaxRow r = f.rowOf(2026, maria);
    QCOMPARE(r.income_cents, Money{2300000});
    // The cap is worked out again from the smaller base, so the same declared 3,000.00 now gives
    // less than in the first settlement.
    QCOMPARE(r.relief_by_kind.value(QStringLiteral("voluntary")), Money{198306});
    QCOMPARE(r.tax_cents, Money{178475});
    QCOMPARE(r.withheld_cents, Money{198306});
    QCOMPARE(r.diff_cents, Money{-19831});
    QCOMPARE(r.document_id, second.id);
}

// A payroll can reach the books in two ways, by posting a saved draft or by saving and posting in
// one step, and both have to meet the same refusal. The remaining rows vary the state of the
// equalisation and the year December is paid in.
void TestAnnualTax::payrollPostedAfterEqualisation_data()
{
    QTest::addColumn<bool>("saved");           // December saved to post, else its draft posted
    QTest::addColumn<QString>("decemberPaid"); // the payment date of December 2026; empty: none
    QTest::addColumn<bool>("posted");          // the equalisation of 2026
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("refusal"); // "posted", "draft" or empty

    QTest::newRow("draft posted") << false << "" << true << false << "posted";
    QTest::newRow("saved to post") << true << "" << true << false << "posted";
    QTest::newRow("equalisation a draft") << false << "" << false << false << "draft";
    QTest::newRow("paid in the next year") << false << "2027-01-10" << true << false << "";
    QTest::newRow("equalisation reversed") << false << "" << true << true << "";
}

// January to November 2026 at 2,000.00 (own contributions 13.78 % = 275.60, tax 10 % of 1,724.40 = 172.44): base
// 22,000.00 − 3,031.60 = 18,968.40; the voluntary insurance of 2,500.00 is capped at a tenth, 1,896.84: tax 10 % of
// 17,071.56 = 1,707.16 against 1,896.84 withheld, 189.68 back. December is then posted only once that equalisation
// is gone: twelve months give base 20,692.80, cap 2,069.28, tax 10 % of 18,623.52 = 1,862.35 against 2,069.28
// withheld, 206.93 back.
void TestAnnualTax::payrollPostedAfterEqualisation()
{
    QFETCH(bool, saved);
    QFETCH(QString, decemberPaid);
    QFETCH(bool, posted);
    QFETCH(bool, reversed);
    QFETCH(QString, refusal);

    Firm f;
    const qint64 maria = f.hire(QStringLiteral("Мария Петрова Иванова"), QStringLiteral("8001011234"));
    for (int m = 1; m <= 11; ++m)
        f.month(QDate(2026, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate), maria, 200000, 27560, 17244);
    if (!decemberPaid.isEmpty())
        f.paid(2026, 12, decemberPaid);
    QVERIFY(f.relief(maria, QStringLiteral("voluntary"), 250000).ok());
    const OpResult equalised = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), posted);
    QVERIFY2(equalised.ok(), qPrintable(equalised.error));
    // The frozen figures of eleven months, compared further down with those of twelve.
    const AnnualTaxRow eleven = f.rowOf(2026, maria);
    QCOMPARE(eleven.insurance_cents, Money{303160});
    QCOMPARE(eleven.relief_by_kind.value(QStringLiteral("voluntary")), Money{189684});
    QCOMPARE(eleven.tax_base_cents, Money{1707156});
    QCOMPARE(eleven.tax_cents, Money{170716});
    QCOMPARE(eleven.withheld_cents, Money{189684});
    QCOMPARE(eleven.diff_cents, Money{-18968});
    QSqlQuery order = f.db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries WHERE "
                                                "document_id = ?"),
                                 {equalised.id});
    // One line and no more: 454/421 is a refund, and the amount is positive although the
    // difference is −189.68.
    QVERIFY(order.next());
    QCOMPARE(order.value(0).toString(), QStringLiteral("454"));
    QCOMPARE(order.value(1).toString(), QStringLiteral("421"));
    QCOMPARE(order.value(2).toLongLong(), 18968);
    QVERIFY(!order.next());
    // Releases the statement before the same database is written to again; a query still open on
    // the table could get in the way of the storno.
    order.finish();
    if (reversed)
        QVERIFY(documents(f).storno(equalised.id, QDate(2027, 1, 21)).ok());

    const QString reference = DocumentRepository(f.d()).reference(equalised.id);
    const QString expected = refusal == QLatin1String("posted")
        ? QStringLiteral("Ведомостта е от доходите за 2026 г., чийто годишен данък е изравнен с %1 от 20.01.2027. "
                         "Сторнирайте първо изравняването, после осчетоводете ведомостта.")
              .arg(reference)
        : refusal == QLatin1String("draft")
        ? QStringLiteral("Ведомостта е от доходите за 2026 г., чийто годишен данък е изравнен с %1. Изтрийте първо "
                         "черновата на изравняването, после осчетоводете ведомостта.")
              .arg(reference)
        : QString();
    // December's payroll as its month's calculation saves it, a draft or posted at once.
    qint64 draft = 0;
    // Called twice in most rows, before and after the equalisation is undone. The draft is made on
    // the first call and kept in "draft", so the second call posts the very same document. When
    // saving at once, the second call starts a new one.
    const auto december = [&]() -> OpResult {
        if (!saved) {
            if (draft == 0) {
                draft = f.oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), QStringLiteral("2026-12-31"),
                                          QStringLiteral("604"), QStringLiteral("421"), false);
                f.line(draft, maria, 200000, 27560, 17244);
            }
            const OpResult result = documents(f).post(draft);
            // Gives the draft's own id on success, so both ways report the payroll in the same
            // form.
            return result.ok() ? OpResult{draft, {}} : result;
        }
        DocumentInput input;
        input.typeCode = QStringLiteral("ВЗ");
        input.date = QDate(2026, 12, 31);
        input.partnerLabel = QStringLiteral("Персонал");
        input.basis = QStringLiteral("Заплати за м. 12.2026");
        DocumentService service = documents(f);
        service.guard = rights::entry::Hr;
        const SavedDocument result = service.saveLines(
            input, {journalLine(QStringLiteral("604"), QStringLiteral("421"), Money{200000}, QStringLiteral("Заплати"))},
            true);
        // The payroll line needs the id of the saved document, so it comes afterwards. While
        // saveLines() decides there is no line yet, and the refusal has to rest on the document
        // itself.
        if (result.ok())
            f.line(result.id, maria, 200000, 27560, 17244);
        return OpResult{result.id, result.error};
    };
    const int documentsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const int auditsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    const OpResult first = december();
    QCOMPARE(first.error, expected);
    if (refusal.isEmpty()) {
        QVERIFY(first.id > 0);
        // After the reversal the year can be settled again, now with December in it: 206.93 back
        // instead of 189.68. In the other allowed row December belongs to 2027 and the standing
        // settlement needs no change.
        if (reversed) {
            const OpResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
            QVERIFY2(again.ok(), qPrintable(again.error));
            QCOMPARE(f.rowOf(2026, maria).diff_cents, Money{-20693});
        }
        return;
    }
    // The draft itself is the one document more. Saving to post must leave nothing at all, since
    // the refusal undoes the whole save.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documentsBefore + (saved ? 0 : 1));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), auditsBefore);
    // A refused posting leaves the draft as it was, ready to be posted later.
    if (draft > 0)
        QCOMPARE(f.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {draft}).toString(),
                 QStringLiteral("draft"));

    // Once the equalisation is taken back, December goes in and the year is settled on twelve months.
    if (posted)
        QVERIFY(documents(f).storno(equalised.id, QDate(2027, 1, 21)).ok());
    else
        QVERIFY(documents(f).deleteDraft(equalised.id).ok());
    // The same call that was refused above; nothing but the equalisation has changed in between.
    const OpResult second = december();
    QVERIFY2(second.ok(), qPrintable(second.error));
    const OpResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    const AnnualTaxRow twelve = f.rowOf(2026, maria);
    QCOMPARE(twelve.income_cents, Money{2400000});
    QCOMPARE(twelve.relief_by_kind.value(QStringLiteral("voluntary")), Money{206928});
    QCOMPARE(twelve.tax_cents, Money{186235});
    QCOMPARE(twelve.withheld_cents, Money{206928});
    QCOMPARE(twelve.diff_cents, Money{-20693});
}

// Антон: January to November 2026 at 2,000.00 (own contributions 13.78 % = 275.60, tax 10 % of 1,724.40 = 172.44):
// base 22,000.00 − 3,031.60 = 18,968.40, tax 1,896.84, as withheld; the settlement has no order. Борис, hired on
// 1 December, has December's 2,000.00 (275.60, 172.44) and a voluntary insurance of 500.00, capped at a tenth of
// 1,724.40, 172.44: tax 10 % of 1,551.96 = 155.20, 17.24 back, which the year settled again books 454/421.
void TestAnnualTax::settledAgainWithoutOrder()
{
    Firm f;
    const qint64 anton = f.hire(QStringLiteral("Антон Петров Иванов"), QStringLiteral("8001011234"));
    for (int m = 1; m <= 11; ++m)
        f.month(QDate(2026, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate), anton, 200000, 27560, 17244);
    const OpResult even = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
    QVERIFY2(even.ok(), qPrintable(even.error));
    // No difference and therefore no order, but the year is settled: the row is there with an
    // empty document_id.
    QCOMPARE(even.id, 0);
    // Reads the stored row as one string, so the figures can be compared before and after the
    // second settlement. The last field is 1 when the row has no document.
    const auto antonStored = [&] {
        return f.db->scalar(QStringLiteral("SELECT printf('%d %d %d %d %d %d %d', income_cents, insurance_cents, "
                                           "relief_cents, tax_cents, withheld_cents, diff_cents, document_id IS NULL) "
                                           "FROM annual_tax WHERE year = 2026 AND employee_id = ?"),
                            {anton})
            .toString();
    };
    const QString antonExpected = QStringLiteral("2200000 303160 0 189684 189684 0 1");
    QCOMPARE(antonStored(), antonExpected);

    const qint64 boris = f.hire(QStringLiteral("Борис Колев Стоев"), QStringLiteral("8101011234"),
                                QStringLiteral("hired_on = '2026-12-01'"));
    QVERIFY(f.relief(boris, QStringLiteral("voluntary"), 50000).ok());
    const qint64 december = f.oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), QStringLiteral("2026-12-31"),
                                              QStringLiteral("604"), QStringLiteral("421"), false);
    f.line(december, boris, 200000, 27560, 17244);
    // Allowed although 2026 is settled: there is no order that this payroll could contradict.
    // Compare payrollPostedAfterEqualisation(), where an order exists and the same step is
    // refused.
    const OpResult posted = documents(f).post(december);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    // The new employee was not in the first settlement, so the row is a calculation and not a
    // frozen result: 155.20 − 172.44 = −17.24.
    QVERIFY(!f.rowOf(2026, boris).settled_on.isValid());
    QCOMPARE(f.rowOf(2026, boris).diff_cents, Money{-1724});

    // A settlement without an order may be replaced simply by settling again; nothing has to be
    // undone first.
    const OpResult again = f.service().settleAnnualTax(2026, QDate(2027, 1, 25), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QVERIFY(again.id > 0);
    // group_concat would join several lines with commas, so this comparison also shows that the
    // order has a single line: the person without a difference gets none.
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents || "
                                         "' ' || note) FROM entries WHERE document_id = ?"),
                          {again.id})
                 .toString(),
             QStringLiteral("454/421 1724 Възстановен данък по чл. 49, ал. 6 ЗДДФЛ: Борис Колев Стоев"));
    // Same figures as before and still no document. The next check shows that the date did move to
    // the new settlement, so the row was replaced along with the other.
    QCOMPARE(antonStored(), antonExpected);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE settled_on = '2027-01-25'")), 2);
    const AnnualTaxRow settled = f.rowOf(2026, boris);
    QCOMPARE(settled.tax_cents, Money{15520});
    QCOMPARE(settled.diff_cents, Money{-1724});
    QCOMPARE(settled.document_id, again.id);
    QVERIFY(settled.posted);
    // The replacement leaves a record of its own, since no storno is there to show that the first
    // settlement is gone.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?"),
                     {QStringLiteral("Годишното изравняване на данъка за 2026 г. без разлики се заменя с ново")}),
             1);
    const QString text = QStringDecoder("Windows-1251").decode(f.service().report73(2026, nullptr, nullptr));
    QVERIFY(text.contains(QStringLiteral("<diff18>-17.24</diff18><sum19refund>17.24</sum19refund>")));
    // The refund appears for one person alone; a settlement without a difference writes no such
    // element.
    QCOMPARE(text.count(QStringLiteral("<sum19refund>")), 1);

    // Now the year has an order: it stands until reversed.
    QCOMPARE(f.service().settleAnnualTax(2026, QDate(2027, 1, 26), true).error,
             QStringLiteral("Годишният данък за 2026 г. вече е изравнен."));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax WHERE settled_on = '2027-01-25'")), 2);
}

void TestAnnualTax::report73()
{
    Firm f;
    // A phone of 27 characters, kept from before the form allowed only 20: cut to 20.
    f.db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('company.phone', "
                              "'02 123 456 789 012 345 678 9'), ('company.email', 'office@alfa.bg')"));
    // The blanks around the number must not reach the file. Leaving in November means no main
    // employer at the end of the year, and so no section on the equalised base in the expected
    // text.
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral(" 8101011234 "), "left_on = '2026-11-30'");
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 0, 10000);
    QString error;
    // Starts at −1, so that the 1 below can only have been set by report73().
    int count = -1;
    const QByteArray bytes = f.service().report73(2026, &error, &count);
    QCOMPARE(error, QString());
    QCOMPARE(count, 1);
    // The whole file, character by character: CRLF after the header and at the end, "&" escaped in
    // both places where the company's name stands, no second name for a name of two parts, and no
    // health insurance element as there are no own contributions.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\r\n<dec736><year>2026</year><part1><eik>123456789</eik>"
        "<name>Алфа &amp; Бета ООД</name><phone>02 123 456 789 012 3</phone><mail>office@alfa.bg</mail>"
        "<reprname>Георги Георгиев</reprname></part1><part2><rowsenum><correctioncode>0</correctioncode>"
        "<firstname>Ана</firstname><thirdname>Стоева</thirdname><identtype>0</identtype><ident>8101011234</ident>"
        "<ismainemployer>0</ismainemployer><incomedata><incomerows><rowsenum><incomecode>101</incomecode>"
        "<employereik>123456789</employereik><employername>Алфа &amp; Бета ООД</employername><income>1000.00</income>"
        "<advancetax>100.00</advancetax></rowsenum></incomerows><sumtaxdeducted>100.00</sumtaxdeducted></incomedata>"
        "</rowsenum></part2></dec736>\r\n");
    QCOMPARE(QStringDecoder("Windows-1251").decode(bytes), expected);
    // Looks at the raw bytes of the first name. The comparison above goes through a decoder; this
    // one does not and pins the encoding itself.
    QVERIFY(bytes.contains("<firstname>\xC0\xED\xE0</firstname>")); // Windows-1251
}

// 63.88 withheld leaves 12.34 to be collected up to 76.22; 126.22 leaves 50.00 to give back. An
// invalid date stands for a year not settled.
void TestAnnualTax::report73Settlement_data()
{
    QTest::addColumn<QDate>("settledOn");
    QTest::addColumn<qint64>("withheld");
    QTest::addColumn<QString>("settlement");
    // Base 1,000.00 − 137.80 − relief 100.00 (children) = 762.20, tax 76.22.
    QTest::newRow("withheld by 31 January") << QDate(2027, 1, 31) << qint64(6388)
                                            << "<sum19deducted>12.34</sum19deducted></taxbase49>"
                                               "<sumtaxdeducted>76.22</sumtaxdeducted>";
    // One day later than the row above and the sum changes its place: it is no longer added to the
    // tax deducted, which stays at 63.88, but remains as an open difference.
    QTest::newRow("withheld on 1 February") << QDate(2027, 2, 1) << qint64(6388)
                                            << "<diff18>12.34</diff18></taxbase49><sumtaxdeducted>63.88</sumtaxdeducted>";
    // The refund lowers the tax deducted: 126.22 − 50.00 = 76.22.
    QTest::newRow("refund") << QDate(2027, 1, 15) << qint64(12622)
                            << "<diff18>-50.00</diff18><sum19refund>50.00</sum19refund></taxbase49>"
                               "<sumtaxdeducted>76.22</sumtaxdeducted>";
    // The difference is calculated and shown, but without a settlement nothing was paid back, so
    // the tax deducted remains 126.22.
    QTest::newRow("not settled") << QDate() << qint64(12622)
                                 << "<diff18>-50.00</diff18></taxbase49><sumtaxdeducted>126.22</sumtaxdeducted>";
}

void TestAnnualTax::report73Settlement()
{
    QFETCH(QDate, settledOn);
    QFETCH(qint64, withheld);
    QFETCH(QString, settlement);
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Мария Стоева"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 13780, withheld);
    QVERIFY(f.relief(ana, QStringLiteral("children"), 10000).ok());
    if (settledOn.isValid())
        QVERIFY(f.service().settleAnnualTax(2026, settledOn, true).ok());
    const QString text = QStringDecoder("Windows-1251").decode(f.service().report73(2026, nullptr, nullptr));
    // A name of three parts fills the second name as well, unlike the one in report73().
    QVERIFY(text.contains(QStringLiteral("<firstname>Ана</firstname><secondname>Мария</secondname>")));
    QVERIFY(text.contains(QStringLiteral("<healthinsbg>137.80</healthinsbg>")));
    QVERIFY(text.contains(QStringLiteral("<ismainemployer>1</ismainemployer>")));
    // This part is the same in all rows, since it depends on income, contributions and relief and
    // not on the settlement: 1,000.00 − 137.80 = 862.20, less 100.00 is 762.20, and a tenth of
    // that is 76.22.
    QVERIFY(text.contains(QStringLiteral("<taxbase251>862.20</taxbase251><taxbase49><taxbase>862.20</taxbase>"
                                         "<taxreductionchildren>100.00</taxreductionchildren>"
                                         "<taxbase491>762.20</taxbase491><tax>76.22</tax>")));
    QVERIFY2(text.contains(settlement), qPrintable(text));
}

void TestAnnualTax::report73Refusals()
{
    Firm f;
    QString error;
    int count = -1;
    QVERIFY(f.service().report73(2026, &error, &count).isEmpty());
    QCOMPARE(error, QStringLiteral("През 2026 г. няма изплатени доходи по трудови правоотношения."));
    // Eleven digits, one too many for the personal number.
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("81010112345"));
    // All sums are zero, yet the payroll counts as paid income and takes the report past the
    // refusal for an empty year, on to the check of the person.
    f.month(QStringLiteral("2026-10-31"), ana, 0, 0, 0);
    QVERIFY(f.service().report73(2026, &error, &count).isEmpty());
    QCOMPARE(error, QStringLiteral("Ана Стоева: липсва фамилия или ЕГН (ЛНЧ)."));
    // The person's wrong number is still there, but the company's 13 digits are reported, so the
    // company is checked first.
    f.db->exec(QStringLiteral("UPDATE company SET eik = '1234567890123'"));
    QVERIFY(f.service().report73(2026, &error, &count).isEmpty());
    QCOMPARE(error, QStringLiteral("Справката се подава само от ЕИК с 9 или 10 цифри: „Файл › Данни за фирмата“."));
    // Not one of the three refusals touched the count.
    QCOMPARE(count, -1);
}

void TestAnnualTax::report73File()
{
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-10-31"), ana, 0, 0, 0);
    QTemporaryDir dir;
    const DeclarationExport out = f.service().exportTo(QStringLiteral("spr73"), QStringLiteral("2026"), dir.path(),
                                                       QDate(2027, 2, 10));
    QCOMPARE(out.error, QString());
    QCOMPARE(out.records, 1);
    // The file goes into a folder named after the report and the year, created below the chosen
    // one.
    QCOMPARE(out.path, dir.filePath(QStringLiteral("Справка по чл. 73 за 2026/SPR73_6.xml")));
    QFile file(out.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A gross of 0 still writes the income; no own contributions leave out the health insurance.
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("<income>0.00</income><advancetax>0.00</advancetax></rowsenum>"));
    // An export also leaves a line in declaration_log, with the kind, the year, the file name and
    // the number of people in it.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'SPR73' AND year = 2026 AND "
                                    "file_name = 'SPR73_6.xml' AND records = 1")),
             1);

    // A real XML reader takes the file, with the company's "&" and a "<" in the representative's name.
    f.db->exec(QStringLiteral("UPDATE company SET representative = 'Г. <Георгиев>'"));
    // Exports the same year into the same folder again, so a file left from before must not stand
    // in the way.
    const DeclarationExport again = f.service().exportTo(QStringLiteral("spr73"), QStringLiteral("2026"), dir.path(),
                                                         QDate(2027, 2, 10));
    QCOMPARE(again.error, QString());
    // Everything above has been checked by now. Without the tool just the reading by an outside
    // parser is left out, and the test is reported as skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QSKIP("xmllint (libxml2-utils) is not installed");
    QProcess lint;
    // string() gives the text with its entities resolved, so the "<" comes back as typed only if
    // the file holds it escaped.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(//reprname)"), again.path});
    QVERIFY(lint.waitForFinished(30000));
    QCOMPARE(lint.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QStringLiteral("Г. <Георгиев>"));
}

// Needs nothing but the class declaration, so the two slots on erasure can be defined after it.
QTEST_MAIN(TestAnnualTax)
void TestAnnualTax::erasureRenamesTheEqualisation_data()
{
    // The person's name stands in the order's note and, after a storno, in the note of the
    // reversing document too; the two rows cover both states.
    QTest::addColumn<bool>("reversed");
    QTest::newRow("the order stands") << false;
    QTest::newRow("the order stornoed on 21.01.2027") << true;
}

// Ана Стоева Колева: 1,000.00 less own contributions 137.80, tax 10 % of 862.20 = 86.22 against 70.00 withheld:
// 16.22 withheld by the order of 20.01.2027 (421/454), which names her. Erased on 02.01.2077, once her payroll of 2026
// is kept 50 years, her name leaves its line and its storno's; Иво's line keeps his.
void TestAnnualTax::erasureRenamesTheEqualisation()
{
    QFETCH(bool, reversed);
    Firm f;
    const qint64 ana = f.hire(QStringLiteral("Ана Стоева Колева"), QStringLiteral("8101011234"));
    f.month(QStringLiteral("2026-10-31"), ana, 100000, 13780, 7000);
    const qint64 ivo = f.hire(QStringLiteral("Иво Колев"), QStringLiteral("8201011234"));
    f.month(QStringLiteral("2026-10-31"), ivo, 100000, 13780, 7500); // 11.22 still to withhold
    const OpResult settled = f.service().settleAnnualTax(2026, QDate(2027, 1, 20), true);
    QVERIFY2(settled.ok(), qPrintable(settled.error));
    if (reversed) {
        // The storno deletes the settlement's rows, so the order can no longer be reached through
        // annual_tax; the erasure still has to find the name in the entries.
        QVERIFY(documents(f).storno(settled.id, QDate(2027, 1, 21)).ok());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM annual_tax")), 0);
    }
    const QDate from(2027, 1, 1);
    const QDate to(2027, 1, 31);
    // Makes sure that the name is there to begin with; otherwise the checks after the erasure
    // would prove nothing. January 2027 holds the order and its storno.
    QVERIFY(namedInBooks(f.d(), PersonTable::Employees, ana, from, to));
    // The leaving date comes after the settlement and after 31 December 2026, so both were still
    // employed at the year's end and belong in the equalisation.
    f.db->exec(QStringLiteral("UPDATE employees SET left_on = '2027-03-31' WHERE id IN (?, ?)"), {ana, ivo});

    const GdprService gdpr(f.d(), access::System);
    // With the general term as short as one year, it is the 50 years for payrolls that hold the
    // data until the end of 2076, and the erasure of 2 January 2077 is past them.
    QVERIFY(gdpr.setKeepYears(1).ok());
    const OpResult erased = gdpr.erase(QStringLiteral("employee-%1").arg(ana), QDate(2077, 1, 2));
    QCOMPARE(erased.error, QString());
    // The dates pick the order of the 20th and, if there is one, its storno of the 21st. Ordered
    // by date, the original lines come first.
    QSqlQuery q = f.db->exec(QStringLiteral("SELECT e.amount_cents, e.note FROM entries e JOIN documents d ON "
                                            "d.id = e.document_id WHERE d.doc_date BETWEEN '2027-01-20' AND "
                                            "'2027-01-21' ORDER BY d.doc_date, e.line_no"));
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    const QString withheld = QStringLiteral("Удържан данък по чл. 49, ал. 5 ЗДДФЛ: ");
    // The name is replaced by a label with the employee's id, so the lines of one person can still
    // be told from those of others.
    const QString label = QStringLiteral("Заличено лице %1").arg(ana);
    QStringList expected{QStringLiteral("1622 ") + withheld + label, QStringLiteral("1122 ") + withheld + "Иво Колев"};
    // The storno repeats the notes with a prefix and the amounts with a minus. Its line for the
    // erased person has to change too, and the colleague's has to keep the name.
    if (reversed)
        expected << QStringLiteral("-1622 Сторно: ") + withheld + label
                 << QStringLiteral("-1122 Сторно: ") + withheld + "Иво Колев";
    QCOMPARE(lines, expected);
    // Looks through the entries of every document, not just the two listed above, for what is left
    // of the surname.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE instr(note, 'Стоева') > 0")), 0);
}

#include "tst_annualtax.moc"
