#include "statementfixture.h"

#include "services/documents.h"
#include "services/loans.h"
#include "services/settingvalues.h"

using namespace tuvel;
using tuvel::test::March2026;
using tuvel::test::StatementBooks;

namespace {

// Receipts and payments of a line in cents, current then previous.
QList<qint64> flowOf(const CashFlow &cf, const QString &code)
{
    const CashFlowLine *l = cf.line(code);
    if (!l)
        return {};
    return {l->inflow.cents, l->outflow.cents, l->inflowPrevious.cents, l->outflowPrevious.cents};
}

} // namespace

class TestStatementFlows : public QObject {
    Q_OBJECT

private slots:
    // March 2026 of the fixture: 503/411 20000 (an advance received), 401/503 50000, 503/709 5000; cash (503)
    // 190000 at the start and 165000 at the end.
    void directMethodOfTheFixture()
    {
        StatementBooks b;
        const CashFlow cf = b.forms().cashFlow(March2026);
        QCOMPARE(cf.lines.size(), 30);
        QCOMPARE(cf.previousRange.from, QDate(2025, 3, 1));
        QCOMPARE(flowOf(cf, QStringLiteral("61531")), (QList<qint64>{25000, 50000, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61530")), (QList<qint64>{25000, 50000, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61540")), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61560")), (QList<qint64>{25000, 50000, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61570")), (QList<qint64>{190000, 0, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61580")), (QList<qint64>{165000, 0, 0, 0}));
        QCOMPARE(cf.unmapped, QStringList());
        QVERIFY(!cf.line(QStringLiteral("99999")));
    }

    void classificationEdges()
    {
        StatementBooks b;
        b.account(QStringLiteral("999"), QStringLiteral("active_passive"));
        const QDate d(2026, 3, 20);
        // A transfer between cash accounts is no flow; two movements with 999 list it once; a red storno nets.
        b.document(d, {b.line(QStringLiteral("501"), QStringLiteral("503"), 7000)});
        b.document(d, {b.line(QStringLiteral("503"), QStringLiteral("999"), 300)});
        b.document(d, {b.line(QStringLiteral("999"), QStringLiteral("503"), 100)});
        b.document(d, {b.line(QStringLiteral("503"), QStringLiteral("411"), -20000)}, b.beta);
        b.document(d, {b.line(QStringLiteral("6241"), QStringLiteral("503"), 40)});
        const CashFlow cf = b.forms().cashFlow(March2026);
        QCOMPARE(flowOf(cf, QStringLiteral("61538")), (QList<qint64>{300, 100, 0, 0}));
        QCOMPARE(cf.unmapped, QStringList{"999"});
        QCOMPARE(flowOf(cf, QStringLiteral("61531")), (QList<qint64>{5000, 50000, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61535")), (QList<qint64>{0, 40, 0, 0})); // 624 before 62
        // Cash at the end: 165000 + 300 − 100 − 20000 − 40, the transfer inside the cash accounts.
        QCOMPARE(flowOf(cf, QStringLiteral("61580")).first(), 145160);
        const CashFlowLine *change = cf.line(QStringLiteral("61560"));
        QCOMPARE((change->inflow - change->outflow).cents, 145160 - 190000);

        // Without the catch-all row, 999 drops out silently; without cash rows nothing is a flow.
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'CF' AND prefix = ''"));
        const CashFlow noCatchAll = b.forms().cashFlow(March2026);
        QCOMPARE(flowOf(noCatchAll, QStringLiteral("61538")), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(noCatchAll.unmapped, QStringList());
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'CF' AND measure = 'cash'"));
        const CashFlow noCash = b.forms().cashFlow(March2026);
        QCOMPARE(flowOf(noCash, QStringLiteral("61560")), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(flowOf(noCash, QStringLiteral("61570")), (QList<qint64>{0, 0, 0, 0}));
    }

    // Dividends and the tax on the profit on their own lines of section A, the wages and the other flows apart; a
    // long-term asset sold for cash on the investing activities.
    void profitFlows_data()
    {
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<qint64>>("flow"); // receipts and payments of the line
        const auto add = [](const char *name, const char *debit, const char *credit, qint64 cents, const char *line,
                            qint64 in, qint64 out) {
            QTest::newRow(name) << QString::fromLatin1(debit) << QString::fromLatin1(credit) << cents
                                << QString::fromLatin1(line) << QList<qint64>{in, out, 0, 0};
        };
        add("a dividend paid", "425", "503", 150000, "61536", 0, 150000);
        add("the profit tax paid", "4520", "503", 30000, "61537", 0, 30000);
        add("the profit tax refunded", "503", "4520", 12000, "61537", 12000, 0);
        // Four advances of 250,00 on the program's own account of the tax: 1 000,00 paid.
        add("the profit tax's advances paid", "4541", "503", 100000, "61537", 0, 100000);
        // Cash given to an accountable person is no wage: 300,00 out, 120,00 of it brought back.
        add("cash given to an accountable person", "422", "503", 30000, "61538", 0, 30000);
        add("cash brought back by an accountable person", "501", "422", 12000, "61538", 12000, 0);
        // The fixture's wages of 250,00 paid: group 42 stays on its line.
        add("wages paid", "421", "503", 25000, "61533", 0, 25000);
        // A machine sold for 12 000,00 in cash: not a receipt from a customer (61531 keeps the fixture's 250,00).
        add("a long-term asset sold for cash", "501", "705", 1200000, "61541", 1200000, 0);
    }
    void profitFlows()
    {
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(qint64, cents);
        QFETCH(QString, line);
        QFETCH(QList<qint64>, flow);
        StatementBooks b;
        b.account(QStringLiteral("425"), QStringLiteral("active_passive"));
        b.account(QStringLiteral("4520"), QStringLiteral("active_passive"));
        b.account(QStringLiteral("4541"), QStringLiteral("active_passive"));
        b.account(QStringLiteral("705"), QStringLiteral("active_passive"), QStringLiteral("7"));
        b.document(QDate(2026, 3, 20), {b.line(debit, credit, cents)});
        const CashFlow cf = b.forms().cashFlow(March2026);
        QCOMPARE(flowOf(cf, line), flow);
        QCOMPARE(flowOf(cf, QStringLiteral("61531")), (QList<qint64>{25000, 50000, 0, 0}));
        for (const char *other : {"61533", "61536", "61537", "61538", "61541"}) {
            if (line != QLatin1String(other))
                QCOMPARE(flowOf(cf, QString::fromLatin1(other)), (QList<qint64>{0, 0, 0, 0}));
        }
        QCOMPARE(cf.unmapped, QStringList());
    }

    // January's payroll: wages 2 000,00 (604/421), the employee's contributions 275,60 (421/461) and income tax
    // 172,44 (421/454) withheld, the employer's contributions 378,40 (605/461). February pays them from the bank:
    // 1 551,96 to the staff, 654,00 of contributions and the 172,44 of tax, all paid for the staff: 2 378,40.
    void taxWithheldFromWagesIsPaidForTheStaff()
    {
        StatementBooks b;
        b.account(QStringLiteral("454"), QStringLiteral("active_passive"), QStringLiteral("4"));
        b.account(QStringLiteral("461"), QStringLiteral("active_passive"), QStringLiteral("4"));
        b.account(QStringLiteral("605"), QStringLiteral("active_passive"), QStringLiteral("6"));
        b.document(QDate(2026, 1, 31), {b.line(QStringLiteral("604"), QStringLiteral("421"), 200000),
                                        b.line(QStringLiteral("421"), QStringLiteral("461"), 27560),
                                        b.line(QStringLiteral("421"), QStringLiteral("454"), 17244),
                                        b.line(QStringLiteral("605"), QStringLiteral("461"), 37840)});
        b.document(QDate(2026, 2, 10), {b.line(QStringLiteral("421"), QStringLiteral("503"), 155196),
                                        b.line(QStringLiteral("461"), QStringLiteral("503"), 65400),
                                        b.line(QStringLiteral("454"), QStringLiteral("503"), 17244)});
        const CashFlow cf = b.forms().cashFlow(ReportRange{QDate(2026, 2, 1), QDate(2026, 2, 28)});
        QCOMPARE(flowOf(cf, QStringLiteral("61533")), (QList<qint64>{0, 237840, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61538")), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(cf.unmapped, QStringList());
    }

    void stornoOfAReceipt_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::newRow("red storno") << false;
        QTest::newRow("reverse entry") << true;
    }

    // A bank receipt 503/411 1 200,00 and its storno: the receipt cancelled is neither received nor paid, whichever
    // way the storno is booked; the fixture's own flows stay.
    void stornoOfAReceipt()
    {
        QFETCH(bool, reverse);
        StatementBooks b;
        setSetting(*b.db, QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
        const EntryLine received = b.line(QStringLiteral("503"), QStringLiteral("411"), 120000, b.alfa);
        const qint64 receipt = b.document(QDate(2026, 3, 12), {received}, b.alfa, true, QStringLiteral("БИ"));
        DocumentService documents(*b.db, QStringLiteral("Иван Петров"), PostingAccounts{});
        const OpResult storno = documents.storno(receipt, QDate(2026, 3, 20));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        const CashFlow cf = b.forms().cashFlow(March2026);
        for (const char *code : {"61531", "61530", "61560"})
            QCOMPARE(flowOf(cf, QString::fromLatin1(code)), (QList<qint64>{25000, 50000, 0, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61580")).first(), 165000);
    }

    void stornoOfALeaseInstalment_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QDate>("stornoDate");
        QTest::addColumn<QDate>("paidAgain"); // null: the instalment is left unpaid
        QTest::addColumn<qint64>("leaseFirst");  // payments on 61555 in the first quarter
        QTest::addColumn<qint64>("leaseSecond"); // and in the second
        const QDate march(2026, 3, 15);
        const QDate april(2026, 4, 15);
        const QDate again(2026, 4, 20);
        QTest::newRow("red storno in March") << false << march << QDate() << 0LL << 0LL;
        QTest::newRow("reverse entry in March") << true << march << QDate() << 0LL << 0LL;
        QTest::newRow("red storno in April") << false << april << QDate() << 100000LL << -100000LL;
        QTest::newRow("reverse entry in April") << true << april << QDate() << 100000LL << -100000LL;
        QTest::newRow("red storno in April, paid again") << false << april << again << 100000LL << 0LL;
        QTest::newRow("reverse entry in April, paid again") << true << april << again << 100000LL << 0LL;
    }

    // 159 holds a finance lease, 3 000,00 in three instalments of 1 000,00 from 10.03.2026, and a bank credit,
    // 6 000,00 in twelve of 500,00 from 20.03.2026, both at no interest and paid through the bank. The lease's
    // first instalment, 159/503 1 000,00 on 10.03, is stornoed, and perhaps paid again; the credit's 500,00 of
    // 20.03 stays on the loans' line. A storno takes back a lease payment on the lease's line in its own quarter.
    void stornoOfALeaseInstalment()
    {
        QFETCH(bool, reverse);
        QFETCH(QDate, stornoDate);
        QFETCH(QDate, paidAgain);
        QFETCH(qint64, leaseFirst);
        QFETCH(qint64, leaseSecond);
        StatementBooks b;
        const QString user = QStringLiteral("Иван Петров");
        setSetting(*b.db, QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
        b.account(QStringLiteral("15"), QStringLiteral("group"), QStringLiteral("1"));
        b.account(QStringLiteral("159"), QStringLiteral("passive"), QStringLiteral("15"));
        b.account(QStringLiteral("622"), QStringLiteral("expense"), QStringLiteral("60"));
        b.defaultBank(user, QStringLiteral("BG80BNBG96611020345678"));
        const LoanService loans(*b.db, user);
        const auto contract = [&](const QString &kind, qint64 cents, const QDate &first, int instalments) {
            Loan l;
            l.kind = kind;
            l.name = kind;
            l.principal = Money{cents};
            l.start = QDate(2026, 2, 1);
            l.firstDue = first;
            l.instalments = instalments;
            l.method = QStringLiteral("linear");
            l.principalAccount = QStringLiteral("159");
            l.interestAccount = QStringLiteral("622");
            const OpResult r = loans.save(l);
            return r.ok() ? loans.schedule(r.id).first().id : 0;
        };
        const qint64 lease = contract(QStringLiteral("lease"), 300000, QDate(2026, 3, 10), 3);
        const qint64 credit = contract(QStringLiteral("taken"), 600000, QDate(2026, 3, 20), 12);
        QVERIFY(lease > 0 && credit > 0);
        const OpResult paid = loans.pay(lease, QDate(), std::nullopt, true);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        QVERIFY(loans.pay(credit, QDate(), std::nullopt, true).ok());
        const OpResult storno =
            DocumentService(*b.db, user, PostingAccounts{}).storno(paid.id, stornoDate);
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        if (paidAgain.isValid()) {
            const OpResult again = loans.pay(lease, paidAgain, std::nullopt, true);
            QVERIFY2(again.ok(), qPrintable(again.error));
        }

        const CashFlow first = b.forms().cashFlow(ReportRange{QDate(2026, 1, 1), QDate(2026, 3, 31)});
        QCOMPARE(flowOf(first, QStringLiteral("61555")), (QList<qint64>{0, leaseFirst, 0, 0}));
        QCOMPARE(flowOf(first, QStringLiteral("61553")), (QList<qint64>{0, 50000, 0, 0}));
        const CashFlow second = b.forms().cashFlow(ReportRange{QDate(2026, 4, 1), QDate(2026, 6, 30)});
        QCOMPARE(flowOf(second, QStringLiteral("61555")), (QList<qint64>{0, leaseSecond, 0, 0}));
        QCOMPARE(flowOf(second, QStringLiteral("61553")), (QList<qint64>{0, 0, 0, 0}));
    }

    // 2025 opens with 501 1 500,00 and 503 overdrawn −1 000,00; March: 503/501 1 000,00, a service 602/503
    // 3 000,00, 504/501 200,00, closing at 501 300,00, 503 −3 000,00, 504 200,00. 2026 opens so and March brings
    // 503/411 4 000,00: 503 ends at 1 000,00. Cash is each account in debit, as in the balance sheet; the overdraft's
    // change is a loan: 2025 +2 000,00 taken, 2026 3 000,00 paid back.
    //   2026: start 300,00 + 200,00 = 500,00, end 300,00 + 1 000,00 + 200,00 = 1 500,00, 61531 +4 000,00,
    //         61553 −3 000,00, change +1 000,00.
    //   2025: start 1 500,00, end 500,00, 61531 −3 000,00, 61553 +2 000,00, change −1 000,00.
    void overdraftIsALoanFromTheBank()
    {
        test::LedgerBooks b;
        b.account(QStringLiteral("101"), QStringLiteral("active_passive"), QStringLiteral("1"));
        b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
        b.opening(QStringLiteral("101"), 2025, 0, -50000);
        b.opening(QStringLiteral("501"), 2025, 0, 150000);
        b.opening(QStringLiteral("503"), 2025, 0, -100000);
        b.document(QDate(2025, 3, 10), {b.line(QStringLiteral("503"), QStringLiteral("501"), 100000)});
        b.document(QDate(2025, 3, 20), {b.line(QStringLiteral("602"), QStringLiteral("503"), 300000)});
        b.document(QDate(2025, 3, 25), {b.line(QStringLiteral("504"), QStringLiteral("501"), 20000)});
        b.opening(QStringLiteral("101"), 2026, 0, -50000);
        b.opening(QStringLiteral("123"), 2026, 0, 300000);
        b.opening(QStringLiteral("501"), 2026, 0, 30000);
        b.opening(QStringLiteral("503"), 2026, 0, -300000);
        b.opening(QStringLiteral("504"), 2026, 0, 20000);
        b.document(QDate(2026, 3, 12), {b.line(QStringLiteral("503"), QStringLiteral("411"), 400000)});
        const StatementForms forms{*b.db, QString(), false};
        const CashFlow cf = forms.cashFlow(March2026);
        QCOMPARE(flowOf(cf, QStringLiteral("61570")), (QList<qint64>{50000, 0, 150000, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61580")), (QList<qint64>{150000, 0, 50000, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61531")), (QList<qint64>{400000, 0, 0, 300000}));
        QCOMPARE(flowOf(cf, QStringLiteral("61553")), (QList<qint64>{0, 300000, 200000, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61550")), (QList<qint64>{0, 300000, 200000, 0}));
        QCOMPARE(flowOf(cf, QStringLiteral("61560")), (QList<qint64>{400000, 300000, 200000, 300000}));
        // The cash at the end is the balance sheet's, in both columns.
        const FormStatement bs = forms.balanceSheet(March2026);
        QCOMPARE(bs.amount(QStringLiteral("03400")).cents, 150000);
        QCOMPARE(bs.previous(QStringLiteral("03400")).cents, 50000);

        const FormStatement indirect = forms.cashFlowIndirect(March2026);
        const QStringList codes{"I0T", "I20", "I30", "I40", "I50"};
        QList<qint64> now;
        QList<qint64> before;
        for (const QString &code : codes) {
            now << indirect.amount(code).cents;
            before << indirect.previous(code).cents;
        }
        QCOMPARE(now, (QList<qint64>{400000, -300000, 100000, 50000, 150000}));
        QCOMPARE(before, (QList<qint64>{-300000, 200000, -100000, 150000, 50000}));

        // A balance sheet that shows the bank accounts net keeps them net here too, with no overdraft: start
        // 300,00 − 3 000,00 + 200,00 = −2 500,00, a year earlier 1 500,00 − 1 000,00 = 500,00.
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'BS' AND prefix = '50'"));
        b.db->exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                  "VALUES ('BS', '50', 'balance', '03413')"));
        const CashFlow net = forms.cashFlow(March2026);
        QCOMPARE(flowOf(net, QStringLiteral("61570")), (QList<qint64>{-250000, 0, 50000, 0}));
        QCOMPARE(flowOf(net, QStringLiteral("61553")), (QList<qint64>{0, 0, 0, 0}));
        QCOMPARE(flowOf(net, QStringLiteral("61560")), (QList<qint64>{400000, 0, 0, 300000}));
        QCOMPARE(forms.balanceSheet(March2026).previous(QStringLiteral("03400")).cents, -250000);
    }

    // Result 60000, inventories up 10000, receivables up 120000, liabilities up 45000: 60000 − 10000 − 120000
    // + 45000 = −25000, the operating net flow, so nothing is left for the other corrections.
    void indirectMethodOfTheFixture()
    {
        StatementBooks b;
        const FormStatement st = b.forms().cashFlowIndirect(March2026);
        QCOMPARE(st.form, QStringLiteral("CFI"));
        QCOMPARE(st.lines.size(), 13);
        const QStringList codes{"I01", "I02", "I03", "I04", "I05", "I06", "I0T", "I10", "I20", "I30", "I40", "I50"};
        QList<qint64> values;
        for (const QString &code : codes)
            values << st.amount(code).cents;
        QCOMPARE(values,
                 (QList<qint64>{60000, 0, -10000, -120000, 45000, 0, -25000, 0, 0, -25000, 190000, 165000}));
        QCOMPARE(st.previous(QStringLiteral("I0T")).cents, 0);
        // A payment to an account whose debit balance no balance-sheet line shows is left to the other corrections.
        b.account(QStringLiteral("4981"), QStringLiteral("active_passive"), QStringLiteral("4"));
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'BS' AND prefix = '4' AND measure = 'debit_balance'"));
        b.document(QDate(2026, 3, 21), {b.line(QStringLiteral("4981"), QStringLiteral("503"), 700)});
        const FormStatement other = b.forms().cashFlowIndirect(March2026);
        QCOMPARE(other.amount(QStringLiteral("I0T")).cents, -25700);
        QCOMPARE(other.amount(QStringLiteral("I06")).cents, -700);
    }
};

QTEST_GUILESS_MAIN(TestStatementFlows)
#include "tst_statementflows.moc"
