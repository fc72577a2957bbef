/*
 * Builds the invoice lists, the open receivables and payables, and the verb that approves a
 * payment order. The lists join documents with their settlement items to show how far each is
 * paid. The open item views sum what is left and compare it with the ledger balance of 411 or 401.
 * Keys of both groups, "sales" and "buy", go through groupBuilder to salesBuilder, which asks the
 * trade views first. Nothing is kept between calls: each view is read again from the context's
 * database.
 */
#include "views/salesviews.h"

#include "core/database.h"
#include "core/dockinds.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/ledger.h"
#include "core/plural.h"
#include "services/documents.h"
#include "services/receivables.h"
#include "services/reportrange.h"
#include "services/settlements.h"
#include "views/templateviews.h"
#include "views/tradeviews.h"
#include "views/viewrows.h"

#include <algorithm>

namespace tuvel::views {

namespace {

// A reversed item counts as zero. An overpaid one comes out negative and lowers the total: 100
// invoiced and 120 paid leave -20.
Money remainder(const OpenItem &item)
{
    return item.reversed ? Money{} : item.amount - item.paid;
}

// An item as its row names it: an invoice by its number, a payment kept as the partner's credit by its reference.
QString numberOf(const OpenItem &item)
{
    return item.paymentCredit() ? item.reference() : item.number;
}

// The set-off of what the partner overpaid on a euro item against another of its items; false for any other item.
bool creditButton(Row &row, const OpenItem &item)
{
    // The result tells the caller whether the row already has its button, so that no second one or
    // empty cell is added after it.
    if (!item.overpaid() || !item.currency.isEmpty())
        return false;
    setButton(row, QStringLiteral("Прихвани"), QStringLiteral("form:setoff:") + item.key);
    return true;
}

// The ledger balance of exactly this account today against the open items' total.
Chip balanceCheck(const Context &ctx, const QString &account, Money total, bool negate)
{
    // The payables total is positive while the account behind it has a credit balance, so the
    // caller asks for the sign to be turned. A balance of -500 against a total of 450 becomes 500
    // and gives a warning with a difference of 50.
    Money balance = Ledger(ctx.db).balance(account, ctx.today);
    if (negate)
        balance = -balance;
    QString text = QStringLiteral("Сметка %1: %2").arg(account, balance.toString());
    if (balance == total)
        return Chip{text + QStringLiteral(" \u2713"), false};
    // Subtracts the smaller from the larger, so the difference is shown without a sign whichever
    // side is ahead.
    const Money difference = balance > total ? balance - total : total - balance;
    return Chip{text + QStringLiteral(" · разлика %1").arg(difference.toString()), true};
}

// Chooses by the text itself, so a changed wording of a status must be changed here too. The
// overpaid status is matched by its beginning because more text may follow. Any unknown status is
// muted.
QString statusStyle(const QString &status)
{
    if (status == QStringLiteral("Платена"))
        return QStringLiteral("ok");
    if (status == QStringLiteral("Чернова") || status.startsWith(QStringLiteral("Надплатена")))
        return QStringLiteral("warn");
    if (status == QStringLiteral("Сторнирана"))
        return QStringLiteral("danger");
    return QStringLiteral("muted");
}

bool isInvoiceOf(const Document &doc, bool issued)
{
    // This test is what lets invoices() read doc.vatBase without checking it again, so it must
    // stay ahead of the kind.
    if (!doc.vatBase)
        return false;
    return kindHas(doc.kind, issued ? &DocumentKind::isSale : &DocumentKind::isPurchase);
}

// A search that finds nothing in the shown days but finds invoices of other days: it says where they are and
// offers their months (of the latest year among them, as a range stays within one year).
void offerOtherPeriod(const Context &ctx, bool issued, const QString &search, const QDate &from, const QDate &to,
                      Table &t)
{
    // Collects the kinds by the same sale and purchase flags as isInvoiceOf, so the wider search
    // looks for the kinds this list can show.
    QList<DocKind> kinds;
    for (const DocumentKind &row : documentKinds()) {
        if (issued ? row.isSale() : row.isPurchase())
            kinds << row.value;
    }
    const QList<QDate> dates =
        DocumentService(ctx.db, ctx.user, PostingAccounts{}).invoiceDatesOutside(kinds, search, from, to, 200);
    // With nothing found elsewhere the table keeps the plain message that invoices() has set.
    if (dates.isEmpty())
        return;
    const ReportRange found = ReportRange::monthsFound(dates);
    const QString shown = found.monthsLabel();
    t.emptyText = QStringLiteral("Няма такива фактури за показания период. Търсеното е намерено в друг период: %1.")
                      .arg(shown);
    // The button carries the range in its action, and pressing it asks for the list with that
    // range.
    t.buttons << HeaderButton{QStringLiteral("Покажи ") + shown,
                              QStringLiteral("ui:range:custom:%1:%2").arg(date(found.from), date(found.to)), true};
}

Table invoices(const Context &ctx, bool issued)
{
    Table t;
    t.title = issued ? QStringLiteral("Издадени фактури") : QStringLiteral("Фактури от доставчици");
    // The month of the period, or the range chosen for the list: never the months after it.
    const QDate from = ctx.from.isValid() ? ctx.from : ctx.period;
    const QDate to = ctx.rangeEnd();
    t.subtitle = QStringLiteral("период %1")
                     .arg(ctx.from.isValid() ? ReportRange{from, to}.label()
                                             : ctx.period.toString(QStringLiteral("MM.yyyy")));
    const QString search = ctx.filter.trimmed();
    t.emptyText = search.isEmpty() ? QStringLiteral("Няма фактури за периода.")
                                   : QStringLiteral("Няма фактури, които отговарят на търсенето.");
    t.columns << column(QStringLiteral("Дата"), 92);
    // Only supplier invoices have this column. Each row and the totals row add their cell under
    // the same condition, or every later cell would stand one column off.
    if (!issued)
        t.columns << column(QStringLiteral("Вид"), 44);
    t.columns << column(QStringLiteral("Номер"), 108)
              << column(issued ? QStringLiteral("Клиент") : QStringLiteral("Доставчик"), 0)
              << column(QStringLiteral("Основание"), 0) << column(QStringLiteral("Данъчна основа"), 128, 0, true)
              << column(QStringLiteral("ДДС"), 96, 0, true) << column(QStringLiteral("Общо, EUR"), 110, 0, true)
              << column(QStringLiteral("Плащане"), 200);

    const QList<Document> documents = DocumentRepository(ctx.db).list(from, to);
    // The ids are gathered first so that the settlement items are read in one call instead of one
    // for each invoice.
    QList<qint64> ids;
    for (const Document &doc : documents) {
        if (isInvoiceOf(doc, issued))
            ids << doc.id;
    }
    const QHash<qint64, OpenItem> items = SettlementService{ctx.db}.invoiceItems(ids);
    Money bases;
    Money vats;
    Money totals;
    for (const Document &doc : documents) {
        if (!isInvoiceOf(doc, issued))
            continue;
        // Filtered before anything is added up, so the totals cover only the invoices shown.
        if (!search.isEmpty() && !DocumentService::invoiceMatches(doc, search))
            continue;
        const QString status = paymentStatusText(doc, items.value(doc.id));
        // An invoice without a VAT amount counts as zero VAT, both in its row and in the total.
        const Money vat = doc.vatAmount.value_or(Money{});
        Row r;
        r.docId = doc.id;
        r.cells << cell(date(doc.date), QStringLiteral("mono"));
        if (!issued)
            r.cells << cell(doc.typeCode, QStringLiteral("mono green"));
        r.cells << cell(doc.number.isEmpty() ? Dash : doc.number, QStringLiteral("mono"))
                << cell(doc.partnerName, QStringLiteral("bold")) << cell(doc.basis, QStringLiteral("muted"))
                << cell(doc.vatBase->toString(), QStringLiteral("right")) << cell(vat.toString(), QStringLiteral("right"))
                << cell(doc.total().toString(), QStringLiteral("right bold")) << cell(status, statusStyle(status));
        t.rows << r;
        bases += *doc.vatBase;
        vats += vat;
        totals += doc.total();
    }
    // Returns before the totals row, so an empty list has none. Another period is offered only
    // when a search was typed: a month with no invoices is no reason to send the user elsewhere.
    if (t.rows.isEmpty()) {
        if (!search.isEmpty())
            offerOtherPeriod(ctx, issued, search, from, to, t);
        return t;
    }
    // The label stands under the partner's name and the sums under base, VAT and total: eight
    // cells for issued invoices, nine for received ones.
    Row total;
    total.kind = QStringLiteral("total");
    total.cells << cell({});
    if (!issued)
        total.cells << cell({});
    total.cells << cell({}) << cell(QStringLiteral("Общо")) << cell({}) << cell(bases.toString(), QStringLiteral("right"))
                << cell(vats.toString(), QStringLiteral("right")) << cell(totals.toString(), QStringLiteral("right"))
                << cell({});
    t.rows << total;
    return t;
}

Table receivables(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Вземания от клиенти");
    t.subtitle = QStringLiteral("възрастов анализ към %1").arg(date(ctx.today));
    t.emptyText = QStringLiteral("Няма неплатени вземания.");
    t.buttons = {HeaderButton{QStringLiteral("По клиенти"), QStringLiteral("go:sales.age"), false},
                 HeaderButton{QStringLiteral("Лихви за забава"), QStringLiteral("go:sales.int"), false}};
    const QList<OpenItem> items = SettlementService{ctx.db}.items(SettlementSide::Receivable, true, ctx.today);
    // The button column is added only if some item could use it. The test has to cover both cases
    // below, a payment in currency and a set-off, or a button would have no column.
    bool anyButton = false;
    for (const OpenItem &item : items)
        anyButton = anyButton || !item.currency.isEmpty() || item.overpaid();
    t.columns = {column(QStringLiteral("Клиент"), 0),
                 column(QStringLiteral("Фактура"), 108),
                 column(QStringLiteral("Дата"), 92),
                 column(QStringLiteral("Падеж"), 92),
                 column(QStringLiteral("В срок"), 88, 0, true),
                 column(QStringLiteral("До 30 дни"), 88, 0, true),
                 column(QStringLiteral("31–60"), 88, 0, true),
                 column(QStringLiteral("61–90"), 88, 0, true),
                 column(QStringLiteral("Над 90"), 88, 0, true),
                 column(QStringLiteral("Общо, EUR"), 104, 0, true)};
    if (anyButton)
        t.columns << column(QString(), 112);

    Money sum;
    for (const OpenItem &item : items) {
        const Money rest = remainder(item);
        // What the customer overpaid is owed to it now: no days past due.
        int bucket = 0;
        // An item without a due date also stays in the first bucket, as not late.
        if (item.dueDate.isValid() && !item.overpaid()) {
            const qint64 late = item.dueDate.daysTo(ctx.today);
            // The limits belong to the lower bucket: 30 days late is still "До 30 дни", 31 goes to
            // "31–60", 90 to "61–90" and 91 to "Над 90".
            bucket = late <= 0 ? 0 : late <= 30 ? 1 : late <= 60 ? 2 : late <= 90 ? 3 : 4;
        }
        Row r = row({cell(item.partnerName, QStringLiteral("bold")), cell(numberOf(item), QStringLiteral("mono")),
                     cell(date(item.docDate), QStringLiteral("mono")), cell(date(item.dueDate), QStringLiteral("mono"))});
        r.docId = item.docId;
        // Exactly one of the five cells gets the amount. The style turns to danger from the third
        // one on, more than 30 days late.
        for (int i = 0; i < 5; ++i)
            r.cells << cell(i == bucket ? rest.toString() : QString(),
                            i < 2 ? QStringLiteral("right") : QStringLiteral("right danger"));
        r.cells << cell(rest.toString(), QStringLiteral("right bold"));
        // Every row ends with a button or, when the column exists, an empty cell. An overpaid item
        // in a foreign currency gets the empty cell: it has nothing to pay and cannot be set off
        // here.
        if (!creditButton(r, item)) {
            if (!item.currency.isEmpty() && !item.overpaid())
                setButton(r, QStringLiteral("Плащане ") + item.currency, QStringLiteral("form:fxpay:") + item.key);
            else if (anyButton)
                r.cells << cell({});
        }
        t.rows << r;
        sum += rest;
    }
    if (!t.rows.isEmpty()) {
        // Only the overall total is summed. The cells of the five buckets stay empty.
        Row total = row({cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell({}), cell({}), cell({}),
                         cell({}), cell({}), cell(sum.toString(), QStringLiteral("right"))});
        total.kind = QStringLiteral("total");
        t.rows << total;
    }
    // Checked even when the list is empty, so a balance left on the account without any open item
    // still shows as a difference.
    t.chips << balanceCheck(ctx, QStringLiteral("411"), sum, false);
    return t;
}

// The due text of a payable and its style.
Cell dueCell(const OpenItem &item, const QDate &today)
{
    // No due date gives an empty text, but still in the warning style.
    if (!item.dueDate.isValid())
        return cell({}, QStringLiteral("warn"));
    // Days from today to the due date, negative once it has passed. 10 is muted, 7 or less is a
    // warning, and -3 is shown as three days overdue.
    const qint64 d = today.daysTo(item.dueDate);
    const QString style = d > 7 ? QStringLiteral("muted") : QStringLiteral("warn");
    if (d < 0)
        return cell(QStringLiteral("просрочена %1").arg(countOf(-d, QStringLiteral("ден"), QStringLiteral("дни"))),
                    style);
    if (d == 0)
        return cell(QStringLiteral("днес"), style);
    return cell(QStringLiteral("след %1").arg(countOf(d, QStringLiteral("ден"), QStringLiteral("дни"))), style);
}

Row payableRow(const Context &ctx, const OpenItem &item)
{
    const ReceivablesService service{ctx.db, ctx.user};
    qint64 orderId = 0;
    QString approval;
    // Only an ordered item has an order to look for. For the others orderId stays 0, which below
    // means no order.
    if (item.ordered) {
        // Takes the newest order not yet exported, found by the invoice or by the open item. An id
        // that is not set is passed as -1 so that it matches no row. With no order MAX gives null,
        // which converts to 0.
        orderId = ctx.db
                      .scalar(QStringLiteral("SELECT MAX(id) FROM payment_orders WHERE exported_at IS NULL "
                                             "AND (invoice_doc_id = ? OR open_item_id = ?)"),
                              {item.docId > 0 ? item.docId : -1, item.itemId > 0 ? item.itemId : -1})
                      .toLongLong();
        approval = orderId > 0 ? service.approvalState(orderId) : QString();
    }
    const bool approved = orderId > 0 && service.isApproved(orderId);
    // The first condition that holds names the status, so an ordered item reads as ordered even if
    // a draft payment exists too. An item in a foreign currency shows what is left in that
    // currency, while the amount column stays in euro.
    Cell status;
    if (item.ordered && !approval.isEmpty())
        status = cell(QStringLiteral("Наредена · ") + approval, approved ? QStringLiteral("ok") : QStringLiteral("warn"));
    else if (item.ordered)
        status = cell(QStringLiteral("Наредена"), QStringLiteral("ok"));
    else if (item.exported)
        status = cell(QStringLiteral("Изпратена към банката"), QStringLiteral("ok"));
    else if (item.overpaid())
        status = cell(QStringLiteral("Надплатена · за връщане или прихващане"), QStringLiteral("warn"));
    else if (item.pending.cents > 0)
        status = cell(QStringLiteral("Плащане в чернова"), QStringLiteral("warn"));
    else if (item.currency.isEmpty())
        status = cell(QStringLiteral("Неплатена"), QStringLiteral("muted"));
    else
        status = cell(QStringLiteral("Неплатена · %1 %2").arg((item.fxAmount - item.fxPaid).toString(), item.currency),
                      QStringLiteral("muted"));

    // An overpaid item gets no due text, because nothing is left to pay by that date.
    Row r = row({cell(item.partnerName, QStringLiteral("bold")), cell(numberOf(item), QStringLiteral("mono")),
                 cell(date(item.docDate), QStringLiteral("mono")), cell(date(item.dueDate), QStringLiteral("mono")),
                 item.overpaid() ? cell({}) : dueCell(item, ctx.today),
                 cell(remainder(item).toString(), QStringLiteral("right bold")), status});
    r.docId = item.docId;
    // The set-off button fills the last cell, so the row is finished here.
    if (creditButton(r, item))
        return r;
    // The order of the cases matters. A foreign currency item is paid through its own form even if
    // ordered. An order waiting for approval offers "payorder:approve:" with its id. An item
    // already ordered or exported gets an empty cell, so it is not offered for ordering twice.
    // Only what remains can be ordered.
    if (item.overpaid())
        r.cells << cell({});
    else if (!item.currency.isEmpty())
        setButton(r, QStringLiteral("Плати"), QStringLiteral("form:fxpay:") + item.key);
    else if (item.ordered && orderId > 0 && !approved)
        setButton(r, QStringLiteral("Одобри"), QStringLiteral("payorder:approve:%1").arg(orderId));
    else if (item.ordered || item.exported)
        r.cells << cell({});
    else
        setButton(r, QStringLiteral("Нареди"), QStringLiteral("order:") + item.key);
    return r;
}

Table payables(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Задължения и предстоящи плащания");
    t.subtitle = QStringLiteral("към %1").arg(date(ctx.today));
    t.emptyText = QStringLiteral("Няма неплатени задължения.");
    t.buttons = {HeaderButton{QStringLiteral("По доставчици"), QStringLiteral("go:buy.age"), false},
                 HeaderButton{QStringLiteral("Одобрение на плащанията"), QStringLiteral("form:payapproval"), false}};
    t.columns = {column(QStringLiteral("Доставчик"), 0),       column(QStringLiteral("Фактура"), 108),
                 column(QStringLiteral("Дата"), 92),           column(QStringLiteral("Падеж"), 92),
                 column(QStringLiteral("Остават"), 150),       column(QStringLiteral("Сума, EUR"), 120, 0, true),
                 column(QStringLiteral("Статус"), 0, 2),       column(QString(), 100)};
    Money sum;
    // Overpaid items come with a negative remainder, so the sum is the net debt to suppliers, the
    // figure to compare with the account.
    for (const OpenItem &item : SettlementService{ctx.db}.items(SettlementSide::Payable, true, ctx.today)) {
        t.rows << payableRow(ctx, item);
        sum += remainder(item);
    }
    if (!t.rows.isEmpty()) {
        Row total = row({cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell({}),
                         cell(sum.toString(), QStringLiteral("right")), cell({})});
        total.kind = QStringLiteral("total");
        t.rows << total;
    }
    // Account 401 is expected to hold a credit balance, hence the turned sign.
    t.chips << balanceCheck(ctx, QStringLiteral("401"), sum, true);
    return t;
}

Builder groupBuilder(const keys::ViewKey &key)
{
    // Both groups have names such as "inv" and "age", so the full key is put together again to
    // tell them apart. The parameter is left out: salesBuilder compares whole keys.
    return salesBuilder(key.group + QLatin1Char('.') + key.name);
}

// A name listed here that salesBuilder does not compare itself has to be answered by tradeBuilder,
// or its key would open nothing.
QStringList salesNames()
{
    return {QStringLiteral("age"), QStringLiteral("int"), QStringLiteral("inv"), QStringLiteral("o"),
            QStringLiteral("pl"),  QStringLiteral("q"),   QStringLiteral("rec"), QStringLiteral("sub"),
            QStringLiteral("td")};
}

QString approveOrder(const Context &c, const QString &key, bool *ok)
{
    // The order's id is what follows the verb's prefix: "payorder:approve:17" approves order 17.
    const qint64 id = integer(keys::rest(key, 2));
    const ReceivablesService service{c.db, c.user};
    const OpResult result = service.approve(id);
    // On failure the service's own text is returned and ok is left as the caller set it.
    if (!result.ok())
        return result.error;
    // The state is read again after the approval, because one approval may not be enough. The
    // message tells whether the order is now ready or still waits for another user.
    return finish(result,
                  service.isApproved(id)
                      ? QStringLiteral("Плащането е одобрено и ще влезе в следващия SEPA файл.")
                      : QStringLiteral("Плащането е одобрено на първо ниво. Чака второ одобрение от друг потребител."),
                  ok);
}

const Verb Sales[] = {
    {"payorder:approve:", Verb::Prefix, approveOrder},
};

QStringList buyNames()
{
    return {QStringLiteral("age"), QStringLiteral("inv"), QStringLiteral("o"), QStringLiteral("pay"),
            QStringLiteral("td")};
}

// The views of every open item of all years, paid ones read too.
bool salesHeavy(const keys::ViewKey &key)
{
    // The two groups share this function and name their open items differently, "rec" for sales
    // and "pay" for purchases. Any group other than "sales" is taken as "buy".
    if (key.group == QLatin1String("sales"))
        return key.name == QLatin1String("age") || key.name == QLatin1String("rec");
    return key.name == QLatin1String("age") || key.name == QLatin1String("pay");
}

} // namespace

// Expects a key without a parameter, such as "sales.inv".
Builder salesBuilder(const QString &viewKey)
{
    // The trade views are asked first, so a key they know wins over the comparisons below.
    if (Builder trade = tradeBuilder(viewKey))
        return trade;
    // A Builder takes only the context, so the lambda fixes which side of the shared invoice list
    // is wanted.
    if (viewKey == QLatin1String("sales.inv"))
        return [](const Context &ctx) { return invoices(ctx, true); };
    if (viewKey == QLatin1String("buy.inv"))
        return [](const Context &ctx) { return invoices(ctx, false); };
    if (viewKey == QLatin1String("sales.rec"))
        return receivables;
    if (viewKey == QLatin1String("buy.pay"))
        return payables;
    if (viewKey == QLatin1String("sales.age"))
        return receivablesAgeingView;
    if (viewKey == QLatin1String("buy.age"))
        return payablesAgeingView;
    if (viewKey == QLatin1String("sales.int"))
        return lateInterestView;
    if (viewKey == QLatin1String("sales.sub"))
        return subscriptionsView;
    // An empty builder lets the registry go on to another domain of the same group.
    return {};
}

Domain salesDomain()
{
    // The groups are registered separately with no right function, so each falls back on the view
    // right of its own module.
    return {"sales",
            {{"sales", groupBuilder, nullptr, salesNames, salesHeavy}, {"buy", groupBuilder, nullptr, buyNames, salesHeavy}},
            Sales};
}

} // namespace tuvel::views
