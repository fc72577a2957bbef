/*
 * Builds the tax views for the keys fs.tx, fs.ta, fs.te and fs.wh and compares what they show,
 * cell by cell, with amounts worked out by hand. Each test starts from its own Company, writes
 * accounts, posted orders or tax records into its database, and then asks for a view. A table is a
 * snapshot, so a test that changes the data asks for the view again before comparing. The line
 * helper finds worksheet rows by label, and the action keys that rows carry are run through the
 * same fixture to check messages, rights and stored results.
 */
#include "viewfixture.h"

#include "services/assetlife.h"
#include "services/assets.h"
#include "services/profittax.h"
#include "services/statementforms.h"
#include "views/actions.h"
#include "views/taxviews.h"

using namespace tuvel;
using tuvel::test::buttons;
using tuvel::test::rowsOf;
using tuvel::test::styles;
using tuvel::test::texts;

namespace {

// Stands between the thousands in expected amounts, as in 10 000,00. It looks like an ordinary
// space in a failure message, but a plain space typed in its place makes the comparison fail.
const QString Nbsp = QStringLiteral("\u00a0");

// The company that every test here starts from: accounts, a period in 2026 and a user. The period
// and the user can be reassigned during a test, and the next view, action or tax() call works with
// the new value.
struct Company : test::ViewCompany {
    Company()
    {
        // Accounts go in before any order, since the entries refer to them by code. Tests that
        // need further accounts, such as 692, 204 or 609, insert those themselves, so adding one
        // of them here would write it twice.
        for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"411", "active_passive"}, {"4541", "active_passive"}, {"4961", "active_passive"}, {"4543", "active_passive"},
                 {"117", "passive"}, {"601", "expense"}, {"6011", "expense"}, {"602", "expense"}, {"691", "expense"},
                 {"702", "income"}})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                     {QString::fromUtf8(code), QStringLiteral("Сметка"), QString::fromUtf8(kind)});
        period = QDate(2026, 3, 1);
        user = QStringLiteral("Иван Петров");
    }

    // The last document number given out. It is raised before use, so the first order gets number
    // 1 and no two orders written by posted() share a number.
    int numbers = 0;

    // Built anew on each call with the current user, so after user is reassigned the next call
    // already acts under the new one.
    ProfitTaxService tax() const { return ProfitTaxService(*db, user); }

    // A posted memorial order of one line, written directly.
    void posted(const QString &date, const QString &debit, const QString &credit, qint64 cents,
                const QString &basis = {}, const QString &note = {})
    {
        // The order is first inserted without a status, then given its line, and marked posted
        // last, so it never stands as posted without an entry. An omitted basis is a null QString,
        // which Qt binds as SQL NULL; the empty literal stores empty text instead.
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, basis) "
                                                   "VALUES ('МО', 'order', ?, ?)"),
                                    {date, basis.isNull() ? QStringLiteral("") : basis})
                               .lastInsertId()
                               .toLongLong();
        // One line holds both sides of the entry. The amount is in cents: 1000000 is 10 000,00.
        // The note gets the same guard against NULL as the basis.
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note) "
                                "VALUES (?, 1, ?, ?, ?, ?)"),
                 {doc, debit, credit, cents, note.isNull() ? QStringLiteral("") : note});
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                 {QString::number(++numbers), doc});
    }

    // Saves an adjustment for 2026 and returns its id, which the tests put into the delete key.
    // The amount is passed as a positive number; the direction lies in increase alone.
    qint64 adjust(bool increase, const QString &kind, const QString &title, qint64 cents)
    {
        TaxAdjustment a;
        a.year = 2026;
        a.increase = increase;
        a.kind = kind;
        a.title = title;
        a.amount = Money{cents};
        // Only a carried-forward loss has a year of origin, and the worksheet prints it in the
        // kind column as 2024. Other kinds keep 0.
        a.lossYear = kind == QLatin1String("loss") ? 2024 : 0;
        return tax().saveAdjustment(a).id;
    }

    // Runs the action at once, without the confirmation a row may carry. The returned text is the
    // message for the user, and ok tells success from refusal.
    QString run(const QString &key, bool *ok) const { return views::runAction(context({}), key, ok); }
};

// The row of the worksheet whose first cell is the label.
views::Row line(const views::Table &t, const QString &label)
{
    // The label must match the whole first cell, and the first match wins. With no match an empty
    // row comes back, so cells.isEmpty() is how the tests check that a row is absent; indexing its
    // cells would go out of range.
    for (const views::Row &r : t.rows) {
        if (!r.cells.isEmpty() && r.cells.first().text == label)
            return r;
    }
    return {};
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it fills the table from which the slot of the same name without the suffix runs once per
// row.
class TestTaxViews : public QObject {
    Q_OBJECT

private slots:
    void profitTaxEmptyYear();
    void profitTaxWorksheet();
    void overPostedAndLoss();
    void taxRowsLeftOut();
    void monthsWithoutDepreciationWarn_data();
    void monthsWithoutDepreciationWarn();
    void assetValueRows_data();
    void assetValueRows();
    void adjustmentVerb();
    void advancesView();
    void expenseTaxView();
    void withholdingView();
};

// With nothing posted the worksheet still has its totals, the remaining tax and a deferred tax
// row, all at zero, while the rows for losses and advances are left out. The deadlines fall in the
// year after the one shown.
void TestTaxViews::profitTaxEmptyYear()
{
    Company c;
    const views::Table t = c.view(QStringLiteral("fs.tx"));
    QCOMPARE(t.title, QStringLiteral("Корпоративен данък за 2026 г."));
    QCOMPARE(t.subtitle, QStringLiteral("годишна декларация от 1 март до 30 юни 2027 г."));
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Преобразуване=form:taxadj:2026"),
                                      QStringLiteral("Начисли данъка=form:taxaccrue:2026"),
                                      QStringLiteral("Авансови вноски=go:fs.ta")}));
    QCOMPARE(t.columns.size(), 7);
    // The size proves that the placeholder row is there: a label that is not found gives an empty
    // row and a size of 0.
    QCOMPARE(texts(line(t, QStringLiteral("Няма увеличения и намаления. Добавете ги с „Преобразуване“."))).size(), 6);
    QCOMPARE(rowsOf(t, QStringLiteral("total")),
             (QList<QStringList>{{QStringLiteral("Общо, без пренесените загуби"), {}, {}, QStringLiteral("0,00"),
                                  QStringLiteral("0,00"), QStringLiteral("0,00")}}));
    const views::Row remaining = line(t, QStringLiteral("Остава за начисляване"));
    QCOMPARE(remaining.cells.at(5).text, QStringLiteral("0,00"));
    // Zero left to accrue is styled ok; an amount still due, as in the next test, is styled warn.
    QCOMPARE(remaining.cells.at(5).style, QStringLiteral("right ok"));
    QCOMPARE(remaining.cells.at(1).text, QStringLiteral("до 30.06.2027 г."));
    QVERIFY(line(t, QStringLiteral("Приспадната загуба от минали години")).cells.isEmpty());
    QVERIFY(line(t, QStringLiteral("Определени авансови вноски за годината")).cells.isEmpty());
    // A net temporary difference of zero is labelled as a deferred tax asset. A negative one turns
    // the row into a liability, which the next test checks.
    QVERIFY(!line(t, QStringLiteral("Отсрочен данъчен актив за годината, 10 %")).cells.isEmpty());
}

// Follows one profitable year through the whole worksheet with one adjustment of each treatment: a
// permanent increase, a temporary decrease and a loss carried forward.
void TestTaxViews::profitTaxWorksheet()
{
    Company c;
    c.posted(QStringLiteral("2026-02-01"), QStringLiteral("411"), QStringLiteral("702"), 1000000);
    const qint64 fines = c.adjust(true, QStringLiteral("permanent"), QStringLiteral("Глоби"), 20000);
    c.adjust(false, QStringLiteral("temporary"), QStringLiteral("Провизии"), 50000);
    c.adjust(false, QStringLiteral("loss"), QStringLiteral("Загуба 2024"), 100000);
    // The forecast profit of 10 000,00 at 10 % gives 1 000,00 for the year, or 250,00 a quarter.
    // Three instalments make the 750,00 checked at the end of the test.
    QVERIFY(c.tax().setForecast(2026, Money{1000000}, Money{20000000}, QStringLiteral("auto")).ok());
    const views::Table t = c.view(QStringLiteral("fs.tx"));
    // 10 000,00 + 200,00 − 500,00 = 9 700,00; less the loss 1 000,00: 8 700,00; tax 870,00.
    const views::Row result = line(t, QStringLiteral("Счетоводен финансов резултат преди данъка"));
    QCOMPARE(texts(result), (QStringList{QStringLiteral("Счетоводен финансов резултат преди данъка"),
                                         QStringLiteral("печалба"), {}, {}, {}, QStringLiteral("10") + Nbsp + QStringLiteral("000,00")}));
    QCOMPARE(styles(result).first(), QStringLiteral("bold"));
    const views::Row fine = line(t, QStringLiteral("Глоби"));
    QCOMPARE(texts(fine), (QStringList{QStringLiteral("Глоби"), {}, QStringLiteral("постоянна разлика"),
                                       QStringLiteral("200,00"), {}, {}}));
    // The key ends in the id that adjust() returned, so the row deletes exactly this adjustment.
    // The confirmation names its title, amount and year.
    QCOMPARE(fine.actionKey, QStringLiteral("taxadj:delete:%1").arg(fines));
    QCOMPARE(fine.confirm.text, QStringLiteral("„Глоби“ за 200,00 ще бъде изтрито от преобразуването за 2026 г."));
    // The loss sits in the decrease column, next to a kind that names the year it comes from.
    QCOMPARE(texts(line(t, QStringLiteral("Загуба 2024"))).at(4), QStringLiteral("1") + Nbsp + QStringLiteral("000,00"));
    QCOMPARE(texts(line(t, QStringLiteral("Загуба 2024"))).at(2), QStringLiteral("пренесена загуба от 2024 г."));
    // The total is 200,00 − 500,00 = −300,00. The loss of 1 000,00 is shown among the rows above
    // but not summed here, because it is deducted on a row of its own further down. The minus is
    // the typographic sign, not a hyphen.
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().mid(3),
             (QStringList{QStringLiteral("200,00"), QStringLiteral("500,00"), QStringLiteral("−300,00")}));
    QCOMPARE(line(t, QStringLiteral("Приспадната загуба от минали години")).cells.at(5).text,
             QStringLiteral("1") + Nbsp + QStringLiteral("000,00"));
    QCOMPARE(line(t, QStringLiteral("Данъчна печалба")).cells.at(5).text, QStringLiteral("8") + Nbsp + QStringLiteral("700,00"));
    QCOMPARE(line(t, QStringLiteral("Корпоративен данък, 10 %")).cells.at(5).text, QStringLiteral("870,00"));
    const views::Row remaining = line(t, QStringLiteral("Остава за начисляване"));
    // No tax has been posted on 691, so the whole 870,00 remains.
    QCOMPARE(remaining.cells.at(5).text, QStringLiteral("870,00"));
    QCOMPARE(remaining.cells.at(5).style, QStringLiteral("right warn"));
    // The second button is the one that accrues the tax. It is primary here because an amount is
    // still open.
    QVERIFY(t.buttons.at(1).primary);
    // Advances 750,00 (a quarter raised: 937,50) against 3/4 of 870,00 = 652,50: no interest.
    QCOMPARE(line(t, QStringLiteral("Определени авансови вноски за годината")).cells.at(5).text, QStringLiteral("750,00"));
    QVERIFY(line(t, QStringLiteral("Основа за лихва по авансовите вноски")).cells.isEmpty());
    // Only the temporary decrease counts: the fines are a permanent difference and the loss is
    // kept apart. 10 % of 500,00 gives the liability of 50,00.
    QCOMPARE(line(t, QStringLiteral("Временни разлики за годината, нето")).cells.at(5).text, QStringLiteral("−500,00"));
    QCOMPARE(line(t, QStringLiteral("Отсрочен данъчен пасив за годината, 10 %")).cells.at(5).text, QStringLiteral("50,00"));
}

// A year that ends in a loss although 100,00 of tax has already been posted for it. The labels
// change with the sign, and the amounts under them are shown as positive numbers.
void TestTaxViews::overPostedAndLoss()
{
    Company c;
    c.posted(QStringLiteral("2026-02-01"), QStringLiteral("602"), QStringLiteral("411"), 30000);
    // This entry lowers the book result to −400,00. The worksheet starts from the result before
    // the tax, so it has to come back to −300,00.
    c.posted(QStringLiteral("2026-12-31"), QStringLiteral("691"), QStringLiteral("4541"), 10000,
             QStringLiteral("Корпоративен данък за 2026 г.: 10 % върху данъчна печалба 1 000,00"),
             QStringLiteral("Начислен корпоративен данък"));
    const views::Table t = c.view(QStringLiteral("fs.tx"));
    const views::Row result = line(t, QStringLiteral("Счетоводен финансов резултат преди данъка"));
    QCOMPARE(result.cells.at(1).text, QStringLiteral("загуба"));
    QCOMPARE(result.cells.at(5).text, QStringLiteral("−300,00")); // the posted tax on 691 added back
    // With no adjustments the tax loss equals the book loss. It appears under its own label as
    // 300,00, not as a negative profit.
    QCOMPARE(line(t, QStringLiteral("Данъчна загуба")).cells.at(5).text, QStringLiteral("300,00"));
    // A loss bears no tax, so 0,00 due less 100,00 posted leaves 100,00 too much. The row changes
    // its label instead of showing a negative remainder.
    const views::Row over = line(t, QStringLiteral("Начислен в повече"));
    QCOMPARE(over.cells.at(5).text, QStringLiteral("100,00"));
    QCOMPARE(over.cells.at(5).style, QStringLiteral("right warn"));
    // The button stays primary when too much is posted as well: it marks any difference between
    // the tax due and the tax posted, not only a shortfall.
    QVERIFY(t.buttons.at(1).primary);
}

// Sales 10 000,00 and a deferred tax of 200,00 on 692, which the income statement puts on its profit-tax row: the
// result before the tax stays 10 000,00, and the worksheet names the account left out.
void TestTaxViews::taxRowsLeftOut()
{
    Company c;
    c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('692', 'Разходи за отсрочени данъци', "
                              "'expense')"));
    // The account must exist before it can be mapped, and the mapping must be in place before the
    // view is built.
    QVERIFY(StatementForms::mapDeferredTax(*c.db, c.user, QStringLiteral("692")));
    c.posted(QStringLiteral("2026-02-01"), QStringLiteral("411"), QStringLiteral("702"), 1000000);
    c.posted(QStringLiteral("2026-12-31"), QStringLiteral("692"), QStringLiteral("4961"), 20000);
    const views::Table t = c.view(QStringLiteral("fs.tx"));
    // Were the 200,00 on 692 counted as an expense, the result would be 9 800,00 and the tax
    // 980,00. The round amounts here and on the tax row show that it was left out.
    QCOMPARE(line(t, QStringLiteral("Счетоводен финансов резултат преди данъка")).cells.at(5).text,
             QStringLiteral("10") + Nbsp + QStringLiteral("000,00"));
    QCOMPARE(line(t, QStringLiteral("Корпоративен данък, 10 %")).cells.at(5).text,
             QStringLiteral("1") + Nbsp + QStringLiteral("000,00"));
    // The explanation follows the deadlines after a dot and gives the statement row, the account
    // and the amount. The chip carries only a short heading for it.
    QCOMPARE(t.subtitle, QStringLiteral("годишна декларация от 1 март до 30 юни 2027 г. · Извън резултата преди данъка "
                                        "са данъците на ред 14200 на отчета за приходите и разходите: сметка 692 "
                                        "(200,00)"));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, QStringLiteral("Данъци извън резултата преди данъка"));
}

void TestTaxViews::monthsWithoutDepreciationWarn_data()
{
    // QFETCH looks a column up by name and type, so both must agree with the test below. An empty
    // chip means that no warning is expected.
    QTest::addColumn<QList<int>>("accrued");
    QTest::addColumn<QString>("chip");
    // In use from October: depreciation is due for November and December.
    QTest::newRow("December not accrued") << QList<int>{11}
                                          << "Без начислени амортизации за 12.2026: резултатът е без тях";
    QTest::newRow("none accrued") << QList<int>{}
                                  << "Без начислени амортизации за 11.2026, 12.2026: резултатът е без тях";
    QTest::newRow("every month accrued") << QList<int>{11, 12} << "";
}

// Accrues the listed months for one asset and checks that the profit tax worksheet names the
// months still missing, all in a single chip.
void TestTaxViews::monthsWithoutDepreciationWarn()
{
    QFETCH(QList<int>, accrued);
    QFETCH(QString, chip);
    Company c;
    for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
             {"204", "active"}, {"241", "passive"}, {"603", "expense"}})
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                   {QString::fromUtf8(code), QStringLiteral("Сметка"), QString::fromUtf8(kind)});
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-001");
    a.name = QStringLiteral("Сървър");
    a.taxCategory = QStringLiteral("IV");
    // Depreciation starts in the month after the asset is put into use, so 15 October makes
    // November the first month due.
    a.commissionedOn = QDate(2026, 10, 15);
    a.cost = Money{1'150'000};
    a.rate = Decimal{25'000'000};
    a.taxRate = Decimal{50'000'000};
    const AssetService assets{*c.db, c.user};
    QVERIFY(assets.save(a).ok());
    // Passing no months leaves both due; passing 11 alone leaves December.
    for (const int month : accrued)
        QVERIFY(assets.accrue(2026, month, true).ok());
    // Moves the period to the last month that the expected warnings name. The view reads the
    // period when it is built, so this has to come first.
    c.period = QDate(2026, 12, 1);
    const views::Table t = c.view(QStringLiteral("fs.tx"));
    QStringList warnings;
    for (const views::Chip &ch : t.chips) {
        // Keeps only the depreciation warnings, so another chip on the worksheet does not disturb
        // the comparison.
        if (ch.text.startsWith(QStringLiteral("Без начислени амортизации")))
            warnings << ch.text;
    }
    QCOMPARE(warnings, chip.isEmpty() ? QStringList() : QStringList{chip});
}

void TestTaxViews::assetValueRows_data()
{
    QTest::addColumn<qint64>("change"); // of the asset's value on 30.06.2026
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("cells"); // kind, increase, decrease
    QTest::addColumn<QString>("keyed");     // the same row keyed by hand as an increase of 2 400,00
    // A fall in value is an expense that the tax result does not accept, so it is added back as an
    // increase. The revaluation in the next row is income and is taken out as a decrease.
    QTest::newRow("impairment") << qint64(-240000) << "609" << "Разходи от обезценка на дълготрайни активи"
                                << QStringList{"обезценка на активи", "2" + Nbsp + "400,00", ""} << "";
    QTest::newRow("revaluation") << qint64(120000) << "704" << "Приходи от последващи оценки на дълготрайни активи"
                                 << QStringList{"последваща оценка на активи", "", "1" + Nbsp + "200,00"} << "";
    // The same impairment, with an adjustment of equal amount and direction entered by hand beside
    // it: the case that must raise the warning.
    QTest::newRow("impairment keyed again") << qint64(-240000) << "609" << "Разходи от обезценка на дълготрайни активи"
                                            << QStringList{"обезценка на активи", "2" + Nbsp + "400,00", ""}
                                            << "Обезценка на машина";
}

// The rows of an asset's impairment or revaluation in the result are named for it; one keyed by hand beside the
// derived one is told above the worksheet.
void TestTaxViews::assetValueRows()
{
    QFETCH(qint64, change);
    QFETCH(QString, account);
    QFETCH(QString, title);
    QFETCH(QStringList, cells);
    QFETCH(QString, keyed);
    Company c;
    for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
             {"204", "active"}, {"241", "passive"}, {"603", "expense"}, {"609", "expense"}, {"704", "income"}})
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                   {QString::fromUtf8(code), QStringLiteral("Сметка"), QString::fromUtf8(kind)});
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-002");
    a.name = QStringLiteral("Машина");
    a.taxCategory = QStringLiteral("IV");
    a.commissionedOn = QDate(2026, 6, 10);
    a.cost = Money{1'200'000};
    a.rate = Decimal{20'000'000};
    a.taxRate = Decimal{50'000'000};
    // The saved id links the revaluation to the asset, so a failed save has to stop the test here;
    // QVERIFY2 then prints the service's own error.
    const OpResult saved = AssetService{*c.db, c.user}.save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    // The change is signed: −240000 lowers the value by 2 400,00 and 120000 raises it by 1 200,00.
    // Its date lies after the day the asset was put into use.
    const OpResult changed =
        AssetLife{*c.db, c.user}.revalue(saved.id, QDate(2026, 6, 30), Money{change}, account, true);
    QVERIFY2(changed.ok(), qPrintable(changed.error));
    if (!keyed.isEmpty())
        c.adjust(true, QStringLiteral("temporary"), keyed, 240000);

    const views::Table t = c.view(QStringLiteral("fs.tx"));
    // Skips the label and the second cell and compares the kind, the increase and the decrease.
    QCOMPARE(texts(line(t, title)).mid(2, 3), cells);
    QStringList chips;
    for (const views::Chip &ch : t.chips) {
        // This asset gets no depreciation entries in the test, so the warning about missing months
        // is set aside and only the others are compared.
        if (ch.warn && !ch.text.startsWith(QStringLiteral("Без начислени амортизации")))
            chips << ch.text;
    }
    // The text names both rows with their amounts, so the reader can judge whether they are the
    // same adjustment. Only the one entered by hand can be the one to delete, as the other is
    // calculated.
    const QString told = QStringLiteral(" · „Обезценка на машина“ (увеличение 2") + Nbsp
                         + QStringLiteral("400,00, въведено ръчно) може да повтаря „Разходи от обезценка на "
                                          "дълготрайни активи“ (2")
                         + Nbsp
                         + QStringLiteral("400,00), което програмата изчислява сама от обезценките и преоценките на "
                                          "активите (ЗКПО, чл. 34): резултатът брои и двете. Ако е същото "
                                          "преобразуване, изтрийте ръчното.");
    QCOMPARE(chips, keyed.isEmpty() ? QStringList() : QStringList{QStringLiteral("Възможно двойно преобразуване")});
    QCOMPARE(t.subtitle, QStringLiteral("годишна декларация от 1 март до 30 юни 2027 г.") + (keyed.isEmpty() ? QString() : told));
    // The suspected duplicate is not dropped. It stays on the worksheet under the general name for
    // a temporary difference, while the calculated row has a kind of its own.
    if (!keyed.isEmpty())
        QCOMPARE(texts(line(t, keyed)).mid(2, 2), (QStringList{QStringLiteral("временна разлика"), "2" + Nbsp + "400,00"}));
}

// Runs the delete and remove actions by key and reads the service afterwards, so a success message
// without a stored change would not pass.
void TestTaxViews::adjustmentVerb()
{
    Company c;
    const qint64 id = c.adjust(true, QStringLiteral("other"), QStringLiteral("Друго"), 100);
    bool ok = false;
    QCOMPARE(c.run(QStringLiteral("taxadj:delete:%1").arg(id), &ok), QStringLiteral("Преобразуването е изтрито."));
    QVERIFY(ok);
    QVERIFY(c.tax().adjustments(2026).isEmpty());

    // The second code begins with the first. Removing 601 must match the whole code, or 6011 would
    // go with it.
    QVERIFY(c.tax().setExpenseAccount(QStringLiteral("601"), QStringLiteral("social")).ok());
    QVERIFY(c.tax().setExpenseAccount(QStringLiteral("6011"), QStringLiteral("social")).ok());
    QCOMPARE(c.run(QStringLiteral("taxexp:remove:601"), &ok),
             QStringLiteral("Сметка 601 вече не се облага с данък върху разходите."));
    QVERIFY(ok);
    QCOMPARE(c.tax().expenseAccounts(), (QList<QPair<QString, QString>>{{QStringLiteral("6011"), QStringLiteral("social")}}));

    // A user who holds only the viewing right gets a message and a false ok, and the account stays
    // marked. Because ok was true from the previous run, the false must come from this one.
    c.user = c.userWith({QStringLiteral("fs.view")});
    QVERIFY(!c.run(QStringLiteral("taxexp:remove:6011"), &ok).isEmpty());
    QVERIFY(!ok);
    QCOMPARE(c.tax().expenseAccounts().size(), 1);
}

// Takes the advances view through its states: no data, a schedule without a forecast profit, a
// full quarterly schedule and a monthly one. Each setForecast for 2026 replaces the previous one.
void TestTaxViews::advancesView()
{
    Company c;
    views::Table t = c.view(QStringLiteral("fs.ta"));
    QCOMPARE(t.subtitle, QStringLiteral("не се правят · декларират се от 1 март до 15 април"));
    QCOMPARE(rowsOf(t).first(), (QStringList{QStringLiteral("Нетни приходи от продажби за 2024 г. (няма данни: въведете "
                                                            "ги с „Прогнозна печалба“)"),
                                             {}, QStringLiteral("—")}));
    // These four rows come before the instalments, which therefore start at index 4 in the checks
    // below.
    QCOMPARE(rowsOf(t).size(), 4);
    QVERIFY(!t.buttons.first().primary);

    // A forecast profit of 0 counts as not entered: the view asks for it instead of listing
    // instalments of 0,00, and makes the first button primary.
    QVERIFY(c.tax().setForecast(2026, Money{0}, Money{100}, QStringLiteral("quarterly")).ok());
    t = c.view(QStringLiteral("fs.ta"));
    QCOMPARE(t.subtitle, QStringLiteral("тримесечни (по избор на фирмата) · декларират се от 1 март до 15 април"));
    QCOMPARE(rowsOf(t).last().first(), QStringLiteral("Въведете прогнозната данъчна печалба, за да се изчислят вноските."));
    QVERIFY(t.buttons.first().primary);

    QVERIFY(c.tax().setForecast(2026, Money{1000000}, Money{100}, QStringLiteral("quarterly")).ok());
    t = c.view(QStringLiteral("fs.ta"));
    const QList<QStringList> rows = rowsOf(t);
    // 10 % of 10 000,00 is 1 000,00 and a quarter of that is 250,00. There are only three
    // instalments, so the total is 750,00 and not the whole year's tax.
    QCOMPARE(rows.at(4), (QStringList{QStringLiteral("1 тримесечие"), QStringLiteral("15.04.2026"), QStringLiteral("250,00")}));
    QCOMPARE(rows.at(6).at(1), QStringLiteral("01.12.2026"));
    QCOMPARE(rows.last().first(), QStringLiteral("Вноските са по избор (чл. 83, ал. 3): лихва по чл. 89 не се дължи."));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().last(), QStringLiteral("750,00"));

    QVERIFY(c.tax().setForecast(2026, Money{1000000}, Money{100}, QStringLiteral("monthly")).ok());
    // January is at index 4, so index 11 is August. The deadline of the 15th moves past the
    // weekend to Monday the 17th.
    QCOMPARE(rowsOf(c.view(QStringLiteral("fs.ta"))).at(11).mid(0, 2),
             (QStringList{QStringLiteral("08.2026"), QStringLiteral("17.08.2026")})); // 15 August is a Saturday
}

// The view goes from no marked accounts, to a marked account without expenses, to a taxed expense.
// Marking alone already gives a total of 0,00 in place of the empty text.
void TestTaxViews::expenseTaxView()
{
    Company c;
    views::Table t = c.view(QStringLiteral("fs.te"));
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("Няма сметки, отбелязани за данък върху разходите. Добавете ги със „Сметка“."));
    QVERIFY(c.tax().setExpenseAccount(QStringLiteral("601"), QStringLiteral("representative")).ok());
    t = c.view(QStringLiteral("fs.te"));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().last(), QStringLiteral("0,00"));
    c.posted(QStringLiteral("2026-02-01"), QStringLiteral("601"), QStringLiteral("411"), 100000);
    t = c.view(QStringLiteral("fs.te"));
    // 1 000,00 of expenses at 10 % gives 100,00 of tax.
    QCOMPARE(rowsOf(t).first(), (QStringList{QStringLiteral("Представителни разходи"), {},
                                             QStringLiteral("1") + Nbsp + QStringLiteral("000,00"), QStringLiteral("10"),
                                             QStringLiteral("100,00")}));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().last(), QStringLiteral("100,00"));
    // The marked accounts come after the total and the note closes the table, so the only marked
    // one is next to last.
    const views::Row marked = t.rows.at(t.rows.size() - 2);
    QCOMPARE(marked.cells.at(1).text, QStringLiteral("601"));
    QCOMPARE(marked.actionKey, QStringLiteral("taxexp:remove:601"));
    // No confirmation is attached here, unlike the rows that delete an adjustment.
    QVERIFY(marked.confirm.title.isEmpty());
    QCOMPARE(t.rows.last().cells.first().text, QStringLiteral("Без необлагаемите размери по чл. 208 и 209а"));
}

// Withholds tax in the first and the fourth quarter and expects a section with its own deadline
// and total for each. Quarters without posted income get no section.
void TestTaxViews::withholdingView()
{
    Company c;
    QCOMPARE(c.view(QStringLiteral("fs.wh")).emptyText,
             QStringLiteral("През 2026 г. няма начислени доходи с данък при източника."));
    Withholding w;
    w.payDate = QDate(2026, 3, 31);
    w.kind = QStringLiteral("dividend");
    w.gross = Money{100000};
    // The tax on the dividend is 5 % of 1 000,00, so 50,00 is withheld and 950,00 is left to pay.
    const OpResult first = c.tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true);
    QVERIFY2(first.ok(), qPrintable(first.error));
    // The same record is reused, so the gross of 1 000,00 carries over; at 10 % this income gives
    // 100,00 and 900,00.
    w.payDate = QDate(2026, 10, 1);
    w.kind = QStringLiteral("other");
    w.description = QStringLiteral("Лицензия");
    QVERIFY(c.tax().withhold(w, QStringLiteral("602"), QStringLiteral("4961"), QStringLiteral("4543"), true).ok());
    // The draft falls in the second quarter, which has no entry of its own. If drafts were
    // counted, a third section would appear below.
    w.payDate = QDate(2026, 5, 5); // a draft withholds nothing yet
    QVERIFY(c.tax().withhold(w, QStringLiteral("602"), QStringLiteral("4961"), QStringLiteral("4543"), false).ok());
    const views::Table t = c.view(QStringLiteral("fs.wh"));
    // 31.01.2027 is a Sunday.
    QCOMPARE(rowsOf(t, QStringLiteral("section")),
             (QList<QStringList>{{{}, QStringLiteral("1 трим. · срок 30.04.2026")},
                                 {{}, QStringLiteral("4 трим. · срок 01.02.2027")}}));
    QCOMPARE(rowsOf(t).first(),
             (QStringList{QStringLiteral("31.03.2026"), QStringLiteral("—"),
                          QStringLiteral("Дивидент или ликвидационен дял"), QStringLiteral("1") + Nbsp + QStringLiteral("000,00"),
                          QStringLiteral("5"), QStringLiteral("50,00"), QStringLiteral("950,00")}));
    // Row 0 is the heading of the quarter, so the first income is row 1. It carries the id of the
    // document that withhold() posted.
    QCOMPARE(t.rows.at(1).docId, first.id);
    QCOMPARE(rowsOf(t).last().at(2), QStringLiteral("Друг доход на чуждестранно лице · Лицензия"));
    // The total covers the fourth quarter alone; a running total would show 2 000,00.
    QCOMPARE(rowsOf(t, QStringLiteral("total")).last(),
             (QStringList{{}, QStringLiteral("За тримесечието"), {}, QStringLiteral("1") + Nbsp + QStringLiteral("000,00"),
                          {}, QStringLiteral("100,00"), QStringLiteral("900,00")}));
}

// The views are plain data and need no window system, so a core application is enough. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTaxViews)
#include "tst_taxviews.moc"
