// Production: recipes, their materials and costs, and the operations of a production order.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/stocksets.h"
#include "services/production.h"
#include "services/stock.h"
#include "services/warehousing.h"

namespace tuvel::forms {

namespace {

const QString OrderTitle = QStringLiteral("Производствена поръчка");
const QString BadQty = QStringLiteral("Невалидно количество.");

// The active goods as options, "code · name", in name order.
QVariantList productOptions(const Env &env)
{
    // The order is the one items() returns; nothing is sorted here. Code and name go into one
    // arg() call, so a "%2" inside a code is left as it is.
    QVariantList options;
    for (const StockItem &item : StockService{env.db, QString()}.items(itemkind::Goods)) {
        if (item.active)
            options << option(QString::number(item.id), QStringLiteral("%1 · %2").arg(item.code, item.name));
    }
    return options;
}

// An empty list gives empty text, as first() may not be called on an empty QList. With no active
// goods a combo then starts without a value.
QString firstValue(const QVariantList &options)
{
    return options.isEmpty() ? QString() : options.first().toMap().value(QStringLiteral("value")).toString();
}

QVariantMap halfText(const QString &key, const QString &label, const QString &value = {})
{
    return field(key, label, value, FieldType::Text, {}, true);
}

// A quantity typed in the field; empty is no quantity.
std::optional<qint64> quantity(const QVariantMap &values)
{
    // The result is in thousandths, the unit of outputQtyMilli: 2.5 is 2500. Empty and unreadable
    // text both give nullopt, so the caller has one case to refuse.
    return StockService::parseQty(text(values, QStringLiteral("qty")));
}

// A quantity typed in the field; empty is 0.
std::optional<qint64> quantityOrZero(const QVariantMap &values)
{
    // Empty text has to be caught before parseQty(), which gives no quantity for it. Unreadable
    // text still gives nullopt, so the callers can tell it from a field left blank.
    const QString typed = text(values, QStringLiteral("qty"));
    return typed.isEmpty() ? std::optional<qint64>(0) : StockService::parseQty(typed);
}

QVariantMap recipeForm(const Env &env, const QString &arg)
{
    const ProductionService prod{env.db, env.user};
    // Stays blank for "new" and for an id that finds nothing; the id of 0 then picks the title of
    // a new recipe.
    Recipe r;
    if (arg != QLatin1String("new")) {
        if (const std::optional<Recipe> found = prod.recipe(wholeNumber(arg)))
            r = *found;
    }
    // The product starts at the first of these if the recipe has none yet. A new recipe starts
    // ticked as in use through the test of r.id, whatever the default of Recipe is. An output of 0
    // is shown as an empty field, so the amount has to be typed.
    const QVariantList products = productOptions(env);
    return describe(r.id == 0 ? QStringLiteral("Нова рецепта") : QStringLiteral("Рецепта „%1“").arg(r.name),
                    QStringLiteral("продуктът е стока от номенклатурата със собствена сметка (например за продукция); "
                                   "материалите и другите разходи се добавят след това"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("name"), QStringLiteral("Име"), r.name),
                     field(QStringLiteral("item"), QStringLiteral("Продукт"),
                           r.itemId > 0 ? QString::number(r.itemId) : firstValue(products), FieldType::Combo,
                           products),
                     halfText(QStringLiteral("output"), QStringLiteral("Една партида дава"),
                              r.outputQtyMilli != 0 ? StockService::formatQty(r.outputQtyMilli) : QString()),
                     field(QStringLiteral("active"), QStringLiteral("Използва се"), r.id == 0 || r.active,
                           FieldType::Check, {}, true),
                     field(QStringLiteral("note"), QStringLiteral("Бележка"), r.note)});
}

// The recipe's id is not needed to build the form; submitRecipeLine() uses it. The fields start
// blank even for a material already in the recipe, so norm and waste are both entered anew to
// change one.
QVariantMap recipeLineForm(const Env &env, const QString &)
{
    const QVariantList products = productOptions(env);
    return describe(QStringLiteral("Материал в рецептата"),
                    QStringLiteral("нормата е за една партида; допустимият брак се добавя върху нея. Материал, който "
                                   "вече е в рецептата, се заменя."),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("item"), QStringLiteral("Материал"), firstValue(products),
                           FieldType::Combo, products),
                     halfText(QStringLiteral("qty"), QStringLiteral("Норма за партида")),
                     hintField(QStringLiteral("waste"), QStringLiteral("Допустим брак, %"), QString(),
                               QStringLiteral("0"))});
}

// The amount is a planned figure for one batch. Actual costs are charged to an order, through
// costForm().
QVariantMap recipeCostForm(const Env &, const QString &)
{
    return describe(QStringLiteral("Друг разход в рецептата"),
                    QStringLiteral("труд, енергия, общи разходи: планова сума за една партида, за калкулацията"),
                    QStringLiteral("Добави"),
                    {field(QStringLiteral("title"), QStringLiteral("Разход"), QString()),
                     halfText(QStringLiteral("amount"), QStringLiteral("Сума за партида, EUR"))});
}

QVariantMap orderForm(const Env &env, const QString &arg)
{
    const ProductionService prod{env.db, env.user};
    // The argument is the id of the recipe, not of an order: the order comes into being in
    // submitOrder().
    const std::optional<Recipe> r = prod.recipe(wholeNumber(arg));
    if (!r)
        return closeOnly(OrderTitle, QStringLiteral("рецептата вече не съществува"));
    QVariantList warehouses;
    for (const Warehouse &w : Warehousing{env.db, env.user}.warehouses(true))
        warehouses << option(QString::number(w.id), w.code + QLatin1Char(' ') + w.name);
    // Section 3 without the accounts goods are kept on, as the order takes them.
    const StockService stock{env.db, env.user};
    // An account such as 401 is out by its first digit. A section 3 account is out if keepsItems()
    // says goods are kept on it, which is not asked for the other sections.
    QVariantList accounts;
    for (const QVariant &o : accountOptions(env.db, true)) {
        const QString code = o.toMap().value(QStringLiteral("value")).toString();
        if (code.startsWith(QLatin1Char('3')) && !stock.keepsItems(code))
            accounts << o;
    }
    QString missing;
    // The remembered account has to pass the same two tests as the list, or the combo would start
    // on a value it does not offer. One that fails goes on as empty text, which leaves 308 to
    // suggest. The call also fills in missing, so it has to run before describe() adds that to the
    // subtitle.
    const QString remembered = prod.wipAccount();
    const bool fits = remembered.startsWith(QLatin1Char('3')) && !stock.keepsItems(remembered);
    const QString wip = suggestedAccount(env.db, fits ? remembered : QString(),
                                         {{QStringLiteral("308"), QStringLiteral("Незавършено производство")}}, &missing);
    // The quantity starts at one batch, the recipe's output. The warehouse starts at "1", the same
    // one submitOrder() falls back on.
    return describe(QStringLiteral("Производствена поръчка по „%1“").arg(r->name),
                    QStringLiteral("разходите по поръчката се събират по балансова сметка за незавършено производство "
                                   "от раздел 3; когато продуктът е готов, минават по сметката му")
                        + missing,
                    QStringLiteral("Започни"),
                    {docDateField(env, QStringLiteral("Дата")),
                     halfText(QStringLiteral("qty"), QStringLiteral("Количество за производство"),
                              StockService::formatQty(r->outputQtyMilli)),
                     field(QStringLiteral("warehouse"), QStringLiteral("Склад"), QStringLiteral("1"),
                           FieldType::Combo, warehouses, true),
                     field(QStringLiteral("wip"), QStringLiteral("Сметка за незавършеното производство"),
                           wip, FieldType::Combo, accounts, true),
                     field(QStringLiteral("note"), QStringLiteral("Бележка"), QString())});
}

QVariantMap issueForm(const Env &env, const ProductionOrder &o)
{
    // "0" means no particular material, and submitIssue() reads it as everything the norms still
    // call for. The active goods follow, not just those of the recipe.
    QVariantList materials{option(QStringLiteral("0"), QStringLiteral("всички по нормите"))};
    materials += productOptions(env);
    return describe(QStringLiteral("Материали за %1").arg(o.orderNo),
                    QStringLiteral("без избран материал се изписва всичко по нормите, което още не е изписано; с "
                                   "материал и количество се изписва само то (и над нормата)"),
                    QStringLiteral("Изпиши"),
                    {docDateField(env, QStringLiteral("Дата")),
                     field(QStringLiteral("item"), QStringLiteral("Материал"), QStringLiteral("0"),
                           FieldType::Combo, materials, true),
                     halfText(QStringLiteral("qty"), QStringLiteral("Количество"))});
}

// The debit side is fixed by the order's own wipAccount and shown in the subtitle; the user picks
// the credit account, which starts empty.
QVariantMap costForm(const Env &env, const ProductionOrder &o)
{
    return describe(QStringLiteral("Друг разход за %1").arg(o.orderNo),
                    QStringLiteral("Дт %1 / Кт избраната сметка: труд, услуги, общи разходи").arg(o.wipAccount),
                    QStringLiteral("Начисли"),
                    {docDateField(env, QStringLiteral("Дата")),
                     halfText(QStringLiteral("amount"), QStringLiteral("Сума, EUR")),
                     field(QStringLiteral("title"), QStringLiteral("Разход"), QString()),
                     field(QStringLiteral("account"), QStringLiteral("Сметка, от която идва"), QString(),
                           FieldType::Combo, accountOptions(env.db, false))});
}

// The quantity offered is what is left of the plan, not below zero: 10 planned and 4 produced
// offer 6, 12 produced offer 0. std::max needs the explicit qint64, because the literal 0 is an
// int. Closing the order starts ticked, so a partial output needs it unticked.
QVariantMap doneForm(const Env &env, const ProductionOrder &o)
{
    return describe(QStringLiteral("Готова продукция по %1").arg(o.orderNo),
                    QStringLiteral("продуктът влиза в склада със себестойността си: делът от начислените разходи, "
                                   "който произведеното е от планираното. „Приключи“ взима всичко останало и затваря "
                                   "поръчката. Незавършено остава %1.")
                        .arg(Money{o.wip()}.toString()),
                    QStringLiteral("Заприходи"),
                    {docDateField(env, QStringLiteral("Дата")),
                     halfText(QStringLiteral("qty"), QStringLiteral("Произведено количество"),
                              StockService::formatQty(std::max<qint64>(o.plannedQtyMilli - o.producedQtyMilli, 0))),
                     hintField(QStringLiteral("lot"), QStringLiteral("Партида"), QString(),
                               QStringLiteral("за продукт по партиди")),
                     field(QStringLiteral("finish"), QStringLiteral("Приключи поръчката"), true,
                           FieldType::Check, {}, true)});
}

// The three forms of an open order.
QVariantMap orderStepForm(const Env &env, const QString &kind, const QString &arg)
{
    // The order is loaded and checked once for the three forms, so they can take it by reference
    // and need no tests of their own.
    const std::optional<ProductionOrder> o = ProductionService{env.db, env.user}.order(wholeNumber(arg));
    if (!o)
        return closeOnly(OrderTitle, QStringLiteral("поръчката вече не съществува"));
    if (o->done)
        return closeOnly(OrderTitle, QStringLiteral("поръчката е приключена"));
    if (kind == QLatin1String("prodissue"))
        return issueForm(env, *o);
    if (kind == QLatin1String("prodcost"))
        return costForm(env, *o);
    // What is left is "proddone"; another kind passed by mistake would land here too.
    return doneForm(env, *o);
}

QVariantMap submitRecipe(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<qint64> output = StockService::parseQty(text(values, QStringLiteral("output")));
    if (!output)
        return error(QStringLiteral("Въведете колко дава една партида."));
    // The recipe is not read from the database first: a member not set below goes to saveRecipe()
    // with its default.
    Recipe r;
    if (arg != QLatin1String("new"))
        r.id = wholeNumber(arg);
    r.name = text(values, QStringLiteral("name"));
    r.itemId = wholeNumber(values, QStringLiteral("item"));
    r.outputQtyMilli = *output;
    r.active = flag(values, QStringLiteral("active"));
    r.note = text(values, QStringLiteral("note"));
    const OpResult saved = ProductionService{env.db, env.user}.saveRecipe(r);
    // The key is built from saved.id and not from the argument, as "new" is no id: a recipe stored
    // as 7 gives "inv.rc:7".
    return done(env, saved, QStringLiteral("Рецептата „%1“ е записана.").arg(r.name),
                QStringLiteral("inv.rc:%1").arg(saved.id));
}

QVariantMap submitRecipeLine(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The norm has to be typed, but the waste may stay empty and counts as zero, which is the hint
    // shown in its field.
    const std::optional<qint64> norm = quantity(values);
    const std::optional<Decimal> waste = decimalOrZero(values, QStringLiteral("waste"));
    if (!norm || !waste)
        return error(QStringLiteral("Въведете нормата и допустимия брак като числа."));
    const OpResult saved = ProductionService{env.db, env.user}.saveLine(
        wholeNumber(arg), wholeNumber(values, QStringLiteral("item")), *norm, *waste);
    return done(env, saved, QStringLiteral("Материалът е записан в рецептата."), QStringLiteral("inv.rc:") + arg);
}

QVariantMap submitRecipeCost(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(QStringLiteral("Невалидна сума."));
    const OpResult saved =
        ProductionService{env.db, env.user}.addCost(wholeNumber(arg), text(values, QStringLiteral("title")), *amount);
    return done(env, saved, QStringLiteral("Разходът е добавен в рецептата."), QStringLiteral("inv.rc:") + arg);
}

QVariantMap submitOrder(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<qint64> qty = quantity(values);
    if (!qty)
        return error(QStringLiteral("Въведете количеството за производство."));
    // An empty field means warehouse 1, the one orderForm() starts with. The text is tested first
    // to keep it apart from whatever wholeNumber() makes of an empty field.
    const qint64 warehouse = text(values, QStringLiteral("warehouse")).isEmpty()
                                 ? 1
                                 : wholeNumber(values, QStringLiteral("warehouse"));
    const OpResult started = ProductionService{env.db, env.user}.start(
        wholeNumber(arg), dateValue(values, QStringLiteral("date")), *qty, warehouse,
        text(values, QStringLiteral("wip")), text(values, QStringLiteral("note")));
    // The key needs started.id, because the argument is the recipe's id and not the order's.
    return done(env, started, QStringLiteral("Производствената поръчка е започната."),
                QStringLiteral("inv.po:%1").arg(started.id));
}

QVariantMap submitIssue(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Empty is allowed, since issuing by the norms needs no quantity. Unreadable text is refused
    // even when no material is chosen.
    const std::optional<qint64> qty = quantityOrZero(values);
    if (!qty)
        return error(BadQty);
    const qint64 material = wholeNumber(values, QStringLiteral("item"));
    // Holds at most one pair, item id to quantity in thousandths: item 15 with 2.5 gives 15 and
    // 2500. Left empty, it asks for everything the norms still call for, and a quantity typed
    // without a material is ignored.
    QMap<qint64, qint64> wanted;
    if (material > 0) {
        // A blank quantity arrives as 0, so this test also catches a material chosen without one.
        if (*qty <= 0)
            return error(QStringLiteral("Въведете количеството на избрания материал."));
        wanted.insert(material, *qty);
    }
    const OpResult issued = ProductionService{env.db, env.user}.issueMaterials(
        wholeNumber(arg), dateValue(values, QStringLiteral("date")), wanted);
    return done(env, issued, QStringLiteral("Материалите са изписани по поръчката."), QStringLiteral("inv.po:") + arg);
}

QVariantMap submitCost(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(QStringLiteral("Невалидна сума."));
    // The debit account is not sent, as the order carries its own.
    const OpResult charged = ProductionService{env.db, env.user}.chargeCost(
        wholeNumber(arg), dateValue(values, QStringLiteral("date")), text(values, QStringLiteral("title")), *amount,
        text(values, QStringLiteral("account")));
    return done(env, charged, QStringLiteral("Разходът е начислен по поръчката."), QStringLiteral("inv.po:") + arg);
}

QVariantMap submitDone(const Env &env, const QString &arg, const QVariantMap &values)
{
    // A blank quantity goes on as 0, so an order can be sent for closing with nothing more
    // produced; complete() decides whether to take it.
    const std::optional<qint64> qty = quantityOrZero(values);
    if (!qty)
        return error(BadQty);
    // The last argument is a date the form has no field for, so a null QDate is passed.
    const OpResult made = ProductionService{env.db, env.user}.complete(
        wholeNumber(arg), dateValue(values, QStringLiteral("date")), *qty, flag(values, QStringLiteral("finish")),
        text(values, QStringLiteral("lot")), QDate());
    return done(env, made, QStringLiteral("Продукцията е заприходена."), QStringLiteral("inv.po:") + arg);
}

// The table in productionForms() takes methods of the environment and the argument alone, so this
// one and the two after it bind the kind. The text has to match the tests in orderStepForm().
QVariantMap issueStep(const Env &env, const QString &arg)
{
    return orderStepForm(env, QStringLiteral("prodissue"), arg);
}

QVariantMap costStep(const Env &env, const QString &arg)
{
    return orderStepForm(env, QStringLiteral("prodcost"), arg);
}

QVariantMap doneStep(const Env &env, const QString &arg)
{
    return orderStepForm(env, QStringLiteral("proddone"), arg);
}

} // namespace

// Recipes, their materials and planned costs ask for InvEnter to save; starting an order and its
// three steps ask for InvPost. The order within a row matters: name, form, submit method, viewing
// rights, right to save.
DomainForms productionForms()
{
    return {"production", {
        {QStringLiteral("recipe"), recipeForm, submitRecipe, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("recipeline"), recipeLineForm, submitRecipeLine, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("recipecost"), recipeCostForm, submitRecipeCost, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("prodorder"), orderForm, submitOrder, {rights::InvView}, rights::InvPost},
        {QStringLiteral("prodissue"), issueStep, submitIssue, {rights::InvView}, rights::InvPost},
        {QStringLiteral("prodcost"), costStep, submitCost, {rights::InvView}, rights::InvPost},
        {QStringLiteral("proddone"), doneStep, submitDone, {rights::InvView}, rights::InvPost},
    }};
}

} // namespace tuvel::forms
