// An event that changes a fixed asset's cost after the depreciation of later months was accrued.

#include "postfixture.h"

#include "core/documentrepository.h"
#include "core/ledger.h"
#include "services/assetlife.h"
#include "services/assets.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// A machine of 12 000,00 put in use on 10.12.2025 at 20 % a year: 200,00 a month from January 2026, accrued for
// January to March (600,00 on 241), or for the months asked.
struct Events : PostBooks {
    qint64 machine = 0;
    QList<qint64> accruals; // January to March

    explicit Events(int accrued = 3)
    {
        for (const char *code : {"114", "204", "207", "241", "603", "609"})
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
        for (int month = 1; month <= accrued; ++month) {
            const OpResult r = assets().accrue(2026, month, true);
            if (!r.ok())
                qFatal("%s", qPrintable(r.error));
            accruals << r.id;
        }
    }
    // A workshop of 12 000,00 under construction on 207 at 20 % (15 % in the tax book): 200,00 a month (150,00) from
    // the month after its commissioning.
    qint64 site() const
    {
        FixedAsset a;
        a.inventoryNo = QStringLiteral("ДА-3");
        a.name = QStringLiteral("Цех");
        a.accountCode = QStringLiteral("207");
        a.commissionedOn = QDate(2025, 11, 1);
        a.cost = Money{1200000};
        a.rate = Decimal{20'000'000};
        a.taxRate = Decimal{15'000'000};
        const OpResult saved = assets().save(a);
        AssetPlace place;
        place.kind = assetkind::Construction;
        if (!saved.ok() || !life().setPlace(saved.id, place).ok())
            qFatal("%s", qPrintable(saved.error));
        return saved.id;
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
    void draftAccrualBeforeTheEvent_data();
    void draftAccrualBeforeTheEvent();
    void commissioning_data();
    void commissioning();
    void impairmentTakesTheMonthsDepreciation_data();
    void impairmentTakesTheMonthsDepreciation();
    void impairmentBeforeALaterOne_data();
    void impairmentBeforeALaterOne();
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

void TestAssetEvents::draftAccrualBeforeTheEvent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("asset"); // the asset whose March the draft leaves behind the plan; empty when none
    QTest::addColumn<QString>("plan");  // its March by the plan
    QTest::addColumn<QString>("tax");   // the same in the tax book
    QTest::addColumn<qint64>("march");  // what March's accrual books for it in the end
    // The draft holds 200,00 (150,00 in the tax book) for ДА-1 and nothing for ДА-3, still under construction.
    const QDate february(2026, 2, 15);
    // 18 000,00 × 20 % / 12 = 300,00; a revaluation leaves the tax book at 150,00.
    QTest::newRow("revaluation") << assetevent::Revaluation << qint64(600000) << february << QStringLiteral("ДА-1")
                                 << QStringLiteral("300,00") << QStringLiteral("150,00") << qint64(30000);
    // 10 000,00 × 20 % / 12 = 166,666… → 166,67.
    QTest::newRow("impairment") << assetevent::Impairment << qint64(-200000) << february << QStringLiteral("ДА-1")
                                << QStringLiteral("166,67") << QStringLiteral("150,00") << qint64(16667);
    // The tax book counts an improvement too: 18 000,00 × 15 % / 12 = 225,00.
    QTest::newRow("improvement") << assetevent::Improvement << qint64(600000) << february << QStringLiteral("ДА-1")
                                 << QStringLiteral("300,00") << QStringLiteral("225,00") << qint64(30000);
    // In use from March: 12 000,00 × 20 % / 12 = 200,00, 12 000,00 × 15 % / 12 = 150,00.
    QTest::newRow("commissioning") << assetevent::Commission << qint64(0) << february << QStringLiteral("ДА-3")
                                   << QStringLiteral("200,00") << QStringLiteral("150,00") << qint64(20000);
    // Dated in March, the revaluation counts from April: the draft still holds the plan.
    QTest::newRow("in March") << assetevent::Revaluation << qint64(600000) << QDate(2026, 3, 15) << QString()
                              << QString() << QString() << qint64(20000);
}

// With March's accrual reversed and drafted again (200,00), an event dated before March changes March's plan: the
// draft is refused, and March accrued again books the plan.
void TestAssetEvents::draftAccrualBeforeTheEvent()
{
    QFETCH(QString, kind);
    QFETCH(qint64, amount);
    QFETCH(QDate, date);
    QFETCH(QString, asset);
    QFETCH(QString, plan);
    QFETCH(QString, tax);
    QFETCH(qint64, march);
    Events b;
    const qint64 site = b.site();
    QVERIFY(b.service().storno(b.accruals.at(2), QDate(2026, 3, 31)).ok());
    const OpResult draft = b.assets().accrue(2026, 3, false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    const OpResult event = kind == assetevent::Commission
        ? b.life().commission(site, date, QStringLiteral("204"), true)
        : b.change(kind, date, amount);
    QVERIFY2(event.ok(), qPrintable(event.error));
    const qint64 id = asset == QStringLiteral("ДА-3") ? site : b.machine;
    const QString booked = QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE asset_id = ? AND "
                                          "document_id = ?");
    const QString before = b.content();
    const OpResult posted = b.service().post(draft.id);
    if (asset.isEmpty()) {
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(qint64(b.count(booked, {id, draft.id})), march);
        return;
    }
    QCOMPARE(posted.error, QStringLiteral("Черновата МО от 31.03.2026 начислява за 03.2026 амортизация на актив %1 "
                                          "%2 EUR (данъчна %3 EUR), а по плана сега тя е %4 EUR (данъчна %5 EUR): "
                                          "начислете месеца отново.")
                               .arg(asset, id == site ? QStringLiteral("0,00") : QStringLiteral("200,00"),
                                    id == site ? QStringLiteral("0,00") : QStringLiteral("150,00"), plan, tax));
    QCOMPARE(b.content(), before);
    const OpResult again = b.assets().accrue(2026, 3, true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(qint64(b.count(booked, {id, again.id})), march);
}

void TestAssetEvents::commissioning_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<QString>("months"); // empty: allowed
    QTest::addColumn<QString>("accruals");
    // Depreciated from the month after its commissioning: March's accrual, or February's and March's, left it out.
    QTest::newRow("February") << QDate(2026, 2, 15) << false << QStringLiteral("03.2026") << QStringLiteral("МО 3");
    QTest::newRow("February's draft") << QDate(2026, 2, 15) << true << QStringLiteral("03.2026")
                                      << QStringLiteral("МО 3");
    QTest::newRow("last of February") << QDate(2026, 2, 28) << false << QStringLiteral("03.2026")
                                      << QStringLiteral("МО 3");
    QTest::newRow("January") << QDate(2026, 1, 20) << false << QStringLiteral("02.2026, 03.2026")
                             << QStringLiteral("МО 2, МО 3");
    QTest::newRow("first of March") << QDate(2026, 3, 1) << false << QString() << QString();
    QTest::newRow("March's draft") << QDate(2026, 3, 31) << true << QString() << QString();
}

// Refused before the last accrued month as the other events are, a draft too: the card changes at once. Allowed from
// that month on, the workshop is depreciated from April: 200,00, 150,00 in the tax book.
void TestAssetEvents::commissioning()
{
    QFETCH(QDate, date);
    QFETCH(bool, draft);
    QFETCH(QString, months);
    QFETCH(QString, accruals);
    Events b;
    const qint64 site = b.site();
    const QString before = b.content();
    const OpResult r = b.life().commission(site, date, QStringLiteral("204"), !draft);
    if (months.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(r.error));
        const OpResult april = b.assets().accrue(2026, 4, true);
        QVERIFY2(april.ok(), qPrintable(april.error));
        const QString booked = QStringLiteral("SELECT %1 FROM asset_depreciation WHERE asset_id = ? AND document_id = ?");
        QCOMPARE(b.count(booked.arg(QStringLiteral("amount_cents")), {site, april.id}), 20000);
        QCOMPARE(b.count(booked.arg(QStringLiteral("tax_cents")), {site, april.id}), 15000);
        return;
    }
    QCOMPARE(r.error, QStringLiteral("Амортизациите за %1 са начислени с %2 без актив ДА-3, а той се амортизира от "
                                     "месеца след въвеждането в експлоатация от %3: сторнирайте първо %2 и след "
                                     "въвеждането в експлоатация начислете %4 отново.")
                          .arg(months, accruals, date.toString(QStringLiteral("dd.MM.yyyy")),
                               accruals.contains(QLatin1Char(',')) ? QStringLiteral("месеците")
                                                                   : QStringLiteral("месеца")));
    QCOMPARE(b.content(), before);
    QCOMPARE(b.assets().asset(site)->kind, assetkind::Construction);
}

void TestAssetEvents::impairmentTakesTheMonthsDepreciation_data()
{
    QTest::addColumn<qint64>("draft");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("refusal");
    // 5 000,00 at 24 %, 100,00 a month from 03.2025: 1 200,00 accrued through 02.2026. An impairment of 10.03.2026
    // lowers the value from April; March still takes 100,00 of the 5 000,00, so 1 300,00 is depreciated through
    // March and the value may fall by at most 3 700,00.
    QTest::newRow("3 800,00 refused")
        << qint64(0) << qint64(-380000)
        << QStringLiteral("Обезценката е по-голяма от балансовата стойност на актив ДА-1: стойността му може да се "
                          "намали с най-много 3\u00A0700,00 EUR.");
    QTest::newRow("3 700,00 allowed") << qint64(0) << qint64(-370000) << QString();
    // A draft of 3 000,00 counts for nothing until posted: a posted one of 3 000,00 leaves 2 000,00 − 1 300,00, and
    // the draft posted then is refused.
    QTest::newRow("draft posted after another")
        << qint64(-300000) << qint64(-300000)
        << QStringLiteral("Обезценката е по-голяма от балансовата стойност на актив ДА-1: стойността му може да се "
                          "намали с най-много 700,00 EUR.");
}

void TestAssetEvents::impairmentTakesTheMonthsDepreciation()
{
    QFETCH(qint64, draft);
    QFETCH(qint64, amount);
    QFETCH(QString, refusal);
    PostBooks b;
    for (const char *code : {"204", "241", "603", "609"})
        b.account(QString::fromLatin1(code), QStringLiteral("active_passive"));
    const AssetService assets{b.d(), Keeper};
    const AssetLife l{b.d(), Keeper};
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-1");
    a.name = QStringLiteral("Машина");
    a.commissionedOn = QDate(2025, 2, 10);
    a.cost = Money{500000};
    a.rate = Decimal{24'000'000};
    a.taxRate = Decimal{24'000'000};
    a.taxCategory = QStringLiteral("II");
    const OpResult saved = assets.save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const qint64 id = saved.id;
    DocumentInput bought = PostBooks::order(QStringLiteral("204"), QStringLiteral("401"), 500000);
    bought.date = QDate(2025, 2, 10);
    const EntryLine line = posted(QStringLiteral("204"), QStringLiteral("401"), 500000, QStringLiteral("Покупка"));
    QVERIFY(b.service().saveLines(bought, {line}, true).ok());
    for (int month = 3; month <= 14; ++month) {
        const OpResult accrued = assets.accrue(2025 + (month - 1) / 12, (month - 1) % 12 + 1, true);
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    }
    const QDate on(2026, 3, 10);
    qint64 drafted = 0;
    if (draft != 0) {
        const OpResult saved = l.revalue(id, on, Money{draft}, QStringLiteral("609"), false);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        drafted = saved.id;
    }
    const QString before = b.content();
    const OpResult r = l.revalue(id, on, Money{amount}, QStringLiteral("609"), true);
    if (draft == 0 && !refusal.isEmpty()) {
        QCOMPARE(r.error, refusal);
        QCOMPARE(b.content(), before);
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    if (draft != 0) {
        const QString posted = b.content();
        QCOMPARE(b.service().post(drafted).error, refusal);
        QCOMPARE(b.content(), posted);
        return;
    }
    // March takes its 100,00; from April 1 300,00 of value against 1 300,00 depreciated, and the scrapping on
    // 15.05.2026 takes 1 300,00 off 241 with no book value left: 204 and 241 end at nothing.
    QVERIFY(assets.accrue(2026, 3, true).ok());
    const FixedAsset card = *assets.asset(id);
    QCOMPARE(assets.costAt(card, 2026, 4, false).cents, 130000);
    QCOMPARE(assets.accumulatedBefore(card, 2026, 4, false).cents, 130000);
    QCOMPARE(assets.dueFor(card, 2026, 4, false).cents, 0);
    const OpResult scrapped = l.dispose(id, QDate(2026, 5, 15), QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    const Document doc = *DocumentRepository(b.d()).load(scrapped.id);
    QCOMPARE(doc.lines.size(), 1);
    QCOMPARE(doc.lines.first().debit, QStringLiteral("241"));
    QCOMPARE(doc.lines.first().amount.cents, 130000);
    QCOMPARE(assets.asset(id)->disposalBook.cents, 0);
    // Over both years, what the posted documents put on each account and took off it.
    const auto held = [&](const QString &account) {
        return b.d()
            .scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 END) - "
                                   "SUM(CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) FROM entries e "
                                   "JOIN documents d ON d.id = e.document_id WHERE d.status = ?2"),
                    {account, docstatus::Posted})
            .toLongLong();
    };
    QCOMPARE(held(QStringLiteral("204")), 0);
    QCOMPARE(held(QStringLiteral("241")), 0);
}

// The machine accrued for January and February, impaired by 10 000,00 on 20.06.2026, and by x on 10.03.2026 before
// it. Through March 600,00 is depreciated, then April to June take (12 000,00 − x) × 20 % / 12 each, and June's
// 10 000,00 leaves 2 000,00 − x at the end of June: 2 000,00 − x − 600,00 − 3 × that may not go below zero, about
// 842,10 (0,95 x ≤ 800,00). In cents, 84 209: 1 115 791 / 60 = 18 596,52 → 18 597, 3 × 18 597 = 55 791 = 140 000 −
// 84 209, nothing left; 84 210: 18 596,50 → 18 597, −0,01; 84 212: 18 596,47 → 18 596, 55 788 = 140 000 − 84 212,
// nothing left again; 84 213 and more below zero. The June impairment checked alone at March allowed 11 400,00.
void TestAssetEvents::impairmentBeforeALaterOne_data()
{
    QTest::addColumn<bool>("draft"); // the March impairment drafted before June's is posted, and posted after it
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("monthly"); // April's depreciation once accrued
    QTest::addColumn<QString>("refusal");

    const QString refused = QStringLiteral("Обезценката е по-голяма от балансовата стойност на актив ДА-1: стойността "
                                           "му може да се намали с най-много 842,12 EUR.");
    QTest::newRow("842,09 allowed") << false << qint64(-84209) << qint64(18597) << QString();
    QTest::newRow("842,10 refused") << false << qint64(-84210) << qint64(0) << refused;
    QTest::newRow("842,12 allowed") << false << qint64(-84212) << qint64(18596) << QString();
    QTest::newRow("842,13 refused") << false << qint64(-84213) << qint64(0) << refused;
    QTest::newRow("1 500,00 refused") << false << qint64(-150000) << qint64(0) << refused;
    QTest::newRow("draft of 1 500,00 posted after") << true << qint64(-150000) << qint64(0) << refused;
    QTest::newRow("draft of 842,09 posted after") << true << qint64(-84209) << qint64(18597) << QString();
}

void TestAssetEvents::impairmentBeforeALaterOne()
{
    QFETCH(bool, draft);
    QFETCH(qint64, amount);
    QFETCH(qint64, monthly);
    QFETCH(QString, refusal);
    Events b(2);
    const QDate march(2026, 3, 10);
    qint64 drafted = 0;
    if (draft) {
        const OpResult saved = b.change(assetevent::Impairment, march, amount, true);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        drafted = saved.id;
    }
    const OpResult june = b.change(assetevent::Impairment, QDate(2026, 6, 20), -1000000);
    QVERIFY2(june.ok(), qPrintable(june.error));
    const QString before = b.content();
    const QString error = draft ? b.service().post(drafted).error : b.change(assetevent::Impairment, march, amount).error;
    QCOMPARE(error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    // Accrued through June, nothing of the value is left: the cost after June's impairment is all depreciated.
    for (int month = 3; month <= 6; ++month)
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    QCOMPARE(b.accrued(2026, 4), monthly);
    const FixedAsset card = *b.assets().asset(b.machine);
    QCOMPARE(b.assets().costAt(card, 2026, 7, false).cents, 200000 + amount);
    QCOMPARE(b.assets().accumulatedBefore(card, 2026, 7, false).cents, 200000 + amount);
}

QTEST_GUILESS_MAIN(TestAssetEvents)
#include "tst_assetevents.moc"
