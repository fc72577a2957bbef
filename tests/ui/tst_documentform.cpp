// The document form driven as the new-document dialog drives it: defaults, rules, choice lists,
// the preview after each change, the refusals and what is saved.

#include "docformfixture.h"

#include "core/documentrepository.h"
#include "core/taxsets.h"
#include "services/bank.h"
#include "services/documents.h"
#include "services/oss.h"
#include "services/settlements.h"
#include "services/vat.h"
#include "ui/documentform.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The preview rows as "debit>credit amount".
QStringList rows(const DocumentForm &form)
{
    QStringList list;
    for (const QVariant &v : form.lines()) {
        const QVariantMap l = v.toMap();
        list << QStringLiteral("%1>%2 %3").arg(l.value(QStringLiteral("debit")).toString(),
                                               l.value(QStringLiteral("credit")).toString(),
                                               l.value(QStringLiteral("amount")).toString());
    }
    return list;
}

QStringList values(const QVariantList &options)
{
    QStringList list;
    for (const QVariant &o : options)
        list << o.toMap().value(QStringLiteral("value")).toString();
    return list;
}

// A new document's date: the last day of the company's current period 03.2026, which today is past.
QString workingDay()
{
    return QStringLiteral("31.03.2026");
}

// The preset of the expense report, as the command of the accountable persons' view gives it.
QVariantMap expenseReport()
{
    return {{QStringLiteral("type"), QStringLiteral("АО")},
            {QStringLiteral("debit"), QStringLiteral("602")},
            {QStringLiteral("credit"), QStringLiteral("422")},
            {QStringLiteral("basis"), QStringLiteral("Авансов отчет")},
            {QStringLiteral("multi"), true}};
}

QStringList fieldLabels(const QVariantList &fields)
{
    QStringList list;
    for (const QVariant &f : fields)
        list << f.toMap().value(QStringLiteral("label")).toString();
    return list;
}

Document stored(const DocCompany &c, qint64 id)
{
    const std::optional<Document> doc = DocumentRepository(c.db()).load(id);
    return doc.value_or(Document{});
}

} // namespace

class TestDocumentForm : public QObject {
    Q_OBJECT

private slots:
    void defaultsOfEachKind_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("partner"); // the name of the default partner
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QString>("ledgerHint");
        QTest::newRow("sell") << "sell" << "sell" << "Продажба на стоки" << "702" << "" << "" << "Клиент ООД" << "ФА"
                              << "Дневник за продажбите, колони 11 и 12";
        // A purchase at 20 % with no amount yet: the columns of the tax credit, as once the amount is in.
        QTest::newRow("buy") << "buy" << "buy" << "Доставка на стоки" << "304" << "" << "" << "Доставчик ЕООД" << "ФП"
                             << "Дневник за покупките, колони 10 и 11";
        QTest::newRow("vop") << "vop" << "vop" << "ВОП на стоки" << "304" << "" << "" << "Lieferant GmbH" << "ПР"
                             << "Продажби, колони 13 и 15 · покупки, колони 10 и 11";
        QTest::newRow("bank") << "bank" << "bank" << "Плащане към доставчик" << "" << "401" << "503" << "" << "БИ"
                              << "Не участва в дневниците по ЗДДС";
        QTest::newRow("cash") << "cash" << "cash" << "Разход в брой" << "" << "601" << "501" << "" << "РКО"
                              << "Не участва в дневниците по ЗДДС";
        QTest::newRow("order") << "order" << "order" << "Счетоводна операция" << "" << "602" << "401" << "" << "МО"
                               << "Не участва в дневниците по ЗДДС";
        QTest::newRow("empty") << "" << "order" << "Счетоводна операция" << "" << "602" << "401" << "" << "МО"
                               << "Не участва в дневниците по ЗДДС";
    }

    void defaultsOfEachKind()
    {
        QFETCH(QString, asked);
        QFETCH(QString, kind);
        QFETCH(QString, basis);
        QFETCH(QString, account);
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(QString, partner);
        QFETCH(QString, typeCode);
        QFETCH(QString, ledgerHint);
        DocCompany c;
        DocumentForm form;
        form.setDate(QStringLiteral("01.01.2020"));
        form.reset(asked);
        QCOMPARE(form.kind(), kind);
        QCOMPARE(form.basis(), basis);
        QCOMPARE(form.account(), account);
        QCOMPARE(form.debit(), debit);
        QCOMPARE(form.credit(), credit);
        QCOMPARE(form.date(), workingDay());
        QCOMPARE(form.rate(), QStringLiteral("20"));
        QCOMPARE(form.rangeId(), QStringLiteral("0"));
        QCOMPARE(form.typeCode(), typeCode);
        QCOMPARE(form.ledgerHint(), ledgerHint);
        QCOMPARE(form.title(), QStringLiteral("Нов документ"));
        QCOMPARE(form.currency(), QStringLiteral("EUR"));
        QVERIFY(!form.multi());
        QVERIFY(!form.byLines());
        QVERIFY(!form.isTrade());
        QCOMPARE(form.grid()->count(), 1);
        QCOMPARE(form.invoiceLines()->count(), 1);
        const qint64 expected = partner.isEmpty() ? 0
                                                  : c.db().scalar(QStringLiteral("SELECT id FROM partners WHERE name = ?"),
                                                                  {partner}).toLongLong();
        QCOMPARE(qint64(form.partnerId()), expected);
        QCOMPARE(form.numberEditable(), kind == QLatin1String("buy"));
        QCOMPARE(form.deals().isEmpty(), !form.isInvoice());
    }

    // The preview names the ledger columns of the deal the document takes: the default one, then a chosen one.
    void ledgerColumnsOfTheDeal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("deal");
        QTest::addColumn<QString>("hint");
        QTest::newRow("by the rate") << "sell" << "100" << "" << "Дневник за продажбите, колони 11 и 12";
        QTest::newRow("intra-Community supply") << "sell" << "100" << "ВОД" << "Дневник за продажбите, колона 20";
        QTest::newRow("reduced rate") << "sell" << "100" << "09" << "Дневник за продажбите, колони 17 и 18";
        // A purchase at 20 % takes the tax credit's columns, before its amount is in as after.
        QTest::newRow("empty purchase") << "buy" << "" << "" << "Дневник за покупките, колони 10 и 11";
        QTest::newRow("purchase") << "buy" << "100" << "" << "Дневник за покупките, колони 10 и 11";
        QTest::newRow("purchase without credit") << "buy" << "100" << "БДК" << "Дневник за покупките, колона 9";
    }

    void ledgerColumnsOfTheDeal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, base);
        QFETCH(QString, deal);
        QFETCH(QString, hint);
        DocCompany c;
        DocumentForm form;
        form.reset(kind);
        form.setBase(base);
        form.setDeal(deal);
        QCOMPARE(form.ledgerHint(), hint);
    }

    void choiceLists()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        const QVariantList partners = form.partnerOptions();
        QCOMPARE(partners.size(), 3); // the inactive partner is left out
        QCOMPARE(partners.at(0).toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Клиент ООД · BG175074752"));
        QCOMPARE(partners.at(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Доставчик ЕООД"));
        QCOMPARE(partners.at(1).toMap().value(QStringLiteral("role")).toString(), QStringLiteral("Доставчик"));
        QCOMPARE(values(form.accountOptions()), (QStringList{"702", "703"}));
        QVERIFY(values(form.allAccounts()).contains(QStringLiteral("4532")));
        QVERIFY(!values(form.allAccounts()).contains(QStringLiteral("4")));
        QCOMPARE(form.currencyOptions().constFirst().toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("EUR · евро"));
        QVERIFY(values(form.currencyOptions()).contains(QStringLiteral("USD")));
        QCOMPARE(form.deals().constFirst().toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Автоматично · по ставката и държавата на контрагента"));
        // The OSS sale's deal, which names no member state here, is offered only to a draft of that sale (below).
        QVERIFY(values(form.deals()).contains(QStringLiteral("ВОД")) && !values(form.deals()).contains(vatdeal::Oss));
        QCOMPARE(form.numberHint(), QStringLiteral("№ 0000000001 · автоматично"));
        QVERIFY(form.ranges().isEmpty());

        c.db().exec(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) "
                                   "VALUES ('ФА', 'Обект Пловдив', 5000, 5001, 5000)"));
        QCOMPARE(values(form.ranges()), QStringList{"0"});
        c.db().exec(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) "
                                   "VALUES ('ФА', 'Обект Варна', 7000, 7000, 7999)"));
        const QVariantList ranges = form.ranges();
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges.at(1).toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Обект Варна · следващ № 7000"));

        form.reset(QStringLiteral("buy"));
        QCOMPARE(values(form.accountOptions()), (QStringList{"304", "601", "602"}));
        QCOMPARE(form.numberHint(), QString());

        const OssSale oss{QDate(2026, 3, 10), c.customer, QStringLiteral("DE"), osskind::Goods, {}, Money{10000},
                          Decimal{19'000'000}, QStringLiteral("702")};
        QVERIFY(form.load(OssService{c.db(), c.app->userName()}.sell(oss, false).id));
        QCOMPARE(form.deal(), vatdeal::Oss);
        QVERIFY(values(form.deals()).contains(vatdeal::Oss));
    }

    void presets()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("cash"), {{QStringLiteral("debit"), QStringLiteral("@cash")},
                                            {QStringLiteral("credit"), QStringLiteral("411")},
                                            {QStringLiteral("basis"), QStringLiteral("Постъпление в брой")},
                                            {QStringLiteral("type"), QStringLiteral("АО")}});
        QCOMPARE(form.debit(), QStringLiteral("501"));
        QCOMPARE(form.typeCode(), QStringLiteral("ПКО")); // money into the cash register
        QCOMPARE(form.title(), QStringLiteral("Нов документ"));

        form.reset(QStringLiteral("sell"), {{QStringLiteral("partnerName"), QStringLiteral("Доставчик")},
                                            {QStringLiteral("account"), QStringLiteral("703")}});
        QCOMPARE(qint64(form.partnerId()), c.supplier);
        QCOMPARE(form.account(), QStringLiteral("703"));
        form.reset(QStringLiteral("sell"), {{QStringLiteral("partnerName"), QStringLiteral("Няма такъв")}});
        QCOMPARE(qint64(form.partnerId()), c.customer);

        // The expense report on 422, which the chart lacks: opening it writes nothing, and it offers the account as
        // the first report saved will open it. Left for another form, still nothing is written.
        QVERIFY(!c.db().scalar(QStringLiteral("SELECT 1 FROM accounts WHERE code = '422'")).isValid());
        const QString before = snapshot(c.db());
        form.reset(QStringLiteral("order"), expenseReport());
        QCOMPARE(snapshot(c.db()), before);
        QCOMPARE(form.title(), QStringLiteral("Авансов отчет"));
        QCOMPARE(form.typeCode(), QStringLiteral("АО"));
        QVERIFY(form.multi());
        QCOMPARE(form.grid()->data(form.grid()->index(0), LineGridModel::CreditRole).toString(), QStringLiteral("422"));
        QVERIFY(values(form.allAccounts()).contains(QStringLiteral("422")));
        form.grid()->setCurrent(0);
        QCOMPARE(fieldLabels(form.grid()->currentFields()), QStringList{QStringLiteral("Служител *")});
        form.reset(QStringLiteral("cash"), {{QStringLiteral("debit"), QStringLiteral("422")},
                                            {QStringLiteral("credit"), QStringLiteral("@cash")}});
        form.setAmount(QStringLiteral("200"));
        QCOMPARE(rows(form), QStringList{QStringLiteral("422>501 200,00")});
        QCOMPARE(fieldLabels(form.analytics()), QStringList{QStringLiteral("Служител *")});
        form.reset(QStringLiteral("order"));
        QVERIFY(!values(form.allAccounts()).contains(QStringLiteral("422")));
        QCOMPARE(snapshot(c.db()), before);
    }

    // The first expense report saved opens account 422 in its own transaction, for a user who may enter documents but
    // not manage the chart, and the account's record names that user; a report refused leaves the chart as it was.
    void expenseReportOpensTheAccount_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("error");
        QTest::newRow("entered by a user of the journal") << QStringList{"ops.view", "ops.enter"} << QString();
        QTest::newRow("refused without the entry right")
            << QStringList{"ops.view"}
            << QStringLiteral("Нямате право за това действие: Операции · въвеждане и редакция (роля Оператор).");
    }
    void expenseReportOpensTheAccount()
    {
        QFETCH(QStringList, rights);
        QFETCH(QString, error);
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('clerk', 'Оператор')"));
        for (const QString &right : rights)
            c.db().exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('clerk', ?)"), {right});
        c.db().exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', 'clerk')"));
        c.app->startSession();
        c.app->updateRights();
        QCOMPARE(c.app->userName(), QStringLiteral("Петя Стоянова"));
        const qint64 employee =
            c.db()
                .exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES ('Иван Иванов', "
                                     "'2025-01-01', 150000)"))
                .lastInsertId()
                .toLongLong();

        DocumentForm form;
        form.reset(QStringLiteral("order"), expenseReport());
        form.setDate(QStringLiteral("10.03.2026"));
        LineGridModel *grid = form.grid();
        grid->setValue(0, QStringLiteral("amount"), QStringLiteral("84,50"));
        grid->setCurrent(0);
        grid->setFeature(QStringLiteral("employee"), QString::number(employee));
        const qint64 id = form.save(false);
        const QVariant opened = c.db().scalar(QStringLiteral("SELECT name || ' ' || kind FROM accounts WHERE code = '422'"));
        if (!error.isEmpty()) {
            QCOMPARE(id, 0);
            QCOMPARE(form.error(), error);
            QVERIFY(!opened.isValid());
            QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM account_features WHERE account_code = '422'"))
                         .toInt(),
                     0);
            return;
        }
        QVERIFY2(id > 0, qPrintable(form.error()));
        QCOMPARE(opened.toString(), QStringLiteral("Подотчетни лица active_passive"));
        QCOMPARE(c.db()
                     .scalar(QStringLiteral("SELECT group_concat(feature || '=' || required) FROM account_features "
                                            "WHERE account_code = '422'"))
                     .toString(),
                 QStringLiteral("employee=1"));
        QCOMPARE(c.db()
                     .scalar(QStringLiteral("SELECT group_concat(user_name, '|') FROM audit_log "
                                            "WHERE action = 'Добавена сметка 422 Подотчетни лица'"))
                     .toString(),
                 QStringLiteral("Петя Стоянова"));
        const Document doc = stored(c, id);
        QCOMPARE(doc.typeCode, QStringLiteral("АО"));
        QCOMPARE(doc.lines.size(), 1);
        QCOMPARE(doc.lines.first().credit, QStringLiteral("422"));
        QCOMPARE(doc.lines.first().employeeId, employee);
        QCOMPARE(doc.lines.first().amount, Money{8450});
    }

    void datesReadBothWays()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("order"));
        form.setDate(QStringLiteral(" 1.2.2026 "));
        QCOMPARE(form.input().date, QDate(2026, 2, 1));
        form.setDate(QStringLiteral("01.02.2026"));
        QCOMPARE(form.input().date, QDate(2026, 2, 1));
        form.setDate(QStringLiteral("31.02.2026"));
        QVERIFY(!form.input().date.isValid());
    }

    // The tax in US dollars is converted at the rate of the day it becomes chargeable (ЗДДС, чл. 26, ал. 6): the
    // tax event's date of 10.03 (1,10), not the invoice's of 15.03 (1,20), whichever is filled first; again when the
    // tax event moves to 05.03 (1,05); a rate typed by hand stays.
    void rateOfTheTaxEvent_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("rate");
        QTest::newRow("the currency before the dates")
            << QStringList{"USD", "date 15.03.2026", "event 10.03.2026"} << "1,1000";
        QTest::newRow("the dates before the currency")
            << QStringList{"date 15.03.2026", "event 10.03.2026", "USD"} << "1,1000";
        QTest::newRow("the tax event moves")
            << QStringList{"USD", "date 15.03.2026", "event 10.03.2026", "event 05.03.2026"} << "1,0500";
        QTest::newRow("without a tax event, the invoice's date") << QStringList{"date 15.03.2026", "USD"} << "1,2000";
        QTest::newRow("the tax event cleared")
            << QStringList{"USD", "date 15.03.2026", "event 10.03.2026", "event "} << "1,2000";
        QTest::newRow("a rate typed by hand stays")
            << QStringList{"USD", "date 15.03.2026", "rate 1,3", "event 05.03.2026"} << "1,3";
        QTest::newRow("another currency again proposes")
            << QStringList{"USD", "rate 1,3", "EUR", "USD", "date 15.03.2026", "event 10.03.2026"} << "1,1000";
    }

    void rateOfTheTaxEvent()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, rate);
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                                   "('2026-03-05', 'USD', 1050000), ('2026-03-10', 'USD', 1100000), "
                                   "('2026-03-15', 'USD', 1200000)"));
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setByLines(true);
        for (const QString &step : steps) {
            const QString value = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("date ")))
                form.setDate(value);
            else if (step.startsWith(QLatin1String("event ")))
                form.setTaxEventDate(value);
            else if (step.startsWith(QLatin1String("rate ")))
                form.setFxRate(value);
            else
                form.pickCurrency(step);
        }
        QCOMPARE(form.fxRate(), rate);
        QCOMPARE(form.input().extras.fxRate, Decimal::parse(rate).value_or(Decimal{}));
    }

    void salesInvoiceByOneAmount()
    {
        DocCompany c;
        DocumentForm form;
        QSignalSpy saved(&form, &DocumentForm::saved);
        form.reset(QStringLiteral("sell"));
        form.setDate(QStringLiteral("5.3.2026"));
        form.setPartnerId(int(c.customer));
        form.applyPartnerRule();
        form.setBasis(QStringLiteral("Продажба на кафе"));
        form.applyBasisRule();
        QCOMPARE(rows(form), QStringList{});
        form.setBase(QStringLiteral("100"));
        QCOMPARE(rows(form), (QStringList{"411>702 100,00", "411>4532 20,00"}));
        QCOMPARE(form.total(), QStringLiteral("120,00"));
        form.setRate(QStringLiteral("9"));
        form.pickDeal(QString());
        QCOMPARE(rows(form), (QStringList{"411>702 100,00", "411>4532 9,00"}));
        QCOMPARE(form.total(), QStringLiteral("109,00"));
        QCOMPARE(form.lines().constFirst().toMap().value(QStringLiteral("creditName")).toString(),
                 QStringLiteral("Приходи от продажби на стоки"));
        QCOMPARE(form.input().dueDate, QDate(2026, 4, 4));

        const qint64 id = form.save(true);
        QVERIFY(id > 0);
        QCOMPARE(form.error(), QString());
        const Document doc = stored(c, id);
        QVERIFY(doc.posted);
        QCOMPARE(doc.typeCode, QStringLiteral("ФА"));
        QCOMPARE(doc.date, QDate(2026, 3, 5));
        QCOMPARE(doc.partnerId, c.customer);
        QCOMPARE(doc.basis, QStringLiteral("Продажба на кафе"));
        QCOMPARE(doc.vatBase, std::optional<Money>(Money{10000}));
        QCOMPARE(doc.vatRate, std::optional<Decimal>(Decimal{9'000'000}));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toLongLong(), id);
        // Issued by the one who saved it; a customer without an address is said, not refused.
        QCOMPARE(doc.extras.composer, c.app->userName());
        QCOMPARE(saved.at(0).at(1).toString(),
                 QStringLiteral("Осчетоводен документ ФА 1. Контрагентът „Клиент ООД“ няма адрес и фактурата е без "
                                "адреса на получателя: попълнете го в „Номенклатури › Контрагенти“."));
        QCOMPARE(c.app->undoLabel().isEmpty(), false);
    }

    void salesInvoiceByGoodsLines()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setDate(QStringLiteral("10.03.2026"));
        form.setBase(QStringLiteral("100"));
        form.setRate(QStringLiteral("9"));
        form.setByLines(true);
        QVERIFY(form.byLines());
        InvoiceLinesModel *lines = form.invoiceLines();
        QCOMPARE(lines->count(), 1);
        QCOMPARE(lines->data(lines->index(0), InvoiceLinesModel::PriceRole).toString(), QStringLiteral("100,00"));
        QCOMPARE(lines->data(lines->index(0), InvoiceLinesModel::RateRole).toString(), QStringLiteral("9"));
        QCOMPARE(form.total(), QStringLiteral("109,00"));

        lines->append();
        lines->setValue(1, QStringLiteral("item"), QString::number(c.coffee));
        QCOMPARE(lines->data(lines->index(1), InvoiceLinesModel::TextRole).toString(), QStringLiteral("Кафе на зърна"));
        QCOMPARE(lines->data(lines->index(1), InvoiceLinesModel::PriceRole).toString(), QStringLiteral("12,50"));
        QCOMPARE(lines->data(lines->index(1), InvoiceLinesModel::UnitRole).toString(), QStringLiteral("кг"));
        lines->setValue(1, QStringLiteral("quantity"), QStringLiteral("2"));
        QCOMPARE(form.total(), QStringLiteral("139,00"));
        lines->append();
        lines->setValue(2, QStringLiteral("text"), QStringLiteral("Доставка"));
        lines->setValue(2, QStringLiteral("price"), QStringLiteral("10"));
        lines->setValue(2, QStringLiteral("rate"), QStringLiteral("20"));
        QCOMPARE(form.total(), QStringLiteral("151,00"));

        const qint64 id = form.save(false);
        QVERIFY2(id > 0, qPrintable(form.error()));
        const Document doc = stored(c, id);
        QVERIFY(!doc.posted);
        QCOMPARE(doc.docLines.size(), 3);
        QCOMPARE(doc.docLines.at(1).itemId, c.coffee);
        QCOMPARE(doc.extras.composer, c.app->userName());
        QCOMPARE(doc.total(), Money{15100});
    }

    void priceFollowsTheQuantity_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("price");
        // The customer's price list: 12,50 from any quantity, 11 from 10 kg.
        QTest::newRow("item, then 12") << QStringList{"item", "quantity:12"} << "11,00";
        QTest::newRow("12, then the item") << QStringList{"quantity:12", "item"} << "11,00";
        QTest::newRow("back below the break") << QStringList{"item", "quantity:12", "quantity:5"} << "12,50";
        QTest::newRow("a typed price stays") << QStringList{"item", "price:13", "quantity:12"} << "13";
        QTest::newRow("a cleared price follows again")
            << QStringList{"item", "price:13", "price:", "quantity:12"} << "11,00";
    }

    void priceFollowsTheQuantity()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, price);
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO price_lists (name, valid_from) VALUES ('Едро', '2026-01-01')"));
        c.db().exec(QStringLiteral("INSERT INTO price_list_items (price_list_id, item_id, min_qty_micros, price_micros) "
                                   "VALUES (1, ?, 0, 12500000), (1, ?, 10000000, 11000000)"),
                    {c.coffee, c.coffee});
        c.db().exec(QStringLiteral("UPDATE partners SET price_list_id = 1 WHERE id = ?"), {c.customer});
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setDate(QStringLiteral("10.03.2026"));
        form.setPartnerId(int(c.customer));
        form.setByLines(true);
        InvoiceLinesModel *lines = form.invoiceLines();
        for (const QString &step : steps) {
            if (step == QLatin1String("item"))
                lines->setValue(0, QStringLiteral("item"), QString::number(c.coffee));
            else
                lines->setValue(0, step.section(QLatin1Char(':'), 0, 0), step.section(QLatin1Char(':'), 1));
        }
        QCOMPARE(lines->data(lines->index(0), InvoiceLinesModel::PriceRole).toString(), price);
    }

    void switchingEntryModes()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setMulti(true); // not for invoices
        QVERIFY(!form.multi());
        form.setByLines(true);
        QCOMPARE(form.invoiceLines()->count(), 1);
        QCOMPARE(form.invoiceLines()->data(form.invoiceLines()->index(0), InvoiceLinesModel::PriceRole).toString(),
                 QString());

        form.reset(QStringLiteral("order"));
        form.setByLines(true); // only for invoices
        QVERIFY(!form.byLines());
        form.setAmount(QStringLiteral("50"));
        form.setMulti(true);
        LineGridModel *grid = form.grid();
        QCOMPARE(grid->count(), 1);
        QCOMPARE(grid->data(grid->index(0), LineGridModel::AmountRole).toString(), QStringLiteral("50,00"));
        grid->append();
        grid->setValue(1, QStringLiteral("debit"), QStringLiteral("601"));
        grid->setValue(1, QStringLiteral("amount"), QStringLiteral("25"));
        QCOMPARE(rows(form), (QStringList{"602>401 50,00", "601>401 25,00"}));
        QCOMPARE(form.total(), QStringLiteral("75,00"));
        grid->setValue(0, QStringLiteral("debit"), QStringLiteral("304"));
        form.setMulti(false);
        QCOMPARE(form.debit(), QStringLiteral("304"));
        QCOMPARE(form.amount(), QStringLiteral("50,00"));
        QCOMPARE(rows(form), QStringList{"304>401 50,00"});
    }

    void purchaseInvoiceWithTypedNumber()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("buy"));
        form.setDate(QStringLiteral("12.03.2026"));
        form.setNumber(QStringLiteral("0000004711"));
        form.setBase(QStringLiteral("250,00"));
        QCOMPARE(rows(form), (QStringList{"304>401 250,00", "4531>401 50,00"}));
        const qint64 id = form.save(true);
        QVERIFY2(id > 0, qPrintable(form.error()));
        const Document doc = stored(c, id);
        QCOMPARE(doc.number, QStringLiteral("0000004711"));
        QCOMPARE(doc.partnerId, c.supplier);
        QCOMPARE(doc.total(), Money{30000});
    }

    void bankPaymentSettlesAnInvoice()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("buy"));
        form.setDate(QStringLiteral("02.03.2026"));
        form.setNumber(QStringLiteral("88"));
        form.setBase(QStringLiteral("100"));
        form.setAccount(QStringLiteral("602"));
        const qint64 purchase = form.save(true);
        QVERIFY(purchase > 0);

        form.reset(QStringLiteral("bank"));
        form.setDate(QStringLiteral("20.03.2026"));
        QCOMPARE(form.settleOptions().size(), 2);
        QVERIFY(form.showSettle());
        const QVariantMap item = form.settleOptions().at(1).toMap();
        QCOMPARE(item.value(QStringLiteral("remaining")).toString(), QStringLiteral("120,00"));
        form.pickSettlement(item.value(QStringLiteral("value")).toString());
        QCOMPARE(form.amount(), QStringLiteral("120,00"));
        QCOMPARE(form.basis(), QStringLiteral("Плащане по ф-ра 88"));
        QCOMPARE(rows(form), QStringList{"401>503 120,00"});
        const DocumentInput in = form.input();
        QCOMPARE(in.partnerId, c.supplier);
        QCOMPARE(in.partnerLabel, QStringLiteral("Разплащателна сметка в евро"));
        QCOMPARE(in.settlements.size(), 1);
        QCOMPARE(in.settlements.constFirst().amount, Money{12000});

        const qint64 id = form.save(true);
        QVERIFY2(id > 0, qPrintable(form.error()));
        const QList<SettlementInput> rowsSaved = SettlementService{c.db()}.forDocument(id);
        QCOMPARE(rowsSaved.size(), 1);
        QCOMPARE(rowsSaved.constFirst().key, item.value(QStringLiteral("value")).toString());
        QCOMPARE(stored(c, id).typeCode, QStringLiteral("БИ"));

        // A receipt from a customer offers the receivables, of which there are none.
        form.reset(QStringLiteral("bank"));
        form.setDebit(QStringLiteral("503"));
        form.setCredit(QStringLiteral("411"));
        QCOMPARE(values(form.settleOptions()), QStringList{""});
        form.setCredit(QStringLiteral("602"));
        form.setDebit(QStringLiteral("304"));
        QVERIFY(form.settleOptions().isEmpty());

        // The supplier credits the whole purchase: the 120,00 paid are its to give back, by a line crediting 401.
        ReceivedNote note;
        note.number = QStringLiteral("КИ-1");
        note.issued = QDate(2026, 3, 21);
        note.received = QDate(2026, 3, 21);
        note.base = Money{10000};
        note.reason = QStringLiteral("върната стока");
        QCOMPARE(DocumentService(c.db(), c.app->userName(), PostingAccounts{}).receivedNote(purchase, note).error,
                 QString());
        form.reset(QStringLiteral("bank"));
        QCOMPARE(values(form.settleOptions()), QStringList{""});
        form.setDebit(QStringLiteral("503"));
        form.setCredit(QStringLiteral("401"));
        const QVariantMap back = form.settleOptions().at(1).toMap();
        QCOMPARE(back.value(QStringLiteral("remaining")).toString(), QStringLiteral("120,00"));
        form.pickSettlement(back.value(QStringLiteral("value")).toString());
        QCOMPARE(form.amount(), QStringLiteral("120,00"));
        QCOMPARE(form.basis(), QStringLiteral("Възстановяване по ф-ра 88"));
        const qint64 refund = form.save(true);
        QVERIFY2(refund > 0, qPrintable(form.error()));
        QCOMPARE(SettlementService{c.db()}.forDocument(refund).constFirst().amount, Money{-12000});
        QCOMPARE(SettlementService{c.db()}.items(SettlementSide::Payable, true).size(), 0);
    }

    void cashDraftAndPost()
    {
        DocCompany c;
        DocumentForm form;
        QSignalSpy saved(&form, &DocumentForm::saved);
        form.reset(QStringLiteral("cash"), {{QStringLiteral("debit"), QStringLiteral("@cash")},
                                            {QStringLiteral("credit"), QStringLiteral("411")}});
        form.setDate(QStringLiteral("10.03.2026"));
        form.setAmount(QStringLiteral("30"));
        QVERIFY(form.save(false) > 0);
        QCOMPARE(saved.last().at(1).toString(), QStringLiteral("Записана чернова ПКО"));
        QCOMPARE(c.app->undoLabel().isEmpty(), false);
        QVERIFY2(form.save(true) > 0, qPrintable(form.error()));
        QVERIFY(saved.last().at(1).toString().startsWith(QStringLiteral("Осчетоводен документ ПКО ")));
        QVERIFY(!saved.last().at(1).toString().contains(QStringLiteral("период")));

        // A document of a later month than the one shown says where it will show; a draft ("чернова") as "тя".
        for (const bool post : {true, false}) {
            form.reset(QStringLiteral("cash"), {{QStringLiteral("debit"), QStringLiteral("@cash")},
                                                {QStringLiteral("credit"), QStringLiteral("411")}});
            form.setDate(QStringLiteral("10.04.2026"));
            form.setAmount(QStringLiteral("5"));
            QVERIFY2(form.save(post) > 0, qPrintable(form.error()));
            QVERIFY2(saved.last().at(1).toString().endsWith(
                         QStringLiteral(". %1 е от период 04.2026 и ще се вижда в журнала, когато 04.2026 е текущият период.")
                             .arg(post ? QStringLiteral("Той") : QStringLiteral("Тя"))),
                     qPrintable(saved.last().at(1).toString()));
        }

        // Paying out more than the register holds is refused by the service, with its own text.
        form.reset(QStringLiteral("cash"));
        form.setDate(QStringLiteral("10.03.2026"));
        form.setAmount(QStringLiteral("500"));
        const QString before = snapshot(c.db());
        QCOMPARE(form.save(true), 0);
        QVERIFY(!form.error().isEmpty());
        QCOMPARE(snapshot(c.db()), before);
    }

    void manualOrderOfSeveralLines()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("order"));
        form.setDate(QStringLiteral("31.03.2026"));
        form.setBasis(QStringLiteral("Начисляване"));
        form.setMulti(true);
        LineGridModel *grid = form.grid();
        grid->setValue(0, QStringLiteral("amount"), QStringLiteral("40"));
        grid->append();
        grid->setValue(1, QStringLiteral("debit"), QStringLiteral("601"));
        grid->setValue(1, QStringLiteral("credit"), QStringLiteral("304"));
        grid->setValue(1, QStringLiteral("amount"), QStringLiteral("60"));
        grid->setValue(1, QStringLiteral("note"), QStringLiteral("Вложени материали"));
        QCOMPARE(rows(form), (QStringList{"602>401 40,00", "601>304 60,00"}));
        QCOMPARE(form.total(), QStringLiteral("100,00"));
        const qint64 id = form.save(true);
        QVERIFY2(id > 0, qPrintable(form.error()));
        const Document doc = stored(c, id);
        QCOMPARE(doc.typeCode, QStringLiteral("МО"));
        QCOMPARE(doc.lines.size(), 2);
        QCOMPARE(doc.lines.at(1).note, QStringLiteral("Вложени материали"));
        QCOMPARE(doc.linesTotal(), Money{10000});
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("preset");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("error");
        const QString bad = QStringLiteral("Въведете дата във вида дд.мм.гггг.");
        QTest::newRow("date") << "order" << QVariantMap{{"amount", "5"}} << "2026-03-10" << false << bad;
        QTest::newRow("day 32") << "order" << QVariantMap{{"amount", "5"}} << "32.01.2026" << false
                                << QStringLiteral("Датата 32.01.2026 не съществува.");
        QTest::newRow("no base") << "sell" << QVariantMap{{"base", ""}} << "10.03.2026" << false
                                 << QStringLiteral("Въведете данъчна основа, по-голяма от нула.");
        QTest::newRow("no such day") << "order" << QVariantMap{{"amount", "5"}} << "31.02.2026" << false
                                     << QStringLiteral("Датата 31.02.2026 не съществува.");
        QTest::newRow("letters for base") << "sell" << QVariantMap{{"base", "сто"}} << "10.03.2026" << false
                                          << QStringLiteral("Данъчната основа „сто“ не е число.");
        QTest::newRow("letters for amount") << "order" << QVariantMap{{"amount", "5 лв"}} << "10.03.2026" << false
                                            << QStringLiteral("Сумата „5 лв“ не е число.");
        QTest::newRow("three decimals") << "order" << QVariantMap{{"amount", "1,005"}} << "10.03.2026" << false
                                        << QStringLiteral("Сумата „1,005“ е с повече от два знака след десетичната запетая.");
        const QString limit = QStringLiteral("най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
        QTest::newRow("base too large") << "sell" << QVariantMap{{"base", "999 999 999 999"}} << "10.03.2026" << false
                                        << QStringLiteral("Данъчната основа е твърде голяма: ") + limit;
        QTest::newRow("amount too large") << "bank" << QVariantMap{{"amount", "100000000000"}} << "10.03.2026"
                                          << false << QStringLiteral("Сумата е твърде голяма: ") + limit;
        QTest::newRow("beyond 64 bits") << "order" << QVariantMap{{"amount", "-99999999999999999999"}}
                                        << "10.03.2026" << false << QStringLiteral("Сумата е твърде голяма: ") + limit;
        QTest::newRow("line amount too large") << "order" << QVariantMap{{"amount", "999999999999"}} << "10.03.2026"
                                               << true << QStringLiteral("Ред 1: сумата е твърде голяма: ") + limit;
        QTest::newRow("same accounts") << "order" << QVariantMap{{"amount", "5"}, {"credit", "602"}} << "10.03.2026"
                                       << false << QStringLiteral("Въведете сума и различни сметки по дебит и кредит.");
        QTest::newRow("unbalanced lines") << "order" << QVariantMap{{"credit", "602"}, {"amount", "5"}}
                                          << "10.03.2026" << true
                                          << QStringLiteral("Ред 1: изберете различни сметки по дебит и кредит.");
        QTest::newRow("closed month") << "order" << QVariantMap{{"amount", "5"}} << "10.01.2026" << false
                                      << QString();
    }

    void refusalsWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, preset);
        QFETCH(QString, date);
        QFETCH(bool, multi);
        QFETCH(QString, error);
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 1, 'closed')"));
        DocumentForm form;
        QSignalSpy saved(&form, &DocumentForm::saved);
        form.reset(kind, preset);
        form.setDate(date);
        form.setMulti(multi);
        const QString before = snapshot(c.db());
        QCOMPARE(form.save(true), 0);
        if (error.isEmpty())
            QVERIFY(!form.error().isEmpty());
        else
            QCOMPARE(form.error(), error);
        QCOMPARE(snapshot(c.db()), before);
        QCOMPARE(saved.count(), 0);
        form.setBasis(QStringLiteral("друго")); // the next change clears the refusal
        QCOMPARE(form.error(), QString());
    }

    // The largest amount a field takes posts; VAT 20 % of it worked out by hand.
    void largestAmountPosts()
    {
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("sell"), QVariantMap{{"base", "99 999 999 999,99"}});
        form.setDate(QStringLiteral("10.03.2026"));
        const qint64 id = form.save(true);
        QVERIFY2(id > 0, qPrintable(form.error()));
        // 99 999 999 999,99 and VAT 19 999 999 999,998 rounded to 20 000 000 000,00.
        QCOMPARE(stored(c, id).linesTotal(), Money{11'999'999'999'999});
    }

    void requiredAnalyticFeature()
    {
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) "
                                   "VALUES ('602', 'quantity', 1)"));
        DocumentForm form;
        QSignalSpy published(&form, &DocumentForm::analyticsChanged);
        form.reset(QStringLiteral("order"));
        form.setDate(QStringLiteral("10.03.2026"));
        form.setAmount(QStringLiteral("5"));
        QCOMPARE(form.analytics().size(), 2);
        QCOMPARE(form.analytics().constFirst().toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Количество *"));
        const int before = published.count();
        form.setAnalytic(QStringLiteral("quantity"), QStringLiteral("3"));
        QCOMPARE(published.count(), before); // typing a value does not republish the fields
        form.setAnalytic(QStringLiteral("unit"), QString());

        form.setAnalytic(QStringLiteral("quantity"), QString());
        const QString snapshotBefore = snapshot(c.db());
        QCOMPARE(form.save(true), 0);
        QVERIFY(!form.error().isEmpty());
        QCOMPARE(snapshot(c.db()), snapshotBefore);

        form.setAnalytic(QStringLiteral("quantity"), QStringLiteral("3"));
        const qint64 id = form.save(true);
        QVERIFY2(id > 0, qPrintable(form.error()));
        QCOMPARE(stored(c, id).lines.constFirst().quantity.micros, 3'000'000);
    }

    void loadingAndSavingAgainChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sale by amount") << "sell";
        QTest::newRow("sale by lines") << "lines";
        QTest::newRow("purchase") << "buy";
        QTest::newRow("settling bank payment") << "bank";
        QTest::newRow("order of two lines") << "order";
    }

    void loadingAndSavingAgainChangesNothing()
    {
        QFETCH(QString, kind);
        DocCompany c;
        DocumentForm form;
        if (kind == QLatin1String("bank")) {
            form.reset(QStringLiteral("buy"));
            form.setDate(QStringLiteral("02.03.2026"));
            form.setNumber(QStringLiteral("77"));
            form.setBase(QStringLiteral("100"));
            QVERIFY(form.save(true) > 0);
        }
        form.reset(kind == QLatin1String("lines") ? QStringLiteral("sell") : kind);
        form.setDate(QStringLiteral("11.03.2026"));
        if (kind == QLatin1String("sell") || kind == QLatin1String("buy")) {
            form.setNumber(QStringLiteral("4711"));
            form.setBase(QStringLiteral("80,40"));
            form.setRate(QStringLiteral("9"));
            form.pickDeal(QString());
        } else if (kind == QLatin1String("lines")) {
            form.setByLines(true);
            form.invoiceLines()->setValue(0, QStringLiteral("item"), QString::number(c.coffee));
            form.invoiceLines()->setValue(0, QStringLiteral("quantity"), QStringLiteral("3"));
            form.setTaxEventDate(QStringLiteral("09.03.2026"));
            form.setPaymentMethod(QStringLiteral("в брой"));
        } else if (kind == QLatin1String("bank")) {
            form.pickSettlement(form.settleOptions().at(1).toMap().value(QStringLiteral("value")).toString());
        } else {
            form.setAmount(QStringLiteral("10"));
            form.setMulti(true);
            form.grid()->append();
            form.grid()->setValue(1, QStringLiteral("debit"), QStringLiteral("601"));
            form.grid()->setValue(1, QStringLiteral("amount"), QStringLiteral("2,5"));
        }
        const qint64 id = form.save(false);
        QVERIFY2(id > 0, qPrintable(form.error()));
        const Document first = stored(c, id);
        const QList<VatEntry> vat = VatService{c.db(), QString()}.entries(id); // as saved the first time
        const QList<SettlementInput> settled = SettlementService{c.db()}.forDocument(id);

        DocumentForm again;
        QVERIFY(again.load(id));
        QCOMPARE(again.editId(), id);
        // A loaded draft is unedited; a field changed is an edit, and typed back as it was is none.
        QVERIFY(!again.edited());
        const QString basis = again.basis();
        QSignalSpy edits(&again, &DocumentForm::editedChanged);
        again.setBasis(basis + QStringLiteral(" (поправка)"));
        QVERIFY(again.edited());
        again.setBasis(basis);
        QVERIFY(!again.edited());
        QCOMPARE(edits.count(), 2);
        QCOMPARE(again.title(), QStringLiteral("Промяна на чернова"));
        QCOMPARE(again.save(false), id);
        QCOMPARE(stored(c, id), first);
        const VatService vatService{c.db(), QString()};
        QCOMPARE(vatService.entries(id), vat);
        QCOMPARE(SettlementService{c.db()}.forDocument(id).size(), settled.size());
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT count(*) FROM documents")).toInt(),
                 kind == QLatin1String("bank") ? 2 : 1);

        // A line changed is an edit too.
        DocumentForm third;
        QVERIFY(third.load(id));
        QVERIFY(!third.edited());
        if (kind == QLatin1String("lines"))
            third.invoiceLines()->setValue(0, QStringLiteral("quantity"), QStringLiteral("4"));
        else if (kind == QLatin1String("order"))
            third.grid()->setValue(1, QStringLiteral("amount"), QStringLiteral("3"));
        else
            third.setDate(QStringLiteral("12.03.2026"));
        QVERIFY(third.edited());
    }

    // An imported statement's draft whose movement pays two invoices, and whose second movement is the supplier's
    // credit: edited in the form, its rows stay as they were, and it posts from the form.
    void statementDraftKeepsItsSettlements()
    {
        DocCompany c;
        DocumentForm form;
        QStringList bills;
        for (const QString &number : {QStringLiteral("88"), QStringLiteral("89")}) {
            form.reset(QStringLiteral("buy"));
            form.setDate(QStringLiteral("02.03.2026"));
            form.setNumber(number);
            form.setBase(QStringLiteral("100"));
            form.setAccount(QStringLiteral("602"));
            const qint64 bill = form.save(true);
            QVERIFY(bill > 0);
            bills << QStringLiteral("doc:%1").arg(bill);
        }
        const QByteArray csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                              "20.03.2026;-240.00;Доставчик ЕООД;;ф-ри 88 и 89\n"
                                              "20.03.2026;-10.00;Доставчик ЕООД;;ф-ра 88\n")
                                   .toUtf8();
        const OpResult imported =
            BankService{c.db(), c.app->userName()}.importStatement(csv, QStringLiteral("s.csv"), 0);
        QVERIFY2(imported.ok(), qPrintable(imported.error));
        const SettlementService settlements{c.db()};
        const auto rowsOf = [&] {
            QStringList out;
            for (const SettlementInput &row : settlements.forDocument(imported.id))
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(row.lineNo)
                           .arg(row.key, row.amount.toString())
                           .arg(row.excess ? 1 : 0);
            return out;
        };
        const QStringList rows = rowsOf();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.mid(0, 2), (QStringList{QStringLiteral("1 %1 120,00 0").arg(bills[0]),
                                              QStringLiteral("1 %1 120,00 0").arg(bills[1])}));

        QVERIFY(form.load(imported.id));
        QVERIFY(form.multi());
        form.setBasis(form.basis() + QStringLiteral(" (проверено)"));
        QCOMPARE(form.save(false), imported.id);
        QCOMPARE(rowsOf(), rows);
        QVERIFY(form.load(imported.id));
        QCOMPARE(form.save(true), imported.id);
        QCOMPARE(settlements.item(bills[0])->paid, Money{12000});
        QCOMPARE(settlements.item(bills[1])->paid, Money{12000});
        // The 10,00 paid ahead is the supplier's to give back.
        const std::optional<OpenItem> credit = settlements.item(settlements.forDocument(imported.id).last().key);
        QVERIFY(credit->paymentCredit());
        QCOMPARE(credit->paid - credit->amount, Money{1000});
    }

    void loadRefusals()
    {
        DocCompany c;
        QSignalSpy toasts(c.app.get(), &AppController::toastRequested);
        DocumentForm form;
        form.reset(QStringLiteral("order"));
        form.setDate(QStringLiteral("10.03.2026"));
        form.setAmount(QStringLiteral("5"));
        const qint64 posted = form.save(true);
        QVERIFY(posted > 0);
        form.reset(QStringLiteral("order"));
        QVERIFY(!form.load(posted));
        QVERIFY(!form.load(9999));
        QCOMPARE(toasts.count(), 2);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("Променя се само чернова. Осчетоводен документ се сторнира."));
        QCOMPARE(toasts.at(1).at(0).toString(), toasts.at(0).at(0).toString());
        QCOMPARE(form.editId(), 0);

        // A draft of a type that another section makes.
        const qint64 stock = c.db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, number) "
                                                        "VALUES ('МО', 'stock', '2026-03-10', '12')"))
                                 .lastInsertId()
                                 .toLongLong();
        c.db().exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                   "VALUES (?, 1, '304', '401', 100)"),
                    {stock});
        QVERIFY(!form.load(stock));
        QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("МО 12 се променя от раздела, в който е създаден."));
    }
};

QTEST_MAIN(TestDocumentForm)
#include "tst_documentform.moc"
