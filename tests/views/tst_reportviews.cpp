/*
 * Checks the report views (trial balance, account card, partner cards, chess board, journal and
 * turnovers by feature) against books whose figures were worked out by hand. Tests set the filter,
 * period or analytic flag on Books and call view() with a key such as "rep.gl:411"; it builds the
 * context, finds the builder and returns the table. Those settings stay in force for later calls,
 * so a test that goes on to another case has to reset them. The reports share the same entries,
 * which lets their totals be checked against each other: March turns over 130,00 in the trial
 * balance and on the chess board alike.
 */
#include "services/reportfixture.h"
#include "views/viewfixture.h"

#include "views/reportviews.h"

using namespace tuvel;
using namespace tuvel::views;
using tuvel::test::rowsOf;
using tuvel::test::texts;

namespace {

// The hand-worked books of the ledger reports, seen through the views of March 2026 (the month mode).
struct Books : test::ReportBooks {
    // Empty or unset values mean no search, the plain form of the report and the whole month of
    // March 2026. Setting both dates replaces the month.
    QString filter;
    bool analytic = false;
    QDate from;
    QDate to;

    // Splits a key into view and parameter at the first colon: "rep.gl:411" gives the parameter
    // "411", and "rep.gl" an empty one. The builder is looked up with the whole key, so the lookup
    // has to cope with the parameter too.
    Table view(const QString &key) const
    {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        const Context ctx{*db,          QString(), filter, QDate(2026, 3, 1), QDate(2026, 3, 15),
                          colon < 0 ? QString() : key.mid(colon + 1), from, to, analytic};
        const Builder builder = builderFor(key);
        // An unknown key gives an empty table, so a test fails on its comparison and not on a call
        // to a missing builder.
        return builder ? builder(ctx) : Table{};
    }
};

QStringList columnTitles(const Table &t)
{
    QStringList list;
    for (const Column &c : t.columns)
        list << c.title;
    return list;
}

// One entry for each row, an empty one where the row has no link. The tests rely on this to use a
// position in the list as a row index, so rows without a link must not be skipped.
QStringList links(const Table &t)
{
    QStringList list;
    for (const Row &r : t.rows)
        list << r.link;
    return list;
}

// Warning chips get a final "!", so text and warning state can be compared in one list.
QStringList chips(const Table &t)
{
    QStringList list;
    for (const Chip &c : t.chips)
        list << c.text + (c.warn ? QStringLiteral("!") : QString());
    return list;
}

// An em space, which the analytic trial balance puts before a partner's name to indent it below
// the account.
const QString Em = QString(QChar(0x2003));

} // namespace

class TestReportViews : public QObject {
    Q_OBJECT

private slots:
    void builders()
    {
        for (const char *name : {"tb", "gl", "pc", "cb", "ch", "an"})
            QVERIFY2(reportBuilder(QString::fromLatin1(name)), name);
        // Names are case-sensitive, and an unknown name gives no builder instead of a default one.
        QVERIFY(!reportBuilder(QStringLiteral("TB")));
        QVERIFY(!reportBuilder(QStringLiteral("zz")));
        QVERIFY(builderFor(QStringLiteral("rep.gl:411")));
        QCOMPARE(viewRight(QStringLiteral("rep.tb")), QStringLiteral("rep.view"));
    }

    // The opening balance is signed: positive is debit, negative is credit. The six cells are
    // opening, turnover and closing, each as debit and credit, and zero is left blank.
    void amountCells_data()
    {
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QStringList>("cells");
        // Closing is opening plus debit less credit: -300,00 + 0,00 - 200,00 = -500,00, so both
        // balances stand on the credit side without a sign.
        QTest::newRow("credit side") << qint64(-30000) << qint64(0) << qint64(20000)
                                     << QStringList{{}, "300,00", {}, "200,00", {}, "500,00"};
        // 100,00 - 100,00 leaves nothing, and then both closing cells are empty instead of showing
        // 0,00.
        QTest::newRow("zero closing") << qint64(10000) << qint64(0) << qint64(10000)
                                      << QStringList{"100,00", {}, {}, "100,00", {}, {}};
        // -5,00 + 20,00 = 15,00: the balance changes sides within the period.
        QTest::newRow("turns to debit") << qint64(-500) << qint64(2000) << qint64(0)
                                        << QStringList{{}, "5,00", "20,00", {}, "15,00", {}};
    }
    void amountCells()
    {
        QFETCH(qint64, opening);
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        QFETCH(QStringList, cells);
        const QList<Cell> list = views::amountCells(Money{opening}, Money{debit}, Money{credit}, QStringLiteral("right"));
        QStringList shown;
        for (const Cell &c : list) {
            shown << c.text;
            // The style passed in has to reach the blank cells as well as the filled ones.
            QCOMPARE(c.style, QStringLiteral("right"));
        }
        QCOMPARE(shown, cells);
    }

    void trialBalance()
    {
        Books b;
        const Table t = b.view(QStringLiteral("rep.tb"));
        QCOMPARE(t.title, QStringLiteral("Оборотна ведомост"));
        QCOMPARE(t.subtitle, QStringLiteral("синтетична · 01.03–31.03.2026 · щракнете сметка за главна книга"));
        QCOMPARE(columnTitles(t), QStringList({"Сметка", "Наименование", "Начално Дт", "Начално Кт", "Оборот Дт",
                                               "Оборот Кт", "Крайно Дт", "Крайно Кт"}));
        QCOMPARE(test::buttons(t), QStringList{QStringLiteral("По признаци=go:rep.an")});
        QCOMPARE(t.rows.first().kind, QStringLiteral("section"));
        QCOMPARE(texts(t.rows.first()), QStringList({"1", "Раздел 1 · Сметка 1", {}, {}, {}, {}, {}, {}}));
        QCOMPARE(texts(t.rows.at(1)), QStringList({"101", "Сметка 101", {}, "400,00", {}, {}, {}, "400,00"}));
        QCOMPARE(t.rows.at(1).link, QStringLiteral("rep.gl:101"));
        // Debit equals credit in each of the three pairs. This is what the chip with the check
        // mark stands for.
        QCOMPARE(rowsOf(t, QStringLiteral("total")),
                 (QList<QStringList>{{{}, "Общо", "820,00", "820,00", "130,00", "130,00", "895,00", "895,00"}}));
        // The group 60 sums its accounts and opens nothing.
        const qsizetype group = links(t).indexOf(QStringLiteral("rep.gl:6011")) - 2;
        // The 45,00 is 30,00 on 6011, 10,00 on 6012 and 5,00 on 602.
        QCOMPARE(texts(t.rows.at(group)), QStringList({"60", "Сметка 60", {}, {}, "45,00", {}, "45,00", {}}));
        QCOMPARE(test::styles(t.rows.at(group)).at(2), QStringLiteral("right bold"));
        QVERIFY(t.rows.at(group).link.isEmpty());
        QCOMPARE(chips(t), QStringList{QStringLiteral("Дт = Кт ✓")});
        // The report only shows figures, so no row may carry an action or a key for editing.
        for (const Row &r : t.rows)
            QVERIFY(r.actionKey.isEmpty() && r.rowKey.isEmpty());
    }

    void trialBalanceAnalytic()
    {
        Books b;
        b.analytic = true;
        const Table t = b.view(QStringLiteral("rep.tb"));
        QVERIFY(t.subtitle.startsWith(QStringLiteral("аналитична · ")));
        // The partner rows follow directly after the row of their account, so they are reached by
        // counting on from it.
        const qsizetype account = links(t).indexOf(QStringLiteral("rep.gl:411"));
        QCOMPARE(texts(t.rows.at(account + 1)), QStringList({{}, Em + "Без контрагент", {}, {}, "60,00", {}, "60,00", {}}));
        // Entries without a partner are gathered in one row, which has no partner card to lead to.
        QVERIFY(t.rows.at(account + 1).link.isEmpty());
        QCOMPARE(test::styles(t.rows.at(account + 1)).at(1), QStringLiteral("muted"));
        QCOMPARE(texts(t.rows.at(account + 2)).at(1), Em + "Бета ООД");
        QCOMPARE(t.rows.at(account + 2).link, QStringLiteral("rep.pc:%1").arg(b.beta));
    }

    void trialBalanceSearch_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("codes");
        // The two empty codes are the partner rows of 411: a match on the account brings its
        // analytic rows along.
        QTest::newRow("code") << QStringLiteral("411") << QStringList{"411", {}, {}};
        // The search text is trimmed and compared without regard to case, and it matches groups as
        // well as posting accounts.
        QTest::newRow("name, spaces and case") << QStringLiteral("  сМЕТКА 60 ") << QStringList{"60", "601", "6011", "6012", "602"};
    }
    void trialBalanceSearch()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, codes);
        Books b;
        b.analytic = true;
        b.filter = filter;
        const Table t = b.view(QStringLiteral("rep.tb"));
        QStringList shown;
        for (const Row &r : t.rows) {
            // A search leaves out the sections and the total, which would not add up to the few
            // rows shown.
            QCOMPARE(r.kind, QStringLiteral("row"));
            shown << r.cells.first().text;
        }
        QCOMPARE(shown, codes);
        // The chip still judges the whole sheet. Account 411 alone has 60,00 of debit turnover and
        // no credit, so a check over the rows found could not balance.
        QCOMPARE(chips(t), QStringList{QStringLiteral("Дт = Кт ✓")});
    }

    void trialBalanceChips()
    {
        Books b;
        b.from = QDate(2027, 2, 1);
        b.to = QDate(2027, 2, 28);
        Table t = b.view(QStringLiteral("rep.tb"));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(t.emptyText, QStringLiteral("Няма движения за периода."));
        // The balances of 2026 were never carried into 2027: the empty sheet says so.
        QCOMPARE(chips(t), (QStringList{"Дт = Кт ✓", "Липсват началните салда за 2027 г.!"}));
        // An opening without its other side: the totals show both sums and the chip warns.
        b.from = {};
        b.to = {};
        // 1000 cents on the debit side of 501 and nothing against it: the opening debit rises from
        // 820,00 to 830,00 while the credit stays at 820,00.
        b.opening(QStringLiteral("501"), 2026, 0, 1000);
        t = b.view(QStringLiteral("rep.tb"));
        QCOMPARE(rowsOf(t, QStringLiteral("total")).first().mid(2, 2), QStringList({"830,00", "820,00"}));
        QCOMPARE(chips(t), QStringList{QStringLiteral("Дт ≠ Кт!")});
    }

    void accountCard()
    {
        Books b;
        const Table t = b.view(QStringLiteral("rep.gl:503"));
        QCOMPARE(t.title, QStringLiteral("Главна книга · 503 Сметка 503"));
        QCOMPARE(columnTitles(t), QStringList({"Дата", "Документ", "Контрагент", "Текст", "Кор. сметка", "Дебит",
                                               "Кредит", "Салдо"}));
        QCOMPARE(texts(t.rows.at(0)), QStringList({"01.03.2026", {}, {}, "Начално салдо", {}, {}, {}, "280,00 Дт"}));
        // The last column is a running balance. The opening 280,00 less 5,00 from the line before
        // and 25,00 from this one leaves 250,00 on the debit side.
        QCOMPARE(texts(t.rows.at(2)),
                 QStringList({"10.03.2026", "МО 4", "Алфа ЕООД", {}, "401", {}, "25,00", "250,00 Дт"}));
        QCOMPARE(t.rows.at(2).docId, b.march10);
        // The totals row writes a turnover of zero as "0,00", unlike the lines, which leave the
        // unused side blank.
        QCOMPARE(texts(t.rows.at(3)), QStringList({{}, {}, {}, "Оборот и крайно салдо", {}, "0,00", "30,00", "250,00 Дт"}));
        QCOMPARE(t.rows.at(3).kind, QStringLiteral("total"));
        QCOMPARE(chips(t), QStringList{QStringLiteral("Крайно салдо 250,00 Дт")});
        // Two lines of one day, then another day.
        const Table payables = b.view(QStringLiteral("rep.gl:401"));
        // The account opens with 300,00 Кт. The first line of the day brings it to 330,00 and this
        // one to 340,00, so the balance moves on line by line and not once a day.
        QCOMPARE(texts(payables.rows.at(2)),
                 QStringList({"03.03.2026", "МО 3", "Алфа ЕООД", {}, "6012", {}, "10,00", "340,00 Кт"}));
        QCOMPARE(texts(payables.rows.at(3)),
                 QStringList({"10.03.2026", "МО 4", "Алфа ЕООД", {}, "503", "25,00", {}, "315,00 Кт"}));
        // A card without lines: the opening row and the totals row.
        const Table empty = b.view(QStringLiteral("rep.gl:6011"));
        b.from = QDate(2026, 4, 1);
        b.to = QDate(2026, 4, 30);
        const Table april = b.view(QStringLiteral("rep.gl:6011"));
        QCOMPARE(april.rows.size(), 2);
        // Nothing was posted in April, but the 30,00 of March is carried forward as the balance.
        QCOMPARE(texts(april.rows.at(1)), QStringList({{}, {}, {}, "Оборот и крайно салдо", {}, "0,00", "0,00", "30,00 Дт"}));
        // This table was built before the period moved to April. It is the March card: opening,
        // one line and totals.
        QCOMPARE(empty.rows.size(), 3);
    }

    // What is typed in the search field wins over the parameter only if it is the code of a
    // posting account, spaces around it aside. A group, a name or an unknown code leaves the card
    // on the account of the parameter.
    void accountCardChoice_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("account");
        QTest::newRow("parameter") << QStringLiteral("rep.gl:411") << QString() << QStringLiteral("411");
        QTest::newRow("typed account") << QStringLiteral("rep.gl:411") << QStringLiteral(" 503 ") << QStringLiteral("503");
        QTest::newRow("typed group") << QStringLiteral("rep.gl:411") << QStringLiteral("50") << QStringLiteral("411");
        QTest::newRow("typed name") << QStringLiteral("rep.gl:411") << QStringLiteral("Сметка") << QStringLiteral("411");
        QTest::newRow("typed unknown") << QStringLiteral("rep.gl:411") << QStringLiteral("999") << QStringLiteral("411");
        // With neither a parameter nor a search the card falls back to the first account that can
        // be posted to.
        QTest::newRow("first posting account") << QStringLiteral("rep.gl") << QString() << QStringLiteral("101");
    }
    void accountCardChoice()
    {
        QFETCH(QString, key);
        QFETCH(QString, filter);
        QFETCH(QString, account);
        Books b;
        b.filter = filter;
        // arg() replaces both places of %1, since the fixture names each account after its code.
        QCOMPARE(b.view(key).title, QStringLiteral("Главна книга · %1 Сметка %1").arg(account));
    }

    void defaultBankCard()
    {
        Books b;
        // With a bank account on record the card without a parameter opens that account's ledger
        // code, 503, and no longer the first posting account, 101.
        b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) "
                                  "VALUES ('bank', 'Разплащателна', '503', 'EUR')"));
        QCOMPARE(b.view(QStringLiteral("rep.gl")).title, QStringLiteral("Главна книга · 503 Сметка 503"));
    }

    void partnerCards()
    {
        Books b;
        b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'BG123456789' WHERE id = ?"), {b.alfa});
        const Table t = b.view(QStringLiteral("rep.pc:%1").arg(b.alfa));
        QCOMPARE(t.title, QStringLiteral("Картон на контрагент · Алфа ЕООД"));
        QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026 · ИН по ДДС BG123456789"));
        QCOMPARE(columnTitles(t).at(2), QStringLiteral("Сметка"));
        // A section for 401, the opening row, three lines and the totals.
        QCOMPARE(t.rows.size(), 6);
        QCOMPARE(texts(t.rows.at(0)), QStringList({"401", {}, {}, "401 Сметка 401", {}, {}, {}, {}}));
        QCOMPARE(t.rows.at(0).kind, QStringLiteral("section"));
        // The account column is filled only on the lines; the opening row and the totals row leave
        // it empty, as the section above already names the account.
        QCOMPARE(texts(t.rows.at(1)).at(2), QString());
        QCOMPARE(texts(t.rows.at(4)), QStringList({"10.03.2026", "МО 4", "401", {}, "503", "25,00", {}, "315,00 Кт"}));
        QCOMPARE(test::styles(t.rows.at(4)).at(2), QStringLiteral("mono muted"));
        QCOMPARE(texts(t.rows.at(5)).at(2), QString());
        QCOMPARE(chips(t), QStringList{QStringLiteral("Салдо 315,00 Кт")});

        // A positive id that belongs to no partner still opens a card. It shows the number in
        // place of a name, has no rows, and gives its balance without a side.
        const Table unknown = b.view(QStringLiteral("rep.pc:999"));
        QCOMPARE(unknown.title, QStringLiteral("Картон на контрагент · 999"));
        QVERIFY(unknown.rows.isEmpty());
        QCOMPARE(unknown.emptyText, QStringLiteral("Няма движения по сметките за разчети с този контрагент."));
        QCOMPARE(chips(unknown), QStringList{QStringLiteral("Салдо 0,00")});
    }

    // A missing, zero, negative or non-numeric id opens the list of balances instead of a card.
    void partnerBalances_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"rep.pc", "rep.pc:0", "rep.pc:-1", "rep.pc:abc"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void partnerBalances()
    {
        QFETCH(QString, key);
        Books b;
        const Table t = b.view(key);
        QCOMPARE(t.title, QStringLiteral("Салда по контрагенти"));
        QCOMPARE(t.subtitle, QStringLiteral("към 31.03.2026 · щракнете контрагент за картона му"));
        QCOMPARE(columnTitles(t), QStringList({"Контрагент", "Вид", "401 Сметка 401", "411 Сметка 411", "Салдо"}));
        // Each settlement account has its own column, and the last one nets them. The entries
        // without a partner take their place among the names in alphabetical order.
        QCOMPARE(rowsOf(t), QList<QStringList>({{"Алфа ЕООД", {}, "315,00 Кт", {}, "315,00 Кт"},
                                                {"Без контрагент", {}, {}, "60,00 Дт", "60,00 Дт"},
                                                {"Бета ООД", {}, {}, "540,00 Дт", "540,00 Дт"}}));
        // The row without a partner has no link. The list is cut to three because the total row
        // adds an entry as well.
        QCOMPARE(links(t).mid(0, 3), QStringList({QStringLiteral("rep.pc:%1").arg(b.alfa), {},
                                                  QStringLiteral("rep.pc:%1").arg(b.beta)}));
        QCOMPARE(rowsOf(t, QStringLiteral("total")),
                 (QList<QStringList>{{"Общо", {}, "315,00 Кт", "600,00 Дт", "285,00 Дт"}}));
    }

    void partnerBalancesSearch()
    {
        Books b;
        b.filter = QStringLiteral("бета");
        Table t = b.view(QStringLiteral("rep.pc"));
        QCOMPARE(rowsOf(t).size(), 1);
        // Here the total follows the search, unlike in the trial balance, and covers only the
        // partner found. The column for 401 stays, with 0,00.
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"Общо", {}, "0,00", "540,00 Дт", "540,00 Дт"}}));
        // Cleared so that the empty result below comes from the period alone, which lies before
        // the first entries.
        b.filter = {};
        b.from = QDate(2025, 1, 1);
        b.to = QDate(2025, 1, 31);
        t = b.view(QStringLiteral("rep.pc"));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(t.emptyText, QStringLiteral("Няма салда по контрагенти."));
    }

    void chessBoard()
    {
        Books b;
        const Table t = b.view(QStringLiteral("rep.cb"));
        QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026 · редове: дебит, колони: кредит"));
        QCOMPARE(columnTitles(t), QStringList({"Дт \\ Кт", "401", "503", "702", "Общо Дт"}));
        // Rows are the accounts debited and columns those credited, so the 25,00 paid from 503
        // against 401 stands in row 401, column 503. Pairs without entries are blank.
        QCOMPARE(rowsOf(t), QList<QStringList>({{"401", {}, "25,00", {}, "25,00"},
                                                {"411", {}, {}, "60,00", "60,00"},
                                                {"6011", "30,00", {}, {}, "30,00"},
                                                {"6012", "10,00", {}, {}, "10,00"},
                                                {"602", {}, "5,00", {}, "5,00"}}));
        QCOMPARE(t.rows.at(1).link, QStringLiteral("rep.gl:411"));
        // The column totals 40,00, 30,00 and 60,00 add up to the same 130,00 as the row totals.
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"Общо Кт", "40,00", "30,00", "60,00", "130,00"}}));
        // The chess board takes no notice of the search, so the number of rows must not change.
        b.filter = QStringLiteral("411");
        QCOMPARE(b.view(QStringLiteral("rep.cb")).rows.size(), t.rows.size());
        b.from = QDate(2027, 1, 1);
        b.to = QDate(2027, 1, 31);
        QVERIFY(b.view(QStringLiteral("rep.cb")).rows.isEmpty());
    }

    void chronological()
    {
        Books b;
        // A line without a note shows the document's basis.
        const qint64 id = b.document(QDate(2026, 3, 31), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 1000)}, 0, false);
        b.db->exec(QStringLiteral("UPDATE documents SET basis = 'Договор 7' WHERE id = ?"), {id});
        b.post(id);
        Table t = b.view(QStringLiteral("rep.ch"));
        QCOMPARE(t.subtitle, QStringLiteral("всички осчетоводени статии · 01.03–31.03.2026 · 6 записа"));
        QCOMPARE(rowsOf(t).last(), QStringList({"6", "31.03.2026", "МО 7", {}, "Договор 7", "411", "702", "10,00"}));
        // The basis stands in for the missing note and is muted to tell it from a text of the line
        // itself.
        QCOMPARE(test::styles(t.rows.at(5)).at(4), QStringLiteral("muted"));
        QCOMPARE(t.rows.at(4).docId, b.march15);
        // The 130,00 of the fixture plus the 10,00 posted above.
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{{}, {}, {}, "Общо", {}, {}, {}, "140,00"}}));

        b.filter = QStringLiteral("алфа");
        t = b.view(QStringLiteral("rep.ch"));
        QCOMPARE(rowsOf(t).size(), 4);
        QVERIFY(t.subtitle.endsWith(QStringLiteral(" · 4 записа")));
        // Count and total both follow the search: 30,00 + 10,00 + 5,00 + 25,00 = 70,00.
        QCOMPARE(rowsOf(t, QStringLiteral("total")).first().last(), QStringLiteral("70,00"));
        b.filter = QStringLiteral("602");
        t = b.view(QStringLiteral("rep.ch"));
        QCOMPARE(rowsOf(t).size(), 1);
        QCOMPARE(rowsOf(t).first().first(), QStringLiteral("3")); // the journal's own number
    }

    void featureTurnovers()
    {
        Books b;
        // Without a parameter the turnovers are broken down by partner.
        Table t = b.view(QStringLiteral("rep.an"));
        QCOMPARE(t.title, QStringLiteral("Обороти по признак „Контрагент“"));
        QCOMPARE(test::buttons(t), QStringList{QStringLiteral("Друг признак=form:anfeature!")});
        QCOMPARE(columnTitles(t), QStringList({"Сметка", "Контрагент", "Оборот Дт", "Оборот Кт"}));
        QCOMPARE(rowsOf(t, QStringLiteral("section")),
                 QList<QStringList>({{"401", "401 Сметка 401", {}, {}}, {"411", "411 Сметка 411", {}, {}}}));
        // Only accounts kept by partner take part: 25,00 + 60,00 of debit and 30,00 + 10,00 of
        // credit. That is why the sums differ from the trial balance and from each other.
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{{}, "Общо", "85,00", "40,00"}}));
        QCOMPARE(t.rows.at(1).link, QStringLiteral("rep.gl:401"));

        // Part of a code is enough here: "40" keeps 401 and drops 411, and the total shrinks with
        // it.
        b.filter = QStringLiteral("40");
        t = b.view(QStringLiteral("rep.an"));
        QCOMPARE(rowsOf(t, QStringLiteral("section")).size(), 1);
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{{}, "Общо", "25,00", "40,00"}}));

        b.filter = {};
        // The quantity and currency features add a debit and a credit column of their own after
        // the two for amounts.
        QCOMPARE(columnTitles(b.view(QStringLiteral("rep.an:quantity"))),
                 QStringList({"Сметка", "Мярка", "Оборот Дт", "Оборот Кт", "Количество Дт", "Количество Кт"}));
        QCOMPARE(columnTitles(b.view(QStringLiteral("rep.an:currency"))).mid(4),
                 QStringList({"Във валута Дт", "Във валута Кт"}));
        // An unknown feature gives an empty table that shows the parameter as it was typed.
        const Table unknown = b.view(QStringLiteral("rep.an:zzz"));
        QVERIFY(unknown.rows.isEmpty());
        QCOMPARE(unknown.title, QStringLiteral("Обороти по признак „zzz“"));
    }
};

// As these tests need no window, they run on a core application. The moc output is included below
// because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestReportViews)
#include "tst_reportviews.moc"
