/*
 * Keeps invoice lines as the texts the user typed and turns them into numbers only when a total, a
 * price or the finished lines are needed. An edit enters through setValue, which may fill the rest
 * of the row from the catalogue and the partner's price offer. The typed marks on a row decide
 * what such a fill may overwrite. setLines and lines convert between stored document lines and
 * rows. The form's context (sale, partner, date, rate) has to be set before an edit, because a
 * fill reads it at that moment.
 */
#include "ui/invoicelinesmodel.h"

#include "core/database.h"
#include "core/invoicelines.h"
#include "services/pricing.h"
#include "services/stock.h"
#include "ui/analyticfields.h"
#include "ui/session.h"

#include <stdexcept>
#include <utility>

using namespace tuvel;

namespace {

// The order is a contract: a name's position here is the case number in slotOf and the offset of
// its role from ItemRole. "price" is at 4, slotOf(4) is row.price, and PriceRole - ItemRole is 4.
// A new field has to be added at the same place in all three.
const QStringList &editableFields()
{
    static const QStringList names{QStringLiteral("item"),  QStringLiteral("text"),     QStringLiteral("quantity"),
                                   QStringLiteral("unit"),  QStringLiteral("price"),    QStringLiteral("discount"),
                                   QStringLiteral("rate")};
    return names;
}

// Gives a pointer into the row passed in, valid only as long as that row lives, or null for a
// number outside 0 to 6.
QString *slotOf(InvoiceLinesModel::RowData &row, int field)
{
    switch (field) {
    case 0: return &row.item;
    case 1: return &row.text;
    case 2: return &row.quantity;
    case 3: return &row.unit;
    case 4: return &row.price;
    case 5: return &row.discount;
    case 6: return &row.rate;
    default: return nullptr;
    }
}

// Zero is shown as a blank cell, which number() reads back as zero when its default is 0.
QString decimalText(qint64 micros)
{
    return micros != 0 ? Decimal{micros}.toString() : QString();
}

// A trimmed number of a cell: empty gives the default.
std::optional<Decimal> number(const QString &text, qint64 empty)
{
    // Three outcomes: blank text gives the default in millionths, readable text its value, and
    // unreadable text nullopt, so callers can tell a blank cell from a wrong one.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Decimal{empty};
    return Decimal::parse(t);
}

} // namespace

InvoiceLinesModel::InvoiceLinesModel(QObject *parent)
    : EditableRows(parent)
{
}

QVariant InvoiceLinesModel::data(const QModelIndex &index, int role) const
{
    if (!hasCell(index, role, ItemRole, TotalRole))
        return {};
    // A copy, because slotOf needs a row it may change and this method is const.
    RowData row = rows_.at(index.row());
    // The total has no slot: its offset is 7, for which slotOf returns null, so it must be
    // answered before the dereference below.
    if (role == TotalRole)
        return total(row);
    return *slotOf(row, role - ItemRole);
}

QHash<int, QByteArray> InvoiceLinesModel::roleNames() const
{
    return {{ItemRole, "item"}, {TextRole, "text"},         {QuantityRole, "quantity"}, {UnitRole, "unit"},
            {PriceRole, "price"}, {DiscountRole, "discount"}, {RateRole, "rate"},         {TotalRole, "total"}};
}

QString InvoiceLinesModel::total(const RowData &line)
{
    // The total is worked out anew from the texts at each call and stored nowhere, so an edit only
    // has to announce TotalRole.
    const auto quantity = number(line.quantity, 0);
    const auto price = number(line.price, 0);
    const auto discount = number(line.discount, 0);
    if (!quantity || !price || !discount)
        return {};
    return lineBase(*quantity, *price, *discount).toString();
}

void InvoiceLinesModel::setValue(int row, const QString &field, const QString &value)
{
    const int which = int(editableFields().indexOf(field));
    // An unknown field name gives -1 and is ignored, as is a row that does not exist. After this
    // check slotOf cannot return null.
    if (!hasRow(row) || which < 0)
        return;
    RowData &line = rows_[row];
    QString *slot = slotOf(line, which);
    // Writing the same text again emits nothing and, just as important, does not mark a filled
    // price or discount as typed.
    if (*slot == value)
        return;
    *slot = value;
    const QModelIndex at = index(row);
    // Clearing the cell takes the mark away. After a typed 12 is deleted, the next change of
    // quantity fills the price again.
    if (which == 4)
        line.priceTyped = !value.trimmed().isEmpty();
    if (which == 5)
        line.discountTyped = !value.trimmed().isEmpty();
    // The price follows the quantity, price-list breaks included, until the user types a price of their own.
    const qint64 lineItem = line.item.toLongLong();
    // Only a row with a catalogue item can be priced again. Free text, a typed price or no
    // database falls through to the plain case below.
    if (which == 2 && !line.priceTyped && lineItem > 0 && formsession::database()) {
        try {
            const std::optional<StockItem> item =
                StockService{*formsession::database(), formsession::userName()}.item(lineItem);
            if (item)
                fillPrice(line, lineItem, sale ? item->salePriceMicros : item->purchasePriceMicros);
        } catch (const DbError &e) {
            qWarning("Cannot load the item: %s", e.message.toLocal8Bit().constData());
        }
        // The price and discount may both have changed, so the whole row is announced and not just
        // the total.
        emit dataChanged(at, at);
        emit changed();
        return;
    }
    if (which != 0) {
        emit dataChanged(at, at, {TotalRole});
        emit changed();
        return;
    }
    // A newly chosen item drops the user's price and discount marks. This must come before
    // fillFromItem, which would otherwise keep the discount typed for the previous item.
    line.priceTyped = false;
    line.discountTyped = false;
    bool ok = false;
    const qint64 itemId = value.toLongLong(&ok);
    // The free text choice has an empty id, which does not convert, so the row keeps its texts and
    // price.
    if (ok && itemId > 0 && formsession::database())
        fillFromItem(line, itemId);
    emit dataChanged(at, at);
    emit changed();
}

void InvoiceLinesModel::fillFromItem(RowData &row, qint64 itemId) const
{
    try {
        const StockService stock{*formsession::database(), formsession::userName()};
        const std::optional<StockItem> item = stock.item(itemId);
        // An item that is not found leaves the row as it was.
        if (!item)
            return;
        row.text = item->description.isEmpty() ? item->name : item->description;
        row.unit = item->unit;
        fillPrice(row, itemId, sale ? item->salePriceMicros : item->purchasePriceMicros);
        // The rate comes from the item, replacing one carried over from the line above. The deal
        // is taken on the sales side only, and the account is cleared because it belonged to the
        // former content.
        row.rate = Decimal{item->vatRateMicros}.toString();
        row.deal = sale ? item->vatDeal : QString();
        row.account.clear();
        // The row becomes a line of the item: no longer an advance's deduction.
        row.deducts = 0;
    } catch (const DbError &e) {
        qWarning("Cannot load the item: %s", e.message.toLocal8Bit().constData());
    }
}

// Needs an open database, since it is dereferenced without a test; setValue checks this before
// both ways in. Database errors pass through to the caller's handler.
void InvoiceLinesModel::fillPrice(RowData &row, qint64 itemId, qint64 catalogueMicros) const
{
    qint64 price = catalogueMicros;
    if (sale && partnerId > 0) {
        // A quantity that does not parse is priced as 1 (1'000'000 millionths), so a half-typed
        // number still gets an offer.
        const Decimal quantity = Decimal::parse(row.quantity).value_or(Decimal{1'000'000});
        const PriceOffer offer = PricingService(*formsession::database(), formsession::userName())
                                     .offer(partnerId, itemId, quantity, date.isValid() ? date : QDate::currentDate());
        price = offer.price.micros;
        if (!row.discountTyped)
            row.discount = offer.discount.micros != 0 ? offer.discount.toString() : QString();
    }
    // Turns the euro price into the document's currency. For a price of 10 and a rate of 1.1:
    // 10'000'000 * 1'100'000 / 1'000'000 = 11'000'000, that is 11. A rate of 0 skips the step. The
    // discount is not converted.
    if (fxRate.micros > 0) {
        try {
            price = mulDivRound(price, fxRate.micros, 1'000'000);
        } catch (const std::overflow_error &) {
            // A price beyond the range in the document's currency is left for the user to type.
            price = 0;
        }
    }
    row.price = price != 0 ? priceText(Decimal{price}) : QString();
}

void InvoiceLinesModel::reloadOptions()
{
    // The new list is built aside and compared before it replaces the old one. Without a database,
    // or when the items cannot be read, it holds free text alone.
    QVariantList options{analyticfields::option(QString(), QStringLiteral("свободен текст"))};
    if (const Database *db = formsession::database()) {
        try {
            const StockService stock{*db, formsession::userName()};
            for (const StockItem &item : stock.items()) {
                if (item.active)
                    options << analyticfields::option(QString::number(item.id),
                                                      item.code + QStringLiteral(" · ") + item.name);
            }
        } catch (const DbError &e) {
            qWarning("Cannot load the catalogue: %s", e.message.toLocal8Bit().constData());
        }
    }
    if (options == itemOptions_)
        return;
    itemOptions_ = options;
    emit optionsChanged();
}

void InvoiceLinesModel::setLines(const QList<DocLine> &lines)
{
    QList<RowData> rows;
    for (const DocLine &line : lines) {
        RowData row;
        // An item id of 0 becomes an empty text, which lines() turns back into 0.
        row.item = line.itemId > 0 ? QString::number(line.itemId) : QString();
        row.text = line.description;
        row.quantity = line.quantity.toString();
        row.unit = line.unit;
        row.price = line.price.micros != 0 ? priceText(line.price) : QString();
        // discountTyped stays false. If the user later clears the stored price, a change of
        // quantity may therefore fill the discount as well.
        row.priceTyped = true; // a stored price stays when the quantity changes
        row.discount = decimalText(line.discount.micros);
        row.rate = line.vatRate.toString();
        row.deal = line.dealCode;
        row.account = line.account;
        row.deducts = line.deductsDocId;
        rows.append(row);
    }
    replaceRows(std::move(rows));
}

QList<DocLine> InvoiceLinesModel::lines(QString *error) const
{
    QList<DocLine> result;
    for (int i = 0; i < count(); ++i) {
        const RowData &row = rows_.at(i);
        // Counts from 1 over all rows, skipped ones included, so the number in a message matches
        // the row's place in the list.
        const int n = i + 1;
        // A quantity or rate alone does not make a line, since a new row already starts with 1 and
        // 20.
        if (row.item.isEmpty() && row.text.trimmed().isEmpty() && row.price.trimmed().isEmpty())
            continue;
        // Blank cells get working defaults here: quantity 1, price and discount 0, rate 20, all in
        // millionths.
        const auto quantity = number(row.quantity, 1'000'000);
        const auto price = number(row.price, 0);
        const auto discount = number(row.discount, 0);
        const auto rate = number(row.rate, 20'000'000);
        // The text behind error must be empty on entry. The first message fills it and so stops
        // later ones from replacing it.
        if (error && error->isEmpty()) {
            if (!quantity || !price || !discount || !rate)
                *error = QStringLiteral("Ред %1: невалидно число (до 6 знака след запетаята).").arg(n);
            else if (row.item.isEmpty() && row.text.trimmed().isEmpty())
                *error = QStringLiteral("Ред %1: изберете стока или услуга, или въведете описание.").arg(n);
        }
        DocLine line;
        bool ok = false;
        const qint64 item = row.item.toLongLong(&ok);
        line.itemId = ok ? item : 0;
        line.description = row.text.trimmed();
        // A row with an unreadable number is still added, with zero in its place or 20 for the
        // rate. The caller has to look at error before it uses the result.
        line.quantity = quantity.value_or(Decimal{});
        line.unit = row.unit.trimmed();
        line.price = price.value_or(Decimal{});
        line.discount = discount.value_or(Decimal{});
        line.vatRate = rate.value_or(Decimal{20'000'000});
        line.dealCode = row.deal;
        line.account = row.account;
        line.deductsDocId = row.deducts;
        result.append(line);
    }
    if (error && error->isEmpty() && result.isEmpty())
        *error = QStringLiteral("Въведете поне един ред със стока или услуга, количество и цена.");
    return result;
}
