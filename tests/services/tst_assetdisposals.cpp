// A disposal of a fixed asset through the program: what the asset's card keeps of it, what its storno takes back and
// what it leaves the storno of an earlier accrual.

#include "machinecard.h"
#include "postfixture.h"

#include "core/datetext.h"
#include "core/documentrepository.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/profittax.h"
#include "services/statementforms.h"
#include "services/statementparts.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");
const QDate Sold(2026, 6, 30);

// A machine of 12 000,00 from 01.2026 over 5 years: 200,00 a month, 300,00 in the tax book (30 %), accrued for
// January to May (МО 1 to МО 5: 1 000,00 on 241, 1 500,00 in the tax book).
struct Disposals : PostBooks {
    qint64 machine = 0;

    // With `computer`, a computer of 2 400,00 on 205 beside it, 100,00 a month (50 %), 500,00 on 241 by May, and
    // both bought on 05.01.2026 (Дт 204 Кт 401 12 000,00, Дт 205 Кт 401 2 400,00).
    explicit Disposals(bool computer = false)
    {
        for (const char *code : {"204", "205", "241", "603", "609"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        FixedAsset a = machineCard();
        const OpResult saved = assets().save(a);
        if (!saved.ok())
            qFatal("%s", qPrintable(saved.error));
        machine = saved.id;
        if (computer) {
            a.inventoryNo = QStringLiteral("ДА-2");
            a.name = QStringLiteral("Компютър");
            a.accountCode = QStringLiteral("205");
            a.taxCategory = QStringLiteral("IV");
            a.cost = Money{240000};
            a.rate = Decimal{50'000'000};
            a.taxRate = Decimal{20'000'000};
            if (const OpResult other = assets().save(a); !other.ok())
                qFatal("%s", qPrintable(other.error));
            for (const auto &[code, cents] : {std::pair{"204", 1200000}, std::pair{"205", 240000}}) {
                DocumentInput in = order(QString::fromLatin1(code), QStringLiteral("401"), cents);
                in.date = QDate(2026, 1, 5);
                const EntryLine line =
                    posted(QString::fromLatin1(code), QStringLiteral("401"), cents, QStringLiteral("Покупка"));
                if (const OpResult bought = service().saveLines(in, {line}, true);
                    !bought.ok())
                    qFatal("%s", qPrintable(bought.error));
            }
        }
        for (int month = 1; month <= 5; ++month) {
            if (const OpResult r = assets().accrue(2026, month, true); !r.ok())
                qFatal("%s", qPrintable(r.error));
        }
    }
    AssetService assets() const { return AssetService{d(), Keeper}; }
    AssetLife life() const { return AssetLife{d(), Keeper}; }
    FixedAsset card() const { return *assets().asset(machine); }
    // Sold on 30.06.2026: Дт 241 Кт 204 1 000,00 and Дт 609 Кт 204 11 000,00 (МО 6 when posted).
    qint64 sell(bool post = true) const
    {
        const OpResult sold = life().dispose(machine, Sold, QStringLiteral("sale"), QStringLiteral("609"), post);
        if (!sold.ok())
            qFatal("%s", qPrintable(sold.error));
        return sold.id;
    }
    // "title amount" of the profit tax rows of 2026 for the values of assets written off.
    QStringList writtenOffRows() const
    {
        QStringList out;
        for (const TaxAdjustment &row : ProfitTaxService(d(), Keeper).compute(2026).adjustments) {
            if (row.title.contains(QStringLiteral("отписани активи")))
                out << QStringLiteral("%1 %2").arg(row.title).arg(row.amount.cents);
        }
        return out;
    }
    // The tax plan and the accounting plan of 2026 for the machine.
    std::pair<qint64, qint64> plan() const
    {
        for (const AssetPlanRow &row : assets().plan(2026)) {
            if (row.asset.id == machine)
                return {row.accounting.cents, row.tax.cents};
        }
        return {};
    }
};

} // namespace

class TestAssetDisposals : public QObject {
    Q_OBJECT

private slots:
    void cardKeepsTheDisposalDate_data();
    void cardKeepsTheDisposalDate();
    void stornoPutsTheAssetBackInUse();
    void accrualStornoInTheNextYear();
    void monthAccruedAgainCountsOnce_data();
    void monthAccruedAgainCountsOnce();
    void stornoRefused_data();
    void stornoRefused();
    void stornoAfterMonthsOfNothing_data();
    void stornoAfterMonthsOfNothing();
    void accrualStornoBeforeADisposal_data();
    void accrualStornoBeforeADisposal();
    void purchaseStornoAfterATypedDisposal();
    void stornoKeepsTheDaysBeforeIt_data();
    void stornoKeepsTheDaysBeforeIt();
    void historyAndASecondDisposal();
    void disposalBeforeALaterEvent_data();
    void disposalBeforeALaterEvent();
};

void TestAssetDisposals::cardKeepsTheDisposalDate_data()
{
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QDate>("typed");
    QTest::addColumn<QString>("refusal");
    const QString posted = QStringLiteral("Актив ДА-1 е отписан на 30.06.2026 с МО 6: датата на отписването не се "
                                          "променя и не се изтрива в картона. Ако активът е още на фирмата, "
                                          "сторнирайте МО 6.");
    QTest::newRow("cleared") << true << QDate() << posted;
    QTest::newRow("moved") << true << QDate(2026, 7, 31) << posted;
    QTest::newRow("moved, the disposal a draft")
        << false << QDate(2026, 7, 31)
        << QStringLiteral("Актив ДА-1 е отписан на 30.06.2026 с черновата МО от 30.06.2026: датата на отписването не "
                          "се променя и не се изтрива в картона. Ако активът е още на фирмата, изтрийте черновата МО "
                          "от 30.06.2026.");
    QTest::newRow("kept, the name changed") << true << Sold << QString();
    // The card reads a drafted disposal as none: saved without its date, the card keeps it for the posting.
    QTest::newRow("cleared, the disposal a draft") << false << QDate() << QString();
}

void TestAssetDisposals::cardKeepsTheDisposalDate()
{
    QFETCH(bool, posted);
    QFETCH(QDate, typed);
    QFETCH(QString, refusal);
    Disposals b;
    const qint64 sold = b.sell(posted);
    FixedAsset a = b.card();
    a.name = QStringLiteral("Машина за рязане");
    a.disposedOn = typed;
    const QString before = b.content();
    const OpResult saved = b.assets().save(a);
    QCOMPARE(saved.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.card().name, QStringLiteral("Машина за рязане"));
    if (!posted)
        QVERIFY(b.service().post(sold).ok());
    QCOMPARE(b.card().disposedOn, Sold);
    QCOMPARE(b.card().disposalBook.cents, qint64(1100000));
}

void TestAssetDisposals::stornoPutsTheAssetBackInUse()
{
    Disposals b;
    const qint64 sold = b.sell();
    QCOMPARE(b.writtenOffRows(), QStringList({QStringLiteral("Счетоводна балансова стойност на отписани активи 1100000"),
                                              QStringLiteral("Данъчна стойност на отписани активи 1050000")}));
    QCOMPARE(b.ledger(QStringLiteral("204")), qint64(-1200000));
    // The sale fell through: the order stornoed on 10.07.2026.
    const OpResult storno = b.service().storno(sold, QDate(2026, 7, 10));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    const FixedAsset a = b.card();
    QVERIFY(!a.disposedOn.isValid());
    QVERIFY(a.disposalKind.isEmpty());
    QCOMPARE(a.disposalBook.cents, qint64(0));
    QCOMPARE(a.disposalTax.cents, qint64(0));
    // The history keeps the disposal and its storno.
    QCOMPARE(b.life().events(b.machine, {}, {}).size(), 2);
    QCOMPARE(b.ledger(QStringLiteral("204")), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("241")), qint64(-100000));
    QCOMPARE(b.ledger(QStringLiteral("609")), qint64(0));
    // June and July accrue 200,00 each (300,00 in the tax book); the plan of 2026 is the whole year's.
    QCOMPARE(b.assets().dueFor(a, 2026, 7, false).cents, qint64(20000));
    QCOMPARE(b.assets().dueFor(a, 2026, 7, true).cents, qint64(30000));
    QCOMPARE(b.plan(), std::make_pair(qint64(240000), qint64(360000)));
    for (int month : {6, 7})
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    QCOMPARE(b.ledger(QStringLiteral("241")), qint64(-140000));
    QCOMPARE(b.writtenOffRows(), QStringList());
    // Disposed of again, with what was accrued since: 1 400,00 and 10 600,00.
    const OpResult again = b.life().dispose(b.machine, QDate(2026, 8, 20), QStringLiteral("scrap"),
                                            QStringLiteral("609"), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(b.card().disposalBook.cents, qint64(1060000));
}

// January to December 2026 accrued, 12 × 300,00 = 3 600,00 in the tax book; December's accrual stornoed on
// 10.01.2027 and the tax rate lowered to 20 % (200,00 a month): 2026 keeps its 3 600,00; 2027 takes its 12 × 200,00
// less the 100,00 by which December 2026 now stands lower in the tax book, 2 300,00.
void TestAssetDisposals::accrualStornoInTheNextYear()
{
    Disposals b;
    for (int month = 6; month <= 12; ++month)
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    const auto taxDepreciation = [&](int year) {
        for (const TaxAdjustment &row : ProfitTaxService(b.d(), Keeper).compute(year).adjustments) {
            if (row.title == QStringLiteral("Годишни данъчни амортизации"))
                return row.amount.cents;
        }
        return qint64(0);
    };
    QCOMPARE(taxDepreciation(2026), qint64(360000));
    const OpResult storno = b.service().storno(b.assets().documentFor(2026, 12), QDate(2027, 1, 10));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    FixedAsset a = b.card();
    a.taxRate = Decimal{20'000'000};
    const OpResult saved = b.assets().save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(taxDepreciation(2026), qint64(360000));
    QCOMPARE(taxDepreciation(2027), qint64(230000));
}

void TestAssetDisposals::monthAccruedAgainCountsOnce_data()
{
    // With the computer: 40,00 a month in the tax book, 100,00 on 241. January to December 2026 accrued, December
    // stornoed on 10.01.2027 and accrued again (dated 31.12.2026); 2027 by the plan. The register of 12.2026 holds
    // the machine as the books stood on 31.12.2026: 12 x 200,00 = 2 400,00, a book value of 9 600,00.
    QTest::addColumn<QString>("change"); // made between the storno and the accrual again
    QTest::addColumn<bool>("computer");
    QTest::addColumn<qint64>("tax2026");
    QTest::addColumn<qint64>("tax2027");
    // 12 x 300,00 + 12 x 40,00 in each year; 12 x 200,00 and 12 x 100,00 held, not December twice.
    QTest::newRow("the same again") << QString() << true << qint64(408000) << qint64(408000);
    // The machine at 20 % from then: 11 x 300,00 + 200,00 + 480,00; then 12 x 200,00 + 480,00.
    QTest::newRow("a lower tax rate") << QStringLiteral("rate") << true << qint64(398000) << qint64(288000);
    // The machine sold on 15.12.2026: 11 x 300,00 + 480,00, none in its month of sale; then the computer's 480,00.
    // December accrued again for the computer alone leaves the machine's December of 31.12.2026 as it stood.
    QTest::newRow("after a sale in the month") << QStringLiteral("sale") << true << qint64(378000) << qint64(48000);
    QTest::newRow("after a sale in the month, the machine alone")
        << QStringLiteral("sale") << false << qint64(330000) << qint64(0);
    // The machine suspended in both books from 01.12.2026: 2026 keeps the 12 x 300,00 it held at its end, 2027
    // takes December's 300,00 back; the computer's 480,00 in each year.
    QTest::newRow("after a suspension from the month")
        << QStringLiteral("suspension") << true << qint64(408000) << qint64(18000);
    QTest::newRow("after a suspension from the month, the machine alone")
        << QStringLiteral("suspension") << false << qint64(360000) << qint64(-30000);
}

void TestAssetDisposals::monthAccruedAgainCountsOnce()
{
    QFETCH(QString, change);
    QFETCH(bool, computer);
    QFETCH(qint64, tax2026);
    QFETCH(qint64, tax2027);
    Disposals b(computer);
    for (int month = 6; month <= 12; ++month)
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    const OpResult storno = b.service().storno(b.assets().documentFor(2026, 12), QDate(2027, 1, 10));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    if (change == QLatin1String("rate")) {
        FixedAsset a = b.card();
        a.taxRate = Decimal{20'000'000};
        const OpResult saved = b.assets().save(a);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
    } else if (change == QLatin1String("sale")) {
        const OpResult sold =
            b.life().dispose(b.machine, QDate(2026, 12, 15), QStringLiteral("sale"), QStringLiteral("609"), true);
        QVERIFY2(sold.ok(), qPrintable(sold.error));
    } else if (change == QLatin1String("suspension")) {
        const OpResult suspended = b.life().suspend(b.machine, QDate(2026, 12, 1), QDate(), true, QString());
        QVERIFY2(suspended.ok(), qPrintable(suspended.error));
    }
    // The machine alone leaves nothing to accrue again.
    const OpResult again = b.assets().accrue(2026, 12, true);
    QCOMPARE(again.error, computer ? QString() : QStringLiteral("Няма активи за амортизиране през 12.2026."));
    const auto taxDepreciation = [&](int year) {
        for (const TaxAdjustment &row : ProfitTaxService(b.d(), Keeper).compute(year).adjustments) {
            if (row.title == QStringLiteral("Годишни данъчни амортизации"))
                return row.increase ? -row.amount.cents : row.amount.cents; // taken back: adds to the result
        }
        return qint64(0);
    };
    QCOMPARE(taxDepreciation(2026), tax2026);
    QCOMPARE(taxDepreciation(2027), tax2027);
    for (const AssetState &s : b.assets().register_(2026, 12)) {
        if (s.asset.id != b.machine) {
            QCOMPARE(s.accumulated.cents, qint64(120000));
            continue;
        }
        QCOMPARE(s.accumulated.cents, qint64(240000));
        QCOMPARE((s.cost - s.accumulated).cents, qint64(960000));
    }
}

void TestAssetDisposals::stornoRefused_data()
{
    QTest::addColumn<QString>("stands"); // what stands on the disposal
    QTest::addColumn<QDate>("date");     // of the storno
    QTest::addColumn<QString>("refusal");
    QTest::newRow("another year")
        << QString() << QDate(2027, 1, 10)
        << QStringLiteral("МО 6 отписва актив ДА-1 на 30.06.2026 и се сторнира с дата в 2027 г.: данъчният резултат "
                          "за 2026 г. е с отписването. Ако активът е още на фирмата, заведете го отново като нов "
                          "актив.");
    // Another machine from June, 100,00 a month: June accrued without ДА-1 (МО 7).
    QTest::newRow("a month accrued without the asset")
        << QStringLiteral("accrual") << QDate(2026, 7, 10)
        << QStringLiteral("Амортизациите за 06.2026 са начислени с МО 7 без актив ДА-1, отписан с МО 6: сторнирайте "
                          "начислението, после сторнирайте отписването и начислете месеца отново.");
    // The same left as a draft: a draft is deleted, not stornoed.
    QTest::newRow("a month's draft accrual without the asset")
        << QStringLiteral("draft accrual") << QDate(2026, 7, 10)
        << QStringLiteral("Амортизациите за 06.2026 са начислени с МО (чернова) без актив ДА-1, отписан с МО 6: "
                          "изтрийте черновата на начислението, после сторнирайте отписването и начислете месеца "
                          "отново.");
}

void TestAssetDisposals::stornoRefused()
{
    QFETCH(QString, stands);
    QFETCH(QDate, date);
    QFETCH(QString, refusal);
    Disposals b;
    const qint64 sold = b.sell();
    if (stands.endsWith(QLatin1String("accrual"))) {
        FixedAsset other = b.card();
        other.id = 0;
        other.inventoryNo = QStringLiteral("ДА-2");
        other.cost = Money{600000};
        other.commissionedOn = QDate(2026, 5, 10);
        other.disposedOn = {};
        QVERIFY(b.assets().save(other).ok());
        QVERIFY(b.assets().accrue(2026, 6, stands == QLatin1String("accrual")).ok());
    }
    const QString before = b.content();
    QCOMPARE(b.service().storno(sold, date).error, refusal);
    QCOMPARE(b.content(), before);
}

void TestAssetDisposals::stornoAfterMonthsOfNothing_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QString>("refusal");
    // Land on 201 of 50 000,00, never depreciated: written off by Дт 609 Кт 201 50 000,00.
    QTest::newRow("land") << QStringLiteral("land") << QString();
    // 1 200,00 from 2020, depreciated in full in both books by the openings through 05.2026.
    QTest::newRow("depreciated in full") << QStringLiteral("full") << QString();
    // The same with 600,00 in the tax book: June would take 30,00 there (30 % of 1 200,00 a year).
    QTest::newRow("depreciated in full in accounting only")
        << QStringLiteral("tax left")
        << QStringLiteral("Амортизациите за 06.2026 са начислени с МО 7 без актив ДА-2, отписан с МО 6: сторнирайте "
                          "начислението, после сторнирайте отписването и начислете месеца отново.");
}

// Written off on 30.06.2026 (МО 6), June and July accrued for the machine (МО 7, МО 8), the order stornoed on
// 10.08.2026: back in use, the asset would have taken nothing in those months in either book.
void TestAssetDisposals::stornoAfterMonthsOfNothing()
{
    QFETCH(QString, asset);
    QFETCH(QString, refusal);
    Disposals b;
    b.account(QStringLiteral("201"), QStringLiteral("active_passive"));
    FixedAsset a = b.card();
    a.id = 0;
    a.inventoryNo = QStringLiteral("ДА-2");
    if (asset == QLatin1String("land")) {
        a.name = QStringLiteral("Земя");
        a.accountCode = QStringLiteral("201");
        a.method = assetmethod::None;
        a.cost = Money{5000000};
    } else {
        a.name = QStringLiteral("Стар струг");
        a.commissionedOn = QDate(2020, 1, 1);
        a.cost = Money{120000};
        a.openingAccumulated = Money{120000};
        a.openingTaxAccumulated = Money{asset == QLatin1String("full") ? 120000 : 60000};
        a.openingUntil = QDate(2026, 5, 31);
    }
    const OpResult saved = b.assets().save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const OpResult sold = b.life().dispose(saved.id, Sold, QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    for (int month : {6, 7})
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    QCOMPARE(b.ledger(QStringLiteral("603")), qint64(140000));
    const QString before = b.content();
    QCOMPARE(b.service().storno(sold.id, QDate(2026, 8, 10)).error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    const FixedAsset back = *b.assets().asset(saved.id);
    QVERIFY(!back.disposedOn.isValid());
    QCOMPARE(b.ledger(back.accountCode), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("609")), qint64(0));
    for (bool tax : {false, true})
        QCOMPARE(b.assets().dueFor(back, 2026, 8, tax).cents, qint64(0));
}

void TestAssetDisposals::accrualStornoBeforeADisposal_data()
{
    QTest::addColumn<bool>("throughTheProgram");
    QTest::addColumn<QString>("refusal");
    // A date typed on the card wrote nothing off: March's accrual is stornoed as any other.
    QTest::newRow("date typed on the card") << false << QString();
    QTest::newRow("disposal order")
        << true
        << QStringLiteral("МО 3 начислява амортизация за 03.2026 на актив ДА-1, а активът е отписан на 30.06.2026 "
                          "(МО 6) заедно с натрупаната дотогава амортизация: начислението не се сторнира, докато "
                          "отписването остава в регистъра. Сторнирайте първо отписването.");
}

void TestAssetDisposals::accrualStornoBeforeADisposal()
{
    QFETCH(bool, throughTheProgram);
    QFETCH(QString, refusal);
    Disposals b;
    if (throughTheProgram) {
        b.sell();
    } else {
        FixedAsset a = b.card();
        a.disposedOn = Sold;
        QVERIFY(b.assets().save(a).ok());
    }
    const qint64 march = b.assets().documentFor(2026, 3);
    QCOMPARE(b.service().storno(march, QDate(2026, 7, 10)).error, refusal);
    QCOMPARE(b.ledger(QStringLiteral("603")), refusal.isEmpty() ? qint64(80000) : qint64(100000));
}

// Bought by МО 6 (Дт 204 Кт 401 12 000,00), written off by hand by МО 7 (Дт 241 1 000,00, Дт 609 11 000,00) and
// the date typed on the card: the purchase's storno would leave 204 at −12 000,00.
void TestAssetDisposals::purchaseStornoAfterATypedDisposal()
{
    Disposals b;
    DocumentInput in = PostBooks::order(QStringLiteral("204"), QStringLiteral("401"), 1200000);
    in.date = QDate(2026, 1, 5);
    const OpResult bought = b.service().saveLines(
        in, {posted(QStringLiteral("204"), QStringLiteral("401"), 1200000, QStringLiteral("Машина"))}, true);
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    in.date = Sold;
    const OpResult written = b.service().saveLines(
        in, {posted(QStringLiteral("241"), QStringLiteral("204"), 100000, QStringLiteral("Амортизация")),
             posted(QStringLiteral("609"), QStringLiteral("204"), 1100000, QStringLiteral("Балансова стойност"))},
        true);
    QVERIFY2(written.ok(), qPrintable(written.error));
    FixedAsset a = b.card();
    a.disposedOn = Sold;
    QVERIFY(b.assets().save(a).ok());
    QCOMPARE(b.service().storno(bought.id, QDate(2026, 7, 10)).error,
             QStringLiteral("След сторното по сметка 204 остават \u221212\u00A0000,00 EUR, а актив ДА-1 по нея е "
                            "отписан на 30.06.2026: МО 6 не се сторнира, докато отписването остава в регистъра."));
}

void TestAssetDisposals::stornoKeepsTheDaysBeforeIt_data()
{
    QTest::addColumn<QDate>("on");
    QTest::addColumn<QString>("weights");     // of 241 over the asset accounts at the end of the day
    QTest::addColumn<qint64>("writtenOff");   // the machine's depreciation written off from 01.01.2026
    QTest::addColumn<QString>("lines");       // the balance sheet's 02220 (204) and 02230 (205)
    QTest::addColumn<qint64>("sold");         // the income statement's book value of assets sold
    QTest::addColumn<QString>("disposal");    // in force on the machine's card
    // 241: the machine 1 000,00, the computer 500,00; 204 12 000,00, 205 2 400,00.
    QTest::newRow("the day before the disposal")
        << QDate(2026, 6, 29) << QStringLiteral("204 100000, 205 50000") << qint64(0)
        << QStringLiteral("1100000 190000") << qint64(0) << QString();
    // Sold on 30.06: 204 and the machine's 1 000,00 on 241 written off, 241 holds the computer's 500,00 alone.
    QTest::newRow("between the disposal and its storno")
        << QDate(2026, 7, 5) << QStringLiteral("205 50000") << qint64(100000) << QStringLiteral("0 190000")
        << qint64(1100000) << QStringLiteral("30.06.2026 sale 1100000");
    QTest::newRow("the day before the storno")
        << QDate(2026, 7, 9) << QStringLiteral("205 50000") << qint64(100000) << QStringLiteral("0 190000")
        << qint64(1100000) << QStringLiteral("30.06.2026 sale 1100000");
    // The storno of 10.07 takes both back.
    QTest::newRow("the storno's day")
        << QDate(2026, 7, 10) << QStringLiteral("204 100000, 205 50000") << qint64(0)
        << QStringLiteral("1100000 190000") << qint64(0) << QString();
}

// Sold by МО 6 on 30.06.2026, the order stornoed on 10.07.2026; the statements drawn afterwards.
void TestAssetDisposals::stornoKeepsTheDaysBeforeIt()
{
    QFETCH(QDate, on);
    QFETCH(QString, weights);
    QFETCH(qint64, writtenOff);
    QFETCH(QString, lines);
    QFETCH(qint64, sold);
    QFETCH(QString, disposal);
    Disposals b(true);
    const OpResult storno = b.service().storno(b.sell(), QDate(2026, 7, 10));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    QStringList split;
    const QHash<QString, Money> found = statements::depreciationWeights(b.d(), QStringLiteral("241"), on);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        split << QStringLiteral("%1 %2").arg(it.key()).arg(it.value().cents);
    split.sort();
    QCOMPARE(split.join(QStringLiteral(", ")), weights);
    const ReportRange range{QDate(2026, 1, 1), on};
    for (const statements::AssetDepreciation &a : statements::registerDepreciation(b.d(), range).assets) {
        if (a.assetId == b.machine)
            QCOMPARE(a.writtenOff.cents, writtenOff);
    }
    const StatementForms forms{b.d(), Keeper, false};
    const FormStatement bs = forms.balanceSheet(range);
    QCOMPARE(QStringLiteral("%1 %2").arg(bs.amount(QStringLiteral("02220")).cents).arg(
                 bs.amount(QStringLiteral("02230")).cents),
             lines);
    QCOMPARE(forms.incomeStatement(range).amount(QStringLiteral("10510")).cents, sold);
    const std::optional<FixedAsset::Disposal> d = b.card().disposalOn(on);
    QCOMPARE(d ? QStringLiteral("%1 %2 %3").arg(dateText(d->on), d->kind).arg(d->book.cents) : QString(), disposal);
}

// The card's history keeps the disposal and its storno; the machine is disposed of again, and what refers to its
// disposal reads the one that stands.
void TestAssetDisposals::historyAndASecondDisposal()
{
    Disposals b;
    const qint64 first = b.sell();
    const OpResult storno = b.service().storno(first, QDate(2026, 7, 10));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    for (int month : {6, 7})
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    // 1 400,00 accrued, 10 600,00 its book value.
    const OpResult again = b.life().dispose(b.machine, QDate(2026, 8, 20), QStringLiteral("scrap"),
                                            QStringLiteral("609"), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    const QString stornoRef = DocumentRepository(b.d()).reference(storno.id);
    const QString secondRef = DocumentRepository(b.d()).reference(again.id);
    QStringList history;
    for (const AssetEvent &e : b.life().events(b.machine, {}, {}))
        history << QStringLiteral("%1 %2 %3 %4")
                       .arg(dateText(e.date), AssetLife::eventTitle(e))
                       .arg(e.amount.cents)
                       .arg(e.note);
    QCOMPARE(history,
             QStringList({QStringLiteral("30.06.2026 Отписване -1100000 Отписване на ДА-1 Машина: продажба · "
                                         "сторнирано с ")
                              + stornoRef,
                          QStringLiteral("10.07.2026 Сторно на отписване 1100000 ") + stornoRef
                              + QStringLiteral(": активът е отново в употреба"),
                          QStringLiteral("20.08.2026 Отписване -1060000 Отписване на ДА-1 Машина: брак")}));
    const FixedAsset a = b.card();
    QCOMPARE(a.disposedOn, QDate(2026, 8, 20));
    QCOMPARE(a.disposalBook.cents, qint64(1060000));
    QCOMPARE(a.disposalOn(QDate(2026, 7, 31)).has_value(), false);
    QCOMPARE(a.disposalOn(QDate(2026, 7, 1))->kind, QStringLiteral("sale"));
    QCOMPARE(a.disposalOn(QDate(2026, 8, 31))->kind, QStringLiteral("scrap"));
    // The storno of March's accrual names the disposal that stands.
    QCOMPARE(b.service().storno(b.assets().documentFor(2026, 3), QDate(2026, 8, 25)).error,
             QStringLiteral("МО 3 начислява амортизация за 03.2026 на актив ДА-1, а активът е отписан на 20.08.2026 "
                            "(%1) заедно с натрупаната дотогава амортизация: начислението не се сторнира, докато "
                            "отписването остава в регистъра. Сторнирайте първо отписването.")
                 .arg(secondRef));
    // The second disposal's storno puts it back in use again, the first's mark kept.
    const OpResult back = b.service().storno(again.id, QDate(2026, 8, 31));
    QVERIFY2(back.ok(), qPrintable(back.error));
    QVERIFY(!b.card().disposedOn.isValid());
    QCOMPARE(b.card().undone.size(), 2);
    QCOMPARE(b.ledger(QStringLiteral("204")), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("241")), qint64(-140000));
}

void TestAssetDisposals::disposalBeforeALaterEvent_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("refusal");
    // Revalued by +1 000,00 on 10.07.2026 (Дт 204 Кт 114): a sale dated 30.06.2026 would write off 12 000,00 of the
    // 13 000,00 on 204 and leave the reserve standing.
    QTest::newRow("revaluation")
        << QStringLiteral("revaluation")
        << QStringLiteral("Събитието „Преоценка“ на актив ДА-1 е от 10.07.2026, след датата на отписването: "
                          "отпишете актива на 10.07.2026 или след това.");
    QTest::newRow("improvement")
        << QStringLiteral("improvement")
        << QStringLiteral("Събитието „Подобрение“ на актив ДА-1 е от 15.07.2026, след датата на отписването: "
                          "отпишете актива на 15.07.2026 или след това.");
    // A move to another place or a conservation from 10.07 changes no value: the sale of 30.06 goes through.
    QTest::newRow("a move since") << QStringLiteral("transfer") << QString();
    QTest::newRow("a conservation since") << QStringLiteral("conservation") << QString();
    // Sold on 30.06.2026 and the order stornoed on 10.07: the machine is in use, and its sale of 29.06 goes through.
    QTest::newRow("a disposal stornoed since") << QStringLiteral("stornoed disposal") << QString();
}

void TestAssetDisposals::disposalBeforeALaterEvent()
{
    QFETCH(QString, event);
    QFETCH(QString, refusal);
    Disposals b;
    b.account(QStringLiteral("114"), QStringLiteral("active_passive"));
    OpResult changed;
    QDate on = Sold;
    if (event == QLatin1String("revaluation")) {
        changed = b.life().revalue(b.machine, QDate(2026, 7, 10), Money{100000}, QStringLiteral("114"), true);
    } else if (event == QLatin1String("improvement")) {
        changed = b.life().improve(b.machine, QDate(2026, 7, 15), Money{50000}, QStringLiteral("Двигател"));
    } else if (event == QLatin1String("transfer")) {
        changed = b.life().transfer(b.machine, QDate(2026, 7, 10), 0, QStringLiteral("Склад Б"), 0, QString());
    } else if (event == QLatin1String("conservation")) {
        changed = b.life().suspend(b.machine, QDate(2026, 7, 10), QDate(), true, QStringLiteral("Ремонт"));
    } else {
        changed = b.life().dispose(b.machine, Sold, QStringLiteral("sale"), QStringLiteral("609"), true);
        QVERIFY2(changed.ok(), qPrintable(changed.error));
        changed = b.service().storno(changed.id, QDate(2026, 7, 10));
        on = Sold.addDays(-1);
    }
    QVERIFY2(changed.ok(), qPrintable(changed.error));
    const QString before = b.content();
    QCOMPARE(b.life().dispose(b.machine, on, QStringLiteral("sale"), QStringLiteral("609"), true).error, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(b.content(), before);
}

QTEST_GUILESS_MAIN(TestAssetDisposals)
#include "tst_assetdisposals.moc"
