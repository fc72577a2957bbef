// Marking an asset found in a stocktake by the code typed or scanned from its label.

#include "assetlifefixture.h"

#include "services/assetlife.h"

using namespace tuvel;
using namespace tuvel::test::assetlife;

class TestAssetCountCodes : public QObject {
    Q_OBJECT

private slots:
    void markByCode_data();
    void markByCode();
};

void TestAssetCountCodes::markByCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("found");
    QTest::addColumn<QString>("error");

    // Asset 1 has the inventory number 2, asset 2 the number 1, asset 3 the number 3.
    QTest::newRow("inventory 2 or label 2") << QStringLiteral("2") << qint64(0)
        << QStringLiteral("Номерът „2“ е инвентарен номер на „Машина 2“ и номер на етикета на „Машина 1“ (инв. № 1). "
                          "Сканирайте етикета или въведете номера от него с всичките му цифри: „000001“ за "
                          "„Машина 2“, „000002“ за „Машина 1“.");
    QTest::newRow("inventory 1 or label 1") << QStringLiteral(" 1 ") << qint64(0)
        << QStringLiteral("Номерът „1“ е инвентарен номер на „Машина 1“ и номер на етикета на „Машина 2“ (инв. № 2). "
                          "Сканирайте етикета или въведете номера от него с всичките му цифри: „000002“ за "
                          "„Машина 1“, „000001“ за „Машина 2“.");
    QTest::newRow("shorter label form") << QStringLiteral("02") << qint64(2) << QString();
    QTest::newRow("label of asset 1") << QStringLiteral("000001") << qint64(1) << QString();
    QTest::newRow("label of asset 2") << QStringLiteral("000002") << qint64(2) << QString();
    QTest::newRow("id and inventory of one asset") << QStringLiteral("3") << qint64(3) << QString();
    QTest::newRow("no such asset") << QStringLiteral("4") << qint64(0) << QStringLiteral("Няма актив с номер „4“.");
}

// The counter types the number printed as "Инв. № 2" on the shelf's asset, while asset "1" is missing: the code
// must never mark the missing one found.
void TestAssetCountCodes::markByCode()
{
    QFETCH(QString, code);
    QFETCH(qint64, found);
    QFETCH(QString, error);

    Life b;
    QCOMPARE(b.add(QStringLiteral("2"), Money{100000}, QDate(2026, 1, 5)), qint64(1));
    QCOMPARE(b.add(QStringLiteral("1"), Money{100000}, QDate(2026, 1, 5)), qint64(2));
    QCOMPARE(b.add(QStringLiteral("3"), Money{100000}, QDate(2026, 1, 5)), qint64(3));
    const AssetLife l = b.life();
    const qint64 c = l.startCount(QDate(2026, 6, 30), 0, 0, {}).id;
    QVERIFY(c > 0);

    const OpResult r = l.markByCode(c, code);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, found);
    QList<qint64> marked;
    for (const AssetCountLine &line : l.countLines(c)) {
        if (line.found)
            marked << line.assetId;
    }
    QCOMPARE(marked, found > 0 ? QList<qint64>{found} : QList<qint64>{});
}

QTEST_GUILESS_MAIN(TestAssetCountCodes)
#include "tst_assetcountcodes.moc"
