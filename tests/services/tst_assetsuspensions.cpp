// The end of an asset's conservation after months accrued while it lasted.

#include "machinecard.h"
#include "postfixture.h"

#include "services/assetlife.h"
#include "services/assets.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Keeper = QStringLiteral("Иван Петров");

// A machine of 12 000,00 in use from 12.2025, 200,00 a month (20 %), 300,00 in the tax book (30 %), suspended from
// 01.2026, and a computer of 2 400,00 beside it, 100,00 a month; January to June 2026 accrued for the computer alone
// (МО 1 to МО 6), or January to March posted and April saved as a draft (МО 4).
struct Suspended : PostBooks {
    qint64 machine = 0;

    explicit Suspended(bool taxToo, int posted = 6, bool draft = false)
    {
        for (const char *code : {"204", "205", "241", "603"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        FixedAsset a = machineCard();
        machine = saved(a);
        a.inventoryNo = QStringLiteral("ДА-2");
        a.name = QStringLiteral("Компютър");
        a.accountCode = QStringLiteral("205");
        a.taxCategory = QStringLiteral("IV");
        a.cost = Money{240000};
        a.rate = Decimal{50'000'000};
        a.taxRate = Decimal{20'000'000};
        saved(a);
        if (const OpResult r = life().suspend(machine, QDate(2026, 1, 1), QDate(), taxToo, QStringLiteral("Ремонт"));
            !r.ok())
            qFatal("%s", qPrintable(r.error));
        for (int month = 1; month <= posted + (draft ? 1 : 0); ++month) {
            if (const OpResult r = assets().accrue(2026, month, month <= posted); !r.ok())
                qFatal("%s", qPrintable(r.error));
        }
    }
    qint64 saved(const FixedAsset &a) const
    {
        const OpResult r = assets().save(a);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    AssetService assets() const { return AssetService{d(), Keeper}; }
    AssetLife life() const { return AssetLife{d(), Keeper}; }
    // The machine's depreciation due for the month, in the books and in the tax book.
    std::pair<qint64, qint64> due(int month) const
    {
        const FixedAsset a = *assets().asset(machine);
        return {assets().dueFor(a, 2026, month, false).cents, assets().dueFor(a, 2026, month, true).cents};
    }
};

} // namespace

class TestAssetSuspensions : public QObject {
    Q_OBJECT

private slots:
    void endAfterMonthsAccruedWithoutTheAsset_data();
    void endAfterMonthsAccruedWithoutTheAsset();
    void endBeforeADraftAccruedWithoutTheAsset();
    void endBeforeMonthsOfAnAssetWrittenOff_data();
    void endBeforeMonthsOfAnAssetWrittenOff();
};

void TestAssetSuspensions::endAfterMonthsAccruedWithoutTheAsset_data()
{
    QTest::addColumn<bool>("taxToo");
    QTest::addColumn<int>("last");      // the last month of the conservation in 2026
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("inUse");     // the machine's first month of 2026 in use, with 200,00 and 300,00 due
    const QString three = QStringLiteral("За 04.2026 вече са начислени амортизации без актива ДА-1, тогава в "
                                         "консервация (МО 4): последният месец на консервацията трябва да е 06.2026 "
                                         "или по-късен. За по-ранен край сторнирайте първо МО 4, МО 5, МО 6, после "
                                         "приключете консервацията и начислете месеците отново.");
    // April to June would stand in use with nothing accrued, and their accruals posted refuse them again.
    QTest::newRow("before the months accrued") << true << 3 << three << 4;
    // The tax book took its 300,00 of each month; the books none.
    QTest::newRow("before the months accrued, in the books only") << false << 3 << three << 4;
    QTest::newRow("before the last month accrued")
        << true << 5
        << QStringLiteral("За 06.2026 вече са начислени амортизации без актива ДА-1, тогава в консервация (МО 6): "
                          "последният месец на консервацията трябва да е 06.2026 или по-късен. За по-ранен край "
                          "сторнирайте първо МО 6, после приключете консервацията и начислете месеца отново.")
        << 6;
    QTest::newRow("with the last month accrued") << true << 6 << QString() << 7;
    QTest::newRow("after the last month accrued") << true << 8 << QString() << 9;
}

void TestAssetSuspensions::endAfterMonthsAccruedWithoutTheAsset()
{
    QFETCH(bool, taxToo);
    QFETCH(int, last);
    QFETCH(QString, refusal);
    QFETCH(int, inUse);
    Suspended b(taxToo);
    const QString before = b.content();
    const OpResult ended = b.life().resume(b.machine, QDate(2026, last, 1));
    QCOMPARE(ended.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(b.content(), before);
        // The way the refusal names: the accruals stornoed on 10.07.2026, the conservation ends, the months again.
        for (int month = 6; month > last; --month) {
            const OpResult storno = b.service().storno(b.assets().documentFor(2026, month), QDate(2026, 7, 10));
            QVERIFY2(storno.ok(), qPrintable(storno.error));
        }
        const OpResult again = b.life().resume(b.machine, QDate(2026, last, 1));
        QVERIFY2(again.ok(), qPrintable(again.error));
    }
    QCOMPARE(b.due(inUse - 1).first, qint64(0));
    QCOMPARE(b.due(inUse), std::make_pair(qint64(20000), qint64(30000)));
}

// The conservation ends with 03.2026 beside April's draft for the computer alone: the draft, which would leave out
// the machine's 200,00 (300,00 in the tax book), is refused at posting, and April accrued again takes them.
void TestAssetSuspensions::endBeforeADraftAccruedWithoutTheAsset()
{
    Suspended b(true, 3, true);
    const qint64 april = b.assets().documentFor(2026, 4);
    QVERIFY(april != 0);
    const OpResult ended = b.life().resume(b.machine, QDate(2026, 3, 1));
    QVERIFY2(ended.ok(), qPrintable(ended.error));
    QCOMPARE(b.service().post(april).error,
             QStringLiteral("Черновата МО от 30.04.2026 начислява за 04.2026 амортизация на актив ДА-1 0,00 EUR "
                            "(данъчна 0,00 EUR), а по плана сега тя е 200,00 EUR (данъчна 300,00 EUR): начислете "
                            "месеца отново."));
    const OpResult again = b.assets().accrue(2026, 4, true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(b.d()
                 .scalar(QStringLiteral("SELECT group_concat(d.amount_cents || '/' || d.tax_cents) FROM "
                                        "asset_depreciation d JOIN documents doc ON doc.id = d.document_id WHERE "
                                        "d.asset_id = ? AND d.year = 2026 AND d.month = 4 AND doc.status = 'posted'"),
                         {b.machine})
                 .toString(),
             QStringLiteral("20000/30000"));
}

void TestAssetSuspensions::endBeforeMonthsOfAnAssetWrittenOff_data()
{
    QTest::addColumn<QString>("disposal"); // "posted", "draft", "june" (posted, June accrued), "closed" (2026 after it)
    QTest::addColumn<QString>("refusal");  // of the end with 03.2026
    const QString head = QStringLiteral("За 04.2026 вече са начислени амортизации без актива ДА-1, тогава в "
                                        "консервация (МО 4): последният месец на консервацията трябва да е 05.2026 или "
                                        "по-късен.");
    QTest::newRow("the disposal stornoed first")
        << "posted"
        << head + QStringLiteral(" За по-ранен край сторнирайте първо отписването (МО 6), после МО 4, МО 5, приключете "
                                 "консервацията, начислете месеците отново и отпишете актива отново.");
    QTest::newRow("the disposal's draft deleted first")
        << "draft"
        << head + QStringLiteral(" За по-ранен край изтрийте първо черновата на отписването от 15.06.2026, после МО "
                                 "4, МО 5, приключете консервацията, начислете месеците отново и отпишете актива "
                                 "отново.");
    // June accrued for the computer alone after the sale (МО 7) would leave the machine in use and never accrued
    // then once the disposal is taken back.
    QTest::newRow("the disposal stornoed first, June accrued")
        << "june"
        << head + QStringLiteral(" За по-ранен край сторнирайте първо отписването (МО 6), после МО 4, МО 5, МО 7, "
                                 "приключете консервацията, начислете отново месеците до 05.2026, отпишете актива "
                                 "отново и начислете отново следващите.");
    // The disposal stays: its storno would fall in a closed month.
    QTest::newRow("the disposal's year closed")
        << "closed"
        << head + QStringLiteral(" Отписването (МО 6) не може да се сторнира. Период 12.2026 е приключен. Отключете го "
                                 "от Файл › Периоди.");
}

// The machine in conservation from 01.2026 with January to May accrued for the computer alone (МО 1 to МО 5), sold
// on 15.06.2026 with nothing accrued of it (МО 6: 12 000,00 to 609). The conservation ended with 03.2026 leaves April
// and May in use, 200,00 each (300,00 in the tax book), and no accrual takes a machine written off: the end is
// refused and changes nothing. Following it, the disposal taken back first, the machine sold again writes off
// 400,00 of depreciation and 11 600,00 to 609, and 11 400,00 in the tax book (12 000,00 less April and May).
void TestAssetSuspensions::endBeforeMonthsOfAnAssetWrittenOff()
{
    QFETCH(QString, disposal);
    QFETCH(QString, refusal);
    Suspended b(true, 5);
    b.account(QStringLiteral("609"), QStringLiteral("active_passive"));
    const QDate sold(2026, 6, 15);
    const OpResult first = b.life().dispose(b.machine, sold, QStringLiteral("sale"), QStringLiteral("609"),
                                            disposal != QLatin1String("draft"));
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(b.codes(first.id), QStringList{QStringLiteral("609/204 1200000")});
    const bool june = disposal == QLatin1String("june");
    if (june) {
        const OpResult accrued = b.assets().accrue(2026, 6, true);
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    }
    if (disposal == QLatin1String("closed")) {
        for (int month = 1; month <= 12; ++month)
            b.closeMonth(2026, month);
    }
    const QString before = b.content();
    QCOMPARE(b.life().resume(b.machine, QDate(2026, 3, 1)).error, refusal);
    QCOMPARE(b.content(), before);
    if (disposal == QLatin1String("closed")) {
        // Ended with May, the machine written off leaves no month in use.
        const OpResult ended = b.life().resume(b.machine, QDate(2026, 5, 1));
        QVERIFY2(ended.ok(), qPrintable(ended.error));
        return;
    }
    // The way the refusal names, on 10.07.2026.
    const QDate day(2026, 7, 10);
    const OpResult undone = disposal == QLatin1String("draft") ? b.service().deleteDraft(first.id)
                                                               : b.service().storno(first.id, day);
    QVERIFY2(undone.ok(), qPrintable(undone.error));
    for (int month = 4; month <= (june ? 6 : 5); ++month) {
        const OpResult storno = b.service().storno(b.assets().documentFor(2026, month), day);
        QVERIFY2(storno.ok(), qPrintable(storno.error));
    }
    const OpResult ended = b.life().resume(b.machine, QDate(2026, 3, 1));
    QVERIFY2(ended.ok(), qPrintable(ended.error));
    for (int month = 4; month <= 5; ++month) {
        const OpResult accrued = b.assets().accrue(2026, month, true);
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    }
    const OpResult again = b.life().dispose(b.machine, sold, QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(b.codes(again.id), (QStringList{QStringLiteral("241/204 40000"), QStringLiteral("609/204 1160000")}));
    QCOMPARE(b.d().scalar(QStringLiteral("SELECT disposal_tax_cents FROM fixed_assets WHERE id = ?"), {b.machine})
                 .toLongLong(),
             qint64(1140000));
    if (june) {
        // June again, for the computer alone: the machine was sold in it.
        const OpResult accrued = b.assets().accrue(2026, 6, true);
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
        QCOMPARE(b.d()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM asset_depreciation d JOIN documents doc ON doc.id = "
                                            "d.document_id WHERE d.asset_id = ? AND d.month = 6 AND "
                                            "d.amount_cents <> 0 AND doc.status = 'posted' AND doc.storno_of IS NULL"),
                             {b.machine})
                     .toInt(),
                 0);
    }
}

QTEST_GUILESS_MAIN(TestAssetSuspensions)
#include "tst_assetsuspensions.moc"
