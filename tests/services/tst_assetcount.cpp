// The asset count expects the assets the register held on the count's date, at their book values of that date.

#include "bookfixture.h"

#include "services/assetlife.h"
#include "services/assets.h"

using namespace tuvel;
using tuvel::test::Books;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// 12 000,00 at 20 % a year (200,00 a month) in use from 01.2026, February to June accrued (1 000,00, each month
// on its last day), improved by 600,00 on 20.06.2026. A-2: 6 000,00 put in use on its card in 08.2026. A-3: 6 000,00
// built on 207 and commissioned to 204 on 18.08.2026. On 207 under construction: B-1 of 5 000,00, its card dated
// 10.09.2026; B-2 of 2 000,00, its card dated 10.03.2026, with 1 500,00 more booked on 20.07.2026.
struct Counted : Books {
    Counted()
    {
        for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"204", "active"}, {"207", "active"}, {"241", "passive"}, {"603", "expense"}})
            account(QString::fromUtf8(code), QString::fromUtf8(kind));
        const qint64 first = add(QStringLiteral("A-1"), Money{1200000}, QDate(2026, 1, 5), QStringLiteral("204"));
        add(QStringLiteral("A-2"), Money{600000}, QDate(2026, 8, 18), QStringLiteral("204"));
        const qint64 built = add(QStringLiteral("A-3"), Money{600000}, QDate(2026, 1, 5), QStringLiteral("207"));
        AssetPlace place;
        place.kind = QStringLiteral("construction");
        check(life().setPlace(built, place));
        check(life().setPlace(add(QStringLiteral("B-1"), Money{500000}, QDate(2026, 9, 10), QStringLiteral("207")),
                              place));
        const qint64 begun = add(QStringLiteral("B-2"), Money{200000}, QDate(2026, 3, 10), QStringLiteral("207"));
        check(life().setPlace(begun, place));
        check(life().improve(begun, QDate(2026, 7, 20), Money{150000}, {}));
        for (int month = 2; month <= 6; ++month)
            check(AssetService{d(), Keeper}.accrue(2026, month, true));
        check(life().improve(first, QDate(2026, 6, 20), Money{60000}, {}));
        check(life().commission(built, QDate(2026, 8, 18), QStringLiteral("204"), true));
    }

    AssetLife life() const { return AssetLife{d(), Keeper}; }

    static qint64 check(const OpResult &r)
    {
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    qint64 add(const QString &no, Money cost, const QDate &commissioned, const QString &account) const
    {
        FixedAsset a;
        a.inventoryNo = no;
        a.name = QStringLiteral("Машина ") + no;
        a.accountCode = account;
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = commissioned;
        a.cost = cost;
        a.rate = Decimal{20000000};
        a.taxRate = Decimal{30000000};
        return check(AssetService{d(), Keeper}.save(a));
    }
};

} // namespace

class TestAssetCount : public QObject {
    Q_OBJECT

private slots:
    void countOnItsDate_data();
    void countOnItsDate();
};

void TestAssetCount::countOnItsDate_data()
{
    QTest::addColumn<QDate>("on");
    QTest::addColumn<QStringList>("lines"); // number and book value of each expected line
    // The book values are those at the end of the count's month: on 10.06 June's accrual of 30.06 and the
    // improvement of 20.06 count, 12 600,00 less February to June (1 000,00). A-2 is put in use in August; A-3
    // stands under construction on 207 until 18.08.
    QTest::newRow("before the month's accrual")
        << QDate(2026, 6, 10)
        << QStringList{QStringLiteral("A-1 11\u00a0600,00"), QStringLiteral("A-3 6\u00a0000,00"),
                       QStringLiteral("B-2 2\u00a0000,00")};
    // B-1 is begun in September, B-2 holds its card's cost.
    QTest::newRow("on the accrual's date")
        << QDate(2026, 6, 30)
        << QStringList{QStringLiteral("A-1 11\u00a0600,00"), QStringLiteral("A-3 6\u00a0000,00"),
                       QStringLiteral("B-2 2\u00a0000,00")};
    QTest::newRow("in the month of the card's commissioning")
        << QDate(2026, 8, 10)
        << QStringList{QStringLiteral("A-1 11\u00a0600,00"), QStringLiteral("A-2 6\u00a0000,00"),
                       QStringLiteral("A-3 6\u00a0000,00"), QStringLiteral("B-2 3\u00a0500,00")};
    // B-2 with its cost of 20.07, booked later in the count's month: 3 500,00.
    QTest::newRow("before a cost booked on construction")
        << QDate(2026, 7, 19)
        << QStringList{QStringLiteral("A-1 11\u00a0600,00"), QStringLiteral("A-3 6\u00a0000,00"),
                       QStringLiteral("B-2 3\u00a0500,00")};
    QTest::newRow("in the month construction is begun")
        << QDate(2026, 9, 30)
        << QStringList{QStringLiteral("A-1 11\u00a0600,00"), QStringLiteral("A-2 6\u00a0000,00"),
                       QStringLiteral("A-3 6\u00a0000,00"), QStringLiteral("B-1 5\u00a0000,00"),
                       QStringLiteral("B-2 3\u00a0500,00")};
    // February's accrual stands on 28.02; B-2's card is of March.
    QTest::newRow("before construction is begun")
        << QDate(2026, 2, 28)
        << QStringList{QStringLiteral("A-1 11\u00a0800,00"), QStringLiteral("A-3 6\u00a0000,00")};
}

// A count of every asset lists those put in use by its date or under construction then, each at its book value at
// the end of the count's month.
void TestAssetCount::countOnItsDate()
{
    QFETCH(QDate, on);
    QFETCH(QStringList, lines);
    Counted b;
    const AssetLife l = b.life();
    const OpResult started = l.startCount(on, 0, 0, {});
    QVERIFY2(started.ok(), qPrintable(started.error));
    QStringList found;
    for (const AssetCountLine &line : l.countLines(started.id)) {
        QVERIFY(line.expected);
        found << QStringLiteral("%1 %2").arg(line.inventoryNo, line.bookValue.toString());
    }
    QCOMPARE(found, lines);
}

QTEST_GUILESS_MAIN(TestAssetCount)
#include "tst_assetcount.moc"
