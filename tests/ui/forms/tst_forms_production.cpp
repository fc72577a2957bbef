/*
 * Takes a small bakery through its production forms: a recipe with a material and a cost, then an
 * order that is opened, issued materials, charged a cost and completed. The forms are submitted by
 * key, while ProductionService on the same database prepares records and reads back what the forms
 * stored. Order matters within a test, since ids from one answer go into the next key and the
 * costs add up to the final value. Quantities are held in thousandths and money in cents.
 */
#include "formfixture.h"

#include "core/document.h"
#include "services/production.h"

using namespace tuvel;
using test::FormCompany;

namespace {

// Builds a form's input from plain literals. Keys are read as Latin-1 and so must be ASCII, while
// Cyrillic text is fine as a value. A key given twice keeps the last value.
QVariantMap values(std::initializer_list<std::pair<const char *, QVariant>> pairs)
{
    QVariantMap map;
    for (const auto &[key, value] : pairs)
        map.insert(QLatin1String(key), value);
    return map;
}

QString day(const FormCompany &c)
{
    return c.app.periodStart().addDays(4).toString(QStringLiteral("dd.MM.yyyy"));
}

// Flour on hand (20 кг worth 30,00), bread on its own account 303, work in progress on 309.
struct Bakery : FormCompany {
    // Ids are kept as text because form values are compared as text; calls to the service convert
    // them with toLongLong.
    QString flour;
    QString bread;

    // The accounts are added before the items that name them. The service and the inactive item
    // are there to be left out of the recipe's product list. The receipt of 20000 thousandths for
    // 3000 cents makes a kilogram of flour cost 1,50, the price behind the sums below.
    Bakery()
    {
        db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES "
                                 "('303', '3', 'Продукция', 'active'), ('309', '3', 'Незавършено производство', "
                                 "'active')"));
        flour = item(QStringLiteral("Б-1"), QStringLiteral("Брашно"), QStringLiteral("302"));
        bread = item(QStringLiteral("Х-1"), QStringLiteral("Хляб"), QStringLiteral("303"));
        item(QStringLiteral("У-1"), QStringLiteral("Услуга"), QStringLiteral("302"), QStringLiteral("service"));
        // The inner item() call runs first, as an argument, so the row already exists when the
        // update switches it off.
        db().exec(QStringLiteral("UPDATE stock_items SET active = 0 WHERE id = ?"),
                  {item(QStringLiteral("С-1"), QStringLiteral("Стара"), QStringLiteral("302"))});
        db().exec(QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, kind) "
                                 "VALUES (?, ?, 20000, 3000, 'receipt')"),
                  {flour, isoDate(app.periodStart())});
    }
    QString item(const QString &code, const QString &name, const QString &account,
                 const QString &kind = QStringLiteral("goods")) const
    {
        return db().exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, account_code, kind) "
                                        "VALUES (?, ?, 'кг', ?, ?)"),
                         {code, name, account, kind})
            .lastInsertId()
            .toString();
    }
    // The place an answer leads to, such as inv.rc: followed by a recipe's id.
    QString go(const QVariantMap &answer) const { return answer.value(QStringLiteral("go")).toString(); }
    QString subtitle(const QString &key) const
    {
        return forms.form(key).value(QStringLiteral("subtitle")).toString();
    }
};

} // namespace

class TestFormsProduction : public QObject {
    Q_OBJECT

private slots:
    void recipeByForms();
    void orderByForms();
    void closedAndMissingOrders();
};

void TestFormsProduction::recipeByForms()
{
    Bakery c;
    const QVariantMap product = c.field(QStringLiteral("recipe:new"), QStringLiteral("item"));
    // The flour is proposed because it is the first item in the list, not because it is a likely
    // product.
    QCOMPARE(product.value(QStringLiteral("value")).toString(), c.flour);
    QStringList offered;
    for (const QVariant &o : product.value(QStringLiteral("options")).toList())
        offered << o.toMap().value(QStringLiteral("text")).toString();
    // Neither the service nor the inactive item is offered. Goods on both accounts are, so the
    // account does not limit the choice.
    QCOMPARE(offered, (QStringList{QStringLiteral("Б-1 · Брашно"), QStringLiteral("Х-1 · Хляб")}));
    QVERIFY(c.field(QStringLiteral("recipe:new"), QStringLiteral("active")).value(QStringLiteral("value")).toBool());

    c.refused(QStringLiteral("recipe:new"), values({{"name", "Хляб"}, {"item", c.bread}, {"output", ""}}),
              QStringLiteral("Въведете колко дава една партида."));
    const QVariantMap saved =
        c.accepted(QStringLiteral("recipe:new"), values({{"name", "Хляб"}, {"item", c.bread}, {"output", "10"},
                                                         {"active", true}}),
                   QStringLiteral("Рецептата „Хляб“ е записана."));
    // Cuts off the prefix inv.rc:, which is 7 characters long, to get the new recipe's id. The
    // next line puts the two together again, which fails if the prefix was a different one.
    const QString id = c.go(saved).mid(7);
    QCOMPARE(c.go(saved), QStringLiteral("inv.rc:") + id);
    QCOMPARE(c.forms.form(QStringLiteral("recipe:") + id).value(QStringLiteral("title")).toString(),
             QStringLiteral("Рецепта „Хляб“"));
    QCOMPARE(c.field(QStringLiteral("recipe:") + id, QStringLiteral("output")).value(QStringLiteral("value")).toString(),
             QStringLiteral("10"));

    // The id in this key is the recipe's, not a line's: submitting it adds a material to that
    // recipe.
    const QString line = QStringLiteral("recipeline:") + id;
    c.refused(line, values({{"item", c.flour}, {"qty", ""}}),
              QStringLiteral("Въведете нормата и допустимия брак като числа."));
    // Waste that cannot be read is refused, while an empty field is accepted just below and stored
    // as 0.
    c.refused(line, values({{"item", c.flour}, {"qty", "5"}, {"waste", "пет"}}),
              QStringLiteral("Въведете нормата и допустимия брак като числа."));
    const QVariantMap added = c.accepted(line, values({{"item", c.flour}, {"qty", "5,5"}, {"waste", ""}}),
                                         QStringLiteral("Материалът е записан в рецептата."));
    QCOMPARE(c.go(added), QStringLiteral("inv.rc:") + id);
    c.refused(QStringLiteral("recipecost:") + id, values({{"title", "Труд"}, {"amount", ""}}),
              QStringLiteral("Невалидна сума."));
    c.accepted(QStringLiteral("recipecost:") + id, values({{"title", "Труд"}, {"amount", "12,50"}}),
               QStringLiteral("Разходът е добавен в рецептата."));

    // Reads the recipe through the service to check units and not only messages: 10 becomes
    // 10'000, 5,5 becomes 5'500 and 12,50 becomes 1250 cents. The refused attempts must have left
    // nothing, hence exactly one line.
    const Recipe r = *ProductionService{c.db(), c.app.userName()}.recipe(id.toLongLong());
    QCOMPARE(r.outputQtyMilli, 10'000);
    QCOMPARE(r.lines.size(), 1);
    QCOMPARE(r.lines[0].qtyMilli, 5'500);
    QCOMPARE(r.lines[0].wasteMicros, 0);
    QCOMPARE(r.costs[0].amountCents, 1250);
}

void TestFormsProduction::orderByForms()
{
    Bakery c;
    ProductionService prod{c.db(), c.app.userName()};
    // A first recipe so that the order's id differs from the recipe's.
    Recipe r;
    r.itemId = c.bread.toLongLong();
    r.name = QStringLiteral("Питка");
    r.outputQtyMilli = 1'000;
    prod.saveRecipe(r);
    // The same struct is saved again with no id set, which makes a second recipe and does not
    // change the first.
    r.name = QStringLiteral("Хляб");
    r.outputQtyMilli = 2'000;
    const qint64 recipe = prod.saveRecipe(r).id;
    // One batch gives 2 units of bread and takes 1 кг of flour, with no waste.
    prod.saveLine(recipe, c.flour.toLongLong(), 1'000, Decimal{});

    const QString start = QStringLiteral("prodorder:%1").arg(recipe);
    // The quantity proposed is one batch of the recipe, 2'000 thousandths shown as 2.
    QCOMPARE(c.field(start, QStringLiteral("qty")).value(QStringLiteral("value")).toString(), QStringLiteral("2"));
    QCOMPARE(c.field(start, QStringLiteral("warehouse")).value(QStringLiteral("value")).toString(), QStringLiteral("1"));
    QCOMPARE(c.field(start, QStringLiteral("wip")).value(QStringLiteral("value")).toString(), QString());
    // Section 3 only, and not the flour's 302, which keeps goods; nor is a remembered 302 proposed.
    QStringList offered;
    for (const QVariant &o : c.field(start, QStringLiteral("wip")).value(QStringLiteral("options")).toList())
        offered << o.toMap().value(QStringLiteral("value")).toString();
    // An empty list would let the loop below pass without checking a single account.
    QVERIFY(!offered.isEmpty());
    for (const QString &code : offered)
        QVERIFY2(code.startsWith(QLatin1Char('3')) && code != QLatin1String("302"), qPrintable(code));
    c.db().exec(QStringLiteral("UPDATE settings SET value = '302' WHERE key = 'production.wip_account'"));
    QCOMPARE(c.field(start, QStringLiteral("wip")).value(QStringLiteral("value")).toString(), QString());
    // Cleared again, so that the 309 proposed later can only come from opening the order.
    c.db().exec(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'production.wip_account'"));
    c.refused(start, values({{"qty", ""}, {"wip", "309"}, {"date", day(c)}}),
              QStringLiteral("Въведете количеството за производство."));
    const QVariantMap opened = c.accepted(start, values({{"qty", "4"}, {"wip", "309"}, {"warehouse", ""},
                                                         {"date", day(c)}}),
                                          QStringLiteral("Производствената поръчка е започната."));
    const qint64 order = c.db().scalar(QStringLiteral("SELECT id FROM production_orders")).toLongLong();
    QCOMPARE(c.go(opened), QStringLiteral("inv.po:%1").arg(order));
    // The warehouse was left empty in the form and the order still has one: the same warehouse 1
    // that the form proposes.
    QCOMPARE(prod.order(order)->warehouseId, 1);
    // Opening the order remembers its account, and the next order form for this recipe proposes
    // it.
    QCOMPARE(c.field(start, QStringLiteral("wip")).value(QStringLiteral("value")).toString(), QStringLiteral("309"));

    const QString issue = QStringLiteral("prodissue:%1").arg(order);
    // Once a material is chosen its quantity is required; the norms are used only when no material
    // is chosen.
    c.refused(issue, values({{"item", c.flour}, {"qty", ""}, {"date", day(c)}}),
              QStringLiteral("Въведете количеството на избрания материал."));
    // Item 0 stands for no material. A quantity that cannot be read is still an error and is not
    // taken for an empty one.
    c.refused(issue, values({{"item", "0"}, {"qty", "абв"}, {"date", day(c)}}), QStringLiteral("Невалидно количество."));
    // No material and no quantity: the norms, 2 кг of flour at 1,50.
    c.accepted(issue, values({{"item", "0"}, {"qty", ""}, {"date", day(c)}}),
               QStringLiteral("Материалите са изписани по поръчката."));
    // An order for 4 is two batches of 2, so 2 кг of flour at 1,50 makes 3,00, or 300 cents.
    QCOMPARE(prod.order(order)->materialsCents, 300);
    c.accepted(QStringLiteral("prodcost:%1").arg(order),
               values({{"amount", "1,20"}, {"title", "Ток"}, {"account", "401"}, {"date", day(c)}}),
               QStringLiteral("Разходът е начислен по поръчката."));

    const QString done = QStringLiteral("proddone:%1").arg(order);
    // The form proposes the whole quantity ordered and has finish ticked, so completing the order
    // in one go needs no typing.
    QCOMPARE(c.field(done, QStringLiteral("qty")).value(QStringLiteral("value")).toString(), QStringLiteral("4"));
    QVERIFY(c.field(done, QStringLiteral("finish")).value(QStringLiteral("value")).toBool());
    // 3,00 for the flour and 1,20 for the electricity make 4,20. Only the end of the subtitle is
    // compared.
    QVERIFY(c.subtitle(done).endsWith(QStringLiteral("Незавършено остава 4,20.")));
    // An empty quantity is 0: closing an order that has produced nothing is the service's refusal.
    c.refused(done, values({{"qty", ""}, {"finish", true}, {"date", day(c)}}),
              QStringLiteral("Поръчка без произведено количество не се приключва: разходите ѝ нямат продукт, който да "
                             "ги поеме."));
    const QVariantMap made = c.accepted(done, values({{"qty", "4"}, {"finish", true}, {"lot", ""}, {"date", day(c)}}),
                                        QStringLiteral("Продукцията е заприходена."));
    QCOMPARE(c.go(made), QStringLiteral("inv.po:%1").arg(order));
    QVERIFY(prod.order(order)->done);
    // Finishing moves the whole 4,20 into the bread, as 420 cents.
    QCOMPARE(prod.order(order)->outputCents, 420);
}

void TestFormsProduction::closedAndMissingOrders()
{
    Bakery c;
    // A key whose record does not exist still gives a form, and the subtitle says what is missing.
    QCOMPARE(c.subtitle(QStringLiteral("prodorder:999")), QStringLiteral("рецептата вече не съществува"));
    for (const char *kind : {"prodissue", "prodcost", "proddone"})
        QCOMPARE(c.subtitle(QStringLiteral("%1:999").arg(QLatin1String(kind))),
                 QStringLiteral("поръчката вече не съществува"));
    ProductionService prod{c.db(), c.app.userName()};
    Recipe r;
    r.itemId = c.bread.toLongLong();
    r.name = QStringLiteral("Хляб");
    r.outputQtyMilli = 1'000;
    const qint64 recipe = prod.saveRecipe(r).id;
    prod.saveLine(recipe, c.flour.toLongLong(), 1'000, Decimal{});
    // Opened through the service for 1'000 thousandths, one unit and so one batch, in warehouse 1
    // on account 309.
    const qint64 order = prod.start(recipe, c.app.periodStart(), 1'000, 1, QStringLiteral("309"), {}).id;
    // No materials were issued, yet the order can be closed because a quantity was produced.
    // Closing with a quantity of 0 is refused, as orderByForms shows.
    QVERIFY(prod.complete(order, c.app.periodStart(), 1'000, true, {}, {}).ok());
    QCOMPARE(c.subtitle(QStringLiteral("prodcost:%1").arg(order)), QStringLiteral("поръчката е приключена"));
    // A closed order's cost form has no fields at all, so it offers nothing to fill in.
    QVERIFY(c.fieldKeys(QStringLiteral("prodcost:%1").arg(order)).isEmpty());
    // The waste field suggests no waste.
    QCOMPARE(c.field(QStringLiteral("recipeline:%1").arg(recipe), QStringLiteral("waste"))
                 .value(QStringLiteral("placeholder"))
                 .toString(),
             QStringLiteral("0"));
}

// Needs only a QCoreApplication: the forms are handled here as plain maps and no window is shown.
QTEST_GUILESS_MAIN(TestFormsProduction)
#include "tst_forms_production.moc"
