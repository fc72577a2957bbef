/*
 * Turns trade documents and price lists into tables of ready texts, and carries out the two
 * actions that change a document from its page. tradeBuilder() maps a view key to a builder, which
 * makes its service from the context's database and user and fills a Table; nothing is kept
 * between calls. The three document lists share tradeList(), while the page of one document is put
 * together from its buttons, its matched lines, a total and its invoices. Actions travel as text
 * keys in the buttons: "go:" keys name another view with its parameter, and the "trade:" keys come
 * back to the handlers listed by tradeDomain(), which cut the id and the argument out of the key.
 */
#include "views/tradeviews.h"

#include "core/database.h"
#include "core/doctypes.h"
#include "core/periods.h"
#include "core/plural.h"
#include "services/pricing.h"
#include "services/trade.h"
#include "views/domain.h"
#include "views/viewrows.h"

#include <algorithm>

namespace tuvel::views {

namespace {

const QString &PurchaseOrder = tradekind::PurchaseOrder;

// A heading row whose title stands in the second column.
Row section(const QString &title, qsizetype columns)
{
    Row r;
    r.kind = QStringLiteral("section");
    r.cells << cell({}) << cell(title);
    // Filled up to the table's full width, so the heading has a cell under each column. The row
    // starts with two cells, so a smaller count adds nothing.
    while (r.cells.size() < columns)
        r.cells << cell({});
    return r;
}

// Empty cells until the row has `size` cells.
void padTo(Row &row, qsizetype size)
{
    // Only adds cells: a row that is already longer stays as it is.
    while (row.cells.size() < size)
        row.cells << cell({});
}

// The last line takes whatever isn't named above, an accepted document for one, so a newly
// introduced status would also read as "ok" until it gets a case here.
QString statusStyle(const QString &status)
{
    if (status == tradestatus::Open)
        return QStringLiteral("warn");
    if (status == tradestatus::Declined || status == tradestatus::Cancelled)
        return QStringLiteral("muted");
    return QStringLiteral("ok");
}

// One hit in the partner, the reference or the note is enough, anywhere in the text and in any
// letter case. The filter is expected to be trimmed, because a lone space would be searched for
// literally.
bool keeps(const TradeDoc &doc, const QString &filter)
{
    return filter.isEmpty() || doc.partnerName.contains(filter, Qt::CaseInsensitive)
           || doc.reference().contains(filter, Qt::CaseInsensitive) || doc.note.contains(filter, Qt::CaseInsensitive);
}

// The kinds decide the buttons, the headings, the content of the seventh column and the documents
// loaded, so a new list needs little more than another call with its kinds.
Table tradeList(const Context &ctx, const QStringList &kinds, const QString &title, const QString &subtitle)
{
    Table t;
    t.title = title;
    t.subtitle = subtitle;
    t.emptyText = QStringLiteral("Няма документи.");
    // One button for each kind, with the flag set on the last one. The order in which the caller
    // lists the kinds therefore matters.
    for (const QString &kind : kinds) {
        t.buttons << HeaderButton{QStringLiteral("Нова %1").arg(TradeService::kindName(kind).toLower()),
                                  QStringLiteral("ui:trade:new:") + kind, kind == kinds.last()};
    }
    // A single order kind is enough to switch the whole table to the headings and summaries of
    // orders, so quotes and orders aren't meant to share one list.
    const bool orders = kinds.contains(tradekind::SalesOrder) || kinds.contains(PurchaseOrder);
    t.columns << column(QStringLiteral("Дата"), 96) << column(QStringLiteral("Документ"), 190)
              << column(QStringLiteral("Контрагент"), 0) << column(QStringLiteral("Стойност с ДДС"), 130, 0, true)
              << column(orders ? QStringLiteral("Срок") : QStringLiteral("Валидна до"), 100)
              << column(QStringLiteral("Състояние"), 110)
              << column(orders ? QStringLiteral("Доставка и фактури") : QStringLiteral("Фактури"), 190)
              << column(QString(), 86);

    const TradeService service(ctx.db, ctx.user);
    QList<TradeDoc> docs;
    for (const QString &kind : kinds)
        docs << service.list(kind);
    // The lists were loaded kind by kind and have to be merged by date, newest first. On the same
    // day the higher id leads: of the documents 7 and 9 of one date, 9 stands above 7.
    std::stable_sort(docs.begin(), docs.end(), [](const TradeDoc &a, const TradeDoc &b) {
        return a.docDate != b.docDate ? a.docDate > b.docDate : a.id > b.id;
    });
    const QString filter = ctx.filter.trimmed();
    for (const TradeDoc &doc : std::as_const(docs)) {
        if (!keeps(doc, filter))
            continue;
        // The last day itself still counts as in time: a date of the 10th is overdue from the 11th
        // on. Only an open document can be overdue, so the dates of finished ones aren't marked.
        const bool overdue = doc.status == tradestatus::Open && doc.validUntil.isValid() && doc.validUntil < ctx.today;
        QString last;
        // Asked for each row, but after the filter, so documents that aren't shown cost no call to
        // the service.
        if (orders) {
            last = service.matchSummary(doc.id);
        } else {
            const qsizetype count = service.invoices(doc.id).size();
            last = count > 0 ? countOf(count, QStringLiteral("фактура"), QStringLiteral("фактури")) : Dash;
        }
        Row r;
        // Seven cells for eight columns: the last column, which has no heading, is left to the
        // button set below.
        r.cells << cell(date(doc.docDate), QStringLiteral("mono")) << cell(doc.reference(), QStringLiteral("bold"))
                << cell(doc.partnerName) << cell((doc.base + doc.vat).toString(), QStringLiteral("right"))
                << cell(date(doc.validUntil), overdue ? QStringLiteral("warn") : QStringLiteral("mono"))
                << cell(TradeService::statusName(doc.status), statusStyle(doc.status))
                << cell(last, QStringLiteral("muted"));
        // A purchase order opens under the purchases, the others under the sales.
        setButton(r, QStringLiteral("Отвори"),
                  QStringLiteral("go:%1.td:%2")
                      .arg(doc.kind == PurchaseOrder ? QStringLiteral("buy") : QStringLiteral("sales"))
                      .arg(doc.id));
        t.rows << r;
    }
    return t;
}

// The buttons follow the status first and the kind second. Going back and the PDF are there in
// every state, editing only while the document is open, and the rest only while it is open or
// accepted.
QList<HeaderButton> docButtons(const TradeDoc &doc, const QString &listKey)
{
    const QString id = QString::number(doc.id);
    const bool active = doc.status == tradestatus::Open || doc.status == tradestatus::Accepted;
    const bool quote = doc.kind == tradekind::Quote;
    QList<HeaderButton> b;
    b << HeaderButton{QStringLiteral("Назад"), QStringLiteral("go:") + listKey, false}
      << HeaderButton{QStringLiteral("PDF"), QStringLiteral("ui:trade:pdf:") + id, false};
    if (doc.status == tradestatus::Open)
        b << HeaderButton{QStringLiteral("Промени"), QStringLiteral("ui:trade:edit:") + id, false};
    // A declined, cancelled or closed document leaves here, so nothing below has to test the
    // status again.
    if (!active)
        return b;
    // The id and the target kind are the third and fourth fields of the key, where convertTrade()
    // looks for them. A quote can become a proforma or an order, a proforma only an order.
    if (quote)
        b << HeaderButton{QStringLiteral("Проформа"), QStringLiteral("trade:convert:%1:").arg(id) + tradekind::Proforma, false};
    if (quote || doc.kind == tradekind::Proforma)
        b << HeaderButton{QStringLiteral("Поръчка"), QStringLiteral("trade:convert:%1:").arg(id) + tradekind::SalesOrder, false};
    if (doc.kind == PurchaseOrder)
        b << HeaderButton{QStringLiteral("Доставка"), QStringLiteral("form:tradereceive:") + id, false};
    // A quote gets neither an advance nor an invoice button: it has to be converted first, and the
    // document made from it is the one that is invoiced.
    if (!quote) {
        b << HeaderButton{QStringLiteral("Аванс"), QStringLiteral("form:tradeadvance:") + id, false}
          << HeaderButton{QStringLiteral("Фактура"), QStringLiteral("form:tradeinvoice:") + id, true};
    }
    // The closing step differs by kind: a quote is declined, anything else is closed. For id 12
    // the key reads "trade:status:12:declined" or "trade:status:12:closed", and setTradeStatus()
    // passes its last field on as the status.
    b << (quote ? HeaderButton{QStringLiteral("Отказана"), QStringLiteral("trade:status:%1:declined").arg(id), false}
                : HeaderButton{QStringLiteral("Приключи"), QStringLiteral("trade:status:%1:closed").arg(id), false});
    return b;
}

// A zero shows as an empty cell, so in the delivered and invoiced columns only the lines with some
// movement carry a number.
QString quantityText(const Decimal &value)
{
    return value.micros == 0 ? QString() : value.toString();
}

// Adds the invoices under the rows already in the table. The columns must be complete before the
// call, since their number decides where the amounts go.
void addInvoices(Table &t, const Context &ctx, const TradeDoc &doc, const QList<qint64> &ids)
{
    // Leaving before the heading is added keeps an empty section off the page.
    if (ids.isEmpty())
        return;
    const qsizetype columns = t.columns.size();
    t.rows << section(QStringLiteral("Фактури"), columns);
    const TradeService trade(ctx.db, ctx.user);
    for (qint64 id : ids) {
        const std::optional<TradeService::Invoice> invoice = trade.invoiceOf(doc.id, id);
        if (!invoice)
            continue;
        Row r;
        // Ties the row to the invoice itself and not to the trade document on whose page it
        // stands.
        r.docId = id;
        r.cells << cell({})
                << cell(QStringLiteral("%1 %2 от %3%4")
                            .arg(invoice->typeCode, invoice->number.isEmpty() ? QStringLiteral("(чернова)") : invoice->number,
                                 date(invoice->date), invoice->advance ? QStringLiteral(" · аванс") : QString()),
                        QStringLiteral("bold"));
        // Leaves room for the last two cells, the amount and the state. With the eight columns of
        // a purchase order the amount is the seventh cell, with the seven of the other kinds the
        // sixth: in both cases under the value of the lines.
        padTo(r, columns - 2);
        // A reversed invoice bills nothing any more: it reads as what reversed it, never as posted.
        const bool reversed = !invoice->reversal.isEmpty();
        r.cells << cell(invoice->total.toString(), reversed ? QStringLiteral("right muted") : QStringLiteral("right"));
        // Reversal is tested before posting, and a full credit note is worded apart from any other
        // reversal.
        if (reversed)
            r.cells << cell(invoice->reversal == doctype::CreditNote ? QStringLiteral("кредитирана изцяло")
                                                                     : QStringLiteral("сторнирана"),
                            QStringLiteral("muted"));
        else if (invoice->posted)
            r.cells << cell(QStringLiteral("осчетоводена"), QStringLiteral("ok"));
        else
            r.cells << cell(QStringLiteral("чернова в „Операции“"), QStringLiteral("warn"));
        t.rows << r;
    }
}

// Counts from zero: in "trade:status:12:closed" field 2 is "12" and field 3 is "closed". An index
// past the end gives an empty text, not an error.
QString field(const QString &key, int index)
{
    return key.section(QLatin1Char(':'), index, index);
}

// On failure the service's error text is returned at once and *ok stays as the caller set it; only
// the way through finish() is given the flag.
QString convertTrade(const Context &c, const QString &key, bool *ok)
{
    const TradeService service(c.db, c.user);
    const OpResult result = service.convert(integer(field(key, 2)), field(key, 3), workingDate(c.period, c.today));
    if (!result.ok())
        return result.error;
    // The new document is read back because its reference and date are known only after the
    // conversion. If it can't be read, the message is empty, but the conversion stands.
    const auto made = service.load(result.id);
    return finish(result,
                  made ? QStringLiteral("Създадена е %1 с дата %2.").arg(made->reference().toLower(), date(made->docDate))
                       : QString(),
                  ok);
}

// The message names the status by its display name, while the service gets the raw word from the
// key.
QString setTradeStatus(const Context &c, const QString &key, bool *ok)
{
    const QString status = field(key, 3);
    return finish(TradeService(c.db, c.user).setStatus(integer(field(key, 2)), status),
                  QStringLiteral("Документът е отбелязан като „%1“.").arg(TradeService::statusName(status)), ok);
}

// Both entries are prefixes ending in a colon, because the id and the argument follow. The
// handlers receive the whole key, so the field numbers they use count from its very start.
const Verb Trade[] = {
    {"trade:convert:", Verb::Prefix, convertTrade},
    {"trade:status:", Verb::Prefix, setTradeStatus},
};

// A table with a title and one column without heading, so an id that leads nowhere still gives a
// page that can be drawn.
Table notFound()
{
    Table t;
    t.title = QStringLiteral("Документът не е намерен");
    t.columns << column(QString(), 0);
    return t;
}

} // namespace

Table quotesView(const Context &ctx)
{
    // The quote stands last so that its button gets the flag in tradeList(). The order has no
    // effect on the rows, which are sorted by date.
    return tradeList(ctx, {tradekind::Proforma, tradekind::Quote}, QStringLiteral("Оферти и проформи"),
                     QStringLiteral("не са счетоводни документи · приетата оферта става поръчка или проформа"));
}

Table salesOrdersView(const Context &ctx)
{
    return tradeList(ctx, {tradekind::SalesOrder}, QStringLiteral("Поръчки от клиенти"),
                     QStringLiteral("какво е поръчано и какво е фактурирано"));
}

Table purchaseOrdersView(const Context &ctx)
{
    return tradeList(ctx, {PurchaseOrder}, QStringLiteral("Поръчки към доставчици"),
                     QStringLiteral("съпоставяне на поръчка, доставка и фактура"));
}

// Serves the sales and the purchases tab alike: the kind of the loaded document, not the view key,
// decides the columns, the buttons and the list that the back button leads to.
Table tradeDocView(const Context &ctx)
{
    const TradeService service(ctx.db, ctx.user);
    const auto loaded = service.load(integer(ctx.param));
    if (!loaded)
        return notFound();
    const TradeDoc &doc = *loaded;
    const bool purchase = doc.kind == PurchaseOrder;
    const QString listKey = purchase ? QStringLiteral("buy.o")
                            : doc.kind == tradekind::SalesOrder ? QStringLiteral("sales.o")
                                                                        : QStringLiteral("sales.q");
    Table t;
    t.title = doc.reference();
    t.chips << Chip{QStringLiteral("%1 EUR с ДДС").arg((doc.base + doc.vat).toString()), false};
    t.buttons = docButtons(doc, listKey);
    t.columns << column(QStringLiteral("№"), 36) << column(QStringLiteral("Стока / услуга"), 0, 2)
              << column(QStringLiteral("Поръчано"), 96, 0, true);
    // Only purchase orders have a delivered column. The same test adds its cell in the line rows
    // below, and the two must change together or the later cells slip by one column.
    if (purchase)
        t.columns << column(QStringLiteral("Доставено"), 96, 0, true);
    t.columns << column(QStringLiteral("Фактурирано"), 104, 0, true) << column(QStringLiteral("Цена"), 90, 0, true)
              << column(QStringLiteral("Стойност"), 110, 0, true) << column(QStringLiteral("Съпоставяне"), 0, 2);
    // Taken once all columns are in place: eight for a purchase order, seven otherwise. The
    // heading and the total are laid out by it.
    const qsizetype columns = t.columns.size();

    t.rows << section(QStringLiteral("%1 · %2 · %3%4")
                          .arg(doc.partnerName, date(doc.docDate), TradeService::statusName(doc.status),
                               doc.validUntil.isValid() ? QStringLiteral(" · до %1").arg(date(doc.validUntil))
                                                        : QString()),
                      columns);
    const bool quote = doc.kind == tradekind::Quote;
    // The lines come with what has been delivered and invoiced against each, already worked out by
    // the service. An empty note means that there is nothing to report on the line.
    for (const TradeLineState &s : service.state(doc.id)) {
        QString description = s.line.description;
        if (s.line.discount.micros != 0)
            description += QStringLiteral(" · отстъпка %1 %").arg(s.line.discount.toString());
        Row r;
        r.cells << cell(QString::number(s.lineNo), QStringLiteral("mono muted")) << cell(description)
                << cell(QStringLiteral("%1 %2").arg(s.line.quantity.toString(), s.line.unit), QStringLiteral("right"));
        if (purchase)
            r.cells << cell(quantityText(s.delivered), QStringLiteral("right"));
        // In the last cell a quote shows no text, as it isn't matched against anything. Elsewhere
        // an empty note reads as a match, and any other note is shown as a warning.
        r.cells << cell(quantityText(s.invoiced), QStringLiteral("right"))
                << cell(priceText(s.line.price), QStringLiteral("right"))
                << cell(s.line.base.toString(), QStringLiteral("right"))
                << cell(quote ? QString() : s.note.isEmpty() ? QStringLiteral("съвпада") : s.note,
                        s.note.isEmpty() ? QStringLiteral("ok") : QStringLiteral("warn"));
        t.rows << r;
    }
    Row total;
    total.kind = QStringLiteral("total");
    total.cells << cell({}) << cell(QStringLiteral("Без ДДС %1 · ДДС %2").arg(doc.base.toString(), doc.vat.toString()));
    // Brings the total with VAT under the value column, whichever number of columns the kind has,
    // and leaves the last one for the document's note.
    padTo(total, columns - 2);
    total.cells << cell((doc.base + doc.vat).toString(), QStringLiteral("right")) << cell(doc.note, QStringLiteral("muted"));
    t.rows << total;
    // Comes after the total, so the invoices form a block of their own below it and their amounts
    // don't read as part of the sum.
    addInvoices(t, ctx, doc, service.invoices(doc.id));
    return t;
}

// One builder gives two pages: a parameter that reads as 0 shows all the lists, any other id the
// prices of that list.
Table priceListsView(const Context &ctx)
{
    const PricingService pricing(ctx.db, ctx.user);
    const qint64 listId = integer(ctx.param);
    Table t;
    if (listId == 0) {
        t.title = QStringLiteral("Ценови листи");
        t.subtitle = QStringLiteral("листата и търговската отстъпка на клиент се задават в неговата форма в "
                                    "„Номенклатури › Контрагенти“");
        t.emptyText = QStringLiteral("Няма ценови листи. Без листа важат цените от каталога.");
        t.buttons << HeaderButton{QStringLiteral("Нова листа"), QStringLiteral("form:pricelist:new"), true};
        t.columns << column(QStringLiteral("Наименование"), 0) << column(QStringLiteral("Важи от"), 110)
                  << column(QStringLiteral("Важи до"), 110) << column(QStringLiteral("Артикули"), 100, 0, true)
                  << column(QStringLiteral("Клиенти"), 100, 0, true) << column(QStringLiteral("Състояние"), 110)
                  << column(QString(), 86);
        for (const PriceList &l : pricing.lists()) {
            const qint64 customers = pricing.customersOf(l.id);
            Row r = row({cell(l.name, QStringLiteral("bold")), cell(date(l.validFrom), QStringLiteral("mono")),
                         cell(date(l.validTo), QStringLiteral("mono")),
                         cell(QString::number(l.itemCount), QStringLiteral("right")),
                         cell(QString::number(customers), QStringLiteral("right")),
                         l.active ? cell(QStringLiteral("активна"), QStringLiteral("ok"))
                                  : cell(QStringLiteral("неактивна"), QStringLiteral("muted"))},
                        QStringLiteral("pricelist:%1").arg(l.id));
            // Leads back to this same view, now with the id of the list as its parameter.
            setButton(r, QStringLiteral("Цени"), QStringLiteral("go:sales.pl:%1").arg(l.id));
            t.rows << r;
        }
        return t;
    }
    QString name;
    // The name is searched for among all lists. For an id that isn't there it stays empty, and the
    // page is still built under a title without a name.
    for (const PriceList &l : pricing.lists()) {
        if (l.id == listId)
            name = l.name;
    }
    t.title = QStringLiteral("Ценова листа „%1“").arg(name);
    t.subtitle = QStringLiteral("цени без ДДС · цена от количество нагоре е отстъпка за количество · нулева цена маха реда");
    t.emptyText = QStringLiteral("Листата няма цени. Добавете с „Нова цена“.");
    t.buttons << HeaderButton{QStringLiteral("Ценови листи"), QStringLiteral("go:sales.pl"), false}
              << HeaderButton{QStringLiteral("Нова цена"), QStringLiteral("form:pricelistitem:%1").arg(listId), true};
    t.columns << column(QStringLiteral("Стока / услуга"), 0, 2) << column(QStringLiteral("От количество"), 130, 0, true)
              << column(QStringLiteral("Цена"), 130, 0, true);
    // A minimum quantity of zero is shown as a word meaning any quantity; otherwise the number is
    // the quantity from which the price applies.
    for (const PriceListItem &item : pricing.items(listId)) {
        t.rows << row({cell(item.item),
                       cell(item.minQty.micros == 0 ? QStringLiteral("всяко") : item.minQty.toString(),
                            QStringLiteral("right")),
                       cell(priceText(item.price), QStringLiteral("right bold"))});
    }
    return t;
}

// The view groups are left empty, as the views here are reached through tradeBuilder(); the domain
// contributes only the verbs.
Domain tradeDomain()
{
    return {"trade", {}, Trade};
}

// Compares whole keys without their parameter: "sales.pl" matches, "sales.pl:5" doesn't, and the
// id reaches the view through the context. The keys "sales.td" and "buy.td" share one builder. The
// result has to be tested before it is called.
Builder tradeBuilder(const QString &viewKey)
{
    if (viewKey == QLatin1String("sales.q"))
        return quotesView;
    if (viewKey == QLatin1String("sales.o"))
        return salesOrdersView;
    if (viewKey == QLatin1String("buy.o"))
        return purchaseOrdersView;
    if (viewKey == QLatin1String("sales.td") || viewKey == QLatin1String("buy.td"))
        return tradeDocView;
    if (viewKey == QLatin1String("sales.pl"))
        return priceListsView;
    return {};
}

} // namespace tuvel::views
