// The asset count reads each asset's place and custodian as they stood on the count's date, from the transfers.

#include "bookfixture.h"

#include "services/assetlife.h"
#include "services/assets.h"

using namespace tuvel;
using tuvel::test::Books;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// Two machines of 12 000,00 from 01.2026: A-1 in the workshop with Петър Иванов from 01.02.2026, moved to the store
// with Мария Георгиева on 15.03.2026; A-2 in the store with her from 01.02.2026.
struct Places : Books {
    qint64 workshop = 0;
    qint64 store = 0;
    qint64 peter = 0;
    qint64 maria = 0;
    qint64 second = 0;

    Places()
    {
        for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"204", "active"}, {"241", "passive"}, {"603", "expense"}})
            account(QString::fromUtf8(code), QString::fromUtf8(kind));
        workshop = row(QStringLiteral("INSERT INTO objects (code, name) VALUES ('1', 'Цех')"));
        store = row(QStringLiteral("INSERT INTO objects (code, name) VALUES ('2', 'Склад')"));
        peter = row(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES "
                                   "('Петър Иванов', '2025-01-01', 200000)"));
        maria = row(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES "
                                   "('Мария Георгиева', '2025-01-01', 200000)"));
        const AssetLife l = life();
        const qint64 first = add(QStringLiteral("A-1"));
        second = add(QStringLiteral("A-2"));
        check(l.transfer(first, QDate(2026, 2, 1), workshop, {}, peter, {}));
        check(l.transfer(second, QDate(2026, 2, 1), store, {}, maria, {}));
        check(l.transfer(first, QDate(2026, 3, 15), store, {}, maria, {}));
    }

    AssetLife life() const { return AssetLife{d(), Keeper}; }

    qint64 row(const QString &sql) const { return db->exec(sql).lastInsertId().toLongLong(); }

    static qint64 check(const OpResult &r)
    {
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    qint64 add(const QString &no) const
    {
        FixedAsset a;
        a.inventoryNo = no;
        a.name = QStringLiteral("Машина ") + no;
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = QDate(2026, 1, 5);
        a.cost = Money{1200000};
        a.rate = Decimal{20000000};
        a.taxRate = Decimal{30000000};
        return check(AssetService{d(), Keeper}.save(a));
    }
};

} // namespace

class TestAssetPlaces : public QObject {
    Q_OBJECT

private slots:
    void countReadsThePlaceOnItsDate_data();
    void countReadsThePlaceOnItsDate();
    void transferBeforeTheLast();
};

void TestAssetPlaces::countReadsThePlaceOnItsDate_data()
{
    QTest::addColumn<QDate>("on");
    QTest::addColumn<QString>("by");    // "workshop", "store" or "peter"
    QTest::addColumn<QString>("since"); // "older file": the transfers keep their texts alone; "card": A-2 set in
                                        // the workshop on its card after the transfers
    QTest::addColumn<QStringList>("lines");
    const QString empty = QStringLiteral("Няма активи за този обект или отговорно лице.");
    QTest::newRow("the workshop before the move")
        << QDate(2026, 3, 10) << QStringLiteral("workshop") << QString()
        << QStringList{QStringLiteral("A-1 Цех Петър Иванов")};
    QTest::newRow("the store before the move")
        << QDate(2026, 3, 10) << QStringLiteral("store") << QString()
        << QStringList{QStringLiteral("A-2 Склад Мария Георгиева")};
    QTest::newRow("the custodian before the move")
        << QDate(2026, 3, 10) << QStringLiteral("peter") << QString()
        << QStringList{QStringLiteral("A-1 Цех Петър Иванов")};
    QTest::newRow("the workshop on the move's day") << QDate(2026, 3, 15) << QStringLiteral("workshop") << QString()
                                                    << QStringList{empty};
    QTest::newRow("the store after the move")
        << QDate(2026, 3, 20) << QStringLiteral("store") << QString()
        << QStringList{QStringLiteral("A-1 Склад Мария Георгиева"), QStringLiteral("A-2 Склад Мария Георгиева")};
    // Before any transfer, the place the first one left: none.
    QTest::newRow("the store before the first transfer")
        << QDate(2026, 1, 20) << QStringLiteral("store") << QString() << QStringList{empty};
    // Transfers that kept no place: the card's place stands, as it did.
    QTest::newRow("the store before a move of an older file")
        << QDate(2026, 3, 10) << QStringLiteral("store") << QStringLiteral("older file")
        << QStringList{QStringLiteral("A-1 Склад Мария Георгиева"), QStringLiteral("A-2 Склад Мария Георгиева")};
    // After the last transfer, the card's place.
    QTest::newRow("the workshop after a place set on the card")
        << QDate(2026, 3, 20) << QStringLiteral("workshop") << QStringLiteral("card")
        << QStringList{QStringLiteral("A-2 Цех Мария Георгиева")};
}

// A count dated before a transfer keyed earlier lists the asset where it stood then, and shows it there.
void TestAssetPlaces::countReadsThePlaceOnItsDate()
{
    QFETCH(QDate, on);
    QFETCH(QString, by);
    QFETCH(QString, since);
    QFETCH(QStringList, lines);
    Places b;
    const AssetLife l = b.life();
    if (since == QLatin1String("older file"))
        b.db->exec(QStringLiteral("UPDATE asset_events SET from_object_id = NULL, from_location = NULL, "
                                  "from_custodian_id = NULL"));
    if (since == QLatin1String("card")) {
        AssetPlace place;
        place.objectId = b.workshop;
        place.custodianId = b.maria;
        QVERIFY(l.setPlace(b.second, place).ok());
    }
    const qint64 object = by == QLatin1String("workshop") ? b.workshop : by == QLatin1String("store") ? b.store : 0;
    const qint64 custodian = by == QLatin1String("peter") ? b.peter : 0;
    const OpResult started = l.startCount(on, object, custodian, {});
    QStringList found;
    if (!started.ok())
        found << started.error;
    for (const AssetCountLine &line : l.countLines(started.id)) {
        QVERIFY(line.expected);
        found << QStringLiteral("%1 %2 %3").arg(line.inventoryNo, line.place, line.custodian);
    }
    QCOMPARE(found, lines);
}

// A-1 moved to the store on 15.03.2026: a move dated 10.03 keyed afterwards would take the store as the place it
// left and put the card where the later move does not; it is refused, one on 15.03 goes through.
void TestAssetPlaces::transferBeforeTheLast()
{
    Places b;
    const AssetLife l = b.life();
    const qint64 first = b.db->scalar(QStringLiteral("SELECT id FROM fixed_assets WHERE inventory_no = 'A-1'")).toLongLong();
    const QString before = tuvel::test::snapshot(b.d());
    QCOMPARE(l.transfer(first, QDate(2026, 3, 10), b.workshop, {}, b.peter, {}).error,
             QStringLiteral("Актив A-1 е преместен на 15.03.2026: въведете преместването с тази дата или по-късна."));
    QCOMPARE(tuvel::test::snapshot(b.d()), before);
    QVERIFY(l.transfer(first, QDate(2026, 3, 15), b.workshop, {}, b.peter, {}).ok());
}

QTEST_GUILESS_MAIN(TestAssetPlaces)
#include "tst_assetplaces.moc"
