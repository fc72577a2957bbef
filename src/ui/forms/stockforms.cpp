// Stock items, their warehouse data and warehouses.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/referencerepository.h"
#include "core/stocksets.h"
#include "core/taxsets.h"
#include "services/stock.h"
#include "services/support.h"
#include "services/vat.h"
#include "services/warehousing.h"

namespace tuvel::forms {

namespace {

const QString Save = QStringLiteral("Запиши");
const QString QtyRefusal = QStringLiteral("Невалидно количество (до 3 знака след запетаята).");

// Shows a zero price as an empty field instead of a written zero. The tuvel:: prefix names the
// outer function of the same name, which does the formatting for other amounts.
QString priceText(qint64 micros)
{
    return micros == 0 ? QString() : tuvel::priceText(Decimal{micros});
}

// Serves both new and stored items. The argument is "new" for goods, "new:service" for a service,
// or the number of an item. If no item has that number, the default one stays in place and the
// form opens as for a new item.
QVariantMap itemForm(const Env &env, const QString &arg)
{
    const StockService stock{env.db, env.user};
    StockItem item;
    if (arg.startsWith(QLatin1String("new"))) {
        if (arg == QLatin1String("new:service"))
            item.kind = itemkind::Service;
    } else if (const std::optional<StockItem> found = stock.item(wholeNumber(arg))) {
        item = *found;
    }
    const bool goods = item.isGoods();
    // The rate is kept as a percentage in millionths, so 20'000'000 belongs to the 20 % choice.
    // The option keys have to match the text that Decimal gives for the stored rate, or the combo
    // would not find its current value.
    QVariantList rates{option(QStringLiteral("20"), QStringLiteral("20 %")), option(QStringLiteral("9"), QStringLiteral("9 %")),
                       option(QStringLiteral("0"), QStringLiteral("0 %"))};
    QVariantList deals{option(QString(), QStringLiteral("по ставката и държавата на клиента"))};
    // Deals that have a form of their own are left out, except the one the item already carries.
    // Without that exception a stored deal would be missing from the list and the combo could not
    // show it.
    for (const VatDeal &deal : VatService{env.db, env.user}.deals(dockind::Sell, true)) {
        if (!vatdeal::hasOwnForm(deal.code) || deal.code == item.vatDeal)
            deals << option(deal.code, deal.name);
    }
    QVariantList income{option(QString(), goods ? QStringLiteral("702 по подразбиране") : QStringLiteral("703 по подразбиране"))};
    QVariantList expense{option(QString(), QStringLiteral("602 по подразбиране"))};
    // Sorts the postable accounts into two lists by their first digit: 702 goes to income, while
    // 602 and 304 go to expense. An account starting with any other digit, such as 411, is offered
    // in neither.
    for (const Account &account : ReferenceRepository(env.db).accounts()) {
        if (!account.isPostable())
            continue;
        const QVariantMap o = option(account.code, account.code + QLatin1Char(' ') + account.name);
        if (account.code.startsWith(QLatin1Char('7')))
            income << o;
        else if (account.code.startsWith(QLatin1Char('6')) || account.code.startsWith(QLatin1Char('3')))
            expense << o;
    }
    QVariantList fields{
        field(QStringLiteral("code"), QStringLiteral("Код"), item.code, FieldType::Text, {}, true),
        field(QStringLiteral("unit"), QStringLiteral("Мярка"), item.unit, FieldType::Combo, unitOptions(env.db, item.unit), true),
        field(QStringLiteral("name"), QStringLiteral("Наименование"), item.name),
        hintField(QStringLiteral("sale"), QStringLiteral("Продажна цена без ДДС"), priceText(item.salePriceMicros),
                  QStringLiteral("до 6 знака след запетаята")),
        field(QStringLiteral("purchase"), QStringLiteral("Покупна цена без ДДС"), priceText(item.purchasePriceMicros),
              FieldType::Text, {}, true),
        field(QStringLiteral("rate"), QStringLiteral("Ставка на ДДС"), Decimal{item.vatRateMicros}.toString(),
              FieldType::Combo, rates, true),
        field(QStringLiteral("deal"), QStringLiteral("Вид сделка при продажба"), item.vatDeal, FieldType::Combo, deals, true),
        field(QStringLiteral("income"), QStringLiteral("Сметка за приход"), item.incomeAccount, FieldType::Combo, income, true)};
    // The customs data are not taken from StockItem but read straight from the row. For a new item
    // no row is found, so the three fields open blank; COALESCE does the same for columns that
    // hold NULL. A mass of zero is also shown as blank. A service gets the expense account here
    // instead.
    if (goods) {
        QSqlQuery q = env.db.exec(QStringLiteral("SELECT COALESCE(cn_code, ''), COALESCE(net_mass_micros, 0), "
                                                 "COALESCE(origin_country, '') FROM stock_items WHERE id = ?"),
                                  {item.id});
        const bool found = q.next();
        const qint64 mass = found ? q.value(1).toLongLong() : 0;
        fields << field(QStringLiteral("account"), QStringLiteral("Сметка в склада"), item.accountCode, FieldType::Text, {}, true)
               << hintField(QStringLiteral("cn"), QStringLiteral("Код по Комбинираната номенклатура"),
                            found ? q.value(0).toString() : QString(), QStringLiteral("8 цифри, за Интрастат"))
               << hintField(QStringLiteral("mass"), QStringLiteral("Нетно тегло на единица, кг"),
                            mass > 0 ? Decimal{mass}.toString() : QString(), QStringLiteral("за Интрастат"))
               << hintField(QStringLiteral("origin"), QStringLiteral("Държава на произход (код)"),
                            found ? q.value(2).toString() : QString(), QStringLiteral("например BG"));
    } else {
        fields << field(QStringLiteral("expense"), QStringLiteral("Сметка за разход при покупка"), item.expenseAccount,
                        FieldType::Combo, expense, true);
    }
    // A new item opens ticked as active, whatever the default of the struct is; a stored one shows
    // its own state.
    fields << field(QStringLiteral("description"), QStringLiteral("Описание за фактурата"), item.description)
           << field(QStringLiteral("active"), QStringLiteral("Активна"), item.id == 0 || item.active, FieldType::Check, {}, true);
    const QString title = item.id != 0 ? item.name : goods ? QStringLiteral("Нова стока") : QStringLiteral("Нова услуга");
    return describe(title,
                    goods ? QStringLiteral("води се в склада по средно претеглена цена; цените се предлагат в редовете на фактурите")
                          : QStringLiteral("не се води в склада; цената и сметките се предлагат в редовете на фактурите"),
                    Save, fields);
}

// Wants exactly eight characters, each of them a digit. "12345678" passes, while "1234 5678" has
// nine characters and fails, which is why itemSubmit takes the spaces out before it calls this.
bool cnValid(const QString &cn)
{
    if (cn.size() != 8)
        return false;
    for (const QChar c : cn) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Starts from the stored item and overwrites only what the form shows, so that members the form
// does not carry, such as the barcode or the valuation, reach saveItem with their stored values.
// The price, customs code and mass checks come before the transaction, so a refusal there writes
// nothing.
QVariantMap itemSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const StockService stock{env.db, env.user};
    StockItem item;
    if (!arg.startsWith(QLatin1String("new"))) {
        if (const std::optional<StockItem> found = stock.item(wholeNumber(arg)))
            item = *found;
    }
    // Only "new:service" changes the kind. A stored item keeps the kind it was loaded with, and
    // this must be settled before isGoods() is asked below, since the choice of fields hangs on
    // it.
    if (arg == QLatin1String("new:service"))
        item.kind = itemkind::Service;
    item.code = text(values, QStringLiteral("code"));
    item.name = text(values, QStringLiteral("name"));
    item.unit = text(values, QStringLiteral("unit"));
    item.active = flag(values, QStringLiteral("active"));
    const bool goods = item.isGoods();
    // Goods and services show different account fields, so only the one that was on the form is
    // read. Reading the other would overwrite a stored account with an empty text. Goods left
    // without an account get 304.
    if (goods) {
        item.accountCode = text(values, QStringLiteral("account"));
        if (item.accountCode.isEmpty())
            item.accountCode = QStringLiteral("304");
    } else {
        item.expenseAccount = text(values, QStringLiteral("expense"));
    }
    // One message covers both prices: if either text cannot be read as a number, nothing is saved.
    const std::optional<Decimal> sale = decimalOrZero(values, QStringLiteral("sale"));
    const std::optional<Decimal> purchase = decimalOrZero(values, QStringLiteral("purchase"));
    if (!sale || !purchase)
        return error(QStringLiteral("Невалидна цена (до 6 знака след запетаята)."));
    item.salePriceMicros = sale->micros;
    item.purchasePriceMicros = purchase->micros;
    // A rate that is missing or unreadable is not refused but falls back to 20 %, unlike the
    // prices above.
    const std::optional<Decimal> rate = decimalValue(values, QStringLiteral("rate"));
    item.vatRateMicros = rate ? rate->micros : 20'000'000;
    item.vatDeal = text(values, QStringLiteral("deal"));
    item.incomeAccount = text(values, QStringLiteral("income"));
    item.description = text(values, QStringLiteral("description"));
    // The code may be typed in groups: "1234 5678" becomes "12345678" before it is checked and
    // stored.
    QString cn = text(values, QStringLiteral("cn"));
    cn.remove(QLatin1Char(' '));
    const QString massText = text(values, QStringLiteral("mass"));
    const std::optional<Decimal> mass = decimalOrZero(values, QStringLiteral("mass"));
    // The code is optional, so an empty one passes, and for a service it is not checked because
    // that form has no such field.
    if (goods && !cn.isEmpty() && !cnValid(cn))
        return error(QStringLiteral("Кодът по Комбинираната номенклатура е от 8 цифри."));
    // The typed text is looked at first, so a blank mass is accepted; a text that is no number or
    // a negative one is refused.
    if (!massText.isEmpty() && (!mass || mass->micros < 0))
        return error(QStringLiteral("Невалидно нетно тегло."));

    // The item and its customs data are kept together or not at all, in one immediate transaction.
    const OpResult saved = transact(env.db, [&]() -> OpResult {
        // The item has to be written first, because a new one has no id until saveItem returns it
        // and setCustoms needs that id. A failed save is returned as it is, and a service stops
        // here, having no customs data.
        const OpResult written = stock.saveItem(item);
        if (!written.ok() || !goods)
            return written;
        // The country code is stored in capitals, so "bg" typed in the form becomes "BG".
        return stock.setCustoms(written.id, cn, mass->micros, text(values, QStringLiteral("origin")).toUpper());
    });
    return done(env, saved, QStringLiteral("„%1“ е записана.").arg(item.name));
}

// Unlike itemForm, this form has no new state: the warehouse data belong to an item that already
// exists, so a number that finds none gives a dialog that can only be closed.
QVariantMap itemStockForm(const Env &env, const QString &arg)
{
    const std::optional<StockItem> item = StockService{env.db, env.user}.item(wholeNumber(arg));
    if (!item)
        return closeOnly(QStringLiteral("Складови данни"), QStringLiteral("стоката вече не съществува"));
    QVariantList valuations;
    for (const QString &key : {stockvaluation::Average, stockvaluation::Fifo, stockvaluation::Specific})
        valuations << option(key, Warehousing::valuationTitle(key));
    QVariantList trackings;
    // The empty key is a real choice here and comes first, before lots and serial numbers. It is
    // an explicit QString() so that all the entries of the list have one type.
    for (const QString &key : {QString(), stocktracking::Lot, stocktracking::Serial})
        trackings << option(key, Warehousing::trackingTitle(key));
    // A limit of zero is shown as an empty field, and itemStockSubmit turns an empty field back
    // into zero, so opening and saving the form unchanged keeps such a limit as it was.
    const auto limit = [](qint64 q) { return q == 0 ? QString() : StockService::formatQty(q); };
    return describe(QStringLiteral("Складови данни за ") + item->name,
                    QStringLiteral("група, баркод, граници на наличността и метод на оценка при изписване. Методът и "
                                   "воденето по партиди се сменят само при нулева наличност."),
                    Save,
                    {field(QStringLiteral("group"), QStringLiteral("Група"), item->groupName, FieldType::Text, {}, true),
                     field(QStringLiteral("barcode"), QStringLiteral("Баркод"), item->barcode, FieldType::Text, {}, true),
                     field(QStringLiteral("min"), QStringLiteral("Минимална наличност"), limit(item->minQtyMilli),
                           FieldType::Text, {}, true),
                     field(QStringLiteral("max"), QStringLiteral("Максимална наличност"), limit(item->maxQtyMilli),
                           FieldType::Text, {}, true),
                     field(QStringLiteral("valuation"), QStringLiteral("Оценка при изписване"), item->valuation,
                           FieldType::Combo, valuations),
                     field(QStringLiteral("tracking"), QStringLiteral("Води се"), item->tracking, FieldType::Combo, trackings)});
}

// Collects the form into ItemDetails and leaves the rule stated in the dialog, that method and
// tracking change only at zero stock, to setItemDetails: nothing here looks at the stock.
QVariantMap itemStockSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    ItemDetails details;
    details.group = text(values, QStringLiteral("group"));
    details.barcode = text(values, QStringLiteral("barcode"));
    const QString minText = text(values, QStringLiteral("min"));
    const QString maxText = text(values, QStringLiteral("max"));
    // An empty limit becomes zero without going through parseQty, so clearing a field removes the
    // limit. A text that parseQty cannot read leaves the optional empty, and both limits are
    // refused together before anything is written.
    const std::optional<qint64> min = minText.isEmpty() ? std::optional<qint64>(0) : StockService::parseQty(minText);
    const std::optional<qint64> max = maxText.isEmpty() ? std::optional<qint64>(0) : StockService::parseQty(maxText);
    if (!min || !max)
        return error(QtyRefusal);
    details.minQty = *min;
    details.maxQty = *max;
    details.valuation = text(values, QStringLiteral("valuation"));
    details.tracking = text(values, QStringLiteral("tracking"));
    return done(env, Warehousing{env.db, env.user}.setItemDetails(wholeNumber(arg), details),
                QStringLiteral("Складовите данни са записани."), QStringLiteral("inv.k:") + arg);
}

// Finds the warehouse by walking the whole list. If the argument is "new" or no number matches,
// the default one stays with id 0, and the title and the ticked box follow from that id.
QVariantMap warehouseForm(const Env &env, const QString &arg)
{
    Warehouse warehouse;
    if (arg != QLatin1String("new")) {
        // Asked with false, where the operation forms ask with true for the active ones, so that a
        // warehouse out of use can still be opened here and taken into use again.
        for (const Warehouse &w : Warehousing{env.db, env.user}.warehouses(false)) {
            if (w.id == wholeNumber(arg))
                warehouse = w;
        }
    }
    const QVariantList objects = objectOptions(env.db);
    return describe(warehouse.id == 0 ? QStringLiteral("Нов склад") : QStringLiteral("Склад %1").arg(warehouse.code),
                    QStringLiteral("складовете водят количествата; стойността на стоката е обща за фирмата"), Save,
                    {field(QStringLiteral("code"), QStringLiteral("Код"), warehouse.code, FieldType::Text, {}, true),
                     field(QStringLiteral("object"), QStringLiteral("Обект"), QString::number(warehouse.objectId),
                           FieldType::Combo, objects, true),
                     field(QStringLiteral("name"), QStringLiteral("Наименование"), warehouse.name),
                     field(QStringLiteral("active"), QStringLiteral("Използва се"), warehouse.id == 0 || warehouse.active,
                           FieldType::Check, {}, true)});
}

// Builds the warehouse from the form alone and does not load the stored one, in contrast to
// itemSubmit. A member added to Warehouse but not to the form would therefore reach saveWarehouse
// with its default value. For "new" the id is left untouched.
QVariantMap warehouseSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    Warehouse warehouse;
    if (arg != QLatin1String("new"))
        warehouse.id = wholeNumber(arg);
    warehouse.code = text(values, QStringLiteral("code"));
    warehouse.name = text(values, QStringLiteral("name"));
    warehouse.objectId = wholeNumber(values, QStringLiteral("object"));
    warehouse.active = flag(values, QStringLiteral("active"));
    return done(env, Warehousing{env.db, env.user}.saveWarehouse(warehouse),
                QStringLiteral("Склад %1 е записан.").arg(warehouse.code), QStringLiteral("inv.w"));
}

} // namespace

// The first text of each row is the form's name, followed by its describing and saving functions.
// Items and their warehouse data go with InvEnter, while warehouses go with NomManage.
DomainForms stockForms()
{
    return {"stock", {
        {QStringLiteral("item"), itemForm, itemSubmit, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("itemstock"), itemStockForm, itemStockSubmit, {rights::InvView}, rights::InvEnter},
        {QStringLiteral("warehouse"), warehouseForm, warehouseSubmit, {rights::InvView}, rights::NomManage},
    }};
}

} // namespace tuvel::forms
