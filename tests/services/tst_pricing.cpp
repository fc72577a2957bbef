/*
 * Checks how PricingService finds the price and discount to offer a customer, and how price lists,
 * their prices and partner terms are saved. An offer takes the price from the partner's list if
 * the list is active, valid on the date and has a price for the quantity; otherwise it takes the
 * catalogue price. The discount comes from the partner in both cases. Each test builds its own
 * PriceBooks, whose list and customer are the starting point, and refusals are checked against
 * that state.
 */
#include "docfixture.h"

#include "services/pricing.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

// A customer on the list "Едро" (10,00 from any quantity, 9,00 from 10) with a 5 % discount.
struct PriceBooks : DocBooks {
    qint64 list = 0;
    qint64 customer = 0;
    qint64 bare = 0; // no sale price, no list

    PriceBooks()
    {
        // The base class is complete at this point, so pricing() can already use the database. The
        // list is saved before its prices and the customer's terms, because both refer to its id.
        const PricingService p = pricing();
        PriceList l;
        l.name = QStringLiteral("Едро");
        list = p.saveList(l).id;
        p.setPrice(list, goods, Decimal{0}, Decimal{10'000'000});
        // The quantity comes first, then the price, both in millionths: from 10 pieces the price
        // is 9. The line before sets 10 from quantity 0.
        p.setPrice(list, goods, Decimal{10'000'000}, Decimal{9'000'000});
        customer = partner(QStringLiteral("Клиент ООД"));
        p.setPartnerTerms(customer, list, Decimal{5'000'000});
        bare = item(QStringLiteral("Б1"), QStringLiteral("Без цена"), QStringLiteral("goods"), 0, 0);
    }
    // Makes a new service for each call, so one test can act both as the default user and as an
    // auditor on the same books.
    PricingService pricing(const QString &user = User) const { return PricingService(d(), user); }
};

} // namespace

class TestPricing : public QObject {
    Q_OBJECT

private slots:
    // Quantities and prices are raw millionths: 9'000'000 is 9. The setup word tells offer() what
    // to change in the fixture, and an empty one leaves it as it is.
    void offer_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("source");

        const QString list = QStringLiteral("ценова листа „Едро“");
        const QString catalogue = QStringLiteral("каталог");
        const QDate day(2026, 3, 10);
        QTest::newRow("below the break") << "" << qint64(9'000'000) << day << qint64(10'000'000) << list;
        QTest::newRow("on the break") << "" << qint64(10'000'000) << day << qint64(9'000'000) << list;
        QTest::newRow("above the break") << "" << qint64(25'000'000) << day << qint64(9'000'000) << list;
        // The break is compared exactly, without rounding: 9.999999 is still below 10, so the
        // price stays 10.
        QTest::newRow("fraction below") << "" << qint64(9'999'999) << day << qint64(10'000'000) << list;
        // 12.50 is the item's own catalogue price, used when the list cannot give one.
        QTest::newRow("inactive list") << "inactive" << qint64(10'000'000) << day << qint64(12'500'000) << catalogue;
        QTest::newRow("after valid_to") << "ended" << qint64(10'000'000) << day << qint64(12'500'000) << catalogue;
        // The last valid day is included: on 9 March the list still gives 9, and a day later the
        // row above gets 12.50.
        QTest::newRow("on valid_to") << "ended" << qint64(10'000'000) << QDate(2026, 3, 9) << qint64(9'000'000) << list;
        QTest::newRow("from the offer day") << "starts" << qint64(1'000'000) << day << qint64(10'000'000) << list;
        QTest::newRow("before valid_from") << "starts" << qint64(1'000'000) << day.addDays(-1) << qint64(12'500'000)
                                           << catalogue;
        // The list has a price from 10 pieces only. It is not stretched down to cover 5, so the
        // catalogue price applies.
        QTest::newRow("only a break above") << "break only" << qint64(5'000'000) << day << qint64(12'500'000)
                                            << catalogue;
    }

    void offer()
    {
        QFETCH(QString, setup);
        QFETCH(qint64, quantity);
        QFETCH(QDate, date);
        QFETCH(qint64, price);
        QFETCH(QString, source);

        PriceBooks b;
        PriceList l;
        l.id = b.list;
        // The name has to be set again even when only a date changes, because save refuses a list
        // with a blank name.
        l.name = QStringLiteral("Едро");
        if (setup == QLatin1String("inactive"))
            l.active = false;
        if (setup == QLatin1String("ended"))
            l.validTo = QDate(2026, 3, 9);
        if (setup == QLatin1String("starts"))
            l.validFrom = QDate(2026, 3, 10);
        QVERIFY(b.pricing().saveList(l).ok());
        // A price of zero removes the entry from quantity 0 and leaves the break at 10.
        if (setup == QLatin1String("break only"))
            QVERIFY(b.pricing().setPrice(b.list, b.goods, Decimal{0}, Decimal{0}).ok());

        const PriceOffer o = b.pricing().offer(b.customer, b.goods, Decimal{quantity}, date);
        QCOMPARE(o.price.micros, price);
        QCOMPARE(o.source, source);
        QCOMPARE(o.discount.micros, qint64(5'000'000)); // the partner's, whatever the price's source
    }

    void offerWithoutAnyPrice()
    {
        PriceBooks b;
        // This partner has neither a list nor a discount, so nothing but the item's missing
        // catalogue price is left.
        const qint64 plain = b.partner(QStringLiteral("Никой"));
        const PriceOffer o = b.pricing().offer(plain, b.bare, Decimal{1'000'000}, QDate(2026, 3, 10));
        QCOMPARE(o.price.micros, qint64(0));
        QCOMPARE(o.discount.micros, qint64(0));
        QCOMPARE(o.source, QStringLiteral("каталог"));
        // An unknown item gives a price of 0 too, not an error, so a caller cannot tell the two
        // cases apart by price.
        QCOMPARE(b.pricing().offer(plain, 9999, Decimal{1'000'000}, QDate(2026, 3, 10)).price.micros, qint64(0));
    }

    void saveListNames()
    {
        PriceBooks b;
        PriceList l;
        // Blanks at the ends are dropped and runs inside are reduced to one.
        l.name = QStringLiteral("  Дребно   на  едро ");
        const OpResult r = b.pricing().saveList(l);
        QVERIFY(r.ok());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM price_lists WHERE id = ?"), {r.id}).toString(),
                 QStringLiteral("Дребно на едро"));
        QCOMPARE(b.lastRecord().action, QStringLiteral("Добавена ценова листа „Дребно на едро“"));
        QCOMPARE(b.lastRecord().entity, QStringLiteral("price_list"));
        // The same untidy name with no id is a new list. The duplicate is found because names are
        // compared after tidying.
        QCOMPARE(b.pricing().saveList(l).error, QStringLiteral("Вече има ценова листа „Дребно на едро“."));
        l.id = r.id;
        QVERIFY(b.pricing().saveList(l).ok()); // its own name again
        QCOMPARE(b.lastRecord().action, QStringLiteral("Променена ценова листа „Дребно на едро“"));
    }

    void saveListRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("error");
        // A default QDate is null and leaves that end of the period open.
        QTest::newRow("blank") << "   " << QDate() << QDate() << "Въведете наименование на ценовата листа.";
        QTest::newRow("ends before it starts") << "Нова" << QDate(2026, 2, 1) << QDate(2026, 1, 31)
                                               << "Крайната дата е преди началната.";
        QTest::newRow("only a start") << "Нова" << QDate(2026, 2, 1) << QDate() << "";
        QTest::newRow("only an end") << "Нова" << QDate() << QDate(2026, 1, 31) << "";
        // Equal dates are accepted: the list is then valid for a single day.
        QTest::newRow("one day") << "Нова" << QDate(2026, 2, 1) << QDate(2026, 2, 1) << "";
    }

    void saveListRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, error);
        PriceBooks b;
        // The snapshot is taken before the save, so a refusal can be shown to leave the books as
        // they were.
        const QString before = snapshot(b.d());
        PriceList l;
        l.name = name;
        l.validFrom = from;
        l.validTo = to;
        const OpResult r = b.pricing().saveList(l);
        QCOMPARE(r.error, error);
        if (!error.isEmpty())
            QCOMPARE(snapshot(b.d()), before);
    }

    // Lists and their prices need one right and partner terms another, so each call is compared
    // with the refusal for its own right.
    void rights()
    {
        PriceBooks b;
        const QString auditor = b.auditor();
        PriceList l;
        l.name = QStringLiteral("Нова");
        QCOMPARE(b.pricing(auditor).saveList(l).error, b.refusal(auditor, QStringLiteral("nom.manage")));
        QCOMPARE(b.pricing(auditor).setPrice(b.list, b.goods, Decimal{0}, Decimal{1}).error,
                 b.refusal(auditor, QStringLiteral("nom.manage")));
        QCOMPARE(b.pricing(auditor).setPartnerTerms(b.customer, 0, Decimal{0}).error,
                 b.refusal(auditor, QStringLiteral("nom.partners")));
    }

    void partnerTerms_data()
    {
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<bool>("ok");
        QTest::newRow("100") << qint64(100'000'000) << true;
        QTest::newRow("0") << qint64(0) << true;
        // One millionth above 100 is refused, so the limit is checked without rounding.
        QTest::newRow("100.000001") << qint64(100'000'001) << false;
        QTest::newRow("-1") << qint64(-1'000'000) << false;
    }

    void partnerTerms()
    {
        QFETCH(qint64, discount);
        QFETCH(bool, ok);
        PriceBooks b;
        // List id 0 takes the customer off any list. The fixture had set a list and 5 %, so an
        // accepted call must replace both and a refused one must keep both.
        const OpResult r = b.pricing().setPartnerTerms(b.customer, 0, Decimal{discount});
        QCOMPARE(r.error, ok ? QString() : QStringLiteral("Отстъпката е от 0 до 100 %."));
        QCOMPARE(b.pricing().partnerList(b.customer), ok ? qint64(0) : b.list);
        QCOMPARE(b.pricing().partnerDiscount(b.customer).micros, ok ? discount : qint64(5'000'000));
        if (ok)
            QCOMPARE(b.lastRecord().action,
                     QStringLiteral("Търговски условия на контрагент: отстъпка %1 %").arg(Decimal{discount}.toString()));
    }

    void partnerTermsUnknownList()
    {
        PriceBooks b;
        // The discount of 0 is valid, but the unknown list stops the call and the customer keeps
        // the old list.
        QCOMPARE(b.pricing().setPartnerTerms(b.customer, 999, Decimal{0}).error, QStringLiteral("Няма такава ценова листа."));
        QCOMPARE(b.pricing().partnerList(b.customer), b.list);
        // An unknown partner reads as having no list.
        QCOMPARE(b.pricing().partnerList(999), qint64(0));
    }

    void setPriceReplacesAndRemoves()
    {
        PriceBooks b;
        // There is already a price from 10 pieces, so this replaces it: the list still has two
        // entries, and they come back ordered by quantity.
        QVERIFY(b.pricing().setPrice(b.list, b.goods, Decimal{10'000'000}, Decimal{8'500'000}).ok());
        QCOMPARE(b.lastRecord().action, QStringLiteral("Цена в ценова листа: 8,5 от 10 бр. нагоре"));
        QList<PriceListItem> items = b.pricing().items(b.list);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).minQty.micros, qint64(0));
        QCOMPARE(items.at(1).price.micros, qint64(8'500'000));
        QCOMPARE(items.at(1).item, QStringLiteral("С1 · Кафе на зърна"));

        QVERIFY(b.pricing().setPrice(b.list, b.goods, Decimal{10'000'000}, Decimal{0}).ok());
        QCOMPARE(b.lastRecord().action, QStringLiteral("Цена в ценова листа: премахната от 10 бр. нагоре"));
        QCOMPARE(b.pricing().items(b.list).size(), 1);
        // Removing a break that is not there counts as success and leaves the remaining entry
        // alone.
        QVERIFY(b.pricing().setPrice(b.list, b.goods, Decimal{3'000'000}, Decimal{0}).ok()); // no such break
        // The item is still counted through its price from quantity 0.
        QCOMPARE(b.pricing().lists().first().itemCount, 1);
    }

    void setPriceRefusals()
    {
        PriceBooks b;
        QCOMPARE(b.pricing().setPrice(999, b.goods, Decimal{0}, Decimal{1}).error, QStringLiteral("Няма такава ценова листа."));
        QCOMPARE(b.pricing().setPrice(b.list, 999, Decimal{0}, Decimal{1}).error, QStringLiteral("Изберете стока или услуга."));
        const QString negative = QStringLiteral("Количеството и цената не могат да са отрицателни.");
        // Quantity and price share one message, and a single millionth below zero is enough for
        // either.
        QCOMPARE(b.pricing().setPrice(b.list, b.goods, Decimal{-1}, Decimal{1}).error, negative);
        QCOMPARE(b.pricing().setPrice(b.list, b.goods, Decimal{0}, Decimal{-1}).error, negative);
    }

    void listsByName()
    {
        PriceBooks b;
        PriceList l;
        l.name = QStringLiteral("Ананас");
        l.validFrom = QDate(2026, 1, 1);
        b.pricing().saveList(l);
        const QList<PriceList> lists = b.pricing().lists();
        QCOMPARE(lists.size(), 2);
        // "Ананас" was added after "Едро" but comes first, so the lists are ordered by name and
        // not by id.
        QCOMPARE(lists.at(0).name, QStringLiteral("Ананас"));
        QCOMPARE(lists.at(0).validFrom, QDate(2026, 1, 1));
        // The end date was never set and has to come back as null, not as some real day.
        QVERIFY(lists.at(0).validTo.isNull());
        QCOMPARE(lists.at(0).itemCount, 0);
        QCOMPARE(lists.at(1).itemCount, 1); // one item in two breaks
    }
};

QTEST_GUILESS_MAIN(TestPricing)
#include "tst_pricing.moc"
