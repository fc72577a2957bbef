// What a disposal of a fixed asset counts while it is a draft, and what of the asset's account it writes off.

#include "assetlifefixture.h"

#include "services/profittax.h"

using namespace tuvel;
using namespace tuvel::test::assetlife;

namespace {

// The asset's depreciation of the month in both books as the accrual would take it, in cents.
std::pair<qint64, qint64> dueOf(const AssetService &assets, qint64 id, int year, int month)
{
    for (const AssetDue &d : assets.dues(year, month)) {
        if (d.asset.id == id)
            return {d.amount.cents, d.tax.cents};
    }
    return {};
}

// "title amount" of the profit tax rows of the year that come from the tax book and the assets written off.
QStringList taxRows(const Life &b, int year)
{
    QStringList out;
    for (const TaxAdjustment &row : ProfitTaxService(b.d(), Keeper).compute(year).adjustments) {
        if (row.title.contains(QStringLiteral("отписани активи")) || row.title.contains(QStringLiteral("данъчни амортизации")))
            out << QStringLiteral("%1 %2").arg(row.title).arg(row.amount.cents);
    }
    return out;
}

const QString TaxBook = QStringLiteral("Годишни данъчни амортизации %1");
const QString BookValue = QStringLiteral("Счетоводна балансова стойност на отписани активи %1");
const QString TaxValue = QStringLiteral("Данъчна стойност на отписани активи %1");

// ДА-1: 12 000,00 on 204 from 10.01.2025, 200,00 a month from February (20 %), 300,00 in the tax book (30 %),
// accrued February to November: 2 000,00 on 241, 3 000,00 in the tax book. Sold on 15.12.2025 as a draft: book
// value 12 000,00 − 2 000,00 = 10 000,00, tax value 12 000,00 − 3 000,00 = 9 000,00.
struct Sale : Life {
    qint64 machine = 0;
    qint64 draft = 0;
    Sale()
    {
        machine = add(QStringLiteral("ДА-1"), Money{1200000}, QDate(2025, 1, 10));
        book(QDate(2025, 1, 10), QStringLiteral("204"), QStringLiteral("401"), Money{1200000});
        for (int month = 2; month <= 11; ++month) {
            if (const OpResult r = assets().accrue(2025, month, true); !r.ok())
                qFatal("%s", qPrintable(r.error));
        }
        const OpResult sold =
            life().dispose(machine, QDate(2025, 12, 15), QStringLiteral("sale"), QStringLiteral("609"), false);
        if (!sold.ok())
            qFatal("%s", qPrintable(sold.error));
        draft = sold.id;
    }
    DocumentService documents() const { return DocumentService(d(), Keeper, PostingAccounts{}); }
};

} // namespace

class TestAssetWriteOffs : public QObject {
    Q_OBJECT

private slots:
    void draftCountsNowhere();
    void monthAccruedBesideTheDraft();
    void writesOffTheAssetsOwn_data();
    void writesOffTheAssetsOwn();
};

void TestAssetWriteOffs::draftCountsNowhere()
{
    Sale b;
    // As without it: December due in both books, the tax book of 2025 Feb–Dec 11 × 300,00, nothing written off.
    QCOMPARE(dueOf(b.assets(), b.machine, 2025, 12), std::pair(qint64(20000), qint64(30000)));
    QCOMPARE(taxRows(b, 2025), QStringList{TaxBook.arg(330000)});
    QVERIFY(!b.assets().asset(b.machine)->disposedOn.isValid());
    QVERIFY(!stateAt(b.assets(), b.machine, 2025, 12).asset.disposalOn(QDate(2025, 12, 31)));
    // The asset takes no other event while the draft stands.
    QCOMPARE(b.life().improve(b.machine, QDate(2025, 12, 1), Money{10000}, {}).error,
             QStringLiteral("Активът не съществува или е отписан."));

    const OpResult posted = b.documents().post(b.draft);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    // As with it: no December, the tax book Feb–Nov 10 × 300,00, the values written off added and taken off.
    QCOMPARE(dueOf(b.assets(), b.machine, 2025, 12), std::pair(qint64(0), qint64(0)));
    QCOMPARE(taxRows(b, 2025), (QStringList{TaxBook.arg(300000), BookValue.arg(1000000), TaxValue.arg(900000)}));
    QCOMPARE(b.assets().asset(b.machine)->disposedOn, QDate(2025, 12, 15));
    QCOMPARE(b.assets().asset(b.machine)->disposalBook.cents, 1000000);
}

// December accrued with the draft standing holds the machine's 200,00: the draft is not posted, and the accrual's
// storno waits for it to go. As the refusal tells, the draft is deleted, the accrual reversed (241 back to 2 000,00),
// and the machine sold again (December, accrued again, would hold nothing of it): 241 nothing, the book value
// 12 000,00 − 2 000,00 = 10 000,00 to 609.
void TestAssetWriteOffs::monthAccruedBesideTheDraft()
{
    Sale b;
    const OpResult december = b.assets().accrue(2025, 12, true);
    QVERIFY2(december.ok(), qPrintable(december.error));
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM asset_depreciation WHERE document_id = %1")
                         .arg(december.id)),
             qint64(20000));
    const QString reference = b.d().scalar(QStringLiteral("SELECT type_code || ' ' || number FROM documents WHERE id = ?"),
                                           {december.id})
                                  .toString();
    QCOMPARE(b.documents().post(b.draft).error,
             QStringLiteral("За 12.2025 вече е начислена амортизация на актив ДА-1 (%1), а за месеца на отписването "
                            "и след него амортизация не се начислява: изтрийте черновата на отписването, сторнирайте "
                            "начислението, отпишете актива отново и начислете месеца отново.")
                 .arg(reference));
    QVERIFY(b.documents().storno(december.id, QDate(2025, 12, 31)).error.endsWith(
        QStringLiteral("Изтрийте първо черновата на отписването.")));

    const OpResult removed = b.documents().deleteDraft(b.draft);
    QVERIFY2(removed.ok(), qPrintable(removed.error));
    QVERIFY(!b.assets().asset(b.machine)->outOfUse());
    QCOMPARE(balance(b.d(), QStringLiteral("241"), QDate(2025, 12, 31)), qint64(-220000));
    const OpResult back = b.documents().storno(december.id, QDate(2025, 12, 31));
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(balance(b.d(), QStringLiteral("241"), QDate(2025, 12, 31)), qint64(-200000));
    const OpResult sold =
        b.life().dispose(b.machine, QDate(2025, 12, 15), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    QCOMPARE(balance(b.d(), QStringLiteral("241"), QDate(2025, 12, 31)), qint64(0));
    QCOMPARE(balance(b.d(), QStringLiteral("609"), QDate(2025, 12, 31)), qint64(1000000));
}

void TestAssetWriteOffs::writesOffTheAssetsOwn_data()
{
    QTest::addColumn<qint64>("repairBooked");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QDate>("changed");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("book");
    // ДА-1: 4 800,00 from 10.03.2025 booked on 204, a repair of 600,00 on 15.04 recorded (its invoice booked on 204
    // for `repairBooked`), sold on 20.04 with nothing depreciated. ДА-2: 2 000,00 on 204 from 10.03.2025, its
    // improvement recorded without a posting and booked on its day. The write-off is ДА-1's own: 4 800,00 + what the
    // repair was booked with.
    // 204 on 20.04: 4 800,00 + 600,00 + 2 000,00 = 7 400,00; ДА-2's 1 000,00 of 30.04 is not on it yet.
    QTest::newRow("another's improvement later in the month")
        << qint64(60000) << assetevent::Improvement << QDate(2025, 4, 30) << qint64(100000) << qint64(540000);
    QTest::newRow("another's revaluation later in the month")
        << qint64(60000) << assetevent::Revaluation << QDate(2025, 4, 30) << qint64(100000) << qint64(540000);
    // 204 on 20.04: 4 800,00 + 2 000,00 + 500,00 = 7 300,00: the 500,00 is ДА-2's, the repair unbooked.
    QTest::newRow("another's improvement booked, the repair not")
        << qint64(0) << assetevent::Improvement << QDate(2025, 4, 12) << qint64(50000) << qint64(480000);
    // The repair booked with 500,00 of its 600,00, ДА-2's 100,00 of 12.04 recorded without a posting and booked:
    // 204 holds 4 800,00 + 500,00 + 2 000,00 + 100,00 = 7 400,00, of which ДА-1's is 5 300,00.
    QTest::newRow("the repair booked in part")
        << qint64(50000) << assetevent::Improvement << QDate(2025, 4, 12) << qint64(10000) << qint64(530000);
}

void TestAssetWriteOffs::writesOffTheAssetsOwn()
{
    QFETCH(qint64, repairBooked);
    QFETCH(QString, change);
    QFETCH(QDate, changed);
    QFETCH(qint64, amount);
    QFETCH(qint64, book);
    Life b;
    const AssetLife life = b.life();
    const qint64 id = b.add(QStringLiteral("ДА-1"), Money{480000}, QDate(2025, 3, 10));
    b.book(QDate(2025, 3, 10), QStringLiteral("204"), QStringLiteral("401"), Money{480000});
    QVERIFY(life.improve(id, QDate(2025, 4, 15), Money{60000}, QStringLiteral("Ремонт")).ok());
    if (repairBooked > 0)
        b.book(QDate(2025, 4, 15), QStringLiteral("204"), QStringLiteral("401"), Money{repairBooked});
    const qint64 other = b.add(QStringLiteral("ДА-2"), Money{200000}, QDate(2025, 3, 10));
    b.book(QDate(2025, 3, 10), QStringLiteral("204"), QStringLiteral("401"), Money{200000});
    if (change == assetevent::Improvement) {
        QVERIFY(life.improve(other, changed, Money{amount}, QStringLiteral("Подобрение")).ok());
        b.book(changed, QStringLiteral("204"), QStringLiteral("401"), Money{amount});
    } else if (change == assetevent::Revaluation) {
        const OpResult r = life.revalue(other, changed, Money{amount}, QStringLiteral("114"), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    const OpResult r = life.dispose(id, QDate(2025, 4, 20), QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(b.assets().asset(id)->disposalBook.cents, book);
    QCOMPARE(balance(b.d(), QStringLiteral("609"), QDate(2025, 5, 31)), book);
}

QTEST_GUILESS_MAIN(TestAssetWriteOffs)
#include "tst_assetwriteoffs.moc"
