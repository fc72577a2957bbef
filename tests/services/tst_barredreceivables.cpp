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
    void interruptedByPayment_data();
    void interruptedByPayment();
    void lastDayOfTheYear_data();
    void lastDayOfTheYear();
    void barredKeyedByHand_data();
    void barredKeyedByHand();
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
    QCOMPARE(ReceivablesService::limitationFrom(*b.settlements().item(key), {}), QDate(2025, 2, 11));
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

// ФА to Алфа of 10.03.2020 for 10 000,00, due 31.03.2020, impaired by 5 000,00 on 31.12.2021 (699/491): unpaid, its
// limitation runs from 01.04.2025, the shortest from 01.04.2023. A payment of 2 000,00 acknowledges the debt and
// the limitation runs anew from its day, if made before it ran out; it takes back 5 000,00 × 2 000 ÷ 10 000 =
// 1 000,00 of the impairment, leaving 4 000,00. Paid on 15.06.2023 the five years run to 15.06.2028, and 2028
// deducts the 4 000,00, not 2025; the three years had already run on 31.03.2023, so a write-off on the conditions on
// 15.01.2025 stands. Paid on 15.06.2022 the three years run to Sunday 15.06.2025, so to Monday 16.06.2025 (ЗЗД,
// чл. 72, ал. 3), and that write-off is refused. A
// payment stornoed, or made once the five years ran (15.06.2026), moves nothing: 2025 deducts what is held then.
void TestBarredReceivables::interruptedByPayment_data()
{
    QTest::addColumn<QDate>("paidOn"); // invalid: no payment
    QTest::addColumn<bool>("stornoed");
    QTest::addColumn<QDate>("limitationFrom");
    QTest::addColumn<int>("barredIn");
    QTest::addColumn<qint64>("barred");
    QTest::addColumn<QString>("writeOff"); // the refusal of the write-off on the conditions on 15.01.2025
    QTest::newRow("unpaid") << QDate() << false << QDate(2025, 4, 1) << 2025 << qint64(500000) << "";
    QTest::newRow("paid after the three years") << QDate(2023, 6, 15) << false << QDate(2028, 6, 16) << 2028
                                                << qint64(400000) << "";
    QTest::newRow("that payment stornoed") << QDate(2023, 6, 15) << true << QDate(2025, 4, 1) << 2025
                                           << qint64(500000) << "";
    QTest::newRow("paid within the three years")
        << QDate(2022, 6, 15) << false << QDate(2027, 6, 16) << 2027 << qint64(400000)
        << QStringLiteral("Давността по %1 изтича най-рано на 16.06.2025 (тригодишната по чл. 111 ЗЗД, от плащането "
                          "на 15.06.2022): вземането се отписва при условията на чл. 37 ЗКПО от 17.06.2025, а "
                          "дотогава — без тях.");
    QTest::newRow("paid once the limitation ran") << QDate(2026, 6, 15) << false << QDate(2025, 4, 1) << 2025
                                                  << qint64(500000) << "";
}

void TestBarredReceivables::interruptedByPayment()
{
    QFETCH(QDate, paidOn);
    QFETCH(bool, stornoed);
    QFETCH(int, barredIn);
    QFETCH(qint64, barred);
    QFETCH(QString, writeOff);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2020, 3, 10), 1000000, 0, QDate(2020, 3, 31)));
    b.impair(key, 500000, QDate(2021, 12, 31));
    if (paidOn.isValid()) {
        const qint64 payment = b.bankPay(key, 200000, paidOn);
        if (stornoed)
            QCOMPARE(b.documents().storno(payment, paidOn.addDays(30)).error, QString());
    }
    const OpenItem item = *b.settlements().item(key);
    QTEST(ReceivablesService::limitationFrom(item, ReceivablesService::paidDays(*b.db, item)), "limitationFrom");
    for (const int year : {2025, 2027, 2028}) {
        const ProfitTaxComputation c = ProfitTaxService(b.d(), Actor).compute(year);
        QCOMPARE(tuvel::test::receivableTaxRows(c),
                 year == barredIn ? QStringList{QStringLiteral("-%1 Обезценка на вземания с изтекла давност · ЗКПО, "
                                                               "чл. 34")
                                                    .arg(barred)}
                                  : QStringList());
    }
    const QString before = tuvel::test::snapshot(*b.db);
    const OpResult off = b.service().writeOff(key, QDate(2025, 1, 15), QStringLiteral("699"), true, true);
    QCOMPARE(off.error, writeOff.isEmpty() ? QString() : writeOff.arg(item.reference()));
    if (!off.ok())
        QCOMPARE(tuvel::test::snapshot(*b.db), before);
}

// ФА to Алфа for 1 000,00, dated a month before its due day, impaired by 600,00 at the end of the second year after
// it. Due 31.12.2019, its five years end on 31.12.2024 (ЗЗД, чл. 72, ал. 2): 2024 deducts the 600,00, 2025 nothing.
// Due 01.01.2020 they end on 01.01.2025. Due 31.12.2023 they would end on Sunday 31.12.2028, and New Year's Day is
// a holiday: they end on Tuesday 02.01.2029 (чл. 72, ал. 3), and 2029 deducts it.
void TestBarredReceivables::lastDayOfTheYear_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<int>("barredIn");
    QTest::newRow("due on 31 December") << QDate(2019, 12, 31) << 2024;
    QTest::newRow("due on 1 January") << QDate(2020, 1, 1) << 2025;
    QTest::newRow("the last day a Sunday") << QDate(2023, 12, 31) << 2029;
}

void TestBarredReceivables::lastDayOfTheYear()
{
    QFETCH(QDate, due);
    QFETCH(int, barredIn);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, due.addMonths(-1), 100000, 0, due));
    b.impair(key, 60000, QDate(due.year() + 2, 12, 31));
    for (const int year : {barredIn - 1, barredIn})
        QCOMPARE(tuvel::test::receivableTaxRows(ProfitTaxService(b.d(), Actor).compute(year)),
                 year == barredIn ? QStringList{QStringLiteral("-60000 Обезценка на вземания с изтекла давност · "
                                                               "ЗКПО, чл. 34")}
                                  : QStringList());
}

void TestBarredReceivables::barredKeyedByHand_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("told");
    QTest::newRow("the same row") << "Обезценка на вземания с изтекла давност" << true;
    QTest::newRow("in other words") << "Вземания с изтекла давност, чл. 34" << true;
    QTest::newRow("a write-off") << "Отписани вземания с изтекла давност" << false;
    QTest::newRow("another receivable's row") << "Обезценка на вземания" << false;
}

// The impairment of 600,00 of the first invoice, barred in 2025, keyed by hand as well before the program deducted
// it: both count, and a row that names the barred receivables is told.
void TestBarredReceivables::barredKeyedByHand()
{
    QFETCH(QString, title);
    QFETCH(bool, told);
    Doubtful b;
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2020, 1, 10), 100000, 0, QDate(2020, 2, 10)));
    b.impair(key, 60000, QDate(2023, 12, 31));
    TaxAdjustment keyed;
    keyed.year = 2025;
    keyed.increase = false;
    keyed.kind = QStringLiteral("temporary");
    keyed.title = title;
    keyed.amount = Money{60000};
    const ProfitTaxService tax(b.d(), Actor);
    QCOMPARE(tax.saveAdjustment(keyed).error, QString());
    const ProfitTaxComputation c = tax.compute(2025);
    QCOMPARE(c.taxResult.cents, qint64(-120000));
    QCOMPARE(c.repeated,
             told ? QStringList{QStringLiteral("„%1“ (намаление 600,00, въведено ръчно) може да повтаря „Обезценка на "
                                               "вземания с изтекла давност“ (600,00), което програмата изчислява сама "
                                               "от обезценките на вземанията с изтекла давност (ЗКПО, чл. 34): "
                                               "резултатът брои и двете. Ако е същото преобразуване, изтрийте "
                                               "ръчното.")
                                    .arg(title)}
                  : QStringList());
}

QTEST_GUILESS_MAIN(TestBarredReceivables)
#include "tst_barredreceivables.moc"
