#include "shopfixture.h"

#include "core/statementcache.h"

using namespace tuvel;
using namespace tuvel::test::shop;
using tuvel::test::snapshotBesideRefusals;

namespace {

const QString NeedsQuantity = QStringLiteral("Сметка %1 изисква количество във всяка статия. Попълнете го в „Аналитичност“ "
                                      "на документа.");

// The shop with `account` kept with quantities that every line of it must carry.
void keepQuantities(Shop &s, const QString &account)
{
    s.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES (?, 'item', 0), "
                              "(?, 'quantity', 1)"),
               {account, account});
}

// The journal lines of a document as "debit/credit amount ×quantity".
QString linesOf(const Shop &s, qint64 documentId)
{
    QStringList lines;
    s.d().each(QStringLiteral("SELECT debit_code, credit_code, amount_cents, COALESCE(quantity_micros, 0) / 1000000, "
                              "COALESCE(item_id, 0) FROM entries WHERE document_id = ? ORDER BY line_no"),
               {documentId}, [&](const SqlRow &q) {
                   lines << QStringLiteral("%1/%2 %3 ×%4%5")
                                .arg(q.text(0), q.text(1), Money{q.integer(2)}.toString())
                                .arg(q.integer(3))
                                .arg(q.integer(4) == s.p ? QStringLiteral(" P") : QString());
               });
    return lines.join(QStringLiteral("; "));
}

// An order of 10 P, each made of one M; 10 M bought at 12,00 (120,00) on the 11th and issued on the 12th.
qint64 orderOfTen(Shop &s, qint64 *purchase)
{
    *purchase = s.purchase(s.m, 10'000'000, 12'000'000, Day.addDays(1));
    const qint64 order = s.open(s.recipe(s.p, 1000, {{s.m, 1000, 0}}), 10'000, Day.addDays(2));
    if (!s.prod().issueMaterials(order, Day.addDays(2), {}).ok())
        qFatal("issue");
    return order;
}

// The supplier's credit note of 20,00 (and 4,00 VAT) on the materials' purchase, on the 13th.
OpResult priceNote(Shop &s, qint64 purchase)
{
    ReceivedNote n;
    n.number = QStringLiteral("К-13");
    n.issued = n.received = Day.addDays(3);
    n.base = Money{2000};
    n.reason = QStringLiteral("отстъпка от цената");
    return DocumentService(s.d(), User, PostingAccounts{}).receivedNote(purchase, n);
}

} // namespace

class TestProductionClose : public QObject {
    Q_OBJECT

private slots:
    void closeGivesValueBack_data();
    void closeGivesValueBack();
    void reversalsAfterTheClose();
    void lineByHandStillNeedsQuantity();
};

// 10 M at 12,00 are issued (120,00 on 309). Before the close `before` P are taken in at their share of the 120,00
// (10: 120,00; 9: 108,00). The supplier's note takes 20,00 off the materials: the order cost 100,00, 10,00 a piece.
// With all 10 taken in the close gives 20,00 back from P to 309, quantity 0; with the tenth taken in by the close
// that one gets 100,00 − 90,00 = 10,00 and the nine give back 108,00 − 90,00 = 18,00. A cost of 5,00 charged after
// all 10 came in goes on to P with the close, quantity 0: 125,00. With 4 of the 10 sold at 12,00 before the close
// they give 4 × 2,00 = 8,00 back from the cost of sales: 6 P at 60,00 stay, the sale cost 40,00. 309 ends at 0. The
// cost charged to 309 kept with quantities is of P, without a quantity, as the close's lines.
void TestProductionClose::closeGivesValueBack_data()
{
    QTest::addColumn<QString>("kept");  // the account whose lines need a quantity
    QTest::addColumn<qint64>("before"); // P taken in before the close
    QTest::addColumn<bool>("note");     // the supplier's note of 20,00 before the close
    QTest::addColumn<qint64>("cost");   // charged after the output, cents
    QTest::addColumn<qint64>("sold");   // P sold before the close
    QTest::addColumn<QString>("lines"); // the close's
    QTest::addColumn<qint64>("value");  // of P on 303 after it, cents
    QTest::addColumn<qint64>("sales");  // the cost of the P sold, cents

    QTest::newRow("product kept with quantities, all taken before")
        << "303" << qint64(10) << true << qint64(0) << qint64(0) << "309/303 20,00 ×0 P" << qint64(10000) << qint64(0);
    QTest::newRow("product kept with quantities, the last one with the close")
        << "303" << qint64(9) << true << qint64(0) << qint64(0) << "303/309 10,00 ×1 P; 309/303 18,00 ×0 P"
        << qint64(10000) << qint64(0);
    QTest::newRow("work in progress kept with quantities")
        << "309" << qint64(10) << true << qint64(0) << qint64(0) << "309/303 20,00 ×0 P" << qint64(10000) << qint64(0);
    QTest::newRow("a cost after the output goes on to the product")
        << "303" << qint64(10) << false << qint64(500) << qint64(0) << "303/309 5,00 ×0 P" << qint64(12500) << qint64(0);
    QTest::newRow("a cost charged to work in progress kept with quantities")
        << "309" << qint64(10) << false << qint64(500) << qint64(0) << "303/309 5,00 ×0 P" << qint64(12500) << qint64(0);
    QTest::newRow("goods sold before the close give their part back")
        << "303" << qint64(10) << true << qint64(0) << qint64(4) << "309/303 20,00 ×0 P" << qint64(6000) << qint64(4000);
}

void TestProductionClose::closeGivesValueBack()
{
    QFETCH(QString, kept);
    QFETCH(qint64, before);
    QFETCH(bool, note);
    QFETCH(qint64, cost);
    QFETCH(qint64, sold);
    QFETCH(QString, lines);
    QFETCH(qint64, value);
    QFETCH(qint64, sales);
    Shop s(QStringLiteral("average"));
    keepQuantities(s, kept);
    qint64 purchase = 0;
    const qint64 order = orderOfTen(s, &purchase);
    QCOMPARE(s.ledger(QStringLiteral("309"), Far), 12000);
    QVERIFY(s.prod().complete(order, Day.addDays(2), before * 1000, false, {}, {}).ok());
    QCOMPARE(s.ledger(QStringLiteral("303"), Far), 1200 * before);
    if (sold > 0) {
        const OpResult sale = s.invoice(s.p, sold * 1'000'000, Day.addDays(3));
        QVERIFY2(sale.ok(), qPrintable(sale.error));
    }
    if (note) {
        const OpResult noted = priceNote(s, purchase);
        QVERIFY2(noted.ok(), qPrintable(noted.error));
        QCOMPARE(s.ledger(QStringLiteral("309"), Far), 12000 - 1200 * before - 2000);
    }
    if (cost > 0)
        QVERIFY(s.prod().chargeCost(order, Day.addDays(3), QStringLiteral("Ток"), Money{cost}, QStringLiteral("421")).ok());

    const OpResult closed = s.prod().complete(order, Day.addDays(4), (10 - before) * 1000, true, {}, {});
    QVERIFY2(closed.ok(), qPrintable(closed.error));
    QCOMPARE(linesOf(s, closed.id), lines);
    QCOMPARE(s.ledger(QStringLiteral("303"), Far), value);
    QCOMPARE(s.service().bookValue(s.p, Far, 0), value);
    QCOMPARE(s.service().onHand(s.p, Far, 0, 0), (10 - sold) * 1000);
    QCOMPARE(s.costOfSales(), sales);
    QCOMPARE(s.ledger(QStringLiteral("309"), Far), 0);
    QCOMPARE(s.prod().order(order)->wip(), 0);
    QVERIFY(s.prod().order(order)->done);
}

// The close of the first row (P 100,00 on 303, 309 at 0): its own storno is refused, as every document of a closed
// order, and changes nothing. The note's storno afterwards brings the 20,00 back onto M's issue, which the closed
// order passes on to P: 303 120,00, 12,00 a piece, 309 at 0 again.
void TestProductionClose::reversalsAfterTheClose()
{
    Shop s(QStringLiteral("average"));
    keepQuantities(s, QStringLiteral("303"));
    qint64 purchase = 0;
    const qint64 order = orderOfTen(s, &purchase);
    QVERIFY(s.prod().complete(order, Day.addDays(2), 10'000, false, {}, {}).ok());
    const OpResult noted = priceNote(s, purchase);
    QVERIFY2(noted.ok(), qPrintable(noted.error));
    const OpResult closed = s.prod().complete(order, Day.addDays(4), 0, true, {}, {});
    QVERIFY2(closed.ok(), qPrintable(closed.error));

    DocumentService documents(s.d(), User, PostingAccounts{});
    const QString before = snapshot(s.d());
    const OpResult refused = documents.storno(closed.id, Day.addDays(5));
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error.contains(QStringLiteral("не се сторнира")), qPrintable(refused.error));
    QCOMPARE(snapshotBesideRefusals(s.d()), before);

    const OpResult back = documents.storno(noted.id, Day.addDays(5));
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(s.ledger(QStringLiteral("303"), Far), 12000);
    QCOMPARE(s.service().bookValue(s.p, Far, 0), 12000);
    QCOMPARE(s.service().onHand(s.p, Far, 0, 0), 10'000);
    QCOMPARE(s.ledger(QStringLiteral("309"), Far), 0);
    QCOMPARE(s.ledger(QStringLiteral("302"), Far), 0);
}

// What the close may book without a quantity is its own: the same line keyed by hand is refused.
void TestProductionClose::lineByHandStillNeedsQuantity()
{
    Shop s(QStringLiteral("average"));
    keepQuantities(s, QStringLiteral("303"));
    EntryLine line;
    line.debit = QStringLiteral("309");
    line.credit = QStringLiteral("303");
    line.amount = Money{2000};
    line.itemId = s.p;
    DocumentInput input;
    input.typeCode = QStringLiteral("МО");
    input.date = Day;
    const QString before = snapshot(s.d());
    const OpResult r = DocumentService(s.d(), User, PostingAccounts{}).saveLines(input, {line}, true);
    QCOMPARE(r.error, NeedsQuantity.arg(QStringLiteral("303")));
    QCOMPARE(snapshotBesideRefusals(s.d()), before);
}

QTEST_GUILESS_MAIN(TestProductionClose)
#include "tst_productionclose.moc"
