// An event that changes a fixed asset's cost after the depreciation of later months was accrued.

#include "postfixture.h"

#include "core/ledger.h"
#include "services/assetlife.h"
#include "services/assets.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// A machine of 12 000,00 put in use on 10.12.2025 at 20 % a year: 200,00 a month from January 2026, accrued for
// January to March (600,00 on 241).
struct Events : PostBooks {
    qint64 machine = 0;
    QList<qint64> accruals; // January to March

    Events()
    {
        for (const char *code : {"114", "204", "241", "603", "609"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        FixedAsset a;
        a.inventoryNo = QStringLiteral("ДА-1");
        a.name = QStringLiteral("Машина");
        a.commissionedOn = QDate(2025, 12, 10);
        a.cost = Money{1200000};
        a.rate = Decimal{20'000'000};
        a.taxRate = Decimal{15'000'000};
        const OpResult saved = assets().save(a);
        if (!saved.ok())
            qFatal("%s", qPrintable(saved.error));
        machine = saved.id;
        for (int month = 1; month <= 3; ++month) {
            const OpResult r = assets().accrue(2026, month, true);
            if (!r.ok())
                qFatal("%s", qPrintable(r.error));
            accruals << r.id;
        }
    }
    AssetService assets() const { return AssetService{d(), Keeper}; }
    AssetLife life() const { return AssetLife{d(), Keeper}; }

    // The event of the kind; a draft's document when `draft`.
    OpResult change(const QString &kind, const QDate &date, qint64 amount, bool draft = false) const
    {
        if (kind == assetevent::Improvement)
            return life().improve(machine, date, Money{amount}, QStringLiteral("Нов двигател"));
        return life().revalue(machine, date, Money{amount}, amount > 0 ? QStringLiteral("114") : QStringLiteral("609"),
                              !draft);
    }
    // The machine's depreciation of the month as the month's accrual standing records it.
    qint64 accrued(int year, int month) const
    {
        return count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE asset_id = ? AND document_id = ?"),
                     {machine, assets().documentFor(year, month)});
    }
};

} // namespace

class TestAssetEvents : public QObject {
    Q_OBJECT

private slots:
    void refusedBeforeAccruedMonths_data();
    void refusedBeforeAccruedMonths();
    void allowedFromTheLastAccruedMonth_data();
    void allowedFromTheLastAccruedMonth();
    void accrualAfterTheEvent();
    void monthsWithoutTheAsset();
};

void TestAssetEvents::refusedBeforeAccruedMonths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("draft"); // saved as a draft first, then posted
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("accruals"); // January's is МО 1
    QTest::addColumn<QString>("change");
    // The value changes from the month after the event: March's accrual, or February's and March's, took the old one.
    const QDate february(2026, 2, 15);
    QTest::newRow("revaluation") << assetevent::Revaluation << qint64(600000) << february << false
                                 << QStringLiteral("03.2026") << QStringLiteral("МО 3") << QStringLiteral("преоценката");
    QTest::newRow("revaluation's draft") << assetevent::Revaluation << qint64(600000) << february << true
                                         << QStringLiteral("03.2026") << QStringLiteral("МО 3") << QStringLiteral("преоценката");
    QTest::newRow("impairment") << assetevent::Impairment << qint64(-200000) << february << false
                                << QStringLiteral("03.2026") << QStringLiteral("МО 3") << QStringLiteral("обезценката");
    QTest::newRow("improvement") << assetevent::Improvement << qint64(600000) << february << false
                                 << QStringLiteral("03.2026") << QStringLiteral("МО 3") << QStringLiteral("подобрението");
    QTest::newRow("two months") << assetevent::Revaluation << qint64(600000) << QDate(2026, 1, 20) << false
                                << QStringLiteral("02.2026, 03.2026") << QStringLiteral("МО 2, МО 3")
                                << QStringLiteral("преоценката");
}

void TestAssetEvents::refusedBeforeAccruedMonths()
{
    QFETCH(QString, kind);
    QFETCH(qint64, amount);
    QFETCH(QDate, date);
    QFETCH(bool, draft);
    QFETCH(QString, months);
    QFETCH(QString, accruals);
    QFETCH(QString, change);
    Events b;
    qint64 draftId = 0;
    if (draft) {
        const OpResult saved = b.change(kind, date, amount, true);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        draftId = saved.id;
    }
    const QString before = b.content();
    const OpResult refused = draft ? b.service().post(draftId) : b.change(kind, date, amount);
    QCOMPARE(refused.error, QStringLiteral("Амортизацията на актив ДА-1 за %1 е начислена с %2 по стойността му преди "
                                           "%3 от %4: сторнирайте първо %2 и след %3 начислете %5 отново.")
                                .arg(months, accruals, change, date.toString(QStringLiteral("dd.MM.yyyy")),
                                     accruals.contains(QLatin1Char(',')) ? QStringLiteral("месеците")
                                                                         : QStringLiteral("месеца")));
    QCOMPARE(b.content(), before);
    QCOMPARE(b.assets().costAt(*b.assets().asset(b.machine), 2026, 4, false), Money{1200000});
}

void TestAssetEvents::allowedFromTheLastAccruedMonth_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<qint64>("april");
    QTest::addColumn<qint64>("may");
    // 18 000,00 × 20 % / 12 = 300,00 from the month after the revaluation; 200,00 of 12 000,00 before it.
    QTest::newRow("first day of March") << QDate(2026, 3, 1) << false << qint64(30000) << qint64(30000);
    QTest::newRow("draft in March") << QDate(2026, 3, 15) << true << qint64(30000) << qint64(30000);
    QTest::newRow("in April") << QDate(2026, 4, 10) << false << qint64(20000) << qint64(30000);
}

void TestAssetEvents::allowedFromTheLastAccruedMonth()
{
    QFETCH(QDate, date);
    QFETCH(bool, draft);
    QFETCH(qint64, april);
    QFETCH(qint64, may);
    Events b;
    // The last day of February is the bound: from there on March's accrual would have taken the old value.
    QVERIFY(!b.change(assetevent::Revaluation, QDate(2026, 2, 28), 600000).ok());
    const OpResult up = b.change(assetevent::Revaluation, date, 600000, draft);
    QVERIFY2(up.ok(), qPrintable(up.error));
    if (draft) {
        const OpResult posted = b.service().post(up.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
    }
    QVERIFY(b.assets().accrue(2026, 4, true).ok());
    QVERIFY(b.assets().accrue(2026, 5, true).ok());
    QCOMPARE(b.accrued(2026, 4), april);
    QCOMPARE(b.accrued(2026, 5), may);
}

// Refused while March stands at 200,00; with March's accrual reversed the revaluation of 6 000,00 on 15.02 posts, and
// March is accrued again by the new value: 18 000,00 × 20 % / 12 = 300,00, April too. 241 holds 200,00 + 200,00 +
// 300,00 = 700,00 at the end of March, the register the same; the year's plan 2 × 200,00 + 10 × 300,00 = 3 400,00.
void TestAssetEvents::accrualAfterTheEvent()
{
    Events b;
    const QDate day(2026, 2, 15);
    QVERIFY(!b.change(assetevent::Revaluation, day, 600000).ok());
    const OpResult storno = b.service().storno(b.accruals.at(2), QDate(2026, 3, 31));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    const OpResult up = b.change(assetevent::Revaluation, day, 600000);
    QVERIFY2(up.ok(), qPrintable(up.error));
    const AssetService s = b.assets();
    const FixedAsset a = *s.asset(b.machine);
    QCOMPARE(s.dueFor(a, 2026, 3, false), Money{30000});
    const OpResult march = s.accrue(2026, 3, true);
    QVERIFY2(march.ok(), qPrintable(march.error));
    QCOMPARE(b.accrued(2026, 2), qint64(20000));
    QCOMPARE(b.accrued(2026, 3), qint64(30000));
    QCOMPARE(-Ledger(*b.db).balance(QStringLiteral("241"), QDate(2026, 3, 31)).cents, qint64(70000));
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("204"), QDate(2026, 3, 31)).cents, qint64(600000));
    for (const AssetState &state : s.register_(2026, 3)) {
        QCOMPARE(state.cost, Money{1800000});
        QCOMPARE(state.accumulated, Money{70000});
    }
    QCOMPARE(s.plan(2026).first().accounting, Money{340000});
    QVERIFY(s.accrue(2026, 4, true).ok());
    QCOMPARE(b.accrued(2026, 4), qint64(30000));
}

// An asset depreciated in full before the year has no line in January to March: a revaluation of 6 000,00 on 15.02
// would bring March's 18 000,00 × 20 % / 12 = 300,00 back after its accrual. One under construction has no
// depreciation to change.
void TestAssetEvents::monthsWithoutTheAsset()
{
    Events b;
    FixedAsset old;
    old.inventoryNo = QStringLiteral("ДА-2");
    old.name = QStringLiteral("Стара машина");
    old.commissionedOn = QDate(2020, 1, 1);
    old.cost = Money{1200000};
    old.rate = Decimal{20'000'000};
    old.taxRate = Decimal{15'000'000};
    old.openingAccumulated = old.cost;
    old.openingTaxAccumulated = old.cost;
    old.openingUntil = QDate(2025, 12, 31);
    const OpResult saved = b.assets().save(old);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const AssetLife life = b.life();
    QCOMPARE(life.revalue(saved.id, QDate(2026, 2, 15), Money{600000}, QStringLiteral("114"), true).error,
             QStringLiteral("Амортизацията на актив ДА-2 за 03.2026 е начислена с МО 3 по стойността му преди "
                            "преоценката от 15.02.2026: сторнирайте първо МО 3 и след преоценката начислете месеца "
                            "отново."));
    QVERIFY(life.revalue(saved.id, QDate(2026, 3, 15), Money{600000}, QStringLiteral("114"), true).ok());
    QVERIFY(b.assets().accrue(2026, 4, true).ok());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE asset_id = ? AND year = 2026 "
                                    "AND month = 4"),
                     {saved.id}),
             qint64(30000));

    FixedAsset built = old;
    built.inventoryNo = QStringLiteral("ДА-3");
    built.openingAccumulated = built.openingTaxAccumulated = Money{};
    built.openingUntil = {};
    built.commissionedOn = QDate(2025, 11, 1);
    const OpResult site = b.assets().save(built);
    QVERIFY2(site.ok(), qPrintable(site.error));
    AssetPlace place;
    place.kind = assetkind::Construction;
    QVERIFY(life.setPlace(site.id, place).ok());
    const OpResult improved = life.improve(site.id, QDate(2026, 1, 20), Money{300000}, QStringLiteral("Покрив"));
    QVERIFY2(improved.ok(), qPrintable(improved.error));
}

QTEST_GUILESS_MAIN(TestAssetEvents)
#include "tst_assetevents.moc"
