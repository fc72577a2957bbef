/*
 * Checks what the views hr.is and hr.etz show and what the action etz:unsend does, by comparing
 * texts, styles, keys and buttons with literal values. Each test builds its own company, puts rows
 * in with plain SQL, then asks for a view and reads the returned table. A table already returned
 * does not follow later changes, so a test asks again after it changes the data, the period or the
 * user. The contribution tests take the fixture's own dates, while the employment record tests use
 * Records, which moves them to July 2025.
 */
#include "viewfixture.h"

#include "views/actions.h"

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;

namespace {

struct Records : test::ViewCompany {
    Records()
    {
        user = QStringLiteral("Иван Петров");
        period = QDate(2025, 7, 1);
        // Deadlines are judged against this day, not the clock: one of 05.07 has passed, one of
        // 10.07 has not.
        today = QDate(2025, 7, 10);
        db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('payroll.kid', '6201')"));
    }
    // A labour employee with every declaration code.
    qint64 hire(const QString &name, const QString &hired, const QString &columns = {})
    {
        // The row is complete on purpose, so a test gets a record with a problem only by blanking
        // a column through the last argument.
        const qint64 id =
            db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, nkpd, ekatte, "
                                    "contract_basis) VALUES (?, '7001011234', ?, 150000, '25121001', '68134', '001')"),
                     {name, hired})
                .lastInsertId()
                .toLongLong();
        // The argument is pasted into the statement as SQL text, for example "nkpd = ''", so it
        // must be a literal assignment list. It runs after the insert and therefore wins over the
        // defaults above.
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }
    // The context is built on each call, so a user changed between two calls counts for the second
    // one.
    QString run(const QString &key, bool *ok) const { return views::runAction(context(QString()), key, ok); }
};

} // namespace

// Qt Test runs each private slot as a test of its own, so no test may rely on rows that another
// one inserted.
class TestDeclarationSplitViews : public QObject {
    Q_OBJECT

private slots:
    void splitView();
    void splitViewWithoutSplits();
    void recordsView();
    void recordsViewButtons();
    void unsendVerb();
};

void TestDeclarationSplitViews::splitView()
{
    test::ViewCompany c;
    const views::Table t = c.view(QStringLiteral("hr.is"));
    QCOMPARE(t.title, QStringLiteral("Вноски по фондове"));
    QCOMPARE(t.subtitle, QStringLiteral("към 31.03.2026 · в проценти от осигурителния доход · без ТЗПБ"));
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Видове осигурени=go:hr.ip")});
    QCOMPARE(t.columns.size(), 9);
    QCOMPARE(t.rows.size(), 8);
    // The two totals are sums over the funds, the insured person's first: 8,38 + 3,2 + 2,2 = 13,78
    // and 10,92 + 4,8 + 2,8 = 18,52. An empty cell is a fund without a rate.
    QCOMPARE(texts(t.rows.at(0)), (QStringList{"T3 · Трудов договор, трета категория труд", "след 1959 г.",
                                               "10,92 + 8,38", "4,8 + 3,2", "2,8 + 2,2", "", "13,78 %", "18,52 %",
                                               "Съвпада с вида"}));
    QCOMPARE(styles(t.rows.at(0)), (QStringList{"bold", "muted", "right", "right", "right", "right", "right bold",
                                                "right bold", "ok"}));
    QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("inssplit:T3:new"));
    // For those born before 1960 the second pension fund is empty and its share moves to the
    // first: 16,72 + 4,8 + 7 = 28,52 for the employer, while the person's 10,58 + 3,2 stays 13,78.
    QCOMPARE(texts(t.rows.at(3)).mid(1), (QStringList{"преди 1960 г.", "16,72 + 10,58", "4,8 + 3,2", "", "7 %", "13,78 %",
                                                      "28,52 %", "Съвпада с вида"}));
    for (const views::Row &r : t.rows)
        QCOMPARE(r.cells.last().text, QStringLiteral("Съвпада с вида"));
}

void TestDeclarationSplitViews::splitViewWithoutSplits()
{
    test::ViewCompany c;
    c.db->exec(QStringLiteral("INSERT INTO insurance_profiles (code, name, sort) VALUES ('T9', 'Нов вид', 99)"));
    views::Table t = c.view(QStringLiteral("hr.is"));
    // The new profile has no split, yet it takes two rows (8 + 2 = 10), so the gap is visible
    // instead of the profile being left out.
    QCOMPARE(t.rows.size(), 10);
    QCOMPARE(texts(t.rows.at(9)), (QStringList{"T9 · Нов вид", "преди 1960 г.", "", "", "", "", "", "", "Няма разбивка"}));
    QCOMPARE(t.rows.at(9).cells.last().style, QStringLiteral("warn"));
    // No split is in force in this earlier month, so even the profiles that matched above must
    // warn.
    c.period = QDate(2025, 12, 1);
    t = c.view(QStringLiteral("hr.is"));
    for (const views::Row &r : t.rows)
        QCOMPARE(r.cells.last().text, QStringLiteral("Няма разбивка"));
}

void TestDeclarationSplitViews::recordsView()
{
    Records c;
    QCOMPARE(c.view(QStringLiteral("hr.etz")).rows.size(), 0);
    QCOMPARE(c.view(QStringLiteral("hr.etz")).emptyText,
             QStringLiteral("Няма трудови договори, изменения или прекратявания след 01.06.2025 г."));
    QCOMPARE(buttons(c.view(QStringLiteral("hr.etz"))), QStringList());

    // The term is three calendar days: Wednesday 2 July gives Saturday 5 July, with no shift to a
    // working day. The four hires cover a late record, an incomplete one, one due today and a
    // submitted one.
    const qint64 late = c.hire(QStringLiteral("Анна Иванова"), QStringLiteral("2025-07-01"));    // due 04.07
    const qint64 lacking = c.hire(QStringLiteral("Борис Петров"), QStringLiteral("2025-07-02"),
                                  QStringLiteral("nkpd = ''"));                                     // due 05.07
    const qint64 today = c.hire(QStringLiteral("Вера Колева"), QStringLiteral("2025-07-07"));     // due 10.07
    const qint64 sent = c.hire(QStringLiteral("Галя Донева"), QStringLiteral("2025-06-20"));      // due 23.06
    c.db->exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, ref_id, sent_on) VALUES "
                              "(?, 1, 0, '2025-06-21')"),
               {sent});
    const views::Table t = c.view(QStringLiteral("hr.etz"));
    QCOMPARE(t.columns.size(), 7);
    // Rows follow the date of the event, not the order of insertion: the employee hired last here
    // comes first with 20.06. A missing code takes the state cell even when the deadline has
    // passed too.
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            {"Галя Донева", "Сключен трудов договор", "20.06.2025", "23.06.2025", "001",
                             "Подаден на 21.06.2025"},
                            {"Анна Иванова", "Сключен трудов договор", "01.07.2025", "04.07.2025", "001",
                             "Срокът е изтекъл"},
                            {"Борис Петров", "Сключен трудов договор", "02.07.2025", "05.07.2025", "001",
                             "липсва код по НКПД"},
                            {"Вера Колева", "Сключен трудов договор", "07.07.2025", "10.07.2025", "001",
                             "Готов за подаване"}}));
    QCOMPARE(styles(t.rows.at(0)), (QStringList{"bold", "", "", "", "mono", "ok"}));
    // From the fourth cell on, the styles show two separate judgements: the deadline turns red by
    // date alone, and the state cell by what is wrong with the record. The incomplete record
    // therefore has a red date beside a warning.
    QCOMPARE(styles(t.rows.at(1)).mid(3), (QStringList{"danger", "mono", "danger"}));
    QCOMPARE(styles(t.rows.at(2)).mid(3), (QStringList{"danger", "mono", "warn"}));
    // A deadline that falls today is not late yet, so its date keeps the plain style.
    QCOMPARE(styles(t.rows.at(3)).mid(3), (QStringList{"", "mono", "muted"}));
    QCOMPARE(t.rows.at(1).link, QStringLiteral("hr.f:%1").arg(late));
    // Complete records keep the button to their data, late or not.
    QCOMPARE(t.rows.at(1).actionKey, QStringLiteral("form:empdecl:%1").arg(late));
    QCOMPARE(t.rows.at(3).action, QStringLiteral("Данни"));
    QCOMPARE(t.rows.at(3).actionKey, QStringLiteral("form:empdecl:%1").arg(today));
    // The file counts the late record and the one due today. The incomplete one and the submitted
    // one stay out, which leaves 4 - 2 = 2.
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Файл за НАП (2)=ui:declFile:etz:0!")});
    Q_UNUSED(lacking);
}

void TestDeclarationSplitViews::recordsViewButtons()
{
    Records c;
    const qint64 sent = c.hire(QStringLiteral("Галя Донева"), QStringLiteral("2025-06-20"));
    c.db->exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, ref_id, sent_on) VALUES "
                              "(?, 1, 0, '2025-06-21')"),
               {sent});
    // A change of salary is a record of its own, so one employee has two rows here, and submitting
    // the contract does not cover the change.
    const qint64 annex = c.db->exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, "
                                                   "salary_cents) VALUES (?, '2025-07-08', 160000)"),
                                    {sent})
                             .lastInsertId()
                             .toLongLong();
    const qint64 lacking = c.hire(QStringLiteral("Мария"), QStringLiteral("2025-07-09"));
    const views::Table t = c.view(QStringLiteral("hr.etz"));
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(t.rows.at(0).action, QStringLiteral("Отмени"));
    // The key repeats the employee, doc_type and ref_id of the row inserted above, which together
    // say which submission is undone.
    QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("etz:unsend:%1:1:0").arg(sent));
    QCOMPARE(t.rows.at(0).confirm.title, QStringLiteral("Отмяна на „подаден“"));
    // This form is opened with the id of the agreement, while the next row's form takes the id of
    // the employee.
    QCOMPARE(t.rows.at(1).actionKey, QStringLiteral("form:etzcode:%1").arg(annex));
    QCOMPARE(t.rows.at(2).actionKey, QStringLiteral("form:empdecl:%1").arg(lacking));
    QCOMPARE(t.rows.at(2).cells.last().text, QStringLiteral("името е без фамилия"));
    // Only a submitted record and records with problems: no file to make.
    QCOMPARE(buttons(t), QStringList());
}

void TestDeclarationSplitViews::unsendVerb()
{
    Records c;
    const qint64 sent = c.hire(QStringLiteral("Галя Донева"), QStringLiteral("2025-06-20"));
    c.db->exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, ref_id, sent_on) VALUES "
                              "(?, 1, 0, '2025-06-21')"),
               {sent});
    bool ok = false;
    QCOMPARE(c.run(QStringLiteral("etz:unsend:%1:1:0").arg(sent), &ok), QStringLiteral("Записът отново чака подаване."));
    QVERIFY(ok);
    // Undoing removes the submission row itself, and the record then counts for the file again.
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM employment_records_sent")).toInt(), 0);
    QCOMPARE(buttons(c.view(QStringLiteral("hr.etz"))), QStringList{QStringLiteral("Файл за НАП (1)=ui:declFile:etz:0!")});
    // Without the right nothing changes.
    c.db->exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, ref_id, sent_on) VALUES "
                              "(?, 1, 0, '2025-06-21')"),
               {sent});
    c.user = c.userWith({QStringLiteral("hr.view")});
    // The first run left this true, so it is cleared before the refused run.
    ok = false;
    QVERIFY(c.run(QStringLiteral("etz:unsend:%1:1:0").arg(sent), &ok).startsWith(QStringLiteral("Нямате право")));
    QVERIFY(!ok);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM employment_records_sent")).toInt(), 1);
}

// The views return plain data, so the tests run without a GUI application. The include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDeclarationSplitViews)
#include "tst_declarationsplitviews.moc"
