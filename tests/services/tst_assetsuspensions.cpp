// The end of an asset's conservation after months accrued while it lasted.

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
        FixedAsset a;
        a.inventoryNo = QStringLiteral("ДА-1");
        a.name = QStringLiteral("Машина");
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = QDate(2025, 12, 15);
        a.cost = Money{1200000};
        a.rate = Decimal{20'000'000};
        a.taxRate = Decimal{30'000'000};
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
};

void TestAssetSuspensions::endAfterMonthsAccruedWithoutTheAsset_data()
{
    QTest::addColumn<bool>("taxToo");
    QTest::addColumn<int>("last");      // the last month of the conservation in 2026
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("inUse");     // the machine's first month of 2026 in use, with 200,00 and 300,00 due
    const QString three = QStringLiteral("За 04.2026 вече са начислени амортизации без актив ДА-1, тогава в консервация "
                                         "(МО 4): последният месец на консервацията е 06.2026 или по-късен. За "
                                         "по-ранен край сторнирайте първо МО 4, МО 5, МО 6, после приключете "
                                         "консервацията и начислете месеците отново.");
    // April to June would stand in use with nothing accrued, and their accruals posted refuse them again.
    QTest::newRow("before the months accrued") << true << 3 << three << 4;
    // The tax book took its 300,00 of each month; the books none.
    QTest::newRow("before the months accrued, in the books only") << false << 3 << three << 4;
    QTest::newRow("before the last month accrued")
        << true << 5
        << QStringLiteral("За 06.2026 вече са начислени амортизации без актив ДА-1, тогава в консервация (МО 6): "
                          "последният месец на консервацията е 06.2026 или по-късен. За по-ранен край сторнирайте "
                          "първо МО 6, после приключете консервацията и начислете месеца отново.")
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

QTEST_GUILESS_MAIN(TestAssetSuspensions)
#include "tst_assetsuspensions.moc"
