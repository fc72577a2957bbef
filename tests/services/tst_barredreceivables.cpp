#include "doubtfulfixture.h"

#include "services/profittax.h"

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

// The profit tax of a receivable whose limitation has run out: what it holds of impairments then counts for tax,
// and a write-off in that year or later counts in its own year, whether or not it meets the conditions.
class TestBarredReceivables : public QObject {
    Q_OBJECT

private slots:
    void profitTax_data();
    void profitTax();
};

// ФА to Алфа of 10.01.2020 for 1 000,00, due 10.02.2020: its limitation runs from 11.02.2025. Impaired by 600,00 on
// 31.12.2023 (699/491, added back in 2023) or not; paid whole on 15.03.2026 or written off to 699, on the conditions
// of ЗКПО, чл. 37 or without them, the write-off stornoed or not.
void TestBarredReceivables::profitTax_data()
{
    QTest::addColumn<bool>("impaired");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QDate>("writeOffOn"); // invalid: none
    QTest::addColumn<bool>("conditions");
    QTest::addColumn<QDate>("stornoOn");   // of the write-off; invalid: none
    QTest::addColumn<int>("year");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<qint64>("taxResult");
    const QDate none;
    const QDate after(2026, 3, 15);

    // 699's 1 000,00 counts in 2026: nothing is added back to wait for a year already past.
    QTest::newRow("written off without the conditions after the limitation's year")
        << false << false << after << false << none << 2026 << qint64(-100000) << QStringList{} << qint64(-100000);
    // The storno gives the 1 000,00 back as income, and it is taxed as the expense counted.
    QTest::newRow("that write-off stornoed the next year")
        << false << false << after << false << QDate(2027, 1, 20) << 2027 << qint64(100000) << QStringList{}
        << qint64(100000);
    // No write-off: the 600,00 added back in 2023 counts in 2025.
    QTest::newRow("impaired, the limitation's year")
        << true << false << none << false << none << 2025 << qint64(0)
        << QStringList{QStringLiteral("-60000 Обезценка на вземания с изтекла давност · ЗКПО, чл. 34")}
        << qint64(-60000);
    // Counted in 2025, the 600,00 taken back into 709 is income for tax.
    QTest::newRow("impaired, paid after the limitation's year")
        << true << true << none << false << none << 2026 << qint64(60000) << QStringList{} << qint64(60000);
    // 491 takes 600,00, 699 the other 400,00, which counts; the 600,00 is not deducted a second time.
    QTest::newRow("impaired, written off without the conditions after")
        << true << false << after << false << none << 2026 << qint64(-40000) << QStringList{} << qint64(-40000);
    QTest::newRow("impaired, written off on the conditions after")
        << true << false << after << true << none << 2026 << qint64(-40000) << QStringList{} << qint64(-40000);
    // Written off in 2025 itself: the 600,00 counts once, by the write-off, and the 400,00 is not added back.
    QTest::newRow("impaired, written off without the conditions in the limitation's year")
        << true << false << QDate(2025, 2, 5) << false << none << 2025 << qint64(-40000)
        << QStringList{QStringLiteral("-60000 Отписани вземания с изтекла давност · ЗКПО, чл. 37")} << qint64(-100000);
    QTest::newRow("impaired, written off on the conditions in the limitation's year")
        << true << false << QDate(2025, 3, 15) << true << none << 2025 << qint64(-40000)
        << QStringList{QStringLiteral("-60000 Обезценка на отписани вземания · ЗКПО, чл. 34 и 37")} << qint64(-100000);
}

void TestBarredReceivables::profitTax()
{
    QFETCH(bool, impaired);
    QFETCH(bool, paid);
    QFETCH(QDate, writeOffOn);
    QFETCH(bool, conditions);
    QFETCH(QDate, stornoOn);
    QFETCH(int, year);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2020, 1, 10), 100000, 0, QDate(2020, 2, 10)));
    QCOMPARE(ReceivablesService::limitationFrom(*b.settlements().item(key)), QDate(2025, 2, 11));
    if (impaired)
        b.impair(key, 60000, QDate(2023, 12, 31));
    if (paid)
        b.bankPay(key, 100000, QDate(2026, 3, 15));
    if (writeOffOn.isValid()) {
        const OpResult off = b.service().writeOff(key, writeOffOn, QStringLiteral("699"), true, conditions);
        QVERIFY2(off.ok(), qPrintable(off.error));
        if (stornoOn.isValid()) {
            const OpResult storno = b.documents().storno(off.id, stornoOn);
            QVERIFY2(storno.ok(), qPrintable(storno.error));
        }
    }

    const ProfitTaxComputation c = ProfitTaxService(b.d(), Actor).compute(year);
    QTEST(c.accountingResult.cents, "result");
    QTEST(tuvel::test::receivableTaxRows(c), "rows");
    QTEST(c.taxResult.cents, "taxResult");
}

QTEST_GUILESS_MAIN(TestBarredReceivables)
#include "tst_barredreceivables.moc"
