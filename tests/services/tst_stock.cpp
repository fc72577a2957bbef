/*
 * Tests the stock service from quantity text and item records through to the moves and cost lines
 * that posted documents leave behind. The tests that need a database each build a Stock of their
 * own, so nothing passes from one test or table row to the next. Some write moves and value
 * adjustments straight into the tables and read back balances or issue plans; others post
 * purchases, sales, stornos and write-downs and compare the stock account in the ledger with the
 * stock's own value. Stock quantities are in thousandths, the quantities of document lines in
 * millionths, values in cents and item prices in millionths.
 */
#include "stockfixture.h"

#include "services/analytics.h"
#include "services/documents.h"
#include "services/warehousing.h"

using namespace tuvel;
using namespace tuvel::test::stock;

namespace {

// Reads a comma-separated cell of a test table. Empty parts are skipped, so an empty cell gives an
// empty list, which the write-down rows without a sale depend on. A part that is not a number
// becomes 0 without any warning, so a slip in a table shows up only as a failed comparison.
QList<qint64> numbers(const QString &text)
{
    QList<qint64> list;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << part.trimmed().toLongLong();
    return list;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. The class has no fields, so
// the tests can be reordered or run singly.
class TestStock : public QObject {
    Q_OBJECT

private slots:
    void formatQty_data();
    void formatQty();
    void parseQty_data();
    void parseQty();

    void savesItems();
    void refusesItems_data();
    void refusesItems();
    void itemKindChanges();
    void saleIssueSetting();

    void liveMoves();
    void valueAndBalances();
    void averagePrice_data();
    void averagePrice();
    void unassignedAndMoveList();

    void planRefusals();
    void valuation_data();
    void valuation();
    void lotsByExpiry();
    void warehousesAndLots();

    void receiptsByDeal();
    void saleIssuesAndCostLines();
    void saleBeyondStockRollsBack();
    void saleAfterTheStockAccountMoved();
    void saleSwitchesAndNotes();
    void stornoTakesMovesBack();
    void partialIssuesKeepEveryUnit_data();
    void partialIssuesKeepEveryUnit();
    void writeDownByLot_data();
    void writeDownByLot();
};

// The text has a decimal comma and as few decimals as the value needs: 1500 thousandths is 1,500
// and prints as 1,5, while 5 keeps its leading zeros as 0,005.
void TestStock::formatQty_data()
{
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("whole") << qint64(15000) << "15";
    QTest::newRow("negative whole") << qint64(-2000) << "-2";
    QTest::newRow("half") << qint64(1500) << "1,5";
    QTest::newRow("negative half") << qint64(-1500) << "-1,5";
    QTest::newRow("three decimals") << qint64(1234) << "1,234";
    QTest::newRow("one thousandth") << qint64(5) << "0,005";
    // The whole part of −250 ÷ 1000 is 0 and has no sign, so the minus must be taken from the
    // quantity itself.
    QTest::newRow("negative quarter") << qint64(-250) << "-0,25";
    // 1 234 567 890 120 thousandths are 1 234 567 890,120 units. Only the last zero goes, and no
    // thousands separator comes in.
    QTest::newRow("large, no grouping") << qint64(1234567890120) << "1234567890,12";
}

void TestStock::formatQty()
{
    QFETCH(qint64, qty);
    QFETCH(QString, text);
    QCOMPARE(StockService::formatQty(qty), text);
}

// Input is read more freely than it is printed: comma or point, blanks around or between the
// digits, a hyphen or the typographic minus. What cannot be kept exactly in thousandths is
// refused, not rounded.
void TestStock::parseQty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("qty");
    QTest::newRow("comma, blanks") << " 2,5 " << true << qint64(2500);
    QTest::newRow("point") << "2.5" << true << qint64(2500);
    QTest::newRow("grouped thousands") << "1 000" << true << qint64(1000000);
    QTest::newRow("negative") << "-3" << true << qint64(-3000);
    QTest::newRow("minus sign, thousandths") << "−0,125" << true << qint64(-125);
    // More than three decimals pass when the extra ones are zeros, since 1,500000 is still exactly
    // 1500 thousandths; 0,0005 in the next row would lose half a thousandth.
    QTest::newRow("trailing zeros beyond three") << "1,500000" << true << qint64(1500);
    QTest::newRow("four decimals") << "0,0005" << false << qint64(0);
    QTest::newRow("two separators") << "1,2.3" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "две" << false << qint64(0);
}

void TestStock::parseQty()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, qty);
    const std::optional<qint64> parsed = StockService::parseQty(text);
    QCOMPARE(parsed.has_value(), valid);
    // A refused text gives an empty optional, which must not be dereferenced. The 0 in the invalid
    // rows only fills the column and is never compared.
    if (valid)
        QCOMPARE(*parsed, qty);
}

// Saves a product and a service and reads them back both by SQL and through item(), because the
// two differ: what was not filled in is NULL in the table but 0 or an empty string in the loaded
// item.
void TestStock::savesItems()
{
    Stock b;
    StockItem in;
    in.code = QStringLiteral("  К-1 ");
    in.name = QStringLiteral(" Кафе на зърна ");
    in.unit = QStringLiteral(" кг ");
    in.accountCode = QStringLiteral("304");
    in.vatDeal = QStringLiteral(" 20 ");
    in.incomeAccount = QStringLiteral("702");
    // The description is cleaned inside as well as at its ends: the run of three blanks, the tab
    // with its blank and the double blank each become one blank.
    in.description = QStringLiteral("  Арабика   100 %\t от  Бразилия ");
    const int audits = b.audits();
    const OpResult r = b.service().saveItem(in);
    QCOMPARE(r.error, QString());
    QVERIFY(r.id > 0);
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT code, name, unit, sale_price_micros, purchase_price_micros, "
                                            "vat_deal, expense_account, description FROM stock_items WHERE id = ?"),
                             {r.id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("К-1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Кафе на зърна"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("кг"));
    // A price that was not entered is stored as NULL, not as 0; the same holds for the empty
    // expense account checked below.
    QVERIFY(q.value(3).isNull());
    QVERIFY(q.value(4).isNull());
    QCOMPARE(q.value(5).toString(), QStringLiteral("20"));
    QVERIFY(q.value(6).isNull());
    QCOMPARE(q.value(7).toString(), QStringLiteral("Арабика 100 % от Бразилия"));
    // One save leaves one audit record, naming the item by its trimmed name and carrying the id
    // that saveItem returned.
    QCOMPARE(b.audits(), audits + 1);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Добавена стока Кафе на зърна"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("stock_item"));
    QCOMPARE(b.lastRecord().entityId, r.id);

    const StockItem loaded = *b.service().item(r.id);
    QCOMPARE(loaded.salePriceMicros, 0);
    QCOMPARE(loaded.incomeAccount, QStringLiteral("702"));
    QCOMPARE(loaded.expenseAccount, QString());
    QCOMPARE(loaded.valuation, QStringLiteral("average"));
    // An unknown id gives an empty optional, not a blank item, so a caller has to test the result
    // before using it.
    QVERIFY(!b.service().item(r.id + 100));

    // A new service gets 304 whatever account it came with; an existing one keeps its account.
    StockItem service;
    service.code = QStringLiteral("У-1");
    service.name = QStringLiteral("Доставка");
    service.kind = QStringLiteral("service");
    service.accountCode = QStringLiteral("702");
    service.salePriceMicros = 12'500'000;
    service.id = b.service().saveItem(service).id;
    QCOMPARE(b.service().item(service.id)->accountCode, QStringLiteral("304"));
    QCOMPARE(b.service().item(service.id)->salePriceMicros, 12'500'000);
    // The table now says 302 while the object in memory still says 702. Finding 302 after the next
    // save shows that the stored account was kept, and neither the incoming 702 nor the default
    // 304 was written.
    b.db->exec(QStringLiteral("UPDATE stock_items SET account_code = '302' WHERE id = ?"), {service.id});
    service.active = false;
    QCOMPARE(b.service().saveItem(service).error, QString());
    QCOMPARE(b.service().item(service.id)->accountCode, QStringLiteral("302"));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Променена услуга Доставка"));

    // The list: everything by name for an empty kind, or one kind.
    QList<StockItem> all = b.service().items();
    // Inactive items stay in the list: the service was switched off above and still comes first,
    // Доставка sorting before Кафе.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).name, QStringLiteral("Доставка"));
    QVERIFY(!all.at(0).active);
    QCOMPARE(b.service().items(QString()).size(), 2);
    QCOMPARE(b.service().items(QStringLiteral("service")).size(), 1);
    // A kind that no item has gives an empty list; only an empty kind means no filter.
    QCOMPARE(b.service().items(QStringLiteral("other")).size(), 0);
}

// Each row spoils one field of an item that would otherwise be accepted. The error column holds
// the start of the expected message, not necessarily the whole of it.
void TestStock::refusesItems_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("no code") << "code" << " " << "Въведете код, наименование и мярка.";
    QTest::newRow("no unit") << "unit" << "" << "Въведете код, наименование и мярка.";
    QTest::newRow("unknown kind") << "kind" << "Goods" << "Изберете стока или услуга.";
    QTest::newRow("expense account for goods") << "account" << "602" << "Сметката на стоката е от раздел 3, напр. 304.";
    // Account 30 is in section 3 as well, so the section alone is not enough: a group account
    // cannot hold stock.
    QTest::newRow("group account") << "account" << "30" << "Сметката на стоката е от раздел 3, напр. 304.";
    QTest::newRow("no income account") << "income" << "7099" << "Няма активна сметка 7099.";
    QTest::newRow("no expense account") << "expense" << "6099 " << "Няма активна сметка 6099 .";
    QTest::newRow("negative price") << "price" << "-1" << "Цената не може да е отрицателна.";
    // A rate of 100 % is 100 000 000 millionths, so this value is the first one above the limit.
    QTest::newRow("rate above 100 %") << "rate" << "100000001" << "Невалидна ставка на ДДС.";
    QTest::newRow("purchase deal") << "deal" << "ПДК" << "Видът сделка трябва да е за продажби.";
    QTest::newRow("unknown deal") << "deal" << "99" << "Видът сделка трябва да е за продажби.";
    // The code is trimmed before it is compared with the codes in use, so blanks around it do not
    // make a second А-1 possible.
    QTest::newRow("taken code") << "code" << " А-1 " << "Вече има стока или услуга с код А-1.";
    QTest::newRow("unknown id") << "id" << "999" << "Няма такава стока или услуга.";
    QTest::newRow("no right") << "user" << "" << "Нямате право за това действие";
}

void TestStock::refusesItems()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    Stock b;
    b.goods(QStringLiteral("А-1"));
    StockItem in;
    // Only code and name are filled in. The other fields keep their defaults, which have to be
    // valid, or a row would fail for a reason other than the field it spoils.
    in.code = QStringLiteral("Б-1");
    in.name = QStringLiteral("Чай");
    QString user = User;
    if (field == QLatin1String("code"))
        in.code = value;
    else if (field == QLatin1String("unit"))
        in.unit = value;
    else if (field == QLatin1String("kind"))
        in.kind = value;
    else if (field == QLatin1String("account"))
        in.accountCode = value;
    else if (field == QLatin1String("income"))
        in.incomeAccount = value;
    else if (field == QLatin1String("expense"))
        in.expenseAccount = value;
    else if (field == QLatin1String("price"))
        in.purchasePriceMicros = value.toLongLong();
    else if (field == QLatin1String("rate"))
        in.vatRateMicros = value.toLongLong();
    else if (field == QLatin1String("deal"))
        in.vatDeal = value;
    else if (field == QLatin1String("id"))
        in.id = value.toLongLong();
    else if (field == QLatin1String("user"))
        user = b.auditor();
    // Taken after the existing item А-1 is made, so that any difference later comes from the
    // refused save alone.
    const int items = b.count(QStringLiteral("SELECT COUNT(*) FROM stock_items"));
    const int audits = b.audits();
    const OpResult r = StockService{b.d(), user}.saveItem(in);
    QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    // A refusal leaves nothing behind: no id is returned, no item is written and no audit record
    // is added.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_items")), items);
    QCOMPARE(b.audits(), audits);
}

// An item with stock moves cannot become a service, since its quantity and value would have no
// goods to belong to. The other way is open for a service without moves, and the account given
// with that change is then taken over, unlike the 304 a new service gets.
void TestStock::itemKindChanges()
{
    Stock b;
    const qint64 id = b.goods(QStringLiteral("Кафе"));
    StockItem item = *b.service().item(id);
    // The move is written after the item was loaded. The refusal below therefore comes from what
    // the tables hold at the time of saving, not from the object passed in.
    b.move(id, 1000, 100);
    item.kind = QStringLiteral("service");
    QCOMPARE(b.service().saveItem(item).error, QStringLiteral("„Кафе“ има движения в склада и остава стока."));
    QCOMPARE(b.service().item(id)->kind, QStringLiteral("goods"));

    StockItem service;
    service.code = QStringLiteral("У");
    service.name = QStringLiteral("Монтаж");
    service.kind = QStringLiteral("service");
    service.id = b.service().saveItem(service).id;
    service.kind = QStringLiteral("goods");
    service.accountCode = QStringLiteral("302");
    QCOMPARE(b.service().saveItem(service).error, QString());
    QCOMPARE(b.service().item(service.id)->accountCode, QStringLiteral("302"));
    QVERIFY(b.service().item(service.id)->isGoods());
}

// Issuing stock on a sale is on unless the stored value is exactly "0". A missing key, an empty
// value, "1" and even "false" all leave it on, so a damaged setting cannot silently stop the
// issues.
void TestStock::saleIssueSetting()
{
    Stock b;
    QVERIFY(b.service().saleIssues());
    for (const QString &value : {QStringLiteral("false"), QStringLiteral(""), QStringLiteral("1")}) {
        setSetting(b.d(), QStringLiteral("stock.sale_issue"), value);
        QVERIFY2(b.service().saleIssues(), qPrintable(value));
    }
    b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'stock.sale_issue'"));
    QVERIFY(b.service().saleIssues());

    QCOMPARE(b.service().setSaleIssues(false).error, QString());
    QVERIFY(!b.service().saleIssues());
    QCOMPARE(setting(b.d(), QStringLiteral("stock.sale_issue")), QStringLiteral("0"));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Продажбата на стоки по редове не изписва от склада"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("settings"));
    QVERIFY(b.service().setSaleIssues(true).ok());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Продажбата на стоки по редове изписва от склада"));

    const QString accountant = b.accountant();
    const StockService other{b.d(), accountant};
    // The accountant lacks the right admin.settings. The refusal must also leave the value alone,
    // which the last line checks against the "on" set just before.
    QCOMPARE(other.setSaleIssues(false).error,
             b.refusal(accountant, QStringLiteral("admin.settings")));
    QVERIFY(b.service().saleIssues());
}

// The moves of a draft count only for a caller who names that draft. A document being posted can
// so see its own earlier lines, while other drafts do not reduce what it may issue. Zero as
// warehouse or lot means all of them.
void TestStock::liveMoves()
{
    Stock b;
    const qint64 item = b.goods(QStringLiteral("Кафе"));
    const StockService s = b.service();
    b.move(item, 5000, 500);                     // opening stock, no document
    // The two halves of a transfer cancel out over the company and shift one unit from warehouse 1
    // to 2: 5000 in all, 4000 in the first and 1000 in the second.
    b.move(item, -1000, -100, Day, 1, 0, 0, QStringLiteral("transfer_out"));
    b.move(item, 1000, 100, Day, 2, 0, 0, QStringLiteral("transfer_in"));
    const qint64 own = b.draft();
    const qint64 other = b.draft();
    b.move(item, -2000, -200, Day, 1, 0, own, QStringLiteral("issue"));
    b.move(item, -3000, -300, Day, 1, 0, other, QStringLiteral("issue"));
    b.move(item, 7000, 700, Day.addDays(1));

    QCOMPARE(s.onHand(item, Day, 0, 0), 5000);
    // 5000 less the 2000 of the named draft; the 3000 of the other draft stay out.
    QCOMPARE(s.onHand(item, Day, 0, 0, own), 3000);
    QCOMPARE(s.onHand(item, Day, 1, 0), 4000);
    QCOMPARE(s.onHand(item, Day, 2, 0), 1000);
    QCOMPARE(s.onHand(item, Day, 1, 0, own), 2000);
    // Book value takes no warehouse, because goods are valued over the whole company. Naming the
    // draft brings in its −200, so 500 becomes 300.
    QCOMPARE(s.bookValue(item, Day, 0), 500);
    QCOMPARE(s.bookValue(item, Day, 0, own), 300);
    QCOMPARE(s.onHand(item, Day.addDays(1), 0, 0), 12000);
    QCOMPARE(s.onHand(item, Day.addDays(-1), 0, 0), 0);

    // Once the document is posted its moves count for everyone.
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                              "VALUES (?, 1, '702', '304', 200)"),
               {own});
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {own});
    QCOMPARE(s.onHand(item, Day, 0, 0), 3000);
    // The posted 2000 now count for everyone and the named draft adds its own 3000: 5000 − 2000 −
    // 3000 = 0.
    QCOMPARE(s.onHand(item, Day, 0, 0, other), 0);
}

// Checks that balances, book values per item and per lot and the company total agree with each
// other, and that adjustments change value without touching quantity.
void TestStock::valueAndBalances()
{
    Stock b;
    const qint64 tea = b.goods(QStringLiteral("Чай"));
    const qint64 coffee = b.goods(QStringLiteral("Кафе"));
    const qint64 beans = b.goods(QStringLiteral("Боб"), QStringLiteral("average"), QStringLiteral("lot"));
    StockItem service;
    service.code = QStringLiteral("У");
    service.name = QStringLiteral("Абонамент");
    service.kind = QStringLiteral("service");
    QVERIFY(b.service().saveItem(service).ok());
    const StockService s = b.service();

    // Goods without any move are listed too, at zero and ordered by name. The service is left out,
    // so there are three balances for four items.
    QList<StockBalance> before = s.balances(Day);
    QCOMPARE(before.size(), 3);
    QCOMPARE(before.at(0).item.name, QStringLiteral("Боб"));
    QCOMPARE(before.at(1).item.name, QStringLiteral("Кафе"));
    for (const StockBalance &bal : before) {
        QCOMPARE(bal.quantity, 0);
        QCOMPARE(bal.value.cents, 0);
    }

    b.move(coffee, 10000, 10000);
    b.adjust(coffee, -2500, QStringLiteral("impairment"));
    b.adjust(coffee, -1000, QStringLiteral("impairment"), 0, b.draft()); // of a draft: does not count
    b.move(tea, 2000, 300, Day, 2);
    const qint64 l1 = b.lot(beans, QStringLiteral("L1"));
    const qint64 l2 = b.lot(beans, QStringLiteral("L2"));
    b.move(beans, 1000, 100, Day, 1, l1);
    b.move(beans, 3000, 600, Day, 2, l2);
    // A landed cost tied to no lot raises the value of the item, 100 + 600 + 50 = 750, but not
    // that of either lot, so L2 stays at 600.
    b.adjust(beans, 50, QStringLiteral("landed"));

    QCOMPARE(s.onHand(coffee, Day, 0, 0), 10000);
    // 10000 less the impairment of 2500. The further 1000 belongs to a draft and would give 6500
    // if it counted.
    QCOMPARE(s.bookValue(coffee, Day, 0), 7500);
    QCOMPARE(s.bookValue(beans, Day, l2), 600);
    QCOMPARE(s.bookValue(beans, Day, 0), 750);
    // L1 was received in warehouse 1 only. Availability is the one figure that depends on both
    // warehouse and lot.
    QCOMPARE(s.onHand(beans, Day, 2, l1), 0);
    QCOMPARE(s.onHand(beans, Day, 0, l1), 1000);

    const QList<StockBalance> after = s.balances(Day);
    QCOMPARE(after.at(1).quantity, 10000);
    QCOMPARE(after.at(1).value.cents, 7500);
    QCOMPARE(after.at(1).item.accountCode, QStringLiteral("304"));
    QCOMPARE(after.at(0).value.cents, 750);
    QCOMPARE(s.totalValue(Day), 7500 + 300 + 750);
    QCOMPARE(s.totalValue(Day.addDays(-1)), 0);
}

// The average price is the value in cents × 1000 ÷ the quantity in thousandths, rounded to a whole
// cent.
void TestStock::averagePrice_data()
{
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("price");
    // Value can remain where no quantity does; the price is then 0, as there is nothing to divide
    // by.
    QTest::newRow("nothing") << qint64(0) << qint64(500) << qint64(0);
    QTest::newRow("three units") << qint64(3000) << qint64(1000) << qint64(333);
    // In a deficit both figures are negative and the signs cancel: −500 cents over −2 units is a
    // price of 250.
    QTest::newRow("deficit") << qint64(-2000) << qint64(-500) << qint64(250);
    QTest::newRow("half a unit") << qint64(500) << qint64(3) << qint64(6);
    // 1 × 1000 ÷ 2000 is half a cent and becomes 1.
    QTest::newRow("half cent rounds up") << qint64(2000) << qint64(1) << qint64(1);
}

void TestStock::averagePrice()
{
    QFETCH(qint64, qty);
    QFETCH(qint64, value);
    QFETCH(qint64, price);
    StockBalance b;
    b.quantity = qty;
    b.value = Money{value};
    QCOMPARE(b.averagePrice().cents, price);
}

void TestStock::unassignedAndMoveList()
{
    Stock b;
    const qint64 coffee = b.goods(QStringLiteral("Кафе"));
    // A purchase that put 1000 euro on 304, of which 600 were received and 100 spread as delivery costs.
    const qint64 purchase = b.draft(QStringLiteral("ФП"), QStringLiteral("buy"));
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                              "VALUES (?, 1, '304', '401', 100000), (?, 2, '4531', '401', 20000)"),
               {purchase, purchase});
    const qint64 receipt = b.move(coffee, 6000, 60000, Day, 1, 0, purchase);
    // The issue of 10000 in the same document is not set off against the receipts; otherwise 40000
    // would appear unassigned below.
    b.move(coffee, -1000, -10000, Day, 1, 0, purchase, QStringLiteral("issue"));
    b.adjust(coffee, 10000, QStringLiteral("landed"), receipt, purchase);
    // 100000 debited to 304, less 60000 received and 10000 spread as landed cost. The VAT on 4531
    // is no stock account and does not enter.
    QCOMPARE(b.service().unassigned(purchase), 30000);
    QCOMPARE(b.service().unassigned(b.draft()), 0);
    const qint64 noStock = b.draft();
    b.move(coffee, 1000, 500, Day, 1, 0, noStock);
    // Negative when more was received than the document put on a stock account: nothing debited,
    // 500 received.
    QCOMPARE(b.service().unassigned(noStock), -500);

    // Only moves without a document or of posted documents are listed; notes fall back to the basis.
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '0000000042', basis = 'Доставка' "
                              "WHERE id = ?"),
               {purchase});
    b.db->exec(QStringLiteral("UPDATE stock_moves SET note = 'Върнати' WHERE qty_milli < 0"));
    // Written after the purchase's moves but dated a day earlier, and listed first below: the list
    // goes by date, not by the order of writing.
    b.move(coffee, 2000, 800, Day.addDays(-1));
    b.move(coffee, 2000, 800, Day.addDays(30));
    // Both end dates are included. Of the moves written, the draft's receipt and the one dated 30
    // days later are missing, which leaves three.
    const QList<StockMove> list = b.service().moves(Day.addDays(-1), Day);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).documentId, 0);
    QCOMPARE(list.at(0).reference, QString());
    QCOMPARE(list.at(0).itemName, QStringLiteral("Кафе"));
    // The reference is the document type and its number without the leading zeros. A move without
    // a document has an empty reference.
    QCOMPARE(list.at(1).reference, QStringLiteral("ФП 42"));
    QCOMPARE(list.at(1).note, QStringLiteral("Доставка"));
    QCOMPARE(list.at(1).quantity, 6000);
    QCOMPARE(list.at(1).value, 60000);
    QCOMPARE(list.at(2).note, QStringLiteral("Върнати"));
    QCOMPARE(list.at(2).date, Day);
}

// A refused plan is empty and gives its reason through the error pointer. Messages quote the
// available quantity in the item's unit and at the date asked for.
void TestStock::planRefusals()
{
    Stock b;
    const qint64 coffee = b.goods(QStringLiteral("Кафе"));
    StockItem service;
    service.code = QStringLiteral("У");
    service.name = QStringLiteral("Монтаж");
    service.kind = QStringLiteral("service");
    const qint64 serviceId = b.service().saveItem(service).id;
    const StockService s = b.service();
    QString error;
    QVERIFY(s.planIssue(serviceId, 1000, Day, 1, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Изберете стока."));
    // The item is checked before the quantity: a service with quantity 0 is refused for being a
    // service.
    QVERIFY(s.planIssue(serviceId, 0, Day, 1, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Изберете стока."));
    QVERIFY(s.planIssue(4242, 1000, Day, 1, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Изберете стока."));
    for (const qint64 qty : {qint64(0), qint64(-1000)}) {
        QVERIFY(s.planIssue(coffee, qty, Day, 1, 0, &error).isEmpty());
        QCOMPARE(error, QStringLiteral("Количеството трябва да е положително."));
    }

    b.move(coffee, 2500, 250);
    // One thousandth more than the stock is enough to refuse. Warehouse 0 asks for the company as
    // a whole.
    QVERIFY(s.planIssue(coffee, 2501, Day, 0, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Наличност на Кафе към 10.03.2025: 2,5 бр."));
    // The error pointer may be null; the empty plan alone then tells of the refusal.
    QVERIFY(s.planIssue(coffee, 2501, Day, 1, 0, nullptr).isEmpty());
    // A warehouse in deficit shows 0, not a negative number.
    b.move(coffee, -1000, -100, Day, 2, 0, 0, QStringLiteral("issue"));
    QVERIFY(s.planIssue(coffee, 1, Day, 2, 0, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Наличност на Кафе към 10.03.2025: 0 бр."));
    // Warehouse 1 still holds 2500, but the company only 1500 after the deficit in warehouse 2.
    // Issuing all of those 1500 takes all of the remaining value, 250 − 100 = 150.
    QCOMPARE(s.planIssue(coffee, 1500, Day, 1, 0, &error), (QList<IssuePart>{{0, 1500, 150}}));
}

void TestStock::valuation_data()
{
    // Receipts and value adjustments, then the issue: "qty:value" moves, "+N" a landed cost on the first move,
    // "-N" an impairment; each issue after the first is written before the next is planned.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("issues");
    QTest::addColumn<QString>("values");

    QTest::newRow("average") << "average" << "10000:10000" << "3000" << "3000";
    // 1000 × 1 ÷ 3 is 333. The second issue empties the stock and takes what is left, 667, so no
    // cent stays behind on a quantity of zero.
    QTest::newRow("average, remainder to the last") << "average" << "3000:1000" << "1000,2000" << "333,667";
    // The earlier issue used up half of the first layer. The next 10 units take its other 5 for
    // 500 and 5 of the second layer for 1000.
    QTest::newRow("fifo across layers") << "fifo" << "10000:1000,10000:2000,-5000:-500" << "10000" << "1500";
    // The landed cost of 200 belongs to the first receipt and raises that layer alone, so its 10
    // units leave at 1200.
    QTest::newRow("fifo with a landed cost") << "fifo" << "10000:1000,10000:2000,+200" << "10000" << "1200";
    // The layer would give 900 for 9 units, but the impairment left a book value of only 500. The
    // issue is then valued at the average, 500 × 9 ÷ 10 = 450, so that more than the book value
    // cannot leave.
    QTest::newRow("fifo above the book value falls back") << "fifo" << "10000:1000,-500" << "9000" << "450";
    // 10 units from the first receipt for 1000 and 2 from the second for 400. Were the transfer a
    // layer, its 5000 would be in the cost.
    QTest::newRow("fifo, transfers are no layers") << "fifo" << "10000:1000,t1000:5000,10000:2000" << "12000"
                                                   << "1400";
    // Without lots there is nothing to identify the goods by: 4 units worth 2000 give 500 for one.
    QTest::newRow("specific without lots is average") << "specific" << "3000:1000,1000:1000" << "1000" << "500";
}

void TestStock::valuation()
{
    QFETCH(QString, method);
    QFETCH(QString, history);
    QFETCH(QString, issues);
    QFETCH(QString, values);
    Stock b;
    const qint64 item = b.goods(QStringLiteral("Кафе"), method);
    qint64 first = 0;
    for (const QString &step : history.split(QLatin1Char(','))) {
        // A minus sign alone does not tell the step: "-500" is an impairment, while "-5000:-500",
        // with its colon, is an issue and is handled below.
        if (step.startsWith(QLatin1Char('+')) || (step.startsWith(QLatin1Char('-')) && !step.contains(QLatin1Char(':')))) {
            const qint64 amount = step.toLongLong();
            // The landed cost is tied to the first move, which FIFO needs in order to add it to a
            // layer. The impairment is tied to no move and lowers the item as a whole.
            b.adjust(item, amount, amount > 0 ? QStringLiteral("landed") : QStringLiteral("impairment"),
                     amount > 0 ? first : 0);
            continue;
        }
        // "t" marks a transfer arriving from outside the company's moves (no matching half): not a layer.
        const bool transfer = step.startsWith(QLatin1Char('t'));
        const QStringList parts = step.mid(transfer ? 1 : 0).split(QLatin1Char(':'));
        const qint64 qty = parts.at(0).toLongLong();
        const qint64 id = b.move(item, qty, parts.at(1).toLongLong(), Day, 1, 0, 0,
                                 transfer ? QStringLiteral("transfer_in")
                                 : qty > 0 ? QStringLiteral("receipt") : QStringLiteral("issue"));
        if (!first)
            first = id;
    }
    const QList<qint64> quantities = numbers(issues);
    const QList<qint64> expected = numbers(values);
    for (qsizetype i = 0; i < quantities.size(); ++i) {
        QString error;
        const QList<IssuePart> plan = b.service().planIssue(item, quantities.at(i), Day, 1, 0, &error);
        QCOMPARE(error, QString());
        // The item is not tracked by lot, so whatever the method and the number of layers used,
        // the plan has a single part.
        QCOMPARE(plan.size(), 1);
        QCOMPARE(plan.at(0).quantity, quantities.at(i));
        QCOMPARE(plan.at(0).value, expected.at(i));
        // Books the planned issue as a move. Without it each further plan would start from the
        // full stock, and the remainder would not come to the last.
        b.move(item, -quantities.at(i), -plan.at(0).value, Day, 1, 0, 0, QStringLiteral("issue"));
    }
}

// Lots leave in order of their expiry date, one without a date last. The lots here are made and
// received in the reverse of that order, so ids or receipt dates could not give the expected plan.
void TestStock::lotsByExpiry()
{
    Stock b;
    const qint64 item = b.goods(QStringLiteral("Мляко"), QStringLiteral("fifo"), QStringLiteral("lot"));
    const qint64 none = b.lot(item, QStringLiteral("Б"));
    const qint64 march = b.lot(item, QStringLiteral("В"), QStringLiteral("2025-03-01"));
    const qint64 january = b.lot(item, QStringLiteral("Г"), QStringLiteral("2025-01-15"));
    const qint64 elsewhere = b.lot(item, QStringLiteral("Д"), QStringLiteral("2024-12-01"));
    b.move(item, 10000, 1000, Day, 1, none);
    b.move(item, 4000, 800, Day, 1, march);
    b.move(item, 2000, 200, Day, 1, january);
    // This lot expires first of all but lies in warehouse 2, so a plan for warehouse 1 passes over
    // it.
    b.move(item, 5000, 500, Day, 2, elsewhere);
    b.move(item, 3000, 300, Day, 1); // of the item but without a lot: never offered

    QString error;
    const QList<IssuePart> plan = b.service().planIssue(item, 5000, Day, 1, 0, &error);
    QCOMPARE(error, QString());
    QCOMPARE(plan.size(), 2);
    // Expiry sets the order only: the two lots chosen have dates before the day of the issue and
    // are offered all the same.
    QCOMPARE(plan.at(0).lotId, january);
    QCOMPARE(plan.at(0).quantity, 2000);
    QCOMPARE(plan.at(1).lotId, march);
    QCOMPARE(plan.at(1).quantity, 3000);
    // One FIFO total over all lots and warehouses (half of the oldest receipt, 10 units for 10 euro),
    // shared over the parts by quantity, the last taking the rest.
    const qint64 total = plan.at(0).value + plan.at(1).value;
    QCOMPARE(total, 500);
    // 500 × 2 ÷ 5 = 200 for the January lot, which leaves 300 for the March lot, although their
    // own receipts cost 200 and 800.
    QCOMPARE(plan.at(0).value, 200);

    QVERIFY(b.service().planIssue(item, 20000, Day, 1, 0, &error).isEmpty());
    // 10 + 4 + 2 in the lots of warehouse 1. The 3 units without a lot and the 5 in warehouse 2
    // are not counted.
    QCOMPARE(error, QStringLiteral("Наличност на Мляко към 10.03.2025: 16 бр."));
}

void TestStock::warehousesAndLots()
{
    Stock b;
    // Availability per warehouse, value over the company: 5 of 8 units worth 80 euro leave for 50 euro.
    const qint64 item = b.goods(QStringLiteral("Кафе"));
    b.move(item, 5000, 5000, Day, 2);
    b.move(item, 3000, 3000, Day, 1);
    QCOMPARE(b.service().planIssue(item, 5000, Day, 2, 0, nullptr), (QList<IssuePart>{{0, 5000, 5000}}));
    // A warehouse with enough while the company holds less takes the whole book value.
    b.move(item, -4000, -4000, Day, 1, 0, 0, QStringLiteral("issue"));
    QCOMPARE(b.service().planIssue(item, 5000, Day, 2, 0, nullptr), (QList<IssuePart>{{0, 5000, 4000}}));

    // A given lot is checked in that warehouse alone and, with "specific", valued by that lot everywhere.
    const qint64 wine = b.goods(QStringLiteral("Вино"), QStringLiteral("specific"), QStringLiteral("lot"));
    const qint64 cheap = b.lot(wine, QStringLiteral("2023"));
    const qint64 dear = b.lot(wine, QStringLiteral("2019"));
    b.move(wine, 6000, 600, Day, 1, cheap);
    b.move(wine, 2000, 2000, Day, 1, dear);
    b.move(wine, 1000, 1000, Day, 2, dear);
    QString error;
    QVERIFY(b.service().planIssue(wine, 3000, Day, 1, dear, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Наличност на Вино към 10.03.2025: 2 бр."));
    QCOMPARE(b.service().planIssue(wine, 2000, Day, 1, dear, nullptr), (QList<IssuePart>{{dear, 2000, 2000}}));
    // Both warehouses give the same unit cost for the dear lot, since its 3 units worth 3000 are
    // valued together wherever they lie.
    QCOMPARE(b.service().planIssue(wine, 1000, Day, 2, dear, nullptr), (QList<IssuePart>{{dear, 1000, 1000}}));
    // Lots chosen by the plan are each valued by their own lot; a whole lot leaves with all its value.
    b.adjust(wine, 7, QStringLiteral("landed"));
    // The helper writes the adjustment without a lot, so it is tied to the cheap one here, which
    // is then worth 607 for 6 units. 607 × 3,333 ÷ 6 = 337,18 gives the 337 below.
    b.db->exec(QStringLiteral("UPDATE stock_adjustments SET lot_id = ? WHERE item_id = ?"), {cheap, wine});
    QCOMPARE(b.service().planIssue(wine, 3333, Day, 1, 0, nullptr), (QList<IssuePart>{{cheap, 3333, 337}}));
    // With no expiry dates the lot made and received first goes first, though its number is the
    // higher one. The cheap lot leaves whole with all of its 607, and 1 of the 3 dear units with
    // 1000.
    QCOMPARE(b.service().planIssue(wine, 7000, Day, 1, 0, nullptr),
             (QList<IssuePart>{{cheap, 6000, 607}, {dear, 1000, 1000}}));
}

// The value of a receipt is the net amount plus the VAT that cannot be credited, which depends on
// the deal of the line and, for partial credit, on the coefficient of the document's year.
void TestStock::receiptsByDeal()
{
    Stock b;
    const qint64 item = b.goods(QStringLiteral("Кафе"));
    const qint64 lots = b.goods(QStringLiteral("Мляко"), QStringLiteral("average"), QStringLiteral("lot"));
    StockItem service;
    service.code = QStringLiteral("У");
    service.name = QStringLiteral("Транспорт");
    service.kind = QStringLiteral("service");
    const qint64 transport = b.service().saveItem(service).id;
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2025, 600000)"));

    // Writes the moves of a document as "quantity:value:kind:warehouse" in the order they were
    // made. The aggregate gives a row even when there are no moves; its NULL becomes the empty
    // string that the test for unmoved lines expects.
    const auto received = [&](qint64 doc) {
        QSqlQuery q = b.db->exec(QStringLiteral("SELECT GROUP_CONCAT(qty_milli || ':' || value_cents || ':' || kind || "
                                                "':' || warehouse_id, ' ') FROM (SELECT * FROM stock_moves "
                                                "WHERE document_id = ? ORDER BY id)"),
                                 {doc});
        q.next();
        return q.value(0).toString();
    };
    QCOMPARE(received(b.buy({{item, 1'000'000, 10000, 2000, QStringLiteral("ПДК")}})), QStringLiteral("1000:10000:receipt:1"));
    // No VAT credit with this deal, so the whole tax is part of the cost: 10000 + 2000.
    QCOMPARE(received(b.buy({{item, 1'000'000, 10000, 2000, QStringLiteral("БДК")}})), QStringLiteral("1000:12000:receipt:1"));
    // Partial credit: 40 % of the VAT stays in the cost; without a coefficient for the year, none.
    QCOMPARE(received(b.buy({{item, 1'000'000, 10000, 2000, QStringLiteral("ЧДК")}})), QStringLiteral("1000:10800:receipt:1"));
    QCOMPARE(received(b.buy({{item, 1'000'000, 10000, 2000, QStringLiteral("ЧДК")}}, QDate(2024, 12, 1))),
             QStringLiteral("1000:10000:receipt:1"));
    QCOMPARE(received(b.buy({{item, 2'000'000, 10000, 2000, QStringLiteral("ВОП")}}, Day, DocKind::Vop)),
             QStringLiteral("2000:10000:receipt:1"));
    // Lot-tracked goods, services and lines without an item move nothing.
    QCOMPARE(received(b.buy({{lots, 1'000'000, 500}, {transport, 1'000'000, 700}, {0, 1'000'000, 9}})), QString());
    // A quantity finer than the stock keeps (a draft from before goods were kept to thousandths) is not rounded.
    QCOMPARE(b.post(DocKind::Buy, QStringLiteral("ФП"), Day, {{item, 1'000'500, 100}}).error,
             QStringLiteral("Количеството на „Кафе“ е с повече от три знака след запетаята, а складът води стоките "
                            "до хилядна от мярката."));
}

// A sale posts its revenue lines first, then one cost line per line of goods in the same order.
// Each debits the income account and credits the stock account of the item, so coffee goes to 304
// and tea to 302.
void TestStock::saleIssuesAndCostLines()
{
    Stock b;
    const qint64 coffee = b.goods(QStringLiteral("Кафе"));
    const qint64 tea = b.goods(QStringLiteral("Чай"), QStringLiteral("fifo"), {}, QStringLiteral("302"));
    b.buy({{coffee, 3'000'000, 1000}, {tea, 2'000'000, 400}});
    // A second tea layer at twice the price. Selling 3 of the 4 takes 2 for 400 and 1 for 400,
    // which makes the cost of 800 and leaves 400.
    b.buy({{tea, 2'000'000, 800}});

    // Two lines of the same item: the second sees the first's issue and takes the remaining value.
    const OpResult sale = b.sell({{coffee, 1'000'000, 900}, {tea, 3'000'000, 1500}, {coffee, 2'000'000, 1800}});
    QCOMPARE(sale.error, QString());
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT line_no, debit_code, credit_code, amount_cents, note, "
                                            "quantity_micros, unit, item_id FROM entries WHERE document_id = ? "
                                            "ORDER BY line_no"),
                             {sale.id});
    const QStringList expected = {
        QStringLiteral("1 411 702 900"),
        QStringLiteral("2 411 702 1500"),
        QStringLiteral("3 411 702 1800"),
        QStringLiteral("4 702 304 333 Отчетна стойност: 1 бр Кафе 1000000 бр %1").arg(coffee),
        QStringLiteral("5 702 302 800 Отчетна стойност: 3 бр Чай 3000000 бр %1").arg(tea),
        QStringLiteral("6 702 304 667 Отчетна стойност: 2 бр Кафе 2000000 бр %1").arg(coffee),
    };
    QStringList lines;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 8; ++c)
            cells << q.value(c).toString();
        // Revenue lines have no note, quantity, unit or item here, so their last cells are empty
        // and the trim removes the blanks they leave.
        lines << cells.join(QLatin1Char(' ')).trimmed();
    }
    QCOMPARE(lines, expected);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ? AND kind = 'issue' "
                                    "AND warehouse_id = 1 AND lot_id IS NULL"),
                     {sale.id}),
             3);
    QCOMPARE(b.service().onHand(coffee, Day, 0, 0), 0);
    QCOMPARE(b.service().bookValue(coffee, Day, 0), 0);
    QCOMPARE(b.service().bookValue(tea, Day, 0), 400);
    for (const QString &account : {QStringLiteral("304"), QStringLiteral("302")})
        QCOMPARE(b.ledger(account), b.stockSide(account));
}

// Stock is checked while the sale is being posted, line by line, so a refusal can come after moves
// were already written. The counts before and after show that neither a document nor a move
// survives it.
void TestStock::saleBeyondStockRollsBack()
{
    Stock b;
    const qint64 coffee = b.goods(QStringLiteral("Кафе"));
    const qint64 tea = b.goods(QStringLiteral("Чай"));
    b.buy({{coffee, 2'000'000, 1000}, {tea, 5'000'000, 500}});
    const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const int moves = b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves"));

    // The earlier line's issue is written before the refusal; the whole posting goes back.
    const OpResult r = b.sell({{tea, 1'000'000, 100}, {coffee, 2'500'000, 900}});
    QCOMPARE(r.error, QStringLiteral("Наличност на Кафе към 10.03.2025: 2 бр, а се продават 2,5. Заприходете "
                                     "стоката или изключете изписването при продажба от „Склад › Още“."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves")), moves);

    // Two lines that together exceed the stock: the second one sees the first.
    const OpResult twice = b.sell({{coffee, 1'500'000, 100}, {coffee, 1'000'000, 100}});
    QCOMPARE(twice.error, QStringLiteral("Наличност на Кафе към 10.03.2025: 0,5 бр, а се продават 1. Заприходете "
                                         "стоката или изключете изписването при продажба от „Склад › Още“."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves")), moves);
    // Stock dated after the sale does not cover it.
    b.buy({{coffee, 5'000'000, 100}}, Day.addDays(1));
    // 2 units are on hand at the sale date and 5 more arrive a day later: 3 are refused on the
    // first day and pass on the next.
    QVERIFY(!b.sell({{coffee, 3'000'000, 100}}).ok());
    QVERIFY(b.sell({{coffee, 3'000'000, 100}}, Day.addDays(1)).ok());
}

// 10 pieces of A at 10,00 on 304 move to 3041 on 31.03.2025 (Дт 3041 Кт 304 100,00), and 304 is inactive: a sale of
// 4 pieces whose cost of 40,00 would credit the item's 304 is refused whole. With the item on 3041 the sale credits
// it: 100,00 − 40,00 = 60,00, and 304 stays at 0,00.
void TestStock::saleAfterTheStockAccountMoved()
{
    Stock b;
    b.account(QStringLiteral("3041"), QStringLiteral("active"), QStringLiteral("30"));
    const qint64 a = b.goods(QStringLiteral("A"));
    b.buy({{a, 10'000'000, 10000, 2000}});
    const AnalyticsService map{b.d(), User};
    QCOMPARE(map.saveMap(0, QStringLiteral("304"), QStringLiteral("3041"), {}).error, QString());
    const OpResult transfer = map.transferBalances(QDate(2025, 3, 31), true);
    QVERIFY2(transfer.ok(), qPrintable(transfer.error));
    // Counted after the transfer, so that only what the refused sale might leave can change the
    // numbers.
    const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    const int moves = b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves"));

    const QDate sold(2025, 4, 15);
    QCOMPARE(b.sell({{a, 4'000'000, 8000, 1600}}, sold).error,
             QStringLiteral("Сметка 304 е неактивна: салдото ѝ е прехвърлено на 3041. По неактивна сметка не се "
                            "осчетоводява."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves")), moves);

    // The item keeps its old account when the balance is moved, so it has to be pointed at 3041
    // itself before it can be sold.
    b.db->exec(QStringLiteral("UPDATE stock_items SET account_code = '3041' WHERE id = ?"), {a});
    const OpResult r = b.sell({{a, 4'000'000, 8000, 1600}}, sold);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.ledger(QStringLiteral("3041"), sold), 6000);
    QCOMPARE(b.ledger(QStringLiteral("304"), sold), 0);
}

void TestStock::saleSwitchesAndNotes()
{
    Stock b;
    const qint64 coffee = b.goods(QStringLiteral("Кафе"));
    b.buy({{coffee, 10'000'000, 1000}});
    const auto movesOf = [&](qint64 doc) {
        return b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ?"), {doc});
    };

    setSetting(b.d(), QStringLiteral("stock.sale_issue"), QStringLiteral("0"));
    // 50 units are sold with 10 in stock. With the switch off the sale is not checked against the
    // stock and leaves neither moves nor cost lines.
    const OpResult off = b.sell({{coffee, 50'000'000, 100}});
    QCOMPARE(off.error, QString());
    QCOMPARE(movesOf(off.id), 0);
    QCOMPARE(b.costLines(off.id), 0);
    // An empty value counts as on, so the very same sale is now refused for lack of stock.
    setSetting(b.d(), QStringLiteral("stock.sale_issue"), QString());
    QVERIFY(!b.sell({{coffee, 50'000'000, 100}}).ok());

    // The sales warehouse: "2" issues from warehouse 2; a value that is no positive number means 1.
    b.move(coffee, 4000, 400, Day, 2, 0, 0, QStringLiteral("transfer_in"));
    b.move(coffee, -4000, -400, Day, 1, 0, 0, QStringLiteral("transfer_out"));
    setSetting(b.d(), QStringLiteral("stock.sale_warehouse"), QStringLiteral("2"));
    const OpResult second = b.sell({{coffee, 1'000'000, 100}});
    QCOMPARE(second.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT warehouse_id FROM stock_moves WHERE document_id = ?"), {second.id}), 2);
    for (const QString &value : {QStringLiteral("abc"), QStringLiteral("-3"), QStringLiteral("0")}) {
        setSetting(b.d(), QStringLiteral("stock.sale_warehouse"), value);
        const OpResult main = b.sell({{coffee, 1'000'000, 100}});
        QCOMPARE(main.error, QString());
        QCOMPARE(b.count(QStringLiteral("SELECT warehouse_id FROM stock_moves WHERE document_id = ?"), {main.id}), 1);
    }

    // Credit and debit notes move nothing here; a plan valued at 0 writes its moves but no cost line.
    Document note;
    note.typeCode = QStringLiteral("КИ");
    note.kind = DocKind::Sell;
    // The note is built in memory and handed straight to applyStock. It borrows the id of a draft
    // so that any move written would be found under it.
    note.id = b.draft();
    DocLine line;
    line.itemId = coffee;
    line.quantity = Decimal{1'000'000};
    line.account = QStringLiteral("702");
    note.docLines << line;
    b.service().applyStock(note);
    note.typeCode = QStringLiteral("ДИ");
    b.service().applyStock(note);
    QCOMPARE(movesOf(note.id), 0);
    const qint64 free = b.goods(QStringLiteral("Мостра"));
    b.move(free, 2000, 0);
    const OpResult gift = b.sell({{free, 1'000'000, 100}});
    QCOMPARE(gift.error, QString());
    QCOMPARE(movesOf(gift.id), 1);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {gift.id}), 1);
}

// A storno copies the moves of the document with opposite signs at its own date. The kind stays
// the same, which lets FIFO see a returned issue as less taken from the old layers, not as a new
// receipt.
void TestStock::stornoTakesMovesBack()
{
    Stock b;
    const qint64 coffee = b.goods(QStringLiteral("Кафе"), QStringLiteral("fifo"));
    const qint64 purchase = b.buy({{coffee, 3'000'000, 1000}});
    b.buy({{coffee, 3'000'000, 2000}});
    const OpResult sale = b.sell({{coffee, 4'000'000, 5000}});
    QCOMPARE(sale.error, QString());
    // 3 units of the first purchase for 1000 and 1 of the second for 2000 ÷ 3 = 667.
    QCOMPARE(b.issued(sale.id), 1000 + 667);
    QCOMPARE(b.ledger(QStringLiteral("304")), b.stockSide(QStringLiteral("304")));

    const QDate later = Day.addDays(5);
    const qint64 back = b.storno(sale.id, later);
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT move_date, qty_milli, value_cents, note, kind, warehouse_id "
                                            "FROM stock_moves WHERE document_id = ?"),
                             {back});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2025-03-15"));
    // A positive quantity on a move of kind "issue" marks it as a reversal; the value returned is
    // the 1667 that was taken, not one calculated anew.
    QCOMPARE(q.value(1).toLongLong(), 4000);
    QCOMPARE(q.value(2).toLongLong(), 1667);
    QCOMPARE(q.value(3).toString(), QStringLiteral("Сторно"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("issue"));
    QCOMPARE(q.value(5).toLongLong(), 1);
    QVERIFY(!q.next());
    QCOMPARE(b.service().onHand(coffee, later, 0, 0), 6000);
    QCOMPARE(b.service().bookValue(coffee, later, 0), 3000);
    QCOMPARE(b.ledger(QStringLiteral("304"), later), b.stockSide(QStringLiteral("304"), later));
    // The reversed sale puts its goods back into the oldest layers: three units leave at the first price.
    QCOMPARE(b.service().planIssue(coffee, 3000, later, 1, 0, nullptr), (QList<IssuePart>{{0, 3000, 1000}}));

    // The reversed purchase takes back its own layer, so what is left is valued at the second price.
    b.storno(purchase, later);
    QCOMPARE(b.service().onHand(coffee, later, 0, 0), 3000);
    QCOMPARE(b.service().bookValue(coffee, later, 0), 2000);
    QCOMPARE(b.ledger(QStringLiteral("304"), later), b.stockSide(QStringLiteral("304"), later));
    // With the first layer gone the price is 2000 ÷ 3 = 667. Had the layer stayed, one unit would
    // leave at 333.
    QCOMPARE(b.service().planIssue(coffee, 1000, later, 1, 0, nullptr), (QList<IssuePart>{{0, 1000, 667}}));
    // A document without moves gets none.
    const qint64 empty = b.draft();
    b.service().reverseStock(empty, b.draft(), later);
    // Two purchases, the sale and the two stornos made five moves; reversing a document without
    // any adds no sixth.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves")), 5);
}

// The quantities of every row add up to exactly what was received, so the last sale empties the
// stock and must take the cents that the earlier roundings left.
void TestStock::partialIssuesKeepEveryUnit_data()
{
    // Receipts as "thousandths:cents", then sales of quantities in millionths; each sale's cost in cents.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("receipts");
    QTest::addColumn<QString>("sales");
    QTest::addColumn<QString>("costs");

    // One cent for a whole unit: 0,333 rounds to 0, then 333 ÷ 667 of a cent is just under half
    // and gives 0 again, and the last sale takes the cent.
    QTest::newRow("a cent in thirds") << "average" << "1000:1" << "333000,333000,334000" << "0,0,1";
    // Each sale divides what is left by the units left, so the rounding does not pile up: six
    // times 143 makes 858, and 142 remain for the seventh.
    QTest::newRow("sevenths") << "average" << "7000:1000" << "1000000,1000000,1000000,1000000,1000000,1000000,1000000"
                              << "143,143,143,143,143,143,142";
    QTest::newRow("one thousandth first") << "average" << "1001:333" << "1000,500000,500000" << "0,167,166";
    // 100 × 1,001 ÷ 3 = 33,37 → 33; 67 × 0,999 ÷ 1,999 = 33,48 → 33; the last takes the 34 left.
    QTest::newRow("a thousandth either side of a third") << "average" << "3000:100" << "1001000,999000,1000000"
                                                         << "33,33,34";
    // The receipts are pooled into 2006 thousandths for 99998 cents. 99998 × 13 ÷ 2006 = 648, then
    // 99350 × 1013 ÷ 1993 = 50498, and the rest is 48852.
    QTest::newRow("prime quantities") << "average" << "1009:99991,997:7" << "13000,1013000,980000" << "648,50498,48852";
    // 100 × 2,5 ÷ 3 = 83. The next sale takes the 17 still left in that layer and 1000 × 2 ÷ 7 =
    // 286 of the following one, 303 together; rounding 16,67 + 285,71 afresh would give 302 and
    // shift a cent.
    QTest::newRow("fifo, three layers") << "fifo" << "3000:100,7000:1000" << "2500000,2500000,5000000"
                                        << "83,303,714";
    QTest::newRow("fifo, cent layers") << "fifo" << "1000:1,1000:2,1000:4" << "1500000,1500000" << "2,5";
    // The middle layer holds 5 cents for 2 thousandths: the first of them takes 3, and the last
    // sale gets the 2 left plus the 1 cent of the big layer.
    QTest::newRow("fifo, thousandths") << "fifo" << "1:3,2:5,997:1" << "1000,1000,998000" << "3,3,3";
}

void TestStock::partialIssuesKeepEveryUnit()
{
    QFETCH(QString, method);
    QFETCH(QString, receipts);
    QFETCH(QString, sales);
    QFETCH(QString, costs);
    Stock b;
    const qint64 item = b.goods(QStringLiteral("Гайки"), method);
    qint64 received = 0;
    qint64 quantity = 0;
    for (const QString &r : receipts.split(QLatin1Char(','))) {
        const QStringList parts = r.split(QLatin1Char(':'));
        quantity += parts.at(0).toLongLong();
        received += parts.at(1).toLongLong();
        // The table gives thousandths and document lines take millionths, hence × 1000; 1203 does
        // the opposite for the sales.
        b.buy({{item, parts.at(0).toLongLong() * 1000, parts.at(1).toLongLong()}});
    }
    QCOMPARE(b.ledger(QStringLiteral("304")), received);

    const QList<qint64> saleQty = numbers(sales);
    const QList<qint64> expected = numbers(costs);
    qint64 taken = 0;
    for (qsizetype i = 0; i < saleQty.size(); ++i) {
        const OpResult sale = b.sell({{item, saleQty.at(i), 100}});
        QVERIFY2(sale.ok(), qPrintable(sale.error));
        QCOMPARE(b.issued(sale.id), expected.at(i));
        // The cost is read twice, from the moves and from the ledger entries. They must agree
        // after each sale and not just at the end, or two errors could cancel out.
        QCOMPARE(b.costLines(sale.id), expected.at(i));
        taken += expected.at(i);
        quantity -= roundedDivide(saleQty.at(i), 1000);
        QCOMPARE(b.service().onHand(item, Day, 0, 0), quantity);
        QCOMPARE(b.service().bookValue(item, Day, 0), received - taken);
        // The ledger balance of 304 follows the book value through every step, including the sales
        // whose cost rounds to 0.
        QCOMPARE(b.ledger(QStringLiteral("304")), b.service().bookValue(item, Day, 0));
    }
    // Everything that came in went out: no unit and no cent is left behind.
    QCOMPARE(quantity, 0);
    QCOMPARE(taken, received);
}

// Goods valued lot by lot: L1 10 @ 10,00 = 100,00 and L2 10 @ 20,00 = 200,00 taken in on the 10th; a write-down of
// 30,00 is shared by their values, 10,00 off L1 and 20,00 off L2. Steps "down d" (dated the 10th plus d days), "sell
// qty d" (earliest lot first) and "up d" (the write-down's storno).
void TestStock::writeDownByLot_data()
{
    QTest::addColumn<QString>("script");
    // Holds one figure per "sell" step, read at the moment of the sale; a row without a sale
    // leaves it empty.
    QTest::addColumn<QString>("costs"); // what each sale booked as cost, cents
    QTest::addColumn<qint64>("first");  // L1 left
    QTest::addColumn<qint64>("second"); // L2 left

    // The sale of both takes 90,00 + 180,00.
    QTest::newRow("both lots sold") << "down 0; sell 20 1" << "27000" << qint64(0) << qint64(0);
    // The storno gives each lot its part back.
    QTest::newRow("reversed") << "down 0; up 1" << "" << qint64(10000) << qint64(20000);
    QTest::newRow("reversed, then both sold") << "down 0; up 1; sell 20 2" << "30000" << qint64(0) << qint64(0);
    // Dated before a sale of 5 of L1 at 50,00: the 5 sold had half of L1's 10,00, which comes back from the cost of
    // sales; L1 left 100,00 − 50,00 − 10,00 + 5,00 = 45,00 for 5. Its storno then gives L1 back 5,00.
    QTest::newRow("dated before a sale") << "sell 5 2; down 1" << "5000" << qint64(4500) << qint64(18000);
    // The first four steps of value for L1 are as above, 45,00; the storno adds 5,00 to it and
    // 20,00 to L2, which had not been sold and so bore its whole part.
    QTest::newRow("dated before a sale, reversed") << "sell 5 2; down 1; up 3" << "5000" << qint64(5000)
                                                   << qint64(20000);
    // Dated before a sale of both lots: each lot's part comes back from the cost of sales, and its storno takes
    // each back.
    QTest::newRow("dated before a sale of both") << "sell 20 2; down 1" << "30000" << qint64(0) << qint64(0);
    // The sale keeps its cost of 300,00 because the later write-down corrects the cost of sales by
    // entries of its own and does not rewrite the sale.
    QTest::newRow("dated before a sale of both, reversed") << "sell 20 2; down 1; up 3" << "30000" << qint64(0)
                                                           << qint64(0);
}

// Runs the steps of a script one after another through the services that post documents. The order
// of the steps is the order of entry, while the day in each gives the document's date, so a step
// can be dated before one already posted.
void TestStock::writeDownByLot()
{
    QFETCH(QString, script);
    QFETCH(QString, costs);
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    Stock b;
    b.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
    const qint64 wine = b.goods(QStringLiteral("Вино"), QStringLiteral("specific"), QStringLiteral("lot"));
    const Warehousing wh{b.d(), User};
    // 10000 thousandths are 10 units, so the lots cost 10,00 and 20,00 a unit. Different prices
    // make the shares of the write-down differ, and a split by quantity would fail.
    for (const auto &[no, value] : {std::pair{QStringLiteral("L1"), qint64(10000)}, {QStringLiteral("L2"), qint64(20000)}})
        QVERIFY(wh.takeIn(StockReceipt{Day, wine, 10000, value, 1, no, {}, QStringLiteral("703"), {},
                                       QStringLiteral("surplus")})
                    .ok());
    QList<qint64> taken;
    qint64 down = 0;
    for (const QString &step : script.split(QLatin1Char(';'))) {
        // The parts after a semicolon begin with a blank, which simplified() removes; otherwise
        // the first word would be empty. The day is the last word of every step, the quantity of a
        // sale the second.
        const QStringList w = step.simplified().split(QLatin1Char(' '));
        const QDate date = Day.addDays(w.last().toInt());
        OpResult r;
        if (w[0] == QLatin1String("down")) {
            r = wh.writeDown(date, wine, Money{3000}, QStringLiteral("609"), true);
            // Kept for a later "up", which reverses this document; a script therefore has to name
            // "down" first.
            down = r.id;
        } else if (w[0] == QLatin1String("up")) {
            r = DocumentService(b.d(), User, PostingAccounts{}).storno(down, date);
        } else {
            r = b.sell({{wine, w[1].toLongLong() * 1'000'000, 100}}, date);
            taken << b.costLines(r.id);
        }
        // Stops the row at the first step that fails and names it, as the balances checked
        // afterwards would mean little.
        QVERIFY2(r.ok(), qPrintable(step + QStringLiteral(": ") + r.error));
    }
    // Later than any step, so the balances include everything the script posted, whatever its
    // date.
    const QDate far(2025, 12, 31);
    // count() returns the single number its query selects; here that is the id of the lot, not a
    // number of rows.
    const auto lot = [&](const QString &no) {
        return b.count(QStringLiteral("SELECT id FROM stock_lots WHERE lot_no = ?"), {no});
    };
    QCOMPARE(taken, numbers(costs));
    QCOMPARE(b.service().bookValue(wine, far, lot(QStringLiteral("L1"))), first);
    QCOMPARE(b.service().bookValue(wine, far, lot(QStringLiteral("L2"))), second);
    // The two lots together must equal both the value on the stock side and the balance of 304. A
    // correction booked on one side alone, or put on the wrong lot, is caught by one of these four
    // checks.
    QCOMPARE(b.stockSide(QStringLiteral("304"), far), first + second);
    QCOMPARE(b.ledger(QStringLiteral("304"), far), first + second);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The generated file
// included after it is needed because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
