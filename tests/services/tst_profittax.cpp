#include "postfixture.h"
#include "statementfixture.h"

#include "core/assetsets.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/profittax.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Chief = QStringLiteral("Иван Петров");

struct TaxBooks : PostBooks {
    TaxBooks()
    {
        account(QStringLiteral("6"), QStringLiteral("group"));
        account(QStringLiteral("691"), QStringLiteral("expense"));
        account(QStringLiteral("6021"), QStringLiteral("expense"));
        account(QStringLiteral("117"), QStringLiteral("passive"));
        for (const char *code : {"4541", "4542", "4543", "4961"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        account(QStringLiteral("4999"), QStringLiteral("active_passive"), {}, {}, {}, false);
    }

    ProfitTaxService tax(const QString &user = Chief) const { return ProfitTaxService(d(), user); }

    // A posted memorial order of one line.
    qint64 order(const QDate &date, const QString &debit, const QString &credit, qint64 cents,
                 const QString &type = QStringLiteral("МО"))
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        in.partnerLabel = QStringLiteral("Вътрешен документ");
        const OpResult r = service().saveLines(in, {posted(debit, credit, cents, QStringLiteral("ред"))}, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // A stored adjustment; a loss of the year before unless its year is given.
    void adjust(int year, bool increase, const QString &kind, qint64 cents, int lossYear = 0)
    {
        const OpResult r = tax().saveAdjustment(adjustment(year, increase, kind, cents, lossYear));
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }

    static TaxAdjustment adjustment(int year, bool increase, const QString &kind, qint64 cents, int lossYear = 0)
    {
        TaxAdjustment a;
        a.year = year;
        a.increase = increase;
        a.kind = kind;
        a.title = QStringLiteral("Ред ") + kind;
        a.amount = Money{cents};
        if (kind == QLatin1String("loss"))
            a.lossYear = lossYear != 0 ? lossYear : year - 1;
        return a;
    }

    int documents() const { return count(QStringLiteral("SELECT COUNT(*) FROM documents")); }
};

} // namespace

class TestProfitTax : public QObject {
    Q_OBJECT

private slots:
    void yearWorkedByHand();
    void assetsAndLosses_data();
    void assetsAndLosses();
    void lossLimitedByBase_data();
    void lossLimitedByBase();
    void emptyYear();
    void deferralsAreNoPartOfTheResult();
    void landIsNotDepreciated();
    void postedTaxFollowsReversal();
    void stornoedTaxInTheStatements_data();
    void stornoedTaxInTheStatements();
    void adjustmentRefusals_data();
    void adjustmentRefusals();
    void accrueRefusesAccounts_data();
    void accrueRefusesAccounts();
    void closingRightAccrues();
    void removeAdjustment();

    void advanceKind_data();
    void advanceKind();
    void advanceInstalments();
    void priorSalesFromLedger();
    void interestBase_data();
    void interestBase();
    void forecastRefusals_data();
    void forecastRefusals();

    void expenseTax();
    void expenseTaxAccrual();
    void expenseAccountMarks();

    void withholdDividend();
    void withholdingReversed();
    void withholdOtherRateGiven();
    void withholdRefusals_data();
    void withholdRefusals();
    void withholdingQuarters();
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
    asset.commissionedOn = QDate(2025, 12, 5);
    asset.cost = Money{1200000};
    asset.rate = Decimal{15000000};
    asset.taxRate = Decimal{25000000};
    const OpResult saved = AssetService{b.d(), Chief}.save(asset);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const AssetService assets{b.d(), Chief};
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
    QCOMPARE(c.temporaryNet, Money{-120000});
    QCOMPARE(c.deferredTax, Money{-12000});

    const OpResult first = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.lines(first.id), QStringList{QStringLiteral("691/4541 237346 Начислен корпоративен данък")});
    QCOMPARE(b.field(QStringLiteral("doc_date"), first.id), QStringLiteral("2026-12-31"));
    QCOMPARE(b.field(QStringLiteral("basis"), first.id),
             QStringLiteral("Корпоративен данък за 2026 г.: 10 % върху данъчна печалба 23\u00a0734,56"));

    c = b.tax().compute(2026);
    QCOMPARE(c.accountingResult, Money{2820000}); // the tax on 691 is added back
    QCOMPARE(c.posted, Money{237346});
    const int docs = b.documents();
    QCOMPARE(b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).error,
             QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
    QCOMPARE(b.documents(), docs);

    // 1 000,00 more taken off: the tax falls by 100,00 and a second order reduces it.
    b.adjust(2026, false, QStringLiteral("other"), 100000);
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
    b.order(QDate(2026, 3, 10), QStringLiteral("204"), QStringLiteral("401"), 1200000);
    for (int month = 4; month < 4 + accrued; ++month)
        QVERIFY(assets.accrue(2026, month, true).ok());
    if (income > 0)
        b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), income);
    if (sold) {
        const AssetLife life{b.d(), Chief};
        OpResult gone = life.dispose(saved.id, QDate(2026, 8, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
        // The months of its life before the sale are accrued first.
        if (accrued < 4) {
            QVERIFY(!gone.ok());
            for (int month = 4 + accrued; month < 8; ++month)
                QVERIFY(assets.accrue(2026, month, true).ok());
            gone = life.dispose(saved.id, QDate(2026, 8, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
        }
        QVERIFY2(gone.ok(), qPrintable(gone.error));
        b.order(QDate(2026, 8, 20), QStringLiteral("411"), QStringLiteral("702"), 1500000);
    }
    if (lossYear != 0) {
        const OpResult loss = b.tax().saveAdjustment(TaxBooks::adjustment(2026, false, QStringLiteral("loss"), 100000,
                                                                          lossYear));
        QCOMPARE(loss.ok(), lossYear >= 2021);
    }

    const ProfitTaxComputation c = b.tax().compute(2026);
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
    if (sold)
        QCOMPARE(assets.asset(saved.id)->disposalTax, Money{1000000});
}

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
    QTest::newRow("no loss, tax rounded half up") << qint64(1234567) << qint64(0) << qint64(0) << qint64(1234567)
                                                  << qint64(123457);
    QTest::newRow("tax rounding down") << qint64(1234544) << qint64(0) << qint64(0) << qint64(1234544) << qint64(123454);
}

void TestProfitTax::lossLimitedByBase()
{
    QFETCH(qint64, result);
    QFETCH(qint64, loss);
    TaxBooks b;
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
    QCOMPARE(ProfitTaxService(*b.db, Chief).accountingResult(2026), Money{60000});
}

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
    land.method = assetmethod::None;
    const AssetService assets{b.d(), Chief};
    const OpResult saved = assets.save(land);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const FixedAsset stored = *assets.asset(saved.id);
    QCOMPARE(stored.method, assetmethod::None);
    QCOMPARE(stored.rate.micros, 0);
    QCOMPARE(stored.taxRate.micros, 0);
    b.order(QDate(2026, 1, 15), QStringLiteral("201"), QStringLiteral("401"), 1000000);
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 86000);

    for (int month = 1; month <= 12; ++month) {
        QVERIFY(!assets.accrualDue(2026, month));
        QCOMPARE(assets.dueFor(stored, 2026, month, false).cents, 0);
        QCOMPARE(assets.dueFor(stored, 2026, month, true).cents, 0);
    }
    QCOMPARE(assets.register_(2026, 12).first().monthly.cents, 0);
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
    QCOMPARE(assets.dueFor(*assets.asset(saved.id), 2026, 2, true).cents, 3333);
}

void TestProfitTax::postedTaxFollowsReversal()
{
    TaxBooks b;
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000); // tax 500,00
    const OpResult accrued = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QCOMPARE(b.tax().compute(2026).posted, Money{50000});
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
    b.order(QDate(2026, 6, 1), QStringLiteral("6021"), QStringLiteral("401"), 100000);
    const OpResult reduced = b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(reduced.ok(), qPrintable(reduced.error));
    QCOMPARE(lines(), (QList<qint64>{40000, 0, 400000, 400000}));
    QVERIFY(b.service().storno(reduced.id, end).ok());
    QCOMPARE(lines(), (QList<qint64>{50000, 0, 400000, 400000}));
}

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
    const QString before = snapshot(b.d());
    QTEST(b.tax().saveAdjustment(a).error, "error");
    QCOMPARE(snapshot(b.d()), before);
}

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
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000);
    const QString message =
        QStringLiteral("Изберете сметка за разхода за данък и различна сметка за задължението към бюджета.");
    const QString before = snapshot(b.d());
    QCOMPARE(b.tax().accrue(2026, expense, payable, true).error, message);
    QCOMPARE(b.tax().accrueExpenseTax(2026, expense, payable, true).error, message);
    QCOMPARE(snapshot(b.d()), before);
}

// The closing's right guards the accrual and its document alike: a role holding only it (and the statements' view)
// accrues; the document service asks for no right beside it.
void TestProfitTax::closingRightAccrues()
{
    TaxBooks b;
    b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('ivan', ?, 'chief_accountant', 1)"), {Chief});
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('closer', 'Приключване') ON CONFLICT DO NOTHING"));
    b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('closer', 'fs.close'), ('closer', 'fs.view')"));
    b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('gosho', 'Георги', 'closer', 1)"));
    b.order(QDate(2026, 5, 5), QStringLiteral("411"), QStringLiteral("702"), 500000);
    const int docs = b.documents();
    const OpResult accrued = b.tax(QStringLiteral("Георги")).accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true);
    QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    QCOMPARE(b.documents(), docs + 1);
    QVERIFY(b.tax(QStringLiteral("Георги")).saveAdjustment([] {
        TaxAdjustment a;
        a.year = 2026;
        a.title = QStringLiteral("Глоби");
        a.amount = Money{100};
        return a;
    }()).ok());
    QVERIFY(b.tax().accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).ok());
    QVERIFY(!b.tax(b.auditor()).removeAdjustment(1).ok());
}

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

void TestProfitTax::advanceKind_data()
{
    QTest::addColumn<qint64>("sales");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("voluntary");
    // Thresholds 153 387,56 and 1 533 875,64.
    QTest::newRow("equal to the lower") << qint64(15338756) << QStringLiteral("auto") << QStringLiteral("none") << false;
    QTest::newRow("a cent above the lower") << qint64(15338757) << QStringLiteral("auto") << QStringLiteral("quarterly")
                                            << false;
    QTest::newRow("equal to the upper") << qint64(153387564) << QStringLiteral("auto") << QStringLiteral("quarterly")
                                        << false;
    QTest::newRow("a cent above the upper") << qint64(153387565) << QStringLiteral("auto") << QStringLiteral("monthly")
                                            << false;
    QTest::newRow("quarterly by choice") << qint64(100) << QStringLiteral("quarterly") << QStringLiteral("quarterly") << true;
    QTest::newRow("monthly by choice") << qint64(100) << QStringLiteral("monthly") << QStringLiteral("monthly") << false;
    QTest::newRow("none by choice") << qint64(153387565) << QStringLiteral("none") << QStringLiteral("none") << false;
}

void TestProfitTax::advanceKind()
{
    QFETCH(qint64, sales);
    QFETCH(QString, stored);
    TaxBooks b;
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{sales}, stored).ok());
    const AdvancePlan plan = b.tax().advances(2026);
    QTEST(plan.kind, "kind");
    QTEST(plan.voluntary, "voluntary");
    QCOMPARE(plan.chosen, stored != QLatin1String("auto"));
    QCOMPARE(plan.noneThreshold, Money{15338756});
    QCOMPARE(plan.monthlyThreshold, Money{153387564});
    QCOMPARE(plan.payments.size(), plan.kind == QLatin1String("monthly") ? 12 : plan.kind == QLatin1String("none") ? 0 : 3);
    if (plan.voluntary)
        QCOMPARE(plan.interestBase(Money{9999999}), Money{0});
}

// Forecast 10 000,00 at 10 %: annual tax 1 000,00. Dates falling on a weekend move to the Monday.
void TestProfitTax::advanceInstalments()
{
    TaxBooks b;
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("auto")).ok());
    AdvancePlan plan = b.tax().advances(2026);
    QCOMPARE(plan.kind, QStringLiteral("quarterly"));
    QStringList got;
    for (const AdvancePayment &p : plan.payments)
        got << QStringLiteral("%1 %2 %3").arg(p.label, p.due.toString(Qt::ISODate)).arg(p.amount.cents);
    QCOMPARE(got, (QStringList{QStringLiteral("Q1 2026-04-15 25000"), QStringLiteral("Q2 2026-07-15 25000"),
                               QStringLiteral("Q3 2026-12-01 25000")}));
    QCOMPARE(plan.total(), Money{75000});

    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("monthly")).ok());
    plan = b.tax().advances(2026);
    got.clear();
    for (const AdvancePayment &p : plan.payments)
        got << QStringLiteral("%1 %2 %3").arg(p.label, p.due.toString(Qt::ISODate)).arg(p.amount.cents);
    QCOMPARE(got, (QStringList{QStringLiteral("01 2026-04-15 8333"), QStringLiteral("02 2026-04-15 8333"),
                               QStringLiteral("03 2026-04-15 8333"), QStringLiteral("04 2026-04-15 8333"),
                               QStringLiteral("05 2026-05-15 8333"), QStringLiteral("06 2026-06-15 8333"),
                               QStringLiteral("07 2026-07-15 8333"), QStringLiteral("08 2026-08-17 8333"),
                               QStringLiteral("09 2026-09-15 8333"), QStringLiteral("10 2026-10-15 8333"),
                               QStringLiteral("11 2026-11-16 8333"), QStringLiteral("12 2026-12-01 8333")}));
    QCOMPARE(plan.total(), Money{99996});

    // A day the government declares non-working moves the instalment too.
    b.db->exec(QStringLiteral("UPDATE legal_params SET value = '2026-07-15' WHERE key = 'calendar.extra_nonworking'"));
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("quarterly")).ok());
    QCOMPARE(b.tax().advances(2026).payments.at(1).due, QDate(2026, 7, 16));

    // A forecast of 0 gives no payments.
    QVERIFY(b.tax().setForecast(2026, Money{0}, Money{20000000}, QStringLiteral("quarterly")).ok());
    QVERIFY(b.tax().advances(2026).payments.isEmpty());
}

void TestProfitTax::priorSalesFromLedger()
{
    TaxBooks b;
    AdvancePlan plan = b.tax().advances(2026);
    QVERIFY(!plan.priorSales);
    QCOMPARE(plan.kind, QStringLiteral("none"));
    QVERIFY(!plan.chosen);

    // Sales of 2024, less a return; 2025 and the closing order do not count.
    b.order(QDate(2024, 6, 1), QStringLiteral("411"), QStringLiteral("7021"), 20000000);
    b.order(QDate(2024, 7, 1), QStringLiteral("7021"), QStringLiteral("411"), 1000000);
    b.order(QDate(2024, 12, 31), QStringLiteral("702"), QStringLiteral("117"), 300000, QStringLiteral("ПС"));
    b.order(QDate(2025, 6, 1), QStringLiteral("411"), QStringLiteral("702"), 99900000);
    plan = b.tax().advances(2026);
    QCOMPARE(plan.priorSales, std::optional<Money>(Money{19000000}));
    QCOMPARE(plan.kind, QStringLiteral("quarterly"));

    // Stored sales win over the ledger; saving without them reads the ledger again.
    QVERIFY(b.tax().setForecast(2026, Money{0}, Money{100}, QStringLiteral("auto")).ok());
    QCOMPARE(b.tax().advances(2026).priorSales, std::optional<Money>(Money{100}));
    QVERIFY(b.tax().setForecast(2026, Money{0}, std::nullopt, QStringLiteral("auto")).ok());
    QVERIFY(b.db->scalar(QStringLiteral("SELECT prior_sales_cents IS NULL FROM tax_advances WHERE year = 2026")).toBool());
    QCOMPARE(b.tax().advances(2026).priorSales, std::optional<Money>(Money{19000000}));
    QCOMPARE(b.lastAction(), QStringLiteral("Прогнозна данъчна печалба за 2026 г.: 0,00"));
}

void TestProfitTax::interestBase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("tax");
    QTest::addColumn<qint64>("base");
    // Quarterly plan 750,00: raised by a quarter 937,50.
    QTest::newRow("quarterly, enough") << QStringLiteral("quarterly") << qint64(120000) << qint64(0);
    QTest::newRow("quarterly, too low") << QStringLiteral("quarterly") << qint64(130000) << qint64(3750);
    // Monthly plan 999,96: raised 1 249,95.
    QTest::newRow("monthly, too low") << QStringLiteral("monthly") << qint64(130000) << qint64(5005);
    QTest::newRow("monthly, enough") << QStringLiteral("monthly") << qint64(124995) << qint64(0);
    QTest::newRow("none") << QStringLiteral("none") << qint64(900000) << qint64(0);
}

void TestProfitTax::interestBase()
{
    QFETCH(QString, kind);
    QFETCH(qint64, tax);
    TaxBooks b;
    QVERIFY(b.tax().setForecast(2026, Money{1000000}, Money{200000000}, kind).ok());
    QTEST(b.tax().advances(2026).interestBase(Money{tax}).cents, "base");
}

void TestProfitTax::forecastRefusals_data()
{
    QTest::addColumn<qint64>("forecast");
    QTest::addColumn<qint64>("sales");
    QTest::addColumn<QString>("kind");
    QTest::newRow("negative forecast") << qint64(-1) << qint64(0) << QStringLiteral("auto");
    QTest::newRow("negative sales") << qint64(100) << qint64(-1) << QStringLiteral("auto");
    QTest::newRow("capital kind") << qint64(100) << qint64(0) << QStringLiteral("Monthly");
}

void TestProfitTax::forecastRefusals()
{
    QFETCH(qint64, forecast);
    QFETCH(qint64, sales);
    QFETCH(QString, kind);
    TaxBooks b;
    const QString before = snapshot(b.d());
    QCOMPARE(b.tax().setForecast(2026, Money{forecast}, Money{sales}, kind).error,
             QStringLiteral("Въведете прогнозната данъчна печалба и нетните приходи като неотрицателни суми."));
    QCOMPARE(snapshot(b.d()), before);
    QVERIFY(!b.tax(b.auditor()).setForecast(2026, Money{0}, std::nullopt, QStringLiteral("auto")).ok());
}

// Representative 1 000,00 on 602 and its sub-account, social expenses netting to −50,00, personal use 200,00 at 3 %.
void TestProfitTax::expenseTax()
{
    TaxBooks b;
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("611"), QStringLiteral("social")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("613"), QStringLiteral("personal_use")).ok());
    b.order(QDate(2026, 2, 1), QStringLiteral("602"), QStringLiteral("401"), 70000);
    b.order(QDate(2026, 3, 1), QStringLiteral("6021"), QStringLiteral("401"), 30000);
    b.order(QDate(2025, 3, 1), QStringLiteral("602"), QStringLiteral("401"), 55500); // another year
    b.order(QDate(2026, 3, 1), QStringLiteral("401"), QStringLiteral("611"), 5000);
    b.order(QDate(2026, 3, 1), QStringLiteral("613"), QStringLiteral("401"), 20000);
    // The closing entry comes last: once it stands, the year takes no more postings.
    b.order(QDate(2026, 12, 31), QStringLiteral("117"), QStringLiteral("602"), 100000, QStringLiteral("ПС"));
    QStringList got;
    for (const ExpenseTaxLine &l : b.tax().expenseTax(2026))
        got << QStringLiteral("%1 %2 %3 %4").arg(l.kind).arg(l.expenses.cents).arg(l.rate.toString()).arg(l.tax.cents);
    QCOMPARE(got, (QStringList{QStringLiteral("representative 100000 10 10000"), QStringLiteral("social -5000 10 0"),
                               QStringLiteral("personal_use 20000 3 600")}));
}

void TestProfitTax::expenseTaxAccrual()
{
    TaxBooks b;
    QCOMPARE(b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true).error,
             QStringLiteral("За 2026 г. няма разходи по сметките, отбелязани за данък върху разходите."));
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    b.order(QDate(2026, 2, 1), QStringLiteral("602"), QStringLiteral("401"), 100000); // tax 100,00
    const OpResult first = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.lines(first.id),
             QStringList{QStringLiteral("691/4542 10000 Данък върху разходите за 2026 г. (ЗКПО, чл. 204)")});
    const int docs = b.documents();
    QCOMPARE(b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true).error,
             QStringLiteral("Данъкът върху разходите за 2026 г. вече е начислен."));
    QCOMPARE(b.documents(), docs);

    b.order(QDate(2026, 6, 1), QStringLiteral("602"), QStringLiteral("401"), 30000); // due 130,00
    const OpResult draft = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), false);
    QVERIFY(draft.ok());
    QCOMPARE(b.lines(draft.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("691/4542 3000"));
    const OpResult again = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), false);
    QVERIFY(again.ok() && again.id != draft.id); // a draft does not count

    QVERIFY(b.service().storno(first.id, QDate(2026, 12, 31)).ok());
    const OpResult whole = b.tax().accrueExpenseTax(2026, QStringLiteral("691"), QStringLiteral("4542"), true);
    QVERIFY(whole.ok());
    QCOMPARE(b.lines(whole.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("691/4542 13000"));
}

void TestProfitTax::expenseAccountMarks()
{
    TaxBooks b;
    const QString message = QStringLiteral("Изберете сметка, по която се осчетоводява, и вида на разходите по нея.");
    QCOMPARE(b.tax().setExpenseAccount(QStringLiteral("6"), QStringLiteral("social")).error, message);
    QCOMPARE(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("Social")).error, message);
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("social")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("6021"), QStringLiteral("social")).ok());
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QStringLiteral("representative")).ok());
    QCOMPARE(b.tax().expenseAccounts(), (QList<QPair<QString, QString>>{{QStringLiteral("602"), QStringLiteral("representative")},
                                                                        {QStringLiteral("6021"), QStringLiteral("social")}}));
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("602"), QString()).ok());
    QCOMPARE(b.tax().expenseAccounts(), (QList<QPair<QString, QString>>{{QStringLiteral("6021"), QStringLiteral("social")}}));
    QCOMPARE(b.lastAction(), QStringLiteral("Сметка 602 вече не е с данък върху разходите"));
    QVERIFY(b.tax().setExpenseAccount(QStringLiteral("999"), QString()).ok());
}

void TestProfitTax::withholdDividend()
{
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 3, 31);
    w.partnerId = b.bgPlain;
    w.kind = QStringLiteral("dividend");
    w.gross = Money{100000};
    w.tax = Money{1}; // ignored
    const OpResult r = b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.lines(r.id), (QStringList{QStringLiteral("117/4961 100000 Начислен доход"),
                                         QStringLiteral("4961/4543 5000 Удържан данък при източника")}));
    QCOMPARE(b.field(QStringLiteral("basis"), r.id), QStringLiteral("Дивидент с данък при източника 5 %: начисляване"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ? AND partner_id = ?"), {r.id, b.bgPlain}), 2);
    const QList<Withholding> list = b.tax().withholdings(2026, 1);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().rate, Decimal{5000000});
    QCOMPARE(list.first().tax, Money{5000});
    QCOMPARE(list.first().partnerName, QStringLiteral("Бета"));
    QCOMPARE(list.first().documentId, r.id);
}

// A dividend of 1 000,00 at 5 % whose memorial order is stornoed withholds nothing: 50,00 left 4543 again.
void TestProfitTax::withholdingReversed()
{
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 3, 10);
    w.partnerId = b.bgPlain;
    w.kind = QStringLiteral("dividend");
    w.gross = Money{100000};
    const OpResult r = b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.ledger(QStringLiteral("4543")), -5000);
    QCOMPARE(b.tax().withholdings(2026, 1).size(), 1);
    const OpResult storno = b.service().storno(r.id, QDate(2026, 3, 20));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    QCOMPARE(b.ledger(QStringLiteral("4543")), 0);
    QVERIFY(b.tax().withholdings(2026, 1).isEmpty());
    QVERIFY(b.tax().withholdings(2026, 0).isEmpty());
}

void TestProfitTax::withholdOtherRateGiven()
{
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 10, 1);
    w.kind = QStringLiteral("other");
    w.description = QStringLiteral("  лиценз   за софтуер ");
    w.gross = Money{5};
    w.rate = Decimal{5000000};
    const OpResult r = b.tax().withhold(w, QStringLiteral("602"), QStringLiteral("4961"), QStringLiteral("602"), false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.lines(r.id), QStringList{QStringLiteral("602/4961 5 Начислен доход")}); // 0,25 cents rounds to 0
    QCOMPARE(b.field(QStringLiteral("basis"), r.id),
             QStringLiteral("Доход на чуждестранно лице с данък при източника 5 %: лиценз за софтуер"));
    QVERIFY(b.db->scalar(QStringLiteral("SELECT partner_id IS NULL AND rate_micros = 5000000 AND tax_cents = 0 AND "
                                        "description = 'лиценз за софтуер' FROM withholding"))
                .toBool());
    QCOMPARE(b.tax().withholdings(2026, 4).size(), 1);
    QCOMPARE(b.tax().withholdings(2026, 3).size(), 0);

    w.rate = Decimal{25000000 / 10}; // 2,5 %
    w.gross = Money{100000};
    const OpResult half = b.tax().withhold(w, QStringLiteral("602"), QStringLiteral("4961"), QStringLiteral("4543"), false);
    QVERIFY(half.ok());
    QVERIFY(b.field(QStringLiteral("basis"), half.id).contains(QStringLiteral(" 2,5 %")));
    QCOMPARE(b.lines(half.id).last(), QStringLiteral("4961/4543 2500 Удържан данък при източника"));
}

void TestProfitTax::withholdRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("gross");
    QTest::addColumn<QString>("payable");
    QTest::addColumn<QString>("taxAccount");
    QTest::addColumn<QString>("error");
    const QString accounts = QStringLiteral("Изберете сметка за дохода, сметка за задължението към получателя и сметка "
                                            "за данъка към бюджета.");
    QTest::newRow("kind in capitals") << QStringLiteral("Dividend") << qint64(100) << QStringLiteral("4961")
                                      << QStringLiteral("4543") << QStringLiteral("Изберете дивидент или друг доход.");
    QTest::newRow("no gross") << QStringLiteral("dividend") << qint64(0) << QStringLiteral("4961") << QStringLiteral("4543")
                              << QStringLiteral("Въведете датата на начисляване и брутната сума на дохода.");
    QTest::newRow("payable is the tax account") << QStringLiteral("dividend") << qint64(100) << QStringLiteral("4961")
                                                << QStringLiteral("4961") << accounts;
    QTest::newRow("expense is the payable") << QStringLiteral("dividend") << qint64(100) << QStringLiteral("117")
                                            << QStringLiteral("4543") << accounts;
    QTest::newRow("group account") << QStringLiteral("dividend") << qint64(100) << QStringLiteral("4961")
                                   << QStringLiteral("6") << accounts;
}

void TestProfitTax::withholdRefusals()
{
    QFETCH(QString, kind);
    QFETCH(qint64, gross);
    QFETCH(QString, payable);
    QFETCH(QString, taxAccount);
    TaxBooks b;
    Withholding w;
    w.payDate = QDate(2026, 5, 5);
    w.kind = kind;
    w.gross = Money{gross};
    const QString before = snapshot(b.d());
    QTEST(b.tax().withhold(w, QStringLiteral("117"), payable, taxAccount, true).error, "error");
    QCOMPARE(snapshot(b.d()), before);
}

void TestProfitTax::withholdingQuarters()
{
    QCOMPARE(ProfitTaxService::withholdingDue(2026, 1), QDate(2026, 4, 30));
    QCOMPARE(ProfitTaxService::withholdingDue(2026, 2), QDate(2026, 7, 31));
    QCOMPARE(ProfitTaxService::withholdingDue(2026, 3), QDate(2026, 10, 31));
    QCOMPARE(ProfitTaxService::withholdingDue(2026, 4), QDate(2027, 1, 31));

    // A refusal of the document service (a closed month) leaves neither the document nor the register row.
    TaxBooks b;
    b.closeMonth(2026, 5);
    Withholding w;
    w.payDate = QDate(2026, 5, 5);
    w.kind = QStringLiteral("dividend");
    w.gross = Money{100000};
    const QString before = snapshot(b.d());
    const OpResult r = b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true);
    QVERIFY(!r.ok());
    QCOMPARE(snapshot(b.d()), before);

    // A failure writing the register row takes the document back too.
    w.payDate = QDate(2026, 6, 5);
    failOn(b.d(), QStringLiteral("ABORT"), QStringLiteral("INSERT ON withholding"));
    QCOMPARE(b.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true).error,
             QStringLiteral("Диск пълен"));
    QCOMPARE(snapshot(b.d()), before);
}

QTEST_GUILESS_MAIN(TestProfitTax)
#include "tst_profittax.moc"
