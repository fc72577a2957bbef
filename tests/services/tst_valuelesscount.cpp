// Goods of no value moved in a closed month.

#include "shopfixture.h"

using namespace tuvel;
using namespace tuvel::test;
using namespace tuvel::test::shop;

class TestValuelessCount : public QObject {
    Q_OBJECT

private slots:
    void closedMonth_data();
    void closedMonth();
};

namespace {

// 10 of Z taken back at 0,00 on 11.03.2025, counted on 13.03.
struct Counted : Shop {
    qint64 z = 0;
    qint64 shop = 0;

    explicit Counted(const QDate &received = Day.addDays(1)) : Shop(QStringLiteral("average"))
    {
        z = goods(QStringLiteral("Z"));
        db->exec(QStringLiteral("INSERT OR IGNORE INTO periods (year, month) VALUES (2025, 2), (2025, 3)"));
        const OpResult w = wh().saveWarehouse(Warehouse{0, QStringLiteral("МГ"), QStringLiteral("Магазин"), 0, true});
        if (!w.ok())
            qFatal("warehouse: %s", qPrintable(w.error));
        shop = w.id;
        const OpResult in = takeBack(10, received);
        if (!in.ok())
            qFatal("receipt: %s", qPrintable(in.error));
    }
    OpResult takeBack(qint64 units, const QDate &date) const
    {
        return wh().takeIn(StockReceipt{date, z, units * 1000, 0, 1, {}, {}, {}, {}, stockmove::Return});
    }
    OpResult countOn(const QDate &date, qint64 units) const
    {
        return wh().count(date, z, 1, 0, units * 1000, QStringLiteral("609"), QStringLiteral("702"));
    }
};

} // namespace

// Goods of no value taken back on 11.02.2025, March closed: nothing of no value is moved in March, as nothing of
// value is.
void TestValuelessCount::closedMonth_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("taken back") << "return";
    QTest::newRow("scrapped") << "scrap";
    QTest::newRow("counted") << "count";
}

void TestValuelessCount::closedMonth()
{
    QFETCH(QString, move);
    Counted s(QDate(2025, 2, 11));
    s.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2025, 3, 'closed') "
                              "ON CONFLICT (year, month) DO UPDATE SET status = 'closed'"));
    const QString before = snapshot(s.d());
    const QDate date = Day.addDays(3);
    OpResult r;
    if (move == QLatin1String("return"))
        r = s.takeBack(1, date);
    else if (move == QLatin1String("scrap"))
        r = s.wh().issue(StockIssue{date, s.z, 1000, 1, 0, QStringLiteral("609"), {}, stockmove::Scrap});
    else
        r = s.countOn(date, 7);
    QCOMPARE(r.error, QStringLiteral("Период 03.2025 е приключен. Отключете го от Файл › Периоди."));
    QCOMPARE(snapshot(s.d()), before);
}

QTEST_GUILESS_MAIN(TestValuelessCount)
#include "tst_valuelesscount.moc"
