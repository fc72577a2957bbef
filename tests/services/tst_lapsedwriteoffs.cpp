#include "doubtfulfixture.h"

#include "services/profittax.h"

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

class TestLapsedWriteOffs : public QObject {
    Q_OBJECT

private slots:
    void limitationYear_data();
    void limitationYear();
};

// ФА to Алфа of 10.01.2022 for 1 000,00, due 10.02.2022: its limitation runs from 11.02.2027. Written off on
// 30.06.2026 without the conditions of ЗКПО, чл. 37 to 699, after an impairment of 600,00 on 31.12.2025 (699/491)
// or none, or after a payment of 600,00 on 15.03.2026, which begins the limitation anew: it then runs from
// 16.03.2031. 2027 also sells 5 000,00 to Бета, so that its tax shows at 10 %.
void TestLapsedWriteOffs::limitationYear_data()
{
    QTest::addColumn<bool>("impaired");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QDate>("stornoOn"); // of the write-off; invalid: none
    QTest::addColumn<int>("year");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<qint64>("taxResult");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("deferredTax");
    const QString lapsed = QStringLiteral("-%1 Отписани вземания с изтекла давност · ЗКПО, чл. 37");
    const QString without = QStringLiteral("%1 Отписани вземания без условията на чл. 37 · ЗКПО, чл. 37");

    // 2026: 400,00 to 699 added back, the 600,00 impaired staying added back from 2025.
    QTest::newRow("impaired, the write-off's year") << true << false << QDate() << 2026 << qint64(-40000)
                                                    << QStringList{without.arg(QStringLiteral("+40000"))} << qint64(0)
                                                    << qint64(0) << qint64(4000);
    // 2027: the 600,00 and the 400,00 both count: 5 000,00 − 1 000,00 = 4 000,00, tax 400,00 instead of 500,00; the
    // deferred tax of 60,00 (2025) and 40,00 (2026) reverses.
    QTest::newRow("impaired, the limitation's year") << true << false << QDate() << 2027 << qint64(500000)
                                                     << QStringList{lapsed.arg(100000)} << qint64(400000)
                                                     << qint64(40000) << qint64(-10000);
    // All 1 000,00 went to 699 in 2026 and was added back then.
    QTest::newRow("not impaired") << false << false << QDate() << 2027 << qint64(500000)
                                  << QStringList{lapsed.arg(100000)} << qint64(400000) << qint64(40000)
                                  << qint64(-10000);
    // Paid before, the 400,00 written off waits for 2031: 2027 has Бета's 5 000,00 alone.
    QTest::newRow("600,00 paid before, 2027") << false << true << QDate() << 2027 << qint64(500000) << QStringList{}
                                              << qint64(500000) << qint64(50000) << qint64(0);
    // Only the 400,00 left was written off, and it counts in 2031, its deferred tax of 40,00 reversing.
    QTest::newRow("600,00 paid before, 2031") << false << true << QDate() << 2031 << qint64(0)
                                              << QStringList{lapsed.arg(40000)} << qint64(-40000) << qint64(0)
                                              << qint64(-4000);
    const QString barred = QStringLiteral("-60000 Обезценка на вземания с изтекла давност · ЗКПО, чл. 34");
    // The storno in 2026 gives the receivable back: no write-off lapses in 2027, but the 600,00 impairment it holds
    // again counts then: 5 000,00 − 600,00 = 4 400,00.
    QTest::newRow("stornoed in 2026") << true << false << QDate(2026, 12, 15) << 2027 << qint64(500000)
                                      << QStringList{barred} << qint64(440000) << qint64(44000) << qint64(-6000);
    // Stornoed in 2027 after the limitation: 699's 400,00 comes back as income and its add-back goes; nothing is
    // deducted for a write-off that no longer stands, and the 600,00 impairment held at the year's end counts:
    // 5 400,00 − 400,00 − 600,00 = 4 400,00.
    QTest::newRow("stornoed in the limitation's year")
        << true << false << QDate(2027, 3, 15) << 2027 << qint64(540000)
        << QStringList{without.arg(QStringLiteral("-40000")), barred} << qint64(440000) << qint64(44000)
        << qint64(-10000);
    // Stornoed in 2028, after 2027 counted the 1 000,00 for tax: the 400,00 of income is taxed as the expense
    // counted, and the 600,00 impairment it holds again stays counted.
    QTest::newRow("stornoed after the limitation's year")
        << true << false << QDate(2028, 3, 15) << 2028 << qint64(40000) << QStringList{} << qint64(40000)
        << qint64(4000) << qint64(0);
}

void TestLapsedWriteOffs::limitationYear()
{
    QFETCH(bool, impaired);
    QFETCH(bool, paid);
    QFETCH(QDate, stornoOn);
    QFETCH(int, year);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2022, 1, 10), 100000, 0, QDate(2022, 2, 10)));
    QCOMPARE(ReceivablesService::limitationFrom(*b.settlements().item(key), {}), QDate(2027, 2, 11));
    if (impaired)
        b.impair(key, 60000, QDate(2025, 12, 31));
    if (paid)
        b.bankPay(key, 60000, QDate(2026, 3, 15));
    const OpResult off = b.service().writeOff(key, QDate(2026, 6, 30), QStringLiteral("699"), true, false);
    QVERIFY2(off.ok(), qPrintable(off.error));
    b.sale(b.beta, QDate(2027, 5, 20), 500000, 0, QDate(2027, 6, 20));
    if (stornoOn.isValid()) {
        const OpResult storno = b.documents().storno(off.id, stornoOn);
        QVERIFY2(storno.ok(), qPrintable(storno.error));
    }

    const ProfitTaxComputation c = ProfitTaxService(b.d(), Actor).compute(year);
    QTEST(c.accountingResult.cents, "result");
    QTEST(tuvel::test::receivableTaxRows(c), "rows");
    QTEST(c.taxResult.cents, "taxResult");
    QTEST(c.tax.cents, "tax");
    QTEST(c.deferredTax.cents, "deferredTax");
}

QTEST_GUILESS_MAIN(TestLapsedWriteOffs)
#include "tst_lapsedwriteoffs.moc"
