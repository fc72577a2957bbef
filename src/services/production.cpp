/*
 * Keeps the recipes, works out planned costs and norms, and opens production orders; nothing here
 * moves stock or posts a document. Each edit runs in one transaction that checks the user's right,
 * then the input, and writes its rows and audit line only after the last refusal. Reads go through
 * loadRecipes() for recipes and through orderQuery() with orderFrom() for orders, so a new column
 * has to be added on both sides. An order keeps the id of its recipe and not a copy of the lines,
 * so materials() works from the recipe as it stands when asked. What was issued, charged and
 * produced comes back only as sums over production_entries.
 */
#include "production.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "core/textbound.h"
#include "settingvalues.h"
#include "statementforms.h"
#include "stock.h"
#include "support.h"
#include "warehousingparts.h"

namespace tuvel {

using warehousing::postable;
using warehousing::text;

namespace {

// Asked for by every edit of a recipe, its lines and its costs; opening an order asks for Post
// instead.
const QString Enter = rights::InvEnter;
const QString Post = rights::InvPost;
// Written by start() and read back by wipAccount().
const QString WipKey = QStringLiteral("production.wip_account");
const QString GoodsForResale = QStringLiteral("304");

// The order columns, with the sums of the order's entries.
const QString &orderQuery()
{
    // Built once, on the first call; callers append their own WHERE and ORDER BY. The sums are
    // subqueries and not joins, so an order with many entries stays one row and no entry is
    // counted twice. The left joins keep an order in the list even when its recipe or item row is
    // gone.
    static const QString query = QStringLiteral(
        "SELECT o.id, o.order_no, o.recipe_id, COALESCE(r.name, ''), o.item_id, COALESCE(i.name, ''), "
        "COALESCE(i.unit, ''), o.order_date, o.planned_qty_milli, o.produced_qty_milli, o.warehouse_id, o.wip_account, "
        "o.status, o.note, "
        "(SELECT COALESCE(SUM(amount_cents), 0) FROM production_entries e WHERE e.order_id = o.id AND ")
        + prodentry::kindIs(prodentry::Material, QStringLiteral("e"))
        + QStringLiteral("), (SELECT COALESCE(SUM(amount_cents), 0) FROM production_entries e WHERE e.order_id = o.id AND ")
        + prodentry::kindIs(prodentry::Cost, QStringLiteral("e"))
        + QStringLiteral("), (SELECT COALESCE(SUM(amount_cents), 0) FROM production_entries e WHERE e.order_id = o.id AND ")
        + prodentry::kindIs(prodentry::Output, QStringLiteral("e"))
        + QStringLiteral(") FROM production_orders o LEFT JOIN recipes r ON r.id = o.recipe_id "
                         "LEFT JOIN stock_items i ON i.id = o.item_id ");
    return query;
}

// Reads by position: the numbers 0 to 16 follow the select list of orderQuery(), so a column put
// in the middle there shifts all that follow it here.
ProductionOrder orderFrom(const SqlRow &q)
{
    ProductionOrder o;
    o.id = q.integer(0);
    o.orderNo = q.text(1);
    o.recipeId = q.integer(2);
    o.recipeName = q.text(3);
    o.itemId = q.integer(4);
    o.itemName = q.text(5);
    o.unit = q.text(6);
    o.orderDate = fromIsoDate(q.text(7));
    o.plannedQtyMilli = q.integer(8);
    o.producedQtyMilli = q.integer(9);
    o.warehouseId = q.integer(10);
    o.wipAccount = q.text(11);
    // Any status other than Done reads as an open order.
    o.done = q.text(12) == prodstatus::Done;
    o.note = q.text(13);
    // The three sums are 0 and not null for an order without entries, so wip() starts at 0.
    o.materialsCents = q.integer(14);
    o.costsCents = q.integer(15);
    o.outputCents = q.integer(16);
    return o;
}

// The recipes, all or the one with the id (0: all), with their lines and costs.
QList<Recipe> loadRecipes(const Database &db, bool activeOnly, qint64 id)
{
    QList<Recipe> list;
    // Each condition switches itself off when its first parameter is 0. For one recipe with id 7,
    // inactive or not, the values bound are 0, 7, 7; for all the active ones they are 1, 0, 0.
    db.each(QStringLiteral("SELECT r.id, r.item_id, COALESCE(i.name, ''), COALESCE(i.unit, ''), r.name, "
                           "r.output_qty_milli, r.active, r.note FROM recipes r "
                           "LEFT JOIN stock_items i ON i.id = r.item_id "
                           "WHERE (? = 0 OR r.active = 1) AND (? = 0 OR r.id = ?) ORDER BY r.name, r.id"),
            {activeOnly ? 1 : 0, id, id}, [&](const SqlRow &q) {
                Recipe r;
                r.id = q.integer(0);
                r.itemId = q.integer(1);
                r.itemName = q.text(2);
                r.unit = q.text(3);
                r.name = q.text(4);
                r.outputQtyMilli = q.integer(5);
                r.active = q.integer(6) != 0;
                r.note = q.text(7);
                list.append(r);
            });
    // Lines and costs are read once the list is complete, with two queries for each recipe.
    for (Recipe &r : list) {
        db.each(QStringLiteral("SELECT l.id, l.item_id, COALESCE(i.name, ''), COALESCE(i.unit, ''), l.qty_milli, "
                               "l.waste_micros FROM recipe_lines l LEFT JOIN stock_items i ON i.id = l.item_id "
                               "WHERE l.recipe_id = ? ORDER BY i.name, l.id"),
                {r.id}, [&](const SqlRow &q) {
                    // Filled by position, so the select list has to keep the order of RecipeLine's
                    // fields.
                    r.lines.append(RecipeLine{q.integer(0), q.integer(1), q.text(2), q.text(3), q.integer(4),
                                              q.integer(5)});
                });
        db.each(QStringLiteral("SELECT id, title, amount_cents FROM recipe_costs WHERE recipe_id = ? ORDER BY id"),
                {r.id}, [&](const SqlRow &q) {
                    r.costs.append(RecipeCost{q.integer(0), q.text(1), q.integer(2)});
                });
    }
    return list;
}

// The recipe's name, or null when there is none with the id.
QString recipeName(const Database &db, qint64 id)
{
    // Callers test the result with isNull(), which stands for a missing row.
    const QVariant name = db.scalar(QStringLiteral("SELECT name FROM recipes WHERE id = ?"), {id});
    return name.isNull() ? QString() : name.toString();
}

// Changes of lines and costs are audited under this entity with the recipe's id, not their own, so
// one recipe's history stays together.
const QString RecipeEntity = QStringLiteral("recipe");

} // namespace

qint64 RecipeLine::withWaste() const
{
    // The waste is a percentage in millionths, so 100 % is 100'000'000. A norm of 2000 with 5 %
    // waste (5'000'000) gives 2000 + 100 = 2100.
    return qtyMilli + mulDivRound(qtyMilli, wasteMicros, 100'000'000);
}

qint64 Costing::perUnit() const
{
    // The factor 1000 turns cents per thousandth into cents per whole unit: 1500 cents for a
    // quantity of 2500 (2.5 units) give 600 cents. The check keeps a costing without a quantity
    // from dividing by zero.
    return quantityMilli <= 0 ? 0 : mulDivRound(materialsCents + costsCents, 1000, quantityMilli);
}

qint64 ProductionOrder::actualPerUnit() const
{
    // Based on the value already taken into stock, not on the costs charged; what is still in
    // wip() is left out.
    return producedQtyMilli <= 0 ? 0 : mulDivRound(outputCents, 1000, producedQtyMilli);
}

QList<Recipe> ProductionService::recipes(bool activeOnly) const
{
    return loadRecipes(db, activeOnly, 0);
}

std::optional<Recipe> ProductionService::recipe(qint64 id) const
{
    // loadRecipes() takes 0 as "all", so without this check an unset id would return the first
    // recipe by name.
    if (id <= 0)
        return std::nullopt;
    // Inactive recipes are found too: orders opened before a recipe was switched off still need
    // its norms, and its lines can still be edited.
    const QList<Recipe> list = loadRecipes(db, false, id);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

OpResult ProductionService::saveRecipe(const Recipe &recipe) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Наименованието на рецептата"), recipe.name.simplified(), textbound::Name},
            {QStringLiteral("Бележката"), recipe.note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // Looked up before anything is written, as the checks below and the audit text need the
        // item's account and name.
        const std::optional<StockItem> product = StockService{db, user}.item(recipe.itemId);
        if (!product || !product->isGoods())
            return fail(QStringLiteral("Изберете продукта: стока или продукция от номенклатурата."));
        // Goods bought for resale are not made: what a recipe makes is kept on its own account, such as 303.
        if (product->accountCode == GoodsForResale)
            return fail(QStringLiteral("„%1“ е стока за препродажба по сметка %2: продуктът на рецептата се води като "
                                       "продукция, например по сметка 303.")
                            .arg(product->name, GoodsForResale));
        const QString name = text(recipe.name);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на рецептата."));
        // costing() and materials() divide by this quantity, so a stored recipe must never have it
        // at zero.
        if (recipe.outputQtyMilli <= 0)
            return fail(QStringLiteral("Въведете колко от продукта дава една партида."));

        // An id of 0 or less means a new recipe, which starts active whatever the `active` field
        // of the input says; the field counts only on an update.
        qint64 id = recipe.id;
        if (id <= 0) {
            id = db.exec(QStringLiteral("INSERT INTO recipes (item_id, name, output_qty_milli, active, note) "
                                        "VALUES (?, ?, ?, 1, ?)"),
                         {recipe.itemId, name, recipe.outputQtyMilli, text(recipe.note)})
                     .lastInsertId()
                     .toLongLong();
        } else {
            db.exec(QStringLiteral("UPDATE recipes SET item_id = ?, name = ?, output_qty_milli = ?, active = ?, "
                                   "note = ? WHERE id = ?"),
                    {recipe.itemId, name, recipe.outputQtyMilli, recipe.active ? 1 : 0, text(recipe.note), id});
        }
        // Written after the insert, since a new recipe has its id only then.
        writeAudit(db, user, QStringLiteral("Рецепта „%1“ за %2").arg(name, product->name), RecipeEntity, id);
        return OpResult{id, {}};
    });
}

OpResult ProductionService::saveLine(qint64 recipeId, qint64 itemId, qint64 qtyMilli, const Decimal &waste) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Loaded for its product and its name: the first is compared with the material, the second
        // goes to the audit.
        const std::optional<Recipe> r = recipe(recipeId);
        if (!r)
            return fail(QStringLiteral("Рецептата не съществува."));
        const std::optional<StockItem> material = StockService{db, user}.item(itemId);
        if (!material || !material->isGoods())
            return fail(QStringLiteral("Изберете материал от номенклатурата."));
        // issueMaterials() refuses the order's product as well, so a line like this could never be
        // issued.
        if (itemId == r->itemId)
            return fail(QStringLiteral("Продуктът не може да е материал на собствената си рецепта."));
        // The upper limit is 100 %, at which withWaste() doubles the norm; both 0 and 100 % are
        // accepted.
        if (qtyMilli <= 0 || waste.micros < 0 || waste.micros > 100'000'000)
            return fail(QStringLiteral("Въведете нормата като положително количество и допустимия брак от 0 до 100 %."));
        // A recipe holds a material at most once: saving it again replaces the norm and waste of
        // the same row and keeps the row's id. The upsert needs the unique key on recipe and item,
        // and materials() counts on it when it attaches the issued sum to a single line.
        db.exec(QStringLiteral("INSERT INTO recipe_lines (recipe_id, item_id, qty_milli, waste_micros) "
                               "VALUES (?, ?, ?, ?) ON CONFLICT (recipe_id, item_id) DO UPDATE SET "
                               "qty_milli = excluded.qty_milli, waste_micros = excluded.waste_micros"),
                {recipeId, itemId, qtyMilli, waste.micros});
        writeAudit(db, user,
                   QStringLiteral("Рецепта „%1“: %2 %3 %4, брак до %5 %")
                       .arg(r->name, StockService::formatQty(qtyMilli), material->unit, material->name,
                            waste.toString()),
                   RecipeEntity, recipeId);
        return OpResult{recipeId, {}};
    });
}

OpResult ProductionService::addCost(qint64 recipeId, const QString &title, Money amount) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Наименованието на разхода"), title.simplified(), textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // Only the name is needed here, for the audit text and as proof that the recipe exists.
        const QString recipeTitle = recipeName(db, recipeId);
        if (recipeTitle.isNull())
            return fail(QStringLiteral("Рецептата не съществува."));
        const QString t = text(title);
        // The amount is for one batch; costing() scales it to the quantity asked for.
        if (t.isEmpty() || amount.cents <= 0)
            return fail(QStringLiteral("Въведете какъв е разходът и сумата му за една партида."));
        // Unlike materials, costs are not merged: the same title entered twice makes two lines,
        // and both are added up.
        const qint64 id = db.exec(QStringLiteral("INSERT INTO recipe_costs (recipe_id, title, amount_cents) "
                                                 "VALUES (?, ?, ?)"),
                                  {recipeId, t, amount.cents})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db, user, QStringLiteral("Рецепта „%1“: разход „%2“ %3").arg(recipeTitle, t, amount.toString()),
                   RecipeEntity, recipeId);
        return OpResult{id, {}};
    });
}

OpResult ProductionService::removeLine(qint64 lineId) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The names are read before the delete, because the audit line needs them and the row is
        // gone afterwards.
        QSqlQuery q = db.exec(QStringLiteral("SELECT r.id, r.name, i.name FROM recipe_lines l JOIN recipes r ON "
                                             "r.id = l.recipe_id JOIN stock_items i ON i.id = l.item_id WHERE l.id = ?"),
                              {lineId});
        // Nothing to delete is no fault, and no change.
        if (!q.next())
            return OpResult{0, {}};
        const qint64 recipeId = q.value(0).toLongLong();
        const QString what =
            QStringLiteral("Рецепта „%1“: изтрит материал %2").arg(q.value(1).toString(), q.value(2).toString());
        // The values are already copied out, so the read can be ended before the delete from the
        // same table.
        q.finish();
        db.exec(QStringLiteral("DELETE FROM recipe_lines WHERE id = ?"), {lineId});
        writeAudit(db, user, what, RecipeEntity, recipeId);
        return OpResult{0, {}};
    });
}

OpResult ProductionService::removeCost(qint64 costId) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, Enter);
        if (!refusal.isEmpty())
            return fail(refusal);
        QSqlQuery q = db.exec(QStringLiteral("SELECT r.id, r.name, c.title FROM recipe_costs c JOIN recipes r ON "
                                             "r.id = c.recipe_id WHERE c.id = ?"),
                              {costId});
        // As in removeLine(), a cost that is already gone counts as success and leaves no audit
        // line.
        if (!q.next())
            return OpResult{0, {}};
        const qint64 recipeId = q.value(0).toLongLong();
        const QString what =
            QStringLiteral("Рецепта „%1“: изтрит разход „%2“").arg(q.value(1).toString(), q.value(2).toString());
        q.finish();
        db.exec(QStringLiteral("DELETE FROM recipe_costs WHERE id = ?"), {costId});
        writeAudit(db, user, what, RecipeEntity, recipeId);
        return OpResult{0, {}};
    });
}

Costing ProductionService::costing(const Recipe &recipe, qint64 quantityMilli, const QDate &date) const
{
    Costing c;
    c.quantityMilli = quantityMilli;
    // Leaves the lines empty and the sums at 0. The recipe comes from the caller and need not have
    // passed saveRecipe(), so the divisor is checked here again.
    if (recipe.outputQtyMilli <= 0 || quantityMilli <= 0)
        return c;
    const StockService stock{db, user};
    for (const RecipeLine &line : recipe.lines) {
        Costing::Line l;
        l.itemName = line.itemName;
        l.unit = line.unit;
        // Scales from one batch to the quantity: 2100 with waste, for 5000 from a batch of 10000,
        // gives 1050.
        l.qtyMilli = mulDivRound(line.withWaste(), quantityMilli, recipe.outputQtyMilli);
        const qint64 onHand = stock.onHand(line.itemId, date, 0, 0);
        // Any stock on hand sets the price, even when it is less than the quantity needed: the
        // whole need is valued at its average.
        if (onHand > 0) {
            const qint64 value = stock.bookValue(line.itemId, date, 0);
            l.unitPriceCents = mulDivRound(value, 1000, onHand);
            // Taken from the book value and not from the rounded unit price. With 1000 cents for
            // 3000 on hand the unit price is 333, and needing all 3000 costs 1000 cents, where the
            // price times 3 would give 999.
            l.amountCents = mulDivRound(value, l.qtyMilli, onHand);
        } else {
            // Set even when the item is not found; the line then stays in the costing with a price
            // of 0.
            l.estimated = true;
            if (const std::optional<StockItem> item = stock.item(line.itemId)) {
                // Millionths to cents: 2'345'678 becomes 235. The amount below uses this rounded
                // price, so here price times quantity does match.
                l.unitPriceCents = roundedDivide(item->purchasePriceMicros, 10'000);
                l.amountCents = mulDivRound(l.unitPriceCents, l.qtyMilli, 1000);
            }
        }
        // The total adds up the rounded line amounts, so it always equals the sum of the lines
        // shown.
        c.materialsCents += l.amountCents;
        c.lines.append(l);
    }
    for (const RecipeCost &cost : recipe.costs) {
        // Costs grow in proportion to the quantity, with no fixed part: 5000 cents a batch become
        // 2500 for half a batch.
        const qint64 scaled = mulDivRound(cost.amountCents, quantityMilli, recipe.outputQtyMilli);
        c.costs.append(RecipeCost{cost.id, cost.title, scaled});
        c.costsCents += scaled;
    }
    return c;
}

QString ProductionService::wipAccount() const
{
    return setting(db, WipKey);
}

std::optional<ProductionOrder> ProductionService::order(qint64 id) const
{
    std::optional<ProductionOrder> found;
    db.each(orderQuery() + QStringLiteral("WHERE o.id = ?"), {id}, [&](const SqlRow &q) { found = orderFrom(q); });
    return found;
}

// The descending sort on the status text is what puts open orders first, so the order depends on
// how the statuses are spelled.
QList<ProductionOrder> ProductionService::orders(bool openOnly) const
{
    QList<ProductionOrder> list;
    db.each(orderQuery()
                + QStringLiteral("WHERE (? = 0 OR o.status = ?) ORDER BY o.status DESC, o.order_date DESC, "
                                 "o.id DESC"),
            {openOnly ? 1 : 0, prodstatus::Open}, [&](const SqlRow &q) { list.append(orderFrom(q)); });
    return list;
}

OpResult ProductionService::start(qint64 recipeId, const QDate &date, qint64 plannedQtyMilli, qint64 warehouseId,
                                  const QString &wipAccount, const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        // Opening an order asks for the posting right, not the one for editing recipes.
        const QString refusal = access::denied(db, user, Post);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const std::optional<Recipe> r = recipe(recipeId);
        if (!r || !r->active)
            return fail(QStringLiteral("Изберете рецепта."));
        // Without lines there would be no norms to issue by.
        if (r->lines.isEmpty())
            return fail(QStringLiteral("Рецептата няма материали."));
        // At least one thousandth, because complete() divides the costs by the planned quantity.
        if (!date.isValid() || plannedQtyMilli < 1)
            return fail(QStringLiteral("Въведете датата и количеството за производство."));
        // May be empty; the account check and the audit text below allow for that.
        const std::optional<StockItem> product = StockService{db, user}.item(r->itemId);
        // Work in progress is stock of section 3 that keeps no goods of its own: the order maps the account onto the
        // statements' work-in-progress lines, which a bank or a materials account must never read as.
        if (!postable(db, wipAccount) || (product && product->accountCode == wipAccount)
            || !wipAccount.startsWith(QLatin1Char('3')) || StockService{db, user}.keepsItems(wipAccount))
            return fail(QStringLiteral("Изберете балансова сметка за незавършеното производство (от раздел 3), "
                                       "различна от сметката на продукта."));
        if (!warehousing::warehouseExists(db, warehouseId))
            return fail(QStringLiteral("Изберете склад."));

        // Numbers run within the year of the order's date, not of the day it is entered. With 11
        // orders dated 2024 the next is ПП-2024-0012; past 9999 the number just gets longer.
        const QString year = QString::number(date.year());
        const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM production_orders "
                                                  "WHERE substr(order_date, 1, 4) = ?"),
                                   {year})
                             .toLongLong()
                         + 1;
        const QString number = QStringLiteral("ПП-%1-%2").arg(year).arg(n, 4, 10, QLatin1Char('0'));
        // The product is stored on the order itself, so giving the recipe another product later
        // does not change what this order makes. Status and produced quantity are left to the
        // table's defaults.
        const qint64 id = db.exec(QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, "
                                                 "order_date, planned_qty_milli, warehouse_id, wip_account, note, "
                                                 "created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {number, r->id, r->itemId, isoDate(date), plannedQtyMilli, warehouseId, wipAccount,
                                   text(note), textNotNull(user)})
                              .lastInsertId()
                              .toLongLong();
        // Remembered as the account that wipAccount() returns next. This and the two mappings
        // belong to the same transaction as the order.
        setSetting(db, WipKey, wipAccount);
        StatementForms::mapWorkInProgress(db, stmtform::BalanceSheet, wipAccount);
        StatementForms::mapWorkInProgress(db, stmtform::IncomeStatement, wipAccount);
        writeAudit(db, user,
                   QStringLiteral("Производствена поръчка %1: %2 %3 %4")
                       .arg(number, StockService::formatQty(plannedQtyMilli), product ? product->unit : QString(),
                            product ? product->name : r->itemName),
                   QStringLiteral("production_order"), id);
        return OpResult{id, {}};
    });
}

QList<MaterialUse> ProductionService::materials(qint64 orderId) const
{
    const std::optional<ProductionOrder> o = order(orderId);
    if (!o)
        return {};
    // The recipe as it is now: a norm, waste or batch size changed after the order was opened
    // changes the norms shown here, and with them what issueMaterials() still finds lacking.
    const std::optional<Recipe> r = recipe(o->recipeId);
    if (!r)
        return {};
    QList<MaterialUse> list;
    for (const RecipeLine &line : r->lines) {
        MaterialUse use;
        use.itemId = line.itemId;
        use.itemName = line.itemName;
        use.unit = line.unit;
        // With 2100 a batch, waste included, 25000 planned and 10000 from a batch, the norm is
        // 5250.
        use.normQtyMilli = mulDivRound(line.withWaste(), o->plannedQtyMilli, r->outputQtyMilli);
        list.append(use);
    }
    // Sums all entries of a material, also those with a value and no quantity, such as a reversed
    // change of value; these move the issued cents alone.
    db.each(QStringLiteral("SELECT e.item_id, COALESCE(i.name, ''), COALESCE(i.unit, ''), SUM(e.qty_milli), "
                           "SUM(e.amount_cents) FROM production_entries e LEFT JOIN stock_items i ON i.id = e.item_id "
                           "WHERE e.order_id = ? AND e.kind = ? GROUP BY e.item_id ORDER BY i.name, e.item_id"),
            {orderId, prodentry::Material}, [&](const SqlRow &q) {
                const qint64 item = q.integer(0);
                for (MaterialUse &use : list) {
                    if (use.itemId == item) {
                        use.issuedQtyMilli = q.integer(3);
                        use.issuedCents = q.integer(4);
                        // Leaves only the handling of this row; the query goes on to the next
                        // item.
                        return;
                    }
                }
                // Issued but not in the recipe: the norm is 0, so an issue by norms never asks for
                // more of it.
                list.append(MaterialUse{item, q.text(1), q.text(2), 0, q.integer(3), q.integer(4)});
            });
    return list;
}

} // namespace tuvel
