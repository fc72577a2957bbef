/*
 * Builds small books in a fixture database, runs the yearly profit tax over them and compares the
 * outcome with figures worked out by hand. Orders, asset accruals, revaluations and disposals feed
 * the ledger; the tax service reads it, adds derived and keyed adjustments, deducts carried losses
 * and posts the difference to the tax already accrued. The books must be filled before the tax is
 * computed, and computed again after a change, because a computation is a result at one moment.
 * Other tests check how reversals appear in the statements, which input is refused and who may
 * accrue. Refusals are mostly paired with a snapshot or document count showing that nothing was
 * written.
 */
#include "statementfixture.h"
#include "taxfixture.h"

#include "core/assetsets.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"

#include <algorithm>

using namespace tuvel;
using namespace tuvel::test;

// Qt Test runs the private slots in the order declared, and calls a slot ending in _data first to
// fill the rows of the test it is named after. Each test builds its own books, so none depends on
// what another left behind. Money holds cents and Decimal millionths: Money{1200000} is 12 000,00
// and Decimal{15000000} is 15, read as per cent where it is a rate.
class TestProfitTax : public QObject {
    Q_OBJECT

private slots:
    void yearWorkedByHand();
    void assetsAndLosses_data();
    void assetsAndLosses();
    void assetValueChanges_data();
    void assetValueChanges();
    void impairmentKeyedByHand_data();
    void impairmentKeyedByHand();
    void lossLimitedByBase_data();
    void lossLimitedByBase();
    void emptyYear();
    void deferralsAreNoPartOfTheResult();
    void landIsNotDepreciated();
    void postedTaxFollowsReversal();
    void reversalOfTaxInItsOwnYear_data();
    void reversalOfTaxInItsOwnYear();
    void stornoedTaxInTheStatements_data();
    void stornoedTaxInTheStatements();
    void adjustmentRefusals_data();
    void adjustmentRefusals();
    void lossWithinItsAmount_data();
    void lossWithinItsAmount();
    void accrueRefusesAccounts_data();
    void accrueRefusesAccounts();
    void closingRightAccrues();
    void removeAdjustment();
};

// Revenue 50 000,00, expenses 20 000,00, an asset depreciated 1 800,00 in the accounts (twelve accruals of 150,00)
// and 3 000,00 for tax, a fine of 1 234,56 added back, 500,00 taken off and a loss of 4 000,00 of 2023 carried
// forward.
void TestProfitTax::yearWorkedByHand()
{
    TaxBooks b;
    b.account(QStringLiteral("204"), QStringLiteral("active"));
    b.account(QStringLiteral("241"), QStringLiteral("passive"));
    b.account(QStringLiteral("603"), QStringLiteral("expense"));
    FixedAsset asset;
    asset.inventoryNo = QStringLiteral("A-1");
    asset.name = QStringLiteral("Струг");
    asset.taxCategory = QStringLiteral("II");
    // Depreciation starts in the month after commissioning, so a date in December 2025 gives 2026
    // exactly twelve months in both books. A date in January would leave eleven and change every
    // figure below that rests on 12 × 150,00 or 12 × 250,00.
    asset.commissionedOn = QDate(2025, 12, 5);
    asset.cost = Money{1200000};
    // The two rates differ on purpose: 12 000,00 × 15 % / 12 = 150,00 a month in the accounts and
    // 12 000,00 × 25 % / 12 = 250,00 for tax. With equal rates the two derived rows would cancel
    // out and the temporary difference would be 0.
    asset.rate = Decimal{15000000};
    asset.taxRate = Decimal{25000000};
    const OpResult saved = AssetService{b.d(), Chief}.save(asset);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const AssetService assets{b.d(), Chief};
    // The accounting depreciation counts only as far as it has been accrued, so the months are
    // posted before the computation. The tax depreciation follows from the asset itself and needs
    // no posting, as the rows of assetsAndLosses show.
    for (int month = 1; month <= 12; ++month)
        QVERIFY(assets.accrue(2026, month, true).ok());

    b.order(QDate(2026, 3, 1), QStringLiteral("411"), QStringLiteral("702"), 5000000);
    b.order(QDate(2026, 4, 1), QStringLiteral("602"), QStringLiteral("401"), 2000000);
    b.order(QDate(2025, 4, 1), QStringLiteral("411"), QStringLiteral("702"), 777700); // another year
    b.adjust(2026, true, QStringLiteral("permanent"), 123456);
    b.adjust(2026, false, QStringLiteral("other"), 50000);
    b.adjust(2026, false, QStringLiteral("loss"), 400000, 2023);
    b.adjust(2025, true, QStringLiteral("permanent"), 99999); // another year

    // 50 000,00 − 20 000,00 − 1 800,00.
    ProfitTaxComputation c = b.tax().compute(2026);
    QCOMPARE(c.accountingResult, Money{2820000});
    // Two derived rows and the three keyed for 2026; the row of 2025 stays out. The derived ones
    // come first, so the indexes below are part of what is checked. The loss is listed among the
    // rows, yet it is not in the decreases: it has its own figure, lossDeducted.
    QCOMPARE(c.adjustments.size(), 5);
    QVERIFY(c.adjustments.at(0).automatic && c.adjustments.at(0).increase);
    QCOMPARE(c.adjustments.at(0).amount, Money{180000}); // 12 × 150,00
    QVERIFY(c.adjustments.at(1).automatic && !c.adjustments.at(1).increase);
    QCOMPARE(c.adjustments.at(1).amount, Money{300000}); // 12 × 250,00
    QCOMPARE(c.adjustments.at(2).kind, QStringLiteral("permanent"));
    QCOMPARE(c.increases, Money{180000 + 123456});
    QCOMPARE(c.decreases, Money{300000 + 50000});
    // 28 200,00 + 3 034,56 − 3 500,00 = 27 734,56; less the loss, 23 734,56.
    QCOMPARE(c.resultBeforeLoss, Money{2773456});
    QCOMPARE(c.lossDeducted, Money{400000});
    QCOMPARE(c.taxResult, Money{2373456});
    QCOMPARE(c.rate, Decimal{10000000});
    QCOMPARE(c.tax, Money{237346}); // 2 373,456 rounded half away from zero
    QCOMPARE(c.posted, Money{0});
    // Only the depreciation rows are temporary here: 1 800,00 − 3 000,00 = −1 200,00, and 10 % of
    // that is the deferred tax of −120,00. The fine, the 500,00 of kind other and the loss leave
    // both figures alone.
    QCOMPARE(c.temporaryNet, Money{-120000});
    QCOMPARE(c.deferredTax, Money{-12000});

    // The last argument asks for a posted order; with false a draft is made, which does not count
    // as accrued tax. The order carries the last day of the year as its date, so the accrual falls
    // into the year it is for.
    const OpResult first = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.lines(first.id), QStringList{QStringLiteral("691/4541 237346 Начислен корпоративен данък")});
    QCOMPARE(b.field(QStringLiteral("doc_date"), first.id), QStringLiteral("2026-12-31"));
    QCOMPARE(b.field(QStringLiteral("basis"), first.id),
             QStringLiteral("Корпоративен данък за 2026 г.: 10 % върху данъчна печалба 23\u00a0734,56"));

    c = b.tax().compute(2026);
    // The accrual puts 2 373,46 on 691, an expense account. Were it to lower the accounting
    // result, the tax would shrink its own base and a second accrual would find a difference to
    // post where there is none.
    QCOMPARE(c.accountingResult, Money{2820000}); // the tax on 691 is added back
    QCOMPARE(c.posted, Money{237346});
    const int docs = b.documents();
    // An accrual posts the computed tax less the tax already posted. That difference is now 0, so
    // the call is refused and the document count stays as it was.
    QCOMPARE(b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).error,
             QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
    QCOMPARE(b.documents(), docs);

    // 1 000,00 more taken off: the tax falls by 100,00 and a second order reduces it.
    b.adjust(2026, false, QStringLiteral("other"), 100000);
    // The tax result falls from 23 734,56 to 22 734,56, so the tax is 2 273,456, rounded to 2
    // 273,46. Against the 2 373,46 posted this leaves −100,00, which is booked as a positive
    // amount with the two accounts swapped. The balance of 691 then equals the new tax.
    QCOMPARE(b.tax().compute(2026).tax, Money{227346});
    const OpResult second = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(second.ok(), qPrintable(second.error));
    QCOMPARE(b.lines(second.id), QStringList{QStringLiteral("4541/691 10000 Намален корпоративен данък")});
    QCOMPARE(b.tax().compute(2026).posted, Money{227346});
    QCOMPARE(b.ledger(QStringLiteral("691")), 227346);
}

void TestProfitTax::assetsAndLosses_data()
{
    QTest::addColumn<qint64>("income");  // revenue beside the asset
    QTest::addColumn<int>("accrued");    // months accrued from April
    QTest::addColumn<bool>("sold");      // on 20.08 for 15 000,00
    QTest::addColumn<int>("lossYear");   // of a loss of 1 000,00 carried forward; 0: none
    QTest::addColumn<qint64>("booked");  // the depreciation added back
    QTest::addColumn<qint64>("taxDepreciation");
    QTest::addColumn<qint64>("bookValue");
    QTest::addColumn<qint64>("taxValue");
    QTest::addColumn<qint64>("lossDeducted");
    QTest::addColumn<qint64>("tax");
    // A category IV asset of 12 000,00 commissioned on 10.03.2026: 200,00 a month in the accounts (20 %), 500,00 for
    // tax (50 %), from April. Tax depreciation April to December is 9 × 500,00 = 4 500,00.
    // Without a sale: 10 000,00 − booked + booked − 4 500,00 = 5 500,00, a tax of 550,00 however many months accrued.
    QTest::newRow("no month accrued") << qint64(1000000) << 0 << false << 0 << qint64(0) << qint64(450000) << qint64(0)
                                      << qint64(0) << qint64(0) << qint64(55000);
    QTest::newRow("three months accrued") << qint64(1000000) << 3 << false << 0 << qint64(60000) << qint64(450000)
                                          << qint64(0) << qint64(0) << qint64(0) << qint64(55000);
    QTest::newRow("nine months accrued") << qint64(1000000) << 9 << false << 0 << qint64(180000) << qint64(450000)
                                         << qint64(0) << qint64(0) << qint64(0) << qint64(55000);
    // Sold on 20.08, once April to July are accrued (800,00, a sale asked before them is refused): tax depreciation
    // April to July, 2 000,00; tax value 12 000,00 − 2 000,00 = 10 000,00. The result 15 000,00 − the book value −
    // booked; with the rows 15 000,00 − 2 000,00 − 10 000,00 = 3 000,00, a tax of 300,00.
    QTest::newRow("sold, none accrued") << qint64(0) << 0 << true << 0 << qint64(80000) << qint64(200000)
                                        << qint64(1120000) << qint64(1000000) << qint64(0) << qint64(30000);
    QTest::newRow("sold, four months accrued") << qint64(0) << 4 << true << 0 << qint64(80000) << qint64(200000)
                                               << qint64(1120000) << qint64(1000000) << qint64(0) << qint64(30000);
    // A loss of 2021 is deducted in 2026, the fifth year after it: 5 500,00 − 1 000,00 = 4 500,00, a tax of 450,00.
    QTest::newRow("loss of the fifth year before") << qint64(1000000) << 0 << false << 2021 << qint64(0)
                                                   << qint64(450000) << qint64(0) << qint64(0) << qint64(100000)
                                                   << qint64(45000);
    // One of 2020 is past five years: refused, and the tax stays 550,00.
    QTest::newRow("loss of the sixth year before") << qint64(1000000) << 0 << false << 2020 << qint64(0)
                                                   << qint64(450000) << qint64(0) << qint64(0) << qint64(0)
                                                   << qint64(55000);
}

// Computes 2026 for one server under a varying number of accrued months, an optional sale and an
// optional carried loss. The columns from booked on are expected values, read by name through
// QTEST; only the first four steer the set-up.
void TestProfitTax::assetsAndLosses()
{
    QFETCH(qint64, income);
    QFETCH(int, accrued);
    QFETCH(bool, sold);
    QFETCH(int, lossYear);
    TaxBooks b;
    b.account(QStringLiteral("204"), QStringLiteral("active"));
    b.account(QStringLiteral("241"), QStringLiteral("passive"));
    b.account(QStringLiteral("603"), QStringLiteral("expense"));
    b.account(QStringLiteral("609"), QStringLiteral("expense"));
    FixedAsset asset;
    asset.inventoryNo = QStringLiteral("К-1");
    asset.name = QStringLiteral("Сървър");
    asset.taxCategory = QStringLiteral("IV");
    asset.commissionedOn = QDate(2026, 3, 10);
    asset.cost = Money{1200000};
    asset.rate = Decimal{20000000};
    const AssetService assets{b.d(), Chief};
    const OpResult saved = assets.save(asset);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    // The purchase moves the cost from the supplier to the asset account and touches neither
    // revenue nor expense, so it has no part in the result. Only depreciation and the write-off
    // bring the cost in.
    b.order(QDate(2026, 3, 10), QStringLiteral("204"), QStringLiteral("401"), 1200000);
    // April is the first month because the asset was commissioned in March. With accrued = 3 the
    // loop posts months 4, 5 and 6; with 0 it posts nothing, and the tax must still come out the
    // same.
    for (int month = 4; month < 4 + accrued; ++month)
        QVERIFY(assets.accrue(2026, month, true).ok());
    if (income > 0)
        b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), income);
    if (sold) {
        const AssetLife life{b.d(), Chief};
        // Not const, since the first attempt may be refused and replaced by the second. The month
        // of the sale is not accrued: for 20.08 the months owed are April to July, which is why
        // the loop below stops before 8.
        OpResult gone = life.dispose(saved.id, QDate(2026, 8, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
        // The months of its life before the sale are accrued first.
        if (accrued < 4) {
            QVERIFY(!gone.ok());
            for (int month = 4 + accrued; month < 8; ++month)
                QVERIFY(assets.accrue(2026, month, true).ok());
            gone = life.dispose(saved.id, QDate(2026, 8, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
        }
        QVERIFY2(gone.ok(), qPrintable(gone.error));
        // The disposal writes the book value of 11 200,00 off to 609; the price is revenue and is
        // booked by an order of its own. The accounting result is then 15 000,00 − 11 200,00 −
        // 800,00 = 3 000,00, which the four asset rows turn into the same 3 000,00 for tax.
        b.order(QDate(2026, 8, 20), QStringLiteral("411"), QStringLiteral("702"), 1500000);
    }
    if (lossYear != 0) {
        const OpResult loss = b.tax().saveAdjustment(TaxBooks::adjustment(2026, false, QStringLiteral("loss"), 100000,
                                                                          lossYear));
        // A loss can be used in the five years after its own: 2021 + 5 = 2026 still passes, 2020 +
        // 5 = 2025 does not. After a refusal the computation below runs without the row and shows
        // the tax unchanged.
        QCOMPARE(loss.ok(), lossYear >= 2021);
    }

    const ProfitTaxComputation c = b.tax().compute(2026);
    // Finds a derived row by its title and gives 0 when there is none, so a row expected to be 0
    // may be absent or present with no amount. The cast on the last return is needed: a lambda
    // with a deduced result must return one type throughout, and a plain 0 would be an int.
    const auto amountOf = [&](const QString &title) {
        for (const TaxAdjustment &a : c.adjustments) {
            if (a.title == title)
                return a.amount.cents;
        }
        return qint64(0);
    };
    QTEST(amountOf(QStringLiteral("Счетоводни разходи за амортизация")), "booked");
    QTEST(amountOf(QStringLiteral("Годишни данъчни амортизации")), "taxDepreciation");
    QTEST(amountOf(QStringLiteral("Счетоводна балансова стойност на отписани активи")), "bookValue");
    QTEST(amountOf(QStringLiteral("Данъчна стойност на отписани активи")), "taxValue");
    QTEST(c.lossDeducted.cents, "lossDeducted");
    QTEST(c.tax.cents, "tax");
    // The disposal keeps the tax value on the asset: 12 000,00 − 4 × 500,00 = 10 000,00. It is
    // read anew through the service, as the local asset was filled before the sale.
    if (sold)
        QCOMPARE(assets.asset(saved.id)->disposalTax, Money{1000000});
}

// The rows vary how the value changes and which account takes it, while the tax results of both
// years stay fixed. This is the rule under test: a revaluation alters the accounts, and the
// adjustments must cancel it in full over the life of the asset.
void TestProfitTax::assetValueChanges_data()
{
    QTest::addColumn<qint64>("change");  // of the asset's value on 30.06.2026: an impairment when negative
    QTest::addColumn<QString>("account"); // that takes it
    QTest::addColumn<qint64>("back");    // revalued on 15.01.2027 to income, before its sale on 20.01.2027
    QTest::addColumn<qint64>("expensed"); // added back in 2026
    QTest::addColumn<qint64>("income");   // taken off in 2026
    QTest::addColumn<qint64>("booked");   // the depreciation of 2026
    QTest::addColumn<qint64>("bookValue"); // written off in 2027
    QTest::addColumn<qint64>("incomeLater"); // taken off in 2027
    // A category IV asset of 12 000,00 commissioned on 10.03.2026: 200,00 a month in the accounts (20 %) for April to
    // June, then 20 % of the cost after the change; 500,00 for tax (50 %), 9 × 500,00 = 4 500,00 in 2026. Revenue of
    // 10 000,00 in 2026 and of 9 000,00 for the sale in 2027; tax value at the sale 12 000,00 − 4 500,00 = 7 500,00.
    // Whatever the change, the tax results are 10 000,00 − 4 500,00 = 5 500,00 and 9 000,00 − 7 500,00 = 1 500,00.
    // An impairment of 2 400,00 to an expense: 160,00 a month from July, 600,00 + 960,00 booked; 2026's result
    // 10 000,00 − 1 560,00 − 2 400,00 = 6 040,00, with the rows + 1 560,00 + 2 400,00 − 4 500,00; the book value
    // 9 600,00 − 1 560,00 = 8 040,00 brings the impairment in: 9 000,00 − 8 040,00 + 8 040,00 − 7 500,00.
    QTest::newRow("impairment to an expense") << qint64(-240000) << QStringLiteral("609") << qint64(0) << qint64(240000)
                                              << qint64(0) << qint64(156000) << qint64(804000) << qint64(0);
    // Against the revaluation reserve it is no part of the result: 10 000,00 − 1 560,00 + 1 560,00 − 4 500,00.
    QTest::newRow("impairment to the reserve") << qint64(-240000) << QStringLiteral("112") << qint64(0) << qint64(0)
                                               << qint64(0) << qint64(156000) << qint64(804000) << qint64(0);
    // A revaluation of 1 200,00 to income: 220,00 a month from July, 1 920,00 booked; 10 000,00 + 1 200,00 −
    // 1 920,00 + 1 920,00 − 1 200,00 − 4 500,00; the book value 13 200,00 − 1 920,00 = 11 280,00.
    QTest::newRow("revaluation to income") << qint64(120000) << QStringLiteral("704") << qint64(0) << qint64(0)
                                           << qint64(120000) << qint64(192000) << qint64(1128000) << qint64(0);
    // The impairment taken back in 2027 to income: 2027's result 9 000,00 + 2 400,00 − (12 000,00 − 1 560,00), with
    // the rows − 2 400,00 + 10 440,00 − 7 500,00.
    QTest::newRow("impairment taken back") << qint64(-240000) << QStringLiteral("609") << qint64(240000)
                                           << qint64(240000) << qint64(0) << qint64(156000) << qint64(1044000)
                                           << qint64(240000);
}

namespace {

// The books of assetValueChanges: the server's value changed on 30.06.2026 by `change` to the account, taken back by
// `back` on 15.01.2027 to income when given, and the server sold on 20.01.2027.
void changedServer(TaxBooks &b, qint64 change, const QString &account, qint64 back)
{
    b.account(QStringLiteral("112"), QStringLiteral("passive"));
    b.account(QStringLiteral("204"), QStringLiteral("active"));
    b.account(QStringLiteral("241"), QStringLiteral("passive"));
    b.account(QStringLiteral("603"), QStringLiteral("expense"));
    b.account(QStringLiteral("609"), QStringLiteral("expense"));
    FixedAsset asset;
    asset.inventoryNo = QStringLiteral("К-1");
    asset.name = QStringLiteral("Сървър");
    asset.taxCategory = QStringLiteral("IV");
    asset.commissionedOn = QDate(2026, 3, 10);
    asset.cost = Money{1200000};
    asset.rate = Decimal{20000000};
    const AssetService assets{b.d(), Chief};
    const OpResult saved = assets.save(asset);
    // By default the QVERIFY macros leave the function with a plain return, so a helper that uses
    // them has to be void. The return ends only this helper: the calling test carries on, and the
    // first message reported is the one that tells what went wrong.
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    b.order(QDate(2026, 3, 10), QStringLiteral("204"), QStringLiteral("401"), 1200000);
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 1000000);
    const AssetLife life{b.d(), Chief};
    // The months up to June are accrued at the old value before the change of 30.06. The change
    // then counts from July: after an impairment of 2 400,00 the monthly amount is 9 600,00 × 20 %
    // / 12 = 160,00 instead of 200,00.
    for (int month = 4; month <= 6; ++month)
        QVERIFY(assets.accrue(2026, month, true).ok());
    const OpResult changed = life.revalue(saved.id, QDate(2026, 6, 30), Money{change}, account, true);
    QVERIFY2(changed.ok(), qPrintable(changed.error));
    for (int month = 7; month <= 12; ++month)
        QVERIFY(assets.accrue(2026, month, true).ok());
    if (back != 0) {
        // The change comes after December is accrued and before the sale, so it raises the book
        // value written off by its full amount without altering the depreciation of 2026: 8 040,00
        // + 2 400,00 = 10 440,00.
        const OpResult up = life.revalue(saved.id, QDate(2027, 1, 15), Money{back}, QStringLiteral("704"), true);
        QVERIFY2(up.ok(), qPrintable(up.error));
    }
    // Sold in January 2027, the asset owes months up to December 2026 only, and the loop above has
    // accrued them. The tax value at that point is 12 000,00 − 9 × 500,00 = 7 500,00.
    const OpResult gone = life.dispose(saved.id, QDate(2027, 1, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    b.order(QDate(2027, 1, 20), QStringLiteral("411"), QStringLiteral("702"), 900000);
}

} // namespace

void TestProfitTax::assetValueChanges()
{
    QFETCH(qint64, change);
    QFETCH(QString, account);
    QFETCH(qint64, back);
    TaxBooks b;
    changedServer(b, change, account, back);

    // Matches the direction as well as the title, so a row with the right name and amount but the
    // wrong sign reads as 0 and fails the check. The year's computation is passed in because two
    // years are compared.
    const auto amountOf = [](const ProfitTaxComputation &c, const QString &title, bool increase) {
        for (const TaxAdjustment &a : c.adjustments) {
            if (a.title == title && a.increase == increase)
                return a.amount.cents;
        }
        return qint64(0);
    };
    const QString expensed = QStringLiteral("Разходи от обезценка на дълготрайни активи");
    const QString income = QStringLiteral("Приходи от последващи оценки на дълготрайни активи");
    const ProfitTaxComputation first = b.tax().compute(2026);
    QTEST(amountOf(first, expensed, true), "expensed");
    QTEST(amountOf(first, income, false), "income");
    QTEST(amountOf(first, QStringLiteral("Счетоводни разходи за амортизация"), true), "booked");
    QCOMPARE(amountOf(first, QStringLiteral("Годишни данъчни амортизации"), false), qint64(450000));
    // The same for every row: what the change adds to or takes from the accounting result is
    // undone by the rows, leaving 10 000,00 of revenue less 4 500,00 of tax depreciation.
    QCOMPARE(first.taxResult, Money{550000});
    QCOMPARE(first.tax, Money{55000});
    const ProfitTaxComputation second = b.tax().compute(2027);
    // The impairment belongs to 2026 alone. It reaches 2027 only through the lower book value
    // written off, so adding it back again there would tax it twice.
    QCOMPARE(amountOf(second, expensed, true), qint64(0));
    QTEST(amountOf(second, income, false), "incomeLater");
    QTEST(amountOf(second, QStringLiteral("Счетоводна балансова стойност на отписани активи"), true), "bookValue");
    QCOMPARE(amountOf(second, QStringLiteral("Данъчна стойност на отписани активи"), false), qint64(750000));
    QCOMPARE(second.taxResult, Money{150000});
}

// The rows mark out when a keyed row is told as a possible repeat. An increase is told for an
// equal amount under a neutral title, or for a title naming an impairment of assets even with
// another amount. Stock is left out although the amount is equal, a decrease is left out
// altogether, and a fine of another amount resembles nothing.
void TestProfitTax::impairmentKeyedByHand_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("increase");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("taxResult"); // of 2026: 5 500,00 with the derived rows alone, and the row keyed
    QTest::addColumn<bool>("told");
    // The server's impairment of 2 400,00, keyed again by hand as an increase: both count, 5 500,00 + 2 400,00.
    QTest::newRow("the same impairment") << "Обезценка на машина" << true << qint64(240000) << qint64(790000) << true;
    QTest::newRow("the same amount") << "Непризнати разходи" << true << qint64(240000) << qint64(790000) << true;
    QTest::newRow("named, another amount") << "Обезценка на ДМА" << true << qint64(100000) << qint64(650000) << true;
    QTest::newRow("stock written down") << "Обезценка на стоки" << true << qint64(240000) << qint64(790000) << false;
    // The keyed row counts with its own sign: 5 500,00 − 2 400,00 = 3 100,00. In the row named
    // another amount it is 5 500,00 + 1 000,00 = 6 500,00.
    QTest::newRow("taken off") << "Обезценка на машина" << false << qint64(240000) << qint64(310000) << false;
    QTest::newRow("a fine") << "Глоби" << true << qint64(50000) << qint64(600000) << false;
}

// Each row keyed by hand counts; one that looks like the derived impairment is told, naming both.
void TestProfitTax::impairmentKeyedByHand()
{
    QFETCH(QString, title);
    QFETCH(bool, increase);
    QFETCH(qint64, amount);
    QFETCH(bool, told);
    TaxBooks b;
    // These books give a tax result of 5 500,00 and one derived impairment row of 2 400,00, the
    // row the keyed one is held against. Without the change of value there would be nothing to
    // repeat.
    changedServer(b, -240000, QStringLiteral("609"), 0);
    TaxAdjustment keyed = TaxBooks::adjustment(2026, increase, QStringLiteral("permanent"), amount);
    keyed.title = title;
    // The row is saved without objection even when it looks like a repeat. The notice comes with
    // the computation, so the user decides whether to keep the row.
    QVERIFY(b.tax().saveAdjustment(keyed).ok());

    const ProfitTaxComputation c = b.tax().compute(2026);
    QTEST(c.taxResult.cents, "taxResult");
    const QString derived = QStringLiteral("Разходи от обезценка на дълготрайни активи");
    const auto row = std::find_if(c.adjustments.cbegin(), c.adjustments.cend(),
                                  [&](const TaxAdjustment &a) { return a.title == derived; });
    // Checked before the iterator is used below: if the derived row were renamed or missing, the
    // test would stop here instead of dereferencing the end of the list.
    QVERIFY(row != c.adjustments.cend());
    QCOMPARE(row->amount, Money{240000});
    QCOMPARE(row->source, TaxSource::AssetImpairment);
    QCOMPARE(taxSourceTitle(row->source), QStringLiteral("обезценка на активи"));
    const QString money = Money{amount}.toString();
    // The whole list is compared, so one resemblance must give exactly one message and no
    // resemblance an empty list. The three values go into a single arg call, which fills the
    // places at once; a per cent sign in the title could not be taken for a place of its own.
    // Thousands are separated by a no-break space, written as an escape to keep it visible.
    QCOMPARE(c.repeated,
             told ? QStringList{QStringLiteral("„%1“ (увеличение %2, въведено ръчно) може да повтаря „%3“ "
                                               "(2\u00A0400,00), което програмата изчислява сама от обезценките и "
                                               "преоценките на активите (ЗКПО, чл. 34): резултатът брои и двете. Ако е "
                                               "същото преобразуване, изтрийте ръчното.")
                                    .arg(title, money, derived)}
                  : QStringList());
}

// The deduction is the smaller of the loss and the result before it, and never below 0. A loss of
// 1 000,00 against 600,00 deducts 600,00 and leaves 0; against −100,00 it deducts nothing, the
// result stays −100,00 and the tax is 0, not a negative amount.
void TestProfitTax::lossLimitedByBase_data()
{
    QTest::addColumn<qint64>("result"); // posted revenue, or expenses when negative
    QTest::addColumn<qint64>("loss");
    QTest::addColumn<qint64>("deducted");
    QTest::addColumn<qint64>("taxResult");
    QTest::addColumn<qint64>("tax");
    QTest::newRow("loss above a base of 600,00") << qint64(60000) << qint64(100000) << qint64(60000) << qint64(0) << qint64(0);
    QTest::newRow("loss against a negative base") << qint64(-10000) << qint64(100000) << qint64(0) << qint64(-10000)
                                                  << qint64(0);
    QTest::newRow("loss equal to the base") << qint64(100000) << qint64(100000) << qint64(100000) << qint64(0) << qint64(0);
    // 10 % of 12 345,67 is 1 234,567 and goes up to 1 234,57. The next row gives 1 234,544 and
    // goes down to 1 234,54, so together they tell rounding to the nearest cent from cutting off
    // or always going up.
    QTest::newRow("no loss, tax rounded half up") << qint64(1234567) << qint64(0) << qint64(0) << qint64(1234567)
                                                  << qint64(123457);
    QTest::newRow("tax rounding down") << qint64(1234544) << qint64(0) << qint64(0) << qint64(1234544) << qint64(123454);
}

void TestProfitTax::lossLimitedByBase()
{
    QFETCH(qint64, result);
    QFETCH(qint64, loss);
    TaxBooks b;
    // The sign of the result chooses the entry: revenue for a profit, an expense for a loss. The
    // amount is negated in the second case so that the order itself stays positive.
    if (result > 0)
        b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), result);
    else
        b.order(QDate(2026, 5, 5), QStringLiteral("602"), QStringLiteral("401"), -result);
    if (loss > 0)
        b.adjust(2026, false, QStringLiteral("loss"), loss);
    const ProfitTaxComputation c = b.tax().compute(2026);
    QCOMPARE(c.resultBeforeLoss, Money{result});
    QTEST(c.lossDeducted.cents, "deducted");
    QTEST(c.taxResult.cents, "taxResult");
    QTEST(c.tax.cents, "tax");
}

// March's result of 600,00: 702 and 709 95 000,00 less 602 and 604 35 000,00; the insurance paid ahead (651) and the
// financing received (753) wait for later periods.
void TestProfitTax::deferralsAreNoPartOfTheResult()
{
    StatementBooks b;
    b.deferrals();
    // Asks for the accounting result alone, without adjustments or tax, so a deferral let in would
    // show directly: 651 would lower the figure and 753 would raise it.
    QCOMPARE(ProfitTaxService(*b.db, Chief).accountingResult(2026), Money{60000});
}

// With no entries at all every figure must be 0 and no derived row may appear, not even one with
// an amount of 0. Accruing is then refused with a message of its own, different from the one for a
// tax already accrued.
void TestProfitTax::emptyYear()
{
    TaxBooks b;
    const ProfitTaxComputation c = b.tax().compute(2026);
    for (const Money &m : {c.accountingResult, c.increases, c.decreases, c.resultBeforeLoss, c.lossDeducted, c.taxResult,
                           c.tax, c.posted, c.temporaryNet, c.deferredTax})
        QCOMPARE(m, Money{0});
    QVERIFY(c.adjustments.isEmpty());
    const QString before = snapshot(b.d());
    QCOMPARE(b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).error,
             QStringLiteral("За 2026 г. няма данъчна печалба и няма корпоративен данък за начисляване."));
    QCOMPARE(snapshot(b.d()), before);
}

// A plot of land on 201, 10 000,00 from January, is not depreciated in either book: no month accrues anything on it,
// the tax plan has none, and the profit of 860,00 is taxed whole, 86,00 (at the policy's 15 % of category VII it would
// have taken 11 × 125,00 = 1 375,00 off it, a tax loss).
void TestProfitTax::landIsNotDepreciated()
{
    TaxBooks b;
    b.account(QStringLiteral("201"), QStringLiteral("active"));
    b.account(QStringLiteral("241"), QStringLiteral("passive"));
    b.account(QStringLiteral("603"), QStringLiteral("expense"));
    FixedAsset land;
    land.inventoryNo = QStringLiteral("З-1");
    land.name = QStringLiteral("Парцел");
    land.accountCode = QStringLiteral("201");
    land.commissionedOn = QDate(2026, 1, 15);
    land.cost = Money{1000000};
    // The method alone marks the asset as land; no rate and no tax category are given. The checks
    // after saving make sure that both rates are stored as 0 and are not filled in from a default.
    land.method = assetmethod::None;
    const AssetService assets{b.d(), Chief};
    const OpResult saved = assets.save(land);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    // The asset as stored, with its id. It serves twice more below: saved again unchanged, and
    // copied as the start of the depreciated asset, so both saves update this record and do not
    // add a second one.
    const FixedAsset stored = *assets.asset(saved.id);
    QCOMPARE(stored.method, assetmethod::None);
    QCOMPARE(stored.rate.micros, 0);
    QCOMPARE(stored.taxRate.micros, 0);
    b.order(QDate(2026, 1, 15), QStringLiteral("201"), QStringLiteral("401"), 1000000);
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 86000);

    for (int month = 1; month <= 12; ++month) {
        // The same answer is asked for in several ways: whether the month has anything to accrue,
        // and what is due on this asset in the accounts and for tax. The register and the plan
        // below must agree with them, since they show the asset even though it is not depreciated.
        QVERIFY(!assets.accrualDue(2026, month));
        QCOMPARE(assets.dueFor(stored, 2026, month, false).cents, 0);
        QCOMPARE(assets.dueFor(stored, 2026, month, true).cents, 0);
    }
    QCOMPARE(assets.register_(2026, 12).first().monthly.cents, 0);
    // The plan still lists the land as one row, with 0 in both columns. An empty plan would pass
    // the checks on the amounts but lose the asset from the list.
    const QList<AssetPlanRow> plan = assets.plan(2026);
    QCOMPARE(plan.size(), 1);
    QCOMPARE(plan.first().accounting.cents, 0);
    QCOMPARE(plan.first().tax.cents, 0);
    const ProfitTaxComputation c = b.tax().compute(2026);
    for (const TaxAdjustment &a : c.adjustments)
        QVERIFY2(a.amount.cents == 0, qPrintable(a.title));
    QCOMPARE(c.tax.cents, 8600);

    // Saved again as land, and turned into a depreciated asset by rates of its own; a rate of 0 alone is no land.
    QVERIFY(assets.save(stored).ok());
    QCOMPARE(assets.asset(saved.id)->rate.micros, 0);
    FixedAsset building = stored;
    building.method = assetmethod::Linear;
    building.rate = Decimal{4000000};
    building.taxRate = Decimal{4000000};
    QVERIFY(assets.save(building).ok());
    QCOMPARE(assets.asset(saved.id)->method, assetmethod::Linear);
    // February is the first month after commissioning on 15.01, so it is already due: 10 000,00 ×
    // 4 % / 12 = 33,333, rounded to 33,33. Having been land before does not delay the start.
    QCOMPARE(assets.dueFor(*assets.asset(saved.id), 2026, 2, true).cents, 3333);
}

// The posted tax is read from the ledger and not remembered from the accrual, so a storno brings
// it back to 0 and the tax can be accrued again. The accounting result must stay 5 000,00
// throughout, with the reversal left out of it just as the accrual is.
void TestProfitTax::postedTaxFollowsReversal()
{
    TaxBooks b;
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000); // tax 500,00
    const OpResult accrued = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QCOMPARE(b.tax().compute(2026).posted, Money{50000});
    // The 500,00 on 691, of class 6, is added back: the result before the tax stays 5 000,00.
    QCOMPARE(b.tax().compute(2026).accountingResult, Money{500000});
    const OpResult reversed = b.service().storno(accrued.id, QDate(2026, 12, 31));
    QVERIFY2(reversed.ok(), qPrintable(reversed.error));
    const ProfitTaxComputation c = b.tax().compute(2026);
    QCOMPARE(c.posted, Money{0});
    QCOMPARE(c.accountingResult, Money{500000});

    // A draft is not counted until it is posted.
    const OpResult draft = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    QCOMPARE(b.tax().compute(2026).posted, Money{0});
}

void TestProfitTax::reversalOfTaxInItsOwnYear_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("red storno") << false;
    QTest::newRow("reverse entry") << true;
}

// 2025: sales 1 000,00, costs 400,00, tax 10 % of 600,00 = 60,00 accrued on 31.12.2025 and reversed on 15.02.2026;
// 2026: sales 500,00. The accrual stays in 2025; in 2026 its reversal is 60,00 less tax accrued, not income.
void TestProfitTax::reversalOfTaxInItsOwnYear()
{
    QFETCH(bool, reverse);
    TaxBooks b;
    // The setting decides how a storno is booked: red storno repeats the entry with a negative
    // amount, a reverse entry swaps debit and credit. Both rows expect the same figures, so the
    // tax must be told from income by its accounts and not by the side it stands on. It is set
    // before the storno that depends on it.
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    b.order(QDate(2025, 3, 1), QStringLiteral("411"), QStringLiteral("702"), 100000);
    b.order(QDate(2025, 4, 1), QStringLiteral("602"), QStringLiteral("401"), 40000);
    b.order(QDate(2026, 3, 1), QStringLiteral("411"), QStringLiteral("702"), 50000);
    const OpResult accrued = b.tax().accrue(2025, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    const OpResult reversed = b.service().storno(accrued.id, QDate(2026, 2, 15));
    QVERIFY2(reversed.ok(), qPrintable(reversed.error));

    const StatementForms forms{b.d(), QString()};
    // Gathers for one year the accounting result, the computed tax, the posted tax and the tax
    // line of the income statement. The last two must be equal, which ties the computation to the
    // statement.
    const auto figures = [&](int year) {
        const ProfitTaxComputation c = b.tax().compute(year);
        const FormStatement pl = forms.incomeStatement(ReportRange{QDate(year, 1, 1), QDate(year, 12, 31)});
        return QList<qint64>{c.accountingResult.cents, c.tax.cents, c.posted.cents, pl.amount(QStringLiteral("14200")).cents};
    };
    QCOMPARE(figures(2025), (QList<qint64>{60000, 6000, 6000, 6000}));
    // The result and the tax of 2026 come from its own sales: 500,00 and 10 % of it, 50,00. The
    // reversal is seen only in the posted tax and in the statement, as −60,00. Had it counted as
    // income, the result would be 560,00.
    QCOMPARE(figures(2026), (QList<qint64>{50000, 5000, -6000, -6000}));
}

void TestProfitTax::stornoedTaxInTheStatements_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("red storno") << false;
    QTest::newRow("reverse entry") << true;
}

// A sale of 5 000,00 and its tax of 500,00 on 691/4541, stornoed on 31.12: the storno takes the tax line back, no
// other expense is left. Accrued again, 500,00; an expense of 1 000,00 then reduces it by 100,00, and the storno of
// that reduction brings it back to 500,00.
void TestProfitTax::stornoedTaxInTheStatements()
{
    QFETCH(bool, reverse);
    TaxBooks b;
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000);
    const QDate end(2026, 12, 31);
    const ReportRange year{QDate(2026, 1, 1), end};
    const StatementForms forms{b.d(), QString()};
    // Reads the statements anew at each call, after each posting. The first figure is the tax line
    // and must follow the accruals; the second would catch a storno landing among other expenses.
    // The third and fourth are before tax, so they may change only when the business result does.
    const auto lines = [&]() {
        const FormStatement pl = forms.incomeStatement(year);
        return QList<qint64>{pl.amount(QStringLiteral("14200")).cents, pl.amount(QStringLiteral("10500")).cents,
                             pl.amount(QStringLiteral("14100")).cents,
                             forms.cashFlowIndirect(year).amount(QStringLiteral("I01")).cents};
    };
    const OpResult accrued = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QCOMPARE(lines(), (QList<qint64>{50000, 0, 500000, 500000}));
    const OpResult reversed = b.service().storno(accrued.id, end);
    QVERIFY2(reversed.ok(), qPrintable(reversed.error));
    QCOMPARE(lines(), (QList<qint64>{0, 0, 500000, 500000}));

    QVERIFY(b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).ok());
    QCOMPARE(lines(), (QList<qint64>{50000, 0, 500000, 500000}));
    // The expense lowers the result before tax from 5 000,00 to 4 000,00 and the tax from 500,00
    // to 400,00. The accrual after it therefore posts only the difference, a reduction of 100,00,
    // and it is this order that is stornoed at the end.
    b.order(QDate(2026, 6, 1), QStringLiteral("6021"), QStringLiteral("401"), 100000);
    const OpResult reduced = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(reduced.ok(), qPrintable(reduced.error));
    QCOMPARE(lines(), (QList<qint64>{40000, 0, 400000, 400000}));
    QVERIFY(b.service().storno(reduced.id, end).ok());
    // Only the reduction is undone: the tax line returns to 500,00 while the result before tax
    // keeps the expense and stays 4 000,00. The tax line thus shows what is posted and not what
    // the computation would give.
    QCOMPARE(lines(), (QList<qint64>{50000, 0, 400000, 400000}));
}

// Each row breaks one rule and keeps the other fields acceptable, so the message shows which check
// answered. A title of spaces and a tab counts as empty, the kind is compared with its case, and a
// loss year of 0 means none was given. For 2026 the years 2021 to 2025 pass this check; 2020 and
// 2026 lie just outside on either side.
void TestProfitTax::adjustmentRefusals_data()
{
    QTest::addColumn<bool>("increase");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<int>("lossYear");
    QTest::addColumn<QString>("error");
    const QString title = QStringLiteral("Глоби");
    QTest::newRow("loss as an increase") << true << QStringLiteral("loss") << title << qint64(100) << 2025
                                         << QStringLiteral("Пренесената данъчна загуба намалява резултата (ЗКПО, чл. 70 и 71).");
    QTest::newRow("amount 0") << true << QStringLiteral("permanent") << title << qint64(0) << 0
                              << QStringLiteral("Въведете сумата като положително число; посоката е увеличение или намаление.");
    QTest::newRow("negative amount") << false << QStringLiteral("other") << title << qint64(-5) << 0
                                     << QStringLiteral("Въведете сумата като положително число; посоката е увеличение или намаление.");
    QTest::newRow("blank title") << true << QStringLiteral("permanent") << QStringLiteral("  \t ") << qint64(100) << 0
                                 << QStringLiteral("Въведете какво е преобразуването.");
    QTest::newRow("capital kind") << true << QStringLiteral("Permanent") << title << qint64(100) << 0
                                  << QStringLiteral("Изберете вид: постоянна или временна разлика, пренесена загуба или друго.");
    QTest::newRow("loss without its year") << false << QStringLiteral("loss") << title << qint64(100) << 0
                                           << QStringLiteral("Въведете годината, в която е възникнала данъчната загуба.");
    QTest::newRow("loss of the year itself") << false << QStringLiteral("loss") << title << qint64(100) << 2026
                                             << QStringLiteral("Пренася се загуба от минала година: годината на загубата е "
                                                               "преди 2026.");
    QTest::newRow("loss of six years before") << false << QStringLiteral("loss") << title << qint64(100) << 2020
                                              << QStringLiteral("Загубата от 2020 г. се приспада до 2025 г.: след пет "
                                                                "години не се пренася (ЗКПО, чл. 70).");
}

void TestProfitTax::adjustmentRefusals()
{
    QFETCH(bool, increase);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(qint64, amount);
    QFETCH(int, lossYear);
    TaxBooks b;
    TaxAdjustment a;
    a.year = 2026;
    a.increase = increase;
    a.kind = kind;
    a.title = title;
    a.amount = Money{amount};
    a.lossYear = lossYear;
    // Taken after the books are set up and before the attempt. Equal snapshots prove that a
    // refused row leaves nothing behind.
    const QString before = snapshot(b.d());
    QTEST(b.tax().saveAdjustment(a).error, "error");
    QCOMPARE(snapshot(b.d()), before);
}

// What can be claimed is the tax loss of the year less what other years deduct of it. The rows
// come in pairs around that limit, one at it and one a cent above. What counts is the amount
// deducted, not the amount asked: 3 000,00 asked in 2025 against 2 000,00 uses up only 2 000,00.
void TestProfitTax::lossWithinItsAmount_data()
{
    QTest::addColumn<qint64>("sales2025");
    QTest::addColumn<qint64>("deducted2025"); // asked in 2025 of the loss of 2024
    QTest::addColumn<int>("lossYear");
    QTest::addColumn<qint64>("amount");       // asked in 2026
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("broughtIn");      // the books of 2024 start from balances brought in
    QTest::addColumn<qint64>("deducted2027"); // asked in 2027, with sales of 10 000,00 there
    // Builds the refusal that names what is left of the loss of 2024. The amount is passed as text
    // with its no-break space, decoded from UTF-8, so the expected wording does not depend on the
    // formatting under test.
    const auto left = [](const char *amount) {
        return QStringLiteral("От данъчната загуба за 2024 г. остават за приспадане %1 (ЗКПО, чл. 70).")
            .arg(QString::fromUtf8(amount));
    };
    // 2024: sales 1 000,00, costs 4 000,00, a tax loss of 3 000,00; 2026: sales 10 000,00.
    QTest::newRow("the whole loss") << qint64(200000) << qint64(0) << 2024 << qint64(300000) << QString() << false << qint64(0);
    QTest::newRow("a cent above it") << qint64(200000) << qint64(0) << 2024 << qint64(300001) << left("3\u00a0000,00") << false << qint64(0);
    QTest::newRow("ten thousand of three") << qint64(200000) << qint64(0) << 2024 << qint64(1000000)
                                           << left("3\u00a0000,00") << false << qint64(0);
    // 2025 asks 3 000,00 against a result of 2 000,00: it deducts 2 000,00 and leaves 1 000,00.
    QTest::newRow("the rest after 2025") << qint64(200000) << qint64(300000) << 2024 << qint64(100000) << QString() << false << qint64(0);
    QTest::newRow("above the rest") << qint64(200000) << qint64(300000) << 2024 << qint64(100001) << left("1\u00a0000,00") << false << qint64(0);
    // With 5 000,00 in 2025 it deducts the whole loss there.
    QTest::newRow("deducted in full in 2025") << qint64(500000) << qint64(300000) << 2024 << qint64(300000) << left("0,00") << false << qint64(0);
    QTest::newRow("a year of profit") << qint64(200000) << qint64(0) << 2025 << qint64(100)
                                      << QStringLiteral("През 2025 г. няма данъчна загуба за пренасяне (ЗКПО, чл. 70).")
                                      << false << qint64(0);
    // Books moved here during 2024 show only part of its result: the loss declared for it is not weighed.
    QTest::newRow("books brought in during the year") << qint64(200000) << qint64(0) << 2024 << qint64(1000000)
                                                       << QString() << true << qint64(0);
    // What a later year deducts counts too: amended, an earlier year's claim could not take it again.
    QTest::newRow("a later year's claim") << qint64(200000) << qint64(0) << 2024 << qint64(300000) << left("0,00")
                                          << false << qint64(300000);
}

void TestProfitTax::lossWithinItsAmount()
{
    QFETCH(qint64, sales2025);
    QFETCH(qint64, deducted2025);
    QFETCH(int, lossYear);
    QFETCH(qint64, amount);
    QFETCH(QString, error);
    QFETCH(bool, broughtIn);
    QFETCH(qint64, deducted2027);
    TaxBooks b;
    if (broughtIn) {
        // An opening balance within 2024 marks the books as brought in during that year. It stands
        // on a balance account, so the tax result of 2024 is still −3 000,00 as checked below, but
        // the limit on the claim no longer applies.
        b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES "
                                  "('411', 2024, 500000)"));
    }
    b.order(QDate(2024, 3, 1), QStringLiteral("411"), QStringLiteral("702"), 100000);
    b.order(QDate(2024, 4, 1), QStringLiteral("602"), QStringLiteral("401"), 400000);
    b.order(QDate(2025, 3, 1), QStringLiteral("411"), QStringLiteral("702"), sales2025);
    b.order(QDate(2026, 3, 1), QStringLiteral("411"), QStringLiteral("702"), 1000000);
    QCOMPARE(b.tax().compute(2024).taxResult, Money{-300000});
    // The claims of 2025 and 2027 are entered before the one under test, because its limit is what
    // they leave. The sales of 2027 must come first too: a claim there takes from the loss only as
    // far as that year has a result to set it against.
    if (deducted2025 > 0)
        b.adjust(2025, false, QStringLiteral("loss"), deducted2025, 2024);
    if (deducted2027 > 0) {
        b.order(QDate(2027, 3, 1), QStringLiteral("411"), QStringLiteral("702"), 1000000);
        b.adjust(2027, false, QStringLiteral("loss"), deducted2027, 2024);
    }
    const QString before = snapshot(b.d());
    const OpResult r = b.tax().saveAdjustment(TaxBooks::adjustment(2026, false, QStringLiteral("loss"), amount, lossYear));
    QCOMPARE(r.error, error);
    if (!r.ok()) {
        QCOMPARE(snapshot(b.d()), before);
        return;
    }
    // Holds only while the sales of 2026 cover the claim. The largest accepted one, 10 000,00 for
    // the books brought in, equals them exactly; a bigger amount in a row would be cut to the
    // result.
    QCOMPARE(b.tax().compute(2026).lossDeducted, Money{amount});
    // Edited, the row does not count against itself.
    TaxAdjustment again = b.tax().adjustments(2026).first();
    QVERIFY(b.tax().saveAdjustment(again).ok());
    // An accepted row asks for exactly what is left, so one cent more must be refused: 3 000,01 of
    // 3 000,00, or 1 000,01 of 1 000,00. Only the books brought in accept it, as their loss is not
    // weighed. A new accepted row has to keep to this, or the last check will not fit it.
    again.amount += Money{1};
    QCOMPARE(b.tax().saveAdjustment(again).ok(), broughtIn);
}

// Each row spoils one thing: both sides the same, a group in place of an account, an inactive
// account or one that does not exist. In the last three the other account is one that accrues in
// other tests, so the refusal can come only from the spoiled side.
void TestProfitTax::accrueRefusesAccounts_data()
{
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("payable");
    QTest::newRow("same account") << QStringLiteral("4541") << QStringLiteral("4541");
    QTest::newRow("group") << QStringLiteral("6") << QStringLiteral("4541");
    QTest::newRow("inactive") << QStringLiteral("691") << QStringLiteral("4999");
    QTest::newRow("unknown") << QStringLiteral("699") << QStringLiteral("4541");
}

void TestProfitTax::accrueRefusesAccounts()
{
    QFETCH(QString, expense);
    QFETCH(QString, payable);
    TaxBooks b;
    // Gives a profit and so a tax of 500,00 to accrue. Without it the year would have its own
    // reason for a refusal, as in emptyYear, and the accounts would not be what is tested.
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000);
    const QString message =
        QStringLiteral("Изберете сметка за разхода за данък и различна сметка за задължението към бюджета.");
    const QString before = snapshot(b.d());
    QCOMPARE(b.tax().accrue(2026, expense, payable, true).error, message);
    // The tax on expenses goes through a call of its own but must check the accounts in the same
    // way, with the same message. Both calls stand between the snapshots, so neither may write.
    QCOMPARE(b.tax().accrueExpenseTax(2026, expense, payable, true).error, message);
    QCOMPARE(snapshot(b.d()), before);
}

// The closing's right guards the accrual and its document alike: a role holding only it (and the statements' view)
// accrues; the document service asks for no right beside it.
void TestProfitTax::closingRightAccrues()
{
    TaxBooks b;
    b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('ivan', ?, 'chief_accountant', 1)"), {Chief});
    // The insert passes over a role that already exists, so the test works whether or not the
    // fixture has one with this code. The rights added next are what the user Георги can do
    // through it.
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('closer', 'Приключване') ON CONFLICT DO NOTHING"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('closer', 'fs.close'), ('closer', 'fs.view')"));
    b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('gosho', 'Георги', 'closer', 1)"));
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000);
    const int docs = b.documents();
    // The service acts under the full name given, and the name is matched to the user inserted
    // above. One more document afterwards shows that the order was really made with the closing
    // right alone.
    const OpResult accrued = b.tax(QStringLiteral("Георги")).accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QCOMPARE(b.documents(), docs + 1);
    // The lambda is called on the spot to build the row in place. It sets neither the kind nor the
    // direction, so the defaults of the type must be ones that saving accepts.
    QVERIFY(b.tax(QStringLiteral("Георги")).saveAdjustment([] {
        TaxAdjustment a;
        a.year = 2026;
        a.title = QStringLiteral("Глоби");
        a.amount = Money{100};
        return a;
    }()).ok());
    // The adjustment of 1,00 moves the tax by 0,10, which leaves a difference for a second order.
    // Without it this accrual would be refused as already made, whatever the user's rights.
    QVERIFY(b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).ok());
    // An id that is not found is no cause for a refusal, as removeAdjustment shows, so this one
    // comes from the auditor's rights.
    QVERIFY(!b.tax(b.auditor()).removeAdjustment(1).ok());
}

// Removes a row by the id read back from the service and checks that the year is empty and the
// action is logged. Removing an id that does not exist succeeds too, so a repeated removal does no
// harm to the caller.
void TestProfitTax::removeAdjustment()
{
    TaxBooks b;
    b.adjust(2026, true, QStringLiteral("permanent"), 100);
    const qint64 id = b.tax().adjustments(2026).first().id;
    QVERIFY(b.tax().removeAdjustment(id).ok());
    QVERIFY(b.tax().adjustments(2026).isEmpty());
    QCOMPARE(b.lastAction(), QStringLiteral("Изтрито преобразуване на резултата"));
    QVERIFY(b.tax().removeAdjustment(4242).ok());
}

// The main function is made with a core application only, so the tests run without a display. The
// moc output is included after it because the class with Q_OBJECT is declared in a source file and
// not in a header; without it the test would not link.
QTEST_GUILESS_MAIN(TestProfitTax)
#include "tst_profittax.moc"
