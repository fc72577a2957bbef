/*
 * Drives the loan service through books built afresh in each test and compares schedules,
 * postings, stored terms and refusal texts with figures worked out by hand. A contract goes in
 * through save, which draws its schedule; drawdown and pay then make documents from it, and the
 * document service posts, reverses or deletes those. Instalments are paid by row id, so a test
 * reads schedule() before it calls pay(), and reads it again to see what a document did to the
 * row. Tests of refused calls mostly take a snapshot of the database first and expect it unchanged
 * after. Refusal texts are mostly compared whole, so a change of wording in the service shows up
 * here.
 */
#include "drafteditfixture.h"
#include "paymentfixture.h"

#include "core/document.h"
#include "services/documents.h"
#include "services/loans.h"

using namespace tuvel;
using tuvel::test::PaymentBooks;

namespace {

// The stop date of the contract in drawdownAndPayments. It falls between the instalment of
// 15.03.2026 and that of 15.04.2026, so the contract is stopped with rows still unpaid.
const QDate WorkingDay(2026, 4, 1);

// Adds to the payment books the accounts a loan needs on either side: 152 and 159 for a debt, 262
// for a claim, 622 for interest as a cost and 722 for interest as income. Accounts 501, 503, 504
// and 629, group 60 and partner beta are used by the tests but not made here, so they have to come
// from PaymentBooks. No partner feature is given to 152, which is why a posted document does not
// tie the contract to its partner in these books.
struct LoanBooks : PaymentBooks {
    // Set by the constructor. A loan with this id as its cashAccountId moves its money through 501
    // with cash orders; a loan that leaves cashAccountId at 0 goes through the default bank
    // account, 503.
    qint64 tillId = 0;

    LoanBooks()
    {
        account(QStringLiteral("15"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("152"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("159"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("262"), QStringLiteral("active"), QStringLiteral("2"));
        account(QStringLiteral("622"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("722"), QStringLiteral("income"), QStringLiteral("70"));
        // The closing false sets 609 apart from the other expense account, 622: the "inactive
        // account" row of refusals_data expects it to be turned down for interest.
        account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"), {}, {}, false);
        CashAccount till;
        till.kind = QStringLiteral("cash");
        till.name = QStringLiteral("Каса");
        till.accountCode = QStringLiteral("501");
        tillId = cash().save(till).id;
    }

    // Gives a new service on each call, so what one call sees of an earlier one was read from the
    // database and not kept in a service object.
    LoanService loans() const { return LoanService{d(), Actor}; }

    // 1 200,00 EUR taken at 12 % a year, three monthly annuity instalments from 15.02.2026.
    static Loan threeMonths()
    {
        // Kind, repayment method, day basis and id stay at the defaults of Loan. The tests rely on
        // these: the contract is a loan taken, repaid by annuity, with a month counted as a
        // twelfth of a year (12,00 of interest on 1 200,00 in a month of 31 days), and save()
        // creates it as a new one.
        Loan l;
        // The stray spaces are deliberate. save() is expected to cut those at the ends and to
        // reduce the inner run to one, so messages and the audit log name the contract as „ОББ
        // договор 7“.
        l.name = QStringLiteral("  ОББ   договор 7 ");
        // Money counts cents, so 120000 is 1 200,00.
        l.principal = Money{120000};
        // Decimal counts millionths, and the rate is held in per cent: 12000000 is 12 %, 1000000
        // would be 1 %.
        l.rate = Decimal{12000000};
        l.start = QDate(2026, 1, 15);
        l.firstDue = QDate(2026, 2, 15);
        l.instalments = 3;
        l.principalAccount = QStringLiteral("152");
        l.interestAccount = QStringLiteral("622");
        return l;
    }

    // For contracts that are expected to save. QVERIFY cannot be used in a function that returns a
    // value, so a refusal ends the whole run through qFatal with the service's message. The id is
    // returned and not written to the caller's Loan: a test that means to change the same contract
    // later has to set l.id itself before saving again.
    qint64 saved(const Loan &l) const
    {
        const OpResult r = loans().save(l);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // principal, interest, balance of every row
    QList<QList<qint64>> figures(qint64 id) const
    {
        // Each row becomes three numbers in cents, the balance being what is left after the
        // instalment: 120000 less 39603 gives 80397. Due date, rate and status are left out, so
        // tests that care for them read schedule() directly.
        QList<QList<qint64>> out;
        for (const LoanRow &r : loans().schedule(id))
            out << QList<qint64>{r.principal.cents, r.interest.cents, r.balance.cents};
        return out;
    }

    QList<QStringList> entries(qint64 doc) const
    {
        // Ordered by line number, since the tests compare the lines as a list and expect principal
        // before interest. Amounts come back as text in cents. The partner of a line is not
        // selected, so a match here says nothing about whom it was booked on.
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        QList<QStringList> out;
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        return out;
    }
};

using Rows = QList<QList<qint64>>;

} // namespace

// Qt Test runs a slot once for each row its _data slot gives. Each test makes its own LoanBooks,
// so no contract or document passes from one test or row to the next and their order does not
// matter.
class TestLoans : public QObject {
    Q_OBJECT

private slots:
    void schedules_data();
    void schedules();
    void refusals_data();
    void refusals();
    void principalWithinTheBound_data();
    void principalWithinTheBound();
    void accountsOfItsSide_data();
    void accountsOfItsSide();
    void storedContractOnTheWrongSide();
    void changeRate();
    void rateChangeCountsTheScheduleDays_data();
    void rateChangeCountsTheScheduleDays();
    void drawdownAndPayments();
    void moneyThroughTill();
    void euroAccountsOnly();
    void frozenTermsAndRemoval();
    void documentsFreezePrincipalAndKind_data();
    void documentsFreezePrincipalAndKind();
    void paymentTakenBack();
    void owedAsOnTheBalanceSheetDate_data();
    void owedAsOnTheBalanceSheetDate();
    void draftsPostAsTheContractHoldsThem_data();
    void draftsPostAsTheContractHoldsThem();
};

// Each row gives the terms that replace those of threeMonths() and the whole schedule expected
// from them. In each schedule the principals add up to the loan and the last balance is 0, with
// rounding taken up by the last row.
void TestLoans::schedules_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<qint64>("principal");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<int>("count");
    QTest::addColumn<Rows>("rows");
    // Annuity at 1 % a month: payment 1200 × 0,01 / (1 − 1,01^−3) = 408,0265 → 408,03;
    // interest 12,00, 8,0397 → 8,04, 4,0398 → 4,04; the last row repays the 403,98 left.
    QTest::newRow("annuity") << QStringLiteral("annuity") << qint64(120000) << qint64(12000000) << 3
                             << Rows{{39603, 1200, 80397}, {39999, 804, 40398}, {40398, 404, 0}};
    // Equal principal 250,00 at 0,5 % a month of the balance.
    QTest::newRow("linear") << QStringLiteral("linear") << qint64(100000) << qint64(6000000) << 4
                            << Rows{{25000, 500, 75000}, {25000, 375, 50000}, {25000, 250, 25000}, {25000, 125, 0}};
    // 1000,00 / 3 = 333,33 twice, the cent left over goes to the last row.
    QTest::newRow("linear remainder") << QStringLiteral("linear") << qint64(100000) << qint64(0) << 3
                                      << Rows{{33333, 0, 66667}, {33333, 0, 33334}, {33334, 0, 0}};
    // Interest alone until the end: 1 % of 1 000,00 is 10,00 in both months, as the balance does
    // not fall before the last row repays it whole.
    QTest::newRow("bullet") << QStringLiteral("bullet") << qint64(100000) << qint64(12000000) << 2
                            << Rows{{0, 1000, 100000}, {100000, 1000, 0}};
    // With a single row the first instalment is also the last, so it repays all 500,00 with a
    // month's 5,00 of interest.
    QTest::newRow("one instalment") << QStringLiteral("annuity") << qint64(50000) << qint64(12000000) << 1
                                    << Rows{{50000, 500, 0}};
}

// Saves each contract and reads the schedule back from the books, so both the calculation and its
// storage are covered.
void TestLoans::schedules()
{
    QFETCH(QString, method);
    QFETCH(qint64, principal);
    QFETCH(qint64, rate);
    QFETCH(int, count);
    QFETCH(Rows, rows);
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.method = method;
    l.principal = Money{principal};
    l.rate = Decimal{rate};
    l.instalments = count;
    const qint64 id = b.saved(l);
    QCOMPARE(b.figures(id), rows);
    const QList<LoanRow> plan = b.loans().schedule(id);
    QCOMPARE(plan.first().due, QDate(2026, 2, 15));
    // Due days are counted in whole months from the first one: four instalments from 15.02.2026
    // end on 15.05.2026.
    QCOMPARE(plan.last().due, QDate(2026, 2, 15).addMonths(count - 1));
    QCOMPARE(b.loans().load(id)->name, QStringLiteral("ОББ договор 7"));
    // No drawdown has been made here. What is outstanding follows from the schedule and its
    // payments, so the whole principal counts as owed from the moment the contract is saved.
    QCOMPARE(b.loans().outstanding(id), Money{principal});
}

// One field of a valid contract is replaced in each row, written as text and converted by the
// test. An empty error means the contract must save. The limits of rate, number of instalments and
// first due date come as pairs, the last value allowed and the first one refused.
void TestLoans::refusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    const QString dates = QStringLiteral("Първата вноска не е преди началната дата.");
    const QString accounts = QStringLiteral("Изберете сметка за главницата и различна сметка за лихвите.");
    const QString rate = QStringLiteral("Годишната лихва е от 0 до 100 %.");
    const QString count = QStringLiteral("Вноските са от 1 до 600.");
    QTest::newRow("blank name") << "name" << "   " << "Въведете наименование, например банката и номера на договора.";
    // Kinds are matched with their case: the same word in small letters is accepted.
    QTest::newRow("capital kind") << "kind" << "Taken" << "Изберете вид, начин на погасяване и база за лихвата.";
    QTest::newRow("zero principal") << "principal" << "0" << "Въведете главницата.";
    // One millionth of a per cent above the limit, the smallest step Decimal can hold.
    QTest::newRow("rate above 100") << "rate" << "100000001" << rate;
    QTest::newRow("negative rate") << "rate" << "-1" << rate;
    QTest::newRow("rate 100") << "rate" << "100000000" << "";
    QTest::newRow("no instalments") << "instalments" << "0" << count;
    QTest::newRow("601 instalments") << "instalments" << "601" << count;
    QTest::newRow("600 instalments") << "instalments" << "600" << "";
    // The contract starts on 15.01.2026, so the 14th is a day too early, while the row below
    // accepts a first instalment on the start date itself.
    QTest::newRow("due before start") << "firstDue" << "2026-01-14" << dates;
    QTest::newRow("due on start") << "firstDue" << "2026-01-15" << "";
    // The principal is on 152 already. The two rows below give the same message for other causes:
    // 60 is a group and 609 is inactive.
    QTest::newRow("same accounts") << "interestAccount" << "152" << accounts;
    QTest::newRow("group account") << "interestAccount" << "60" << accounts;
    QTest::newRow("inactive account") << "interestAccount" << "609" << accounts;
    // No cash account has this id. Zero would be accepted, as it stands for the default bank
    // account.
    QTest::newRow("unknown till") << "cash" << "999" << "Изберете банковата сметка или касата на плащанията.";
}

// Changes one field, saves, and then checks either that nothing was written or that a complete
// schedule was.
void TestLoans::refusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    // A field named in the data needs a branch here. Without one the valid contract would be saved
    // unchanged, and a row that expects no error would pass without testing anything.
    if (field == QLatin1String("name"))
        l.name = value;
    else if (field == QLatin1String("kind"))
        l.kind = value;
    else if (field == QLatin1String("principal"))
        l.principal = Money{value.toLongLong()};
    else if (field == QLatin1String("rate"))
        l.rate = Decimal{value.toLongLong()};
    else if (field == QLatin1String("instalments"))
        l.instalments = value.toInt();
    else if (field == QLatin1String("firstDue"))
        l.firstDue = QDate::fromString(value, Qt::ISODate);
    else if (field == QLatin1String("interestAccount"))
        l.interestAccount = value;
    else if (field == QLatin1String("cash"))
        l.cashAccountId = value.toLongLong();
    // Taken right before the call, once the books are set up, so that a difference afterwards can
    // come from the refused save alone.
    const QString before = tuvel::test::snapshot(*b.db);
    const OpResult r = b.loans().save(l);
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        // A refused save returns 0 as its id, so a caller cannot mistake it for a stored contract.
        QCOMPARE(r.id, 0);
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
    } else {
        // The limit of 600 is checked through to the schedule: that many rows must be stored, and
        // the last must bring the balance to exactly zero.
        QCOMPARE(b.loans().schedule(r.id).size(), l.instalments);
        QCOMPARE(b.loans().schedule(r.id).last().balance, Money{});
    }
}

// Two different refusals are expected. An amount over the bound is named as such, even where the
// schedule would overflow as well; a principal within the bound whose interest cannot be counted
// gets the message about the repayment plan.
void TestLoans::principalWithinTheBound_data()
{
    QTest::addColumn<qint64>("principal");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QString>("error");
    const QString plan = QStringLiteral("Погасителният план не може да се пресметне: сумите му излизат извън обхвата "
                                        "на числата. Проверете главницата, лихвата и датите.");
    // 31 days × 5 000 000 000 000 000 000 cents pass 64 bits.
    QTest::newRow("50 000 000 000 000 000,00 by days")
        << qint64(5'000'000'000'000'000'000) << "act365" << "linear" << 12 << QDate(2027, 1, 1) << QDate(2027, 2, 1)
        << amountBoundRefusal(Money{5'000'000'000'000'000'000});
    // One annuity instalment is the principal and 5 % / 12 of it: past 64 bits.
    QTest::newRow("92 000 000 000 000 000,00 in one annuity")
        << qint64(9'200'000'000'000'000'000) << "month" << "annuity" << 1 << QDate(2027, 1, 1) << QDate(2027, 2, 1)
        << amountBoundRefusal(Money{9'200'000'000'000'000'000});
    // 100 000 000 000,00 is the first amount refused. The next row takes one cent less and must
    // save, which fixes the bound from both sides.
    QTest::newRow("a cent past the bound") << qint64(10'000'000'000'000) << "month" << "linear" << 12
                                           << QDate(2027, 1, 1) << QDate(2027, 2, 1)
                                           << amountBoundRefusal(Money{10'000'000'000'000});
    // 31 days × 9 999 999 999 999 cents is about 3,1 × 10^14, far below the limit of 64 bits, so
    // the largest principal allowed can still be counted by days.
    QTest::newRow("the bound by days") << qint64(9'999'999'999'999) << "act365" << "linear" << 12 << QDate(2027, 1, 1)
                                       << QDate(2027, 2, 1) << "";
    // 2 921 940 days × 9 999 999 999 999 cents pass 64 bits.
    QTest::newRow("the bound over eight thousand years") << qint64(9'999'999'999'999) << "act360" << "linear" << 1
                                                         << QDate(1000, 1, 1) << QDate(9000, 1, 1) << plan;
}

// A principal past the amount bound is refused before its schedule is worked out, and a schedule whose figures pass
// 64 bits is refused instead of breaking the save.
void TestLoans::principalWithinTheBound()
{
    QFETCH(qint64, principal);
    QFETCH(QString, basis);
    QFETCH(QString, method);
    QFETCH(int, count);
    QFETCH(QDate, start);
    QFETCH(QDate, first);
    QFETCH(QString, error);
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.principal = Money{principal};
    // 5 % in each row; the figures for the accepted row further down are worked out at this rate.
    l.rate = Decimal{5000000};
    l.dayBasis = basis;
    l.method = method;
    l.instalments = count;
    l.start = start;
    l.firstDue = first;
    const QString before = tuvel::test::snapshot(*b.db);
    const OpResult r = b.loans().save(l);
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        // A refused row ends here. The figures below belong to the one row that saves, so another
        // accepted row in the data would need expected figures of its own.
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
        return;
    }
    // 99 999 999 999,99 × 5 % × 31 / 365 = 424 657 534,2465… → 424 657 534,25 for January; 12 parts of
    // 8 333 333 333,33 and the last one 8 333 333 333,36.
    const QList<LoanRow> rows = b.loans().schedule(r.id);
    QCOMPARE(rows.size(), 12);
    QCOMPARE(rows.first().interest.cents, qint64(42'465'753'425));
    QCOMPARE(rows.first().principal.cents, qint64(833'333'333'333));
    // The last part takes what rounding left over: 9 999 999 999 999 − 11 × 833 333 333 333 = 833
    // 333 333 336 cents.
    QCOMPARE(rows.last().principal.cents, qint64(833'333'333'336));
    QCOMPARE(rows.last().balance, Money{});
}

// Each refused row has just one account on the wrong side, so the message shows which of the two
// checks turned it down. „given“ and „deposit“ are claims, „taken“ and „lease“ are debts.
void TestLoans::accountsOfItsSide_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("principal");
    QTest::addColumn<QString>("interest");
    QTest::addColumn<QString>("error");
    const QString claimInterest = QStringLiteral("Лихвите по предоставен заем или депозит са приход: изберете сметка "
                                                 "за приходи от лихви, не сметка 622 за разходи.");
    const QString debtInterest = QStringLiteral("Лихвите по получен кредит или лизинг са разход: изберете сметка за "
                                                "разходи за лихви, не сметка 722 за приходи.");
    QTest::newRow("given, interest a cost") << "given" << "262" << "622" << claimInterest;
    QTest::newRow("given on a liability") << "given" << "152" << "722"
                                          << "Главницата по предоставен заем или депозит е вземане: изберете активна "
                                             "сметка, не пасивната 152.";
    QTest::newRow("deposit, interest a cost") << "deposit" << "262" << "622" << claimInterest;
    QTest::newRow("taken, interest an income") << "taken" << "152" << "722" << debtInterest;
    QTest::newRow("lease on an asset") << "lease" << "262" << "622"
                                       << "Главницата по получен кредит или лизинг е задължение: изберете пасивна "
                                          "сметка, не активната 262.";
    QTest::newRow("given on a claim, interest an income") << "given" << "262" << "722" << "";
    QTest::newRow("lease on a liability, interest a cost") << "lease" << "152" << "622" << "";
}

// A loan given earns its interest and is owed to the company; a loan taken costs its interest and is owed by it.
void TestLoans::accountsOfItsSide()
{
    QFETCH(QString, kind);
    QFETCH(QString, principal);
    QFETCH(QString, interest);
    QFETCH(QString, error);
    // The accounts are taken from the chart in LoanBooks: 152 passive, 262 active, 622 expense and
    // 722 income.
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.kind = kind;
    l.principalAccount = principal;
    l.interestAccount = interest;
    const QString before = tuvel::test::snapshot(*b.db);
    const OpResult r = b.loans().save(l);
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

// A loan given stored on 152 and 622 before the check is still read and may be stopped; a change of its accounts
// must put them on its side.
void TestLoans::storedContractOnTheWrongSide()
{
    LoanBooks b;
    const qint64 id = b.saved(LoanBooks::threeMonths());
    // Written straight to the table, because save() would refuse a loan given on these accounts.
    b.db->exec(QStringLiteral("UPDATE loans SET kind = 'given' WHERE id = ?"), {id});
    Loan stored = *b.loans().load(id);
    QCOMPARE(stored.interestAccount, QStringLiteral("622"));
    // Kind and accounts go back as they were read. The check of the side must let them through, or
    // such a contract could not be stopped.
    stored.active = false;
    QCOMPARE(b.loans().save(stored).error, QString());
    // 629 is of both sides by its kind, but a cost by its class.
    stored.interestAccount = QStringLiteral("629");
    // Only the beginning is compared, as the message goes on to name an account. The principal is
    // still on 152, on the wrong side too, but the refusal expected is the one about interest.
    QVERIFY(b.loans().save(stored).error.startsWith(QStringLiteral("Лихвите по предоставен заем")));
    // With both accounts on the side of a claim the same contract saves, now as an ordinary loan
    // given.
    stored.principalAccount = QStringLiteral("262");
    stored.interestAccount = QStringLiteral("722");
    QCOMPARE(b.loans().save(stored).error, QString());
}

// Changes the rate from a chosen row onwards: rows before it keep their figures, and the rest are
// drawn again from the balance left by the row before.
void TestLoans::changeRate()
{
    LoanBooks b;
    const qint64 id = b.saved(LoanBooks::threeMonths());
    // From row 2 at 24 %: the 803,97 left over two months at 2 %: payment 803,97 × 0,02 / (1 − 1,02^−2) = 414,0843;
    // interest 16,0794 → 16,08, principal 398,00; then 8,1194 → 8,12 on the 405,97 left.
    QVERIFY(b.loans().changeRate(id, 2, Decimal{24000000}).ok());
    QCOMPARE(b.figures(id), (Rows{{39603, 1200, 80397}, {39800, 1608, 40597}, {40597, 812, 0}}));
    const QList<LoanRow> plan = b.loans().schedule(id);
    // Each row keeps the rate it was counted at, so row 1 still shows 12 % after the change. The
    // contract itself takes the new rate, as checked below.
    QCOMPARE(plan.at(0).rate, Decimal{12000000});
    QCOMPARE(plan.at(1).rate, Decimal{24000000});
    QCOMPARE(plan.at(2).due, QDate(2026, 4, 15));
    QCOMPARE(b.loans().load(id)->rate, Decimal{24000000});
    // From row 1 the whole plan starts again from the principal: at 0 % 400,00 each.
    QVERIFY(b.loans().changeRate(id, 1, Decimal{}).ok());
    // Starting from row 1 leaves nothing of the earlier change: the balance before it is the full
    // principal, so the 24 % rows are replaced as well.
    QCOMPARE(b.figures(id), (Rows{{40000, 0, 80000}, {40000, 0, 40000}, {40000, 0, 0}}));

    // Rows are numbered from 1, and this plan has three, so 0 and 4 are the nearest numbers
    // outside it.
    QCOMPARE(b.loans().changeRate(id, 0, Decimal{}).error, QStringLiteral("Изберете вноска от плана."));
    QCOMPARE(b.loans().changeRate(id, 4, Decimal{}).error, QStringLiteral("Изберете вноска от плана."));
    // The last argument, false, leaves the payment as a draft. Even a draft fixes its row: a
    // change from row 1 is refused, while one from row 2, which has no document, goes through.
    QVERIFY(b.loans().pay(b.loans().schedule(id).at(0).id, QDate(2026, 2, 15), std::nullopt, false).ok());
    QCOMPARE(b.loans().changeRate(id, 1, Decimal{1000000}).error,
             QStringLiteral("Вноска 1 вече има документ. Новата лихва важи от вноска без документ нататък."));
    QVERIFY(b.loans().changeRate(id, 2, Decimal{1000000}).ok());
}

// The interest listed is that of rows 2 to 4, in cents. Row 1, due in January, keeps the old rate
// and is left out.
void TestLoans::rateChangeCountsTheScheduleDays_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<int>("day");
    QTest::addColumn<QList<qint64>>("interest");
    // 110 000,00 interest only at 10 % from the instalment due in February: a year's interest is 11 000,00, a day's
    // 11 000 / 365 = 30,136986 or 11 000 / 360 = 30,555556, a month's 11 000 / 12 = 916,67. February's row runs from
    // the January due day to 28.02, March's from 28.02 to its own due day, April's from March's to April's.
    // Due on the 31st: 28, 31 and 30 days, 843,8356 → 843,84, 934,2466 → 934,25 and 904,1096 → 904,11.
    const QString act365 = QStringLiteral("act365");
    const QString act360 = QStringLiteral("act360");
    const QString month = QStringLiteral("month");
    QTest::newRow("act/365, 28th") << act365 << 28 << QList<qint64>{93425, 84384, 93425}; // 31, 28, 31 days
    QTest::newRow("act/365, 29th") << act365 << 29 << QList<qint64>{90411, 87397, 93425}; // 30, 29 (873,9726), 31
    QTest::newRow("act/365, 30th") << act365 << 30 << QList<qint64>{87397, 90411, 93425}; // 29, 30, 31
    QTest::newRow("act/365, 31st") << act365 << 31 << QList<qint64>{84384, 93425, 90411}; // 28, 31, 30
    // 28 days 855,5556, 29 days 886,1111, 30 days 916,6667, 31 days 947,2222.
    QTest::newRow("act/360, 28th") << act360 << 28 << QList<qint64>{94722, 85556, 94722};
    QTest::newRow("act/360, 29th") << act360 << 29 << QList<qint64>{91667, 88611, 94722};
    QTest::newRow("act/360, 30th") << act360 << 30 << QList<qint64>{88611, 91667, 94722};
    QTest::newRow("act/360, 31st") << act360 << 31 << QList<qint64>{85556, 94722, 91667};
    // On the monthly basis the length of the month has no effect, so each due day gives a twelfth
    // of the year's 11 000,00.
    for (const int day : {28, 29, 30, 31})
        QTest::addRow("30/360, %d", day) << month << day << QList<qint64>{91667, 91667, 91667};
}

// A new rate recounts the rows from the due days they keep, as the schedule drawn with the contract counts them,
// not from days of its own reckoning (February's 28th plus whole months).
void TestLoans::rateChangeCountsTheScheduleDays()
{
    QFETCH(QString, basis);
    QFETCH(int, day);
    QFETCH(QList<qint64>, interest);
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.principal = Money{11000000};
    l.rate = Decimal{5000000};
    // Interest only until the last row: the balance stays at 110 000,00, so the rows differ by
    // their days alone and an error in the day count is not hidden by a falling balance.
    l.method = QStringLiteral("bullet");
    l.dayBasis = basis;
    // One month before the first due date. December and January both have 31 days, so each of the
    // four due days exists in them.
    l.start = QDate(2025, 12, day);
    l.firstDue = QDate(2026, 1, day);
    l.instalments = 4;
    const qint64 id = b.saved(l);
    // A day the month lacks moves to its last day, but the next month returns to the contract's
    // own day. For the 31st that is 31.01, 28.02, 31.03 and 30.04; counting on from February's row
    // would have given 28.03.
    const QList<QDate> dues{QDate(2026, 1, day), QDate(2026, 2, 28), QDate(2026, 3, day), QDate(2026, 4, qMin(day, 30))};
    const OpResult changed = b.loans().changeRate(id, 2, Decimal{10000000});
    QVERIFY2(changed.ok(), qPrintable(changed.error));
    QList<QDate> kept;
    QList<qint64> counted;
    for (const LoanRow &r : b.loans().schedule(id)) {
        kept << r.due;
        if (r.no > 1)
            counted << r.interest.cents;
    }
    QCOMPARE(kept, dues);
    QCOMPARE(counted, interest);
    // The recount must leave the repayment as agreed, the whole principal in the last row.
    QCOMPARE(b.loans().schedule(id).last().principal, Money{11000000});
}

// Follows one contract from drawdown through a draft, a posted payment and its reversal to being
// stopped. Each step builds on the documents the earlier ones left, so the order matters.
void TestLoans::drawdownAndPayments()
{
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.partnerId = b.beta;
    const qint64 id = b.saved(l);
    // An invalid date stands for the contract's own: its start for a drawdown, so the document is
    // dated 2026-01-15. True posts the document at once, false would leave a draft.
    const OpResult draw = b.loans().drawdown(id, QDate(), true);
    QVERIFY2(draw.ok(), qPrintable(draw.error));
    QCOMPARE(b.entries(draw.id), (QList<QStringList>{{"503", "152", "120000"}}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code || ' ' || doc_date FROM documents WHERE id = ?"), {draw.id})
                 .toString(),
             QStringLiteral("БИ 2026-01-15"));
    // One drawdown document is allowed for a contract; another date does not make it a different
    // one.
    QCOMPARE(b.loans().drawdown(id, QDate(2026, 1, 20), true).error, QStringLiteral("Вече има документ за главницата."));

    const QList<LoanRow> plan = b.loans().schedule(id);
    // Row 1 has no document yet, so row 2 has to wait. Below, a draft on row 1 is enough to open
    // row 2.
    QCOMPARE(b.loans().pay(plan.at(1).id, QDate(), std::nullopt, true).error,
             QStringLiteral("Преди това платете вноска 1 с падеж 15.02.2026."));
    // Without an amount of interest the planned 12,00 is booked. A loan taken is repaid by
    // debiting 152 and 622 against the bank, one line for each part.
    const OpResult first = b.loans().pay(plan.at(0).id, QDate(), std::nullopt, false);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.entries(first.id), (QList<QStringList>{{"152", "503", "39603"}, {"622", "503", "1200"}}));
    QCOMPARE(b.loans().schedule(id).at(0).status, QStringLiteral("draft"));
    QCOMPARE(b.loans().pay(plan.at(0).id, QDate(), std::nullopt, true).error,
             QStringLiteral("За вноската има чернова. Осчетоводете я или я изтрийте от „Операции“."));
    // A draft does not block the next row; it still counts as owed.
    QCOMPARE(b.loans().nextDue(id)->no, 2);
    QCOMPARE(b.loans().outstanding(id), Money{120000});
    QCOMPARE(b.loans().pay(plan.at(1).id, QDate(), Money{-1}, true).error,
             QStringLiteral("Лихвата не може да е отрицателна."));
    // Paid with no interest: one principal line and the row keeps 0 as its interest.
    const OpResult second = b.loans().pay(plan.at(1).id, QDate(2026, 3, 16), Money{}, true);
    QVERIFY2(second.ok(), qPrintable(second.error));
    QCOMPARE(b.entries(second.id), (QList<QStringList>{{"152", "503", "39999"}}));
    QCOMPARE(b.loans().schedule(id).at(1).status, QStringLiteral("paid"));
    QCOMPARE(b.loans().schedule(id).at(1).interest, Money{});
    // Only the principal of posted payments is taken off: 1 200,00 less row 2's 399,99 leaves
    // 800,01, while the 396,03 of row 1's draft still counts as owed.
    QCOMPARE(b.loans().outstanding(id), Money{120000 - 39999});
    // Row 1 has its draft and row 2 is paid, so only row 3, due on 15.04.2026, is listed.
    QCOMPARE(b.loans().dueBy(QDate(2026, 12, 31)).size(), 1);

    // A reversed payment makes its row due again but keeps the contract from deletion.
    DocumentService docs(b.d(), LoanBooks::Actor, PostingAccounts{});
    QVERIFY(docs.storno(second.id, QDate(2026, 3, 20)).ok());
    QCOMPARE(b.loans().schedule(id).at(1).status, QStringLiteral("due"));
    // Due again with the 8,04 of interest planned for it.
    QCOMPARE(b.loans().schedule(id).at(1).interest, Money{804});
    QCOMPARE(b.loans().nextDue(id)->no, 2);
    // Row 2 is back, due on 15.03.2026. Row 3 falls after the date asked for, and row 1 is still
    // left out because of its draft.
    QCOMPARE(b.loans().dueBy(QDate(2026, 3, 31)).size(), 1);
    QCOMPARE(b.loans().outstanding(id), Money{120000});
    QCOMPARE(b.loans().remove(id).error,
             QStringLiteral("Вече има документи по този договор. Може да бъде спрян, но не и изтрит."));
    // saved() did not put the id into l; without it this save would not be a change of the
    // existing contract. The terms are the same as before, so the documents do not stand in its
    // way.
    l.id = id;
    l.active = false;
    l.stoppedOn = WorkingDay;
    QVERIFY(b.loans().save(l).ok());
    // Rows of a stopped contract are not offered for payment even though they are unpaid. The
    // contract itself leaves the list of active ones, list(true), and stays in the full one,
    // list(false).
    QVERIFY(b.loans().dueBy(QDate(2026, 12, 31)).isEmpty());
    QCOMPARE(b.loans().list(true).size(), 0);
    QCOMPARE(b.loans().list(false).size(), 1);
}

// The kind decides which way the money goes, and the cash account which document carries it. Cash
// received for a loan taken is a ПКО that debits 501; cash paid into a deposit is a РКО that
// credits it.
void TestLoans::moneyThroughTill()
{
    LoanBooks b;
    Loan taken = LoanBooks::threeMonths();
    taken.cashAccountId = b.tillId;
    const qint64 t = b.saved(taken);
    const OpResult in = b.loans().drawdown(t, QDate(2026, 1, 15), true);
    QVERIFY2(in.ok(), qPrintable(in.error));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {in.id}).toString(),
             QStringLiteral("ПКО"));
    QCOMPARE(b.entries(in.id), (QList<QStringList>{{"501", "152", "120000"}}));

    Loan deposit = LoanBooks::threeMonths();
    deposit.kind = QStringLiteral("deposit");
    // A deposit is a claim, so both accounts have to change with the kind, or save() would refuse
    // it.
    deposit.principalAccount = QStringLiteral("262");
    deposit.interestAccount = QStringLiteral("722");
    deposit.cashAccountId = b.tillId;
    deposit.principal = Money{50000};
    const qint64 dep = b.saved(deposit);
    const OpResult out = b.loans().drawdown(dep, QDate(2026, 1, 15), true);
    QVERIFY2(out.ok(), qPrintable(out.error));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {out.id}).toString(),
             QStringLiteral("РКО"));
    QCOMPARE(b.entries(out.id), (QList<QStringList>{{"262", "501", "50000"}}));
    // The deposit's instalment comes in: principal and interest both credited.
    const OpResult back = b.loans().pay(b.loans().schedule(dep).at(0).id, QDate(), std::nullopt, true);
    QVERIFY2(back.ok(), qPrintable(back.error));
    const LoanRow row = b.loans().schedule(dep).at(0);
    // The principal is taken from the schedule, as its split is checked elsewhere. The interest is
    // written out: 1 % of 500,00 is 5,00.
    QCOMPARE(b.entries(back.id), (QList<QStringList>{{"501", "262", QString::number(row.principal.cents)},
                                                      {"501", "722", "500"}}));

    Loan lease = LoanBooks::threeMonths();
    lease.kind = QStringLiteral("lease");
    lease.cashAccountId = b.tillId;
    // Saving a lease is allowed, and so is giving it a till; only the drawdown is refused, since
    // no money comes in.
    QCOMPARE(b.loans().drawdown(b.saved(lease), QDate(), true).error,
             QStringLiteral("Задължението по лизинг възниква с документа за актива, не с постъпление на пари."));
}

// A contract in euro moves no money through an account in another currency: such an account would hold euro
// lines without their dollars, which the month's revaluation would then take for an exchange difference.
void TestLoans::euroAccountsOnly()
{
    LoanBooks b;
    CashAccount usd;
    usd.kind = QStringLiteral("bank");
    usd.name = QStringLiteral("Банка USD");
    usd.accountCode = QStringLiteral("504");
    usd.currency = QStringLiteral("USD");
    const OpResult usdSaved = b.cash().save(usd);
    QVERIFY2(usdSaved.ok(), qPrintable(usdSaved.error));
    // With the id set, the second save further down changes this account instead of adding
    // another.
    usd.id = usdSaved.id;
    const QString refusal =
        QStringLiteral("„Банка USD“ е в USD, а договорът е в евро. Изберете банкова сметка или каса в евро.");

    Loan l = LoanBooks::threeMonths();
    l.cashAccountId = usd.id;
    QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.loans().save(l).error, refusal);
    QCOMPARE(tuvel::test::snapshot(*b.db), before);

    // Saved on the default bank account, which then becomes the dollar one: neither drawdown nor payment.
    l.cashAccountId = 0;
    const qint64 id = b.saved(l);
    usd.isDefault = true;
    QVERIFY(b.cash().save(usd).ok());
    // Taken again, because the contract and the new default account were written after the first
    // snapshot.
    before = tuvel::test::snapshot(*b.db);
    // A contract with cashAccountId 0 finds its bank account when a document is made and not when
    // it is saved, so the currency has to be checked again by both drawdown and pay.
    QCOMPARE(b.loans().drawdown(id, QDate(2026, 1, 15), true).error, refusal);
    QCOMPARE(b.loans().pay(b.loans().schedule(id).at(0).id, QDate(), std::nullopt, true).error, refusal);
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

// A document on an instalment freezes the terms, a deleted draft frees them again, and a contract
// without documents can be removed together with its schedule.
void TestLoans::frozenTermsAndRemoval()
{
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    const qint64 id = b.saved(l);
    const OpResult paid = b.loans().pay(b.loans().schedule(id).at(0).id, QDate(), std::nullopt, false);
    QVERIFY(paid.ok());
    l.id = id;
    l.name = QStringLiteral("ОББ договор 8");
    // A change of name alone is allowed and must not cost the rows their documents: row 1 still
    // points to its draft afterwards.
    QVERIFY(b.loans().save(l).ok());
    QCOMPARE(b.loans().schedule(id).at(0).documentId, paid.id);
    l.principal = Money{100000};
    QCOMPARE(b.loans().save(l).error,
             QStringLiteral("Вече има платени вноски: главницата, срокът и начинът не се променят. "
                            "Нова лихва се задава от „Нова лихва“."));
    DocumentService docs(b.d(), LoanBooks::Actor, PostingAccounts{});
    // Deleting the draft leaves no trace on the contract, so the principal refused a moment ago is
    // now accepted and the schedule drawn again for 1 000,00. A payment that was posted and
    // reversed would still prevent the removal below.
    QVERIFY(docs.deleteDraft(paid.id).ok());
    QVERIFY(b.loans().save(l).ok());
    QCOMPARE(b.loans().schedule(id).last().balance, Money{});
    QCOMPARE(b.loans().outstanding(id), Money{100000});
    QVERIFY(b.loans().remove(id).ok());
    QVERIFY(!b.loans().load(id));
    // The books held this one contract, so no schedule row at all may be left behind.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM loan_schedule")).toInt(), 0);
    // The latest record, by id, names the contract as it was last saved and its kind in words.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Изтрит получен кредит „ОББ договор 8“"));
}

// `drawdown` is the state of the drawdown before the change: none, draft, posted or reversed.
// `paid` is how many instalments are posted first. `firstPrincipal` is the principal of row 1
// after the attempt, whether it was refused or saved.
void TestLoans::documentsFreezePrincipalAndKind_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("drawdown");
    QTest::addColumn<int>("paid");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("firstPrincipal");
    const QString principal = QStringLiteral("За главницата вече има документ и тя не се променя. Първо сторнирайте "
                                             "документа или изтрийте черновата му.");
    const QString kind = QStringLiteral("По договора вече има документи и видът му не се променя. Първо ги "
                                        "сторнирайте или изтрийте черновите им.");
    // 10 000,00 at 1 % a month over 12: 888,49 a month, 100,00 of it interest in month 1, so 788,49 of principal.
    // 12 000,00: 1 066,19 with 120,00 interest, 946,19. At 2 % a month: 945,60 with 200,00 interest, 745,60.
    QTest::newRow("principal, drawdown posted") << "principal" << "1200000" << "posted" << 0 << principal << qint64(78849);
    QTest::newRow("principal, drawdown draft") << "principal" << "1200000" << "draft" << 0 << principal << qint64(78849);
    QTest::newRow("principal, drawdown reversed") << "principal" << "1200000" << "reversed" << 0 << "" << qint64(94619);
    // The principal and the kind are fixed by a drawdown, the rate is not: the schedule is drawn
    // again at 2 % a month as long as no instalment has a document.
    QTest::newRow("rate, drawdown posted") << "rate" << "24000000" << "posted" << 0 << "" << qint64(74560);
    QTest::newRow("name, drawdown posted") << "name" << "ОББ договор 8" << "posted" << 0 << "" << qint64(78849);
    QTest::newRow("kind, drawdown posted") << "kind" << "given" << "posted" << 0 << kind << qint64(78849);
    QTest::newRow("kind, three instalments paid") << "kind" << "given" << "none" << 3 << kind << qint64(78849);
    QTest::newRow("kind, drawdown reversed") << "kind" << "given" << "reversed" << 0 << "" << qint64(78849);
    QTest::newRow("kind, no documents") << "kind" << "given" << "none" << 0 << "" << qint64(78849);
    // The principal account keeps the contract once a document of it stands, the split by term at earlier dates
    // reading it. 622 is a cost, its balance the period's interest, and 152 is not kept by partner here: neither
    // keeps anything.
    const QString kept = QStringLiteral("Сметката за главницата не се променя: по договора е осчетоводен %2, а "
                                        "разделянето на заема по срокове към минали дати чете сметката му. Първо "
                                        "сторнирайте осчетоводените документи по договора.");
    QTest::newRow("principal account, drawdown posted") << "principalAccount" << "159" << "posted" << 0 << kept
                                                        << qint64(78849);
    QTest::newRow("interest account, drawdown posted") << "interestAccount" << "629" << "posted" << 0 << ""
                                                       << qint64(78849);
    QTest::newRow("partner, drawdown posted") << "partner" << "beta" << "posted" << 0 << "" << qint64(78849);
    QTest::newRow("partner, one instalment paid") << "partner" << "beta" << "none" << 1 << "" << qint64(78849);
    QTest::newRow("principal account, one instalment paid") << "principalAccount" << "159" << "none" << 1
                                                            << kept << qint64(78849);
    QTest::newRow("interest account, one instalment paid") << "interestAccount" << "629" << "none" << 1 << ""
                                                           << qint64(78849);
    // A draft posts only as the contract then holds it; a reversed document holds nothing.
    QTest::newRow("principal account, drawdown draft") << "principalAccount" << "159" << "draft" << 0 << ""
                                                       << qint64(78849);
    QTest::newRow("principal account, drawdown reversed") << "principalAccount" << "159" << "reversed" << 0 << ""
                                                          << qint64(78849);
    QTest::newRow("partner, drawdown reversed") << "partner" << "beta" << "reversed" << 0 << "" << qint64(78849);
    QTest::newRow("interest account, no documents") << "interestAccount" << "629" << "none" << 0 << ""
                                                    << qint64(78849);
}

// What a standing document of the loan carries stays as it was: the principal of its drawdown, the direction of
// every one of them, which the kind decides, and the accounts and partner a posted one is on.
void TestLoans::documentsFreezePrincipalAndKind()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, drawdown);
    QFETCH(int, paid);
    QFETCH(QString, error);
    QFETCH(qint64, firstPrincipal);
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.principal = Money{1000000};
    l.instalments = 12;
    // The id goes into the contract itself, so that the save under test changes this contract.
    l.id = b.saved(l);
    if (drawdown != QLatin1String("none")) {
        // Both "posted" and "reversed" need a posted document; the second is then reversed below.
        const OpResult draw = b.loans().drawdown(l.id, QDate(2026, 1, 15), drawdown != QLatin1String("draft"));
        QVERIFY2(draw.ok(), qPrintable(draw.error));
        if (drawdown == QLatin1String("reversed"))
            QVERIFY(DocumentService(b.d(), LoanBooks::Actor, PostingAccounts{}).storno(draw.id, QDate(2026, 1, 20)).ok());
    }
    // Paid in order from the first row, since a later one is refused while an earlier has no
    // document.
    for (int i = 0; i < paid; ++i)
        QVERIFY(b.loans().pay(b.loans().schedule(l.id).at(i).id, QDate(), std::nullopt, true).ok());

    if (field == QLatin1String("principal"))
        l.principal = Money{value.toLongLong()};
    else if (field == QLatin1String("rate"))
        l.rate = Decimal{value.toLongLong()};
    else if (field == QLatin1String("name"))
        l.name = value;
    else if (field == QLatin1String("principalAccount"))
        l.principalAccount = value;
    else if (field == QLatin1String("interestAccount"))
        l.interestAccount = value;
    else if (field == QLatin1String("partner"))
        l.partnerId = b.beta;
    else {
        // A loan given on a claim with its interest an income.
        l.kind = value;
        // The accounts move with the kind. Left on 152 and 622, the save could be refused for
        // their side, and the test would not reach the rule on documents.
        l.principalAccount = QStringLiteral("262");
        l.interestAccount = QStringLiteral("722");
    }
    // The first standing posted document: the drawdown of 15.01.2026, else the first instalment's of 15.02.2026.
    QSqlQuery first = b.db->exec(QStringLiteral("SELECT d.type_code, d.number, d.doc_date FROM loan_documents ld "
                                                "JOIN documents d ON d.id = ld.document_id WHERE d.status = 'posted' "
                                                "ORDER BY d.doc_date, d.id LIMIT 1"));
    // Only rows whose message names a document read the query's result. The text holds %2 alone,
    // and arg() fills the lowest marker present, so one call is enough. The query does not filter
    // by contract, as these books hold just one.
    if (error.contains(QLatin1String("%2")) && first.next())
        error = error.arg(referenceOrDraft(first.value(0).toString(), first.value(1).toString())
                          + (drawdown == QLatin1String("posted") ? QStringLiteral(" от 15.01.2026")
                                                                 : QStringLiteral(" от 15.02.2026")));
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.loans().save(l).error, error);
    if (!error.isEmpty())
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
    else if (field == QLatin1String("kind"))
        QCOMPARE(b.loans().load(l.id)->kind, value);
    else if (field == QLatin1String("principalAccount"))
        QCOMPARE(b.loans().load(l.id)->principalAccount, value);
    else if (field == QLatin1String("interestAccount"))
        QCOMPARE(b.loans().load(l.id)->interestAccount, value);
    else if (field == QLatin1String("partner"))
        QCOMPARE(b.loans().load(l.id)->partnerId, b.beta);
    // Checked in both outcomes. A refusal must leave 788,49 in place, and an accepted change must
    // have drawn the schedule again: a reversed drawdown with the principal raised to 12 000,00
    // gives 946,19.
    QCOMPARE(b.loans().schedule(l.id).at(0).principal, Money{firstPrincipal});
}

// A payment reversed or its draft deleted gives the instalment its planned interest back, and reversed payments
// leave the terms free.
void TestLoans::paymentTakenBack()
{
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    const qint64 id = b.saved(l);
    DocumentService docs(b.d(), LoanBooks::Actor, PostingAccounts{});
    // Kept and used for each payment below: a row has the same id after its draft is deleted or
    // its payment reversed.
    const qint64 firstRow = b.loans().schedule(id).at(0).id;

    // A draft with 5,00 of interest instead of the 12,00 planned, deleted.
    const OpResult draft = b.loans().pay(firstRow, QDate(), Money{500}, false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    // Interest given for a payment is written to the row as soon as the draft is made, so the
    // planned 12,00 has to be put back when the draft goes.
    QCOMPARE(b.loans().schedule(id).at(0).interest, Money{500});
    QVERIFY(docs.deleteDraft(draft.id).ok());
    QCOMPARE(b.figures(id).at(0), (QList<qint64>{39603, 1200, 80397}));

    // Paid with no interest and reversed: due with 12,00, which a new payment books.
    const OpResult paid = b.loans().pay(firstRow, QDate(), Money{}, true);
    QVERIFY2(paid.ok(), qPrintable(paid.error));
    QVERIFY(docs.storno(paid.id, QDate(2026, 3, 20)).ok());
    QCOMPARE(b.figures(id).at(0), (QList<qint64>{39603, 1200, 80397}));
    const OpResult again = b.loans().pay(firstRow, QDate(), std::nullopt, false);
    QCOMPARE(b.entries(again.id), (QList<QStringList>{{"152", "503", "39603"}, {"622", "503", "1200"}}));
    // A draft left on the row would freeze the terms and make the save below fail.
    QVERIFY(docs.deleteDraft(again.id).ok());

    // Every payment reversed: the terms change; 1 000,00 in three equal parts at 1 % a month.
    l.id = id;
    l.principal = Money{100000};
    l.method = QStringLiteral("linear");
    const OpResult changed = b.loans().save(l);
    QVERIFY2(changed.ok(), qPrintable(changed.error));
    // Interest is 1 % of the balance before each row: 10,00 on 1 000,00, 6,67 on 666,67 and 3,33
    // on 333,34.
    QCOMPARE(b.figures(id), (Rows{{33333, 1000, 66667}, {33333, 667, 33334}, {33334, 333, 0}}));

    // The reversed payment and its storno stand in the books: the loan they name is kept, and nothing is written.
    const qint64 records = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong();
    QCOMPARE(b.loans().remove(id).error,
             QStringLiteral("Вече има документи по този договор. Може да бъде спрян, но не и изтрит."));
    QVERIFY(b.loans().load(id));
    QCOMPARE(b.figures(id).size(), 3);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong(), records);
}

// All dates are set against 31.12.2026. Each pair of rows has the same documents and differs in
// whether the storno falls before or after that day.
void TestLoans::owedAsOnTheBalanceSheetDate_data()
{
    QTest::addColumn<QDate>("drawdownStorno"); // none: the drawdown stands
    QTest::addColumn<int>("paid");             // instalments paid on 20.12.2026
    QTest::addColumn<QDate>("paymentStorno");  // of the last of them; none: they stand
    QTest::addColumn<qint64>("later");         // -1: the contract is not on the account at 31.12.2026
    // 24 000,00 drawn 15.12.2026, 24 instalments of 1 000,00 from 15.01.2027: the twelve of 2028 are due after a year.
    QTest::newRow("drawdown stornoed in the next year") << QDate(2027, 1, 10) << 0 << QDate() << qint64(1200000);
    QTest::newRow("drawdown stornoed by the date") << QDate(2026, 12, 20) << 0 << QDate() << qint64(-1);
    // Thirteen paid early, the one of 15.01.2028 among them: eleven of 2028 are left.
    QTest::newRow("early payment stornoed in the next year") << QDate() << 13 << QDate(2027, 1, 10) << qint64(1100000);
    QTest::newRow("early payment stornoed by the date") << QDate() << 13 << QDate(2026, 12, 28) << qint64(1200000);
}

// What a contract owes at the balance-sheet date reads its documents as they stood then: a storno dated later does
// not take them back yet.
void TestLoans::owedAsOnTheBalanceSheetDate()
{
    QFETCH(QDate, drawdownStorno);
    QFETCH(int, paid);
    QFETCH(QDate, paymentStorno);
    QFETCH(qint64, later);
    LoanBooks b;
    // Built from an empty Loan, with no rate given, as only the principal matters here. Its 24
    // equal parts of 1 000,00 run from 15.01.2027 to 15.12.2028.
    Loan l;
    l.name = QStringLiteral("ОББ 24");
    l.principal = Money{2400000};
    l.start = QDate(2026, 12, 15);
    l.firstDue = QDate(2027, 1, 15);
    l.instalments = 24;
    l.method = QStringLiteral("linear");
    l.principalAccount = QStringLiteral("152");
    l.interestAccount = QStringLiteral("622");
    const qint64 id = b.saved(l);
    DocumentService docs(b.d(), LoanBooks::Actor, PostingAccounts{});
    const OpResult draw = b.loans().drawdown(id, QDate(), true);
    QVERIFY2(draw.ok(), qPrintable(draw.error));
    qint64 last = 0;
    // Read once before paying; the row ids stay valid while payments are added.
    const QList<LoanRow> plan = b.loans().schedule(id);
    for (int i = 0; i < paid; ++i) {
        const OpResult r = b.loans().pay(plan.at(i).id, QDate(2026, 12, 20), std::nullopt, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Ends as the document of the last instalment paid. With thirteen paid that is the one due
        // on 15.01.2028, the first beyond the year, so reversing it moves the result by exactly 1
        // 000,00.
        last = r.id;
    }
    if (drawdownStorno.isValid())
        QVERIFY(docs.storno(draw.id, drawdownStorno).ok());
    if (paymentStorno.isValid())
        QVERIFY(docs.storno(last, paymentStorno).ok());
    // Asks for what is owed on 152 as the documents stood on 31.12.2026 and falls due after
    // 31.12.2027. A storno of 10.01.2027 is too late to count, so the thirteenth payment still
    // stands and eleven instalments are left; one of 28.12.2026 counts and leaves twelve.
    const std::optional<Money> owed =
        b.loans().principalDueAfter(QStringLiteral("152"), QDate(2026, 12, 31), QDate(2027, 12, 31));
    // No value means that the contract is not on the account at that date. It is turned into -1 to
    // keep it apart from an amount of 0.
    QCOMPARE(owed ? owed->cents : qint64(-1), later);
}

// Each row makes one change to a draft before it is posted, or none. Changes of an amount or of
// the interest account are refused; a change of the money account is not.
void TestLoans::draftsPostAsTheContractHoldsThem_data()
{
    QTest::addColumn<bool>("drawdown"); // the drawdown's draft, else instalment 1's
    QTest::addColumn<int>("line");      // the line changed in „Операции“; -1: every line
    QTest::addColumn<QString>("field"); // "amount", "debit" or "credit"; empty: none
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // 10 000,00 at 12 % in twelve annuity instalments: instalment 1 is 788,49 of principal and 100,00 of interest.
    const QString instalment = QStringLiteral("Черновата е на вноска 1 по „ОББ договор 7“, а сумите или сметките ѝ "
                                              "вече не са като в погасителния план. Изтрийте черновата и я направете "
                                              "наново от „Кредити, лизинги и депозити“.");
    QTest::newRow("instalment as made") << false << 0 << "" << "" << "";
    QTest::newRow("principal raised to 1 788,49") << false << 0 << "amount" << "178849" << instalment;
    QTest::newRow("interest on another account") << false << 1 << "debit" << "262" << instalment;
    // Both lines are credited to 503, so both are changed and the draft stays paid from a single
    // account.
    QTest::newRow("paid from another bank account") << false << -1 << "credit" << "504" << "";
    QTest::newRow("drawdown as made") << true << 0 << "" << "" << "";
    QTest::newRow("drawdown of 5 000,00")
        << true << 0 << "amount" << "500000"
        << "Черновата е за главницата по „ОББ договор 7“, а сумата или сметката ѝ вече не са като в договора. "
           "Изтрийте черновата и я направете наново от „Кредити, лизинги и депозити“.";
}

// A draft the contract made posts only with the amounts and accounts its schedule holds, so that the row read as
// paid and the principal account agree; the bank or till it goes through may be changed.
void TestLoans::draftsPostAsTheContractHoldsThem()
{
    QFETCH(bool, drawdown);
    QFETCH(int, line);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    LoanBooks b;
    Loan l = LoanBooks::threeMonths();
    l.principal = Money{1000000};
    l.instalments = 12;
    const qint64 id = b.saved(l);
    DocumentService docs(b.d(), LoanBooks::Actor, PostingAccounts{});
    // When the drawdown itself is tested it stays a draft. For an instalment it is posted first,
    // so that 152 holds the debt the payment lowers.
    const OpResult draw = b.loans().drawdown(id, QDate(), !drawdown);
    QVERIFY2(draw.ok(), qPrintable(draw.error));
    const qint64 row = b.loans().schedule(id).at(0).id;
    const OpResult made = drawdown ? draw : b.loans().pay(row, QDate(), std::nullopt, false);
    QVERIFY2(made.ok(), qPrintable(made.error));
    if (!drawdown)
        QCOMPARE(b.entries(made.id), (QList<QStringList>{{"152", "503", "78849"}, {"622", "503", "10000"}}));
    // The change goes through the same kind of edit in each row. With an empty field no line is
    // altered, which also shows that an edit without changes does not stop the draft from posting.
    const OpResult edited = tuvel::test::editedDraft(b.d(), made.id, LoanBooks::Actor, [&](QList<EntryLine> &lines) {
        for (int i = 0; i < lines.size(); ++i) {
            // A line number of -1 passes every line; otherwise only the line with that index is
            // touched.
            if (line >= 0 && i != line)
                continue;
            if (field == QLatin1String("amount"))
                lines[i].amount = Money{value.toLongLong()};
            else if (field == QLatin1String("debit"))
                lines[i].debit = value;
            else if (field == QLatin1String("credit"))
                lines[i].credit = value;
        }
    });
    QVERIFY2(edited.ok(), qPrintable(edited.error));
    // Taken after the edit, so that a refused posting is compared with the draft as edited.
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(docs.post(made.id).error, error);
    // The credit balance of 152 over posted documents only. It is read from the entries,
    // independently of the schedule, so that the two can be compared.
    const qint64 owed = b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.credit_code = '152' THEN "
                                                    "e.amount_cents ELSE -e.amount_cents END), 0) FROM entries e JOIN "
                                                    "documents d ON d.id = e.document_id WHERE d.status = 'posted' "
                                                    "AND '152' IN (e.debit_code, e.credit_code)"))
                             .toLongLong();
    if (!error.isEmpty()) {
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
        // A refused drawdown leaves row 1 due, as no payment was made for it; a refused instalment
        // leaves its row with the draft.
        QCOMPARE(b.loans().schedule(id).at(0).status, drawdown ? QStringLiteral("due") : QStringLiteral("draft"));
    } else if (drawdown) {
        QCOMPARE(owed, qint64(1000000));
    } else {
        QCOMPARE(b.loans().schedule(id).at(0).status, QStringLiteral("paid"));
        // The schedule and the account must give the same debt: 10 000,00 − 788,49 = 9 211,51. In
        // the row paid from 504 this holds as well, since the bank side does not touch 152.
        QCOMPARE(b.loans().outstanding(id), Money{1000000 - 78849});
        QCOMPARE(owed, qint64(1000000 - 78849));
    }
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestLoans)
#include "tst_loans.moc"
