/*
 * Builds the help views through the registry, as the program would by key, and compares the
 * resulting tables with fixed texts, styles, widths and keys. A test makes its own Company, whose
 * build() turns a view key into a context and runs the builder found for it. The order of the
 * guide's topics is checked against allTopics, where pick() and range() describe an expected order
 * by topic numbers. The other tests read rows by position, so a new topic or row in the middle of
 * a view moves the indexes used here.
 */
#include "testsupport.h"

#include "core/database.h"
#include "views/help.h"
#include "views/registry.h"

using namespace tuvel;

namespace {

struct Company : test::TempCompany {
    // The key serves twice: whole, to find the builder, and from its first colon on, as the
    // parameter. "help.g:ops" gives "ops"; "help.g" has no second section and gives an empty
    // parameter.
    views::Table build(const QString &key, const QString &filter = {}) const
    {
        const QString param = key.section(QLatin1Char(':'), 1);
        // The values are matched to the fields of Context by position. Fixed dates keep the result
        // independent of the day the test runs.
        const views::Context ctx{*db, {}, filter, QDate(2026, 3, 1), QDate(2026, 3, 15), param, {}, {}, false};
        return views::builderFor(key)(ctx);
    }
};

// The topics of the guide, as their titles.
QStringList topics(const views::Table &t)
{
    // The title is the second cell, after the section; at() stops a debug build on a row with
    // fewer cells.
    QStringList list;
    for (const views::Row &r : t.rows)
        list.append(r.cells.at(1).text);
    return list;
}

// The order is the one the guide shows with no tab chosen. Positions count from 1 in pick() and
// from 0 in the rows of a table: "SAF-T" is topic 28 and row 27.
const QStringList allTopics = {
    "Нова фирма", "Данни от друга програма", "Потребители и права", "Архив и възстановяване", "Нов документ",
    "Грешен документ", "Търсене", "Фактура с редове", "Вземания", "Фактура от доставчик", "Плащане към доставчици",
    "Банково извлечение", "Каса", "Дневници и декларация", "Вид на сделката", "Амортизации",
    "Заприходяване и изписване", "Ведомост", "Декларации и плащания", "Период и запис", "Колони и прозорци",
    "Приключване на месец", "Годишно приключване", "Втора книга (НСС и МСС)", "Сметки и контрагенти", "Шифрован архив",
    "Лични данни", "SAF-T", "Достъпност"};

// Topic numbers (from 1) in the order given.
QStringList pick(const QList<int> &numbers)
{
    // Numbers must lie between 1 and 29. pick({5, 6, 7}) reads indexes 4 to 6: "Нов документ",
    // "Грешен документ", "Търсене".
    QStringList list;
    for (int n : numbers)
        list.append(allTopics.at(n - 1));
    return list;
}

// Both ends are included, so range(8, 29) gives 22 numbers; with from above to the list is empty.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int n = from; n <= to; ++n)
        list.append(n);
    return list;
}

} // namespace

// Qt Test runs the private slots as tests, except that guideOrder_data() is called first to supply
// the rows of guideOrder(); the pairing rests on the _data suffix.
class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void guideOrder_data();
    void guideOrder();
    void guideTable();
    void keys();
    void legal();
    void about();
    void licenses();
};

// A tab only reorders: its topics come first and the rest follow in their usual order, so the
// expected list still has all 29. A filter is what drops topics.
void TestHelp::guideOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no tab") << "help.g" << "" << allTopics;
    // A tab the guide doesn't know leaves the usual order instead of an empty table.
    QTest::newRow("unknown tab") << "help.g:xyz" << "" << allTopics;
    QTest::newRow("operations") << "help.g:ops" << "" << pick(QList<int>{5, 6, 7} + range(1, 4) + range(8, 29));
    // The topics of a tab need not be neighbours: 1 to 4 and 26 to 28 move up together, then come
    // 5 to 25 and 29.
    QTest::newRow("file") << "help.g:file" << ""
                          << pick(QList<int>{1, 2, 3, 4, 26, 27, 28} + range(5, 25) + QList<int>{29});
    // Tabs are matched by exact case, so "OPS" counts as unknown, unlike the filter in the next
    // row.
    QTest::newRow("case of tab") << "help.g:OPS" << "" << allTopics;
    // None of the titles 5, 6 and 7 contains "ctrl", so the search has to read more of a row than
    // its title.
    QTest::newRow("ctrl in any case") << "help.g" << "CtRl" << pick({5, 6, 7});
    // The tab and the runs of spaces shrink to single spaces and the ends are trimmed, leaving
    // "отделен файл".
    QTest::newRow("spaces simplified") << "help.g" << "  отделен \t  файл " << pick({1});
    QTest::newRow("section only") << "help.g:hr" << "склад" << pick({17});
    // The same two words as above in the other order find nothing, since the filter is looked for
    // as one phrase.
    QTest::newRow("words not split") << "help.g" << "файл отделен" << QStringList();
}

void TestHelp::guideOrder()
{
    QFETCH(QString, key);
    QFETCH(QString, filter);
    Company c;
    // QTEST fetches the "expected" column itself, which is why it has no QFETCH above.
    QTEST(topics(c.build(key, filter)), "expected");
}

void TestHelp::guideTable()
{
    Company c;
    const views::Table t = c.build(QStringLiteral("help.g"));
    QCOMPARE(t.title, QStringLiteral("Ръководство"));
    QCOMPARE(t.subtitle, QStringLiteral("как се правят обичайните неща · F1 отваря темите за текущия раздел"));
    QCOMPARE(t.emptyText, QStringLiteral("Няма тема с този текст."));
    QCOMPARE(t.columns.size(), 3);
    QCOMPARE(t.columns[0].title, QStringLiteral("Раздел"));
    QCOMPARE(t.columns[0].width, 140);
    QCOMPARE(t.columns[1].width, 250);
    QCOMPARE(t.columns[2].title, QStringLiteral("Как"));
    QCOMPARE(t.columns[2].width, 0);
    // A failed QCOMPARE leaves the function, so the count has to be checked before the buttons are
    // indexed.
    QCOMPARE(t.buttons.size(), 3);
    QCOMPARE(t.buttons[0].key, QStringLiteral("ui:manual"));
    QCOMPARE(t.buttons[1].label, QStringLiteral("Клавиши"));
    QCOMPARE(t.buttons[2].key, QStringLiteral("go:help.n"));
    // A reference into t, which stays unchanged to the end of the test.
    const views::Row &saft = t.rows.at(27);
    QCOMPARE(saft.cells[0].text, QStringLiteral("Държава"));
    QCOMPARE(saft.cells[0].style, QStringLiteral("muted"));
    QCOMPARE(saft.cells[1].style, QStringLiteral("bold"));
    QCOMPARE(saft.cells[2].text, QStringLiteral("„Файл › SAF-T“: месечният файл, какво липсва и връзката на сметките с номенклатурата."));
    QVERIFY(saft.cells[2].style.isEmpty());

    // The topics name the buttons the ribbons and pages offer.
    QCOMPARE(t.rows.at(1).cells[2].text, QStringLiteral("„Файл › Експорт и интеграции › Миграция и обмен на данни“, стъпка по стъпка."));
    QCOMPARE(t.rows.at(10).cells[2].text, QStringLiteral("„Задължения › Нареди“ подготвя преводите; „SEPA файл“ ги записва за банката."));
    QCOMPARE(t.rows.at(13).cells[2].text, QStringLiteral("Дневниците и справка-декларацията за месеца; „Файлове за НАП“ записва файловете."));
    // Five views, each by its whole letter.
    for (const char *view : {"g", "k", "n", "a", "l"})
        QVERIFY2(views::helpBuilder(QString::fromLatin1(view)), view);
    // Both "gk" and the empty text occur inside a string such as "gknal", so a lookup by substring
    // would accept them; "G" shows that case counts.
    for (const char *view : {"x", "gk", "", "G"})
        QVERIFY2(!views::helpBuilder(QString::fromLatin1(view)), view);
}

void TestHelp::keys()
{
    Company c;
    const views::Table t = c.build(QStringLiteral("help.k"));
    QCOMPARE(t.title, QStringLiteral("Клавишни комбинации"));
    QCOMPARE(t.rows.size(), 13);
    QCOMPARE(t.columns[0].title, QStringLiteral("Клавиш"));
    QCOMPARE(t.columns[0].width, 300);
    QCOMPARE(t.columns[1].width, 0);
    // The expected text is computed because the native form of a shortcut differs by platform:
    // where it is "Ctrl+K", the cell reads "Ctrl K".
    QCOMPARE(t.rows[0].cells[0].text, QKeySequence(QStringLiteral("Ctrl+K")).toString(QKeySequence::NativeText).replace('+', ' '));
    QVERIFY(!t.rows[0].cells[0].text.contains('+'));
    QCOMPARE(t.rows[0].cells[0].style, QStringLiteral("mono bold"));
    QVERIFY(t.rows[0].cells[1].style.isEmpty());
    // This cell names two shortcuts and keeps its plus sign, so the replacement checked on row 0
    // doesn't apply to it.
    QCOMPARE(t.rows[5].cells[0].text, QStringLiteral("Tab / Shift+Tab"));
    QCOMPARE(t.rows[11].cells[0].text, QStringLiteral("F1"));
    QCOMPARE(t.rows[12].cells[1].text, QStringLiteral("Затваряне на прозорец или връщане от „Файл“"));
    QCOMPARE(t.rows[1].cells[1].text,
             QStringLiteral("Сума: 412,50 · >1000 · 100..500 · потребител: @касиер · период: 10.2026, 01.10.2026-15.11.2026, 2026г"));
}

void TestHelp::legal()
{
    Company c;
    const views::Table t = c.build(QStringLiteral("help.n"));
    QCOMPARE(t.subtitle, QStringLiteral("какво покрива тази версия"));
    QCOMPARE(t.columns[0].width, 280);
    QCOMPARE(t.columns[1].title, QStringLiteral("Какво покрива програмата"));
    // The count guards the indexes below, which go up to 8.
    QCOMPARE(t.rows.size(), 9);
    QCOMPARE(t.rows[7].cells[0].text, QStringLiteral("ДОПК, чл. 71з (SAF-T)"));
    QCOMPARE(t.rows[7].cells[0].style, QStringLiteral("bold"));
    QCOMPARE(t.rows[7].cells[1].style, QStringLiteral("muted"));
    QCOMPARE(t.rows[8].cells[1].text, QStringLiteral("Функционална валута евро и превалутиране по курс 1,95583 със закръгляване до цент"));
}

void TestHelp::about()
{
    Company c;
    // Both inserts come before the build, because a table holds what the database had when it was
    // built.
    c.db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Върузър Трейд ООД', '123456789')"));
    // The date is later than both dates of the context, yet row 5 has to show it, written as
    // 01.07.2031.
    c.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('test.param', '2031-07-01', '1')"));
    const views::Table t = c.build(QStringLiteral("help.a"));
    QCOMPARE(t.title, QStringLiteral("За програмата"));
    QCOMPARE(t.rows.size(), 9);
    QCOMPARE(t.rows[0].cells[1].text, QStringLiteral("Orvexa 1.0.1"));
    QVERIFY(t.rows[1].cells[1].text.startsWith(QStringLiteral("23.11.2026 · ")));
    QCOMPARE(t.rows[2].cells[1].text, QStringLiteral("Върузър Трейд ООД"));
    QCOMPARE(t.rows[3].cells[1].text, QStringLiteral("EUR"));
    QCOMPARE(t.rows[5].cells[1].text, QStringLiteral("валидни от 01.07.2031"));
    // The versions are asked of the library and the schema at run time, so an upgrade of either
    // needs no change here. The first arg() fills %1 and the second %2.
    QCOMPARE(t.rows[6].cells[1].text, QStringLiteral("локална, SQLite %1 · схема %2")
                                          .arg(c.db->scalar(QStringLiteral("SELECT sqlite_version()")).toString())
                                          .arg(Database::latestSchemaVersion()));
    QCOMPARE(t.rows[7].cells[1].text, QStringLiteral("версия %1, използва се при условията на GNU LGPL версия 3").arg(qVersion()));
    QCOMPARE(t.rows[0].cells[0].style, QStringLiteral("muted"));
    QCOMPARE(t.rows[0].cells[1].style, QStringLiteral("bold"));
    QCOMPARE(t.buttons.size(), 2);
    QCOMPARE(t.buttons[0].key, QStringLiteral("ui:checkUpdate"));
    QCOMPARE(t.buttons[1].key, QStringLiteral("go:help.l"));

    // With no parameters left there is no date to show: the text ends after its prefix, and the
    // trailing space is part of the comparison. The view is built again because t keeps the old
    // rows.
    c.db->exec(QStringLiteral("DELETE FROM legal_params"));
    QCOMPARE(c.build(QStringLiteral("help.a")).rows[5].cells[1].text, QStringLiteral("валидни от "));
}

void TestHelp::licenses()
{
    Company c;
    const views::Table t = c.build(QStringLiteral("help.l"));
    QCOMPARE(t.title, QStringLiteral("Лицензи"));
    QCOMPARE(t.subtitle, QStringLiteral("компоненти с отворен код в Orvexa"));
    QCOMPARE(t.columns.size(), 4);
    // The untitled fourth column is where the rows differ: SQLite has a cell of its own there, the
    // others have three cells and an action.
    QVERIFY(t.columns[3].title.isEmpty());
    QCOMPARE(t.columns[3].width, 120);
    QCOMPARE(t.buttons.size(), 1);
    QCOMPARE(t.buttons[0].key, QStringLiteral("license:THIRD-PARTY.md"));
    // Only what the program uses: its own window agent is no component of another.
    QCOMPARE(t.rows.size(), 6);
    for (const views::Row &r : t.rows)
        QVERIFY(!r.cells[0].text.contains(QLatin1String("QWindowKit")));
    QCOMPARE(t.rows[0].cells[0].text, QStringLiteral("Qt %1").arg(qVersion()));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("license:LGPL-3.0.txt"));
    for (const views::Row &r : t.rows) {
        // SQLite is the exception, with no action and no key; any other row must offer "Текст"
        // with a key to open.
        const bool sqlite = r.cells[0].text == QLatin1String("SQLite");
        QCOMPARE(r.cells.size(), sqlite ? 4 : 3);
        QCOMPARE(r.action, sqlite ? QString() : QStringLiteral("Текст"));
        QCOMPARE(r.actionKey.isEmpty(), sqlite);
    }
    QCOMPARE(t.rows[3].actionKey, QStringLiteral("license:OFL-1.1.txt"));
}

// The keys test uses QKeySequence from Qt Gui, so this main creates more than a core application.
// The moc file has to be included because a class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
