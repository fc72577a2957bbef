#include "formfixture.h"

#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/stocksets.h"
#include "services/documents.h"
#include "services/saft.h"
#include "services/stock.h"
#include "services/warehousing.h"

using namespace tuvel;
using test::FormCompany;

namespace {

QString title(const FormCompany &c, const QString &key)
{
    return c.forms.form(key).value(QStringLiteral("title")).toString();
}

QVariantMap values(std::initializer_list<std::pair<const char *, QVariant>> pairs)
{
    QVariantMap map;
    for (const auto &[key, value] : pairs)
        map.insert(QLatin1String(key), value);
    return map;
}

QString day(const FormCompany &c)
{
    return c.app.periodStart().addDays(4).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

class TestFormsStock : public QObject {
    Q_OBJECT

private slots:
    void itemCard();
    void itemCardRefusals_data();
    void itemCardRefusals();
    void itemStockAndWarehouse();
    void operations();
    void freightOnAnAccountWithoutItems();
    void receiptOpensOnWhatItsAccountHolds();
    void receiptOpensOnThePurchasesOwnGoods();
    void operationRefusals_data();
    void operationRefusals();
    void writeDownAccount();
};

void TestFormsStock::itemCard()
{
    FormCompany c;
    QCOMPARE(title(c, QStringLiteral("item:new")), QStringLiteral("Нова стока"));
    QVERIFY(!c.fieldKeys(QStringLiteral("item:new")).contains(QStringLiteral("expense")));
    QCOMPARE(c.field(QStringLiteral("item:new"), QStringLiteral("account")).value(QStringLiteral("value")).toString(),
             QStringLiteral("304"));
    QCOMPARE(title(c, QStringLiteral("item:new:service")), QStringLiteral("Нова услуга"));
    QVERIFY(!c.fieldKeys(QStringLiteral("item:new:service")).contains(QStringLiteral("cn")));
    QCOMPARE(title(c, QStringLiteral("item:new:x")), QStringLiteral("Нова стока"));
    // The OSS sale is entered from its own form: an item offers it as its deal only while it holds it.
    const auto offersOss = [&](const QString &key) {
        for (const QVariant &o : c.field(key, QStringLiteral("deal")).value(QStringLiteral("options")).toList()) {
            if (o.toMap().value(QStringLiteral("value")).toString() == QLatin1String("OSS"))
                return true;
        }
        return false;
    };
    QVERIFY(!offersOss(QStringLiteral("item:new")));

    QVariantMap goods = c.filled(QStringLiteral("item:new"),
                                 values({{"code", "М-1"}, {"name", "Маса"}, {"sale", "12,5"}, {"rate", ""},
                                         {"cn", "94 03 60 10"}, {"mass", "1,25"}, {"origin", "bg"}}));
    QVariantMap r = c.submit(QStringLiteral("item:new"), goods);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("„Маса“ е записана."));
    QSqlQuery q = c.db().exec(QStringLiteral("SELECT id, cn_code, net_mass_micros, origin_country, sale_price_micros, "
                                             "vat_rate_micros FROM stock_items WHERE code = 'М-1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("94036010"));
    QCOMPARE(q.value(2).toLongLong(), 1'250'000);
    QCOMPARE(q.value(3).toString(), QStringLiteral("BG"));
    QCOMPARE(q.value(4).toLongLong(), 12'500'000);
    QCOMPARE(q.value(5).toLongLong(), 20'000'000);
    const QString key = QStringLiteral("item:%1").arg(q.value(0).toLongLong());
    QVERIFY(!offersOss(key));
    c.db().exec(QStringLiteral("UPDATE stock_items SET vat_deal = 'OSS' WHERE code = 'М-1'"));
    QVERIFY(offersOss(key));
    QCOMPARE(c.field(key, QStringLiteral("sale")).value(QStringLiteral("value")).toString(), QStringLiteral("12,50"));
    QCOMPARE(c.field(key, QStringLiteral("mass")).value(QStringLiteral("value")).toString(), QStringLiteral("1,25"));

    r = c.submit(QStringLiteral("item:new:service"),
                 c.filled(QStringLiteral("item:new:service"), values({{"code", "У-1"}, {"name", "Монтаж"}, {"cn", "x"}})));
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QVERIFY(c.db().scalar(QStringLiteral("SELECT cn_code IS NULL FROM stock_items WHERE code = 'У-1'")).toBool());
}

void TestFormsStock::itemCardRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("seven decimals") << "sale" << "1,1234567" << "Невалидна цена (до 6 знака след запетаята).";
    QTest::newRow("seven digits") << "cn" << "9403601" << "Кодът по Комбинираната номенклатура е от 8 цифри.";
    QTest::newRow("letter in the code") << "cn" << "9403601A" << "Кодът по Комбинираната номенклатура е от 8 цифри.";
    QTest::newRow("negative mass") << "mass" << "-1" << "Невалидно нетно тегло.";
    QTest::newRow("service's own check") << "code" << "" << "Въведете код, наименование и мярка.";
}

void TestFormsStock::itemCardRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    FormCompany c;
    QVariantMap v = c.filled(QStringLiteral("item:new"), values({{"code", "М-1"}, {"name", "Маса"}}));
    v.insert(field, value);
    c.refused(QStringLiteral("item:new"), v, error);
}

void TestFormsStock::itemStockAndWarehouse()
{
    FormCompany c;
    c.submit(QStringLiteral("item:new"), c.filled(QStringLiteral("item:new"), values({{"code", "М-1"}, {"name", "Маса"}})));
    const QString id = c.db().scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'М-1'")).toString();
    const QString key = QStringLiteral("itemstock:") + id;
    c.refused(key, c.filled(key, values({{"min", "0,0005"}})), QStringLiteral("Невалидно количество (до 3 знака след запетаята)."));
    QVariantMap r = c.submit(key, c.filled(key, values({{"min", "1,5"}, {"group", "Мебели"}})));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("inv.k:") + id);
    QCOMPARE(c.field(key, QStringLiteral("min")).value(QStringLiteral("value")).toString(), QStringLiteral("1,5"));
    QCOMPARE(title(c, QStringLiteral("itemstock:0")), QStringLiteral("Складови данни"));

    QCOMPARE(title(c, QStringLiteral("stockmove:new")), QStringLiteral("Преместване между складове"));
    QVERIFY(c.fieldKeys(QStringLiteral("stockmove:new")).isEmpty()); // one warehouse only
    r = c.submit(QStringLiteral("warehouse:new"), values({{"code", "МГ"}, {"name", "Магазин"}, {"object", ""}, {"active", true}}));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("inv.w"));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Склад МГ е записан."));
    QCOMPARE(c.field(QStringLiteral("stockmove:new"), QStringLiteral("to")).value(QStringLiteral("value")).toString(),
             QStringLiteral("2"));
    QCOMPARE(title(c, QStringLiteral("warehouse:2")), QStringLiteral("Склад МГ"));
}

// Taking in, issuing, moving, reserving and counting through the forms; the books follow the stock.
void TestFormsStock::operations()
{
    FormCompany c;
    c.submit(QStringLiteral("item:new"), c.filled(QStringLiteral("item:new"), values({{"code", "М-1"}, {"name", "Маса"}})));
    c.submit(QStringLiteral("warehouse:new"), values({{"code", "МГ"}, {"name", "Магазин"}, {"active", true}}));
    const QString item = c.db().scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'М-1'")).toString();
    const auto run = [&](const QString &key, const QVariantMap &changes) {
        const QVariantMap r = c.submit(key, c.filled(key, changes));
        if (!r.value(QStringLiteral("ok")).toBool())
            qWarning("%s: %s", qPrintable(key), qPrintable(r.value(QStringLiteral("error")).toString()));
        return r;
    };
    QVariantMap r = run(QStringLiteral("stockback:new"),
                        values({{"item", item}, {"qty", "10"}, {"value", "100"}, {"date", day(c)}, {"what", "surplus"}}));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Приети 10 · складова разписка осчетоводена."));
    r = run(QStringLiteral("stockmove:new"), values({{"item", item}, {"qty", "2,5"}, {"date", day(c)}}));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("inv.w"));
    r = run(QStringLiteral("stockreserve:new"), values({{"item", item}, {"qty", "5"}, {"for", "поръчка"}}));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("inv.rs"));
    // 7,5 in the main warehouse and 5 of them reserved: issuing 3 is refused, scrapping 3 is not.
    c.refused(QStringLiteral("stockout:new"), c.filled(QStringLiteral("stockout:new"), values({{"item", item}, {"qty", "3"}, {"date", day(c)}})),
              QStringLiteral("Свободни са 2,5 бр от Маса: останалото е резервирано. Освободете резервацията или изпишете по-малко."));
    r = run(QStringLiteral("stockout:new"), values({{"item", item}, {"qty", "3"}, {"date", day(c)}, {"what", "scrap"}}));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Изписани 3 · складова разписка осчетоводена."));
    // The count on the accounts it proposes, 609 and 709, which the new chart lacks: saving opens them, 609 filed in
    // SAF-T as 60909, and the shortage of 0,5 (2,5 moved, 2 counted) goes to 609.
    r = run(QStringLiteral("stockcount:new"), values({{"item", item}, {"qty", "2"}, {"date", day(c)}, {"warehouse", "2"}}));
    QVERIFY(r.value(QStringLiteral("ok")).toBool());
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT group_concat(code || ' ' || kind, ', ') FROM accounts "
                                          "WHERE code IN ('609', '709') ORDER BY code")).toString(),
             QStringLiteral("609 expense, 709 income"));
    QCOMPARE(SaftService(c.db(), {}).accountOf(QStringLiteral("609")), QStringLiteral("60909"));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE debit_code = '609'")).toLongLong(), qint64(1));

    const StockService stock{c.db(), {}};
    const QDate end = c.app.periodStart().addMonths(1).addDays(-1);
    QCOMPARE(stock.onHand(item.toLongLong(), end, 1, 0), qint64(4500));
    QCOMPARE(stock.onHand(item.toLongLong(), end, 2, 0), qint64(2000));
    QCOMPARE(stock.totalValue(end), Ledger(c.db()).balance(QStringLiteral("304"), end).cents);

    c.refused(QStringLiteral("stockcosts:new"), {},
              QStringLiteral("Изберете осчетоводените документи: този с разходите и този на доставката."));
    r = c.submit(QStringLiteral("stockissue"), values({{"on", false}}));
    QVERIFY(!stock.saleIssues());
}

// Glue kept on 302, bought 10 × 4,00, and its transport of 5,00 on 304, where no item is kept: the form offers the
// transport, and spread onto the glue it takes 302 to 45,00 and 304 to nothing.
void TestFormsStock::freightOnAnAccountWithoutItems()
{
    FormCompany c;
    QVERIFY(c.submit(QStringLiteral("item:new"),
                     c.filled(QStringLiteral("item:new"), values({{"code", "Л-1"}, {"name", "Лепило"}, {"account", "302"}})))
                .value(QStringLiteral("ok"))
                .toBool());
    const qint64 glue = c.db().scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'Л-1'")).toLongLong();
    const qint64 supplier = c.db()
                                .exec(QStringLiteral("INSERT INTO partners (name, vat_number) VALUES ('Доставчик ООД', "
                                                     "'BG131071587')"))
                                .lastInsertId()
                                .toLongLong();
    DocumentService documents(c.db(), c.app.userName(), PostingAccounts{});
    DocumentInput bought;
    bought.typeCode = doctype::PurchaseInvoice;
    bought.number = QStringLiteral("100");
    bought.date = c.app.periodStart().addDays(4);
    bought.partnerId = supplier;
    DocLine line;
    line.itemId = glue;
    line.quantity = Decimal{10'000'000};
    line.price = Decimal{4'000'000};
    bought.lines = {line};
    const OpResult delivery = documents.save(bought, true);
    QVERIFY2(delivery.ok(), qPrintable(delivery.error));
    DocumentInput transport;
    transport.typeCode = doctype::PurchaseInvoice;
    transport.number = QStringLiteral("101");
    transport.date = bought.date;
    transport.partnerId = supplier;
    transport.posting.account = QStringLiteral("304");
    transport.posting.base = Money{500};
    const OpResult freight = documents.save(transport, true);
    QVERIFY2(freight.ok(), qPrintable(freight.error));

    const QVariantMap cost = c.field(QStringLiteral("stockcosts:new"), QStringLiteral("cost"));
    QCOMPARE(cost.value(QStringLiteral("value")).toString(), QString::number(freight.id));
    QVERIFY(cost.value(QStringLiteral("options")).toList().first().toMap().value(QStringLiteral("text")).toString()
                .endsWith(QStringLiteral("неразпределени 5,00")));
    c.accepted(QStringLiteral("stockcosts:new"),
               values({{"cost", QString::number(freight.id)}, {"delivery", QString::number(delivery.id)}, {"byqty", false}}),
               QStringLiteral("Разходите са разпределени върху стоките от доставката."));
    const Ledger ledger(c.db());
    const QDate end = c.app.periodStart().addMonths(1).addDays(-1);
    QCOMPARE(ledger.balance(QStringLiteral("302"), end).cents, qint64(4500));
    QCOMPARE(ledger.balance(QStringLiteral("304"), end).cents, qint64(0));
    QCOMPARE(StockService(c.db(), {}).bookValue(glue, end, 0), qint64(4500));
}

// Glue kept on 302 and a table on 304; a purchase of 100,00 on 304 without goods lines. The receipt form opens on the
// table, whose account holds the 100,00, with that value, and tells nothing open on 302: as filled it is taken in.
void TestFormsStock::receiptOpensOnWhatItsAccountHolds()
{
    FormCompany c;
    c.submit(QStringLiteral("item:new"),
             c.filled(QStringLiteral("item:new"), values({{"code", "Л-1"}, {"name", "Лепило"}, {"account", "302"}})));
    c.submit(QStringLiteral("item:new"), c.filled(QStringLiteral("item:new"), values({{"code", "М-1"}, {"name", "Маса"}})));
    const QString table = c.db().scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'М-1'")).toString();
    const qint64 supplier =
        c.db().exec(QStringLiteral("INSERT INTO partners (name, vat_number) VALUES ('Доставчик ООД', 'BG131071587')"))
            .lastInsertId()
            .toLongLong();
    DocumentInput bought;
    bought.typeCode = doctype::PurchaseInvoice;
    bought.number = QStringLiteral("100");
    bought.date = c.app.periodStart().addDays(4);
    bought.partnerId = supplier;
    bought.posting.account = QStringLiteral("304");
    bought.posting.base = Money{10000};
    const OpResult purchase = DocumentService(c.db(), c.app.userName(), PostingAccounts{}).save(bought, true);
    QVERIFY2(purchase.ok(), qPrintable(purchase.error));

    const QString key = QStringLiteral("stockin:%1").arg(purchase.id);
    QCOMPARE(c.field(key, QStringLiteral("item")).value(QStringLiteral("value")).toString(), table);
    QCOMPARE(c.field(key, QStringLiteral("value")).value(QStringLiteral("value")).toString(), QStringLiteral("100,00"));
    QCOMPARE(c.forms.form(key).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("остават за разпределяне 100,00 EUR по сметка 304"));
    c.accepted(key, c.filled(key, values({{"qty", "10"}})), QStringLiteral("Заприходени 10 за 100,00 EUR."));
    QCOMPARE(StockService(c.db(), {}).unassigned(purchase.id), qint64(0));
}

// A bolt and a phone, tracked by lots, both kept on 304; a purchase of 2 phones × 150,00 and transport 20,00, both
// on 304. The receipt form opens on the phone, the purchase's own goods, with its 300,00, not on the bolt, first by
// name, with all 320,00 of 304. Picking the bolt brings its 320,00, picking the phone again its 300,00; the phone
// made inactive is still offered for the goods bought.
void TestFormsStock::receiptOpensOnThePurchasesOwnGoods()
{
    FormCompany c;
    c.submit(QStringLiteral("item:new"),
             c.filled(QStringLiteral("item:new"), values({{"code", "Б-1"}, {"name", "Болт"}})));
    c.submit(QStringLiteral("item:new"),
             c.filled(QStringLiteral("item:new"), values({{"code", "Т-1"}, {"name", "Телефон"}})));
    const qint64 phone = c.db().scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'Т-1'")).toLongLong();
    const ItemDetails lots{{}, {}, 0, 0, stockvaluation::Average, stocktracking::Lot};
    QVERIFY(Warehousing(c.db(), c.app.userName()).setItemDetails(phone, lots).ok());
    const qint64 supplier =
        c.db().exec(QStringLiteral("INSERT INTO partners (name, vat_number) VALUES ('Доставчик ООД', 'BG131071587')"))
            .lastInsertId()
            .toLongLong();
    DocLine phones;
    phones.itemId = phone;
    phones.quantity = Decimal{2'000'000};
    phones.price = Decimal{150'000'000};
    DocLine transport;
    transport.description = QStringLiteral("Транспорт");
    transport.price = Decimal{20'000'000};
    transport.account = QStringLiteral("304");
    DocumentInput bought;
    bought.typeCode = doctype::PurchaseInvoice;
    bought.number = QStringLiteral("101");
    bought.date = c.app.periodStart().addDays(4);
    bought.partnerId = supplier;
    bought.lines = {phones, transport};
    const OpResult purchase = DocumentService(c.db(), c.app.userName(), PostingAccounts{}).save(bought, true);
    QVERIFY2(purchase.ok(), qPrintable(purchase.error));

    const QString key = QStringLiteral("stockin:%1").arg(purchase.id);
    QCOMPARE(c.field(key, QStringLiteral("item")).value(QStringLiteral("value")).toString(), QString::number(phone));
    QCOMPARE(c.field(key, QStringLiteral("value")).value(QStringLiteral("value")).toString(), QStringLiteral("300,00"));
    QCOMPARE(c.forms.form(key).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("остават за разпределяне 320,00 EUR по сметка 304"));
    const auto brought = [&] {
        QStringList out;
        for (const QVariant &o : c.field(key, QStringLiteral("item")).value(QStringLiteral("options")).toList()) {
            const QVariantMap choice = o.toMap();
            out << choice.value(QStringLiteral("text")).toString() + QLatin1Char(' ')
                       + choice.value(QStringLiteral("fills")).toMap().value(QStringLiteral("value")).toString();
        }
        return out.join(QStringLiteral(", "));
    };
    QCOMPARE(brought(), QStringLiteral("Б-1 · Болт 320,00, Т-1 · Телефон 300,00"));
    // Made inactive, the phone still takes in the goods the purchase bought.
    c.db().exec(QStringLiteral("UPDATE stock_items SET active = 0 WHERE id = ?"), {phone});
    QCOMPARE(c.field(key, QStringLiteral("item")).value(QStringLiteral("value")).toString(), QString::number(phone));
    QCOMPARE(brought(), QStringLiteral("Б-1 · Болт 320,00, Т-1 · Телефон 300,00"));
}

void TestFormsStock::operationRefusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    const QString qty = QStringLiteral("Невалидно количество (до 3 знака след запетаята).");
    QTest::newRow("empty quantity") << "stockcount:new" << "qty" << "" << qty;
    QTest::newRow("four decimals") << "stockreserve:new" << "qty" << "1,0005" << qty;
    QTest::newRow("unknown lot") << "stockout:new" << "lot" << "П-9" << "Стоката няма партида или сериен номер „П-9“.";
    QTest::newRow("bad date") << "stockmove:new" << "date" << "31.02.2026" << "Датата е във вид дд.мм.гггг.";
    QTest::newRow("bad value") << "stockback:new" << "value" << "абв" << "Невалидна стойност.";
    QTest::newRow("bad amount") << "stockdown:new" << "amount" << "" << "Невалидна сума.";
    QTest::newRow("service refuses") << "stockout:new" << "account" << "304"
                                     << "Изберете сметката, която поема отчетната стойност.";
}

void TestFormsStock::operationRefusals()
{
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    FormCompany c;
    c.submit(QStringLiteral("item:new"), c.filled(QStringLiteral("item:new"), values({{"code", "М-1"}, {"name", "Маса"}})));
    c.submit(QStringLiteral("warehouse:new"), values({{"code", "МГ"}, {"name", "Магазин"}, {"active", true}}));
    c.submit(QStringLiteral("stockback:new"),
             c.filled(QStringLiteral("stockback:new"), values({{"qty", "10"}, {"value", "100"}, {"date", day(c)}})));
    QVariantMap v = c.filled(key, values({{"qty", "1"}, {"value", "1"}, {"amount", "1"}, {"date", day(c)}}));
    v.insert(field, value);
    c.refused(key, v, error);
}

// The write-down opens on an account for its cost: the chart's account of impairments where it has one, else 609,
// which the new chart lacks and saving opens, filed in SAF-T as 60909. 10 in stock at 10,00 written down by 25,00:
// Дт 609 / Кт 304 25,00.
void TestFormsStock::writeDownAccount()
{
    FormCompany c;
    c.submit(QStringLiteral("item:new"), c.filled(QStringLiteral("item:new"), values({{"code", "М-1"}, {"name", "Маса"}})));
    const QString item = c.db().scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'М-1'")).toString();
    QVERIFY(c.submit(QStringLiteral("stockback:new"),
                     c.filled(QStringLiteral("stockback:new"),
                              values({{"item", item}, {"qty", "10"}, {"value", "100"}, {"date", day(c)}})))
                .value(QStringLiteral("ok"))
                .toBool());
    const QString key = QStringLiteral("stockdown:new");
    QCOMPARE(c.field(key, QStringLiteral("account")).value(QStringLiteral("value")).toString(), QStringLiteral("609"));
    QVERIFY(c.forms.form(key).value(QStringLiteral("subtitle")).toString().endsWith(
        QStringLiteral("Сметка 609 „Други разходи“ я няма в сметкоплана: при запис тя се открива, в SAF-T като 60909.")));
    c.accepted(key, c.filled(key, values({{"item", item}, {"amount", "25"}, {"date", day(c)}, {"post", true}})),
               QStringLiteral("Обезценката е осчетоводена."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents) "
                                          "FROM entries WHERE debit_code = '609'"))
                 .toString(),
             QStringLiteral("609/304 2500"));
    QCOMPARE(SaftService(c.db(), {}).accountOf(QStringLiteral("609")), QStringLiteral("60909"));

    c.db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES "
                               "('6095', '6', 'Разходи от обезценка на стоки', 'expense')"));
    QCOMPARE(c.field(key, QStringLiteral("account")).value(QStringLiteral("value")).toString(), QStringLiteral("6095"));
}

QTEST_MAIN(TestFormsStock)
#include "tst_forms_stock.moc"
