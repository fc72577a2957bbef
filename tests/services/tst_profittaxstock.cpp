// The profit tax over the write-downs of stock: the expense added back in its year, taken off in the year the goods
// it lowered leave, and brought again by the goods given back.

#include "shopfixture.h"

#include "services/profittax.h"

using namespace tuvel;
using namespace tuvel::test::shop;

class TestProfitTaxStock : public QObject {
    Q_OBJECT

private slots:
    void writeDownOfStock_data();
    void writeDownOfStock();
    void keyedByHand_data();
    void keyedByHand();
    void goneWithoutDocument_data();
    void goneWithoutDocument();
    void notesAfterWriteDown_data();
    void notesAfterWriteDown();
    void stornoAfterYear_data();
    void stornoAfterYear();
};

namespace {

// The net of the stock rows the profit tax derives for the year, cents.
qint64 stockNet(Shop &s, int year)
{
    qint64 net = 0;
    for (const TaxAdjustment &a : ProfitTaxService{s.d(), User}.compute(year).adjustments) {
        if (a.automatic && a.source == TaxSource::Stock)
            net += a.increase ? a.amount.cents : -a.amount.cents;
    }
    return net;
}

} // namespace

// 10 × 20,00 bought on 10.06.2026, other revenue of 1 000,00 on 01.07.2026 and a write-down of 30,00 on 31.12.2026
// (17,00 a unit): the result 970,00, the tax result 1 000,00. The goods sold at 25,00 on 15.01.2027.
// Sold all: 250,00 − 170,00 = 80,00 in the books, 250,00 − 200,00 = 50,00 for tax. Sold 4: 100,00 − 68,00 and
// 100,00 − 80,00. 4 given back on 20.01.2027: 150,00 − 102,00 and 150,00 − 120,00; on 10.01.2028: 2028 shows
// −100,00 + 68,00 and −100,00 + 80,00. The note of 20.01.2027 reversed on 10.01.2028: 2028 shows 100,00 − 68,00 and
// 100,00 − 80,00, 2027 as before. The sale reversed on 10.01.2028: −250,00 + 170,00 and −250,00 + 200,00.
// The write-down reversed on 10.01.2027, before the sale: 30,00 + 250,00 − 200,00 and 50,00; after it on
// 20.01.2027: 250,00 − 200,00 + 30,00 and 50,00; on 10.01.2028: 2028 takes 30,00 back from 609 and gives 30,00 to
// the cost of sales, 0 either way. Written down after the sale of 4 was posted, back-dated to 31.12.2026: the sale's
// part of 12,00 comes off its cost, 100,00 − 68,00 and 100,00 − 80,00.
void TestProfitTaxStock::writeDownOfStock_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("account"); // of the item: goods 304, products 303
    QTest::addColumn<qint64>("sold");
    QTest::addColumn<QDate>("givenBack"); // of 4 by a credit note of lines; invalid: none
    QTest::addColumn<QDate>("noteReversed");
    QTest::addColumn<QDate>("saleReversed");
    QTest::addColumn<QDate>("writeDownReversed");
    QTest::addColumn<bool>("saleFirst"); // the sale posted before the write-down
    QTest::addColumn<QString>("years");  // 2026, 2027, 2028: the rows' net and the tax result, cents

    const QDate none;
    const QDate jan10(2027, 1, 10);
    const QDate jan20(2027, 1, 20);
    const QDate later(2028, 1, 10);
    for (const char *method : {"average", "fifo"}) {
        const auto row = [&](const char *name, const char *account = "304") {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(method), QLatin1String(name))))
                     << QString::fromLatin1(method) << QString::fromLatin1(account));
        };
        *row("sold next year") << qint64(10) << none << none << none << none << false << "3000 100000|-3000 5000|0 0";
        *row("products sold next year", "303") << qint64(10) << none << none << none << none << false
                                              << "3000 100000|-3000 5000|0 0";
        *row("4 sold") << qint64(4) << none << none << none << none << false << "3000 100000|-1200 2000|0 0";
        *row("4 given back the same year") << qint64(10) << jan20 << none << none << none << false
                                           << "3000 100000|-1800 3000|0 0";
        *row("4 given back the year after") << qint64(10) << later << none << none << none << false
                                            << "3000 100000|-3000 5000|1200 -2000";
        *row("4 given back, the note reversed the year after") << qint64(10) << jan20 << later << none << none
                                                               << false << "3000 100000|-1800 3000|-1200 2000";
        *row("the sale reversed the year after") << qint64(10) << none << none << later << none << false
                                                 << "3000 100000|-3000 5000|3000 -5000";
        *row("the write-down reversed before the sale") << qint64(10) << none << none << none << jan10 << false
                                                        << "3000 100000|-3000 5000|0 0";
        *row("the write-down reversed after the sale") << qint64(10) << none << none << none << jan20 << false
                                                       << "3000 100000|-3000 5000|0 0";
        *row("the write-down reversed the year after") << qint64(10) << none << none << none << later << false
                                                       << "3000 100000|-3000 5000|0 0";
        *row("written down back-dated after the sale") << qint64(4) << none << none << none << none << true
                                                       << "3000 100000|-1200 2000|0 0";
    }
}

void TestProfitTaxStock::writeDownOfStock()
{
    QFETCH(QString, method);
    QFETCH(QString, account);
    QFETCH(qint64, sold);
    QFETCH(QDate, givenBack);
    QFETCH(QDate, noteReversed);
    QFETCH(QDate, saleReversed);
    QFETCH(QDate, writeDownReversed);
    QFETCH(bool, saleFirst);
    Shop s(method);
    const qint64 item = account == QLatin1String("303") ? s.p : s.a;
    DocumentService documents(s.d(), User, PostingAccounts{});
    const auto check = [](const OpResult &r) { QVERIFY2(r.ok(), qPrintable(r.error)); };
    s.purchase(item, 10'000'000, 20'000'000, QDate(2026, 6, 10));
    DocumentInput revenue;
    revenue.typeCode = QStringLiteral("МО");
    revenue.date = QDate(2026, 7, 1);
    revenue.partnerLabel = QStringLiteral("Вътрешен документ");
    EntryLine line;
    line.debit = QStringLiteral("411");
    line.credit = QStringLiteral("703");
    line.amount = Money{100000};
    line.note = QStringLiteral("приход");
    check(documents.saveLines(revenue, {line}, true));

    DocLine goods;
    goods.itemId = item;
    goods.quantity = Decimal{sold * 1'000'000};
    goods.price = Decimal{25'000'000};
    DocumentInput invoice;
    invoice.typeCode = QStringLiteral("ФА");
    invoice.date = QDate(2027, 1, 15);
    invoice.partnerId = s.client;
    invoice.lines = {goods};
    const auto sell = [&] {
        const OpResult r = documents.save(invoice, true);
        check(r);
        return r.id;
    };
    qint64 sale = saleFirst ? sell() : 0;
    const OpResult down = s.wh().writeDown(QDate(2026, 12, 31), item, Money{3000}, QStringLiteral("609"), true);
    check(down);
    if (writeDownReversed == QDate(2027, 1, 10))
        check(documents.storno(down.id, writeDownReversed));
    if (!saleFirst)
        sale = sell();
    if (givenBack.isValid()) {
        goods.quantity = Decimal{4'000'000};
        const OpResult note = documents.creditNoteLines(sale, givenBack, {goods}, QStringLiteral("върната стока"));
        check(note);
        if (noteReversed.isValid())
            check(documents.storno(note.id, noteReversed));
    }
    if (saleReversed.isValid())
        check(documents.storno(sale, saleReversed));
    if (writeDownReversed.isValid() && writeDownReversed != QDate(2027, 1, 10))
        check(documents.storno(down.id, writeDownReversed));

    QStringList years;
    for (int year = 2026; year <= 2028; ++year) {
        const ProfitTaxComputation c = ProfitTaxService{s.d(), User}.compute(year);
        qint64 net = 0;
        for (const TaxAdjustment &a : c.adjustments) {
            if (a.automatic && a.source == TaxSource::Stock)
                net += a.increase ? a.amount.cents : -a.amount.cents;
        }
        years << QStringLiteral("%1 %2").arg(net).arg(c.taxResult.cents);
        if (year == 2026)
            QCOMPARE(c.deferredTax, Money{300}); // 10 % of the 30,00 the tax book holds above the books
    }
    QTEST(years.join(QLatin1Char('|')), "years");
}

void TestProfitTaxStock::keyedByHand_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("told");
    QTest::newRow("the stock's write-down") << "Обезценка на стоки" << true;
    QTest::newRow("an asset's impairment") << "Обезценка на машина" << false;
}

// The write-down of 30,00 keyed again by hand counts twice, 970,00 + 30,00 + 30,00; one naming the stock is told.
void TestProfitTaxStock::keyedByHand()
{
    QFETCH(QString, title);
    QFETCH(bool, told);
    Shop s(QStringLiteral("average"));
    s.purchase(s.a, 10'000'000, 20'000'000, QDate(2026, 6, 10));
    QVERIFY(s.wh().writeDown(QDate(2026, 12, 31), s.a, Money{3000}, QStringLiteral("609"), true).ok());
    const ProfitTaxService tax{s.d(), User};
    TaxAdjustment keyed;
    keyed.year = 2026;
    keyed.increase = true;
    keyed.kind = QStringLiteral("permanent");
    keyed.title = title;
    keyed.amount = Money{3000};
    QVERIFY(tax.saveAdjustment(keyed).ok());

    const ProfitTaxComputation c = tax.compute(2026);
    QCOMPARE(c.taxResult, Money{-3000 + 3000 + 3000});
    QCOMPARE(c.repeated,
             told ? QStringList{QStringLiteral("„%1“ (увеличение 30,00, въведено ръчно) може да повтаря „Разходи от "
                                               "обезценка на материални запаси“ (30,00), което програмата изчислява "
                                               "сама от обезценките на запасите (ЗКПО, чл. 34): резултатът брои и "
                                               "двете. Ако е същото преобразуване, изтрийте ръчното.")
                                    .arg(title)}
                  : QStringList());
}

void TestProfitTaxStock::goneWithoutDocument_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("average") << "average";
    QTest::newRow("fifo") << "fifo";
}

// 10 × 20,00 written down 30,00 on 31.12.2026, 4 sold on 15.01.2027 (12,00 taken off), the sale reversed and all 10
// taken out without a document on 10.01.2028, as an older file may hold: no document tells where their part went.
// 2028 takes nothing off and nothing back, and says so, rather than add back the 12,00 of 2027. Numbers padded to 10
// digits: the write-down is named as every document is, without the zeros.
void TestProfitTaxStock::goneWithoutDocument()
{
    QFETCH(QString, method);
    Shop s(method);
    s.db->exec(QStringLiteral("UPDATE doc_types SET pad_width = 10"));
    s.purchase(s.a, 10'000'000, 20'000'000, QDate(2026, 6, 10));
    QVERIFY(s.wh().writeDown(QDate(2026, 12, 31), s.a, Money{3000}, QStringLiteral("609"), true).ok());
    const OpResult sale = s.invoice(s.a, 4'000'000, QDate(2027, 1, 15));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    QVERIFY(DocumentService(s.d(), User, PostingAccounts{}).storno(sale.id, QDate(2028, 1, 10)).ok());
    s.db->exec(QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents) VALUES (?, "
                              "'2028-01-10', -10000, -17000)"),
               {s.a});
    const ProfitTaxService tax{s.d(), User};
    const auto net = [&](const ProfitTaxComputation &c) {
        qint64 cents = 0;
        for (const TaxAdjustment &a : c.adjustments) {
            if (a.automatic && a.source == TaxSource::Stock)
                cents += a.increase ? a.amount.cents : -a.amount.cents;
        }
        return cents;
    };
    QCOMPARE(net(tax.compute(2027)), qint64(-1200));
    const ProfitTaxComputation c = tax.compute(2028);
    QCOMPARE(net(c), qint64(0));
    QCOMPARE(c.unsettledStock,
             QStringList{QStringLiteral("Обезценката на „A“ (%1) не е намалена с частта на изписаните през 2028 г. "
                                        "стоки: Част от стоката „A“ от доставката вече е изписана, но без документ, "
                                        "който да покаже сметката ѝ: стойността за изписаното няма къде да отиде.")
                             .arg(s.d().scalar(QStringLiteral("SELECT type_code || ' ' || CAST(number AS INTEGER) "
                                                              "FROM documents WHERE storno_of IS NULL AND id IN "
                                                              "(SELECT document_id FROM stock_adjustments WHERE kind "
                                                              "= 'impairment')"))
                                      .toString()
                                  + QStringLiteral(" от 31.12.2026"))});
}

void TestProfitTaxStock::notesAfterWriteDown_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("downs");     // write-downs of 0,05 each
    QTest::addColumn<QString>("notes"); // the notes' values, cents
    QTest::addColumn<QString>("years"); // the stock rows of 2026, 2027 and 2028, cents
    for (const char *method : {"average", "fifo"}) {
        const QString name = QString::fromLatin1(method);
        QTest::newRow(qPrintable(name + QStringLiteral(": one write-down")))
            << name << qint64(2) << 1 << "998 997" << "5|-3|3";
        QTest::newRow(qPrintable(name + QStringLiteral(": two write-downs")))
            << name << qint64(3) << 2 << "997 997" << "10|-7|3";
    }
}

// 2 × 10,00 bought on 10.06.2026, both sold on 15.01.2027, written down 0,05 on 31.12.2026 after the sale was posted:
// the sale takes out 19,95. A credit note of 1 on 20.01.2027 gives it back at 9,98 (0,02 of the write-down), one of
// the other on 10.01.2028 at 9,97 (0,03). 2026 adds back 0,05, 2027 takes off 0,03 (gone for good with the sale),
// 2028 adds back those 0,03 with the second unit.
// 3 × 10,00 sold and written down twice by 0,05: the sale takes out 29,90, the notes of 1 give back 9,97 (29,90 / 3)
// and 9,97 (19,93 / 2, 9,965), each 0,03 short of 10,00. 2026 adds back 0,10; by the end of 2027 the 2 units gone
// lost 20,00 − 19,93 = 0,07, taken off; by the end of 2028 the unit gone lost 10,00 − 9,96 = 0,04: 0,03 added back.
void TestProfitTaxStock::notesAfterWriteDown()
{
    QFETCH(QString, method);
    QFETCH(qint64, units);
    QFETCH(int, downs);
    QFETCH(QString, notes);
    QFETCH(QString, years);
    Shop s(method);
    DocumentService documents(s.d(), User, PostingAccounts{});
    s.purchase(s.a, units * 1'000'000, 10'000'000, QDate(2026, 6, 10));
    const OpResult sale = s.invoice(s.a, units * 1'000'000, QDate(2027, 1, 15));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    for (int i = 0; i < downs; ++i)
        QVERIFY(s.wh().writeDown(QDate(2026, 12, 31), s.a, Money{5}, QStringLiteral("609"), true).ok());
    DocLine goods;
    goods.itemId = s.a;
    goods.quantity = Decimal{1'000'000};
    goods.price = Decimal{10'000'000};
    for (const QDate &day : {QDate(2027, 1, 20), QDate(2028, 1, 10)}) {
        const OpResult note = documents.creditNoteLines(sale.id, day, {goods}, QStringLiteral("върната стока"));
        QVERIFY2(note.ok(), qPrintable(note.error));
    }
    QCOMPARE(s.d().scalar(QStringLiteral("SELECT group_concat(value_cents, ' ') FROM (SELECT value_cents FROM "
                                         "stock_moves WHERE qty_milli > 0 AND document_id IN (SELECT id FROM documents "
                                         "WHERE related_doc_id = ?) ORDER BY id)"),
                          {sale.id})
                 .toString(),
             notes);
    QStringList rows;
    for (int year = 2026; year <= 2028; ++year) {
        qint64 net = 0;
        for (const TaxAdjustment &a : ProfitTaxService{s.d(), User}.compute(year).adjustments) {
            if (a.automatic && a.source == TaxSource::Stock)
                net += a.increase ? a.amount.cents : -a.amount.cents;
        }
        rows << QString::number(net);
    }
    QCOMPARE(rows.join(QLatin1Char('|')), years);
}

void TestProfitTaxStock::stornoAfterYear_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("saleFirst");   // the write-downs posted after the sale, back-dated
    QTest::addColumn<int>("downs");        // write-downs of 0,05 each
    QTest::addColumn<QString>("reversed"); // on 10.01.2027, in order: the note (n), the write-downs (1, 2)
    QTest::addColumn<qint64>("held");      // the 2026 rows, before the stornos and after
    QTest::addColumn<qint64>("next");      // the 2027 rows
    for (const char *method : {"average", "fifo"}) {
        for (const bool saleFirst : {false, true}) {
            const QString name = QString::fromLatin1(method) + (saleFirst ? QStringLiteral(", sale first") : QString());
            const auto row = [&](const char *what, int downs, const char *reversed, qint64 held, qint64 next) {
                QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(what)))
                    << QString::fromLatin1(method) << saleFirst << downs << QString::fromLatin1(reversed) << held
                    << next;
            };
            row("none", 1, "", 2, 0);
            row("the write-down", 1, "1", 2, -2);
            row("the note", 1, "n", 2, -2);
            row("the note, then the write-down", 1, "n 1", 2, -2);
            row("the write-down, then the note", 1, "1 n", 2, -2);
            // Written down after the sale was posted, one write-down is enough: several share the note alike.
            if (saleFirst)
                continue;
            row("two, the first", 2, "1", 3, -1);
            row("two, the second", 2, "2", 3, -2);
            row("two, the note", 2, "n", 3, -3);
            row("two, the note, then the second", 2, "n 2", 3, -3);
            row("two, the note, then the first", 2, "n 1", 3, -3);
            row("two, both", 2, "2 1", 3, -3);
        }
    }
}

// 3 × 10,00 bought on 10.06.2026, written down by 0,05 on 30.06.2026, all sold on 15.07.2026 and 1 given back by a
// credit note of lines on 20.10.2026: 29,95 taken out, 9,98 back (0,02 of the write-down), 2026 adds back 0,05 and
// takes off 0,03. Written down twice: 29,90 out, 9,97 back (0,01 of the first, 0,02 of the second), 0,10 − 0,07.
// A storno dated 10.01.2027 leaves 2026 as it stood and takes off in 2027 what the unit held and no longer holds:
// all of it (0,02; 0,03) when the note or every write-down is reversed, the part of the one reversed (0,01 of the
// first, 0,02 of the second) when one of two is.
void TestProfitTaxStock::stornoAfterYear()
{
    QFETCH(QString, method);
    QFETCH(bool, saleFirst);
    QFETCH(int, downs);
    QFETCH(QString, reversed);
    QFETCH(qint64, held);
    QFETCH(qint64, next);
    Shop s(method);
    DocumentService documents(s.d(), User, PostingAccounts{});
    s.purchase(s.a, 3'000'000, 10'000'000, QDate(2026, 6, 10));
    OpResult sale;
    const auto sell = [&] {
        sale = s.invoice(s.a, 3'000'000, QDate(2026, 7, 15));
        QVERIFY2(sale.ok(), qPrintable(sale.error));
    };
    if (saleFirst)
        sell();
    QList<qint64> made;
    for (int i = 0; i < downs; ++i) {
        const OpResult down = s.wh().writeDown(QDate(2026, 6, 30), s.a, Money{5}, QStringLiteral("609"), true);
        QVERIFY2(down.ok(), qPrintable(down.error));
        made << down.id;
    }
    if (!saleFirst)
        sell();
    DocLine goods;
    goods.itemId = s.a;
    goods.quantity = Decimal{1'000'000};
    goods.price = Decimal{10'000'000};
    const OpResult note = documents.creditNoteLines(sale.id, QDate(2026, 10, 20), {goods}, QStringLiteral("върната стока"));
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(stockNet(s, 2026), held);
    for (const QString &which : reversed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const OpResult back = documents.storno(which == QLatin1String("n") ? note.id : made[which.toInt() - 1],
                                               QDate(2027, 1, 10));
        QVERIFY2(back.ok(), qPrintable(back.error));
    }
    QCOMPARE(QStringLiteral("%1|%2").arg(stockNet(s, 2026)).arg(stockNet(s, 2027)),
             QStringLiteral("%1|%2").arg(held).arg(next));
}

QTEST_GUILESS_MAIN(TestProfitTaxStock)
#include "tst_profittaxstock.moc"
