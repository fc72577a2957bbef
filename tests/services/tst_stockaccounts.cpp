// Goods come into stock on the account their item is kept on, and a purchase's value on one account is taken in
// only by the goods kept on it: stock and ledger agree account by account.

#include "stockfixture.h"

#include "core/documentrepository.h"
#include "services/documents.h"
#include "services/warehousing.h"

using namespace tuvel;
using namespace tuvel::test::stock;
using tuvel::test::snapshotBesideRefusals;

namespace {

// A draft's header, to save it again with other lines.
DocumentInput headerOf(const Document &draft)
{
    DocumentInput input;
    input.id = draft.id;
    input.typeCode = draft.typeCode;
    input.date = draft.date;
    input.partnerLabel = draft.partnerName;
    input.basis = draft.basis;
    return input;
}

const QDate Far(2025, 12, 31);

struct Books : Stock {
    Books() { supplier = partner(QStringLiteral("Доставчик")); }

    qint64 supplier = 0;

    Warehousing wh() const { return Warehousing{d(), User}; }
    DocumentService documents() const { return DocumentService(d(), User, PostingAccounts{}); }

    static DocLine line(qint64 item, qint64 units, qint64 priceCents, const QString &account = {})
    {
        DocLine l;
        l.itemId = item;
        l.quantity = Decimal{units * 1'000'000};
        l.price = Decimal{priceCents * 10'000};
        l.account = account;
        return l;
    }
    OpResult purchase(const QList<DocLine> &lines, bool post = true)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФП");
        in.number = QStringLiteral("1001");
        in.date = Day;
        in.partnerId = supplier;
        in.lines = lines;
        return documents().save(in, post);
    }
    void agrees(const QString &account, qint64 cents) const
    {
        QCOMPARE(ledger(account, Far), cents);
        QCOMPARE(stockSide(account, Far), cents);
    }
};

} // namespace

class TestStockAccounts : public QObject {
    Q_OBJECT

private slots:
    void receiptTakesItsAccountOnly_data();
    void receiptTakesItsAccountOnly();
    void costSpreadOntoAnotherAccountLeavesNothing();
    void goodsLineOnItsItemAccount_data();
    void goodsLineOnItsItemAccount();
    void draftLineElsewhereIsNotPosted();
    void ownFreightGoesToTheGoodsAccount_data();
    void ownFreightGoesToTheGoodsAccount();
    void writeDownOfGoodsKeptWithQuantities_data();
    void writeDownOfGoodsKeptWithQuantities();
    void handLineBesideAWriteDownNeedsQuantity();
    void writeDownDraftOntoGoods_data();
    void writeDownDraftOntoGoods();
    void ownFreightWaitsForItsGoods();
    void ownFreightOnAnInactiveItem();
    void serviceKeepsNoGoodsOnItsAccount();
    void cardMovedOffItsAccount_data();
    void cardMovedOffItsAccount();
    void cardWithGoodsNotTakenIn_data();
    void cardWithGoodsNotTakenIn();
};

void TestStockAccounts::receiptTakesItsAccountOnly_data()
{
    QTest::addColumn<qint64>("onOther");
    QTest::addColumn<qint64>("tried");
    QTest::addColumn<QString>("open");
    // Tracked goods T on 304, 10 × 10,00; L, tracked too, kept on 302.
    QTest::newRow("nothing on the other account") << qint64(0) << qint64(10000) << "0,00";
    // 5 × 10,00 of L on 302 beside the 100,00 of T: 150,00 in all, 50,00 of it on 302.
    QTest::newRow("less on the other account than in all") << qint64(5) << qint64(6000) << "50,00";
}

void TestStockAccounts::receiptTakesItsAccountOnly()
{
    QFETCH(qint64, onOther);
    QFETCH(qint64, tried);
    QFETCH(QString, open);
    Books s;
    const qint64 t = s.goods(QStringLiteral("T"), QStringLiteral("average"), QStringLiteral("lot"));
    const qint64 l = s.goods(QStringLiteral("L"), QStringLiteral("average"), QStringLiteral("lot"), QStringLiteral("302"));
    QList<DocLine> lines{Books::line(t, 10, 1000)};
    if (onOther > 0)
        lines << Books::line(l, onOther, 1000);
    const OpResult bought = s.purchase(lines);
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    const QString refusal =
        QStringLiteral("Остават за разпределяне %1 EUR от стойността на ФП 1001.").arg(open);

    const QString before = snapshotBesideRefusals(s.d());
    QCOMPARE(s.wh().receive(bought.id, l, onOther > 0 ? onOther * 1000 : 10000, Money{tried}, 1, QStringLiteral("Л1"), {})
                 .error,
             refusal);
    QCOMPARE(s.service().receive(bought.id, l, 1000, Money{tried}).error, refusal);
    QCOMPARE(snapshotBesideRefusals(s.d()), before);

    // What each account holds is taken in by its own goods, to the cent.
    QVERIFY(s.wh().receive(bought.id, t, 10000, Money{10000}, 1, QStringLiteral("Т1"), {}).ok());
    if (onOther > 0)
        QVERIFY(s.wh().receive(bought.id, l, onOther * 1000, Money{onOther * 1000}, 1, QStringLiteral("Л1"), {}).ok());
    QCOMPARE(s.service().unassigned(bought.id), qint64(0));
    s.agrees(QStringLiteral("304"), 10000);
    s.agrees(QStringLiteral("302"), onOther * 1000);
}

// Freight of 20,00 on 304 spread onto M, kept on 302, moves to 302 by a stock document of its own: the freight
// invoice keeps its debit of 304, and none of it is left for goods on 304.
void TestStockAccounts::costSpreadOntoAnotherAccountLeavesNothing()
{
    Books s;
    const qint64 m = s.goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
    const qint64 t = s.goods(QStringLiteral("T"), QStringLiteral("average"), QStringLiteral("lot"));
    const qint64 delivery = s.buy({{m, 10'000'000, 10000, 0}});
    const qint64 freight =
        s.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('ФП', 'buy', ?)"),
                   {isoDate(Day)})
            .lastInsertId()
            .toLongLong();
    s.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                              "VALUES (?, 1, '304', '401', 2000)"),
               {freight});
    s.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = 'Т1' WHERE id = ?"), {freight});
    const OpResult spread = s.wh().spreadCosts(freight, delivery, false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    QCOMPARE(s.service().unassignedOn(freight, QStringLiteral("304")), qint64(0));
    QCOMPARE(s.wh().receive(freight, t, 1000, Money{1}, 1, QStringLiteral("Т1"), {}).error,
             QStringLiteral("Остават за разпределяне 0,00 EUR от стойността на ФП Т1."));
    s.agrees(QStringLiteral("302"), 12000);
    s.agrees(QStringLiteral("304"), 0);
}

void TestStockAccounts::goodsLineOnItsItemAccount_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("error");
    const QString elsewhere = QStringLiteral("Ред 2: стоката „A“ се води по сметка 304; осчетоводете реда по нея.");
    QTest::newRow("goods on materials") << "goods" << "302" << elsewhere;
    QTest::newRow("goods on an expense") << "goods" << "602" << elsewhere;
    QTest::newRow("goods on their own account") << "goods" << "304" << QString();
    QTest::newRow("a service on an expense") << "service" << "602" << QString();
}

// B, 2 × 5,00 on 304, then A, 10 × 10,00, on the account of the row.
void TestStockAccounts::goodsLineOnItsItemAccount()
{
    QFETCH(QString, kind);
    QFETCH(QString, account);
    QFETCH(QString, error);
    Books s;
    const qint64 b = s.goods(QStringLiteral("B"));
    const qint64 a = s.goods(QStringLiteral("A"));
    s.db->exec(QStringLiteral("UPDATE stock_items SET kind = ? WHERE id = ?"), {kind, a});
    const QString before = snapshotBesideRefusals(s.d());
    const OpResult r = s.purchase({Books::line(b, 2, 500), Books::line(a, 10, 1000, account)});
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(snapshotBesideRefusals(s.d()), before);
        return;
    }
    const bool goods = kind == QLatin1String("goods");
    s.agrees(QStringLiteral("304"), goods ? 11000 : 1000);
    QCOMPARE(s.ledger(QStringLiteral("602"), Far), goods ? 0 : 10000);
}

// A draft kept from before with the goods booked to 302 is not posted: its goods would come in on 304.
void TestStockAccounts::draftLineElsewhereIsNotPosted()
{
    Books s;
    const qint64 a = s.goods(QStringLiteral("A"));
    const OpResult draft = s.purchase({Books::line(a, 10, 1000)}, false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    s.db->exec(QStringLiteral("UPDATE document_lines SET account_code = '302' WHERE document_id = ?"), {draft.id});
    s.db->exec(QStringLiteral("UPDATE entries SET debit_code = '302' WHERE document_id = ? AND debit_code = '304'"),
               {draft.id});
    const QString before = snapshotBesideRefusals(s.d());
    QCOMPARE(s.documents().post(draft.id).error,
             QStringLiteral("Ред 1: стоката „A“ се води по сметка 304; осчетоводете реда по нея."));
    QCOMPARE(snapshotBesideRefusals(s.d()), before);
}

void TestStockAccounts::ownFreightGoesToTheGoodsAccount_data()
{
    QTest::addColumn<bool>("goodsOn304"); // A, 5 × 10,00 on 304, beside M as well
    QTest::addColumn<qint64>("on302");    // after the spread, cents
    QTest::addColumn<qint64>("on304");
    // Freight 20,00 all onto M's 100,00: 302 120,00, 304 nothing.
    QTest::newRow("goods on another account than the freight") << false << qint64(12000) << qint64(0);
    // Freight by value over M's 100,00 and A's 50,00: M 13,33, A 6,67; 302 113,33, 304 56,67.
    QTest::newRow("goods on both accounts") << true << qint64(11333) << qint64(5667);
}

// One purchase of M, 10 × 10,00 on 302, with its transport of 20,00 on 304, spread over its own receipts: M's share
// of the transport goes from 304 to 302 with it, and stock and ledger agree account by account.
void TestStockAccounts::ownFreightGoesToTheGoodsAccount()
{
    QFETCH(bool, goodsOn304);
    QFETCH(qint64, on302);
    QFETCH(qint64, on304);
    Books s;
    const qint64 m = s.goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
    QList<DocLine> lines{Books::line(m, 10, 1000)};
    if (goodsOn304)
        lines << Books::line(s.goods(QStringLiteral("A")), 5, 1000);
    DocLine transport = Books::line(0, 1, 2000, QStringLiteral("304"));
    transport.description = QStringLiteral("Транспорт");
    lines << transport;
    const OpResult bought = s.purchase(lines);
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    QCOMPARE(s.service().spreadable(bought.id), qint64(2000));
    const OpResult spread = s.wh().spreadCosts(bought.id, bought.id, false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    s.agrees(QStringLiteral("302"), on302);
    s.agrees(QStringLiteral("304"), on304);
}

void TestStockAccounts::writeDownOfGoodsKeptWithQuantities_data()
{
    QTest::addColumn<bool>("post");
    QTest::newRow("posted at once") << true;
    QTest::newRow("a draft posted later") << false;
}

// A, 10 × 10,00 on 304, whose every line must carry a quantity, written down by 25,00: the write-down changes only
// the goods' value, Дт 609 / Кт 304 25,00 without a quantity, and 304 holds 75,00 in stock and ledger.
void TestStockAccounts::writeDownOfGoodsKeptWithQuantities()
{
    QFETCH(bool, post);
    Books s;
    s.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
    const qint64 a = s.goods(QStringLiteral("A"));
    s.buy({{a, 10'000'000, 10000, 0}});
    s.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES ('304', 'item', "
                              "0), ('304', 'quantity', 1)"));
    const OpResult down = s.wh().writeDown(Day, a, Money{2500}, QStringLiteral("609"), post);
    QVERIFY2(down.ok(), qPrintable(down.error));
    if (!post) {
        const OpResult posted = s.documents().post(down.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
    }
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents || "
                                         "' ' || COALESCE(quantity_micros, 0)) FROM entries WHERE document_id = ?"),
                          {down.id})
                 .toString(),
             QStringLiteral("609/304 2500 0"));
    s.agrees(QStringLiteral("304"), 7500);
}

// A, 10 × 10,00 on 304, whose every line must carry a quantity; a draft write-down of A by 25,00 (Дт 609 / Кт 304)
// saved again with a line keyed beside it, Дт 304 / Кт 401 50,00 of B without a quantity. Only A's line on 304 is
// a change of value: B's line is refused as in any memorial, and 304 keeps 100,00 in stock and ledger.
void TestStockAccounts::handLineBesideAWriteDownNeedsQuantity()
{
    Books s;
    s.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
    const qint64 a = s.goods(QStringLiteral("A"));
    const qint64 b = s.goods(QStringLiteral("B"));
    s.buy({{a, 10'000'000, 10000, 0}});
    s.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES ('304', 'item', "
                              "0), ('304', 'quantity', 1)"));
    const OpResult down = s.wh().writeDown(Day, a, Money{2500}, QStringLiteral("609"), false);
    QVERIFY2(down.ok(), qPrintable(down.error));
    const std::optional<Document> draft = DocumentRepository(s.d()).load(down.id);
    QVERIFY(draft && draft->lines.size() == 1);
    const DocumentInput input = headerOf(*draft);
    EntryLine byHand;
    byHand.debit = QStringLiteral("304");
    byHand.credit = QStringLiteral("401");
    byHand.amount = Money{5000};
    byHand.itemId = b;
    DocumentService documents = s.documents();
    const OpResult saved = documents.saveLines(input, {draft->lines.first(), byHand}, false);
    QVERIFY2(saved.ok(), qPrintable(saved.error));

    const QString before = snapshotBesideRefusals(s.d());
    QCOMPARE(documents.post(down.id).error,
             QStringLiteral("Сметка 304 изисква количество във всяка статия. Попълнете го в „Аналитичност“ на "
                            "документа."));
    QCOMPARE(snapshotBesideRefusals(s.d()), before);
    s.agrees(QStringLiteral("304"), 10000);
}

// A, 10 × 10,00 on 304; M kept on 302. A draft write-down of A by 25,00 (Дт 609 / Кт 304) whose line was turned to
// debit 302: saved again so it is refused as the form refuses it, and posted as it was kept in the file (an older
// draft) it is refused the same, and nothing changes: 304 keeps 100,00 and 302 nothing. Saved again onto 609 it posts:
// 304 75,00.
void TestStockAccounts::writeDownDraftOntoGoods_data()
{
    QTest::addColumn<bool>("saved"); // saved again through the document service, else changed in the file
    QTest::newRow("saved again") << true;
    QTest::newRow("an older draft") << false;
}

void TestStockAccounts::writeDownDraftOntoGoods()
{
    QFETCH(bool, saved);
    Books s;
    s.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
    const qint64 a = s.goods(QStringLiteral("A"));
    s.goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
    s.buy({{a, 10'000'000, 10000, 0}});
    const OpResult down = s.wh().writeDown(Day, a, Money{2500}, QStringLiteral("609"), false);
    QVERIFY2(down.ok(), qPrintable(down.error));
    const std::optional<Document> draft = DocumentRepository(s.d()).load(down.id);
    QVERIFY(draft && draft->lines.size() == 1);
    const DocumentInput input = headerOf(*draft);
    EntryLine line = draft->lines.first();
    line.debit = QStringLiteral("302");
    DocumentService documents = s.documents();
    const QString refusal = QStringLiteral("По сметка 302 се водят стоки: обезценката е разход, изберете сметка за "
                                           "разхода от обезценка.");
    QString before = snapshotBesideRefusals(s.d());
    if (saved) {
        QCOMPARE(documents.saveLines(input, {line}, false).error, refusal);
        QCOMPARE(snapshotBesideRefusals(s.d()), before);
    } else {
        s.d().exec(QStringLiteral("UPDATE entries SET debit_code = '302' WHERE document_id = ?"), {down.id});
        before = snapshotBesideRefusals(s.d());
        QCOMPARE(documents.post(down.id).error, refusal);
        QCOMPARE(snapshotBesideRefusals(s.d()), before);
    }
    s.agrees(QStringLiteral("304"), 10000);
    s.agrees(QStringLiteral("302"), 0);

    line.debit = QStringLiteral("609");
    const OpResult again = documents.saveLines(input, {line}, false);
    QVERIFY2(again.ok(), qPrintable(again.error));
    const OpResult posted = documents.post(down.id);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    s.agrees(QStringLiteral("304"), 7500);
}

// One purchase of M, 10 × 10,00 on 302, taken in with it, L, tracked, 5 × 10,00 on 302, and transport 20,00 on 304.
// Spread over its own receipts before L is taken in, the 70,00 not taken in would all go onto M: refused, naming L.
// Once L is in, the 20,00 goes by value, M 20,00 × 100 / 150 = 13,33, L 6,67: 302 170,00, 304 nothing.
void TestStockAccounts::ownFreightWaitsForItsGoods()
{
    Books s;
    const qint64 m = s.goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
    const qint64 l = s.goods(QStringLiteral("L"), QStringLiteral("average"), QStringLiteral("lot"), QStringLiteral("302"));
    DocLine transport = Books::line(0, 1, 2000, QStringLiteral("304"));
    transport.description = QStringLiteral("Транспорт");
    const OpResult bought = s.purchase({Books::line(m, 10, 1000), Books::line(l, 5, 1000), transport});
    QVERIFY2(bought.ok(), qPrintable(bought.error));

    const QString before = snapshotBesideRefusals(s.d());
    QCOMPARE(s.wh().spreadCosts(bought.id, bought.id, false).error,
             QStringLiteral("Стоката „L“ по ФП 1001 още не е заприходена: заприходете я, после разпределете "
                            "разходите."));
    QCOMPARE(snapshotBesideRefusals(s.d()), before);

    QVERIFY(s.wh().receive(bought.id, l, 5000, Money{5000}, 1, QStringLiteral("Л1"), {}).ok());
    const OpResult spread = s.wh().spreadCosts(bought.id, bought.id, false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    QCOMPARE(s.service().bookValue(m, Far, 0), qint64(11333));
    QCOMPARE(s.service().bookValue(l, Far, 0), qint64(5667));
    s.agrees(QStringLiteral("302"), 17000);
    s.agrees(QStringLiteral("304"), 0);
}

// M, tracked, 10 × 10,00 on 302 and transport 20,00 on 304 on one purchase; M made inactive before it was taken in.
// Inactive means no new use: the 10 already bought are taken in against the purchase, which no other takes, and
// no more (11 are refused, and 1 more once the 10 are in), and take the whole 20,00 spread over its own receipts:
// 302 120,00, 304 nothing.
void TestStockAccounts::ownFreightOnAnInactiveItem()
{
    Books s;
    const qint64 m = s.goods(QStringLiteral("M"), QStringLiteral("average"), QStringLiteral("lot"),
                             QStringLiteral("302"));
    DocLine transport = Books::line(0, 1, 2000, QStringLiteral("304"));
    transport.description = QStringLiteral("Транспорт");
    const OpResult bought = s.purchase({Books::line(m, 10, 1000), transport});
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    StockItem item = *s.service().item(m);
    item.active = false;
    const OpResult off = s.service().saveItem(item);
    QVERIFY2(off.ok(), qPrintable(off.error));
    const qint64 other = s.buy({{s.goods(QStringLiteral("B")), 1'000'000, 500, 0}});
    QCOMPARE(s.wh().receive(other, m, 1000, Money{500}, 1, QStringLiteral("Л0"), {}).error,
             QStringLiteral("Изберете стока."));

    const QString before = snapshotBesideRefusals(s.d());
    QCOMPARE(s.wh().receive(bought.id, m, 11000, Money{10000}, 1, QStringLiteral("Л1"), {}).error,
             QStringLiteral("Стоката „M“ е неактивна: по %1 се заприходяват само купените и още незаприходени 10 бр.")
                 .arg(DocumentRepository(s.d()).reference(bought.id)));
    QCOMPARE(snapshotBesideRefusals(s.d()), before);
    const OpResult in = s.wh().receive(bought.id, m, 10000, Money{10000}, 1, QStringLiteral("Л1"), {});
    QVERIFY2(in.ok(), qPrintable(in.error));
    QCOMPARE(s.wh().receive(bought.id, m, 1000, Money{100}, 1, QStringLiteral("Л2"), {}).error,
             QStringLiteral("Изберете стока."));
    const OpResult spread = s.wh().spreadCosts(bought.id, bought.id, false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    QCOMPARE(s.service().bookValue(m, Far, 0), qint64(12000));
    s.agrees(QStringLiteral("302"), 12000);
    s.agrees(QStringLiteral("304"), 500);
}

// A service's stored account is a placeholder: a write-down may take its expense onto it.
void TestStockAccounts::serviceKeepsNoGoodsOnItsAccount()
{
    Books s;
    const qint64 a = s.goods(QStringLiteral("A"));
    const qint64 work = s.goods(QStringLiteral("Труд"));
    s.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
    s.d().exec(QStringLiteral("UPDATE stock_items SET kind = 'service', account_code = '609' WHERE id = ?"), {work});
    s.move(a, 10000, 10000);
    QVERIFY(!s.service().keepsItems(QStringLiteral("609")));
    const OpResult down = s.wh().writeDown(Day, a, Money{2500}, QStringLiteral("609"), true);
    QVERIFY2(down.ok(), qPrintable(down.error));
}

void TestStockAccounts::cardMovedOffItsAccount_data()
{
    QTest::addColumn<QString>("history"); // "none", "on hand" (10 pcs) or "issued" (the 10 issued again)
    QTest::addColumn<QString>("account"); // the card saved with
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("on304"); // 304 afterwards, ledger and stock alike
    QTest::newRow("no movement: moved freely") << "none" << "302" << false << qint64(0);
    QTest::newRow("10 pcs on hand: stays on 304") << "on hand" << "302" << true << qint64(5000);
    QTest::newRow("10 pcs on hand, renamed on 304") << "on hand" << "304" << false << qint64(5000);
    QTest::newRow("all issued: its movements stay on 304") << "issued" << "302" << true << qint64(0);
    // An older build moved the card to 302 with the 10 pcs in: the ledger keeps 50,00 on 304, the stock reads it on 302.
    QTest::newRow("moved off by an older build: goes back") << "moved" << "304" << false << qint64(5000);
    // Then 10 more at 5,00 bought on 302 (its entry without the item): 50,00 stands on each account, so it stays.
    QTest::newRow("moved off and bought again: stays on 302") << "moved, bought" << "304" << true << qint64(-1);
}

// Nails on 304, 10 pcs bought at 5,00 (50,00). Moved to 302 the stock would read them there while 304 keeps the
// 50,00, which an order opened on 304 would then take to its product: the card keeps its account while stock or a
// posted movement of it stands, nothing written; with none it moves.
void TestStockAccounts::cardMovedOffItsAccount()
{
    QFETCH(QString, history);
    QFETCH(QString, account);
    QFETCH(bool, refused);
    QFETCH(qint64, on304);
    Books s;
    const qint64 nails = s.goods(QStringLiteral("Пирони"));
    if (history.startsWith(QLatin1String("moved"))) {
        const OpResult bought = s.purchase({Books::line(nails, 10, 500)});
        QVERIFY2(bought.ok(), qPrintable(bought.error));
        s.d().exec(QStringLiteral("UPDATE stock_items SET account_code = '302' WHERE id = ?"), {nails});
        if (history.endsWith(QLatin1String("bought")))
            s.buy({{nails, 10'000'000, 5000, 0}});
    } else if (history != QLatin1String("none")) {
        s.buy({{nails, 10'000'000, 5000, 0}});
    }
    const QString from = s.service().item(nails)->accountCode;
    if (history == QLatin1String("issued")) {
        StockIssue out;
        out.date = Day;
        out.itemId = nails;
        out.quantity = 10'000;
        out.account = QStringLiteral("602");
        const OpResult issued = s.wh().issue(out);
        QVERIFY2(issued.ok(), qPrintable(issued.error));
    }
    StockItem item = *s.service().item(nails);
    item.accountCode = account;
    item.name = QStringLiteral("Пирони 5 см");
    const QString before = snapshotBesideRefusals(s.d());
    const OpResult r = s.service().saveItem(item);
    if (refused) {
        QCOMPARE(r.error, QStringLiteral("„Пирони 5 см“ има наличност или осчетоводени движения по сметка %1 и "
                                         "сметката ѝ не се сменя на %2: стойността им остава по сметка %1. "
                                         "Прехвърлете стойността с мемориален ордер или изпишете първо стоката и я "
                                         "заведете като нова стока по сметка %2.")
                              .arg(from, account));
        QCOMPARE(snapshotBesideRefusals(s.d()), before);
    } else {
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    QCOMPARE(s.service().item(nails)->accountCode, refused ? from : account);
    if (on304 < 0) { // the older build's 50,00 on 304 is still read on 302
        QCOMPARE(s.ledger(QStringLiteral("304"), Far), qint64(5000));
        QCOMPARE(s.stockSide(QStringLiteral("302"), Far), qint64(10000));
        return;
    }
    s.agrees(QStringLiteral("304"), on304);
    s.agrees(QStringLiteral("302"), 0);
}

void TestStockAccounts::cardWithGoodsNotTakenIn_data()
{
    QTest::addColumn<bool>("olderService"); // made a service in the file by an older build
    QTest::addColumn<QString>("kind");      // the card saved as
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("error");
    const QString stays = QStringLiteral("„Пирони“ има наличност или осчетоводени движения по сметка 304 и сметката ѝ "
                                         "не се сменя на 302: стойността им остава по сметка 304. Прехвърлете "
                                         "стойността с мемориален ордер или изпишете първо стоката и я заведете като "
                                         "нова стока по сметка 302.");
    QTest::newRow("made a service: stays goods")
        << false << "service" << "304" << "„Пирони“ има осчетоводени движения по сметка 304 и остава стока.";
    QTest::newRow("an older service to goods on 302") << true << "goods" << "302" << stays;
    QTest::newRow("an older service to goods on 304") << true << "goods" << "304" << QString();
}

// Nails, tracked, on 304: a posted purchase of 10 × 5,00 (Дт 304 50,00 with the item) not yet taken in. Whether the
// card passes through a service or was made one before, it keeps goods on 304, where the 10 pcs are then taken in:
// 304 50,00 in ledger and stock.
void TestStockAccounts::cardWithGoodsNotTakenIn()
{
    QFETCH(bool, olderService);
    QFETCH(QString, kind);
    QFETCH(QString, account);
    QFETCH(QString, error);
    Books s;
    const qint64 nails = s.goods(QStringLiteral("Пирони"), QStringLiteral("average"), QStringLiteral("lot"));
    const OpResult bought = s.purchase({Books::line(nails, 10, 500)});
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    if (olderService)
        s.d().exec(QStringLiteral("UPDATE stock_items SET kind = 'service' WHERE id = ?"), {nails});
    StockItem item = *s.service().item(nails);
    item.kind = kind;
    item.accountCode = account;
    const QString before = snapshotBesideRefusals(s.d());
    const OpResult r = s.service().saveItem(item);
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        QCOMPARE(snapshotBesideRefusals(s.d()), before);
    const StockItem after = *s.service().item(nails);
    QCOMPARE(after.accountCode, QStringLiteral("304"));
    if (!after.isGoods())
        return;
    const OpResult in = s.wh().receive(bought.id, nails, 10000, Money{5000}, 1, QStringLiteral("Л1"), {});
    QVERIFY2(in.ok(), qPrintable(in.error));
    s.agrees(QStringLiteral("304"), 5000);
    s.agrees(QStringLiteral("302"), 0);
}

QTEST_GUILESS_MAIN(TestStockAccounts)
#include "tst_stockaccounts.moc"
