#include "stockscript.h"

using namespace tuvel;
using namespace tuvel::test::shop;

class TestStockByHand : public QObject {
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void reversalAfterCorrection_data();
    void reversalAfterCorrection();
    void correctionOfMaterials_data();
    void correctionOfMaterials();
    void freightOnAnotherStockAccount_data();
    void freightOnAnotherStockAccount();
    void incomeStatementOfCorrections_data();
    void incomeStatementOfCorrections();
    void writeDownSharesReadReversed();
    void writeDownDraftSavedAgain_data();
    void writeDownDraftSavedAgain();
    void writeDownBeforeALaterOne_data();
    void writeDownBeforeALaterOne();
};

// Each case worked out by hand, its steps as runStockScript reads them.
void TestStockByHand::cases_data()
{
    addStockScriptColumns();

    // 10 @ 2,00 and 10 @ 3,00; the sale of 10 takes the first delivery, 20,00. Its 5,00 of transport comes when
    // none of it is left: all 5,00 goes to the cost of sales. The sale of 5 takes 5 @ 3,00 = 15,00 of the second;
    // left 5 @ 3,00 = 15,00. Sold: 20,00 + 5,00 + 15,00 = 40,00; two sales bring 2,00.
    QTest::newRow("fifo: transport on a delivery sold out")
        << "fifo" << "buy A 10 20,00; buy A 10 30,00; sell A 10; freight 5,00 1; sell A 5" << "2000,1500"
        << qint64(1500) << "5" << qint64(4000) << qint64(-3800) << "" << "";
    // The sale of 6 takes 6 @ 2,00 = 12,00; of the 5,00 of transport 6/10 = 3,00 go with them and 2,00 stay on
    // the 4 left, now 8,00 + 2,00 = 10,00; then 4 take 10,00 and 5 of the second 15,00. Left 15,00; sold
    // 12,00 + 3,00 + 10,00 + 15,00 = 40,00.
    QTest::newRow("fifo: transport on a delivery partly sold")
        << "fifo" << "buy A 10 20,00; buy A 10 30,00; sell A 6; freight 5,00 1; sell A 4; sell A 5"
        << "1200,1000,1500" << qint64(1500) << "5" << qint64(4000) << qint64(-3700) << "" << "";
    // 10 @ 1,00 and 10 @ 2,00, written down by 25,00, more than the later layer's 20,00: the layers share it by
    // value, 25,00 × 10/30 = 8,33 and 16,67, leaving 1,67 and 3,33. The sale of 10 stays first in, first out and
    // takes the first layer, 1,67 (the average would take 2,50); the next 10 take 3,33. Sold 5,00; the write-down
    // is an expense of 25,00.
    QTest::newRow("fifo: a write-down larger than the later layer")
        << "fifo" << "buy A 10 10,00; buy A 10 20,00; down A 25,00; sell A 10; sell A 10" << "167,333" << qint64(0)
        << "0" << qint64(500) << qint64(200 - 500 - 2500) << "" << "";
    // Planned 10 of P, one M each: the materials 10 @ 5,00 = 50,00. The first 4 come before the labour, at
    // 50,00 × 4/10 = 20,00, 5,00 each; the labour 25,00 makes the order 75,00, 7,50 a unit: the last 6 take
    // 75,00 − 30,00 = 45,00 and the first 4 get the 10,00 they lack. Work in progress ends at 0, P at 75,00.
    QTest::newRow("production in two parts, before and after the labour")
        << "average" << "buy M 10 50,00; order 10; mat; done 4; labour 25,00; close 6" << "" << qint64(7500) << "10"
        << qint64(0) << qint64(0) << "750,750" << "";
    // As above, with 2 of the first 4 sold before the labour at 5,00, 10,00: of the 10,00 the first 4 get at the
    // close, 2/4 = 5,00 go with the 2 sold. Left 8 @ 7,50 = 60,00; sold 10,00 + 5,00 = 15,00 = 2 @ 7,50.
    QTest::newRow("production, part of the first output sold before the close")
        << "fifo" << "buy M 10 50,00; order 10; mat; done 4; sell P 2; labour 25,00; close 6" << "1000"
        << qint64(6000) << "8" << qint64(1500) << qint64(100 - 1500) << "750,750" << "";
    // A supplier's credit note of 5,00 + 20 % on the purchase of 10 @ 2,00 after 6 were sold at 12,00: 6/10 of
    // the 5,00, 3,00, come off the cost of sales and 2,00 off the 4 left, now 8,00 − 2,00 = 6,00, which the next
    // sale takes. Sold: 12,00 − 3,00 + 6,00 = 15,00, the 20,00 bought less the 5,00 of the note.
    QTest::newRow("fifo: a supplier's credit note on goods partly sold")
        << "fifo" << "invoice A 10 2,00; sell A 6; note 5,00 1; sell A 4" << "1200,600" << qint64(0) << "0"
        << qint64(1500) << qint64(200 - 1500) << "" << "";
    // The same note reversed: the goods and the cost of sales are as before it, 4 left at 8,00; sold 20,00.
    QTest::newRow("fifo: a supplier's credit note on goods reversed")
        << "fifo" << "invoice A 10 2,00; sell A 6; note 5,00 1; undo; sell A 4" << "1200,800" << qint64(0) << "0"
        << qint64(2000) << qint64(200 - 2000) << "" << "";
    // The stock keeps thousandths of a unit: 0,0004 would sell with no cost and 1,0005 would move 1,001.
    QTest::newRow("a quantity finer than a thousandth")
        << "average" << "buy A 10 10,00; !invoice A 400; !invoice A 1000500; sell A 1" << "100" << qint64(900)
        << "9" << qint64(100) << qint64(0) << ""
        << "Ред 1: количеството на „A“ е с повече от три знака след запетаята, а складът води стоките до хилядна от "
           "мярката.";

    // One delivery alone, where both valuations give the same: a correction of goods partly gone goes with them in
    // the part issued of the part received.
    for (const char *method : {"fifo", "average"}) {
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(method), QLatin1String(name))))
                     << QString::fromLatin1(method));
        };
        // 10 @ 2,00, 9 sold at 18,00; a credit note of 15,00: 9/10 = 13,50 come off the cost of sales, 1,50 off
        // the unit left, 2,00 − 1,50 = 0,50. Sold 18,00 − 13,50 = 4,50.
        *row("a credit note after 9 of 10 sold")
            << "invoice A 10 2,00; sell A 9; note 15,00 1" << "1800" << qint64(50) << "1" << qint64(450)
            << qint64(100 - 450) << "" << "";
        // 10 @ 2,00, 4 sold at 8,00; transport 5,00: 4/10 = 2,00 to the cost of sales, 3,00 to the 6 left,
        // 12,00 + 3,00 = 15,00. Sold 10,00.
        *row("transport after 4 of 10 sold")
            << "buy A 10 20,00; sell A 4; freight 5,00 1" << "800" << qint64(1500) << "6" << qint64(1000)
            << qint64(100 - 1000) << "" << "";
        // All 10 sold at 20,00; a credit note of 5,00 comes wholly off the cost of sales: 15,00.
        *row("a credit note on a delivery sold out")
            << "invoice A 10 2,00; sell A 10; note 5,00 1" << "2000" << qint64(0) << "0" << qint64(1500)
            << qint64(100 - 1500) << "" << "";
        // Transport 5,00 before any sale stays whole with the goods, 2,50 a unit: the sale of 4 takes 10,00.
        *row("transport on a delivery not yet touched")
            << "buy A 10 20,00; freight 5,00 1; sell A 4" << "1000" << qint64(1500) << "6" << qint64(1000)
            << qint64(100 - 1000) << "" << "";
        // A sale of 4 at 8,00 reversed: its goods are back, so the transport after it stays whole with the 10,
        // 2,50 a unit, and the sale of 2 takes 5,00. Sold 8,00 − 8,00 + 5,00; the reversed sale brings nothing.
        *row("transport after a sale reversed")
            << "buy A 10 20,00; sell A 4; unsell; freight 5,00 1; sell A 2" << "800,500" << qint64(2000) << "8"
            << qint64(500) << qint64(100 - 500) << "" << "";
        // 10 @ 2,00 written down by 15,00 to 5,00: a credit note of 10,00 would leave the goods at −5,00.
        *row("a credit note larger than the goods' value")
            << "invoice A 10 2,00; down A 15,00; !note 10,00 1" << "" << qint64(500) << "10" << qint64(0)
            << qint64(-1500) << ""
            << "След ПКИ КИ-13 стоката „A“ от ФП Д-1 остава със стойност −5,00 EUR: корекцията е по-голяма от стойността "
               "на стоките, които засяга.";
        // Planned 10 of P, one M each, 50,00 of materials: 3 and 3 taken in at 15,00 each, 2 sold at 30,00 × 2/6 =
        // 10,00 (first in, first out: 2 of the first 3 at 5,00). The labour 25,00 makes 75,00, 7,50 a unit: the
        // close takes 4 at 30,00 and each earlier 3 gets 7,50, of which the 2 sold owe 2 × 2,50 = 5,00. Left 8 @
        // 7,50 = 60,00, work in progress 0; sold 10,00 + 5,00 = 2 @ 7,50.
        *row("production in three parts, 2 sold before the labour")
            << "buy M 10 50,00; order 10; mat; done 3; done 3; sell P 2; labour 25,00; close 4" << "1000"
            << qint64(6000) << "8" << qint64(1500) << qint64(100 - 1500) << "750,750,750" << "";
    }

    // Two deliveries in one pool with sales between them. 10 @ 2,00, 5 sold at 10,00; 10 @ 3,20: 15 units at
    // 42,00. By the average the sale of 6 takes 16,80 and leaves 9 at 25,20. Transport 6,00 on the first delivery:
    // of its pool half went with the first sale, and of the rest 6/15 with the second; 7/10 of 6,00 = 4,20 go to the
    // cost of sales, 1,80 stay: 9 at 27,00, as if the delivery had cost 26,00 (13,00 + 18,00 sold). The sale of 3
    // takes 9,00; left 6 at 18,00. Sold 10,00 + 16,80 + 4,20 + 9,00 = 40,00.
    QTest::newRow("average: transport on the first of two deliveries, sales between")
        << "average" << "buy A 10 20,00; sell A 5; buy A 10 32,00; sell A 6; freight 6,00 1; sell A 3"
        << "1000,1680,900" << qint64(1800) << "6" << qint64(4000) << qint64(300 - 4000) << "" << "";
    // First in, first out: the 6 take the last 5 of the first delivery and 1 @ 3,20, 13,20; the transport finds the
    // first delivery sold out, all 6,00 to the cost of sales; the 3 take 9,60; left 6 @ 3,20 = 19,20.
    QTest::newRow("fifo: transport on the first of two deliveries, sales between")
        << "fifo" << "buy A 10 20,00; sell A 5; buy A 10 32,00; sell A 6; freight 6,00 1; sell A 3"
        << "1000,1320,960" << qint64(1920) << "6" << qint64(3880) << qint64(300 - 3880) << "" << "";
    // A credit note of 3,00 on the second delivery: its pool of 15 gave 6 since it came, 6/15 of 3,00 = 1,20 off
    // the cost of sales and 1,80 off the 9 left, 25,20 − 1,80 = 23,40; the 3 take 7,80, left 6 at 15,60.
    QTest::newRow("average: a credit note on the second of two deliveries, sales between")
        << "average" << "invoice A 10 2,00; sell A 5; invoice A 10 3,20; sell A 6; note 3,00 2; sell A 3"
        << "1000,1680,780" << qint64(1560) << "6" << qint64(3340) << qint64(300 - 3340) << "" << "";
    // First in, first out: 1 of the second delivery's 10 is gone, 0,30 off the cost of sales; its 9 left at
    // 28,80 − 2,70 = 26,10; the 3 take 8,70, left 17,40.
    QTest::newRow("fifo: a credit note on the second of two deliveries, sales between")
        << "fifo" << "invoice A 10 2,00; sell A 5; invoice A 10 3,20; sell A 6; note 3,00 2; sell A 3"
        << "1000,1320,870" << qint64(1740) << "6" << qint64(3160) << qint64(300 - 3160) << "" << "";
    // Transport on a delivery that came after a sale: none of it is gone, all stays with the goods. By the average
    // 6 at 12,00 and 10 at 30,00 with 5,00 make 16 at 47,00, and 8 take 23,50; first in, first out the 8 take 6 @
    // 2,00 and 2 @ 3,50, 19,00, and leave 8 @ 3,50 = 28,00.
    QTest::newRow("average: transport on a later delivery not yet touched")
        << "average" << "buy A 10 20,00; sell A 4; buy A 10 30,00; freight 5,00 2; sell A 8" << "800,2350"
        << qint64(2350) << "8" << qint64(3150) << qint64(200 - 3150) << "" << "";
    QTest::newRow("fifo: transport on a later delivery not yet touched")
        << "fifo" << "buy A 10 20,00; sell A 4; buy A 10 30,00; freight 5,00 2; sell A 8" << "800,1900"
        << qint64(2800) << "8" << qint64(2700) << qint64(200 - 2700) << "" << "";
    // The storno of a delivery whose cost went into a later sale. 4 @ 2,50 and 4 @ 5,00; first in, first out the
    // sale of 2 takes 5,00 of the first. Taken back at its 10,00, the first would leave 2 at 15,00, where the 2 held
    // are of the second at 5,00 = 10,00: refused until the sale is reversed.
    QTest::newRow("fifo: the storno of a delivery partly sold")
        << "fifo" << "invoice A 4 2,50; invoice A 4 5,00; sell A 2; !unbuy 1" << "500" << qint64(2500) << "6"
        << qint64(500) << qint64(100 - 500) << ""
        << "След сторното на ФП Д-1 стоката „A“ остава за 15,00 EUR, а не по метода на оценка: изписаното по ФА 3 е "
           "оценено и със стойността, заприходена по ФП Д-1. Сторнирайте първо ФА 3.";
    // By the average the sale takes 2 of 8 at 30,00, 7,50; the first taken back at 10,00 would leave 2 at 12,50,
    // where without it the sale would have taken 2 @ 5,00 and left 2 @ 5,00 = 10,00.
    QTest::newRow("average: the storno of a delivery partly sold")
        << "average" << "invoice A 4 2,50; invoice A 4 5,00; sell A 2; !unbuy 1" << "750" << qint64(2250) << "6"
        << qint64(750) << qint64(100 - 750) << ""
        << "След сторното на ФП Д-1 стоката „A“ остава за 12,50 EUR, а не по метода на оценка: изписаното по ФА 3 е "
           "оценено и със стойността, заприходена по ФП Д-1. Сторнирайте първо ФА 3.";
    // First in, first out the sale took 2 @ 5,00 of the first delivery only: the second taken back leaves 2 @ 5,00.
    QTest::newRow("fifo: the storno of a delivery the sale did not touch")
        << "fifo" << "invoice A 4 5,00; invoice A 4 2,50; sell A 2; unbuy 2" << "1000" << qint64(1000) << "2"
        << qint64(1000) << qint64(100 - 1000) << "" << "";
    for (const char *method : {"fifo", "average"}) {
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(method), QLatin1String(name))))
                     << QString::fromLatin1(method));
        };
        // The sale (5,00 first in, first out, 7,50 by the average) reversed first, the first delivery goes: 4 @
        // 5,00 left, nothing sold.
        *row("the storno of a delivery after its sale's")
            << "invoice A 4 2,50; invoice A 4 5,00; sell A 2; unsell; unbuy 1"
            << (qstrcmp(method, "fifo") == 0 ? "500" : "750") << qint64(2000) << "4"
            << qint64(0) << qint64(0) << "" << "";
        // The sale of 2 @ 5,00 came before the second delivery: taken back, it leaves the 2 @ 5,00 of the first.
        *row("the storno of a delivery after an earlier sale")
            << "invoice A 4 5,00; sell A 2; invoice A 4 2,50; unbuy 2" << "1000" << qint64(1000) << "2"
            << qint64(1000) << qint64(100 - 1000) << "" << "";
        // Both at 2,50: the sale of 2 takes 5,00 whichever goods it took, and 2 @ 2,50 stay.
        *row("the storno of one of two deliveries at one price")
            << "invoice A 4 2,50; invoice A 4 2,50; sell A 2; unbuy 1" << "500" << qint64(500) << "2"
            << qint64(500) << qint64(100 - 500) << "" << "";
        // Three deliveries at 2,50 and a sale of 6 that needed the second: taken back after the third, the second
        // leaves 2 @ 2,50, the unit value all of them had.
        *row("the storno of a delivery at the one price all had")
            << "invoice A 4 2,50; invoice A 4 2,50; sell A 6; invoice A 4 2,50; unbuy 2" << "1500" << qint64(500)
            << "2" << qint64(1500) << qint64(100 - 1500) << "" << "";
        // The sale of 2 @ 2,50 took goods of the first delivery before the second came: taken back at 10,00 the
        // first would leave 2 at 15,00, where the 2 held are of the second, 10,00.
        *row("the storno of a delivery sold before the next")
            << "invoice A 4 2,50; sell A 2; invoice A 4 5,00; !unbuy 1" << "500" << qint64(2500) << "6"
            << qint64(500) << qint64(100 - 500) << ""
            << "След сторното на ФП Д-1 стоката „A“ остава за 15,00 EUR, а не по метода на оценка: изписаното по ФА 2 "
               "е оценено и със стойността, заприходена по ФП Д-1. Сторнирайте първо ФА 2.";
        // A surplus of 4 at 10,00 to 703, the same way.
        *row("the storno of a surplus sold before a delivery")
            << "take A 4 10,00; sell A 2; invoice A 4 5,00; !unbuy 1" << "500" << qint64(2500) << "6"
            << qint64(500) << qint64(1000 + 100 - 500) << ""
            << "След сторното на СР 1 стоката „A“ остава за 15,00 EUR, а не по метода на оценка: изписаното по ФА 2 е "
               "оценено и със стойността, заприходена по СР 1. Сторнирайте първо ФА 2.";
        // A stocktake finds 6 of 4 @ 2,50: 2 more at 10,00 × 2/4 = 5,00 to 703. The sale of all 6 takes 15,00; then
        // 4 @ 5,00. The surplus taken back at 5,00 would leave 4 at 15,00 instead of 20,00.
        *row("the storno of a stocktake's surplus sold")
            << "invoice A 4 2,50; count A 6; sell A 6; invoice A 4 5,00; !unbuy 2" << "1500" << qint64(2000) << "4"
            << qint64(1500) << qint64(500 + 100 - 1500) << ""
            << "След сторното на СР 1 стоката „A“ остава за 15,00 EUR, а не по метода на оценка: изписаното по ФА 3 е "
               "оценено и със стойността, заприходена по СР 1. Сторнирайте първо ФА 3.";
    }
    // 10 @ 10,00 and 10 @ 20,00; the sale of 10 takes the first, 100,00, the sale of 5 then 5 of the second,
    // 100,00. The first sale's storno puts its 10 back where they were taken, at 100,00: 10 @ 10,00 and 5 @ 20,00,
    // 200,00. A credit note of 20,00 on the second delivery, 2,00 a unit: 5 gone take 10,00 off the cost of sales,
    // the 5 held 10,00, 90,00 left of them; the next sale of 10 takes the first delivery's 100,00. Left 90,00; sold
    // 100,00 − 100,00 + 100,00 − 10,00 + 100,00 = 190,00, the 280,00 bought less the 90,00 held.
    QTest::newRow("fifo: a sale's storno after a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; sell A 5; unsell 1; note 20,00 2; sell A 10"
        << "10000,10000,10000" << qint64(9000) << "5" << qint64(19000) << qint64(200 - 19000) << "" << "";
    // 10 @ 10,00 and 10 @ 20,00; the sale of 10 takes the first, 100,00, and a credit note of the whole sale puts
    // them back into it at 100,00. The sale of 5 takes 5 of them, 50,00: the note's storno would take out again 10
    // of the goods it brought back, of which 5 are left. Refused: 15 left, 50,00 + 200,00; sold 100,00 − 100,00 +
    // 50,00.
    QTest::newRow("fifo: the storno of a sale's credit note after a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; credit 1; sell A 5; !undo"
        << "10000,5000" << qint64(25000) << "15" << qint64(5000) << qint64(100 - 5000) << ""
        << "Наличност на A от върнатите по КИ 1 към 16.03.2025: 5 бр, а сторното изписва 10. Стоката вече е "
           "изписана; сторнирайте първо продажбата или изписването.";
    // The same storno dated as the note, before the sale of 5: the sale took 5 of the goods back at 50,00, and
    // without the note it would have taken 5 of the second delivery at 100,00. Refused alike.
    QTest::newRow("fifo: the storno of a sale's credit note dated before a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; credit 1; sell A 5; !undo 4"
        << "10000,5000" << qint64(25000) << "15" << qint64(5000) << qint64(100 - 5000) << ""
        << "Наличност на A от върнатите по КИ 1 към 15.03.2025: 5 бр, а сторното изписва 10. Стоката вече е "
           "изписана; сторнирайте първо продажбата или изписването.";
    // The note puts the 10 back into the first delivery at 100,00; a write-down of 10,00 is shared by value,
    // 10,00 × 100/300 = 3,33 off them, 96,67, and 6,67 off the second, 193,33. The note's storno takes the 10 out
    // at the 96,67 they hold: 193,33 stay, and the cost of sales is 100,00 − 100,00 + 96,67.
    QTest::newRow("fifo: the storno of a sale's credit note after a write-down")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; credit 1; down A 10,00; undo"
        << "10000" << qint64(19333) << "10" << qint64(9667) << qint64(100 - 1000 - 9667) << "" << "";
    // Part of a layer: 15 @ 1,00 and 10 @ 2,00; the 10 sold come back into the first, 15,00. A write-down of 5,00
    // takes 5,00 × 15/35 = 2,14 off it, 12,86, and 2,86 off the second, 17,14. The storno takes 10 of the 15 at
    // 12,86 × 10/15 = 8,57; the 5 left keep 4,29, which the last sale takes with the 17,14: 21,43.
    QTest::newRow("fifo: the storno of a sale's credit note after a write-down, part of a layer")
        << "fifo" << "invoice A 15 1,00; invoice A 10 2,00; sell A 10; credit 1; down A 5,00; undo; sell A 15"
        << "1000,2143" << qint64(0) << "0" << qint64(1000 - 1000 + 857 + 2143) << qint64(200 - 500 - 3000) << ""
        << "";
    // Reversed before the sale of 5, the note's storno takes the 10 out of the first delivery again: the sale takes
    // 5 @ 20,00 = 100,00 of the second; 5 left at 100,00, sold 100,00 − 100,00 + 100,00 + 100,00.
    QTest::newRow("fifo: the storno of a sale's credit note before a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; credit 1; undo; sell A 5"
        << "10000,10000" << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << "";
    // A write-down of 10,00 after the first sale finds only the second delivery, 190,00; the sale's storno brings
    // the first back at 100,00, which the next sale of 10 takes. Left 190,00.
    QTest::newRow("fifo: a sale's storno after a write-down")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; down A 10,00; unsell; sell A 10"
        << "10000,10000" << qint64(19000) << "10" << qint64(10000) << qint64(100 - 1000 - 10000) << "" << "";
    // 10 @ 10,00 and 10 @ 20,00 written down by 10,00, shared by value: 3,33 off the first, 96,67, and 6,67 off the
    // second, 193,33. The sale of 10 takes the first at 96,67. The write-down's storno gives the second its 6,67
    // back, 200,00, and the sale the 3,33 its goods had: the cost of sales is 100,00, as without the write-down; the
    // next sale of 10 takes 200,00.
    QTest::newRow("fifo: a write-down's storno after part of the goods sold")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; down A 10,00; sell A 10; up" << "9667" << qint64(20000)
        << "10" << qint64(10000) << qint64(100 - 10000) << "" << "";
    QTest::newRow("fifo: a write-down's storno after part of the goods sold, then a sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; down A 10,00; sell A 10; up; sell A 10" << "9667,20000"
        << qint64(0) << "0" << qint64(30000) << qint64(200 - 30000) << "" << "";
    // By the average the 20 stand at 290,00 after the write-down and the sale of 10 takes 145,00: of the 10,00 the
    // storno gives back, 10/20 = 5,00 went with the goods sold, to the cost of sales (150,00), and the 10 left stand
    // at 150,00, which the next sale takes.
    QTest::newRow("average: a write-down's storno after part of the goods sold")
        << "average" << "invoice A 10 10,00; invoice A 10 20,00; down A 10,00; sell A 10; up" << "14500"
        << qint64(15000) << "10" << qint64(15000) << qint64(100 - 15000) << "" << "";
    QTest::newRow("average: a write-down's storno after part of the goods sold, then a sale")
        << "average" << "invoice A 10 10,00; invoice A 10 20,00; down A 10,00; sell A 10; up; sell A 10"
        << "14500,15000" << qint64(0) << "0" << qint64(30000) << qint64(200 - 30000) << "" << "";
    // A sale on the write-down's own day, posted after it, takes its part of it: 10 @ 20,00 written down by 20,00,
    // 180,00, and 5 sold that day at 90,00. The storno gives the sale its 5/10 = 10,00 back, the cost of sales
    // 100,00, and the 5 left stand at 100,00; with 2 more sold at 36,00 after, those take 2/10 = 4,00: 60,00 left.
    QTest::newRow("average: a write-down's storno after a sale of its day")
        << "average" << "invoice A 10 20,00; down A 20,00; sell A 5 2; up" << "9000" << qint64(10000) << "5"
        << qint64(10000) << qint64(100 - 10000) << "" << "";
    QTest::newRow("average: a write-down's storno after a sale of its day and a later one")
        << "average" << "invoice A 10 20,00; down A 20,00; sell A 5 2; sell A 2; up" << "9000,3600" << qint64(6000)
        << "3" << qint64(14000) << qint64(200 - 14000) << "" << "";
    // First in, first out the same: 10 @ 10,00 written down by 10,00, 5 sold that day at 45,00; the storno gives
    // them 5,00 back, 50,00 each. Of two layers, 10 @ 10,00 and 10 @ 20,00, 30,00 takes 10,00 and 20,00: the sale of
    // 10 that day takes the first at 90,00, the next 5 half of the second at 90,00; reversed, the first sale 100,00
    // and the second layer 200,00.
    QTest::newRow("fifo: a write-down's storno after a sale of its day")
        << "fifo" << "invoice A 10 10,00; down A 10,00; sell A 5 2; up" << "4500" << qint64(5000) << "5"
        << qint64(5000) << qint64(100 - 5000) << "" << "";
    QTest::newRow("fifo: a write-down's storno after a sale of its day of the first layer")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; down A 30,00; sell A 10 3; up" << "9000"
        << qint64(20000) << "10" << qint64(10000) << qint64(100 - 10000) << "" << "";
    QTest::newRow("fifo: a sale of a write-down's day, then a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; down A 30,00; sell A 10 3; sell A 5" << "9000,9000"
        << qint64(9000) << "5" << qint64(18000) << qint64(200 - 18000 - 3000) << "" << "";
    // An issue of 4 of the first delivery at 40,00 reversed, whatever its kind, puts them back in it: the sale of 10
    // takes the first delivery, 100,00, and leaves the second, 200,00. The shortage a count of 16 finds, the same.
    for (const char *kind : {"issue", "scrap", "return"}) {
        const QString name = QLatin1String(kind);
        QTest::newRow(qPrintable(QStringLiteral("fifo: the storno of a warehouse issue of the kind ") + name))
            << "fifo"
            << QStringLiteral("invoice A 10 10,00; invoice A 10 20,00; out A 4 %1; unsell; sell A 10").arg(name)
            << "4000,10000" << qint64(20000) << "10" << qint64(10000) << qint64(100 - 10000) << "" << "";
    }
    QTest::newRow("fifo: the storno of a count's shortage")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; count A 16; unbuy 3; sell A 10" << "10000"
        << qint64(20000) << "10" << qint64(10000) << qint64(100 - 10000) << "" << "";
    // 10 @ 10,00 and 10 @ 20,00; the sale of 10 takes the first, 100,00, the sale of 5 then 5 of the second,
    // 100,00. Given back dated before the second sale, the 10 would be what it takes first, 5 @ 10,00 = 50,00, where
    // it booked 100,00: refused, whatever gives them back. Left 5 @ 20,00; sold 200,00.
    const QString later = QStringLiteral(
        "Върнатите от %1 към 13.03.2025 10 бр „A“ влизат в изписаното по ФА 4, което е оценено без тях. Датирайте "
        "връщането към 14.03.2025 или по-късно, или сторнирайте първо ФА 4.");
    QTest::newRow("fifo: a sale's storno dated before a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; sell A 5; !unsell 1 3" << "10000,10000"
        << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << later.arg(QStringLiteral("ФА 3"));
    QTest::newRow("fifo: a sale's credit note dated before a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; sell A 5; !credit 1 3" << "10000,10000"
        << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << later.arg(QStringLiteral("ФА 3"));
    // Dated on the second sale's day, after it: the 10 go back into the first delivery at 100,00 beside the 5 @
    // 20,00, and the next sale of 10 takes them. Left 100,00; sold 100,00 − 100,00 + 100,00 + 100,00.
    QTest::newRow("fifo: a sale's storno dated on a later sale's day")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; sell A 5; unsell 1 4; sell A 10"
        << "10000,10000,10000" << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << "";
    // 10 @ 10,00 and a sale of them on the 12th, 100,00; 10 @ 20,00 and a sale of 5 on the 14th, 100,00. A credit note
    // of lines giving back 4 of the first dated the 12th: they would be what the second takes first, 4 @ 10,00 +
    // 1 @ 20,00 = 60,00: refused as the sale's storno is. Dated the 14th they come back after it at 40,00: 9 held at
    // 140,00, sold 200,00 − 40,00; the sales bring 15 × 1 000,00 less the 4 given back. By the average a return dated
    // before a later sale is not costed again, as a purchase is not: the same.
    const QString lines = QStringLiteral("invoice A 10 10,00; bill A 10; invoice A 10 20,00; bill A 5; %1lines 1 4 %2");
    QTest::newRow("fifo: a sale's credit note of lines dated before a later sale")
        << "fifo" << lines.arg(QStringLiteral("!"), QStringLiteral("2")) << "10000,10000" << qint64(10000) << "5"
        << qint64(20000) << qint64(1'500'000 - 20000) << ""
        << "Върнатите от ФА 1 към 12.03.2025 4 бр „A“ влизат в изписаното по ФА 2, което е оценено без тях. Датирайте "
           "връщането към 14.03.2025 или по-късно, или сторнирайте първо ФА 2.";
    QTest::newRow("fifo: a sale's credit note of lines dated on a later sale's day")
        << "fifo" << lines.arg(QString(), QStringLiteral("4")) << "10000,10000" << qint64(14000) << "9" << qint64(16000)
        << qint64(1'100'000 - 16000) << "" << "";
    QTest::newRow("average: a sale's credit note of lines dated before a later sale")
        << "average" << lines.arg(QString(), QStringLiteral("2")) << "10000,10000" << qint64(14000) << "9"
        << qint64(16000) << qint64(1'100'000 - 16000) << "" << "";
    // The same with a warehouse issue of 10 to 609 instead of the first sale, and with a count finding 10 of the 20.
    for (const char *kind : {"issue", "scrap"}) {
        const QString name = QLatin1String(kind);
        QTest::newRow(qPrintable(QStringLiteral("fifo: the storno of an issue of the kind %1 dated before a later "
                                                "sale").arg(name)))
            << "fifo"
            << QStringLiteral("invoice A 10 10,00; invoice A 10 20,00; out A 10 %1; sell A 5; !unsell 1 3").arg(name)
            << "10000,10000" << qint64(10000) << "5" << qint64(10000) << qint64(100 - 20000) << ""
            << later.arg(QStringLiteral("СР 1"));
        QTest::newRow(qPrintable(QStringLiteral("fifo: the storno of an issue of the kind %1 dated on a later "
                                                "sale's day").arg(name)))
            << "fifo"
            << QStringLiteral("invoice A 10 10,00; invoice A 10 20,00; out A 10 %1; sell A 5; unsell 1 4; sell A 10")
                   .arg(name)
            << "10000,10000,10000" << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << "";
    }
    QTest::newRow("fifo: the storno of a count's shortage dated before a later sale")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; count A 10; sell A 5; !unbuy 3 3" << "10000"
        << qint64(10000) << "5" << qint64(10000) << qint64(100 - 20000) << "" << later.arg(QStringLiteral("СР 1"));
    QTest::newRow("fifo: the storno of a count's shortage dated on a later sale's day")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; count A 10; sell A 5; unbuy 3 4; sell A 10"
        << "10000,10000" << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << "";
    // A count finds 6 of 10 @ 10,00, a shortage of 40,00, reversed: the 10 are back whole, so a credit note of
    // 20,00 on the delivery takes all of it off them, 80,00; nothing is gone.
    for (const char *method : {"fifo", "average"}) {
        QTest::newRow(qPrintable(QLatin1String(method) + QStringLiteral(": a credit note after a shortage's storno")))
            << QString::fromLatin1(method) << "invoice A 10 10,00; count A 6; unbuy 2; note 20,00 1" << ""
            << qint64(8000) << "10" << qint64(0) << qint64(0) << "" << "";
    }
    // By the average nothing of the delivery is left: the whole 5,00 goes with the goods.
    QTest::newRow("average: transport after the goods sold out")
        << "average" << "buy A 10 20,00; sell A 10; freight 5,00 1" << "2000" << qint64(0) << "0" << qint64(2500)
        << qint64(100 - 2500) << "" << "";
    // 10 @ 10,00 all sold at 100,00, then written down by 30,00 dated before the sale: the goods sold had it,
    // 30,00 comes back from the cost of sales, 70,00, and the stock is 0. Its storno puts the cost of sales back at
    // 100,00; after the sale's storno the 10 are back at 70,00 and the write-down's storno makes them 100,00.
    QTest::newRow("fifo: a write-down dated before a sale of all")
        << "fifo" << "invoice A 10 10,00; sell A 10; down A 30,00 1" << "10000" << qint64(0) << "0" << qint64(7000)
        << qint64(100 - 7000 - 3000) << "" << "";
    QTest::newRow("fifo: a draft write-down dated before a sale of all, posted after it")
        << "fifo" << "invoice A 10 10,00; sell A 10; draft A 30,00 1" << "10000" << qint64(0) << "0" << qint64(7000)
        << qint64(100 - 7000 - 3000) << "" << "";
    QTest::newRow("fifo: a write-down dated before a sale of all, reversed")
        << "fifo" << "invoice A 10 10,00; sell A 10; down A 30,00 1; up" << "10000" << qint64(0) << "0"
        << qint64(10000) << qint64(100 - 10000) << "" << "";
    for (const char *method : {"fifo", "average"}) {
        QTest::newRow(qPrintable(QLatin1String(method) + QStringLiteral(": a write-down dated before a sale reversed, "
                                                                        "then reversed")))
            << QString::fromLatin1(method) << "invoice A 10 10,00; sell A 10; down A 30,00 1; unsell; up" << "10000"
            << qint64(10000) << "10" << qint64(0) << qint64(0) << "" << "";
    }
    // 10 @ 10,00 and 10 @ 20,00, 10 sold at 150,00 by the average; written down by 30,00 dated before the sale:
    // half of the 20 went with the sale, 15,00 back from the cost of sales, 135,00; left 10 at 300,00 − 150,00 −
    // 30,00 + 15,00 = 135,00, which the next sale takes. Its storno leaves the sale at 150,00 and the 10 at 150,00.
    QTest::newRow("average: a write-down dated before a sale of half")
        << "average" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; down A 30,00 2" << "15000" << qint64(13500)
        << "10" << qint64(13500) << qint64(100 - 13500 - 3000) << "" << "";
    QTest::newRow("average: a write-down dated before a sale of half, then a sale")
        << "average" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; down A 30,00 2; sell A 10"
        << "15000,13500" << qint64(0) << "0" << qint64(27000) << qint64(200 - 27000 - 3000) << "" << "";
    QTest::newRow("average: a write-down dated before a sale of half, reversed")
        << "average" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; down A 30,00 2; up" << "15000"
        << qint64(15000) << "10" << qint64(15000) << qint64(100 - 15000) << "" << "";
    // First in, first out the 30,00 is shared by value, 10,00 and 20,00: the sale of the first layer takes 90,00,
    // 10,00 back from the cost of sales, and the second layer stands at 180,00, of which 5 take 90,00. Reversed, the
    // layer is 200,00 again and the 5 take 100,00.
    QTest::newRow("fifo: a write-down dated before a sale of the first layer")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; down A 30,00 2; sell A 5" << "10000,9000"
        << qint64(9000) << "5" << qint64(18000) << qint64(200 - 18000 - 3000) << "" << "";
    QTest::newRow("fifo: a write-down dated before a sale of the first layer, reversed")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; down A 30,00 2; up; sell A 5" << "10000,10000"
        << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << "";
    // 10 @ 10,00 and 10 @ 20,00; the sale of 10 on the 13th took the first layer, 100,00. A sale of 5 dated the
    // 12th would take 5 of it, leaving the later sale 5 @ 10,00 + 5 @ 20,00 = 150,00: refused. Dated on the later
    // sale's day it comes after it and takes 5 @ 20,00.
    QTest::newRow("fifo: a sale dated before a later sale it redraws")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; !sell A 5 2" << "10000" << qint64(20000)
        << "10" << qint64(10000) << qint64(100 - 10000) << ""
        << "Продажбата на 5 бр „A“ към 12.03.2025 взема стока, която по-късното изписване по ФА 3 вече е взело по "
           "стойността ѝ. Датирайте продажбата към 13.03.2025 или по-късно, или сторнирайте първо ФА 3.";
    QTest::newRow("fifo: a sale dated on a later sale's day")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; sell A 10; sell A 5 3" << "10000,10000"
        << qint64(10000) << "5" << qint64(20000) << qint64(200 - 20000) << "" << "";
    // 10 M @ 10,00 and 10 @ 20,00 bought on the 11th and 12th; an order of 5 P takes 5 M at the average, 75,00, on
    // the 14th. The second purchase's storno would leave the 5 M held at 300,00 − 75,00 − 200,00 = 25,00, not at the
    // average; first in, first out, of 10 A @ 10,00, 20,00 and 30,00 an order of 15 takes 10 @ 10,00 and 5 @ 20,00,
    // and the second purchase's storno would leave the 5 held at 500,00 + 100,00 − 200,00 − 200,00 = 200,00, not
    // their 150,00. With every unit of a purchase in an order the storno finds none. Refused either way, and the
    // order's issue is no storno's to take back: the refusal names what corrects the purchase instead.
    const QString made = QStringLiteral(" СР 1 е документ на производствена поръчка ПП-2025-0001 и не се "
                                        "сторнира: поправете цената на ФП Д-%1 с кредитно или дебитно известие от "
                                        "доставчика, а количеството — с нов складов документ.");
    QTest::newRow("average: the storno of a purchase an order drew on")
        << "average" << "invoice M 10 10,00; invoice M 10 20,00; order 5; mat; close 5; !unbuy 2" << "" << qint64(7500)
        << "5" << qint64(0) << qint64(0) << "1500"
        << QStringLiteral("След сторното на ФП Д-2 стоката „M“ остава за 25,00 EUR, а не по метода на оценка: "
                          "изписаното по СР 1 е оценено и със стойността, заприходена по ФП Д-2.")
               + made.arg(2);
    QTest::newRow("fifo: the storno of a purchase an order drew on")
        << "fifo" << "invoice A 10 10,00; invoice A 10 20,00; invoice A 10 30,00; order 15 A; mat; close 15; !unbuy 2"
        << "" << qint64(20000) << "15" << qint64(0) << qint64(0) << "1333"
        << QStringLiteral("След сторното на ФП Д-2 стоката „A“ остава за 200,00 EUR, а не по метода на оценка: "
                          "изписаното по СР 1 е оценено и със стойността, заприходена по ФП Д-2.")
               + made.arg(2);
    for (const char *method : {"average", "fifo"}) {
        const bool fifo = method[0] == 'f';
        QTest::newRow(qPrintable(QLatin1String(method) + QStringLiteral(": the storno of a purchase all in an order")))
            << QString::fromLatin1(method)
            << QStringLiteral("invoice %1 10 10,00; order 10 %1; mat; close 10; !unbuy 1").arg(fifo ? "A" : "M")
            << "" << qint64(10000) << "10" << qint64(0) << qint64(0) << "1000"
            << QStringLiteral("Наличност на %1 към 15.03.2025: 0 бр, а сторното изписва 10. Стоката вече е изписана.")
                       .arg(fifo ? "A" : "M")
                   + made.arg(1);
    }
    // A sale the storno may take back first makes up what it lacks: 20 M, 10 sold, 5 in the order, the storno of 10
    // finds 5.
    QTest::newRow("average: the storno of a purchase sold and in an order")
        << "average" << "invoice M 10 10,00; invoice M 10 10,00; sell M 10; order 5; mat; close 5; !unbuy 1" << "10000"
        << qint64(5000) << "5" << qint64(10000) << qint64(100 - 10000) << "1000"
        << "Наличност на M към 17.03.2025: 5 бр, а сторното изписва 10. Стоката вече е изписана; сторнирайте първо "
           "продажбата или изписването.";
    // 10 @ 10,00; the later sale of 5 takes 50,00 whether the 5 dated before it come first or not.
    QTest::newRow("fifo: a sale dated before a later sale that draws the same")
        << "fifo" << "invoice A 10 10,00; sell A 5; sell A 5 1" << "5000,5000" << qint64(0) << "0" << qint64(10000)
        << qint64(200 - 10000) << "" << "";
}

void TestStockByHand::cases()
{
    runStockScriptRow();
}

// A sale reversed after a correction of the delivery its goods came from: the reversed sale never took the goods,
// so the part of the correction that went with them comes back with them. 10 @ 2,00 bought, 4 sold at 8,00; a
// supplier's credit note of 5,00 takes 4/10 = 2,00 off the cost of sales and 3,00 off the 6 left, 9,00; transport of
// 5,00 instead adds 2,00 to the cost of sales and 3,00 to the 6 left, 15,00. Given back whole (by the sale's storno,
// its credit note or one of its lines) the 10 are 15,00 or 25,00 and the cost of sales 0; half given back (2 of the
// 4), 8 @ 1,50 = 12,00 and 3,00, or 8 @ 2,50 = 20,00 and 5,00. The credit note reversed then finds 10, or 8, @ 2,00:
// the part that came back with the goods stays with them, and of what stays out 2 @ 2,00 = 4,00, which the return
// of the other 2 brings back.
void TestStockByHand::reversalAfterCorrection_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("correction"); // "note" or "freight", 5,00 on the delivery
    QTest::addColumn<QString>("reversal");   // "storno", "credit" (the whole invoice) or "return N" (N of its 4)
    QTest::addColumn<QString>("corrected");  // stock value/cost of sales after the correction, cents
    QTest::addColumn<QString>("reversed");   // the same after the reversal
    QTest::addColumn<QString>("undone");     // the same after the credit note's storno; empty: not reversed
    QTest::addColumn<QString>("rest");       // the same after the rest of the 4 is returned; empty: not returned

    for (const char *method : {"average", "fifo"}) {
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(method), QLatin1String(name))))
                     << QString::fromLatin1(method));
        };
        *row("credit note, the sale reversed") << "note" << "storno" << "900/600" << "1500/0" << "2000/0" << "";
        *row("credit note, the invoice credited") << "note" << "credit" << "900/600" << "1500/0" << "2000/0" << "";
        *row("credit note, its goods returned") << "note" << "return 4" << "900/600" << "1500/0" << "2000/0" << "";
        *row("credit note, half returned") << "note" << "return 2" << "900/600" << "1200/300" << "1600/400"
                                          << "2000/0";
        *row("transport, the sale reversed") << "freight" << "storno" << "1500/1000" << "2500/0" << "" << "";
        *row("transport, the invoice credited") << "freight" << "credit" << "1500/1000" << "2500/0" << "" << "";
        *row("transport, half returned") << "freight" << "return 2" << "1500/1000" << "2000/500" << "" << "2500/0";
    }
}

void TestStockByHand::reversalAfterCorrection()
{
    QFETCH(QString, method);
    QFETCH(QString, correction);
    QFETCH(QString, reversal);
    QFETCH(QString, corrected);
    QFETCH(QString, reversed);
    QFETCH(QString, undone);
    QFETCH(QString, rest);
    Shop s(method);
    const auto figures = [&] {
        for (const QString &account : {QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("304")})
            [&] { QCOMPARE(s.stockSide(account, Far), s.ledger(account, Far)); }();
        return QStringLiteral("%1/%2").arg(s.service().bookValue(s.a, Far, 0)).arg(s.costOfSales());
    };
    const auto ok = [](const OpResult &r) {
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.ok() ? r.id : 0;
    };
    s.deliveries << s.purchase(s.a, 10'000'000, 2'000'000, Day.addDays(1));
    const qint64 sale = ok(s.invoice(s.a, 4'000'000, Day.addDays(2)));
    QVERIFY(sale > 0);
    DocumentService documents(s.d(), User, PostingAccounts{});
    qint64 note = 0;
    if (correction == QLatin1String("note")) {
        ReceivedNote n;
        n.number = QStringLiteral("КИ-1");
        n.issued = n.received = Day.addDays(3);
        n.base = Money{500};
        n.reason = QStringLiteral("отстъпка");
        note = ok(documents.receivedNote(s.deliveries.first(), n));
        QVERIFY(note > 0);
    } else {
        QVERIFY(ok(s.wh().spreadCosts(s.freight(500, Day.addDays(3)), s.deliveries.first(), false)) > 0);
    }
    QCOMPARE(figures(), corrected);

    const QDate back = Day.addDays(4);
    if (reversal == QLatin1String("storno")) {
        QVERIFY(ok(documents.storno(sale, back)) > 0);
    } else if (reversal == QLatin1String("credit")) {
        QVERIFY(ok(documents.creditNote(sale, back, QStringLiteral("Грешка във фактурата"))) > 0);
    }
    const auto giveBack = [&](qint64 units, const QDate &date) {
        DocLine line;
        line.itemId = s.a;
        line.quantity = Decimal{units * 1'000'000};
        line.price = Decimal{1'000'000'000};
        return ok(documents.creditNoteLines(sale, date, {line}, QStringLiteral("върната стока"))) > 0;
    };
    const qint64 returned =
        reversal.startsWith(QLatin1String("return")) ? reversal.section(QLatin1Char(' '), 1).toLongLong() : 0;
    if (returned > 0)
        QVERIFY(giveBack(returned, back));
    QCOMPARE(figures(), reversed);
    if (!undone.isEmpty()) {
        QVERIFY(ok(documents.storno(note, back.addDays(1))) > 0);
        QCOMPARE(figures(), undone);
    }
    if (!rest.isEmpty()) {
        QVERIFY(giveBack(4 - returned, back.addDays(2)));
        QCOMPARE(figures(), rest);
    }
}

// A correction of the delivery of a material already issued to production goes with it to the order: 10 M @ 4,00
// bought, an order of 2 P takes 2 M each, 4 M at 16,00. Of a credit note of 10,00, 4/10 = 4,00 belong to the 4 M
// issued: the 6 left are 24,00 − 6,00 = 18,00; the 4,00 come off the order's cost: its work in progress while it is
// open (16,00 − 4,00 = 12,00, which its close hands to P), the 2 P it made once it is closed (12,00), and with those
// sold, their cost of sales (16,00 − 4,00). Transport of 10,00 adds the same the other way: 30,00, 20,00, 20,00.
// The credit note reversed gives back what was before it, also to an order closed since. An order that took in its 2
// P at 16,00 before the note and closes after it with nothing more hands the 4,00 back from P to its work in
// progress (309 at −4,00 before the close): P and 303 12,00. Closed with 1 P more, the 3 P share the 12,00: the
// first 2 give back 16,00 − 8,00 = 8,00, the third takes in 4,00; P and 303 12,00 again.
void TestStockByHand::correctionOfMaterials_data()
{
    QTest::addColumn<QString>("correction"); // "note" or "freight", 10,00 on the material's delivery
    QTest::addColumn<QString>("state");      // of the order at the correction: "open", "closed", "sold"; "open, closed"
                                             // is closed after it; "taken in, closed" has its products taken in before
                                             // it and is closed after it with nothing more ("with 1": 1 P more)
    QTest::addColumn<QString>("after");      // M / P / 309 / the order's work in progress / cost of sales, cents
    QTest::addColumn<QString>("undone");     // the same after the credit note's storno; empty: not reversed
    QTest::addColumn<QString>("rest");       // the same after the rest of the 4 is returned; empty: not returned

    QTest::newRow("credit note, order closed") << "note" << "closed" << "1800/1200/0/0/0" << "2400/1600/0/0/0";
    QTest::newRow("credit note, products sold") << "note" << "sold" << "1800/0/0/0/1200" << "2400/0/0/0/1600";
    QTest::newRow("credit note, order open") << "note" << "open" << "1800/0/1200/1200/0" << "2400/0/1600/1600/0";
    QTest::newRow("credit note, order closed after it")
        << "note" << "open, closed" << "1800/1200/0/0/0" << "2400/1600/0/0/0";
    QTest::newRow("credit note, products taken in, order closed after it")
        << "note" << "taken in, closed" << "1800/1200/0/0/0" << "2400/1600/0/0/0";
    QTest::newRow("credit note, products taken in, order closed after it with one more")
        << "note" << "taken in, closed with 1" << "1800/1200/0/0/0" << "2400/1600/0/0/0";
    QTest::newRow("transport, order closed") << "freight" << "closed" << "3000/2000/0/0/0" << "";
    QTest::newRow("transport, products sold") << "freight" << "sold" << "3000/0/0/0/2000" << "";
    QTest::newRow("transport, order open") << "freight" << "open" << "3000/0/2000/2000/0" << "";
}

void TestStockByHand::correctionOfMaterials()
{
    QFETCH(QString, correction);
    QFETCH(QString, state);
    QFETCH(QString, after);
    QFETCH(QString, undone);
    Shop s(QStringLiteral("average"));
    const auto check = [](const OpResult &r) {
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.ok();
    };
    QDate date = Day;
    s.deliveries << s.purchase(s.m, 10'000'000, 4'000'000, date = date.addDays(1));
    s.order = s.open(s.recipe(s.p, 1000, {{s.m, 2000, 0}}), 2000, date = date.addDays(1));
    QVERIFY(check(s.prod().issueMaterials(s.order, date, {})));
    const bool closedAfter = state.contains(QLatin1String(", closed"));
    if (state != QLatin1String("open") && !closedAfter)
        QVERIFY(check(s.prod().complete(s.order, date = date.addDays(1), 2000, true, {}, {})));
    const bool takenIn = state.startsWith(QLatin1String("taken in"));
    if (takenIn)
        QVERIFY(check(s.prod().complete(s.order, date = date.addDays(1), 2000, false, {}, {})));
    if (state == QLatin1String("sold"))
        QVERIFY(check(s.sell({{s.p, 2'000'000, 100}}, date = date.addDays(1))));
    DocumentService documents(s.d(), User, PostingAccounts{});
    qint64 note = 0;
    date = date.addDays(1);
    if (correction == QLatin1String("note")) {
        ReceivedNote n;
        n.number = QStringLiteral("КИ-1");
        n.issued = n.received = date;
        n.base = Money{1000};
        n.reason = QStringLiteral("отстъпка");
        const OpResult r = documents.receivedNote(s.deliveries.first(), n);
        QVERIFY(check(r));
        note = r.id;
    } else {
        QVERIFY(check(s.wh().spreadCosts(s.freight(1000, date), s.deliveries.first(), false)));
    }
    if (closedAfter)
        QVERIFY(check(s.prod().complete(s.order, date = date.addDays(1),
                                        takenIn ? (state.endsWith(QLatin1String("with 1")) ? 1000 : 0) : 2000, true, {},
                                        {})));
    const auto figures = [&] {
        for (const QString &account : {QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("304")})
            [&] { QCOMPARE(s.stockSide(account, Far), s.ledger(account, Far)); }();
        return QStringLiteral("%1/%2/%3/%4/%5")
            .arg(s.service().bookValue(s.m, Far, 0))
            .arg(s.service().bookValue(s.p, Far, 0))
            .arg(s.ledger(QStringLiteral("309"), Far))
            .arg(s.prod().order(s.order)->wip())
            .arg(s.costOfSales());
    };
    QCOMPARE(figures(), after);
    if (undone.isEmpty())
        return;
    QVERIFY(check(documents.storno(note, date.addDays(1))));
    QCOMPARE(figures(), undone);
}

// Transport of 5,00 posted on 304 and spread onto a material kept on 302, bought for 40,00: the 5,00 move with the
// material to 302, which holds its 45,00, and 304 keeps nothing, whether or not an item is kept on 304. Half of it
// already issued to 601 takes 2,50 there: 302 and 601 22,50 each. The stock document of the spread is never reversed
// alone; the transport reversed takes it back with it: 302 40,00, or 20,00 beside the 20,00 on 601.
void TestStockByHand::freightOnAnotherStockAccount_data()
{
    QTest::addColumn<bool>("goodsOn304");
    QTest::addColumn<bool>("halfIssued");
    QTest::addColumn<qint64>("kept");   // on 302 and the material's value, after the spread
    QTest::addColumn<qint64>("issued"); // on 601

    QTest::newRow("goods on 304") << true << false << qint64(4500) << qint64(0);
    QTest::newRow("goods on 304, half issued") << true << true << qint64(2250) << qint64(2250);
    QTest::newRow("no item on 304") << false << false << qint64(4500) << qint64(0);
    QTest::newRow("no item on 304, half issued") << false << true << qint64(2250) << qint64(2250);
}

void TestStockByHand::freightOnAnotherStockAccount()
{
    QFETCH(bool, goodsOn304);
    QFETCH(bool, halfIssued);
    QFETCH(qint64, kept);
    QFETCH(qint64, issued);
    Shop s(QStringLiteral("average"), goodsOn304);
    s.deliveries << s.buy({{s.m, 10'000'000, 4000, 0}}, Day.addDays(1));
    if (halfIssued)
        QVERIFY(s.service().issue(Day.addDays(2), s.m, 5000, {}, QStringLiteral("601")).ok());
    const qint64 freight = s.freight(500, Day.addDays(3));
    const OpResult spread = s.wh().spreadCosts(freight, s.deliveries.first(), false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    QCOMPARE(s.ledger(QStringLiteral("302"), Far), kept);
    QCOMPARE(s.service().bookValue(s.m, Far, 0), kept);
    QCOMPARE(s.ledger(QStringLiteral("304"), Far), qint64(0));
    QCOMPARE(s.ledger(QStringLiteral("601"), Far), issued);

    DocumentService documents(s.d(), User, PostingAccounts{});
    const std::optional<Document> made = DocumentRepository(s.d()).load(
        s.count(QStringLiteral("SELECT MAX(id) FROM documents WHERE type_code = ?"), {doctype::StockReceipt}));
    QVERIFY(made && made->posted && made->date == Day.addDays(3));
    const QString before = snapshot(s.d());
    QCOMPARE(documents.storno(made->id, Day.addDays(4)).error,
             QStringLiteral("%1 е част от разпределението на ФП Т1 върху стоките и не се сторнира отделно: сторнирайте "
                            "ФП Т1, което го сторнира с него.")
                 .arg(made->reference()));
    QCOMPARE(snapshot(s.d()), before);
    const OpResult back = documents.storno(freight, Day.addDays(4));
    QVERIFY2(back.ok(), qPrintable(back.error));
    const qint64 left = halfIssued ? 2000 : 4000;
    QCOMPARE(s.ledger(QStringLiteral("302"), Far), left);
    QCOMPARE(s.ledger(QStringLiteral("304"), Far), qint64(0));
    QCOMPARE(s.ledger(QStringLiteral("601"), Far), halfIssued ? qint64(2000) : qint64(0));
    QCOMPARE(s.service().bookValue(s.m, Far, 0), left);
}

// The income statement of goods sold and corrected after: A on 304, 10 @ 20,00 bought, 4 sold @ 50,00 (15120
// 200,00, their cost 4 × 20,00 = 80,00 on 10510). A supplier's credit note of 20,00 on the delivery takes 4/10 =
// 8,00 off the cost of the goods sold (10510 72,00), a landed cost of 5,00 adds 4/10 = 2,00 to it (74,00): neither is
// a sale, 15120 stays 200,00. The sale's storno (red, or by the opposite entry) or its credit note gives the goods
// back with both parts: 15120 and 10510 come to 0.
void TestStockByHand::incomeStatementOfCorrections_data()
{
    QTest::addColumn<QString>("reversal");
    QTest::newRow("the sale's storno") << "storno";
    QTest::newRow("the sale's storno by the opposite entry") << "opposite";
    QTest::newRow("the sale's credit note") << "credit";
}

void TestStockByHand::incomeStatementOfCorrections()
{
    QFETCH(QString, reversal);
    Shop s(QStringLiteral("average"));
    const StatementForms forms{s.d(), QString(), false};
    const auto lines = [&] {
        const FormStatement pl = forms.incomeStatement(ReportRange{QDate(2025, 1, 1), QDate(2025, 12, 31)});
        return QStringLiteral("%1/%2").arg(pl.amount(QStringLiteral("15120")).cents).arg(
            pl.amount(QStringLiteral("10510")).cents);
    };
    s.deliveries << s.purchase(s.a, 10'000'000, 20'000'000, Day.addDays(1));
    DocumentInput in;
    in.typeCode = QStringLiteral("ФА");
    in.date = Day.addDays(2);
    in.partnerId = s.client;
    DocLine line;
    line.itemId = s.a;
    line.quantity = Decimal{4'000'000};
    line.price = Decimal{50'000'000};
    in.lines = {line};
    DocumentService documents(s.d(), User, PostingAccounts{});
    const OpResult sale = documents.save(in, true);
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    QCOMPARE(lines(), QStringLiteral("20000/8000"));

    ReceivedNote n;
    n.number = QStringLiteral("КИ-1");
    n.issued = n.received = Day.addDays(3);
    n.base = Money{2000};
    n.reason = QStringLiteral("отстъпка");
    const OpResult note = documents.receivedNote(s.deliveries.first(), n);
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(lines(), QStringLiteral("20000/7200"));
    const OpResult landed = s.wh().spreadCosts(s.freight(500, Day.addDays(4)), s.deliveries.first(), false);
    QVERIFY2(landed.ok(), qPrintable(landed.error));
    QCOMPARE(lines(), QStringLiteral("20000/7400"));

    if (reversal == QLatin1String("opposite"))
        setSetting(s.d(), QStringLiteral("storno_reverse"), QStringLiteral("1"));
    const OpResult back = reversal == QLatin1String("credit") ? documents.creditNote(sale.id, Day.addDays(5), QStringLiteral("Грешка във фактурата"))
                                                              : documents.storno(sale.id, Day.addDays(5));
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(lines(), QStringLiteral("0/0"));
    // The goods are back at 200,00 − 20,00 + 5,00.
    QCOMPARE(s.ledger(QStringLiteral("304"), Far), qint64(18500));
    QCOMPARE(s.service().bookValue(s.a, Far, 0), qint64(18500));
}

// 10 @ 10,00 sold, then written down by 30,00 dated before the sale: the stock document that takes the sale's 30,00
// off the cost of sales belongs to the write-down, and the journal reads it as reversed once the write-down is.
void TestStockByHand::writeDownSharesReadReversed()
{
    Shop s(QStringLiteral("average"));
    s.deliveries << s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    QVERIFY(s.sell({{s.a, 10'000'000, 100}}, Day.addDays(2)).ok());
    const OpResult down = s.wh().writeDown(Day.addDays(1), s.a, Money{3000}, QStringLiteral("609"), true);
    QVERIFY2(down.ok(), qPrintable(down.error));
    const qint64 share = s.count(QStringLiteral("SELECT MAX(document_id) FROM stock_adjustments WHERE carrier_id = ? "
                                                "AND document_id <> carrier_id"),
                                 {down.id});
    QVERIFY(share > 0);
    DocumentService documents(s.d(), User, PostingAccounts{});
    const auto reversed = [&] {
        int found = 0;
        bool storno = false;
        documents.journalDocuments({isoDate(Day), QString(), 0, QString()}, 100,
                                   [&](const DocumentService::JournalDocument &doc) {
                                       if (doc.id == share) {
                                           ++found;
                                           storno = doc.hasStorno && !doc.credited;
                                       }
                                   });
        return found == 1 && storno;
    };
    QVERIFY(!reversed());
    const OpResult up = documents.storno(down.id, Day.addDays(3));
    QVERIFY2(up.ok(), qPrintable(up.error));
    QVERIFY(reversed());
    QCOMPARE(s.costOfSales(), qint64(10000));
}

// 10 A @ 10,00 bought on the 11th; a write-down saved as a draft dated the 31st, saved again through the ordinary
// form and posted. Lowered from 30,00 to 20,00: A and 304 80,00. Moved to the 20th with a sale of 5 on the 25th
// between: A is 70,00 from the 20th, the sale took 5 @ 7,00 = 35,00, so 15,00 of the 30,00 come back off the cost of
// sales: A and 304 35,00. A draft of 60,00 when a sale of 8 on the 25th left 2 @ 10,00 = 20,00 is refused when
// posted as it stands; one raised to 120,00, or whose line no longer credits 304, is refused when saved and posts
// its 30,00: A and 304 70,00.
void TestStockByHand::writeDownDraftSavedAgain_data()
{
    QTest::addColumn<qint64>("drafted");  // cents
    QTest::addColumn<qint64>("saved");    // cents, saved again with
    QTest::addColumn<int>("day");         // of March, saved again with
    QTest::addColumn<QString>("credit");  // the account the line credits when saved again
    QTest::addColumn<qint64>("sold");     // units sold on the 25th after the draft
    QTest::addColumn<QString>("refusal"); // of the save again
    QTest::addColumn<QString>("refused"); // of the posting
    QTest::addColumn<qint64>("held");     // A and 304, cents
    QTest::addColumn<qint64>("sales");    // cost of sales, cents

    const QString a = QStringLiteral("304");
    QTest::newRow("amount lowered") << qint64(3000) << qint64(2000) << 31 << a << qint64(0) << "" << ""
                                    << qint64(8000) << qint64(0);
    QTest::newRow("dated before a sale") << qint64(3000) << qint64(3000) << 20 << a << qint64(5) << "" << ""
                                         << qint64(3500) << qint64(3500);
    QTest::newRow("goods sold since") << qint64(6000) << qint64(6000) << 31 << a << qint64(8) << ""
                                      << "Обезценката е по-голяма от стойността на наличното: 20,00." << qint64(2000)
                                      << qint64(8000);
    QTest::newRow("raised above the book value")
        << qint64(3000) << qint64(12000) << 31 << a << qint64(0)
        << "Обезценката е по-голяма от стойността на наличното: 100,00." << "" << qint64(7000) << qint64(0);
    QTest::newRow("line off the goods' account")
        << qint64(3000) << qint64(3000) << 31 << QStringLiteral("302") << qint64(0)
        << "Черновата е обезценка на „A“: оставете ѝ ред, който кредитира сметка 304 за стоката със сумата на "
           "обезценката."
        << "" << qint64(7000) << qint64(0);
}

void TestStockByHand::writeDownDraftSavedAgain()
{
    QFETCH(qint64, drafted);
    QFETCH(qint64, saved);
    QFETCH(int, day);
    QFETCH(QString, credit);
    QFETCH(qint64, sold);
    QFETCH(QString, refusal);
    QFETCH(QString, refused);
    QFETCH(qint64, held);
    QFETCH(qint64, sales);
    Shop s(QStringLiteral("average"));
    s.deliveries << s.purchase(s.a, 10'000'000, 10'000'000, QDate(2025, 3, 11));
    const OpResult draft = s.wh().writeDown(QDate(2025, 3, 31), s.a, Money{drafted}, QStringLiteral("609"), false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    if (sold > 0)
        QVERIFY(s.sell({{s.a, sold * 1'000'000, 100}}, QDate(2025, 3, 25)).ok());

    DocumentService documents(s.d(), User, PostingAccounts{});
    QString before;
    if (saved != drafted || day != 31 || credit != QLatin1String("304")) {
        const std::optional<Document> stored = DocumentRepository(s.d()).load(draft.id);
        QVERIFY(stored && stored->lines.size() == 1);
        DocumentInput input;
        input.id = draft.id;
        input.typeCode = stored->typeCode;
        input.date = QDate(2025, 3, day);
        input.partnerLabel = stored->partnerName;
        input.basis = stored->basis;
        QList<EntryLine> lines = stored->lines;
        lines.first().amount = Money{saved};
        lines.first().credit = credit;
        before = snapshot(s.d());
        QCOMPARE(documents.saveLines(input, lines, false).error, refusal);
        if (!refusal.isEmpty())
            QCOMPARE(snapshot(s.d()), before);
    }
    before = snapshot(s.d());
    QCOMPARE(documents.post(draft.id).error, refused);
    if (!refused.isEmpty())
        QCOMPARE(snapshot(s.d()), before);
    QCOMPARE(s.ledger(QStringLiteral("304"), Far), held);
    QCOMPARE(s.service().bookValue(s.a, Far, 0), held);
    QCOMPARE(s.costOfSales(), sales);
}

// 10 A @ 10,00 bought on 11.03, a write-down dated 31.03 (a draft made first, or posted directly last) and a later
// one dated 15.04 posted before it. After a later 90,00 the goods hold 10,00 at every day from 31.03 on: 30,00 is
// refused naming 10,00, and 10,00 takes them to 0. With a sale of 5 on 10.04 (50,00) and a later 40,00 the goods hold
// 10,00 from 15.04; half of a write-down at 31.03 goes with the sale, so at most 10,00 × 2 = 20,00: 30,00 would leave
// 100,00 − 30,00 − 50,00 + 15,00 − 40,00 = −5,00. 20,00 leaves 0, the sale's cost 50,00 − 10,00 = 40,00.
void TestStockByHand::writeDownBeforeALaterOne_data()
{
    QTest::addColumn<bool>("drafted"); // the earlier one a draft made before the sale and the later one
    QTest::addColumn<qint64>("sold");  // units sold on 10.04
    QTest::addColumn<qint64>("later"); // cents
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<qint64>("held"); // A and 304, cents
    QTest::addColumn<qint64>("sales");

    const QString ten = QStringLiteral("Обезценката е по-голяма от стойността на наличното: 10,00.");
    QTest::newRow("a draft") << true << qint64(0) << qint64(9000) << qint64(3000) << ten << qint64(1000) << qint64(0);
    QTest::newRow("posted directly") << false << qint64(0) << qint64(9000) << qint64(3000) << ten << qint64(1000)
                                     << qint64(0);
    QTest::newRow("a draft of what is left") << true << qint64(0) << qint64(9000) << qint64(1000) << "" << qint64(0)
                                             << qint64(0);
    QTest::newRow("posted directly, what is left") << false << qint64(0) << qint64(9000) << qint64(1000) << ""
                                                   << qint64(0) << qint64(0);
    const QString twenty = QStringLiteral("Обезценката е по-голяма от стойността на наличното: 20,00.");
    QTest::newRow("a draft, a sale between")
        << true << qint64(5) << qint64(4000) << qint64(3000) << twenty << qint64(1000) << qint64(5000);
    QTest::newRow("posted directly, a sale between")
        << false << qint64(5) << qint64(4000) << qint64(3000) << twenty << qint64(1000) << qint64(5000);
    QTest::newRow("a draft, a sale between, what is left")
        << true << qint64(5) << qint64(4000) << qint64(2000) << "" << qint64(0) << qint64(4000);
    QTest::newRow("posted directly, a sale between, what is left")
        << false << qint64(5) << qint64(4000) << qint64(2000) << "" << qint64(0) << qint64(4000);
}

void TestStockByHand::writeDownBeforeALaterOne()
{
    QFETCH(bool, drafted);
    QFETCH(qint64, sold);
    QFETCH(qint64, later);
    QFETCH(qint64, amount);
    QFETCH(QString, refused);
    QFETCH(qint64, held);
    QFETCH(qint64, sales);
    Shop s(QStringLiteral("average"));
    s.deliveries << s.purchase(s.a, 10'000'000, 10'000'000, QDate(2025, 3, 11));
    const QString expense = QStringLiteral("609");
    OpResult draft;
    if (drafted) {
        draft = s.wh().writeDown(QDate(2025, 3, 31), s.a, Money{amount}, expense, false);
        QVERIFY2(draft.ok(), qPrintable(draft.error));
    }
    if (sold > 0)
        QVERIFY(s.sell({{s.a, sold * 1'000'000, 100}}, QDate(2025, 4, 10)).ok());
    const OpResult down = s.wh().writeDown(QDate(2025, 4, 15), s.a, Money{later}, expense, true);
    QVERIFY2(down.ok(), qPrintable(down.error));

    const QString before = snapshot(s.d());
    const QString error = drafted ? DocumentService(s.d(), User, PostingAccounts{}).post(draft.id).error
                                  : s.wh().writeDown(QDate(2025, 3, 31), s.a, Money{amount}, expense, true).error;
    QCOMPARE(error, refused);
    if (!refused.isEmpty())
        QCOMPARE(snapshot(s.d()), before);
    QCOMPARE(s.ledger(QStringLiteral("304"), Far), held);
    QCOMPARE(s.service().bookValue(s.a, Far, 0), held);
    QCOMPARE(s.costOfSales(), sales);
}

QTEST_GUILESS_MAIN(TestStockByHand)
#include "tst_stockbyhand.moc"
