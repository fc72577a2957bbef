/*
 * Checks the table views of the financial statements, their actions and the file export against
 * small sets of books whose figures are worked out by hand. A view key goes to builderFor, the
 * builder it returns gets a Context and gives back a Table, and the helpers boil that Table down
 * to strings to compare. Actions and postings change the database of the books, so a view built
 * afterwards shows their effect. The order of steps inside a test therefore matters, while the
 * tests share no books with each other. The later tests follow a year through close, storno,
 * second close and carry of balances, and check what the views say at each stage.
 */
#include "services/statementfixture.h"
#include "views/viewfixture.h"

#include "core/xlsxreader.h"
#include "services/closing.h"
#include "services/documents.h"
#include "views/actions.h"
#include "views/registry.h"
#include "views/statementviews.h"

using namespace tuvel;
using namespace tuvel::views;
using tuvel::test::rowsOf;
using tuvel::test::texts;

namespace {

// One step of indentation, in no-break spaces. A level-2 label starts with one Nb3 and deeper
// labels with two, so an expected text with plain spaces would look the same on screen and still
// fail the comparison.
const QString Nb3 = QString(3, QChar(0x00A0));

// Formats cents through Money itself, so that an expected amount has the same digit grouping and
// minus sign as the program's output: m(10000) is "100,00" and m(-45000) carries the sign that
// Money writes.
QString m(qint64 cents)
{
    return Money{cents}.toString();
}

// The statement books seen through the views of March 2026 (the month mode).
struct Books : test::StatementBooks {
    // Empty unless a test sets it. Switching the form of the statements works with no user, while
    // the removal of a mapping row is tested with a named user and with one who lacks the right.
    QString user;
    // Left null by the tests here. Together with the null date passed before it, this makes the
    // views take the whole calendar month: 01.03–31.03.2026, although the day given is 15 March.
    QDate to;

    Context context(const QString &key) const
    {
        // What follows the first colon becomes the parameter: "fs.map:PL" gives "PL",
        // "fmap:remove:5" gives "remove:5", and "fs.b" gives a null string. Later colons stay in
        // the parameter.
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return Context{*db, user, QString(), QDate(2026, 3, 1), QDate(2026, 3, 15),
                       colon < 0 ? QString() : key.mid(colon + 1), QDate(), to, false};
    }
    Table view(const QString &key) const
    {
        // The lookup takes the whole key, parameter included. A key without a builder yields an
        // empty Table, so a mistyped key fails in the caller's comparison and a null builder is
        // not called.
        const Builder builder = builderFor(key);
        return builder ? builder(context(key)) : Table{};
    }
    // The action gets its parameter twice over, in the Context and in the full key. Its message is
    // the return value and its success goes to ok; the tests check both, since a refusal also
    // returns a text.
    QString run(const QString &key, bool *ok) const { return runAction(context(key), key, ok); }
};

// A warning chip gets a trailing "!", so one string comparison covers both the wording and the
// warning state. "Актив = Пасив ✓" without the mark is thus also a check that the chip is not a
// warning.
QStringList chips(const Table &t)
{
    QStringList list;
    for (const Chip &c : t.chips)
        list << c.text + (c.warn ? QStringLiteral("!") : QString());
    return list;
}

QStringList columnTitles(const Table &t)
{
    QStringList list;
    for (const Column &c : t.columns)
        list << c.title;
    return list;
}

// The first row whose second cell is the code.
Row rowOf(const Table &t, const QString &code)
{
    // Section rows have a single cell and are skipped by the size check. When no row has the code,
    // the result is a Row without cells, which the tests use as proof that a line is not shown;
    // reading a cell of it by index is not allowed.
    for (const Row &r : t.rows) {
        if (r.cells.size() > 1 && r.cells.at(1).text == code)
            return r;
    }
    return Row{};
}

// A statement for January 2026 built without any database, for testing how lines become rows. The
// range matters too, because labels about the currency depend on the year.
FormStatement statementOf(const QList<FormLine> &lines)
{
    FormStatement st;
    st.range = ReportRange{QDate(2026, 1, 1), QDate(2026, 1, 31)};
    st.lines = lines;
    return st;
}

// Sets the current amount and leaves the previous one at its default, so the last column of such a
// line shows how a zero is written. The label is derived from the code: "H2" becomes "Ред H2".
FormLine formLine(const QString &code, const QString &kind, int level, qint64 current = 0)
{
    FormLine l;
    l.code = code;
    l.label = QStringLiteral("Ред ") + code;
    l.kind = kind;
    l.level = level;
    l.current = Money{current};
    return l;
}

} // namespace

// Each test creates its own books, so a posting, a changed setting or a deleted mapping in one
// cannot reach another, and a test can be run alone.
class TestStatementViews : public QObject {
    Q_OBJECT

private slots:
    void keysOfTheStatementTab()
    {
        Books b;
        // Keys are tried bare and with a parameter, because the builder has to be found from the
        // full key. The key is passed as the failure message, as otherwise a failure in the loop
        // would not tell which one it was.
        for (const char *key : {"fs.b", "fs.pl", "fs.bkb", "fs.bkp", "fs.rat", "fs.map", "fs.nt", "fs.map:PL", "fs.cf",
                                "fs.cf:i", "fs.eq", "fs.nca", "fs.gfo", "fs.nsi:2025"})
            QVERIFY2(builderFor(QString::fromLatin1(key)), key);
        // The lookup by name is case-sensitive: "B" and "Map" find nothing, although the
        // lower-case views exist.
        QVERIFY(!formsBuilder(QStringLiteral("B")));
        QVERIFY(!formsBuilder(QStringLiteral("Map")));
        QVERIFY(viewKeys().contains(QStringLiteral("fs.b")));
        QCOMPARE(viewRight(QStringLiteral("fs.b")), QStringLiteral("fs.view"));
    }

    void balanceSheetView()
    {
        Books b;
        const Table t = b.view(QStringLiteral("fs.b"));
        QCOMPARE(t.title, QStringLiteral("Счетоводен баланс"));
        QCOMPARE(t.subtitle, QStringLiteral("към 31.03.2026 · пълна форма"));
        QCOMPARE(columnTitles(t),
                 (QStringList{"Раздели, групи, статии", "Код", "Към 31.03.2026", "Към 31.12.2025"}));
        QCOMPARE(test::buttons(t), (QStringList{"По раздели и групи=forms:short", "Връзка със сметките=go:fs.map:BS"}));
        QCOMPARE(chips(t), QStringList{"Актив = Пасив ✓"});
        // The total can be followed by hand: machine 3 000,00 − 600,00, goods 1 100,00,
        // receivables 1 700,00 and cash 1 650,00 make 6 850,00. On the other side stand capital 5
        // 000,00, profit 600,00 and liabilities 1 250,00. The opening 5 800,00 is the capital and
        // the supplier's 800,00.
        QCOMPARE(texts(rowOf(t, QStringLiteral("04500"))),
                 (QStringList{"Сума на актива (А+Б+В+Г)", "04500", m(685000), m(580000)}));
        QCOMPARE(rowOf(t, QStringLiteral("04500")).kind, QStringLiteral("total"));
        // A level-2 line is indented; one account makes a link to its ledger, two (the machine and its
        // depreciation) none; zero is an empty cell.
        const Row machines = rowOf(t, QStringLiteral("02220"));
        QCOMPARE(texts(machines).first(), Nb3 + QStringLiteral("Машини, производствено оборудване и апаратура"));
        QCOMPARE(machines.link, QString());
        QCOMPARE(rowOf(t, QStringLiteral("03210")).link, QStringLiteral("rep.gl:411"));
        QCOMPARE(texts(rowOf(t, QStringLiteral("02110"))).mid(2), (QStringList{"", ""}));
        QCOMPARE(texts(rowOf(t, QStringLiteral("02100"))).mid(2), (QStringList{"0,00", "0,00"}));
        // Euro relabelling after 2025.
        QCOMPARE(texts(rowOf(t, QStringLiteral("03412"))).first(),
                 Nb3 + Nb3 + QStringLiteral("Касови наличности във валута (равностойност в евро)"));
        QCOMPARE(texts(rowOf(t, QStringLiteral("03411"))).first(), Nb3 + Nb3 + QStringLiteral("Касови наличности в евро"));
        QCOMPARE(rowOf(t, QStringLiteral("07811")).cells.at(0).style, QStringLiteral("muted"));
        QCOMPARE(rowsOf(t, QStringLiteral("section")).first(), QStringList{"АКТИВ"});
    }

    void shortFormAndTheSwitch()
    {
        Books b;
        bool ok = false;
        // The action is a toggle: the same key turns the short form on here and off again at the
        // end of the test. The choice has to live outside the Context, since view() builds a new
        // one for each call.
        QCOMPARE(b.run(QStringLiteral("forms:short"), &ok), QStringLiteral("Отчетите се показват по раздели и групи."));
        QVERIFY(ok);
        const Table bs = b.view(QStringLiteral("fs.b"));
        QCOMPARE(bs.subtitle, QStringLiteral("към 31.03.2026 · по раздели и групи"));
        QCOMPARE(test::buttons(bs).first(), QStringLiteral("Пълна форма=forms:short"));
        // The group header carries its total; the total and the lines below give no row of their own.
        QCOMPARE(texts(rowOf(bs, QStringLiteral("02200"))),
                 (QStringList{"II. Дълготрайни материални активи", "02200", m(240000), m(240000)}));
        // Counts the cells and not the rows: a line that was left out comes back from rowOf as a
        // Row without cells.
        QCOMPARE(rowOf(bs, QStringLiteral("02220")).cells.size(), 0);
        QVERIFY(!rowOf(bs, QStringLiteral("04500")).cells.isEmpty());
        QVERIFY(!rowOf(bs, QStringLiteral("05100")).cells.isEmpty()); // a level-1 line
        // The income statement keeps one level more than the balance sheet. Level 2 still has rows
        // here, whereas 02220, a level-2 line of the balance sheet, has none.
        const Table pl = b.view(QStringLiteral("fs.pl"));
        QCOMPARE(pl.subtitle, QStringLiteral("01.03–31.03.2026 · по групи"));
        QVERIFY(!rowOf(pl, QStringLiteral("10200")).cells.isEmpty()); // level 2
        QVERIFY(rowOf(pl, QStringLiteral("10220")).cells.isEmpty());  // level 3
        QVERIFY(rowOf(pl, QStringLiteral("10510")).cells.isEmpty());  // a detail
        QCOMPARE(b.run(QStringLiteral("forms:short"), &ok), QStringLiteral("Отчетите се показват в пълната си форма."));
        QCOMPARE(b.view(QStringLiteral("fs.b")).subtitle, QStringLiteral("към 31.03.2026 · пълна форма"));
    }

    // Beside the fixture's liabilities due within a year (advance 200,00, supplier 800,00, wages 250,00), a loan of
    // 14 000,00 on 152 without a contract, all due after a year: the short form keeps the split of section В by
    // term, which no group header carries; 31.12.2025 had the supplier's 800,00 alone.
    void shortFormSplitsTheLiabilitiesByTerm()
    {
        Books b;
        // The loan account has to be in the chart before the document uses it. It is created as
        // active-passive, so the side of its balance decides where it is shown.
        b.account(QStringLiteral("152"), QStringLiteral("active_passive"), QStringLiteral("1"));
        b.document(QDate(2026, 3, 15), {b.line(QStringLiteral("503"), QStringLiteral("152"), 1400000)});
        bool ok = false;
        b.run(QStringLiteral("forms:short"), &ok);
        QVERIFY(ok);
        const Table t = b.view(QStringLiteral("fs.b"));
        QList<QStringList> section;
        bool in = false;
        // Gathers the rows from the heading of section В up to and including the row 08000. The
        // heading is recognised by having one cell, and the row is appended before the check that
        // ends the loop, so the first line of section Г is in the result and proves that nothing
        // else stands between.
        for (const Row &r : t.rows) {
            in = in || (r.cells.size() == 1 && r.cells.first().text == QStringLiteral("В. Задължения"));
            if (in)
                section.append(texts(r));
            if (in && r.cells.size() > 1 && r.cells.at(1).text == QStringLiteral("08000"))
                break;
        }
        // Due within a year: 200,00 + 800,00 + 250,00 = 1 250,00. With the loan of 14 000,00 the
        // section comes to 15 250,00, so the two rows by term add up to the total above them.
        QCOMPARE(section, (QList<QStringList>{{"В. Задължения"},
                                              {"Общо за раздел В", "07000", m(1525000), m(80000)},
                                              {"До 1 година", "07001", m(125000), m(80000)},
                                              {"Над 1 година", "07002", m(1400000), "0,00"},
                                              {"Г. Финансирания и приходи за бъдещи периоди", "08000", "", ""}}));
        // The split is an ordinary row, not a total. Marked as a total it would look like a second
        // sum beside the 15 250,00 it is a part of.
        QCOMPARE(rowOf(t, QStringLiteral("07001")).kind, QStringLiteral("row"));
    }

    // Drives addFormLines directly with a case the real forms may not contain: a header that is
    // followed by another header before any total. The last argument, 1, is the deepest level that
    // the short form keeps.
    void shortHeaderWithoutTotal()
    {
        Table t;
        addFormLines(t,
                     statementOf({formLine("H", "header", 1), formLine("L", "line", 2, 100), formLine("H2", "header", 1),
                                  formLine("S", "total", 1, 500), formLine("T", "total", 0, 0)}),
                     true, 1);
        // H has no total to carry and leaves no ordinary row, and L is dropped for being at level
        // 2. H2 is joined with the total S after it: the label comes from the header, the code and
        // the 5,00 from the total. The previous amount, zero, stays empty on this row.
        QCOMPARE(rowsOf(t), (QList<QStringList>{{"Ред H2", "S", "5,00", ""}}));
        // A total of level 0 has no header to merge into, so it keeps its own row and writes its
        // zeros out as "0,00".
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"Ред T", "T", "0,00", "0,00"}}));
    }

    void unmappedChip()
    {
        // The list is cut after eight accounts. Eight are the longest list shown in full, nine
        // show the first eight and "…", and an empty list adds no chip at all.
        Table eight;
        warnUnmapped(eight, {"1", "2", "3", "4", "5", "6", "7", "8"});
        QCOMPARE(chips(eight), QStringList{"Сметки без ред в отчета: 1, 2, 3, 4, 5, 6, 7, 8!"});
        Table nine;
        warnUnmapped(nine, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
        QCOMPARE(chips(nine), QStringList{"Сметки без ред в отчета: 1, 2, 3, 4, 5, 6, 7, 8 …!"});
        Table none;
        warnUnmapped(none, {});
        QVERIFY(none.chips.isEmpty());
        // A label already worded in the lev passes through unchanged for 2025. The conversion must
        // not depend on finding the word for the euro.
        QCOMPARE(label(QStringLiteral("Касови наличности в лева"), ReportRange{QDate(2025, 1, 1), QDate(2025, 12, 31)}),
                 QStringLiteral("Касови наличности в лева"));
        // The lines are named after the euro; a year of the lev reads them in its words.
        const ReportRange year2025{QDate(2025, 1, 1), QDate(2025, 12, 31)};
        QCOMPARE(label(QStringLiteral("Касови наличности в евро"), year2025), QStringLiteral("Касови наличности в лева"));
        QCOMPARE(label(QStringLiteral("Касови наличности във валута (равностойност в евро)"), year2025),
                 QStringLiteral("Касови наличности във валута (левова равностойност)"));
    }

    void undistributedResultOnTheBalanceSheet()
    {
        Books b;
        // 2025's profit of 100,00 carried on 123 and in the bank.
        b.opening(QStringLiteral("123"), 2026, 0, -10000);
        // Openings are signed: a negative amount is a credit, a positive one a debit. The 100,00
        // on the bank balances the credit on 123; without it the balance sheet would show a
        // difference and the chip below would not be the plain check mark.
        b.opening(QStringLiteral("503"), 2026, 0, 10000);
        const Table t = b.view(QStringLiteral("fs.b"));
        QCOMPARE(t.subtitle, "към 31.03.2026 · пълна форма · Печалбата от минали години по сметка 123, " + m(10000)
                                 + ", не е разпределена: разпределението ѝ не е осчетоводено.");
        QCOMPARE(chips(t), QStringList{"Актив = Пасив ✓"});
        // The same 100,00 also has to reach its line in the equity. The note in the subtitle
        // explains the amount and does not replace it.
        QCOMPARE(texts(rowOf(t, QStringLiteral("05510"))).at(2), m(10000));
    }

    void differenceAndUnmappedOnTheBalanceSheet()
    {
        Books b;
        // Takes away the mapping that leads 101 to a line. Its balance is still in the ledger, so
        // the assets stay at 6 850,00 while the other side falls to 1 850,00.
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'BS' AND prefix = '10'"));
        const Table t = b.view(QStringLiteral("fs.b"));
        // The capital of 5000.00 no longer reaches the equity.
        QCOMPARE(chips(t), (QStringList{"Разлика актив − пасив " + m(500000) + "!", "Сметки без ред в отчета: 101!"}));
    }

    void incomeStatementView()
    {
        Books b;
        const Table t = b.view(QStringLiteral("fs.pl"));
        QCOMPARE(t.title, QStringLiteral("Отчет за приходите и разходите"));
        QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026 · пълна форма"));
        // The comparison for a month is the same month a year earlier, unlike the balance sheet,
        // which is compared with the end of the previous year.
        QCOMPARE(columnTitles(t), (QStringList{"Наименование на разходите и приходите", "Код", "Текущ период",
                                               "01.03–31.03.2025"}));
        QCOMPARE(chips(t), QStringList{"Печалба 600,00"});
        QCOMPARE(texts(rowOf(t, QStringLiteral("14400"))), (QStringList{"Г. Печалба (В - III - IV)", "14400", "600,00", "0,00"}));
        QCOMPARE(test::buttons(t).last(), QStringLiteral("Връзка със сметките=go:fs.map:PL"));
        // A loss.
        b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("609"), QStringLiteral("503"), 100000)});
        // The cost of 1 000,00 turns the profit of 600,00 into −400,00. The chip changes its word
        // to "Загуба" and gives the amount without a sign.
        QCOMPARE(chips(b.view(QStringLiteral("fs.pl"))), QStringList{"Загуба 400,00"});
    }

    void secondBookVariants()
    {
        Books b;
        // The second book follows the basis that the company does not use: with НСС in the main
        // book it is under МСС, and the title changes along with it.
        const Table bs = b.view(QStringLiteral("fs.bkb"));
        QCOMPARE(bs.title, QStringLiteral("Отчет за финансовото състояние"));
        QCOMPARE(bs.subtitle, QStringLiteral("към 31.03.2026 · пълна форма · втора книга по МСС"));
        QCOMPARE(test::buttons(bs).last(), QStringLiteral("Втора книга=go:fs.bk"));
        QVERIFY(!rowOf(bs, QStringLiteral("02150")).cells.isEmpty());
        // Swaps the basis in the open books. The next views follow at once, so they read the
        // company's data when they are built. The main balance sheet now takes the title that the
        // second book had before.
        b.db->exec(QStringLiteral("UPDATE company SET accounting_basis = 'МСС'"));
        QVERIFY(b.view(QStringLiteral("fs.bkp")).subtitle.endsWith(QStringLiteral(" · втора книга по НСС")));
        QCOMPARE(b.view(QStringLiteral("fs.b")).title, QStringLiteral("Отчет за финансовото състояние"));
    }

    void ratiosView()
    {
        Books b;
        const Table t = b.view(QStringLiteral("fs.rat"));
        QCOMPARE(t.title, QStringLiteral("Финансови коефициенти"));
        QCOMPARE(rowsOf(t, QStringLiteral("section")),
                 (QList<QStringList>{{"Ликвидност"}, {"Рентабилност"}, {"Финансова автономност"}, {"Обращаемост"}}));
        const QList<QStringList> rows = rowsOf(t);
        QCOMPARE(rows.size(), 12);
        // Both values follow from the balance sheet. On 31.03.2026 it is 1 100,00 + 1 700,00 + 1
        // 650,00 = 4 450,00 against 1 250,00 due within a year, which is 3,56; at the opening it
        // is 3 400,00 against 800,00, which is 4,25.
        QCOMPARE(rows.at(0).mid(2), (QStringList{"3,56", "4,25"}));
        QCOMPARE(rows.at(4).mid(2), (QStringList{"50,00 %", "—"}));
        // 600,00 of profit against 5 600,00 of equity is 10,71 %. The earlier period gives a real
        // 0,00 %, which is kept apart from the dash in the row before, where there is no ratio to
        // show.
        QCOMPARE(rows.at(5).mid(2), (QStringList{"10,71 %", "0,00 %"}));
        QCOMPARE(rows.at(9).mid(2), (QStringList{"44 дни", "—"})); // 43.92 days
        QCOMPARE(rows.at(11).mid(2, 1), QStringList{"114 дни"});   // 113.67 days
    }

    void mapView()
    {
        Books b;
        Table t = b.view(QStringLiteral("fs.map"));
        QCOMPARE(t.subtitle, QStringLiteral("Счетоводен баланс"));
        QCOMPARE(test::buttons(t), (QStringList{"Нова връзка=form:fmap:BS!", "Вградената връзка=form:fmapreset:BS",
                                                "Друг отчет=go:fs.map:PL"}));
        // The number of balance sheet mappings that the books start with. Adding or removing one
        // of them changes this count and may change which row comes first.
        QCOMPARE(t.rows.size(), 56);
        QCOMPARE(texts(t.rows.at(0)), (QStringList{"10", "сметките, които започват с 10", "салдо (кредитно с плюс)",
                                                   "05120", "Други видове записан капитал"}));
        QCOMPARE(t.rows.at(0).actionKey.left(12), QStringLiteral("fmap:remove:"));
        QVERIFY(chips(t).isEmpty());
        // An account of the chart is named; the mapping of another case falls back to the balance sheet.
        b.db->exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES ('BS', '411', "
                                  "'debit_balance', '03210')"));
        t = b.view(QStringLiteral("fs.map:bs"));
        QCOMPARE(t.subtitle, QStringLiteral("Счетоводен баланс"));
        // The comparisons inside the loop run only if a row for 411 turns up. Without this flag
        // the test would pass when the new mapping is missing from the view altogether.
        bool found = false;
        for (const Row &r : t.rows) {
            if (r.cells.at(0).text == QLatin1String("411")) {
                QCOMPARE(r.cells.at(1).text, QStringLiteral("Сметка 411"));
                QCOMPARE(r.cells.at(1).style, QString());
                found = true;
            }
        }
        QVERIFY(found);
        // The cash flow: the catch-all row first, the cash row without a line code.
        const Table cf = b.view(QStringLiteral("fs.map:CF"));
        // A mapping with an empty account prefix is shown as a dash and described as all the
        // remaining accounts, because an empty cell would not say that it catches whatever no
        // other row takes.
        QCOMPARE(texts(cf.rows.first()).mid(0, 2), (QStringList{"—", "всички останали сметки"}));
        bool cash = false;
        for (const Row &r : cf.rows) {
            if (r.cells.at(2).text == QStringLiteral("парична сметка")) {
                QCOMPARE(texts(r).mid(3), (QStringList{"", "парични средства в началото и в края"}));
                cash = true;
            }
        }
        QVERIFY(cash);
        const Table eq = b.view(QStringLiteral("fs.map:EQ"));
        // For the equity statement the mapping leads to a column and not to a line, hence the
        // other title. The button to another statement goes round in a circle: the balance sheet
        // offers PL, and EQ comes back to BS.
        QCOMPARE(eq.columns.at(3).title, QStringLiteral("Колона"));
        QCOMPARE(test::buttons(eq).last(), QStringLiteral("Друг отчет=go:fs.map:BS"));
    }

    void removingThroughTheVerb()
    {
        Books b;
        b.user = QStringLiteral("Тест");
        // The id is looked up because it depends on the order in which the mappings were inserted.
        // The prefix '6' is the general one for expense accounts, which 609 depends on.
        const qint64 id =
            b.db->scalar(QStringLiteral("SELECT id FROM form_map WHERE form = 'PL' AND prefix = '6'")).toLongLong();
        bool ok = false;
        QCOMPARE(b.run(QStringLiteral("fmap:remove:%1").arg(id), &ok), QStringLiteral("Връзката е махната."));
        QVERIFY(ok);
        b.document(QDate(2026, 3, 12), {b.line(QStringLiteral("609"), QStringLiteral("503"), 1500)});
        // With the prefix '6' gone, the 15,00 on 609 has no line to go to. Other expense accounts
        // in the books are not listed, as longer prefixes of their own still cover them.
        QCOMPARE(chips(b.view(QStringLiteral("fs.map:PL"))), QStringList{"Сметки без ред в отчета: 609!"});
        // Without the right the row stays.
        b.user = b.auditor();
        // The refusal has to come before the delete. The message alone would not show that, so the
        // row is counted afterwards; ok, still true from the first run, must also have been set
        // back to false.
        QCOMPARE(b.run(QStringLiteral("fmap:remove:1"), &ok), b.refusal(b.user, QStringLiteral("nom.manage")));
        QVERIFY(!ok);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM form_map WHERE id = 1")), 1);
    }

    void cashFlowViews()
    {
        Books b;
        Table t = b.view(QStringLiteral("fs.cf"));
        QCOMPARE(t.title, QStringLiteral("Отчет за паричните потоци · пряк метод"));
        QCOMPARE(columnTitles(t), (QStringList{"Наименование на паричните потоци", "Код", "Постъпления", "Плащания",
                                               "Нетен поток", "Нетен поток, предх. период"}));
        QCOMPARE(test::buttons(t), (QStringList{"Косвен метод=go:fs.cf:i", "Всички колони=go:fs.cf:all"}));
        QCOMPARE(texts(rowOf(t, QStringLiteral("61531"))),
                 (QStringList{Nb3 + "Парични потоци, свързани с търговски контрагенти", "61531", "250,00", "500,00",
                              QStringLiteral("\u2212250,00"), ""}));
        // Totals write their zeros out, but the cell for the earlier period of this one stays
        // empty in the direct method.
        QCOMPARE(texts(rowOf(t, QStringLiteral("61540"))), (QStringList{"Общо за раздел Б", "61540", "0,00", "0,00", "0,00", ""}));
        // An "x" marks a cell that has no meaning for the line: cash at the start is a balance, so
        // it has no receipts or payments, and the amount stands in the net column. The opening 1
        // 900,00 less the net outflow of 250,00 gives the 1 650,00 expected below at the end.
        QCOMPARE(texts(rowOf(t, QStringLiteral("61570"))),
                 (QStringList{"Д. Парични средства в началото на периода", "61570", "x", "x", m(190000), "0,00"}));
        QCOMPARE(chips(t), QStringList{"Изменение = край − начало ✓"});
        t = b.view(QStringLiteral("fs.cf:all"));
        QCOMPARE(t.columns.size(), 8);
        QCOMPARE(texts(rowOf(t, QStringLiteral("61580"))).mid(2), (QStringList{"x", "x", m(165000), "x", "x", "0,00"}));
        // The parameter is case-sensitive: "I" is not the indirect method, and an unknown
        // parameter falls back to the direct one.
        QCOMPARE(b.view(QStringLiteral("fs.cf:I")).title, QStringLiteral("Отчет за паричните потоци · пряк метод"));
        // Accounts under other operating flows.
        b.account(QStringLiteral("999"), QStringLiteral("active_passive"));
        // 999 is created without any mapping, so its receipt of 1,00 ends in the other operating
        // flows. The amount is still counted there, and the chip names the account so that
        // somebody can map it.
        b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("503"), QStringLiteral("999"), 100)});
        QCOMPARE(chips(b.view(QStringLiteral("fs.cf"))).last(),
                 QStringLiteral("В „Други потоци от основна дейност“: сметки 999"));

        const Table i = b.view(QStringLiteral("fs.cf:i"));
        QCOMPARE(i.title, QStringLiteral("Отчет за паричните потоци · косвен метод"));
        QCOMPARE(chips(i), QStringList{"подредба на програмата"});
        QCOMPARE(columnTitles(i), (QStringList{"Наименование на паричните потоци", "Текущ период", "01.03–31.03.2025"}));
        // The receipt of 1,00 posted above is included: −250,00 + 1,00 = −249,00. Moving this
        // check before that document would change the expected figure.
        QCOMPARE(rowsOf(i, QStringLiteral("total")).first(), (QStringList{"Общо за раздел А", QStringLiteral("\u2212249,00"), "0,00"}));
    }

    void equityAndScheduleViews()
    {
        Books b;
        // Columns without amounts are hidden, but the remaining ones keep their numbers from the
        // form: 1, 10 and 11. The headings must therefore not be numbered by position.
        Table eq = b.view(QStringLiteral("fs.eq"));
        QCOMPARE(eq.subtitle, QStringLiteral("01.03–31.03.2026 · колоните без суми са скрити"));
        // Capital, the current result and the total.
        QCOMPARE(columnTitles(eq), (QStringList{"Показатели", "Код", "1. Записан капитал", "10. Текущ резултат", "11. Общо"}));
        QCOMPARE(eq.columns.at(2).width, 130);
        QCOMPARE(texts(rowOf(eq, QStringLiteral("61740"))).mid(2), (QStringList{m(500000), "600,00", m(560000)}));
        QCOMPARE(rowOf(eq, QStringLiteral("61740")).kind, QStringLiteral("total"));
        QCOMPARE(texts(rowOf(eq, QStringLiteral("61620"))).mid(2), (QStringList{"", "", ""}));
        QCOMPARE(texts(rowOf(eq, QStringLiteral("61651"))).first(), QString(6, QChar(0x00A0)) + "Увеличение");
        eq = b.view(QStringLiteral("fs.eq:all"));
        QCOMPARE(eq.columns.size(), 13);
        // The widths depend on how many columns are shown: 130 for three amounts and 86 for all
        // eleven, so that the full form still fits.
        QCOMPARE(eq.columns.at(2).width, 86);
        QCOMPARE(test::buttons(eq).first(), QStringLiteral("Само колоните със суми=go:fs.eq"));

        Table nca = b.view(QStringLiteral("fs.nca"));
        QCOMPARE(nca.columns.size(), 11);
        // The ninth-position logic does not apply to headings: the seventh column shown is number
        // 8 of the form, because the hidden valuation columns keep their numbers.
        QCOMPARE(nca.columns.at(6).title, QStringLiteral("8. Ам. нач."));
        QCOMPARE(nca.columns.at(2).width, 88);
        // The machine's depreciation of 600,00 stands on its own row: 3 000,00 − 600,00.
        QCOMPARE(texts(rowOf(nca, QStringLiteral("6220"))).mid(2),
                 (QStringList{m(300000), "", "", m(300000), m(60000), "", "", m(60000), m(240000)}));
        // Nine empty cells, one for each amount column of this form. An empty row must still have
        // all its cells to stay in line with the headings.
        QCOMPARE(texts(rowOf(nca, QStringLiteral("6230"))).mid(2), QStringList(9, QString()));
        QCOMPARE(rowOf(nca, QStringLiteral("6000")).kind, QStringLiteral("total"));
        QCOMPARE(rowOf(nca, QStringLiteral("6210")).kind, QStringLiteral("row"));
        QCOMPARE(rowsOf(nca, QStringLiteral("section")).first(), QStringList{"I. Нематериални активи"});
        nca = b.view(QStringLiteral("fs.nca:all"));
        QCOMPARE(nca.columns.size(), 17);
        QCOMPARE(nca.columns.at(7).title, QStringLiteral("6. Оц. −"));
        QCOMPARE(nca.columns.at(2).width, 62);
        // A revaluation of 100,00 brings the columns of the value's later valuation into the short form, so that
        // the columns shown still add up.
        const qint64 asset =
            b.db->exec(QStringLiteral("INSERT INTO fixed_assets (inventory_no, name, account_code, depreciation_code, "
                                      "expense_code, tax_category, commissioned_on, cost_cents, rate_micros, "
                                      "tax_rate_micros) VALUES ('М1', 'Машина', '2041', '2413', '609', 'III', "
                                      "'2025-01-01', 300000, 10000000, 10000000)"))
                .lastInsertId()
                .toLongLong();
        // A revaluation takes two records: the posting that raises 2041 by 100,00 and, below, an
        // event of the asset that points to this document. With both in place, the amount is shown
        // as a revaluation and not as an acquisition.
        const qint64 doc =
            b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("2041"), QStringLiteral("101"), 10000)});
        b.db->exec(QStringLiteral("INSERT INTO asset_events (asset_id, event_date, kind, amount_cents, document_id) "
                                  "VALUES (?, '2026-03-20', 'revaluation', 10000, ?)"),
                   {asset, doc});
        nca = b.view(QStringLiteral("fs.nca"));
        // Three columns joined the eleven: increase, decrease and the revalued amount. The
        // matching three for the depreciation are still hidden, 17 − 14 = 3, which is why the
        // subtitle goes on mentioning hidden valuation columns.
        QCOMPARE(nca.columns.size(), 14);
        QCOMPARE(nca.subtitle, QStringLiteral("01.03–31.03.2026 · без колоните за последваща оценка"));
        // Read across: 3 000,00 + 100,00 = 3 100,00 of value, less 600,00 of depreciation, leaves
        // 2 500,00. Without the added columns the row would jump from 3 000,00 to 2 500,00 with no
        // visible reason.
        QCOMPARE(texts(rowOf(nca, QStringLiteral("6220"))).mid(2),
                 (QStringList{m(300000), "", "", m(300000), m(10000), "", m(310000), m(60000), "", "", m(60000),
                              m(250000)}));
    }

    void annualPackageAndStatistics()
    {
        Books b;
        // The fixture's period is March 2026: the package of 2025, which has no books.
        Table gfo = b.view(QStringLiteral("fs.gfo"));
        QCOMPARE(gfo.title, QStringLiteral("Пакет за обявяване на ГФО за 2025 г."));
        QCOMPARE(test::buttons(gfo), QStringList{"Отчет към НСИ=go:fs.nsi:2025"});
        QCOMPARE(chips(gfo), QStringList{"Няма данни за годината!"});
        // A year out of range, a text and a number too large for an int are all treated like no
        // year, and the package falls back to its default one.
        for (const char *key : {"fs.gfo:2000", "fs.gfo:abc", "fs.gfo:99999999999"})
            QCOMPARE(b.view(QString::fromLatin1(key)).title, gfo.title);
        gfo = b.view(QStringLiteral("fs.gfo:2026"));
        // The button that writes the files appears although the year is not closed; the chip warns
        // and does not block. For 2025, which has no documents, the button is absent.
        QCOMPARE(test::buttons(gfo), (QStringList{"Отчет към НСИ=go:fs.nsi:2026", "Запиши отчетите=ui:declFile:gfo:2026!"}));
        QCOMPARE(chips(gfo), QStringList{"Годината не е приключена!"});
        QCOMPARE(gfo.rows.size(), 10);
        QCOMPARE(texts(gfo.rows.at(3)), (QStringList{"Отчет за собствения капитал", "", "PDF"}));
        QCOMPARE(gfo.rows.at(3).actionKey, QStringLiteral("go:fs.eq"));
        QCOMPARE(gfo.rows.at(5).kind, QStringLiteral("section"));
        QCOMPARE(texts(gfo.rows.at(6)).last(), QStringLiteral("Не"));
        QVERIFY(gfo.rows.at(6).actionKey.isEmpty());
        // The document below needs its type to exist. OR IGNORE lets the statement pass where the
        // books already have it.
        b.db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                  "VALUES ('ПС', 'Приключване', 'order', 'Общ', 'auto')"));
        // A posted document of type ПС at the end of December is what makes the year count as
        // closed. The accounts and the amount of 1,00 are of no importance to the check.
        b.document(QDate(2026, 12, 31), {b.line(QStringLiteral("702"), QStringLiteral("123"), 100)}, 0, true,
                   QStringLiteral("ПС"));
        QCOMPARE(chips(b.view(QStringLiteral("fs.gfo:2026"))), QStringList{"Годината е приключена ✓"});
        // 2025 has no books: the closed 2026 is shown, and offered from the other years.
        QCOMPARE(b.view(QStringLiteral("fs.gfo")).title, QStringLiteral("Пакет за обявяване на ГФО за 2026 г."));
        QCOMPARE(test::buttons(b.view(QStringLiteral("fs.gfo:2025"))),
                 (QStringList{"Отчет към НСИ=go:fs.nsi:2025", "2026 г.=go:fs.gfo:2026"}));

        const Table nsi = b.view(QStringLiteral("fs.nsi:2026"));
        QCOMPARE(nsi.title, QStringLiteral("Годишен отчет към НСИ за 2026 г."));
        QCOMPARE(test::buttons(nsi), (QStringList{"Пакет за ГФО=go:fs.gfo:2026", "Запиши справките=ui:declFile:nsi:2026!"}));
        QCOMPARE(nsi.rows.size(), 9);
        QCOMPARE(texts(nsi.rows.at(4)), (QStringList{"Справка за нетекущите (дълготрайните) активи", "кодове 6110–6000", "XLSX"}));
        QCOMPARE(chips(b.view(QStringLiteral("fs.nsi:2025"))), QStringList{"Няма данни за годината!"});
    }

    // 2025 closed on a sale of 500,00 and carried; its close reversed, a tax of 50,00 booked and 2025 closed again,
    // not carried again: the statements of 2026 and its package warn that its openings are provisional, and offer
    // the files all the same; carried again, the warning is gone.
    void provisionalOpeningsAreTold()
    {
        Books b;
        b.account(QStringLiteral("4520"), QStringLiteral("active_passive"));
        b.account(QStringLiteral("691"), QStringLiteral("expense"), QStringLiteral("6"));
        const QString actor = QStringLiteral("Иван Петров");
        const ClosingService closing{*b.db, actor};
        // A sale in 2025 gives the year a result to close; the books otherwise begin with the
        // openings of 2026.
        b.document(QDate(2025, 5, 10), {b.line(QStringLiteral("411"), QStringLiteral("702"), 50000, b.alfa)}, b.alfa);
        // QVERIFY would print just the expression, so the reason for a failed operation is written
        // out before its result is returned.
        const auto ok = [](const OpResult &r) {
            if (!r.ok())
                qWarning("%s", qPrintable(r.error));
            return r.ok();
        };
        QVERIFY(ok(closing.closeYear(2025)));
        QVERIFY(ok(closing.carryForward(2025, false)));
        // At this point one close has been posted, so the query has a single document to find.
        // After the second close it could no longer be told apart this way.
        const qint64 close =
            b.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type_code = 'ПС' AND status = 'posted'"))
                .toLongLong();
        // Reversing the closing document on its own date opens 2025 again, which the tax posting
        // that follows depends on.
        const OpResult back = DocumentService(*b.db, actor, PostingAccounts{}).storno(close, QDate(2025, 12, 31));
        QVERIFY2(back.ok(), qPrintable(back.error));
        b.document(QDate(2025, 12, 31), {b.line(QStringLiteral("691"), QStringLiteral("4520"), 5000)});
        // The second close includes the tax of 50,00, so the result is now 450,00, while the
        // openings of 2026 still hold the 500,00 carried after the first close. This is the stale
        // state that the views have to report.
        QVERIFY(ok(closing.closeYear(2025)));

        for (const char *key : {"fs.b", "fs.cf", "fs.cf:i", "fs.eq", "fs.nca", "fs.gfo:2026", "fs.nsi:2026"}) {
            const Table t = b.view(QString::fromLatin1(key));
            QVERIFY2(chips(t).contains(QStringLiteral("Предварителни начални салда за 2026 г.!")), key);
            QVERIFY2(t.subtitle.endsWith(QStringLiteral(" · 2025 г. е приключена, прехвърлете салдата ѝ отново")),
                     qPrintable(t.subtitle));
        }
        QVERIFY(test::buttons(b.view(QStringLiteral("fs.gfo:2026")))
                    .contains(QStringLiteral("Запиши отчетите=ui:declFile:gfo:2026!")));
        // March 2027, not carried into: the comparison column at 31.12.2026 stands on those openings.
        const auto in2027 = [&](const char *key) {
            // The same split of the key as in Books::context, repeated because that function is
            // fixed to March 2026.
            const QString k = QString::fromLatin1(key);
            const qsizetype colon = k.indexOf(QLatin1Char(':'));
            return builderFor(k)(Context{*b.db, b.user, QString(), QDate(2027, 3, 1), QDate(2027, 3, 15),
                                         colon < 0 ? QString() : k.mid(colon + 1), QDate(), QDate(), false});
        };
        for (const char *key : {"fs.b", "fs.cf", "fs.cf:i", "fs.gfo:2027", "fs.nsi:2027"}) {
            const Table t = in2027(key);
            QVERIFY2(chips(t).contains(QStringLiteral("Предварителни начални салда за 2026 г.!")), key);
            QVERIFY2(chips(t).contains(QStringLiteral("Липсват началните салда за 2027 г.!")), key);
            QVERIFY2(t.subtitle.endsWith(QStringLiteral(" · 2025 г. е приключена, прехвърлете салдата ѝ отново")),
                     qPrintable(t.subtitle));
        }
        // 2026 closed and carried on: the advice for 2027 is still to carry 2025 again, not 2026.
        QVERIFY(ok(closing.closeYear(2026)));
        // Carrying 2026 gives 2027 its openings, so they are no longer missing, but they rest on
        // the stale ones of 2026. The provisional state passes on from year to year until the
        // first stale carry is repeated.
        QVERIFY(ok(closing.carryForward(2026, false)));
        QVERIFY(chips(in2027("fs.b")).contains(QStringLiteral("Предварителни начални салда за 2027 г.!")));
        QVERIFY2(in2027("fs.b").subtitle.endsWith(QStringLiteral(" · 2025 г. е приключена, прехвърлете салдата ѝ отново")),
                 qPrintable(in2027("fs.b").subtitle));
        // The openings of 2025 are final: its package says nothing of them.
        const auto silent = [&](const char *key) {
            // Looks for stems and not whole sentences, in both places where the warning is shown,
            // so that a reworded chip or a note left in the subtitle alone is still caught.
            const Table t = b.view(QString::fromLatin1(key));
            return !chips(t).join(QLatin1Char('|')).contains(QStringLiteral("Предварителни"))
                   && !t.subtitle.contains(QStringLiteral("приключена"));
        };
        QVERIFY(silent("fs.gfo:2025"));

        // Repeating the carry of 2025 is possible although 2026 has been closed in the meantime.
        // It is enough to clear the warnings from the views of 2026.
        QVERIFY(ok(closing.carryForward(2025, false)));
        for (const char *key : {"fs.b", "fs.eq", "fs.gfo:2026"})
            QVERIFY2(silent(key), key);
    }

    // 2026 closed at 503 1 650,00, 401 Доставчик −800,00 and an equity of 5 600,00, its balances not carried;
    // 15.01.2027 the supplier paid 500,00 (401/503). Every view that reads the openings of 2027 says they are
    // missing and where they are carried; once carried, it says nothing of them. The ledger of 401 and the
    // supplier's card open 2027 at −800,00 then.
    void uncarriedOpeningsAreTold_data()
    {
        QTest::addColumn<QString>("key");
        // The card's balance before the carry and after it; empty: not checked.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        for (const char *key : {"fs.b", "fs.bkb", "fs.bkt", "fs.cf", "fs.cf:i", "fs.eq", "fs.nca", "fs.rat", "fs.nt",
                                "fs.gfo:2027", "fs.nsi:2027", "rep.tb", "rep.pc"})
            QTest::newRow(key) << QString::fromLatin1(key) << QString() << QString();
        // Before the carry the account knows just the payment, 500,00 on the debit side, as if the
        // supplier owed the money. With the opening it is −800,00 + 500,00 = −300,00, a credit of
        // 300,00.
        QTest::newRow("rep.gl:401") << "rep.gl:401" << "Крайно салдо 500,00 Дт" << "Крайно салдо 300,00 Кт";
        QTest::newRow("rep.pc:supplier") << "rep.pc:supplier" << "Салдо 500,00 Дт" << "Салдо 300,00 Кт";
    }
    void uncarriedOpeningsAreTold()
    {
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Books b;
        // The data function runs before there are any books, so it cannot know the supplier's id
        // and puts a word in its place. Keys without that word are not changed.
        key.replace(QStringLiteral("supplier"), QString::number(b.supplier));
        b.db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('books.second', '1')"));
        const ClosingService closing{*b.db, QStringLiteral("Иван Петров")};
        const OpResult closed = closing.closeYear(2026);
        QVERIFY2(closed.ok(), qPrintable(closed.error));
        b.document(QDate(2027, 1, 15), {b.line(QStringLiteral("401"), QStringLiteral("503"), 50000)}, b.supplier);
        // Reads the key when it is called, after the id has been put in, and builds the view anew
        // each time, so the second call sees the carried balances.
        const auto january = [&] {
            const qsizetype colon = key.indexOf(QLatin1Char(':'));
            return builderFor(key)(Context{*b.db, b.user, QString(), QDate(2027, 1, 1), QDate(2027, 1, 15),
                                           colon < 0 ? QString() : key.mid(colon + 1), QDate(), QDate(), false});
        };
        const QString told = QStringLiteral(" · 2026 г. е приключена, а салдата ѝ не са прехвърлени: прехвърлете ги "
                                            "от Отчети › Начални салда при период от 2026 г.");
        Table t = january();
        QVERIFY2(chips(t).contains(QStringLiteral("Липсват началните салда за 2027 г.!")),
                 qPrintable(chips(t).join(QLatin1Char('|'))));
        QVERIFY2(t.subtitle.endsWith(told), qPrintable(t.subtitle));
        // The balance chip comes before the warning. value(0) gives an empty string for a view
        // without chips, so the comparison fails with a message and the index is not checked by an
        // assertion.
        if (!before.isEmpty())
            QCOMPARE(chips(t).value(0), before);

        const OpResult carried = closing.carryForward(2026, false);
        QVERIFY2(carried.ok(), qPrintable(carried.error));
        t = january();
        // The stem is common to the chip about missing openings and the one about provisional
        // ones, so neither may remain after the carry.
        QVERIFY2(!chips(t).join(QLatin1Char('|')).contains(QStringLiteral("начални")),
                 qPrintable(chips(t).join(QLatin1Char('|'))));
        QVERIFY2(!t.subtitle.contains(QStringLiteral("прехвърл")), qPrintable(t.subtitle));
        if (!after.isEmpty())
            QCOMPARE(chips(t).value(0), after);
    }

    void writingTheStatements()
    {
        Books b;
        QTemporaryDir dir;
        QString error;
        // A year without documents is refused before anything is written: the list is empty, the
        // error gives the reason, and even the target folder is not created.
        QVERIFY(writeStatements(*b.db, QStringLiteral("Тест"), 2025, dir.filePath("x"), QStringLiteral("pdf"), &error).isEmpty());
        QCOMPARE(error, QStringLiteral("За 2025 г. няма осчетоводени документи."));
        QVERIFY(!QDir(dir.filePath("x")).exists());

        const QStringList pdfs = writeStatements(*b.db, QStringLiteral("Тест"), 2026, dir.filePath("ГФО 2026"), QStringLiteral("pdf"),
                                                 &error);
        QVERIFY2(!pdfs.isEmpty(), qPrintable(error));
        QCOMPARE(pdfs, (QStringList{"1 Счетоводен баланс 2026.pdf", "2 Отчет за приходите и разходите 2026.pdf",
                                    "3 Отчет за паричните потоци 2026.pdf", "4 Отчет за собствения капитал 2026.pdf",
                                    "5 Приложение към финансовия отчет 2026.pdf"}));
        // The returned names have no folder, so the path is put together again here. The first
        // bytes show that a real PDF was written and not an empty file with the right name.
        QFile first(dir.filePath("ГФО 2026/1 Счетоводен баланс 2026.pdf"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(first.read(5) == "%PDF-");

        // The format is compared exactly: "PDF" is not "pdf" and gives workbooks. The fifth file
        // differs as well, being the schedule of non-current assets instead of the notes.
        const QStringList sheets = writeStatements(*b.db, QStringLiteral("Тест"), 2026, dir.filePath("НСИ"), QStringLiteral("PDF"),
                                                   &error);
        QCOMPARE(sheets.size(), 5);
        QCOMPARE(sheets.last(), QStringLiteral("5 Справка за нетекущите (дълготрайните) активи 2026.xlsx"));
        QFile book(dir.filePath("НСИ/1 Счетоводен баланс 2026.xlsx"));
        QVERIFY(book.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = XlsxReader::read(book.readAll(), &error);
        // The year's balance sheet: the total of the assets by its code.
        bool total = false;
        // In the workbook the amount is a number, so the reader returns "6850" without grouping or
        // decimals. Code and amount must be in the same row, as the amount alone could also match
        // the total of the other side.
        for (const QStringList &r : rows)
            total = total || (r.contains(QStringLiteral("04500")) && r.contains(QStringLiteral("6850")));
        QVERIFY2(total, qPrintable(XlsxReader::toCsv(rows)));

        // Each export is recorded once.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Записан%2026 г.:%'"))
                     .toInt(),
                 2);
        // A file that cannot be written leaves none of them: the statements go together, and nothing is recorded.
        QDir().mkpath(dir.filePath("busy/3 Отчет за собствения капитал 2026.xlsx"));
        // A folder with the name of the third file stands in its way, which blocks the write
        // without relying on file permissions. Files prepared before the failure have to be taken
        // back.
        QVERIFY(writeStatements(*b.db, QStringLiteral("Тест"), 2026, dir.filePath("busy"), QStringLiteral("xlsx"), &error).isEmpty());
        QCOMPARE(error, QStringLiteral("Файлът „%1“ не може да бъде записан.")
                            .arg(QDir::toNativeSeparators(dir.filePath("busy/3 Отчет за собствения капитал 2026.xlsx"))));
        // Hidden entries are included, so a temporary file left behind would be found too. What
        // remains is the blocking folder itself.
        QCOMPARE(QDir(dir.filePath("busy")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"3 Отчет за собствения капитал 2026.xlsx"});
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Записан%2026 г.:%'"))
                     .toInt(),
                 2);

        // The statistics' sheets keep every line's code also where the company shows its statements by groups.
        QVERIFY(b.forms().setShortForm(true).ok());
        // A file that cannot be opened gives an empty text, which then fails the search for a
        // code.
        const auto codes = [&](const QString &file) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                return QString();
            return XlsxReader::toCsv(XlsxReader::read(f.readAll(), &error));
        };
        QVERIFY(writeStatements(*b.db, QStringLiteral("Тест"), 2026, dir.filePath("НСИ кратка"), QStringLiteral("xlsx"),
                                &error)
                    .size()
                == 5);
        QVERIFY(codes(QStringLiteral("НСИ кратка/1 Счетоводен баланс 2026.xlsx")).contains(QStringLiteral("02110")));
        QVERIFY(codes(QStringLiteral("НСИ кратка/2 Отчет за приходите и разходите 2026.xlsx"))
                    .contains(QStringLiteral("10310")));
        // The counterpart to the two checks above: for the same year the view on screen does
        // follow the short form. This shows that the setting was on when the files were written,
        // so the export really overrides it.
        QVERIFY(builderFor(QStringLiteral("fs.b"))(Context{*b.db, QStringLiteral("Тест"), QString(), QDate(2026, 12, 1),
                                                             QDate(2026, 12, 31), QString(), QDate(2026, 1, 1),
                                                             QDate(2026, 12, 31), false})
                     .subtitle.contains(QStringLiteral("по раздели и групи")));
        QVERIFY(b.forms().setShortForm(false).ok());
    }

    void notesView()
    {
        Books b;
        b.db->exec(QStringLiteral("UPDATE company SET name = 'Тест ООД', accounting_basis = 'НСС'"));
        const Table t = b.view(QStringLiteral("fs.nt"));
        QCOMPARE(t.title, QStringLiteral("Приложение към финансовия отчет"));
        QCOMPARE(columnTitles(t), (QStringList{"Показател", "Съдържание", "Сума, EUR"}));
        const QList<QStringList> rows = rowsOf(t);
        QVERIFY(rows.contains(QStringList{"Наименование", "Тест ООД", ""}));
        QVERIFY(rows.contains(QStringList{"Счетоводна база", "Национални счетоводни стандарти", ""}));
        QVERIFY(rows.contains(QStringList{"Праг за признаване на дълготраен актив", "няма", ""}));
        // The breakdown: the goods line and its account with the account's own balance, all of it on the line.
        const qsizetype goods = rows.indexOf(QStringList{"Стоки", "ред 03132", m(110000)});
        // indexOf returns −1 when the row is missing. Without this check, goods + 1 would be 0,
        // and the next comparison would report an unrelated first row.
        QVERIFY(goods >= 0);
        QCOMPARE(rows.at(goods + 1),
                 (QStringList{QString(6, QChar(0x00A0)) + "3041 Сметка 3041", "салдо Дт " + m(110000), m(110000)}));
        const qsizetype advances = rows.indexOf(QStringList{"До 1 година", "ред 07401", "800,00"});
        QVERIFY(advances >= 0);
        QCOMPARE(rows.at(advances + 1).at(1), QStringLiteral("салдо Кт 800,00"));
        const qsizetype services = rows.indexOf(QStringList{"Външни услуги", "ред 10220", "100,00"});
        QVERIFY(services >= 0);
        // Lines of the income statement explain themselves by turnovers, debit and credit, whereas
        // balance sheet lines use the balance of the account.
        QCOMPARE(rows.at(services + 1).at(1), QStringLiteral("обороти Дт 100,00 · Кт 0,00"));
        QCOMPARE(rowsOf(t, QStringLiteral("section")).last(), QStringList{"4. Разшифровка на приходите и разходите"});
    }

    // 2026: 411/702 1 200,00 and 602/401 300,00. The notes give 702 and 602 their own turnovers of the year before
    // the close, after it, and after its storno by reverse lines and a second close.
    void notesTurnoversLeaveTheCloseOut()
    {
        test::LedgerBooks b;
        b.db->exec(QStringLiteral("INSERT INTO company (id, name, accounting_basis) VALUES (1, 'Година ООД', 'НСС')"));
        // With this setting a storno posts the same amount on the opposite side instead of a
        // negative one. It is the harder case: turnovers grow on both sides, and counting the
        // close and its storno would give 702 a debit of 1 200,00 and a credit of 2 400,00.
        b.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('storno_reverse', '1') "
                                  "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
        b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
        b.document(QDate(2026, 6, 10), {b.line(QStringLiteral("411"), QStringLiteral("702"), 120000)});
        b.document(QDate(2026, 6, 15), {b.line(QStringLiteral("602"), QStringLiteral("401"), 30000)});
        const QString user = QStringLiteral("Мария");
        const Context ctx{*b.db, user, QString(), QDate(2026, 12, 1), QDate(2026, 12, 31), QString(),
                          QDate(2026, 1, 1), QDate(2026, 12, 31), false};
        // The figure of the account under the first line of the income statement it feeds.
        const auto turnover = [&](const QString &code) {
            // The balance sheet part of the notes comes first and may list accounts too, so rows
            // count only after the heading of section 4. The space added after the code keeps 702
            // from matching a longer code such as 7021.
            bool income = false;
            for (const Row &r : views::notesView(ctx).rows) {
                const QStringList cells = texts(r);
                if (r.kind == QLatin1String("section"))
                    income = cells.value(0) == QStringLiteral("4. Разшифровка на приходите и разходите");
                else if (income && cells.value(0).startsWith(QString(6, QChar(0x00A0)) + code + QLatin1Char(' ')))
                    return cells.value(1);
            }
            return QString();
        };
        const auto turnovers = [&] { return QStringList{turnover(QStringLiteral("702")), turnover(QStringLiteral("602"))}; };
        const QStringList due{"обороти Дт 0,00 · Кт " + m(120000), QStringLiteral("обороти Дт 300,00 · Кт 0,00")};
        QCOMPARE(turnovers(), due);
        const ClosingService closing{*b.db, user};
        const OpResult closed = closing.closeYear(2026);
        QVERIFY2(closed.ok(), qPrintable(closed.error));
        QCOMPARE(turnovers(), due);
        // The result of closeYear carries the id of the closing document, so it can be reversed
        // without looking it up.
        const OpResult storno = DocumentService(*b.db, user, PostingAccounts{}).storno(closed.id, QDate(2026, 12, 31));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        QCOMPARE(turnovers(), due);
        QVERIFY(closing.closeYear(2026).ok());
        QCOMPARE(turnovers(), due);
    }

    // Accounts shared by lines: the depreciation 2413 (600,00) spread over the building 203 (9 000,00) and the machine
    // 2041 (3 000,00) by their values, 450,00 and 150,00; 401 and 411 by their partners' sides (a supplier paid
    // 300,00 in advance, a client's advance of 200,00). Each line's accounts add up to the line.
    void breakdownAddsUp()
    {
        Books b;
        b.account(QStringLiteral("203"), QStringLiteral("active"), QStringLiteral("2"));
        b.account(QStringLiteral("152"), QStringLiteral("passive"), QStringLiteral("1"));
        // The building of 9 000,00 is balanced by the credit on 152, so the openings still agree.
        // The depreciation of 600,00 now has two assets to be shared between.
        b.opening(QStringLiteral("203"), 2026, 0, 900000);
        b.opening(QStringLiteral("152"), 2026, 0, -900000);
        const qint64 other = b.partner(QStringLiteral("Друг доставчик ООД"));
        // The advance goes to a different supplier than the 800,00 owed. The account nets to
        // 500,00 in credit, but the partners may not be offset, so 300,00 belongs to the assets
        // and 800,00 to the liabilities.
        b.document(QDate(2026, 3, 12), {b.line(QStringLiteral("401"), QStringLiteral("503"), 30000, other)}, other);
        const Table t = b.view(QStringLiteral("fs.nt"));
        const QList<QStringList> rows = rowsOf(t);
        const QString indent(6, QChar(0x00A0));
        QHash<QString, QStringList> listed; // line code: "account part" of each account listed under it
        QString line;
        qint64 sum = 0;
        qint64 amount = 0;
        // Compares the accounts gathered so far with the amount of their line. A failed check
        // inside a lambda leaves just the lambda: the test is marked as failed, and the loop goes
        // on to the other lines.
        const auto close = [&] {
            if (!line.isEmpty())
                QVERIFY2(sum == amount, qPrintable(line + QStringLiteral(": ") + m(sum) + QStringLiteral(" ≠ ") + m(amount)));
        };
        for (const QStringList &r : rows) {
            // A new line is recognised by "ред " in its second cell. The previous one must be
            // checked first, because the code, the amount and the sum are overwritten right after.
            if (r.value(1).startsWith(QStringLiteral("ред "))) {
                close();
                line = r.at(1).mid(4);
                amount = Money::parse(r.at(2))->cents;
                sum = 0;
            } else if (!line.isEmpty() && r.value(0).startsWith(indent)) {
                const std::optional<Money> part = Money::parse(r.at(2));
                QVERIFY2(part, qPrintable(r.join(QLatin1Char('|'))));
                sum += part->cents;
                // Keeps the account's code, its description and its part in one string. The word
                // "от" in the description marks an account of which this line takes a share, as in
                // "401 от салдо Кт 500,00 300,00"; without it the whole balance belongs here.
                listed[line] << r.at(0).mid(6).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + r.at(1) + QLatin1Char(' ')
                                    + r.at(2);
            } else {
                // Any other row, such as a heading, ends the group. Clearing the code keeps the
                // same line from being checked twice and later indented rows from being added to
                // it.
                close();
                line.clear();
            }
        }
        // The last line has no row after it to trigger its check, so it is closed by hand.
        close();
        // 9 000,00 − 450,00 and 3 000,00 − 150,00: 600,00 × 9 000 / 12 000 is 450,00, the rest 150,00.
        QCOMPARE(listed.value("02212"), (QStringList{"203 салдо Дт " + m(900000) + " " + m(900000),
                                                    "2413 от салдо Кт 600,00 " + m(-45000)}));
        QCOMPARE(listed.value("02220"), (QStringList{"2041 салдо Дт " + m(300000) + " " + m(300000),
                                                    "2413 от салдо Кт 600,00 " + m(-15000)}));
        // 411: Алфа's 1 700,00 and Бета's advance of 200,00; 401: the advance of 300,00 and 800,00 owed.
        QCOMPARE(listed.value("03210"), (QStringList{"401 от салдо Кт 500,00 300,00", "411 от салдо Дт 1 500,00 "
                                                                                         + m(170000)}));
        QCOMPARE(listed.value("07401"), QStringList{"401 от салдо Кт 500,00 800,00"});
        QCOMPARE(listed.value("07301"), QStringList{"411 от салдо Дт 1 500,00 200,00"});
    }
};

// Supplies main() and runs the private slots in the order of their declaration. The .moc file has
// to be included after the class, because Q_OBJECT is used here in a source file and the generated
// code needs the full definition.
QTEST_MAIN(TestStatementViews)
#include "tst_statementviews.moc"
