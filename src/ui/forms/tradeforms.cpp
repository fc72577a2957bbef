// Price lists and their prices, and the delivery, final invoice and advance invoice of a trade document.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "services/pricing.h"
#include "services/stock.h"
#include "services/trade.h"

#include <algorithm>

namespace tuvel::forms {

namespace {

const QString Save = QStringLiteral("Запиши");
// The draft's date and where it shows: "Фактурата е създадена като чернова с дата 30.11.2026, в периода 11.2026. …"
QString draftMade(const QDate &day, const QDate &period)
{
    // Nothing separates "чернова" from %1, so the text from datedIn() has to bring its own leading
    // space, as the example above shows.
    return QStringLiteral("Фактурата е създадена като чернова%1. Проверете я и я осчетоводете.").arg(datedIn(day, period));
}

// Opens the settings of the price list whose id is the argument, or an empty form when no list
// matches, which is how "new" works. In both cases the argument goes back to priceListSubmit,
// which decides again between a new and an existing list.
QVariantMap priceListForm(const Env &env, const QString &arg)
{
    PriceList list;
    // Ids are compared as text, so only the plain decimal form matches: "7" finds list 7, "07"
    // finds nothing. Without a match the list keeps its default values.
    for (const PriceList &l : PricingService(env.db, QString()).lists()) {
        if (QString::number(l.id) == arg)
            list = l;
    }
    // Id 0 selects the title for a new list and ticks "active" for it regardless of the default in
    // PriceList.
    return describe(list.id == 0 ? QStringLiteral("Нова ценова листа") : list.name,
                    QStringLiteral("цените важат за клиентите, на които листата е зададена"), Save,
                    {field(QStringLiteral("name"), QStringLiteral("Наименование"), list.name),
                     withHint(field(QStringLiteral("from"), QStringLiteral("Важи от"), dateText(list.validFrom),
                                    FieldType::Text, {}, true),
                              QStringLiteral("празно = без начало")),
                     withHint(field(QStringLiteral("to"), QStringLiteral("Важи до"), dateText(list.validTo),
                                    FieldType::Text, {}, true),
                              QStringLiteral("празно = без край")),
                     field(QStringLiteral("active"), QStringLiteral("Активна"), list.id == 0 || list.active,
                           FieldType::Check)});
}

QVariantMap priceListSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The list is built from the submitted values alone, with no load of the stored one. A field
    // added to PriceList but not to the form would reach saveList() with its default value, even
    // when an existing list is edited.
    PriceList list;
    list.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    list.name = text(values, QStringLiteral("name"));
    list.validFrom = dateValue(values, QStringLiteral("from"));
    list.validTo = dateValue(values, QStringLiteral("to"));
    list.active = flag(values, QStringLiteral("active"));
    // Either end of the validity may be left empty and then stays an invalid date, meaning no
    // limit on that side. The typed text is checked too, because dateValue() alone can't tell an
    // empty field from a mistyped date. The order of the two dates is not compared here.
    if ((!text(values, QStringLiteral("from")).isEmpty() && !list.validFrom.isValid())
        || (!text(values, QStringLiteral("to")).isEmpty() && !list.validTo.isValid()))
        return error(QStringLiteral("Датите са във вид дд.мм.гггг."));
    const OpResult r = PricingService(env.db, env.user).saveList(list);
    // The last argument is filled only when a new list was saved. A new list that got id 7 yields
    // "sales.pl:7"; an edited list or a refused save yields an empty string. The id comes from r,
    // since list.id is 0 for a new list.
    return done(env, r, QStringLiteral("Ценовата листа „%1“ е записана.").arg(list.name),
                list.id == 0 && r.ok() ? QStringLiteral("sales.pl:%1").arg(r.id) : QString());
}

// The argument has no name because the form looks the same for every list. It still matters:
// priceItemSubmit reads the id of the price list from it. Prices already in the list are not
// loaded, so the form opens without an item, a quantity or a price.
QVariantMap priceItemForm(const Env &env, const QString &)
{
    QVariantList items;
    for (const StockItem &item : StockService{env.db, env.user}.items()) {
        // Inactive items can't be chosen for a new price.
        if (!item.active)
            continue;
        // The catalogue price is shown beside the item for comparison only. A price of zero is
        // printed as a dash, so that it reads as no catalogue price and not as a free item.
        items << option(QString::number(item.id),
                        QStringLiteral("%1 · %2 · каталог %3")
                            .arg(item.code, item.name,
                                 item.salePriceMicros == 0 ? QStringLiteral("—")
                                                           : priceText(Decimal{item.salePriceMicros})));
    }
    return describe(QStringLiteral("Цена в листата"),
                    QStringLiteral("съществуваща цена за същото количество се заменя; нулева цена маха реда"), Save,
                    {field(QStringLiteral("item"), QStringLiteral("Стока или услуга"), QString(), FieldType::Combo, items),
                     withHint(field(QStringLiteral("min"), QStringLiteral("От количество"), QString(), FieldType::Text,
                                    {}, true),
                              QStringLiteral("празно = всяко")),
                     field(QStringLiteral("price"), QStringLiteral("Цена без ДДС"), QString(), FieldType::Text, {}, true)});
}

// An empty minimum quantity and a zero price both have a meaning that the form explains: any
// quantity, and removal of the row. They are therefore passed on to setPrice() as numbers, and
// only input that gives no number is refused here. Both values must be present before they are
// dereferenced in that call.
QVariantMap priceItemSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Decimal> min = decimalOrZero(values, QStringLiteral("min"));
    const std::optional<Decimal> price = decimalOrZero(values, QStringLiteral("price"));
    if (!min || !price)
        return error(QStringLiteral("Невалидно количество или цена."));
    const OpResult r = PricingService(env.db, env.user)
                           .setPrice(wholeNumber(arg), wholeNumber(values, QStringLiteral("item")), *min, *price);
    return done(env, r, QStringLiteral("Цената е записана."));
}

// The forms and the rights check load the order through here. An empty result means there is no
// such document, and each caller has to test for it before reading the order: the two forms answer
// with an empty map, invoiceRight with an empty right.
std::optional<TradeDoc> tradeDoc(const Env &env, const QString &arg)
{
    return TradeService(env.db, QString()).load(wholeNumber(arg));
}

// Offers one quantity field for each line of the order, filled with what is still to come, so a
// complete delivery can be recorded without typing. Nothing is reserved or stored at this point;
// receiveSubmit reads the lines again.
QVariantMap receiveForm(const Env &env, const QString &arg)
{
    const std::optional<TradeDoc> doc = tradeDoc(env, arg);
    if (!doc)
        return {};
    // Never before the order: the delivery is refused then.
    QVariantList fields{dateField(QStringLiteral("date"), QStringLiteral("Дата на доставката"),
                                  dateText(std::max(env.workingDate(), doc->docDate))),
                        field(QStringLiteral("note"), QStringLiteral("Бележка (стокова разписка №)"), QString(),
                              FieldType::Text, {}, true)};
    for (const TradeLineState &s : TradeService(env.db, QString()).state(doc->id)) {
        // With 10 ordered and 4 delivered, left is 6 and the field proposes 6. When everything has
        // arrived, or more than was ordered, left is zero or negative and the field stays empty,
        // which receiveSubmit takes as no delivery for that line.
        const qint64 left = s.line.quantity.micros - s.delivered.micros;
        fields << field(QStringLiteral("q%1").arg(s.lineNo),
                        QStringLiteral("%1 · поръчани %2, доставени %3")
                            .arg(s.line.description, s.line.quantity.toString(), s.delivered.toString()),
                        left > 0 ? Decimal{left}.toString() : QString(), FieldType::Text, {}, true);
    }
    // The reference stands in the middle of the title's sentence, hence the lower case.
    return describe(QStringLiteral("Доставка по %1").arg(doc->reference().toLower()),
                    QStringLiteral("въведете какво е дошло; оставете празно за ред без доставка"),
                    QStringLiteral("Запиши доставката"), fields);
}

// Collects the filled quantities and hands them to receive() in one call. Each return with an
// error comes before that call, so one unreadable line means that no line of the delivery is
// recorded.
QVariantMap receiveSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (!day.isValid())
        return error(QStringLiteral("Датата е във вид дд.мм.гггг."));
    const qint64 id = wholeNumber(arg);
    const TradeService service(env.db, env.user);
    QList<TradeReceiptInput> inputs;
    // The loop follows the lines the order has now, not the keys that were submitted. A value for
    // a line that no longer exists is never looked up.
    for (const TradeLineState &s : service.state(id)) {
        const QString key = QStringLiteral("q%1").arg(s.lineNo);
        // An empty field means that nothing came for this line. It has to be skipped before
        // parsing, otherwise every untouched line would be reported as an invalid quantity. If all
        // the fields are empty, receive() is still called, with an empty list.
        if (text(values, key).isEmpty())
            continue;
        const std::optional<Decimal> quantity = decimalValue(values, key);
        if (!quantity)
            return error(QStringLiteral("Ред %1: невалидно количество.").arg(s.lineNo));
        inputs << TradeReceiptInput{s.lineNo, *quantity};
    }
    const OpResult r = service.receive(id, day, inputs, text(values, QStringLiteral("note")));
    return done(env, r, QStringLiteral("Доставката е записана с дата %1.").arg(dateText(day)));
}

// One function serves the final and the advance invoice; the advance flag adds the amount field
// and changes the texts. The result is one of three things: an empty map when the order isn't
// found, a map holding just "refusal", or a described form.
QVariantMap invoiceForm(const Env &env, const QString &arg, bool advance)
{
    const std::optional<TradeDoc> doc = tradeDoc(env, arg);
    if (!doc)
        return {};
    // An invoice another document of its chain would bill again is refused before the form opens.
    const QString chained = TradeService(env.db, QString()).chainRefusal(doc->id, TradeService::ChainStep::Bill);
    if (!chained.isEmpty())
        return {{QStringLiteral("refusal"), chained}};
    // Never before the order: the invoice's tax event is not before what it invoices.
    QVariantList fields{dateField(QStringLiteral("date"), QStringLiteral("Дата на фактурата"),
                                  dateText(std::max(env.workingDate(), doc->docDate)))};
    // The number is asked for purchases only, where it is the one on the supplier's invoice. For a
    // sale there is no such field, although invoiceSubmit passes "number" to the service in both
    // cases.
    if (!doc->isSale())
        fields << field(QStringLiteral("number"), QStringLiteral("Номер на фактурата на доставчика"), QString(),
                        FieldType::Text, {}, true);
    const QString reference = doc->reference().toLower();
    // The amount starts empty, and the hint beside it shows the base of the whole order as a
    // yardstick. The account in the subtitle follows the side of the trade: 412 for an advance
    // received on a sale, 402 for one paid on a purchase.
    if (advance) {
        fields << withHint(field(QStringLiteral("amount"), QStringLiteral("Аванс без ДДС, EUR"), QString()),
                           QStringLiteral("от %1").arg(doc->base.toString()));
        return describe(QStringLiteral("Фактура за аванс по %1").arg(reference),
                        QStringLiteral("авансът се води по сметка %1 и се приспада в окончателната фактура")
                            .arg(doc->isSale() ? QStringLiteral("412") : QStringLiteral("402")),
                        QStringLiteral("Създай чернова"), fields);
    }
    // The final invoice has no amount field: the subtitle tells the user which quantities it
    // covers, and the service works them out from the order.
    return describe(QStringLiteral("Фактура по %1").arg(reference),
                    doc->isSale() ? QStringLiteral("за нефактурираното количество; фактурираните аванси се приспадат")
                                  : QStringLiteral("за доставеното и нефактурирано количество; преди доставка — за "
                                                   "цялата поръчка"),
                    QStringLiteral("Създай чернова"), fields);
}

// The advance flag must be the one the form was built with, because only the advance form has an
// "amount" to read. The date is checked first since both kinds of invoice need it.
QVariantMap invoiceSubmit(const Env &env, const QString &arg, const QVariantMap &values, bool advance)
{
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (!day.isValid())
        return error(QStringLiteral("Датата е във вид дд.мм.гггг."));
    const TradeService service(env.db, env.user);
    OpResult r;
    if (advance) {
        const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
        if (!amount)
            return error(QStringLiteral("Невалидна сума."));
        r = service.invoiceAdvance(wholeNumber(arg), day, *amount, text(values, QStringLiteral("number")));
    } else {
        r = service.invoice(wholeNumber(arg), day, text(values, QStringLiteral("number")));
    }
    QVariantMap answer = done(env, r, draftMade(day, env.period));
    // The id is added only on success, so its absence means that no draft was made. This differs
    // from the template form, which answers 0 in that case.
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

// The invoices of a purchase order are the purchases', the others' the sales'.
QString invoiceRight(const Env &env, const QString &arg)
{
    // Loads the order, because its kind decides which right is needed and the argument holds just
    // an id. When the order isn't found the right is an empty string.
    const std::optional<TradeDoc> doc = tradeDoc(env, arg);
    return doc ? TradeService::enterRight(doc->kind) : QString();
}

} // namespace

// The first three forms name a fixed right for saving. The two invoice forms leave that place
// empty and give invoiceRight instead, because the right depends on the order. The lambdas exist
// to bind the advance flag, which the table's signature has no room for; within one entry the form
// and the submit must bind the same value.
DomainForms tradeForms()
{
    const QStringList trade{rights::SalesView, rights::BuyView};
    return {"trade", {
        {QStringLiteral("pricelist"), priceListForm, priceListSubmit, trade, rights::NomManage},
        {QStringLiteral("pricelistitem"), priceItemForm, priceItemSubmit, trade, rights::NomManage},
        {QStringLiteral("tradereceive"), receiveForm, receiveSubmit, trade, rights::BuyEnter},
        {QStringLiteral("tradeinvoice"), [](const Env &env, const QString &arg) { return invoiceForm(env, arg, false); },
         [](const Env &env, const QString &arg, const QVariantMap &values) { return invoiceSubmit(env, arg, values, false); },
         trade, {}, nullptr, invoiceRight},
        {QStringLiteral("tradeadvance"), [](const Env &env, const QString &arg) { return invoiceForm(env, arg, true); },
         [](const Env &env, const QString &arg, const QVariantMap &values) { return invoiceSubmit(env, arg, values, true); },
         trade, {}, nullptr, invoiceRight},
    }};
}

} // namespace tuvel::forms
