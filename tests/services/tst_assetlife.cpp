/*
 * Runs fixed assets through purchase, depreciation, change and write-off, and checks the outcome
 * on the asset card, in the month's register, in the ledger and in the text of refusals. Apart
 * from the checks of titles and label numbers, a test starts from its own Life, so no books are
 * shared. Cards and plain entries go in through Life, AssetService accrues the months, AssetLife
 * records the events, and DocumentService reverses or deletes the documents these produce. The
 * order of calls is part of what is tested, since an accrual, a draft or a closed period decides
 * what may follow. Money is given in cents and Decimal in millionths, so Decimal{20000000} is 20.
 */
#include "assetlifefixture.h"

#include "core/document.h"
#include "core/documentrepository.h"
#include "core/ledger.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/closing.h"
#include "services/documents.h"

using namespace tuvel;
using tuvel::test::Books;

using namespace tuvel::test::assetlife;

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot ending in _data is not a test itself: it fills the table for its namesake, which
// then runs once per row. As Q_OBJECT stands in a .cpp file, the .moc include at the end is needed
// for the class to link.
class TestAssetLife : public QObject {
    Q_OBJECT

private slots:
    void wholeLife();
    void accrualStates();
    void titles();
    void refusals();
    void suspendAndResume();
    void monthForEveryAsset();
    void transferAndEvents();
    void commissioning();
    void revaluationLimits();
    void disposalLines();
    void disposalTakesOutWhatWasBooked_data();
    void disposalTakesOutWhatWasBooked();
    void deletedDraftTakesBackItsEvent_data();
    void deletedDraftTakesBackItsEvent();
    void draftsOfEventsThatStay();
    void disposalKeepsWhatItWroteOff_data();
    void disposalKeepsWhatItWroteOff();
    void registerReadsReversalsByDate_data();
    void registerReadsReversalsByDate();
    void disposalTakesReversalsByItsDate_data();
    void disposalTakesReversalsByItsDate();
    void disposalWaitsForEarlierMonths_data();
    void disposalWaitsForEarlierMonths();
    void accrualLeavesOutWhatWasWrittenOff();
    // The table and its test are matched by name, not by position, so the two slots declared in
    // between do no harm.
    void monthsWithoutDepreciation_data();
    void closedYearTakesNoAssetWrites_data();
    void closedYearTakesNoAssetWrites();
    void monthsWithoutDepreciation();
    void stocktake();
    void markByCode();
    void labelNumber_data();
    void labelNumber();
};

// Bought in March for 24 000,00 at 20 % (tax 30 %), improved by 6 000,00 in May, conserved in July and August,
// revalued by 3 000,00 in September and sold in December.
void TestAssetLife::wholeLife()
{
    Life b;
    const QDate bought(2025, 3, 10);
    // The card and the purchase entry are separate steps: add puts nothing on account 204, and
    // without the entry on the next line the comparison of register and ledger further down would
    // fail.
    const qint64 id = b.add(QStringLiteral("M-1"), Money{2400000}, bought);
    b.book(bought, QStringLiteral("204"), QStringLiteral("401"), Money{2400000});
    const AssetService s = b.assets();
    const AssetLife life = b.life();

    // Depreciation starts in the month after the asset comes into use, so March, the month of
    // purchase, has nothing to accrue. That is reported as an error and not as an empty document.
    QCOMPARE(s.accrue(2025, 3, true).error, QStringLiteral("Няма активи за амортизиране през 03.2025."));

    struct Month {
        int month;
        qint64 accounting;
        qint64 tax;
    };
    // Worked out by hand: 24 000 × 20 % / 12 = 400; 30 000 × 20 % / 12 = 500; 33 000 × 20 % / 12 = 550;
    // tax 24 000 × 30 % / 12 = 600 and 30 000 × 30 % / 12 = 750.
    const QList<Month> months = {{4, 40000, 60000}, {5, 40000, 60000}, {6, 50000, 75000}, {7, 0, 0},
                                 {8, 0, 0},         {9, 50000, 75000}, {10, 55000, 75000}, {11, 55000, 75000}};
    qint64 accumulated = 0;
    qint64 taxAccumulated = 0;
    // Where an event falls inside the pass matters. The improvement and the suspension are
    // recorded before their month is accrued, the revaluation after September's accrual, and both
    // increases in value must reach the depreciation in the following month only.
    for (const Month &m : months) {
        // The improvement of 15 May leaves May at 400,00, worked out on 24 000,00, and raises June
        // to 500,00. improve records the event on the card, while its cost reaches 204 through the
        // separate entry.
        if (m.month == 5) {
            QVERIFY(life.improve(id, QDate(2025, 5, 15), Money{600000}, QStringLiteral("Нов двигател")).ok());
            b.book(QDate(2025, 5, 15), QStringLiteral("204"), QStringLiteral("401"), Money{600000});
        }
        // Suspension works in whole months: an end on 20 August leaves the whole of August without
        // depreciation. The argument true extends it to the tax book, which is why the tax column
        // is zero for both months too.
        if (m.month == 7)
            QVERIFY(life.suspend(id, QDate(2025, 7, 1), QDate(2025, 8, 20), true, QStringLiteral("Ремонт")).ok());
        // Read again on each pass, because FixedAsset is a copy of the card taken at the time of
        // the call and would not show the events recorded since.
        const FixedAsset a = *s.asset(id);
        // What is due is asked for before the month is accrued and compared book by book; the last
        // argument picks the tax book.
        QCOMPARE(s.dueFor(a, 2025, m.month, false).cents, m.accounting);
        QCOMPARE(s.dueFor(a, 2025, m.month, true).cents, m.tax);
        const OpResult accrued = s.accrue(2025, m.month, true);
        // A month with nothing due in either book gives the same refusal as a month before the
        // asset was in use, so the two suspended months leave no document behind.
        if (m.accounting == 0) {
            QCOMPARE(accrued.error, QStringLiteral("Няма активи за амортизиране през %1.2025")
                                        .arg(m.month, 2, 10, QLatin1Char('0')) + QLatin1Char('.'));
        } else {
            QVERIFY2(accrued.ok(), qPrintable(accrued.error));
            QCOMPARE(s.documentFor(2025, m.month), accrued.id);
        }
        // The running totals grow by zero in July and August, so the register must carry June's
        // figures unchanged through the suspension.
        accumulated += m.accounting;
        taxAccumulated += m.tax;
        // The 3 000,00 raises the accounting cost to 33 000,00 and so the monthly charge from
        // 500,00 to 550,00 from October. The tax book does not follow a revaluation and stays at
        // 750,00.
        if (m.month == 9) {
            const OpResult up = life.revalue(id, QDate(2025, 9, 20), Money{300000}, QStringLiteral("114"), true);
            QVERIFY2(up.ok(), qPrintable(up.error));
        }
        // The register's book value is the ledger's asset account less its depreciation account.
        const QDate end = QDate(2025, m.month, 1).addMonths(1).addDays(-1);
        // Checked after the month's events, so the register must show a change in cost in the
        // month it happens, although depreciation takes it up a month later. In May it shows 30
        // 000,00 while the charge is still worked out on 24 000,00.
        const AssetState state = s.register_(2025, m.month).first();
        QCOMPARE(state.accumulated.cents, accumulated);
        QCOMPARE(state.taxAccumulated.cents, taxAccumulated);
        // balance is debit less credit, so the depreciation on 241 comes back negative and is
        // added, not subtracted. At the end of April that is 24 000,00 + (-400,00) = 23 600,00.
        QCOMPARE((state.cost - state.accumulated).cents,
                 balance(b.d(), QStringLiteral("204"), end) + balance(b.d(), QStringLiteral("241"), end));
    }
    QCOMPARE(accumulated, 290000);
    QCOMPARE(taxAccumulated, 420000);
    // The revaluation is credited to 114, hence the minus sign. The depreciation expense on 603
    // equals the accounting total alone; the tax amounts have no ledger entries.
    QCOMPARE(balance(b.d(), QStringLiteral("114"), QDate(2025, 12, 31)), -300000);
    QCOMPARE(balance(b.d(), QStringLiteral("603"), QDate(2025, 12, 31)), 290000);

    // Second run of a posted month.
    QVERIFY(s.accrue(2025, 11, true).error.startsWith(QStringLiteral("Амортизациите за 11.2025 вече са начислени (МО ")));

    // Sold for 32 000,00: cost 33 000 less 2 900 depreciated leaves 30 100; tax 30 000 less 4 200.
    const OpResult sold = life.dispose(id, QDate(2025, 12, 15), QStringLiteral("sale"), QStringLiteral("609"), true);
    // The disposal is posted at once. It clears 241 with 2 900,00, charges the remaining 30 100,00
    // to 609 and takes the full 33 000,00 off 204, which is what brings both asset accounts to
    // zero below.
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    // The income from the sale is a separate entry, as dispose deals with the asset's own value
    // only.
    b.book(QDate(2025, 12, 15), QStringLiteral("411"), QStringLiteral("703"), Money{3200000});
    const FixedAsset gone = *s.asset(id);
    QCOMPARE(gone.disposalBook.cents, 3010000);
    QCOMPARE(gone.disposalTax.cents, 2580000);
    QCOMPARE(gone.disposedOn, QDate(2025, 12, 15));
    const QDate yearEnd(2025, 12, 31);
    QCOMPARE(balance(b.d(), QStringLiteral("204"), yearEnd), 0);
    QCOMPARE(balance(b.d(), QStringLiteral("241"), yearEnd), 0);
    // Income has a credit balance and so is negated: 32 000,00 of income less 30 100,00 of book
    // value leaves a gain of 1 900,00.
    QCOMPARE(-balance(b.d(), QStringLiteral("703"), yearEnd) - balance(b.d(), QStringLiteral("609"), yearEnd), 190000);
    // The month of disposal carries no depreciation. A charge for December would land on 241 after
    // the disposal had cleared it.
    QCOMPARE(s.accrue(2025, 12, true).error, QStringLiteral("Няма активи за амортизиране през 12.2025."));

    // The plan of the year counts the same months as the accruals.
    const AssetPlanRow plan = s.plan(2025).first();
    QCOMPARE(plan.accounting.cents, 290000);
    QCOMPARE(plan.tax.cents, 420000);

    // Empty dates leave the period open at both ends. The events come back oldest first, which the
    // comparison of kinds and the indexes below rely on.
    const QList<AssetEvent> events = life.events(id, {}, {});
    QStringList kinds;
    for (const AssetEvent &e : events)
        kinds << e.kind;
    QCOMPARE(kinds, QStringList({QStringLiteral("improvement"), QStringLiteral("suspension"),
                                 QStringLiteral("revaluation"), QStringLiteral("disposal")}));
    // A disposal is listed with a negative amount, as it takes value away, whereas disposalBook on
    // the card holds the same sum as a positive one.
    QCOMPARE(events.last().amount.cents, -3010000);
    // The end given as 20 August is shown as a month, in keeping with suspension by whole months.
    QCOMPARE(events[1].toText, QStringLiteral("до 08.2025"));
}

// Takes a month through its states: nothing to accrue, draft, draft replaced, closed, posted,
// reversed and posted again. A draft may be redone freely, a posted accrual only after it is
// reversed.
void TestAssetLife::accrualStates()
{
    Life b;
    b.add(QStringLiteral("A"), Money{1200000}, QDate(2025, 1, 5));
    b.add(QStringLiteral("B"), Money{600000}, QDate(2025, 1, 5));
    const AssetService s = b.assets();

    // The assets came into use in 2025, so a month a year earlier has nothing to accrue, whether a
    // draft or a posted document is asked for.
    const OpResult first = s.accrue(2024, 2, false);
    QCOMPARE(first.error, QStringLiteral("Няма активи за амортизиране през 02.2024."));
    const OpResult draft = s.accrue(2025, 2, false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    QCOMPARE(b.rows(), 2);
    // A second run over a draft replaces it: the new document has another id, the old one can no
    // longer be loaded, and the depreciation rows are still two and not four. Without the
    // replacement the month would count twice.
    const OpResult again = s.accrue(2025, 2, false);
    QVERIFY(again.ok());
    QVERIFY(again.id != draft.id);
    QCOMPARE(s.documentFor(2025, 2), again.id);
    QCOMPARE(b.rows(), 2);
    QVERIFY(!DocumentRepository(b.d()).load(draft.id));
    const Document doc = *DocumentRepository(b.d()).load(again.id);
    // An accrual is dated on the last day of its month, here 28 February, whatever day it is run.
    QCOMPARE(doc.date, QDate(2025, 2, 28));
    QCOMPARE(doc.basis, QStringLiteral("Амортизации за м. 02.2025"));
    // One line for the shared pair: 200,00 + 100,00.
    QCOMPARE(doc.lines.size(), 1);
    QCOMPARE(doc.lines.first().amount.cents, 30000);

    // A closed month refuses the accrual, and the count of rows shows that the failed attempt left
    // nothing half written.
    b.closeMonth(2025, 3);
    QVERIFY(!s.accrue(2025, 3, true).ok());
    QCOMPARE(b.rows(QStringLiteral("month = 3")), 0);

    // April goes through although February is a draft and March was never accrued: accrue does not
    // ask for the earlier months. A disposal does, as disposalWaitsForEarlierMonths shows.
    const OpResult april = s.accrue(2025, 4, true);
    QVERIFY(april.ok());
    QVERIFY(s.accrue(2025, 4, true).error.startsWith(QStringLiteral("Амортизациите за 04.2025 вече са начислени")));
    // A reversed accrual no longer counts, and the month may be accrued again.
    QVERIFY(DocumentService(b.d(), Keeper, PostingAccounts{}).storno(april.id, QDate(2025, 4, 30)).ok());
    // With its document reversed, the month has no accrual document any more and answers 0, which
    // is what lets accrue run for it again.
    QCOMPARE(s.documentFor(2025, 4), 0);
    const FixedAsset a = s.assets().first();
    // February is still a draft: only April's 200,00 counts, once accrued again.
    QCOMPARE(s.accumulatedBefore(a, 2025, 5, false).cents, 0);
    // One asset of 12 000,00 at 20 % is charged 200,00 a month. Had the reversed accrual still
    // counted, the next line would find 400,00; had the draft of February counted, the same.
    QVERIFY(s.accrue(2025, 4, true).ok());
    QCOMPARE(s.accumulatedBefore(a, 2025, 5, false).cents, 20000);
}

void TestAssetLife::titles()
{
    QCOMPARE(AssetLife::eventTitle(QStringLiteral("suspension")), QStringLiteral("Консервация"));
    // A kind of event that is not known falls back to the title of a suspension. disposalTitle
    // behaves differently and returns an empty string for an unknown reason, so callers can tell
    // the two cases apart only there.
    QCOMPARE(AssetLife::eventTitle(QStringLiteral("xyz")), QStringLiteral("Консервация"));
    QCOMPARE(AssetLife::eventTitle(QStringLiteral("disposal")), QStringLiteral("Отписване"));
    QCOMPARE(AssetLife::kindTitle(QStringLiteral("tangible")), QStringLiteral("Материален актив"));
    QCOMPARE(AssetLife::methodTitle(QStringLiteral("units")), QStringLiteral("Според производителността"));
    // Keys are compared with case: "Sale" is not "sale". The same key is refused by dispose in
    // refusals.
    QCOMPARE(AssetLife::disposalTitle(QStringLiteral("Sale")), QString());
    QCOMPARE(AssetLife::disposalTitle(QStringLiteral("scrap")), QStringLiteral("брак"));
}

// Refused calls must leave the database as it was. One snapshot is taken before the whole series
// and compared once after it, so a write by any of these calls would show up there.
void TestAssetLife::refusals()
{
    Life b;
    const qint64 id = b.add(QStringLiteral("A"), Money{1200000}, QDate(2025, 1, 5));
    const AssetLife l = b.life();
    const QString before = test::snapshot(b.d());
    // An improvement needs an amount above zero; a date alone is not enough.
    QCOMPARE(l.improve(id, QDate(2025, 2, 1), Money{0}, {}).error,
             QStringLiteral("Въведете датата и стойността на подобрението."));
    // The id 999 belongs to no card. Such an asset and one already written off share the same
    // message.
    QCOMPARE(l.improve(999, QDate(2025, 2, 1), Money{100}, {}).error, QStringLiteral("Активът не съществува или е отписан."));
    QCOMPARE(l.setUnits(id, 2025, 1, Decimal{1}).error, QStringLiteral("Активът не се амортизира според производителността."));
    AssetPlace place;
    // A salvage value equal to the cost is refused, since the upper limit is exclusive: there
    // would be nothing left to depreciate.
    place.salvage = Money{1200000};
    QCOMPARE(l.setPlace(id, place).error, QStringLiteral("Остатъчната стойност е от нула до по-малко от отчетната стойност."));
    // The salvage value is set back first, so that the following checks are stopped by the method
    // or the factor and not by the value before them.
    place.salvage = Money{};
    place.method = QStringLiteral("declining");
    // In millionths this is a factor of 3.5, above the upper limit of 3.
    place.factor = Decimal{3500000};
    QCOMPARE(l.setPlace(id, place).error, QStringLiteral("Коефициентът при намаляващ остатък е от 1 до 3."));
    place.method = QStringLiteral("Linear");
    QCOMPARE(l.setPlace(id, place).error, QStringLiteral("Изберете вид на актива и метод на амортизация."));
    // The blank place is trimmed to nothing and no object or person is given, which is exactly
    // where the asset already is. A transfer that changes nothing is refused instead of being
    // recorded as an event.
    QCOMPARE(l.transfer(id, QDate(2025, 2, 1), 0, QStringLiteral("  "), 0, {}).error,
             QStringLiteral("Активът вече е там и при същото отговорно лице."));
    QCOMPARE(l.dispose(id, QDate(2025, 2, 1), QStringLiteral("Sale"), QStringLiteral("609"), true).error,
             QStringLiteral("Изберете причината: продажба, брак или липса."));
    QCOMPARE(l.dispose(id, QDate(2025, 2, 1), QStringLiteral("sale"), QStringLiteral("204"), true).error,
             QStringLiteral("Изберете сметката, която поема балансовата стойност 12\u00a0000,00."));
    QCOMPARE(l.startCount(QDate(), 0, 0, {}).error, QStringLiteral("Въведете датата на инвентаризацията."));
    // The asset has not been placed in any object yet, so a stocktake of this object would have an
    // empty sheet and is not started.
    QCOMPARE(l.startCount(QDate(2025, 2, 1), b.objectId, 0, {}).error,
             QStringLiteral("Няма активи за този обект или отговорно лице."));
    QCOMPARE(test::snapshot(b.d()), before);

    // After the first depreciation the method and the construction kind are kept.
    QVERIFY(b.assets().accrue(2025, 2, false).ok());
    // A fresh AssetPlace drops the refused method and factor from above. The accrual just made is
    // a draft, and that is already enough to stop a change to the construction kind, while a move
    // from tangible to intangible stays open.
    place = AssetPlace{};
    place.kind = QStringLiteral("intangible");
    QVERIFY(l.setPlace(id, place).ok());
    place.kind = QStringLiteral("construction");
    QVERIFY(l.setPlace(id, place).error.startsWith(QStringLiteral("Активът вече има начислени амортизации")));
}

void TestAssetLife::suspendAndResume()
{
    Life b;
    const qint64 id = b.add(QStringLiteral("A"), Money{1200000}, QDate(2025, 1, 5));
    const AssetLife l = b.life();
    // Both dates lie in the same month, yet the order is checked by day: an end on 10 March is
    // before the start on 15 March.
    QCOMPARE(l.suspend(id, QDate(2025, 3, 15), QDate(2025, 3, 10), false, {}).error,
             QStringLiteral("Въведете от кой месец активът не се използва; краят не може да е преди началото."));
    const OpResult closed = l.suspend(id, QDate(2025, 3, 15), QDate(2025, 3, 31), false, {});
    QVERIFY(closed.ok());
    // The stored period runs from the first to the last day of the month, although the start was
    // given as 15 March. Reading the row directly shows that the widening is saved and not merely
    // applied on display.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT from_date || '/' || until_date FROM asset_suspensions WHERE id = ?"),
                          {closed.id})
                 .toString(),
             QStringLiteral("2025-03-01/2025-03-31"));
    QVERIFY(b.assets().accrue(2025, 5, true).ok());
    // May is the one month accrued here. An open suspension from April would run over it and
    // contradict a charge already in the ledger, so it is refused; from June nothing stands in the
    // way.
    QCOMPARE(l.suspend(id, QDate(2025, 4, 1), QDate(), false, {}).error,
             QStringLiteral("За 04.2025 вече са начислени амортизации на актива: консервацията започва от следващия "
                            "месец без начисление."));
    // Two suspensions without an end are allowed to overlap, one from June and one from July. They
    // set up the order in which resume closes them.
    const OpResult older = l.suspend(id, QDate(2025, 6, 1), QDate(), false, {});
    const OpResult newer = l.suspend(id, QDate(2025, 7, 1), QDate(), true, {});
    QVERIFY(older.ok() && newer.ok());
    QCOMPARE(l.events(id, {}, {}).last().toText, QStringLiteral("до второ нареждане"));
    // On 1 May neither of the open suspensions has begun, so there is nothing to end on that date.
    QCOMPARE(l.resume(id, QDate(2025, 5, 1)).error, QStringLiteral("Активът няма консервация без край."));
    // One call ends one suspension, the latest first. An asset with two open ones therefore needs
    // two calls before it is back in use.
    QCOMPARE(l.resume(id, QDate(2025, 9, 10)).id, newer.id);
    QCOMPARE(l.resume(id, QDate(2025, 9, 10)).id, older.id);
}

// The month's accrual of a register gives each asset what it is due on its own: suspended in one book or both,
// improved, declining, by units, with an accrual posted before.
void TestAssetLife::monthForEveryAsset()
{
    Life b;
    const qint64 plain = b.add(QStringLiteral("A"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 suspended = b.add(QStringLiteral("B"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 bothBooks = b.add(QStringLiteral("C"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 improved = b.add(QStringLiteral("D"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 declining = b.add(QStringLiteral("E"), Money{2400000}, QDate(2024, 6, 5));
    const qint64 units = b.add(QStringLiteral("F"), Money{1000000}, QDate(2025, 1, 5));
    // The method, the total of units and the units worn are written straight into the tables,
    // since add makes plain cards. In millionths the total is 100 units, with 5 worn in May.
    b.db->exec(QStringLiteral("UPDATE fixed_assets SET method = 'declining' WHERE id = ?"), {declining});
    b.db->exec(QStringLiteral("UPDATE fixed_assets SET method = 'units', units_total_micros = 100000000 WHERE id = ?"),
               {units});
    b.db->exec(QStringLiteral("INSERT INTO asset_units (asset_id, year, month, units_micros) VALUES (?, 2025, 5, 5000000)"),
               {units});
    const AssetLife l = b.life();
    // One asset is suspended in the accounting book alone and the other in both. This gives one
    // row with a zero in one book and one case in which no row may appear.
    QVERIFY(l.suspend(suspended, QDate(2025, 5, 1), QDate(), false, {}).ok());
    QVERIFY(l.suspend(bothBooks, QDate(2025, 5, 1), QDate(), true, {}).ok());
    QVERIFY(l.improve(improved, QDate(2025, 3, 2), Money{120000}, {}).ok());
    // April is posted first, so that May has earlier depreciation to take into account, which the
    // declining balance depends on.
    QVERIFY(b.assets().accrue(2025, 4, true).ok());

    const AssetService s = b.assets();
    // The amounts due are collected asset by asset before May is accrued, then compared with the
    // rows the accrual wrote for the whole register. If the two ways of working out a month drift
    // apart, this is where it shows.
    QHash<qint64, std::pair<qint64, qint64>> due;
    for (const FixedAsset &a : s.assets())
        due.insert(a.id, {s.dueFor(a, 2025, 5, false).cents, s.dueFor(a, 2025, 5, true).cents});
    QVERIFY(s.accrue(2025, 5, true).ok());
    QHash<qint64, std::pair<qint64, qint64>> accrued;
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT asset_id, amount_cents, tax_cents FROM asset_depreciation "
                                            "WHERE year = 2025 AND month = 5"));
    while (q.next())
        accrued.insert(q.value(0).toLongLong(), {q.value(1).toLongLong(), q.value(2).toLongLong()});
    // A row is expected as soon as one of the books has an amount. An asset with zero in both must
    // have no row, not a row of zeros.
    for (auto it = due.cbegin(); it != due.cend(); ++it) {
        if (it->first != 0 || it->second != 0)
            QCOMPARE(accrued.value(it.key()), *it);
        else
            QVERIFY(!accrued.contains(it.key()));
    }
    // By hand: 12,000.00 at 20 % a year is 200.00 a month, at 30 % in the tax book 300.00; the improvement of
    // 1,200.00 adds 20.00 and 30.00; the units asset wears 5 of its 100 units of 10,000.00.
    QCOMPARE(accrued.value(plain), std::make_pair(qint64(20000), qint64(30000)));
    QCOMPARE(accrued.value(suspended), std::make_pair(qint64(0), qint64(30000)));
    QVERIFY(!accrued.contains(bothBooks));
    QCOMPARE(accrued.value(improved), std::make_pair(qint64(22000), qint64(33000)));
    QCOMPARE(accrued.value(units).first, qint64(50000));
    // The exact amount was compared with dueFor in the loop above. This line rules out that both
    // ways agree on zero, as a zero would have passed there with no row.
    QVERIFY(accrued.value(declining).first > 0);
}

void TestAssetLife::transferAndEvents()
{
    Life b;
    const qint64 id = b.add(QStringLiteral("A"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 other = b.add(QStringLiteral("B"), Money{1200000}, QDate(2025, 1, 5));
    const AssetLife l = b.life();
    // Runs of spaces in the place are reduced to one and the ends trimmed, so "  стая   4 " is
    // kept as "стая 4", and the same room typed differently does not become another place.
    QVERIFY(l.transfer(id, QDate(2025, 3, 2), b.objectId, QStringLiteral("  стая   4 "), 0, {}).ok());
    QVERIFY(l.improve(other, QDate(2025, 3, 2), Money{100}, {}).ok());
    QVERIFY(l.improve(id, QDate(2025, 4, 1), Money{100}, {}).ok());
    // Asset id 0 asks for the events of all assets. The period takes in both events of 2 March and
    // leaves out the improvement of 1 April, which the open period below counts as the third.
    const QList<AssetEvent> march = l.events(0, QDate(2025, 3, 1), QDate(2025, 3, 31));
    QCOMPARE(march.size(), 2);
    // With no place before the transfer a dash stands in for it. The new place is shown as object
    // and room joined by a dot.
    QCOMPARE(march[0].fromText, QStringLiteral("—"));
    QCOMPARE(march[0].toText, QStringLiteral("Цех · стая 4"));
    QCOMPARE(march[1].assetId, other);
    QCOMPARE(l.events(0, {}, {}).size(), 3);
    QCOMPARE(b.lastAction(), QStringLiteral("Подобрение на актив A с 1,00"));
}

// An asset under construction gathers costs on its own account until commissioning moves them to
// the account of the finished asset and gives the card its new kind, account and month of use.
void TestAssetLife::commissioning()
{
    Life b;
    const qint64 id = b.add(QStringLiteral("C"), Money{1000000}, QDate(2025, 1, 1), QStringLiteral("construction"),
                            QStringLiteral("207"));
    const qint64 plain = b.add(QStringLiteral("T"), Money{1000000}, QDate(2025, 1, 1));
    const AssetLife l = b.life();
    // The two improvements fall on either side of the month's end: 500,00 on the last day of March
    // and 700,00 on the first of April.
    QVERIFY(l.improve(id, QDate(2025, 3, 31), Money{50000}, {}).ok());
    QVERIFY(l.improve(id, QDate(2025, 4, 1), Money{70000}, {}).ok());
    QCOMPARE(l.commission(plain, QDate(2025, 3, 17), QStringLiteral("204"), true).error,
             QStringLiteral("Активът не е в процес на изграждане."));
    // Three ways to be wrong: 603 is outside section 2, "2" names the section and not an account
    // in it, and 207 is the account the asset is already on.
    for (const QString &account : {QStringLiteral("603"), QStringLiteral("2"), QStringLiteral("207")})
        QCOMPARE(l.commission(id, QDate(2025, 3, 17), account, true).error,
                 QStringLiteral("Изберете сметката от раздел 2, по която активът ще се води след въвеждането."));
    const OpResult r = l.commission(id, QDate(2025, 3, 17), QStringLiteral("204"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const FixedAsset a = *b.assets().asset(id);
    QCOMPARE(a.kind, QStringLiteral("tangible"));
    QCOMPARE(a.accountCode, QStringLiteral("204"));
    // The card keeps the first day of the month, because use is counted by months. The document
    // beside it keeps the actual day, 17 March.
    QCOMPARE(a.commissionedOn, QDate(2025, 3, 1));
    const Document doc = *DocumentRepository(b.d()).load(r.id);
    QCOMPARE(doc.date, QDate(2025, 3, 17));
    // Costs are taken through the end of the month and not to the day of commissioning: 10 000,00
    // + 500,00 of 31 March = 10 500,00, without the 700,00 of April.
    QCOMPARE(doc.lines.first().amount.cents, 1050000);
    // Commissioning follows the same rule as a purchase: nothing is due for the month itself, and
    // the charge starts with the next one.
    QCOMPARE(b.assets().dueFor(a, 2025, 3, false).cents, 0);
    QVERIFY(b.assets().dueFor(a, 2025, 4, false).cents > 0);
}

void TestAssetLife::revaluationLimits()
{
    Life b;
    // 5 000,00 at 20 %: 1 200,00 accumulated through December 2025 from the opening amount.
    FixedAsset a;
    // The card is filled in by hand and saved through the service, because it needs opening
    // depreciation. Cost 5 000,00 less 1 200,00 leaves 3 800,00 that an impairment may take.
    a.inventoryNo = QStringLiteral("R");
    a.name = QStringLiteral("Сграда");
    a.taxCategory = QStringLiteral("II");
    a.commissionedOn = QDate(2024, 1, 1);
    a.cost = Money{500000};
    a.rate = Decimal{20000000};
    a.taxRate = Decimal{20000000};
    a.openingAccumulated = Money{120000};
    a.openingUntil = QDate(2025, 12, 1);
    const qint64 id = b.assets().save(a).id;
    const AssetLife l = b.life();
    QCOMPARE(l.revalue(id, QDate(2025, 12, 5), Money{0}, QStringLiteral("114"), true).error,
             QStringLiteral("Въведете датата и сумата: положителна за преоценка, отрицателна за обезценка."));
    // One cent above the remaining 3 800,00 is refused and the message names the limit. Exactly 3
    // 800,00 is accepted further down, so the book value may reach zero but not go below it.
    QCOMPARE(l.revalue(id, QDate(2025, 12, 5), Money{-380001}, QStringLiteral("609"), true).error,
             QStringLiteral("Обезценката е по-голяма от балансовата стойност на актив R: стойността му може да се "
                            "намали с най-много 3\u00A0800,00 EUR."));
    // The asset's own account is not accepted for the expense of an impairment, just as dispose
    // does not accept it.
    QCOMPARE(l.revalue(id, QDate(2025, 12, 5), Money{-100}, QStringLiteral("204"), true).error,
             QStringLiteral("Изберете сметката за разхода от обезценка."));
    // Passing false leaves the document as a draft, but the event is recorded at once and tied to
    // it by documentId. deleteDraft finds the event through that link when the draft is removed.
    const OpResult down = l.revalue(id, QDate(2025, 12, 5), Money{-380000}, QStringLiteral("609"), false);
    QVERIFY2(down.ok(), qPrintable(down.error));
    const Document doc = *DocumentRepository(b.d()).load(down.id);
    QVERIFY(!doc.posted);
    QCOMPARE(doc.basis, QStringLiteral("Обезценка на R Сграда"));
    // An impairment debits the chosen account, here 609, while a revaluation credits it, as 114
    // shows in wholeLife.
    QCOMPARE(doc.lines.first().debit, QStringLiteral("609"));
    QCOMPARE(doc.lines.first().note, QStringLiteral("Обезценка на актив"));
    QCOMPARE(l.events(id, {}, {}).first().documentId, down.id);
}

void TestAssetLife::disposalLines()
{
    Life b;
    const qint64 fresh = b.add(QStringLiteral("F"), Money{1200000}, QDate(2025, 1, 5));
    const AssetLife l = b.life();
    // Written off in the month it came into use, the asset has no depreciation to clear. The
    // document has the one line for the full 12 000,00, with no empty line for 241.
    const OpResult r = l.dispose(fresh, QDate(2025, 1, 20), QStringLiteral("scrap"), QStringLiteral("609"), false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const Document doc = *DocumentRepository(b.d()).load(r.id);
    QCOMPARE(doc.lines.size(), 1);
    QCOMPARE(doc.lines.first().amount.cents, 1200000);
    QCOMPARE(doc.basis, QStringLiteral("Отписване на F Машина F: брак"));
    // The first disposal is still a draft, yet a second one is refused: the draft already holds
    // the asset.
    QCOMPARE(l.dispose(fresh, QDate(2025, 1, 20), QStringLiteral("scrap"), QStringLiteral("609"), false).error,
             QStringLiteral("Активът вече е отписан."));

    // Fully depreciated: only the depreciation line, no account needed.
    FixedAsset a;
    a.inventoryNo = QStringLiteral("Z");
    a.name = QStringLiteral("Стол");
    a.taxCategory = QStringLiteral("II");
    a.commissionedOn = QDate(2020, 1, 1);
    a.cost = Money{50000};
    a.rate = Decimal{20000000};
    a.taxRate = Decimal{20000000};
    a.openingAccumulated = Money{50000};
    a.openingTaxAccumulated = Money{50000};
    a.openingUntil = QDate(2024, 12, 1);
    const qint64 zero = b.assets().save(a).id;
    // With 500,00 of cost and 500,00 of depreciation there is no book value left to charge, so the
    // empty account is accepted. An account is required only when something remains for it to
    // take.
    const OpResult z = l.dispose(zero, QDate(2025, 2, 3), QStringLiteral("loss"), {}, true);
    QVERIFY2(z.ok(), qPrintable(z.error));
    const Document zd = *DocumentRepository(b.d()).load(z.id);
    QCOMPARE(zd.lines.size(), 1);
    QCOMPARE(zd.lines.first().debit, QStringLiteral("241"));
    QCOMPARE(zd.lines.first().amount.cents, 50000);
}

void TestAssetLife::disposalTakesOutWhatWasBooked_data()
{
    // An invalid date in a column means that the step is skipped. otherBought is the day of the
    // entry on 204 and otherCard the date on the card; they are separate because the ledger and
    // the cards need not agree on the month. book is the value the disposal must write off.
    QTest::addColumn<QDate>("improved");
    QTest::addColumn<bool>("improvementBooked");
    QTest::addColumn<QDate>("otherBought");
    QTest::addColumn<QDate>("otherCard");
    QTest::addColumn<QDate>("otherScrapped");
    QTest::addColumn<QDate>("scrappedBefore");
    QTest::addColumn<QDate>("disposed");
    QTest::addColumn<qint64>("book");
    // ДА-001: 4 800,00 bought and booked on 204 on 10.03.2025, 600,00 of improvement recorded, its invoice booked on
    // 204 or not, then scrapped. O-1: 1 000,00 bought and booked on 204, maybe scrapped (keyed first) with nothing
    // depreciated. The write-off takes what the ledger holds for ДА-001: 4 800,00 without the invoice, 5 400,00 with it.
    const QDate april(2025, 4, 15);
    // The dates also keep depreciation out of the way: with use from March the first charge is due
    // for April, and the month of disposal is not charged, so a write-off by the end of April
    // needs no accrual.
    const QDate march(2025, 3, 15);
    const QDate none;
    // The card shows 5 400,00 but 204 holds 5 800,00 for both assets. Less the 1 000,00 of O-1
    // that leaves 4 800,00, and the 600,00 that was never booked must not be taken off the
    // account.
    QTest::newRow("improvement never booked")
        << april << false << QDate(2025, 3, 10) << QDate(2025, 3, 10) << none << none << QDate(2025, 4, 20)
        << qint64(480000);
    QTest::newRow("improvement booked on 204")
        << april << true << QDate(2025, 3, 10) << QDate(2025, 3, 10) << none << none << QDate(2025, 4, 20)
        << qint64(540000);
    // Bought after the disposal in its month: on 20.04 204 holds 5 400,00 without it, 6 400,00 at the month's end.
    QTest::newRow("other bought later in the month")
        << april << true << QDate(2025, 4, 25) << QDate(2025, 4, 25) << none << none << QDate(2025, 4, 20)
        << qint64(540000);
    // Scrapped after the disposal: 204 holds O-1's 1 000,00 until its own write-off.
    QTest::newRow("other scrapped later in the month")
        << april << false << QDate(2025, 3, 10) << QDate(2025, 3, 10) << QDate(2025, 4, 30) << none
        << QDate(2025, 4, 20) << qint64(480000);
    // The later write-off of O-1 is keyed first but dated in May, so on 20 April its 1 000,00 is
    // still on 204 and must not be taken as part of ДА-001.
    QTest::newRow("other scrapped the next month")
        << april << false << QDate(2025, 4, 10) << QDate(2025, 4, 10) << QDate(2025, 5, 12) << none
        << QDate(2025, 4, 20) << qint64(480000);
    // Bought on 25.03 with its card from April: on 20.03 204 holds ДА-001's 4 800,00 alone, on 31.03 5 800,00.
    QTest::newRow("other bought later, its card the next month")
        << march << false << QDate(2025, 3, 25) << QDate(2025, 4, 1) << none << none << QDate(2025, 3, 20)
        << qint64(480000);
    // Scrapped first (5 400,00 off 204), that write-off stornoed on 03.04, scrapped again on a day of March: the
    // first write-off and its storno take nothing of what 204 holds for ДА-001.
    QTest::newRow("scrapped again before its first write-off")
        << march << true << none << none << none << QDate(2025, 3, 25) << QDate(2025, 3, 20) << qint64(540000);
    QTest::newRow("scrapped again after its first write-off")
        << march << true << none << none << none << QDate(2025, 3, 18) << QDate(2025, 3, 20) << qint64(540000);
    QTest::newRow("scrapped again after its first write-off, improvement never booked")
        << march << false << none << none << none << QDate(2025, 3, 18) << QDate(2025, 3, 20) << qint64(480000);
}

void TestAssetLife::disposalTakesOutWhatWasBooked()
{
    QFETCH(QDate, improved);
    QFETCH(bool, improvementBooked);
    QFETCH(QDate, otherBought);
    QFETCH(QDate, otherCard);
    QFETCH(QDate, otherScrapped);
    QFETCH(QDate, scrappedBefore);
    QFETCH(QDate, disposed);
    QFETCH(qint64, book);
    Life b;
    const qint64 id = b.add(QStringLiteral("ДА-001"), Money{480000}, QDate(2025, 3, 10));
    b.book(QDate(2025, 3, 10), QStringLiteral("204"), QStringLiteral("401"), Money{480000});
    const AssetLife life = b.life();
    // The improvement raises the cost on the card at once. Whether 204 follows depends on the
    // separate entry after it, which is the difference the rows play on.
    QVERIFY(life.improve(id, improved, Money{60000}, QStringLiteral("Ремонт")).ok());
    if (improvementBooked)
        b.book(improved, QStringLiteral("204"), QStringLiteral("401"), Money{60000});
    qint64 other = 0;
    if (otherBought.isValid()) {
        other = b.add(QStringLiteral("O-1"), Money{100000}, otherCard);
        b.book(otherBought, QStringLiteral("204"), QStringLiteral("401"), Money{100000});
    }
    // Keyed before the disposal under test, whatever its date. A calculation that went by the
    // order of entry instead of by date would treat O-1 as already gone.
    if (otherScrapped.isValid()) {
        const OpResult gone = life.dispose(other, otherScrapped, QStringLiteral("scrap"), QStringLiteral("609"), true);
        QVERIFY2(gone.ok(), qPrintable(gone.error));
        QCOMPARE(b.assets().asset(other)->disposalBook.cents, 100000);
    }
    // The storno puts the asset back in use, so that it can be written off again. It is dated 3
    // April, after the second disposal of 20 March, so on that day the ledger shows the first
    // write-off without its reversal when that one is dated 18 March.
    if (scrappedBefore.isValid()) {
        const OpResult first = life.dispose(id, scrappedBefore, QStringLiteral("scrap"), QStringLiteral("609"), true);
        QVERIFY2(first.ok(), qPrintable(first.error));
        const OpResult storno = DocumentService(b.d(), Keeper, PostingAccounts{}).storno(first.id, QDate(2025, 4, 3));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
    }
    const OpResult r = life.dispose(id, disposed, QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.assets().asset(id)->disposalBook.cents, book);
    // 204 keeps O-1's 1 000,00 while it is in use, nothing once it is scrapped.
    const QDate end(2025, 5, 31);
    const qint64 kept = other != 0 && !otherScrapped.isValid() ? 100000 : 0;
    const qint64 scrapped = otherScrapped.isValid() ? 100000 : 0;
    // 204 must end with the cost of O-1 alone or with nothing. A wrong split between the assets
    // would show here as a remainder, even if the value on the card looked right.
    QCOMPARE(balance(b.d(), QStringLiteral("204"), end), kept);
    // The stornoed first write-off and its reversal cancel out on 609, so the expense is that of
    // the last disposal plus that of O-1, if it was scrapped.
    QCOMPARE(balance(b.d(), QStringLiteral("609"), end), book + scrapped);
}

void TestAssetLife::deletedDraftTakesBackItsEvent_data()
{
    // writesOff chooses between dispose and revalue. For revalue the sign of the amount decides
    // between a revaluation against 114 and an impairment against 609; a disposal does not use the
    // amount.
    QTest::addColumn<bool>("writesOff");
    QTest::addColumn<qint64>("amount");
    // 12 000,00 on 204 from 10.01.2025 at 20 %: 200,00 a month from February, 400,00 accrued through March. The
    // draft is dated 15.04; while it stands the cost at 01.05 stays 12 000,00, as a draft counts for nothing.
    QTest::newRow("disposal") << true << qint64(0);
    QTest::newRow("revaluation") << false << qint64(300000);
    QTest::newRow("impairment") << false << qint64(-200000);
}

void TestAssetLife::deletedDraftTakesBackItsEvent()
{
    QFETCH(bool, writesOff);
    QFETCH(qint64, amount);
    Life b;
    const qint64 id = b.add(QStringLiteral("ДА-7"), Money{1200000}, QDate(2025, 1, 10));
    b.book(QDate(2025, 1, 10), QStringLiteral("204"), QStringLiteral("401"), Money{1200000});
    const AssetService s = b.assets();
    QVERIFY(s.accrue(2025, 2, true).ok());
    QVERIFY(s.accrue(2025, 3, true).ok());
    const AssetLife life = b.life();
    const QDate day(2025, 4, 15);
    const OpResult draft =
        writesOff ? life.dispose(id, day, QStringLiteral("scrap"), QStringLiteral("609"), false)
                  : life.revalue(id, day, Money{amount}, amount > 0 ? QStringLiteral("114") : QStringLiteral("609"),
                                 false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    // Even as a draft, a disposal marks the asset as out of use, which keeps other events away
    // from it. The cost on the next line is still the full 12 000,00, because the ledger has not
    // changed.
    QCOMPARE(s.asset(id)->outOfUse(), writesOff);
    QCOMPARE(s.costAt(*s.asset(id), 2025, 5, false).cents, 1200000);
    const QString eventsOfDraft = QStringLiteral("SELECT COUNT(*) FROM asset_events WHERE document_id = ?");
    QCOMPARE(b.count(eventsOfDraft, {draft.id}), 1);

    // Deleting the draft has to remove the document and its event together. An event left behind
    // would go on holding the asset for a document that no longer exists.
    const OpResult removed = DocumentService(b.d(), Keeper, PostingAccounts{}).deleteDraft(draft.id);
    QVERIFY2(removed.ok(), qPrintable(removed.error));
    QVERIFY(!DocumentRepository(b.d()).load(draft.id));
    QCOMPARE(b.count(eventsOfDraft, {draft.id}), 0);
    QVERIFY(life.events(id, {}, {}).isEmpty());
    // In use again as before the draft: 12 000,00 on the card and on 204, April's 200,00 due again.
    const FixedAsset a = *s.asset(id);
    // The marks of the disposal are cleared from the card as well: date, reason and book value.
    // Any one of them left over could still make the asset look written off.
    QVERIFY(!a.disposedOn.isValid());
    QVERIFY(a.disposalKind.isEmpty());
    QCOMPARE(a.disposalBook.cents, 0);
    QCOMPARE(s.costAt(a, 2025, 5, false).cents, 1200000);
    // April is due in full again, at 12 000,00 × 20 % / 12 = 200,00, in all three cases, so a
    // removed revaluation leaves no trace in the charge either.
    QCOMPARE(s.dueFor(a, 2025, 4, false).cents, 20000);
    const AssetState may = stateAt(s, id, 2025, 5);
    QCOMPARE(may.asset.id, id);
    QCOMPARE(may.cost.cents, 1200000);
    QCOMPARE(may.monthly.cents, 20000);
    QCOMPARE(balance(b.d(), QStringLiteral("204"), QDate(2025, 5, 31)), 1200000);
    // Taking back an event is entered in the audit log once. The wildcard skips the name of the
    // event, which differs from row to row, and the date is that of the event, not of the
    // deletion.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'fixed_asset' AND entity_id = ? "
                                    "AND action LIKE 'Отменено събитие%от 15.04.2025'"),
                     {id}),
             1);
    // The asset takes the same event again.
    const OpResult again =
        writesOff ? life.dispose(id, day, QStringLiteral("scrap"), QStringLiteral("609"), true)
                  : life.revalue(id, day, Money{amount}, amount > 0 ? QStringLiteral("114") : QStringLiteral("609"),
                                 true);
    QVERIFY2(again.ok(), qPrintable(again.error));
}

// A commissioning's draft stays; that of a disposal goes, a month accrued beside it holding the asset.
void TestAssetLife::draftsOfEventsThatStay()
{
    Life b;
    const AssetLife life = b.life();
    DocumentService documents(b.d(), Keeper, PostingAccounts{});
    const qint64 built = b.add(QStringLiteral("C"), Money{1000000}, QDate(2025, 1, 1), QStringLiteral("construction"),
                               QStringLiteral("207"));
    // Unlike the other events, a commissioning changes the account and the month of use on the
    // card even as a draft. Deleting the document would leave the card on an account the ledger
    // never moved it to, so the deletion is refused.
    const OpResult commission = life.commission(built, QDate(2025, 3, 17), QStringLiteral("204"), false);
    QVERIFY2(commission.ok(), qPrintable(commission.error));
    QCOMPARE(documents.deleteDraft(commission.id).error,
             QStringLiteral("МО от 17.03.2025 въвежда актив C в експлоатация и не се изтрива: картонът на актива вече "
                            "е със сметката и датата от въвеждането. Осчетоводете черновата."));
    // After the refusal both the document and its event are still there, so nothing was removed
    // before the check.
    QVERIFY(DocumentRepository(b.d()).load(commission.id));
    QCOMPARE(life.events(built, {}, {}).size(), 1);

    const qint64 id = b.add(QStringLiteral("R"), Money{1200000}, QDate(2025, 1, 10));
    b.book(QDate(2025, 1, 10), QStringLiteral("204"), QStringLiteral("401"), Money{1200000});
    // The value a draft would bring is not the asset's yet: the disposal waits for the draft to be posted or deleted.
    const OpResult raised = life.revalue(id, QDate(2025, 1, 20), Money{300000}, QStringLiteral("114"), false);
    QVERIFY2(raised.ok(), qPrintable(raised.error));
    QCOMPARE(life.dispose(id, QDate(2025, 2, 5), QStringLiteral("sale"), QStringLiteral("609"), false).error,
             QStringLiteral("Събитието „Преоценка“ на актив R е в черновата МО от 20.01.2025: осчетоводете или "
                            "изтрийте черновата, после отпишете актива."));
    // Once the draft of the revaluation is gone the same disposal goes through, and the asset's
    // history holds the disposal alone.
    QVERIFY(documents.deleteDraft(raised.id).ok());
    const OpResult sold = life.dispose(id, QDate(2025, 2, 5), QStringLiteral("sale"), QStringLiteral("609"), false);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    QCOMPARE(life.events(id, {}, {}).size(), 1);
    // February accrued beside the draft, which counts for nothing: R's 200,00 and 100,00 of another, 6 000,00 at 20 %.
    b.add(QStringLiteral("P"), Money{600000}, QDate(2025, 1, 10));
    // C came into use in March and has nothing due for February, so the draft holds two rows, for
    // R and for P. A posted disposal of 5 February would have left R out.
    const OpResult february = b.assets().accrue(2025, 2, false);
    QVERIFY2(february.ok(), qPrintable(february.error));
    QCOMPARE(b.rows(QStringLiteral("document_id = %1").arg(february.id)), qint64(2));
    QCOMPARE(b.rows(QStringLiteral("document_id = %1 AND asset_id = %2 AND amount_cents = 20000").arg(february.id).arg(id)),
             qint64(1));
    // The date of disposal stays empty on the card as long as its document is a draft, although
    // the asset is already held as out of use.
    QVERIFY(!b.assets().asset(id)->disposedOn.isValid());
    // The disposal's draft can be deleted although an accrual made in the meantime includes the
    // asset. Afterwards the cost is back at 12 000,00, without the 3 000,00 of the deleted
    // revaluation.
    QVERIFY(documents.deleteDraft(sold.id).ok());
    QVERIFY(life.events(id, {}, {}).isEmpty());
    QCOMPARE(b.assets().costAt(*b.assets().asset(id), 2025, 3, false).cents, 1200000);
}

void TestAssetLife::disposalKeepsWhatItWroteOff_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("refusal");
    // 12 000,00 at 20 % bought in January, 200,00 accrued for 02 and 03.2025, sold on 15.04.2025: the disposal
    // takes 400,00 off 241 and 11 600,00 to 609, and 204 holds nothing more.
    QTest::newRow("accrual of 03.2025")
        << false
        << QStringLiteral("МО 3 начислява амортизация за 03.2025 на актив ДА-1, а активът е отписан на 15.04.2025 "
                          "(МО 4) заедно с натрупаната дотогава амортизация: начислението не се сторнира, докато "
                          "отписването остава в регистъра. Сторнирайте първо отписването.");
    QTest::newRow("purchase")
        << true
        << QStringLiteral("След сторното по сметка 204 остават \u221212\u00A0000,00 EUR, а актив ДА-1 по нея е отписан "
                          "на 15.04.2025 (МО 4): МО 1 не се сторнира, докато отписването остава в регистъра.");
}

void TestAssetLife::disposalKeepsWhatItWroteOff()
{
    QFETCH(bool, purchase);
    QFETCH(QString, refusal);
    Life b;
    // The order of these calls fixes the document numbers quoted in the expected messages: the
    // purchase is 1, the accruals of February and March are 2 and 3, the disposal is 4. Moving or
    // adding a posting here changes the texts.
    const qint64 bought = b.book(QDate(2025, 1, 10), QStringLiteral("204"), QStringLiteral("401"), Money{1200000});
    const qint64 id = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2025, 1, 10));
    const AssetService s = b.assets();
    QVERIFY(s.accrue(2025, 2, true).ok());
    const OpResult march = s.accrue(2025, 3, true);
    QVERIFY(march.ok());
    const OpResult sold = b.life().dispose(id, QDate(2025, 4, 15), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    // Cost 12 000,00 less two months of 200,00 gives the 11 600,00 that went to 609.
    QCOMPARE(s.asset(id)->disposalBook.cents, 1160000);

    DocumentService documents(b.d(), Keeper, PostingAccounts{});
    // Reversing either document would take away something the disposal has already cleared: 204
    // would go to -12 000,00, or 241 would be left with a debit of 200,00. The balances that
    // follow show that the refusal changed nothing.
    QCOMPARE(documents.storno(purchase ? bought : march.id, QDate(2025, 4, 30)).error, refusal);
    const QDate yearEnd(2025, 12, 31);
    QCOMPARE(balance(b.d(), QStringLiteral("204"), yearEnd), 0);
    QCOMPARE(balance(b.d(), QStringLiteral("241"), yearEnd), 0);
    QCOMPARE(balance(b.d(), QStringLiteral("603"), yearEnd), 40000);
    QCOMPARE(balance(b.d(), QStringLiteral("609"), yearEnd), 1160000);
    // The register of the month of disposal still lists the asset, with the 400,00 accumulated
    // until then.
    QCOMPARE(s.register_(2025, 4).first().accumulated.cents, 40000);
}

void TestAssetLife::registerReadsReversalsByDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<qint64>("accumulated");
    // 12 000,00 at 20 % from 10.2025: 200,00 a month accrued for 10, 11 and 12.2025; November's reversed on
    // 15.01.2026. Each month's register holds what 241 holds at its end: 400,00, 600,00 and 400,00.
    QTest::newRow("11.2025") << 2025 << 11 << qint64(40000);
    QTest::newRow("12.2025") << 2025 << 12 << qint64(60000);
    QTest::newRow("01.2026") << 2026 << 1 << qint64(40000);
}

void TestAssetLife::registerReadsReversalsByDate()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(qint64, accumulated);
    Life b;
    b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2025, 9, 10));
    const AssetService s = b.assets();
    QVERIFY(s.accrue(2025, 10, true).ok());
    const OpResult november = s.accrue(2025, 11, true);
    QVERIFY(november.ok());
    QVERIFY(s.accrue(2025, 12, true).ok());
    // The storno is dated in the next year, so it must not rewrite the registers of the year
    // before. For November and December the accrual still counts; from January it does not.
    const OpResult storno = DocumentService(b.d(), Keeper, PostingAccounts{}).storno(november.id, QDate(2026, 1, 15));
    QVERIFY2(storno.ok(), qPrintable(storno.error));

    QCOMPARE(s.register_(year, month).first().accumulated.cents, accumulated);
}

void TestAssetLife::disposalTakesReversalsByItsDate_data()
{
    // reversed is the date of the storno, asked the date first tried for the disposal and disposed
    // the one that succeeds. dayBefore is the balance of 241 on the eve of the disposal, negative
    // as a credit.
    QTest::addColumn<QDate>("reversed");
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QDate>("disposed");
    QTest::addColumn<qint64>("dayBefore");
    // 12 000,00 at 20 % from 12.2025: 200,00 a month accrued for 01, 02 and 03.2026, March's reversed and accrued
    // again (800,00 on 241 until the reversal). The disposal takes off 241 what it holds on its day, 600,00 once the
    // reversal is dated by then, and 11 400,00 to 609; one asked for before the reversal is refused and lands on its
    // date.
    QTest::newRow("reversed before") << QDate(2026, 4, 20) << QDate(2026, 4, 30) << QString() << QDate(2026, 4, 30)
                                     << qint64(-60000);
    // With the storno on the day of the disposal, the eve still shows both accruals of March,
    // 800,00 in all. The day itself counts the storno, so the disposal again clears 600,00.
    QTest::newRow("reversed that day") << QDate(2026, 4, 30) << QDate(2026, 4, 30) << QString() << QDate(2026, 4, 30)
                                       << qint64(-80000);
    QTest::newRow("reversed after")
        << QDate(2026, 4, 25) << QDate(2026, 4, 10)
        << QStringLiteral("Начислението на амортизациите за 03.2026 (МО 3) е сторнирано на 25.04.2026, след датата на "
                          "отписването на актив ДА-1: отпишете актива на 25.04.2026 или след това.")
        << QDate(2026, 4, 25) << qint64(-80000);
}

void TestAssetLife::disposalTakesReversalsByItsDate()
{
    QFETCH(QDate, reversed);
    QFETCH(QDate, asked);
    QFETCH(QString, refusal);
    QFETCH(QDate, disposed);
    QFETCH(qint64, dayBefore);
    Life b;
    const qint64 id = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2025, 12, 10));
    const AssetService s = b.assets();
    QVERIFY(s.accrue(2026, 1, true).ok());
    QVERIFY(s.accrue(2026, 2, true).ok());
    const OpResult march = s.accrue(2026, 3, true);
    QVERIFY(march.ok());
    const OpResult storno = DocumentService(b.d(), Keeper, PostingAccounts{}).storno(march.id, reversed);
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    // March is accrued a second time while the first accrual stays in the ledger until the date of
    // its storno. That is why 241 holds 800,00 for three months of depreciation in between.
    QVERIFY(s.accrue(2026, 3, true).ok());

    const AssetLife life = b.life();
    const QString before = test::snapshot(b.d());
    const OpResult first = life.dispose(id, asked, QStringLiteral("sale"), QStringLiteral("609"), true);
    QCOMPARE(first.error, refusal);
    // A refused disposal must leave no trace. disposalProblem gives the same text for the same
    // asset and date, so the two must be kept in step when the rules change.
    if (!refusal.isEmpty()) {
        QCOMPARE(test::snapshot(b.d()), before);
        QCOMPARE(life.disposalProblem(*s.asset(id), asked), refusal);
        const OpResult sold = life.dispose(id, disposed, QStringLiteral("sale"), QStringLiteral("609"), true);
        QVERIFY2(sold.ok(), qPrintable(sold.error));
    }
    // The book value is the same in all three cases, 12 000,00 - 600,00 = 11 400,00: it depends on
    // the depreciation that stands, not on the day of the reversal.
    QCOMPARE(s.asset(id)->disposalBook.cents, 1140000);
    QCOMPARE(balance(b.d(), QStringLiteral("241"), disposed.addDays(-1)), dayBefore);
    // Zero on the day itself is not enough. A reversal dated after the disposal would later push
    // 241 into a debit of 200,00, so the balance is followed to the end of the year.
    for (const QDate &day : {disposed, QDate(2026, 5, 19), QDate(2026, 5, 20), QDate(2026, 12, 31)}) {
        if (day >= disposed)
            QCOMPARE(balance(b.d(), QStringLiteral("241"), day), 0);
    }
    // Four accruals of 200,00 less the one reversed leave 600,00 of expense, and together with the
    // 11 400,00 on 609 this makes up the full cost.
    QCOMPARE(balance(b.d(), QStringLiteral("603"), QDate(2026, 12, 31)), 60000);
    QCOMPARE(balance(b.d(), QStringLiteral("609"), QDate(2026, 12, 31)), 1140000);
}

void TestAssetLife::disposalWaitsForEarlierMonths_data()
{
    // february tells how far the accrual of that month has come, and an empty string means it was
    // never run. A reversed month gives the same message as one never accrued, while a draft has
    // its own, as it can be posted or deleted.
    QTest::addColumn<QString>("february");
    QTest::addColumn<QString>("refusal");
    // 12 000,00 at 20 % in use from 12.2024, 200,00 a month; January accrued, written off on 15.03.2025. Once
    // February stands accrued the disposal takes 400,00 off 241 and 11 600,00 to 609.
    const QString missing = QStringLiteral("Амортизацията на актив ДА-1 за 02.2025 не е начислена: начислете я първо "
                                           "(чернова на начислението се осчетоводява, а начисление без актива се "
                                           "сторнира и се начислява наново), после отпишете актива.");
    QTest::newRow("accrued") << QStringLiteral("posted") << QString();
    QTest::newRow("never accrued") << QString() << missing;
    QTest::newRow("draft")
        << QStringLiteral("draft")
        << QStringLiteral("Начислението на амортизациите за 02.2025 (МО от 28.02.2025) е чернова с амортизация на актив "
                          "ДА-1: осчетоводете черновата, ако активът се отписва след 02.2025, или я изтрийте, ако се "
                          "отписва през 02.2025 или преди това, и след отписването начислете месеца отново.");
    QTest::newRow("reversed") << QStringLiteral("reversed") << missing;
}

void TestAssetLife::disposalWaitsForEarlierMonths()
{
    QFETCH(QString, february);
    QFETCH(QString, refusal);
    Life b;
    const qint64 id = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2024, 12, 10));
    const AssetService s = b.assets();
    QVERIFY(s.accrue(2025, 1, true).ok());
    if (!february.isEmpty()) {
        // Posted for "posted" and "reversed", left as a draft for "draft". The reversed case then
        // needs a storno on top.
        const OpResult accrued = s.accrue(2025, 2, february != QLatin1String("draft"));
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
        if (february == QLatin1String("reversed"))
            QVERIFY(DocumentService(b.d(), Keeper, PostingAccounts{}).storno(accrued.id, QDate(2025, 2, 28)).ok());
    }
    const AssetLife life = b.life();
    const QDate day(2025, 3, 15);
    const QString before = test::snapshot(b.d());
    QCOMPARE(life.dispose(id, day, QStringLiteral("scrap"), QStringLiteral("609"), true).error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(test::snapshot(b.d()), before);
        // The same call clears all three obstacles: it accrues a month that has no accrual,
        // replaces the draft with a posted document and accrues a reversed month again. The
        // disposal then goes through unchanged.
        QVERIFY(s.accrue(2025, 2, true).ok());
        const OpResult sold = life.dispose(id, day, QStringLiteral("scrap"), QStringLiteral("609"), true);
        QVERIFY2(sold.ok(), qPrintable(sold.error));
    }
    // Whatever state February was in, the end result is the same: 400,00 of depreciation and 11
    // 600,00 written off. March, the month of disposal, adds nothing.
    QCOMPARE(s.asset(id)->disposalBook.cents, 1160000);
    const QDate yearEnd(2025, 12, 31);
    QCOMPARE(balance(b.d(), QStringLiteral("241"), yearEnd), 0);
    QCOMPARE(balance(b.d(), QStringLiteral("603"), yearEnd), 40000);
    QCOMPARE(balance(b.d(), QStringLiteral("609"), yearEnd), 1160000);
}

// A disposal written off before the months ahead of it were checked, with February never accrued: the disposal took
// the whole book value, 11 800,00, to 609, and a February accrued after it books nothing for the asset.
void TestAssetLife::accrualLeavesOutWhatWasWrittenOff()
{
    Life b;
    const qint64 id = b.add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2024, 12, 10));
    const AssetService s = b.assets();
    const AssetLife life = b.life();
    QVERIFY(s.accrue(2025, 1, true).ok());
    // The suspension takes February out of the months the disposal waits for. It covers the
    // accounting book alone, and that is enough for the disposal to go through.
    QVERIFY(life.suspend(id, QDate(2025, 2, 1), QDate(2025, 2, 28), false, {}).ok());
    const OpResult sold = life.dispose(id, QDate(2025, 3, 15), QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    // With the suspension deleted directly from the table, February looks like a month in use that
    // was never accrued, a state that dispose itself would refuse to create.
    b.db->exec(QStringLiteral("DELETE FROM asset_suspensions"));

    // The value of February has already gone to 609 with the rest. Accruing it now would charge
    // 200,00 twice and leave 241 with a credit for an asset that is gone, so the month has nothing
    // to accrue and is not listed as missing either.
    QCOMPARE(s.accrue(2025, 2, true).error, QStringLiteral("Няма активи за амортизиране през 02.2025."));
    QVERIFY(!s.accrualDue(2025, 2));
    QCOMPARE(s.monthsWithoutDepreciation(2025), QStringList{});
    // The register shows January's 200,00 alone for February, and that matches what the disposal
    // cleared: 12 000,00 - 200,00 = 11 800,00.
    QCOMPARE(stateAt(s, id, 2025, 2).accumulated.cents, 20000);
    const QDate yearEnd(2025, 12, 31);
    QCOMPARE(balance(b.d(), QStringLiteral("241"), yearEnd), 0);
    QCOMPARE(balance(b.d(), QStringLiteral("603"), yearEnd), 20000);
    QCOMPARE(balance(b.d(), QStringLiteral("609"), yearEnd), 1180000);
    // The register still shows its months in use: declining, twice 20 % of 12 000,00 a year, 400,00 a month.
    b.db->exec(QStringLiteral("UPDATE fixed_assets SET method = 'declining' WHERE id = ?"), {id});
    QCOMPARE(stateAt(s, id, 2025, 1).monthly.cents, 40000);
}

void TestAssetLife::monthsWithoutDepreciation_data()
{
    // The missing months are expected as "MM.yyyy" in calendar order. March must not appear in any
    // row, as nothing is due for the month of purchase.
    QTest::addColumn<QList<int>>("accrued");
    QTest::addColumn<QStringList>("missing");
    // In use from March: depreciation is due from April to December.
    QTest::newRow("April to November accrued") << QList<int>{4, 5, 6, 7, 8, 9, 10, 11}
                                               << QStringList{QStringLiteral("12.2025")};
    // An empty list is the answer for a complete year, so a caller can take it as the sign that
    // nothing is left to accrue.
    QTest::newRow("every month accrued") << QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12} << QStringList{};
    QTest::newRow("none accrued") << QList<int>{}
                                  << QStringList{QStringLiteral("04.2025"), QStringLiteral("05.2025"),
                                                 QStringLiteral("06.2025"), QStringLiteral("07.2025"),
                                                 QStringLiteral("08.2025"), QStringLiteral("09.2025"),
                                                 QStringLiteral("10.2025"), QStringLiteral("11.2025"),
                                                 QStringLiteral("12.2025")};
}

void TestAssetLife::monthsWithoutDepreciation()
{
    QFETCH(QList<int>, accrued);
    QFETCH(QStringList, missing);
    Life b;
    b.add(QStringLiteral("M-1"), Money{2400000}, QDate(2025, 3, 10));
    for (const int month : accrued)
        QVERIFY(b.assets().accrue(2025, month, true).ok());
    QCOMPARE(b.assets().monthsWithoutDepreciation(2025), missing);
}

void TestAssetLife::closedYearTakesNoAssetWrites_data()
{
    // op picks the operation in the test. All rows share one expected message, so a new kind of
    // write needs a row here and a branch there.
    QTest::addColumn<QString>("op");
    QTest::newRow("improvement") << "improve";
    QTest::newRow("write-off") << "dispose";
    QTest::newRow("December's depreciation") << "accrue";
    QTest::newRow("transfer") << "transfer";
}

void TestAssetLife::closedYearTakesNoAssetWrites()
{
    QFETCH(QString, op);
    Life b;
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
    const qint64 id = b.add(QStringLiteral("ДА-001"), Money{480000}, QDate(2025, 3, 10));
    b.book(QDate(2025, 3, 10), QStringLiteral("204"), QStringLiteral("401"), Money{480000});
    b.book(QDate(2025, 6, 1), QStringLiteral("411"), QStringLiteral("703"), Money{100000});
    const ClosingService closing{b.d(), Keeper};
    // The year closes although no depreciation was accrued for it, which leaves December as a
    // month that could still be tried.
    QVERIFY(closing.closeYear(2025).ok());
    const QString before = tuvel::test::snapshot(b.d());
    const AssetLife life = b.life();
    OpResult r;
    // The last branch takes every value not named before it, so a misspelt op would run as a
    // transfer and might pass unnoticed.
    if (op == QLatin1String("improve"))
        r = life.improve(id, QDate(2025, 11, 30), Money{60000}, QStringLiteral("Ремонт"));
    else if (op == QLatin1String("dispose"))
        r = life.dispose(id, QDate(2025, 11, 30), QStringLiteral("scrap"), QStringLiteral("609"), true);
    else if (op == QLatin1String("accrue"))
        r = b.assets().accrue(2025, 12, true);
    else
        r = life.transfer(id, QDate(2025, 11, 30), b.objectId, QStringLiteral("Склад"), 0, {});
    // The closed year is reported ahead of other obstacles: the write-off of 30 November also has
    // months from April on that were never accrued, but the message is about the closing.
    QCOMPARE(r.error, QStringLiteral("2025 г. е приключена (документ ПС). Първо сторнирайте приключването на "
                                     "годината, после въведете операцията."));
    QCOMPARE(tuvel::test::snapshot(b.d()), before);
}

void TestAssetLife::stocktake()
{
    Life b;
    const qint64 here = b.add(QStringLiteral("A-1"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 there = b.add(QStringLiteral("A-2"), Money{1200000}, QDate(2025, 1, 5));
    const qint64 elsewhere = b.add(QStringLiteral("A-3"), Money{600000}, QDate(2025, 1, 5));
    const AssetLife l = b.life();
    // Two assets are moved into the object to be counted, one of them without a room, and the
    // third stays outside. It serves later as the asset found where it was not expected.
    QVERIFY(l.transfer(here, QDate(2025, 2, 1), b.objectId, {}, 0, {}).ok());
    QVERIFY(l.transfer(there, QDate(2025, 2, 1), b.objectId, QStringLiteral("склад"), 0, {}).ok());
    QVERIFY(b.assets().accrue(2025, 2, true).ok());

    // The sheet is filled when the count starts, with the assets placed in the object at that
    // point. Person 0 sets no further limit, and the note is trimmed.
    const OpResult started = l.startCount(QDate(2025, 2, 20), b.objectId, 0, QStringLiteral(" годишна "));
    QVERIFY2(started.ok(), qPrintable(started.error));
    const qint64 c = started.id;
    QCOMPARE(b.lastAction(), QStringLiteral("Започната инвентаризация на активите (2 актива)"));
    QVERIFY(l.mark(c, here, true, QStringLiteral("добро")).ok());
    // Marking the same asset again with a blank note keeps the note already there, so a repeated
    // scan does not wipe out what was written by hand.
    QVERIFY(l.mark(c, here, true, QStringLiteral("  ")).ok());
    QVERIFY(l.mark(c, there, false, {}).ok());
    // An asset that is not on the sheet but is found gets a line of its own, marked as not
    // expected.
    QVERIFY(l.mark(c, elsewhere, true, {}).ok());
    QCOMPARE(l.mark(c, 999, true, {}).error, QStringLiteral("Активът не съществува."));

    QList<AssetCountLine> lines = l.countLines(c);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].inventoryNo, QStringLiteral("A-1"));
    QVERIFY(lines[0].expected && lines[0].found);
    QCOMPARE(lines[0].note, QStringLiteral("добро"));
    // 12 000,00 less one month at 20 %: 200,00.
    QCOMPARE(lines[0].bookValue.cents, 1180000);
    // The line for an asset that was not found still shows where it should have been, which is
    // what is needed to look for it.
    QCOMPARE(lines[1].place, QStringLiteral("Цех · склад"));
    QVERIFY(lines[1].expected && !lines[1].found);
    QVERIFY(!lines[2].expected && lines[2].found);

    // An unexpected asset marked not found leaves the sheet.
    QVERIFY(l.mark(c, elsewhere, false, {}).ok());
    // The two expected assets keep their lines whether found or not. A missing one must stay
    // visible, while an unexpected one has no reason to be listed once it is marked as not found.
    QCOMPARE(l.countLines(c).size(), 2);
    const AssetCount head = *l.count(c);
    QCOMPARE(head.expected, 2);
    QCOMPARE(head.found, 1);
    QCOMPARE(head.note, QStringLiteral("годишна"));
    QCOMPARE(head.objectName, QStringLiteral("Цех"));

    QVERIFY(l.closeCount(c).ok());
    // Closing a count that is already closed succeeds and changes nothing that is checked here, so
    // a repeated click is not an error.
    QVERIFY(l.closeCount(c).ok());
    QCOMPARE(l.mark(c, here, false, {}).error, QStringLiteral("Инвентаризацията е приключена."));
    QCOMPARE(l.markByCode(c, QStringLiteral("A-2")).error, QStringLiteral("Инвентаризацията е приключена."));
    // A count that does not exist has its own message, different from that of a closed one, while
    // countLines simply returns an empty list for it.
    QCOMPARE(l.mark(c + 1, here, false, {}).error, QStringLiteral("Инвентаризацията не съществува."));
    QVERIFY(l.countLines(c + 1).isEmpty());
    QCOMPARE(l.counts().size(), 1);
}

void TestAssetLife::markByCode()
{
    Life b;
    // The test relies on a new database giving the ids 1 and 2. The first asset carries as its
    // inventory number the label of the second, which makes the two ways of reading "000002"
    // collide.
    const qint64 first = b.add(QStringLiteral("000002"), Money{100000}, QDate(2025, 1, 5));
    const qint64 second = b.add(QStringLiteral("INV-7"), Money{100000}, QDate(2025, 1, 5));
    const AssetLife l = b.life();
    // With neither object nor person the count covers the whole register, so both assets are
    // expected.
    const qint64 c = l.startCount(QDate(2025, 2, 1), 0, 0, {}).id;
    QVERIFY(c > 0);
    QCOMPARE(l.markByCode(c, QStringLiteral("   ")).error, QStringLiteral("Въведете или сканирайте номера от етикета."));
    // The label's six digits name the label's asset, even when they are another asset's inventory number.
    QCOMPARE(l.markByCode(c, QStringLiteral("000002")).id, second);
    // "INV-7" is not a label number and is looked up as an inventory number, after the spaces a
    // scanner or a hand may add are removed.
    QCOMPARE(l.markByCode(c, QStringLiteral(" INV-7 ")).id, second);
    QCOMPARE(l.markByCode(c, QStringLiteral("000001")).id, first);
    // Inventory numbers are matched with case, so "inv-7" finds nothing, and the message repeats
    // the code as it was entered.
    QCOMPARE(l.markByCode(c, QStringLiteral("inv-7")).error, QStringLiteral("Няма актив с номер „inv-7“."));
    // Twenty nines do not fit in 64 bits, whose largest signed value has 19 digits. Such a code
    // must end as not found and not wrap round to the id of some other asset.
    QCOMPARE(l.markByCode(c, QStringLiteral("99999999999999999999")).error,
             QStringLiteral("Няма актив с номер „99999999999999999999“."));
}

void TestAssetLife::labelNumber_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("text");
    // The id is padded with zeros to at least six digits and never cut: 42 gives "000042", while
    // 1234567 keeps all seven. Cutting would give two assets the same label.
    QTest::newRow("short") << qint64(42) << "000042";
    QTest::newRow("zero") << qint64(0) << "000000";
    QTest::newRow("six digits") << qint64(123456) << "123456";
    QTest::newRow("seven digits") << qint64(1234567) << "1234567";
}

void TestAssetLife::labelNumber()
{
    QFETCH(qint64, id);
    QFETCH(QString, text);
    QCOMPARE(AssetLife::labelNumber(id), text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included after the class, as its code refers to the full definition.
QTEST_GUILESS_MAIN(TestAssetLife)
#include "tst_assetlife.moc"
