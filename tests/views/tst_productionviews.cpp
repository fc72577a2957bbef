/*
 * Checks the recipe and production order views against figures worked out by hand from a small
 * stock of flour, salt and yeast. Bakery sets up the accounts, the items and their receipts; the
 * tests then go through ProductionService to save recipes and to start, issue, charge and complete
 * orders, and read the result from freshly built views. An order has to be started before anything
 * is issued to it, and what was charged by the time of completion decides the cost of the finished
 * goods. Quantities are in thousandths, values in cents and purchase prices in millionths.
 */
#include "viewfixture.h"

#include "services/production.h"
#include "views/actions.h"

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;

namespace {

// A bakery in March 2026: flour 20 кг worth 30,00, salt 5 кг worth 2,00, yeast with no stock at 1,20 a кг.
struct Bakery : test::ViewCompany {
    // Row ids of the items, filled in by the constructor. Bread is the product of the recipes
    // here, and the other three are materials.
    qint64 flour = 0;
    qint64 yeast = 0;
    qint64 salt = 0;
    qint64 bread = 0;

    Bakery()
    {
        user = QStringLiteral("Иван Петров");
        // The groups go in before the accounts that name them as parents. An account that already
        // exists is left as it is.
        for (const char *code : {"3", "4", "6", "7"})
            exec("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES (?, 'Раздел', 'group')", {QLatin1String(code)});
        // The parent is the first digit of the code: 302 goes under 3, and 4531 under 4.
        for (const auto &[code, kind] : {std::pair{"302", "active"}, {"303", "active"}, {"309", "active"},
                                         {"401", "passive"}, {"411", "active"}, {"421", "passive"},
                                         {"4531", "active"}, {"4532", "passive"}})
            exec("INSERT OR IGNORE INTO accounts (code, parent_code, name, kind) VALUES (?, ?, 'Сметка', ?)",
                 {QLatin1String(code), QString(QLatin1Char(code[0])), QLatin1String(kind)});
        flour = item("Брашно", "кг", "302");
        // The price is in millionths, so 1'200'000 is 1,20. Yeast gets no receipt below, which
        // makes this price the one its cost can rest on.
        yeast = item("Мая", "кг", "302", 1'200'000);
        salt = item("Сол", "кг", "302");
        bread = item("Питка", "бр", "303");
        // 20'000 thousandths are 20 кг and 3000 cents are 30,00, an average of 1,50 a кг. Salt
        // comes to 2,00 ÷ 5 = 0,40.
        move(flour, 20'000, 3000);
        move(salt, 5'000, 200);
    }
    // The text is read as UTF-8 because the statements and names contain Cyrillic. The returned id
    // has a meaning after an insert that added a row; the inserts of accounts ignore it.
    qint64 exec(const char *sql, const QVariantList &values = {}) const
    {
        return db->exec(QString::fromUtf8(sql), values).lastInsertId().toLongLong();
    }
    // The name is bound twice, as the item's code and as its name.
    qint64 item(const char *name, const char *unit, const char *account, qint64 price = 0) const
    {
        return exec("INSERT INTO stock_items (code, name, unit, account_code, purchase_price_micros) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {QString::fromUtf8(name), QString::fromUtf8(name), QString::fromUtf8(unit),
                     QLatin1String(account), price});
    }
    // The receipts are dated 1 March, before the orders of 10 March that draw on them.
    void move(qint64 item, qint64 qty, qint64 value) const
    {
        exec("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, kind) "
             "VALUES (?, '2026-03-01', ?, ?, 'receipt')",
             {item, qty, value});
    }
    // A new service is made at each call, which works because what the steps share is kept in the
    // database.
    ProductionService prod() const { return ProductionService{*db, user}; }
    // Saves a recipe for bread and then its lines, which need the recipe's id. A line is a
    // material, a quantity in thousandths and the waste in millionths of a percent, so 5'000'000
    // is 5 %.
    qint64 recipe(const QString &name, qint64 output, const QList<std::tuple<qint64, qint64, qint64>> &lines)
    {
        Recipe r;
        r.itemId = bread;
        r.name = name;
        r.outputQtyMilli = output;
        const OpResult saved = prod().saveRecipe(r);
        // QVERIFY returns without a value and cannot be used in a function that has to return an
        // id, so a failure here stops the whole program.
        if (!saved.ok())
            qFatal("recipe: %s", qPrintable(saved.error));
        const qint64 id = saved.id;
        for (const auto &[material, qty, waste] : lines)
            prod().saveLine(id, material, qty, Decimal{waste});
        return id;
    }
    QString run(const QString &key, bool *ok) const { return views::runAction(context(key), key, ok); }
};

} // namespace

class TestProductionViews : public QObject {
    Q_OBJECT

private slots:
    void recipeListAndDetail();
    void recipeParameterFallsBackToList_data();
    void recipeParameterFallsBackToList();
    void recipeRowsRemoveLines();
    void ordersShowWorkInProgress();
    void doneOrderAndEmptyList();
    void figuresTooLargeLeaveTheViewEmpty();
};

// Output 2 бр; flour 1 кг + 5 % at 30,00 ÷ 20 = 1,50 (1,05 кг = 1,58 of 30,00 × 1,05 ÷ 20 = 1,575 → 1,58);
// yeast 0,5 кг at its purchase price 1,20 is 0,60; labour 5,00: 7,18 a batch, 3,59 a unit.
void TestProductionViews::recipeListAndDetail()
{
    Bakery b;
    const qint64 id = b.recipe(QStringLiteral("Питка с мая"), 2'000, {{b.flour, 1'000, 5'000'000}, {b.yeast, 500, 0}});
    QVERIFY(b.prod().addCost(id, QStringLiteral("Труд"), Money{500}).ok());
    Recipe idle;
    idle.itemId = b.bread;
    idle.name = QStringLiteral("Стара питка");
    idle.outputQtyMilli = 1'000;
    // The first save gives the recipe its id. With the id kept in the struct, the second save
    // changes that recipe instead of adding another, and the list below has two rows and not
    // three.
    idle.id = b.prod().saveRecipe(idle).id;
    idle.active = false;
    QVERIFY(b.prod().saveRecipe(idle).ok());

    const views::Table list = b.view(QStringLiteral("inv.rc"));
    QCOMPARE(list.subtitle, QStringLiteral("разходни норми на материалите и планова себестойност към 31.03.2026"));
    QCOMPARE(rowsOf(list).size(), 2);
    // The figures add up from the detail: 1,58 + 0,60 + 5,00 = 7,18 for the batch, and half of it
    // for a unit. The lone 2 is the number of materials.
    QCOMPARE(texts(list.rows[0]), (QStringList{QStringLiteral("Питка с мая"), QStringLiteral("Питка"),
                                               QStringLiteral("2 бр"), QStringLiteral("2"), QStringLiteral("7,18"),
                                               QStringLiteral("3,59")}));
    QCOMPARE(list.rows[0].link, QStringLiteral("inv.rc:%1").arg(id));
    QCOMPARE(list.rows[0].rowKey, QStringLiteral("recipe:%1").arg(id));
    // A recipe that is no longer active stays in the list but is muted.
    QCOMPARE(list.rows[1].cells[0].style, QStringLiteral("muted"));
    // The exclamation mark at the end of a button's text marks the one that leads.
    QCOMPARE(buttons(list), (QStringList{QStringLiteral("Нова рецепта=form:recipe:new!"),
                                         QStringLiteral("Производствени поръчки=go:inv.po")}));

    const views::Table detail = b.view(QStringLiteral("inv.rc:%1").arg(id));
    QCOMPARE(detail.title, QStringLiteral("Питка с мая"));
    QCOMPARE(detail.subtitle, QStringLiteral("партида от 2 бр Питка · калкулация към 31.03.2026"));
    QCOMPARE(texts(detail.rows[0]), QStringList{QStringLiteral("Материали")});
    QCOMPARE(texts(detail.rows[1]), (QStringList{QStringLiteral("Брашно"), QStringLiteral("1 кг"), QStringLiteral("5 %"),
                                                 QStringLiteral("1,05 кг"), QStringLiteral("1,50"),
                                                 QStringLiteral("1,58")}));
    QCOMPARE(texts(detail.rows[2]), (QStringList{QStringLiteral("Мая"), QStringLiteral("0,5 кг"), QString(),
                                                 QStringLiteral("0,5 кг"), QStringLiteral("1,20"),
                                                 QStringLiteral("0,60")}));
    // The price of flour comes from stock, while that of yeast is only its purchase price. The
    // second is styled as a warning.
    QCOMPARE(detail.rows[1].cells[4].style, QStringLiteral("right muted"));
    QCOMPARE(detail.rows[2].cells[4].style, QStringLiteral("right warn"));
    QCOMPARE(texts(detail.rows[3]), QStringList{QStringLiteral("Други разходи за партидата")});
    QCOMPARE(texts(detail.rows[4]).last(), QStringLiteral("5,00"));
    // The total is found by its kind, and the cells between label and amount have to be empty.
    QCOMPARE(rowsOf(detail, QStringLiteral("total")),
             (QList<QStringList>{{QStringLiteral("Планова себестойност на партидата"), {}, {}, {}, {},
                                  QStringLiteral("7,18")}}));
    QCOMPARE(texts(detail.rows.last()).last(), QStringLiteral("3,59"));
    QCOMPARE(detail.chips.size(), 1);
    QVERIFY(detail.chips[0].warn);
    // A recipe that has materials is ready for use, so the new order leads and not the material.
    QCOMPARE(buttons(detail), (QStringList{QStringLiteral("Материал=form:recipeline:%1").arg(id),
                                           QStringLiteral("Друг разход=form:recipecost:%1").arg(id),
                                           QStringLiteral("Нова поръчка=form:prodorder:%1!").arg(id)}));

    // Without materials: "Материал" leads, the batch costs nothing, no chip.
    const views::Table bare = b.view(QStringLiteral("inv.rc:%1").arg(idle.id));
    QCOMPARE(buttons(bare).first(), QStringLiteral("Материал=form:recipeline:%1!").arg(idle.id));
    QCOMPARE(texts(bare.rows[0]), QStringList{QStringLiteral("Материали")});
    // With no materials and no costs the total follows the heading at once, and the heading for
    // other costs is left out.
    QCOMPARE(bare.rows[1].kind, QStringLiteral("total"));
    QVERIFY(bare.chips.isEmpty());
}

void TestProductionViews::recipeParameterFallsBackToList_data()
{
    QTest::addColumn<QString>("key");
    // Text, zero and an unknown id all have to lead to the list and not to an empty detail or an
    // error.
    QTest::newRow("not a number") << "inv.rc:abc";
    QTest::newRow("zero") << "inv.rc:0";
    QTest::newRow("no such recipe") << "inv.rc:999";
    QTest::newRow("no such order") << "inv.po:999";
}

void TestProductionViews::recipeParameterFallsBackToList()
{
    QFETCH(QString, key);
    Bakery b;
    // A recipe exists, so the list appears because of the bad parameter and not for want of
    // recipes.
    b.recipe(QStringLiteral("Питка"), 1'000, {{b.flour, 1'000, 0}});
    const views::Table t = b.view(key);
    QCOMPARE(t.title, key.startsWith(QLatin1String("inv.rc")) ? QStringLiteral("Рецепти")
                                                              : QStringLiteral("Производствени поръчки"));
}

void TestProductionViews::recipeRowsRemoveLines()
{
    Bakery b;
    const qint64 id = b.recipe(QStringLiteral("Питка"), 1'000, {{b.flour, 1'000, 0}});
    QVERIFY(b.prod().addCost(id, QStringLiteral("Ток"), Money{100}).ok());
    const views::Table detail = b.view(QStringLiteral("inv.rc:%1").arg(id));
    // Row 0 is the heading of the materials, 1 the flour, 2 the heading of the other costs and 3
    // the cost.
    QCOMPARE(detail.rows[1].action, QStringLiteral("Махни"));
    QVERIFY(detail.rows[1].actionKey.startsWith(QLatin1String("recipe:line:")));
    QVERIFY(detail.rows[3].actionKey.startsWith(QLatin1String("recipe:cost:")));
    // The empty title means that the line is removed without a question first.
    QVERIFY(detail.rows[1].confirm.title.isEmpty());
    bool ok = false;
    QCOMPARE(b.run(detail.rows[1].actionKey, &ok), QStringLiteral("Редът е махнат от рецептата."));
    QVERIFY(ok);
    // The key comes from the table built before the first removal, and it still finds its cost
    // after the flour line is gone.
    QCOMPARE(b.run(detail.rows[3].actionKey, &ok), QStringLiteral("Редът е махнат от рецептата."));
    QVERIFY(ok);
    // The recipe is read again from the service, so the check covers what was stored and not just
    // the message.
    const Recipe left = *b.prod().recipe(id);
    QVERIFY(left.lines.isEmpty() && left.costs.isEmpty());
}

// Planned 10 бр of flour 1 кг each: 10,5 кг issued (30,00 × 10,5 ÷ 20 = 15,75), salt 1 кг outside the recipe
// (0,40), labour 4,25: 20,40 charged; 4 бр take 20,40 × 4 ÷ 10 = 8,16, a unit 2,04 against a planned 1,50.
void TestProductionViews::ordersShowWorkInProgress()
{
    Bakery b;
    const qint64 recipe = b.recipe(QStringLiteral("Питка"), 1'000, {{b.flour, 1'000, 0}});
    const QDate day(2026, 3, 10);
    const OpResult started = b.prod().start(recipe, day, 10'000, 1, QStringLiteral("309"), {});
    QVERIFY2(started.ok(), qPrintable(started.error));
    const QString key = QStringLiteral("inv.po:%1").arg(started.id);
    // While nothing has been issued, issuing the materials is the step that leads.
    QCOMPARE(buttons(b.view(key)),
             (QStringList{QStringLiteral("Изпиши материали=form:prodissue:%1!").arg(started.id),
                          QStringLiteral("Друг разход=form:prodcost:%1").arg(started.id),
                          QStringLiteral("Готова продукция=form:proddone:%1").arg(started.id)}));
    QCOMPARE(texts(b.view(QStringLiteral("inv.po")).rows[0])[4], QStringLiteral("0 бр"));
    // With nothing finished there is no cost of a unit, so the cell is blank and not zero.
    QCOMPARE(texts(b.view(QStringLiteral("inv.po")).rows[0])[7], QString());

    // Both charges come before the completion, which takes its share of what has been charged so
    // far. Without the labour the 4 бр would take 16,15 × 4 ÷ 10 = 6,46 and not 8,16.
    QVERIFY(b.prod().issueMaterials(started.id, day, {{b.flour, 10'500}, {b.salt, 1'000}}).ok());
    QVERIFY(b.prod().chargeCost(started.id, day, QStringLiteral("Труд"), Money{425}, QStringLiteral("421")).ok());
    // The false leaves the order open after a part of it is finished, so the list shows it as
    // still under way.
    QVERIFY(b.prod().complete(started.id, day, 4'000, false, {}, {}).ok());

    const views::Table list = b.view(QStringLiteral("inv.po"));
    // What stays in production is 20,40 − 8,16 = 12,24, and a finished unit costs 8,16 ÷ 4 = 2,04.
    QCOMPARE(texts(list.rows[0]),
             (QStringList{QStringLiteral("ПП-2026-0001"), QStringLiteral("10.03.2026"), QStringLiteral("Питка"),
                          QStringLiteral("10 бр"), QStringLiteral("4 бр"), QStringLiteral("20,40"),
                          QStringLiteral("12,24"), QStringLiteral("2,04"), QStringLiteral("в ход")}));
    QCOMPARE(list.chips.size(), 1);
    QCOMPARE(list.chips[0].text, QStringLiteral("Незавършено производство: 12,24"));

    const views::Table detail = b.view(key);
    QCOMPARE(detail.subtitle, QStringLiteral("от 10.03.2026 · в ход · сметка 309"));
    QCOMPARE(buttons(detail).last(), QStringLiteral("Готова продукция=form:proddone:%1!").arg(started.id));
    // The norm for 10 бр is 10 кг, so the 10,5 кг issued are 0,5 over it and the difference is
    // shown as a warning.
    QCOMPARE(texts(detail.rows[1]), (QStringList{QStringLiteral("Брашно"), QStringLiteral("10 кг"),
                                                 QStringLiteral("10,5 кг"), QStringLiteral("+0,5"),
                                                 QStringLiteral("15,75")}));
    QCOMPARE(detail.rows[1].cells[3].style, QStringLiteral("right warn"));
    // Salt is not in the recipe and has no norm. All of it counts as over, and the norm is a dash.
    QCOMPARE(texts(detail.rows[2]), (QStringList{QStringLiteral("Сол"), QStringLiteral("\u2014"),
                                                 QStringLiteral("1 кг"), QStringLiteral("+1"),
                                                 QStringLiteral("0,40")}));
    QCOMPARE(texts(detail.rows[3]), QStringList{QStringLiteral("Себестойност")});
    // The materials are 15,75 + 0,40 = 16,15, and with the labour of 4,25 they make the 20,40
    // below.
    QCOMPARE(texts(detail.rows[4]).last(), QStringLiteral("16,15"));
    QCOMPARE(texts(detail.rows[5]).last(), QStringLiteral("4,25"));
    QCOMPARE(texts(detail.rows[6]).last(), QStringLiteral("20,40"));
    QCOMPARE(texts(detail.rows[7]), (QStringList{QStringLiteral("Готова продукция"), QStringLiteral("10 бр"),
                                                 QStringLiteral("4 бр"), QString(), QStringLiteral("8,16")}));
    QCOMPARE(texts(detail.rows[8]).last(), QStringLiteral("12,24"));
    QCOMPARE(detail.rows[8].cells[4].style, QStringLiteral("right warn"));
    // The planned 1,50 is the flour alone, as the recipe has no labour, and 2,04 − 1,50 = 0,54.
    QCOMPARE(texts(detail.rows[9]), (QStringList{QStringLiteral("Себестойност на единица"), QStringLiteral("1,50"),
                                                 QStringLiteral("2,04"), QStringLiteral("0,54"), QString()}));
}

void TestProductionViews::doneOrderAndEmptyList()
{
    Bakery b;
    const views::Table empty = b.view(QStringLiteral("inv.po"));
    QCOMPARE(empty.emptyText, QStringLiteral("Няма производствени поръчки. Започнете от рецептата на продукта."));
    QVERIFY(empty.rows.isEmpty() && empty.chips.isEmpty());

    const qint64 recipe = b.recipe(QStringLiteral("Питка"), 1'000, {{b.flour, 1'000, 0}});
    const QDate day(2026, 3, 10);
    const qint64 order = b.prod().start(recipe, day, 2'000, 1, QStringLiteral("309"), {}).id;
    // An empty list of materials issues what the recipe sets for the order: 2 бр at 1 кг each.
    QVERIFY(b.prod().issueMaterials(order, day, {}).ok()); // 2 кг = 3,00
    QVERIFY(b.prod().complete(order, day, 2'000, true, {}, {}).ok());
    const views::Table detail = b.view(QStringLiteral("inv.po:%1").arg(order));
    // A finished order offers no further steps, just the way back to the list.
    QCOMPARE(buttons(detail), QStringList{QStringLiteral("Всички поръчки=go:inv.po")});
    QCOMPARE(texts(detail.rows[1])[3], QString()); // issued exactly the norm
    // With one material the rows stand one place higher than in the test above, so the rest in
    // production is at 7 and not 8.
    QCOMPARE(texts(detail.rows[7]).last(), QStringLiteral("0,00"));
    QCOMPARE(detail.rows[7].cells[4].style, QStringLiteral("right ok"));
    const views::Table list = b.view(QStringLiteral("inv.po"));
    // A finished order leaves the cell for work in progress blank, while the chip for the whole
    // list still shows 0,00.
    QCOMPARE(texts(list.rows[0])[6], QString());
    QCOMPARE(styles(list.rows[0]).last(), QStringLiteral("ok"));
    QCOMPARE(list.chips[0].text, QStringLiteral("Незавършено производство: 0,00"));
}

// Norms that overflow when scaled to the order fail the build as a storage error does: no crash, no rows.
void TestProductionViews::figuresTooLargeLeaveTheViewEmpty()
{
    Bakery b;
    // The norm is 9'000'000'000 for an output of 1, and the order is for 9'000'000'000. Their
    // product, 8,1 × 10^19, is beyond the 9,2 × 10^18 that a signed 64-bit number can hold.
    const qint64 recipe = b.recipe(QStringLiteral("Питка"), 1, {{b.flour, 9'000'000'000, 0}});
    const qint64 order = b.prod().start(recipe, QDate(2026, 3, 10), 9'000'000'000, 1, QStringLiteral("309"), {}).id;
    // Starting the order still succeeds, so the empty view below is not due to a missing order.
    QVERIFY(order > 0);
    QVERIFY(b.guarded(QStringLiteral("inv.po:%1").arg(order)).rows.isEmpty());
    // The list still shows the order, so one order with such figures does not hide the rest.
    QCOMPARE(b.guarded(QStringLiteral("inv.po")).rows.size(), 1);
}

// These tests draw nothing, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestProductionViews)
#include "tst_productionviews.moc"
