/*
 * Drives the warehouse operations (receipts, issues, transfers, counts, write-downs, spread costs,
 * reservations) and checks that quantity, book value and the balance of the stock account stay
 * equal, and that a refused operation writes nothing. Each test builds its own Store, so tests and
 * data rows share no state. Longer cases are short scripts cut into steps by steps();
 * booksFollowStock() runs them one day apart, while dated() runs steps that carry their own dates
 * through the document service. Units matter throughout: warehouse calls take thousandths of a
 * unit, document lines and purchases take millionths, and values are in cents.
 */
#include "stockfixture.h"

#include "services/documents.h"
#include "services/warehousing.h"

#include <limits>

using namespace tuvel;
using namespace tuvel::test::stock;
using tuvel::test::snapshot;

namespace {

// Later than the moves of the tests that read balances at it, so a balance as of this date
// includes everything a script has written.
const QDate Far(2025, 12, 31);

// The stock fixture with what the warehouse tests add: an expense account for scrap and
// write-downs, a second warehouse, a stopped one, and a partner for each direction of trade.
// Warehouse 1 comes from the base fixture and is the main one.
struct Store : Stock {
    Store()
    {
        account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
        db->exec(QStringLiteral("INSERT INTO warehouses (id, code, name) VALUES (2, 'МГ', 'Магазин')"));
        // Warehouse 3 is stored as stopped. The refusal tests name it to show that a warehouse
        // which exists but is not active cannot be issued from or reserved in.
        db->exec(QStringLiteral("INSERT INTO warehouses (id, code, name, active) VALUES (3, 'СТ', 'Стар', 0)"));
        client = partner(QStringLiteral("Клиент"));
        supplier = partner(QStringLiteral("Доставчик"));
    }

    // invoice() picks between these two partners by whether a supplier's number is given.
    qint64 client = 0;
    qint64 supplier = 0;

    // Both services are built anew on each call, so a test holds no service state between steps;
    // what one step leaves to the next is in the database.
    Warehousing wh() const { return Warehousing{d(), User}; }
    DocumentService documents() const { return DocumentService(d(), User, PostingAccounts{}); }

    // A goods line at the price in micros.
    static DocLine goodsLine(qint64 item, qint64 quantityMicros, qint64 priceMicros)
    {
        // Both figures are in millionths: 4 units at 500,00 are 4'000'000 and 500'000'000. VAT
        // rate and deal keep the defaults of DocLine.
        DocLine line;
        line.itemId = item;
        line.quantity = Decimal{quantityMicros};
        line.price = Decimal{priceMicros};
        return line;
    }
    // A sale or, with the supplier's number, a purchase through the document service.
    OpResult invoice(const DocLine &line, const QDate &date, const QString &number = {})
    {
        // An empty number is what makes this a sale to the client; a purchase therefore needs a
        // number that is not empty.
        DocumentInput in;
        in.typeCode = number.isEmpty() ? QStringLiteral("ФА") : QStringLiteral("ФП");
        in.number = number;
        in.date = date;
        in.partnerId = number.isEmpty() ? client : supplier;
        in.lines = {line};
        // The second argument posts the document at once, so its stock moves and journal lines
        // exist when this returns without an error.
        return documents().save(in, true);
    }

    // A posted purchase of transport or duty on the stock account, without goods.
    qint64 costDocument(qint64 cents, const QDate &date, const QString &account = QStringLiteral("304"))
    {
        // Written straight into the tables, past the document service, so there is an amount on
        // the account but no stock move. Until the cost is spread, the ledger side of 304 is
        // higher than the stock side by this amount.
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                   "VALUES ('ФП', 'buy', ?)"),
                                    {isoDate(date)})
                               .lastInsertId()
                               .toLongLong();
        // The debit is the amount that can be spread. With another account, such as 602, the
        // document puts nothing on the stock account.
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, ?, '401', ?)"),
                 {doc, account, cents});
        // Marked posted last, when its journal line is there. These documents share the number Т1,
        // and the expected refusal texts quote it.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = 'Т1' WHERE id = ?"), {doc});
        return doc;
    }

    // What one warehouse holds, in thousandths. Elsewhere in these tests warehouse 0 stands for
    // all of them together.
    qint64 inPlace(qint64 item, qint64 warehouse, const QDate &date = Far) const
    {
        return service().onHand(item, date, warehouse, 0);
    }
};

// A step of a sequence: "buy", "move", "out", "back", "count", "down" or "freight" and its words.
struct Step {
    // In the scripts of dated() a step begins with its day, so there op holds "02.03" and the
    // operation is args[0].
    QString op;
    QStringList args;
};

// "buy A 3,333 1000,01; freight 0,07" gives {buy, [A, 3,333, 1000,01]} and {freight, [0,07]}. Runs
// of spaces are collapsed and empty parts between semicolons are dropped, so a script can be split
// over several string literals.
QList<Step> steps(const QString &script)
{
    QList<Step> list;
    for (const QString &line : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = line.simplified().split(QLatin1Char(' '));
        const QString op = words.takeFirst();
        list.append({op, words});
    }
    return list;
}

// Reads a quantity with a decimal comma into thousandths: "3,333" is 3333 and "-4" is -4000. The
// result is dereferenced without a check, so script texts must be valid quantities.
qint64 milli(const QString &text)
{
    return *StockService::parseQty(text);
}

// Here the comma separates whole numbers, unlike in milli() and cents(), where it is the decimal
// sign: "7500, 2500" is two amounts in cents.
QList<qint64> numbers(const QString &text)
{
    QList<qint64> list;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << part.trimmed().toLongLong();
    return list;
}

// "1000,01" is 100001. As in milli(), the text must parse, since the result is dereferenced
// directly.
qint64 cents(const QString &text)
{
    return Money::parse(text)->cents;
}

// Runs "dd.MM op args" steps of 2025 on the item through the document service: "buy quantity value", "sell
// quantity" (at 500,00 each), "return quantity" (a credit note of lines to the last sale), "less amount" (the
// supplier's credit note of that base to the last purchase), "down amount" (a write-down to 609), "freight amount"
// (a cost on 304 spread onto the last purchase by value), "storno" and "note" (the credit note of the whole
// invoice) of the document made last.
void dated(Store &s, qint64 item, const QString &script)
{
    DocumentService documents = s.documents();
    const QString why = QStringLiteral("Върната стока");
    // The three ids let later steps find their target: last is the document of the step before,
    // while purchase and sale stay on the latest of their kind, so two "return" steps in a row
    // both correct the same sale.
    qint64 last = 0;
    qint64 purchase = 0;
    qint64 sale = 0;
    for (const Step &step : steps(script)) {
        // The scripts give day and month and the year is fixed here: "02.03" becomes 02.03.2025.
        const QDate date = QDate::fromString(step.op + QStringLiteral(".2025"), QStringLiteral("dd.MM.yyyy"));
        const QStringList &w = step.args;
        const QString &op = w[0];
        // Thousandths to millionths, for the document lines. The amounts of "less", "down" and
        // "freight" also pass through milli() here, so they must read as quantities too, though
        // those branches take w[1] as money.
        const qint64 quantity = w.size() > 1 ? milli(w[1]) * 1000 : 0;
        OpResult r;
        if (op == QLatin1String("buy")) {
            // Turns the value of the whole line into a unit price in millionths. 10 for 1 000,00:
            // 100000 × 10^10 / 10'000'000 = 100'000'000, which is 100,00 a unit. The division
            // truncates, so a script should use values that divide evenly. The product leaves 64
            // bits above about 9,2 million EUR, and a quantity of zero would divide by zero.
            r = s.invoice(Store::goodsLine(item, quantity, cents(w[2]) * 10'000'000'000 / quantity), date,
                          QStringLiteral("Д-%1").arg(last + 1));
            // Kept for "less" and "freight", which refer to the purchase even when other documents
            // have been made since.
            purchase = r.id;
        } else if (op == QLatin1String("sell")) {
            r = s.invoice(Store::goodsLine(item, quantity, 500'000'000), date);
            sale = r.id;
        } else if (op == QLatin1String("return")) {
            r = documents.creditNoteLines(sale, date, {Store::goodsLine(item, quantity, 500'000'000)}, why);
        } else if (op == QLatin1String("less")) {
            // The supplier's own note: it lowers the value of the purchase by a base amount and
            // names no goods or quantity. The number is built from the last id so that notes of
            // one script differ.
            ReceivedNote note;
            note.number = QStringLiteral("КИ-%1").arg(last + 1);
            note.issued = note.received = date;
            note.base = Money{cents(w[1])};
            note.reason = why;
            r = documents.receivedNote(purchase, note);
        } else if (op == QLatin1String("down")) {
            r = s.wh().writeDown(date, item, Money{cents(w[1])}, QStringLiteral("609"), true);
        } else if (op == QLatin1String("freight")) {
            const qint64 cost = s.costDocument(cents(w[1]), date);
            r = s.wh().spreadCosts(cost, purchase, false);
            // spreadCosts() returns the number of receipts it spread over, not a document id. The
            // id of the cost document is put in its place so that a "storno" step that follows
            // reverses that document.
            r.id = cost;
        } else if (op == QLatin1String("note")) {
            // Unlike "return", this acts on the document of the step before, so it has to come
            // straight after the sale it credits.
            r = documents.creditNote(last, date, why);
        } else {
            // The branch for "storno", and for any word not matched above. It too takes the
            // document of the step before: after "note" it reverses the note, not the sale.
            r = documents.storno(last, date);
        }
        // On a failure QVERIFY2 returns from dated() alone. The test function that called it goes
        // on, so its later failures may only follow from this one.
        QVERIFY2(r.ok(), qPrintable(step.op + QLatin1Char(' ') + op + QStringLiteral(": ") + r.error));
        last = r.id;
    }
}

} // namespace

// Qt Test runs each private slot as a test, first calling the slot of the same name with _data,
// where there is one, and then the test once per row. There is no init() slot: set-up is the Store
// at the head of each test.
class TestWarehousing : public QObject {
    Q_OBJECT

private slots:
    void booksFollowStock_data();
    void booksFollowStock();
    void landedCostsSpread_data();
    void landedCostsSpread();
    void landedCostRaisesLaterIssues();
    void spreadRefusals();
    void lotsLeaveByExpiry();
    void reservationHoldsStock();
    void cardAgreesWithBalances();
    void warehouseRules();
    void itemDetailsRules_data();
    void itemDetailsRules();
    void movementRefusalsWriteNothing_data();
    void movementRefusalsWriteNothing();
    void countValuesSurplus();
    void writeDownAndTurnover();
    void turnoverReadsReversals_data();
    void turnoverReadsReversals();
    void receiveAgainstPurchase();
    void backdatedTransferIsRefused();
    void alertsAndSlowItems();
    void slowItemsSkipReversals_data();
    void slowItemsSkipReversals();
    void cardNamesReversalsByWhatTheyTakeBack();
    void cardSidesFollowWhatMovesStandFor_data();
    void cardSidesFollowWhatMovesStandFor();
    void stockDocumentIssue();
};

// After every step the stock accounts hold exactly the book value of their items, and no warehouse holds less
// than nothing. A step written "!op" must be refused and change nothing.
void TestWarehousing::booksFollowStock_data()
{
    // A word after the operation names the item, except for "freight", which starts with its
    // amount. The item word is not looked up: a script works on the one item A.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("finalQty");   // item A per warehouse 1 and 2
    QTest::addColumn<QString>("finalValue"); // item A over all warehouses

    // 3,333 units for 1 000,01: a unit costs 300,0330… cents, so every issue rounds.
    QTest::newRow("issues and transfers")
        << "buy A 3,333 1000,01; move A 1,111 1 2; out A 0,777 2 issue; out A 0,001 1 scrap; !out A 0,335 2 issue;"
           "move A 2,221 1 2; out A 2,554 2 issue"
        << "0 0,001" << "0,30";
    // The stock runs 7 for 10,01, then 7,5 for 10,34. Counting 6,9 writes off 0,6 at 0,83, the
    // return takes 0,013 at 0,02, and counting 7,5 adds 0,613 at 0,84, which leaves 10,33. The
    // refused counts are those that find just what the books hold: none in warehouse 2, and later
    // 7,5 in warehouse 1.
    QTest::newRow("returns and stocktake")
        << "buy A 7 10,01; back A 0,5 0,33 1 return; count A 1 6,9; !count A 2 0; out A 0,013 1 return;"
           "count A 1 7,5; !count A 1 7,5"
        << "7,5 0" << "10,33";
    // 333,33 + 0,07 − 33,33 is 300,07. The issues take 37,03 and 200,05, and the last one takes
    // the remaining 2,099 with all of the remaining 62,99, so no cent is left on an empty item.
    // The refused write-down asks 1 000,00 of 263,04.
    QTest::newRow("write-down and freight")
        << "buy A 9,999 333,33; freight 0,07; down A 33,33; move A 3,333 1 2; out A 1,234 2 scrap;"
           "!down A 1000; out A 6,666 1 issue; out A 2,099 2 issue"
        << "0 0" << "0,00";
    // The freight goes to the second layer, which becomes 30,02. The issue of 1,6 takes the whole
    // first layer, 10,00, and 0,1 of the second, 1,33. The shortage of 0,001 costs 0,01 and the
    // scrap of 0,3 costs 4,00: 40,02 − 11,33 − 0,01 − 4,00 = 24,68.
    QTest::newRow("fifo layers")
        << "fifo A; buy A 1,5 10,00; buy A 2,25 30,01; freight 0,01; out A 1,6 1 issue; move A 1 1 2;"
           "count A 2 0,999; out A 0,3 1 scrap"
        << "0,85 0,999" << "24,68";
}

void TestWarehousing::booksFollowStock()
{
    QFETCH(QString, script);
    QFETCH(QString, finalQty);
    QFETCH(QString, finalValue);
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    qint64 lastBuy = 0;
    int day = 0;
    for (const Step &step : steps(script)) {
        // Each step, refused ones included, gets the next day. An issue dated before a later move
        // is refused, so steps must run forward in time for a refusal to come from its own cause.
        const QDate date = Day.addDays(++day);
        const bool refused = step.op.startsWith(QLatin1Char('!'));
        const QString op = refused ? step.op.mid(1) : step.op;
        // Taken before each step, so that a refused one can be compared with the state right
        // before it and not with the start of the script.
        const QString before = snapshot(s.d());
        const QStringList &w = step.args;
        OpResult r;
        if (op == QLatin1String("fifo")) {
            // Set directly in the table before the first purchase. This branch and "buy" leave r
            // as constructed, which counts as success in the check below.
            s.db->exec(QStringLiteral("UPDATE stock_items SET valuation = 'fifo' WHERE id = ?"), {a});
        } else if (op == QLatin1String("buy")) {
            lastBuy = s.buy({{a, milli(w[1]) * 1000, cents(w[2]), 0}}, date);
        } else if (op == QLatin1String("move")) {
            r = s.wh().transfer(date, a, milli(w[1]), w[2].toLongLong(), w[3].toLongLong(), 0, {});
        } else if (op == QLatin1String("out")) {
            // The account that takes the value of the goods: the supplier's 401 for a return, 702
            // for an ordinary issue and 609 for scrap.
            const QString account = w[3] == QLatin1String("return")  ? QStringLiteral("401")
                                    : w[3] == QLatin1String("issue") ? QStringLiteral("702")
                                                                     : QStringLiteral("609");
            r = s.wh().issue(StockIssue{date, a, milli(w[1]), w[2].toLongLong(), 0, account, {}, w[3]});
        } else if (op == QLatin1String("back")) {
            // Unlike an issue, whose value is worked out from the stock, a receipt is given its
            // value: the 0,33 in "back A 0,5 0,33 1 return".
            r = s.wh().takeIn(StockReceipt{date, a, milli(w[1]), cents(w[2]), w[3].toLongLong(), {}, {},
                                           QStringLiteral("702"), {}, w[4]});
        } else if (op == QLatin1String("count")) {
            r = s.wh().count(date, a, w[1].toLongLong(), 0, milli(w[2]), QStringLiteral("609"), QStringLiteral("702"));
        } else if (op == QLatin1String("down")) {
            r = s.wh().writeDown(date, a, Money{cents(w[1])}, QStringLiteral("609"), true);
        } else if (op == QLatin1String("freight")) {
            // The cost document alone would put the ledger ahead of the stock. Spreading it in the
            // same step is what lets the equality below hold.
            r = s.wh().spreadCosts(s.costDocument(cents(w[0]), date), lastBuy, false);
        }
        // A refused step is compared with the snapshot and skips the balance checks, which held
        // after the step before it.
        if (refused) {
            QVERIFY2(!r.ok(), qPrintable(op));
            QCOMPARE(snapshot(s.d()), before);
            continue;
        }
        QVERIFY2(r.ok(), qPrintable(op + QStringLiteral(": ") + r.error));
        // Compared after each accepted step and not just at the end, so a cent lost in rounding
        // shows up at the step that lost it.
        QCOMPARE(s.stockSide(QStringLiteral("304"), Far), s.ledger(QStringLiteral("304"), Far));
        // The total can be right while one warehouse is below zero and the other above it, so the
        // two are checked apart.
        for (const qint64 warehouse : {1, 2})
            QVERIFY2(s.inPlace(a, warehouse) >= 0, qPrintable(op));
    }
    const QStringList quantities = finalQty.split(QLatin1Char(' '));
    QCOMPARE(s.inPlace(a, 1), milli(quantities[0]));
    QCOMPARE(s.inPlace(a, 2), milli(quantities[1]));
    QCOMPARE(s.service().bookValue(a, Far, 0), cents(finalValue));
}

void TestWarehousing::landedCostsSpread_data()
{
    // Each part is whole units and cents: "1:30000" is one unit worth 300,00.
    QTest::addColumn<QString>("receipts"); // quantity:value of each receipt
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<bool>("byQuantity");
    QTest::addColumn<QString>("shares");

    // The same receipts are spread both ways. By value 30000 : 10000 gives 7500 and 2500, by
    // quantity 1 : 3 gives 2500 and 7500, so mixing up the two bases cannot pass.
    QTest::newRow("by value") << "1:30000, 3:10000" << qint64(10000) << false << "7500, 2500";
    QTest::newRow("by quantity") << "1:30000, 3:10000" << qint64(10000) << true << "2500, 7500";
    // A third of 10 rounds to 3, and the last receipt takes 10 − 3 − 3 = 4 so that the shares add
    // up to the cost.
    QTest::newRow("last takes the rest") << "1:100, 1:100, 1:100" << qint64(10) << false << "3, 3, 4";
    // 1001 × 500 / 1000 is 500,5, rounded to 501. The last receipt takes the remaining 500, and
    // the one of no value between them gets no share.
    QTest::newRow("zero value gets nothing") << "2:500, 1:0, 1:500" << qint64(1001) << false << "501, 0, 500";
    // 1001 by value: 500,5 rounds to 501 each, and the rest, −1, would take the goods of no value below nothing.
    QTest::newRow("the rest on the last receipt of value") << "1:500, 1:500, 1:0" << qint64(1001) << false
                                                            << "501, 500, 0";
}

void TestWarehousing::landedCostsSpread()
{
    QFETCH(QString, receipts);
    QFETCH(qint64, cost);
    QFETCH(bool, byQuantity);
    QFETCH(QString, shares);
    Store s;
    // The delivery's receipts are written in the order given, a receipt of no value among them.
    const qint64 delivery = s.costDocument(1, Day);
    // The items are created in the order of the receipts, so goods[i] lines up with the i-th
    // expected share.
    QList<Goods> goods;
    for (const QString &r : receipts.split(QStringLiteral(", "))) {
        const QStringList parts = r.split(QLatin1Char(':'));
        // Units times 1000 go into this field here, and move() is handed them unchanged; the Goods
        // given to buy() in the other tests hold millionths.
        goods.append({s.goods(QStringLiteral("G%1").arg(goods.size())), parts[0].toLongLong() * 1000,
                      parts[1].toLongLong(), 0});
        s.move(goods.last().item, goods.last().quantityMicros, goods.last().base, Day, 1, 0, delivery);
    }
    const qint64 costDoc = s.costDocument(cost, Day.addDays(2));
    const OpResult r = s.wh().spreadCosts(costDoc, delivery, byQuantity);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The id of the result is the number of receipts found, those of no value included: three in
    // "zero value gets nothing", though only two of them get an adjustment.
    QCOMPARE(r.id, qint64(goods.size()));
    const QList<qint64> expected = numbers(shares);
    for (qsizetype i = 0; i < goods.size(); ++i) {
        // COALESCE turns the missing row of an item without a share into 0, so such an item is
        // compared like the others.
        QCOMPARE(s.count(QStringLiteral("SELECT COALESCE(SUM(value_cents), 0) FROM stock_adjustments WHERE item_id = ? "
                                        "AND kind = 'landed' AND document_id = ?"),
                         {goods[i].item, costDoc}),
                 int(expected[i]));
    }
    // Nothing of the cost may stay undistributed, whatever the shares were rounded to.
    QCOMPARE(s.service().unassigned(costDoc), qint64(0));
    // A share of zero must leave no row at all, and not a row of zero.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM stock_adjustments WHERE value_cents = 0")), 0);
}

// 10 units for 100,00 and 20,00 of freight: the issue of 5 leaves at 60,00, not 50,00, and the adjustment counts
// from the cost document's date.
void TestWarehousing::landedCostRaisesLaterIssues()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    const qint64 delivery = s.buy({{a, 10'000'000, 10000, 2000}});
    QVERIFY(s.wh().spreadCosts(s.costDocument(2000, Day.addDays(3)), delivery, true).ok());
    // The day before the cost document still shows 100,00 and its own day shows 120,00: the
    // adjustment does not reach back to the date of the delivery.
    QCOMPARE(s.service().bookValue(a, Day.addDays(2), 0), qint64(10000));
    QCOMPARE(s.service().bookValue(a, Day.addDays(3), 0), qint64(12000));
    const OpResult r = s.wh().issue(StockIssue{Day.addDays(4), a, 5000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")});
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The value on the moves and the amount of the journal lines are read separately: 120,00 × 5 /
    // 10 = 60,00 on both.
    QCOMPARE(s.issued(r.id), qint64(6000));
    QCOMPARE(s.costLines(r.id), qint64(6000));

    // FIFO: the first layer carries its freight; the second does not.
    const qint64 f = s.goods(QStringLiteral("F"), QStringLiteral("fifo"));
    // Two layers of 10, for 10,00 and for 20,00. The freight of 2,00 is spread on the first alone,
    // after both have come in.
    const qint64 first = s.buy({{f, 10'000'000, 1000, 0}}, Day.addDays(5));
    s.buy({{f, 10'000'000, 2000, 0}}, Day.addDays(6));
    QVERIFY(s.wh().spreadCosts(s.costDocument(200, Day.addDays(7)), first, false).ok());
    const OpResult fifo = s.wh().issue(StockIssue{Day.addDays(8), f, 15000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")});
    QVERIFY2(fifo.ok(), qPrintable(fifo.error));
    // 15 units take the whole first layer with its freight, 10,00 + 2,00, and half of the second,
    // 10,00.
    QCOMPARE(s.issued(fifo.id), qint64(1200 + 1000));
}

void TestWarehousing::spreadRefusals()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    const qint64 delivery = s.buy({{a, 1'000'000, 1000, 0}});
    const qint64 cost = s.costDocument(500, Day);
    // Uses up the whole 5,00, so the same call repeated has nothing left to spread.
    QVERIFY(s.wh().spreadCosts(cost, delivery, false).ok());
    QCOMPARE(s.wh().spreadCosts(cost, delivery, false).error,
             QStringLiteral("По ФП Т1 няма стойност по сметката на стоките, която да не е разпределена."));
    const qint64 draft = s.draft();
    QCOMPARE(s.wh().spreadCosts(s.costDocument(100, Day), draft, false).error,
             QStringLiteral("Изберете осчетоводените документи: този с разходите и този на доставката."));
    // A posted purchase on 602 brought no goods in, so it cannot serve as the delivery even though
    // its state is right.
    const qint64 noGoods = s.costDocument(100, Day, QStringLiteral("602"));
    QCOMPARE(s.wh().spreadCosts(s.costDocument(100, Day), noGoods, false).error,
             QStringLiteral("По ФП Т1 няма заприходени стоки."));
}

// Lots 15.01, 01.03 and one without expiry with 2, 4 and 10 units: an issue of 5 takes 2 and 3 in that order,
// and the moves carry the lots.
void TestWarehousing::lotsLeaveByExpiry()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"), QStringLiteral("average"), QStringLiteral("lot"));
    // Taken in from the latest expiry to the earliest, so leaving in order of receipt would give
    // another result than leaving by expiry.
    const QList<std::pair<QString, QDate>> lots = {{QStringLiteral("L3"), QDate()},
                                                   {QStringLiteral("L2"), QDate(2025, 3, 1)},
                                                   {QStringLiteral("L1"), QDate(2025, 1, 15)}};
    // The same number serves as quantity in thousandths and as value in cents: 10000 is 10 units
    // for 100,00.
    const QList<qint64> quantities = {10000, 4000, 2000};
    for (int i = 0; i < 3; ++i) {
        const OpResult r = s.wh().takeIn(StockReceipt{Day, a, quantities[i], quantities[i], 1, lots[i].first,
                                                      lots[i].second, QStringLiteral("702"), {}, QStringLiteral("surplus")});
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    const QList<StockLot> listed = s.wh().lots(a, Day, 1, true);
    QCOMPARE(listed.size(), 3);
    // The earliest expiry comes first and the lot without a date last. L1 and L2 have both expired
    // by the day of the issue, 11.03.2025, and still leave first.
    QCOMPARE(listed[0].lotNo, QStringLiteral("L1"));
    QCOMPARE(listed[2].lotNo, QStringLiteral("L3"));

    const OpResult r = s.wh().issue(StockIssue{Day.addDays(1), a, 5000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")});
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Read in the order the moves were written, which is how the test sees which lot was taken
    // from first.
    QSqlQuery q = s.db->exec(QStringLiteral("SELECT l.lot_no, m.qty_milli FROM stock_moves m JOIN stock_lots l "
                                            "ON l.id = m.lot_id WHERE m.document_id = ? ORDER BY m.id"),
                             {r.id});
    QStringList taken;
    while (q.next())
        taken << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    QCOMPARE(taken, QStringList({QStringLiteral("L1:-2000"), QStringLiteral("L2:-3000")}));
    // 16 came in and 5 went out, so 11 are left to be named in the refusal.
    QCOMPARE(s.wh().issue(StockIssue{Day.addDays(2), a, 20000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")}).error,
             QStringLiteral("Наличност на A към 12.03.2025: 11 бр."));
}

void TestWarehousing::reservationHoldsStock()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    s.buy({{a, 5'000'000, 500, 0}});
    // Holds 2,5 of the 5 units. Its date lies five days before Day, and it holds the goods
    // nonetheless.
    QVERIFY(s.wh().reserve(a, 1, 2500, QStringLiteral("поръчка 7"), Day.addDays(-5)).ok());
    QCOMPARE(s.wh().reserved(a, 1), qint64(2500));
    // A reservation is itself limited by what is free, 5 − 2,5, and not by what is on hand.
    QCOMPARE(s.wh().reserve(a, 1, 3000, {}, {}).error, QStringLiteral("Свободни са 2,5 бр."));
    // The warehouse exists but is stopped, which is answered like a warehouse not chosen.
    QCOMPARE(s.wh().reserve(a, 3, 1000, {}, {}).error, QStringLiteral("Изберете стока и склад."));

    // 5 units are on hand, enough for 3, but only 2,5 of them are free: the refusal comes from the
    // reservation and not from a lack of goods.
    const StockIssue issue{Day.addDays(1), a, 3000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")};
    QCOMPARE(s.wh().issue(issue).error,
             QStringLiteral("Свободни са 2,5 бр от A: останалото е резервирано. Освободете резервацията или изпишете "
                            "по-малко."));
    StockIssue scrap = issue;
    scrap.kind = QStringLiteral("scrap");
    scrap.quantity = 100;
    scrap.account = QStringLiteral("609");
    QVERIFY(s.wh().issue(scrap).ok()); // scrap may take reserved stock

    const qint64 id = s.wh().reservations().first().id;
    QVERIFY(s.wh().release(id).ok());
    // Warehouse 0 asks for the reservations of all warehouses together.
    QCOMPARE(s.wh().reserved(a, 0), qint64(0));
    QVERIFY(s.wh().reservations().isEmpty());
    QVERIFY(s.wh().release(id).ok()); // releasing again changes nothing
    // The same quantity that was refused now goes through: 4,9 units are on hand and none is held.
    const OpResult r = s.wh().issue(StockIssue{Day.addDays(2), a, 3000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")});
    QVERIFY2(r.ok(), qPrintable(r.error));
}

void TestWarehousing::cardAgreesWithBalances()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    // Dated before the first day of the card, so it must show up in the opening balance and not as
    // a row of its own.
    s.buy({{a, 2'500'000, 1001, 0}}, Day.addDays(-3)); // before the range: the opening row
    const qint64 delivery = s.buy({{a, 1'333'000, 777, 0}}, Day);
    QVERIFY(s.wh().transfer(Day.addDays(1), a, 1234, 1, 2, 0, QStringLiteral("за магазина")).ok());
    QVERIFY(s.wh().spreadCosts(s.costDocument(99, Day.addDays(1)), delivery, false).ok());
    QVERIFY(s.wh().issue(StockIssue{Day.addDays(2), a, 1999, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")}).ok());
    QVERIFY(s.wh().writeDown(Day.addDays(3), a, Money{55}, QStringLiteral("609"), true).ok());
    QVERIFY(s.wh().writeDown(Day.addDays(3), a, Money{11}, QStringLiteral("609"), false).ok()); // draft: not counted
    QVERIFY(s.wh().issue(StockIssue{Day.addDays(3), a, 500, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")}).ok());
    // A move that belongs to a draft, written straight into the table. Its 5 units and 50,00 are
    // large enough to upset the balances below if the card counted it.
    s.db->exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents) "
                              "VALUES (?, ?, ?, 5000, 5000)"),
               {a, s.draft(), isoDate(Day.addDays(2))});

    const QList<StockCardRow> rows = s.wh().card(a, Day, Day.addDays(5));
    QCOMPARE(rows.first().kind, QStringLiteral("opening"));
    QCOMPARE(rows.first().quantityOnHand, qint64(2500));
    QCOMPARE(rows.first().valueOnHand, qint64(1001));
    QStringList kinds;
    // Row 0 is the opening and has been checked, so the loop starts with the first move.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        kinds << rows[i].kind;
        // onHand() and bookValue() give the state at the end of a day, so a running balance can be
        // compared with them only on the last row of that day.
        if (i + 1 < rows.size() && rows[i + 1].date == rows[i].date)
            continue;
        QCOMPARE(rows[i].quantityOnHand, s.service().onHand(a, rows[i].date, 0, 0));
        QCOMPARE(rows[i].valueOnHand, s.service().bookValue(a, rows[i].date, 0));
    }
    // A change of value of a day comes after the moves of that day written before it and before those written after.
    QCOMPARE(kinds, QStringList({QStringLiteral("receipt"), QStringLiteral("transfer_out"), QStringLiteral("transfer_in"),
                                 QStringLiteral("landed"), QStringLiteral("issue"), QStringLiteral("impairment"),
                                 QStringLiteral("issue")}));
    // Row 2 is the outgoing half of the transfer: its text is the title alone, and the warehouse
    // is the one the goods left.
    QCOMPARE(rows[2].text, QStringLiteral("Преместване"));
    QCOMPARE(rows[2].warehouse, QStringLiteral("Основен склад"));
    // The transfer does not enter the sum, since its two rows cancel over all warehouses.
    QCOMPARE(rows.last().quantityOnHand, qint64(2500 + 1333 - 1999 - 500));
    // 1001 + 777 + 99 - 1999 × 1877 / 3833 (978,9… → 979) - 55 = 8,43 for 1834, of which 500 take 2,30 (229,8…)
    QCOMPARE(rows.last().valueOnHand, qint64(1001 + 777 + 99 - 979 - 55 - 230));
}

void TestWarehousing::warehouseRules()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    // Id 0 asks for a new warehouse. The outer spaces would be trimmed, but the one inside the
    // code is refused.
    Warehouse w{0, QStringLiteral(" ГР 1 "), QStringLiteral("Град"), 0, false};
    QCOMPARE(s.wh().saveWarehouse(w).error, QStringLiteral("Въведете код без интервали и наименование на склада."));
    w.code = QStringLiteral(" ГР ");
    const OpResult created = s.wh().saveWarehouse(w);
    QVERIFY2(created.ok(), qPrintable(created.error));
    const QList<Warehouse> all = s.wh().warehouses(false);
    QCOMPARE(all.last().code, QStringLiteral("ГР"));
    QVERIFY(all.last().active); // a new warehouse is stored active
    QCOMPARE(all.last().objectId, qint64(0));
    // With true the list holds active warehouses; the one it leaves out is the stopped warehouse
    // 3.
    QCOMPARE(s.wh().warehouses(true).size(), all.size() - 1);
    // The same code under another id: a warehouse may keep its own code but not take that of
    // another one.
    w.id = 2;
    QCOMPARE(s.wh().saveWarehouse(w).error, QStringLiteral("Вече има склад с код ГР."));

    // Still empty at this point, so what refuses the stop is that it is the main warehouse.
    Warehouse main{1, QStringLiteral("ОС"), QStringLiteral("Централен"), 0, false};
    QCOMPARE(s.wh().saveWarehouse(main).error, QStringLiteral("Основният склад не се спира."));
    s.buy({{a, 1'000'000, 100, 0}});
    // With goods in it the same request is refused for the stock: that check comes before the one
    // for the main warehouse, and the order decides which text the user sees.
    QCOMPARE(s.wh().saveWarehouse(main).error,
             QStringLiteral("В склада има наличности: преместете ги, преди да го спрете."));
    main.active = true;
    QVERIFY(s.wh().saveWarehouse(main).ok());
    // A warehouse whose stock has all gone may stop.
    QVERIFY(s.wh().transfer(Day, a, 1000, 1, 2, 0, {}).ok());
    // Brings the goods back, so warehouse 2 has moves in its history but a balance of zero. The
    // balance is what decides whether it may stop.
    QVERIFY(s.wh().transfer(Day, a, 1000, 2, 1, 0, {}).ok());
    QVERIFY(s.wh().saveWarehouse(Warehouse{2, QStringLiteral("МГ"), QStringLiteral("Магазин"), 0, false}).ok());
    // The warehouse has just been stopped, so it no longer counts as a choice, although the two
    // warehouses differ and the goods are there.
    QCOMPARE(s.wh().transfer(Day, a, 1000, 1, 2, 0, {}).error, QStringLiteral("Изберете датата и два различни склада."));
}

void TestWarehousing::itemDetailsRules_data()
{
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<QString>("valuation");
    QTest::addColumn<QString>("tracking");
    QTest::addColumn<QString>("error");

    // Empty, which in the error column means that the details are accepted.
    const QString ok;
    // A maximum of 0 stands for no maximum, otherwise a minimum of 5 units would be above it.
    QTest::newRow("minimum without maximum") << qint64(5000) << qint64(0) << "average" << "" << ok;
    QTest::newRow("maximum below minimum") << qint64(5000) << qint64(4000) << "average" << ""
                                           << "Минималната наличност не може да е над максималната.";
    // A minimum below zero gets the same text as one above the maximum.
    QTest::newRow("negative minimum") << qint64(-1) << qint64(0) << "average" << ""
                                      << "Минималната наличност не може да е над максималната.";
    // Specific cost needs goods that can be told apart, so the same valuation passes with lots
    // here and is refused without them in the next row.
    QTest::newRow("specific by lot") << qint64(0) << qint64(0) << "specific" << "lot" << ok;
    QTest::newRow("specific without lots") << qint64(0) << qint64(0) << "specific" << ""
                                           << "Конкретно определена стойност има само стока, която се води по партиди "
                                              "или серийни номера.";
    // The valuation keys are matched exactly: "Average" is not "average".
    QTest::newRow("key in capitals") << qint64(0) << qint64(0) << "Average" << ""
                                     << "Изберете метод на оценка и дали стоката се води по партиди.";
}

void TestWarehousing::itemDetailsRules()
{
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(QString, valuation);
    QFETCH(QString, tracking);
    QFETCH(QString, error);
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    const OpResult r = s.wh().setItemDetails(a, ItemDetails{QStringLiteral("Група"), {}, min, max, valuation, tracking});
    QCOMPARE(r.error, error);
    // An accepted change is read back from the item, so a call that reports success without
    // storing anything would fail here.
    if (error.isEmpty())
        QCOMPARE(s.service().item(a)->valuation, valuation);
}

void TestWarehousing::movementRefusalsWriteNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("error");

    // 304 is the account the item itself is kept on, so issuing to it would take the value out and
    // put it back in the same place.
    QTest::newRow("issue to own stock account") << "issue304" << "Изберете сметката, която поема отчетната стойност.";
    // The later move belongs to a document that is not posted, and even that is enough to block an
    // issue dated before it.
    QTest::newRow("issue before a later draft move") << "issueEarly"
                                                     << "Има по-късни движения на A: изписването е с дата след тях.";
    QTest::newRow("issue from a stopped warehouse") << "issueStopped" << "Изберете склад.";
    QTest::newRow("serial taken in by two") << "serialTwo" << "Стока със сериен номер се приема по една бройка.";
    QTest::newRow("lot without number") << "lotBlank" << "Въведете партидата или серийния номер.";
    QTest::newRow("transfer in a closed month")
        << "transferClosed" << "Период 03.2025 е приключен. Отключете го от Файл › Периоди.";
    QTest::newRow("transfer of too much") << "transferMuch" << "Наличност на A към 10.03.2025: 4 бр.";
    QTest::newRow("count equal to the book") << "countSame"
                                             << "Преброеното съвпада с книжната наличност: няма какво да се осчетоводи.";
    // The test asks for 4,01, one cent over the whole value.
    QTest::newRow("write-down over the value") << "downMuch" << "Обезценката е по-голяма от стойността на наличното: 4,00.";
    QTest::newRow("write-down charged to a goods account")
        << "downToGoods" << "По сметка 302 се водят стоки: обезценката е разход, изберете сметка за разхода от обезценка.";
    // Values past the bound of money: a surplus valued at the largest 64-bit number, and one whose value from a
    // purchase price overflows.
    const QString bound = QStringLiteral("най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
    // The largest 64-bit number of cents. Together with the next row it covers both ends of what
    // must be refused, the extreme and the first amount past the bound.
    QTest::newRow("surplus valued past the bound")
        << "surplusHuge" << "Сумата 92\u00A0233\u00A0720\u00A0368\u00A0547\u00A0758,07 EUR е твърде голяма: " + bound;
    QTest::newRow("surplus just past the bound")
        << "surplusPast" << "Сумата 100\u00A0000\u00A0000\u00A0000,00 EUR е твърде голяма: " + bound;
    // The value has to be computed from the price and does not fit in 64 bits, so the text cannot
    // quote an amount as the two rows above do.
    QTest::newRow("counted surplus overflowing") << "countHuge" << "Стойността на излишъка е твърде голяма: " + bound;
    QTest::newRow("details change with stock") << "detailsInStock"
                                               << "Стоката има наличност: методът на оценка и воденето по партиди се "
                                                  "сменят при нулева наличност.";
}

void TestWarehousing::movementRefusalsWriteNothing()
{
    QFETCH(QString, op);
    QFETCH(QString, error);
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    const qint64 serial = s.goods(QStringLiteral("S"), QStringLiteral("average"), QStringLiteral("serial"));
    const qint64 lot = s.goods(QStringLiteral("L"), QStringLiteral("average"), QStringLiteral("lot"));
    s.buy({{a, 4'000'000, 400, 0}});
    // The set-up of a single case is done before the snapshot, so that it counts as part of the
    // state that must not change.
    if (op == QLatin1String("issueEarly"))
        s.move(a, 1000, 100, Day.addDays(5), 2, 0, s.draft());
    if (op == QLatin1String("transferClosed"))
        s.closeMonth(2025, 3);
    // An item kept on 302 is what makes it a goods account; the write-down charged to it further
    // down must then be refused.
    if (op == QLatin1String("downToGoods"))
        s.goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
    const QString before = snapshot(s.d());
    const auto out = [&](const QString &account, qint64 warehouse) {
        return s.wh().issue(StockIssue{Day, a, 1000, warehouse, 0, account, {}, QStringLiteral("issue")});
    };
    // Taken in at a value of zero and with no accounts, since the number of units or the lot
    // number is to be refused before those matter.
    const auto in = [&](qint64 item, qint64 qty, const QString &lotNo) {
        return s.wh().takeIn(StockReceipt{Day, item, qty, 0, 1, lotNo, {}, {}, {}, QStringLiteral("surplus")});
    };
    OpResult r;
    if (op == QLatin1String("issue304"))
        r = out(QStringLiteral("304"), 1);
    else if (op == QLatin1String("issueEarly"))
        r = out(QStringLiteral("702"), 1);
    else if (op == QLatin1String("issueStopped"))
        r = out(QStringLiteral("702"), 3);
    else if (op == QLatin1String("serialTwo"))
        r = in(serial, 2000, QStringLiteral("SN1"));
    else if (op == QLatin1String("lotBlank"))
        r = in(lot, 1000, QStringLiteral("  "));
    else if (op == QLatin1String("transferClosed"))
        r = s.wh().transfer(Day, a, 1000, 1, 2, 0, {});
    else if (op == QLatin1String("transferMuch"))
        r = s.wh().transfer(Day, a, 4001, 1, 2, 0, {});
    else if (op == QLatin1String("countSame"))
        r = s.wh().count(Day, a, 1, 0, 4000, QStringLiteral("609"), QStringLiteral("702"));
    else if (op == QLatin1String("downMuch"))
        r = s.wh().writeDown(Day, a, Money{401}, QStringLiteral("609"), true);
    else if (op == QLatin1String("downToGoods"))
        r = s.wh().writeDown(Day, a, Money{100}, QStringLiteral("302"), true);
    else if (op == QLatin1String("surplusHuge"))
        r = s.wh().takeIn(StockReceipt{Day, a, 1000, std::numeric_limits<qint64>::max(), 1, {}, {},
                                       QStringLiteral("609"), {}, QStringLiteral("surplus")});
    else if (op == QLatin1String("surplusPast"))
        r = s.wh().takeIn(StockReceipt{Day, a, 1000, MaxAmountCents + 1, 1, {}, {}, QStringLiteral("609"), {},
                                       QStringLiteral("surplus")});
    else if (op == QLatin1String("countHuge")) {
        // This case needs an item of its own, made after the common snapshot. It therefore takes a
        // second snapshot, checks itself and returns before the shared comparison.
        StockItem priced = *s.service().item(s.goods(QStringLiteral("P")));
        // Half of the largest 64-bit number is a price that can still be stored, while multiplying
        // it by the million units counted below overflows.
        priced.purchasePriceMicros = std::numeric_limits<qint64>::max() / 2;
        QVERIFY(s.service().saveItem(priced).ok());
        const QString saved = snapshot(s.d());
        QCOMPARE(s.wh().count(Day, priced.id, 1, 0, 1'000'000'000, QStringLiteral("609"), QStringLiteral("702")).error,
                 error);
        QCOMPARE(snapshot(s.d()), saved);
        return;
    }
    else if (op == QLatin1String("detailsInStock"))
        r = s.wh().setItemDetails(a, ItemDetails{{}, {}, 0, 0, QStringLiteral("fifo"), {}});
    QCOMPARE(r.error, error);
    QCOMPARE(snapshot(s.d()), before);
}

// A surplus is valued at the average of the whole stock, else at the purchase price: 1,25 a unit, two units.
void TestWarehousing::countValuesSurplus()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    s.buy({{a, 3'000'000, 1000, 0}});
    QVERIFY(s.wh().transfer(Day, a, 1000, 1, 2, 0, {}).ok());
    // Warehouse 2 holds 1 unit by the books and 1,5 are found. The surplus of 0,5 takes the
    // average of both warehouses together, 10,00 for 3 units.
    const OpResult surplus = s.wh().count(Day, a, 2, 0, 1500, QStringLiteral("609"), QStringLiteral("702"));
    QVERIFY2(surplus.ok(), qPrintable(surplus.error));
    QCOMPARE(s.count(QStringLiteral("SELECT value_cents FROM stock_moves WHERE kind = 'surplus'")), 167); // 1000 × 0,5 / 3

    StockItem priced = *s.service().item(s.goods(QStringLiteral("P")));
    // 1,25 in millionths. The item has no stock and so no average, which is why the purchase price
    // is used: 2 × 1,25 = 2,50.
    priced.purchasePriceMicros = 1'250'000;
    QVERIFY(s.service().saveItem(priced).ok());
    const OpResult byPrice = s.wh().count(Day, priced.id, 1, 0, 2000, QStringLiteral("609"), QStringLiteral("702"));
    QVERIFY2(byPrice.ok(), qPrintable(byPrice.error));
    QCOMPARE(s.service().bookValue(priced.id, Day, 0), qint64(250));
    QVERIFY(byPrice.id > 0);

    // Of no value: a stock document without journal lines carries the move.
    const qint64 bare = s.goods(QStringLiteral("B"));
    // Neither stock nor a purchase price, so the unit found is worth nothing. The quantity must
    // still be recorded.
    const OpResult free = s.wh().count(Day, bare, 1, 0, 1000, QStringLiteral("609"), QStringLiteral("702"));
    QVERIFY2(free.ok(), qPrintable(free.error));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ? AND value_cents = 0"),
                     {free.id}),
             qint64(1));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {free.id}), qint64(0));
    QCOMPARE(s.service().onHand(bare, Day, 1, 0), qint64(1000));
}

void TestWarehousing::writeDownAndTurnover()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    // Bought in February, so the goods make up the opening balance of the March turnover.
    const qint64 delivery = s.buy({{a, 10'000'000, 100000, 0}}, QDate(2025, 2, 10));
    const QDate from(2025, 3, 1);
    const QDate to(2025, 3, 31);
    QVERIFY(s.wh().spreadCosts(s.costDocument(5000, Day), delivery, false).ok());
    QVERIFY(s.wh().transfer(Day, a, 2000, 1, 2, 0, {}).ok());
    const OpResult draft = s.wh().writeDown(Day.addDays(1), a, Money{3000}, QStringLiteral("609"), false);
    QVERIFY(draft.ok());
    QCOMPARE(s.service().bookValue(a, to, 0), qint64(105000)); // a draft lowers nothing

    QList<StockTurnover> lines = s.wh().turnover(from, to);
    // One line for the item, although after the transfer it lies in two warehouses.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].openingQty, qint64(10000));
    QCOMPARE(lines[0].receivedQty, qint64(0)); // the transfer is neither in nor out
    // The cost spread in March is a change of value without quantity on the receipt side.
    QCOMPARE(lines[0].receivedValue, qint64(5000));
    QCOMPARE(lines[0].issuedValue, qint64(0));

    QVERIFY(s.wh().writeDown(Day.addDays(1), a, Money{3000}, QStringLiteral("609"), true).ok());
    lines = s.wh().turnover(from, to);
    QCOMPARE(lines[0].receivedValue, qint64(2000)); // 50,00 landed and 30,00 written down
    QCOMPARE(lines[0].issuedValue, qint64(0));
    // Opening plus received less issued must come to the book value at the end of the period.
    QCOMPARE(lines[0].openingValue + lines[0].receivedValue - lines[0].issuedValue, s.service().bookValue(a, to, 0));
    QCOMPARE(s.stockSide(QStringLiteral("304"), to), s.ledger(QStringLiteral("304"), to));
    // The period ends before the first purchase, so the item has no line rather than a line of
    // zeros.
    QVERIFY(s.wh().turnover(QDate(2025, 1, 1), QDate(2025, 1, 31)).isEmpty());
}

// A reversal is a red entry on the side of what it takes back, as on the stock account: 10 for 1 000,00 at 100,00
// each, so 4 sold cost 400,00.
void TestWarehousing::turnoverReadsReversals_data()
{
    // The expected columns are pairs of quantity and value, and both may be negative.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("opening");  // quantity and value
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("issued");

    const QDate march(2025, 3, 1);
    // Both reversals fall in the same month as what they reverse. The second purchase is 5 − 5 and
    // 600,00 − 600,00 on the receipt side, and the sale comes to zero on the issue side.
    QTest::newRow("storno of a sale and of a purchase")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 storno; 05.03 buy 5 600,00; 06.03 storno" << march << "0 0,00"
        << "10 1000,00" << "0 0,00";
    QTest::newRow("whole credit note of a sale")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 note" << march << "0 0,00" << "10 1000,00" << "0 0,00";
    // Three entries on the issue side: 4 out, 4 back by the note, 4 out again by its storno, which
    // leaves 4 for 400,00.
    QTest::newRow("storno of the whole credit note")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 note; 05.03 storno" << march << "0 0,00" << "10 1000,00"
        << "4 400,00";
    // The sale was in February, so March holds the reversal alone and its issues are negative: 6 −
    // (−4) = 10 units at the end.
    QTest::newRow("storno of an earlier sale")
        << "10.02 buy 10 1000,00; 20.02 sell 4; 04.03 storno" << march << "6 600,00" << "0 0,00" << "-4 -400,00";
    // A credit note of lines corrects its sale: the goods it gives back lower the issue, at their cost.
    QTest::newRow("credit note of lines to a sale")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 return 1" << march << "0 0,00" << "10 1000,00" << "3 300,00";
    QTest::newRow("storno of the credit note of lines")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 return 1; 05.03 storno" << march << "0 0,00" << "10 1000,00"
        << "4 400,00";
    QTest::newRow("credit note of lines to an earlier sale")
        << "10.02 buy 10 1000,00; 20.02 sell 4; 04.03 return 1" << march << "6 600,00" << "0 0,00" << "-1 -100,00";
    // The supplier's credit note lowers the price of the goods taken in: the part of the goods still held lowers
    // the receipt, and the part of the 4 sold, 40,00, leaves their cost of sales for the stock account.
    QTest::newRow("supplier's credit note") << "02.03 buy 10 1000,00; 04.03 less 100,00" << march << "0 0,00"
                                            << "10 900,00" << "0 0,00";
    // The 100,00 is shared over the 10 units bought: 60,00 falls on the 6 still held and 40,00 on
    // the 4 sold. The receipt becomes 1 000,00 − 60,00 = 940,00 and the 6 units are left at
    // 540,00.
    QTest::newRow("supplier's credit note after a sale")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 less 100,00" << march << "0 0,00" << "10 940,00" << "4 400,00";
    QTest::newRow("storno of the supplier's credit note")
        << "02.03 buy 10 1000,00; 04.03 less 100,00; 05.03 storno" << march << "0 0,00" << "10 1000,00" << "0 0,00";
    // The goods came in before the period, so March shows a negative value with no quantity.
    QTest::newRow("supplier's credit note to an earlier purchase")
        << "10.02 buy 10 1000,00; 04.03 less 100,00" << march << "10 1000,00" << "0 -100,00" << "0 0,00";
    // A write-down is a change of value on the issue side, its storno a red one there; a cost spread onto the goods
    // is one on the receipt side, its storno a red one there. 10 for 100,00 each time.
    QTest::newRow("storno of an earlier write-down")
        << "10.02 buy 10 100,00; 20.02 down 20,00; 05.03 storno" << march << "10 80,00" << "0 0,00" << "0 -20,00";
    QTest::newRow("write-down and its storno") << "02.03 buy 10 100,00; 03.03 down 20,00; 04.03 storno" << march
                                               << "0 0,00" << "10 100,00" << "0 0,00";
    // The storno is the only March entry: −5,00 on the receipt side, with no quantity.
    QTest::newRow("storno of an earlier freight")
        << "10.02 buy 10 100,00; 20.02 freight 5,00; 05.03 storno" << march << "10 105,00" << "0 -5,00" << "0 0,00";
    QTest::newRow("freight and its storno") << "02.03 buy 10 100,00; 03.03 freight 5,00; 04.03 storno" << march
                                            << "0 0,00" << "10 100,00" << "0 0,00";
}

void TestWarehousing::turnoverReadsReversals()
{
    QFETCH(QString, script);
    QFETCH(QDate, from);
    QFETCH(QString, opening);
    QFETCH(QString, received);
    QFETCH(QString, issued);
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    dated(s, a, script);
    const QDate to(2025, 3, 31);
    const QList<StockTurnover> lines = s.wh().turnover(from, to);
    QCOMPARE(lines.size(), 1);
    const QStringList o = opening.split(QLatin1Char(' '));
    const QStringList in = received.split(QLatin1Char(' '));
    const QStringList out = issued.split(QLatin1Char(' '));
    QCOMPARE(lines[0].openingQty, milli(o[0]));
    QCOMPARE(lines[0].openingValue, cents(o[1]));
    QCOMPARE(lines[0].receivedQty, milli(in[0]));
    QCOMPARE(lines[0].receivedValue, cents(in[1]));
    QCOMPARE(lines[0].issuedQty, milli(out[0]));
    QCOMPARE(lines[0].issuedValue, cents(out[1]));
    // The two sides are compared with the debit and credit of account 304 one by one. A reversal
    // booked on the wrong side would leave the balance right and still fail here.
    const AccountTurnover books = Ledger(*s.db).turnover(QStringLiteral("304"), from, to);
    QCOMPARE(lines[0].receivedValue, books.debit.cents);
    QCOMPARE(lines[0].issuedValue, books.credit.cents);
    // The same equation for the quantity as for the value: opening plus received less issued is
    // what is on hand at the end.
    QCOMPARE(lines[0].openingQty + lines[0].receivedQty - lines[0].issuedQty, s.service().onHand(a, to, 0, 0));
}

void TestWarehousing::receiveAgainstPurchase()
{
    Store s;
    const qint64 lot = s.goods(QStringLiteral("L"), QStringLiteral("average"), QStringLiteral("lot"));
    const qint64 serial = s.goods(QStringLiteral("S"), QStringLiteral("average"), QStringLiteral("serial"));
    // Tracked goods are not taken in by the posting: the purchase leaves its value unassigned.
    const qint64 doc = s.buy({{lot, 2'000'000, 3000, 0}, {serial, 1'000'000, 1000, 0}}, QDate(2025, 2, 20));
    // 30,00 for the lot goods and 10,00 for the serial goods, both waiting to be taken in by hand.
    QCOMPARE(s.service().unassigned(doc), qint64(4000));
    // The goods are tracked by lot, so a receipt without a lot number is refused even though
    // quantity and value fit.
    QCOMPARE(s.wh().receive(doc, lot, 2000, Money{3000}, 2, QString(), {}).error,
             QStringLiteral("Въведете номера на партидата."));
    // The number is stored without its outer spaces, which the lot list below confirms.
    const OpResult r = s.wh().receive(doc, lot, 2000, Money{3000}, 2, QStringLiteral(" П-1 "), QDate(2025, 6, 1));
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The id returned here is that of the stock move. The move takes the date of the purchase,
    // 20.02.2025; the call passes no date of receipt.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT move_date FROM stock_moves WHERE id = ?"), {r.id}).toString(),
             QStringLiteral("2025-02-20"));
    QCOMPARE(s.wh().lots(lot, Far, 2, true).first().lotNo, QStringLiteral("П-1"));
    // 40,00 − 30,00 leaves 10,00, and one cent more is refused.
    QCOMPARE(s.wh().receive(doc, serial, 1000, Money{1001}, 1, QStringLiteral("SN"), {}).error,
             QStringLiteral("Остават за разпределяне 10,00 EUR от стойността на ФП %1.").arg(doc));
    QVERIFY(s.wh().receive(doc, serial, 1000, Money{1000}, 1, QStringLiteral("SN"), {}).ok());
    QCOMPARE(s.service().unassigned(doc), qint64(0));
    // Nothing is left to assign either, but the number already in use is what gets reported: the
    // serial number is checked before the value.
    QCOMPARE(s.wh().receive(doc, serial, 1000, Money{1}, 1, QStringLiteral("SN"), {}).error,
             QStringLiteral("Сериен номер SN вече е заприходен."));
    const qint64 sale = s.sell({}).id;
    // A sale is not a document goods can be received against, whatever the value asked for.
    QCOMPARE(s.wh().receive(sale, lot, 1000, Money{1}, 1, QStringLiteral("X"), {}).error,
             QStringLiteral("Заприхождаването е към осчетоводен, несторниран документ за покупка."));
    QCOMPARE(s.stockSide(QStringLiteral("304"), Far), s.ledger(QStringLiteral("304"), Far));
}

// A transfer dated before issues from its source must not leave those issues without stock.
void TestWarehousing::backdatedTransferIsRefused()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    s.buy({{a, 5'000'000, 500, 0}});
    // Leaves 1 of the 5 units from 15.03.2025 on; that is all a transfer dated earlier may take.
    QVERIFY(s.wh().issue(StockIssue{Day.addDays(5), a, 4000, 1, 0, QStringLiteral("702"), {}, QStringLiteral("issue")}).ok());
    const QString before = snapshot(s.d());
    const OpResult r = s.wh().transfer(Day.addDays(1), a, 3000, 1, 2, 0, {});
    // Moving 3 on 11.03 would leave 2, enough on that day, but 4 go out on 15.03. The refusal
    // names the day on which the stock would run short, not the day of the transfer.
    QVERIFY(r.error.startsWith(QStringLiteral("След преместването наличността на A в склада към 15.03.2025")));
    QCOMPARE(snapshot(s.d()), before);
    // Moving 1 leaves exactly the 4 that are issued later, so a balance of zero is allowed.
    QVERIFY(s.wh().transfer(Day.addDays(1), a, 1000, 1, 2, 0, {}).ok());
}

void TestWarehousing::alertsAndSlowItems()
{
    Store s;
    const qint64 low = s.goods(QStringLiteral("Ниска"));
    // A minimum of 5 units against the 4 bought below, which gives the "low" signal.
    QVERIFY(s.wh().setItemDetails(low, ItemDetails{{}, {}, 5000, 0, QStringLiteral("average"), {}}).ok());
    s.buy({{low, 4'000'000, 400, 0}}, Day.addDays(-120));
    const qint64 lot = s.goods(QStringLiteral("Партидна"), QStringLiteral("average"), QStringLiteral("lot"));
    // Expiry one day before the day of the list, on it, at the limit of 30 days and one day past
    // it, to fix both ends of the range.
    for (const auto &[no, days] : {std::pair{QStringLiteral("Е1"), -1}, {QStringLiteral("Е2"), 0},
                                   {QStringLiteral("Е3"), 30}, {QStringLiteral("Е4"), 31}}) {
        QVERIFY(s.wh().takeIn(StockReceipt{Day.addDays(-10), lot, 1000, 0, 1, no, Day.addDays(days), {}, {},
                                           QStringLiteral("surplus")})
                    .ok());
    }

    QStringList found;
    for (const StockSignal &signal : s.wh().alerts(Day, 30))
        found << signal.kind + QLatin1Char(' ') + signal.text;
    // A lot counts as expired from the day after its date: the one that expires on the day itself
    // is still "expiring". The limit of 30 days is included, and the lot at 31 days is not
    // reported.
    QCOMPARE(found, QStringList({QStringLiteral("low минимум 5 бр"), QStringLiteral("expired партида Е1, срок 09.03.2025"),
                                 QStringLiteral("expiring партида Е2, срок 10.03.2025"),
                                 QStringLiteral("expiring партида Е3, срок 09.04.2025")}));

    // The lot goods came in only 10 days before, so with a limit of 90 days just the first item is
    // listed.
    const QList<SlowItem> slow = s.wh().slowMoving(Day, 90);
    QCOMPARE(slow.size(), 1);
    QCOMPARE(slow[0].item.id, low);
    QCOMPARE(slow[0].idleDays, 120);
    // The item has not been issued at all: the days are counted from its receipt and the date of
    // the last issue stays invalid.
    QVERIFY(!slow[0].lastIssue.isValid());
}

// A document that is reversed and its reversal moved nothing, nor a sale whose goods notes of lines all took back:
// the list at 31.03 counts from the last issue that stands on that day, or else from the first receipt that stands.
void TestWarehousing::slowItemsSkipReversals_data()
{
    QTest::addColumn<QString>("script");
    // Days up to 31.03.2025: 88 from 02.01, 58 from 01.02 and 39 from 20.02.
    QTest::addColumn<int>("idle"); // -1: not listed
    QTest::addColumn<QDate>("lastIssue");

    QTest::newRow("reversed purchase") << "02.01 buy 10 1000,00; 01.03 buy 5 600,00; 05.03 storno" << 88 << QDate();
    QTest::newRow("reversed sale") << "02.01 buy 10 1000,00; 01.03 sell 4; 05.03 storno" << 88 << QDate();
    QTest::newRow("whole credit note of a sale") << "02.01 buy 10 1000,00; 01.03 sell 4; 05.03 note" << 88 << QDate();
    QTest::newRow("storno of the whole credit note")
        << "02.01 buy 10 1000,00; 01.02 sell 4; 01.03 note; 05.03 storno" << 58 << QDate(2025, 2, 1);
    // The storno removes the receipt of 02.01 from the count, so the first one that stands is that
    // of 20.02.
    QTest::newRow("first purchase reversed") << "02.01 buy 10 1000,00; 03.01 storno; 20.02 buy 5 600,00" << 39
                                             << QDate();
    // Issued 26 days before the day of the list, which is under the limit of 30. The date in the
    // last column is not compared for a row of −1.
    QTest::newRow("sale that stands") << "02.01 buy 10 1000,00; 05.03 sell 4" << -1 << QDate(2025, 3, 5);
    // A credit note of lines that takes back all of a sale's goods leaves it no issue, as the whole note does.
    QTest::newRow("credit note of lines of all the sale")
        << "02.01 buy 10 1000,00; 01.03 sell 4; 05.03 return 4" << 88 << QDate();
    // Neither note takes back the whole sale, but 1 + 3 = 4 do, so the notes have to be added up.
    QTest::newRow("notes of lines of all the sale between them")
        << "02.01 buy 10 1000,00; 01.03 sell 4; 03.03 return 1; 05.03 return 3" << 88 << QDate();
    // One unit of the four stays sold, so the sale still counts as an issue and its date stands,
    // not that of the note.
    QTest::newRow("credit note of lines of part of the sale")
        << "02.01 buy 10 1000,00; 01.02 sell 4; 05.03 return 3" << 58 << QDate(2025, 2, 1);
    QTest::newRow("storno of the credit note of lines")
        << "02.01 buy 10 1000,00; 01.02 sell 4; 01.03 return 4; 05.03 storno" << 58 << QDate(2025, 2, 1);
    // A note dated after the list's day had not taken the goods back on it.
    QTest::newRow("credit note of lines after the day")
        << "02.01 buy 10 1000,00; 01.02 sell 4; 05.04 return 4" << 58 << QDate(2025, 2, 1);
    QTest::newRow("whole credit note after the day")
        << "02.01 buy 10 1000,00; 01.02 sell 4; 05.04 note" << 58 << QDate(2025, 2, 1);
}

void TestWarehousing::slowItemsSkipReversals()
{
    QFETCH(QString, script);
    QFETCH(int, idle);
    QFETCH(QDate, lastIssue);
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    dated(s, a, script);
    const QList<SlowItem> slow = s.wh().slowMoving(QDate(2025, 3, 31), 30);
    // For an item that must not be listed there is no line to compare, so the test ends here.
    if (idle < 0) {
        QVERIFY(slow.isEmpty());
        return;
    }
    QCOMPARE(slow.size(), 1);
    QCOMPARE(slow[0].idleDays, idle);
    QCOMPARE(slow[0].lastIssue, lastIssue);
}

// The storno of a return to the supplier takes that return back: it is no return from a customer.
void TestWarehousing::cardNamesReversalsByWhatTheyTakeBack()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    s.buy({{a, 3'000'000, 900, 0}});
    const OpResult back =
        s.wh().issue(StockIssue{Day.addDays(1), a, 1000, 1, 0, QStringLiteral("401"), {}, QStringLiteral("return")});
    QVERIFY2(back.ok(), qPrintable(back.error));
    s.storno(back.id, Day.addDays(2));
    // The card starts the day after the purchase, so its three rows are the opening with 3 units,
    // the return and the storno.
    const QList<StockCardRow> rows = s.wh().card(a, Day.addDays(1), Day.addDays(2));
    QCOMPARE(rows.size(), 3);
    // The text ends with the title of the operation, after the separator. The storno in the next
    // row must carry the title of the return it takes back.
    QVERIFY2(rows[1].text.endsWith(QStringLiteral(" · Върнато на доставчик")), qPrintable(rows[1].text));
    QVERIFY2(rows[2].text.endsWith(QStringLiteral(" · Върнато на доставчик")), qPrintable(rows[2].text));
    QCOMPARE(rows[2].quantity, qint64(1000));
    QCOMPARE(rows[2].quantityOnHand, qint64(3000));
}

// A move stands on the side of what it stands for, as on the stock account: a reversal a red figure on the side of
// what it takes back, a note of lines on its sale's. The rows after the opening, "side quantity =on hand title".
void TestWarehousing::cardSidesFollowWhatMovesStandFor_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("rows");

    // A negative quantity on the "out" side raises what is on hand: 6 − (−4) = 10.
    QTest::newRow("storno of a sale") << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 storno"
                                      << "in 10 =10 Приемане; out 4 =6 Изписване; out -4 =10 Изписване";
    // The goods leave, yet the row stays on the receipt side with a minus, since it takes back a
    // receipt.
    QTest::newRow("storno of a purchase") << "02.03 buy 10 1000,00; 03.03 storno"
                                          << "in 10 =10 Приемане; in -10 =0 Приемане";
    QTest::newRow("whole credit note and its storno")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 note; 05.03 storno"
        << "in 10 =10 Приемане; out 4 =6 Изписване; out -4 =10 Изписване; out 4 =6 Изписване";
    QTest::newRow("credit note of lines and its storno")
        << "02.03 buy 10 1000,00; 03.03 sell 4; 04.03 return 1; 05.03 storno"
        << "in 10 =10 Приемане; out 4 =6 Изписване; out -1 =7 Изписване; out 1 =6 Изписване";
    QTest::newRow("write-down and its storno") << "02.03 buy 10 100,00; 03.03 down 20,00; 04.03 storno"
                                               << "in 10 =10 Приемане; out 0 =10 Обезценка; out 0 =10 Обезценка";
    QTest::newRow("freight and its storno")
        << "02.03 buy 10 100,00; 03.03 freight 5,00; 04.03 storno"
        << "in 10 =10 Приемане; in 0 =10 Разходи по доставката; in 0 =10 Разходи по доставката";
}

void TestWarehousing::cardSidesFollowWhatMovesStandFor()
{
    QFETCH(QString, script);
    QFETCH(QString, rows);
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    dated(s, a, script);
    QStringList got;
    // mid(1) drops the opening row. An ordinary issue has a negative quantity, so rows on the
    // issue side are negated for the text: a sale of −4 reads "out 4" and its storno of +4 reads
    // "out -4". The title is what follows the last separator.
    for (const StockCardRow &row : s.wh().card(a, QDate(2025, 3, 1), QDate(2025, 3, 31)).mid(1))
        got << QStringLiteral("%1 %2 =%3 %4")
                   .arg(row.issue ? QStringLiteral("out") : QStringLiteral("in"),
                        StockService::formatQty(row.issue ? -row.quantity : row.quantity),
                        StockService::formatQty(row.quantityOnHand), row.text.section(QStringLiteral(" · "), -1));
    QCOMPARE(got.join(QStringLiteral("; ")), rows);
}

// The issue of the stock service: one stock document, its line equal to the moves.
void TestWarehousing::stockDocumentIssue()
{
    Store s;
    const qint64 a = s.goods(QStringLiteral("A"));
    s.buy({{a, 3'000'000, 1000, 0}});
    // A note of nothing but spaces counts as no note, so the basis falls back to the title and the
    // item name.
    const OpResult r = s.service().issue(Day, a, 1000, QStringLiteral("  "), QStringLiteral("702"));
    QVERIFY2(r.ok(), qPrintable(r.error));
    // A third of 10,00 rounds to 3,33, and the journal line must carry the same 333 cents as the
    // move.
    QCOMPARE(s.issued(r.id), qint64(333));
    QCOMPARE(s.costLines(r.id), qint64(333));
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {r.id}).toString(),
             QStringLiteral("Изписване на A"));
    s.buy({{a, 1'000'000, 100, 0}}, Day.addDays(2));
    // The purchase two days after Day is already there, so an issue dated one day after Day would
    // come before it.
    QCOMPARE(s.service().issue(Day.addDays(1), a, 1000, {}, QStringLiteral("702")).error,
             QStringLiteral("Има по-късни движения на A: изписването е с дата след тях."));
    QCOMPARE(s.stockSide(QStringLiteral("304"), Far), s.ledger(QStringLiteral("304"), Far));

    // A return to the supplier without a note is based on its title and the item.
    const OpResult back = s.wh().issue(StockIssue{Day.addDays(2), a, 500, 1, 0, QStringLiteral("401"), {}, QStringLiteral("return")});
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {back.id}).toString(),
             QStringLiteral("Върнато на доставчик на A"));

    // The receipt of the stock service into the main warehouse, within what the purchase left unassigned.
    const qint64 lot = s.goods(QStringLiteral("L"), QStringLiteral("average"), QStringLiteral("lot"));
    const qint64 doc = s.buy({{lot, 2'000'000, 700, 0}});
    // The purchase left 7,00 unassigned, and one cent more is refused.
    QCOMPARE(s.service().receive(doc, lot, 2000, Money{701}).error,
             QStringLiteral("Остават за разпределяне 7,00 EUR от стойността на ФП %1.").arg(doc));
    // This receive() returns the id of the purchase document, while the one of the warehouse
    // service returns that of the move.
    QCOMPARE(s.service().receive(doc, lot, 2000, Money{700}).id, doc);
    QCOMPARE(s.service().unassigned(doc), qint64(0));
    // The return to the supplier is a stock document, so nothing can be received against it. The
    // text shows the number as an integer, which is why the stored text is converted before it is
    // compared.
    QCOMPARE(s.service().receive(back.id, lot, 1000, Money{1}).error,
             QStringLiteral("СР %1 не е документ за покупка.").arg(
                 s.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {back.id}).toLongLong()));
}

QTEST_GUILESS_MAIN(TestWarehousing)
#include "tst_warehousing.moc"
