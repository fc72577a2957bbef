#include "stockscript.h"

using namespace tuvel;
using namespace tuvel::test::shop;

class TestStockRefusals : public QObject {
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
};

// The refusals of returns and reversals that issues of the stock since stand on, each case worked out by hand, its
// steps as runStockScript reads them.
void TestStockRefusals::cases_data()
{
    addStockScriptColumns();

    const QString stays = QStringLiteral("СР 1 е документ на производствена поръчка ПП-2025-0001 и не се сторнира.");
    // 10 A @ 10,00 on the 11th, sold on the 12th at 100,00; 10 @ 20,00 on the 13th, of which the order's issue on
    // the 15th takes 5, 100,00. Given back on the 12th, 4 of the sale would be what the issue takes first, at
    // 40,00 + 1 @ 20,00: refused, and the issue of the order stays, so only a later date is the way.
    QTest::newRow("fifo: a return dated before an order's issue")
        << "fifo" << "invoice A 10 10,00; bill A 10; invoice A 10 20,00; order 5 A; mat; !lines 1 4 2; close 5"
        << "10000" << qint64(10000) << "5" << qint64(10000) << qint64(1000000 - 10000) << "2000"
        << QStringLiteral("Върнатите от ФА 1 към 12.03.2025 4 бр „A“ влизат в изписаното по СР 1, което е оценено "
                          "без тях. Датирайте връщането към 15.03.2025 или по-късно: ")
               + stays;
    // 10 A @ 10,00 on the 11th and 10 @ 20,00 on the 12th; the order's issue of 5 on the 14th takes 50,00. A sale
    // of 10 dated the 12th would take the first 10 and leave the issue 5 @ 20,00: refused, the same way.
    QTest::newRow("fifo: a sale dated before an order's issue")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; order 5 A; mat; !sell A 10 2; close 5" << ""
        << qint64(5000) << "5" << qint64(0) << qint64(0) << "1000"
        << QStringLiteral("Продажбата на 10 бр „A“ към 12.03.2025 взема стока, която по-късното изписване по СР 1 "
                          "вече е взело по стойността ѝ. Датирайте продажбата към 14.03.2025 или по-късно: ")
               + stays;
    // 10 A @ 10,00 bought on the 11th and sold on the 12th; a credit note of lines brings the 10 back on the 13th
    // and the order's issue takes them on the 15th. The purchase's storno on the 17th lacks 10, and the sale holds
    // none of them out: its storno gives nothing back, the order's issue stays, and the purchase is corrected.
    QTest::newRow("average: the storno of a purchase whose sale's goods came back to an order")
        << "average" << "invoice A 10 10,00; bill A 10; lines 1 10 3; order 10 A; mat; close 10; !unbuy 1" << "10000"
        << qint64(10000) << "10" << qint64(0) << qint64(0) << "1000"
        << "Наличност на A към 17.03.2025: 0 бр, а сторното изписва 10. Стоката вече е изписана. СР 1 е документ на "
           "производствена поръчка ПП-2025-0001 и не се сторнира: поправете цената на ФП Д-1 с кредитно или дебитно "
           "известие от доставчика, а количеството — с нов складов документ.";
    // 10 A @ 10,00 bought into the warehouse 1 on the 11th, all moved to the warehouse 2 on the 12th, where the
    // order's issue of the 14th takes them, 100,00. The purchase's storno on the 16th lacks 10 in the warehouse 1:
    // the goods went on to the order, whose document stays.
    const auto lacking = [](const QString &day) {
        return QStringLiteral("Наличност на A към %1.03.2025: 0 бр, а сторното изписва 10. ").arg(day);
    };
    // The order's issue, whose number follows those of the surpluses taken in before it.
    const auto made = [](int issue) {
        return QStringLiteral("Стоката вече е изписана. СР %1 е документ на производствена поръчка ПП-2025-0001 и не "
                              "се сторнира: поправете цената на ФП Д-1 с кредитно или дебитно известие от доставчика, "
                              "а количеството — с нов складов документ.")
            .arg(issue);
    };
    const QString moved = lacking(QStringLiteral("16")) + made(1);
    QTest::newRow("average: the storno of a purchase whose goods were moved to an order's warehouse")
        << "average" << "invoice A 10 10,00; move A 10 2; order 10 A 2; mat; close 10; !unbuy 1" << ""
        << qint64(10000) << "10" << qint64(0) << qint64(0) << "1000" << moved;
    // The same with an order of 6, 60,00: 4 A stay in the warehouse 2, and the 6 issued are still short.
    QTest::newRow("fifo: the storno of a purchase whose goods were moved, 6 of them to an order")
        << "fifo" << "invoice A 10 10,00; move A 10 2; order 6 A 2; mat; close 6; !unbuy 1" << "" << qint64(6000)
        << "6" << qint64(0) << qint64(0) << "1000" << moved;
    const QString tail = QStringLiteral("Стоката вече е изписана; сторнирайте първо продажбата или изписването.");
    // Moved on from the warehouse 2 to the warehouse 3 on the 13th, where the order's issue of the 15th takes them.
    QTest::newRow("fifo: the storno of a purchase whose goods were moved twice to an order")
        << "fifo" << "invoice A 10 10,00; move A 10 2; move A 10 3 2; order 10 A 3; mat; close 10; !unbuy 1" << ""
        << qint64(10000) << "10" << qint64(0) << qint64(0) << "1000" << lacking(QStringLiteral("17")) + made(1);
    // 10 A bought into the warehouse 1 on the 11th, 100 A @ 10,00 of the warehouse 2's own found on the 12th; the
    // order's issue of the 14th takes 4 in the warehouse 1, 6 go to the warehouse 2 on the 16th, which issues 50 on
    // the 17th. The purchase's storno on the 18th lacks 10 there: of the 50, only the 6 moved can be its goods, and
    // the other 4 went to the order.
    QTest::newRow("average: the storno of a purchase whose goods went to an order and to a warehouse issuing its own")
        << "average"
        << "invoice A 10 10,00; take A 100 1000,00 2; order 4 A; mat; close 4; move A 6 2; out A 50 issue 2; !unbuy 1"
        << "50000" << qint64(4000) << "4" << qint64(0) << qint64(100000 - 50000) << "1000"
        << lacking(QStringLiteral("18")) + made(2);
    // 4 A @ 10,00 found in the warehouse 3 on the 12th; on the 13th 4 A go from the warehouse 1 to the warehouse 2,
    // and 4 from the warehouse 3 to the warehouse 4, where the order's issue of the 17th takes them. The sale of the
    // other 6 of the warehouse 1 on the 15th, at 1 000,00 each, stands alone in the way of the storno on the 19th.
    QTest::newRow("average: the storno of a purchase whose goods were moved the day another's went to an order")
        << "average" << "invoice A 10 10,00; take A 4 40,00 3; move A 4 2; move A 4 4 3 3; bill A 6; order 4 A 4; mat; "
                        "close 4; !unbuy 1"
        << "6000" << qint64(4000) << "4" << qint64(6000) << qint64(600000 - 6000 + 4000) << "1000"
        << lacking(QStringLiteral("19")) + tail;
    // 10 A @ 10,00 of the warehouse 2 found on the 11th go to the warehouse 3 on the 12th, where the order's issue of
    // the 14th takes them; the purchase's 10 A of the 16th go to the warehouse 2 on the 17th, which issues 5 on the
    // 18th. Its goods came to the warehouse 2 after those that went on to the order.
    QTest::newRow("average: the storno of a purchase whose goods came after the goods that went on to an order")
        << "average"
        << "take A 10 100,00 2; move A 10 3 2; order 10 A 3; mat; close 10; invoice A 10 10,00; move A 10 2; out A 5 "
           "issue 2; !unbuy 2"
        << "5000" << qint64(10000) << "10" << qint64(0) << qint64(10000 - 5000) << "1000"
        << lacking(QStringLiteral("19")) + tail;
}

void TestStockRefusals::cases()
{
    runStockScriptRow();
}

QTEST_GUILESS_MAIN(TestStockRefusals)
#include "tst_stockrefusals.moc"
