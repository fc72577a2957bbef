/*
 * Builds the stock tables for the catalogue, balances, moves, purchases to receive and the
 * stocktake sheet, and registers these together with the views of stockanalysis.cpp as the "inv"
 * group. A key such as "inv.m" goes from stockDomain() through stockView() to the map in
 * stockBuilders(), whose function reads the services with the context's database and user and
 * returns a new Table. Buttons and links only carry text keys, which have to match the names in
 * that map or the verbs listed here. The one verb releases a reservation; the tables themselves
 * just read. The builder map is the only state kept between calls, and it does not change once
 * filled.
 */
#include "views/stockviews.h"

#include "core/database.h"
#include "core/document.h"
#include "core/ledger.h"
#include "core/money.h"
#include "services/stock.h"
#include "services/warehousing.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");

QString money(qint64 cents)
{
    return Money{cents}.toString();
}

// ---- Catalogue

Table catalogueTable(const Context &ctx)
{
    const StockService stock{ctx.db, ctx.user};
    Table t;
    t.title = QStringLiteral("Стоки и услуги");
    t.subtitle = QStringLiteral("цени без ДДС · предлагат се в редовете на фактурите");
    t.emptyText = QStringLiteral("Каталогът е празен.");
    // The label of the first button reports the current setting, so the catalogue shows at a
    // glance whether sales issue from the stock.
    t.buttons = {HeaderButton{stock.saleIssues() ? QStringLiteral("Продажбата изписва от склада")
                                                 : QStringLiteral("Продажбата не изписва от склада"),
                              QStringLiteral("form:stockissue"), false},
                 HeaderButton{QStringLiteral("Нова услуга"), QStringLiteral("form:item:new:service"), false},
                 HeaderButton{QStringLiteral("Нова стока"), QStringLiteral("form:item:new"), true}};
    t.columns = {column(QStringLiteral("Код"), 120),         column(QStringLiteral("Наименование"), 0, 2),
                 column(QStringLiteral("Вид"), 80),          column(QStringLiteral("Мярка"), 70),
                 column(QStringLiteral("Продажна"), 110, 1, true), column(QStringLiteral("Покупна"), 110, 1, true),
                 column(QStringLiteral("ДДС"), 60, 1, true), column(QStringLiteral("Сметки"), 150)};
    // Prices are whole millionths, so 2500000 is 2.5. Zero is treated as no price and left blank
    // rather than shown as free.
    const auto price = [](qint64 micros) { return micros == 0 ? QString() : priceText(Decimal{micros}); };
    for (const StockItem &item : stock.items()) {
        // The search looks at code and name only; a unit or an account number finds nothing.
        if (!matches(ctx, {item.code, item.name}))
            continue;
        const bool goods = item.isGoods();
        // The first account is where a purchase goes: the stock account for goods, the expense
        // account for a service, with 602 when the service names none.
        const QString first = goods ? item.accountCode
                                    : (item.expenseAccount.isEmpty() ? QStringLiteral("602") : item.expenseAccount);
        // An income account set on the item wins for goods and services alike. Without one, goods
        // take the sales account that belongs to their stock account and services take 703, so a
        // service with neither account set shows "602 · 703". The order of the tests matters:
        // asking for goods first would hide an account set on the item.
        const QString second = !item.incomeAccount.isEmpty() ? item.incomeAccount
                               : goods                       ? stock.salesAccount(item.accountCode)
                                                             : QStringLiteral("703");
        t.rows.append(row({cell(item.code, QStringLiteral("mono bold")),
                           item.active ? cell(item.name)
                                       : cell(item.name + QStringLiteral(" (неактивна)"), QStringLiteral("muted")),
                           cell(goods ? QStringLiteral("стока") : QStringLiteral("услуга"), QStringLiteral("muted")),
                           cell(item.unit), cell(price(item.salePriceMicros), Right),
                           cell(price(item.purchasePriceMicros), Right),
                           cell(Decimal{item.vatRateMicros}.toString() + QStringLiteral(" %"), Right),
                           cell(QStringLiteral("%1 · %2").arg(first, second), QStringLiteral("mono muted"))},
                          QStringLiteral("item:%1").arg(item.id)));
    }
    return t;
}

// ---- Balances

Table balancesTable(const Context &ctx)
{
    const QDate day = periodEnd(ctx);
    Table t;
    t.title = QStringLiteral("Наличности");
    t.subtitle = QStringLiteral("към %1 · средно претеглена цена").arg(date(day));
    t.emptyText = QStringLiteral("Няма стоки. Добавете с „Нова стока“.");
    t.buttons = {HeaderButton{QStringLiteral("По складове"), QStringLiteral("go:inv.w"), false},
                 HeaderButton{QStringLiteral("Сигнали"), QStringLiteral("go:inv.al"), false},
                 HeaderButton{QStringLiteral("Мерни единици"), QStringLiteral("go:nom.u"), false}};
    t.columns = {column(QStringLiteral("Код"), 80),
                 column(QStringLiteral("Стока"), 0, 1),
                 column(QStringLiteral("Мярка"), 80),
                 column(QStringLiteral("Количество"), 120, 1, true),
                 column(QStringLiteral("Средна цена"), 130, 1, true),
                 column(QStringLiteral("Стойност, EUR"), 150, 1, true)};
    qint64 sum = 0;
    // An item with zero quantity has no meaningful average price, so that cell is blank, but its
    // value is still printed and summed; a value left over without stock then shows up in the row
    // and in the total.
    for (const StockBalance &b : StockService{ctx.db, ctx.user}.balances(day)) {
        Row r = row({cell(b.item.code, QStringLiteral("mono")), cell(b.item.name, QStringLiteral("bold")),
                     cell(b.item.unit, QStringLiteral("muted")), cell(StockService::formatQty(b.quantity), Right),
                     cell(b.quantity != 0 ? b.averagePrice().toString() : QString(), Right),
                     cell(b.value.toString(), QStringLiteral("right bold"))},
                    QStringLiteral("item:%1").arg(b.item.id));
        // The row has both a key, which names the item, and a link, which leads to its card.
        r.link = QStringLiteral("inv.k:%1").arg(b.item.id);
        t.rows.append(r);
        sum += b.value.cents;
    }
    if (!t.rows.isEmpty())
        t.rows.append(totalRow({cell({}), cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell(money(sum), Right)}));
    // Checks the stock against the books: the balance of account 304 must be read for the same day
    // as the rows, and the two are compared to the cent. With 120000 in the ledger and 118000 in
    // the rows the chip warns of a difference of 20.00; a negative difference means the rows hold
    // more than the account. The check also runs without rows, when the sum is zero, so a balance
    // with no goods behind it is still reported.
    const qint64 ledger = Ledger(ctx.db).balance(QStringLiteral("304"), day).cents;
    if (ledger == sum)
        t.chips.append(Chip{QStringLiteral("Сметка 304: ") + money(ledger) + QStringLiteral(" \u2713"), false});
    else
        t.chips.append(Chip{QStringLiteral("Сметка 304: %1 · разлика %2").arg(money(ledger), money(ledger - sum)), true});
    return t;
}

// ---- Moves

Table movesTable(const Context &ctx)
{
    // Either end of the report range may be missing and is then taken from the working month.
    const QDate from = ctx.from.isValid() ? ctx.from : ctx.period;
    const QDate to = ctx.to.isValid() ? ctx.to : periodEnd(ctx);
    Table t;
    t.title = QStringLiteral("Движения");
    t.subtitle = monthTitle(from);
    t.emptyText = QStringLiteral("Няма складови движения за периода.");
    t.columns = {column(QStringLiteral("Дата"), 100),
                 column(QStringLiteral("Документ"), 110),
                 column(QStringLiteral("Стока"), 0, 1),
                 column(QStringLiteral("Операция"), 0, 1),
                 column(QStringLiteral("Приход"), 100, 1, true),
                 column(QStringLiteral("Разход"), 100, 1, true),
                 column(QStringLiteral("Стойност, EUR"), 140, 1, true)};
    for (const StockMove &m : StockService{ctx.db, ctx.user}.moves(from, to)) {
        // Here the sign of the quantity picks the column, unlike the card, which has a flag for
        // it: -2000 shows as 2 under the issues. The value is printed without its sign because the
        // column already tells the direction, and a move of zero quantity leaves both columns
        // blank.
        Row r = row({cell(date(m.date), QStringLiteral("mono")), cell(m.reference, QStringLiteral("mono")),
                     cell(m.itemName, QStringLiteral("bold")), cell(m.note, QStringLiteral("muted")),
                     cell(m.quantity > 0 ? StockService::formatQty(m.quantity) : QString(), Right),
                     cell(m.quantity < 0 ? StockService::formatQty(-m.quantity) : QString(), Right),
                     cell(money(m.value < 0 ? -m.value : m.value), Right)});
        r.docId = m.documentId;
        t.rows.append(r);
    }
    return t;
}

// ---- Receipts

Table receiptsTable(const Context &ctx)
{
    const StockService stock{ctx.db, ctx.user};
    Table t;
    t.title = QStringLiteral("Покупки за заприхождаване");
    t.subtitle = QStringLiteral("стойността по сметка 304 се разпределя по стоки и количества");
    t.emptyText = QStringLiteral("Всички покупки на стоки са заприходени.");
    t.columns = {column(QStringLiteral("Документ"), 110),       column(QStringLiteral("Дата"), 100),
                 column(QStringLiteral("Доставчик"), 0, 1),      column(QStringLiteral("Основание"), 0, 1),
                 column(QStringLiteral("Неразпределено, EUR"), 170, 1, true), column(QString(), 120)};
    // One purchase as the table shows it, with the reference already in words. Inside this
    // function the name hides StockService::Purchase, which the loop below therefore spells out in
    // full.
    struct Purchase {
        qint64 id;
        QString reference;
        QDate day;
        QString partner;
        QString basis;
    };
    QList<Purchase> purchases;
    for (const StockService::Purchase &purchase : stock.purchasesOfGoods()) {
        // A temporary document with just its type and number filled, made so that the reference is
        // worded by Document itself, as it is elsewhere. It is never stored.
        Document doc;
        doc.typeCode = purchase.typeCode;
        doc.number = purchase.number;
        purchases.append({purchase.id, doc.reference(), purchase.date, purchase.partner, purchase.basis});
    }
    for (const Purchase &p : purchases) {
        // The part of the purchase not yet spread over items, in cents. A purchase leaves the list
        // only when this is exactly zero: of 500.00 with 480.00 assigned, 20.00 keeps it here. A
        // negative rest is not zero either, so a purchase with too much assigned stays visible.
        const qint64 open = stock.unassigned(p.id);
        if (open == 0)
            continue;
        Row r = row({cell(p.reference, QStringLiteral("mono")), cell(date(p.day), QStringLiteral("mono")),
                     cell(p.partner, QStringLiteral("bold")), cell(p.basis, QStringLiteral("muted")),
                     cell(money(open), QStringLiteral("right warn"))});
        r.docId = p.id;
        // The purchase id travels in the key, so the form opens for this document.
        setButton(r, QStringLiteral("Заприходи"), QStringLiteral("form:stockin:%1").arg(p.id));
        t.rows.append(r);
    }
    return t;
}

// ---- Stocktake sheet

Table stocktakeTable(const Context &ctx)
{
    const QDate day = periodEnd(ctx);
    Table t;
    t.title = QStringLiteral("Инвентаризационен опис");
    t.subtitle = QStringLiteral("склад „Централен“ · книжни наличности към %1 · отпечатайте и попълнете фактическите")
                     .arg(date(day));
    t.columns = {column(QStringLiteral("№"), 40),
                 column(QStringLiteral("Код"), 80),
                 column(QStringLiteral("Стока"), 0, 1),
                 column(QStringLiteral("Мярка"), 70),
                 column(QStringLiteral("Книжно"), 100, 1, true),
                 column(QStringLiteral("Цена"), 110, 1, true),
                 column(QStringLiteral("Фактически"), 120, 1, true),
                 column(QStringLiteral("Разлика"), 110, 1, true)};
    // Stands in the counted and difference columns, which are filled in by hand on the printed
    // sheet.
    const QString blank = QStringLiteral("________");
    int number = 0;
    for (const StockBalance &b : StockService{ctx.db, ctx.user}.balances(day)) {
        // Drops an inactive item only when the books hold none of it. An inactive item with stock
        // still has to be counted, and an active one at zero stays because the count may find
        // some.
        if (!b.item.active && b.quantity == 0)
            continue;
        // The number grows only for rows that are printed, after the skip above, so the sheet has
        // no gaps: if the second of three items is skipped, the others are 1 and 2.
        t.rows.append(row({cell(QString::number(++number), QStringLiteral("muted")),
                           cell(b.item.code, QStringLiteral("mono")), cell(b.item.name, QStringLiteral("bold")),
                           cell(b.item.unit, QStringLiteral("muted")), cell(StockService::formatQty(b.quantity), Right),
                           cell(b.quantity != 0 ? b.averagePrice().toString() : QString(), Right),
                           cell(blank, QStringLiteral("right muted")), cell(blank, QStringLiteral("right muted"))}));
    }
    return t;
}

// The one place where a view name meets its function; a new view needs an entry here, and
// stockNames() then lists it without further change. The map is built on the first call and kept,
// so returning a reference is sound. The functions are defined further down or in
// stockanalysis.cpp, which works because the header declares them.
const QHash<QString, Builder> &stockBuilders()
{
    static const QHash<QString, Builder> builders = {
        {QStringLiteral("s"), stockBalances},
        {QStringLiteral("c"), catalogue},
        {QStringLiteral("m"), stockMoves},
        {QStringLiteral("r"), toReceive},
        {QStringLiteral("i"), stocktake},
        {QStringLiteral("w"), stockByWarehouseView},
        {QStringLiteral("k"), stockCardView},
        {QStringLiteral("l"), stockLotsView},
        {QStringLiteral("al"), stockAlertsView},
        {QStringLiteral("t"), stockTurnoverView},
        {QStringLiteral("rs"), stockReservationsView},
    };
    return builders;
}

// The view part after "inv." names the view; the tab's right guards all of them.
Builder stockView(const keys::ViewKey &key)
{
    // value() gives an empty Builder for an unknown name and adds nothing to the map, so the
    // caller has to test the result before calling it.
    return stockBuilders().value(key.name);
}

// QHash returns its keys in no fixed order, which can differ from run to run; sorting keeps the
// list stable.
QStringList stockNames()
{
    QStringList names = stockBuilders().keys();
    names.sort();
    return names;
}

// For "stockreserve:release:17", the key of the button in stockReservationsView, the rest after
// two parts is "17", the id to release. The outcome of release() and the message for success both
// go through finish(), which also gets the caller's ok flag.
QString releaseReservation(const Context &c, const QString &key, bool *ok)
{
    return finish(Warehousing{c.db, c.user}.release(integer(keys::rest(key, 2))),
                  QStringLiteral("Резервацията е освободена."), ok);
}

// A prefix verb, since the id after the last colon differs for each reservation. The text has to
// stay equal to what stockReservationsView puts on its button.
const Verb Stock[] = {
    {"stockreserve:release:", Verb::Prefix, releaseReservation},
};

} // namespace

// This and the four functions after it give the tables above, which are local to this file, a name
// that the builder map and other files can use.
Table catalogue(const Context &ctx)
{
    return catalogueTable(ctx);
}

Table stockBalances(const Context &ctx)
{
    return balancesTable(ctx);
}

Table stockMoves(const Context &ctx)
{
    return movesTable(ctx);
}

Table toReceive(const Context &ctx)
{
    return receiptsTable(ctx);
}

Table stocktake(const Context &ctx)
{
    return stocktakeTable(ctx);
}

// Joins the parts: the group name "inv" that the keys start with, the lookup of a builder, the
// list of names and the verbs. Renaming the group means changing the "inv." links and "go:inv."
// buttons in both stock files as well.
Domain stockDomain()
{
    return {"stock", {{"inv", stockView, nullptr, stockNames}}, Stock};
}

} // namespace tuvel::views
