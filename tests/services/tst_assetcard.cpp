// What a change of a stored asset card keeps once something is booked for the asset: its accounts, and the months
// accrued before a disposal date typed on it, or after it as written off.

#include "machinecard.h"
#include "postfixture.h"

#include "services/assetlife.h"
#include "services/assets.h"
#include "services/openings.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The user name handed to the asset, asset life and opening balance services alike.
const QString Keeper = QStringLiteral("Иван Петров");
// Stornos are dated in June, after the last month accrued here (May) and within the month the
// register is read for, so the figures for 06.2026 already reflect them.
const QDate Stornoed(2026, 6, 10);

// A machine of 12 000,00 on 204 from 12.2025 at 20 % (200,00 a month), 30 % for tax (300,00 a month), its first
// `months` months of 2026 accrued and posted (МО 1 …).
struct Card : PostBooks {
    // Id of ДА-1, set once its card is stored; the other helpers find the asset by it.
    qint64 machine = 0;

    // The default accrues January to May. Tests pass 0 or 1 where accruals would hide what is
    // being checked. The accounts are created first, including 205, 2412 and 609, which the card
    // does not start with but the tests switch to.
    explicit Card(int months = 5)
    {
        for (const char *code : {"114", "204", "205", "241", "2412", "603", "609"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        FixedAsset a = machineCard();
        const OpResult saved = assets().save(a);
        if (!saved.ok())
            qFatal("%s", qPrintable(saved.error));
        machine = saved.id;
        // Months are accrued in calendar order, one posted order each, so the order numbers follow
        // the months: month 4 is МО 4. The refusal texts in the data tables rely on this.
        for (int month = 1; month <= months; ++month)
            accrue(month, true);
    }
    // Services are built anew for each call over the same database, so nothing is held between
    // calls, and card() reads back what was stored, not what a test holds in its own copy.
    AssetService assets() const { return AssetService{d(), Keeper}; }
    AssetLife life() const { return AssetLife{d(), Keeper}; }
    FixedAsset card() const { return *assets().asset(machine); }
    // With `post` false the accrual stays a draft. Failures end the program through qFatal:
    // QVERIFY would return from this helper alone, and the test would go on with a month missing.
    void accrue(int month, bool post) const
    {
        if (const OpResult r = assets().accrue(2026, month, post); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    // Finds the order by its month, so that month must have been accrued before. The month may
    // then be accrued again, which gives a new order under a later number.
    void storno(int month)
    {
        if (const OpResult r = service().storno(assets().documentFor(2026, month), Stornoed); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    // A second machine ДА-2 of 6 000,00 (100,00 a month), which keeps the months accrued without ДА-1.
    void second()
    {
        // Same rates as ДА-1 at half the cost: 6 000,00 × 20 % / 12 = 100,00 a month. The
        // inventory number is changed so that the two cards can be told apart.
        FixedAsset a = machineCard();
        a.inventoryNo = QStringLiteral("ДА-2");
        a.cost = Money{600000};
        if (const OpResult r = assets().save(a); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    void save(const FixedAsset &a) const
    {
        if (const OpResult r = assets().save(a); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    // ДА-1's accumulated depreciation in the register at the end of 06.2026, in the books and for tax.
    std::pair<qint64, qint64> heldInJune() const
    {
        // The register lists all assets, so ДА-1 is picked by id. If it is absent the result is −1
        // for both amounts, which matches no expected figure and so fails the comparison.
        for (const AssetState &s : assets().register_(2026, 6)) {
            if (s.asset.id == machine)
                return {s.accumulated.cents, s.taxAccumulated.cents};
        }
        return {-1, -1};
    }
    // The purchase, Дт 204 Кт 401 12 000,00 on 05.01.2026, named the asset's by a supplier's note to it.
    void purchaseNamed()
    {
        // Amounts are in cents: 1 200 000 is 12 000,00. The order is posted at once and carries no
        // asset by itself.
        DocumentInput in = order(QStringLiteral("204"), QStringLiteral("401"), 1200000);
        in.date = QDate(2026, 1, 5);
        const OpResult bought =
            service().saveLines(in, {posted(QStringLiteral("204"), QStringLiteral("401"), 1200000, QStringLiteral("Покупка"))},
                                true);
        if (!bought.ok())
            qFatal("%s", qPrintable(bought.error));
        // The row goes straight into the table, using the id of the order just posted. It is this
        // link, not the entry on 204, that ties the purchase to ДА-1.
        db->exec(QStringLiteral("INSERT INTO asset_purchases (document_id, asset_id) VALUES (?, ?)"),
                 {bought.id, machine});
    }
};

} // namespace

// Each test is driven by its _data table: Qt Test runs it once per row, and every run builds its
// own Card, so bookings made for one row do not have to be undone for the next.
class TestAssetCard : public QObject {
    Q_OBJECT

private slots:
    void accountsOnceBooked_data();
    void accountsOnceBooked();
    void typedDisposalDate_data();
    void typedDisposalDate();
    void typedDisposalDateLater_data();
    void typedDisposalDateLater();
    void expenseOnceAccrued_data();
    void expenseOnceAccrued();
    void accountsInOpenings_data();
    void accountsInOpenings();
};

void TestAssetCard::accountsOnceBooked_data()
{
    // Names the state to prepare; accountsOnceBooked() compares this text literally, so a new
    // state needs both a row here and a branch there.
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QString>("asset");       // the asset account asked for
    QTest::addColumn<QString>("depreciation"); // the depreciation account asked for
    QTest::addColumn<bool>("refused");
    const QString account = QStringLiteral("205");
    const QString kept = QStringLiteral("204");
    QTest::newRow("nothing booked") << "" << account << "241" << false;
    // Drafts and stornoed accruals hold nothing: this row and the next two change both accounts'
    // freedom by no more than an unbooked card would, and the save goes through.
    QTest::newRow("an accrual drafted") << "draft accrual" << account << "241" << false;
    QTest::newRow("the accrual stornoed") << "stornoed accrual" << account << "241" << false;
    QTest::newRow("a revaluation drafted") << "draft revaluation" << account << "241" << false;
    QTest::newRow("months accrued, asset account") << "accrued" << account << "241" << true;
    // The asset account stays 204 here, which shows that changing the depreciation account alone
    // is enough for a refusal.
    QTest::newRow("months accrued, depreciation account") << "accrued" << kept << "2412" << true;
    // Both accounts are as stored; the test changes the name in every row, so this shows that a
    // card with booked months can still be edited otherwise.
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
    // One posted month for the states that need an accrual, none for the rest. The draft row also
    // starts from none, as its January is accrued just below without posting.
    Card b(booked == QLatin1String("accrued") || booked == QLatin1String("stornoed accrual") ? 1 : 0);
    if (booked == QLatin1String("draft accrual"))
        b.accrue(1, false);
    if (booked == QLatin1String("stornoed accrual"))
        b.storno(1);
    // Matches both "revaluation" and "draft revaluation"; the last argument of revalue() is true
    // for the first alone, so one branch makes both the posted and the drafted case.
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
    // Taken after all the preparation and right before the save, so that a difference after a
    // refusal can come from the refused save alone.
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    if (!refused) {
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(b.card().accountCode, asset);
        QCOMPARE(b.card().depreciationCode, depreciation);
        return;
    }
    // The text names the stored accounts, 204 and 241, not the ones asked for, and is the same
    // whichever of the two was changed.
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
    // Names the earliest accrued month beyond the disposal month together with its order: for
    // 15.03 with April and May accrued, that is 04.2026 and МО 4, not May.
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
    // Taking back May is not enough, as April is still beyond March. Refused rows carry zero
    // amounts because the test returns before reading them.
    QTest::newRow("15.03, May stornoed") << QDate() << march << QList<int>{5} << accrued("04", 4) << 0LL << 0LL;
    // 30.06 lies after the last accrued month and is accepted; moving the date back is then
    // checked against the accruals as if typed for the first time.
    QTest::newRow("moved from 30.06 to 15.03") << QDate(2026, 6, 30) << march << QList<int>{} << accrued("04", 4)
                                              << 0LL << 0LL;
    // April is the disposal month itself and may stay accrued, so the refusal names May and МО 5.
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
        // The sign is only a marker: −2 stornoes February and then accrues it again, while 5
        // stornoes May and leaves it open.
        b.storno(std::abs(month));
        if (month < 0)
            b.accrue(-month, true);
    }
    FixedAsset a = b.card();
    // The earlier date has to be stored, not just set on the copy, so that the second save is a
    // move from one date to another.
    if (first.isValid()) {
        a.disposedOn = first;
        const OpResult earlier = b.assets().save(a);
        QVERIFY2(earlier.ok(), qPrintable(earlier.error));
    }
    a.disposedOn = typed;
    // Includes the earlier date where there is one, so a refused move must leave that date
    // standing.
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    QCOMPARE(saved.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.card().disposedOn, typed);
    // Starts at −1 so that an asset missing from the register fails instead of passing for one
    // with nothing accumulated.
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
    // The yearly totals can be compared with the asset's own amounts because this Card holds a
    // single asset whose depreciation starts in January 2026. For 31.05 that is 1 000,00 in the
    // books and 1 200,00 for tax.
    QCOMPARE(b.assets().taxDepreciation(2026).cents, tax);
}

void TestAssetCard::typedDisposalDateLater_data()
{
    QTest::addColumn<bool>("marchAfter");     // March accrued after 15.03 was typed, without ДА-1's tax part
    QTest::addColumn<QList<int>>("stornoed"); // months stornoed after May (negative: and accrued again)
    QTest::addColumn<bool>("mayPosted");
    QTest::addColumn<QDate>("moved");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<qint64>("accumulated"); // ДА-1's at 06.2026, the stornoed months accrued again once accepted
    QTest::addColumn<qint64>("tax");
    // Months and orders are parallel lists sorted by month. After May and then April were accrued
    // again, 04.2026 goes with МО 7 and 05.2026 with МО 6. An empty date gives the wording for a
    // cleared disposal, and `one` picks the singular forms.
    const auto held = [](const char *months, const char *accruals, const QString &date, bool one) {
        return QStringLiteral("Амортизациите за %1 са начислени с %2 като за актив ДА-1, отписан на 15.03.2026, а %3 "
                              "той се амортизира и през %4: сторнирайте първо %2, запишете датата и начислете %5 "
                              "отново.")
            .arg(QString::fromUtf8(months), QString::fromUtf8(accruals),
                 date.isEmpty() ? QStringLiteral("без дата на отписване")
                                : QStringLiteral("с дата на отписване ") + date,
                 one ? QStringLiteral("този месец") : QStringLiteral("тези месеци"),
                 one ? QStringLiteral("месеца") : QStringLiteral("месеците"));
    };
    // April and May went without ДА-1: cleared or moved into May, 2 × 200,00 would be missing from the books.
    QTest::newRow("cleared") << false << QList<int>{} << true << QDate()
                             << held("04.2026, 05.2026", "МО 4, МО 5", {}, false) << 0LL << 0LL;
    // The disposal month keeps its accounting depreciation, so with 20.05 ДА-1 should have taken
    // part in both April and May, and both orders are named.
    QTest::newRow("moved to 20.05") << false << QList<int>{} << true << QDate(2026, 5, 20)
                                    << held("04.2026, 05.2026", "МО 4, МО 5", QStringLiteral("20.05.2026"), false)
                                    << 0LL << 0LL;
    // With 20.04 just April becomes a month of ДА-1's. May is still beyond the disposal, so its
    // order is right without the asset and is not named.
    QTest::newRow("moved to 20.04") << false << QList<int>{} << true << QDate(2026, 4, 20)
                                    << held("04.2026", "МО 4", QStringLiteral("20.04.2026"), true) << 0LL << 0LL;
    // A drafted May is not counted among the orders to storno; April, posted, is enough for the
    // refusal.
    QTest::newRow("May only drafted, cleared") << false << QList<int>{} << false << QDate()
                                               << held("04.2026", "МО 4", {}, true) << 0LL << 0LL;
    // May and April accrued again (МО 6, МО 7) after the stornos, without ДА-1 again.
    QTest::newRow("April and May stornoed and accrued again, cleared")
        << false << QList<int>{-5, -4} << true << QDate() << held("04.2026, 05.2026", "МО 7, МО 6", {}, false) << 0LL
        << 0LL;
    // March's accrual has no tax part for ДА-1 (300,00), the tax book's disposal month.
    QTest::newRow("March after the date, moved to 20.04")
        << true << QList<int>{} << true << QDate(2026, 4, 20)
        << held("03.2026, 04.2026", "МО 3, МО 4", QStringLiteral("20.04.2026"), false) << 0LL << 0LL;
    // Within March: January to March in the books, 3 × 200,00; January and February for tax, 2 × 300,00.
    QTest::newRow("March after the date, moved to 25.03")
        << true << QList<int>{} << true << QDate(2026, 3, 25) << QString() << 60000LL << 60000LL;
    // April and May accrued again with ДА-1: 5 × 200,00; the tax book 5 × 300,00 accrued and June's by the plan.
    QTest::newRow("April and May stornoed, cleared")
        << false << QList<int>{5, 4} << true << QDate() << QString() << 100000LL << 180000LL;
}

void TestAssetCard::typedDisposalDateLater()
{
    QFETCH(bool, marchAfter);
    QFETCH(QList<int>, stornoed);
    QFETCH(bool, mayPosted);
    QFETCH(QDate, moved);
    QFETCH(QString, refusal);
    Card b(0);
    // Must come before the first accrual and outlast ДА-1's disposal: April and May still have
    // 100,00 to accrue for ДА-2, so there are orders for those months made without ДА-1.
    b.second();
    b.accrue(1, true);
    b.accrue(2, true);
    // Whether March is accrued before or after the date is typed decides its tax part: before it,
    // ДА-1 still gets its 300,00; after it, March is the tax book's disposal month and gets none.
    if (!marchAfter)
        b.accrue(3, true);
    FixedAsset a = b.card();
    a.disposedOn = QDate(2026, 3, 15);
    b.save(a);
    if (marchAfter)
        b.accrue(3, true);
    b.accrue(4, true);
    b.accrue(5, mayPosted);
    // Runs after May's accrual and before the date is changed, so the save meets the orders as
    // they then stand, reversed or made again.
    for (int month : stornoed) {
        b.storno(std::abs(month));
        if (month < 0)
            b.accrue(-month, true);
    }
    a.disposedOn = moved;
    const QString before = b.content();
    // Covers both outcomes: an accepted save must give no error, a refused one the exact text.
    QCOMPARE(b.assets().save(a).error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.card().disposedOn, moved);
    // Reached after an accepted save alone, where the months listed are positive. Accrued again,
    // they now include ДА-1: January to May give 5 × 200,00 = 1 000,00.
    for (int month : stornoed)
        b.accrue(month, true);
    const auto [held, taxHeld] = b.heldInJune();
    // QTEST fetches the expected value from the named column itself, which is why these two
    // columns have no QFETCH above.
    QTEST(held, "accumulated");
    QTEST(taxHeld, "tax");
}

void TestAssetCard::expenseOnceAccrued_data()
{
    QTest::addColumn<QString>("booked");
    QTest::addColumn<bool>("refused");
    QTest::newRow("nothing booked") << "" << false;
    QTest::newRow("an accrual drafted") << "draft accrual" << false;
    QTest::newRow("the accrual stornoed") << "stornoed accrual" << false;
    // A revaluation holds the asset's accounts, not the expense of its depreciation.
    QTest::newRow("a revaluation posted") << "revaluation" << false;
    // The one refused state: a posted accrual has charged the expense account, so changing it
    // would leave the months already booked on another account than the card's.
    QTest::newRow("a month accrued") << "accrued" << true;
}

void TestAssetCard::expenseOnceAccrued()
{
    QFETCH(QString, booked);
    QFETCH(bool, refused);
    Card b(booked == QLatin1String("accrued") || booked == QLatin1String("stornoed accrual") ? 1 : 0);
    if (booked == QLatin1String("draft accrual"))
        b.accrue(1, false);
    if (booked == QLatin1String("stornoed accrual"))
        b.storno(1);
    if (booked == QLatin1String("revaluation"))
        QVERIFY(b.life().revalue(b.machine, QDate(2025, 12, 20), Money{100000}, QStringLiteral("114"), true).ok());
    FixedAsset a = b.card();
    // 609 is among the accounts the Card creates, and nothing else on the card changes, so a
    // refusal can be due to the expense account alone.
    a.expenseCode = QStringLiteral("609");
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    if (!refused) {
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(b.card().expenseCode, QStringLiteral("609"));
        return;
    }
    // Unlike the asset and depreciation accounts, this one can be changed on the same card once
    // the accruals are stornoed, so the text asks for no new card.
    QCOMPARE(saved.error, QStringLiteral("Актив ДА-1 вече има осчетоводени амортизации: сметката за разходите (603) не "
                                         "се променя. Сторнирайте начисленията, запишете сметката и начислете месеците "
                                         "отново."));
    QCOMPARE(b.content(), before);
}

void TestAssetCard::accountsInOpenings_data()
{
    QTest::addColumn<bool>("openingAmounts"); // the card's: 1 200,00 accumulated through 11.2025
    QTest::addColumn<QStringList>("balances"); // the accounts with a 2026 opening balance
    QTest::addColumn<QString>("asset");
    QTest::addColumn<bool>("refused");
    const QString account = QStringLiteral("205");
    QTest::newRow("its value in the openings") << true << QStringList{"204", "241"} << account << true;
    // An opening balance on the depreciation account alone also holds the asset account, 204.
    QTest::newRow("its depreciation in the openings") << true << QStringList{"241"} << account << true;
    QTest::newRow("in the openings, name only") << true << QStringList{"204", "241"} << QStringLiteral("204") << false;
    // The card's own opening amounts do not hold its accounts until a balance is entered on one of
    // them.
    QTest::newRow("no openings entered yet") << true << QStringList{} << account << false;
    // Openings of other assets on 204 hold nothing of a card without opening amounts.
    QTest::newRow("a card without opening amounts") << false << QStringList{"204"} << account << false;
}

void TestAssetCard::accountsInOpenings()
{
    QFETCH(bool, openingAmounts);
    QFETCH(QStringList, balances);
    QFETCH(QString, asset);
    QFETCH(bool, refused);
    // No months are accrued, so a refusal can come from the opening balances alone.
    Card b(0);
    FixedAsset a = b.card();
    // Commissioned in May 2025, the machine depreciates from June: six months to November × 200,00
    // = 1 200,00, the 120 000 cents set here.
    if (openingAmounts) {
        a.commissionedOn = QDate(2025, 5, 10);
        a.openingAccumulated = Money{120000};
        a.openingUntil = QDate(2025, 11, 1);
        b.save(a);
    }
    const OpeningBalanceService openings{b.d(), Keeper};
    for (const QString &code : balances) {
        // Credit balances are negative: 241 opens with −1 200,00, the card's accumulated
        // depreciation, and 204 with its cost of 12 000,00.
        const Money amount = code == QLatin1String("241") ? Money{-120000} : Money{1200000};
        const OpResult set = openings.set(2026, code, 0, amount);
        QVERIFY2(set.ok(), qPrintable(set.error));
    }
    // Read again after the openings are entered, so the edit starts from the stored card, opening
    // amounts included.
    a = b.card();
    a.name = QStringLiteral("Машина за рязане");
    a.accountCode = asset;
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    if (!refused) {
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(b.card().accountCode, asset);
        return;
    }
    // Differs from the text for booked entries in its reason, the opening balances; the way out is
    // the same, a transfer and a new card.
    QCOMPARE(saved.error,
             QStringLiteral("Актив ДА-1 е в началните салда: сметката му (204) и сметката за амортизацията (241) не се "
                            "променят. Прехвърлете стойността и амортизацията с мемориален ордер, въведете датата му в "
                            "„Отписан на“ и заведете актива в нов картон по новата сметка."));
    QCOMPARE(b.content(), before);
}

// Gives a main() with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAssetCard)
#include "tst_assetcard.moc"
