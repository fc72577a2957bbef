/*
 * Checks the yes/no questions that records answer from their kind text, and the values a fresh
 * record starts with. Each _data slot lists kinds with the expected answer, and its partner sets
 * the kind on a fresh record and asks. The rows also fix what an unknown spelling means, which
 * differs by record: a cash account or a loan answers no, while a trade document or a stock item
 * answers yes.
 */
#include "core/recordkinds.h"
#include "core/referencerepository.h"

#include <QtTest>

using namespace tuvel;

class TestRecordKinds : public QObject {
    Q_OBJECT

private slots:
    void cashAccountKinds_data();
    void cashAccountKinds();
    void loanIsDebt_data();
    void loanIsDebt();
    void accountIsPostable_data();
    void accountIsPostable();
    void tradeDocIsSale_data();
    void tradeDocIsSale();
    void stockItemIsGoods_data();
    void stockItemIsGoods();
    void defaults();
};

// The three answers exclude one another, and a kind that is not matched exactly gets false from
// all of them. Case and blanks count: "Bank" and " cash" are neither bank nor cash.
void TestRecordKinds::cashAccountKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("bank");
    QTest::addColumn<bool>("cash");
    QTest::addColumn<bool>("pos");
    QTest::newRow("bank") << "bank" << true << false << false;
    QTest::newRow("cash") << "cash" << false << true << false;
    QTest::newRow("pos") << "pos" << false << false << true;
    QTest::newRow("capitalised") << "Bank" << false << false << false;
    QTest::newRow("padded") << " cash" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
}

void TestRecordKinds::cashAccountKinds()
{
    QFETCH(QString, kind);
    CashAccount a;
    a.kind = kind;
    QFETCH(bool, bank);
    QFETCH(bool, cash);
    QFETCH(bool, pos);
    QCOMPARE(a.isBank(), bank);
    QCOMPARE(a.isCash(), cash);
    QCOMPARE(a.isPos(), pos);
}

// Only "taken" and "lease" are debts. Any other text tested counts as none, even "Taken", so a
// misspelt kind drops out of the debts without an error.
void TestRecordKinds::loanIsDebt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("debt");
    QTest::newRow("taken") << "taken" << true;
    QTest::newRow("lease") << "lease" << true;
    QTest::newRow("given") << "given" << false;
    QTest::newRow("deposit") << "deposit" << false;
    QTest::newRow("Taken") << "Taken" << false;
}

void TestRecordKinds::loanIsDebt()
{
    QFETCH(QString, kind);
    QFETCH(bool, debt);
    Loan l;
    l.kind = kind;
    QCOMPARE(l.isDebt(), debt);
}

void TestRecordKinds::accountIsPostable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("postable");
    // Each kind is tried active and inactive. The row "active inactive" is thus the kind "active"
    // with the flag off, which must not be postable.
    for (const char *kind : {"active", "passive", "active_passive", "expense", "income", "off_balance"}) {
        QTest::addRow("%s", kind) << QString::fromLatin1(kind) << true << true;
        QTest::addRow("%s inactive", kind) << QString::fromLatin1(kind) << false << false;
    }
    // A group is never postable, whatever its flag.
    QTest::newRow("group") << "group" << true << false;
    QTest::newRow("group inactive") << "group" << false << false;
}

void TestRecordKinds::accountIsPostable()
{
    QFETCH(QString, kind);
    QFETCH(bool, active);
    QFETCH(bool, postable);
    Account a;
    a.kind = kind;
    a.active = active;
    QCOMPARE(a.isPostable(), postable);
}

// Decided by exclusion: every kind but "purchase_order" counts as a sale, including one not known
// at all.
void TestRecordKinds::tradeDocIsSale_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sale");
    QTest::newRow("quote") << "quote" << true;
    QTest::newRow("proforma") << "proforma" << true;
    QTest::newRow("sales_order") << "sales_order" << true;
    QTest::newRow("unknown") << "something" << true;
    QTest::newRow("purchase_order") << "purchase_order" << false;
}

void TestRecordKinds::tradeDocIsSale()
{
    QFETCH(QString, kind);
    QFETCH(bool, sale);
    TradeDoc d;
    d.kind = kind;
    QCOMPARE(d.isSale(), sale);
}

// Also by exclusion: only the exact text "service" is not goods. "Service" with a capital and an
// empty kind therefore count as goods.
void TestRecordKinds::stockItemIsGoods_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("goods");
    QTest::newRow("goods") << "goods" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("unknown") << "material" << true;
    QTest::newRow("Service") << "Service" << true;
    QTest::newRow("service") << "service" << false;
}

void TestRecordKinds::stockItemIsGoods()
{
    QFETCH(QString, kind);
    QFETCH(bool, goods);
    StockItem i;
    i.kind = kind;
    QCOMPARE(i.isGoods(), goods);
}

// A record nobody filled in must already answer sensibly, so a change of a default kind shows up
// here: a new loan is a debt and a new trade document is a sale.
void TestRecordKinds::defaults()
{
    QVERIFY(StockItem().isGoods());
    QVERIFY(TradeDoc().isSale());
    QCOMPARE(TradeDoc().status, QStringLiteral("open"));
    QVERIFY(Loan().isDebt());
    QCOMPARE(CashAccount().currency, QStringLiteral("EUR"));
    // The limit is optional and starts unset, which is not the same as a limit of 0.
    QVERIFY(!CashAccount().cashLimit);
}

QTEST_APPLESS_MAIN(TestRecordKinds)
#include "tst_recordkinds.moc"
