// What a change of a stored asset card keeps once something is booked for the asset: its accounts, and the months
// accrued before a disposal date typed on it.

#include "machinecard.h"
#include "postfixture.h"

#include "services/assetlife.h"
#include "services/assets.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");
const QDate Stornoed(2026, 6, 10);

// A machine of 12 000,00 on 204 from 12.2025 at 20 % (200,00 a month), 30 % for tax (300,00 a month), its first
// `months` months of 2026 accrued and posted (МО 1 …).
struct Card : PostBooks {
    qint64 machine = 0;

    explicit Card(int months = 5)
    {
        for (const char *code : {"114", "204", "205", "241", "2412", "603", "609"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        FixedAsset a = machineCard();
        const OpResult saved = assets().save(a);
        if (!saved.ok())
            qFatal("%s", qPrintable(saved.error));
        machine = saved.id;
        for (int month = 1; month <= months; ++month)
            accrue(month, true);
    }
    AssetService assets() const { return AssetService{d(), Keeper}; }
    AssetLife life() const { return AssetLife{d(), Keeper}; }
    FixedAsset card() const { return *assets().asset(machine); }
    void accrue(int month, bool post) const
    {
        if (const OpResult r = assets().accrue(2026, month, post); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    void storno(int month)
    {
        if (const OpResult r = service().storno(assets().documentFor(2026, month), Stornoed); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    // The purchase, Дт 204 Кт 401 12 000,00 on 05.01.2026, named the asset's by a supplier's note to it.
    void purchaseNamed()
    {
        DocumentInput in = order(QStringLiteral("204"), QStringLiteral("401"), 1200000);
        in.date = QDate(2026, 1, 5);
        const OpResult bought =
            service().saveLines(in, {posted(QStringLiteral("204"), QStringLiteral("401"), 1200000, QStringLiteral("Покупка"))},
                                true);
        if (!bought.ok())
            qFatal("%s", qPrintable(bought.error));
        db->exec(QStringLiteral("INSERT INTO asset_purchases (document_id, asset_id) VALUES (?, ?)"),
                 {bought.id, machine});
    }
};

} // namespace

class TestAssetCard : public QObject {
    Q_OBJECT

private slots:
    void accountsOnceBooked_data();
    void accountsOnceBooked();
    void typedDisposalDate_data();
    void typedDisposalDate();
};

void TestAssetCard::accountsOnceBooked_data()
{
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QString>("asset");       // the asset account asked for
    QTest::addColumn<QString>("depreciation"); // the depreciation account asked for
    QTest::addColumn<bool>("refused");
    const QString account = QStringLiteral("205");
    const QString kept = QStringLiteral("204");
    QTest::newRow("nothing booked") << "" << account << "241" << false;
    QTest::newRow("an accrual drafted") << "draft accrual" << account << "241" << false;
    QTest::newRow("the accrual stornoed") << "stornoed accrual" << account << "241" << false;
    QTest::newRow("a revaluation drafted") << "draft revaluation" << account << "241" << false;
    QTest::newRow("months accrued, asset account") << "accrued" << account << "241" << true;
    QTest::newRow("months accrued, depreciation account") << "accrued" << kept << "2412" << true;
    QTest::newRow("months accrued, name only") << "accrued" << kept << "241" << false;
    QTest::newRow("a revaluation posted") << "revaluation" << account << "241" << true;
    QTest::newRow("the purchase named by a note") << "purchase" << account << "241" << true;
}

void TestAssetCard::accountsOnceBooked()
{
    QFETCH(QString, booked);
    QFETCH(QString, asset);
    QFETCH(QString, depreciation);
    QFETCH(bool, refused);
    Card b(booked == QLatin1String("accrued") || booked == QLatin1String("stornoed accrual") ? 1 : 0);
    if (booked == QLatin1String("draft accrual"))
        b.accrue(1, false);
    if (booked == QLatin1String("stornoed accrual"))
        b.storno(1);
    if (booked.endsWith(QLatin1String("revaluation"))) {
        const OpResult r = b.life().revalue(b.machine, QDate(2025, 12, 20), Money{100000}, QStringLiteral("114"),
                                            booked == QLatin1String("revaluation"));
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    if (booked == QLatin1String("purchase"))
        b.purchaseNamed();
    FixedAsset a = b.card();
    a.name = QStringLiteral("Машина за рязане");
    a.accountCode = asset;
    a.depreciationCode = depreciation;
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    if (!refused) {
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(b.card().accountCode, asset);
        QCOMPARE(b.card().depreciationCode, depreciation);
        return;
    }
    QCOMPARE(saved.error,
             QStringLiteral("Актив ДА-1 вече има осчетоводявания: сметката му (204) и сметката за амортизацията (241) не "
                            "се променят. Прехвърлете стойността и амортизацията с мемориален ордер, въведете датата му "
                            "в „Отписан на“ и заведете актива в нов картон по новата сметка."));
    QCOMPARE(b.content(), before);
}

void TestAssetCard::typedDisposalDate_data()
{
    QTest::addColumn<QDate>("first");       // a date typed before, accepted
    QTest::addColumn<QDate>("typed");
    QTest::addColumn<QList<int>>("stornoed"); // the months whose accrual is stornoed first (negative: and accrued again)
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<qint64>("accumulated"); // the register's at 06.2026, after the stornos, once accepted
    QTest::addColumn<qint64>("tax");
    const auto accrued = [](const char *month, int number) {
        return QStringLiteral("За %1.2026 вече е начислена амортизация на актив ДА-1 (МО %2), а след месеца на "
                              "отписването амортизация не се начислява: сторнирайте начислението, запишете датата и "
                              "начислете месеца отново.")
            .arg(QString::fromUtf8(month))
            .arg(number);
    };
    const QDate march(2026, 3, 15);
    // April and May (400,00) stand beyond March.
    QTest::newRow("15.03, April and May accrued") << QDate() << march << QList<int>{} << accrued("04", 4) << 0LL << 0LL;
    QTest::newRow("15.03, May stornoed") << QDate() << march << QList<int>{5} << accrued("04", 4) << 0LL << 0LL;
    QTest::newRow("moved from 30.06 to 15.03") << QDate(2026, 6, 30) << march << QList<int>{} << accrued("04", 4)
                                              << 0LL << 0LL;
    QTest::newRow("30.04, May accrued") << QDate() << QDate(2026, 4, 30) << QList<int>{} << accrued("05", 5) << 0LL
                                        << 0LL;
    // January to March in the books: 3 × 200,00; the tax book stops before March: 2 × 300,00.
    QTest::newRow("15.03, April and May stornoed")
        << QDate() << march << QList<int>{5, 4} << QString() << 60000LL << 60000LL;
    // February stornoed on 10.06 and accrued again: the date typed after it is no disposal order, and stands.
    QTest::newRow("15.03, February accrued again, April and May stornoed")
        << QDate() << march << QList<int>{-2, 5, 4} << QString() << 60000LL << 60000LL;
    // The disposal month keeps its accounting depreciation: 5 × 200,00, and 4 × 300,00 in the tax book.
    QTest::newRow("31.05, its month accrued") << QDate() << QDate(2026, 5, 31) << QList<int>{} << QString() << 100000LL
                                              << 120000LL;
}

void TestAssetCard::typedDisposalDate()
{
    QFETCH(QDate, first);
    QFETCH(QDate, typed);
    QFETCH(QList<int>, stornoed);
    QFETCH(QString, refusal);
    QFETCH(qint64, accumulated);
    QFETCH(qint64, tax);
    Card b;
    for (int month : stornoed) {
        b.storno(std::abs(month));
        if (month < 0)
            b.accrue(-month, true);
    }
    FixedAsset a = b.card();
    if (first.isValid()) {
        a.disposedOn = first;
        const OpResult earlier = b.assets().save(a);
        QVERIFY2(earlier.ok(), qPrintable(earlier.error));
    }
    a.disposedOn = typed;
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    QCOMPARE(saved.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.card().disposedOn, typed);
    qint64 held = -1;
    qint64 taxHeld = -1;
    for (const AssetState &s : b.assets().register_(2026, 6)) {
        if (s.asset.id == b.machine) {
            held = s.accumulated.cents;
            taxHeld = s.taxAccumulated.cents;
        }
    }
    QCOMPARE(held, accumulated);
    QCOMPARE(taxHeld, tax);
    // What the profit tax adds back and what it deducts instead.
    QCOMPARE(b.assets().bookedDepreciation(2026).cents, accumulated);
    QCOMPARE(b.assets().taxDepreciation(2026).cents, tax);
}

QTEST_GUILESS_MAIN(TestAssetCard)
#include "tst_assetcard.moc"
