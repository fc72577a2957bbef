// The stock after its goods moved on: given back by a credit note of lines, moved to another warehouse, issued
// to an account of assets.

#include "shopfixture.h"

#include "services/stocklayers.h"

using namespace tuvel;
using namespace tuvel::test::shop;

class TestStockAfter : public QObject {
    Q_OBJECT

private slots:
    void writeDownAndReturn_data();
    void writeDownAndReturn();
    void closeAfterReturn_data();
    void closeAfterReturn();
    void stornoAfterTransfer_data();
    void stornoAfterTransfer();
    void noteStornoAfterResale_data();
    void noteStornoAfterResale();
    void notesOfOneSale_data();
    void notesOfOneSale();
    void twoWriteDownsOneSale_data();
    void twoWriteDownsOneSale();
    void lotReturn_data();
    void lotReturn();
    void movedBeforeCount_data();
    void movedBeforeCount();
    void lotCount_data();
    void lotCount();
    void lotGivenBack_data();
    void lotGivenBack();
};

namespace {

// A credit note of lines giving back units of the item of a sale.
OpResult giveBack(Shop &s, qint64 saleId, qint64 itemId, qint64 units, const QDate &date)
{
    DocLine line;
    line.itemId = itemId;
    line.quantity = Decimal{units * 1'000'000};
    line.price = Decimal{1'000'000'000};
    return DocumentService(s.d(), User, PostingAccounts{})
        .creditNoteLines(saleId, date, {line}, QStringLiteral("върната стока"));
}

// The stock value and the cost of sales of the item on its account, cents, the books agreeing with the stock.
QString valueAndCost(Shop &s, qint64 itemId, const QString &account)
{
    [&] { QCOMPARE(s.stockSide(account, Far), s.ledger(account, Far)); }();
    return QStringLiteral("%1/%2").arg(s.service().bookValue(itemId, Far, 0)).arg(s.costOfSales());
}

} // namespace

// 10 @ 10,00 bought on the 11th, a write-down of 30,00 dated the 12th, the 10 sold on the 13th, a credit note of
// lines giving back some of them on the 14th and a sale of some of those on the 15th. Had the write-down been posted
// first, the 10 stand at 70,00 from the 12th, the sale takes 70,00 and the note gives back 7,00 a unit. Given back 10:
// 70,00 held and a cost of sales of 0; given back 4: 28,00 and 70,00 − 28,00 = 42,00; then 2 of them sold: 14,00 and
// 56,00. The write-down's storno leaves 10,00 a unit: 100,00 and 0; 40,00 and 60,00; 20,00 and 80,00. The same by
// either valuation, and whether the note is posted before the write-down or after it. The note's storno on the 16th
// takes its goods out at 7,00 a unit: nothing held and a cost of sales of 70,00; the write-down's storno after it
// leaves 0 and 100,00. A new note then giving the goods back again brings them at 7,00 a unit, as the first did, and
// the write-down's storno after it leaves them at 10,00.
void TestStockAfter::writeDownAndReturn_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("noteFirst"); // the note (and the later sale) posted before the write-down
    QTest::addColumn<qint64>("returned");
    QTest::addColumn<qint64>("resold");
    QTest::addColumn<QString>("written");     // stock value/cost of sales after the write-down, cents
    QTest::addColumn<QString>("reverseNote"); // the same after the note's storno; empty: the note stands
    QTest::addColumn<QString>("anew");        // the same after a new note of the goods then; empty: none
    QTest::addColumn<QString>("undone");      // the same after the write-down's storno

    for (const char *method : {"average", "fifo"}) {
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(method), QLatin1String(name))))
                     << QString::fromLatin1(method));
        };
        *row("all given back, then written down") << true << qint64(10) << qint64(0) << "7000/0" << "" << ""
                                                  << "10000/0";
        *row("4 given back, then written down") << true << qint64(4) << qint64(0) << "2800/4200" << "" << ""
                                                << "4000/6000";
        *row("4 given back and 2 sold, then written down") << true << qint64(4) << qint64(2) << "1400/5600" << ""
                                                           << "" << "2000/8000";
        *row("written down, then 4 given back") << false << qint64(4) << qint64(0) << "2800/4200" << "" << ""
                                                << "4000/6000";
        *row("written down, then all given back") << false << qint64(10) << qint64(0) << "7000/0" << "" << ""
                                                  << "10000/0";
        *row("4 given back, then written down, the note reversed") << true << qint64(4) << qint64(0) << "2800/4200"
                                                                   << "0/7000" << "" << "0/10000";
        *row("written down, then 4 given back, the note reversed") << false << qint64(4) << qint64(0) << "2800/4200"
                                                                   << "0/7000" << "" << "0/10000";
        *row("written down, then all given back, the note reversed") << false << qint64(10) << qint64(0) << "7000/0"
                                                                     << "0/7000" << "" << "0/10000";
        *row("4 given back, then written down, the note reversed, given back anew")
            << true << qint64(4) << qint64(0) << "2800/4200" << "0/7000" << "2800/4200" << "4000/6000";
        *row("written down, then 4 given back, the note reversed, given back anew")
            << false << qint64(4) << qint64(0) << "2800/4200" << "0/7000" << "2800/4200" << "4000/6000";
        *row("written down, then all given back, the note reversed, given back anew")
            << false << qint64(10) << qint64(0) << "7000/0" << "0/7000" << "7000/0" << "10000/0";
    }
}

void TestStockAfter::writeDownAndReturn()
{
    QFETCH(QString, method);
    QFETCH(bool, noteFirst);
    QFETCH(qint64, returned);
    QFETCH(qint64, resold);
    QFETCH(QString, written);
    QFETCH(QString, reverseNote);
    QFETCH(QString, anew);
    QFETCH(QString, undone);
    Shop s(method);
    DocumentService documents(s.d(), User, PostingAccounts{});
    // The books, the stock and its layers agree on every day; the stock value and the cost of sales.
    const auto figures = [&] {
        for (QDate day = Day; day <= Day.addDays(6); day = day.addDays(1))
            [&] { QCOMPARE(s.stockSide(QStringLiteral("304"), day), s.ledger(QStringLiteral("304"), day)); }();
        qint64 layered = 0;
        qint64 quantity = 0;
        for (const StockLayer &layer : stockLayers(s.d(), s.a, QDate())) {
            layered += layer.value;
            quantity += layer.quantity;
        }
        [&] {
            QCOMPARE(quantity, s.service().onHand(s.a, Far, 0, 0));
            QCOMPARE(layered, s.service().bookValue(s.a, Far, 0));
        }();
        return QStringLiteral("%1/%2").arg(s.service().bookValue(s.a, Far, 0)).arg(s.costOfSales());
    };
    s.deliveries << s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    const OpResult sale = s.invoice(s.a, 10'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    qint64 noteId = 0;
    const auto noteOn = [&](const QDate &day) {
        DocLine line;
        line.itemId = s.a;
        line.quantity = Decimal{returned * 1'000'000};
        line.price = Decimal{1'000'000'000};
        return documents.creditNoteLines(sale.id, day, {line}, QStringLiteral("върната стока"));
    };
    const auto giveBack = [&] {
        const OpResult note = noteOn(Day.addDays(4));
        QVERIFY2(note.ok(), qPrintable(note.error));
        noteId = note.id;
        if (resold > 0) {
            const OpResult again = s.invoice(s.a, resold * 1'000'000, Day.addDays(5));
            QVERIFY2(again.ok(), qPrintable(again.error));
        }
    };
    if (noteFirst)
        giveBack();
    const OpResult down = s.wh().writeDown(Day.addDays(2), s.a, Money{3000}, QStringLiteral("609"), true);
    QVERIFY2(down.ok(), qPrintable(down.error));
    if (!noteFirst)
        giveBack();
    QCOMPARE(figures(), written);
    if (!reverseNote.isEmpty()) {
        const OpResult back = documents.storno(noteId, Day.addDays(6));
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(figures(), reverseNote);
    }
    if (!anew.isEmpty()) {
        const OpResult again = noteOn(Day.addDays(6));
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(figures(), anew);
    }
    const OpResult up = documents.storno(down.id, Day.addDays(6));
    QVERIFY2(up.ok(), qPrintable(up.error));
    QCOMPARE(figures(), undone);
}

// An order of 10 P, one M each, 50,00 of materials: the first 4 made on the 12th at 5,00 and sold on the 13th at
// 20,00, some of them given back by a credit note of lines on the 14th at 5,00 each. The labour of 25,00 on the 15th
// and the close of the other 6 make every P 7,50: the 4 sold get 10,00 more, and those given back come back at
// 7,50, 2,50 more each. None given back: 6 held at 45,00, sold 30,00; 2: 8 at 60,00, sold 15,00; all 4: 10 at
// 75,00, sold 0. Transport of 10,00 on the materials after the close makes every P 8,50: 51,00 and 34,00; 68,00
// and 17,00; 85,00 and 0. The note's storno on the 16th, before the transport, takes its goods out at 7,50 each:
// 45,00 and 30,00 whatever it gave back, then 51,00 and 34,00.
void TestStockAfter::closeAfterReturn_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<qint64>("returned");
    QTest::addColumn<QString>("closed");      // value of P/cost of sales, cents
    QTest::addColumn<QString>("reverseNote"); // the same after the note's storno; empty: the note stands
    QTest::addColumn<QString>("carried");     // the same after the transport

    for (const char *method : {"average", "fifo"}) {
        const QString name = QString::fromLatin1(method);
        const auto row = [&](const char *what) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(name, QLatin1String(what)))) << name);
        };
        *row("none given back") << qint64(0) << "4500/3000" << "" << "5100/3400";
        *row("2 given back") << qint64(2) << "6000/1500" << "" << "6800/1700";
        *row("all given back") << qint64(4) << "7500/0" << "" << "8500/0";
        *row("2 given back, the note reversed") << qint64(2) << "6000/1500" << "4500/3000" << "5100/3400";
        *row("all given back, the note reversed") << qint64(4) << "7500/0" << "4500/3000" << "5100/3400";
    }
}

void TestStockAfter::closeAfterReturn()
{
    QFETCH(QString, method);
    QFETCH(qint64, returned);
    QFETCH(QString, closed);
    QFETCH(QString, reverseNote);
    QFETCH(QString, carried);
    Shop s(method);
    const qint64 materials = s.buy({{s.m, 10'000'000, 5000, 0}}, Day.addDays(1));
    s.order = s.open(s.recipe(s.p, 1000, {{s.m, 1000, 0}}), 10'000, Day.addDays(2));
    QVERIFY(s.prod().issueMaterials(s.order, Day.addDays(2), {}).ok());
    QVERIFY(s.prod().complete(s.order, Day.addDays(2), 4000, false, {}, {}).ok());
    const OpResult sale = s.invoice(s.p, 4'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    DocumentService documents(s.d(), User, PostingAccounts{});
    qint64 noteId = 0;
    if (returned > 0) {
        DocLine line;
        line.itemId = s.p;
        line.quantity = Decimal{returned * 1'000'000};
        line.price = Decimal{1'000'000'000};
        const OpResult note =
            documents.creditNoteLines(sale.id, Day.addDays(4), {line}, QStringLiteral("върната стока"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        noteId = note.id;
    }
    QVERIFY(s.prod()
                .chargeCost(s.order, Day.addDays(5), QStringLiteral("Труд"), Money{2500}, QStringLiteral("421"))
                .ok());
    const OpResult close = s.prod().complete(s.order, Day.addDays(5), 6000, true, {}, {});
    QVERIFY2(close.ok(), qPrintable(close.error));
    const auto figures = [&] {
        [&] {
            QCOMPARE(s.stockSide(QStringLiteral("303"), Far), s.ledger(QStringLiteral("303"), Far));
            QCOMPARE(s.ledger(QStringLiteral("309"), Far), qint64(0));
        }();
        qint64 layered = 0;
        for (const StockLayer &layer : stockLayers(s.d(), s.p, QDate()))
            layered += layer.value;
        [&] { QCOMPARE(layered, s.service().bookValue(s.p, Far, 0)); }();
        return QStringLiteral("%1/%2").arg(s.service().bookValue(s.p, Far, 0)).arg(s.costOfSales());
    };
    QCOMPARE(figures(), closed);
    if (!reverseNote.isEmpty()) {
        const OpResult back = documents.storno(noteId, Day.addDays(6));
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(figures(), reverseNote);
    }
    const OpResult spread = s.wh().spreadCosts(s.freight(1000, Day.addDays(6)), materials, false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    QCOMPARE(figures(), carried);
}

// 10 bought into the main warehouse on the 11th, then some moved to the shop and some sold on the 12th; the purchase's
// storno on the 13th finds goods short there. When they are only in the shop, the refusal says to move them back;
// when a sale took them, here or in the shop, to reverse it.
void TestStockAfter::stornoAfterTransfer_data()
{
    QTest::addColumn<qint64>("moved");
    QTest::addColumn<qint64>("sold");
    QTest::addColumn<qint64>("soldInShop");
    QTest::addColumn<QString>("refusal");

    const QString head = QStringLiteral("Наличност на A към 13.03.2025: %1 бр, а сторното изписва 10.");
    const QString sold = QStringLiteral(" Стоката вече е изписана; сторнирайте първо продажбата или изписването.");
    QTest::newRow("all moved") << qint64(10) << qint64(0) << qint64(0)
                               << head.arg(0) + QStringLiteral(" Стоката е преместена от склад „Основен склад“ в друг "
                                                               "склад; преместете я първо обратно в склад „Основен "
                                                               "склад“.");
    QTest::newRow("part moved") << qint64(4) << qint64(0) << qint64(0)
                                << head.arg(6) + QStringLiteral(" Стоката е преместена от склад „Основен склад“ в "
                                                                "друг склад; преместете я първо обратно в склад "
                                                                "„Основен склад“.");
    QTest::newRow("part moved, part sold") << qint64(4) << qint64(6) << qint64(0) << head.arg(0) + sold;
    QTest::newRow("moved and sold in the shop") << qint64(10) << qint64(0) << qint64(10) << head.arg(0) + sold;
    QTest::newRow("sold") << qint64(0) << qint64(3) << qint64(0) << head.arg(7) + sold;
}

void TestStockAfter::stornoAfterTransfer()
{
    QFETCH(qint64, moved);
    QFETCH(qint64, sold);
    QFETCH(qint64, soldInShop);
    QFETCH(QString, refusal);
    Shop s(QStringLiteral("average"));
    const OpResult shop = s.wh().saveWarehouse(Warehouse{0, QStringLiteral("МГ"), QStringLiteral("Магазин"), 0, true});
    QVERIFY2(shop.ok(), qPrintable(shop.error));
    const qint64 purchase = s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    if (moved > 0)
        QVERIFY(s.wh().transfer(Day.addDays(2), s.a, moved * 1000, 1, shop.id, 0, {}).ok());
    if (sold > 0)
        QVERIFY(s.invoice(s.a, sold * 1'000'000, Day.addDays(2)).ok());
    if (soldInShop > 0) {
        const OpResult out = s.wh().issue(StockIssue{Day.addDays(2), s.a, soldInShop * 1000, shop.id, 0,
                                                     QStringLiteral("609"), {}, QStringLiteral("issue")});
        QVERIFY2(out.ok(), qPrintable(out.error));
    }
    const QString before = snapshot(s.d());
    QCOMPARE(DocumentService(s.d(), User, PostingAccounts{}).storno(purchase, Day.addDays(3)).error, refusal);
    QCOMPARE(snapshot(s.d()), before);
}

// By the average, a credit note of lines whose goods took back a part of a later change of value, and a sale since
// that took some of them with it. A write-down: 10 @ 10,00 bought on the 11th, sold on the 13th, 4 given back on the
// 14th at 40,00, 6 @ 7,00 bought on the 15th, then a write-down of 30,00 dated the 12th: the 4 take back 12,00, 4 @
// 28,00 + 42,00 = 70,00 for 10, 7,00 a unit; 2 sold on the 16th at 14,00. The note's storno on the 17th takes the 4 out
// at 28,00: 28,00 held and a cost of sales of 70,00 + 14,00 = 84,00, as if the note had never been made. An order's
// close: 4 P of 10 made at 5,00 on the 12th, sold on the 13th, 2 given back on the 14th at 10,00; labour of 25,00 and
// the close of 6 more on the 15th make every P 7,50, the 2 given back 15,00 (8 held at 60,00, sold 15,00); 2 sold on
// the 16th at 15,00; the storno takes the 2 out at 15,00: 4 held at 30,00 and a cost of sales of 30,00 + 15,00.
void TestStockAfter::noteStornoAfterResale_data()
{
    QTest::addColumn<bool>("order");
    QTest::addColumn<QString>("changed");  // stock value/cost of sales after the change, cents
    QTest::addColumn<QString>("reversed"); // the same after the note's storno

    QTest::newRow("written down") << false << "7000/4200" << "2800/8400";
    QTest::newRow("order closed") << true << "6000/1500" << "3000/4500";
}

void TestStockAfter::noteStornoAfterResale()
{
    QFETCH(bool, order);
    QFETCH(QString, changed);
    QFETCH(QString, reversed);
    Shop s(QStringLiteral("average"));
    const qint64 item = order ? s.p : s.a;
    const QString account = order ? QStringLiteral("303") : QStringLiteral("304");
    if (order) {
        s.buy({{s.m, 10'000'000, 5000, 0}}, Day.addDays(1));
        s.order = s.open(s.recipe(s.p, 1000, {{s.m, 1000, 0}}), 10'000, Day.addDays(2));
        QVERIFY(s.prod().issueMaterials(s.order, Day.addDays(2), {}).ok());
        QVERIFY(s.prod().complete(s.order, Day.addDays(2), 4000, false, {}, {}).ok());
    } else {
        s.deliveries << s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    }
    const OpResult sale = s.invoice(item, (order ? 4 : 10) * 1'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    const OpResult note = giveBack(s, sale.id, item, order ? 2 : 4, Day.addDays(4));
    QVERIFY2(note.ok(), qPrintable(note.error));
    if (order) {
        QVERIFY(s.prod()
                    .chargeCost(s.order, Day.addDays(5), QStringLiteral("Труд"), Money{2500}, QStringLiteral("421"))
                    .ok());
        const OpResult close = s.prod().complete(s.order, Day.addDays(5), 6000, true, {}, {});
        QVERIFY2(close.ok(), qPrintable(close.error));
    } else {
        s.deliveries << s.purchase(s.a, 6'000'000, 7'000'000, Day.addDays(5));
        const OpResult down = s.wh().writeDown(Day.addDays(2), s.a, Money{3000}, QStringLiteral("609"), true);
        QVERIFY2(down.ok(), qPrintable(down.error));
    }
    QCOMPARE(valueAndCost(s, item, account), changed);
    const OpResult resale = s.invoice(item, 2'000'000, Day.addDays(6));
    QVERIFY2(resale.ok(), qPrintable(resale.error));
    const OpResult back = DocumentService(s.d(), User, PostingAccounts{}).storno(note.id, Day.addDays(7));
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(valueAndCost(s, item, account), reversed);
}

// Several credit notes of lines, one unit each, giving back all a sale took, and a write-down dated before the sale
// posted after them: together they take back the sale's whole part, rounded as they go. 2 @ 10,00 and 0,05 written
// down: the notes take back 0,03 and 0,02, 19,95 held and no cost of sales. 3 @ 10,00 and 0,10: 0,03, 0,04 and 0,03,
// 29,90 held. The write-down's storno brings 20,00 and 30,00 back. Posted after the write-down, the notes give back
// the goods at their share of what the sale took out: 9,98 and 9,97 (0,02 and 0,03 of the write-down); 9,97, 9,97
// and 9,96 (0,03, 0,03 and 0,04). Either way the storno leaves each unit at 10,00: one sold again costs 10,00. The
// first of 2 notes reversed after the write-down takes its goods out at 9,97: 9,98 held, 9,97 of cost; the storno
// then gives each its 0,02 and 0,03 back, 10,00 and 10,00.
void TestStockAfter::notesOfOneSale_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("notesFirst");
    QTest::addColumn<bool>("firstReversed"); // the first note's storno after the write-down
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("down");   // cents written down
    QTest::addColumn<QString>("held");  // stock value/cost of sales after the write-down, cents
    QTest::addColumn<QString>("undone"); // the same after its storno

    for (const char *method : {"average", "fifo"}) {
        for (const bool first : {true, false}) {
            const QString name = QString::fromLatin1(method) + (first ? QString() : QStringLiteral(", notes after"));
            QTest::newRow(qPrintable(name + QStringLiteral(": 2 notes, 0,05")))
                << QString::fromLatin1(method) << first << false << qint64(2) << qint64(5) << "1995/0" << "2000/0";
            QTest::newRow(qPrintable(name + QStringLiteral(": 3 notes, 0,10")))
                << QString::fromLatin1(method) << first << false << qint64(3) << qint64(10) << "2990/0" << "3000/0";
        }
        QTest::newRow(qPrintable(QString::fromLatin1(method) + QStringLiteral(": 2 notes, 0,05, the first reversed")))
            << QString::fromLatin1(method) << true << true << qint64(2) << qint64(5) << "998/997" << "1000/1000";
    }
}

void TestStockAfter::notesOfOneSale()
{
    QFETCH(QString, method);
    QFETCH(bool, notesFirst);
    QFETCH(bool, firstReversed);
    QFETCH(qint64, units);
    QFETCH(qint64, down);
    QFETCH(QString, held);
    QFETCH(QString, undone);
    Shop s(method);
    s.deliveries << s.purchase(s.a, units * 1'000'000, 10'000'000, Day.addDays(1));
    const OpResult sale = s.invoice(s.a, units * 1'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    qint64 firstNote = 0;
    const auto giveAll = [&] {
        for (qint64 i = 0; i < units; ++i) {
            const OpResult note = giveBack(s, sale.id, s.a, 1, Day.addDays(4));
            QVERIFY2(note.ok(), qPrintable(note.error));
            firstNote = firstNote > 0 ? firstNote : note.id;
        }
    };
    if (notesFirst)
        giveAll();
    const OpResult wrote = s.wh().writeDown(Day.addDays(2), s.a, Money{down}, QStringLiteral("609"), true);
    QVERIFY2(wrote.ok(), qPrintable(wrote.error));
    if (!notesFirst)
        giveAll();
    DocumentService documents(s.d(), User, PostingAccounts{});
    if (firstReversed)
        QVERIFY(documents.storno(firstNote, Day.addDays(5)).ok());
    QCOMPARE(valueAndCost(s, s.a, QStringLiteral("304")), held);
    const OpResult up = documents.storno(wrote.id, Day.addDays(6));
    QVERIFY2(up.ok(), qPrintable(up.error));
    QCOMPARE(valueAndCost(s, s.a, QStringLiteral("304")), undone);
    const qint64 cost = s.costOfSales();
    QVERIFY(s.invoice(s.a, 1'000'000, Day.addDays(7)).ok());
    QCOMPARE(s.costOfSales() - cost, qint64(1000));
}

// 3 @ 10,00 bought on the 11th and sold on the 13th, written down by 0,05 and again by 0,05, both dated the 12th and
// posted after the sale, then 2 credit notes of lines of 1 unit each: the sale takes out 29,90, the notes give back
// 9,97 (29,90 / 3) and 9,97 (19,93 / 2), 19,94 held and 9,96 of cost. Each note's goods lost 0,03 to the two. The
// first takes the note's share as if alone, the second the rest: of the first note 9,98 − 9,97 = 0,01 and
// 10,00 − 9,98 = 0,02; of the second, with 0,04 and 0,03 still on the sale, (19,93 + 0,04) / 2 = 9,985, so
// 9,99 − 9,97 = 0,02 and 10,00 − 9,99 = 0,01. The second's storno leaves 9,99 and 9,98 (19,97 held, 9,98 of cost, of
// which 0,02 of the first stays sold), the first's 9,98 and 9,99; both, in either order, 10,00 a unit: 20,00 and
// 10,00. One unit sold again then costs the first layer (first in, first out) or 19,97 / 2 = 9,985 (average).
// The first note posted between the write-downs comes back at 29,95 / 3 = 9,98, the second takes 0,05 / 3 = 0,02 of
// it (9,96) and 0,05 of the sale: the second note comes back at (29,90 − 9,96) / 2 = 9,97, 19,93 held and 9,97 of
// cost. The first write-down's share of the first note is 10,00 − 9,98 = 0,02, of the second (19,94 + 0,03) / 2 =
// 9,985, 9,99 − 9,97 = 0,02; the second's 0,02 and 10,00 − 9,99 = 0,01. The second's storno leaves 9,98 and 9,98
// (0,01 of the first stays sold), the first's 9,98 and 9,99 (0,02 of the second stays sold).
void TestStockAfter::twoWriteDownsOneSale_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("between");     // the first note posted between the write-downs
    QTest::addColumn<QString>("held");     // stock value/cost of sales before the stornos, cents
    QTest::addColumn<QString>("reversed"); // the write-downs reversed, in order
    QTest::addColumn<QString>("undone");   // stock value/cost of sales after their stornos, cents
    QTest::addColumn<qint64>("resold");    // the cost of one unit sold again

    for (const char *method : {"average", "fifo"}) {
        const QString name = QString::fromLatin1(method);
        const bool fifo = name == QStringLiteral("fifo");
        for (const bool between : {false, true}) {
            const QString row = name + (between ? QStringLiteral(", a note between") : QString());
            const QString held = between ? QStringLiteral("1993/997") : QStringLiteral("1994/996");
            QTest::newRow(qPrintable(row + QStringLiteral(": both, the second first")))
                << name << between << held << "2 1" << "2000/1000" << qint64(1000);
            QTest::newRow(qPrintable(row + QStringLiteral(": both, the first first")))
                << name << between << held << "1 2" << "2000/1000" << qint64(1000);
            QTest::newRow(qPrintable(row + QStringLiteral(": the second")))
                << name << between << held << "2" << (between ? "1996/999" : "1997/998")
                << qint64(between ? 998 : 999);
            QTest::newRow(qPrintable(row + QStringLiteral(": the first")))
                << name << between << held << "1" << "1997/998" << qint64(fifo ? 998 : 999);
        }
    }
}

void TestStockAfter::twoWriteDownsOneSale()
{
    QFETCH(QString, method);
    QFETCH(bool, between);
    QFETCH(QString, held);
    QFETCH(QString, reversed);
    QFETCH(QString, undone);
    QFETCH(qint64, resold);
    Shop s(method);
    s.deliveries << s.purchase(s.a, 3'000'000, 10'000'000, Day.addDays(1));
    const OpResult sale = s.invoice(s.a, 3'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    QList<qint64> downs;
    const auto down = [&] {
        const OpResult wrote = s.wh().writeDown(Day.addDays(2), s.a, Money{5}, QStringLiteral("609"), true);
        QVERIFY2(wrote.ok(), qPrintable(wrote.error));
        downs << wrote.id;
    };
    const auto note = [&] { QVERIFY(giveBack(s, sale.id, s.a, 1, Day.addDays(4)).ok()); };
    down();
    if (between)
        note();
    down();
    if (!between)
        note();
    note();
    QCOMPARE(downs.size(), 2);
    QCOMPARE(valueAndCost(s, s.a, QStringLiteral("304")), held);
    DocumentService documents(s.d(), User, PostingAccounts{});
    for (const QString &which : reversed.split(QLatin1Char(' '))) {
        const OpResult up = documents.storno(downs[which.toInt() - 1], Day.addDays(6));
        QVERIFY2(up.ok(), qPrintable(up.error));
    }
    QCOMPARE(valueAndCost(s, s.a, QStringLiteral("304")), undone);
    const qint64 cost = s.costOfSales();
    QVERIFY(s.invoice(s.a, 1'000'000, Day.addDays(7)).ok());
    QCOMPARE(s.costOfSales() - cost, resold);
}

// Lot L of 10 @ 10,00 taken in on the 11th, written down by 30,00 dated the 12th, the 10 sold on the 13th at 70,00, 4
// given back to L on the 14th at 7,00: 28,00 held, a cost of sales of 42,00; the write-down's storno makes them 40,00
// and 60,00. With lot M of 5 @ 20,00 taken in on the 15th, the sale of 2 on the 16th takes them from L, the earlier:
// 14,00 + 100,00 held and 56,00; the storno gives the 2 left in L 6,00 (120,00 and 80,00). The note's storno on the
// 17th takes the 4 out of L at 28,00: nothing held and 70,00, then 100,00.
void TestStockAfter::lotReturn_data()
{
    QTest::addColumn<bool>("noteFirst");
    QTest::addColumn<bool>("other");      // lot M taken in and sold from
    QTest::addColumn<QString>("written"); // stock value/cost of sales after the write-down, cents
    QTest::addColumn<QString>("reverseNote"); // the same after the note's storno; empty: the note stands
    QTest::addColumn<QString>("undone");  // the same after the write-down's storno

    QTest::newRow("written down, then given back") << false << false << "2800/4200" << "" << "4000/6000";
    QTest::newRow("given back, then written down") << true << false << "2800/4200" << "" << "4000/6000";
    QTest::newRow("written down, given back, sold again") << false << true << "11400/5600" << "" << "12000/8000";
    QTest::newRow("given back, sold again, written down") << true << true << "11400/5600" << "" << "12000/8000";
    QTest::newRow("written down, given back, the note reversed") << false << false << "2800/4200" << "0/7000"
                                                                 << "0/10000";
    QTest::newRow("given back, written down, the note reversed") << true << false << "2800/4200" << "0/7000"
                                                                 << "0/10000";
}

void TestStockAfter::lotReturn()
{
    QFETCH(bool, noteFirst);
    QFETCH(bool, other);
    QFETCH(QString, written);
    QFETCH(QString, reverseNote);
    QFETCH(QString, undone);
    Shop s(QStringLiteral("average"), false);
    const qint64 wine = s.goods(QStringLiteral("Вино"), QStringLiteral("specific"), QStringLiteral("lot"));
    const auto lot = [&](const QString &no, int day, qint64 units, qint64 cents) {
        const OpResult in = s.wh().takeIn(StockReceipt{Day.addDays(day), wine, units * 1000, cents, 1, no, {},
                                                       QStringLiteral("703"), {}, QStringLiteral("surplus")});
        QVERIFY2(in.ok(), qPrintable(in.error));
    };
    lot(QStringLiteral("L"), 1, 10, 10'000);
    const OpResult sale = s.invoice(wine, 10'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    qint64 noteId = 0;
    const auto note = [&] {
        const OpResult back = giveBack(s, sale.id, wine, 4, Day.addDays(4));
        QVERIFY2(back.ok(), qPrintable(back.error));
        noteId = back.id;
        if (!other)
            return;
        lot(QStringLiteral("M"), 5, 5, 10'000);
        const OpResult again = s.invoice(wine, 2'000'000, Day.addDays(6));
        QVERIFY2(again.ok(), qPrintable(again.error));
    };
    if (noteFirst)
        note();
    const OpResult down = s.wh().writeDown(Day.addDays(2), wine, Money{3000}, QStringLiteral("609"), true);
    QVERIFY2(down.ok(), qPrintable(down.error));
    if (!noteFirst)
        note();
    QCOMPARE(valueAndCost(s, wine, QStringLiteral("304")), written);
    DocumentService documents(s.d(), User, PostingAccounts{});
    if (!reverseNote.isEmpty()) {
        const OpResult back = documents.storno(noteId, Day.addDays(7));
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(valueAndCost(s, wine, QStringLiteral("304")), reverseNote);
    }
    const OpResult up = documents.storno(down.id, Day.addDays(8));
    QVERIFY2(up.ok(), qPrintable(up.error));
    QCOMPARE(valueAndCost(s, wine, QStringLiteral("304")), undone);
}

// 10 bought and 2 sold on the 11th, a count on the 13th finding 6 (a shortage of 2) or 10 (a surplus of 2) of the 8
// in the books at the end of that day, then a move entered. Dated on the 13th or before, it changes that book
// quantity while the shortage booked stays 2: after a sale of 3 the books held 5 against 6 counted (a surplus of 1
// due), after a purchase of 5 they held 13 (a shortage of 7 due). It is refused and changes nothing, whatever the
// move; dated after the count, or with the count reversed, it is posted. The count's own storno on its day is not
// refused.
void TestStockAfter::movedBeforeCount_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("day");
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<QString>("refusal"); // empty: the move is posted

    const auto refused = [](const char *what, int units, int day, const char *found = "липсата") {
        const QString operation = QString::fromUtf8(what);
        return QStringLiteral("%1 на %2 бр „A“ към %3.03.2025 променя книжната наличност, с която е сравнено "
                              "преброеното при инвентаризацията към 13.03.2025 (СР 1): %4 вече не отговаря на "
                              "преброеното. Датирайте %5 след 13.03.2025 или сторнирайте първо СР 1 и въведете "
                              "преброеното отново.")
            .arg(operation, QString::number(units), QString::number(10 + day), QString::fromUtf8(found),
                 operation.toLower());
    };
    QTest::newRow("a sale before a shortage") << "sale" << 2 << qint64(6) << refused("Продажбата", 3, 2);
    QTest::newRow("a sale before a surplus") << "sale" << 2 << qint64(10) << refused("Продажбата", 3, 2, "излишъкът");
    QTest::newRow("a sale on the count's day") << "sale" << 3 << qint64(6) << refused("Продажбата", 3, 3);
    QTest::newRow("a sale after the count") << "sale" << 4 << qint64(6) << QString();
    QTest::newRow("a sale before a reversed count") << "sale after storno" << 2 << qint64(6) << QString();
    QTest::newRow("a purchase before the count") << "purchase" << 2 << qint64(6) << refused("Покупката", 5, 2);
    QTest::newRow("a purchase after the count") << "purchase" << 4 << qint64(6) << QString();
    QTest::newRow("goods given back before the count") << "return" << 2 << qint64(6) << refused("Връщането", 1, 2);
    QTest::newRow("goods given back after the count") << "return" << 4 << qint64(6) << QString();
    QTest::newRow("the sale reversed on the count's day") << "storno" << 3 << qint64(6) << refused("Сторното", 2, 3);
    QTest::newRow("the sale reversed after the count") << "storno" << 4 << qint64(6) << QString();
    QTest::newRow("the sale credited wholly on the count's day")
        << "credit note" << 3 << qint64(6) << refused("Кредитното известие", 2, 3);
    QTest::newRow("a surplus keyed by hand before the count")
        << "surplus" << 2 << qint64(6) << refused("Приемането на излишък", 1, 2);
    QTest::newRow("a transfer before the count") << "transfer" << 2 << qint64(6) << refused("Преместването", 1, 2);
    QTest::newRow("a transfer after the count") << "transfer" << 4 << qint64(6) << QString();
    QTest::newRow("scrapped on the count's day") << "scrap" << 3 << qint64(6) << refused("Бракуването", 1, 3);
    QTest::newRow("issued to production on the count's day")
        << "production" << 3 << qint64(6) << refused("Изписването", 1, 3);
    QTest::newRow("issued to production after the count") << "production" << 4 << qint64(6) << QString();
    QTest::newRow("counted again on its day") << "count" << 3 << qint64(6) << refused("Инвентаризацията", 1, 3);
    QTest::newRow("the count reversed on its day") << "count storno" << 3 << qint64(6) << QString();
    // A shortage of 2 keyed by hand on the 13th tells what is missing, not what was counted.
    QTest::newRow("a sale before a shortage keyed by hand") << "sale" << 2 << qint64(0) << QString();
}

void TestStockAfter::movedBeforeCount()
{
    QFETCH(QString, move);
    QFETCH(int, day);
    QFETCH(qint64, counted);
    QFETCH(QString, refusal);
    Shop s(QStringLiteral("average"));
    DocumentService documents(s.d(), User, PostingAccounts{});
    const OpResult shop = s.wh().saveWarehouse(Warehouse{0, QStringLiteral("МГ"), QStringLiteral("Магазин"), 0, true});
    QVERIFY2(shop.ok(), qPrintable(shop.error));
    const qint64 order = s.open(s.recipe(s.p, 1000, {{s.a, 1000, 0}}), 1000);
    s.deliveries << s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    const OpResult sold = s.invoice(s.a, 2'000'000, Day.addDays(1));
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    const QString expense = QStringLiteral("609");
    const OpResult count =
        counted > 0 ? s.wh().count(Day.addDays(3), s.a, 1, 0, counted * 1000, expense, QStringLiteral("702"))
                    : s.wh().issue(StockIssue{Day.addDays(3), s.a, 2000, 1, 0, expense, {}, QStringLiteral("shortage")});
    QVERIFY2(count.ok(), qPrintable(count.error));
    if (move == QLatin1String("sale after storno"))
        QVERIFY(documents.storno(count.id, Day.addDays(4)).ok());
    const QString before = snapshot(s.d());
    const QDate date = Day.addDays(day);
    OpResult r;
    if (move.startsWith(QLatin1String("sale"))) {
        r = s.invoice(s.a, 3'000'000, date);
    } else if (move == QLatin1String("purchase")) {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФП");
        in.number = QStringLiteral("Д-2");
        in.date = date;
        in.partnerId = s.client;
        DocLine line;
        line.itemId = s.a;
        line.quantity = Decimal{5'000'000};
        line.price = Decimal{10'000'000};
        in.lines = {line};
        r = documents.save(in, true);
    } else if (move == QLatin1String("return")) {
        r = giveBack(s, sold.id, s.a, 1, date);
    } else if (move == QLatin1String("storno")) {
        r = documents.storno(sold.id, date);
    } else if (move == QLatin1String("credit note")) {
        r = documents.creditNote(sold.id, date, QStringLiteral("отказ"));
    } else if (move == QLatin1String("surplus")) {
        r = s.wh().takeIn(StockReceipt{date, s.a, 1000, 1000, 1, {}, {}, QStringLiteral("702"), {}, stockmove::Surplus});
    } else if (move == QLatin1String("transfer")) {
        r = s.wh().transfer(date, s.a, 1000, 1, shop.id, 0, {});
    } else if (move == QLatin1String("scrap")) {
        r = s.wh().issue(StockIssue{date, s.a, 1000, 1, 0, QStringLiteral("609"), {}, QStringLiteral("scrap")});
    } else if (move == QLatin1String("production")) {
        r = s.prod().issueMaterials(order, date, {{s.a, 1000}});
    } else if (move == QLatin1String("count")) {
        r = s.wh().count(date, s.a, 1, 0, (counted - 1) * 1000, QStringLiteral("609"), QStringLiteral("702"));
    } else if (move == QLatin1String("count storno")) {
        r = documents.storno(count.id, date);
    }
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(s.d()), before);
}

// Goods by lot: 5 of П1 and 5 of П2 received on the 11th, П1 counted on the 13th finding 4. The count weighed П1
// alone: П2 counted on the same day (3, a shortage of 2) is posted, a transfer of 1 of П1 dated that day is refused.
// Every lot counted on the 13th finding 8 weighed both: its shortage of 2, taken from one lot, is due 3 after a
// transfer of 1 of either lot dated the 12th.
void TestStockAfter::lotCount_data()
{
    QTest::addColumn<QString>("counted"); // the lot counted, empty: every lot
    QTest::addColumn<QString>("moved");   // the lot moved, or counted when the same as the lot counted first is not
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("refusal"); // empty: posted

    const auto refused = [](int day) {
        return QStringLiteral("Преместването на 1 бр „L“ към %1.03.2025 променя книжната наличност, с която е "
                              "сравнено преброеното при инвентаризацията към 13.03.2025 (СР 1): липсата вече не "
                              "отговаря на преброеното. Датирайте преместването след 13.03.2025 или сторнирайте първо "
                              "СР 1 и въведете преброеното отново.")
            .arg(10 + day);
    };
    QTest::newRow("the other lot counted that day") << "П1" << "П2" << 3 << QString();
    QTest::newRow("the lot counted moved that day") << "П1" << "П1" << 3 << refused(3);
    QTest::newRow("every lot counted, П1 moved before") << "" << "П1" << 2 << refused(2);
    QTest::newRow("every lot counted, П2 moved before") << "" << "П2" << 2 << refused(2);
}

void TestStockAfter::lotCount()
{
    QFETCH(QString, counted);
    QFETCH(QString, moved);
    QFETCH(int, day);
    QFETCH(QString, refusal);
    Shop s(QStringLiteral("average"));
    const qint64 item = s.goods(QStringLiteral("L"), QStringLiteral("average"), QStringLiteral("lot"));
    const OpResult shop = s.wh().saveWarehouse(Warehouse{0, QStringLiteral("МГ"), QStringLiteral("Магазин"), 0, true});
    QVERIFY2(shop.ok(), qPrintable(shop.error));
    const qint64 bought = s.purchase(item, 10'000'000, 10'000'000, Day.addDays(1));
    QMap<QString, qint64> lots;
    for (const QString &no : {QStringLiteral("П1"), QStringLiteral("П2")}) {
        const OpResult in = s.wh().receive(bought, item, 5000, Money{5000}, 1, no, {});
        QVERIFY2(in.ok(), qPrintable(in.error));
        lots[no] = s.count(QStringLiteral("SELECT id FROM stock_lots WHERE lot_no = ?"), {no});
    }
    const QString expense = QStringLiteral("609");
    const OpResult first = s.wh().count(Day.addDays(3), item, 1, lots.value(counted), counted.isEmpty() ? 8000 : 4000,
                                        expense, expense);
    QVERIFY2(first.ok(), qPrintable(first.error));
    const QString before = snapshot(s.d());
    const OpResult r = !counted.isEmpty() && moved != counted
                           ? s.wh().count(Day.addDays(day), item, 1, lots[moved], 3000, expense, expense)
                           : s.wh().transfer(Day.addDays(day), item, 1000, 1, shop.id, lots[moved], {});
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(s.d()), before);
}

// Lot П1 of 10 @ 5,00 (and lot П2 of 5 @ 6,00, expiring later) taken in on the 11th; the 10 of П1 (and 2 of П2)
// sold on ФА 1 on the 13th; a credit note of lines gives back 2 on the 14th; a sale of 2 on the 15th. The 2 go back
// to the lot the sale took them from, the last taken first, at the value they left with, and the next sale takes
// them. One lot: back to П1 at 10,00, then sold. Two lots, the sale of 12 taking П1 10 and П2 2: by lot 50,00 +
// 12,00, 304 18,00, the 2 back to П2 at 12,00 (30,00), then sold at 6,00 (18,00); by the average 80,00 × 12 / 15 =
// 64,00 shared 53,33 and 10,67, 304 16,00, back 26,67, sold 2 / 5 of it, 10,67 (16,00); first in, first out 62,00
// shared 51,67 and 10,33, 304 18,00, back 28,33, sold at the older 6,00 (16,33).
void TestStockAfter::lotGivenBack_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("second");     // lot П2 taken in and 2 of it sold with П1
    QTest::addColumn<QString>("back");    // "П1/П2" quantities and 304 after the note
    QTest::addColumn<QString>("resold");  // the same after the sale of 2
    const char *twoLots[][3] = {{"specific", "0/5 3000", "0/3 1800"},
                                {"average", "0/5 2667", "0/3 1600"},
                                {"fifo", "0/5 2833", "0/3 1633"}};
    for (const auto &[method, back, resold] : twoLots) {
        const QString m = QString::fromLatin1(method);
        QTest::newRow(qPrintable(m + QStringLiteral(": one lot"))) << m << false << "2/0 1000" << "0/0 0";
        QTest::newRow(qPrintable(m + QStringLiteral(": two lots"))) << m << true << back << resold;
    }
}

void TestStockAfter::lotGivenBack()
{
    QFETCH(QString, method);
    QFETCH(bool, second);
    QFETCH(QString, back);
    QFETCH(QString, resold);
    Shop s(method, false);
    const qint64 wine = s.goods(QStringLiteral("Вино"), method, QStringLiteral("lot"));
    const auto lot = [&](const QString &no, qint64 units, qint64 cents, const QDate &expiry) {
        const OpResult in = s.wh().takeIn(StockReceipt{Day.addDays(1), wine, units * 1000, cents, 1, no, expiry,
                                                       QStringLiteral("703"), {}, QStringLiteral("surplus")});
        QVERIFY2(in.ok(), qPrintable(in.error));
    };
    lot(QStringLiteral("П1"), 10, 5'000, QDate(2026, 1, 31));
    if (second)
        lot(QStringLiteral("П2"), 5, 3'000, QDate(2026, 6, 30));
    const OpResult sale = s.invoice(wine, second ? 12'000'000 : 10'000'000, Day.addDays(3));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    const auto held = [&] {
        QStringList lots;
        for (const char *no : {"П1", "П2"}) {
            const qint64 id = s.d()
                                  .scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM stock_lots WHERE item_id = ? "
                                                         "AND lot_no = ?), 0)"),
                                          {wine, QString::fromUtf8(no)})
                                  .toLongLong();
            lots << (id == 0 ? QStringLiteral("0") : StockService::formatQty(s.service().onHand(wine, Far, 0, id)));
        }
        [&] { QCOMPARE(s.stockSide(QStringLiteral("304"), Far), s.ledger(QStringLiteral("304"), Far)); }();
        return QStringLiteral("%1 %2").arg(lots.join(QLatin1Char('/'))).arg(s.ledger(QStringLiteral("304"), Far));
    };
    const OpResult note = giveBack(s, sale.id, wine, 2, Day.addDays(4));
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(held(), back);
    const OpResult again = s.invoice(wine, 2'000'000, Day.addDays(5));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(held(), resold);
}

QTEST_GUILESS_MAIN(TestStockAfter)
#include "tst_stockafter.moc"
