/*
 * Runs production orders end to end against a database fixture: a recipe gives the norms, an order
 * is started from it, materials are issued and costs charged to its work in progress account, and
 * completions carry the collected value on to the product. Results are read back three ways, from
 * the order, from the stock and from the ledger, so that an amount right in one and wrong in
 * another is caught. Refusal tests take a snapshot of the database, try the operation, and compare
 * both the message and the snapshot. Each test builds its own fixture, so none relies on the data
 * of another. Production quantities are in thousandths of a unit and money is in cents, while
 * purchases and invoices take quantities in millionths.
 */
#include "shopfixture.h"

using namespace tuvel;
using namespace tuvel::test::production;
using tuvel::test::snapshot;

namespace {

// Bought on the fixture's day: 200 кг flour for 300,00 in two deliveries, 3 кг yeast for 10,00.
void stockUp(Plant &p)
{
    // The two deliveries cost 1,40 and 1,60 a kilogram, so an issue valued at the average of 1,50
    // can be told from one valued at the price of either delivery.
    p.buy({{p.flour, 100'000'000, 14000, 0}});
    p.buy({{p.flour, 100'000'000, 16000, 0}});
    // 10,00 does not divide evenly by 3 кг, so issues of yeast exercise the rounding: 1 кг is 3,33
    // and 2,5 кг are 8,33.
    p.buy({{p.yeast, 3'000'000, 1000, 0}});
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the slot of the same name without the ending. The class has no data members: whatever a
// test needs is built in its body, once for each row, so rows cannot affect one another.
class TestProduction : public QObject {
    Q_OBJECT

private slots:
    void wholeOrderLeavesNothingInProgress();
    void completionsShareTheCosts();
    void costingPricesMaterials_data();
    void costingPricesMaterials();
    void costingScalesCostsAndTotals();
    void recipeRefusalsWriteNothing_data();
    void recipeRefusalsWriteNothing();
    void recipeSavingAndLines();
    void ordersAreNumberedByYear();
    void wipAccountRules_data();
    void wipAccountRules();
    void orderStartRefusals();
    void issueByNormsAndBeyond();
    void issueRefusalsWriteNothing_data();
    void issueRefusalsWriteNothing();
    void issueWithoutValueMakesNoDocument();
    void closedMonthRefusesMovesWithoutValue();
    void normsTooLargeAreRefused();
    void chargeRefusals_data();
    void chargeRefusals();
    void closingWithoutQuantity();
    void completionLots();
    void doneOrderRefusesEverything();
    void handMovesOnOpenOrderAccountRefused_data();
    void handMovesOnOpenOrderAccountRefused();
    void itemCardOnOpenOrderAccountRefused_data();
    void itemCardOnOpenOrderAccountRefused();
    void closeDocumentOfSoldGoodsStaysWithClose();
    void datesHeldToTheOrder_data();
    void datesHeldToTheOrder();
};

// Flour 50 кг with 4 % waste and yeast 1 кг a batch of 100 loaves; an order of 250 loaves takes 130 кг flour
// (195,00 of 300,00 for 200 кг) and 2,5 кг yeast (10,00 × 2,5 ÷ 3 = 8,33); labour 120,00 and energy 45,50 are
// charged: 368,83 in all. 100 loaves take 368,83 × 100 ÷ 250 = 147,53; closing with 150 takes the other 221,30.
void TestProduction::wholeOrderLeavesNothingInProgress()
{
    Plant p;
    stockUp(p);
    // The recipe is given for a batch of 100'000 thousandths, that is 100 loaves, and waste is in
    // millionths of a percent, so 4'000'000 is 4 %. The order is for 2,5 batches.
    const qint64 recipe = p.recipe(p.bread, 100'000, {{p.flour, 50'000, 4'000'000}, {p.yeast, 1'000, 0}});
    const qint64 order = p.open(recipe, 250'000);

    // 50 кг × 1,04 × 2,5 = 130 кг of flour, and 1 кг × 2,5 = 2,5 кg of yeast. The norms are worked
    // out for the whole order before anything is issued.
    const QList<MaterialUse> norms = p.prod().materials(order);
    QCOMPARE(norms.size(), 2);
    QCOMPARE(norms[0].normQtyMilli, 130'000);
    QCOMPARE(norms[1].normQtyMilli, 2'500);

    // An empty map of quantities asks for what the norms still lack. A filled one issues just the
    // quantities named.
    const OpResult issued = p.prod().issueMaterials(order, Day, {});
    QVERIFY2(issued.ok(), qPrintable(issued.error));
    QVERIFY(issued.id > 0);
    QCOMPARE(p.service().onHand(p.flour, Day, 1, 0), 70'000);
    // 300,00 − 195,00 = 105,00 of flour and 10,00 − 8,33 = 1,67 of yeast stay in stock. The two
    // together are the 106,67 checked on account 302 further down.
    QCOMPARE(p.service().bookValue(p.flour, Day, 0), 10500);
    QCOMPARE(p.service().bookValue(p.yeast, Day, 0), 167);
    QVERIFY(p.prod().chargeCost(order, Day, QStringLiteral("Труд"), Money{12000}, QStringLiteral("421")).ok());
    // The title has spaces around it and a double space inside. It must be tidied before it goes
    // into the basis of the document, which the last query of this test looks up by its exact
    // text.
    QVERIFY(p.prod().chargeCost(order, Day, QStringLiteral(" Ток  и газ "), Money{4550}, QStringLiteral("401")).ok());
    // Materials are 195,00 + 8,33 and costs 120,00 + 45,50. The order keeps the two sums apart,
    // while account 309 holds them together.
    QCOMPARE(p.prod().order(order)->materialsCents, 20333);
    QCOMPARE(p.prod().order(order)->costsCents, 16550);
    QCOMPARE(p.ledger(QStringLiteral("309")), 36883);

    // A completion that does not close the order takes the share of the costs that falls on the
    // quantity made so far. 36883 × 100 ÷ 250 = 14753,2 is rounded to 14753, and the fraction
    // stays in progress.
    const OpResult part = p.prod().complete(order, Day, 100'000, false, {}, {});
    QVERIFY2(part.ok(), qPrintable(part.error));
    QCOMPARE(p.prod().order(order)->outputCents, 14753);
    QCOMPARE(p.ledger(QStringLiteral("309")), 36883 - 14753);
    // The closing completion takes whatever is left, 36883 − 14753 = 22130, instead of working out
    // a share of its own. That is what brings 309 to exactly 0 whatever was rounded earlier.
    const OpResult last = p.prod().complete(order, Day, 150'000, true, {}, {});
    QVERIFY2(last.ok(), qPrintable(last.error));

    const ProductionOrder done = *p.prod().order(order);
    QVERIFY(done.done);
    QCOMPARE(done.producedQtyMilli, 250'000);
    QCOMPARE(done.outputCents, 36883);
    // The cost of a unit is rounded for display, so 250 × 1,48 = 370,00 is not the value of the
    // output. The value must be read from outputCents.
    QCOMPARE(done.actualPerUnit(), 148); // 368,83 ÷ 250 = 1,47532
    QCOMPARE(p.ledger(QStringLiteral("309")), 0);
    QCOMPARE(p.ledger(QStringLiteral("303")), 36883);
    QCOMPARE(p.service().onHand(p.bread, Day, 1, 0), 250'000);
    QCOMPARE(p.service().bookValue(p.bread, Day, 0), 36883);
    // The stock accounts agree with the stock: 310,00 bought, 203,33 issued.
    QCOMPARE(p.ledger(QStringLiteral("302")), 10667);
    // The ledger balance and the value of the stock kept on the account come from different
    // records. Both are compared with the same number, so a posting without its stock move, or a
    // move without its posting, would show.
    QCOMPARE(p.stockSide(QStringLiteral("302")), 10667);
    // Every movement of value is a posted document of the production: one issue, two costs, two outputs.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE partner_label = 'Производство' "
                                    "AND status = 'posted'")),
             5);
    // The LEFT JOIN keeps entries that have no document, and IS NOT holds for NULL too, so one
    // query finds both an entry without a document and an entry whose document is not posted.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM production_entries e LEFT JOIN documents d "
                                    "ON d.id = e.document_id WHERE d.status IS NOT 'posted'")),
             0);
    // Issues and receipts of value must point to the document that posted them. Only moves of no
    // value may stand without one, which issueWithoutValueMakesNoDocument covers.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind IN ('issue', 'receipt') "
                                    "AND document_id IS NULL")),
             0);
    // The basis carries the tidied title and the number of the order, so a charge can be traced to
    // its order from the document alone.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE basis = "
                                    "'Ток и газ за производствена поръчка ПП-2025-0001' AND type_code = 'МО'")),
             1);
}

// Planned 10: materials 600,00 and costs 400,00; 4 take 400,00; a further cost of 500,00; 4 more take
// 1500 × 8 ÷ 10 − 400 = 800,00; closing with 2 takes 300,00, and a unit costs 150,00.
void TestProduction::completionsShareTheCosts()
{
    Plant p;
    // A single material without waste and with an even price keeps the amounts whole, so what is
    // checked here is how costs are shared and not how they are rounded.
    const qint64 boards = p.goods(QStringLiteral("Дъски"), QStringLiteral("average"), {}, QStringLiteral("302"));
    p.buy({{boards, 10'000'000, 60000, 0}});
    const qint64 recipe = p.recipe(p.bread, 1'000, {{boards, 1'000, 0}});
    const qint64 order = p.open(recipe, 10'000);
    // 10 units are issued for 600,00, and the charge on the next line brings the costs of the
    // order to 1000,00.
    QVERIFY(p.prod().issueMaterials(order, Day, {}).ok());
    QVERIFY(p.prod().chargeCost(order, Day, QStringLiteral("Труд"), Money{40000}, QStringLiteral("421")).ok());

    QVERIFY(p.prod().complete(order, Day, 4'000, false, {}, {}).ok());
    QCOMPARE(p.prod().order(order)->outputCents, 40000);
    // 400,00 ÷ 4 = 100,00. The divisor is the quantity produced so far, not the planned 10.
    QCOMPARE(p.prod().order(order)->actualPerUnit(), 10000);
    // This cost arrives after 4 units have already left at 100,00 each, and the total becomes
    // 1500,00.
    QVERIFY(p.prod().chargeCost(order, Day, QStringLiteral("Ток"), Money{50000}, QStringLiteral("401")).ok());
    // The share is cumulative: what 8 of 10 units should carry, 1200,00, less the 400,00 already
    // taken. 4 units by themselves would take 600,00; the other 200,00 are the part of the late
    // cost that belongs to the first 4.
    QVERIFY(p.prod().complete(order, Day, 4'000, false, {}, {}).ok());
    QCOMPARE(p.prod().order(order)->outputCents, 120000);
    // The close takes the remainder, 1500,00 − 1200,00 = 300,00.
    QVERIFY(p.prod().complete(order, Day, 2'000, true, {}, {}).ok());
    const ProductionOrder done = *p.prod().order(order);
    QCOMPARE(done.outputCents, 150000);
    QCOMPARE(done.actualPerUnit(), 15000);
    // The three output entries are read in order of id because the sum alone would not tell 400 +
    // 800 + 300 from another split of the same 1500,00.
    QCOMPARE(p.db->scalar(QStringLiteral("SELECT GROUP_CONCAT(amount_cents, ' ') FROM (SELECT amount_cents "
                                         "FROM production_entries WHERE kind = 'output' ORDER BY id)"))
                 .toString(),
             QStringLiteral("40000 80000 30000"));
    QCOMPARE(p.ledger(QStringLiteral("309")), 0);
}

// The rows cover both sources of a price. With a positive stock on the date, the amount is a share
// of its book value; with none, the purchase price of the item is used and the line is marked as
// estimated.
void TestProduction::costingPricesMaterials_data()
{
    QTest::addColumn<QString>("stock"); // "qty/value@day offset" moves without documents, ";" between
    // Norm, output, quantity and needed are in thousandths, price and amount in cents, waste in
    // millionths of a percent. The values in the rows carry LL because Qt Test checks that the
    // type of each value matches its column, and a plain int is not a qint64.
    QTest::addColumn<qint64>("norm");
    QTest::addColumn<qint64>("waste");
    QTest::addColumn<qint64>("output");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<bool>("estimated");

    // 3 units worth 10,00: 3,33 a unit, 2 units 6,67 from the value itself (not 2 × 3,33).
    QTest::newRow("average of the date") << "3000/1000@0" << 1000LL << 0LL << 1000LL << 2000LL << 2000LL << 333LL
                                         << 667LL << false;
    // Output 2, costed 3, norm 1 with 10 %: 1,1 × 3 ÷ 2 = 1,65.
    QTest::newRow("waste scaled") << "3000/1000@0" << 1000LL << 10'000'000LL << 2000LL << 3000LL << 1650LL << 333LL
                                  << 550LL << false;
    // Purchase price 2,345 rounds to 2,35; 0,75 of it is 1,7625.
    QTest::newRow("nothing on hand") << "" << 750LL << 0LL << 1000LL << 1000LL << 750LL << 235LL << 176LL << true;
    // 1 unit in and 2 units out leave −1 unit worth −3,00. Dividing the two would give a price of
    // 3,00, yet a negative stock has no cost to take a share of, so the purchase price is
    // expected.
    QTest::newRow("less than nothing") << "1000/300@0;-2000/-600@0" << 750LL << 0LL << 1000LL << 1000LL << 750LL
                                       << 235LL << 176LL << true;
    // The stock comes in one day after the date of the costing, so on that date there is still
    // nothing on hand.
    QTest::newRow("stock of a later day") << "3000/1000@1" << 750LL << 0LL << 1000LL << 1000LL << 750LL << 235LL
                                          << 176LL << true;
}

void TestProduction::costingPricesMaterials()
{
    QFETCH(QString, stock);
    QFETCH(qint64, norm);
    QFETCH(qint64, waste);
    QFETCH(qint64, output);
    QFETCH(qint64, quantity);
    QFETCH(qint64, needed);
    QFETCH(qint64, price);
    QFETCH(qint64, amount);
    QFETCH(bool, estimated);
    Plant p;
    StockItem material = *p.service().item(p.flour);
    // The price is in millionths, so this is 2,345. It is saved for each row, and the rows with
    // stock show that book value goes before it.
    material.purchasePriceMicros = 2'345'000;
    QVERIFY(p.service().saveItem(material).ok());
    // An empty string gives no parts and so no moves, which is how a row says that nothing was
    // ever on hand.
    for (const QString &move : stock.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting at "/" and "@" leaves the minus sign with its number: "-2000/-600@0" gives
        // −2000, −600 and 0.
        const QStringList parts = move.split(QRegularExpression(QStringLiteral("[/@]")));
        p.move(p.flour, parts[0].toLongLong(), parts[1].toLongLong(), Day.addDays(parts[2].toInt()));
    }
    const qint64 recipe = p.recipe(p.bread, output, {{p.flour, norm, waste}});
    // The costing needs a recipe, a quantity and a date but no order. It is an estimate made
    // before production starts.
    const Costing c = p.prod().costing(*p.prod().recipe(recipe), quantity, Day);
    QCOMPARE(c.lines.size(), 1);
    QCOMPARE(c.lines[0].qtyMilli, needed);
    QCOMPARE(c.lines[0].unitPriceCents, price);
    QCOMPARE(c.lines[0].amountCents, amount);
    QCOMPARE(c.lines[0].estimated, estimated);
    QCOMPARE(c.materialsCents, amount);
}

// Output 2, costed 3: a cost of 10,00 a batch is 15,00; flour 1 кг + 10 % at 1,50 is 1,65 × 1,50 = 2,475 → 2,48;
// 17,48 for 3 units is 5,83 a unit. A quantity of 0 gives nothing.
void TestProduction::costingScalesCostsAndTotals()
{
    Plant p;
    stockUp(p);
    // The last argument gives the costs of one batch in cents, here a single one of 10,00. The
    // batch is 2 units, so a costing of 3 units multiplies both the materials and the cost by 1,5.
    const qint64 id = p.recipe(p.bread, 2'000, {{p.flour, 1'000, 10'000'000}}, {1000});
    const Recipe r = *p.prod().recipe(id);
    const Costing c = p.prod().costing(r, 3'000, Day);
    QCOMPARE(c.costs.size(), 1);
    QCOMPARE(c.costs[0].amountCents, 1500);
    QCOMPARE(c.costsCents, 1500);
    QCOMPARE(c.materialsCents, 248);
    // 1748 ÷ 3 = 582,67, rounded to 583. The total is rounded once at the end, after the material
    // and the cost have been rounded on their own.
    QCOMPARE(c.perUnit(), 583);

    // With a quantity of 0 the cost of a unit must come back as 0 and not be divided by the
    // quantity, and neither lines nor costs are listed.
    const Costing none = p.prod().costing(r, 0, Day);
    QVERIFY(none.lines.isEmpty() && none.costs.isEmpty());
    QCOMPARE(none.materialsCents + none.costsCents, 0);
    QCOMPARE(none.perUnit(), 0);
}

void TestProduction::recipeRefusalsWriteNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("error");

    const QString product = QStringLiteral("Изберете продукта: стока или продукция от номенклатурата.");
    const QString norm = QStringLiteral("Въведете нормата като положително количество и допустимия брак от 0 до 100 %.");
    // The name is blank as well, yet the message is about the product: the product is checked
    // before the name, so the user hears of the product first.
    QTest::newRow("service as product, blank name") << "service" << product;
    QTest::newRow("no such product") << "missing" << product;
    // An existing item can still be refused as a product because of the account it is kept on, and
    // the message names both the item and the account.
    QTest::newRow("goods for resale on 304 as product")
        << "resale" << "„Захар“ е стока за препродажба по сметка 304: продуктът на рецептата се води като продукция, "
                       "например по сметка 303.";
    QTest::newRow("name of spaces") << "blank" << "Въведете име на рецептата.";
    QTest::newRow("no output") << "output" << "Въведете колко от продукта дава една партида.";
    QTest::newRow("line of a missing recipe") << "lineRecipe" << "Рецептата не съществува.";
    QTest::newRow("service as material") << "lineService" << "Изберете материал от номенклатурата.";
    QTest::newRow("product as material") << "lineSelf" << "Продуктът не може да е материал на собствената си рецепта.";
    QTest::newRow("negative waste") << "wasteLow" << norm;
    QTest::newRow("waste above 100 %") << "wasteHigh" << norm;
    QTest::newRow("norm of 0") << "normZero" << norm;
    QTest::newRow("cost without title") << "costTitle" << "Въведете какъв е разходът и сумата му за една партида.";
    QTest::newRow("cost of 0") << "costZero" << "Въведете какъв е разходът и сумата му за една партида.";
    QTest::newRow("cost of a missing recipe") << "costRecipe" << "Рецептата не съществува.";
    // The expected text is left empty because it depends on the user. The test asks the fixture
    // for it once the auditor exists.
    QTest::newRow("without the right") << "right" << "";
}

void TestProduction::recipeRefusalsWriteNothing()
{
    QFETCH(QString, op);
    QFETCH(QString, error);
    Plant p;
    StockItem work;
    work.code = QStringLiteral("У1");
    work.name = QStringLiteral("Услуга");
    work.kind = QStringLiteral("service");
    const qint64 service = p.service().saveItem(work).id;
    const qint64 resale = p.goods(QStringLiteral("Захар"), QStringLiteral("average"), {}, QStringLiteral("304"));
    const qint64 recipe = p.recipe(p.bread, 1000, {});
    // Taken after the items and the recipe are saved, so a difference at the end can come only
    // from the operation under test.
    const QString before = snapshot(p.d());
    Recipe r;
    r.itemId = p.bread;
    r.name = QStringLiteral("Рецепта");
    r.outputQtyMilli = 1000;
    OpResult result;
    // Both rows give the recipe a blank name too, to show which refusal comes first. 999 is an id
    // that no item has in this small database.
    if (op == QLatin1String("service") || op == QLatin1String("missing")) {
        r.itemId = op == QLatin1String("service") ? service : 999;
        r.name = QStringLiteral("  ");
        result = p.prod().saveRecipe(r);
    } else if (op == QLatin1String("resale")) {
        r.itemId = resale;
        result = p.prod().saveRecipe(r);
    } else if (op == QLatin1String("blank")) {
        r.name = QStringLiteral(" \t ");
        result = p.prod().saveRecipe(r);
    } else if (op == QLatin1String("output")) {
        r.outputQtyMilli = 0;
        result = p.prod().saveRecipe(r);
    } else if (op == QLatin1String("lineRecipe")) {
        result = p.prod().saveLine(999, p.flour, 1000, {});
    } else if (op == QLatin1String("lineService")) {
        result = p.prod().saveLine(recipe, service, 1000, {});
    } else if (op == QLatin1String("lineSelf")) {
        result = p.prod().saveLine(recipe, p.bread, 1000, {});
    } else if (op == QLatin1String("wasteLow")) {
        // One millionth of a percent below 0, the nearest value outside the range. The next case
        // is the nearest one above 100 %.
        result = p.prod().saveLine(recipe, p.flour, 1000, Decimal{-1});
    } else if (op == QLatin1String("wasteHigh")) {
        result = p.prod().saveLine(recipe, p.flour, 1000, Decimal{100'000'001});
    } else if (op == QLatin1String("normZero")) {
        result = p.prod().saveLine(recipe, p.flour, 0, {});
    } else if (op == QLatin1String("costTitle")) {
        result = p.prod().addCost(recipe, QStringLiteral("  "), Money{100});
    } else if (op == QLatin1String("costZero")) {
        result = p.prod().addCost(recipe, QStringLiteral("Труд"), Money{0});
    } else if (op == QLatin1String("costRecipe")) {
        result = p.prod().addCost(999, QStringLiteral("Труд"), Money{100});
    } else if (op == QLatin1String("right")) {
        // The service is built for the auditor instead of the usual user, and the recipe itself is
        // valid, so the refusal can only come from the missing right.
        const QString auditor = p.auditor();
        error = p.refusal(auditor, QStringLiteral("inv.enter"));
        QVERIFY(!error.isEmpty());
        result = ProductionService{p.d(), auditor}.saveRecipe(r);
    }
    QCOMPARE(result.error, error);
    // A refusal carries id 0 along with its message, so a caller cannot take it for a saved
    // record.
    QCOMPARE(result.id, 0);
    // For the auditor the snapshot is older than the calls to auditor() and refusal(), so it would
    // not isolate what saveRecipe did. For that row the message and the id are what is checked.
    if (op != QLatin1String("right"))
        QCOMPARE(snapshot(p.d()), before);
}

void TestProduction::recipeSavingAndLines()
{
    Plant p;
    Recipe r;
    r.itemId = p.bread;
    // Spaces at the ends are dropped and runs of spaces inside become one, giving "Хляб типов"
    // both in the recipe and in the audit record.
    r.name = QStringLiteral("  Хляб   типов ");
    r.outputQtyMilli = 2'000;
    r.active = false; // a new recipe is active all the same
    const OpResult saved = p.prod().saveRecipe(r);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(p.prod().recipe(saved.id)->name, QStringLiteral("Хляб типов"));
    QVERIFY(p.prod().recipe(saved.id)->active);
    QCOMPARE(p.lastRecord().action, QStringLiteral("Рецепта „Хляб типов“ за Хляб"));

    // A material saved again replaces its norm and waste; 100 % is allowed; 2 units with 5 % are 2,1.
    QCOMPARE(p.prod().saveLine(saved.id, p.flour, 1'000, Decimal{0}).id, saved.id);
    // 0,5 with 100 % waste needs 0,5 × 2 = 1. That is the upper end of the permitted range, so the
    // limit itself is accepted.
    QVERIFY(p.prod().saveLine(saved.id, p.yeast, 500, Decimal{100'000'000}).ok());
    QVERIFY(p.prod().saveLine(saved.id, p.flour, 2'000, Decimal{5'000'000}).ok());
    // A recipe is a copy read at this moment. Later calls do not change it, which is why it is
    // read again after the removals below.
    Recipe stored = *p.prod().recipe(saved.id);
    // Flour was saved twice and yeast once, and there are two lines: a material appears once in a
    // recipe, and saving it again updates its line.
    QCOMPARE(stored.lines.size(), 2);
    QCOMPARE(stored.lines[0].itemName, QStringLiteral("Брашно"));
    QCOMPARE(stored.lines[0].withWaste(), 2'100);
    QCOMPARE(stored.lines[1].withWaste(), 1'000);

    // addCost returns the id of the new cost, whereas saveLine above returned the id of the
    // recipe. A caller must not treat the two results alike.
    const OpResult cost = p.prod().addCost(saved.id, QStringLiteral(" Труд "), Money{1234});
    QVERIFY(cost.ok() && cost.id > 0);
    // Lines are removed by their own id, not by the id of the material. Removing an id that does
    // not exist succeeds, so a repeated removal is harmless.
    QVERIFY(p.prod().removeLine(stored.lines[1].id).ok());
    QVERIFY(p.prod().removeLine(99'999).ok());
    QVERIFY(p.prod().removeCost(99'999).ok());
    stored = *p.prod().recipe(saved.id);
    QCOMPARE(stored.lines.size(), 1);
    QCOMPARE(stored.costs[0].title, QStringLiteral("Труд"));

    // Deactivated, it leaves the active list and is still found by id.
    stored.active = false;
    // saveRecipe with an id updates that recipe, and here the active flag is obeyed. On a new
    // recipe, as at the top of this test, it is ignored.
    QVERIFY(p.prod().saveRecipe(stored).ok());
    QVERIFY(p.prod().recipes(true).isEmpty());
    QCOMPARE(p.prod().recipes(false).size(), 1);
    QVERIFY(!p.prod().recipe(saved.id)->active);

    // An update of an id that has no recipe changes nothing and succeeds with its audit record.
    Recipe ghost = stored;
    ghost.id = 4242;
    ghost.name = QStringLiteral("Призрак");
    // The names are compared before and after, because the result alone cannot tell whether a row
    // was written: it is a success with the id that was passed in.
    const QString recipes = p.db->scalar(QStringLiteral("SELECT GROUP_CONCAT(name) FROM recipes")).toString();
    QCOMPARE(p.prod().saveRecipe(ghost).id, 4242);
    QCOMPARE(p.db->scalar(QStringLiteral("SELECT GROUP_CONCAT(name) FROM recipes")).toString(), recipes);
    QCOMPARE(p.lastRecord().entityId, 4242);
}

void TestProduction::ordersAreNumberedByYear()
{
    Plant p;
    const qint64 recipe = p.recipe(p.bread, 1000, {{p.flour, 1000, 0}});
    // Orders are read back through the service, so what is compared is the stored number and not
    // one composed by the test.
    const auto number = [&](qint64 id) { return p.prod().order(id)->orderNo; };
    QCOMPARE(number(p.open(recipe, 1000, QDate(2025, 5, 1))), QStringLiteral("ПП-2025-0001"));
    // The year comes from the date of the order, and each year has a count of its own: the first
    // order of 2026 starts again at 0001 although 2025 already has one.
    QCOMPARE(number(p.open(recipe, 1000, QDate(2026, 1, 2))), QStringLiteral("ПП-2026-0001"));
    // These ten take 0002 to 0011, so the order of 31 December is 0012. The order of 2026 opened
    // in between leaves no gap in 2025.
    for (int i = 0; i < 10; ++i)
        p.open(recipe, 1000, QDate(2025, 6, 1));
    QCOMPARE(number(p.open(recipe, 1000, QDate(2025, 12, 31))), QStringLiteral("ПП-2025-0012"));
    // One transaction around the thousands of inserts spares a commit for each row. It must be
    // committed before the service opens the next order.
    Transaction tx(p.d());
    // 9987 rows, from 13 to 9999, join the 12 orders of 2025 to make 9999. They are written
    // directly, with numbers outside the usual pattern, and are counted for the year all the same.
    for (int i = 13; i < 10'000; ++i) {
        p.db->exec(QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, order_date, "
                                  "planned_qty_milli, wip_account) VALUES (?, ?, ?, '2025-07-01', 1000, '309')"),
                   {QStringLiteral("X%1").arg(i), recipe, p.bread});
    }
    tx.commit();
    // The 10000th order of the year gets five digits: the padding to four is a minimum width, not
    // a limit, and the number neither wraps nor is cut.
    const qint64 last = p.open(recipe, 1000, QDate(2025, 8, 1));
    QCOMPARE(number(last), QStringLiteral("ПП-2025-10000"));
    QCOMPARE(p.lastRecord().action, QStringLiteral("Производствена поръчка ПП-2025-10000: 1 бр Хляб"));
    // The open ones first, the latest first.
    QVERIFY(p.prod().complete(last, QDate(2025, 8, 1), 1000, true, {}, {}).ok());
    // The order of January 2026 has the latest date among the open ones and so comes first.
    const QList<ProductionOrder> open = p.prod().orders(true);
    QCOMPARE(open.first().orderNo, QStringLiteral("ПП-2026-0001"));
    // The closed order is dated August, later than the June and July orders, and still comes last:
    // being open counts before the date.
    QCOMPARE(p.prod().orders(false).last().orderNo, QStringLiteral("ПП-2025-10000"));
}

void TestProduction::wipAccountRules_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("accepted");

    // The one accepted row. The rest are refused with one and the same message, so the table needs
    // a flag and not a text.
    QTest::newRow("class 3") << "309" << true;
    // Outside section 3, or an account goods are kept on: the statements would read cash, a receivable or the
    // materials as work in progress.
    QTest::newRow("receivable") << "411" << false;
    QTest::newRow("bank") << "503" << false;
    QTest::newRow("the materials' account") << "302" << false;
    QTest::newRow("expense") << "601" << false;
    QTest::newRow("income") << "702" << false;
    // 30 is a group, the parent under which the test creates 308. Postings go to the accounts
    // below a group, not to the group.
    QTest::newRow("group") << "30" << false;
    QTest::newRow("inactive") << "308" << false;
    QTest::newRow("missing") << "399" << false;
    // If work in progress shared the account of the product, a completion would debit and credit
    // the same account and the value would never be seen to leave production.
    QTest::newRow("the product's own") << "303" << false;
}

void TestProduction::wipAccountRules()
{
    QFETCH(QString, account);
    QFETCH(bool, accepted);
    Plant p;
    // Account 308 exists in every row but is inactive, so the row that uses it is refused for that
    // and not for a missing account, which 399 stands for.
    p.account(QStringLiteral("308"), QStringLiteral("active"), QStringLiteral("30"), {}, {}, false);
    const qint64 recipe = p.recipe(p.bread, 1000, {{p.flour, 1000, 0}});
    const QString before = snapshot(p.d());
    const OpResult r = p.prod().start(recipe, Day, 1000, 1, account, QStringLiteral("  спешна  "));
    if (!accepted) {
        QCOMPARE(r.error, QStringLiteral("Изберете балансова сметка за незавършеното производство (от раздел 3), "
                                         "различна от сметката на продукта."));
        QCOMPARE(snapshot(p.d()), before);
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The account of the started order is the one the service now reports for work in progress.
    QCOMPARE(p.prod().wipAccount(), account);
    QCOMPARE(p.prod().order(r.id)->note, QStringLiteral("спешна"));
    const QString mapped = QStringLiteral("SELECT COUNT(*) FROM form_map WHERE form = 'BS' AND prefix = ? "
                                          "AND measure = 'balance' AND line_code = '03120'");
    QCOMPARE(p.count(mapped, {account}), 1);
    // A second order on the same account finds the tie in place and must leave the count at one.
    QVERIFY(p.prod().start(recipe, Day, 1000, 1, account, {}).ok());
    QCOMPARE(p.count(mapped, {account}), 1);
}

void TestProduction::orderStartRefusals()
{
    Plant p;
    const qint64 recipe = p.recipe(p.bread, 1000, {{p.flour, 1000, 0}});
    const qint64 empty = p.recipe(p.bread, 1000, {}, {}, QStringLiteral("Празна"));
    // The recipe has a material and is valid in every other way, so being inactive is the only
    // reason for its refusal.
    Recipe idle = *p.prod().recipe(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}, {}, QStringLiteral("Стара")));
    idle.active = false;
    QVERIFY(p.prod().saveRecipe(idle).ok());
    const QString before = snapshot(p.d());
    // The account is fixed at a valid one and only the message is returned, so each line below
    // varies a single argument.
    const auto start = [&](qint64 id, const QDate &date, qint64 qty, qint64 warehouse) {
        return p.prod().start(id, date, qty, warehouse, QStringLiteral("309"), {}).error;
    };
    // An inactive recipe and a missing one get the same message: for a new order neither can be
    // chosen.
    QCOMPARE(start(idle.id, Day, 1000, 1), QStringLiteral("Изберете рецепта."));
    QCOMPARE(start(999, Day, 1000, 1), QStringLiteral("Изберете рецепта."));
    QCOMPARE(start(empty, Day, 1000, 1), QStringLiteral("Рецептата няма материали."));
    QCOMPARE(start(recipe, QDate(), 1000, 1), QStringLiteral("Въведете датата и количеството за производство."));
    QCOMPARE(start(recipe, Day, 0, 1), QStringLiteral("Въведете датата и количеството за производство."));
    QCOMPARE(start(recipe, Day, 1000, 7), QStringLiteral("Изберете склад."));
    // One comparison after all the refusals is enough, since a write by any of them would remain
    // in the database.
    QCOMPARE(snapshot(p.d()), before);
}

void TestProduction::issueByNormsAndBeyond()
{
    Plant p;
    stockUp(p);
    // 10 кг for 5,00, that is 0,50 a kilogram. The salt is in stock but not on the recipe, for the
    // issue beyond the norms.
    const qint64 salt = p.goods(QStringLiteral("Сол"), QStringLiteral("average"), {}, QStringLiteral("302"));
    p.buy({{salt, 10'000'000, 500, 0}});
    const qint64 recipe = p.recipe(p.bread, 1000, {{p.flour, 1000, 0}, {p.yeast, 100, 0}});
    const qint64 order = p.open(recipe, 10'000);

    // Half the flour by hand, then the norms issue only what is missing.
    QVERIFY(p.prod().issueMaterials(order, Day, {{p.flour, 5'000}}).ok());
    // The norm for 10 units is 10 кг of flour and 1 кг of yeast. 5 кг of flour are already out, so
    // this issue takes the other 5 and all of the yeast.
    QVERIFY(p.prod().issueMaterials(order, Day, {}).ok());
    QList<MaterialUse> uses = p.prod().materials(order);
    QCOMPARE(uses[0].issuedQtyMilli, 10'000);
    QCOMPARE(uses[0].issuedCents, 1500); // 10 кг at 1,50
    QCOMPARE(uses[1].issuedQtyMilli, 1'000);
    QCOMPARE(uses[1].issuedCents, 333);
    // With nothing missing, an issue by the norms is refused and not passed over as an empty
    // success.
    QCOMPARE(p.prod().issueMaterials(order, Day, {}).error, QStringLiteral("Материалите по нормите вече са изписани."));

    // Salt is not on the recipe: it follows the recipe's materials with norm 0; a quantity of 0 is skipped.
    const OpResult beyond = p.prod().issueMaterials(order, Day, {{salt, 2'000}, {p.flour, 0}});
    QVERIFY2(beyond.ok(), qPrintable(beyond.error));
    // The flour given with 0 adds no entry, so the document holds the one entry for the salt.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {beyond.id}), 1);
    uses = p.prod().materials(order);
    QCOMPARE(uses.size(), 3);
    QCOMPARE(uses[2].itemName, QStringLiteral("Сол"));
    QCOMPARE(uses[2].normQtyMilli, 0);
    // 2 кг at 0,50. With a norm of 0 the material is kept in the list, so what was used beyond the
    // recipe stays visible.
    QCOMPARE(uses[2].issuedCents, 100);

    // Norms follow the recipe's current lines.
    QVERIFY(p.prod().saveLine(recipe, p.yeast, 200, Decimal{}).ok());
    // 10 units × 0,2 = 2 кг, although the order was started when the norm was 0,1. The norm is
    // read from the recipe each time, while the amounts already issued stay as they were.
    QCOMPARE(p.prod().materials(order)[1].normQtyMilli, 2'000);
    QCOMPARE(p.prod().order(order)->materialsCents, 1500 + 333 + 100);
    QCOMPARE(p.ledger(QStringLiteral("309")), 1933);
}

void TestProduction::issueRefusalsWriteNothing_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("error");

    QTest::newRow("all skipped") << "zero" << "Няма количества за изписване.";
    // The remaining rows each break one condition. Where a row names no quantities the issue goes
    // by the norms, so the checks are tried on both ways of issuing.
    QTest::newRow("the product itself") << "self" << "Продуктът не се изписва за собственото си производство.";
    QTest::newRow("a service") << "service" << "Изберете материал от номенклатурата.";
    QTest::newRow("no date") << "date" << "Въведете датата на изписването.";
    // The message states what is on hand, 200 кг, and the row asks for 200,001: the smallest
    // excess that can be expressed.
    QTest::newRow("more than on hand") << "much" << "Наличност на Брашно към 10.03.2025: 200 кг.";
    QTest::newRow("later move elsewhere") << "later" << "Има по-късни движения на Брашно: изписването е с дата след тях.";
    QTest::newRow("closed month") << "closed" << "Период 03.2025 е приключен. Отключете го от Файл › Периоди.";
    QTest::newRow("missing order") << "order" << "Поръчката не съществува или е приключена.";
}

void TestProduction::issueRefusalsWriteNothing()
{
    QFETCH(QString, op);
    QFETCH(QString, error);
    Plant p;
    stockUp(p);
    StockItem work;
    work.code = QStringLiteral("У1");
    work.name = QStringLiteral("Услуга");
    work.kind = QStringLiteral("service");
    const qint64 service = p.service().saveItem(work).id;
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}, {p.yeast, 100, 0}}), 10'000);
    // The later receipt goes to place 2, not where the order takes its flour. It is worth 1,50 for
    // 1 кг, so it would not even change the average, and an earlier issue is refused all the same.
    if (op == QLatin1String("later"))
        p.move(p.flour, 1000, 150, Day.addDays(1), 2);
    // The month is closed after the order is started, since an order dated in it is needed first,
    // and before the snapshot, so that closing does not count as a difference.
    if (op == QLatin1String("closed"))
        p.closeMonth(2025, 3);
    const QString before = snapshot(p.d());
    QMap<qint64, qint64> wanted;
    QDate date = Day;
    qint64 id = order;
    // Neither 0 nor a negative quantity is issued. With both skipped nothing is left, and the map,
    // not being empty, does not fall back to the norms.
    if (op == QLatin1String("zero"))
        wanted = {{p.flour, 0}, {p.yeast, -5}};
    else if (op == QLatin1String("self"))
        wanted = {{p.bread, 1000}};
    else if (op == QLatin1String("service"))
        wanted = {{service, 1000}};
    else if (op == QLatin1String("date"))
        date = QDate();
    else if (op == QLatin1String("much"))
        wanted = {{p.flour, 200'001}};
    else if (op == QLatin1String("order"))
        id = 999;
    const OpResult r = p.prod().issueMaterials(id, date, wanted);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    QCOMPARE(snapshot(p.d()), before);
}

// Materials of no value make no document: the moves and the entry stand alone; the completion of an order with
// nothing charged makes none either.
void TestProduction::issueWithoutValueMakesNoDocument()
{
    Plant p;
    // 5 кг that cost nothing, brought in by a plain stock move and not by a purchase.
    p.move(p.flour, 5000, 0);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 2'000);
    const OpResult r = p.prod().issueMaterials(order, Day, {});
    QVERIFY2(r.ok(), qPrintable(r.error));
    // The id of a result is that of the document, so here a success has id 0. Callers must test
    // ok() and not the id.
    QCOMPARE(r.id, 0);
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
    // The entry is kept even without a document, because it is what tells the order that 2 кг have
    // been issued.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM production_entries WHERE document_id IS NULL "
                                    "AND qty_milli = 2000")),
             1);
    QCOMPARE(p.service().onHand(p.flour, Day, 1, 0), 3000);
    // A lot is passed although bread is not tracked by lots. It is ignored, as the last query
    // shows: no stock move refers to a lot.
    const OpResult made = p.prod().complete(order, Day, 2'000, false, QStringLiteral("П1"), {});
    QVERIFY2(made.ok(), qPrintable(made.error));
    QCOMPARE(made.id, 0);
    QCOMPARE(p.service().onHand(p.bread, Day, 1, 0), 2'000);
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE lot_id IS NOT NULL")), 0);
}

// Flour of no value issued to the order, then the month closed: a further issue and the completion, of no value and
// so with no document, are refused as moves of value are.
void TestProduction::closedMonthRefusesMovesWithoutValue()
{
    Plant p;
    p.move(p.flour, 5000, 0);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 2'000);
    // Only 1 of the 2 кг is issued. Were both out, the issue by the norms below would be refused
    // for having nothing missing and would not reach the check of the month.
    QVERIFY(p.prod().issueMaterials(order, Day, {{p.flour, 1000}}).ok());
    // The insert closes the month whether or not it already has a row: an existing one is updated
    // to closed.
    p.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (?, ?, 'closed') "
                              "ON CONFLICT (year, month) DO UPDATE SET status = 'closed'"),
               {Day.year(), Day.month()});
    const QString closed =
        QStringLiteral("Период %1 е приключен. Отключете го от Файл › Периоди.").arg(Day.toString(u"MM.yyyy"));
    const QString before = snapshot(p.d());
    // With no value there is no posting whose date could be refused, so the issue and the
    // completion must check the month themselves. Otherwise quantities could change in a closed
    // month.
    QCOMPARE(p.prod().issueMaterials(order, Day, {}).error, closed);
    QCOMPARE(p.prod().complete(order, Day, 1'000, false, QStringLiteral("П1"), {}).error, closed);
    QCOMPARE(snapshot(p.d()), before);
}

// A norm of 9 000 000 кг a thousandth of a unit for 9 000 000 units cannot be computed: a refusal, not a crash.
void TestProduction::normsTooLargeAreRefused()
{
    Plant p;
    stockUp(p);
    // The product of the two numbers is 9'000'000'000 × 9'000'000'000 = 8,1 × 10^19, beyond the
    // 9,2 × 10^18 that a qint64 holds. Starting the order is accepted; the limit is met when the
    // norms are worked out.
    const qint64 order = p.open(p.recipe(p.bread, 1, {{p.flour, 9'000'000'000, 0}}), 9'000'000'000);
    const QString before = snapshot(p.d());
    QCOMPARE(p.prod().issueMaterials(order, Day, {}).error, ProductionTooLarge);
    QCOMPARE(snapshot(p.d()), before);
}

void TestProduction::chargeRefusals_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("error");

    const QString which = QStringLiteral("Изберете сметката, от която идва разходът.");
    const QString what = QStringLiteral("Въведете датата, какъв е разходът и сумата му.");
    // Charging 309 against itself would debit and credit one account and bring no cost into the
    // order.
    QTest::newRow("own work in progress") << "Труд" << 100LL << "309" << which;
    QTest::newRow("group") << "Труд" << 100LL << "40" << which;
    QTest::newRow("inactive") << "Труд" << 100LL << "308" << which;
    // Such a charge would credit 302 in the ledger and take nothing out of stock, so the account
    // and the goods kept on it would no longer agree. Its message therefore points to the issue of
    // materials.
    QTest::newRow("a materials account") << "Труд" << 100LL << "302"
                                         << "По сметка 302 се водят стоки: те влизат в поръчката с изписване, а "
                                            "разходът е от друга сметка.";
    // The last two rows use account 421, which the other tests charge with success, so the title
    // or the amount alone is at fault.
    QTest::newRow("title of spaces") << "   " << 100LL << "421" << what;
    QTest::newRow("amount of 0") << "Труд" << 0LL << "421" << what;
}

void TestProduction::chargeRefusals()
{
    QFETCH(QString, title);
    QFETCH(qint64, amount);
    QFETCH(QString, account);
    QFETCH(QString, error);
    Plant p;
    // Created inactive and before the snapshot, for the row that charges it.
    p.account(QStringLiteral("308"), QStringLiteral("active"), QStringLiteral("30"), {}, {}, false);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 1'000);
    const QString before = snapshot(p.d());
    const OpResult r = p.prod().chargeCost(order, Day, title, Money{amount}, account);
    QCOMPARE(r.error, error);
    QCOMPARE(snapshot(p.d()), before);
}

// Closing with 0 after a completion hands the rest to the product's value as a "landed" change of value.
void TestProduction::closingWithoutQuantity()
{
    Plant p;
    stockUp(p);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 10'000);
    // A completion of 0 makes sense only as a close, so without the closing flag the quantity is
    // asked for.
    QCOMPARE(p.prod().complete(order, Day, 0, false, {}, {}).error,
             QStringLiteral("Въведете датата и произведеното количество."));
    QCOMPARE(p.prod().complete(order, Day, 0, true, {}, {}).error,
             QStringLiteral("Поръчка без произведено количество не се приключва: разходите ѝ нямат продукт, който "
                            "да ги поеме."));
    QVERIFY(p.prod().issueMaterials(order, Day, {}).ok()); // 10 кг at 1,50 = 15,00
    // All 10 units planned are made, so this takes the whole 15,00, but the order stays open and
    // can still be charged.
    QVERIFY(p.prod().complete(order, Day, 10'000, false, {}, {}).ok());
    // These 2,50 arrive when there is no more output to carry them, and so wait on 309 for the
    // close.
    QVERIFY(p.prod().chargeCost(order, Day, QStringLiteral("Ток"), Money{250}, QStringLiteral("401")).ok());

    const OpResult closed = p.prod().complete(order, Day, 0, true, {}, {});
    QVERIFY2(closed.ok(), qPrintable(closed.error));
    QVERIFY(closed.id > 0);
    // The product takes the value without any quantity: the adjustment is 2,50 and belongs to the
    // document of the close.
    QCOMPARE(p.count(QStringLiteral("SELECT value_cents FROM stock_adjustments WHERE kind = 'landed' "
                                    "AND document_id = ?"),
                     {closed.id}),
             250);
    // The output entry is written too, with quantity 0, so the outputs of the order still add up
    // to its costs.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM production_entries WHERE kind = 'output' "
                                    "AND qty_milli = 0 AND amount_cents = 250")),
             1);
    QCOMPARE(p.service().onHand(p.bread, Day, 1, 0), 10'000);
    // 15,00 + 2,50 on an unchanged 10 units, so each is now worth 1,75 instead of 1,50.
    QCOMPARE(p.service().bookValue(p.bread, Day, 0), 1750);
    QCOMPARE(p.ledger(QStringLiteral("309")), 0);
    QCOMPARE(p.ledger(QStringLiteral("303")), 1750);

    // An order whose costs were all taken already closes with no document and no change of value.
    const qint64 second = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}, {}, QStringLiteral("Втора")), 1'000);
    QVERIFY(p.prod().issueMaterials(second, Day, {}).ok());
    // The only unit is made and takes all the costs, which leaves 0 in progress before the close.
    QVERIFY(p.prod().complete(second, Day, 1'000, false, {}, {}).ok());
    const OpResult nothing = p.prod().complete(second, Day, 0, true, {}, {});
    QVERIFY2(nothing.ok(), qPrintable(nothing.error));
    QCOMPARE(nothing.id, 0);
    // The one adjustment counted is that of the first order.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM stock_adjustments")), 1);
    // Without a document the closed state is the only trace of this step on the order, so it is
    // checked directly.
    QVERIFY(p.prod().order(second)->done);
}

void TestProduction::completionLots()
{
    Plant p;
    stockUp(p);
    // Tracking is switched on directly in the table for this test, since the bread of the fixture
    // is otherwise kept without lots.
    p.db->exec(QStringLiteral("UPDATE stock_items SET tracking = 'lot' WHERE id = ?"), {p.bread});
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 4'000);
    QVERIFY(p.prod().issueMaterials(order, Day, {}).ok()); // 4 кг at 1,50 = 6,00
    const QString before = snapshot(p.d());
    // A lot of spaces counts as none. The refusal comes before anything is written, so the order
    // can be completed again with a proper lot.
    QCOMPARE(p.prod().complete(order, Day, 1'000, false, QStringLiteral("  "), {}).error,
             QStringLiteral("Продуктът се води по партиди: въведете партидата."));
    QCOMPARE(snapshot(p.d()), before);
    // The spaces around the lot are dropped. If they were kept, the next completion, which gives
    // "Л-1" without them, would open a second lot.
    QVERIFY(p.prod().complete(order, Day, 1'000, false, QStringLiteral(" Л-1 "), {}).ok());
    QVERIFY(p.prod().complete(order, Day, 3'000, true, QStringLiteral("Л-1"), QDate()).ok());
    // Both completions went to one lot, and an invalid QDate is stored as no expiry date.
    QCOMPARE(p.count(QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE item_id = ? AND lot_no = 'Л-1' "
                                    "AND expiry_date IS NULL"),
                     {p.bread}),
             1);
    const qint64 lot = p.db->scalar(QStringLiteral("SELECT id FROM stock_lots WHERE lot_no = 'Л-1'")).toLongLong();
    QCOMPARE(p.service().onHand(p.bread, Day, 1, lot), 4'000);
    // 1 unit takes 6,00 × 1 ÷ 4 = 1,50 and the close takes the other 4,50, both into the same lot.
    QCOMPARE(p.service().bookValue(p.bread, Day, lot), 600);
    QCOMPARE(p.lastRecord().action, QStringLiteral("Произведени 3 бр Хляб по ПП-2025-0001"));
}

void TestProduction::doneOrderRefusesEverything()
{
    Plant p;
    stockUp(p);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 1'000);
    // The order is closed with no materials issued and no cost charged: the norms do not have to
    // be met for a completion.
    QVERIFY(p.prod().complete(order, Day, 1'000, true, {}, {}).ok());
    // A closed order and one that does not exist share this message, as the issue to a missing
    // order shows elsewhere.
    const QString closed = QStringLiteral("Поръчката не съществува или е приключена.");
    const QString before = snapshot(p.d());
    QCOMPARE(p.prod().issueMaterials(order, Day, {}).error, closed);
    QCOMPARE(p.prod().chargeCost(order, Day, QStringLiteral("Труд"), Money{100}, QStringLiteral("421")).error, closed);
    QCOMPARE(p.prod().complete(order, Day, 1'000, false, {}, {}).error, closed);
    QCOMPARE(snapshot(p.d()), before);
    QCOMPARE(p.prod().order(order)->actualPerUnit(), 0); // nothing was charged
    // A new order has produced nothing, so its cost of a unit must be 0 without a division by
    // zero. The order above has a quantity but no costs, which is the other way to 0.
    ProductionOrder fresh;
    QCOMPARE(fresh.actualPerUnit(), 0);
}

void TestProduction::itemCardOnOpenOrderAccountRefused_data()
{
    QTest::addColumn<QString>("card"); // "new", "yeast" (kept on 302) or "service" (made goods)
    QTest::addColumn<bool>("closed");  // the order on 309 closed first
    QTest::newRow("a new item on 309") << "new" << false;
    QTest::newRow("the yeast moved onto 309") << "yeast" << false;
    QTest::newRow("a service made goods on 309") << "service" << false;
    // Closing the order frees the account for moves by hand, but not for the cards of goods. These
    // two rows hold that difference.
    QTest::newRow("a new item on 309 once the order is closed") << "new" << true;
    QTest::newRow("the yeast moved onto 309 once the order is closed") << "yeast" << true;
}

// An order keeps its work in progress on 309; goods kept there would be emptied into the bread by its close, and the
// statements read 309 as work in progress, also once the order is closed: the card is refused, nothing written.
void TestProduction::itemCardOnOpenOrderAccountRefused()
{
    QFETCH(QString, card);
    QFETCH(bool, closed);
    Plant p;
    stockUp(p);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 1'000);
    // Closed before the card is saved, with nothing charged to it, so 309 has no balance and the
    // refusal cannot rest on one.
    if (closed)
        QVERIFY(p.prod().complete(order, Day, 1'000, true, {}, {}).ok());
    StockItem item;
    item.code = item.name = QStringLiteral("Захар");
    item.unit = QStringLiteral("кг");
    // The stored card is loaded with its id, so saving it is an update that moves an item with
    // stock and value to another account.
    if (card == QLatin1String("yeast")) {
        item = *p.service().item(p.yeast);
    } else if (card == QLatin1String("service")) {
        // The item is first saved as a service and only then turned into goods in memory. The save
        // under test is thus the change of kind on an existing card, another way for goods to
        // reach 309.
        item.kind = itemkind::Service;
        item.id = p.service().saveItem(item).id;
        QVERIFY(item.id > 0);
        item.kind = itemkind::Goods;
    }
    item.accountCode = QStringLiteral("309");
    const QString before = snapshot(p.d());
    const OpResult r = p.service().saveItem(item);
    // The same text is expected in each row, open or closed. It names the order, so the user can
    // see what holds the account.
    QCOMPARE(r.error, QStringLiteral("Сметка 309 е сметката за незавършено производство на производствена поръчка "
                                     "ПП-2025-0001: стоки не се водят по нея. Изберете друга сметка на стоката."));
    QCOMPARE(snapshot(p.d()), before);
    // A card kept where it was is saved as before, even where an older order took the account of goods, and a new
    // card may join the goods kept there.
    if (card == QLatin1String("yeast") && !closed) {
        // The row is inserted directly, because start() refuses an account on which goods are
        // kept. It stands for an order that took 302 all the same.
        p.db->exec(QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, order_date, "
                                  "planned_qty_milli, wip_account) SELECT 'X1', recipe_id, item_id, order_date, 1000, "
                                  "'302' FROM production_orders WHERE id = ?"),
                   {order});
        // The account is put back to the one the yeast already has, and only the name changes.
        // Checking the account on each save, and not just when it changes, would lock such cards
        // against any edit.
        item.accountCode = QStringLiteral("302");
        item.name = QStringLiteral("Мая суха");
        const OpResult kept = p.service().saveItem(item);
        QVERIFY2(kept.ok(), qPrintable(kept.error));
        // A new card has no earlier account to keep, so this is a case of its own: it is accepted
        // because other goods are already kept on 302.
        StockItem salt;
        salt.code = salt.name = QStringLiteral("Сол");
        salt.unit = QStringLiteral("кг");
        salt.accountCode = QStringLiteral("302");
        const OpResult joined = p.service().saveItem(salt);
        QVERIFY2(joined.ok(), qPrintable(joined.error));
    }
}

void TestProduction::handMovesOnOpenOrderAccountRefused_data()
{
    QTest::addColumn<bool>("receipt");
    // One row for each direction. A receipt would credit 309 and an issue would debit it, and
    // either would change what the close hands to the product.
    QTest::newRow("10 кг returned on 309") << true;
    QTest::newRow("10 кг issued on 309") << false;
}

// Flour at 1,50; an order of 100 loaves takes 50 кг (Дт 309 Кт 302 75,00) and labour 25,00: 309 = 100,00. Flour
// moved on 309 by hand would escape the close, so it is refused while the order is open; the close takes the
// 100,00 to the bread, 1,00 a loaf. Returning unused material to an open order is not an operation of its own.
void TestProduction::handMovesOnOpenOrderAccountRefused()
{
    QFETCH(bool, receipt);
    Plant p;
    stockUp(p);
    const qint64 order = p.open(p.recipe(p.bread, 100'000, {{p.flour, 50'000, 0}}), 100'000);
    QVERIFY(p.prod().issueMaterials(order, Day, {}).ok());
    QVERIFY(p.prod().chargeCost(order, Day, QStringLiteral("Труд"), Money{2500}, QStringLiteral("421")).ok());
    QCOMPARE(p.ledger(QStringLiteral("309")), 10000);
    // This is the service for moves entered by hand, apart from production. It has to recognise
    // the account of an open order by itself.
    const Warehousing wh{p.d(), User};
    // The same move is made twice, while the order is open and after its close, so nothing but the
    // state of the order can explain the different results.
    const auto move = [&] {
        if (receipt) {
            StockReceipt back;
            back.date = Day;
            back.itemId = p.flour;
            back.quantity = 10'000;
            back.value = 1500;
            back.account = QStringLiteral("309");
            return wh.takeIn(back);
        }
        StockIssue out;
        out.date = Day;
        out.itemId = p.flour;
        out.quantity = 10'000;
        out.account = QStringLiteral("309");
        return wh.issue(out);
    };
    const QString before = snapshot(p.d());
    QCOMPARE(move().error,
             QStringLiteral("Сметка 309 е сметката за незавършено производство на производствена поръчка ПП-2025-0001, "
                            "която не е приключена: материалите на производствена поръчка се движат само чрез "
                            "поръчката (изписване на материали и готова продукция). Изберете друга сметка."));
    QCOMPARE(snapshot(p.d()), before);

    // The refused move left 309 at 100,00, and the close takes exactly that.
    QVERIFY(p.prod().complete(order, Day, 100'000, true, {}, {}).ok());
    QCOMPARE(p.ledger(QStringLiteral("309")), 0);
    QCOMPARE(p.ledger(QStringLiteral("303")), 10000);
    QCOMPARE(p.service().bookValue(p.bread, Day, 0), 10000);
    // A closed order keeps nothing in progress: the account is free for moves by hand again.
    const OpResult after = move();
    QVERIFY2(after.ok(), qPrintable(after.error));
    // 10 кг at 1,50 are 15,00: the receipt credits 309 and the issue debits it, hence the opposite
    // signs.
    QCOMPARE(p.ledger(QStringLiteral("309")), receipt ? -1500 : 1500);
}

// Materials 100,00, 10 P completed at 100,00 and all 10 sold; labour 20,00 and the close with 0 more: Дт 303 Кт 309
// 20,00, and a document of its own takes the 20,00 on to the goods sold, Дт 702 Кт 303. Reversed alone it would leave
// P at 0 units worth 20,00: it goes with the close, which stays.
void TestProduction::closeDocumentOfSoldGoodsStaysWithClose()
{
    tuvel::test::shop::Shop s(QStringLiteral("average"));
    // Purchases and the invoice below count in millionths, so 10'000'000 is 10 units, while the
    // order for the same 10 units is written as 10'000.
    s.buy({{s.m, 10'000'000, 10000, 0}});
    const qint64 order = s.open(s.recipe(s.p, 1000, {{s.m, 1000, 0}}), 10'000);
    QVERIFY(s.prod().issueMaterials(order, Day, {}).ok());
    QVERIFY(s.prod().complete(order, Day, 10'000, false, {}, {}).ok());
    // The sale takes all 10 units with their 100,00 before the last cost is known, so the close
    // finds no stock left to carry it.
    const OpResult sale = s.invoice(s.p, 10'000'000, Day);
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    QVERIFY(s.prod().chargeCost(order, Day, QStringLiteral("Труд"), Money{2000}, QStringLiteral("421")).ok());
    const OpResult close = s.prod().complete(order, Day, 0, true, {}, {});
    QVERIFY2(close.ok(), qPrintable(close.error));
    // Both documents have the same basis. The one that goes on to the cost of sales is made after
    // the document of the close, and so is found by its higher id.
    const qint64 sold = s.count(QStringLiteral("SELECT id FROM documents WHERE basis = 'Готова продукция по "
                                               "производствена поръчка ПП-2025-0001' AND id > ?"),
                                {close.id});
    QVERIFY(sold > 0);
    QCOMPARE(s.count(QStringLiteral("SELECT amount_cents FROM entries WHERE document_id = ? AND debit_code = '702' "
                                    "AND credit_code = '303'"),
                     {sold}),
             2000);
    QCOMPARE(s.ledger(QStringLiteral("303")), 0);
    // 100,00 from the sale and 20,00 from the close. Account 303 is back at 0 because what entered
    // it has also left it.
    QCOMPARE(s.costOfSales(), 12000);

    const QString before = snapshot(s.d());
    // The reversal is tried through the general service for documents, which has to see that this
    // one belongs to the close of an order.
    const OpResult storno = DocumentService(s.d(), User, PostingAccounts{}).storno(sold, Day);
    QCOMPARE(storno.error,
             QStringLiteral("%1 е част от приключването на производствена поръчка ПП-2025-0001 и не се сторнира "
                            "отделно: поръчката е приключена и не се отваря отново. Поправете с нов складов документ "
                            "или мемориален ордер.")
                 .arg(DocumentRepository(*s.db).reference(sold)));
    QCOMPARE(snapshot(s.d()), before);
    // With nothing on hand the value has to stay 0. A reversal of this document would have brought
    // the 20,00 back with no units to hold them.
    QCOMPARE(s.service().bookValue(s.p, Day, 0), 0);
}

void TestProduction::datesHeldToTheOrder_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("days"); // from the order's day, the 10th
    QTest::addColumn<QString>("error");

    // The three operations share one sentence. The second placeholder is the pronoun, which
    // follows the gender of the noun: "го" for the issue and the cost, "я" for the finished goods.
    const QString before = QStringLiteral("%1 е с дата преди производствена поръчка ПП-2025-0001 от 10.03.2025: "
                                          "датирайте %2 към 10.03.2025 или по-късно.");
    QTest::newRow("issue on the 9th") << "issue" << -1 << before.arg(QStringLiteral("Изписването"), QStringLiteral("го"));
    QTest::newRow("cost on the 9th") << "cost" << -1 << before.arg(QStringLiteral("Разходът"), QStringLiteral("го"));
    QTest::newRow("completion on the 9th")
        << "complete" << -1 << before.arg(QStringLiteral("Готовата продукция"), QStringLiteral("я"));
    // The 10th is allowed by the date of the order, but the materials went in on the 11th. The
    // limit for a completion is the last movement of the order, and the message gives that day.
    QTest::newRow("completion on the 10th, materials of the 11th")
        << "complete" << 0
        << "Готовата продукция е с дата преди последното движение по производствена поръчка ПП-2025-0001 от "
           "11.03.2025: датирайте я към 11.03.2025 или по-късно.";
    QTest::newRow("close on the 10th, materials of the 11th")
        << "close" << 0
        << "Готовата продукция е с дата преди последното движение по производствена поръчка ПП-2025-0001 от "
           "11.03.2025: датирайте я към 11.03.2025 или по-късно.";
}

// An order of the 10th with 10 кг flour issued on the 11th (Дт 309 Кт 302 15,00): nothing of it is dated before the
// order, and no product before its materials; on the 11th the close takes the 15,00.
void TestProduction::datesHeldToTheOrder()
{
    QFETCH(QString, op);
    QFETCH(int, days);
    QFETCH(QString, error);
    Plant p;
    stockUp(p);
    const qint64 order = p.open(p.recipe(p.bread, 1000, {{p.flour, 1000, 0}}), 10'000);
    // Dated one day after the order, so that the two limits, the date of the order and that of its
    // last movement, fall on different days.
    QVERIFY(p.prod().issueMaterials(order, Day.addDays(1), {}).ok());
    const QDate date = Day.addDays(days);
    const QString before = snapshot(p.d());
    OpResult r;
    // Yeast is named with a quantity because the norms are already met. An empty map would have
    // nothing left to issue, and the date would not be the only obstacle.
    if (op == QLatin1String("issue"))
        r = p.prod().issueMaterials(order, date, {{p.yeast, 1000}});
    else if (op == QLatin1String("cost"))
        r = p.prod().chargeCost(order, date, QStringLiteral("Труд"), Money{100}, QStringLiteral("421"));
    else
        r = p.prod().complete(order, date, 10'000, op == QLatin1String("close"), {}, {});
    QCOMPARE(r.error, error);
    QCOMPARE(snapshot(p.d()), before);
    // The balance is asked for as of the 11th, the day the materials were issued.
    QCOMPARE(p.ledger(QStringLiteral("309"), Day.addDays(1)), 1500);
    // A completion on the very day of the last movement is accepted: the limit is that day itself,
    // not the one after it.
    QVERIFY(p.prod().complete(order, Day.addDays(1), 10'000, true, {}, {}).ok());
    QCOMPARE(p.ledger(QStringLiteral("309"), Day.addDays(1)), 0);
    QCOMPARE(p.ledger(QStringLiteral("303"), Day.addDays(1)), 1500);
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestProduction)
#include "tst_production.moc"
