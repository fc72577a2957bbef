// The stock views that follow places, lots, reservations, signals, one item's card and the turnover.

#include "views/stockviews.h"

#include "core/money.h"
#include "core/plural.h"
#include "core/stocksets.h"
#include "services/stock.h"
#include "services/warehousing.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

const QString Right = QStringLiteral("right");

// Only the year and month of the working period count; its day is ignored. Stepping a month on
// from the first and a day back leaves month lengths to QDate, so a period in February 2028 gives
// 29 February.
QDate endOfPeriod(const Context &ctx)
{
    return QDate(ctx.period.year(), ctx.period.month(), 1).addMonths(1).addDays(-1);
}

// Quantities are whole thousandths of the item's unit, so 1500 means one and a half; sums and
// differences stay exact because rounding never enters before the text is made.
QString qty(qint64 thousandths)
{
    return StockService::formatQty(thousandths);
}

QString qtyUnit(qint64 thousandths, const QString &unit)
{
    return StockService::formatQty(thousandths) + QLatin1Char(' ') + unit;
}

QString money(qint64 cents)
{
    return Money{cents}.toString();
}

// The key of the item's card: for id 42 it is "inv.k:42", and stockCardView reads the 42 back from
// ctx.param. The "k" must match the entry in stockBuilders().
QString itemLink(qint64 id)
{
    return QStringLiteral("inv.k:%1").arg(id);
}

// The range of the card and the turnover: the report range, else the working month.
std::pair<QDate, QDate> range(const Context &ctx)
{
    // Each end falls back on its own: with only a start of 10 March given and March as the working
    // month, the range is 10 to 31 March.
    return {ctx.from.isValid() ? ctx.from : QDate(ctx.period.year(), ctx.period.month(), 1),
            ctx.to.isValid() ? ctx.to : endOfPeriod(ctx)};
}

// Appends two blocks, the signals and then the slow items, each under a heading that is added only
// when the block has rows. With neither, the table stays without rows and its empty text still
// fits. The cells follow the five columns set in stockAlertsView, so a change of columns there
// needs one here.
void alertRows(Table &t, const Warehousing &w, const QDate &day)
{
    // The 30 days are repeated in the text for an expiring lot below; the two have to change
    // together.
    const QList<StockSignal> signalList = w.alerts(day, 30);
    if (!signalList.isEmpty())
        t.rows.append(section(QStringLiteral("Минимални и максимални наличности, срокове на годност")));
    for (const StockSignal &s : signalList) {
        // The default wording covers lots about to expire. The kinds "low", "high" and "expired"
        // replace it, so a new kind from alerts() would read as an expiry warning until it gets a
        // branch here.
        QString text = QStringLiteral("срокът изтича до 30 дни");
        if (s.kind == QLatin1String("low"))
            text = QStringLiteral("под минимума: за поръчка");
        else if (s.kind == QLatin1String("high"))
            text = QStringLiteral("над максимума: презапасяване");
        else if (s.kind == QLatin1String("expired"))
            text = QStringLiteral("изтекъл срок на годност");
        // Only an expired lot is marked as danger, the other kinds as a warning. The value cell
        // stays empty because a signal is about a quantity, but it must be there to keep five
        // cells.
        Row r = row({cell(s.item.name, QStringLiteral("bold")),
                     cell(text, s.kind == QLatin1String("expired") ? QStringLiteral("danger") : QStringLiteral("warn")),
                     cell(s.text, QStringLiteral("muted")), cell(qtyUnit(s.quantity, s.item.unit), Right), cell({})});
        r.link = itemLink(s.item.id);
        t.rows.append(r);
    }
    // The 90 days also stand in the heading below and in the empty text of stockAlertsView, so all
    // three change together.
    const QList<SlowItem> slow = w.slowMoving(day, 90);
    if (!slow.isEmpty())
        t.rows.append(section(QStringLiteral("Залежали стоки: без изписване над 90 дни")));
    for (const SlowItem &s : slow) {
        // The idle days are counted by the service up to the given day. An invalid lastIssue marks
        // an item that was never issued, which gets its own wording instead of a date.
        Row r = row({cell(s.item.name, QStringLiteral("bold")),
                     cell(QStringLiteral("%1 без движение")
                              .arg(countOf(s.idleDays, QStringLiteral("ден"), QStringLiteral("дни"))),
                          QStringLiteral("warn")),
                     cell(s.lastIssue.isValid() ? QStringLiteral("последно изписване %1").arg(date(s.lastIssue))
                                                : QStringLiteral("никога не е изписвана"),
                          QStringLiteral("muted")),
                     cell(qtyUnit(s.quantity, s.item.unit), Right), cell(money(s.value), Right)});
        r.link = itemLink(s.item.id);
        t.rows.append(r);
    }
}

} // namespace

Table stockByWarehouseView(const Context &ctx)
{
    const QDate day = endOfPeriod(ctx);
    Table t;
    t.title = QStringLiteral("Наличности по складове");
    t.subtitle = QStringLiteral("към %1").arg(date(day));
    t.emptyText = QStringLiteral("Няма наличности.");
    t.buttons = {HeaderButton{QStringLiteral("Нов склад"), QStringLiteral("form:warehouse:new"), false},
                 HeaderButton{QStringLiteral("Преместване"), QStringLiteral("form:stockmove:new"), true},
                 HeaderButton{QStringLiteral("Резервации"), QStringLiteral("go:inv.rs"), false}};
    t.columns = {column(QStringLiteral("Код"), 110),
                 column(QStringLiteral("Стока"), 0),
                 column(QStringLiteral("Група"), 190),
                 column(QStringLiteral("Мярка"), 70),
                 column(QStringLiteral("Количество"), 120, 1, true),
                 column(QStringLiteral("Резервирано"), 120, 1, true),
                 column(QStringLiteral("Свободно"), 120, 1, true)};
    qint64 current = -1;
    // The headings rely on byWarehouse() returning the places of one warehouse next to each other.
    // Places in warehouses 1, 1, 2 give two headings; the order 1, 2, 1 would give three, with
    // warehouse 1 split.
    for (const StockPlace &p : Warehousing{ctx.db, ctx.user}.byWarehouse(day)) {
        // The test for an empty table puts a heading above the first row whatever its id, even one
        // equal to the starting -1.
        if (p.warehouse.id != current || t.rows.isEmpty()) {
            Row s = section(QStringLiteral("%1 %2").arg(p.warehouse.code, p.warehouse.name));
            // The heading carries the key of the warehouse, while the rows under it link to the
            // card of their item.
            s.rowKey = QStringLiteral("warehouse:%1").arg(p.warehouse.id);
            t.rows.append(s);
            current = p.warehouse.id;
        }
        // Nothing holds this at zero: 5000 on hand with 7000 reserved gives -2000, shown as a
        // warning, so promises beyond the stock stay visible. A reservation of zero leaves its own
        // cell blank.
        const qint64 free = p.quantity - p.reserved;
        Row r = row({cell(p.item.code, QStringLiteral("mono")), cell(p.item.name, QStringLiteral("bold")),
                     cell(p.item.groupName, QStringLiteral("muted")), cell(p.item.unit, QStringLiteral("muted")),
                     cell(qty(p.quantity), Right),
                     cell(p.reserved != 0 ? qty(p.reserved) : QString(), QStringLiteral("right muted")),
                     cell(qty(free), free < 0 ? QStringLiteral("right warn") : QStringLiteral("right bold"))});
        r.link = itemLink(p.item.id);
        t.rows.append(r);
    }
    return t;
}

Table stockLotsView(const Context &ctx)
{
    const QDate day = endOfPeriod(ctx);
    Table t;
    t.title = QStringLiteral("Партиди и серийни номера");
    t.subtitle = QStringLiteral("налични към %1, по срок на годност").arg(date(day));
    t.emptyText = QStringLiteral("Няма налични партиди. Стока се води по партиди от „Складови данни“ в картичката ѝ.");
    t.buttons = {HeaderButton{QStringLiteral("Сигнали"), QStringLiteral("go:inv.al"), false}};
    t.columns = {column(QStringLiteral("Стока"), 0), column(QStringLiteral("Партида или сериен №"), 220),
                 column(QStringLiteral("Срок на годност"), 150), column(QStringLiteral("Количество"), 120, 1, true),
                 column(QStringLiteral("Стойност, EUR"), 140, 1, true)};
    const Warehousing w{ctx.db, ctx.user};
    // An empty parameter means all tracked items, and a given one, as in the card's button
    // "inv.l:42", narrows the list to that id. The separate flag is needed so that the number read
    // from an empty text is never used as a filter.
    const bool one = !ctx.param.isEmpty();
    const qint64 wanted = wholeNumber(ctx.param);
    for (const StockItem &item : StockService{ctx.db, ctx.user}.items(itemkind::Goods)) {
        // Items without lot tracking are left out even when asked for by id, so the list is then
        // empty.
        if (item.tracking.isEmpty() || (one && item.id != wanted))
            continue;
        // The expiry order named in the subtitle can only come from lots(), one item at a time;
        // the rows are not sorted again across items.
        for (const StockLot &lot : w.lots(item.id, day, 0, true)) {
            // The comparison is strict: a lot that expires on 31 March is still plain in the view
            // as of 31 March and turns to danger in that of April. A lot without an expiry shows a
            // dash and is not marked.
            Row r = row({cell(item.name, QStringLiteral("bold")), cell(lot.lotNo, QStringLiteral("mono")),
                         cell(lot.expiry.isValid() ? date(lot.expiry) : Dash,
                              lot.expiry.isValid() && lot.expiry < day ? QStringLiteral("mono danger")
                                                                       : QStringLiteral("mono")),
                         cell(qtyUnit(lot.quantity, item.unit), Right), cell(money(lot.value), Right)});
            r.link = itemLink(item.id);
            t.rows.append(r);
        }
    }
    return t;
}

Table stockReservationsView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Резервации");
    t.subtitle = QStringLiteral("количества, запазени за поръчки: налични, но не и свободни");
    t.emptyText = QStringLiteral("Няма резервирани количества.");
    t.buttons = {HeaderButton{QStringLiteral("Нова резервация"), QStringLiteral("form:stockreserve:new"), true},
                 HeaderButton{QStringLiteral("Наличности по складове"), QStringLiteral("go:inv.w"), false}};
    t.columns = {column(QStringLiteral("Стока"), 0),   column(QStringLiteral("Склад"), 200),
                 column(QStringLiteral("Количество"), 130, 1, true), column(QStringLiteral("За"), 320),
                 column(QStringLiteral("До"), 110), column(QString(), 110)};
    // Overdue is judged against today, not against the end of the working month as the lots are. A
    // reservation held until today is still in time; one held until yesterday is marked.
    for (const StockReservation &r : Warehousing{ctx.db, ctx.user}.reservations()) {
        Row line = row({cell(r.itemName, QStringLiteral("bold")), cell(r.warehouseName, QStringLiteral("muted")),
                        cell(qtyUnit(r.quantity, r.unit), Right), cell(r.purpose, QStringLiteral("muted")),
                        cell(date(r.until), r.until.isValid() && r.until < ctx.today ? QStringLiteral("mono warn")
                                                                                     : QStringLiteral("mono"))});
        // The key is taken apart by releaseReservation in stockviews.cpp, which expects the id
        // after the second colon.
        setButton(line, QStringLiteral("Освободи"), QStringLiteral("stockreserve:release:%1").arg(r.id));
        t.rows.append(line);
    }
    return t;
}

Table stockAlertsView(const Context &ctx)
{
    const QDate end = endOfPeriod(ctx);
    // The earlier of today and the month's end. With today 12 March, the working month March gives
    // 12 March and February gives its last day, so the current month does not count idle days or
    // expiries that have not come yet. An invalid today falls back to the month's end.
    const QDate day = ctx.today.isValid() && ctx.today < end ? ctx.today : end;
    Table t;
    t.title = QStringLiteral("Сигнали и залежали стоки");
    t.subtitle = QStringLiteral("към %1").arg(date(day));
    t.emptyText = QStringLiteral("Няма стоки под минимума или над максимума, с изтичащ срок или без движение над 90 дни.");
    t.buttons = {HeaderButton{QStringLiteral("Наличности по складове"), QStringLiteral("go:inv.w"), false}};
    t.columns = {column(QStringLiteral("Стока"), 0), column(QStringLiteral("Сигнал"), 230),
                 column(QStringLiteral("Подробности"), 320), column(QStringLiteral("Количество"), 130, 1, true),
                 column(QStringLiteral("Стойност, EUR"), 140, 1, true)};
    alertRows(t, Warehousing{ctx.db, ctx.user}, day);
    return t;
}

Table stockCardView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Складова картичка");
    // A missing parameter and an id that finds no item end the same way: a table with the plain
    // title and a hint where to choose, returned before columns or buttons are set. Everything
    // below may therefore dereference the item.
    const std::optional<StockItem> item =
        ctx.param.isEmpty() ? std::nullopt : StockService{ctx.db, ctx.user}.item(wholeNumber(ctx.param));
    if (!item) {
        t.emptyText = QStringLiteral("Изберете стока от „Наличности“ или „Наличности по складове“.");
        return t;
    }
    const auto [from, to] = range(ctx);
    t.title = QStringLiteral("Складова картичка · %1 %2").arg(item->code, item->name);
    t.subtitle = QStringLiteral("%1–%2 · %3")
                     .arg(from.toString(QStringLiteral("dd.MM")), date(to),
                          Warehousing::valuationTitle(item->valuation).toLower());
    t.buttons = {HeaderButton{QStringLiteral("Складови данни"), QStringLiteral("form:itemstock:%1").arg(item->id), false}};
    // The same test as in stockLotsView, which skips untracked items, so the button is not offered
    // where it would lead to an empty list.
    if (!item->tracking.isEmpty())
        t.buttons.append(HeaderButton{QStringLiteral("Партиди"), QStringLiteral("go:inv.l:%1").arg(item->id), false});
    t.columns = {column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Документ и операция"), 0),
                 column(QStringLiteral("Склад"), 150),
                 column(QStringLiteral("Партида"), 110),
                 column(QStringLiteral("Приход"), 90, 1, true),
                 column(QStringLiteral("Разход"), 90, 1, true),
                 column(QStringLiteral("Стойност"), 110, 1, true),
                 column(QStringLiteral("Наличност"), 100, 1, true),
                 column(QStringLiteral("На стойност"), 120, 1, true)};
    for (const StockCardRow &c : Warehousing{ctx.db, ctx.user}.card(item->id, from, to)) {
        // The opening row brings the balance forward: its text is muted and its own value left
        // blank, while the two running columns at the end are filled as in the other rows.
        const bool opening = c.kind == QLatin1String("opening");
        // The issue flag, not the sign, picks the column. An issue of -2000 is turned round and
        // shows as 2 under the issues; a negative quantity without the flag stays under the
        // receipts with its minus. A row of zero quantity leaves both blank but still shows its
        // value, as a change of value alone needs.
        Row r = row({cell(date(c.date), QStringLiteral("mono")), cell(c.text, opening ? QStringLiteral("muted") : QString()),
                     cell(c.warehouse, QStringLiteral("muted")), cell(c.lot, QStringLiteral("mono")),
                     cell(c.quantity != 0 && !c.issue ? qty(c.quantity) : QString(), Right),
                     cell(c.quantity != 0 && c.issue ? qty(-c.quantity) : QString(), Right),
                     cell(opening ? QString() : money(c.value), c.value < 0 ? QStringLiteral("right muted") : Right),
                     cell(qty(c.quantityOnHand), QStringLiteral("right bold")), cell(money(c.valueOnHand), Right)});
        r.docId = c.documentId;
        t.rows.append(r);
    }
    return t;
}

// The closing figures are worked out here rather than read, as opening plus received less issued,
// so issued amounts must arrive as positive numbers: 10000 + 5000 - 3000 leaves 12000 thousandths,
// or 12 units.
Table stockTurnoverView(const Context &ctx)
{
    const auto [from, to] = range(ctx);
    Table t;
    t.title = QStringLiteral("Оборотна ведомост по стоки");
    t.subtitle = QStringLiteral("%1–%2").arg(from.toString(QStringLiteral("dd.MM")), date(to));
    t.emptyText = QStringLiteral("Няма наличности и движения за периода.");
    t.columns = {column(QStringLiteral("Стока"), 0),
                 column(QStringLiteral("Нач. к-во"), 92, 1, true),
                 column(QStringLiteral("Нач. стойност"), 118, 1, true),
                 column(QStringLiteral("Приход"), 92, 1, true),
                 column(QStringLiteral("на стойност"), 118, 1, true),
                 column(QStringLiteral("Разход"), 92, 1, true),
                 column(QStringLiteral("на стойност"), 118, 1, true),
                 column(QStringLiteral("Крайно к-во"), 98, 1, true),
                 column(QStringLiteral("Крайна стойност"), 126, 1, true)};
    // Blanks a zero quantity for the opening, received and issued columns. The closing quantity
    // goes through qty() directly, so a stock run down to nothing prints its zero.
    const auto nonZero = [](qint64 q) { return q != 0 ? qty(q) : QString(); };
    // Only values are totalled, in cents; quantities in pieces, kilograms and other units cannot
    // be added together.
    qint64 opening = 0;
    qint64 in = 0;
    qint64 out = 0;
    for (const StockTurnover &l : Warehousing{ctx.db, ctx.user}.turnover(from, to)) {
        const QString muted = QStringLiteral("right muted");
        Row r = row({cell(l.item.name, QStringLiteral("bold")), cell(nonZero(l.openingQty), Right),
                     cell(money(l.openingValue), muted), cell(nonZero(l.receivedQty), Right),
                     cell(money(l.receivedValue), muted), cell(nonZero(l.issuedQty), Right),
                     cell(money(l.issuedValue), muted),
                     cell(qty(l.openingQty + l.receivedQty - l.issuedQty), QStringLiteral("right bold")),
                     cell(money(l.openingValue + l.receivedValue - l.issuedValue), QStringLiteral("right bold"))});
        r.link = itemLink(l.item.id);
        t.rows.append(r);
        opening += l.openingValue;
        in += l.receivedValue;
        out += l.issuedValue;
    }
    // No total row for an empty period, since a lone row of zeros would keep the table from being
    // empty. The closing total uses the same formula as the rows, so it equals the sum of their
    // last column.
    if (!t.rows.isEmpty()) {
        Row sum;
        sum.kind = QStringLiteral("total");
        // Nine cells for nine columns; the empty ones hold the places of the quantities and keep
        // each total under its own values.
        sum.cells = {cell(QStringLiteral("Общо")), cell({}), cell(money(opening), Right), cell({}), cell(money(in), Right),
                     cell({}), cell(money(out), Right), cell({}), cell(money(opening + in - out), Right)};
        t.rows.append(sum);
    }
    return t;
}

} // namespace tuvel::views
