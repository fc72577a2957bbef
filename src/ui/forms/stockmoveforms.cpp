// Stock operations: receipts, issues, transfers, stocktakes, reservations, write-downs and delivery costs.

#include "core/ledgersets.h"
#include "core/stocksets.h"
#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "services/stock.h"
#include "services/support.h"
#include "services/warehousing.h"

#include <QHash>

#include <algorithm>

namespace tuvel::forms {

namespace {

const QString QtyRefusal = QStringLiteral("Невалидно количество (до 3 знака след запетаята).");
// Shown where a lot number describes goods being received or counted; the hint after it is for the
// forms that take goods out, where the field may stay empty.
const QString TakeInHint = QStringLiteral("за стока по партиди или серийни номера");
const QString TakeOutHint = QStringLiteral("празно: с най-близък срок");

// The options every operation form offers: the active items and the active warehouses.
struct Choices {
    QVariantList items;
    QVariantList warehouses;

    // Reads both lists from the database whenever a form is opened, so a form shows the items and
    // warehouses as they are at that moment. The ids are turned into text, as the combos carry
    // text values and movementSubmit reads them back as whole numbers.
    explicit Choices(const Env &env)
    {
        for (const StockItem &item : StockService{env.db, env.user}.items()) {
            if (item.active)
                items << option(QString::number(item.id), QStringLiteral("%1 · %2").arg(item.code, item.name));
        }
        for (const Warehouse &w : Warehousing{env.db, env.user}.warehouses(true))
            warehouses << option(QString::number(w.id), w.code + QLatin1Char(' ') + w.name);
    }

    // Gives an empty text when there are no items, so the forms still open with an empty combo
    // instead of calling first() on an empty list.
    QString firstItem() const
    {
        return items.isEmpty() ? QString() : items.first().toMap().value(QStringLiteral("value")).toString();
    }
    QVariantMap item() const
    {
        return field(QStringLiteral("item"), QStringLiteral("Стока"), firstItem(), FieldType::Combo, items);
    }
    // Preselects the warehouse with id 1, the same one that movementSubmit falls back to when the
    // field comes back empty. The two have to change together.
    QVariantMap warehouse() const
    {
        return field(QStringLiteral("warehouse"), QStringLiteral("Склад"), QStringLiteral("1"), FieldType::Combo,
                     warehouses, true);
    }
};

// The key "qty" is shared by the movement forms, because movementSubmit reads every quantity under
// it. Only the label differs, as in the stocktake, where it is the counted quantity.
QVariantMap qtyField(const QString &label = QStringLiteral("Количество"))
{
    return field(QStringLiteral("qty"), label, QString(), FieldType::Text, {}, true);
}

QVariantMap lotField(const QString &hint)
{
    return hintField(QStringLiteral("lot"), QStringLiteral("Партида или сериен №"), QString(), hint);
}

// Shortens the call for plain text fields that need the last argument of field() set, which
// otherwise means spelling out the type and the empty options each time.
QVariantMap halfText(const QString &key, const QString &label, const QString &value = {})
{
    return field(key, label, value, FieldType::Text, {}, true);
}

// Offers the accounts of the chart with the given one preselected. Where an account may still have
// to be opened, the forms build their own list through withSuggested instead.
QVariantMap accountField(const Env &env, const QString &key, const QString &label, const QString &value)
{
    return field(key, label, value, FieldType::Combo, accountOptions(env.db, false), true);
}

// Goods take in only what the purchase holds on their item's account: the form tells it account by account and
// opens on the first of the purchase's own goods not yet taken in whose account still holds some, with what of it
// is left (else on the first item whose account holds some, with that value). Another item picked brings its own.
QVariantMap stockInForm(const Env &env, const QString &arg)
{
    const Choices c(env);
    const qint64 id = wholeNumber(arg);
    const std::optional<Document> doc = DocumentRepository(env.db).load(id);
    const StockService stock{env.db, env.user};
    // Several items can share an account, so the open amount is asked for once per account and
    // kept here. It is never below zero, because an overdrawn account leaves nothing to take in.
    QMap<QString, qint64> open; // by the items' accounts
    QHash<qint64, qint64> valueOf; // by item: what of its account it may take
    QString item = c.firstItem();
    qint64 value = 0;
    const QList<StockService::Awaiting> awaiting = stock.awaitingReceipt(id);
    QVariantList items = c.items;
    // Walks all the items, not those of Choices, because an inactive one may still be awaited by
    // this purchase. Besides filling the two maps, the loop settles the fallback choice.
    for (const StockItem &i : stock.items()) {
        // An item made inactive still takes in the goods the purchase bought.
        const bool awaited = std::any_of(awaiting.cbegin(), awaiting.cend(),
                                         [&](const StockService::Awaiting &a) { return a.itemId == i.id; });
        // Services are skipped, and so are inactive goods that this purchase does not await. They
        // get no entry in valueOf.
        if (!i.isGoods() || (!i.active && !awaited))
            continue;
        // Choices holds active items only, so an awaited inactive one has to be added to the
        // copied list or it could not be picked.
        if (!i.active)
            items << option(QString::number(i.id), QStringLiteral("%1 · %2").arg(i.code, i.name));
        if (!open.contains(i.accountCode))
            open.insert(i.accountCode, std::max<qint64>(stock.unassignedOn(id, i.accountCode), 0));
        valueOf.insert(i.id, open.value(i.accountCode));
        // Only the first item with something left on its account is taken, since value is above
        // zero from then on. It stands if the next loop finds no awaited goods.
        if (value == 0 && open.value(i.accountCode) > 0) {
            item = QString::number(i.id);
            value = open.value(i.accountCode);
        }
    }
    bool awaited = false;
    // Narrows each awaited item to its own remainder, limited by what its account holds. With 500
    // on the account, an item awaiting 300 is offered 300 and one awaiting 800 is offered 500. If
    // the awaited value is not positive, the whole 500 is offered. Items missing from valueOf read
    // as zero and are skipped.
    for (const StockService::Awaiting &a : awaiting) {
        const qint64 held = valueOf.value(a.itemId);
        if (held <= 0)
            continue;
        // The purchase's own goods not yet taken in bring what of them is left.
        valueOf.insert(a.itemId, a.value > 0 ? std::min(held, a.value) : held);
        // The first awaited item with an amount replaces the fallback choice from the loop above;
        // later ones only adjust their own value.
        if (!awaited) {
            item = QString::number(a.itemId);
            value = valueOf.value(a.itemId);
            awaited = true;
        }
    }
    // Each choice carries the value to put in the "value" field when it is picked. toMap() returns
    // a copy, so the changed map must be assigned back to the option or the addition would be
    // lost. An item without an entry in valueOf brings zero.
    for (QVariant &o : items) {
        QVariantMap choice = o.toMap();
        const qint64 itemId = choice.value(QStringLiteral("value")).toLongLong();
        choice.insert(QStringLiteral("fills"),
                      QVariantMap{{QStringLiteral("value"), Money{valueOf.value(itemId)}.toString()}});
        o = choice;
    }
    // Lists what is left account by account, in the order of the account codes, as QMap keeps its
    // keys sorted. Accounts with nothing left are omitted, and if none remains the text below
    // states a zero amount.
    QStringList left;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        if (it.value() > 0)
            left << QStringLiteral("%1 EUR по сметка %2").arg(Money{it.value()}.toString(), it.key());
    }
    return describe(QStringLiteral("Заприхождаване по ") + (doc ? doc->reference() : arg),
                    QStringLiteral("остават за разпределяне ")
                        + (left.isEmpty() ? QStringLiteral("0,00 EUR") : left.join(QStringLiteral(", "))),
                    QStringLiteral("Заприходи"),
                    {field(QStringLiteral("item"), QStringLiteral("Стока"), item, FieldType::Combo, items), qtyField(),
                     halfText(QStringLiteral("value"), QStringLiteral("Стойност, EUR"), Money{value}.toString()),
                     c.warehouse(), lotField(TakeInHint),
                     hintField(QStringLiteral("expiry"), QStringLiteral("Срок на годност"), QString(),
                               QStringLiteral("дд.мм.гггг"))});
}

// Goes through the latest purchase invoices once and fills two lists: documents with an amount
// still to be spread, and deliveries that can take it. The tests are independent, so one purchase
// may stand in both lists.
QVariantMap stockCostsForm(const Env &env, const QString &)
{
    const StockService stock{env.db, env.user};
    QVariantList costs;
    QVariantList deliveries;
    for (const StockService::Purchase &purchase : stock.latestPurchaseInvoices()) {
        const qint64 id = purchase.id;
        const QString &label = purchase.label;
        const qint64 open = stock.spreadable(id);
        if (open > 0)
            costs << option(QString::number(id), QStringLiteral("%1 · неразпределени %2").arg(label, Money{open}.toString()));
        // A reversed delivery has no goods left to take costs.
        if (stock.receivedAgainst(id) && DocumentRepository(env.db).reversalType(id).isEmpty())
            deliveries << option(QString::number(id), label);
    }
    const QString title = QStringLiteral("Разходи по доставка");
    // The two checks must stay ahead of the fields, because the helper below calls first() on both
    // lists. They are separate so that the user learns which side is missing: the costs or the
    // delivery.
    if (costs.isEmpty())
        return closeOnly(title, QStringLiteral("няма покупка с неразпределена стойност по сметката на стоките: въведете "
                                               "фактурата за транспорта или митото по тази сметка"));
    if (deliveries.isEmpty())
        return closeOnly(title, QStringLiteral("няма доставка със заприходени стоки"));
    const auto first = [](const QVariantList &options) {
        return options.first().toMap().value(QStringLiteral("value")).toString();
    };
    return describe(title,
                    QStringLiteral("транспорт, мито и други разходи, осчетоводени по сметката на стоките, се разпределят "
                                   "върху стоките от доставката и влизат в отчетната им стойност; делът на вече "
                                   "изписаните стоки отива със сметката, по която са изписани"),
                    QStringLiteral("Разпредели"),
                    {field(QStringLiteral("cost"), QStringLiteral("Документ с разходите"), first(costs),
                           FieldType::Combo, costs),
                     field(QStringLiteral("delivery"), QStringLiteral("Доставка"), first(deliveries),
                           FieldType::Combo, deliveries),
                     field(QStringLiteral("byqty"), QStringLiteral("По количество вместо по стойност"), false,
                           FieldType::Check, {}, true)});
}

// Describes an issue. Its keys are those read at the end of movementSubmit, where an empty kind
// becomes Issue and an empty account 702, the same values that are preselected here.
QVariantMap stockOutForm(const Env &env, const QString &)
{
    const Choices c(env);
    // Return is offered here as goods going back to a supplier and in stockBackForm as goods
    // coming from a customer. The constant is the same; the direction comes from the service call,
    // issue here and takeIn there.
    const QVariantList what{option(stockmove::Issue, QStringLiteral("Изписване")),
                            option(stockmove::Scrap, QStringLiteral("Брак")),
                            option(stockmove::Return, QStringLiteral("Връщане на доставчик"))};
    return describe(QStringLiteral("Изписване от склада"),
                    QStringLiteral("по метода на оценка на стоката: Дт избраната сметка / Кт сметката на стоката. Бракът "
                                   "и връщането на доставчик са изписване с друга сметка."),
                    QStringLiteral("Изпиши"),
                    {c.item(), qtyField(), defaultDateField(env, QStringLiteral("date"), QStringLiteral("Дата")),
                     field(QStringLiteral("what"), QStringLiteral("Вид"), stockmove::Issue, FieldType::Combo, what, true),
                     c.warehouse(), accountField(env, QStringLiteral("account"), QStringLiteral("Сметка за стойността"), QStringLiteral("702")),
                     lotField(TakeOutHint), halfText(QStringLiteral("basis"), QStringLiteral("Основание"))});
}

// The mirror of stockOutForm. It also asks for a value, because the receipt carries the value at
// which the goods are taken in, whereas an issue passes no value and leaves it to the valuation
// method.
QVariantMap stockBackForm(const Env &env, const QString &)
{
    const Choices c(env);
    const QVariantList what{option(stockmove::Return, QStringLiteral("Върнато от клиент")),
                            option(stockmove::Surplus, QStringLiteral("Излишък"))};
    return describe(QStringLiteral("Приемане без покупка"),
                    QStringLiteral("върната от клиент стока или излишък: Дт сметката на стоката / Кт избраната сметка, "
                                   "по стойността, по която се приема"),
                    QStringLiteral("Приеми"),
                    {c.item(), qtyField(), halfText(QStringLiteral("value"), QStringLiteral("Стойност, EUR")),
                     defaultDateField(env, QStringLiteral("date"), QStringLiteral("Дата")),
                     field(QStringLiteral("what"), QStringLiteral("Вид"), stockmove::Return, FieldType::Combo, what, true),
                     c.warehouse(),
                     accountField(env, QStringLiteral("account"), QStringLiteral("Сметка, от която идва стойността"),
                                  QStringLiteral("702")),
                     lotField(TakeInHint), field(QStringLiteral("basis"), QStringLiteral("Основание"), QString())});
}

QVariantMap stockMoveForm(const Env &env, const QString &)
{
    const Choices c(env);
    const QString title = QStringLiteral("Преместване между складове");
    // At least two warehouses are needed, and not only for the sense of it: the second entry of
    // the list is preselected as the destination, and reading it from a shorter list would go out
    // of bounds.
    if (c.warehouses.size() < 2)
        return closeOnly(title, QStringLiteral("има само един склад: добавете втори с „Нов склад“"));
    // Gives the key of the warehouse at a position in the list. Positions 0 and 1 are used, so the
    // form opens with two different entries.
    const auto value = [&](int i) { return c.warehouses[i].toMap().value(QStringLiteral("value")).toString(); };
    return describe(title,
                    QStringLiteral("количеството и стойността му минават от единия склад в другия; счетоводна статия няма"),
                    QStringLiteral("Премести"),
                    {c.item(), qtyField(), defaultDateField(env, QStringLiteral("date"), QStringLiteral("Дата")),
                     field(QStringLiteral("from"), QStringLiteral("От склад"), value(0), FieldType::Combo, c.warehouses, true),
                     field(QStringLiteral("to"), QStringLiteral("В склад"), value(1), FieldType::Combo, c.warehouses, true),
                     lotField(TakeOutHint), field(QStringLiteral("basis"), QStringLiteral("Бележка"), QString())});
}

// The accounts of a count's shortage and surplus, opened with their SAF-T accounts when the chart lacks them.
QList<SuggestedAccount> shortageAccount()
{
    return {{QStringLiteral("609"), QStringLiteral("Други разходи"), acckind::Expense, QStringLiteral("60909")}};
}

QList<SuggestedAccount> surplusAccount()
{
    return {{QStringLiteral("709"), QStringLiteral("Други приходи"), acckind::Income}};
}

// Preselects an account for the shortage and one for the surplus. Nothing is opened in the chart
// while the form is only shown; that happens on submit, in movementSubmit, which must use the same
// two suggestion lists.
QVariantMap stockCountForm(const Env &env, const QString &)
{
    const Choices c(env);
    QString missing;
    // Both lookups are given the same text, and whatever they leave in it is added to the
    // explanation in the dialog.
    const QString shortage = suggestedAccount(env.db, {}, shortageAccount(), &missing);
    const QString surplus = suggestedAccount(env.db, {}, surplusAccount(), &missing);
    // The chart's accounts are extended twice, once for each suggestion, so that a suggested
    // account can be picked even if the chart does not have it yet. Both account fields use the
    // resulting list.
    const QVariantList accounts = withSuggested(env.db, withSuggested(env.db, accountOptions(env.db, false),
                                                                      shortageAccount()),
                                                surplusAccount());
    const auto account = [&](const QString &key, const QString &label, const QString &value) {
        return field(key, label, value, FieldType::Combo, accounts, true);
    };
    return describe(QStringLiteral("Резултат от инвентаризация"),
                    QStringLiteral("въведете преброеното количество на стоката в склада: разликата с книжната наличност "
                                   "се осчетоводява като липса (Дт сметката за липси) или като излишък по средната цена "
                                   "(Кт сметката за излишъци)")
                        + missing,
                    QStringLiteral("Осчетоводи разликата"),
                    {c.item(), qtyField(QStringLiteral("Преброено количество")),
                     defaultDateField(env, QStringLiteral("date"), QStringLiteral("Към дата")), c.warehouse(),
                     lotField(TakeInHint), account(QStringLiteral("shortage"), QStringLiteral("Сметка за липси"), shortage),
                     account(QStringLiteral("surplus"), QStringLiteral("Сметка за излишъци"), surplus)});
}

QVariantMap stockDownForm(const Env &env, const QString &)
{
    const Choices c(env);
    // The chart's account of impairment costs; without one, the other costs a shortage goes to too.
    QString missing;
    // The search word lacks its first letter, so it is contained in both „Обезценка“ and
    // „обезценка“, and a capital at the start of an account name makes no difference.
    QString expense = usualAccount(env.db, {QStringLiteral("6")}, {QStringLiteral("безценк")}, {});
    // The note in missing can only be filled on this path; when the chart has its own impairment
    // account, the explanation stays without it.
    if (expense.isEmpty())
        expense = suggestedAccount(env.db, {}, shortageAccount(), &missing);
    return describe(QStringLiteral("Обезценка на стока"),
                    QStringLiteral("намалява стойността на наличното до нетната реализируема стойност: Дт сметката за "
                                   "разхода / Кт сметката на стоката; количеството не се променя, а при FIFO "
                                   "обезценката се разпределя между наличните доставки според стойността им")
                        + missing,
                    QStringLiteral("Създай ордера"),
                    {c.item(), halfText(QStringLiteral("amount"), QStringLiteral("Сума на обезценката, EUR")),
                     defaultDateField(env, QStringLiteral("date"), QStringLiteral("Дата")),
                     field(QStringLiteral("account"), QStringLiteral("Сметка за разхода"), expense, FieldType::Combo,
                           withSuggested(env.db, accountOptions(env.db, false), shortageAccount()), true),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true)});
}

// Has no "date" field, only the optional "until". For this reason movementSubmit has to deal with
// reservations before it checks the date.
QVariantMap stockReserveForm(const Env &env, const QString &)
{
    const Choices c(env);
    return describe(QStringLiteral("Резервация"),
                    QStringLiteral("количеството остава в склада, но не е свободно за изписване, докато резервацията не "
                                   "бъде освободена"),
                    QStringLiteral("Резервирай"),
                    {c.item(), qtyField(), c.warehouse(),
                     hintField(QStringLiteral("until"), QStringLiteral("До дата"), QString(), QStringLiteral("дд.мм.гггг")),
                     withHint(field(QStringLiteral("for"), QStringLiteral("За"), QString()), QStringLiteral("поръчка, клиент"))});
}

// Shows one setting as a form: the box opens with the current state from saleIssues(), and
// stockIssueSubmit writes it back.
QVariantMap stockIssueForm(const Env &env, const QString &)
{
    return describe(QStringLiteral("Изписване при продажба"),
                    QStringLiteral("когато е включено, фактура със стока от каталога я изписва от склада по средна цена "
                                   "и не се осчетоводява без наличност"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("on"), QStringLiteral("Продажбата по редове изписва стоките от склада"),
                           StockService{env.db, env.user}.saleIssues(), FieldType::Check)});
}

// The receipt, issue, transfer, stocktake and reservation forms read their quantity, item, warehouse and lot alike.
QVariantMap movementSubmit(const Env &env, const QString &kind, const QString &arg, const QVariantMap &values)
{
    // The empty text is refused separately, so the outcome does not depend on what parseQty makes
    // of it. The second test looks at the text and not at the number, so it does not turn away a
    // typed 0, which a stocktake may need.
    const std::optional<qint64> qty = StockService::parseQty(text(values, QStringLiteral("qty")));
    if (!qty || text(values, QStringLiteral("qty")).isEmpty())
        return error(QtyRefusal);
    const qint64 item = wholeNumber(values, QStringLiteral("item"));
    // An absent or empty field means warehouse 1. The transfer form has no such field; it sends
    // "from" and "to", and the value set here is not used for it.
    const qint64 warehouse =
        text(values, QStringLiteral("warehouse")).isEmpty() ? 1 : wholeNumber(values, QStringLiteral("warehouse"));
    const QString lotNo = text(values, QStringLiteral("lot"));
    qint64 lot = 0;
    // Goods coming in may bring a lot number that is not known yet, so for these two kinds the
    // text itself is passed on. For the others the lot must already exist: lotOf turns the number
    // into an id, and 0 is refused. Without a number, lot stays 0 and the service is called with
    // that.
    if (!lotNo.isEmpty() && kind != QLatin1String("stockin") && kind != QLatin1String("stockback")) {
        lot = Warehousing{env.db, env.user}.lotOf(item, lotNo);
        if (lot == 0)
            return error(QStringLiteral("Стоката няма партида или сериен номер „%1“.").arg(lotNo));
    }
    const Warehousing service{env.db, env.user};
    const QString amount = StockService::formatQty(*qty);
    // Reservations and receipts are handled before the date check, because their forms have no
    // "date" field and would be refused by it.
    if (kind == QLatin1String("stockreserve")) {
        return done(env,
                    service.reserve(item, warehouse, *qty, text(values, QStringLiteral("for")),
                                    dateValue(values, QStringLiteral("until"))),
                    QStringLiteral("Резервирани са %1.").arg(amount), QStringLiteral("inv.rs"));
    }
    // The argument is the purchase the form was opened for, and only this kind uses it. The value
    // is the one the form proposed for the picked item, or what the user typed over it.
    if (kind == QLatin1String("stockin")) {
        const std::optional<Money> value = moneyValue(values, QStringLiteral("value"));
        if (!value)
            return error(QStringLiteral("Невалидна стойност."));
        return done(env,
                    service.receive(wholeNumber(arg), item, *qty, *value, warehouse, lotNo,
                                    dateValue(values, QStringLiteral("expiry"))),
                    QStringLiteral("Заприходени %1 за %2 EUR.").arg(amount, value->toString()));
    }
    // All the kinds that reach this point have a "date" field, and from here on a valid day is
    // required. A new kind without one has to be handled above.
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (!day.isValid())
        return error(QStringLiteral("Датата е във вид дд.мм.гггг."));
    // The warehouses come from the form's own two fields. The quantity and the lot are the ones
    // read at the top.
    if (kind == QLatin1String("stockmove")) {
        return done(env,
                    service.transfer(day, item, *qty, wholeNumber(values, QStringLiteral("from")),
                                     wholeNumber(values, QStringLiteral("to")), lot, text(values, QStringLiteral("basis"))),
                    QStringLiteral("Преместени са %1.").arg(amount), QStringLiteral("inv.w"));
    }
    if (kind == QLatin1String("stockcount")) {
        const QString shortage = text(values, QStringLiteral("shortage"));
        const QString surplus = text(values, QStringLiteral("surplus"));
        // Opening the accounts and posting the difference run as one transaction. The accounts
        // come first, since the count refers to both of them. The first step that fails ends the
        // work, and its result is the one returned, so the user sees the reason and not a later
        // error.
        const OpResult r = transact(env.db, [&]() -> OpResult {
            OpResult opened = openSuggested(env, {shortage}, shortageAccount());
            if (opened.ok())
                opened = openSuggested(env, {surplus}, surplusAccount());
            return opened.ok() ? service.count(day, item, warehouse, lot, *qty, shortage, surplus) : opened;
        });
        return done(env, r, QStringLiteral("Разликата от инвентаризацията е осчетоводена."));
    }
    // Takes goods in without a purchase, so the value must be readable here. The lot goes in as
    // text, as for a purchase receipt, and an empty kind counts as a customer's return.
    if (kind == QLatin1String("stockback")) {
        const std::optional<Money> value = moneyValue(values, QStringLiteral("value"));
        if (!value)
            return error(QStringLiteral("Невалидна стойност."));
        StockReceipt receipt;
        receipt.date = day;
        receipt.itemId = item;
        receipt.quantity = *qty;
        receipt.value = value->cents;
        receipt.warehouseId = warehouse;
        receipt.lotNo = lotNo;
        receipt.account = text(values, QStringLiteral("account"));
        receipt.note = text(values, QStringLiteral("basis"));
        const QString what = text(values, QStringLiteral("what"));
        receipt.kind = what.isEmpty() ? stockmove::Return : what;
        return done(env, service.takeIn(receipt), QStringLiteral("Приети %1 · складова разписка осчетоводена.").arg(amount));
    }
    // What remains is the issue, "stockout". There is no test for its name, so a kind added
    // without a branch of its own above would be carried out as an issue.
    StockIssue issue;
    issue.date = day;
    issue.itemId = item;
    issue.quantity = *qty;
    issue.warehouseId = warehouse;
    issue.lotId = lot;
    issue.account = text(values, QStringLiteral("account"));
    // A blank account is filled with 702, the one stockOutForm preselects.
    if (issue.account.isEmpty())
        issue.account = QStringLiteral("702");
    issue.note = text(values, QStringLiteral("basis"));
    const QString what = text(values, QStringLiteral("what"));
    issue.kind = what.isEmpty() ? stockmove::Issue : what;
    return done(env, service.issue(issue), QStringLiteral("Изписани %1 · складова разписка осчетоводена.").arg(amount));
}

// Makes a separate function with the common submit signature for each kind, so that the table
// below can hold plain function names while movementSubmit still learns which form was sent.
template <const char *Kind>
QVariantMap movement(const Env &env, const QString &arg, const QVariantMap &values)
{
    return movementSubmit(env, QLatin1String(Kind), arg, values);
}

// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can. The texts must match those compared in movementSubmit; a differing one
// would miss its branch there.
constexpr char StockIn[] = "stockin";
constexpr char StockOut[] = "stockout";
constexpr char StockBack[] = "stockback";
constexpr char StockMove[] = "stockmove";
constexpr char StockCount[] = "stockcount";
constexpr char StockReserve[] = "stockreserve";

// Has its own submit because a write-down has an amount but no quantity, which movementSubmit
// would refuse.
QVariantMap stockDownSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    if (!amount)
        return error(QStringLiteral("Невалидна сума."));
    const bool post = flag(values, QStringLiteral("post"));
    const QString account = text(values, QStringLiteral("account"));
    // The expense account may be only a suggestion so far, so it is opened before the write-down
    // that uses it. Both are in one transaction, and if the opening fails, writeDown is not called
    // and that failure is returned.
    const OpResult r = transact(env.db, [&]() -> OpResult {
        const OpResult opened = openSuggested(env, {account}, shortageAccount());
        return opened.ok() ? Warehousing{env.db, env.user}.writeDown(dateValue(values, QStringLiteral("date")),
                                                                      wholeNumber(values, QStringLiteral("item")),
                                                                      *amount, account, post)
                           : opened;
    });
    // The message follows the tick in the form: with it the write-down is reported as posted,
    // without it as a draft that waits among the operations.
    return done(env, r,
                post ? QStringLiteral("Обезценката е осчетоводена.")
                     : QStringLiteral("Мемориалният ордер е чернова в „Операции“."));
}

// Hands the two chosen documents to spreadCosts. Without the tick for quantity the costs are
// divided by value, which is how the form opens.
QVariantMap stockCostsSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env,
                Warehousing{env.db, env.user}.spreadCosts(wholeNumber(values, QStringLiteral("cost")),
                                                          wholeNumber(values, QStringLiteral("delivery")),
                                                          flag(values, QStringLiteral("byqty"))),
                QStringLiteral("Разходите са разпределени върху стоките от доставката."));
}

QVariantMap stockIssueSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env, StockService{env.db, env.user}.setSaleIssues(flag(values, QStringLiteral("on"))),
                QStringLiteral("Настройката е записана."));
}

} // namespace

// Uses the same domain name, "stock", as stockForms, so the form names of the two tables should
// not repeat. Receipts and reservations go with InvEnter, the sale setting with AdminSettings and
// the other operations with InvPost. For the rows with movement<>, the name here and the text of
// its constant are the same word and should be changed together.
DomainForms stockMoveForms()
{
    return {"stock", {
        {QStringLiteral("stockin"), stockInForm, movement<StockIn>, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("stockcosts"), stockCostsForm, stockCostsSubmit, {rights::InvView}, rights::InvPost},
        {QStringLiteral("stockout"), stockOutForm, movement<StockOut>, {rights::InvView}, rights::InvPost},
        {QStringLiteral("stockback"), stockBackForm, movement<StockBack>, {rights::InvView}, rights::InvPost},
        {QStringLiteral("stockmove"), stockMoveForm, movement<StockMove>, {rights::InvView}, rights::InvPost},
        {QStringLiteral("stockcount"), stockCountForm, movement<StockCount>, {rights::InvView}, rights::InvPost},
        {QStringLiteral("stockdown"), stockDownForm, stockDownSubmit, {rights::InvView}, rights::InvPost},
        {QStringLiteral("stockreserve"), stockReserveForm, movement<StockReserve>, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("stockissue"), stockIssueForm, stockIssueSubmit, {rights::InvView}, rights::AdminSettings},
    }};
}

} // namespace tuvel::forms
