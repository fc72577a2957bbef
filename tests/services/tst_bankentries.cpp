// What a statement's movements book beyond partners' invoices: the closing of a statement without balances.

#include "paymentfixture.h"

using namespace tuvel;
using tuvel::test::PaymentBooks;

class TestBankEntries : public QObject {
    Q_OBJECT

private slots:
    void closingOfAStatementWithoutBalances_data();
    void closingOfAStatementWithoutBalances();
};

// A statement without balances closes at the books of its day, the movements of earlier statements still in draft
// and its own: a payment booked by hand after the last statement is no difference.
void TestBankEntries::closingOfAStatementWithoutBalances_data()
{
    QTest::addColumn<bool>("postFirst");
    QTest::addColumn<qint64>("closing"); // of the second statement
    QTest::addColumn<qint64>("booked");  // on 31.03 before it is posted
    QTest::addColumn<qint64>("draft");
    // 9 500,00 + 500,00 = 10 000,00 posted; − 2 000,00 by hand = 8 000,00; + 500,00 = 8 500,00.
    QTest::newRow("posted before") << true << qint64(850000) << qint64(800000) << qint64(50000);
    // 9 500,00 − 2 000,00 = 7 500,00 in the books; + 500,00 in the first draft + 500,00 = 8 500,00, the first once.
    QTest::newRow("first still a draft") << false << qint64(850000) << qint64(750000) << qint64(100000);
}

void TestBankEntries::closingOfAStatementWithoutBalances()
{
    QFETCH(bool, postFirst);
    QFETCH(qint64, closing);
    QFETCH(qint64, booked);
    QFETCH(qint64, draft);
    PaymentBooks b;
    b.opening(QStringLiteral("503"), 2026, 0, 950000);
    const auto balance = [](const char *type, const char *amount, const char *day) {
        return QByteArray("<Bal><Tp><CdOrPrtry><Cd>") + type + "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" + amount
               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" + day + "</Dt></Dt></Bal>";
    };
    const QByteArray first = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>M-1</Id><Acct><Id><IBAN>"
                             + PaymentBooks::OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>"
                             + balance("OPBD", "9500.00", "2026-03-01") + balance("CLBD", "10000.00", "2026-03-15")
                             + "<Ntry><Amt Ccy=\"EUR\">500.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-03-10"
                               "</Dt></BookgDt><AddtlNtryInf>аванс</AddtlNtryInf></Ntry></Stmt></BkToCstmrStmt>"
                               "</Document>";
    const OpResult one = b.bank().importStatement(first, QStringLiteral("1-15.xml"), 0);
    QCOMPARE(one.error, QString());
    if (postFirst)
        b.post(one.id);
    // Paid on 17.03 and booked by hand.
    b.payment(QDate(2026, 3, 17), {PaymentBooks::line(QStringLiteral("401"), QStringLiteral("503"), 200000)}, {});
    const OpResult two = b.bank().importStatement(
        QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n31.03.2026;500.00;Делта;;аванс\n").toUtf8(),
        QStringLiteral("18-31.csv"), 0);
    QCOMPARE(two.error, QString());
    Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    QCOMPARE(r.fileName, QStringLiteral("18-31.csv"));
    QCOMPARE(r.closing, Money{closing});
    QCOMPARE(r.booked, Money{booked});
    QCOMPARE(r.draft, Money{draft});
    QCOMPARE(r.closing - r.booked - r.draft, Money{});
    if (!postFirst)
        b.post(one.id);
    b.post(two.id);
    r = b.bank().reconcile(QStringLiteral("503"));
    QCOMPARE(r.booked, Money{closing});
    QCOMPARE(r.draft, Money{});
}


QTEST_GUILESS_MAIN(TestBankEntries)
#include "tst_bankentries.moc"
