// Goods issued from stock to an account of fixed assets, and later changes of their value.

#include "shopfixture.h"

#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/statementforms.h"

using namespace tuvel;
using namespace tuvel::test::shop;

namespace {

// An asset commissioned on 01.03.2025 at 10 % a year in the books and for tax.
FixedAsset assetOf(const char *number, const QString &name, qint64 cents, const QString &account = {})
{
    FixedAsset asset;
    asset.inventoryNo = QString::fromUtf8(number);
    asset.name = name;
    if (!account.isEmpty())
        asset.accountCode = account;
    asset.commissionedOn = QDate(2025, 3, 1);
    asset.cost = Money{cents};
    asset.rate = Decimal{10'000'000};
    asset.taxRate = Decimal{10'000'000};
    return asset;
}

// 10 @ 10,00 bought on the 11th, written down by 30,00 on the 12th when the change to come is the write-down's
// storno, and 4 issued to 204 on the 13th.
struct IssuedGoods {
    Shop s;
    DocumentService documents;
    qint64 delivery = 0;
    qint64 written = 0;
    qint64 issued = 0;

    IssuedGoods(const QString &method, const QString &change)
        : s(method)
        , documents(s.d(), User, PostingAccounts{})
    {
        s.account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
        s.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
        delivery = s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
        if (change == QLatin1String("write-down")) {
            const OpResult down = s.wh().writeDown(Day.addDays(2), s.a, Money{3000}, QStringLiteral("609"), true);
            QVERIFY2(down.ok(), qPrintable(down.error));
            written = down.id;
        }
        const OpResult out = s.wh().issue(StockIssue{Day.addDays(3), s.a, 4000, 1, 0, QStringLiteral("204"), {}});
        QVERIFY2(out.ok(), qPrintable(out.error));
        issued = out.id;
    }

    // The later change on the day: the write-down's storno, the supplier's credit note of 10,00, or the freight
    // spread onto the delivery.
    OpResult change(const QString &change, const QDate &day, qint64 freight)
    {
        if (written > 0)
            return documents.storno(written, day);
        if (change == QLatin1String("credit note")) {
            ReceivedNote note;
            note.credit = true;
            note.number = QStringLiteral("К-1");
            note.issued = note.received = day;
            note.base = Money{1000};
            note.reason = QStringLiteral("отстъпка");
            return documents.receivedNote(delivery, note);
        }
        return s.wh().spreadCosts(freight, delivery, false);
    }
};

// 10 @ 10,00 bought on the 11th; construction assets on 207 built of goods issued to it, commissioned onto 204,
// 10 % a year.
struct Construction {
    Shop s{QStringLiteral("average")};
    AssetService assets{s.d(), User};
    AssetLife life{s.d(), User};
    DocumentService documents{s.d(), User, PostingAccounts{}};
    qint64 delivery = 0;

    Construction()
    {
        s.account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
        s.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
        s.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("20"));
        s.account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
        s.account(QStringLiteral("499"), QStringLiteral("passive"));
        s.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
        delivery = s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    }
    // The units issued to 207 on the day, at 10,00, built into the asset commissioned on `on` at their value and
    // `other` cents more; its id, 0 on failure.
    qint64 build(const char *number, qint64 units, const QDate &issued, const QDate &on, qint64 other = 0)
    {
        if (!s.wh().issue(StockIssue{issued, s.a, units * 1000, 1, 0, QStringLiteral("207"), {}}).ok())
            return 0;
        const qint64 id = card(number, units * 1000 + other);
        if (id == 0 || !life.commission(id, on, QStringLiteral("204"), true).ok())
            return 0;
        return id;
    }
    // ДА-1 built of the 4 issued to 207, commissioned on 17.03.2025 onto 204, April accrued: its scrapping to 609 of
    // 20.05.2025, posted or a draft.
    OpResult scrapShed(bool posted)
    {
        const qint64 shed = build("ДА-1", 4, Day.addDays(3), QDate(2025, 3, 17));
        if (shed == 0)
            return OpResult{0, QStringLiteral("ДА-1 не е построен.")};
        if (const OpResult april = assets.accrue(2025, 4, true); !april.ok())
            return april;
        return life.dispose(shed, QDate(2025, 5, 20), QStringLiteral("scrap"), QStringLiteral("609"), posted);
    }
    // The construction asset of the cost on 207; its id, 0 on failure.
    qint64 card(const char *number, qint64 cents)
    {
        FixedAsset built = assetOf(number, QStringLiteral("Навес"), cents, QStringLiteral("207"));
        AssetPlace place;
        place.kind = assetkind::Construction;
        const OpResult saved = assets.save(built);
        return saved.ok() && life.setPlace(saved.id, place).ok() ? saved.id : 0;
    }
    // A posted memorial order of one line.
    OpResult book(const QDate &day, const QString &debit, const QString &credit, qint64 cents)
    {
        DocumentInput order;
        order.typeCode = doctype::Memorial;
        order.date = day;
        order.basis = QStringLiteral("Строеж");
        EntryLine line;
        line.debit = debit;
        line.credit = credit;
        line.amount = Money{cents};
        return documents.saveLines(order, {line}, true);
    }
    // The supplier's note of 10,00 to the delivery on the day, 05.05 unless given, 1,00 a unit.
    OpResult note(bool credit, const QDate &day = QDate(2025, 5, 5))
    {
        ReceivedNote note;
        note.credit = credit;
        note.number = QStringLiteral("К-1");
        note.issued = note.received = day;
        note.base = Money{1000};
        note.reason = QStringLiteral("отстъпка");
        return documents.receivedNote(delivery, note);
    }
    // 207/204/304 on the day, and the cost of the cards in use on 204 from June, cents.
    QString books(const QDate &on = Far) const
    {
        qint64 cards = 0;
        for (const FixedAsset &a : assets.assets()) {
            if (a.accountCode == QLatin1String("204") && !a.disposedOn.isValid())
                cards += assets.costAt(a, 2025, 6, false).cents;
        }
        return QStringLiteral("%1/%2/%3/%4")
            .arg(s.ledger(QStringLiteral("207"), on))
            .arg(s.ledger(QStringLiteral("204"), on))
            .arg(s.ledger(QStringLiteral("304"), on))
            .arg(cards);
    }
};

} // namespace

class TestStockAssets : public QObject {
    Q_OBJECT

private slots:
    void laterChange_data();
    void laterChange();
    void registeredAsset_data();
    void registeredAsset();
    void registeredAssetDisposalDrafted_data();
    void registeredAssetDisposalDrafted();
    void registeredAssetNoteStornoed_data();
    void registeredAssetNoteStornoed();
    void commissionedAsset_data();
    void commissionedAsset();
    void twoBuiltOnOneAccount_data();
    void twoBuiltOnOneAccount();
    void builtWithOtherCosts_data();
    void builtWithOtherCosts();
    void builtAndScrapped_data();
    void builtAndScrapped();
    void builtAndWrittenOff_data();
    void builtAndWrittenOff();
    void builtAndDisposalDrafted();
    void freightOnBuiltAndDisposalDrafted();
    void commissionedOnOneDay_data();
    void commissionedOnOneDay();
    void takenInFromAssets_data();
    void takenInFromAssets();
};

// 10 @ 10,00 bought on the 11th, 4 issued to 204 on the 13th. A freight of 20,00 spread on the 14th: 2,00 a unit,
// 8,00 to 204 (48,00) and 12,00 on the 6 held (72,00). A write-down of 30,00 dated the 12th, before the issue, takes
// the 4 at 7,00 (28,00); its storno on the 14th gives them back 12,00 (40,00) and leaves 60,00 held. The issue's
// storno on the 15th takes 204 back to 0 and the 10 back into stock with all of the change: 120,00, or 100,00. The
// supplier's credit note of 10,00 on the 14th: 1,00 a unit, 204 36,00 and 54,00 held; after the storno 90,00.
void TestStockAssets::laterChange_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("changed");  // 204/304 after the change, cents
    QTest::addColumn<QString>("reversed"); // the same after the issue's storno

    for (const char *method : {"average", "fifo"}) {
        const QString m = QString::fromLatin1(method);
        QTest::newRow(qPrintable(m + QStringLiteral(": freight"))) << m << "freight" << "4800/7200" << "0/12000";
        QTest::newRow(qPrintable(m + QStringLiteral(": write-down undone"))) << m << "write-down" << "4000/6000"
                                                                              << "0/10000";
        QTest::newRow(qPrintable(m + QStringLiteral(": the supplier's credit note"))) << m << "credit note"
                                                                                       << "3600/5400" << "0/9000";
    }
}

void TestStockAssets::laterChange()
{
    QFETCH(QString, method);
    QFETCH(QString, change);
    QFETCH(QString, changed);
    QFETCH(QString, reversed);
    IssuedGoods g(method, change);
    Shop &s = g.s;
    const qint64 freight = change == QLatin1String("freight") ? s.freight(2000, Day.addDays(4)) : 0;
    const OpResult r = g.change(change, Day.addDays(4), freight);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const auto sides = [&] {
        [&] { QCOMPARE(s.stockSide(QStringLiteral("304"), Far), s.ledger(QStringLiteral("304"), Far)); }();
        return QStringLiteral("%1/%2").arg(s.ledger(QStringLiteral("204"), Far)).arg(s.ledger(QStringLiteral("304"), Far));
    };
    QCOMPARE(sides(), changed);
    const OpResult undone = g.documents.storno(g.issued, Day.addDays(5));
    QVERIFY2(undone.ok(), qPrintable(undone.error));
    QCOMPARE(sides(), reversed);
}

// The 4 issued to 204 on the 13th went into machine ДА-1 of 40,00, in use from March, 10 % a year, depreciated for
// April (0,33); with the write-down, of 28,00. A later change of the goods' value would move 204 off the register's
// 40,00, which it does not follow: the freight of 20,00 spread on 02.05 (+8,00) and the write-down's storno (+12,00 on
// 28,00) are refused and change nothing; with the machine improved by 8,00 first, the freight goes: 204 48,00, as the
// register holds. The supplier's credit note of 10,00 (−4,00) is refused while the card's cost may still be lowered
// (nothing accrued); once April is accrued the note is booked all the same, a tax document, and the card follows it
// as it follows a note to the purchase of an asset: 204 36,00, the card 36,00 from June.
void TestStockAssets::registeredAsset_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("improved");
    QTest::addColumn<bool>("accrued");
    QTest::addColumn<QString>("refusal"); // empty: the change is booked
    QTest::addColumn<qint64>("held");     // 204 after the change, cents
    QTest::addColumn<qint64>("cost");     // the card's cost then

    const QString refused = QStringLiteral("Промяната на стойността на стоките %1 %2 EUR по сметка 204 със стоките, "
                                           "изписани по нея, а те са в стойността на активите по нея в регистъра "
                                           "(ДА-1) за %3 EUR, която не следва промяната. %4 първо стойността на "
                                           "актива в регистъра с %2 EUR, после повторете.");
    const auto row = [&](const char *name, const char *change, bool accrued, bool more, const char *amount,
                         const char *cost) {
        QTest::newRow(name) << QString::fromUtf8(change) << false << accrued
                            << refused.arg(more ? QStringLiteral("добавя") : QStringLiteral("отнема"),
                                           QString::fromUtf8(amount), QString::fromUtf8(cost),
                                           more ? QStringLiteral("Увеличете") : QStringLiteral("Намалете"))
                            << qint64(0) << qint64(0);
    };
    row("freight", "freight", true, true, "8,00", "40,00");
    row("write-down undone", "write-down", true, true, "12,00", "28,00");
    row("the supplier's credit note before any depreciation", "credit note", false, false, "4,00", "40,00");
    QTest::newRow("the supplier's credit note after depreciation") << "credit note" << false << true << QString()
                                                                    << qint64(3600) << qint64(3600);
    QTest::newRow("freight after the machine's improvement") << "freight" << true << true << QString() << qint64(4800)
                                                             << qint64(4800);
}

void TestStockAssets::registeredAsset()
{
    QFETCH(QString, change);
    QFETCH(bool, improved);
    QFETCH(bool, accrued);
    QFETCH(QString, refusal);
    QFETCH(qint64, held);
    QFETCH(qint64, cost);
    IssuedGoods g(QStringLiteral("average"), change);
    Shop &s = g.s;
    s.account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
    s.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    const AssetService assets{s.d(), User};
    FixedAsset machine = assetOf("ДА-1", QStringLiteral("Машина"), g.written > 0 ? 2800 : 4000);
    const OpResult card = assets.save(machine);
    QVERIFY2(card.ok(), qPrintable(card.error));
    if (accrued) {
        const OpResult april = assets.accrue(2025, 4, true);
        QVERIFY2(april.ok(), qPrintable(april.error));
    }
    const QDate day(2025, 5, 2);
    const qint64 freight = s.freight(2000, day);
    if (improved) {
        const OpResult better = AssetLife(s.d(), User).improve(card.id, day, Money{800}, QStringLiteral("транспорт"));
        QVERIFY2(better.ok(), qPrintable(better.error));
    }
    const QString before = snapshot(s.d());
    const OpResult r = g.change(change, day, freight);
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(s.d()), before);
        return;
    }
    QCOMPARE(s.ledger(QStringLiteral("204"), Far), held);
    QCOMPARE(assets.costAt(*assets.asset(card.id), 2025, 6, false).cents, cost);
}

// The 4 issued straight to 204 on the 13th are in machine ДА-1 there, in use from March, April accrued, its scrapping
// of 20.05.2025 a draft, which holds the value the machine had. Whatever would change the goods' value on 204 is
// refused as it is for goods built into an asset, and changes nothing: the freight of 20,00 spread on 25.05 (+8,00
// on 40,00); the storno on 25.05 of a freight spread on the 14th (−8,00 on 48,00); that of a write-down of 30,00
// dated the 12th, before the issue (+12,00 on 28,00), or posted after the issue (the 4 gave their 12,00: +12,00 on
// 28,00).
void TestStockAssets::registeredAssetDisposalDrafted_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stornoed"); // the change made before the card and reversed after the draft
    QTest::addColumn<qint64>("cost");   // of the card, cents
    QTest::newRow("a freight spread") << "freight" << false << qint64(4000);
    QTest::newRow("a freight's storno") << "freight" << true << qint64(4800);
    QTest::newRow("a write-down's storno") << "write-down" << true << qint64(2800);
    QTest::newRow("the storno of a write-down posted after the issue") << "later write-down" << true << qint64(2800);
}

void TestStockAssets::registeredAssetDisposalDrafted()
{
    QFETCH(QString, change);
    QFETCH(bool, stornoed);
    QFETCH(qint64, cost);
    IssuedGoods g(QStringLiteral("average"), change);
    Shop &s = g.s;
    s.account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
    s.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    qint64 made = g.written;
    if (change == QLatin1String("later write-down")) {
        const OpResult down = s.wh().writeDown(Day.addDays(2), s.a, Money{3000}, QStringLiteral("609"), true);
        QVERIFY2(down.ok(), qPrintable(down.error));
        made = down.id;
    }
    if (change == QLatin1String("freight") && stornoed) {
        made = s.freight(2000, Day.addDays(4));
        const OpResult spread = g.change(change, Day.addDays(4), made);
        QVERIFY2(spread.ok(), qPrintable(spread.error));
    }
    QCOMPARE(s.ledger(QStringLiteral("204"), Far), cost);
    const AssetService assets{s.d(), User};
    FixedAsset machine = assetOf("ДА-1", QStringLiteral("Машина"), cost);
    const OpResult card = assets.save(machine);
    QVERIFY2(card.ok(), qPrintable(card.error));
    const OpResult april = assets.accrue(2025, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    const OpResult scrapped = AssetLife(s.d(), User).dispose(card.id, QDate(2025, 5, 20), QStringLiteral("scrap"),
                                                             QStringLiteral("609"), false);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));

    const QDate day(2025, 5, 25);
    const qint64 freight = stornoed ? 0 : s.freight(2000, day);
    const QString before = snapshot(s.d());
    const OpResult r = stornoed ? g.documents.storno(made, day) : g.change(change, day, freight);
    QCOMPARE(r.error, QStringLiteral("Отписването на актив ДА-1 от 20.05.2025 е чернова: осчетоводете или изтрийте "
                                     "черновата, после опитайте отново."));
    QCOMPARE(snapshot(s.d()), before);
}

// The 4 issued to 204 on the 13th are in machine ДА-1 of 40,00, in use from March. The supplier's credit note of
// 20,00 on 02.05 (2,00 a unit) takes 8,00 off the 4 (Кт 204 8,00) once the card is lowered to 32,00; April is
// accrued after it. The note's storno on 25.05 gives the 8,00 back to 204 (40,00): refused while the scrapping of
// 20.05 is a draft, which holds the 32,00 the machine had, and while the card stays at 32,00; with the card improved
// by 8,00 first it goes, 204 40,00 as the register holds.
void TestStockAssets::registeredAssetNoteStornoed_data()
{
    QTest::addColumn<bool>("drafted");
    QTest::addColumn<bool>("improved");
    QTest::addColumn<QString>("refusal"); // empty: the storno is booked
    QTest::newRow("the scrapping a draft")
        << true << false
        << QStringLiteral("Отписването на актив ДА-1 от 20.05.2025 е чернова: осчетоводете или изтрийте черновата, "
                          "после опитайте отново.");
    QTest::newRow("past the register")
        << false << false
        << QStringLiteral("Промяната на стойността на стоките добавя 8,00 EUR по сметка 204 със стоките, изписани по "
                          "нея, а те са в стойността на активите по нея в регистъра (ДА-1) за 32,00 EUR, която не "
                          "следва промяната. Увеличете първо стойността на актива в регистъра с 8,00 EUR, после "
                          "повторете.");
    QTest::newRow("the card improved first") << false << true << QString();
}

void TestStockAssets::registeredAssetNoteStornoed()
{
    QFETCH(bool, drafted);
    QFETCH(bool, improved);
    QFETCH(QString, refusal);
    IssuedGoods g(QStringLiteral("average"), QStringLiteral("credit note"));
    Shop &s = g.s;
    s.account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
    s.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    const AssetService assets{s.d(), User};
    FixedAsset machine = assetOf("ДА-1", QStringLiteral("Машина"), 4000);
    const OpResult card = assets.save(machine);
    QVERIFY2(card.ok(), qPrintable(card.error));
    machine = *assets.asset(card.id);
    machine.cost = Money{3200};
    const OpResult lowered = assets.save(machine);
    QVERIFY2(lowered.ok(), qPrintable(lowered.error));
    ReceivedNote credit;
    credit.credit = true;
    credit.number = QStringLiteral("К-1");
    credit.issued = credit.received = QDate(2025, 5, 2);
    credit.base = Money{2000};
    credit.reason = QStringLiteral("отстъпка");
    const OpResult note = g.documents.receivedNote(g.delivery, credit);
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(s.ledger(QStringLiteral("204"), Far), qint64(3200));
    QCOMPARE(assets.costAt(*assets.asset(card.id), 2025, 6, false).cents, qint64(3200));
    const OpResult april = assets.accrue(2025, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    if (drafted) {
        const OpResult scrapped = AssetLife(s.d(), User).dispose(card.id, QDate(2025, 5, 20), QStringLiteral("scrap"),
                                                                 QStringLiteral("609"), false);
        QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    }
    const QDate day(2025, 5, 25);
    if (improved) {
        const OpResult better = AssetLife(s.d(), User).improve(card.id, day, Money{800}, QStringLiteral("отстъпка"));
        QVERIFY2(better.ok(), qPrintable(better.error));
    }
    const QString before = snapshot(s.d());
    const OpResult r = g.documents.storno(note.id, day);
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(s.d()), before);
        return;
    }
    QCOMPARE(s.ledger(QStringLiteral("204"), Far), qint64(4000));
    QCOMPARE(assets.costAt(*assets.asset(card.id), 2025, 6, false).cents, qint64(4000));
}

// The 4 issued to 207 on the 13th (Дт 207 Кт 304 40,00) built ДА-1 „Навес“, a construction asset of 40,00 on 207,
// commissioned on 17.03 (Дт 204 Кт 207 40,00) and depreciated for April. 207 holds nothing after it, but the goods
// issued to it are in the asset on 204: the issue's storno on 20.04 would bring 100,00 back to 304 for the 10 with
// 207 at −40,00 and the asset still 40,00, and the freight of 20,00 spread on 14.04 would put 8,00 on 207 with no asset
// there. Both are refused as they are before the commissioning; the freight is booked once the card took the 8,00.
// The supplier's credit note of 10,00 on 05.05 (1,00 a unit) takes its 4,00 on the goods in the depreciated asset
// off 204, where the asset is, and the card's cost with it, as a note to an asset's purchase does: 207 0,00, 204
// 36,00, 304 54,00, the card 36,00 from June. Its disposal on 20.05 then takes 36,00 off 204 (0,33 to 241, 35,67 to
// 609), leaving 204 at 0,00; the note's storno is refused, as the card's change stays in the register.
void TestStockAssets::commissionedAsset_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("commissioned");
    QTest::addColumn<QString>("refusal"); // empty: booked, the freight once the card improved by 8,00
    QTest::addColumn<QString>("booked");  // then 207/204/304/the card, cents
    const QString storno = QStringLiteral("След сторното по сметка 207 остават 0,00 EUR, а активите по нея в регистъра "
                                          "(ДА-1) са за 40,00 EUR. Активът остава, докато е в регистъра: осчетоводете "
                                          "първо покупката, която го заменя, после сторнирайте %1.");
    const QString freight = QStringLiteral("Промяната на стойността на стоките добавя 8,00 EUR по сметка 207 със "
                                           "стоките, изписани по нея, а те са в стойността на активите по нея в "
                                           "регистъра (ДА-1) за 40,00 EUR, която не следва промяната. Увеличете първо "
                                           "стойността на актива в регистъра с 8,00 EUR, после повторете.");
    QTest::newRow("the issue's storno before the commissioning") << "storno" << false << storno << QString();
    QTest::newRow("the issue's storno") << "storno" << true << storno << QString();
    QTest::newRow("freight before the commissioning") << "freight" << false << freight << QString();
    QTest::newRow("freight") << "freight" << true
                             << freight + QStringLiteral(" След това прехвърлете промяната от сметка 207 по сметка "
                                                         "204, по която е активът.")
                             << QString();
    QTest::newRow("freight after the card's improvement") << "freight" << true << QString() << "800/4000/7200/4800";
    QTest::newRow("the supplier's credit note after depreciation") << "credit note" << true << QString()
                                                                    << "0/3600/5400/3600";
}

void TestStockAssets::commissionedAsset()
{
    QFETCH(QString, change);
    QFETCH(bool, commissioned);
    QFETCH(QString, refusal);
    QFETCH(QString, booked);
    Shop s(QStringLiteral("average"));
    s.account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
    s.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
    s.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("20"));
    s.account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
    s.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    const qint64 delivery = s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    const OpResult out = s.wh().issue(StockIssue{Day.addDays(3), s.a, 4000, 1, 0, QStringLiteral("207"), {}});
    QVERIFY2(out.ok(), qPrintable(out.error));
    const AssetService assets{s.d(), User};
    FixedAsset shed = assetOf("ДА-1", QStringLiteral("Навес"), 4000, QStringLiteral("207"));
    const OpResult card = assets.save(shed);
    QVERIFY2(card.ok(), qPrintable(card.error));
    AssetPlace place;
    place.kind = assetkind::Construction;
    QVERIFY(AssetLife(s.d(), User).setPlace(card.id, place).ok());
    if (commissioned) {
        const OpResult in = AssetLife(s.d(), User).commission(card.id, QDate(2025, 3, 17), QStringLiteral("204"), true);
        QVERIFY2(in.ok(), qPrintable(in.error));
        const OpResult april = assets.accrue(2025, 4, true);
        QVERIFY2(april.ok(), qPrintable(april.error));
        QCOMPARE(s.ledger(QStringLiteral("207"), Far), qint64(0));
        QCOMPARE(s.ledger(QStringLiteral("204"), Far), qint64(4000));
    }
    const qint64 freight = change == QLatin1String("freight") ? s.freight(2000, QDate(2025, 4, 14)) : 0;
    DocumentService documents(s.d(), User, PostingAccounts{});
    if (refusal.isEmpty() && change == QLatin1String("freight")) {
        const OpResult better = AssetLife(s.d(), User).improve(card.id, QDate(2025, 4, 14), Money{800}, {});
        QVERIFY2(better.ok(), qPrintable(better.error));
    }
    const QString before = snapshot(s.d());
    ReceivedNote note;
    note.number = QStringLiteral("К-1");
    note.issued = note.received = QDate(2025, 5, 5);
    note.base = Money{1000};
    note.reason = QStringLiteral("отстъпка");
    const OpResult r = change == QLatin1String("freight")  ? s.wh().spreadCosts(freight, delivery, false)
                       : change == QLatin1String("storno") ? documents.storno(out.id, QDate(2025, 4, 20))
                                                           : documents.receivedNote(delivery, note);
    QCOMPARE(r.error, refusal.contains(QLatin1String("%1"))
                          ? refusal.arg(DocumentRepository(s.d()).reference(out.id))
                          : refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(s.d()), before);
        return;
    }
    // The freight's 8,00 lands on 207, to be moved to 204 as the refusal said.
    QCOMPARE(QStringLiteral("%1/%2/%3/%4")
                 .arg(s.ledger(QStringLiteral("207"), Far))
                 .arg(s.ledger(QStringLiteral("204"), Far))
                 .arg(s.ledger(QStringLiteral("304"), Far))
                 .arg(assets.costAt(*assets.asset(card.id), 2025, 6, false).cents),
             booked);
    if (change != QLatin1String("credit note"))
        return;
    const QString kept = snapshot(s.d());
    QCOMPARE(documents.storno(r.id, QDate(2025, 5, 20)).error,
             QStringLiteral("%1 промени стойността на актив ДА-1 в регистъра и не се сторнира: промяната остава в "
                            "регистъра. Поправете я с дебитно известие на доставчика към %2 за актива ДА-1.")
                 .arg(DocumentRepository(s.d()).reference(r.id), DocumentRepository(s.d()).reference(delivery)));
    QCOMPARE(snapshot(s.d()), kept);
    const OpResult gone =
        AssetLife(s.d(), User).dispose(card.id, QDate(2025, 5, 20), QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    QCOMPARE(s.ledger(QStringLiteral("204"), Far), qint64(0));
    QCOMPARE(s.ledger(QStringLiteral("241"), Far), qint64(0));
}

// On 207 the 4 issued on the 13th built ДА-1 of 40,00, commissioned on 17.03 (Дт 204 Кт 207) and depreciated for
// April; the 2 issued on 20.03, after it, are in ДА-2 of 20,00, still built there. The supplier's credit note of
// 10,00 on 05.05 (1,00 a unit) lowers 4,00 of ДА-1's goods, depreciated, on 204 with its card, and 2,00 of ДА-2's
// on 207, whose card is still lowered by hand: 207 holds 60,00 with what went to 204 and the register 60,00, so the
// refusal asks to lower ДА-2 by 2,00. Done (ДА-2 18,00) the note is booked: 207 18,00 as ДА-2, 204 36,00 as ДА-1
// from June, 304 36,00 for the 4 held.
void TestStockAssets::twoBuiltOnOneAccount_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("refused") << false;
    QTest::newRow("booked once ДА-2 is lowered") << true;
}

void TestStockAssets::twoBuiltOnOneAccount()
{
    QFETCH(bool, prepared);
    Shop s(QStringLiteral("average"));
    s.account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
    s.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
    s.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("20"));
    s.account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
    s.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
    const qint64 delivery = s.purchase(s.a, 10'000'000, 10'000'000, Day.addDays(1));
    QVERIFY(s.wh().issue(StockIssue{Day.addDays(3), s.a, 4000, 1, 0, QStringLiteral("207"), {}}).ok());
    const AssetService assets{s.d(), User};
    const AssetLife life(s.d(), User);
    AssetPlace place;
    place.kind = assetkind::Construction;
    QList<qint64> cards;
    for (const auto &[number, cost] : {std::pair{"ДА-1", 4000}, std::pair{"ДА-2", 2000}}) {
        FixedAsset built = assetOf(number, QStringLiteral("Навес"), cost, QStringLiteral("207"));
        const OpResult card = assets.save(built);
        QVERIFY2(card.ok(), qPrintable(card.error));
        QVERIFY(life.setPlace(card.id, place).ok());
        cards << card.id;
    }
    const OpResult in = life.commission(cards[0], QDate(2025, 3, 17), QStringLiteral("204"), true);
    QVERIFY2(in.ok(), qPrintable(in.error));
    QVERIFY(s.wh().issue(StockIssue{QDate(2025, 3, 20), s.a, 2000, 1, 0, QStringLiteral("207"), {}}).ok());
    const OpResult april = assets.accrue(2025, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    QCOMPARE(s.ledger(QStringLiteral("207"), Far), qint64(2000));
    DocumentService documents(s.d(), User, PostingAccounts{});
    if (prepared) {
        FixedAsset lowered = *assets.asset(cards[1]);
        lowered.cost = Money{1800};
        const OpResult saved = assets.save(lowered);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
    }
    const QString before = snapshot(s.d());
    ReceivedNote note;
    note.number = QStringLiteral("К-1");
    note.issued = note.received = QDate(2025, 5, 5);
    note.base = Money{1000};
    note.reason = QStringLiteral("отстъпка");
    const OpResult r = documents.receivedNote(delivery, note);
    if (!prepared) {
        QCOMPARE(r.error, QStringLiteral("Промяната на стойността на стоките отнема 2,00 EUR по сметка 207 със стоките, "
                                         "изписани по нея, а те са в стойността на активите по нея в регистъра (ДА-1, "
                                         "ДА-2) за 60,00 EUR, която не следва промяната. Намалете първо стойността на "
                                         "актива в регистъра с 2,00 EUR, после повторете."));
        QCOMPARE(snapshot(s.d()), before);
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(QStringLiteral("%1/%2/%3/%4/%5")
                 .arg(s.ledger(QStringLiteral("207"), Far))
                 .arg(s.ledger(QStringLiteral("204"), Far))
                 .arg(s.ledger(QStringLiteral("304"), Far))
                 .arg(assets.costAt(*assets.asset(cards[0]), 2025, 6, false).cents)
                 .arg(assets.costAt(*assets.asset(cards[1]), 2025, 6, false).cents),
             QStringLiteral("1800/3600/3600/3600/1800"));
}

// The 4 issued to 207 on the 13th built ДА-1 of 40,00, commissioned on 17.03 (Дт 204 Кт 207) and depreciated for
// April (0,33); on 20.04 other costs go on 207 with no card (Дт 207 Кт 499). The supplier's note of 10,00 on 05.05
// (1,00 a unit) changes the 4 in ДА-1 by 4,00 on 204 with the card, whatever 207 holds, and the 6 held by 6,00: a
// credit note 204 36,00, the card 36,00 from June, 304 54,00; a debit note 204 44,00, the card 44,00, 304 66,00.
// Scrapping ДА-1 on 20.05 then takes all of 204 off.
void TestStockAssets::builtWithOtherCosts_data()
{
    QTest::addColumn<qint64>("other"); // on 207, cents
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("booked"); // 207/204/304/the cards on 204 after the note

    QTest::newRow("a credit note, 50,00 of other costs on 207") << qint64(5000) << true << "5000/3600/5400/3600";
    QTest::newRow("a credit note, 0,01 on 207") << qint64(1) << true << "1/3600/5400/3600";
    QTest::newRow("a debit note, 50,00 of other costs on 207") << qint64(5000) << false << "5000/4400/6600/4400";
}

void TestStockAssets::builtWithOtherCosts()
{
    QFETCH(qint64, other);
    QFETCH(bool, credit);
    QFETCH(QString, booked);
    Construction c;
    const qint64 shed = c.build("ДА-1", 4, Day.addDays(3), QDate(2025, 3, 17));
    QVERIFY(shed > 0);
    const OpResult april = c.assets.accrue(2025, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    DocumentInput costs;
    costs.typeCode = doctype::Memorial;
    costs.date = QDate(2025, 4, 20);
    costs.basis = QStringLiteral("Други разходи по строежа");
    EntryLine line;
    line.debit = QStringLiteral("207");
    line.credit = QStringLiteral("499");
    line.amount = Money{other};
    const OpResult put = c.documents.saveLines(costs, {line}, true);
    QVERIFY2(put.ok(), qPrintable(put.error));
    QCOMPARE(c.books(), QStringLiteral("%1/4000/6000/4000").arg(other));
    const OpResult r = c.note(credit);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(c.books(), booked);
    const OpResult gone =
        c.life.dispose(shed, QDate(2025, 5, 20), QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    QCOMPARE(c.books(), QStringLiteral("%1/0/%2/0").arg(other).arg(credit ? 5400 : 6600));
    QCOMPARE(c.s.ledger(QStringLiteral("241"), Far), qint64(0));
}

// The 4 issued to 207 on the 13th built ДА-1 of 40,00, commissioned on 17.03; the 2 issued on 20.03 ДА-2 of 20,00,
// commissioned on 25.03; April accrued (0,33 of ДА-1). ДА-1 scrapped on 02.05 leaves 204 at 20,00, ДА-2's, and
// 39,67 on 609. The supplier's credit note of 10,00 on 05.05 (1,00 a unit) takes ДА-1's 4,00 off the result of its
// scrapping, 609 35,67, and ДА-2's 2,00 off 204 with its card, 18,00; 304 36,00 for the 4 held. The scrapping's
// storno is then refused while the note stands. Sold instead, the book value of what was sold (10510) is the note's
// corrected 35,67, though the note changed ДА-2's cost too; scrapped, nothing was sold. The other costs (10500) are
// 609's 35,67 with 100,00 of other costs booked on it.
void TestStockAssets::builtAndScrapped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("sold"); // 10510 of 2025
    QTest::newRow("scrapped") << QStringLiteral("scrap") << qint64(0);
    QTest::newRow("sold") << QStringLiteral("sale") << qint64(3567);
}

void TestStockAssets::builtAndScrapped()
{
    QFETCH(QString, kind);
    QFETCH(qint64, sold);
    Construction c;
    const qint64 first = c.build("ДА-1", 4, Day.addDays(3), QDate(2025, 3, 17));
    const qint64 second = c.build("ДА-2", 2, QDate(2025, 3, 20), QDate(2025, 3, 25));
    QVERIFY(first > 0 && second > 0);
    const OpResult april = c.assets.accrue(2025, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    const OpResult scrapped = c.life.dispose(first, QDate(2025, 5, 2), kind, QStringLiteral("609"), true);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    QCOMPARE(c.books(), QStringLiteral("0/2000/4000/2000"));
    const OpResult r = c.note(true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(c.books(), QStringLiteral("0/1800/3600/1800"));
    QCOMPARE(c.s.ledger(QStringLiteral("609"), Far), qint64(3567));
    QCOMPARE(c.assets.costAt(*c.assets.asset(second), 2025, 6, false).cents, qint64(1800));
    // Other costs of 100,00 on 609, so that the other costs (10500) hold more than what was sold.
    DocumentInput costs;
    costs.typeCode = doctype::Memorial;
    costs.date = QDate(2025, 6, 1);
    costs.basis = QStringLiteral("Други разходи");
    EntryLine line;
    line.debit = QStringLiteral("609");
    line.credit = QStringLiteral("499");
    line.amount = Money{10000};
    QVERIFY(c.documents.saveLines(costs, {line}, true).ok());
    const FormStatement pl =
        StatementForms{c.s.d(), User, false}.incomeStatement({QDate(2025, 1, 1), QDate(2025, 12, 31)});
    QCOMPARE(pl.amount(QStringLiteral("10500")).cents, qint64(13567));
    QCOMPARE(pl.amount(QStringLiteral("10510")).cents, sold);
    const QString before = snapshot(c.s.d());
    const QString refused = c.documents.storno(scrapped.id, QDate(2025, 5, 5)).error;
    QVERIFY2(refused.contains(QStringLiteral("отписването не се сторнира, докато известието стои")), qPrintable(refused));
    QCOMPARE(snapshot(c.s.d()), before);
}

// The 4 issued to 207 on 13.03.2025 built ДА-1 of 40,00, commissioned on 17.03 onto 204, April accrued (0,33),
// scrapped on 20.05.2025: 609 39,67, 204 0,00. The supplier's credit note of 10,00 (1,00 a unit, VAT 2,00) takes 6,00
// off 304 for the 6 held and 4,00, ДА-1's part, off the result of its scrapping: 609 35,67, 4531 2,00 less, 401
// 12,00 less. Dated in 2026 the scrapping can no longer be reversed; dated in 2025 its storno is refused while the
// note stands, and once the note is reversed (609 39,67, 304 60,00) it is taken back: 204 40,00 with the card.
void TestStockAssets::builtAndWrittenOff_data()
{
    QTest::addColumn<QDate>("noted");
    QTest::newRow("the next year") << QDate(2026, 1, 15);
    QTest::newRow("the same year") << QDate(2025, 5, 25);
}

void TestStockAssets::builtAndWrittenOff()
{
    QFETCH(QDate, noted);
    const QDate end(noted.year(), 12, 31);
    Construction c;
    const OpResult scrapped = c.scrapShed(true);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    QCOMPARE(c.books(), QStringLiteral("0/0/6000/0"));
    QCOMPARE(c.s.ledger(QStringLiteral("609"), Far), qint64(3967));
    // What the note moves on 207, 204, 304, 609, 4531 and 401 in its year.
    const QStringList accounts{QStringLiteral("207"), QStringLiteral("204"), QStringLiteral("304"),
                               QStringLiteral("609"), QStringLiteral("4531"), QStringLiteral("401")};
    QList<qint64> was;
    for (const QString &account : accounts)
        was << c.s.ledger(account, end);
    const OpResult r = c.note(true, noted);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QStringList moved;
    for (qsizetype i = 0; i < accounts.size(); ++i)
        moved << QString::number(c.s.ledger(accounts[i], end) - was[i]);
    QCOMPARE(moved.join(u'/'), QStringLiteral("0/0/-600/-400/-200/1200"));
    if (noted.year() != 2025) {
        QVERIFY(!c.documents.storno(scrapped.id, noted).ok());
        return;
    }
    const QDate later(2025, 5, 30);
    const QString before = snapshot(c.s.d());
    const OpResult refused = c.documents.storno(scrapped.id, later);
    QVERIFY(refused.error.contains(QStringLiteral("отписването не се сторнира, докато известието стои")));
    QCOMPARE(snapshot(c.s.d()), before);
    const OpResult noteBack = c.documents.storno(r.id, later);
    QVERIFY2(noteBack.ok(), qPrintable(noteBack.error));
    QCOMPARE(c.books(end), QStringLiteral("0/0/6000/0"));
    QCOMPARE(c.s.ledger(QStringLiteral("609"), end), qint64(3967));
    const OpResult back = c.documents.storno(scrapped.id, later);
    QVERIFY2(back.ok(), qPrintable(back.error));
    QCOMPARE(c.books(end), QStringLiteral("0/4000/6000/4000"));
}

// ДА-1 built of the 4 issued to 207, commissioned on 17.03 onto 204, April accrued (0,33), its scrapping of 20.05.2025
// a draft. The supplier's credit note of 10,00 on 25.05 is refused while the draft holds the value it had (40,00 −
// 0,33 = 39,67): it would change the cost under it. Posted, the scrapping takes 39,67 to 609 and the note takes
// ДА-1's 4,00 off that result, 6,00 off 304: 609 35,67, 204 0,00.
void TestStockAssets::builtAndDisposalDrafted()
{
    Construction c;
    const OpResult scrapped = c.scrapShed(false);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));

    const QString before = snapshot(c.s.d());
    QCOMPARE(c.note(true, QDate(2025, 5, 25)).error,
             QStringLiteral("Отписването на актив ДА-1 от 20.05.2025 е чернова: осчетоводете или изтрийте черновата, "
                            "после опитайте отново."));
    QCOMPARE(snapshot(c.s.d()), before);

    const OpResult posted = c.documents.post(scrapped.id);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    const OpResult noted = c.note(true, QDate(2025, 5, 25));
    QVERIFY2(noted.ok(), qPrintable(noted.error));
    QCOMPARE(c.books(), QStringLiteral("0/0/5400/0"));
    QCOMPARE(c.s.ledger(QStringLiteral("609"), Far), qint64(3567));
}

// ДА-1 built of the 4 issued to 207, commissioned on 17.03 onto 204, April accrued, its scrapping of 20.05.2025 a
// draft. A freight of 20,00 on 25.05 spread onto the delivery gives the 4 units in ДА-1 8,00 of it: refused as the
// supplier's note is, while the draft holds the value the asset had, and nothing changes.
void TestStockAssets::freightOnBuiltAndDisposalDrafted()
{
    Construction c;
    const OpResult scrapped = c.scrapShed(false);
    QVERIFY2(scrapped.ok(), qPrintable(scrapped.error));
    const qint64 freight = c.s.freight(2000, QDate(2025, 5, 25));

    const QString before = snapshot(c.s.d());
    QCOMPARE(c.s.wh().spreadCosts(freight, c.delivery, false).error,
             QStringLiteral("Отписването на актив ДА-1 от 20.05.2025 е чернова: осчетоводете или изтрийте черновата, "
                            "после опитайте отново."));
    QCOMPARE(snapshot(c.s.d()), before);
}

// ДА-1 built of the units issued to 207 on the 13th and ДА-2 of those issued on the 14th, both commissioned onto 204
// on 17.03, ДА-1 with the other costs put on 207 on the 15th; April accrued. The supplier's credit note of 10,00 on
// 05.05 (1,00 a unit) lowers each by its own goods: 4 and 2 units, ДА-1 36,00 and ДА-2 18,00 from June, 204 54,00,
// 304 36,00 for the 4 held; with labour of 5,00, ДА-1 carried 45,00, only the 4 fit in it: 41,00 and 18,00, 204
// 59,00. Where either issue may be in either, each issue's change is shared by what each carried: of 4 and 4 units
// (40,00 each) 2,00 and 2,00 of each, 36,00 and 36,00, 204 72,00, 304 18,00 for the 2 held; of 2 and 2 units with
// labour of 10,00 (ДА-1 30,00, ДА-2 20,00) 1,20 and 0,80 of each, ДА-1 27,60 and ДА-2 18,40, 204 46,00, 304 54,00.
void TestStockAssets::commissionedOnOneDay_data()
{
    QTest::addColumn<qint64>("units"); // of ДА-1
    QTest::addColumn<qint64>("second"); // the units of ДА-2
    QTest::addColumn<qint64>("other"); // labour on 207, in ДА-1
    QTest::addColumn<QString>("booked"); // 207/204/304/the cards on 204, then ДА-1/ДА-2's cost from June
    QTest::newRow("told apart by what each carried") << qint64(4) << qint64(2) << qint64(0)
                                                     << "0/5400/3600/5400 3600/1800";
    QTest::newRow("told apart, with other costs") << qint64(4) << qint64(2) << qint64(500)
                                                  << "0/5900/3600/5900 4100/1800";
    QTest::newRow("alike") << qint64(4) << qint64(4) << qint64(0) << "0/7200/1800/7200 3600/3600";
    QTest::newRow("not told apart, unequal") << qint64(2) << qint64(2) << qint64(1000)
                                             << "0/4600/5400/4600 2760/1840";
}

void TestStockAssets::commissionedOnOneDay()
{
    QFETCH(qint64, units);
    QFETCH(qint64, second);
    QFETCH(qint64, other);
    QFETCH(QString, booked);
    Construction c;
    if (other > 0) {
        const OpResult put = c.book(QDate(2025, 3, 15), QStringLiteral("207"), QStringLiteral("499"), other);
        QVERIFY2(put.ok(), qPrintable(put.error));
    }
    const qint64 first = c.build("ДА-1", units, Day.addDays(3), QDate(2025, 3, 17), other);
    const qint64 next = c.build("ДА-2", second, Day.addDays(4), QDate(2025, 3, 17));
    QVERIFY(first > 0 && next > 0);
    const OpResult april = c.assets.accrue(2025, 4, true);
    QVERIFY2(april.ok(), qPrintable(april.error));
    const OpResult r = c.note(true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(QStringLiteral("%1 %2/%3")
                 .arg(c.books())
                 .arg(c.assets.costAt(*c.assets.asset(first), 2025, 6, false).cents)
                 .arg(c.assets.costAt(*c.assets.asset(next), 2025, 6, false).cents),
             booked);
}

// The 4 issued to 207 on the 13th (40,00) built ДА-1 of 40,00 there, commissioned on 17.03 onto 204 and depreciated
// for April. One unit taken in at 10,00 from 207, a surplus or the count's, would leave 207 at −10,00 with the asset
// carried off it (30,00 with the 40,00 carried, as the issue's storno reads it); dated 15.03, before the
// commissioning, 30,00 under the card of 40,00 still built there; a customer's return from 204 would leave 204 at
// 30,00 under the depreciated card of 40,00. Each is refused. With 6 issued, 20,00 on 207 are another work's: the
// surplus leaves 207 at 10,00, 204 40,00 and 304 50,00 (100,00 − 60,00 + 10,00).
void TestStockAssets::takenInFromAssets_data()
{
    QTest::addColumn<QString>("kind"); // a return, a surplus, or the count's surplus
    QTest::addColumn<QString>("account");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("units"); // issued to 207 on the 13th
    QTest::addColumn<qint64>("cost");  // of the card, cents
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("booked"); // 207/204/304/the card on 204 from June, cents
    const QString refusal = QStringLiteral("След приемането по сметка %1 остават 30,00 EUR, а активите по нея в "
                                           "регистъра (ДА-1) са за 40,00 EUR: стоките, изписани по нея, са в "
                                           "стойността на активите, която не следва приемането. Ако стоките не "
                                           "са вложени в актива, намалете първо стойността му в регистъра; иначе "
                                           "изберете друга сметка, от която идва стойността.");
    const QString on207 = refusal.arg(QStringLiteral("207"));
    const QDate april(2025, 4, 20);
    QTest::newRow("a surplus from 207") << "surplus" << "207" << april << qint64(4) << qint64(4000) << on207
                                        << QString();
    QTest::newRow("a surplus from 207 before the commissioning")
        << "surplus" << "207" << QDate(2025, 3, 15) << qint64(4) << qint64(4000) << on207 << QString();
    // The unit not built in, the card lowered to 30,00 first: 207 30,00, 304 70,00 (100,00 − 40,00 + 10,00).
    QTest::newRow("a unit back from 207 once the card is lowered")
        << "surplus" << "207" << QDate(2025, 3, 15) << qint64(4) << qint64(3000) << QString() << "3000/0/7000/0";
    QTest::newRow("the count's surplus from 207") << "count" << "207" << april << qint64(4) << qint64(4000) << on207
                                                  << QString();
    QTest::newRow("a customer's return from 204") << "return" << "204" << april << qint64(4) << qint64(4000)
                                                  << refusal.arg(QStringLiteral("204")) << QString();
    QTest::newRow("a surplus from another work's costs on 207")
        << "surplus" << "207" << april << qint64(6) << qint64(4000) << QString() << "1000/4000/5000/4000";
}

void TestStockAssets::takenInFromAssets()
{
    QFETCH(QString, kind);
    QFETCH(QString, account);
    QFETCH(QDate, day);
    QFETCH(qint64, units);
    QFETCH(qint64, cost);
    QFETCH(QString, refusal);
    QFETCH(QString, booked);
    Construction c;
    QVERIFY(c.s.wh().issue(StockIssue{Day.addDays(3), c.s.a, units * 1000, 1, 0, QStringLiteral("207"), {}}).ok());
    const qint64 card = c.card("ДА-1", cost);
    QVERIFY(card > 0);
    const bool commissioned = day > QDate(2025, 3, 17);
    if (commissioned) {
        const OpResult in = c.life.commission(card, QDate(2025, 3, 17), QStringLiteral("204"), true);
        QVERIFY2(in.ok(), qPrintable(in.error));
        const OpResult accrued = c.assets.accrue(2025, 4, true);
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
    }
    const QString before = snapshot(c.s.d());
    StockReceipt one;
    one.date = day;
    one.itemId = c.s.a;
    one.quantity = 1000;
    one.value = 1000;
    one.account = account;
    one.kind = kind == QLatin1String("return") ? stockmove::Return : stockmove::Surplus;
    const OpResult r = kind == QLatin1String("count")
        ? c.s.wh().count(day, c.s.a, 1, 0, (10 - units + 1) * 1000, QStringLiteral("609"), account)
        : c.s.wh().takeIn(one);
    QCOMPARE(r.error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(snapshot(c.s.d()), before);
        return;
    }
    QCOMPARE(c.books(), booked);
}

QTEST_GUILESS_MAIN(TestStockAssets)
#include "tst_stockassets.moc"
