/*
 * Exercises the path from a view key to a finished table: the access check, the builder, the
 * conversion of amounts into leva or a second currency, and the removal of hidden columns. Tests
 * of formatting pass one fixed builder, so the outcome depends on the key, the user, the settings
 * and the rates alone. Tests of real figures first post a small set of books and then take the
 * registered builder for the key. Company supplies the temporary database and the context;
 * accounts, rates, rights and preferences must be in that database before buildView runs, because
 * the context refers to it.
 */
#include "testsupport.h"

#include "core/access.h"
#include "services/analysis.h"
#include "services/profittax.h"
#include "services/viewprefs.h"
#include "views/registry.h"
#include "views/viewbuild.h"

#include <algorithm>

using namespace tuvel;
using views::cell;

namespace {

// The kind matters to the code under test: a "section" row keeps its cells when columns are
// hidden, so a test that wants anything but an ordinary row has to name the kind.
views::Row row(const QStringList &texts, const QString &kind = QStringLiteral("row"))
{
    views::Row r;
    r.kind = kind;
    for (const QString &t : texts)
        r.cells.append(cell(t));
    return r;
}

// Reduces a row to its texts, so that one comparison checks the number of cells, their order and
// their content. Styles are lost here and need a check of their own.
QStringList texts(const views::Row &r)
{
    QStringList list;
    for (const views::Cell &c : r.cells)
        list.append(c.text);
    return list;
}

// Titles and positions are both relied on: hidesColumns picks columns by title, while report()
// changes the title at index 2, the right-aligned column. Moving a column means changing the
// expected cells of the tests too.
views::Table threeColumns()
{
    views::Table t;
    t.columns = {views::Column{QStringLiteral("Сметка"), 80, 1, false}, views::Column{QStringLiteral("Име"), 0, 1, false},
                 views::Column{QStringLiteral("Сума"), 120, 1, true}};
    return t;
}

// Who keeps the books behind the views.
const QString Accountant = QStringLiteral("Иван Петров");

// A company file with a report date and a user who may not see reports.
struct Company : test::TempCompany {
    // Adds the role without any row in role_rights, which is what makes buildView refuse this
    // user. The returned value is the full name, not the login "ana", because the context
    // identifies the user by full name.
    QString clerk()
    {
        db->exec(QStringLiteral("INSERT INTO roles (code, name, note, builtin) VALUES ('clerk', 'Деловодител', '', 0)"));
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('ana', 'Ана Деловодител', 'clerk')"));
        return QStringLiteral("Ана Деловодител");
    }
    // The last date fields are left null, so the period is the whole of March 2026 and a rate is
    // looked up as of 31.03.2026, not as of the 15th. A test that needs a custom range sets from
    // and to on the returned copy. The context holds the database of this Company, so it must not
    // outlive it.
    views::Context context(const QString &user = {}, const QString &param = {}) const
    {
        return views::Context{*db, user, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), param, {}, {}, false};
    }

    // A posted memorial order of one line on 02.03.2026, with a quantity or an amount in a currency when given.
    void posted(const QString &debit, const QString &credit, qint64 cents, qint64 quantityMicros = 0,
                const QString &unit = {}, const QString &currency = {}, qint64 fxCents = 0)
    {
        // Accounts are created on first use, and OR IGNORE lets several postings share one, as 503
        // does in the ratio books. A code starting with 6, such as 601, becomes an expense
        // account; other codes become active-passive.
        for (const QString &code : {debit, credit})
            db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES (?, 'Сметка', ?)"),
                     {code, code.startsWith(QLatin1Char('6')) ? QStringLiteral("expense")
                                                              : QStringLiteral("active_passive")});
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, basis) "
                                                   "VALUES ('МО', 'order', '2026-03-02', '')"))
                               .lastInsertId()
                               .toLongLong();
        // Zero and empty arguments are stored as NULL rather than as 0 or '', so a plain posting
        // has no quantity, unit or currency at all. A caller therefore can't use this helper to
        // store a real zero quantity.
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                                "quantity_micros, unit, currency, fx_amount_cents) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)"),
                 {doc, debit, credit, cents, quantityMicros != 0 ? QVariant(quantityMicros) : QVariant(),
                  unit.isEmpty() ? QVariant() : QVariant(unit), currency.isEmpty() ? QVariant() : QVariant(currency),
                  fxCents != 0 ? QVariant(fxCents) : QVariant()});
        // The document becomes posted last, once its line is in. Its own id serves as the number,
        // which keeps numbers distinct when a test posts several documents.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                 {QString::number(doc), doc});
    }

    // The books a view of the key needs; returns the key to build.
    QString books(const QString &key)
    {
        // Both views show the ratio of current assets to the debt: 1 520 000 cents of cash against
        // 1 000 000 cents owed gives 1,52.
        if (key == QLatin1String("fs.rat") || key == QLatin1String("rep.kpi")) {
            // Cash 15 200,00 from capital 5 200,00 and a supplier's 10 000,00.
            posted(QStringLiteral("503"), QStringLiteral("101"), 520000);
            posted(QStringLiteral("503"), QStringLiteral("401"), 1000000);
        } else if (key == QLatin1String("fs.te")) {
            posted(QStringLiteral("601"), QStringLiteral("503"), 100000);
            const ProfitTaxService tax(*db, Accountant);
            // An empty key tells the caller that the books could not be set up, so the test stops
            // there instead of failing later on a missing row.
            if (!tax.setExpenseAccount(QStringLiteral("601"), QStringLiteral("representative")).ok())
                return {};
        } else if (key == QLatin1String("fs.wh")) {
            // These accounts get no posting through posted(), which would otherwise have created
            // them, so they are inserted by hand before withhold() is given their codes.
            for (const char *code : {"117", "4961", "4543"})
                db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'active_passive')"),
                         {QString::fromLatin1(code)});
            Withholding w;
            w.payDate = QDate(2026, 3, 31);
            w.kind = QStringLiteral("dividend");
            // Money takes cents: 100000 is 1 000,00, which the view shows in leva as 1 955,83
            // beside the rate of 5.
            w.gross = Money{100000};
            if (!ProfitTaxService(*db, Accountant)
                     .withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true)
                     .ok())
                return {};
        } else if (key == QLatin1String("rep.q")) {
            // Two postings debit 503, so the total row has a count of 2 and a debit of 15 200,00.
            // The filter on 503 keeps the credited accounts 101 and 401 out of both figures.
            posted(QStringLiteral("503"), QStringLiteral("101"), 520000);
            posted(QStringLiteral("503"), QStringLiteral("401"), 1000000);
            ReportSpec spec;
            spec.name = QStringLiteral("Банка");
            spec.groups = {QStringLiteral("account")};
            spec.measures = {QStringLiteral("debit"), QStringLiteral("count")};
            spec.accounts = QStringLiteral("503");
            const OpResult saved = ReportBuilder(*db, Accountant).save(spec);
            // The saved report is addressed by its id, known only after saving: an id of 1 gives
            // "rep.q:1". This is why the caller must build the returned key and not the one it
            // passed in.
            return saved.ok() ? QStringLiteral("rep.q:%1").arg(saved.id) : QString();
        } else if (key == QLatin1String("rep.an:quantity")) {
            // The quantity is in millionths, so 2000000 is the 2 expected in the view. The unit is
            // the text by which the test finds the row.
            posted(QStringLiteral("304"), QStringLiteral("401"), 100000, 2000000, QStringLiteral("бр."));
            db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('304', 'quantity')"));
        } else if (key == QLatin1String("rep.an:currency") || key == QLatin1String("rep.fx")) {
            // USD 1 080,00 bought for 1 000,00 EUR, at 1,0800 on the day.
            posted(QStringLiteral("504"), QStringLiteral("101"), 100000, 0, {}, QStringLiteral("USD"), 108000);
            db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('504', 'currency')"));
            // The currency position is looked up by the name of this bank account, "Банка USD", so
            // the name must match the label in the test data.
            db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) VALUES "
                                    "('bank', 'Банка USD', '504', 'USD')"));
            db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                                    "('2026-03-02', 'USD', 1080000)"));
        }
        // Other keys come back unchanged, including a parameter after the colon, as in
        // "rep.an:quantity".
        return key;
    }
};

// A report whose amounts sit in a right-aligned column or carry the "right" style.
views::Table report(const views::Context &)
{
    views::Table t = threeColumns();
    t.title = QStringLiteral("Оборотна ведомост");
    t.subtitle = QStringLiteral("03.2026");
    // The currency stands in the title so that the tests can see it replaced by BGN or USD, or
    // left as EUR when there is no rate.
    t.columns[2].title = QStringLiteral("Общо, EUR");
    // The rows cover the forms an amount can take: a no-break space between thousands, a side
    // after the number, a true minus sign instead of a hyphen, and a dash for no amount. The
    // account code 411 looks like a number too, but must stay as it is.
    t.rows = {row({QStringLiteral("411"), QStringLiteral("1\u00a0000,00"), QStringLiteral("1\u00a0000,00")}),
              row({QStringLiteral("503"), QStringLiteral("Банка"), QStringLiteral("250,00 Дт")}),
              row({QStringLiteral("401"), QStringLiteral("Доставчици"), QStringLiteral("−10,00 Кт")}),
              row({QStringLiteral("Общо"), QString(), QStringLiteral("—")}, QStringLiteral("total"))};
    // The second column is not right-aligned, so this cell counts as an amount through its style
    // alone. "right" is one word among others in the style, which an exact comparison with "right"
    // would miss. "Банка", in the same column without the style, stays text.
    t.rows[0].cells[1].style = QStringLiteral("right bold");
    return t;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the test
// of the same name. A new pair has to keep to this naming.
class TestViewBuild : public QObject {
    Q_OBJECT

private slots:
    void hidesColumns_data();
    void hidesColumns();
    void leva();
    void otherCurrency();
    void noRate();
    void onlyReportsConverted_data();
    void onlyReportsConverted();
    void figuresStayUnconverted_data();
    void figuresStayUnconverted();
    void refusesWithoutRight();
    void appliesHiddenColumns();
    void storageErrorLeavesEmptyTable();
};

void TestViewBuild::hidesColumns_data()
{
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("ordinary");
    QTest::addColumn<QStringList>("section");
    QTest::addColumn<QStringList>("shortRow");
    const QStringList all = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("nothing") << QStringList() << QStringList{"Сметка", "Име", "Сума"} << all << all << QStringList{"a"};
    // The first column can't be hidden: the request for it is ignored and the table stays whole.
    QTest::newRow("first never") << QStringList{"Сметка"} << QStringList{"Сметка", "Име", "Сума"} << all << all
                                 << QStringList{"a"};
    QTest::newRow("middle") << QStringList{"Име"} << QStringList{"Сметка", "Сума"} << QStringList{"a", "c"} << all
                            << QStringList{"a"};
    // The names are given in the reverse of the column order. Removing by stale positions would
    // take out the wrong column or cell here.
    QTest::newRow("two") << QStringList{"Сума", "Име"} << QStringList{"Сметка"} << QStringList{"a"} << all
                         << QStringList{"a"};
    // Titles are matched exactly, so neither a different case nor a trailing space hides "Име".
    QTest::newRow("exact title") << QStringList{"име", "Име "} << QStringList{"Сметка", "Име", "Сума"} << all << all
                                 << QStringList{"a"};
}

void TestViewBuild::hidesColumns()
{
    QFETCH(QStringList, hidden);
    views::Table t = threeColumns();
    // The section row must keep its three cells even when columns disappear, and the row with one
    // cell must survive the removal of columns it has no cells for.
    t.rows = {row({"a", "b", "c"}), row({"a", "b", "c"}, QStringLiteral("section")), row({"a"})};
    views::hideColumns(t, hidden);
    QStringList titles;
    for (const views::Column &c : t.columns)
        titles.append(c.title);
    QTEST(titles, "columns");
    QTEST(texts(t.rows[0]), "ordinary");
    QTEST(texts(t.rows[1]), "section");
    QTEST(texts(t.rows[2]), "shortRow");
}

void TestViewBuild::leva()
{
    Company c;
    const views::Table t = views::buildView(QStringLiteral("rep.tb"), report, c.context(), true).table;
    // The factor is 1,95583 and the result is rounded to the cent: 1 000,00 gives 1 955,83, 250,00
    // gives 488,9575 and so 488,96, and 10,00 gives 19,5583 and so 19,56. The side and the minus
    // sign are carried over.
    QCOMPARE(texts(t.rows[0]), (QStringList{"411", "1\u00a0955,83", "1\u00a0955,83"}));
    QCOMPARE(t.rows[1].cells[2].text, QStringLiteral("488,96 Дт"));
    QCOMPARE(t.rows[2].cells[2].text, QStringLiteral("−19,56 Кт"));
    QCOMPARE(texts(t.rows[3]), (QStringList{"Общо", "", "—"}));
    QCOMPARE(t.rows[1].cells[1].text, QStringLiteral("Банка"));
    QCOMPARE(t.subtitle, QStringLiteral("03.2026 · в лева по 1,95583"));
    QCOMPARE(t.columns[2].title, QStringLiteral("Общо, BGN"));
    QCOMPARE(t.rows[0].cells[1].style, QStringLiteral("right bold"));
}

void TestViewBuild::otherCurrency()
{
    Company c;
    c.db->exec(QStringLiteral("UPDATE settings SET value = 'USD' WHERE key = 'report.currency2'"));
    // One rate of the three fits: the April rate is later than the end of the period and the GBP
    // rate is of another currency. With 1,08 the amount 1 000,00 becomes 1 080,00; picking the
    // April rate would show 2 000,00.
    c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2026-03-27', 'USD', 1080000), ('2026-04-01', 'USD', 2000000), ('2026-03-02', 'GBP', 900000)"));
    const views::Table t = views::buildView(QStringLiteral("fs.b"), report, c.context(), true).table;
    QCOMPARE(t.rows[0].cells[2].text, QStringLiteral("1\u00a0080,00"));
    QCOMPARE(t.subtitle, QStringLiteral("03.2026 · в USD по курс 1,0800 от 27.03.2026"));
    QCOMPARE(t.columns[2].title, QStringLiteral("Общо, USD"));

    // A custom range ends before the rate was fixed.
    views::Context early = c.context();
    early.from = QDate(2026, 3, 1);
    early.to = QDate(2026, 3, 20);
    // The range ends on 20.03, a week before the USD rate, so the amounts and the EUR in the
    // column title stay as they were. The subtitle says so, which keeps the reader from taking
    // euro amounts for dollars.
    const views::Table before = views::buildView(QStringLiteral("rep.tb"), report, early, true).table;
    QCOMPARE(before.subtitle, QStringLiteral("03.2026 · няма курс на USD към 20.03.2026"));
    QCOMPARE(before.rows[0].cells[2].text, QStringLiteral("1\u00a0000,00"));
    QCOMPARE(before.columns[2].title, QStringLiteral("Общо, EUR"));
}

void TestViewBuild::noRate()
{
    Company c;
    c.clerk();
    c.db->exec(QStringLiteral("UPDATE settings SET value = 'CHF' WHERE key = 'report.currency2'"));
    // The refusal table goes through the currency step as well. Its own subtitle is empty, so the
    // note about the missing rate begins with the separator.
    const views::BuiltView refused = views::buildView(QStringLiteral("rep.tb"), report,
                                                      c.context(QStringLiteral("Ана Деловодител")), true);
    QVERIFY(refused.available);
    QCOMPARE(refused.table.title, QStringLiteral("Няма достъп"));
    QCOMPARE(refused.table.subtitle, QStringLiteral(" · няма курс на CHF към 31.03.2026"));
    QVERIFY(refused.table.rows.isEmpty());
}

void TestViewBuild::onlyReportsConverted_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("bgn");
    QTest::addColumn<bool>("converted");
    QTest::newRow("report") << "rep.tb" << true << true;
    // The parameter after the colon plays no part in deciding whether a view is converted.
    QTest::newRow("statement") << "fs.b:2025" << true << true;
    QTest::newRow("switched off") << "rep.tb" << false << false;
    QTest::newRow("nomenclature") << "nom.ch" << true << false;
    QTest::newRow("sales") << "sales.inv" << true << false;
    // The group is compared with case, so "Rep" is not the group "rep" and its amounts are left
    // alone.
    QTest::newRow("case") << "Rep.tb" << true << false;
}

void TestViewBuild::onlyReportsConverted()
{
    QFETCH(QString, key);
    QFETCH(bool, bgn);
    Company c;
    // The same builder serves all the keys, so a difference in the result can come from the key or
    // the switch alone.
    const views::Table t = views::buildView(key, report, c.context(), bgn).table;
    QTEST(t.rows[0].cells[2].text != QStringLiteral("1\u00a0000,00"), "converted");
}

// Ratios, rates, counts, quantities and amounts in another currency stay as they are in leva; an amount beside
// them is converted: 1 000,00 × 1,95583 = 1 955,83; 15 200,00 × 1,95583 = 29 728,616 → 29 728,62.
void TestViewBuild::figuresStayUnconverted_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");  // a text of the row
    QTest::addColumn<int>("column");     // the figure's cell
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("amountColumn"); // an amount's cell in the same row, or -1
    QTest::addColumn<QString>("amount");
    // A null text goes with the column -1: the test then compares it with an empty text, and no
    // amount is checked in that row.
    const QString none;
    // 15 200,00 / 10 000,00; 5 200,00 / 10 000,00; 10 000,00 / 5 200,00 = 1,923.
    QTest::newRow("current ratio") << "fs.rat" << "Обща ликвидност" << 2 << "1,52" << -1 << none;
    QTest::newRow("equity ratio") << "fs.rat" << "Финансова автономност" << 2 << "0,52" << -1 << none;
    QTest::newRow("debt ratio") << "fs.rat" << "Задлъжнялост" << 2 << "1,92" << -1 << none;
    QTest::newRow("dashboard ratio") << "rep.kpi" << "Обща ликвидност" << 1 << "1,52" << -1 << none;
    // Representative expenses are taxed at 10 %, a dividend to a foreign person withheld at 5 %.
    QTest::newRow("expense tax rate") << "fs.te" << "Представителни разходи" << 3 << "10" << 2 << "1\u00a0955,83";
    QTest::newRow("withholding rate") << "fs.wh" << "31.03.2026" << 4 << "5" << 3 << "1\u00a0955,83";
    QTest::newRow("count of lines") << "rep.q" << "Общо" << 2 << "2" << 1 << "29\u00a0728,62";
    QTest::newRow("quantity") << "rep.an:quantity" << "бр." << 4 << "2" << 2 << "1\u00a0955,83";
    QTest::newRow("turnover in currency") << "rep.an:currency" << "USD" << 4 << "1\u00a0080,00" << 2 << "1\u00a0955,83";
    QTest::newRow("position in currency") << "rep.fx" << "Банка USD" << 2 << "1\u00a0080,00" << 3 << "1\u00a0955,83";
}

void TestViewBuild::figuresStayUnconverted()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(int, column);
    QFETCH(int, amountColumn);
    Company c;
    // The books have to be posted before the view is built, and the key returned may differ from
    // the one fetched, as it does for rep.q.
    const QString view = c.books(key);
    QVERIFY(!view.isEmpty());
    // The context needs the parameter by itself: "rep.q:1" gives "1", and a key without a colon,
    // such as "fs.rat", gives an empty text.
    const qsizetype colon = view.indexOf(QLatin1Char(':'));
    const views::Table t = views::buildView(view, views::builderFor(view),
                                            c.context({}, colon < 0 ? QString() : view.mid(colon + 1)), true)
                               .table;
    // Proves that the conversion ran. Without this check an unconverted ratio would pass even if
    // the whole table had been left in euro.
    QVERIFY2(t.subtitle.endsWith(QStringLiteral(" · в лева по 1,95583")), qPrintable(t.subtitle));
    // Takes the first row with a cell equal to the label. Section rows are passed over because a
    // heading may carry the same text as a row of figures.
    const auto found = std::find_if(t.rows.cbegin(), t.rows.cend(), [&](const views::Row &r) {
        return r.kind != QLatin1String("section")
               && std::any_of(r.cells.cbegin(), r.cells.cend(), [&](const views::Cell &x) { return x.text == label; });
    });
    QVERIFY2(found != t.rows.cend(), qPrintable(label));
    // value() gives an empty cell when the row is too short, so a missing column shows up as a
    // failed comparison and not as a crash.
    QTEST(found->cells.value(column).text, "figure");
    QTEST(amountColumn < 0 ? QString() : found->cells.value(amountColumn).text, "amount");
}

void TestViewBuild::refusesWithoutRight()
{
    Company c;
    const QString clerk = c.clerk();
    bool called = false;
    // The spy records the call, because a refusal has to happen before the builder reads any data;
    // a refusal table alone would not prove that.
    const views::Builder spy = [&called](const views::Context &ctx) {
        called = true;
        return report(ctx);
    };
    const views::BuiltView view = views::buildView(QStringLiteral("rep.tb"), spy, c.context(clerk), false);
    QVERIFY(!called);
    QVERIFY(view.available);
    QCOMPARE(view.table.title, QStringLiteral("Няма достъп"));
    QVERIFY(view.table.columns.isEmpty() && view.table.rows.isEmpty());
    QCOMPARE(view.table.emptyText,
             QStringLiteral("Нямате право да преглеждате този раздел (%1).").arg(access::rightTitle(QStringLiteral("rep.view"))));

    c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('clerk', 'rep.view')"));
    // The right is looked up anew on each build: granting it in the database is enough for the
    // same user to get the four rows.
    QCOMPARE(views::buildView(QStringLiteral("rep.tb"), spy, c.context(clerk), false).table.rows.size(), 4);
    QVERIFY(called);
}

void TestViewBuild::appliesHiddenColumns()
{
    Company c;
    // The preference is saved under "rep.tb" and applied to "rep.tb:x", so it holds for the view
    // whatever its parameter. The middle column goes, while the amount in the last one is still
    // converted.
    QVERIFY(ViewPrefs(*c.db, QStringLiteral("Иван")).setHidden(QStringLiteral("rep.tb"), {QStringLiteral("Име")}).ok());
    const views::Table t = views::buildView(QStringLiteral("rep.tb:x"), report, c.context(QStringLiteral("Иван")), true).table;
    QCOMPARE(t.columns.size(), 2);
    QCOMPARE(texts(t.rows[0]), (QStringList{"411", "1\u00a0955,83"}));
}

void TestViewBuild::storageErrorLeavesEmptyTable()
{
    Company c;
    // The builder returns an empty table of its own, so the table can't tell a failure from a view
    // without data. The available flag does, and it stays true for a refusal.
    const views::Builder failing = [](const views::Context &ctx) {
        ctx.db.exec(QStringLiteral("SELECT * FROM no_such_table"));
        return views::Table();
    };
    // Must be set before the build: Qt Test fails the test if the expected warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot build view rep\\.x: .*no_such_table")));
    const views::BuiltView view = views::buildView(QStringLiteral("rep.x"), failing, c.context(), true);
    QVERIFY(!view.available);
    QVERIFY(view.table.title.isEmpty());
    QCOMPARE(view.table.emptyText, QStringLiteral("Няма данни за показване."));

    // A missing builder ends the same way as a failed one, with available false, but no warning is
    // expected for it.
    const views::BuiltView none = views::buildView(QStringLiteral("rep.x"), views::Builder(), c.context(), true);
    QVERIFY(!none.available);
}

// The tests need no windows, so the main function runs without a GUI application. The moc file is
// included below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestViewBuild)
#include "tst_viewbuild.moc"
