/*
 * Checks the fixed asset tables as they stand at the end of a chosen month: register, depreciation
 * plan, card, movements, fully depreciated assets and stocktakes. Company holds the accounts and a
 * standard asset; the tests change assets through AssetService, AssetLife and DocumentService, set
 * the period and read a view by its key. Several of them record a later event, such as a storno in
 * July, and then ask for June, so the view has to go by the dates of events and not by the latest
 * state. Depreciation is accrued ahead of a disposal where the book value written off depends on
 * it.
 */
#include "viewfixture.h"

#include "core/documentrepository.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/documents.h"
#include "views/actions.h"
#include "views/assetviews.h"

using namespace tuvel;
using tuvel::test::rowsOf;
using tuvel::test::texts;

namespace {

struct Company : test::ViewCompany {
    Company()
    {
        // The list's type is written out because a range-for cannot deduce one from nested braces.
        for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"204", "active"}, {"207", "active"}, {"241", "passive"}, {"603", "expense"}, {"609", "expense"}})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                     {QString::fromUtf8(code), QStringLiteral("Сметка"), QString::fromUtf8(kind)});
        // June 2025 is the month viewed unless a test sets another, which is why the expected
        // texts speak of 30.06.2025 and 06.2025.
        period = QDate(2025, 6, 1);
        user = QStringLiteral("Иван Петров");
    }

    // 12 000,00 at 20 % a year (200,00 a month) and 30 % for tax (300,00 a month), in use from April 2025.
    qint64 asset(const QString &no, const QDate &commissioned = QDate(2025, 3, 20))
    {
        FixedAsset a;
        a.inventoryNo = no;
        a.name = QStringLiteral("Актив ") + no;
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = commissioned;
        // Money counts cents and Decimal carries six decimal places: 1200000 is 12 000,00 and
        // 20000000 is 20 %.
        a.cost = Money{1200000};
        a.rate = Decimal{20000000};
        a.taxRate = Decimal{30000000};
        const OpResult r = AssetService{*db, user}.save(a);
        // QVERIFY cannot be used in a function that returns a value, as it leaves by a plain
        // return. A refused save therefore ends the program.
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // Built anew on each call, so it works with the user set at that moment.
    AssetLife life() const { return AssetLife{*db, user}; }

    // `ok` tells whether the action was carried out; the text returned is a message for the user
    // in both cases.
    QString run(const QString &key, bool *ok) const { return views::runAction(context({}), key, ok); }
};

} // namespace

class TestAssetViews : public QObject {
    Q_OBJECT

private slots:
    void emptyCompany();
    void registerAndAccrual();
    void registerTotalsLeaveWrittenOff_data();
    void registerTotalsLeaveWrittenOff();
    void registerOfAStornoedDisposal_data();
    void registerOfAStornoedDisposal();
    void registerBeforeACommissioning_data();
    void registerBeforeACommissioning();
    void plan();
    void card();
    void cardBeforeItsCommissioning_data();
    void cardBeforeItsCommissioning();
    void cardBeforeItsDisposal_data();
    void cardBeforeItsDisposal();
    void cardBetweenADisposalAndItsStorno();
    void moves();
    void fullyDepreciated();
    void fullyDepreciatedOnItsDate_data();
    void fullyDepreciatedOnItsDate();
    void stocktakeSheet();
};

void TestAssetViews::emptyCompany()
{
    Company c;
    const views::Table r = c.view(QStringLiteral("fa.r"));
    QCOMPARE(r.emptyText, QStringLiteral("Няма дълготрайни активи. Добавете с „Нов актив“."));
    QVERIFY(r.rows.isEmpty());
    QCOMPARE(r.chips.size(), 1);
    // Nothing to accrue: nothing to warn of.
    QCOMPARE(r.chips.first().text, QStringLiteral("Няма амортизации за начисляване през 06.2025"));
    QVERIFY(!r.chips.first().warn);
    QVERIFY(c.view(QStringLiteral("fa.p")).rows.isEmpty());
    // A wrong parameter is met in different ways. The card says that the asset does not exist, an
    // unknown stocktake falls back to the list of stocktakes, and an unknown view gives a table
    // without a title.
    const views::Table card = c.view(QStringLiteral("fa.card:abc"));
    QCOMPARE(card.title, QStringLiteral("Картон на актив"));
    QCOMPARE(card.emptyText, QStringLiteral("Активът не съществува. Изберете го от регистъра."));
    QCOMPARE(c.view(QStringLiteral("fa.cnt:7")).title, QStringLiteral("Инвентаризации на активите"));
    QVERIFY(c.view(QStringLiteral("fa.x")).title.isEmpty());
    // Starts as true, so that the check after the call proves the action has set it to false.
    bool ok = true;
    QCOMPARE(c.run(QStringLiteral("assets:accrue"), &ok), QStringLiteral("Няма активи за амортизиране през 06.2025."));
    QVERIFY(!ok);
}

void TestAssetViews::registerAndAccrual()
{
    Company c;
    c.asset(QStringLiteral("A-1"));
    // Due and not accrued: a warning.
    const views::Table due = c.view(QStringLiteral("fa.r"));
    QCOMPARE(due.chips.first().text, QStringLiteral("Амортизациите за 06.2025 не са начислени"));
    QVERIFY(due.chips.first().warn);
    bool ok = false;
    QCOMPARE(c.run(QStringLiteral("assets:accrue"), &ok), QStringLiteral("Амортизациите за 06.2025 са начислени."));
    QVERIFY(ok);
    // A second accrual for the month is refused, not added to the first. The message goes on with
    // the document's number, so its beginning alone is compared.
    QVERIFY(c.run(QStringLiteral("assets:accrue"), &ok).startsWith(QStringLiteral("Амортизациите за 06.2025 вече са начислени (МО ")));
    QVERIFY(!ok);

    // Accumulated depreciation comes from what was posted, not from the plan. April and May are in
    // the asset's life but were not accrued, so they are missing here: 12 000,00 − 200,00 = 11
    // 800,00.
    const views::Table r = c.view(QStringLiteral("fa.r"));
    QCOMPARE(r.subtitle, QStringLiteral("към 30.06.2025 · амортизация от месеца след въвеждането"));
    // The first asset of a fresh company has the id 1, which both the link and the row key carry.
    QCOMPARE(r.rows.first().link, QStringLiteral("fa.card:1"));
    QCOMPARE(r.rows.first().rowKey, QStringLiteral("asset:1"));
    // Only June was accrued: 200,00.
    QCOMPARE(texts(r.rows.first()),
             QStringList({QStringLiteral("A-1"), QStringLiteral("Актив A-1"), QStringLiteral("204"), QStringLiteral("03.2025"),
                          QStringLiteral("12\u00a0000,00"), QStringLiteral("20 %"), QStringLiteral("200,00"),
                          QStringLiteral("200,00"), QStringLiteral("11\u00a0800,00")}));
    // In this table cells 4, 6, 7 and 8 are the cost, the month's depreciation, the accumulated
    // depreciation and the book value; the tests below pick the totals by these indexes.
    QCOMPARE(rowsOf(r, QStringLiteral("total")).first().at(8), QStringLiteral("11\u00a0800,00"));
    QCOMPARE(r.chips.first().text, QStringLiteral("Амортизациите за 06.2025 са начислени ✓"));
    QVERIFY(!r.chips.first().warn);
}

// Two assets of 12 000,00 are registered and one is written off. The total is 24 000,00 where that
// disposal is not in force on 30.06.2025 and 12 000,00 where it is.
void TestAssetViews::registerTotalsLeaveWrittenOff_data()
{
    QTest::addColumn<QDate>("writtenOff");
    QTest::addColumn<QDate>("stornoed"); // the disposal's storno; none when invalid
    QTest::addColumn<QString>("totalCost");
    QTest::newRow("written off in May, seen in June")
        << QDate(2025, 5, 10) << QDate() << QStringLiteral("12\u00a0000,00");
    QTest::newRow("written off after the month") << QDate(2025, 7, 10) << QDate() << QStringLiteral("24\u00a0000,00");
    // June is seen as it stood: written off on 10.05, back in use from 10.07.
    QTest::newRow("written off in May, stornoed in July")
        << QDate(2025, 5, 10) << QDate(2025, 7, 10) << QStringLiteral("12\u00a0000,00");
    QTest::newRow("written off in May, stornoed in June")
        << QDate(2025, 5, 10) << QDate(2025, 6, 20) << QStringLiteral("24\u00a0000,00");
}

void TestAssetViews::registerTotalsLeaveWrittenOff()
{
    QFETCH(QDate, writtenOff);
    QFETCH(QDate, stornoed);
    QFETCH(QString, totalCost);
    Company c;
    c.asset(QStringLiteral("A-1"));
    const qint64 gone = c.asset(QStringLiteral("A-2"));
    // The months of its life before the disposal are accrued first.
    const AssetService assets{*c.db, c.user};
    // For a disposal in May this accrues April, and for one in July April to June.
    for (int month = 4; month < writtenOff.month(); ++month)
        QVERIFY(assets.accrue(2025, month, true).ok());
    const OpResult r = c.life().dispose(gone, writtenOff, QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    if (stornoed.isValid()) {
        // The storno has a date of its own. On 20.06 it falls within the month viewed and brings
        // the asset back into the total; on 10.07 it comes too late for June.
        const OpResult back = DocumentService(*c.db, c.user, PostingAccounts{}).storno(r.id, stornoed);
        QVERIFY2(back.ok(), qPrintable(back.error));
    }
    const views::Table t = c.view(QStringLiteral("fa.r"));
    // Two assets and the total row: the asset written off is still listed, it just no longer
    // counts in the sum.
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().at(4), totalCost);
}

void TestAssetViews::registerOfAStornoedDisposal_data()
{
    // Both cases expect the same totals: reversing June's accrual and repeating it must leave no
    // trace in them.
    QTest::addColumn<bool>("again"); // June accrued, stornoed on 30.06 and accrued again
    // The totals of cost, monthly, accumulated and book value. The disposal of 30.06 wrote off 12 000,00 and the
    // depreciation accrued by then; June's accrual of 200,00 posted after its storno of 10.07 stays on 241 until
    // the storno gives the rest back.
    QTest::addColumn<QStringList>("june");
    QTest::addColumn<QStringList>("july");
    // The disposal took away the cost of 12 000,00 together with the 400,00 accrued by then.
    // June's 200,00 is the one amount left, and without a cost to set it against the book value is
    // 0,00 − 200,00.
    const QStringList june{QStringLiteral("0,00"), QStringLiteral("200,00"), QStringLiteral("200,00"),
                           QStringLiteral("\u2212200,00")};
    // Back in use: April to July, 800,00.
    const QStringList july{QStringLiteral("12\u00a0000,00"), QStringLiteral("200,00"), QStringLiteral("800,00"),
                           QStringLiteral("11\u00a0200,00")};
    // Sold for a book value of 11 600,00 (400,00 written off), June accrued after the storno.
    QTest::newRow("accrued after the storno") << false << june << july;
    QTest::newRow("accrued again after the storno") << true << june << july;
}

// Sold on 30.06.2025, the order stornoed on 10.07.2025, June's depreciation then accrued (МО of 30.06.2025).
void TestAssetViews::registerOfAStornoedDisposal()
{
    QFETCH(bool, again);
    QFETCH(QStringList, june);
    QFETCH(QStringList, july);
    Company c;
    const qint64 id = c.asset(QStringLiteral("A-1"));
    const AssetService assets{*c.db, c.user};
    DocumentService documents(*c.db, c.user, PostingAccounts{});
    for (int month : {4, 5})
        QVERIFY(assets.accrue(2025, month, true).ok());
    // April and May are accrued by now, so the sale writes off 12 000,00 − 2 × 200,00 = 11 600,00.
    const OpResult sold = c.life().dispose(id, QDate(2025, 6, 30), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    const OpResult back = documents.storno(sold.id, QDate(2025, 7, 10));
    QVERIFY2(back.ok(), qPrintable(back.error));
    // June is accrued after the storno was posted, although its own date of 30.06 is the earlier
    // one. The order of posting and the order of dates differ, and the totals have to follow the
    // dates.
    QVERIFY(assets.accrue(2025, 6, true).ok());
    if (again) {
        // documentFor finds the month's accrual. Its storno bears the accrual's own date, so the
        // two cancel out within June and the month can be accrued once more.
        const OpResult undone = documents.storno(assets.documentFor(2025, 6), QDate(2025, 6, 30));
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QVERIFY(assets.accrue(2025, 6, true).ok());
    }
    // July is posted before either month is read, so June's totals also show that nothing later
    // gets into them.
    QVERIFY(assets.accrue(2025, 7, true).ok());
    // Changes the period of the company itself, so a view read after this call would be of that
    // month. The cells taken are cost, monthly depreciation, accumulated depreciation and book
    // value.
    const auto totals = [&](const QDate &period) {
        c.period = period;
        const QStringList total = rowsOf(c.view(QStringLiteral("fa.r")), QStringLiteral("total")).first();
        return QStringList{total.at(4), total.at(6), total.at(7), total.at(8)};
    };
    QCOMPARE(totals(QDate(2025, 6, 1)), june);
    QCOMPARE(totals(QDate(2025, 7, 1)), july);
}

// Bought and commissioned in August, A-2 has no row in June. Built by the company, its 6 000,00
// already stood on 207 in June, so the total is 12 000,00 + 6 000,00 = 18 000,00.
void TestAssetViews::registerBeforeACommissioning_data()
{
    QTest::addColumn<bool>("built");    // A-2 built on 207 and commissioned to 204 on 18.08.2025
    QTest::addColumn<QStringList>("rows"); // June's: number, name, account, cost
    QTest::addColumn<QString>("total");
    // A-2 of 6 000,00 commissioned in August is not in June's register.
    QTest::newRow("commissioned after the month")
        << false << QStringList{QStringLiteral("A-1 Актив A-1 204 12\u00a0000,00")} << QStringLiteral("12\u00a0000,00");
    // Under construction on 207 at the end of June.
    QTest::newRow("built and commissioned after the month")
        << true
        << QStringList{QStringLiteral("A-1 Актив A-1 204 12\u00a0000,00"),
                       QStringLiteral("A-2 Актив A-2 (в изграждане) 207 6\u00a0000,00")}
        << QStringLiteral("18\u00a0000,00");
}

void TestAssetViews::registerBeforeACommissioning()
{
    QFETCH(bool, built);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    Company c;
    c.asset(QStringLiteral("A-1"));
    FixedAsset a;
    a.inventoryNo = QStringLiteral("A-2");
    a.name = QStringLiteral("Актив A-2");
    a.accountCode = built ? QStringLiteral("207") : QStringLiteral("204");
    a.taxCategory = QStringLiteral("II");
    // The built asset is first saved with a date before June, or June's register would have no
    // reason to show it; commission then brings in 18.08.2025.
    a.commissionedOn = built ? QDate(2025, 2, 1) : QDate(2025, 8, 18);
    a.cost = Money{600000};
    a.rate = Decimal{20000000};
    a.taxRate = Decimal{30000000};
    const OpResult saved = AssetService{*c.db, c.user}.save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    if (built) {
        AssetPlace place;
        // Marks the asset as under construction ahead of its commissioning. This is the state June
        // has to show, although by the time the view is read the asset is on 204.
        place.kind = QStringLiteral("construction");
        QVERIFY(c.life().setPlace(saved.id, place).ok());
        const OpResult r = c.life().commission(saved.id, QDate(2025, 8, 18), QStringLiteral("204"), true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    const views::Table t = c.view(QStringLiteral("fa.r"));
    QStringList found;
    // Cell 3, the month of commissioning, is left out of the comparison.
    for (const QStringList &r : rowsOf(t))
        found << QStringList{r.at(0), r.at(1), r.at(2), r.at(4)}.join(QLatin1Char(' '));
    QCOMPARE(found, rows);
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().at(4), total);
}

// Nothing is accrued here, so the plan is worked out from the asset's own data. Commissioned on
// 20.03.2025, it has nine months left in the year, and the last column is the tax amount less the
// book amount: 2 700,00 − 1 800,00 = 900,00.
void TestAssetViews::plan()
{
    Company c;
    c.asset(QStringLiteral("A-1"));
    const views::Table p = c.view(QStringLiteral("fa.p"));
    QCOMPARE(p.subtitle, QStringLiteral("счетоводен (САП) и данъчен (ДАП) за 2025 г."));
    // April to December: 9 × 200,00 and 9 × 300,00.
    QCOMPARE(texts(p.rows.first()),
             QStringList({QStringLiteral("Актив A-1"), QStringLiteral("Категория II"), QStringLiteral("20 %"),
                          QStringLiteral("1\u00a0800,00"), QStringLiteral("30 %"), QStringLiteral("2\u00a0700,00"),
                          QStringLiteral("900,00")}));
    QCOMPARE(rowsOf(p, QStringLiteral("total")).first().last(), QStringLiteral("900,00"));
}

void TestAssetViews::card()
{
    Company c;
    const qint64 id = c.asset(QStringLiteral("A-1"));
    // The asset had no place until now, which the history shows as a dash before the arrow.
    QVERIFY(c.life().transfer(id, QDate(2025, 5, 2), 0, QStringLiteral("Склад"), 0, QStringLiteral("нов склад")).ok());
    // Revalued in May by −1 000,00, so that June, the month viewed, already depreciates on the
    // lower value.
    QVERIFY(c.life().revalue(id, QDate(2025, 5, 10), Money{-100000}, QStringLiteral("609"), true).ok());
    const views::Table t = c.view(QStringLiteral("fa.card:%1").arg(id));
    QCOMPARE(t.title, QStringLiteral("A-1 Актив A-1"));
    QCOMPARE(t.subtitle, QStringLiteral("материален актив · към 30.06.2025"));
    QCOMPARE(t.columns.size(), 4);
    const QList<QStringList> rows = rowsOf(t);
    QVERIFY(rows.contains(QStringList({QStringLiteral("Обект и място"), QStringLiteral("Склад"), QString()})));
    // The label number is the asset's id filled up with zeros to six digits.
    QVERIFY(rows.contains(QStringList({QStringLiteral("Номер на етикета"), QStringLiteral("000001"), QString()})));
    QVERIFY(rows.contains(QStringList({QStringLiteral("Отчетна стойност с подобренията и оценките"), QString(),
                                       QStringLiteral("11\u00a0000,00")})));
    // 11 000,00 × 20 % / 12.
    QVERIFY(rows.contains(QStringList({QStringLiteral("Амортизация за 06.2025"), QString(), QStringLiteral("183,33")})));
    QVERIFY(rows.contains(QStringList({QStringLiteral("02.05.2025 · Преместване"), QStringLiteral("— → Склад · нов склад"),
                                       QString()})));
    // Collects the actions in the order of the rows. The test fixes the first, improvement, and
    // the last, disposal, and leaves open what stands between them.
    QStringList actions;
    for (const views::Row &r : t.rows) {
        if (!r.actionKey.isEmpty())
            actions << r.actionKey;
    }
    QCOMPARE(actions.first(), QStringLiteral("form:assetimprove:%1").arg(id));
    QCOMPARE(actions.last(), QStringLiteral("form:assetdispose:%1").arg(id));
}

// The card goes by the last day of the month viewed: on 30.06.2025 the asset is still being built,
// on 31.08.2025 it is in use, though it was not yet so when August began.
void TestAssetViews::cardBeforeItsCommissioning_data()
{
    QTest::addColumn<QDate>("period");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("accounts");
    QTest::addColumn<QString>("commissioned");
    QTest::newRow("before") << QDate(2025, 6, 1) << QStringLiteral("актив в процес на изграждане · към 30.06.2025")
                            << QStringLiteral("207 · амортизация 241 · разход 603")
                            << QStringLiteral("още не е въведен");
    QTest::newRow("in its month") << QDate(2025, 8, 1) << QStringLiteral("материален актив · към 31.08.2025")
                                  << QStringLiteral("204 · амортизация 241 · разход 603") << QStringLiteral("08.2025");
}

// A-2 built on 207 and commissioned to 204 on 18.08.2025: its card of a month before shows it under construction on
// 207; the commissioning done is not offered again.
void TestAssetViews::cardBeforeItsCommissioning()
{
    QFETCH(QDate, period);
    QFETCH(QString, subtitle);
    QFETCH(QString, accounts);
    QFETCH(QString, commissioned);
    Company c;
    const qint64 id = c.asset(QStringLiteral("A-2"));
    // asset() takes no account, so 207 is written straight into the table. One row affected proves
    // that the id was found.
    QVERIFY(c.db->exec(QStringLiteral("UPDATE fixed_assets SET account_code = '207' WHERE id = ?"), {id}).numRowsAffected()
            == 1);
    AssetPlace place;
    place.kind = QStringLiteral("construction");
    QVERIFY(c.life().setPlace(id, place).ok());
    const OpResult r = c.life().commission(id, QDate(2025, 8, 18), QStringLiteral("204"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Set after the commissioning is recorded: for June the card has to look back past an event it
    // already knows.
    c.period = period;
    const views::Table t = c.view(QStringLiteral("fa.card:%1").arg(id));
    QCOMPARE(t.subtitle, subtitle);
    const QList<QStringList> rows = rowsOf(t);
    QVERIFY(rows.contains(QStringList({QStringLiteral("Сметки"), accounts, QString()})));
    QVERIFY(rows.contains(QStringList({QStringLiteral("Въведен в експлоатация"), commissioned, QString()})));
    for (const views::Row &row : t.rows)
        QVERIFY(row.actionKey != QStringLiteral("form:assetcommission:%1").arg(id));
}

// The tax book loses 300,00 a month: 12 000,00 − 300,00 = 11 700,00 at the end of April and 11
// 400,00 at the end of May. In the month of the sale both values are 0,00.
void TestAssetViews::cardBeforeItsDisposal_data()
{
    QTest::addColumn<QDate>("period");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("due"); // the month's depreciation row; empty: none shown
    // April and May accrued (400,00, in the tax book 600,00), sold on 30.06.2025 at a book value of 11 600,00.
    QTest::newRow("April") << QDate(2025, 4, 1) << QStringLiteral("11\u00a0800,00") << QStringLiteral("11\u00a0700,00")
                           << QStringLiteral("200,00");
    QTest::newRow("May") << QDate(2025, 5, 1) << QStringLiteral("11\u00a0600,00") << QStringLiteral("11\u00a0400,00")
                         << QStringLiteral("200,00");
    QTest::newRow("the disposal's month") << QDate(2025, 6, 1) << QStringLiteral("0,00") << QStringLiteral("0,00")
                                          << QString();
}

void TestAssetViews::cardBeforeItsDisposal()
{
    QFETCH(QDate, period);
    QFETCH(QString, book);
    QFETCH(QString, tax);
    QFETCH(QString, due);
    Company c;
    const qint64 id = c.asset(QStringLiteral("A-1"));
    // Accrued before the sale, because these two months make up the difference between the cost
    // and the 11 600,00 written off.
    for (int month : {4, 5})
        QVERIFY(AssetService(*c.db, c.user).accrue(2025, month, true).ok());
    QVERIFY(c.life().dispose(id, QDate(2025, 6, 30), QStringLiteral("sale"), QStringLiteral("609"), true).ok());
    c.period = period;
    const QList<QStringList> rows = rowsOf(c.view(QStringLiteral("fa.card:%1").arg(id)));
    QVERIFY(rows.contains(QStringList({QStringLiteral("Балансова стойност"), QString(), book})));
    // One comparison covers both sides: the row of the write-off has to be there in the month of
    // the disposal and absent in the months before it.
    QCOMPARE(rows.contains(QStringList({QStringLiteral("Отписан поради"), QStringLiteral("продажба"),
                                        QStringLiteral("11\u00a0600,00")})),
             due.isEmpty());
    const QString month = QStringLiteral("Амортизация за %1").arg(period.toString(QStringLiteral("MM.yyyy")));
    // The depreciation row goes the opposite way: 200,00 in April and May, and no such row once
    // the asset is sold.
    QCOMPARE(rows.contains(QStringList({month, QString(), due})), !due.isEmpty());
    for (const QStringList &r : rows) {
        if (r.first() == QStringLiteral("Данъчна стойност"))
            QCOMPARE(r.last(), tax);
    }
}

// Sold on 30.06.2025 (a book value of 11 600,00), the order stornoed on 10.07.2025: June's card shows it sold, July's
// in use, and the history both.
void TestAssetViews::cardBetweenADisposalAndItsStorno()
{
    Company c;
    const qint64 id = c.asset(QStringLiteral("A-1"));
    for (int month : {4, 5})
        QVERIFY(AssetService(*c.db, c.user).accrue(2025, month, true).ok());
    const OpResult sold = c.life().dispose(id, QDate(2025, 6, 30), QStringLiteral("sale"), QStringLiteral("609"), true);
    QVERIFY2(sold.ok(), qPrintable(sold.error));
    const OpResult back = DocumentService(*c.db, c.user, PostingAccounts{}).storno(sold.id, QDate(2025, 7, 10));
    QVERIFY2(back.ok(), qPrintable(back.error));
    // The rows name the storno by its reference, which is read from the repository so that the
    // test does not depend on how documents are numbered.
    const QString storno = DocumentRepository(*c.db).reference(back.id);
    const QStringList soldRow{QStringLiteral("Отписан поради"), QStringLiteral("продажба"),
                              QStringLiteral("11\u00a0600,00")};
    // The state and the book value are those of 30.06.2025, but the history is not cut off at that
    // day: it lists the storno of July as well, with the 11 600,00 coming back.
    const views::Table june = c.view(QStringLiteral("fa.card:%1").arg(id));
    QCOMPARE(june.subtitle, QStringLiteral("материален актив · към 30.06.2025 отписан на 30.06.2025 (отписването е "
                                           "сторнирано на 10.07.2025)"));
    const QList<QStringList> rows = rowsOf(june);
    QVERIFY(rows.contains(soldRow));
    QVERIFY(rows.contains(QStringList({QStringLiteral("Балансова стойност"), QString(), QStringLiteral("0,00")})));
    QVERIFY(rows.contains(QStringList({QStringLiteral("30.06.2025 · Отписване"),
                                       QStringLiteral("Отписване на A-1 Актив A-1: продажба · сторнирано с ") + storno,
                                       QStringLiteral("\u221211\u00a0600,00")})));
    QVERIFY(rows.contains(QStringList({QStringLiteral("10.07.2025 · Сторно на отписване"),
                                       storno + QStringLiteral(": активът е отново в употреба"),
                                       QStringLiteral("11\u00a0600,00")})));
    // On 31.07.2025 the disposal is undone, so the row of the write-off is gone and depreciation
    // is shown again at 200,00.
    c.period = QDate(2025, 7, 1);
    const views::Table july = c.view(QStringLiteral("fa.card:%1").arg(id));
    QCOMPARE(july.subtitle, QStringLiteral("материален актив · към 31.07.2025"));
    QVERIFY(!rowsOf(july).contains(soldRow));
    QVERIFY(rowsOf(july).contains(QStringList({QStringLiteral("Амортизация за 07.2025"), QString(),
                                               QStringLiteral("200,00")})));
}

void TestAssetViews::moves()
{
    Company c;
    const qint64 id = c.asset(QStringLiteral("A-1"));
    QVERIFY(c.life().suspend(id, QDate(2025, 6, 1), QDate(), false, {}).ok());
    QVERIFY(c.life().revalue(id, QDate(2025, 6, 3), Money{-25000}, QStringLiteral("609"), true).ok());
    // Dated in July, so it stays out of June's movements and two rows remain.
    QVERIFY(c.life().improve(id, QDate(2025, 7, 3), Money{100}, {}).ok());
    const views::Table t = c.view(QStringLiteral("fa.mv"));
    QCOMPARE(t.rows.size(), 2);
    // A suspension without an end date is put into words, and as it changes no value its amount is
    // empty.
    QCOMPARE(texts(t.rows.at(0)).at(4), QStringLiteral("до второ нареждане"));
    QCOMPARE(texts(t.rows.at(0)).at(5), QString());
    QCOMPARE(texts(t.rows.at(1)).at(5), QStringLiteral("\u2212250,00"));
    // A revaluation downwards is marked with the warning style.
    QCOMPARE(t.rows.at(1).cells.at(5).style, QStringLiteral("right warn"));
    QCOMPARE(t.rows.at(1).link, QStringLiteral("fa.card:%1").arg(id));
}

void TestAssetViews::fullyDepreciated()
{
    Company c;
    // The two assets differ by one cent of opening depreciation. At 1199999 of 1200000 there is
    // still a cent to go, so that one must stay out of the list.
    for (const qint64 opening : {qint64(1200000), qint64(1199999)}) {
        FixedAsset a;
        a.inventoryNo = QStringLiteral("F-%1").arg(opening);
        a.name = QStringLiteral("Стол");
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = QDate(2020, 1, 1);
        a.cost = Money{1200000};
        a.rate = Decimal{20000000};
        a.taxRate = Decimal{20000000};
        a.openingAccumulated = Money{opening};
        a.openingUntil = QDate(2025, 12, 1);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // argument in two.
        QVERIFY((AssetService{*c.db, c.user}.save(a).ok()));
    }
    const views::Table t = c.view(QStringLiteral("fa.fd"));
    QCOMPARE(t.subtitle, QStringLiteral("в употреба към 30.06.2025"));
    QCOMPARE(rowsOf(t).size(), 1);
    QCOMPARE(rowsOf(t).first().first(), QStringLiteral("F-1200000"));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).size(), 1);
}

// The chair is listed when it is in use on 30.06.2025: it was scrapped later than that, or the
// storno of its disposal is dated by then. A storno of 10.07 does not bring it back into June's
// list.
void TestAssetViews::fullyDepreciatedOnItsDate_data()
{
    QTest::addColumn<QDate>("writtenOff");
    QTest::addColumn<QDate>("stornoed"); // none when invalid
    QTest::addColumn<int>("listed");      // in June 2025's list
    QTest::newRow("scrapped after June") << QDate(2025, 8, 10) << QDate() << 1;
    QTest::newRow("scrapped in May") << QDate(2025, 5, 10) << QDate() << 0;
    QTest::newRow("scrapped in May, stornoed in July") << QDate(2025, 5, 10) << QDate(2025, 7, 10) << 0;
    QTest::newRow("scrapped in May, stornoed in June") << QDate(2025, 5, 10) << QDate(2025, 6, 20) << 1;
}

// A chair of 12 000,00 depreciated in full by 2024, scrapped (Дт 241 Кт 204 12 000,00): June's list of the assets
// fully depreciated and in use reads its disposal as it stood on 30.06.2025.
void TestAssetViews::fullyDepreciatedOnItsDate()
{
    QFETCH(QDate, writtenOff);
    QFETCH(QDate, stornoed);
    QFETCH(int, listed);
    Company c;
    FixedAsset a;
    a.inventoryNo = QStringLiteral("F-1");
    a.name = QStringLiteral("Стол");
    a.taxCategory = QStringLiteral("II");
    a.commissionedOn = QDate(2020, 1, 1);
    a.cost = Money{1200000};
    a.rate = Decimal{20000000};
    a.taxRate = Decimal{20000000};
    // Both books start fully written down by the end of 2024, so there is no month to accrue ahead
    // of the disposal and no book value left to write off.
    a.openingAccumulated = Money{1200000};
    a.openingTaxAccumulated = Money{1200000};
    a.openingUntil = QDate(2024, 12, 1);
    const OpResult saved = AssetService{*c.db, c.user}.save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const OpResult r = c.life().dispose(saved.id, writtenOff, QStringLiteral("scrap"), QStringLiteral("609"), true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    if (stornoed.isValid()) {
        const OpResult back = DocumentService(*c.db, c.user, PostingAccounts{}).storno(r.id, stornoed);
        QVERIFY2(back.ok(), qPrintable(back.error));
    }
    QCOMPARE(rowsOf(c.view(QStringLiteral("fa.fd"))).size(), listed);
}

void TestAssetViews::stocktakeSheet()
{
    Company c;
    const qint64 a = c.asset(QStringLiteral("A-1"));
    const qint64 b = c.asset(QStringLiteral("A-2"));
    // The zeros and the empty text set no limit, so the stocktake covers both assets and is named
    // as one of all assets.
    const qint64 count = c.life().startCount(QDate(2025, 6, 10), 0, 0, {}).id;
    QVERIFY(count > 0);
    bool ok = false;
    // The key holds the stocktake, the asset and the new mark: 1 for found, 0 to take the mark
    // back.
    QCOMPARE(c.run(QStringLiteral("assetcount:mark:%1:%2:1").arg(count).arg(a), &ok), QStringLiteral("Отбелязано."));
    QVERIFY(ok);

    const views::Table list = c.view(QStringLiteral("fa.cnt"));
    QCOMPARE(texts(list.rows.first()).at(1), QStringLiteral("всички активи"));
    QCOMPARE(list.rows.first().link, QStringLiteral("fa.cnt:%1").arg(count));

    views::Table sheet = c.view(QStringLiteral("fa.cnt:%1").arg(count));
    QCOMPARE(sheet.title, QStringLiteral("Сравнителна ведомост · всички активи"));
    // The row just marked now offers the opposite step, its key ending in 0, while the other still
    // offers to be marked as found.
    QCOMPARE(sheet.rows.at(0).actionKey, QStringLiteral("assetcount:mark:%1:%2:0").arg(count).arg(a));
    QCOMPARE(sheet.rows.at(1).action, QStringLiteral("Намерен"));
    QCOMPARE(texts(sheet.rows.at(1)).at(5), QStringLiteral("липсва"));
    QCOMPARE(sheet.chips.size(), 2);
    // An asset counts as missing until it is marked. A-2 is missing at its full cost, as no
    // depreciation was accrued.
    QCOMPARE(sheet.chips.at(1).text, QStringLiteral("Липсват 1 с балансова стойност 12\u00a0000,00"));

    // Closing ends the marking: the rows lose their actions and the one button left leads back to
    // the list.
    QVERIFY(c.life().closeCount(count).ok());
    sheet = c.view(QStringLiteral("fa.cnt:%1").arg(count));
    QCOMPARE(test::buttons(sheet), QStringList({QStringLiteral("Всички инвентаризации=go:fa.cnt")}));
    QVERIFY(sheet.rows.at(0).actionKey.isEmpty());
    // A closed sheet offers no such key, yet one sent all the same, from a screen opened earlier
    // for example, is refused with a message and changes `ok` to false.
    QCOMPARE(c.run(QStringLiteral("assetcount:mark:%1:%2:1").arg(count).arg(b), &ok),
             QStringLiteral("Инвентаризацията е приключена."));
    QVERIFY(!ok);
}

// The views are compared as data and nothing is drawn, so a core application without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestAssetViews)
#include "tst_assetviews.moc"
