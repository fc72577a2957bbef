/*
 * Builds the tables of recipes and production orders and handles the buttons that remove recipe
 * rows. Each public builder opens a ProductionService on the context's database and user, then
 * uses ctx.param to choose between one record's card and the list. Amounts stay integers, in cents
 * and thousandths of a unit, until a cell formats them, so sums and comparisons run on exact
 * values. Row buttons carry keys such as "recipe:line:7", and the verb table at the end matches
 * their prefixes to the handlers. productionDomain hands the builders, their names and the verbs
 * to the rest of the program as one value.
 */
#include "views/productionviews.h"

#include "core/money.h"
#include "services/production.h"
#include "services/stock.h"
#include "views/viewrows.h"

#include <stdexcept>

namespace tuvel::views {

namespace {

// Cell styles are words separated by spaces, so this one also appears spelled out inside longer
// styles such as "right bold".
const QString Right = QStringLiteral("right");

// Quantities are integers in thousandths: 1500 stands for one and a half of the unit, which is
// appended after a space.
QString qty(qint64 thousandths, const QString &unit)
{
    return StockService::formatQty(thousandths) + QLatin1Char(' ') + unit;
}

QString money(qint64 cents)
{
    return Money{cents}.toString();
}

// The last day of the month of the current period: the date recipes are costed at.
QDate costingDate(const Context &ctx)
{
    // Relies on ctx.period being the first day of its month: 1 March becomes 1 April and then 31
    // March. Adding the month first copes with months of different length and with leap years.
    return ctx.period.addMonths(1).addDays(-1);
}

// Costs every listed recipe for its own batch size, so the batch column and the per-unit column of
// a row come from the same Costing and cannot disagree. All rows share one costing day, the one
// named in the subtitle.
Table recipeList(const Context &ctx, const ProductionService &prod)
{
    const QDate day = costingDate(ctx);
    Table t;
    t.title = QStringLiteral("Рецепти");
    t.subtitle = QStringLiteral("разходни норми на материалите и планова себестойност към %1").arg(date(day));
    t.emptyText = QStringLiteral("Няма рецепти. „Нова рецепта“ избира продукта и колко дава една партида; после "
                                 "добавяте материалите.");
    t.buttons = {{QStringLiteral("Нова рецепта"), QStringLiteral("form:recipe:new"), true},
                 {QStringLiteral("Производствени поръчки"), QStringLiteral("go:inv.po"), false}};
    t.columns = {column(QStringLiteral("Рецепта"), 0),
                 column(QStringLiteral("Продукт"), 260),
                 column(QStringLiteral("Партида"), 120, 1, true),
                 column(QStringLiteral("Материали"), 100, 1, true),
                 column(QStringLiteral("Себестойност на партида"), 190, 1, true),
                 column(QStringLiteral("За единица"), 130, 1, true)};
    for (const Recipe &r : prod.recipes(false)) {
        // The service computes this anew for each recipe. An overflow in any one of them leaves
        // the loop as an exception, and recipesView then gives up the whole table.
        const Costing c = prod.costing(r, r.outputQtyMilli, day);
        Row line = row({cell(r.name, r.active ? QStringLiteral("bold") : QStringLiteral("muted")), cell(r.itemName),
                        cell(qty(r.outputQtyMilli, r.unit), Right),
                        cell(QString::number(r.lines.size()), QStringLiteral("right muted")),
                        cell(money(c.materialsCents + c.costsCents), Right),
                        cell(money(c.perUnit()), QStringLiteral("right bold"))},
                       QStringLiteral("recipe:%1").arg(r.id));
        // The id after the colon is what recipesView reads back from ctx.param to open the card of
        // this recipe.
        line.link = QStringLiteral("inv.rc:%1").arg(r.id);
        t.rows.append(line);
    }
    return t;
}

// Lays out one batch of the recipe: its materials, then the other costs if there are any, then the
// total and the cost of one unit. All figures come from a single costing of r.outputQtyMilli, so
// the amounts belong to a batch and not to a unit.
Table recipeDetail(const Context &ctx, const ProductionService &prod, const Recipe &r)
{
    const QDate day = costingDate(ctx);
    const Costing c = prod.costing(r, r.outputQtyMilli, day);
    Table t;
    t.title = r.name;
    t.subtitle = QStringLiteral("партида от %1 %2 · калкулация към %3")
                     .arg(qty(r.outputQtyMilli, r.unit), r.itemName, date(day));
    // The flags on the first and last button are opposites. A recipe without materials sets the
    // flag on adding one; once it has a line, the flag moves to starting an order.
    const bool hasLines = !r.lines.isEmpty();
    t.buttons = {{QStringLiteral("Материал"), QStringLiteral("form:recipeline:%1").arg(r.id), !hasLines},
                 {QStringLiteral("Друг разход"), QStringLiteral("form:recipecost:%1").arg(r.id), false},
                 {QStringLiteral("Нова поръчка"), QStringLiteral("form:prodorder:%1").arg(r.id), hasLines}};
    t.columns = {column(QStringLiteral("Материал или разход"), 0),
                 column(QStringLiteral("Норма"), 130, 1, true),
                 column(QStringLiteral("Допустим брак"), 120, 1, true),
                 column(QStringLiteral("С брака"), 130, 1, true),
                 column(QStringLiteral("Цена"), 110, 1, true),
                 column(QStringLiteral("Стойност, EUR"), 140, 1, true),
                 column(QString(), 90)};
    t.rows.append(section(QStringLiteral("Материали")));
    // Stays true once any material line was estimated; it decides after the loop whether the
    // explaining chip is added.
    bool estimated = false;
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        const RecipeLine &line = r.lines[i];
        // Costing lines are paired with recipe lines by index alone, so costing must return one
        // line for each recipe line, in the same order. Sorting or filtering either list on its
        // own would put prices beside the wrong materials.
        const Costing::Line &cost = c.lines[i];
        estimated = estimated || cost.estimated;
        // The norm is the recipe line's own quantity, while the quantity with waste comes from the
        // costing in the same unit. A waste of zero leaves its cell blank, and an estimated price
        // is styled as a warning to match the chip.
        Row material = row({cell(line.itemName, QStringLiteral("bold")), cell(qty(line.qtyMilli, line.unit), Right),
                            cell(line.wasteMicros != 0 ? Decimal{line.wasteMicros}.toString() + QStringLiteral(" %")
                                                       : QString(),
                                 QStringLiteral("right muted")),
                            cell(qty(cost.qtyMilli, line.unit), Right),
                            cell(money(cost.unitPriceCents),
                                 cost.estimated ? QStringLiteral("right warn") : QStringLiteral("right muted")),
                            cell(money(cost.amountCents), Right)});
        // The key must begin with a prefix listed in Production below, and the line's id must
        // follow it, since removeLine takes the id from there.
        setButton(material, QStringLiteral("Махни"), QStringLiteral("recipe:line:%1").arg(line.id));
        t.rows.append(material);
    }
    // A recipe with no other costs gets no heading for them, so no section stands empty.
    if (!r.costs.isEmpty()) {
        t.rows.append(section(QStringLiteral("Други разходи за партидата")));
        for (const RecipeCost &cost : r.costs) {
            // The four empty cells keep the amount under the value column; a change to the columns
            // above has to be repeated here and in the total rows.
            Row other = row({cell(cost.title, QStringLiteral("bold")), cell({}), cell({}), cell({}), cell({}),
                             cell(money(cost.amountCents), Right)});
            setButton(other, QStringLiteral("Махни"), QStringLiteral("recipe:cost:%1").arg(cost.id));
            t.rows.append(other);
        }
    }
    // Adds the costing's own sums instead of the printed rows, the same sum the recipe list shows
    // for the batch on the same day.
    Row total = row({cell(QStringLiteral("Планова себестойност на партидата")), cell({}), cell({}), cell({}), cell({}),
                     cell(money(c.materialsCents + c.costsCents), Right)});
    total.kind = QStringLiteral("total");
    t.rows.append(total);
    t.rows.append(row({cell(QStringLiteral("За една единица от продукта"), QStringLiteral("bold")), cell({}), cell({}),
                       cell({}), cell({}), cell(money(c.perUnit()), QStringLiteral("right bold"))}));
    if (estimated)
        t.chips.append({QStringLiteral("Материал без наличност е сметнат по покупната си цена"), true});
    return t;
}

// Lists the orders with planned and produced quantities and their costs, and adds up the work in
// progress along the way, so the chip covers exactly the rows shown.
Table orderList(const ProductionService &prod)
{
    Table t;
    t.title = QStringLiteral("Производствени поръчки");
    t.subtitle = QStringLiteral("начислени разходи, готова продукция и незавършено производство");
    t.emptyText = QStringLiteral("Няма производствени поръчки. Започнете от рецептата на продукта.");
    t.buttons = {{QStringLiteral("Рецепти"), QStringLiteral("go:inv.rc"), false}};
    t.columns = {column(QStringLiteral("Поръчка"), 130),
                 column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Продукт"), 0),
                 column(QStringLiteral("Планирано"), 110, 1, true),
                 column(QStringLiteral("Произведено"), 110, 1, true),
                 column(QStringLiteral("Разходи"), 120, 1, true),
                 column(QStringLiteral("Незавършено"), 120, 1, true),
                 column(QStringLiteral("За единица"), 110, 1, true),
                 column(QStringLiteral("Състояние"), 110)};
    qint64 wip = 0;
    for (const ProductionOrder &o : prod.orders(false)) {
        wip += o.wip();
        // A zero work in progress is left blank so that the warning style marks only open amounts.
        // The cost of a unit is asked for only after something was produced, as it has no meaning
        // for a zero output.
        Row line = row({cell(o.orderNo, QStringLiteral("mono bold")), cell(date(o.orderDate), QStringLiteral("mono")),
                        cell(o.itemName, o.done ? QStringLiteral("muted") : QStringLiteral("bold")),
                        cell(qty(o.plannedQtyMilli, o.unit), Right), cell(qty(o.producedQtyMilli, o.unit), Right),
                        cell(money(o.materialsCents + o.costsCents), Right),
                        cell(o.wip() != 0 ? money(o.wip()) : QString(), QStringLiteral("right warn")),
                        cell(o.producedQtyMilli > 0 ? money(o.actualPerUnit()) : QString(),
                             QStringLiteral("right muted")),
                        o.done ? cell(QStringLiteral("приключена"), QStringLiteral("ok"))
                               : cell(QStringLiteral("в ход"), QStringLiteral("warn"))});
        line.link = QStringLiteral("inv.po:%1").arg(o.id);
        t.rows.append(line);
    }
    // An empty list shows its hint without a chip. With rows present the chip appears even when
    // the sum is zero.
    if (!t.rows.isEmpty())
        t.chips.append({QStringLiteral("Незавършено производство: ") + money(wip), false});
    return t;
}

// A figure of the order's cost: label, norm, issued, an empty cell and the amount.
Row figure(const QString &label, const QString &norm, const QString &issued, qint64 amount, const QString &style)
{
    return row({cell(label), cell(norm, QStringLiteral("right muted")), cell(issued, Right), cell({}),
                cell(money(amount), style)});
}

// Gives nothing for zero and puts a plus before a surplus; a shortfall is passed to formatQty as a
// negative number.
QString difference(qint64 delta)
{
    if (delta == 0)
        return {};
    return (delta > 0 ? QStringLiteral("+") : QString()) + StockService::formatQty(delta);
}

// Compares norm with issue for each material, then follows the cost from materials and other costs
// to output and work in progress. The offered buttons depend on whether the order is done and
// whether materials have been charged to it.
Table orderDetail(const ProductionService &prod, const ProductionOrder &o)
{
    Table t;
    t.title = QStringLiteral("%1 · %2").arg(o.orderNo, o.itemName);
    t.subtitle = QStringLiteral("от %1 · %2 · сметка %3")
                     .arg(date(o.orderDate), o.done ? QStringLiteral("приключена") : QStringLiteral("в ход"),
                          o.wipAccount);
    if (o.done) {
        t.buttons = {{QStringLiteral("Всички поръчки"), QStringLiteral("go:inv.po"), false}};
    } else {
        // Judged by the value charged to the order, not by quantities. It moves the flag from
        // issuing materials to recording the output; the other cost button never has it.
        const bool issued = o.materialsCents != 0;
        t.buttons = {{QStringLiteral("Изпиши материали"), QStringLiteral("form:prodissue:%1").arg(o.id), !issued},
                     {QStringLiteral("Друг разход"), QStringLiteral("form:prodcost:%1").arg(o.id), false},
                     {QStringLiteral("Готова продукция"), QStringLiteral("form:proddone:%1").arg(o.id), issued}};
    }
    t.columns = {column(QStringLiteral("Показател"), 0), column(QStringLiteral("По норма"), 140, 1, true),
                 column(QStringLiteral("Изписано"), 140, 1, true), column(QStringLiteral("Разлика"), 130, 1, true),
                 column(QStringLiteral("Стойност, EUR"), 150, 1, true)};
    t.rows.append(section(QStringLiteral("Материали")));
    for (const MaterialUse &use : prod.materials(o.id)) {
        // Issued less norm: 2500 against a norm of 2000 gives 500, shown with a plus and a
        // warning, while 1500 gives -500 and a muted style. A material with no norm shows a dash,
        // and its whole issue counts as surplus.
        const qint64 delta = use.issuedQtyMilli - use.normQtyMilli;
        t.rows.append(row({cell(use.itemName, QStringLiteral("bold")),
                           cell(use.normQtyMilli != 0 ? qty(use.normQtyMilli, use.unit) : Dash,
                                QStringLiteral("right muted")),
                           cell(use.issuedQtyMilli != 0 ? qty(use.issuedQtyMilli, use.unit) : QString(), Right),
                           cell(difference(delta), delta > 0 ? QStringLiteral("right warn")
                                                             : QStringLiteral("right muted")),
                           cell(money(use.issuedCents), Right)}));
    }
    t.rows.append(section(QStringLiteral("Себестойност")));
    t.rows.append(figure(QStringLiteral("Материали"), {}, {}, o.materialsCents, Right));
    t.rows.append(figure(QStringLiteral("Други разходи"), {}, {}, o.costsCents, Right));
    t.rows.append(figure(QStringLiteral("Начислени разходи общо"), {}, {}, o.materialsCents + o.costsCents,
                         QStringLiteral("right bold")));
    // Here the norm and issued columns hold the planned and the produced quantity of the product.
    t.rows.append(figure(QStringLiteral("Готова продукция"), qty(o.plannedQtyMilli, o.unit),
                         qty(o.producedQtyMilli, o.unit), o.outputCents, Right));
    t.rows.append(figure(QStringLiteral("Незавършено производство"), {}, {}, o.wip(),
                         o.wip() == 0 ? QStringLiteral("right ok") : QStringLiteral("right warn")));
    // The unit row needs a real output, so an order that has produced nothing ends at the work in
    // progress.
    if (o.producedQtyMilli > 0) {
        const std::optional<Recipe> recipe = prod.recipe(o.recipeId);
        const qint64 actual = o.actualPerUnit();
        QString planned;
        QString gap;
        if (recipe) {
            // Costs 1000 thousandths, one whole unit, at the order's own date, so the plan does
            // not shift with the period being viewed. If the actual cost is 520 cents and the plan
            // 480, the gap is 40; a negative gap means cheaper than planned. When the recipe is
            // not found, both cells stay blank.
            const qint64 p = prod.costing(*recipe, 1000, o.orderDate).perUnit();
            planned = money(p);
            gap = money(actual - p);
        }
        t.rows.append(row({cell(QStringLiteral("Себестойност на единица"), QStringLiteral("bold")),
                           cell(planned, QStringLiteral("right muted")), cell(money(actual), QStringLiteral("right bold")),
                           cell(gap, QStringLiteral("right muted")), cell({})}));
    }
    return t;
}

} // namespace

// Figures too large to compute fail the build like a storage error does, so the view is left empty.
Table recipesView(const Context &ctx)
{
    const ProductionService prod{ctx.db, ctx.user};
    try {
        if (!ctx.param.isEmpty()) {
            // An id that finds no recipe falls through to the list instead of failing.
            if (const std::optional<Recipe> r = prod.recipe(wholeNumber(ctx.param)))
                return recipeDetail(ctx, prod, *r);
        }
        return recipeList(ctx, prod);
    } catch (const std::overflow_error &) {
        // Only overflow is translated; other exceptions pass through unchanged. The try block
        // covers the table helpers too, because they call the costing while they build rows.
        throw DbError(ProductionTooLarge);
    }
}

Table productionOrdersView(const Context &ctx)
{
    const ProductionService prod{ctx.db, ctx.user};
    try {
        if (!ctx.param.isEmpty()) {
            // As with recipes, an order that is not found leads to the list.
            if (const std::optional<ProductionOrder> o = prod.order(wholeNumber(ctx.param)))
                return orderDetail(prod, *o);
        }
        return orderList(prod);
    } catch (const std::overflow_error &) {
        throw DbError(ProductionTooLarge);
    }
}

namespace {

// Maps the name part of a view key to its builder; an unknown name gives an empty Builder. A new
// view needs an entry both here and in productionNames.
Builder productionView(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("rc"))
        return recipesView;
    if (key.name == QLatin1String("po"))
        return productionOrdersView;
    return {};
}

QStringList productionNames()
{
    return {QStringLiteral("po"), QStringLiteral("rc")};
}

// For a key like "recipe:line:7" the id is what follows the second colon. The outcome of the
// removal goes through finish, which also receives the success message and the ok flag.
QString removeLine(const Context &c, const QString &key, bool *ok)
{
    return finish(ProductionService{c.db, c.user}.removeLine(integer(keys::rest(key, 2))),
                  QStringLiteral("Редът е махнат от рецептата."), ok);
}

QString removeCost(const Context &c, const QString &key, bool *ok)
{
    return finish(ProductionService{c.db, c.user}.removeCost(integer(keys::rest(key, 2))),
                  QStringLiteral("Редът е махнат от рецептата."), ok);
}

// These prefixes must stay equal to the button keys written in recipeDetail, including the closing
// colon before the id.
const Verb Production[] = {
    {"recipe:line:", Verb::Prefix, removeLine},
    {"recipe:cost:", Verb::Prefix, removeCost},
};

} // namespace

Domain productionDomain()
{
    return {"production", {{"inv", productionView, nullptr, productionNames}}, Production};
}

} // namespace tuvel::views
