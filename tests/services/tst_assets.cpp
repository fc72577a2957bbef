/*
 * Checks the fixed asset service against a company file: what saving a card refuses or fills in,
 * how much depreciation falls due each month in the accounts and in the tax book, and when drafts
 * made from assets may still post. The early tests feed single cards and numbers to the service;
 * the later ones write accruals, events and suspensions, partly by SQL, and read the same figure
 * back through several readers. Amounts are in cents and rates in millionths of a percent, so
 * 15000000 is 15 %. Most tests build their own books; the table of refusals and the pure
 * calculations share one file that has to stay without assets. The last two tests use the asset
 * life fixture instead and check that a refused step leaves the whole database as it was.
 */
#include "assetlifefixture.h"
#include "bookfixture.h"
#include "drafteditfixture.h"

#include "core/document.h"
#include "services/assets.h"

using namespace tuvel;
using tuvel::test::Books;

// Lets a whole card be a column of a data table: QTest stores each cell in a QVariant, and
// addColumn<FixedAsset> and QFETCH need the type known to the meta-type system. It has to stand at
// global scope, ahead of the first use.
Q_DECLARE_METATYPE(tuvel::FixedAsset)

namespace {

// The user the services here act as unless a test names another. The two draft tests at the end
// bring in the life fixture's own Keeper with a using declaration, which hides this one inside
// them.
const QString Keeper = QStringLiteral("Иван Петров");

// A machine of 12 000,00 EUR at 15 % a year, commissioned in March 2025.
FixedAsset machine(const QString &inventoryNo = QStringLiteral("A-1"))
{
    // The base card of nearly every test, valid as it stands, so a test changes just the field it
    // is about. Its figure to remember is 150,00 a month in both books: 1200000 × 15 % / 12 =
    // 15000 cents. Changing cost or a rate here shifts the expected numbers all through the tests
    // below.
    FixedAsset a;
    a.inventoryNo = inventoryNo;
    a.name = QStringLiteral("Струг");
    a.taxCategory = QStringLiteral("II");
    a.commissionedOn = QDate(2025, 3, 10);
    a.cost = Money{1200000};
    a.rate = Decimal{15000000};
    a.taxRate = Decimal{15000000};
    return a;
}

// A company file with a small chart of accounts and helpers that write rows straight into the
// tables. Those helpers pass by the service's checks, so a test can set up states such as an
// accrual on a draft or an event tied to a document.
struct Assets : Books {
    Assets()
    {
        // Parents come before their children, since each account names its parent by code. The
        // chart is kept narrow on purpose for the refusals: 205 is absent, 20 is a group, and 703
        // is active but lies in section 7.
        account(QStringLiteral("2"), QStringLiteral("group"));
        account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
        account(QStringLiteral("24"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("24"));
        account(QStringLiteral("6"), QStringLiteral("group"));
        account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("6"));
        account(QStringLiteral("7"), QStringLiteral("group"));
        account(QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("7"));
        // The last argument makes this account inactive; the refusal of 209 rests on it.
        account(QStringLiteral("209"), QStringLiteral("active"), QStringLiteral("20"), {}, {}, false);
    }

    // Builds a new service on the same database at each call, so a test can act as another user,
    // such as the auditor, without touching the books.
    AssetService service(const QString &user = Keeper) const { return AssetService{d(), user}; }

    // Saves the card and returns it as read back, not as passed in: saving trims texts, fills
    // empty rates and sets the id, and later comparisons need those stored values. A refused save
    // ends the run through qFatal, because nothing after it would mean anything.
    FixedAsset saved(const FixedAsset &a)
    {
        const OpResult r = service().save(a);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return *service().asset(r.id);
    }

    // A memorial order at the end of the month.
    qint64 document(int year, int month, bool posted, qint64 stornoOf = 0)
    {
        // Day 28 exists in every month, so any year and month give a valid date. A stornoOf above
        // zero names the document this one reverses.
        return oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), isoDate(QDate(year, month, 28)),
                               QStringLiteral("603"), QStringLiteral("241"), posted, stornoOf);
    }
    // Writes just the register's row. The amounts need not match the document's line; the document
    // matters for whether it is posted, a draft or a storno.
    void accrual(qint64 assetId, int year, int month, qint64 documentId, qint64 amount, qint64 tax)
    {
        db->exec(QStringLiteral("INSERT INTO asset_depreciation (asset_id, year, month, document_id, amount_cents, "
                                "tax_cents) VALUES (?, ?, ?, ?, ?, ?)"),
                 {assetId, year, month, documentId, amount, tax});
    }
    // Amounts are signed, an impairment being negative. A documentId of 0 is stored as NULL, which
    // stands for an event without a document and is treated differently from one whose document is
    // a draft.
    void event(qint64 assetId, const QString &date, const QString &kind, qint64 amount, qint64 documentId = 0)
    {
        db->exec(QStringLiteral("INSERT INTO asset_events (asset_id, event_date, kind, amount_cents, document_id) "
                                "VALUES (?, ?, ?, ?, ?)"),
                 {assetId, date, kind, amount, documentId > 0 ? QVariant(documentId) : QVariant()});
    }
    // A null until leaves the suspension open-ended. taxToo decides whether the tax book stops as
    // well; without it the accounts alone pause.
    void suspension(qint64 assetId, const QString &from, const QVariant &until, bool taxToo)
    {
        db->exec(QStringLiteral("INSERT INTO asset_suspensions (asset_id, from_date, until_date, tax_too) VALUES (?, ?, ?, ?)"),
                 {assetId, from, until, taxToo ? 1 : 0});
    }
};

} // namespace

// QTest runs the private slots in turn and pairs each test with the slot of the same name ending
// in _data, once per row. Renaming one of a pair without the other leaves the test without its
// rows.
class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saveRefuses_data();
    void saveRefuses();
    void saveFillsAndStores();
    void threshold();
    void lockedOnceDepreciated();
    void inventoryNumbers();
    void monthlyOf_data();
    void monthlyOf();
    void dueWith_data();
    void dueWith();
    void postedAccrualsOnly();
    void threeYearPlanEndsInMonth36();
    void eventsSuspensionsAndOutput();
    void eventsCountOncePosted_data();
    void eventsCountOncePosted();
    void taxRateChangedAfterAccruals_data();
    void taxRateChangedAfterAccruals();
    void draftsPostAsMade_data();
    void draftsPostAsMade();
    void commissioningDraftHoldsTheCost_data();
    void commissioningDraftHoldsTheCost();

private:
    // One company file for the calculations that read nothing of the asset's own rows.
    std::unique_ptr<Assets> shared_;
};

// Runs once before the first test. Tests that store assets, accruals or events build their own
// Assets instead, since saveRefuses counts zero assets in this shared file.
void TestAssets::initTestCase()
{
    shared_ = std::make_unique<Assets>();
}

// Each row starts again from machine() and breaks one thing, so no earlier fault carries over and
// the message can be pinned to that one field.
void TestAssets::saveRefuses_data()
{
    QTest::addColumn<FixedAsset>("asset");
    QTest::addColumn<QString>("error");
    const QString rates = QStringLiteral("Нормите на амортизация са между 0 и 100 %.");

    QTest::newRow("default record") << FixedAsset{} << "Въведете инвентарен номер и наименование.";
    FixedAsset a = machine();
    // Two spaces, not an empty text: the name has to be judged after trimming.
    a.name = QStringLiteral("  ");
    QTest::newRow("blank name") << a << "Въведете инвентарен номер и наименование.";
    a = machine();
    // Zero is refused as well as negative values; the smallest cost allowed is above it.
    a.cost = Money{0};
    QTest::newRow("no cost") << a << "Отчетната стойност трябва да е положителна.";
    a = machine();
    a.commissionedOn = QDate();
    QTest::newRow("no date") << a << "Въведете датата на въвеждане в експлоатация (дд.мм.гггг).";
    a = machine();
    // One millionth of a percent over the limit. Exactly 100000000 is accepted in
    // saveFillsAndStores, so the two tests together fix the boundary.
    a.rate = Decimal{100000001};
    QTest::newRow("rate over 100 %") << a << rates;
    a = machine();
    a.taxCategory = QStringLiteral("VI");
    // Again one step over: 33333333 is the highest rate for category VI, and saveFillsAndStores
    // stores it.
    a.taxRate = Decimal{33333334};
    QTest::newRow("tax rate over the category") << a << "Данъчната норма за категория VI е до 33,333333 %.";
    a = machine();
    a.taxCategory = QStringLiteral("VI");
    // A zero tax rate is elsewhere filled with the category's maximum, as 30 % for category II.
    // Category VI is the exception: its rate depends on the years of the right, so the user has to
    // give it.
    a.taxRate = Decimal{0};
    QTest::newRow("category VI without its rate")
        << a << "За категория VI въведете данъчната норма: 100 % делено на годините на правото, до 33,333333 %.";
    a = machine();
    a.accountCode = QStringLiteral("205");
    QTest::newRow("missing account") << a << "Няма активна аналитична сметка 205.";
    a = machine();
    a.accountCode = QStringLiteral("20");
    QTest::newRow("group account") << a << "Няма активна аналитична сметка 20.";
    a = machine();
    a.depreciationCode = QStringLiteral("209");
    QTest::newRow("inactive account") << a << "Няма активна аналитична сметка 209.";
    a = machine();
    // 703 exists and is active, so it gets past the account check and is refused for its section
    // alone.
    a.expenseCode = QStringLiteral("703");
    QTest::newRow("expense of section 7") << a << "Активът е по сметка от раздел 2, а разходът — от раздел 6.";
    a = machine();
    a.taxCategory = QStringLiteral("VIII");
    QTest::newRow("unknown category") << a << "Изберете категория по ЗКПО.";
    a = machine();
    a.taxCategory = QStringLiteral("VIII");
    // The same unknown category as the row above, but with no tax rate. There is no maximum to
    // fill in, and the message about the rates comes ahead of the one about the category.
    a.taxRate = Decimal{0};
    QTest::newRow("unknown category, no tax rate") << a << rates;
    a = machine();
    // One cent above the cost of 1200000. The next row does the same for the tax book, which has
    // its own opening and its own message.
    a.openingAccumulated = Money{1200001};
    QTest::newRow("opening above cost") << a << "Натрупаната амортизация не може да надхвърля отчетната стойност.";
    a = machine();
    a.openingTaxAccumulated = Money{1200001};
    QTest::newRow("tax opening above cost")
        << a << "Натрупаната данъчна амортизация не може да надхвърля данъчната стойност.";
    a = machine();
    a.openingAccumulated = Money{-1};
    QTest::newRow("negative opening") << a << "Натрупаната амортизация не може да е отрицателна.";
    a = machine();
    // An id other than zero means a change of a stored card, and no card has this one; the save
    // must not quietly add a new asset.
    a.id = 4242;
    QTest::newRow("change of no asset") << a << "Няма такъв актив.";
}

// A refusal has to leave no trace: no id, no card and no new line in the audit log. The count of
// zero assets holds because nothing is ever stored in the shared file.
void TestAssets::saveRefuses()
{
    QFETCH(FixedAsset, asset);
    QFETCH(QString, error);
    Assets &b = *shared_;
    const int audits = b.audits();
    const OpResult r = b.service().save(asset);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM fixed_assets")), 0);
    QCOMPARE(b.audits(), audits);
}

// Follows one card through saving: what is trimmed, what is filled in when left at zero, and how
// the first save and a later change are told apart in the audit log.
void TestAssets::saveFillsAndStores()
{
    Assets b;
    FixedAsset a = machine();
    // The spaces around the number and the name must be gone both from the stored card and from
    // the audit text.
    a.inventoryNo = QStringLiteral(" A-1 ");
    a.name = QStringLiteral(" Струг ");
    // Zero asks the service for its defaults. The two rates are filled from different sources, the
    // accounting policy and the tax category, which here both happen to give 30 %.
    a.rate = Decimal{0};
    a.taxRate = Decimal{0};
    a.commissionedOn = QDate(2025, 3, 17);
    const OpResult r = b.service().save(a);
    QCOMPARE(r.error, QString());
    const FixedAsset stored = *b.service().asset(r.id);
    QCOMPARE(stored.inventoryNo, QStringLiteral("A-1"));
    QCOMPARE(stored.rate.micros, 30000000);    // the policy's rate of category II
    QCOMPARE(stored.taxRate.micros, 30000000); // the category's maximum
    QCOMPARE(stored.commissionedOn, QDate(2025, 3, 1));
    QVERIFY(!stored.openingUntil.isValid());
    QVERIFY(!stored.disposedOn.isValid());
    QCOMPARE(stored.kind, QStringLiteral("tangible"));
    QCOMPARE(stored.method, QStringLiteral("linear"));
    // The default factor of 2 matters to the declining method, which doubles the yearly rate with
    // it.
    QCOMPARE(stored.factor.micros, 2000000);
    // Reads the raw row to see that an invalid date is stored as NULL and not as an empty text.
    // COALESCE is needed because joining text with NULL gives NULL, which would hide the first
    // date too.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT commissioned_on || '|' || COALESCE(opening_until, 'NULL') "
                                         "FROM fixed_assets WHERE id = ?"),
                          {r.id})
                 .toString(),
             QStringLiteral("2025-03-01|NULL"));
    QCOMPARE(b.lastAction(), QStringLiteral("Добавен актив A-1 Струг"));
    // The newest audit row also has to point at the card, by kind and id.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT entity || ' ' || entity_id FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("fixed_asset %1").arg(r.id));

    // The upper limits themselves are accepted; a change is audited as such.
    FixedAsset limits = stored;
    // Both rates sit exactly on their limits, the counterparts of the rows one millionth over in
    // saveRefuses_data.
    limits.rate = Decimal{100000000};
    limits.taxCategory = QStringLiteral("VI");
    limits.taxRate = Decimal{33333333};
    limits.openingUntil = QDate(2025, 12, 31);
    QCOMPARE(b.service().save(limits).error, QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Променен актив A-1 Струг"));
    QCOMPARE(b.service().asset(r.id)->openingUntil, QDate(2025, 12, 31));

    // The auditor may look but not save. The test compares just the start of the message, so the
    // rest of its wording is free to change.
    QVERIFY(b.service(b.auditor()).save(machine(QStringLiteral("A-2"))).error.startsWith(QStringLiteral("Нямате право")));
}

// The threshold of the accounting policy applies to new cards: 499,99 is refused, 500,00 itself
// passes. A stored card may later go below it, here down to 499,99, so that raising the policy
// does not block edits of older assets.
void TestAssets::threshold()
{
    Assets b;
    // Set by SQL so that the test does not depend on the fixture's default policy.
    b.db->exec(QStringLiteral("UPDATE settings SET value = '500.00' WHERE key = 'policy.asset_threshold'"));
    FixedAsset a = machine();
    a.cost = Money{49999};
    QCOMPARE(b.service().save(a).error,
             QStringLiteral("Стойността 499,99 е под прага на същественост 500,00 от счетоводната политика: "
                            "отчита се като разход, не като дълготраен актив."));
    a.cost = Money{50000};
    FixedAsset stored = b.saved(a);
    // One cent under the limit again, but this card has an id, so the same amount that was refused
    // above is accepted.
    stored.cost = Money{49999};
    QCOMPARE(b.service().save(stored).error, QString());
}

// Once an accrual exists, the fields it was computed from are locked, while the name, the tax side
// and the accounts stay open.
void TestAssets::lockedOnceDepreciated()
{
    Assets b;
    const FixedAsset stored = b.saved(machine());
    // The document is a draft, yet the card is locked already: having an accrual row is enough,
    // posted or not.
    b.accrual(stored.id, 2025, 4, b.document(2025, 4, false), 15000, 15000);

    // All the fields that remain free are changed in one save, so a lock that reaches too far
    // shows up here. The changed tax rate affects later months, as taxRateChangedAfterAccruals
    // follows through.
    FixedAsset change = stored;
    change.name = QStringLiteral("Струг ТВ-320");
    change.taxRate = Decimal{20000000};
    change.taxCategory = QStringLiteral("V");
    change.accountCode = QStringLiteral("204");
    QCOMPARE(b.service().save(change).error, QString());

    const QString locked = QStringLiteral("Активът вече има начислени амортизации: стойността, датата и нормата не се променят.");
    // Each refused change starts from the card as first stored, so exactly one locked field
    // differs in each of the three checks.
    FixedAsset cost = stored;
    cost.cost = Money{1200100};
    QCOMPARE(b.service().save(cost).error, locked);
    FixedAsset day = stored;
    day.commissionedOn = QDate(2025, 3, 10);
    QCOMPARE(b.service().save(day).error, locked);
    FixedAsset rate = stored;
    rate.rate = Decimal{20000000};
    QCOMPARE(b.service().save(rate).error, locked);
}

// Numbers must be unique after trimming, both for a new card and for a change, and the list comes
// back sorted by number.
void TestAssets::inventoryNumbers()
{
    Assets b;
    const FixedAsset first = b.saved(machine(QStringLiteral("a-1")));
    b.saved(machine(QStringLiteral("A-2")));
    b.saved(machine(QStringLiteral("9")));
    b.saved(machine(QStringLiteral("10")));
    // A change of the first card to the number of the second one. The spaces make sure the
    // comparison uses the trimmed text, or the duplicate would slip through.
    FixedAsset other = machine(QStringLiteral(" A-2 "));
    other.id = first.id;
    QCOMPARE(b.service().save(other).error, QStringLiteral("Вече има актив с инвентарен номер A-2."));
    QCOMPARE(b.service().save(machine(QStringLiteral("9"))).error, QStringLiteral("Вече има актив с инвентарен номер 9."));
    // A card that keeps its own number must not be taken as a duplicate of itself.
    other.inventoryNo = QStringLiteral("a-1");
    QCOMPARE(b.service().save(other).error, QString());

    QStringList order;
    for (const FixedAsset &a : b.service().assets())
        order << a.inventoryNo;
    // The order is that of plain text, character by character: "10" comes before "9" because 1 is
    // less than 9, and capital letters come before small ones, so A-2 precedes a-1.
    QCOMPARE(order, (QStringList{"10", "9", "A-2", "a-1"}));
}

// A month is amount × rate / 1200000000, the divisor being 100 % in millionths (100000000) times
// 12 months, rounded half up to a whole cent.
void TestAssets::monthlyOf_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("monthly");

    QTest::newRow("15 % of 12 000,00") << qint64(1200000) << qint64(15000000) << qint64(15000);
    // 36 × 50 % / 12 = 1,5 cents, which gives 2.
    QTest::newRow("half a cent up") << qint64(36) << qint64(50000000) << qint64(2);
    // 0,5 of a cent goes up to 1, while the next row, 11 × 50 % / 12 = 0,458, drops to 0.
    QTest::newRow("exactly half") << qint64(12) << qint64(50000000) << qint64(1);
    QTest::newRow("below half") << qint64(11) << qint64(50000000) << qint64(0);
    // 1000000 × 33,333333 % / 12 = 27777,775, rounded to 27778.
    QTest::newRow("a third") << qint64(1000000) << qint64(33333333) << qint64(27778);
    // Ten thousand billion euro at 100 %: the product alone would not fit 64 bits.
    QTest::newRow("very large value") << qint64(1000000000000000) << qint64(100000000) << qint64(83333333333333);
}

void TestAssets::monthlyOf()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, rate);
    QFETCH(qint64, monthly);
    QCOMPARE(AssetService::monthlyOf(Money{amount}, Decimal{rate}).cents, monthly);
}

// Gives dueWith its accumulated sums directly, so each row can stand at any point in an asset's
// life without accruals behind it. The expected value is the month's depreciation in cents.
void TestAssets::dueWith_data()
{
    QTest::addColumn<FixedAsset>("asset");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("tax");
    // What has accumulated before the month; it limits what may still fall due.
    QTest::addColumn<qint64>("before");
    // What had accumulated when the year began. The declining method takes its base from this; the
    // linear rows pass 0 even late in the life.
    QTest::addColumn<qint64>("beforeYear");
    QTest::addColumn<qint64>("due");

    const FixedAsset m = machine();
    // Depreciation starts in the month after commissioning, so March gives nothing and April the
    // first 150,00.
    QTest::newRow("commissioning month") << m << 2025 << 3 << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("first month") << m << 2025 << 4 << false << qint64(0) << qint64(0) << qint64(15000);
    QTest::newRow("first month, tax") << m << 2025 << 4 << true << qint64(0) << qint64(0) << qint64(15000);
    // 1200000 − 1185000 leaves 15000, exactly one more month. With 1190000 accumulated, the next
    // row has 10000 left, and the month shrinks to that instead of running past the cost.
    QTest::newRow("full month before the last") << m << 2031 << 12 << false << qint64(1185000) << qint64(0) << qint64(15000);
    QTest::newRow("remainder in the last month") << m << 2032 << 1 << false << qint64(1190000) << qint64(0) << qint64(10000);
    QTest::newRow("remainder, tax") << m << 2032 << 1 << true << qint64(1190000) << qint64(0) << qint64(10000);
    QTest::newRow("fully depreciated") << m << 2032 << 2 << false << qint64(1200000) << qint64(0) << qint64(0);
    QTest::newRow("fully depreciated, tax") << m << 2032 << 2 << true << qint64(1200000) << qint64(0) << qint64(0);

    FixedAsset small = m;
    // Rounding through the tax side: 36 cents at 50 % make 1,5 a month, giving 2; at a cost of 12
    // they make 0,5, giving 1.
    small.cost = Money{36};
    small.taxRate = Decimal{50000000};
    QTest::newRow("tax rounding up") << small << 2025 << 5 << true << qint64(0) << qint64(0) << qint64(2);
    small.cost = Money{12};
    QTest::newRow("tax rounding half") << small << 2025 << 5 << true << qint64(0) << qint64(0) << qint64(1);

    // The yearly rate is 20 % times the default factor 2, so 40 %. In the first year the base is
    // the full 1000000: 1000000 × 40 % / 12 = 33333.
    FixedAsset declining = m;
    declining.method = QStringLiteral("declining");
    declining.cost = Money{1000000};
    declining.rate = Decimal{20000000};
    QTest::newRow("declining, first year") << declining << 2025 << 12 << false << qint64(300000) << qint64(0)
                                           << qint64(33333);
    // The base falls once a year, to 1000000 − 300000 = 700000, and 700000 × 40 % / 12 = 23333.
    QTest::newRow("declining, next year") << declining << 2026 << 1 << false << qint64(300000) << qint64(300000)
                                          << qint64(23333);
    // By November ten months of 23333 have been added to the 300000, yet the amount is unchanged.
    // Taking the value left in that month as the base would give 15556 instead.
    QTest::newRow("declining, late in the next year") << declining << 2026 << 11 << false << qint64(533330)
                                                      << qint64(300000) << qint64(23333);

    // The salvage value limits the total but does not lower the monthly amount: 1000000 × 20 % /
    // 12 = 16667, not the 15000 that 900000 would give.
    FixedAsset salvage = m;
    salvage.cost = Money{1000000};
    salvage.rate = Decimal{20000000};
    salvage.salvage = Money{100000};
    QTest::newRow("salvage, a full month") << salvage << 2025 << 4 << false << qint64(0) << qint64(0) << qint64(16667);
    // 900000 − 883329 leaves 16671, still enough for a full month of 16667.
    QTest::newRow("salvage, near the end") << salvage << 2029 << 11 << false << qint64(883329) << qint64(0)
                                                 << qint64(16667);
    // 900000 − 890000 leaves 10000, less than a month, so the remainder is what falls due; at
    // 900000 the asset is done.
    QTest::newRow("salvage, the remainder") << salvage << 2029 << 12 << false << qint64(890000) << qint64(0)
                                            << qint64(10000);
    QTest::newRow("salvage, reached") << salvage << 2030 << 1 << false << qint64(900000) << qint64(0) << qint64(0);
    // The tax book depreciates the whole cost: 110000 is still left here, and the month is 1000000
    // × 15 % / 12 = 12500.
    QTest::newRow("salvage is no tax matter") << salvage << 2029 << 12 << true << qint64(890000) << qint64(0)
                                              << qint64(12500);

    // 12 000,00 over 3 years: 33,333333 % gives 333,33 a month, and 35 months leave 333,45 for the 36th; at 7 % a
    // life of 171 3/7 months leaves 1 200,00 − 171 × 7,00 = 3,00 for month 172.
    FixedAsset threeYears = m;
    // The rounded month of 33333 is a little low, so 35 of them make 1166655 and leave 33345. The
    // last month has to take those 12 extra cents, or the asset would need a 37th month for them.
    threeYears.rate = Decimal{33333333};
    threeYears.taxRate = Decimal{33333333};
    QTest::newRow("3 years, month 35") << threeYears << 2028 << 2 << false << qint64(34 * 33333) << qint64(0)
                                       << qint64(33333);
    QTest::newRow("3 years, month 36 takes the rest") << threeYears << 2028 << 3 << false << qint64(35 * 33333)
                                                      << qint64(0) << qint64(33345);
    QTest::newRow("3 years, month 36 takes the rest, tax") << threeYears << 2028 << 3 << true << qint64(35 * 33333)
                                                           << qint64(0) << qint64(33345);
    FixedAsset sevenPercent = m;
    sevenPercent.cost = Money{120000};
    sevenPercent.rate = Decimal{7000000};
    // April 2025 is month 1, so 2025 has 9 months and the years 2026 to 2038 another 156; June
    // 2039 is then month 171 and July month 172.
    QTest::newRow("7 %, month 171 a full month") << sevenPercent << 2039 << 6 << false << qint64(170 * 700) << qint64(0)
                                                 << qint64(700);
    QTest::newRow("7 %, month 172 the part") << sevenPercent << 2039 << 7 << false << qint64(171 * 700) << qint64(0)
                                             << qint64(300);

    // An asset still being built gives nothing even though its card has a date and rates.
    FixedAsset construction = m;
    construction.kind = QStringLiteral("construction");
    QTest::newRow("under construction") << construction << 2025 << 6 << false << qint64(0) << qint64(0) << qint64(0);

    // The opening balance stands for every month up to openingUntil. December 2024 is covered by
    // it and gives 0; January 2025 is the first month the service counts itself.
    FixedAsset opening = m;
    opening.commissionedOn = QDate(2020, 1, 1);
    opening.openingUntil = QDate(2024, 12, 31);
    QTest::newRow("covered by the opening") << opening << 2024 << 12 << false << qint64(600000) << qint64(0) << qint64(0);
    QTest::newRow("after the opening") << opening << 2025 << 1 << false << qint64(600000) << qint64(0) << qint64(15000);

    // An asset sold on 20 September gives no depreciation for September in either book; August is
    // its last month.
    FixedAsset sold = m;
    sold.disposedOn = QDate(2025, 9, 20);
    sold.disposalKind = QStringLiteral("sale");
    QTest::newRow("disposal month, sold") << sold << 2025 << 9 << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("disposal month, sold, tax") << sold << 2025 << 9 << true << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("month before disposal") << sold << 2025 << 8 << false << qint64(0) << qint64(0) << qint64(15000);
    // The same date without a kind of disposal is treated differently: the accounts still take
    // September, the tax book does not, and both give nothing from October on.
    FixedAsset entered = sold;
    entered.disposalKind.clear();
    QTest::newRow("disposal month, entered") << entered << 2025 << 9 << false << qint64(0) << qint64(0) << qint64(15000);
    QTest::newRow("disposal month, entered, tax") << entered << 2025 << 9 << true << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("after disposal") << entered << 2025 << 10 << false << qint64(0) << qint64(0) << qint64(0);

    // With the units method a month follows the recorded output, not the calendar. The shared file
    // has no output rows, so the result is 0; eventsSuspensionsAndOutput computes a month that has
    // some.
    FixedAsset units = m;
    units.method = QStringLiteral("units");
    units.unitsTotal = Decimal{100000000000};
    QTest::newRow("units without output") << units << 2025 << 6 << false << qint64(0) << qint64(0) << qint64(0);
}

// Uses the shared file because the card exists just in memory: with no rows of its own, the result
// rests on the card and the two sums passed in.
void TestAssets::dueWith()
{
    QFETCH(FixedAsset, asset);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, tax);
    QFETCH(qint64, before);
    QFETCH(qint64, beforeYear);
    QFETCH(qint64, due);
    QCOMPARE(shared_->service().dueWith(asset, year, month, tax, Money{before}, Money{beforeYear}).cents, due);
}

// The accounts add up what was really posted, while the tax book fills unposted months from its
// plan. The accrual rows use different amounts for the two books so that a mix-up would show.
void TestAssets::postedAccrualsOnly()
{
    Assets b;
    FixedAsset a = machine();
    a.openingAccumulated = Money{1000};
    a.openingTaxAccumulated = Money{2000};
    a = b.saved(a);
    const auto s = b.service();
    b.accrual(a.id, 2025, 4, b.document(2025, 4, true), 15000, 14000);
    b.accrual(a.id, 2025, 5, b.document(2025, 5, false), 15000, 15000); // a draft
    // June is accrued and then reversed. Its storno is dated July, but the accrual row it carries
    // is June's, so the two cancel within the same month.
    const qint64 reversed = b.document(2025, 6, true);
    b.accrual(a.id, 2025, 6, reversed, 15000, 15000);
    b.accrual(a.id, 2025, 6, b.document(2025, 7, true, reversed), -15000, -15000); // the storno itself
    b.accrual(a.id, 2025, 7, b.document(2025, 7, true), 15000, 15000);

    // Opening 1000 + April 15000. The draft of May adds nothing, and June's accrual is undone by
    // its storno.
    QCOMPARE(s.accumulatedBefore(a, 2025, 7, false).cents, 16000);
    // July's posted 15000 joins the 16000. Before April, in the next check, the opening 1000
    // stands alone.
    QCOMPARE(s.accumulatedBefore(a, 2025, 8, false).cents, 31000);
    QCOMPARE(s.accumulatedBefore(a, 2025, 4, false).cents, 1000);
    // A month left out is not made up later.
    QCOMPARE(s.dueFor(a, 2025, 8, false).cents, 15000);
    // The tax book keeps what a posted accrual recorded and follows its plan in the other months: 2 000,00, April's
    // 140,00, May and June at 150,00.
    QCOMPARE(s.accumulatedBefore(a, 2025, 7, true).cents, 2000 + 14000 + 2 * 15000);

    // The last months give what is left of the value.
    b.accrual(a.id, 2031, 12, b.document(2031, 12, true), 1160000, 1161000);
    // 31000 + 1160000 = 1191000 accumulated leaves 9000, less than the usual 15000. Posting that
    // brings the total to 1200000, and February gives 0.
    QCOMPARE(s.dueFor(a, 2032, 1, false).cents, 9000);
    b.accrual(a.id, 2032, 1, b.document(2032, 1, true), 9000, 8000);
    QCOMPARE(s.dueFor(a, 2032, 2, false).cents, 0);
    // Tax: 12 000,00 less the opening 20,00 and April's 140,00 is 78 months of 150,00 and 140,00 in month 80,
    // November 2031.
    QCOMPARE(s.dueFor(a, 2031, 10, true).cents, 15000);
    QCOMPARE(s.dueFor(a, 2031, 11, true).cents, 14000);
    QCOMPARE(s.dueFor(a, 2031, 12, true).cents, 0);
}

// 12 000,00 over 3 years from January 2026: 35 months of 333,33 and 333,45 in December 2028, in both books.
void TestAssets::threeYearPlanEndsInMonth36()
{
    Assets b;
    FixedAsset a = machine();
    // The tax rate of 33,333333 % would be refused in category II, whose maximum is 30 %.
    a.taxCategory = QStringLiteral("IV");
    // In use in December, so the first month is January 2026 and the 36 months fill three calendar
    // years exactly.
    a.commissionedOn = QDate(2025, 12, 5);
    a.rate = Decimal{33333333};
    a.taxRate = Decimal{33333333};
    a = b.saved(a);
    const AssetService s = b.service();
    // The months have to be accrued in order and posted at once: each one reads what the posted
    // months before it accumulated, and the last takes what they leave.
    for (int year = 2026; year <= 2028; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const OpResult r = s.accrue(year, month, true);
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
    }
    // count() here reads a single value, not a number of rows; there is one asset, so the month
    // has one row.
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE year = 2028 AND month = 12")),
             33345);
    QCOMPARE(b.count(QStringLiteral("SELECT tax_cents FROM asset_depreciation WHERE year = 2028 AND month = 12")),
             33345);
    // With both books at the full cost there is nothing to accrue, and the service refuses rather
    // than make an empty document.
    QCOMPARE(s.accrue(2029, 1, true).error, QStringLiteral("Няма активи за амортизиране през 01.2029."));
    // 12 × 333,33 = 3 999,96 in 2026 and 2027; 11 × 333,33 + 333,45 = 4 000,08 in 2028; nothing in 2029.
    const QList<std::pair<int, qint64>> years = {{2026, 399996}, {2027, 399996}, {2028, 400008}, {2029, 0}};
    // The plan is read after the accruals, so it must agree with what was posted, rounding of the
    // last month included.
    for (const auto &[year, cents] : years) {
        const AssetPlanRow row = s.plan(year).first();
        QCOMPARE(row.accounting.cents, cents);
        QCOMPARE(row.tax.cents, cents);
    }
    // 399996 + 399996 + 400008 = 1200000: no cent is left over in either book.
    QCOMPARE(s.register_(2028, 12).first().accumulated.cents, 1200000);
    QCOMPARE(s.register_(2028, 12).first().taxAccumulated.cents, 1200000);
}

// Three things that alter a month's amount, each on an asset of its own: events that change the
// cost, suspensions, and output for the units method.
void TestAssets::eventsSuspensionsAndOutput()
{
    Assets b;
    const auto s = b.service();
    const FixedAsset a = b.saved(machine());
    b.event(a.id, QStringLiteral("2025-06-15"), QStringLiteral("improvement"), 120000);
    b.event(a.id, QStringLiteral("2025-06-20"), QStringLiteral("revaluation"), 240000);
    // A transfer moves the asset and changes no value. Its large amount would stand out at once if
    // it were added to the cost.
    b.event(a.id, QStringLiteral("2025-06-25"), QStringLiteral("transfer"), 999999);
    // Events of June count from July: the accounts then have 1200000 + 120000 + 240000, while the
    // tax book takes the improvement and leaves out the revaluation.
    QCOMPARE(s.costAt(a, 2025, 6, false).cents, 1200000);
    QCOMPARE(s.costAt(a, 2025, 7, false).cents, 1560000);
    QCOMPARE(s.costAt(a, 2025, 7, true).cents, 1320000);
    QCOMPARE(s.dueFor(a, 2025, 6, false).cents, 15000);
    // 1560000 × 15 % / 12 = 19500 in the accounts, and 1320000 × 15 % / 12 = 16500 for tax.
    QCOMPARE(s.dueFor(a, 2025, 7, false).cents, 19500);
    QCOMPARE(s.dueFor(a, 2025, 7, true).cents, 16500);

    const FixedAsset paused = b.saved(machine(QStringLiteral("A-2")));
    // Both end months belong to the suspension: May and July are paused, April and August are not.
    // As taxToo is false, the tax book goes on at 15000 throughout.
    b.suspension(paused.id, QStringLiteral("2025-05-01"), QStringLiteral("2025-07-31"), false);
    QVERIFY(!s.suspended(paused, 2025, 4, false));
    QVERIFY(s.suspended(paused, 2025, 5, false));
    QVERIFY(s.suspended(paused, 2025, 7, false));
    QVERIFY(!s.suspended(paused, 2025, 8, false));
    QVERIFY(!s.suspended(paused, 2025, 6, true));
    QCOMPARE(s.dueFor(paused, 2025, 6, false).cents, 0);
    QCOMPARE(s.dueFor(paused, 2025, 6, true).cents, 15000);
    const FixedAsset stopped = b.saved(machine(QStringLiteral("A-3")));
    // Starts in the middle of May, yet the whole of May is suspended. With no end date it still
    // holds in 2030, and taxToo stops both books.
    b.suspension(stopped.id, QStringLiteral("2025-05-15"), QVariant(), true);
    QVERIFY(s.suspended(stopped, 2025, 5, true));
    QVERIFY(s.suspended(stopped, 2030, 1, false));
    QCOMPARE(s.dueFor(stopped, 2030, 1, true).cents, 0);

    // The fields set below change the card in memory alone; the service takes them from the
    // argument and uses the saved id to find the output rows.
    FixedAsset units = b.saved(machine(QStringLiteral("A-4")));
    units.cost = Money{5000000};
    units.salvage = Money{500000};
    units.method = QStringLiteral("units");
    units.unitsTotal = Decimal{100000000000};
    // 2500 units in June out of 100000 in all, stored in millionths.
    b.db->exec(QStringLiteral("INSERT INTO asset_units (asset_id, year, month, units_micros) VALUES (?, 2025, 6, 2500000000)"),
               {units.id});
    // (5000000 − 500000) × 2500 / 100000 = 112500: here the salvage value is taken off before the
    // share is computed, unlike in the linear method. July has no output and gives 0.
    QCOMPARE(s.dueFor(units, 2025, 6, false).cents, 112500);
    QCOMPARE(s.dueFor(units, 2025, 7, false).cents, 0);
}

// Sets each kind of event against each state of its document and expects every reader to agree:
// cost, register, plan and the accrual itself.
void TestAssets::eventsCountOncePosted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("document"); // none, posted or draft
    QTest::addColumn<qint64>("cost");      // from May, in the accounts
    QTest::addColumn<qint64>("taxCost");
    QTest::addColumn<qint64>("plan");      // the accounts' depreciation of 2025
    QTest::addColumn<qint64>("may");
    QTest::addColumn<qint64>("mayTax");
    // 12 000,00 at 15 % in both books from April, 150,00 a month; an event dated 15.04.2025 counts from May. 18 000,00
    // make 225,00 (150,00 + 8 × 225,00 in the year), 9 000,00 make 112,50 (150,00 + 8 × 112,50); the tax book counts
    // only improvements. A draft's event counts for nothing: 150,00 and 9 × 150,00.
    const QString draft = QStringLiteral("draft");
    const QString improvement = QStringLiteral("improvement");
    const QString revaluation = QStringLiteral("revaluation");
    const QString impairment = QStringLiteral("impairment");
    // An event without a document counts at once, as there is no posting to wait for. An
    // improvement raises both books alike.
    QTest::newRow("improvement without a document") << improvement << qint64(600000) << QStringLiteral("none")
                                                    << qint64(1800000) << qint64(1800000) << qint64(195000)
                                                    << qint64(22500) << qint64(22500);
    QTest::newRow("improvement of a draft") << improvement << qint64(600000) << draft << qint64(1200000)
                                            << qint64(1200000) << qint64(135000) << qint64(15000) << qint64(15000);
    QTest::newRow("posted revaluation") << revaluation << qint64(600000) << QStringLiteral("posted") << qint64(1800000)
                                        << qint64(1200000) << qint64(195000) << qint64(22500) << qint64(15000);
    QTest::newRow("revaluation of a draft") << revaluation << qint64(600000) << draft << qint64(1200000)
                                            << qint64(1200000) << qint64(135000) << qint64(15000) << qint64(15000);
    // 1200000 − 300000 = 900000 gives 11250 a month, and 15000 + 8 × 11250 = 105000 for the year.
    // The tax book stays at the original cost.
    QTest::newRow("posted impairment") << impairment << qint64(-300000) << QStringLiteral("posted") << qint64(900000)
                                       << qint64(1200000) << qint64(105000) << qint64(11250) << qint64(15000);
    QTest::newRow("impairment of a draft") << impairment << qint64(-300000) << draft << qint64(1200000)
                                           << qint64(1200000) << qint64(135000) << qint64(15000) << qint64(15000);
}

// Runs one event through every reader. The plan is read before the accrual is made, so its figure
// comes from the event and not from a posted row.
void TestAssets::eventsCountOncePosted()
{
    QFETCH(QString, kind);
    QFETCH(qint64, amount);
    QFETCH(QString, document);
    Assets b;
    const FixedAsset a = b.saved(machine());
    // The event is linked to a document whose posted flag is the one thing that differs between
    // the rows of a kind.
    const qint64 doc = document == QLatin1String("none")
        ? 0
        : b.oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), QStringLiteral("2025-04-15"),
                            QStringLiteral("204"), QStringLiteral("703"), document == QLatin1String("posted"));
    b.event(a.id, QStringLiteral("2025-04-15"), kind, amount, doc);
    const auto s = b.service();
    QTEST(s.costAt(a, 2025, 5, false).cents, "cost");
    QTEST(s.costAt(a, 2025, 5, true).cents, "taxCost");
    QTEST(s.register_(2025, 5).first().cost.cents, "cost");
    QTEST(s.plan(2025).first().accounting.cents, "plan");
    // May is accrued without April, which is allowed: a month left out does not hold up the next
    // and is not added to it. The id returned is that of the document, by which the accrual row is
    // then found.
    const OpResult accrued = s.accrue(2025, 5, true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QTEST(qint64(b.count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE document_id = ?"),
                         {accrued.id})),
          "may");
    QTEST(qint64(b.count(QStringLiteral("SELECT tax_cents FROM asset_depreciation WHERE document_id = ?"),
                         {accrued.id})),
          "mayTax");
}

// One change of the tax rate seen through three readers. Months already accrued keep their old
// amounts; the new rate applies to the cost from the first month not accrued.
void TestAssets::taxRateChangedAfterAccruals_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<qint64>("cents");
    // 12 000,00 at 15 %: April to December 2025 accrued at 150,00, 1 350,00; then 10 %, 100,00 a month of the value.
    // The 10 650,00 left are 106 months of 100,00 from January 2026 and 50,00 in month 107, November 2034.
    QTest::newRow("plan of 2025") << QStringLiteral("plan 2025") << qint64(135000);
    QTest::newRow("register at 12.2025") << QStringLiteral("register 2025") << qint64(135000);
    // 1200000 − 135000. The month of the disposal adds no tax depreciation, so January 2026 takes
    // nothing off.
    QTest::newRow("tax value at a disposal on 15.01.2026") << QStringLiteral("disposal") << qint64(1065000);
    QTest::newRow("plan of 2026") << QStringLiteral("plan 2026") << qint64(120000);
    // 135000 from 2025 at the old rate and 12 × 10000 at the new one.
    QTest::newRow("register at 12.2026") << QStringLiteral("register 2026") << qint64(255000);
    // Ten months of 10000 and the remaining 5000 in November; 2035 then has nothing left.
    QTest::newRow("plan of 2034, ten months and the rest") << QStringLiteral("plan 2034") << qint64(105000);
    QTest::newRow("plan of 2035") << QStringLiteral("plan 2035") << qint64(0);
}

// Accrues nine months at the old rate, changes the rate on the card and reads one figure, chosen
// by the name in the row.
void TestAssets::taxRateChangedAfterAccruals()
{
    QFETCH(QString, reader);
    Assets b;
    const AssetService s = b.service();
    FixedAsset a = b.saved(machine());
    for (int month = 4; month <= 12; ++month) {
        const OpResult r = s.accrue(2025, month, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    QCOMPARE(b.count(QStringLiteral("SELECT SUM(tax_cents) FROM asset_depreciation")), 135000);
    a.taxRate = Decimal{10000000};
    QCOMPARE(s.save(a).error, QString());
    // Read again so that the disposal value below is computed from the card as stored, with the
    // new rate.
    a = *s.asset(a.id);

    // The year is the last four characters of the reader's name. For "disposal" they are no number
    // and give 0, which that branch does not use.
    const int year = reader.right(4).toInt();
    qint64 cents = 0;
    if (reader.startsWith(QLatin1String("plan")))
        cents = s.plan(year).first().tax.cents;
    else if (reader.startsWith(QLatin1String("register")))
        cents = s.register_(year, 12).first().taxAccumulated.cents;
    else
        cents = s.taxValueAt(a, QDate(2026, 1, 15)).cents;
    QTEST(cents, "cents");
}

// For each kind of draft there is a row that posts it untouched and at least one that changes a
// single line or the date first. The empty field marks the untouched ones.
void TestAssets::draftsPostAsMade_data()
{
    QTest::addColumn<QString>("draft"); // "accrual", "disposal", "revaluation" or "commissioning"
    // An index into the draft's lines, counted from 0.
    QTest::addColumn<int>("line");      // the line changed in „Операции“
    QTest::addColumn<QString>("field"); // "amount", "debit" or "date"; empty: none
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("made"); // the draft's lines as made: "debit credit cents"
    // The closing advice for drafts that can be deleted and made again. The commissioning draft
    // gets different advice, since its card has changed already.
    const QString remake = QStringLiteral("Изтрийте черновата и я направете наново от „Регистър на дълготрайните "
                                          "активи“.");
    const QString card = QStringLiteral("а сумите или сметките ѝ вече не са като в картона на актива. ");
    // November 2026 at 20 % of 12 000,00, 35 000,00 and 4 500,00: 200,00 + 583,33 + 75,00, one line Дт 603 Кт 241
    // 858,33.
    const QStringList accrual{"603 241 85833"};
    QTest::newRow("accrual as made") << "accrual" << 0 << "" << "" << "" << accrual;
    QTest::newRow("accrual raised to 900,00")
        << "accrual" << 0 << "amount" << "90000"
        << "Черновата е на амортизациите за 11.2026, а сумите или сметките ѝ вече не са като в амортизационния "
           "план. " + remake
        << accrual;
    // 12 000,00 in use from 01.2025, 200,00 a month: 2 800,00 by February 2026. Scrapped on 20.03.2026: Дт 241 Кт
    // 204 2 800,00 and Дт 609 Кт 204 9 200,00.
    const QStringList disposal{"241 204 280000", "609 204 920000"};
    // 14 months from January 2025 to February 2026 make 280000, and 1200000 − 280000 = 920000 is
    // the book value.
    QTest::newRow("disposal as made") << "disposal" << 0 << "" << "" << "" << disposal;
    QTest::newRow("disposal's book value lowered to 8 000,00")
        << "disposal" << 1 << "amount" << "800000" << "Черновата е на отписването на актив ДА-1, " + card + remake
        << disposal;
    // The date matters as much as the sums: the accumulated 280000 was worked out for a disposal
    // in March.
    QTest::newRow("disposal moved to 05.04.2026")
        << "disposal" << 0 << "date" << "2026-04-05"
        << "Черновата е на отписването на актив ДА-1 от 20.03.2026, а датата ѝ е сменена на 05.04.2026. " + remake
        << disposal;
    // The account that takes the book value is the user's choice, as in the disposal's form.
    QTest::newRow("disposal's book value to another expense")
        << "disposal" << 1 << "debit" << "603" << "" << disposal;
    // Дт 204 Кт 114 1 000,00 on 30.11.2026.
    const QStringList revaluation{"204 114 100000"};
    QTest::newRow("revaluation as made") << "revaluation" << 0 << "" << "" << "" << revaluation;
    QTest::newRow("revaluation raised to 5 000,00")
        << "revaluation" << 0 << "amount" << "500000" << "Черновата е на преоценката на актив ДА-1, " + card + remake
        << revaluation;
    // A building of 12 000,00 on 207 put in use on 30.11.2026: Дт 204 Кт 207 12 000,00.
    const QStringList commissioning{"204 207 1200000"};
    QTest::newRow("commissioning as made") << "commissioning" << 0 << "" << "" << "" << commissioning;
    QTest::newRow("commissioning on another account")
        << "commissioning" << 0 << "debit" << "205"
        << "Черновата е на въвеждането в експлоатация на актив ДА-1, " + card
            + "Върнете в черновата датата 30.11.2026 и реда Дт 204 Кт 207 12\u00A0000,00 EUR: тя не се изтрива, защото "
              "картонът на актива вече е с тях."
        << commissioning;
}

// A draft the assets made posts only as the register holds it: an accrual edited to 900,00 would leave 41,67 on 241
// at the disposal and the profit tax adding back 858,33 of 900,00 booked.
void TestAssets::draftsPostAsMade()
{
    // Makes the draft, checks its lines, edits it if the row says so, and then tries to post it.
    QFETCH(QString, draft);
    QFETCH(int, line);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    using tuvel::test::assetlife::Keeper;
    tuvel::test::assetlife::Life b;
    // Added so that a commissioning draft can be switched to an account that exists; the refusal
    // then comes from the comparison with the card.
    b.account(QStringLiteral("205"), QStringLiteral("active"), QStringLiteral("2"));
    OpResult made;
    if (draft == QLatin1String("accrual")) {
        // All three go into use in October, so November is the first month of each and one accrual
        // covers them together.
        for (const auto &[no, cents] : {std::pair{"ДА-1", 1200000}, std::pair{"ДА-2", 3500000}, std::pair{"ДА-3", 450000}})
            b.add(QString::fromUtf8(no), Money{cents}, QDate(2026, 10, 15));
        made = b.assets().accrue(2026, 11, false);
    } else if (draft == QLatin1String("disposal")) {
        const qint64 machine = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2024, 12, 10));
        // The earlier months have to be posted before the disposal, whose first line takes its
        // amount from them. The loop stops before March, the month of the disposal.
        for (QDate month(2025, 1, 1); month < QDate(2026, 3, 1); month = month.addMonths(1))
            QVERIFY(b.assets().accrue(month.year(), month.month(), true).ok());
        made = b.life().dispose(machine, QDate(2026, 3, 20), QStringLiteral("scrap"), QStringLiteral("609"), false);
    } else if (draft == QLatin1String("revaluation")) {
        const qint64 machine = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2026, 10, 15));
        made = b.life().revalue(machine, QDate(2026, 11, 30), Money{100000}, QStringLiteral("114"), false);
    } else {
        // The last branch is the commissioning: an asset under construction, held on 207 until it
        // moves to 204.
        const qint64 site = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2026, 10, 15),
                                  QStringLiteral("construction"), QStringLiteral("207"));
        made = b.life().commission(site, QDate(2026, 11, 30), QStringLiteral("204"), false);
    }
    QVERIFY2(made.ok(), qPrintable(made.error));
    QStringList lines;
    const Document drafted = *DocumentRepository(b.d()).load(made.id);
    // Each line becomes one text, so a wrong account, amount, order or number of lines all fail
    // the same comparison.
    for (const EntryLine &l : drafted.lines)
        lines << QStringLiteral("%1 %2 %3").arg(l.debit, l.credit).arg(l.amount.cents);
    QTEST(lines, "made");
    if (!field.isEmpty()) {
        // The lambda's own parameter named lines hides the list of texts above. An invalid date is
        // passed unless the date is the field being changed.
        const OpResult edited = tuvel::test::editedDraft(
            b.d(), made.id, Keeper,
            [&](QList<EntryLine> &lines) {
                if (field == QLatin1String("amount"))
                    lines[line].amount = Money{value.toLongLong()};
                else if (field == QLatin1String("debit"))
                    lines[line].debit = value;
            },
            field == QLatin1String("date") ? QDate::fromString(value, Qt::ISODate) : QDate());
        QVERIFY2(edited.ok(), qPrintable(edited.error));
    }
    // Taken after the edit and right before posting, so any difference afterwards comes from the
    // refused posting itself.
    const QString before = tuvel::test::snapshot(b.d());
    QCOMPARE(DocumentService(b.d(), Keeper, PostingAccounts{}).post(made.id).error, error);
    if (!error.isEmpty())
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
    else
        QVERIFY(DocumentRepository(b.d()).load(made.id)->posted);
}

// The change is made while the commissioning is still a draft. What decides is whether its month
// is one whose events the draft carries.
void TestAssets::commissioningDraftHoldsTheCost_data()
{
    QTest::addColumn<QString>("change"); // "improve", "revalue", "card" (its cost typed anew), or "stored": an
                                         // improvement an older build let in
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error"); // of the change; of a stored one, of posting the draft as made
    // The shared refusal tells the user the order to follow: post the draft first, then enter the
    // change.
    const QString first = QStringLiteral("Въвеждането в експлоатация на актив ДА-1 е в черновата МО от 20.11.2026, "
                                         "която пренася стойността му без тази промяна: осчетоводете първо черновата, "
                                         "после въведете промяната.");
    QTest::newRow("improvement before the commissioning") << "improve" << QDate(2026, 11, 10) << first;
    // The commissioning carries the cost after the events of its month.
    QTest::newRow("improvement later in its month") << "improve" << QDate(2026, 11, 25) << first;
    // An event of December falls after the month of the commissioning, so it does not alter the
    // amount the draft moves and is let in.
    QTest::newRow("improvement of the month after") << "improve" << QDate(2026, 12, 1) << "";
    QTest::newRow("revaluation before the commissioning") << "revalue" << QDate(2026, 11, 15) << first;
    // The card's cost has no date of its own, so the column is left invalid and is not read for
    // this row.
    QTest::newRow("cost typed anew on the card") << "card" << QDate() << first;
    // 12 000,00 + 500,00 = 12 500,00 is what the card carries now: the refusal names it, and the draft so put
    // right posts.
    QTest::newRow("improvement of an older build")
        << "stored" << QDate(2026, 11, 10)
        << QStringLiteral("Черновата е на въвеждането в експлоатация на актив ДА-1, а сумите или сметките ѝ вече не са "
                          "като в картона на актива. Върнете в черновата датата 20.11.2026 и реда Дт 204 Кт 207 "
                          "12\u00A0500,00 EUR: тя не се изтрива, защото картонът на актива вече е с тях.");
}

// ДА-1 built on 207 for 12 000,00 and put in use by a draft of 20.11.2026, Дт 204 Кт 207 12 000,00: a change of its
// cost that the draft would then carry is refused until the draft is posted.
void TestAssets::commissioningDraftHoldsTheCost()
{
    // Every row starts from the same unposted commissioning of 20.11.2026. The stored row takes
    // its own path and returns; the others share the checks at the end.
    QFETCH(QString, change);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    using tuvel::test::assetlife::Keeper;
    tuvel::test::assetlife::Life b;
    const qint64 site = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2026, 10, 15),
                              QStringLiteral("construction"), QStringLiteral("207"));
    const OpResult made = b.life().commission(site, QDate(2026, 11, 20), QStringLiteral("204"), false);
    QVERIFY2(made.ok(), qPrintable(made.error));
    DocumentService documents(b.d(), Keeper, PostingAccounts{});
    if (change == QLatin1String("stored")) {
        // Written by SQL because improve() refuses exactly this, as the first row shows.
        b.db->exec(QStringLiteral("INSERT INTO asset_events (asset_id, event_date, kind, amount_cents, created_by) "
                                  "VALUES (?, ?, 'improvement', 50000, 'test')"),
                   {site, date.toString(Qt::ISODate)});
        const QString before = tuvel::test::snapshot(b.d());
        QCOMPARE(documents.post(made.id).error, error);
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
        // Follows the message's advice: the line is set to 1200000 + 50000 = 1250000, which
        // matches the card again, and the same draft posts.
        const OpResult edited = tuvel::test::editedDraft(b.d(), made.id, Keeper, [](QList<EntryLine> &lines) {
            lines[0].amount = Money{1250000};
        });
        QVERIFY2(edited.ok(), qPrintable(edited.error));
        QCOMPARE(documents.post(made.id).error, QString());
        // Leaves here because the checks below expect the draft to post at its original 1200000.
        return;
    }
    const QString before = tuvel::test::snapshot(b.d());
    // Prepared for every row, but saved just for the card row; the others leave it aside.
    FixedAsset card = *b.assets().asset(site);
    card.cost = Money{1300000};
    // One call per kind of change. The revaluation asks to be posted at once, so its refusal
    // cannot be put down to a draft of its own.
    const OpResult r = change == QLatin1String("improve")
                           ? b.life().improve(site, date, Money{50000}, QStringLiteral("Покрив"))
                       : change == QLatin1String("card")
                           ? b.assets().save(card)
                           : b.life().revalue(site, date, Money{100000}, QStringLiteral("114"), true);
    QCOMPARE(r.error, error);
    if (!error.isEmpty())
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
    // Whatever was let in, the draft posts as made.
    QCOMPARE(documents.post(made.id).error, QString());
    // The draft kept its amount even where a December improvement was let in. value(0) gives a
    // default line if there is none, so the comparison fails instead of reading past the end.
    QCOMPARE(DocumentRepository(b.d()).load(made.id)->lines.value(0).amount, Money{1200000});
}

// Provides main() with a core application and no window system, so the tests run without a
// display. The moc file has to be included after it because the test class is declared in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
