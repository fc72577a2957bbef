/*
 * Builds the analysis pages from small sets of books and compares their cells, styles, links and
 * exported sheets with figures worked out by hand. A test fills a Books, calls view() with a page
 * key and reads the Table through rowsOf(), texts() and columnTitles(). view() puts the dates held
 * in Books into the Context, so a test moves to another month or day by setting period or today
 * before the call. sheetOf() exports the same Table to show that the workbook holds plain numbers.
 * Amounts are entered in cents: 123456 appears as 1 234,56.
 */
#include "services/ledgerfixture.h"
#include "views/viewfixture.h"

#include "core/stocksets.h"
#include "core/zip.h"
#include "services/analysis.h"
#include "services/projects.h"
#include "views/analysisviews.h"
#include "views/export.h"

using namespace tuvel;
using namespace tuvel::views;
using tuvel::test::styles;

namespace {

// The pages show negative amounts with the sign U+2212, so expected cells are built with it. The
// exported sheet uses the ASCII hyphen instead, as in "-20.00".
const QString Minus = QString(QChar(0x2212));

// Cell texts with the no-break spaces of the amounts as plain spaces.
QStringList texts(const Row &row)
{
    // The qualified name reaches the fixture's function; a plain texts(row) would call this
    // function again without end.
    QStringList out = test::texts(row);
    for (QString &t : out)
        t.replace(QChar(0x00a0), QLatin1Char(' '));
    return out;
}

// Section headings and totals have kinds of their own and are left out by default, so an index
// into this list can be smaller than the index of the same row in table.rows.
QList<QStringList> rowsOf(const Table &table, const QString &kind = QStringLiteral("row"))
{
    QList<QStringList> out;
    for (const Row &r : table.rows) {
        if (r.kind == kind)
            out << texts(r);
    }
    return out;
}

// Ledger books plus the dates a page is built for. The defaults are fixed days, so results do not
// depend on the clock. from and to stay null, which leaves the pages in month mode: the period is
// the whole month of period.
struct Books : test::LedgerBooks {
    QDate period = QDate(2026, 3, 1);
    QDate today = QDate(2026, 3, 15);
    QDate from;
    QDate to;

    Table view(const QString &key) const
    {
        // The parameter is all that follows the first colon, so "rep.seg:dim:x" gives "dim:x" and
        // "rep.kpi" gives a null string. builderFor receives the whole key.
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        const Context ctx{*db, QString(), QString(), period, today, colon < 0 ? QString() : key.mid(colon + 1), from, to,
                          false};
        // A key without a builder gives an empty Table, so a wrong key shows up as a failed
        // comparison and not as a call through an empty function.
        const Builder builder = builderFor(key);
        return builder ? builder(ctx) : Table{};
    }
};

QStringList columnTitles(const Table &t)
{
    QStringList out;
    for (const Column &c : t.columns)
        out << c.title;
    return out;
}

// The sheet of the exported workbook.
QString sheetOf(const Table &t)
{
    // An .xlsx file is a zip archive whose first worksheet is stored as XML. Searching that text
    // for <v>…</v> shows the raw cell value, without the grouping and the decimal comma of the
    // page.
    return QString::fromUtf8(ZipReader(toXlsx(t, QStringLiteral("Фирма"))).file(QStringLiteral("xl/worksheets/sheet1.xml")));
}

} // namespace

// The tests that need data each make their own Books, so no entry or setting carries over from one
// to the next.
class TestAnalysisViews : public QObject {
    Q_OBJECT

private slots:
    // analysisBuilder takes the bare name and is case-sensitive, while builderFor takes the full
    // key with its "rep." prefix and an optional parameter.
    void keys()
    {
        for (const char *name : {"q", "cmp", "kpi", "cff", "seg"})
            QVERIFY2(analysisBuilder(QString::fromLatin1(name)), name);
        QVERIFY(!analysisBuilder(QStringLiteral("Q")));
        QVERIFY(!analysisBuilder(QStringLiteral("KPI")));
        for (const char *key : {"rep.q:3", "rep.cmp:y", "rep.seg:partner", "rep.kpi", "rep.cff"})
            QVERIFY2(builderFor(QString::fromLatin1(key)), key);
        QCOMPARE(viewRight(QStringLiteral("rep.kpi")), QStringLiteral("rep.view"));
    }

    void reportBuilder()
    {
        Books b;
        const QString user = b.accountant();
        const qint64 alfa = b.partner(QStringLiteral("Алфа"));
        // The first account of a line is debited and the second credited. Both entries debit 602
        // but have different counter accounts, so grouping by account and counter gives two rows.
        b.document(QDate(2026, 3, 3), {test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 123456)}, alfa);
        b.document(QDate(2026, 3, 9), {test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("503"), 100)});
        ReportSpec spec;
        spec.name = QStringLiteral("Разходи");
        spec.groups = {QStringLiteral("account"), QStringLiteral("counter")};
        spec.measures = {QStringLiteral("debit"), QStringLiteral("count")};
        spec.accounts = QStringLiteral("60");
        // Partner 999 is not created here, so the filter text in the list has an empty part
        // between two dots. The text filter is stored trimmed and with single spaces: " а  б " is
        // shown as „а б“.
        spec.partner = 999;
        spec.text = QStringLiteral(" а  б ");
        const qint64 id = ReportBuilder(*b.db, user).save(spec).id;
        QVERIFY(id > 0);

        // The list.
        for (const char *key : {"rep.q", "rep.q:abc", "rep.q:999"}) {
            // A missing, non-numeric or unknown report id leads to the list of saved reports, not
            // to an error or an empty page.
            const Table list = b.view(QString::fromLatin1(key));
            QCOMPARE(list.title, QStringLiteral("Генератор на справки"));
            QCOMPARE(rowsOf(list), (QList<QStringList>{{"Разходи", "Сметка, Кореспондираща сметка", "Дебит, Брой статии",
                                                        "сметки 60 ·  · съдържа „а б“"}}));
            QCOMPARE(list.rows.first().link, QStringLiteral("rep.q:%1").arg(id));
            QCOMPARE(list.rows.first().rowKey, QStringLiteral("report:%1").arg(id));
        }

        // The report for March (month mode), without the partner and text filters.
        spec.id = id;
        // With spec.id set, the save changes the stored report: the page under the same id then
        // shows the account filter alone. Both filters must go, because the second entry has no
        // partner and would drop out.
        spec.partner = 0;
        spec.text.clear();
        QVERIFY(ReportBuilder(*b.db, user).save(spec).ok());
        const Table t = b.view(QStringLiteral("rep.q:%1").arg(id));
        QCOMPARE(t.title, QStringLiteral("Разходи"));
        // The whole of March is covered although today is 15.03, because no from and to are set.
        QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026 · сметки 60"));
        QCOMPARE(test::buttons(t), (QStringList{QStringLiteral("Промени=form:report:%1").arg(id),
                                                QStringLiteral("Изпращай по график=form:repsched:new:rep.q:%1").arg(id),
                                                QStringLiteral("Изтрий=form:reportdel:%1").arg(id)}));
        QCOMPARE(columnTitles(t), (QStringList{"Сметка", "Кореспондираща сметка", "Дебит", "Брой статии"}));
        // Filter "60" works as a prefix and takes in 602. The total adds both measures: 1 234,56 +
        // 1,00 = 1 235,56 and 1 + 1 = 2.
        QCOMPARE(rowsOf(t), (QList<QStringList>{{"602 Сметка 602", "401", "1 234,56", "1"}, {"602 Сметка 602", "503", "1,00", "1"}}));
        QVERIFY(t.rows.first().docId > 0);
        QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"Общо", "", "1 235,56", "2"}}));
        const QString sheet = sheetOf(t);
        QVERIFY(sheet.contains(QStringLiteral("<v>1234.56</v>")));
        QVERIFY(sheet.contains(QStringLiteral("<v>1235.56</v>")));

        // A damaged definition keeps its title and buttons and says what is wrong.
        b.db->exec(QStringLiteral("UPDATE report_templates SET spec = 'не е JSON' WHERE id = ?"), {id});
        const Table damaged = b.view(QStringLiteral("rep.q:%1").arg(id));
        QCOMPARE(damaged.title, QStringLiteral("Разходи"));
        QVERIFY(damaged.columns.isEmpty() && damaged.rows.isEmpty());
        // The three buttons remain, so a report that cannot be read can still be changed or
        // deleted. The list also keeps its row, with the grouping column empty.
        QCOMPARE(damaged.buttons.size(), 3);
        QCOMPARE(damaged.chips.size(), 1);
        QVERIFY(damaged.chips.first().warn);
        QCOMPARE(rowsOf(b.view(QStringLiteral("rep.q"))).first().value(1), QString());
    }

    // By hand: bank 503 opens 2026 at 500,00, the till 501 at −20,00 (overdrawn); a sale of 1 200,00 on 05.03 due
    // 10.03 (overdue at 31.03), one of 300,00 on 20.03 due 20.04; a purchase of 400,00 due 30.04; expenses 602 of
    // 250,00 in February (and the purchase's 400,00). Revenue months: January 0, February 0, March 1 500,00.
    void dashboard()
    {
        Books b;
        // The POS account gets no opening balance and no entry, and the expected page goes from
        // the till straight to the total.
        b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, is_default) VALUES "
                                  "('bank', 'Разплащателна', '503', 1), ('cash', 'Каса', '501', 1), ('pos', 'ПОС', '504', 0)"));
        b.opening(QStringLiteral("503"), 2026, 0, 50000);
        b.opening(QStringLiteral("501"), 2026, 0, -2000);
        const qint64 alfa = b.partner(QStringLiteral("Алфа"));
        b.sale(alfa, QDate(2026, 3, 5), 120000, 0, QDate(2026, 3, 10));
        b.sale(alfa, QDate(2026, 3, 20), 30000, 0, QDate(2026, 4, 20));
        b.invoice(QStringLiteral("ФП"), DocKind::Buy, alfa, QDate(2026, 2, 1), 40000, 0, QDate(2026, 4, 30));
        b.document(QDate(2026, 2, 10), {test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("503"), 25000)});

        const Table t = b.view(QStringLiteral("rep.kpi"));
        QCOMPARE(t.title, QStringLiteral("Табло с показатели"));
        // The dashboard is drawn up as at the last day of the period's month, not as at today,
        // 15.03.
        QCOMPARE(t.subtitle, QStringLiteral("към 31.03.2026"));
        const QList<QStringList> rows = rowsOf(t);
        // 500,00 opening less 250,00 paid in February. The total two rows below is 250,00 − 20,00
        // = 230,00.
        QCOMPARE(rows.at(0), (QStringList{"Разплащателна", "250,00", "", ""}));
        // t.rows.at(1) is rows.at(0), because a section heading comes first. The bar is scaled to
        // the largest amount by absolute value: 250,00 gives 100, and the till's 20,00 gives 20 /
        // 250 = 8, with warn for the negative balance.
        QCOMPARE(t.rows.at(1).cells.at(3).style, QStringLiteral("right bar:100 ok"));
        QCOMPARE(rows.at(1), (QStringList{"Каса", Minus + "20,00", "", ""}));
        QCOMPARE(t.rows.at(2).cells.at(3).style, QStringLiteral("right bar:8 warn"));
        QCOMPARE(rows.at(2), (QStringList{"Общо парични средства", "230,00", "", ""}));
        QCOMPARE(rows.at(3), (QStringList{"Вземания от клиенти", "1 500,00", "", ""}));
        QCOMPARE(rows.at(4), (QStringList{"   в т. ч. просрочени", "1 200,00", "от тях с изтекъл срок", ""}));
        // Two headings now precede the row, so t.rows.at(6) is rows.at(4), the overdue
        // receivables. The bar is their share of all receivables: 1 200,00 / 1 500,00 = 80 %.
        QCOMPARE(t.rows.at(5 + 1).cells.at(3).style, QStringLiteral("right bar:80 warn"));
        QCOMPARE(rows.at(5), (QStringList{"Задължения към доставчици", "400,00", "", ""}));
        // The purchase is due on 30.04, after the date of the dashboard, so it is owed but not
        // overdue.
        QCOMPARE(rows.at(6), (QStringList{"   в т. ч. просрочени", "0,00", "няма просрочие", ""}));
        // The last section: months January to March.
        QCOMPARE(rows.mid(rows.size() - 3), (QList<QStringList>{{"01.2026", "0,00", "", ""}, {"02.2026", "0,00", "", ""},
                                                                 {"03.2026", "1 500,00", "", ""}}));
        QCOMPARE(t.rows.last().cells.at(3).style, QStringLiteral("right bar:100 ok"));
        // The figures of the period: revenue 1 500,00 against 1 500,00 for the year, expenses 0 against 650,00 (the purchase is booked 602/401).
        const auto revenue = std::find_if(rows.cbegin(), rows.cend(), [](const QStringList &r) { return r.first() == QStringLiteral("Приходи за периода"); });
        // QVERIFY leaves the test when the row is missing, so the iterator is not dereferenced at
        // the end of the list. The two rows after it are reached by position, so expenses and
        // result must follow revenue directly.
        QVERIFY(revenue != rows.cend());
        QCOMPARE(*revenue, (QStringList{"Приходи за периода", "1 500,00", "от 01.01: 1 500,00", ""}));
        QCOMPARE(*(revenue + 1), (QStringList{"Разходи за периода", "0,00", "от 01.01: 650,00", ""}));
        // For the year: 1 500,00 − (250,00 + 400,00) = 850,00.
        QCOMPARE(*(revenue + 2), (QStringList{"Резултат за периода", "1 500,00", "от 01.01: 850,00", ""}));
        QVERIFY(sheetOf(t).contains(QStringLiteral("<v>-20.00</v>")));
    }

    // Current period March 2026: 702 credited 1 000,00 in March and debited 50,00 in January; 602 debited 300,00 in
    // February and 200,00 in March; 629 debited and credited 80,00 in March (nets to 0: no row); a closing entry is out.
    void monthlyComparison()
    {
        Books b;
        b.document(QDate(2026, 3, 4), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 100000)});
        b.document(QDate(2026, 1, 4), {test::LedgerBooks::line(QStringLiteral("702"), QStringLiteral("411"), 5000)});
        b.document(QDate(2026, 2, 4), {test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 30000)});
        b.document(QDate(2026, 3, 8), {test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 20000),
                                       test::LedgerBooks::line(QStringLiteral("629"), QStringLiteral("401"), 8000),
                                       test::LedgerBooks::line(QStringLiteral("401"), QStringLiteral("629"), 8000)});
        // The period is March, so the page has three month columns and a column for the year to
        // date. The window does not reach back before January.
        const Table t = b.view(QStringLiteral("rep.cmp"));
        QCOMPARE(t.subtitle, QStringLiteral("2026 г. · последните месеци до текущия и от началото на годината"));
        QCOMPARE(columnTitles(t), (QStringList{"Сметка", "01.2026", "02.2026", "03.2026", "От 01.01"}));
        QList<QStringList> all;
        for (const Row &r : t.rows)
            all << texts(r);
        // An account row leaves a month without postings blank, while a total shows 0,00. A
        // section heading has a single cell. For the year: revenue −50,00 + 1 000,00 = 950,00,
        // costs 500,00, result 450,00.
        QCOMPARE(all, (QList<QStringList>{{"Приходи"},
                                          {"702 Сметка 702", Minus + "50,00", "", "1 000,00", "950,00"},
                                          {"Общо приходи", Minus + "50,00", "0,00", "1 000,00", "950,00"},
                                          {"Разходи"},
                                          {"602 Сметка 602", "", "300,00", "200,00", "500,00"},
                                          {"Общо разходи", "0,00", "300,00", "200,00", "500,00"},
                                          {"Резултат", Minus + "50,00", Minus + "300,00", "800,00", "450,00"}}));
        // Cell 2 of the result row is February, where the loss of 300,00 is marked with warn.
        QCOMPARE(styles(t.rows.last()).at(2), QStringLiteral("right warn"));
        QCOMPARE(t.rows.at(1).link, QStringLiteral("rep.gl:702"));
        QVERIFY(sheetOf(t).contains(QStringLiteral("<v>-300.00</v>")));

        // October: May to October.
        b.period = QDate(2026, 10, 1);
        // The parameter is case-sensitive: "Y" does not select the year-on-year page but leaves
        // the monthly one. Later in the year the window holds the last six months, the current one
        // included. mid(1, 6) skips the account column.
        QCOMPARE(columnTitles(b.view(QStringLiteral("rep.cmp:Y"))).mid(1, 6),
                 (QStringList{"05.2026", "06.2026", "07.2026", "08.2026", "09.2026", "10.2026"}));
        b.period = QDate(2027, 3, 1);
        const Table empty = b.view(QStringLiteral("rep.cmp"));
        QVERIFY(empty.rows.isEmpty());
        QCOMPARE(empty.emptyText, QStringLiteral("През 2027 г. няма приходи и разходи."));
    }

    // An income account's line against stock is the cost of what it took out, as in the income statement; a count's
    // surplus stays revenue. November 2026: goods sold 1 990,00 on 702, their cost 1 270,00 (702/304), a service
    // 650,00 on 703, costs 602 412,50, 629 6,40, 601 86,40: revenue 2 640,00, costs 1 775,30, result 864,70.
    // December: the customer returns goods sold for 398,00 whose cost 254,00 comes back to stock (304/702), and a
    // count finds 10,00 more on 709: revenue −398,00 + 10,00 = −388,00, costs −254,00, result −134,00. From 01.01:
    // revenue 2 252,00, costs 1 521,30, result 730,70.
    void monthlyStockCost()
    {
        Books b;
        // These accounts are added by hand, each with the first digit of its code as the last
        // argument: "304" gives "3".
        for (const char *code : {"304", "601", "703", "709"})
            b.account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        const auto line = [](const char *debit, const char *credit, qint64 cents) {
            return test::LedgerBooks::line(QString::fromLatin1(debit), QString::fromLatin1(credit), cents);
        };
        const qint64 alfa = b.partner(QStringLiteral("Алфа"));
        b.sale(alfa, QDate(2026, 11, 5), 199000, 0);
        b.document(QDate(2026, 11, 5), {line("702", "304", 127000)});
        b.document(QDate(2026, 11, 19), {line("411", "703", 65000)});
        b.document(QDate(2026, 11, 30), {line("602", "401", 41250), line("629", "401", 640), line("601", "401", 8640)});
        // The return debits revenue, which turns December's figure on 702 negative, and the next
        // document brings the cost back with 304/702.
        b.document(QDate(2026, 12, 3), {line("702", "411", 39800)});
        b.document(QDate(2026, 12, 3), {line("304", "702", 25400)});
        // This entry has the same shape as the returned cost, stock against an income account. The
        // stock move of kind Surplus tied to the document's id tells the two apart, so the id is
        // kept for the INSERT below.
        const qint64 count = b.document(QDate(2026, 12, 28), {line("304", "709", 1000)});
        const qint64 item = b.db->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('С1', 'Стока')"))
                                .lastInsertId()
                                .toLongLong();
        b.db->exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                  "kind) VALUES (?, ?, '2026-12-28', 1000, 1000, ?)"),
                   {item, count, stockmove::Surplus});
        b.period = QDate(2026, 12, 1);

        const QList<QStringList> kpi = rowsOf(b.view(QStringLiteral("rep.kpi")));
        // The stock cost lowers neither month's revenue: November is 1 990,00 + 650,00 = 2 640,00
        // and December −398,00 + 10,00 = −388,00.
        QCOMPARE(kpi.mid(kpi.size() - 2), (QList<QStringList>{{"11.2026", "2 640,00", "", ""},
                                                               {"12.2026", Minus + "388,00", "", ""}}));
        QVERIFY(kpi.contains(QStringList{"Приходи за периода", Minus + "388,00", "от 01.01: 2 252,00", ""}));

        const Table t = b.view(QStringLiteral("rep.cmp"));
        QList<QStringList> all;
        for (const Row &r : t.rows)
            all << texts(r).mid(5);
        // November's costs are 86,40 + 412,50 + 6,40 + 1 270,00 = 1 775,30, and the result is 2
        // 640,00 − 1 775,30 = 864,70.
        QCOMPARE(all, (QList<QStringList>{{},
                                          {"1 990,00", Minus + "398,00", "1 592,00"},
                                          {"650,00", "", "650,00"},
                                          {"", "10,00", "10,00"},
                                          {"2 640,00", Minus + "388,00", "2 252,00"},
                                          {},
                                          {"86,40", "", "86,40"},
                                          {"412,50", "", "412,50"},
                                          {"6,40", "", "6,40"},
                                          {"1 270,00", Minus + "254,00", "1 016,00"},
                                          {"1 775,30", Minus + "254,00", "1 521,30"},
                                          {"864,70", Minus + "134,00", "730,70"}}));
        // Account 702 appears twice: once under revenue with its sales, and here among the costs
        // with the value of the goods sold. Both amounts come from the same account, so the row
        // links to its ledger.
        QCOMPARE(texts(t.rows.at(9)).first(), QStringLiteral("702 Сметка 702 — балансова стойност на продаденото"));
        QCOMPARE(t.rows.at(9).link, QStringLiteral("rep.gl:702"));
        QCOMPARE(texts(t.rows.at(10)).first(), QStringLiteral("Общо разходи"));
    }

    // March 2026 against March 2025: revenue 702 of 150,00 against 200,00 (−25,00 %); expenses 602 of 100,00
    // against nothing (a zero base: "—").
    void yearOnYear()
    {
        Books b;
        b.document(QDate(2025, 3, 4), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 20000)});
        b.document(QDate(2026, 3, 4), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 15000)});
        b.document(QDate(2026, 3, 5), {test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 10000)});
        const Table t = b.view(QStringLiteral("rep.cmp:y"));
        QCOMPARE(t.title, QStringLiteral("Сравнение с предходната година"));
        QCOMPARE(t.subtitle, QStringLiteral("01.03–31.03.2026 спрямо 01.03–31.03.2025"));
        // The expected rows are searched for by their amounts, so the test does not depend on
        // their labels or positions. The flags are checked after the loop, since otherwise a page
        // without these rows would pass.
        bool fell = false;
        bool fresh = false;
        for (const Row &r : t.rows) {
            const QStringList c = texts(r);
            // Headings and short rows are skipped first, because the checks below read cells 1 to
            // 3.
            if (r.kind == QLatin1String("section") || c.size() < 5)
                continue;
            // A row with zero in both years has nothing to compare and must not be listed.
            QVERIFY2(c.at(1) != QStringLiteral("0,00") || c.at(2) != QStringLiteral("0,00"), qPrintable(c.join('|')));
            // The change is 150,00 − 200,00 = −50,00, and the percentage is taken from the earlier
            // year: −50 / 200 = −25 %.
            if (c.mid(1) == QStringList{"150,00", "200,00", Minus + "50,00", Minus + "25,00 %"}) {
                fell = true;
                QCOMPARE(r.cells.at(3).style, QStringLiteral("right warn"));
            }
            if (c.mid(1) == QStringList{"100,00", "0,00", "100,00", QStringLiteral("\u2014")})
                fresh = true;
        }
        QVERIFY(fell);
        QVERIFY(fresh);
        // Division by the zero base of 602 must not reach the workbook as an infinite number.
        QVERIFY(!sheetOf(t).contains(QStringLiteral("inf")));
    }

    void cashForecast()
    {
        Books b;
        b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('bank', 'Банка', '503')"));
        b.opening(QStringLiteral("503"), 2026, 0, 10000);
        const qint64 alfa = b.partner(QStringLiteral("Алфа"));
        b.invoice(QStringLiteral("ФП"), DocKind::Buy, alfa, QDate(2026, 11, 1), 30000, 0, QDate(2026, 12, 1));
        b.sale(alfa, QDate(2026, 12, 1), 5000, 0, QDate(2026, 12, 16));
        // The forecast starts from today and not from period, which stays at March. The purchase,
        // due on 01.12, is already overdue, and the sale falls due on this very day.
        b.today = QDate(2026, 12, 16);
        const Table t = b.view(QStringLiteral("rep.cff"));
        QCOMPARE(t.subtitle, QStringLiteral("осем седмици от 16.12.2026"));
        QCOMPARE(texts(t.rows.at(0)), (QStringList{"Наличност на 16.12.2026", "", "", "", "", "100,00"}));
        // The first week begins on the day after today and also takes in what fell due earlier. It
        // gives 50,00 − 300,00 = −250,00, and the balance becomes 100,00 − 250,00 = −150,00.
        QCOMPARE(texts(t.rows.at(1)), (QStringList{"17.12 – 23.12.2026", "50,00", "300,00", "", Minus + "250,00", Minus + "150,00"}));
        QCOMPARE(styles(t.rows.at(1)).at(4), QStringLiteral("right warn"));
        QCOMPARE(styles(t.rows.at(1)).at(5), QStringLiteral("right bar:100 danger bold"));
        // The eighth week starts 49 days after 17.12.2026, on 04.02.2027, so the window passes the
        // end of the year.
        QCOMPARE(texts(t.rows.at(8)).first(), QStringLiteral("04.02 – 10.02.2027"));
        // Movements are summed over the weeks, but the last cell is the closing balance, not a sum
        // of balances.
        QCOMPARE(rowsOf(t, QStringLiteral("total")),
                 (QList<QStringList>{{"Общо за осемте седмици", "50,00", "300,00", "0,00", Minus + "250,00", Minus + "150,00"}}));
        QCOMPARE(t.chips.size(), 2);
        // The sale due on 16.12 counts as overdue, because the first week starts on 17.12. This
        // chip is for information; the second one is a warning.
        QCOMPARE(t.chips.at(0).text, QStringLiteral("В първата седмица: просрочени вземания 50,00"));
        QVERIFY(!t.chips.at(0).warn && t.chips.at(1).warn);
        QVERIFY(sheetOf(t).contains(QStringLiteral("<v>-150.00</v>")));
    }

    void segments()
    {
        Books b;
        const qint64 dim = b.db->exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('ЦР', 'Центрове')")).lastInsertId().toLongLong();
        const qint64 store = b.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, '01', 'Склад')"), {dim}).lastInsertId().toLongLong();
        const qint64 alfa = b.partner(QStringLiteral("Алфа"), QStringLiteral("121"));
        EntryLine sale = test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 20000);
        // dims maps a dimension's id to the id of the chosen value. Revenue and cost carry the
        // same value, so they meet in one segment.
        sale.dims[dim] = store;
        EntryLine cost = test::LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"), 25000);
        cost.dims[dim] = store;
        b.document(QDate(2026, 3, 2), {sale, cost}, alfa);
        // This entry has neither a dimension value nor a partner, so it must land in the row for
        // entries without one on both pages; otherwise the totals would miss 0,03.
        b.document(QDate(2026, 3, 3), {test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 3)});

        const Table t = b.view(QStringLiteral("rep.seg"));
        QCOMPARE(t.title, QStringLiteral("Приходи, разходи и резултат по „Центрове“"));
        QCOMPARE(columnTitles(t), (QStringList{"Код", "Наименование", "Приходи", "Собствени разходи", "Разпределени",
                                               "Резултат", "Марж"}));
        // The result is 200,00 − 250,00 = −50,00, and the margin is the result over revenue: −50 /
        // 200 = −25 %. The total row leaves the margin empty.
        QCOMPARE(rowsOf(t), (QList<QStringList>{{"01", "Склад", "200,00", "250,00", "", Minus + "50,00", Minus + "25,00 %"},
                                                {"", "Без стойност", "0,03", "", "", "0,03", "100,00 %"}}));
        QCOMPARE(styles(t.rows.at(1)).at(1), QStringLiteral("muted"));
        QCOMPARE(styles(t.rows.at(0)).at(5), QStringLiteral("right bar:100 warn bold"));
        QCOMPARE(rowsOf(t, QStringLiteral("total")),
                 (QList<QStringList>{{"", "Общо", "200,03", "250,00", "0,00", Minus + "49,97", ""}}));

        const Table partners = b.view(QStringLiteral("rep.seg:partner"));
        // The partner page has no column for allocated amounts, so its rows are one cell shorter.
        QCOMPARE(rowsOf(partners), (QList<QStringList>{{"121", "Алфа", "200,00", "250,00", Minus + "50,00", Minus + "25,00 %"},
                                                       {"", "Без контрагент", "0,03", "", "0,03", "100,00 %"}}));
        QCOMPARE(partners.rows.at(0).link, QStringLiteral("rep.pc:%1").arg(alfa));
        QVERIFY(partners.rows.at(1).link.isEmpty());
        QVERIFY(sheetOf(partners).contains(QStringLiteral("<v>-49.97</v>")));

        // No dimension has been assigned to projects yet, so the page is empty and its text says
        // where to create the first one.
        const Table projects = b.view(QStringLiteral("rep.seg:prj"));
        QCOMPARE(projects.title, QStringLiteral("Приходи, разходи и резултат по проекти"));
        QVERIFY(projects.rows.isEmpty());
        QCOMPARE(projects.emptyText, QStringLiteral("Няма проекти: създайте първия от „Номенклатури › Още › Проекти и договори“."));
        // The parameter "dim:x" holds no numeric dimension id, so the page falls back to its
        // general title and an explanation in place of rows.
        const Table letters = b.view(QStringLiteral("rep.seg:dim:x"));
        QCOMPARE(letters.title, QStringLiteral("Приходи, разходи и резултат по центрове"));
        QVERIFY(letters.emptyText.startsWith(QStringLiteral("Няма аналитичен признак за центрове")));

        // A rule moves Склад's 602 onto Офис, which has no postings and is listed with its allocated amount only.
        b.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, '02', 'Офис')"), {dim});
        AllocationRule rule;
        rule.name = QStringLiteral("Склад към офиса");
        rule.dimensionId = dim;
        rule.sourceValueId = store;
        rule.accounts = QStringLiteral("602");
        // "02=1" names the target by its code with its share. As the sole target, Офис receives
        // the full 250,00.
        QVERIFY(AllocationService(*b.db, QStringLiteral("Иван Петров")).save(rule, QStringLiteral("02=1")).ok());
        const Table allocated = b.view(QStringLiteral("rep.seg"));
        // Own costs stay as posted and the allocation has its own column: Склад ends at 200,00 −
        // 250,00 + 250,00 = 200,00 and Офис at −250,00. Without revenue Офис has no margin, shown
        // as a dash.
        QCOMPARE(rowsOf(allocated), (QList<QStringList>{{"01", "Склад", "200,00", "250,00", Minus + "250,00", "200,00", "100,00 %"},
                                                        {"02", "Офис", "", "", "250,00", Minus + "250,00", QString(QChar(0x2014))},
                                                        {"", "Без стойност", "0,03", "", "", "0,03", "100,00 %"}}));
        QCOMPARE(styles(allocated.rows.at(0)).at(4), QStringLiteral("right muted"));
        // What leaves one segment arrives in another, so allocated amounts add up to 0,00 and the
        // total result stays at −49,97.
        QCOMPARE(rowsOf(allocated, QStringLiteral("total")),
                 (QList<QStringList>{{"", "Общо", "200,03", "250,00", "0,00", Minus + "49,97", ""}}));

        // The projects dimension is not the cost centres; a value a project uses links to the project's card.
        b.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'projects.dimension'"), {QString::number(dim)});
        QVERIFY(b.view(QStringLiteral("rep.seg")).rows.isEmpty());
        Project fitOut;
        fitOut.code = QStringLiteral("П-1");
        fitOut.name = QStringLiteral("Офис Лозенец");
        const OpResult saved = ProjectService(*b.db, QStringLiteral("Иван Петров")).save(fitOut);
        // The save must have succeeded before its id is used, because the loaded project is
        // dereferenced below without a further check.
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        EntryLine fee = test::LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 7000);
        // The project has a value in the dimension, and tagging the revenue with it is what ties
        // the entry to the project.
        fee.dims[dim] = ProjectService(*b.db, QString()).load(saved.id)->valueId;
        b.document(QDate(2026, 3, 4), {fee}, alfa);
        const Table projects2 = b.view(QStringLiteral("rep.seg:prj"));
        // Five rows: the values 01, 02 and П-1, the row for entries without a value, and the
        // total.
        QCOMPARE(projects2.rows.size(), 5);
        QCOMPARE(texts(projects2.rows.at(2)).mid(0, 3), (QStringList{"П-1", "Офис Лозенец", "70,00"}));
        QCOMPARE(projects2.rows.at(2).link, QStringLiteral("nom.prj:%1").arg(saved.id));
        // Склад and Офис belong to the same dimension but to no project, and row 3 has no value at
        // all, so none of them links to a card.
        for (const int k : {0, 1, 3})
            QVERIFY(projects2.rows.at(k).link.isEmpty());
    }
};

// The pages are checked as Table data, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestAnalysisViews)
#include "tst_analysisviews.moc"
