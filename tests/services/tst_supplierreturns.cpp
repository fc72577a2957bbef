// A supplier's credit note for goods already given back to the supplier: it takes the value they left with first,
// onto the return's account, and only the rest onto the goods still received.

#include "shopfixture.h"

#include "services/stocklayers.h"

using namespace tuvel;
using namespace tuvel::test::shop;

namespace {

const QDate Bought(2025, 3, 2);
const QDate Sold(2025, 3, 3);
const QDate Returned(2025, 3, 5);
const QDate Noted(2025, 3, 10);

// 10 @ 10,00 bought on the 2nd (304 100,00, 4531 20,00, 401 120,00), `sold` of them sold on the 3rd, and 2 given back
// to the supplier on the 5th onto `account` (Дт account Кт 304 20,00).
struct GivenBack {
    Shop s;
    DocumentService documents;
    qint64 delivery = 0;
    qint64 back = 0;

    GivenBack(const QString &method, const QString &account, qint64 sold)
        : s(method)
        , documents(s.d(), User, PostingAccounts{})
    {
        delivery = s.purchase(s.a, 10'000'000, 10'000'000, Bought);
        if (sold > 0) {
            const OpResult sale = s.invoice(s.a, sold * 1'000'000, Sold);
            QVERIFY2(sale.ok(), qPrintable(sale.error));
        }
        if (!account.isEmpty()) {
            StockIssue out{Returned, s.a, 2000, 1, 0, account, QStringLiteral("Връщане на доставчик"),
                           stockmove::Return};
            const OpResult r = s.wh().issue(out);
            QVERIFY2(r.ok(), qPrintable(r.error));
            back = r.id;
        }
    }
    OpResult credit(const QString &number, qint64 base, const QDate &day = Noted)
    {
        ReceivedNote note;
        note.credit = true;
        note.number = number;
        note.issued = note.received = day;
        note.base = Money{base};
        note.rate = Decimal{20'000'000};
        note.reason = QStringLiteral("върнати стоки");
        return documents.receivedNote(delivery, note);
    }
    // 304 and its stock side, 401 (credit positive), 4531, 609, and the cost of the goods sold, on the day.
    QString books(const QDate &day = Far) const
    {
        return QStringLiteral("%1/%2/%3/%4/%5/%6")
            .arg(s.ledger(QStringLiteral("304"), day))
            .arg(s.stockSide(QStringLiteral("304"), day))
            .arg(-s.ledger(QStringLiteral("401"), day))
            .arg(s.ledger(QStringLiteral("4531"), day))
            .arg(s.ledger(QStringLiteral("609"), day))
            .arg(s.costOfSales());
    }
};

} // namespace

class TestSupplierReturns : public QObject {
    Q_OBJECT

private slots:
    void noteForReturnedGoods_data();
    void noteForReturnedGoods();
    void secondNoteAndStorno_data();
    void secondNoteAndStorno();
    void stornoAfterLaterSale_data();
    void stornoAfterLaterSale();
};

void TestSupplierReturns::noteForReturnedGoods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("account");
    QTest::addColumn<qint64>("sold");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("books");    // 304/stock side/401/4531/609/cost of sales
    QTest::addColumn<qint64>("open");      // what a further note may still take of the returned goods
    // The note of 20,00 + 4,00 for the 2 returned: 8 @ 10,00 left, 401 96,00 as the supplier's statement.
    QTest::newRow("fifo, return on 401") << "fifo" << "401" << 0LL << 2000LL << "8000/8000/9600/1600/0/0" << 0LL;
    QTest::newRow("average, return on 401") << "average" << "401" << 0LL << 2000LL << "8000/8000/9600/1600/0/0" << 0LL;
    // Returned onto a loss: the note takes it back to nothing.
    QTest::newRow("fifo, return on 609") << "fifo" << "609" << 0LL << 2000LL << "8000/8000/9600/1600/0/0" << 0LL;
    // 12,00 + 2,40: only 12,00 of the 20,00 the returned left with; the 8 others keep 10,00 each.
    QTest::newRow("part of the returned") << "fifo" << "609" << 0LL << 1200LL << "8000/8000/10560/1760/800/0" << 800LL;
    // 30,00 + 6,00, with 4 sold on the 3rd: 20,00 for the returned, 10,00 over the 8 still received, 5,00 to the
    // sale and 5,00 to the 4 held (4 @ 8,75). 401: 120 - 20 - 36 + 20.
    QTest::newRow("more than the returned, with a sale")
        << "fifo" << "401" << 4LL << 3000LL << "3500/3500/8400/1400/0/3500" << 0LL;
    QTest::newRow("more than the returned, average")
        << "average" << "401" << 4LL << 3000LL << "3500/3500/8400/1400/0/3500" << 0LL;
    // A discount with no return: 10,00 over the 10 as before, 4 sold taking 4,00.
    QTest::newRow("discount, no return") << "fifo" << "" << 4LL << 1000LL << "5400/5400/10800/1800/0/3600" << 0LL;
}

void TestSupplierReturns::noteForReturnedGoods()
{
    QFETCH(QString, method);
    QFETCH(QString, account);
    QFETCH(qint64, sold);
    QFETCH(qint64, base);
    QFETCH(QString, books);
    QFETCH(qint64, open);
    GivenBack g(method, account, sold);
    const OpResult r = g.credit(QStringLiteral("К-1"), base);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(g.books(), books);
    qint64 left = 0;
    for (const ReturnedGoods &goods : returnedGoods(g.s.d(), g.delivery))
        left += goods.open;
    QCOMPARE(left, open);
    // The goods left leave at the value the books hold for them: nothing stays behind on 304.
    const qint64 held = 10 - sold - (account.isEmpty() ? 0 : 2);
    const OpResult rest = g.s.invoice(g.s.a, held * 1'000'000, Noted.addDays(5));
    QVERIFY2(rest.ok(), qPrintable(rest.error));
    QCOMPARE(g.s.ledger(QStringLiteral("304"), Far), 0);
    QCOMPARE(g.s.stockSide(QStringLiteral("304"), Far), 0);
}

void TestSupplierReturns::secondNoteAndStorno_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("average") << "average";
}

void TestSupplierReturns::secondNoteAndStorno()
{
    QFETCH(QString, method);
    GivenBack g(method, QStringLiteral("401"), 0);
    const QList<ReturnedGoods> before = returnedGoods(g.s.d(), g.delivery);
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first().quantity, 2000);
    QCOMPARE(before.first().open, 2000);
    QCOMPARE(before.first().returnId, g.back);
    const OpResult first = g.credit(QStringLiteral("К-1"), 2000);
    QVERIFY2(first.ok(), qPrintable(first.error));
    // The returned are taken: a second note of 10,00 + 2,00 is a discount on the 8 still received.
    const OpResult second = g.credit(QStringLiteral("К-2"), 1000, Noted.addDays(1));
    QVERIFY2(second.ok(), qPrintable(second.error));
    QCOMPARE(g.books(), QStringLiteral("7000/7000/8400/1400/0/0"));
    // Its storno takes back the 10,00 of the 8; that of the first the 20,00 the returned got back.
    QVERIFY2(g.documents.storno(second.id, Noted.addDays(2)).ok(), "storno");
    QCOMPARE(g.books(), QStringLiteral("8000/8000/9600/1600/0/0"));
    QVERIFY2(g.documents.storno(first.id, Noted.addDays(3)).ok(), "storno");
    QCOMPARE(g.books(), QStringLiteral("8000/8000/10000/2000/0/0"));
    QCOMPARE(returnedGoods(g.s.d(), g.delivery).first().open, 2000);
    // A new note for them takes the 20,00 again.
    const OpResult again = g.credit(QStringLiteral("К-3"), 2000, Noted.addDays(4));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(g.books(), QStringLiteral("8000/8000/9600/1600/0/0"));
}

void TestSupplierReturns::stornoAfterLaterSale_data()
{
    secondNoteAndStorno_data();
}

void TestSupplierReturns::stornoAfterLaterSale()
{
    QFETCH(QString, method);
    // 4 sold on the 3rd, 2 returned on the 5th; the note of 30,00 + 6,00 on the 10th leaves 4 @ 8,75 (35,00).
    GivenBack g(method, QStringLiteral("401"), 4);
    const OpResult note = g.credit(QStringLiteral("К-1"), 3000);
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(g.books(), QStringLiteral("3500/3500/8400/1400/0/3500"));
    // 2 more sold on the 12th at 8,75: 17,50.
    const OpResult later = g.s.invoice(g.s.a, 2'000'000, Noted.addDays(2));
    QVERIFY2(later.ok(), qPrintable(later.error));
    QCOMPARE(g.books(), QStringLiteral("1750/1750/8400/1400/0/5250"));
    // The storno: the 2 left and both sales at 10,00 again (40,00 + 20,00), 401 120 - 20, the return's 20,00 kept.
    QVERIFY2(g.documents.storno(note.id, Noted.addDays(3)).ok(), "storno");
    QCOMPARE(g.books(), QStringLiteral("2000/2000/10000/2000/0/6000"));
}

QTEST_GUILESS_MAIN(TestSupplierReturns)
#include "tst_supplierreturns.moc"
