/*
 * Drives the trade forms: price lists, deliveries, invoices and advances from orders, credit and
 * debit notes, partner terms and the quote editor. TradeCompany supplies partners and stock items
 * and saves orders through TradeService. The tests ask for a form by its string key, submit a map
 * of answers, and compare the message, id or refusal with what the services and tables hold. Notes
 * need a longer path: an order or a direct sale becomes an invoice, the invoice is posted, and the
 * note form is opened on it. documentFormTrade works on a DocumentForm object instead of a key.
 */
#include "formfixture.h"

#include "core/document.h"
#include "core/documentrepository.h"
#include "services/documents.h"
#include "services/pricing.h"
#include "services/trade.h"
#include "ui/documentform.h"
#include "ui/forms/formkit.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// One whole unit in the millionths that Decimal holds, so 10 * One is ten kilograms, a price of
// 10,00 or a discount of 10 %.
constexpr qint64 One = 1'000'000;

// Starts with one customer, one supplier and two stock items. The constructor writes these rows by
// SQL, while orders go through TradeService in saved(), so they are made by the same service the
// tests question afterwards.
struct TradeCompany : FormCompany {
    qint64 customer = 0;
    qint64 supplier = 0;
    qint64 coffee = 0; // sale 12,50
    qint64 tea = 0;    // no sale price

    TradeCompany()
    {
        customer = db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Клиент ООД')")).lastInsertId().toLongLong();
        supplier = db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Доставчик АД')")).lastInsertId().toLongLong();
        coffee = item(QStringLiteral("К1"), QStringLiteral("Кафе"), 12'500'000);
        tea = item(QStringLiteral("Ч1"), QStringLiteral("Чай"), 0);
    }
    // The sale price is in millionths, so 12'500'000 is 12,50. A 0 counts as no price, which the
    // price list form shows as a dash.
    qint64 item(const QString &code, const QString &name, qint64 sale)
    {
        return db().exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, kind, sale_price_micros) "
                                        "VALUES (?, ?, 'кг', 'goods', ?)"),
                         {code, name, sale})
            .lastInsertId()
            .toLongLong();
    }
    TradeService trade() const { return TradeService(db(), app.userName()); }
    // Saves a trade document dated on the working date, with quantities in millionths and a fixed
    // price of 10 per unit, so ten units come to 100,00 before VAT. The lines carry text but no
    // stock item, which is why noteDatesAndLines builds its own order. A failed save is only
    // logged, and the caller goes on with the id the result holds.
    qint64 saved(const QString &kind, qint64 partner, const QList<std::pair<QString, qint64>> &lines)
    {
        TradeDoc t;
        t.kind = kind;
        t.docDate = app.workingDate();
        t.partnerId = partner;
        for (const auto &[text, quantity] : lines) {
            DocLine l;
            l.description = text;
            l.quantity = Decimal{quantity};
            l.price = Decimal{10 * One};
            t.lines << l;
        }
        const OpResult r = trade().save(t);
        if (!r.ok())
            qWarning("save: %s", qPrintable(r.error));
        return r.id;
    }
};

} // namespace

// Qt Test runs the slots in the order declared, and a slot with a _data partner once for each row.
// Each test run builds a new TradeCompany, which is why the expected texts can name order 1,
// proforma 1 or quote 1 as fixed numbers.
class TestFormsTrade : public QObject {
    Q_OBJECT

private slots:
    void priceList()
    {
        TradeCompany c;
        // Slashes instead of dots are refused. The empty end date is not the reason, as the next
        // submit passes with both dates empty.
        c.refused(QStringLiteral("pricelist:new"),
                  {{"name", "Едро"}, {"from", "01/02/2026"}, {"to", ""}, {"active", true}},
                  QStringLiteral("Датите са във вид дд.мм.гггг."));
        QVariantMap r = c.submit(QStringLiteral("pricelist:new"), {{"name", "Едро"}, {"from", ""}, {"to", ""}, {"active", true}});
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        const qint64 id = PricingService(c.db(), QString()).lists().first().id;
        // The answer to a new list carries go, a target built from the new id. The later edit of
        // the same list must not contain that key.
        QCOMPARE(r.value("go").toString(), QStringLiteral("sales.pl:%1").arg(id));
        QCOMPARE(r.value("message").toString(), QStringLiteral("Ценовата листа „Едро“ е записана."));

        const QString key = QStringLiteral("pricelist:%1").arg(id);
        QCOMPARE(c.forms.form(key).value("title").toString(), QStringLiteral("Едро"));
        r = c.submit(key, c.filled(key, {{"to", "31.12.2026"}}));
        QVERIFY(r.value("ok").toBool());
        QVERIFY(!r.contains("go"));
        QCOMPARE(PricingService(c.db(), QString()).lists().first().validTo, QDate(2026, 12, 31));
        // An id with no list behind it opens as a new list, not as an empty map.
        QCOMPARE(c.forms.form(QStringLiteral("pricelist:999")).value("title").toString(), QStringLiteral("Нова ценова листа"));
    }

    void priceListItem()
    {
        TradeCompany c;
        PriceList l;
        l.name = QStringLiteral("Едро");
        const qint64 list = PricingService(c.db(), c.app.userName()).saveList(l).id;
        const QString key = QStringLiteral("pricelistitem:%1").arg(list);
        const QVariantList options = c.field(key, QStringLiteral("item")).value("options").toList();
        // Options are compared as whole maps, so value and text must both match. The coffee shows
        // its 12,50 and the tea, stored with price 0, a dash.
        QVERIFY(options.contains(QVariant(forms::option(QString::number(c.coffee), QStringLiteral("К1 · Кафе · каталог 12,50")))));
        QVERIFY(options.contains(QVariant(forms::option(QString::number(c.tea), QStringLiteral("Ч1 · Чай · каталог —")))));

        c.refused(key, {{"item", QString::number(c.coffee)}, {"min", "abc"}, {"price", "1"}},
                  QStringLiteral("Невалидно количество или цена."));
        // An empty minimum is accepted, and the comma is the decimal mark: 11,5 becomes 11'500'000
        // millionths.
        QVariantMap r = c.submit(key, {{"item", QString::number(c.coffee)}, {"min", ""}, {"price", "11,5"}});
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        QCOMPARE(PricingService(c.db(), QString()).items(list).first().price.micros, qint64(11'500'000));
        // The same item and minimum with an empty price removes the entry made above; it does not
        // store a price of 0.
        r = c.submit(key, {{"item", QString::number(c.coffee)}, {"min", ""}, {"price", ""}});
        QVERIFY(r.value("ok").toBool());
        QVERIFY(PricingService(c.db(), QString()).items(list).isEmpty());
    }

    void receiveForm()
    {
        TradeCompany c;
        const qint64 order = c.saved(QStringLiteral("purchase_order"), c.supplier, {{"Кафе", 10 * One}, {"Чай", 2 * One}});
        QVERIFY(c.trade().receive(order, c.app.workingDate(), {{2, Decimal{3 * One}}}, QString()).ok());
        const QString key = QStringLiteral("tradereceive:%1").arg(order);
        QCOMPARE(c.field(key, "q1").value("label").toString(), QStringLiteral("Кафе · поръчани 10, доставени 0"));
        QCOMPARE(c.field(key, "q1").value("value").toString(), QStringLiteral("10"));
        QCOMPARE(c.field(key, "q2").value("value").toString(), QString()); // over-delivered
        QCOMPARE(c.forms.form(key).value("title").toString(), QStringLiteral("Доставка по поръчка към доставчик 1"));
        // The working date, but never before the order, which is dated by it too.
        QCOMPARE(c.field(key, "date").value("value").toString(), forms::dateText(c.app.workingDate()));

        c.refused(key, c.filled(key, {{"q1", ""}, {"q2", ""}}),
                  QStringLiteral("Въведете доставено количество поне за един ред."));
        c.refused(key, c.filled(key, {{"q1", "4"}, {"q2", "две"}}), QStringLiteral("Ред 2: невалидно количество."));
        // A missing or malformed date is refused as such, never as one before the order.
        for (const char *day : {"", "31.02.2026", "2026-03-10"})
            c.refused(key, c.filled(key, {{"date", day}, {"q1", "4"}}), QStringLiteral("Датата е във вид дд.мм.гггг."));
        const QVariantMap r = c.submit(key, c.filled(key, {{"q1", "1,5"}}));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        QCOMPARE(r.value("message").toString(),
                 QStringLiteral("Доставката е записана с дата %1.").arg(forms::dateText(c.app.workingDate())));
        QCOMPARE(c.trade().state(order).first().delivered.micros, qint64(1'500'000));
        // The part after the colon has to be a number; otherwise the form comes back as an empty
        // map.
        QVERIFY(c.forms.form(QStringLiteral("tradereceive:abc")).isEmpty());
    }

    void invoiceForms()
    {
        TradeCompany c;
        // The same 100,00 of goods is ordered once from a supplier and once by a customer, because
        // the fields offered depend on the side.
        const qint64 order = c.saved(QStringLiteral("purchase_order"), c.supplier, {{"Кафе", 10 * One}});
        const qint64 sale = c.saved(QStringLiteral("sales_order"), c.customer, {{"Кафе", 10 * One}});
        // Only a supplier's invoice asks for its number.
        QVERIFY(c.fieldKeys(QStringLiteral("tradeinvoice:%1").arg(order)).contains("number"));
        QVERIFY(!c.fieldKeys(QStringLiteral("tradeinvoice:%1").arg(sale)).contains("number"));
        QVERIFY(c.fieldKeys(QStringLiteral("tradeadvance:%1").arg(order)).contains("number"));
        const QString advance = QStringLiteral("tradeadvance:%1").arg(sale);
        QVERIFY(!c.fieldKeys(advance).contains("number"));
        // The placeholder shows the order's value before VAT, 10 × 10,00.
        QCOMPARE(c.field(advance, "amount").value("placeholder").toString(), QStringLiteral("от 100,00"));
        QCOMPARE(c.forms.form(advance).value("subtitle").toString(),
                 QStringLiteral("авансът се води по сметка 412 и се приспада в окончателната фактура"));

        // Both answers are bad here and the date is the one reported. With the form's own date in
        // place, the empty amount is reported next, so these two lines fix the order of the
        // checks.
        c.refused(advance, {{"date", "32.01.2026"}, {"amount", ""}}, QStringLiteral("Датата е във вид дд.мм.гггг."));
        c.refused(advance, c.filled(advance), QStringLiteral("Невалидна сума."));
        QVariantMap r = c.submit(advance, c.filled(advance, {{"amount", "40"}}));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        // Dated on the working date of the current period, as the order is, and it says so.
        QCOMPARE(r.value("message").toString(),
                 QStringLiteral("Фактурата е създадена като чернова%1. Проверете я и я осчетоводете.")
                     .arg(forms::datedIn(c.app.workingDate(), c.app.periodStart())));
        // The amount typed is before VAT: 40 becomes a tax base of 4 000 cents.
        const qint64 draft = r.value("id").toLongLong();
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {draft}).toLongLong(),
                 qint64(4'000));

        r = c.submit(QStringLiteral("tradeinvoice:%1").arg(sale), c.filled(QStringLiteral("tradeinvoice:%1").arg(sale)));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        // The draft advance is not taken off: 10 × 10,00.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {r.value("id")}).toLongLong(),
                 qint64(10'000));
        // The invoice just made covers the whole order, so a second one is refused and no id comes
        // back.
        r = c.submit(QStringLiteral("tradeinvoice:%1").arg(sale), c.filled(QStringLiteral("tradeinvoice:%1").arg(sale)));
        QCOMPARE(r.value("error").toString(), QStringLiteral("Всичко по Поръчка от клиент 1 вече е фактурирано."));
        QVERIFY(!r.contains("id"));
    }

    // An order made from a proforma with an advance bills the same goods: its invoice and advance forms do not
    // open, the proforma's still do.
    void chainedInvoiceRefusedBeforeTheForm()
    {
        TradeCompany c;
        const qint64 proforma = c.saved(QStringLiteral("proforma"), c.customer, {{"Кафе", 10 * One}});
        // The order comes from convert and not from saved(), because the refusal below depends on
        // the two documents belonging to one deal.
        const OpResult order = c.trade().convert(proforma, QStringLiteral("sales_order"), c.app.workingDate());
        QVERIFY2(order.ok(), qPrintable(order.error));
        // An advance of 40,00, given in cents, on the proforma. It is still a draft, as the
        // expected text says, so an advance blocks the order even before it is posted.
        QVERIFY(c.trade().invoiceAdvance(proforma, c.app.workingDate(), Money{4'000}, QString()).ok());
        const QString refusal = QStringLiteral("Поръчка от клиент 1 и Проформа фактура 1 са за една и съща сделка, а "
                                               "по Проформа фактура 1 вече има авансова фактура ФА (чернова). "
                                               "Фактурирайте по Проформа фактура 1, за да не фактурирате стоките два "
                                               "пъти.");
        // A refused form carries refusal and no fields, so there is nothing to fill in. The
        // proforma keeps its fields because it is the document the refusal points to for further
        // invoicing.
        for (const QString &form : {QStringLiteral("tradeinvoice"), QStringLiteral("tradeadvance")}) {
            const QVariantMap refused = c.forms.form(QStringLiteral("%1:%2").arg(form).arg(order.id));
            QCOMPARE(refused.value("refusal").toString(), refusal);
            QVERIFY(!refused.contains("fields"));
            QVERIFY(c.forms.form(QStringLiteral("%1:%2").arg(form).arg(proforma)).contains("fields"));
        }
    }

    // An order's invoice and advance are proposed on the working date, never before the order: with an earlier
    // month open, on the order's own day.
    void invoiceNotBeforeTheOrder()
    {
        TradeCompany c;
        const QDate working = c.app.workingDate();
        for (const QString &kind : {QStringLiteral("purchase_order"), QStringLiteral("sales_order")}) {
            const qint64 order = c.saved(kind, kind == QLatin1String("sales_order") ? c.customer : c.supplier,
                                         {{"Кафе", 10 * One}});
            // One day on each side of the working date covers both results of std::max. With a
            // working date of the 10th, an order of the 7th proposes the 10th, and an order of the
            // 20th proposes the 20th.
            for (const QDate &day : {working.addDays(-3), working.addDays(10)}) {
                // saved() dates its documents on the working date, so the order is moved
                // afterwards directly in the table, where the date is ISO text.
                c.db().exec(QStringLiteral("UPDATE trade_docs SET doc_date = ? WHERE id = ?"), {isoDate(day), order});
                for (const QString &form : {QStringLiteral("tradeinvoice"), QStringLiteral("tradeadvance")}) {
                    QCOMPARE(c.field(QStringLiteral("%1:%2").arg(form).arg(order), "date").value("value").toString(),
                             forms::dateText(std::max(working, day)));
                }
            }
        }
    }

    void noteForms_data()
    {
        // kind goes into the form key, and changes are laid over the form's own values. type and
        // base, in cents, describe the note expected. A row with an error uses neither, since
        // noteForms returns after the refusal.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<QString>("error");
        // No quantity is given, so the form's own applies: a base of −2 000 cents at a price of 20
        // means that it is 1. The base of a credit note is negative.
        QTest::newRow("part of the invoice credited")
            << "credit" << QVariantMap{{"text", "Отстъпка"}, {"price", "20"}, {"reason", "Търговска отстъпка"}} << "КИ"
            << qint64(-2'000) << "";
        // 2 × 2,50 = 5,00 on top of the invoice, so the base is a positive 500 cents.
        QTest::newRow("price raised by a debit note")
            << "debit"
            << QVariantMap{{"text", "Кафе"}, {"qty", "2"}, {"price", "2,50"}, {"reason", "Увеличение на цената"}}
            << "ДИ" << qint64(500) << "";
        QTest::newRow("no quantity") << "credit" << QVariantMap{{"qty", ""}, {"price", "20"}} << "" << qint64(0)
                                     << "Невалидно количество или цена.";
    }

    void noteForms()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, changes);
        QFETCH(QString, type);
        QFETCH(qint64, base);
        QFETCH(QString, error);
        TradeCompany c;
        // The order of 100,00 becomes an invoice of 120,00 with VAT, the amount the subtitle must
        // show as remaining.
        const qint64 sale = c.saved(QStringLiteral("sales_order"), c.customer, {{"Кафе", 10 * One}});
        const qint64 invoice = c.submit(QStringLiteral("tradeinvoice:%1").arg(sale),
                                        c.filled(QStringLiteral("tradeinvoice:%1").arg(sale)))
                                   .value("id")
                                   .toLongLong();
        // Invoicing an order leaves a draft, so the invoice is posted before a note is opened on
        // it.
        const OpResult posted = DocumentService(c.db(), c.app.userName(), PostingAccounts{}).post(invoice);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        const QString key = QStringLiteral("note:%1:%2").arg(kind).arg(invoice);
        const QVariantMap form = c.forms.form(key);
        QVERIFY(form.value("title").toString().startsWith(kind == QLatin1String("credit")
                                                              ? QStringLiteral("Кредитно известие към ФА ")
                                                              : QStringLiteral("Дебитно известие към ФА ")));
        QVERIFY(form.value("subtitle").toString().startsWith(QStringLiteral("от фактурата остават 120,00 EUR")));
        QCOMPARE(form.value("ok").toString(), QStringLiteral("Издай"));
        // An expected refusal ends the test here, as there is no note to look up.
        if (!error.isEmpty()) {
            c.refused(key, c.filled(key, changes), error);
            return;
        }
        const QVariantMap r = c.submit(key, c.filled(key, changes));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        QSqlQuery q = c.db().exec(QStringLiteral("SELECT type_code, vat_base_cents, status, number, doc_date FROM "
                                                 "documents WHERE id = ?"),
                                  {r.value("id")});
        // A QSqlQuery stands before its first row until next() is called. The check also fails
        // when the returned id matches no document.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), type);
        QCOMPARE(q.value(1).toLongLong(), base);
        // Unlike the invoice, the note is posted by submitting its form; no separate call to post
        // is made.
        QCOMPARE(q.value(2).toString(), QStringLiteral("posted"));
        // Its number, its date and the period it shows in.
        const QDate day = QDate::fromString(q.value(4).toString(), Qt::ISODate);
        QCOMPARE(r.value("message").toString(),
                 QStringLiteral("%1 %2 е издадено%3.")
                     .arg(kind == QLatin1String("credit") ? QStringLiteral("Кредитното известие")
                                                          : QStringLiteral("Дебитното известие"),
                          q.value(3).toString(), forms::datedIn(day, c.app.periodStart())));
    }

    // A note defaults to a day of the current period (never before its invoice), says where a note of another
    // period shows, and takes a chosen line's description and price.
    void noteDatesAndLines()
    {
        TradeCompany c;
        // The key may or may not be there already, so the row is inserted or overwritten. This
        // comes before any posting, because the order line below names a stock item that this test
        // never receives.
        c.db().exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('stock.sale_issue', '0') "
                                   "ON CONFLICT (key) DO UPDATE SET value = '0'"));
        TradeDoc order;
        order.kind = QStringLiteral("sales_order");
        // An invoice is not proposed before its order, and the invoice below is dated on the first
        // day of the period, so the order is dated there too.
        order.docDate = c.app.periodStart();
        order.partnerId = c.customer;
        DocLine coffee;
        coffee.itemId = c.coffee;
        coffee.description = QStringLiteral("Кафе на зърна");
        coffee.quantity = Decimal{10 * One};
        coffee.price = Decimal{12'500'000};
        order.lines << coffee;
        const qint64 sale = c.trade().save(order).id;
        const QString invoiceKey = QStringLiteral("tradeinvoice:%1").arg(sale);
        const QVariantMap made = c.submit(invoiceKey, c.filled(invoiceKey, {{"date", forms::dateText(c.app.periodStart())}}));
        QVERIFY2(made.value("ok").toBool(), qPrintable(made.value("error").toString()));
        const qint64 invoice = made.value("id").toLongLong();
        const OpResult posted = DocumentService(c.db(), c.app.userName(), PostingAccounts{}).post(invoice);
        QVERIFY2(posted.ok(), qPrintable(posted.error));

        // The default date is only held to the bounds of the period, since the exact day follows
        // the working date.
        for (const QString &kind : {QStringLiteral("credit"), QStringLiteral("debit")}) {
            const QString key = QStringLiteral("note:%1:%2").arg(kind).arg(invoice);
            const QDate shown = forms::date(c.field(key, "date").value("value").toString());
            QVERIFY2(shown >= c.app.periodStart() && shown <= c.app.periodEnd(), qPrintable(forms::dateText(shown)));
        }

        // Two kilograms back, nothing typed but the quantity: 2 × 12,50 off the invoice.
        const QString key = QStringLiteral("note:credit:%1").arg(invoice);
        const QVariantList goods = c.field(key, "item").value("options").toList();
        QCOMPARE(goods.size(), 2);
        // fills holds the text and price that belong to the chosen line. The parentheses around
        // the map keep the commas inside its braces from being read as separate macro arguments.
        QCOMPARE(goods.at(1).toMap().value("fills").toMap(),
                 (QVariantMap{{"text", QStringLiteral("Кафе на зърна")}, {"price", QStringLiteral("12,5")}}));
        // The first day of the next period, so the message has to name both the date and the
        // period in which the note will show.
        const QDate next = c.app.periodStart().addMonths(1);
        // The item answer is the item's id and the line number, joined by a colon. Text and price
        // are not among the changes, so the stored note must have taken both from that line.
        const QVariantMap r = c.submit(key, c.filled(key, {{"item", QStringLiteral("%1:1").arg(c.coffee)}, {"qty", "2"},
                                                          {"date", forms::dateText(next)}, {"reason", "Върната стока"}}));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        const std::optional<Document> note = DocumentRepository(c.db()).load(r.value("id").toLongLong());
        // load gives an optional, so it is checked before its number and lines are read.
        QVERIFY(note);
        QCOMPARE(r.value("message").toString(),
                 QStringLiteral("Кредитното известие %1 е издадено с дата %2. То е от период %3 и ще се вижда в "
                                "журнала, когато %3 е текущият период.")
                     .arg(note->number, forms::dateText(next), next.toString(QStringLiteral("MM.yyyy"))));
        QCOMPARE(note->vatBase.value_or(Money{}).cents, qint64(-2'500));
        QCOMPARE(note->docLines.size(), 1);
        QCOMPARE(note->docLines.first().description, QStringLiteral("Кафе на зърна"));
        QCOMPARE(note->docLines.first().price.micros, qint64(12'500'000));
    }

    // A posted ФА of the working period to the customer, of the lines, in USD at 1,17 when asked.
    static qint64 postedSale(TradeCompany &c, const QList<DocLine> &lines, bool dollars = false)
    {
        // Qt Test runs only private slots that take no parameters and return void, so this helper
        // is not run as a test although it stands among them. A failed save is only logged here;
        // the callers check that the id is above 0.
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = c.app.periodStart();
        in.partnerId = c.customer;
        in.lines = lines;
        // The rate is dollars for one euro, in millionths: 1 000,00 USD / 1,17 = 854,70 EUR.
        // Without the flag, currency and rate keep their defaults.
        if (dollars) {
            in.extras.currency = QStringLiteral("USD");
            in.extras.fxRate = Decimal{1'170'000};
        }
        const OpResult r = DocumentService(c.db(), c.app.userName(), PostingAccounts{}).save(in, true);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    }

    // 10 kg of coffee at 50,00 less 10 % (450,00), then 2 kg at 50,00 with none (100,00): 550,00 + 110,00. The form
    // offers each line by its number, the first at 45; the note prices the line chosen so when the price is left
    // empty or as offered, and a price typed is the note's own.
    void noteOfADiscountedLine_data()
    {
        // line is both the number of the invoice line and its index among the options, since one
        // entry precedes the lines. base and vat are the note's expected amounts in cents.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("vat");
        // 2 × 45 = 90,00 and 18,00 VAT, negative because the goods go back. At the undiscounted 50
        // the base would be −10 000 cents.
        QTest::newRow("left empty") << 1 << "2" << "" << qint64(-9'000) << qint64(-1'800);
        QTest::newRow("as offered") << 1 << "2" << "45" << qint64(-9'000) << qint64(-1'800);
        // 2 × 40 = 80,00 and 16,00 VAT. The discount is not taken off a typed price again, which
        // would give 72,00.
        QTest::newRow("typed") << 1 << "2" << "40" << qint64(-8'000) << qint64(-1'600);
        // 10 × 45 = 450,00 and 90,00 VAT, the full value of the first line.
        QTest::newRow("all back") << 1 << "10" << "" << qint64(-45'000) << qint64(-9'000);
        // 1 kg of the line without a discount at 50: 50,00 + 10,00.
        QTest::newRow("undiscounted line") << 2 << "1" << "50" << qint64(-5'000) << qint64(-1'000);
    }

    void noteOfADiscountedLine()
    {
        QFETCH(int, line);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(qint64, base);
        QFETCH(qint64, vat);
        TradeCompany c;
        c.db().exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('stock.sale_issue', '0') "
                                   "ON CONFLICT (key) DO UPDATE SET value = '0'"));
        DocLine coffee;
        coffee.itemId = c.coffee;
        coffee.description = QStringLiteral("Кафе");
        coffee.unit = QStringLiteral("кг");
        coffee.quantity = Decimal{10 * One};
        coffee.price = Decimal{50 * One};
        coffee.discount = Decimal{10 * One};
        // A copy with the same stock item, so the item's id alone cannot tell the two lines apart.
        // The line number in the option's value decides whether 45 or 50 applies.
        DocLine more = coffee;
        more.quantity = Decimal{2 * One};
        more.discount = Decimal{};
        const qint64 invoice = postedSale(c, {coffee, more});
        QVERIFY(invoice > 0);
        const QString key = QStringLiteral("note:credit:%1").arg(invoice);
        QVERIFY(c.forms.form(key).value("subtitle").toString().startsWith(QStringLiteral("от фактурата остават 660,00 EUR")));
        const QVariantList options = c.field(key, "item").value("options").toList();
        QCOMPARE(options.size(), 3);
        // The text shows the reduced price with its origin in brackets, while a line without a
        // discount shows its price alone. fills carries the reduced 45, so an answer sent back as
        // offered is already net of the discount.
        QCOMPARE(options.at(1).toMap().value("text").toString(), QStringLiteral("ред 1 · Кафе · 10 кг по 45 (50 − 10 %)"));
        QCOMPARE(options.at(1).toMap().value("fills").toMap(),
                 (QVariantMap{{"text", QStringLiteral("Кафе")}, {"price", "45"}}));
        QCOMPARE(options.at(2).toMap().value("text").toString(), QStringLiteral("ред 2 · Кафе · 2 кг по 50"));
        const QString chosen = options.at(line).toMap().value("value").toString();
        QCOMPARE(chosen, QStringLiteral("%1:%2").arg(c.coffee).arg(line));
        const QVariantMap r = c.submit(key, c.filled(key, {{"item", chosen}, {"qty", qty}, {"price", price},
                                                          {"reason", "Върната стока"}}));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        const std::optional<Document> note = DocumentRepository(c.db()).load(r.value("id").toLongLong());
        QCOMPARE(note->vatBase.value_or(Money{}).cents, base);
        QCOMPARE(note->vatAmount.value_or(Money{}).cents, vat);
    }

    // A note to an invoice of 1 000,00 USD + 20 % at 1,17 (854,70 + 170,94 EUR) is in dollars: what remains, its
    // price and a note above what remains say so. 100 typed is 100,00 USD, 85,47 + 17,09 EUR.
    void noteInTheInvoicesCurrency()
    {
        TradeCompany c;
        // Quantity and VAT rate keep their defaults. The 1 200,00 USD shown as remaining means
        // that these are 1 and 20 %.
        DocLine machine;
        machine.description = QStringLiteral("Машина");
        machine.price = Decimal{1000 * One};
        const qint64 invoice = postedSale(c, {machine}, true);
        QVERIFY(invoice > 0);
        const QString key = QStringLiteral("note:credit:%1").arg(invoice);
        // Thousands are separated by a no-break space. It is written as an escape because it looks
        // like an ordinary space, which would not match.
        QVERIFY2(c.forms.form(key).value("subtitle").toString().startsWith(
                     QStringLiteral("от фактурата остават 1\u00A0200,00 USD · ")),
                 qPrintable(c.forms.form(key).value("subtitle").toString()));
        QCOMPARE(c.field(key, "price").value("label").toString(), QStringLiteral("Единична цена без ДДС, USD"));
        // The limit applies to the total with VAT, in the invoice's currency: 1001 × 1,2 = 1
        // 201,20, just over the 1 200,00 left.
        c.refused(key, c.filled(key, {{"text", "Отстъпка"}, {"price", "1001"}, {"reason", "Отстъпка"}}),
                  QStringLiteral("Известието е за 1\u00A0201,20 USD, а от фактурата остават 1\u00A0200,00 USD."));
        const QVariantMap r = c.submit(key, c.filled(key, {{"text", "Отстъпка"}, {"price", "100"}, {"reason", "Отстъпка"}}));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        const std::optional<Document> note = DocumentRepository(c.db()).load(r.value("id").toLongLong());
        QCOMPARE(note->extras.currency, QStringLiteral("USD"));
        // The note keeps its dollar amounts in extras, −100,00 and −20,00, beside the euro ones.
        // Those are converted at the invoice's rate: 100 / 1,17 = 85,47 and 20 / 1,17 = 17,09.
        QCOMPARE(note->extras.fxBase.cents + note->extras.fxVat.cents, qint64(-12'000));
        QCOMPARE(note->vatBase.value_or(Money{}).cents, qint64(-8'547));
        QCOMPARE(note->vatAmount.value_or(Money{}).cents, qint64(-1'709));
        // The note comes off with its VAT: 1 200,00 − 120,00 = 1 080,00. The refused note before
        // it took nothing.
        QVERIFY(c.forms.form(key).value("subtitle").toString().startsWith(
            QStringLiteral("от фактурата остават 1\u00A0080,00 USD · ")));
    }

    void partnerTerms()
    {
        TradeCompany c;
        PriceList l;
        l.name = QStringLiteral("Едро");
        const qint64 list = PricingService(c.db(), c.app.userName()).saveList(l).id;
        const QString key = QStringLiteral("partner:%1").arg(c.customer);
        // Counted before a submit that changes nothing, to show that saving a partner with the
        // same terms adds no such audit entry.
        const qint64 audits = c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Търговски%'")).toLongLong();
        QVariantMap r = c.submit(key, c.filled(key));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Търговски%'")).toLongLong(),
                 audits);
        r = c.submit(key, c.filled(key, {{"pricelist", QString::number(list)}, {"discount", "7,5"}}));
        QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("error").toString()));
        const PricingService pricing(c.db(), QString());
        QCOMPARE(pricing.partnerList(c.customer), list);
        QCOMPARE(pricing.partnerDiscount(c.customer).micros, qint64(7'500'000));
        // 101 lies just past the limit, and the refused answer must leave the stored 7,5 as it
        // was.
        r = c.submit(key, c.filled(key, {{"discount", "101"}}));
        QCOMPARE(r.value("error").toString(), QStringLiteral("Отстъпката е от 0 до 100 %."));
        QCOMPARE(pricing.partnerDiscount(c.customer).micros, qint64(7'500'000));
    }

    void documentFormTrade()
    {
        TradeCompany c;
        PricingService pricing(c.db(), c.app.userName());
        PriceList l;
        l.name = QStringLiteral("Едро");
        const qint64 list = pricing.saveList(l).id;
        // The last two arguments are the quantity from which the price holds, 10, and the price
        // itself, 11.
        pricing.setPrice(list, c.coffee, Decimal{10 * One}, Decimal{11 * One});
        pricing.setPartnerTerms(c.customer, list, Decimal{5 * One});

        DocumentForm form;
        // The spy has to exist before save is called, as it records only signals sent after it is
        // created.
        QSignalSpy saved(&form, &DocumentForm::tradeSaved);
        form.reset(QStringLiteral("quote"), {});
        QVERIFY(form.isTrade());
        QVERIFY(form.byLines());
        QCOMPARE(form.title(), QStringLiteral("Оферта"));
        // Valid for 30 days from the quote's own date, the working date.
        QCOMPARE(form.date(), forms::dateText(c.app.workingDate()));
        QCOMPARE(form.validUntil(), forms::dateText(c.app.workingDate().addDays(30)));
        // Partner and quantity are set before the item, so both are in place when the item is
        // chosen. At the catalogue price of 12,50 the base would be 12 × 12,50 − 5 % = 142,50, so
        // the expected 125,40 can only come from the price list.
        form.setPartnerId(int(c.customer));
        form.invoiceLines()->setValue(0, QStringLiteral("quantity"), QStringLiteral("12"));
        form.invoiceLines()->setValue(0, QStringLiteral("item"), QString::number(c.coffee));
        // The break from 10 and the partner's discount: 12 × 11,00 − 5 % = 125,40; VAT 25,08.
        QCOMPARE(form.tradeBase(), QStringLiteral("125,40"));
        QCOMPARE(form.tradeVat(), QStringLiteral("25,08"));
        // save returns the document's id, or 0 with the reason in error().
        const qint64 id = form.save(false);
        QVERIFY2(id > 0, qPrintable(form.error()));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(1).toString(), QStringLiteral("Записана оферта 1"));
        // A quote is kept with the trade documents, so saving it must leave the documents table
        // empty.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), qint64(0));

        // Loading turns the same form object from a new quote into an edit of the stored one,
        // which the title shows.
        QVERIFY(form.loadTrade(id));
        QCOMPARE(form.title(), QStringLiteral("Промяна на оферта"));
        QCOMPARE(form.partnerId(), int(c.customer));
        // A day that does not exist stops the save, but the form stays on the loaded quote, so the
        // next save needs only the corrected fields.
        form.setValidUntil(QStringLiteral("31.02.2026"));
        QCOMPARE(form.save(false), qint64(0));
        QCOMPARE(form.error(), QStringLiteral("Срокът е във вида дд.мм.гггг."));
        // An empty validity is allowed, unlike a malformed one. The save returns the same id and
        // the number stays 1, so the quote is changed in place and no second one is made.
        form.setValidUntil(QString());
        form.setBasis(QStringLiteral("до края на месеца"));
        QCOMPARE(form.save(false), id);
        QCOMPARE(c.trade().load(id)->note, QStringLiteral("до края на месеца"));
        QCOMPARE(c.trade().load(id)->number, qint64(1));
        QVERIFY(!form.loadTrade(999));

        // The form is reused after a quote, so reset must replace its state: a purchase order
        // starts without a validity date, and its lines are not marked as a sale.
        form.reset(QStringLiteral("purchase_order"), {});
        QVERIFY(form.validUntil().isEmpty());
        QVERIFY(!form.invoiceLines()->sale);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included here,
// after the class.
QTEST_MAIN(TestFormsTrade)
#include "tst_forms_trade.moc"
