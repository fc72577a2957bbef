/*
 * Builds the staff, payroll, payslip, timesheet, leave and employee-file views over a test
 * database and compares their cells, chips, links and buttons with exact Bulgarian text. A test
 * fills its own HrCompany with direct inserts, moves the period where June 2026 will not do, and
 * asks for a view by its key. Actions such as preparing and posting the payroll go through run and
 * change the same database, so a view must be built again to show their effect. The PDF tests read
 * the slips back through pdftotext and skip those checks where the program is missing.
 */
#include "viewfixture.h"

#include "core/access.h"
#include "services/payroll.h"
#include "views/actions.h"
#include "views/letters.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;

namespace {

// June 2026 is the working month: 22 working days.
struct HrCompany : test::ViewCompany {
    HrCompany()
    {
        // The period picks the month a view shows, and tests move it to reach other months. The
        // tests leave today alone, so it stays at 15 June 2026 even when a view is asked for 2027.
        period = QDate(2026, 6, 1);
        today = QDate(2026, 6, 15);
        user = QStringLiteral("Иван Петров");
        for (const char *code : {"604", "605", "421", "461", "454"})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'passive')"),
                     {QLatin1String(code)});
    }
    // Inserts an employee with a name, a hiring date and a salary in cents (200000 is 2 000,00)
    // and returns the row's id, which the view keys take after their colon. Anything else stays at
    // the table's default: staff hired without a contract kind show up as under a labour contract.
    qint64 hire(const QString &name, const QString &hired, qint64 salary, const QString &columns = {})
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES (?, ?, ?)"),
                                   {name, hired, salary})
                              .lastInsertId()
                              .toLongLong();
        // The extra columns are a raw SQL assignment list spliced into the statement, so text
        // values need their own quotes. An empty list has to be skipped, because SET with nothing
        // after it is not valid SQL.
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }
    // Runs an action as a click in the application would and returns the message meant for the
    // user; ok tells success from refusal. The context is built afresh here, with an empty view
    // key.
    QString run(const QString &key, bool *ok) const { return views::runAction(context(QString()), key, ok); }
};

} // namespace

class TestPayrollViews : public QObject {
    Q_OBJECT

private slots:
    void everyKeyHasItsView();
    void staffList();
    void payrollMonth();
    void payslip();
    void timesheetWeeks();
    void leaveAndProfiles();
    void carriedLeave();
    void employeeFile();
    // Qt Test does not run a slot ending in _data as a test. It calls it to fill the table for the
    // slot of the same name, which then runs once for each row.
    void leaveDaysOfTheViewsYear_data();
    void leaveDaysOfTheViewsYear();
    void payslipsPdf();
    void payslipWithDisabilityRelief();
};

void TestPayrollViews::everyKeyHasItsView()
{
    HrCompany c;
    // The company has no staff, so this also proves that these views can be built over empty
    // tables. The key is passed as the failure message, since the line number alone would not tell
    // which turn of the loop failed.
    for (const char *key : {"hr.p", "hr.v", "hr.f", "hr.ps", "hr.ab", "hr.pe", "hr.ts", "hr.lv", "hr.ip", "hr.ao"}) {
        QVERIFY2(views::viewKeys().contains(QLatin1String(key)), key);
        QVERIFY2(!c.view(QLatin1String(key)).title.isEmpty(), key);
    }
    // An unknown key has no builder, and the lookup minds the case: HR.p is not hr.p.
    QVERIFY(!views::builderFor(QStringLiteral("hr.x")));
    QVERIFY(!views::builderFor(QStringLiteral("HR.p")));
}

void TestPayrollViews::staffList()
{
    HrCompany c;
    QCOMPARE(c.view(QStringLiteral("hr.p")).subtitle, QStringLiteral("0 служители"));
    // The two leaving dates stand on either side of the month's start. Who left on 31 May is
    // already gone in June and is marked and muted; who leaves on 1 June still belongs to the
    // month and keeps a plain name.
    const qint64 gone = c.hire(QStringLiteral("Иван"), QStringLiteral("2020-01-01"), 150000,
                               QStringLiteral("left_on = '2026-05-31'"));
    const qint64 here = c.hire(QStringLiteral("Мария"), QStringLiteral("2021-01-01"), 200000,
                               QStringLiteral("left_on = '2026-06-01', iban = 'BG80BNBG96611020345678'"));
    const views::Table t = c.view(QStringLiteral("hr.p"));
    // The count takes in the employee who has left, as the list does.
    QCOMPARE(t.subtitle, QStringLiteral("2 служители"));
    QCOMPARE(texts(t.rows.at(0)), (QStringList{QStringLiteral("1"), QStringLiteral("Иван (напуснал 31.05.2026)"),
                                               QString(), QStringLiteral("Трудов договор"), QStringLiteral("01.01.2020"),
                                               QStringLiteral("—"), QStringLiteral("1\u00a0500,00")}));
    QCOMPARE(styles(t.rows.at(0)).at(1), QStringLiteral("bold muted"));
    QCOMPARE(texts(t.rows.at(1)).at(1), QStringLiteral("Мария"));
    // The IBAN is stored without spaces and shown in groups of four, so its 22 characters end in a
    // group of two.
    QCOMPARE(texts(t.rows.at(1)).at(5), QStringLiteral("BG80 BNBG 9661 1020 3456 78"));
    // The link opens the employee's file, while the row key names the record itself. Both must
    // carry the database id and not the row's number in the list.
    QCOMPARE(t.rows.at(1).link, QStringLiteral("hr.f:%1").arg(here));
    QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("employee:%1").arg(gone));
}

void TestPayrollViews::payrollMonth()
{
    HrCompany c;
    QCOMPARE(c.view(QStringLiteral("hr.v")).chips.size(), 1);
    const qint64 id = c.hire(QStringLiteral("Мария"), QStringLiteral("2020-01-01"), 200000);
    // Nothing is stored yet, so the view calculates the month from the current salaries and says
    // so in its subtitle and in a warning chip.
    views::Table t = c.view(QStringLiteral("hr.v"));
    QCOMPARE(t.subtitle, QStringLiteral("юни 2026 · изчисление по текущите заплати · работодател 19,42 %, от които "
                                        "ТЗПБ 0,9 %"));
    QCOMPARE(t.chips.first().text, QStringLiteral("Не е изготвена: „Изчисли ведомост“"));
    QVERIFY(t.chips.first().warn);
    // 2 000,00: 275,60 of contributions, 1 724,40 taxable, 172,44 tax, 1 551,96 net, 388,40 for the employer.
    QCOMPARE(texts(t.rows.at(0)),
             (QStringList{QStringLiteral("Мария"), QStringLiteral("2\u00a0000,00"), QStringLiteral("275,60"),
                          QStringLiteral("1\u00a0724,40"), QStringLiteral("172,44"), QStringLiteral("1\u00a0551,96"),
                          QStringLiteral("388,40")}));
    QCOMPARE(t.rows.at(0).link, QStringLiteral("hr.ps:%1").arg(id));
    // The total is found by the kind of its row and not by its position, so more employees would
    // not break this check.
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().first(), QStringLiteral("Общо"));

    bool ok = false;
    // Posting has to be refused while no draft exists. Once the payroll is prepared, the same key
    // succeeds.
    QCOMPARE(c.run(QStringLiteral("payroll:post"), &ok), QStringLiteral("Първо изчислете ведомостта."));
    QCOMPARE(c.run(QStringLiteral("payroll:prepare"), &ok),
             QStringLiteral("Ведомостта е изчислена като чернова. Проверете я и я осчетоводете."));
    QVERIFY(ok);
    // The table is a snapshot from before the action and has to be built again to show the draft.
    t = c.view(QStringLiteral("hr.v"));
    QCOMPARE(t.chips.first().text, QStringLiteral("Чернова — не е осчетоводена"));
    // With the draft stored, the row carries the id of a document.
    QVERIFY(t.rows.at(0).docId > 0);
    c.run(QStringLiteral("payroll:post"), &ok);
    QVERIFY(ok);
    t = c.view(QStringLiteral("hr.v"));
    QCOMPARE(t.chips.first().text, QStringLiteral("Осчетоводена ✓"));
    QVERIFY(!t.chips.first().warn);
    // A payroll can be posted once. The variable still holds true from the first posting, so the
    // check below also proves that a refusal sets it to false.
    QCOMPARE(c.run(QStringLiteral("payroll:post"), &ok), QStringLiteral("Ведомостта вече е осчетоводена."));
    QVERIFY(!ok);
}

void TestPayrollViews::payslip()
{
    HrCompany c;
    const qint64 id = c.hire(QStringLiteral("Мария"), QStringLiteral("2020-01-01"), 200000);
    // A parameter that is not a number gives the same explanation as a person without pay for the
    // month, not an error.
    QCOMPARE(c.view(QStringLiteral("hr.ps:x")).emptyText, QStringLiteral("Лицето няма заплата за 06.2026."));
    const views::Table t = c.view(QStringLiteral("hr.ps:%1").arg(id));
    QCOMPARE(t.title, QStringLiteral("Фиш · Мария"));
    QStringList labels;
    for (const views::Row &r : t.rows)
        labels << r.cells.first().text;
    // The list fixes both the set of rows and their order, and the indices below rest on it: 1 is
    // the salary, 5 the tax and 6 the net pay.
    QCOMPARE(labels, (QStringList{QStringLiteral("Начисления"), QStringLiteral("Заплата за отработените дни"),
                                  QStringLiteral("Брутно възнаграждение"), QStringLiteral("Удръжки"),
                                  QStringLiteral("Лични осигурителни вноски"), QStringLiteral("Данък върху доходите"),
                                  QStringLiteral("За получаване"), QStringLiteral("Осигуровки за сметка на работодателя")}));
    // Hired long before June and without absences, the employee worked the whole month.
    QCOMPARE(texts(t.rows.at(1)).at(1), QStringLiteral("22 от 22 работни дни"));
    QCOMPARE(texts(t.rows.at(5)).at(1), QString()); // no relief
    // The net pay has to agree with the payroll list: 2 000,00 − 275,60 − 172,44 = 1 551,96.
    QCOMPARE(texts(t.rows.at(6)).at(2), QStringLiteral("1\u00a0551,96"));
}

void TestPayrollViews::timesheetWeeks()
{
    HrCompany c;
    const qint64 id = c.hire(QStringLiteral("Мария"), QStringLiteral("2020-01-01"), 200000);
    // The leave runs from Friday 5 June to Tuesday 9 June. It spans five calendar days, but the
    // weekend does not count, which leaves three days of leave.
    c.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2026-06-05', '2026-06-09')"),
               {id});
    views::Table t = c.view(QStringLiteral("hr.ts"));
    QStringList heads;
    for (const views::Column &col : t.columns)
        heads << col.title;
    // The columns are stretches of seven days counted from the 1st, not calendar weeks. A month of
    // 30 days therefore ends with a short fifth column for the 29th and the 30th.
    QCOMPARE(heads, (QStringList{QStringLiteral("Служител"), QStringLiteral("1–7"), QStringLiteral("8–14"),
                                 QStringLiteral("15–21"), QStringLiteral("22–28"), QStringLiteral("29–30"),
                                 QStringLiteral("Дни"), QStringLiteral("Часове"), QStringLiteral("Отпуск"),
                                 QStringLiteral("Болничен")}));
    // 1 June 2026 is a Monday, so the dots of the weekend close both stretches. The leave shows as
    // a letter in place of the hours, on the 5th and then on the 8th and 9th.
    QCOMPARE(texts(t.rows.at(0)).mid(1, 2), (QStringList{QStringLiteral("8 8 8 8 О · ·"), QStringLiteral("О О 8 8 8 · ·")}));
    // 22 working days less 3 of leave are 19, and 19 × 8 hours are 152. No sick leave leaves its
    // cell blank and not zero.
    QCOMPARE(texts(t.rows.at(0)).mid(6), (QStringList{QStringLiteral("19"), QStringLiteral("152"), QStringLiteral("3"),
                                                      QString()}));
    // February 2027 has 28 days, exactly four stretches, so the fifth column disappears and ten
    // columns become nine.
    c.period = QDate(2027, 2, 1);
    QCOMPARE(c.view(QStringLiteral("hr.ts")).columns.size(), 9);
}

void TestPayrollViews::leaveAndProfiles()
{
    HrCompany c;
    // The salary is chosen to divide evenly: 2 200,00 over June's 22 working days is 100,00 a day.
    c.hire(QStringLiteral("Мария"), QStringLiteral("2020-01-01"), 220000);
    // June: six months of 20 days earned, 10 days at 100,00; 19,42 % of 1 000,00.
    const views::Table t = c.view(QStringLiteral("hr.lv"));
    // The balance counts the whole year's 20 days, while the provision counts the 10 earned by the
    // end of June. The blank second cell is for days carried from earlier years, of which there
    // are none.
    QCOMPARE(texts(t.rows.at(0)), (QStringList{QStringLiteral("Мария"), QString(), QStringLiteral("20"),
                                               QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("100,00"),
                                               QStringLiteral("1\u00a0000,00"), QStringLiteral("194,20")}));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().at(6), QStringLiteral("1\u00a0000,00"));
    QVERIFY(buttons(t).contains(QStringLiteral("Начисли провизията=form:leaveprov:2026")));
    // Hired in January at 2 000,00, 3 days taken, left on 31 March: at the year's end 5 days were earned and the 2
    // unused went with the termination; December's 20 working days give 100,00 a day.
    const qint64 gone = c.hire(QStringLiteral("Иван"), QStringLiteral("2026-01-01"), 200000,
                               QStringLiteral("left_on = '2026-03-31'"));
    c.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2026-02-02', '2026-02-04')"),
               {gone});
    // At the year's end three months of service give 20 × 3 ÷ 12 = 5 days. The row stays in the
    // list after the employee has left, but with nothing to provide for.
    c.period = QDate(2026, 12, 1);
    const views::Table year = c.view(QStringLiteral("hr.lv"));
    QCOMPARE(texts(year.rows.at(1)), (QStringList{QStringLiteral("Иван (напуснал 31.03.2026)"), QString(),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("100,00"),
                                                  QStringLiteral("0,00"), QStringLiteral("0,00")}));
    // The profiles are shown as of the end of the period's month, so June has to be restored
    // before the next view is built.
    c.period = QDate(2026, 6, 1);

    const views::Table p = c.view(QStringLiteral("hr.ip"));
    QCOMPARE(p.subtitle, QStringLiteral("вноски към 30.06.2026 · към работодателя се добавя ТЗПБ 0,9 %"));
    // The employer's rate stands here without the accident insurance: 18,52 % + 0,9 % make the
    // 19,42 % that the payroll view names.
    QCOMPARE(texts(p.rows.at(0)), (QStringList{QStringLiteral("T3"), QStringLiteral("Трудов договор, трета категория труд"),
                                               QStringLiteral("13,78 %"), QStringLiteral("18,52 %")}));
    QCOMPARE(p.rows.at(0).rowKey, QString());
    QCOMPARE(p.rows.at(1).rowKey, QStringLiteral("insprofile:T2"));
}

// Hired 01.01.2026 at 2 000,00 with January's payroll posted, 5 days taken in March: in January 2027 15 days are
// carried beside the 20 due, 35 left; 15 + 2 earned at January's 2 000,00 ÷ 20 = 100,00 are 1 700,00, 19,42 %
// 330,14.
void TestPayrollViews::carriedLeave()
{
    HrCompany c;
    // January has to be the period before the actions run, because they prepare and post the
    // payroll of the month in view.
    c.period = QDate(2026, 1, 1);
    const qint64 id = c.hire(QStringLiteral("Мария"), QStringLiteral("2026-01-01"), 200000);
    bool ok = false;
    c.run(QStringLiteral("payroll:prepare"), &ok);
    QVERIFY(ok);
    c.run(QStringLiteral("payroll:post"), &ok);
    QVERIFY(ok);
    // 9 to 13 March 2026 is Monday to Friday, so all five days count, and 20 − 5 = 15 are left to
    // carry over.
    c.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2026-03-09', '2026-03-13')"),
               {id});
    c.period = QDate(2027, 1, 1);
    const views::Table t = c.view(QStringLiteral("hr.lv"));
    QCOMPARE(t.columns.at(1).title, QStringLiteral("От минали години"));
    // The balance is 15 + 20 − 0 = 35. The provision takes the 15 carried and one month's share of
    // the new 20, which is 1,67 and counts as 2 days.
    QCOMPARE(texts(t.rows.at(0)), (QStringList{QStringLiteral("Мария"), QStringLiteral("15"), QStringLiteral("20"),
                                               QStringLiteral("0"), QStringLiteral("35"), QStringLiteral("100,00"),
                                               QStringLiteral("1\u00a0700,00"), QStringLiteral("330,14")}));
    // The row is looked up by its label, since its position depends on which other rows the file
    // has. Comparing the whole list also proves that there is exactly one such row.
    QStringList facts;
    for (const views::Row &r : c.view(QStringLiteral("hr.f:%1").arg(id)).rows) {
        if (r.cells.first().text == QStringLiteral("Платен отпуск"))
            facts << texts(r).at(1);
    }
    // The employee's file has to give the same balance as the leave list above.
    QCOMPARE(facts, QStringList{QStringLiteral("от минали години 15 · полагаем 20 · ползван 0 · остатък 35 дни")});
}

void TestPayrollViews::employeeFile()
{
    HrCompany c;
    // Without an id the view says where to choose an employee, instead of showing an empty file.
    QCOMPARE(c.view(QStringLiteral("hr.f")).emptyText, QStringLiteral("Изберете служител от „Персонал“."));
    const qint64 id = c.hire(QStringLiteral("Петър"), QStringLiteral("2016-03-15"), 150000,
                             QStringLiteral("phone = '0888', contract_kind = 'civil'"));
    views::Table t = c.view(QStringLiteral("hr.f:%1").arg(id));
    // The position was never filled in, so the subtitle puts words in its place.
    QCOMPARE(t.subtitle, QStringLiteral("без длъжност · граждански договор"));
    QStringList labels;
    for (const views::Row &r : t.rows)
        labels << r.cells.first().text;
    QVERIFY(labels.contains(QStringLiteral("Възнаграждение за месеца")));
    QVERIFY(!labels.contains(QStringLiteral("Действия")));
    // No working hours or paid leave under a civil contract, nor a salary in its payslip row.
    QVERIFY(!labels.contains(QStringLiteral("Работно време и отпуск")));
    QCOMPARE(labels.last(), QStringLiteral("Фиш за 06.2026"));
    QCOMPARE(texts(t.rows.last()).at(1), QStringLiteral("от какво се състои възнаграждението за месеца"));
    QCOMPARE(texts(t.rows.at(3)).at(1), QStringLiteral("0888"));
    // Neither an annex nor an absence is offered for a civil contract: both are of the labour law.
    const QString n = QString::number(id);
    const QStringList civilButtons{"Досие=form:empfile:" + n, "Данни за НАП=form:empdecl:" + n};
    QCOMPARE(buttons(t), civilButtons);

    // The same employee is turned to a labour contract, so the differences below come from the
    // contract and the absence alone.
    c.db->exec(QStringLiteral("UPDATE employees SET contract_kind = 'labour' WHERE id = ?"), {id});
    const qint64 absence = c.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) "
                                                     "VALUES (?, 'sick', '2026-06-08', '2026-06-09')"),
                                      {id})
                               .lastInsertId()
                               .toLongLong();
    t = c.view(QStringLiteral("hr.f:%1").arg(id));
    // The labour buttons are the civil ones with two more after them. The order is part of the
    // comparison.
    const QStringList labourButtons = civilButtons + QStringList{"Допълнително споразумение=form:agreement:" + n,
                                                                 "Отсъствие=form:absence:" + n};
    QCOMPARE(buttons(t), labourButtons);
    labels.clear();
    for (const views::Row &r : t.rows)
        labels << r.cells.first().text;
    QVERIFY(labels.contains(QStringLiteral("Трудов стаж към 30.06.2026")));
    QVERIFY(labels.contains(QStringLiteral("Работно време и отпуск")));
    QVERIFY(labels.contains(QStringLiteral("08.06.2026 – 09.06.2026")));
    // Builds the file anew at each call, so it sees the updates made between the calls. If the row
    // were missing it would return an empty string, which differs from the dash of a centre that
    // is not set.
    const auto centre = [&] {
        for (const views::Row &r : c.view(QStringLiteral("hr.f:%1").arg(id)).rows) {
            if (r.cells.first().text == QStringLiteral("Разходен център"))
                return texts(r).at(1);
        }
        return QString();
    };
    QCOMPARE(centre(), QStringLiteral("—"));
    const qint64 dimension = c.db->exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('РЦ', 'Център')"))
                                 .lastInsertId()
                                 .toLongLong();
    // The employee points to a value of the dimension, not to the dimension. The file therefore
    // shows the value's code and name, and nothing of the dimension's own.
    const qint64 value = c.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) "
                                                   "VALUES (?, 'АДМ', 'Администрация')"),
                                    {dimension})
                             .lastInsertId()
                             .toLongLong();
    c.db->exec(QStringLiteral("UPDATE employees SET centre_value_id = ? WHERE id = ?"), {value, id});
    QCOMPARE(centre(), QStringLiteral("АДМ Администрация"));
    bool ok = false;
    QCOMPARE(c.run(QStringLiteral("absence:delete:%1").arg(absence), &ok), QStringLiteral("Записът е изтрит."));
    QVERIFY(ok);
    // The absence is gone after the first call, so the same key now gets a different answer.
    QCOMPARE(c.run(QStringLiteral("absence:delete:%1").arg(absence), &ok), QStringLiteral("Отсъствието не съществува."));
    // No pay entry was ever inserted, yet the answer is that of a deletion. The two actions differ
    // in this.
    QCOMPARE(c.run(QStringLiteral("payentry:delete:999"), &ok), QStringLiteral("Записът е изтрит."));
}

void TestPayrollViews::leaveDaysOfTheViewsYear_data()
{
    // The column names and types have to match the QFETCH lines of the test. A mismatch shows up
    // when the test runs and not when it is compiled.
    QTest::addColumn<QDate>("period");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("leave");
    // Hired 01.01.2026, 20 days a year in 2026 and 26 from 2027, none taken and no payroll posted to carry them from.
    QTest::newRow("2026") << QDate(2026, 6, 1) << "8 часа на ден · 20 дни платен отпуск годишно"
                          << "полагаем 20 · ползван 0 · остатък 20 дни";
    QTest::newRow("2027") << QDate(2027, 1, 1) << "8 часа на ден · 26 дни платен отпуск годишно"
                          << "полагаем 26 · ползван 0 · остатък 26 дни";
}

// The file shows the days of its own year beside that year's balance, not the latest year's.
void TestPayrollViews::leaveDaysOfTheViewsYear()
{
    QFETCH(QDate, period);
    QFETCH(QString, hours);
    QFETCH(QString, leave);
    HrCompany c;
    // The employee's card holds 26 days, the figure of the latest year. If the view read it from
    // there, the 2026 row would fail, as that year gives 20.
    const qint64 id = c.hire(QStringLiteral("Мария"), QStringLiteral("2026-01-01"), 200000,
                             QStringLiteral("leave_days = 26, hours_per_day = 8"));
    // The numbered parameter ?1 stands in both rows, so the id is bound once.
    c.db->exec(QStringLiteral("INSERT INTO employee_leave_years (employee_id, from_year, days) VALUES (?1, 2026, 20), "
                              "(?1, 2027, 26)"),
               {id});
    c.period = period;
    QStringList facts;
    for (const views::Row &r : c.view(QStringLiteral("hr.f:%1").arg(id)).rows) {
        if (r.cells.first().text == QStringLiteral("Работно време и отпуск")
            || r.cells.first().text == QStringLiteral("Платен отпуск"))
            facts << texts(r).at(1);
    }
    // The working hours come before the leave because the facts are collected in the order of the
    // file's rows.
    QCOMPARE(facts, (QStringList{hours, leave}));
}

void TestPayrollViews::payslipsPdf()
{
    HrCompany c;
    c.db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Орвекса ООД', '175074752')"));
    const qint64 first = c.hire(QStringLiteral("Мария Иванова"), QStringLiteral("2020-01-01"), 200000,
                                QStringLiteral("iban = 'BG80BNBG96611020345678', position = 'Главен счетоводител'"));
    // The card holds the position of a later agreement: June's payslip names the one held in June.
    for (const char *agreement : {"2026-03-01|Счетоводител", "2026-05-01|", "2026-07-01|Главен счетоводител"}) {
        // Splitting keeps empty parts, so the agreement of May has a second part without text. It
        // changes no position, and June's slip has to look past it to the one set in March.
        const QStringList parts = QString::fromUtf8(agreement).split(QLatin1Char('|'));
        c.db->exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, position, salary_cents) "
                                  "VALUES (?, ?, ?, 200000)"),
                   {first, parts.at(0), parts.at(1)});
    }
    // A garnishment of 200,00 kept back from June's pay.
    c.db->exec(QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc) VALUES ('ЗАПОР', 'Запор', "
                              "'deduction', 'fixed')"));
    // The entry is tied to its year and month, and the amount is in cents: 20000 is 200,00.
    c.db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, amount_cents) "
                              "VALUES (?, 2026, 6, 'ЗАПОР', 20000)"),
               {first});
    const qint64 second = c.hire(QStringLiteral("Петър Петров"), QStringLiteral("2021-01-01"), 100000);
    c.hire(QStringLiteral("Гражданин Колев"), QStringLiteral("2026-06-01"), 100000, QStringLiteral("contract_kind = 'civil'"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fish.pdf"));
    const auto records = [&c] { return c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong(); };
    const qint64 before = records();
    // The count starts at −1, so the 0 expected below has to be written by the call. No employee
    // has the id 4242, and the result is an empty document.
    int count = -1;
    QVERIFY(views::payslipsPdf(*c.db, PayrollService{*c.db, {}}.payroll(2026, 6), 4242, &count).isEmpty());
    QCOMPARE(count, 0);
    // They carry the staff's pay: a user who may not see the staff is refused, and nothing is written or recorded.
    {
        // The refused user lives in a separate database, so the records counted for the first
        // company are not touched.
        HrCompany other;
        other.hire(QStringLiteral("Мария Иванова"), QStringLiteral("2020-01-01"), 200000);
        const QString clerk = other.userWith({QStringLiteral("ops.view")});
        QString refused;
        // A refusal returns −1, which no number of slips can be, and the message has to name the
        // right that is missing.
        QCOMPARE(views::writePayslips(*other.db, clerk, 2026, 6, path, &refused), -1);
        QVERIFY2(refused.contains(access::rightTitle(rights::HrView)), qPrintable(refused));
        // The same path is written to further down, so this check has to come before the
        // successful call.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(other.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Записани фишове%'"))
                     .toLongLong(),
                 0);
    }
    QString error;
    // Three slips are written: two for labour contracts and one for a civil contract.
    QCOMPARE(views::writePayslips(*c.db, c.user, 2026, 6, path, &error), 3);
    QCOMPARE(error, QString());
    // One record names the month and the file.
    QCOMPARE(records(), before + 1);
    // The record holds the bare file name without the folder, which is a temporary one here and
    // changes with each run.
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Записани фишове за заплати за 06.2026 (3 служители): fish.pdf"));
    // A skip ends the test at this point. The checks on the rights, the count and the record have
    // run by then; those on the text and the fonts have not.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    QCOMPARE(pages.count(QLatin1Char('\f')), 3); // one page per employee
    for (const char *expected : {"Фиш за заплата", "м. 06.2026", "Мария Иванова", "Счетоводител · Трудов договор",
                                 "Лични осигурителни вноски (13,78 %)", "Данък по чл. 42 ЗДДФЛ (10 %)",
                                 "превод по сметка", "BG80BNBG96611020345678", "Петър Петров"})
        QVERIFY2(pages.contains(QString::fromUtf8(expected)), expected);
    // The later position is on the card and in the agreement of July. Finding no trace of it on
    // any page proves that the slip took neither.
    QVERIFY(!pages.contains(QStringLiteral("Главен")));
    // 2 000,00 less 13,78 % = 275,60, the tax 10 % of 1 724,40 = 172,44 and the garnishment 200,00: 1 351,96.
    const QString maria = pages.section(QLatin1Char('\f'), 0, 0).simplified();
    for (const char *expected : {"Брутно възнаграждение 2 000,00", "Лични осигурителни вноски (13,78 %) 275,60",
                                 "Облагаем доход 1 724,40", "Данък по чл. 42 ЗДДФЛ (10 %) 172,44",
                                 "Удръжки 200,00 За получаване 1 351,96"})
        QVERIFY2(maria.contains(QString::fromUtf8(expected)), expected);
    // 1 000,00: net 775,98, and no transfer note without an IBAN.
    QVERIFY(pages.section(QLatin1Char('\f'), 1).contains(QStringLiteral("775,98")));
    // Without an end index the section runs from the second page to the last, so the civil
    // contract's slip is checked here as well.
    QVERIFY(!pages.section(QLatin1Char('\f'), 1).contains(QStringLiteral("превод по сметка")));
    // Nothing kept back, no row of deductions.
    QVERIFY(!pages.section(QLatin1Char('\f'), 1).contains(QStringLiteral("Удръжки")));
    // The civil contract of 1 000,00: costs 25 % = 250,00, insured on 750,00 at 6,58 + 2,2 + 3,2 % = 49,35 + 16,50 +
    // 24,00 = 89,85; taxable 1 000,00 − 250,00 − 89,85 = 660,15; the advance tax 10 % = 66,015 → 66,02; net 844,13.
    const QString civil = pages.section(QLatin1Char('\f'), 2).simplified();
    for (const char *expected : {"Нормативно признати разходи (25 %) 250,00", "Лични осигурителни вноски 89,85",
                                 "Облагаем доход 660,15", "Авансов данък по чл. 65 ЗДДФЛ (10 %) 66,02",
                                 "За получаване 844,13"})
        QVERIFY2(civil.contains(QString::fromUtf8(expected)), expected);
    // The tax under a civil contract is named by another article, and the labour one must not
    // appear on this page.
    QVERIFY(!civil.contains(QStringLiteral("чл. 42")));
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The output of pdffonts starts with two lines of heading. More than two lines mean that at
    // least one font is listed, without which the loop below would check nothing.
    QVERIFY(lines.size() > 2);
    for (const QString &line : lines.mid(2))
        QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line)); // embedded
    Q_UNUSED(second);
}

// The relief of a person with reduced working capacity stands on the slip between the taxable income and the tax,
// at what the stored line took, so that the tax can be worked out from the slip.
void TestPayrollViews::payslipWithDisabilityRelief()
{
    // All that this test checks is read from the text of the PDF, so it skips before doing any
    // work.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    HrCompany c;
    c.hire(QStringLiteral("Иван Иванов"), QStringLiteral("2020-01-01"), 150000, QStringLiteral("disability = 1"));
    c.hire(QStringLiteral("Мария Петрова"), QStringLiteral("2021-01-01"), 150000);
    bool ok = false;
    c.run(QStringLiteral("payroll:prepare"), &ok);
    QVERIFY(ok);
    // A relief changed after the payroll was made leaves its slips as they were.
    c.db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) "
                              "VALUES ('payroll.disability_relief', '2026-06-01', '400.00')"));
    int count = 0;
    // The employee id 0 asks for the slips of the whole staff, where a real id would ask for one
    // person's.
    const QByteArray pdf = views::payslipsPdf(*c.db, PayrollService{*c.db, {}}.payroll(2026, 6), 0, &count);
    QCOMPARE(count, 2);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fish.pdf")));
    // The number of bytes written is compared with the size to catch a short write. The file is
    // closed next, so that buffered data is on disk before another program reads it.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    // The parts in this order, each after the one before; the relief's long title may wrap around its amount.
    const auto inOrder = [](const QString &page, const QStringList &parts) {
        // The search goes on from the end of the last match, so the parts cannot overlap or stand
        // in reverse. A part that is not found gives −1 and ends the search.
        qsizetype at = 0;
        for (const QString &part : parts) {
            at = page.indexOf(part, at);
            if (at < 0)
                return false;
            at += part.size();
        }
        return true;
    };
    // 1 500,00 less 13,78 % = 206,70: 1 293,30 taxable; (1 293,30 − 337,45) × 10 % = 95,585 → 95,59; net 1 197,71.
    QString ivan = pages.section(QLatin1Char('\f'), 0, 0).simplified();
    QVERIFY2(ivan.contains(QStringLiteral("За получаване 1 197,71")), qPrintable(ivan));
    QVERIFY2(inOrder(ivan, {QStringLiteral("Облагаем доход 1 293,30 Облекчение за лица с"), QStringLiteral("\u2212337,45"),
                            QStringLiteral("Данък по чл. 42 ЗДДФЛ (10 %) 95,59")}),
             qPrintable(ivan));
    // Taking the amount out joins the two halves of the wrapped title again. This changes the
    // string itself, so it has to come after the checks that look for the amount.
    QVERIFY2(ivan.remove(QStringLiteral(" \u2212337,45"))
                 .contains(QStringLiteral("Облекчение за лица с намалена работоспособност (чл. 18 ЗДДФЛ) Данък")),
             qPrintable(ivan));
    // Without the relief: 10 % of 1 293,30 = 129,33, and no row of it.
    const QString maria = pages.section(QLatin1Char('\f'), 1, 1).simplified();
    QVERIFY2(maria.contains(QStringLiteral("Облагаем доход 1 293,30 Данък по чл. 42 ЗДДФЛ (10 %) 129,33")),
             qPrintable(maria));
    QVERIFY(!maria.contains(QStringLiteral("Облекчение")));
}

// The macro creates the Qt application object and runs the slots. The moc file is included below
// because a class with Q_OBJECT in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestPayrollViews)
#include "tst_payrollviews.moc"
