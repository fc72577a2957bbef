/*
 * Checks the plan of advance tax instalments, the yearly tax on marked expense accounts and the
 * register of tax withheld at source. The tests build their books in a fresh TaxBooks, call its
 * tax() service and compare the values it returns or the lines of the order it wrote. Several of
 * them then post, storno or delete that order through service(), because the tax figures must
 * follow what the books hold at that moment. Amounts are whole cents, so 10 000,00 is 1000000, and
 * rates are millionths of a percent, so 5 % is 5000000.
 */
#include "taxfixture.h"

#include "services/settingvalues.h"

using namespace tuvel;
using namespace tuvel::test;

// Qt Test runs the private slots in the order declared and calls a test once per row of the slot
// with the same name and the _data suffix, so the two names must change together. No test relies
// on another: the books are built inside each one.
class TestTaxPayments : public QObject {
    Q_OBJECT

private slots:
    void advanceKind_data();
    void advanceKind();
    void advanceInstalments();
    void priorSalesFromLedger();
    void interestBase_data();
    void interestBase();
    void forecastRefusals_data();
    void forecastRefusals();

    void expenseTax();
    void expenseTaxMarkedOnly_data();
    void expenseTaxMarkedOnly();
    void expenseTaxAccrual();
    void expenseTaxReversedNextYear_data();
    void expenseTaxReversedNextYear();
    void expenseAccountMarks();

    void withholdDividend();
    void withholdingReversed();
    void withholdingStornoedLater_data();
    void withholdingStornoedLater();
    void withholdingFollowsOrder_data();
    void withholdingFollowsOrder();
    void withholdOtherRateGiven();
    void withholdRefusals_data();
    void withholdRefusals();
    void withholdingDue_data();
    void withholdingDue();
    void withholdingRolledBack();
};

// Both limits belong to the lower band: sales equal to a threshold keep the lighter plan and one
// cent more moves to the next. The rows "by choice" show that a stored kind beats the thresholds
// in either direction. Only quarterly payments chosen below the lower threshold are marked
// voluntary; monthly ones at the same sales are not.
void TestTaxPayments::advanceKind_data()
{
    QTest::addColumn<qint64>("sales");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("voluntary");
    // Thresholds 153 387,56 and 1 533 875,64.
    QTest::newRow("equal to the lower") << qint64(15338756) << QStringLiteral("auto") << QStringLiteral("none") << false;
    QTest::newRow("a cent above the lower") << qint64(15338757) << QStringLiteral("auto") << QStringLiteral("quarterly")
                                            << false;
    QTest::newRow("equal to the upper") << qint64(153387564) << QStringLiteral("auto") << QStringLiteral("quarterly")
                                        << false;
    QTest::newRow("a cent above the upper") << qint64(153387565) << QStringLiteral("auto") << QStringLiteral("monthly")
                                            << false;
    QTest::newRow("quarterly by choice") << qint64(100) << QStringLiteral("quarterly") << QStringLiteral("quarterly") << true;
    QTest::newRow("monthly by choice") << qint64(100) << QStringLiteral("monthly") << QStringLiteral("monthly") << false;
    QTest::newRow("none by choice") << qint64(153387565) << QStringLiteral("none") << QStringLiteral("none") << false;
}

void TestTaxPayments::advanceKind()
{
    QFETCH(qint64, sales);
    QFETCH(QString, stored);
    TaxBooks b;
    // The forecast must stay above zero here, because a forecast of 0 gives no instalments and the
    // count checked below would fail for quarterly and monthly plans.
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{sales}, stored).ok());
    const AdvancePlan plan = b.tax().advances(2026);
    QTEST(plan.kind, "kind");
    QTEST(plan.voluntary, "voluntary");
    // Any stored kind other than "auto" counts as a choice, "none" included, even where it matches
    // what the sales alone would give.
    QCOMPARE(plan.chosen, stored != QLatin1String("auto"));
    QCOMPARE(plan.noneThreshold, Money{15338756});
    QCOMPARE(plan.monthlyThreshold, Money{153387564});
    QCOMPARE(plan.payments.size(), plan.kind == QLatin1String("monthly") ? 12 : plan.kind == QLatin1String("none") ? 0 : 3);
    // Reached by the row "quarterly by choice" alone: a voluntary plan bears no interest, however
    // far the tax of 99 999,99 exceeds what was paid in advance.
    if (plan.voluntary)
        QCOMPARE(plan.interestBase(Money{9999999}), Money{0});
}

// Forecast 10 000,00 at 10 %: annual tax 1 000,00. Dates falling on a weekend move to the Monday.
void TestTaxPayments::advanceInstalments()
{
    TaxBooks b;
    // Sales of 200 000,00 lie between the thresholds, so "auto" settles on quarterly without a
    // choice.
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("auto")).ok());
    AdvancePlan plan = b.tax().advances(2026);
    QCOMPARE(plan.kind, QStringLiteral("quarterly"));
    QStringList got;
    for (const AdvancePayment &p : plan.payments)
        got << QStringLiteral("%1 %2 %3").arg(p.label, p.due.toString(Qt::ISODate)).arg(p.amount.cents);
    // Each instalment is a quarter of the annual tax, 250,00, and there are only three, so the
    // plan adds up to 750,00 and the last quarter of the tax is not paid in advance.
    QCOMPARE(got, (QStringList{QStringLiteral("Q1 2026-04-15 25000"), QStringLiteral("Q2 2026-07-15 25000"),
                               QStringLiteral("Q3 2026-12-01 25000")}));
    QCOMPARE(plan.total(), Money{75000});

    // The same year is saved again with another kind: the new choice replaces the stored one, and
    // the plan has to be fetched anew because the old object keeps its values.
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("monthly")).ok());
    plan = b.tax().advances(2026);
    got.clear();
    for (const AdvancePayment &p : plan.payments)
        got << QStringLiteral("%1 %2 %3").arg(p.label, p.due.toString(Qt::ISODate)).arg(p.amount.cents);
    // The first four instalments share 15 April and the twelfth is due on 1 December. 15.08.2026
    // is a Saturday and 15.11.2026 a Sunday, hence the 17th and the 16th.
    QCOMPARE(got, (QStringList{QStringLiteral("01 2026-04-15 8333"), QStringLiteral("02 2026-04-15 8333"),
                               QStringLiteral("03 2026-04-15 8333"), QStringLiteral("04 2026-04-15 8333"),
                               QStringLiteral("05 2026-05-15 8333"), QStringLiteral("06 2026-06-15 8333"),
                               QStringLiteral("07 2026-07-15 8333"), QStringLiteral("08 2026-08-17 8333"),
                               QStringLiteral("09 2026-09-15 8333"), QStringLiteral("10 2026-10-15 8333"),
                               QStringLiteral("11 2026-11-16 8333"), QStringLiteral("12 2026-12-01 8333")}));
    // 1 000,00 / 12 is cut to 83,33, and 12 x 83,33 = 999,96: the missing 0,04 is not added to any
    // instalment.
    QCOMPARE(plan.total(), Money{99996});

    // A day the government declares non-working moves the instalment too.
    b.db->exec(QStringLiteral("UPDATE legal_params SET value = '2026-07-15' WHERE key = 'calendar.extra_nonworking'"));
    // Back to quarterly, so that at(1) is the Q2 instalment. 15.07.2026 is a Wednesday, so it
    // would stay in place without the declared day; with it the date moves by one day, to
    // Thursday.
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("quarterly")).ok());
    QCOMPARE(b.tax().advances(2026).payments.at(1).due, QDate(2026, 7, 16));

    // A forecast of 0 gives no payments.
    QVERIFY(b.tax().setForecast(2026, Money{0}, Money{20000000}, QStringLiteral("quarterly")).ok());
    QVERIFY(b.tax().advances(2026).payments.isEmpty());
}

// The plan for 2026 rests on the net sales of 2024, two years back. The ledger supplies them when
// none are stored, so orders posted later can change the kind of a plan that nobody touched.
void TestTaxPayments::priorSalesFromLedger()
{
    TaxBooks b;
    AdvancePlan plan = b.tax().advances(2026);
    // Without sales in the ledger the value is absent rather than 0, and the plan falls to "none"
    // without counting as chosen.
    QVERIFY(!plan.priorSales);
    QCOMPARE(plan.kind, QStringLiteral("none"));
    QVERIFY(!plan.chosen);

    // The net sales of 2024: goods 200 000,00 less a return of 10 000,00, products 5 000,00; the cost of what was sold
    // (120 000,00 of goods, 3 000,00 of products), 2025 and the closing order do not count.
    b.account(QStringLiteral("303"), QStringLiteral("active"));
    b.account(QStringLiteral("701"), QStringLiteral("income"));
    // The orders name the debit account first, then the credit one. A sale credits 7021 against
    // 411 and a return is the same pair turned round, while the cost of goods debits 7021 against
    // 304. Both debits hit the same income account, so the account on the other side has to tell a
    // return from a cost.
    b.order(QDate(2024, 6, 1), QStringLiteral("411"), QStringLiteral("7021"), 20000000);
    b.order(QDate(2024, 6, 1), QStringLiteral("7021"), QStringLiteral("304"), 12000000);
    b.order(QDate(2024, 7, 1), QStringLiteral("7021"), QStringLiteral("411"), 1000000);
    b.order(QDate(2024, 8, 1), QStringLiteral("411"), QStringLiteral("701"), 500000);
    b.order(QDate(2024, 8, 1), QStringLiteral("701"), QStringLiteral("303"), 300000);
    b.order(QDate(2024, 12, 31), QStringLiteral("702"), QStringLiteral("117"), 300000, QStringLiteral("ПС"));
    b.order(QDate(2025, 6, 1), QStringLiteral("411"), QStringLiteral("702"), 99900000);
    plan = b.tax().advances(2026);
    // 200 000,00 - 10 000,00 + 5 000,00 = 195 000,00, above the lower threshold of 153 387,56 and
    // below the upper one, hence quarterly. Subtracting the costs as well would leave 72 000,00
    // and a plan of "none".
    QCOMPARE(plan.priorSales, std::optional<Money>(Money{19500000}));
    QCOMPARE(plan.kind, QStringLiteral("quarterly"));

    // Stored sales win over the ledger; saving without them reads the ledger again.
    QVERIFY(b.tax().setForecast(2026, Money{0}, Money{100}, QStringLiteral("auto")).ok());
    QCOMPARE(b.tax().advances(2026).priorSales, std::optional<Money>(Money{100}));
    QVERIFY(b.tax().setForecast(2026, Money{0}, std::nullopt, QStringLiteral("auto")).ok());
    // Absent sales must be stored as NULL and not as 0: a stored 0 would be a figure of its own
    // and would win over the ledger.
    QVERIFY(b.db->scalar(QStringLiteral("SELECT prior_sales_cents IS NULL FROM tax_advances WHERE year = 2026")).toBool());
    QCOMPARE(b.tax().advances(2026).priorSales, std::optional<Money>(Money{19500000}));
    QCOMPARE(b.lastAction(), QStringLiteral("Прогнозна данъчна печалба за 2026 г.: 0,00"));
}

// Interest is owed on the part of the tax that the plan, raised by a quarter, does not cover. For
// quarterly payments three quarters of the tax are compared: 1 300,00 gives 975,00, which is 37,50
// over 937,50, while 1 200,00 gives 900,00 and nothing. For monthly payments the whole tax is
// compared: 1 300,00 - 1 249,95 = 50,05, and a tax of exactly 1 249,95 still gives 0.
void TestTaxPayments::interestBase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("base");
    // Quarterly plan 750,00: raised by a quarter 937,50.
    QTest::newRow("quarterly, enough") << QStringLiteral("quarterly") << qint64(120000) << qint64(0);
    QTest::newRow("quarterly, too low") << QStringLiteral("quarterly") << qint64(130000) << qint64(3750);
    // Monthly plan 999,96: raised 1 249,95.
    QTest::newRow("monthly, too low") << QStringLiteral("monthly") << qint64(130000) << qint64(5005);
    QTest::newRow("monthly, enough") << QStringLiteral("monthly") << qint64(124995) << qint64(0);
    QTest::newRow("none") << QStringLiteral("none") << qint64(900000) << qint64(0);
}

void TestTaxPayments::interestBase()
{
    QFETCH(QString, kind);
    QFETCH(qint64, tax);
    TaxBooks b;
    // Sales of 2 000 000,00 are above both thresholds, so the quarterly plan is not a voluntary
    // one. With low sales it would be, and the base would be 0 whatever the tax.
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{200000000}, kind).ok());
    QTEST(b.tax().advances(2026).interestBase(Money{tax}).cents, "base");
}

// Each row breaks one rule and keeps the other values valid, so the refusal can come only from
// that rule. "Monthly" shows that the kind is compared with regard to case.
void TestTaxPayments::forecastRefusals_data()
{
    QTest::addColumn<qint64>("forecast");
    QTest::addColumn<qint64>("sales");
    QTest::addColumn<QString>("kind");
    QTest::newRow("negative forecast") << qint64(-1) << qint64(0) << QStringLiteral("auto");
    QTest::newRow("negative sales") << qint64(100) << qint64(-1) << QStringLiteral("auto");
    QTest::newRow("capital kind") << qint64(100) << qint64(0) << QStringLiteral("Monthly");
}

void TestTaxPayments::forecastRefusals()
{
    QFETCH(qint64, forecast);
    QFETCH(qint64, sales);
    QFETCH(QString, kind);
    TaxBooks b;
    // The snapshot is taken before the call and compared after it, so a refusal that had already
    // written something would show up here.
    const QString before = snapshot(b.d());
    QCOMPARE(b.tax().setForecast(2026, Money{forecast}, Money{sales}, kind).error,
             QStringLiteral("Въведете прогнозната данъчна печалба и нетните приходи като неотрицателни суми."));
    QCOMPARE(snapshot(b.d()), before);
    // The values are acceptable this time, so what is refused is the user: an auditor may not save
    // a forecast.
    QVERIFY(!b.tax(b.auditor()).setForecast(2026, Money{0}, std::nullopt, QStringLiteral("auto")).ok());
}

// Representative 1 000,00 on 602 and 6021, both marked, social expenses netting to −50,00, personal use 200,00 at 3 %.
void TestTaxPayments::expenseTax()
{
    TaxBooks b;
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("6021"), QStringLiteral("representative")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("611"), QStringLiteral("social")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("613"), QStringLiteral("personal_use")).ok());
    b.order(QDate(2026, 2, 1), QStringLiteral("602"), QStringLiteral("401"), 70000);
    b.order(QDate(2026, 3, 1), QStringLiteral("6021"), QStringLiteral("401"), 30000);
    b.order(QDate(2025, 3, 1), QStringLiteral("602"), QStringLiteral("401"), 55500); // another year
    // The social account is on the credit side, so its expenses come out as -50,00. The line is
    // still reported, but its tax is 0: a negative base neither gives a negative tax nor lowers
    // the tax of the other kinds.
    b.order(QDate(2026, 3, 1), QStringLiteral("401"), QStringLiteral("611"), 5000);
    b.order(QDate(2026, 3, 1), QStringLiteral("613"), QStringLiteral("401"), 20000);
    // The closing entry comes last: once it stands, the year takes no more postings.
    b.order(QDate(2026, 12, 31), QStringLiteral("117"), QStringLiteral("602"), 100000, QStringLiteral("ПС"));
    QStringList got;
    for (const ExpenseTaxLine &l : b.tax().expenseTax(2026))
        got << QStringLiteral("%1 %2 %3 %4").arg(l.kind).arg(l.expenses.cents).arg(l.rate.toString()).arg(l.tax.cents);
    // 602 and 6021 share a kind and so share one line, 700,00 + 300,00. The 1 000,00 that the
    // closing order takes off 602 is left out; counted, it would bring the representative expenses
    // to 0. Personal use has its own rate: 3 % of 200,00 is 6,00.
    QCOMPARE(got, (QStringList{QStringLiteral("representative 100000 10 10000"), QStringLiteral("social -5000 10 0"),
                               QStringLiteral("personal_use 20000 3 600")}));
}

// The rows turn on the parent of an account, not on its digits: 6091 begins with 609 but hangs
// under 6, so a mark on 609 does not reach it. A mark on 61 does reach 612, which is opened under
// it.
void TestTaxPayments::expenseTaxMarkedOnly_data()
{
    QTest::addColumn<QStringList>("marks"); // account=kind
    QTest::addColumn<QStringList>("lines"); // kind, expenses, rate, tax
    QTest::addColumn<qint64>("accrued");
    // 2026: 609 debits 2 000,00, 6091 (opened under group 6 beside 609) 3 000,00, 612 (under group 61) 400,00.
    QTest::newRow("609 marked, 6091 not")
        << QStringList{QStringLiteral("609=representative")}
        << QStringList{QStringLiteral("representative 200000 10 20000")} << qint64(20000);
    // Two kinds give two lines in the report, yet the accrual is a single amount: 200,00 + 300,00
    // = 500,00.
    QTest::newRow("609 and 6091 marked")
        << QStringList{QStringLiteral("609=representative"), QStringLiteral("6091=social")}
        << QStringList{QStringLiteral("representative 200000 10 20000"), QStringLiteral("social 300000 10 30000")}
        << qint64(50000);
    QTest::newRow("a group marked in an older file")
        << QStringList{QStringLiteral("61=social")} << QStringList{QStringLiteral("social 40000 10 4000")}
        << qint64(4000);
    // Each debit counts once, under the nearest marked account.
    QTest::newRow("a marked group and its sub-account of another kind")
        << QStringList{QStringLiteral("61=social"), QStringLiteral("612=representative")}
        << QStringList{QStringLiteral("representative 40000 10 4000")} << qint64(4000);
    // All three marks cover 612, and its 400,00 still count once: 2 000,00 + 3 000,00 + 400,00 = 5
    // 400,00. Adding up mark by mark would count the same debit up to three times.
    QTest::newRow("a marked group and its sub-account of the same kind")
        << QStringList{QStringLiteral("6=social"), QStringLiteral("61=social"), QStringLiteral("612=social")}
        << QStringList{QStringLiteral("social 540000 10 54000")} << qint64(54000);
}

// The tax on expenses counts the marked account alone; a group, as an older file may hold it marked, its
// sub-accounts.
void TestTaxPayments::expenseTaxMarkedOnly()
{
    QFETCH(QStringList, marks);
    QFETCH(QStringList, lines);
    QFETCH(qint64, accrued);
    TaxBooks b;
    b.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("6"));
    b.account(QStringLiteral("6091"), QStringLiteral("expense"), QStringLiteral("6"));
    b.account(QStringLiteral("61"), QStringLiteral("group"), QStringLiteral("6"));
    b.account(QStringLiteral("612"), QStringLiteral("expense"), QStringLiteral("61"));
    b.order(QDate(2026, 4, 1), QStringLiteral("609"), QStringLiteral("401"), 200000);
    b.order(QDate(2026, 4, 2), QStringLiteral("6091"), QStringLiteral("401"), 300000);
    b.order(QDate(2026, 4, 3), QStringLiteral("612"), QStringLiteral("401"), 40000);
    // The marks go straight into the table because setExpenseAccount() refuses a group such as 61,
    // and an older file may hold one.
    for (const QString &mark : marks)
        b.db->exec(QStringLiteral("INSERT INTO tax_expense_accounts (account_code, kind) VALUES (?, ?)"),
                   {mark.section(QLatin1Char('='), 0, 0), mark.section(QLatin1Char('='), 1)});
    QStringList got;
    for (const ExpenseTaxLine &l : b.tax().expenseTax(2026))
        got << QStringLiteral("%1 %2 %3 %4").arg(l.kind).arg(l.expenses.cents).arg(l.rate.toString()).arg(l.tax.cents);
    QCOMPARE(got, lines);
    const OpResult r = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The first two words of a line are the accounts and the cents; the description after them is
    // left out of the comparison.
    QCOMPARE(b.lines(r.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("691/4542 %1").arg(accrued));
}

// Follows one year through several accruals. Each call books only what is due less what is already
// accrued by posted orders, so calling it again after new expenses is the normal way to top the
// tax up.
void TestTaxPayments::expenseTaxAccrual()
{
    TaxBooks b;
    // With nothing marked there is nothing to tax, and the call refuses instead of writing an
    // empty order.
    QCOMPARE(b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true).error,
             QStringLiteral("За 2026 г. няма разходи по сметките, отбелязани за данък върху разходите."));
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    b.order(QDate(2026, 2, 1), QStringLiteral("602"), QStringLiteral("401"), 100000); // tax 100,00
    const OpResult first = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.lines(first.id),
             QStringList{QStringLiteral("691/4542 10000 Данък върху разходите за 2026 г. (ЗКПО, чл. 204)")});
    // The count of documents shows that the second call, with 100,00 due and 100,00 accrued, stops
    // before it creates anything.
    const int docs = b.documents();
    QCOMPARE(b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true).error,
             QStringLiteral("Данъкът върху разходите за 2026 г. вече е начислен."));
    QCOMPARE(b.documents(), docs);

    b.order(QDate(2026, 6, 1), QStringLiteral("602"), QStringLiteral("401"), 30000); // due 130,00
    // 130,00 due less 100,00 posted leaves 30,00. The last argument is false, so the order stays a
    // draft.
    const OpResult draft = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), false);
    QVERIFY(draft.ok());
    QCOMPARE(b.lines(draft.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("691/4542 3000"));
    const OpResult again = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), false);
    QVERIFY(again.ok() && again.id != draft.id); // a draft does not count

    // The storno takes back the posted 100,00 within the same year, and the two drafts of 30,00
    // are not counted, so the whole 130,00 is open again.
    QVERIFY(b.service().storno(first.id, QDate(2026, 12, 31)).ok());
    const OpResult whole = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY(whole.ok());
    QCOMPARE(b.lines(whole.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("691/4542 13000"));
}

// A red storno repeats the entry with a minus sign and a reverse entry swaps debit and credit. The
// accrued tax has to come out the same both ways, so a sum over one side of the account alone
// would pass only one of the rows.
void TestTaxPayments::expenseTaxReversedNextYear_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("red storno") << false;
    QTest::newRow("reverse entry") << true;
}

// Representative 500,00 in 2025: tax 50,00 accrued on 31.12.2025 and reversed on 10.02.2026; 200,00 in 2026, tax
// 20,00. The accrual stays in 2025; its reversal is 50,00 less accrued in 2026, so 70,00 is left to accrue there.
void TestTaxPayments::expenseTaxReversedNextYear()
{
    QFETCH(bool, reverse);
    TaxBooks b;
    // The setting has to be in place before the storno below, which takes its form from it.
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    b.order(QDate(2025, 5, 1), QStringLiteral("602"), QStringLiteral("401"), 50000);
    b.order(QDate(2026, 5, 1), QStringLiteral("602"), QStringLiteral("401"), 20000);
    const OpResult accrued = b.tax().accrueExpenseTax(2025, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QVERIFY(b.service().storno(accrued.id, QDate(2026, 2, 10)).ok());

    // The storno carries a date in 2026, so 2025 still has 50,00 due and 50,00 accrued. Were it
    // matched to the year of the order it cancels, 2025 would open again and the same tax could be
    // accrued twice.
    const int docs = b.documents();
    QCOMPARE(b.tax().accrueExpenseTax(2025, QStringLiteral("691"), QStringLiteral("4542"), true).error,
             QStringLiteral("Данъкът върху разходите за 2025 г. вече е начислен."));
    QCOMPARE(b.documents(), docs);
    // Accrued in 2026 stands at -50,00, so 20,00 - (-50,00) = 70,00 is booked.
    const OpResult next = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY2(next.ok(), qPrintable(next.error));
    QCOMPARE(b.lines(next.id),
             QStringList{QStringLiteral("691/4542 7000 Данък върху разходите за 2026 г. (ЗКПО, чл. 204)")});
}

// An account carries one mark at most: marking it again replaces the kind, and passing no kind
// takes the mark off. A group account and a kind in capitals are refused with the same message.
void TestTaxPayments::expenseAccountMarks()
{
    TaxBooks b;
    const QString message = QStringLiteral("Изберете сметка, по която се осчетоводява, и вида на разходите по нея.");
    QCOMPARE(b.tax().setExpenseAccount(QStringLiteral("6"), QStringLiteral("social")).error, message);
    QCOMPARE(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("Social")).error, message);
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("social")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("6021"), QStringLiteral("social")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    // 602 was marked twice and appears once, with the later kind; 6021 keeps its own mark,
    // untouched by the changes to 602.
    QCOMPARE(b.tax().expenseAccounts(), (QList<QPair<QString, QString>>{{QStringLiteral("602"), QStringLiteral("representative")},
                                                                        {QStringLiteral("6021"), QStringLiteral("social")}}));
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QString()).ok());
    QCOMPARE(b.tax().expenseAccounts(), (QList<QPair<QString, QString>>{{QStringLiteral("6021"), QStringLiteral("social")}}));
    QCOMPARE(b.lastAction(), QStringLiteral("Сметка 602 вече не е с данък върху разходите"));
    // Taking off a mark that was never set is no error, so a caller need not check first.
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("999"), QString()).ok());
}

// For a dividend the service finds both the rate and the tax: the caller leaves the rate unset and
// its tax of 0,01 has no effect. 5 % of 1 000,00 gives 50,00.
void TestTaxPayments::withholdDividend()
{
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 3, 31);
    w.partnerId = b.bgPlain;
    w.kind = QStringLiteral("dividend");
    w.gross = Money{100000};
    w.tax = Money{1}; // ignored
    const OpResult r = b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The first line books the gross income as owed to the recipient on 4961; the second moves the
    // tax from there to 4543. What stays owed is 950,00, so the two lines need the same payable
    // account.
    QCOMPARE(b.lines(r.id), (QStringList{QStringLiteral("117/4961 100000 Начислен доход"),
                                         QStringLiteral("4961/4543 5000 Удържан данък при източника")}));
    QCOMPARE(b.field(QStringLiteral("basis"), r.id), QStringLiteral("Дивидент с данък при източника 5 %: начисляване"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ? AND partner_id = ?"), {r.id, b.bgPlain}), 2);
    // 31 March is the last day of the first quarter and still belongs to it.
    const QList<Withholding> list = b.tax().withholdings(2026, 1);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().rate, Decimal{5000000});
    QCOMPARE(list.first().tax, Money{5000});
    QCOMPARE(list.first().partnerName, QStringLiteral("Бета"));
    QCOMPARE(list.first().documentId, r.id);
}

// A dividend of 1 000,00 at 5 % whose memorial order is stornoed withholds nothing: 50,00 left 4543 again.
void TestTaxPayments::withholdingReversed()
{
    TaxBooks b;
    const OpResult r = b.dividend(QDate(2026, 3, 10), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Debit less credit: the tax withheld is a credit on 4543, so it shows as a negative balance.
    QCOMPARE(b.ledger(QStringLiteral("4543")), -5000);
    QCOMPARE(b.tax().withholdings(2026, 1).size(), 1);
    const OpResult storno = b.service().storno(r.id, QDate(2026, 3, 20));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    QCOMPARE(b.ledger(QStringLiteral("4543")), 0);
    QVERIFY(b.tax().withholdings(2026, 1).isEmpty());
    // Quarter 0 asks for the whole year. Both views are checked, since an order and its storno in
    // one quarter must vanish from each of them rather than show as two rows.
    QVERIFY(b.tax().withholdings(2026, 0).isEmpty());

    // Nor does a draft deleted unposted, though its register row stays.
    const OpResult draft = b.dividend(QDate(2026, 3, 10), false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    QVERIFY(b.service().deleteDraft(draft.id).ok());
    // Deleting the draft leaves its register row with no document. The stornoed order's row still
    // points to its own, so exactly one such row is found, and the report must skip it.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM withholding WHERE document_id IS NULL")), 1);
    QVERIFY(b.tax().withholdings(2026, 0).isEmpty());
}

// The quarter of the storno decides: inside the quarter of the accrual both disappear, after it
// each stays in its own period. The last row repeats the later date as a reverse entry, which must
// read the same as a red storno.
void TestTaxPayments::withholdingStornoedLater_data()
{
    QTest::addColumn<QDate>("stornoDate");
    QTest::addColumn<bool>("reverse");
    QTest::newRow("same quarter") << QDate(2026, 12, 28) << false;
    QTest::newRow("next quarter") << QDate(2027, 2, 10) << false;
    QTest::newRow("next quarter, reverse entry") << QDate(2027, 2, 10) << true;
}

// A dividend of 10 000,00 at 5 % accrued on 20.12.2026 (122 / 425, 425 / 4542 500,00), due 01.02.2027, and its
// memorial order stornoed. Within the quarter it withheld nothing. Stornoed on 10.02.2027, the fourth quarter keeps
// 10 000,00 and 500,00 as the books at 31.12.2026 do, and the first quarter of 2027 takes them back on the storno's
// date: -10 000,00 and -500,00, the two netting to 0,00.
void TestTaxPayments::withholdingStornoedLater()
{
    QFETCH(QDate, stornoDate);
    QFETCH(bool, reverse);
    TaxBooks b;
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    b.account(QStringLiteral("122"), QStringLiteral("active"));
    b.account(QStringLiteral("425"), QStringLiteral("active_passive"));
    Withholding w;
    w.payDate = QDate(2026, 12, 20);
    w.partnerId = b.bgPlain;
    w.kind = QStringLiteral("dividend");
    w.gross = Money{1000000};
    const OpResult r = b.tax().withhold(w, QStringLiteral("122"), QStringLiteral("425"), QStringLiteral("4542"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const OpResult storno = b.service().storno(r.id, stornoDate);
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    // The due day, 31.01.2027, is a Sunday and moves to Monday. The later storno of 10.02.2027
    // therefore falls after the tax for the fourth quarter was payable, which is why that quarter
    // must keep its row.
    QCOMPARE(b.tax().withholdingDue(2026, 4), QDate(2027, 2, 1));

    // Date, gross and tax in cents, the document opened from the row, the partner and the rate.
    const auto rows = [&](int year, int quarter) {
        QStringList out;
        for (const Withholding &got : b.tax().withholdings(year, quarter)) {
            // The row that takes the income back has to open the storno and not the original
            // order. Any other document shows as its bare number, so a mismatch can be read from
            // the failed comparison.
            const QString document = got.documentId == r.id        ? QStringLiteral("order")
                                     : got.documentId == storno.id ? QStringLiteral("storno")
                                                                   : QString::number(got.documentId);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(got.payDate.toString(Qt::ISODate))
                       .arg(got.gross.cents)
                       .arg(got.tax.cents)
                       .arg(document, got.partnerName, got.rate.toString());
        }
        return out;
    };
    const QString accrued = QStringLiteral("2026-12-20 1000000 50000 order Бета 5");
    const QString takenBack = QStringLiteral("2027-02-10 -1000000 -50000 storno Бета 5");
    const bool later = stornoDate.year() == 2027;
    const QStringList q4 = later ? QStringList{accrued} : QStringList{};
    const QStringList q1 = later ? QStringList{takenBack} : QStringList{};
    // No other income is booked, so the whole year must match its one filled quarter. In 2027 that
    // is the negative row alone; the second quarter is asked too, to show that it does not come
    // back there.
    QCOMPARE(rows(2026, 4), q4);
    QCOMPARE(rows(2026, 0), q4);
    QCOMPARE(rows(2027, 1), q1);
    QCOMPARE(rows(2027, 0), q1);
    QVERIFY(rows(2027, 2).isEmpty());
}

// Each row gives the lines the draft is saved with and what the register must tell afterwards.
// Quarter 0 here means that no row is expected.
void TestTaxPayments::withholdingFollowsOrder_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("quarter");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<qint64>("tax");
    const QDate march(2026, 3, 20);
    const QStringList written{QStringLiteral("117/4961 100000"), QStringLiteral("4961/4543 5000")};
    // 2 000,00 at 5 %: 100,00, due with the second quarter.
    QTest::newRow("corrected and posted") << QDate(2026, 4, 5)
                                          << QStringList{QStringLiteral("117/4961 200000"), QStringLiteral("4961/4543 10000")}
                                          << true << 2 << qint64(200000) << qint64(10000);
    QTest::newRow("never posted") << march << written << false << 0 << qint64(0) << qint64(0);
    // With the tax line gone the income of 1 000,00 is still reported, with a tax of 0: the amount
    // follows the order and is not worked out again from the 5 % that the row keeps.
    QTest::newRow("tax line dropped") << march << QStringList{QStringLiteral("117/4961 100000")} << true << 1
                                      << qint64(100000) << qint64(0);
    QTest::newRow("lines swapped") << march << QStringList{written.last(), written.first()} << true << 1 << qint64(100000)
                                   << qint64(5000);
    // The 950,00 paid out in the same order is no tax.
    QTest::newRow("paid out in the order") << march << (written + QStringList{QStringLiteral("4961/503 95000")}) << true
                                           << 1 << qint64(100000) << qint64(5000);
    // The payment debits 4961 just as the tax line does, and here it comes first. Taking the first
    // or the last such debit as the tax would fail one of these two rows.
    QTest::newRow("paid out before the tax")
        << march << QStringList{written.first(), QStringLiteral("4961/503 95000"), written.last()} << true << 1
        << qint64(100000) << qint64(5000);
}

// A dividend of 1 000,00 saved as a draft on 20.03.2026 and saved again through the ordinary save before posting:
// the register tells what the memorial order books as it stands, in the quarter of its date.
void TestTaxPayments::withholdingFollowsOrder()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, lines);
    QFETCH(bool, post);
    QFETCH(int, quarter);
    QFETCH(qint64, gross);
    QFETCH(qint64, tax);
    TaxBooks b;
    const OpResult r = b.dividend(QDate(2026, 3, 20), false);
    QVERIFY2(r.ok(), qPrintable(r.error));

    // Carrying the id over makes this a second save of the same draft. Without it a new document
    // would be created, and the register row would go on pointing to the old one.
    DocumentInput in;
    in.id = r.id;
    in.typeCode = QStringLiteral("МО");
    in.date = date;
    in.partnerId = b.bgPlain;
    in.partnerLabel = QStringLiteral("Вътрешен документ");
    in.basis = b.field(QStringLiteral("basis"), r.id);
    QList<EntryLine> entries;
    for (const QString &line : lines) {
        // "117/4961 100000" becomes three parts, the debit account, the credit account and the
        // cents. The line is copied first because replace() changes the string it is called on.
        const QStringList parts = QString(line).replace(QLatin1Char('/'), QLatin1Char(' ')).split(QLatin1Char(' '));
        entries << posted(parts.at(0), parts.at(1), parts.at(2).toLongLong(), QStringLiteral("ред"));
    }
    const OpResult saved = b.service().saveLines(in, entries, post);
    QVERIFY2(saved.ok(), qPrintable(saved.error));

    const QList<Withholding> year = b.tax().withholdings(2026, 0);
    // The draft that was never posted ends here: its list is empty, and first() below needs at
    // least one row.
    if (quarter == 0) {
        QVERIFY(year.isEmpty());
        return;
    }
    QCOMPARE(year.size(), 1);
    // The year shows one row whichever quarter it falls in; asking for the quarter as well proves
    // that the row moved with the new date, from 20 March to 5 April and so from the first quarter
    // to the second.
    QCOMPARE(b.tax().withholdings(2026, quarter).size(), 1);
    const Withholding &got = year.first();
    QCOMPARE(got.payDate, date);
    QCOMPARE(got.gross, Money{gross});
    QCOMPARE(got.tax, Money{tax});
    // The rate is not among the order's lines, so it stays at 5 % in each row, even where the tax
    // was changed or dropped.
    QCOMPARE(got.rate, Decimal{5000000});
    QCOMPARE(got.partnerName, QStringLiteral("Бета"));
    QCOMPARE(got.documentId, r.id);
}

// For other income the caller gives the rate, and the recipient may be left out. The description
// is stored and printed with its outer spaces removed and the inner runs of spaces reduced to one.
void TestTaxPayments::withholdOtherRateGiven()
{
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 10, 1);
    w.kind = QStringLiteral("other");
    w.description = QStringLiteral("  лиценз   за софтуер ");
    w.gross = Money{5};
    w.rate = Decimal{5000000};
    // 602 serves as both the income and the tax account. With a tax of 0 no second line is
    // written, so nothing is booked on it as tax.
    const OpResult r = b.tax().withhold(w, QStringLiteral("602"), QStringLiteral("4961"), QStringLiteral("602"), false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.lines(r.id), QStringList{QStringLiteral("602/4961 5 Начислен доход")}); // 0,25 cents rounds to 0
    QCOMPARE(b.field(QStringLiteral("basis"), r.id),
             QStringLiteral("Доход на чуждестранно лице с данък при източника 5 %: лиценз за софтуер"));
    QVERIFY(b.db->scalar(QStringLiteral("SELECT partner_id IS NULL AND rate_micros = 5000000 AND tax_cents = 0 AND "
                                        "description = 'лиценз за софтуер' FROM withholding"))
                .toBool());
    QVERIFY(b.tax().withholdings(2026, 4).isEmpty()); // a draft
    // Posting through the document service is enough for the row to appear, with no further call
    // to tax(). 1 October is the first day of the fourth quarter, so the third must stay empty.
    QVERIFY2(b.service().post(r.id).ok(), "post");
    QCOMPARE(b.tax().withholdings(2026, 4).size(), 1);
    QCOMPARE(b.tax().withholdings(2026, 3).size(), 0);

    // 2500000 millionths: a rate with a fraction has to survive the calculation and be printed
    // with a decimal comma. 2,5 % of 1 000,00 is 25,00.
    w.rate = Decimal{25000000 / 10}; // 2,5 %
    w.gross = Money{100000};
    const OpResult half = b.tax().withhold(w, QStringLiteral("602"), QStringLiteral("4961"), QStringLiteral("4543"), false);
    QVERIFY(half.ok());
    QVERIFY(b.field(QStringLiteral("basis"), half.id).contains(QStringLiteral(" 2,5 %")));
    QCOMPARE(b.lines(half.id).last(), QStringLiteral("4961/4543 2500 Удържан данък при източника"));
}

// The income account is 117 in all the rows, so a payable of 117 clashes with it. The payable must
// differ from both the income and the tax account, and a group account cannot be booked on. These
// three cases share one message.
void TestTaxPayments::withholdRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<QString>("payable");
    QTest::addColumn<QString>("taxAccount");
    QTest::addColumn<QString>("error");
    const QString accounts = QStringLiteral("Изберете сметка за дохода, сметка за задължението към получателя и сметка "
                                            "за данъка към бюджета.");
    QTest::newRow("kind in capitals") << QStringLiteral("Dividend") << qint64(100) << QStringLiteral("4961")
                                      << QStringLiteral("4543") << QStringLiteral("Изберете дивидент или друг доход.");
    QTest::newRow("no gross") << QStringLiteral("dividend") << qint64(0) << QStringLiteral("4961") << QStringLiteral("4543")
                              << QStringLiteral("Въведете датата на начисляване и брутната сума на дохода.");
    QTest::newRow("payable is the tax account") << QStringLiteral("dividend") << qint64(100) << QStringLiteral("4961")
                                                << QStringLiteral("4961") << accounts;
    QTest::newRow("expense is the payable") << QStringLiteral("dividend") << qint64(100) << QStringLiteral("117")
                                            << QStringLiteral("4543") << accounts;
    QTest::newRow("group account") << QStringLiteral("dividend") << qint64(100) << QStringLiteral("4961")
                                   << QStringLiteral("6") << accounts;
}

// The call asks for posting at once, so a check made too late would leave a document or a register
// row behind and the snapshots would differ.
void TestTaxPayments::withholdRefusals()
{
    QFETCH(QString, kind);
    QFETCH(qint64, gross);
    QFETCH(QString, payable);
    QFETCH(QString, taxAccount);
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 5, 5);
    w.kind = kind;
    w.gross = Money{gross};
    const QString before = snapshot(b.d());
    QTEST(b.tax().withhold(w, QStringLiteral("117"), payable, taxAccount, true).error, "error");
    QCOMPARE(snapshot(b.d()), before);
}

// The tax is due by the end of the month after the quarter, so the fourth quarter runs into
// January of the next year. A date on a non-working day moves forward to the next working one.
void TestTaxPayments::withholdingDue_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("quarter");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QDate>("due");
    QTest::newRow("first quarter") << 2026 << 1 << QStringLiteral("") << QDate(2026, 4, 30);
    QTest::newRow("second quarter") << 2026 << 2 << QStringLiteral("") << QDate(2026, 7, 31);
    QTest::newRow("31.10 a Saturday") << 2026 << 3 << QStringLiteral("") << QDate(2026, 11, 2);
    QTest::newRow("31.01 next year a Sunday") << 2026 << 4 << QStringLiteral("") << QDate(2027, 2, 1);
    QTest::newRow("31.07 a Saturday") << 2027 << 2 << QStringLiteral("") << QDate(2027, 8, 2);
    // 30.04 declared non-working, 1 May a holiday, then the weekend.
    QTest::newRow("extra non-working day") << 2026 << 1 << QStringLiteral("2026-04-30") << QDate(2026, 5, 4);
}

void TestTaxPayments::withholdingDue()
{
    QFETCH(int, year);
    QFETCH(int, quarter);
    QFETCH(QString, extra);
    TaxBooks b;
    // Each row replaces the declared days outright, so the dates expected do not depend on what
    // the parameter held before.
    b.db->exec(QStringLiteral("UPDATE legal_params SET value = ? WHERE key = 'calendar.extra_nonworking'"), {extra});
    QTEST(b.tax().withholdingDue(year, quarter), "due");
}

void TestTaxPayments::withholdingRolledBack()
{
    // A refusal of the document service (a closed month) leaves neither the document nor the register row.
    TaxBooks b;
    b.closeMonth(2026, 5);
    Withholding w;
    w.payDate = QDate(2026, 5, 5);
    w.kind = QStringLiteral("dividend");
    w.gross = Money{100000};
    // Taken after the month is closed, so the closing itself is not seen as a change. The same
    // snapshot serves both halves of the test, which holds because the first refusal leaves the
    // books as they were.
    const QString before = snapshot(b.d());
    const OpResult r = b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true);
    QVERIFY(!r.ok());
    QCOMPARE(snapshot(b.d()), before);

    // A failure writing the register row takes the document back too.
    w.payDate = QDate(2026, 6, 5);
    failOn(b.d(), QStringLiteral("ABORT"), QStringLiteral("INSERT ON withholding"));
    QCOMPARE(b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true).error,
             QStringLiteral("Диск пълен"));
    QCOMPARE(snapshot(b.d()), before);
}

// The class is declared in a .cpp file, so the output of moc has to be included below for the test
// to link. The main it generates runs without a GUI.
QTEST_GUILESS_MAIN(TestTaxPayments)
#include "tst_taxpayments.moc"
