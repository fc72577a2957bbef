// What documents of no order put on an open order's work-in-progress account is a cost of the order: its close takes
// it to the product, and the account is left with nothing of the order.

#include "shopfixture.h"

using namespace tuvel;
using namespace tuvel::test::shop;

namespace {

// A supplier's invoice for a service booked on 309: 300,00 and 60,00 VAT.
qint64 service(Shop &s, const QDate &date)
{
    DocumentInput in;
    in.typeCode = QStringLiteral("ФП");
    in.number = QStringLiteral("У-%1").arg(date.day());
    in.date = date;
    in.partnerId = s.client;
    DocLine line;
    line.description = QStringLiteral("Боядисване");
    line.price = Decimal{300'000'000};
    line.account = QStringLiteral("309");
    in.lines = {line};
    const OpResult r = DocumentService(s.d(), User, PostingAccounts{}).save(in, true);
    if (!r.ok())
        qFatal("service: %s", qPrintable(r.error));
    return r.id;
}

// 10 M bought at 12,00 and an order of 10 P, one M each, opened on the 10th with the 10 M issued: 309 = 120,00.
qint64 orderOfTen(Shop &s)
{
    s.purchase(s.m, 10'000'000, 12'000'000, Day);
    const qint64 order = s.open(s.recipe(s.p, 1000, {{s.m, 1000, 0}}), 10'000);
    if (!s.prod().issueMaterials(order, Day, {}).ok())
        qFatal("issue");
    return order;
}

} // namespace

class TestProductionAccount : public QObject {
    Q_OBJECT

private slots:
    void serviceOnTheAccountGoesToTheProduct_data();
    void serviceOnTheAccountGoesToTheProduct();
    void serviceOfTwoOpenOrdersIsRefused_data();
    void serviceOfTwoOpenOrdersIsRefused();
};

void TestProductionAccount::serviceOnTheAccountGoesToTheProduct_data()
{
    QTest::addColumn<qint64>("before");  // P taken in on the 10th, before the service
    QTest::addColumn<int>("serviceDay"); // from the order's day
    QTest::addColumn<bool>("reversed");  // the service reversed before the close
    QTest::addColumn<qint64>("product"); // 303 after the close
    QTest::addColumn<qint64>("left");    // 309 after the close
    QTest::addColumn<QString>("units");  // the value of one P of each receipt
    // 120,00 + 300,00 = 420,00 for 10 P.
    QTest::newRow("service of the 11th") << qint64(0) << 1 << false << qint64(42000) << qint64(0) << "4200";
    // 4 P at 120,00 × 4 ÷ 10 = 48,00; the close makes them 420,00 × 4 ÷ 10 = 168,00 and the other 6 252,00.
    QTest::newRow("4 P before the service") << qint64(4) << 1 << false << qint64(42000) << qint64(0) << "4200, 4200";
    // The invoice and its storno put nothing on 309.
    QTest::newRow("service reversed") << qint64(0) << 1 << true << qint64(12000) << qint64(0) << "1200";
    // Booked before the order was opened: not the order's.
    QTest::newRow("service of the 9th") << qint64(0) << -1 << false << qint64(12000) << qint64(30000) << "1200";
}

void TestProductionAccount::serviceOnTheAccountGoesToTheProduct()
{
    QFETCH(qint64, before);
    QFETCH(int, serviceDay);
    QFETCH(bool, reversed);
    QFETCH(qint64, product);
    QFETCH(qint64, left);
    QFETCH(QString, units);
    Shop s(QStringLiteral("average"));
    const qint64 order = orderOfTen(s);
    if (before > 0)
        QVERIFY(s.prod().complete(order, Day, before * 1000, false, {}, {}).ok());
    const qint64 invoice = service(s, Day.addDays(serviceDay));
    if (reversed)
        QVERIFY(DocumentService(s.d(), User, PostingAccounts{}).storno(invoice, Day.addDays(1)).ok());
    QCOMPARE(s.ledger(QStringLiteral("309"), Far), 42000 - (reversed ? 30000 : 0) - before * 1200);

    const OpResult close = s.prod().complete(order, Day.addDays(2), (10 - before) * 1000, true, {}, {});
    QVERIFY2(close.ok(), qPrintable(close.error));
    QCOMPARE(s.ledger(QStringLiteral("309"), Far), left);
    QCOMPARE(s.ledger(QStringLiteral("303"), Far), product);
    QCOMPARE(s.service().bookValue(s.p, Far, 0), product);
    QCOMPARE(s.unitValues(), numbers(units));
    const ProductionOrder done = *s.prod().order(order);
    QCOMPARE(done.costsCents, product - 12000);
    QCOMPARE(done.wip(), 0);
    if (product == 42000) {
        // Taken by the closed order, the invoice is not reversed on its own, as the order's own costs are not.
        const QString untouched = snapshot(s.d());
        QCOMPARE(DocumentService(s.d(), User, PostingAccounts{}).storno(invoice, Far).error,
                 QStringLiteral("%1 е документ на производствена поръчка ПП-2025-0001 и не се сторнира: поръчката е "
                                "приключена и не се отваря отново. Поправете с нов складов документ или мемориален "
                                "ордер.")
                     .arg(DocumentRepository(s.d()).reference(invoice)));
        QCOMPARE(snapshot(s.d()), untouched);
    }
}

void TestProductionAccount::serviceOfTwoOpenOrdersIsRefused_data()
{
    QTest::addColumn<int>("serviceDay"); // from the first order's day; the second opens on the 12th
    QTest::newRow("before the second order") << 1;
    QTest::newRow("once both are open") << 2;
}

// A second order on 309 opened on the 12th: a service booked there from then on may be either order's, and the first
// order's close is refused naming it; one booked before is the first order's alone.
void TestProductionAccount::serviceOfTwoOpenOrdersIsRefused()
{
    QFETCH(int, serviceDay);
    Shop s(QStringLiteral("average"));
    const qint64 order = orderOfTen(s);
    s.open(s.recipe(s.p, 1000, {{s.m, 1000, 0}}, {}, QStringLiteral("P втора")), 10'000, Day.addDays(2));
    const qint64 invoice = service(s, Day.addDays(serviceDay));
    const QString before = snapshot(s.d());
    const OpResult close = s.prod().complete(order, Day.addDays(3), 10'000, true, {}, {});
    if (serviceDay == 1) {
        QVERIFY2(close.ok(), qPrintable(close.error));
        QCOMPARE(s.ledger(QStringLiteral("303"), Far), 42000);
        QCOMPARE(s.ledger(QStringLiteral("309"), Far), 0);
        return;
    }
    QCOMPARE(close.error,
             QStringLiteral("%1 от 12.03.2025 отнася 300,00 EUR по сметка 309, по която е и неприключената "
                            "производствена поръчка ПП-2025-0002: не е ясно на коя поръчка е разходът. Сторнирайте "
                            "документа и начислете сумата като разход по поръчката, за която е.")
                 .arg(DocumentRepository(s.d()).reference(invoice)));
    QCOMPARE(snapshot(s.d()), before);
}

QTEST_GUILESS_MAIN(TestProductionAccount)
#include "tst_productionaccount.moc"
