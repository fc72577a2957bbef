// A supplier's credit or debit note on the purchase of a fixed asset in the register.

#include "postfixture.h"

#include "core/documentrepository.h"
#include "core/ledger.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/closing.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// A machine bought for 1 200,00 + 20 % on 204 on 02.03.2026 and put in use in March: 10 % a year in the books,
// 10,00 a month, 15 % for tax, 15,00 a month.
struct AssetNotes : PostBooks {
    qint64 bill = 0;
    qint64 machine = 0;

    AssetNotes()
    {
        account(QStringLiteral("204"), QStringLiteral("active"));
        account(QStringLiteral("241"), QStringLiteral("passive"));
        account(QStringLiteral("603"), QStringLiteral("expense"));
        account(QStringLiteral("609"), QStringLiteral("expense"));
        bill = purchase(120000, QStringLiteral("Д-1"));
        machine = asset(QStringLiteral("ДА-1"), 120000);
    }
    AssetService assets() const { return AssetService{d(), Keeper}; }

    qint64 purchase(qint64 base, const QString &number, const QDate &date = QDate(2026, 3, 2))
    {
        DocumentInput in = single(QStringLiteral("ФП"), bgWithVat, QStringLiteral("204"), base, number);
        in.date = date;
        const OpResult r = service().save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    qint64 asset(const QString &no, qint64 cost, const QDate &on = QDate(2026, 3, 2))
    {
        FixedAsset a;
        a.inventoryNo = no;
        a.name = QStringLiteral("Машина");
        a.commissionedOn = on;
        a.cost = Money{cost};
        a.rate = Decimal{10'000'000};
        a.taxRate = Decimal{15'000'000};
        const OpResult r = assets().save(a);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    OpResult note(bool credit, qint64 base, const QDate &date, qint64 asset = 0)
    {
        ReceivedNote n;
        n.credit = credit;
        n.number = QStringLiteral("%1-%2").arg(credit ? "К" : "Д").arg(date.day());
        n.issued = n.received = date;
        n.base = Money{base};
        n.reason = QStringLiteral("цена");
        n.asset = asset;
        return service().receivedNote(bill, n);
    }
    // The machine's cost at the first day of the month in the books and for tax, and what 204 holds.
    QString costs(int year, int month) const
    {
        const FixedAsset a = *assets().asset(machine);
        return QStringLiteral("%1/%2/%3")
            .arg(assets().costAt(a, year, month, false).cents)
            .arg(assets().costAt(a, year, month, true).cents)
            .arg(Ledger(*db).balance(QStringLiteral("204"), QDate(year, month, 1).addDays(-1)).cents);
    }
    // The month's depreciation of the machine, in the books and for tax, as its accrual records it.
    QString accrued(int year, int month) const
    {
        if (!assets().accrue(year, month, true).ok())
            return QStringLiteral("not accrued");
        return QStringLiteral("%1/%2")
            .arg(count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE asset_id = ? AND year = ? AND "
                                      "month = ?"),
                       {machine, year, month}))
            .arg(count(QStringLiteral("SELECT tax_cents FROM asset_depreciation WHERE asset_id = ? AND year = ? AND "
                                      "month = ?"),
                       {machine, year, month}));
    }
};

} // namespace

class TestAssetNotes : public QObject {
    Q_OBJECT

private slots:
    void notesChangeTheCost();
    void refusals();
    void noteTakesTheMonthsDepreciation_data();
    void noteTakesTheMonthsDepreciation();
    void disposals_data();
    void disposals();
    void noteOnASoldAsset();
    void soldAssetOnTheIncomeStatement_data();
    void soldAssetOnTheIncomeStatement();
    void noteToASaleOfAnotherYear_data();
    void noteToASaleOfAnotherYear();
    void noteDatedBeforeTheDisposal_data();
    void noteDatedBeforeTheDisposal();
    void protocolOnASoldAsset();
    void noteBeforeAnAccruedMonth();
    void noteAfterASecondDisposal();
    void commissionedConstruction_data();
    void commissionedConstruction();
    void afterTheYearsCarry_data();
    void afterTheYearsCarry();
    void beforeTheYearIsWhole();
};

// April takes 10,00 and 15,00 of 1 200,00. A credit note of 240,00 on 20.04 makes the cost 960,00 from May in both
// books: 960,00 × 10 % / 12 = 8,00 and × 15 % / 12 = 12,00. A debit note of 120,00 on 10.05 makes it 1 080,00 from
// June: 9,00 and 13,50. 204 holds the cost throughout.
void TestAssetNotes::notesChangeTheCost()
{
    AssetNotes b;
    QCOMPARE(b.accrued(2026, 4), QStringLiteral("1000/1500"));
    const OpResult credit = b.note(true, 24000, QDate(2026, 4, 20));
    QVERIFY2(credit.ok(), qPrintable(credit.error));
    QCOMPARE(b.costs(2026, 4), QStringLiteral("120000/120000/120000"));
    QCOMPARE(b.costs(2026, 5), QStringLiteral("96000/96000/96000"));
    QCOMPARE(b.accrued(2026, 5), QStringLiteral("800/1200"));
    const OpResult debit = b.note(false, 12000, QDate(2026, 5, 10));
    QVERIFY2(debit.ok(), qPrintable(debit.error));
    QVERIFY(b.lastRecord().action.endsWith(QStringLiteral("; стойността на актив ДА-1 се променя с 120,00 EUR")));
    QCOMPARE(b.costs(2026, 6), QStringLiteral("108000/108000/108000"));
    QCOMPARE(b.accrued(2026, 6), QStringLiteral("900/1350"));

    // The register keeps the notes' changes: their stornos are refused, and so is the purchase's, each naming the
    // supplier's note the register takes instead.
    QCOMPARE(b.service().storno(credit.id, QDate(2026, 6, 30)).error,
             QStringLiteral("ПКИ К-20 промени стойността на актив ДА-1 в регистъра и не се сторнира: промяната остава в "
                            "регистъра. Поправете я с дебитно известие на доставчика към ФП Д-1 за актива ДА-1."));
    QCOMPARE(b.service().storno(b.bill, QDate(2026, 6, 30)).error,
             QStringLiteral("ПКИ К-20 към ФП Д-1 промени стойността на актив ДА-1 в регистъра и не се сторнира, затова "
                            "не се сторнира и ФП Д-1: поправете покупката с кредитно известие на доставчика към нея за "
                            "актива ДА-1, а ако активът не е на фирмата, отпишете го и въведете известието след това."));
}

void TestAssetNotes::refusals()
{
    AssetNotes b;
    QCOMPARE(b.accrued(2026, 4), QStringLiteral("1000/1500"));
    const QString before = b.content();
    // Outside the register the 960,00 left on 204 would be less than the machine's 1 200,00.
    QCOMPARE(b.note(true, 24000, QDate(2026, 4, 20), AssetLife::NoAsset).error,
             QStringLiteral("След ПКИ К-20 по сметка 204 остават 960,00 EUR, а активите по нея в регистъра (ДА-1) са "
                            "за 1\u00A0200,00 EUR: изберете актива, чиято стойност намалява известието."));
    // 1 195,00 off would leave 5,00, less than the 10,00 already depreciated.
    QCOMPARE(b.note(true, 119500, QDate(2026, 4, 20)).error,
             QStringLiteral("ПКИ К-20 намалява стойността на актив ДА-1 до 5,00 EUR (данъчната до 5,00 EUR), под "
                            "амортизацията му дотук, 10,00 EUR (данъчна 15,00 EUR): стойността му може да се намали с "
                            "най-много 1\u00A0185,00 EUR."));
    QCOMPARE(b.content(), before);

    // With a second asset on 204 the note names its own.
    b.purchase(50000, QStringLiteral("Д-2"));
    const qint64 second = b.asset(QStringLiteral("ДА-2"), 50000);
    const QString two = b.content();
    QCOMPARE(b.note(true, 24000, QDate(2026, 4, 20)).error,
             QStringLiteral("По сметка 204 в регистъра са активите ДА-1, ДА-2: изберете актива, чиято стойност "
                            "променя известието."));
    QCOMPARE(b.content(), two);
    QVERIFY(b.note(true, 24000, QDate(2026, 4, 20), b.machine).ok());
    QCOMPARE(b.costs(2026, 5), QStringLiteral("96000/96000/146000"));
    QCOMPARE(b.assets().costAt(*b.assets().asset(second), 2026, 5, false), Money{50000});
    // Nor does a debit note outside the register take 204 above it: it goes to the machine.
    const QString lowered = b.content();
    QCOMPARE(b.note(false, 1000, QDate(2026, 4, 21), AssetLife::NoAsset).error,
             QStringLiteral("След ПДИ Д-21 по сметка 204 стават 1\u00A0470,00 EUR, а активите по нея в регистъра "
                            "(ДА-1, ДА-2) са за 1\u00A0460,00 EUR: изберете актива, чиято стойност увеличава "
                            "известието."));
    QCOMPARE(b.content(), lowered);
    QVERIFY(b.note(false, 1000, QDate(2026, 4, 21), b.machine).ok());
    QCOMPARE(b.costs(2026, 5), QStringLiteral("97000/97000/147000"));
}

void TestAssetNotes::noteTakesTheMonthsDepreciation_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("june"); // an impairment of 20.06.2026 posted before the note; 0 none
    QTest::addColumn<QString>("refusal");
    // A press bought for 5 000,00 on 10.02.2025 and put in use then: 24 % in the books, 100,00 a month, 12 % for
    // tax, 50,00 a month; 1 200,00 accrued through 02.2026. A credit note of 10.03.2026 lowers the cost from April;
    // March still takes 100,00 (50,00 for tax) of the 5 000,00: 1 300,00 and 650,00 through March, so the cost may
    // fall by at most 3 700,00.
    QTest::newRow("3 800,00 refused")
        << qint64(380000) << qint64(0)
        << QStringLiteral("ПКИ К-10 намалява стойността на актив ДА-5 до 1\u00A0200,00 EUR (данъчната до "
                          "1\u00A0200,00 EUR), под амортизацията му дотук, 1\u00A0300,00 EUR (данъчна 650,00 EUR): "
                          "стойността му може да се намали с най-много 3\u00A0700,00 EUR.");
    QTest::newRow("3 700,00 allowed") << qint64(370000) << qint64(0) << QString();
    // Impaired by 3 000,00 on 20.06.2026 (allowed alone: 5 000,00 − 1 600,00 through June), a note of x before it
    // leaves 2 000,00 − x at the end of June against 1 300,00 + 3 × (5 000,00 − x) × 2 %: at most 400,00 / 0,94 ≈
    // 425,53. In cents 42 553: 457 447 / 50 = 9 148,94 → 9 149, 130 000 + 27 447 = 157 447 = 200 000 − 42 553;
    // 42 554 leaves 157 446 against 157 447. The tax book, without the impairment: 4 574,46 against 600,00 + 50,00 +
    // 3 × 45,74 = 787,22.
    QTest::newRow("425,53 before June's impairment allowed") << qint64(42553) << qint64(-300000) << QString();
    QTest::newRow("425,54 before June's impairment refused")
        << qint64(42554) << qint64(-300000)
        << QStringLiteral("ПКИ К-10 намалява стойността на актив ДА-5 към края на 06.2026 до 1\u00A0574,46 EUR "
                          "(данъчната до 4\u00A0574,46 EUR), под амортизацията му дотогава, 1\u00A0574,47 EUR "
                          "(данъчна 787,22 EUR): стойността му може да се намали с най-много 425,53 EUR.");
}

void TestAssetNotes::noteTakesTheMonthsDepreciation()
{
    QFETCH(qint64, base);
    QFETCH(qint64, june);
    QFETCH(QString, refusal);
    AssetNotes b;
    const qint64 bill = b.purchase(500000, QStringLiteral("Д-5"), QDate(2025, 2, 10));
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-5");
    a.name = QStringLiteral("Преса");
    a.commissionedOn = QDate(2025, 2, 10);
    a.cost = Money{500000};
    a.rate = Decimal{24'000'000};
    a.taxRate = Decimal{12'000'000};
    const qint64 press = b.assets().save(a).id;
    for (int month = 3; month <= 14; ++month)
        QVERIFY(b.assets().accrue(2025 + (month - 1) / 12, (month - 1) % 12 + 1, true).ok());
    if (june != 0) {
        const OpResult impaired =
            AssetLife{b.d(), Keeper}.revalue(press, QDate(2026, 6, 20), Money{june}, QStringLiteral("609"), true);
        QVERIFY2(impaired.ok(), qPrintable(impaired.error));
    }
    ReceivedNote n;
    n.credit = true;
    n.number = QStringLiteral("К-10");
    n.issued = n.received = QDate(2026, 3, 10);
    n.base = Money{base};
    n.reason = QStringLiteral("цена");
    n.asset = press;
    const QString before = b.content();
    const OpResult r = b.service().receivedNote(bill, n);
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    if (june != 0) {
        // Accrued through June, the cost after the impairment is all depreciated.
        for (int month = 3; month <= 6; ++month)
            QVERIFY(b.assets().accrue(2026, month, true).ok());
        const FixedAsset card = *b.assets().asset(press);
        QCOMPARE(b.assets().costAt(card, 2026, 7, false).cents, 157447);
        QCOMPARE(b.assets().accumulatedBefore(card, 2026, 7, false).cents, 157447);
        return;
    }
    // From April 1 300,00 of cost against 1 300,00 depreciated: nothing more to accrue in the books.
    QVERIFY(b.assets().accrue(2026, 3, true).ok());
    const FixedAsset card = *b.assets().asset(press);
    QCOMPARE(b.assets().costAt(card, 2026, 4, false).cents, 130000);
    QCOMPARE(b.assets().accumulatedBefore(card, 2026, 4, false).cents, 130000);
    QCOMPARE(b.assets().dueFor(card, 2026, 4, false).cents, 0);
}

namespace {

// What 204 and 241 hold at the end of the month against the register's assets in use then: "cost/depreciation" of
// both, the books' first.
QString booksAndRegister(const AssetNotes &b, int year, int month)
{
    const QDate end = QDate(year, month, 1).addMonths(1).addDays(-1);
    qint64 cost = 0;
    qint64 accumulated = 0;
    for (const AssetState &s : b.assets().register_(year, month)) {
        if (s.asset.disposedOn.isValid() && s.asset.disposedOn <= end)
            continue;
        cost += s.cost.cents;
        accumulated += s.accumulated.cents;
    }
    const Ledger ledger(*b.db);
    return QStringLiteral("%1/%2 = %3/%4")
        .arg(ledger.balance(QStringLiteral("204"), end).cents)
        .arg(-ledger.balance(QStringLiteral("241"), end).cents)
        .arg(cost)
        .arg(accumulated);
}

} // namespace

// The machine sold in May or June beside a second one of 500,00 bought with Д-2 (10 %: 4,17 a month). April takes
// 10,00 of the machine; with a credit note of 240,00 on 20.04 May takes 8,00 of 960,00. Sold on 20.05 the machine
// leaves 1 200,00 − 10,00 = 1 190,00; sold on 20.06 after the note 960,00 − 18,00 = 942,00. A month already accrued
// for it is refused: its depreciation would stay on 241 with no asset; reversed, the month is accrued again for the
// second machine alone.
void TestAssetNotes::disposals_data()
{
    QTest::addColumn<bool>("note");
    QTest::addColumn<bool>("accrued"); // the disposal month before the disposal
    QTest::addColumn<qint64>("book");
    QTest::addColumn<QString>("books"); // 204/241 = the register, at the end of the disposal month

    QTest::newRow("before the month's accrual") << false << false << qint64(119000) << "50000/417 = 50000/417";
    QTest::newRow("after the month's accrual") << false << true << qint64(119000) << "50000/834 = 50000/834";
    QTest::newRow("with a note, before the month's accrual")
        << true << false << qint64(94200) << "50000/834 = 50000/834";
    QTest::newRow("with a note, after the month's accrual")
        << true << true << qint64(94200) << "50000/1251 = 50000/1251";
}

void TestAssetNotes::disposals()
{
    QFETCH(bool, note);
    QFETCH(bool, accrued);
    QFETCH(qint64, book);
    QFETCH(QString, books);
    AssetNotes b;
    b.purchase(50000, QStringLiteral("Д-2"));
    b.asset(QStringLiteral("ДА-2"), 50000);
    QCOMPARE(b.accrued(2026, 4), QStringLiteral("1000/1500"));
    if (note) {
        QVERIFY(b.note(true, 24000, QDate(2026, 4, 20), b.machine).ok());
        QCOMPARE(b.accrued(2026, 5), QStringLiteral("800/1200"));
    }
    const int month = note ? 6 : 5;
    const QDate sold(2026, month, 20);
    const AssetLife life{b.d(), Keeper};
    if (accrued) {
        const OpResult accrual = b.assets().accrue(2026, month, true);
        QVERIFY(accrual.ok());
        const QString before = b.content();
        QCOMPARE(life.dispose(b.machine, sold, QStringLiteral("sale"), QStringLiteral("609"), true).error,
                 QStringLiteral("За %1.2026 вече е начислена амортизация на актив ДА-1 (%2), а за месеца на "
                                "отписването и след него амортизация не се начислява: сторнирайте начислението, "
                                "отпишете актива и начислете месеца отново.")
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(QStringLiteral("МО ") + DocumentRepository(b.d()).load(accrual.id)->number));
        QCOMPARE(b.content(), before);
        // Reversed on its own day, the month's last: never before it.
        const QDate accrualDay = DocumentRepository(b.d()).load(accrual.id)->date;
        QCOMPARE(accrualDay, QDate(2026, month, 1).addMonths(1).addDays(-1));
        QVERIFY(b.service().storno(accrual.id, accrualDay).ok());
    }
    const OpResult r = life.dispose(b.machine, sold, QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.assets().asset(b.machine)->disposalBook.cents, book);
    if (accrued)
        QVERIFY(b.assets().accrue(2026, month, true).ok());
    QCOMPARE(booksAndRegister(b, 2026, month), books);
}

// A supplier's note to the purchase of a machine already sold goes to the result of its disposal, never to the cost
// of the other machine on 204. Until a note names the machine the purchase may be either's: the note names it, or is
// refused; after that the purchase knows it.
void TestAssetNotes::noteOnASoldAsset()
{
    AssetNotes b;
    b.purchase(50000, QStringLiteral("Д-2"));
    const qint64 other = b.asset(QStringLiteral("ДА-2"), 50000);
    QVERIFY(AssetLife(b.d(), Keeper).dispose(b.machine, QDate(2026, 4, 20), QStringLiteral("sale"), QStringLiteral("609"),
                                             true)
                .ok());
    const QString before = b.content();
    QCOMPARE(b.note(true, 24000, QDate(2026, 5, 10)).error,
             QStringLiteral("По сметка 204 в регистъра са активите ДА-1, ДА-2: изберете актива, чиято стойност "
                            "променя известието."));
    QCOMPARE(b.note(false, 24000, QDate(2026, 5, 10), AssetLife::NoAsset).error,
             QStringLiteral("Актив ДА-1 по сметка 204 е отписан на 20.04.2026 и може да е активът по ФП Д-1: изберете "
                            "го, за да отиде известието в резултата от отписването му, а не да остане по сметката без "
                            "актив."));
    QCOMPARE(b.content(), before);

    // 1 200,00 written off to 609, less the 240,00 of the credit note: 960,00; 204 keeps the other machine's 500,00.
    const OpResult credit = b.note(true, 24000, QDate(2026, 5, 10), b.machine);
    QVERIFY2(credit.ok(), qPrintable(credit.error));
    QVERIFY(b.lastRecord().action.endsWith(
        QStringLiteral("; актив ДА-1 е отписан: известието е по сметка 609 на резултата от отписването")));
    const Ledger ledger(*b.db);
    const QDate end(2026, 5, 31);
    QCOMPARE(ledger.balance(QStringLiteral("609"), end).cents, qint64(96000));
    QCOMPARE(ledger.balance(QStringLiteral("204"), end).cents, qint64(50000));
    QCOMPARE(b.assets().costAt(*b.assets().asset(other), 2026, 6, false), Money{50000});

    // Now the purchase knows its machine: a debit note of 120,00 goes there unasked, and no note of it to another.
    QVERIFY(b.note(false, 12000, QDate(2026, 5, 11)).ok());
    QCOMPARE(ledger.balance(QStringLiteral("609"), end).cents, qint64(108000));
    QCOMPARE(b.note(true, 1000, QDate(2026, 5, 12), other).error,
             QStringLiteral("ФП Д-1 е покупката на актив ДА-1: известието към нея не променя стойността на друг "
                            "актив."));
    QCOMPARE(b.note(true, 1000, QDate(2026, 5, 12), AssetLife::NoAsset).error,
             QStringLiteral("Актив ДА-1 по сметка 204 е отписан на 20.04.2026 и е активът по ФП Д-1: изберете го, за "
                            "да отиде известието в резултата от отписването му, а не да остане по сметката без актив."));
    QCOMPARE(ledger.balance(QStringLiteral("204"), end).cents, qint64(50000));
}

void TestAssetNotes::soldAssetOnTheIncomeStatement_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("storno"); // "", "red" or "reverse": the note taken back on 30.05
    QTest::addColumn<bool>("scrapped");  // the sale stornoed on 25.04 and the machine scrapped on 28.04 instead
    QTest::addColumn<qint64>("bookValue");
    QTest::addColumn<qint64>("sold"); // 10510
    QTest::addColumn<QString>("result"); // the account the sale takes the book value to
    QTest::newRow("a credit note")
        << true << qint64(24000) << "" << false << qint64(96000) << qint64(96000) << "609";
    QTest::newRow("a debit note")
        << false << qint64(12000) << "" << false << qint64(132000) << qint64(132000) << "609";
    QTest::newRow("a credit note, red storno")
        << true << qint64(24000) << "red" << false << qint64(120000) << qint64(120000) << "609";
    QTest::newRow("a credit note, reverse entry")
        << true << qint64(24000) << "reverse" << false << qint64(120000) << qint64(120000) << "609";
    QTest::newRow("a credit note after the sale's storno and a scrapping")
        << true << qint64(24000) << "" << true << qint64(96000) << qint64(0) << "609";
    QTest::newRow("705, a credit note")
        << true << qint64(24000) << "" << false << qint64(96000) << qint64(96000) << "705";
    QTest::newRow("705, a debit note")
        << false << qint64(12000) << "" << false << qint64(132000) << qint64(132000) << "705";
    QTest::newRow("705, a credit note, red storno")
        << true << qint64(24000) << "red" << false << qint64(120000) << qint64(120000) << "705";
    QTest::newRow("705, a credit note, reverse entry")
        << true << qint64(24000) << "reverse" << false << qint64(120000) << qint64(120000) << "705";
}

// The machine sold on 20.04 at its book value of 1 200,00 (609/204, nothing depreciated yet); the supplier's note of
// 10.05 to its purchase goes to 609 (a credit note of 240,00: 609 -240,00; a debit note of 120,00: +120,00). The
// book value of what was sold (10510) is the note's corrected one, all of 609 (10500): 960,00, or 1 320,00, and the
// year's loss the same; the note's storno brings back 1 200,00. With the sale stornoed (609 -1 200,00) and the
// machine scrapped to 609 instead (609/204 1 200,00), 609 holds 960,00 again but nothing was sold: 10510 0,00.
// Sold to 705 (705/204 1 200,00, its debit on 10500 and 10510), the note's 705 -240,00 lowers that debit to 960,00
// and puts nothing on the sales of long-term assets (15400, 15430).
void TestAssetNotes::soldAssetOnTheIncomeStatement()
{
    QFETCH(bool, credit);
    QFETCH(qint64, base);
    QFETCH(QString, storno);
    QFETCH(bool, scrapped);
    QFETCH(qint64, bookValue);
    QFETCH(qint64, sold);
    QFETCH(QString, result);
    AssetNotes b;
    b.account(QStringLiteral("705"), QStringLiteral("income"));
    const AssetLife life(b.d(), Keeper);
    const OpResult sale = life.dispose(b.machine, QDate(2026, 4, 20), QStringLiteral("sale"), result, true);
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    if (scrapped) {
        QVERIFY(b.service().storno(sale.id, QDate(2026, 4, 25)).ok());
        const OpResult scrap =
            life.dispose(b.machine, QDate(2026, 4, 28), QStringLiteral("scrap"), QStringLiteral("609"), true);
        QVERIFY2(scrap.ok(), qPrintable(scrap.error));
    }
    const OpResult note = b.note(credit, base, QDate(2026, 5, 10), b.machine);
    QVERIFY2(note.ok(), qPrintable(note.error));
    if (!storno.isEmpty()) {
        setSetting(b.d(), QStringLiteral("storno_reverse"),
                   storno == QLatin1String("reverse") ? QStringLiteral("1") : QStringLiteral("0"));
        const OpResult back = b.service().storno(note.id, QDate(2026, 5, 30));
        QVERIFY2(back.ok(), qPrintable(back.error));
    }
    const FormStatement pl =
        StatementForms{b.d(), Keeper, false}.incomeStatement({QDate(2026, 1, 1), QDate(2026, 12, 31)});
    QCOMPARE(pl.amount(QStringLiteral("10500")).cents, bookValue);
    QCOMPARE(pl.amount(QStringLiteral("10510")).cents, sold);
    QCOMPARE(pl.amount(QStringLiteral("15400")).cents, qint64(0));
    QCOMPARE(pl.amount(QStringLiteral("15430")).cents, qint64(0));
    QCOMPARE(pl.amount(QStringLiteral("19200")).cents, bookValue);
}

void TestAssetNotes::noteToASaleOfAnotherYear_data()
{
    QTest::addColumn<QDate>("saleDate");
    QTest::addColumn<QDate>("noteDate");
    QTest::addColumn<int>("year");
    QTest::addColumn<qint64>("costs"); // 10500
    QTest::addColumn<qint64>("sold");  // 10510
    QTest::newRow("sold in 2026, the note of 2027: 2026")
        << QDate(2026, 4, 20) << QDate(2027, 1, 15) << 2026 << qint64(120000) << qint64(120000);
    QTest::newRow("sold in 2026, the note of 2027: 2027")
        << QDate(2026, 4, 20) << QDate(2027, 1, 15) << 2027 << qint64(-24000) << qint64(0);
    QTest::newRow("sold in 2027, the note dated 2026: 2026")
        << QDate(2027, 1, 5) << QDate(2026, 12, 20) << 2026 << qint64(-24000) << qint64(0);
    QTest::newRow("sold in 2027, the note dated 2026: 2027")
        << QDate(2027, 1, 5) << QDate(2026, 12, 20) << 2027 << qint64(111000) << qint64(111000);
}

// The machine sold (609/204 at its book value: 1 200,00 on 20.04.2026; 1 110,00 on 05.01.2027, after April to
// December took 9 × 10,00), a supplier's credit note of 240,00 to its purchase posted after the sale to 609
// (609 -240,00). A year's 10510 holds the note only where it holds the sale: the note of 2027 to the sale of 2026 is
// on 2027's other costs alone (10500 -240,00, 10510 0,00); the note dated 20.12.2026 is 2026's (10500 -240,00,
// 10510 0,00), and 2027 holds the sale's 1 110,00 alone.
void TestAssetNotes::noteToASaleOfAnotherYear()
{
    QFETCH(QDate, saleDate);
    QFETCH(QDate, noteDate);
    QFETCH(int, year);
    QFETCH(qint64, costs);
    QFETCH(qint64, sold);
    AssetNotes b;
    for (int month = 4; month <= 12 && saleDate.year() == 2027; ++month)
        QCOMPARE(b.accrued(2026, month), QStringLiteral("1000/1500"));
    const OpResult sale =
        AssetLife(b.d(), Keeper).dispose(b.machine, saleDate, QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    const OpResult note = b.note(true, 24000, noteDate, b.machine);
    QVERIFY2(note.ok(), qPrintable(note.error));
    const FormStatement pl =
        StatementForms{b.d(), Keeper, false}.incomeStatement({QDate(year, 1, 1), QDate(year, 12, 31)});
    QCOMPARE(pl.amount(QStringLiteral("10500")).cents, costs);
    QCOMPARE(pl.amount(QStringLiteral("10510")).cents, sold);
}

void TestAssetNotes::noteDatedBeforeTheDisposal_data()
{
    QTest::addColumn<QString>("noteStamp"); // the note's posting stamp; the disposal's is 09:00:00 that day
    QTest::newRow("posted a minute after the disposal") << QStringLiteral("2026-04-20T09:01:00");
    QTest::newRow("posted in the disposal's second") << QStringLiteral("2026-04-20T09:00:00");
    QTest::newRow("posted after the clock went back") << QStringLiteral("2026-04-20T08:10:00");
}

// A credit note dated 15.04, before the disposal of 20.04 but entered after it, went to the disposal's result (609):
// the disposal's storno would bring the machine back at 1 200,00 with the note's 240,00 left on 609, so it waits
// for the note's storno, whatever the clock said as the note was posted.
void TestAssetNotes::noteDatedBeforeTheDisposal()
{
    QFETCH(QString, noteStamp);
    AssetNotes b;
    const OpResult disposed =
        AssetLife(b.d(), Keeper).dispose(b.machine, QDate(2026, 4, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(disposed.ok(), qPrintable(disposed.error));
    const OpResult credit = b.note(true, 24000, QDate(2026, 4, 15), b.machine);
    QVERIFY2(credit.ok(), qPrintable(credit.error));
    const QString stamp = QStringLiteral("UPDATE documents SET posted_at = ? WHERE id = ?");
    b.db->exec(stamp, {QStringLiteral("2026-04-20T09:00:00"), disposed.id});
    b.db->exec(stamp, {noteStamp, credit.id});
    QCOMPARE(Ledger(*b.db).balance(QStringLiteral("609"), QDate(2026, 4, 30)).cents, qint64(96000));
    const QString before = b.content();
    const QString refusal = b.service().storno(disposed.id, QDate(2026, 4, 25)).error;
    QVERIFY2(refusal.endsWith(QStringLiteral("отписването не се сторнира, докато известието стои. Сторнирайте първо "
                                             "известието.")),
             qPrintable(refusal));
    QCOMPARE(b.content(), before);
    QVERIFY(b.service().storno(credit.id, QDate(2026, 4, 25)).ok());
    QVERIFY(b.service().storno(disposed.id, QDate(2026, 4, 25)).ok());
    QCOMPARE(b.costs(2026, 5), QStringLiteral("120000/120000/120000"));
}

// A press bought from the German supplier on 02.03 by protocol for 500,00 (Дт 204, self-charged VAT), ДА-2 of 500,00,
// sold on 20.04 at its book value (609/204 500,00, nothing accrued). The supplier's credit note of 100,00 to the
// protocol is self-charged with a protocol of its own, which goes to 609: 400,00, and so does the book value of what
// was sold (10510); with 100,00 of other costs on 609 on 10.03, the other costs (10500) are 500,00. The sale's storno waits for that protocol's, as for a note; then the press is back at 500,00.
void TestAssetNotes::protocolOnASoldAsset()
{
    AssetNotes b;
    DocumentInput in =
        PostBooks::single(QStringLiteral("ПР"), b.german, QStringLiteral("204"), 50000, QStringLiteral("П-1"));
    in.date = QDate(2026, 3, 2);
    in.deal = QStringLiteral("ОН");
    const OpResult bought = b.service().save(in, true);
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    const qint64 press = b.asset(QStringLiteral("ДА-2"), 50000);
    const OpResult sale =
        AssetLife(b.d(), Keeper).dispose(press, QDate(2026, 4, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    ReceivedNote n;
    n.credit = true;
    n.number = QStringLiteral("GS-7");
    n.issued = n.received = QDate(2026, 5, 10);
    n.base = Money{10000};
    n.reason = QStringLiteral("цена");
    n.asset = press;
    const OpResult protocol = b.service().receivedNote(bought.id, n);
    QVERIFY2(protocol.ok(), qPrintable(protocol.error));
    const Ledger ledger(*b.db);
    QCOMPARE(ledger.balance(QStringLiteral("609"), QDate(2026, 5, 31)).cents, qint64(40000));
    QVERIFY(b.service().save(PostBooks::order(QStringLiteral("609"), QStringLiteral("503"), 10000), true).ok());
    const FormStatement pl =
        StatementForms{b.d(), Keeper, false}.incomeStatement({QDate(2026, 1, 1), QDate(2026, 12, 31)});
    QCOMPARE(pl.amount(QStringLiteral("10500")).cents, qint64(50000));
    QCOMPARE(pl.amount(QStringLiteral("10510")).cents, qint64(40000));
    const QString before = b.content();
    QCOMPARE(b.service().storno(sale.id, QDate(2026, 5, 20)).error,
             QStringLiteral("Протоколът %1 по известие към покупката на актив ДА-2 е осчетоводен по сметката на "
                            "резултата от отписването с %2: отписването не се сторнира, докато протоколът стои. "
                            "Сторнирайте първо протокола.")
                 .arg(DocumentRepository(b.d()).reference(protocol.id), DocumentRepository(b.d()).reference(sale.id)));
    QCOMPARE(b.content(), before);
    QVERIFY(b.service().storno(protocol.id, QDate(2026, 5, 20)).ok());
    const OpResult back = b.service().storno(sale.id, QDate(2026, 5, 20));
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(b.assets().costAt(*b.assets().asset(press), 2026, 6, false), Money{50000});
    QCOMPARE(ledger.balance(QStringLiteral("609"), QDate(2026, 5, 31)).cents, qint64(10000));
}

// With April and May accrued at 10,00, a note dated in April would change May's value after its accrual: refused,
// naming May's accrual; one dated in May changes June's, not yet accrued.
void TestAssetNotes::noteBeforeAnAccruedMonth()
{
    AssetNotes b;
    QCOMPARE(b.accrued(2026, 4), QStringLiteral("1000/1500"));
    QCOMPARE(b.accrued(2026, 5), QStringLiteral("1000/1500"));
    const QString before = b.content();
    QCOMPARE(b.note(true, 24000, QDate(2026, 4, 20)).error,
             QStringLiteral("Амортизацията на актив ДА-1 за 05.2026 е начислена с МО 2 по стойността му преди ПКИ К-20 "
                            "от 20.04.2026: сторнирайте първо МО 2 и след ПКИ К-20 начислете месеца отново."));
    QCOMPARE(b.content(), before);
    QVERIFY(b.note(true, 24000, QDate(2026, 5, 20)).ok());
    QCOMPARE(b.costs(2026, 6), QStringLiteral("96000/96000/96000"));
}

// Sold on 20.04 to 609, the order stornoed on 25.04, scrapped on 28.04 to 603: a credit note of 240,00 goes to the
// result of the disposal that stands, 603 at 1 200,00 − 240,00 = 960,00, and 609 keeps nothing.
void TestAssetNotes::noteAfterASecondDisposal()
{
    AssetNotes b;
    const AssetLife life(b.d(), Keeper);
    const OpResult sold =
        life.dispose(b.machine, QDate(2026, 4, 20), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    QVERIFY(b.service().storno(sold.id, QDate(2026, 4, 25)).ok());
    const OpResult scrapped =
        life.dispose(b.machine, QDate(2026, 4, 28), QStringLiteral("scrap"), QStringLiteral("603"), true);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    const OpResult credit = b.note(true, 24000, QDate(2026, 5, 10), b.machine);
    QVERIFY2(credit.ok(), qPrintable(credit.error));
    const Ledger ledger(*b.db);
    QCOMPARE(ledger.balance(QStringLiteral("603"), QDate(2026, 5, 31)).cents, qint64(96000));
    QCOMPARE(ledger.balance(QStringLiteral("609"), QDate(2026, 5, 31)).cents, qint64(0));
}

void TestAssetNotes::commissionedConstruction_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("asset");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("after"); // "207/204/the card's cost from May", cents
    QTest::newRow("the purchase's storno")
        << "storno" << qint64(0)
        << QStringLiteral("След сторното по сметка 207 остават 0,00 EUR, а активите по нея в регистъра (ДА-2) са за "
                          "1 000,00 EUR. Активът остава, докато е в регистъра: осчетоводете първо покупката, "
                          "която го заменя, после сторнирайте ФП Д-2.")
        << QString();
    // 100,00 + 20,00 off on 10.04.2026: 900,00 from May, on 204 where the asset is.
    QTest::newRow("a credit note") << "note" << qint64(0) << QString() << QStringLiteral("0/90000/90000");
    QTest::newRow("a credit note outside the register")
        << "note" << AssetLife::NoAsset
        << QStringLiteral("Актив ДА-2 по сметка 207 е въведен в експлоатация по сметка 204 на 31.03.2026 и може да е "
                          "активът по ФП Д-2: изберете го, за да отиде известието по сметка 204, а не да остане по "
                          "сметката без актив.")
        << QString();
}

// ДА-2, a construction asset on 207 built by ФП Д-2 (1 000,00 + 20 %, 02.03.2026), commissioned onto 204 on 31.03.2026
// (Дт 204 Кт 207 1 000,00) and depreciated for April. The purchase's storno would leave 207 at −1 000,00 with ДА-2
// depreciating 1 000,00; a supplier's credit note booked Кт 207 100,00 would leave ДА-2 at 1 000,00 on 204.
void TestAssetNotes::commissionedConstruction()
{
    QFETCH(QString, change);
    QFETCH(qint64, asset);
    QFETCH(QString, refusal);
    QFETCH(QString, after);
    AssetNotes b;
    b.account(QStringLiteral("207"), QStringLiteral("active"));
    DocumentInput in = PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("207"), 100000,
                                         QStringLiteral("Д-2"));
    in.date = QDate(2026, 3, 2);
    const OpResult bought = b.service().save(in, true);
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    b.bill = bought.id;
    FixedAsset a = *b.assets().asset(b.asset(QStringLiteral("ДА-2"), 100000));
    a.accountCode = QStringLiteral("207");
    QVERIFY(b.assets().save(a).ok());
    AssetPlace place;
    place.kind = assetkind::Construction;
    const AssetLife life(b.d(), Keeper);
    QVERIFY(life.setPlace(a.id, place).ok());
    const OpResult in204 = life.commission(a.id, QDate(2026, 3, 31), QStringLiteral("204"), true);
    QVERIFY2(in204.ok(), qPrintable(in204.error));
    QVERIFY(b.assets().accrue(2026, 4, true).ok());
    const QString before = b.content();
    const OpResult r = change == QLatin1String("storno") ? b.service().storno(bought.id, QDate(2026, 4, 20))
                                                         : b.note(true, 10000, QDate(2026, 4, 10), asset);
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    const Ledger ledger(*b.db);
    QCOMPARE(QStringLiteral("%1/%2/%3")
                 .arg(ledger.balance(QStringLiteral("207"), QDate(2026, 4, 30)).cents)
                 .arg(ledger.balance(QStringLiteral("204"), QDate(2026, 4, 30)).cents - 120000)
                 .arg(b.assets().costAt(*b.assets().asset(a.id), 2026, 5, false).cents),
             after);
}

void TestAssetNotes::afterTheYearsCarry_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("a credit note outside the register")
        << "note"
        << "След ПКИ К-10 по сметка 204 остават 960,00 EUR, а активите по нея в регистъра (ДА-1) са за 1\u00A0200,00 "
           "EUR: изберете актива, чиято стойност намалява известието.";
    QTest::newRow("the purchase's storno")
        << "storno"
        << "След сторното по сметка 204 остават 0,00 EUR, а активите по нея в регистъра (ДА-1) са за 1\u00A0200,00 "
           "EUR. Активът остава, докато е в регистъра: осчетоводете първо покупката, която го заменя, после "
           "сторнирайте ФП Д-1.";
}

// 2026, the first year of the books, has no openings; closed and carried, 2027 opens with 204 at 1 200,00, and the
// 2026 purchase is in those openings: 204 holds 1 200,00, not 2 400,00. In 2027 a credit note of 240,00 outside the
// register would leave 960,00 for the machine's 1 200,00, the purchase's storno 0,00.
void TestAssetNotes::afterTheYearsCarry()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    AssetNotes b;
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"));
    QCOMPARE(b.accrued(2026, 4), QStringLiteral("1000/1500"));
    const ClosingService closing{b.d(), Keeper};
    QVERIFY(closing.closeYear(2026).ok());
    const OpResult carried = closing.carryForward(2026, false);
    QVERIFY2(carried.ok(), qPrintable(carried.error));
    const QString before = b.content();
    const OpResult r = change == QLatin1String("storno") ? b.service().storno(b.bill, QDate(2027, 1, 10))
                                                         : b.note(true, 24000, QDate(2027, 1, 10), AssetLife::NoAsset);
    QCOMPARE(r.error, refusal);
    QCOMPARE(b.content(), before);
    QCOMPARE(b.assets().heldOn(QStringLiteral("204")), Money{120000});
}

// 2026 opens with cash only and is carried before its close; ФП Д-2 of 800,00 dated 18.12.2026 is keyed after the
// carry, its ДА-2 in the register: 204 holds 1 200,00 + 800,00 = 2 000,00, not the carried 1 200,00, so the storno
// of Д-2 in 2027 would leave 1 200,00 for the register's 2 000,00.
void TestAssetNotes::beforeTheYearIsWhole()
{
    AssetNotes b;
    b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) "
                              "VALUES ('501', 2026, NULL, 500000)"));
    const ClosingService closing{b.d(), Keeper};
    const OpResult carried = closing.carryForward(2026, true);
    QVERIFY2(carried.ok(), qPrintable(carried.error));
    const qint64 late = b.purchase(80000, QStringLiteral("Д-2"), QDate(2026, 12, 18));
    b.asset(QStringLiteral("ДА-2"), 80000, QDate(2026, 12, 18));
    QCOMPARE(b.assets().heldOn(QStringLiteral("204")), Money{200000});
    const QString before = b.content();
    QCOMPARE(b.service().storno(late, QDate(2027, 1, 20)).error,
             QStringLiteral("След сторното по сметка 204 остават 1\u00A0200,00 EUR, а активите по нея в регистъра "
                            "(ДА-1, ДА-2) са за 2\u00A0000,00 EUR. Активът остава, докато е в регистъра: осчетоводете "
                            "първо покупката, която го заменя, после сторнирайте ФП Д-2."));
    QCOMPARE(b.content(), before);
}

QTEST_GUILESS_MAIN(TestAssetNotes)
#include "tst_assetnotes.moc"
