/*
 * Builds quotes, proforma invoices, orders and price lists in fresh books for each test, then
 * checks the tables, printed pages and action messages made from them. A test saves documents
 * through TradeService, asks TradeViewBooks for a view by its key, and compares cells, styles,
 * buttons and keys with exact Bulgarian text. The filter is read anew for each view, so a test can
 * change it between two calls. No test uses another's data, so their order does not matter. The
 * documents and the working date are set to fixed days of 2026, so the expected texts do not
 * follow the clock.
 */
#include "services/docfixture.h"
#include "viewfixture.h"

#include "services/pricing.h"
#include "services/trade.h"
#include "views/actions.h"
#include "views/documentprinting.h"
#include "views/salesviews.h"
#include "toolrun.h"

#include <QProcess>
#include <QStandardPaths>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");
const QDate Day(2026, 3, 10);
// Five days after Day, so that a quote of Day can already be past its validity: one valid until
// Today.addDays(-1), 14.03.2026, is shown with a warning.
const QDate Today(2026, 3, 15);
// Quantities, unit prices and percentages are whole millionths: 2 * One is 2 pieces, 10 * One is
// 10,00 or 10 %, 12'500'000 is 12,50. Money counts cents instead, so Money{500} is 5,00. Mixing
// the two scales puts an amount off by a factor of 10 000.
constexpr qint64 One = 1'000'000;

struct TradeViewBooks : DocBooks {
    // The base class is complete before this initialiser runs, so the books already exist when the
    // partner is added. The constructor body with the accounts runs after it.
    qint64 customer = partner(QStringLiteral("Клиент ООД"));
    QString filter;

    TradeViewBooks()
    {
        account(QStringLiteral("4"), QStringLiteral("group"));
        // Account 41 names 4 as its parent, so 4 has to be added first.
        account(QStringLiteral("41"), QStringLiteral("group"), QStringLiteral("4"));
    }
    // Every context has the period 03.2026 and the working date Today; only the filter and the
    // parameter vary. It is returned by value, so a test that needs another period changes its own
    // copy, as verbs() does.
    views::Context context(const QString &param = {}) const
    {
        return views::Context{*db, User, filter, QDate(2026, 3, 1), Today, param, {}, {}, false};
    }
    // The builder is called as soon as it is found, so the key must be one that salesBuilder
    // knows. Keys of the purchases, such as "buy.o", go through it too.
    views::Table view(const QString &key, const QString &param = {}) const
    {
        return views::salesBuilder(key)(context(param));
    }
    TradeService trade() const { return TradeService(d(), User); }
    // Returns the id of a new document for the customer. With the defaults it holds one line of 2
    // × 10,00, which with 20 % VAT makes the 24,00 that the list and invoice tests expect. A
    // refused save does not end the test here: the error goes to the log under "save:" and the
    // test goes on with the id of the failed result, so read the log before a puzzling mismatch.
    qint64 saved(const QString &kind, const QDate &date = Day, const QString &note = {}, const QDate &validUntil = {},
                 QList<DocLine> lines = {})
    {
        TradeDoc t;
        t.kind = kind;
        t.docDate = date;
        t.partnerId = customer;
        t.note = note;
        t.validUntil = validUntil;
        // The list is passed by value, so adding the default line leaves the caller's list as it
        // was.
        if (lines.isEmpty())
            lines << goodsLine(QStringLiteral("Кафе"), 2 * One, 10 * One);
        t.lines = lines;
        const OpResult r = trade().save(t);
        if (!r.ok())
            qWarning("save: %s", qPrintable(r.error));
        return r.id;
    }
};

} // namespace

class TestTradeViews : public QObject {
    Q_OBJECT

private slots:
    void emptyLists()
    {
        TradeViewBooks b;
        const views::Table q = b.view(QStringLiteral("sales.q"));
        QVERIFY(q.rows.isEmpty());
        QCOMPARE(q.emptyText, QStringLiteral("Няма документи."));
        // Each button reads as label=key, and a closing "!" marks the primary one. The comparison
        // covers the order as well, so a new or moved button has to be entered here.
        QCOMPARE(buttons(q), (QStringList{"Нова проформа фактура=ui:trade:new:proforma",
                                          "Нова оферта=ui:trade:new:quote!"}));
        QCOMPARE(q.columns.at(4).title, QStringLiteral("Валидна до"));
        const views::Table o = b.view(QStringLiteral("buy.o"));
        QCOMPARE(buttons(o), (QStringList{"Нова поръчка към доставчик=ui:trade:new:purchase_order!"}));
        QCOMPARE(o.columns.at(6).title, QStringLiteral("Доставка и фактури"));
    }

    void listOrderFilterAndStyles()
    {
        // Three documents set the order of the list: a proforma and a quote of 10.03, and a quote
        // of 07.03. The newest day comes first, and within 10.03 the quote, saved second, stands
        // above the proforma.
        TradeViewBooks b;
        const qint64 proforma = b.saved(QStringLiteral("proforma"));
        const qint64 quote = b.saved(QStringLiteral("quote"), Day, QStringLiteral("доставка до склад Варна"),
                                     Today.addDays(-1));
        const qint64 other = b.partner(QStringLiteral("Друг ЕТ"));
        // The quote is saved for the default customer, loaded and saved again under another
        // partner. The loaded document keeps its identity, so the second save changes it and the
        // list holds three rows, not four.
        TradeDoc late = *b.trade().load(b.saved(QStringLiteral("quote"), Day.addDays(-3)));
        late.partnerId = other;
        QVERIFY(b.trade().save(late).ok());

        views::Table t = b.view(QStringLiteral("sales.q"));
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(texts(t.rows.at(0)),
                 (QStringList{"10.03.2026", "Оферта 1", "Клиент ООД", "24,00", "14.03.2026", "отворена", views::Dash}));
        QCOMPARE(styles(t.rows.at(0)).at(4), QStringLiteral("warn")); // open and past its validity
        QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("go:sales.td:%1").arg(quote));
        QCOMPARE(t.rows.at(1).cells.at(1).text, QStringLiteral("Проформа фактура 1"));
        QCOMPARE(t.rows.at(1).actionKey, QStringLiteral("go:sales.td:%1").arg(proforma));
        QCOMPARE(t.rows.at(2).cells.at(2).text, QStringLiteral("Друг ЕТ"));

        QVERIFY(b.trade().setStatus(quote, QStringLiteral("accepted")).ok());
        t = b.view(QStringLiteral("sales.q"));
        // Once accepted, the quote loses the warning on its validity although 14.03 is still past.
        // The warning needs both an open state and an expired date.
        QCOMPARE(styles(t.rows.at(0)).mid(4, 2), (QStringList{"mono", "ok"}));

        // The spaces around the filter are dropped and case is ignored: "  оод " finds the two
        // documents of "Клиент ООД" and leaves out "Друг ЕТ".
        b.filter = QStringLiteral("  оод ");
        QCOMPARE(b.view(QStringLiteral("sales.q")).rows.size(), 2);
        // The word stands only in the quote's note, "доставка до склад Варна", which shows that
        // the search reaches text the row does not display.
        b.filter = QStringLiteral("варна");
        QCOMPARE(b.view(QStringLiteral("sales.q")).rows.size(), 1);
        // A filter of spaces alone counts as no filter, so all three rows return.
        b.filter = QStringLiteral("   ");
        QCOMPARE(b.view(QStringLiteral("sales.q")).rows.size(), 3);
    }

    void invoicesAndMatchingInLists()
    {
        TradeViewBooks b;
        const qint64 quote = b.saved(QStringLiteral("quote"));
        // Two advances of 5,00 each on one quote of 20,00. Both must be accepted, as the last cell
        // of the list counts invoices, not amounts.
        QVERIFY(b.trade().invoiceAdvance(quote, Day, Money{500}, QString()).ok());
        QVERIFY(b.trade().invoiceAdvance(quote, Day, Money{500}, QString()).ok());
        QCOMPARE(b.view(QStringLiteral("sales.q")).rows.at(0).cells.at(6).text, QStringLiteral("2 фактури"));
        b.saved(QStringLiteral("sales_order"));
        // The sales order has one line and nothing delivered or invoiced against it, so that line
        // counts as differing.
        QCOMPARE(b.view(QStringLiteral("sales.o")).rows.at(0).cells.at(6).text, QStringLiteral("1 ред с разлика"));
    }

    void documentNotFound_data()
    {
        QTest::addColumn<QString>("param");
        // A parameter that is no number, a zero and an id that no document has must all end on the
        // same page, with a title and one column but no rows, buttons or chips.
        QTest::newRow("text") << "abc";
        QTest::newRow("zero") << "0";
        QTest::newRow("missing") << "999";
    }

    void documentNotFound()
    {
        QFETCH(QString, param);
        TradeViewBooks b;
        const views::Table t = b.view(QStringLiteral("sales.td"), param);
        QCOMPARE(t.title, QStringLiteral("Документът не е намерен"));
        QCOMPARE(t.columns.size(), 1);
        QVERIFY(t.rows.isEmpty() && t.buttons.isEmpty() && t.chips.isEmpty());
    }

    void documentButtons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("labels");
        // What is offered depends on both kind and state: an open document can still be changed
        // ("Промени"), an accepted one cannot, and a closed one keeps just the way back and the
        // PDF. The "!" is added by the test for a primary button.
        QTest::newRow("open quote") << "quote" << "open"
                                    << QStringList{"Назад", "PDF", "Промени", "Проформа", "Поръчка", "Отказана"};
        QTest::newRow("accepted proforma") << "proforma" << "accepted"
                                           << QStringList{"Назад", "PDF", "Поръчка", "Аванс", "Фактура!", "Приключи"};
        QTest::newRow("open purchase order")
            << "purchase_order" << "open"
            << QStringList{"Назад", "PDF", "Промени", "Доставка", "Аванс", "Фактура!", "Приключи"};
        QTest::newRow("closed order") << "sales_order" << "closed" << QStringList{"Назад", "PDF"};
    }

    void documentButtons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QStringList, labels);
        TradeViewBooks b;
        const qint64 id = b.saved(kind);
        // The state is set for "open" rows too, so setting a document to the state it was saved in
        // must also succeed.
        QVERIFY(b.trade().setStatus(id, status).ok());
        const views::Table t = b.view(QStringLiteral("sales.td"), QString::number(id));
        QStringList shown;
        for (const views::HeaderButton &h : t.buttons)
            shown << h.label + (h.primary ? QStringLiteral("!") : QString());
        QCOMPARE(shown, labels);
        // The way back leads to the list that holds the kind: purchase orders to the purchases,
        // sales orders to the orders, and quotes and proformas to their shared list.
        const QString back = kind == QLatin1String("purchase_order") ? QStringLiteral("go:buy.o")
                             : kind == QLatin1String("sales_order")  ? QStringLiteral("go:sales.o")
                                                                     : QStringLiteral("go:sales.q");
        QCOMPARE(t.buttons.first().key, back);
        QCOMPARE(t.buttons.at(1).key, QStringLiteral("ui:trade:pdf:%1").arg(id));
    }

    void documentLinesAndTotals()
    {
        TradeViewBooks b;
        // The discount is a percentage in millionths: 3 × 12,50 = 37,50, less 10 % (3,75) leaves
        // 33,75. The same line serves both documents below, so a difference between their pages
        // comes from the kind and not from the amounts.
        DocLine l = goodsLine(QStringLiteral("Кафе"), 3 * One, 12'500'000);
        l.unit = QStringLiteral("бр.");
        l.discount = Decimal{10 * One};
        const qint64 order = b.saved(QStringLiteral("purchase_order"), Day, QStringLiteral("до петък"), {}, {l});
        // A purchase order opens under the purchases.
        QCOMPARE(b.view(QStringLiteral("buy.o")).rows.first().actionKey, QStringLiteral("go:buy.td:%1").arg(order));
        views::Table t = b.view(QStringLiteral("buy.td"), QString::number(order));
        QCOMPARE(t.title, QStringLiteral("Поръчка към доставчик 1"));
        // 3 × 12,50 − 10 % = 33,75; VAT 6,75.
        QCOMPARE(t.chips.first().text, QStringLiteral("40,50 EUR с ДДС"));
        // The order's page has one column more than the quote's 7. The amounts therefore stand one
        // place further right here, and an index taken from one page does not fit the other.
        QCOMPARE(t.columns.size(), 8);
        // Row 0 heads the document with partner, date and state; row 1 is its line and row 2 the
        // total, whose last cell carries the note.
        QCOMPARE(texts(t.rows.at(0)).at(1), QStringLiteral("Клиент ООД · 10.03.2026 · отворена"));
        QCOMPARE(texts(t.rows.at(1)), (QStringList{"1", "Кафе · отстъпка 10 %", "3 бр.", "", "", "12,50", "33,75",
                                                   "чака доставка на 3"}));
        QCOMPARE(texts(t.rows.at(2)), (QStringList{"", "Без ДДС 33,75 · ДДС 6,75", "", "", "", "", "40,50", "до петък"}));

        // Valid until its own day. The heading then gains "до 10.03.2026", which the order, saved
        // without a validity date, does not show. The quote's line also leaves its last cell
        // empty, as no delivery is awaited on a quote.
        const qint64 quote = b.saved(QStringLiteral("quote"), Day, {}, Day, {l});
        t = b.view(QStringLiteral("sales.td"), QString::number(quote));
        QCOMPARE(t.columns.size(), 7);
        QCOMPARE(texts(t.rows.at(0)).at(1), QStringLiteral("Клиент ООД · 10.03.2026 · отворена · до 10.03.2026"));
        QCOMPARE(t.rows.at(1).cells.last().text, QString());
        QCOMPARE(texts(t.rows.at(2)), (QStringList{"", "Без ДДС 33,75 · ДДС 6,75", "", "", "", "40,50", ""}));
    }

    void documentInvoices()
    {
        TradeViewBooks b;
        const qint64 order = b.saved(QStringLiteral("sales_order"));
        // The advance stays a draft while the final invoice below is posted, so one page shows
        // both states. Being a draft, it appears without a number and with a warning.
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{1'000}, QString());
        QVERIFY(advance.ok());
        const OpResult final = b.trade().invoice(order, Day, QString());
        QVERIFY(final.ok());
        QVERIFY(b.service().post(final.id).ok());
        // The number is read back after posting instead of being written into the test, so the
        // check does not depend on how the books number their invoices.
        const QString number = b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {final.id}).toString();
        const views::Table t = b.view(QStringLiteral("sales.td"), QString::number(order));
        const QList<QStringList> sections = rowsOf(t, QStringLiteral("section"));
        QCOMPARE(sections.last().at(1), QStringLiteral("Фактури"));
        // The invoices close the table in the order they were made, so the advance is the last row
        // but one and the final invoice the last.
        const views::Row &first = t.rows.at(t.rows.size() - 2);
        QCOMPARE(first.docId, advance.id);
        // The advance: 10,00 + 2,00 VAT; the final invoice: 2 × 10,00 + 4,00 VAT.
        QCOMPARE(texts(first), (QStringList{"", "ФА (чернова) от 10.03.2026 · аванс", "", "", "", "12,00",
                                            "чернова в „Операции“"}));
        QCOMPARE(first.cells.last().style, QStringLiteral("warn"));
        QCOMPARE(texts(t.rows.last()), (QStringList{"", QStringLiteral("ФА %1 от 10.03.2026").arg(number), "", "", "",
                                                    "24,00", "осчетоводена"}));
    }

    void reversedInvoices_data()
    {
        QTest::addColumn<QString>("reversal");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("left"); // the order's line
        // The order of 10 × 50,00 at 20 %: ФА of 500,00 + 100,00 VAT = 600,00.
        QTest::newRow("stornoed") << "storno" << "сторнирана" << "muted" << "остава за фактуриране 10";
        QTest::newRow("credited whole") << "note" << "кредитирана изцяло" << "muted" << "остава за фактуриране 10";
        // The note's storno brings the invoice back as it was.
        QTest::newRow("its note stornoed") << "note, storno" << "осчетоводена" << "ok" << "съвпада";
    }

    // An invoice that a reversal takes back reads as reversed, as the order's lines count it, never as posted.
    void reversedInvoices()
    {
        QFETCH(QString, reversal);
        QFETCH(QString, state);
        QFETCH(QString, style);
        QFETCH(QString, left);
        TradeViewBooks b;
        // Ten pieces at 50,00 are invoiced in full, so before any reversal nothing is left to
        // invoice. A reversal that counts must bring all 10 back.
        const qint64 order = b.saved(QStringLiteral("sales_order"), Day, {}, {},
                                     {goodsLine(QStringLiteral("Кафе"), 10 * One, 50 * One)});
        const OpResult final = b.trade().invoice(order, Day, QString());
        QVERIFY2(final.ok(), qPrintable(final.error));
        QVERIFY(b.service().post(final.id).ok());
        const QString number = b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {final.id}).toString();
        // Both reversals are dated 11.03, a day after the invoice, so the invoice's own date in
        // the expected text cannot be mistaken for theirs.
        OpResult undo = reversal.startsWith(QLatin1String("note"))
                            ? b.service().creditNote(final.id, Day.addDays(1), QStringLiteral("Грешка"))
                            : b.service().storno(final.id, Day.addDays(1));
        QVERIFY2(undo.ok(), qPrintable(undo.error));
        // The comma in the ending keeps a plain "storno" out of this branch; otherwise its own
        // reversal would be reversed. At this point undo still holds the credit note, and its id
        // is what is reversed on 12.03.
        if (reversal.endsWith(QLatin1String(", storno"))) {
            undo = b.service().storno(undo.id, Day.addDays(2));
            QVERIFY2(undo.ok(), qPrintable(undo.error));
        }
        const views::Table t = b.view(QStringLiteral("sales.td"), QString::number(order));
        QCOMPARE(t.rows.at(1).cells.last().text, left);
        // The last row must be the invoice itself. It keeps its full 600,00 after a reversal; only
        // the state and its style tell that it no longer counts.
        const views::Row &invoice = t.rows.last();
        QCOMPARE(invoice.docId, final.id);
        QCOMPARE(texts(invoice), (QStringList{"", QStringLiteral("ФА %1 от 10.03.2026").arg(number), "", "", "",
                                              "600,00", state}));
        QCOMPARE(invoice.cells.last().style, style);
    }

    void priceLists()
    {
        TradeViewBooks b;
        views::Table t = b.view(QStringLiteral("sales.pl"));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(t.emptyText, QStringLiteral("Няма ценови листи. Без листа важат цените от каталога."));
        QCOMPARE(buttons(t), (QStringList{"Нова листа=form:pricelist:new!"}));

        const PricingService p(b.d(), User);
        PriceList l;
        l.name = QStringLiteral("Едро");
        l.active = false;
        const qint64 list = p.saveList(l).id;
        // The first decimal is the quantity from which the price holds, the second the price:
        // 11,00 from 10 pieces, and 12,50 for any quantity on the next line. They are set in
        // falling order of quantity on purpose for the check below, where "всяко" comes first.
        p.setPrice(list, b.goods, Decimal{10 * One}, Decimal{11 * One});
        p.setPrice(list, b.goods, Decimal{0}, Decimal{12'500'000});
        p.setPartnerTerms(b.customer, list, Decimal{0});
        // A parameter that is not a number falls back to the overview of all lists.
        t = b.view(QStringLiteral("sales.pl"), QStringLiteral("abc"));
        // Both counts read 1 although the list holds two prices: the prices belong to one item and
        // so count once.
        QCOMPARE(texts(t.rows.at(0)), (QStringList{"Едро", "", "", "1", "1", "неактивна"}));
        QCOMPARE(styles(t.rows.at(0)).last(), QStringLiteral("muted"));
        QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("pricelist:%1").arg(list));
        QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("go:sales.pl:%1").arg(list));

        t = b.view(QStringLiteral("sales.pl"), QString::number(list));
        QCOMPARE(t.title, QStringLiteral("Ценова листа „Едро“"));
        QCOMPARE(rowsOf(t), (QList<QStringList>{{"С1 · Кафе на зърна", "всяко", "12,50"}, {"С1 · Кафе на зърна", "10", "11,00"}}));
        t = b.view(QStringLiteral("sales.pl"), QStringLiteral("999"));
        // An id with no list behind it still opens the page of a list, with an empty name and with
        // 999 in its button, unlike a trade document, which gets a page saying it is not found.
        QCOMPARE(t.title, QStringLiteral("Ценова листа „“"));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(buttons(t), (QStringList{"Ценови листи=go:sales.pl", "Нова цена=form:pricelistitem:999!"}));
    }

    void tradePage()
    {
        TradeViewBooks b;
        // The name carries "&", "<" and ">" to show that the page escapes them, and the address is
        // NULL so that the city must follow the ЕИК directly, with no blank line or stray
        // separator between.
        b.db->exec(QStringLiteral("UPDATE partners SET name = 'Кафе & Чай <ООД>', eik = '175074752', city = 'Варна', "
                                  "address = NULL WHERE id = ?"),
                   {b.customer});
        DocLine l = goodsLine(QStringLiteral("Мляно <кафе>"), 4 * One, 10 * One);
        l.unit = QStringLiteral("кг");
        // A discount of 2,5 %, which the page must print with its decimal: 40,00 less 1,00 is
        // 39,00.
        l.discount = Decimal{2'500'000};
        const qint64 quote = b.saved(QStringLiteral("quote"), Day, QStringLiteral("доставка & монтаж"), QDate(2026, 3, 31), {l});
        const views::DocumentPrinting printing(b.d(), User);
        const QString html = printing.tradeHtml(quote);
        QVERIFY(html.contains(QStringLiteral(">ОФЕРТА</span>")));
        QVERIFY(html.contains(QStringLiteral("№ 1 · 10.03.2026")));
        QVERIFY(html.contains(QStringLiteral("<b>Кафе &amp; Чай &lt;ООД&gt;</b><br/><span style=\"color:#5d6b64\">ЕИК 175074752<br/>Варна</span>")));
        QVERIFY(html.indexOf(QStringLiteral("ДОСТАВЧИК")) < html.indexOf(QStringLiteral("ПОЛУЧАТЕЛ")));
        // 4 × 10,00 − 2,5 % = 39,00; VAT 7,80.
        QVERIFY(html.contains(QStringLiteral("<td>1</td><td>Мляно &lt;кафе&gt;</td><td align=\"right\">4</td><td>кг</td>"
                                             "<td align=\"right\">10,00</td><td align=\"right\">2,5 %</td>"
                                             "<td align=\"right\">20 %</td><td align=\"right\">39,00</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>Общо, EUR</td><td align=\"right\">46,80</td>")));
        QVERIFY(html.contains(QStringLiteral("Офертата е валидна до 31.03.2026 · доставка &amp; монтаж · Съставил: Иван Петров")));
        QCOMPARE(printing.tradePdfFileName(quote), QStringLiteral("Оферта 1.pdf"));
        // An unknown id gives an empty page, and writeTradePdf below refuses the same id and
        // leaves no file behind.
        QVERIFY(printing.tradeHtml(999).isEmpty());

        const qint64 order = b.saved(QStringLiteral("purchase_order"));
        const QString orderHtml = printing.tradeHtml(order);
        // The company on the left; the title names the kind "ПОРЪЧКА КЪМ ДОСТАВЧИК" too.
        QVERIFY(orderHtml.indexOf(QStringLiteral("600\">ВЪЗЛОЖИТЕЛ<")) < orderHtml.indexOf(QStringLiteral("600\">ДОСТАВЧИК<")));
        QVERIFY(orderHtml.contains(QStringLiteral("600\">ДОСТАВЧИК<")));
        QVERIFY(!orderHtml.contains(QStringLiteral("ПОЛУЧАТЕЛ")));

        const QString path = b.dir.filePath(QStringLiteral("оферта.pdf"));
        QVERIFY(printing.writeTradePdf(quote, path));
        QVERIFY(!printing.writeTradePdf(999, b.dir.filePath(QStringLiteral("none.pdf"))));
        QVERIFY(!QFile::exists(b.dir.filePath(QStringLiteral("none.pdf"))));
        // A folder that does not exist must come back as false, so that the caller can tell the
        // user that nothing was written.
        QVERIFY(!printing.writeTradePdf(quote, b.dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
        // The checks up to here need no outside tool. Those below read the finished file with
        // poppler's programs, and where these are absent the test ends as skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        // The dash sends the text to standard output instead of a file, and UTF-8 is asked for so
        // that the Cyrillic compares correctly.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                               QStringLiteral("-")});
        // In the PDF the name must read with its real "&", "<" and ">": the escaping belongs to
        // the HTML and may not reach the paper.
        for (const char *shown : {"ОФЕРТА", "НЕ Е ДАНЪЧЕН ДОКУМЕНТ", "Кафе & Чай <ООД>", "Мляно <кафе>", "46,80",
                                  "Офертата е валидна до 31.03.2026"})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
        // pdffonts prints two heading lines before its table, which mid(2) drops. The check for an
        // empty list comes next because a loop over no fonts would pass without testing anything.
        const QStringList fonts =
            run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(QStringLiteral(" yes ")), qPrintable(font));
    }

    void verbs()
    {
        TradeViewBooks b;
        const qint64 quote = b.saved(QStringLiteral("quote"));
        // runAction returns the message for the user and tells through ok whether the action was
        // done, so both are checked: a refusal also comes with a message.
        bool ok = false;
        // Dated on the working date: today, 15.03.2026, inside the current period 03.2026.
        QCOMPARE(views::runAction(b.context(), QStringLiteral("trade:convert:%1:sales_order").arg(quote), &ok),
                 QStringLiteral("Създадена е поръчка от клиент 1 с дата 15.03.2026."));
        QVERIFY(ok);
        // With 02.2026 current, which today is past: the period's last day.
        const qint64 february = b.saved(QStringLiteral("quote"), QDate(2026, 2, 5));
        // The working date stays 15.03.2026, outside the chosen February. The new document must
        // still fall in the chosen period, so it takes 28.02.2026, although its quote is of 05.02.
        views::Context earlier = b.context();
        earlier.period = QDate(2026, 2, 1);
        QCOMPARE(views::runAction(earlier, QStringLiteral("trade:convert:%1:proforma").arg(february), &ok),
                 QStringLiteral("Създадена е проформа фактура 1 с дата 28.02.2026."));
        QVERIFY(ok);
        QCOMPARE(views::runAction(b.context(), QStringLiteral("trade:status:%1:declined").arg(quote), &ok),
                 QStringLiteral("Документът е отбелязан като „отказана“."));
        QVERIFY(ok);
        // The quote was converted once above, before it was declined. The state at the time of the
        // call decides, so this second conversion is refused, with the quote named as the reason.
        QCOMPARE(views::runAction(b.context(), QStringLiteral("trade:convert:%1:proforma").arg(quote), &ok),
                 QStringLiteral("Оферта 1 е отказана."));
        QVERIFY(!ok);
        QCOMPARE(views::runAction(b.context(), QStringLiteral("trade:status:%1:bogus").arg(quote), &ok),
                 QStringLiteral("Непознато състояние."));
        QVERIFY(!ok);
    }
};

// The tests lay out pages and write PDF files, which needs fonts and so a GUI application, not
// just a core one.
QTEST_MAIN(TestTradeViews)
#include "tst_tradeviews.moc"
