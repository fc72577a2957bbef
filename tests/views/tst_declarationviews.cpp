/*
 * Checks the monthly overview hr.d, the rows of declaration form 1 in hr.d1 and the sick note list
 * hr.noi, along with the action declpay and the writing of the salary file. DeclCompany writes
 * payroll documents and lines straight into the database with fixed amounts, so the expected sums
 * can be worked out by hand without running a payroll calculation. File logs, pay days and
 * settings go through DeclarationService, as the views depend on what it records. The tests then
 * ask for the view again after each step and compare the state of its items.
 */
#include "viewfixture.h"

#include "services/declarations.h"
#include "services/payroll.h"
#include "views/actions.h"
#include "views/declarationviews.h"

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;

namespace {

// March 2026, one T3 employee on 1,000.00 worked out by hand: employee 13.78 % = 137.80, employer 19.42 % = 194.20,
// tax 86.22, net 775.98; UPF 5 % = 50.00, health 8 % = 80.00, DOO 137.80 + 194.20 - 50.00 - 80.00 = 202.00.
struct DeclCompany : test::ViewCompany {
    // The one employee that exists from the start; tests that need another person add one with
    // hire().
    qint64 employee = 0;

    DeclCompany()
    {
        user = QStringLiteral("Иван Петров");
        // The entry written by payroll() uses these two codes, so they are inserted before any
        // document.
        for (const char *code : {"604", "421"})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'passive')"),
                     {QLatin1String(code)});
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, 'Алфа ООД', '123456789')"));
        employee = hire(QStringLiteral("Петър Иванов Стоянов"), QStringLiteral("7001011234"));
        // With both values set the company lacks nothing for form 1, and a problem shown in a row
        // comes from the person. form1Rows() clears them again to see the company's own problems.
        DeclarationSettings s;
        s.kid = QStringLiteral("6201");
        s.activity_row = 1;
        // A failed check in a constructor normally ends only the constructor: the failure is
        // recorded, but the calling test goes on.
        QCOMPARE(service().saveSettings(s).error, QString());
    }

    // A service is made for each call, so it takes the user that is set at that moment.
    DeclarationService service() const { return DeclarationService(*db, user); }

    // An empty EGN is stored as NULL, not as empty text. The last argument is SQL text pasted into
    // an UPDATE, so it must be a literal assignment list, and it overrides the values of the
    // insert.
    qint64 hire(const QString &name, const QString &egn, const QString &columns = {})
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, qual_group) "
                                                  "VALUES (?, ?, '2020-01-01', 100000, 2)"),
                                   {name, egn.isEmpty() ? QVariant() : QVariant(egn)})
                              .lastInsertId()
                              .toLongLong();
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    // The date is always 31.03.2026, whatever period is set, so a test for another month must
    // change it itself. The entry of 1.00 is only there to give the document a line: the amounts
    // the views show come from line().
    qint64 payroll(bool posted)
    {
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                   "VALUES ('ВЗ', 'payroll', '2026-03-31')"))
                               .lastInsertId()
                               .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, '604', '421', 100)"),
                 {doc});
        if (posted)
            db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {doc});
        return doc;
    }

    // Each line carries the same amounts whoever it is for: 1,000.00 - 137.80 - 86.22 = 775.98.
    // Expected sums are thus multiples of them, and two lines give 172.44 of tax.
    void line(qint64 doc, qint64 emp, const QString &profile = QStringLiteral("T3"), const QString &extra = {})
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, "
                                                  "insurable_cents, employee_cents, tax_cents, net_cents, employer_cents, "
                                                  "working_days, worked_days, leave_days, profile) "
                                                  "VALUES (?, ?, 100000, 100000, 13780, 8622, 77598, 19420, 22, 19, 1, ?)"),
                                   {doc, emp, profile})
                              .lastInsertId()
                              .toLongLong();
        // The id just returned by the insert limits the change to this one line, even when the
        // document has several.
        if (!extra.isEmpty())
            db->exec(QStringLiteral("UPDATE payroll_lines SET %1 WHERE rowid = ?").arg(extra), {id});
    }

    qint64 absence(qint64 emp, const QString &kind, const QString &from, const QString &to, const QString &note = {},
                   const QString &issued = {})
    {
        // A null QString would be bound as NULL, so a missing note number is turned into empty
        // text first. A missing issue date does go in as NULL.
        return db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date, sick_note_no, "
                                       "issued_on) VALUES (?, ?, ?, ?, ?, ?)"),
                        {emp, kind, from, to, note.isNull() ? QStringLiteral("") : note, issued.isEmpty() ? QVariant() : QVariant(issued)})
            .lastInsertId()
            .toLongLong();
    }

    // The overview's item rows as "state | button".
    QStringList states() const
    {
        // Section rows are skipped, so positions here differ from those in the table: the budget
        // payments are item 4 here but row 6 there. An item without a button ends in " | ".
        QStringList list;
        for (const views::Row &r : view(QStringLiteral("hr.d")).rows) {
            if (r.kind == QLatin1String("row"))
                list << r.cells.at(2).text + QStringLiteral(" | ") + r.action;
        }
        return list;
    }
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row and builds a new company each time.
class TestDeclarationViews : public QObject {
    Q_OBJECT
private slots:
    void helpers();
    void overviewStates_data();
    void overviewStates();
    void overviewProgress();
    void overviewAfterRepost();
    void overviewCivilTax();
    void salaryFileState_data();
    void salaryFileState();
    void form1Rows();
    void form1Header();
    void benefits_data();
    void benefits();
    void benefitCells();
};

void TestDeclarationViews::helpers()
{
    DeclCompany c;
    c.period = QDate(2026, 10, 1);
    QCOMPARE(views::decl::ym(c.context(QStringLiteral("hr.d"))), QStringLiteral("2026-10"));
    c.period = QDate(2026, 3, 1);
    // The month has no leading zero, and the action keys use the same form, as in
    // "declpay:2026-3". A change to "2026-03" would break every key compared below.
    QCOMPARE(views::decl::ym(c.context(QStringLiteral("hr.d"))), QStringLiteral("2026-3"));
    // A zero rate gives empty text, not "0 %", so a fund without a rate leaves its cell blank. The
    // raw values are millionths: 13780000 is 13,78, and trailing zeros are dropped.
    QCOMPARE(views::decl::pct(Decimal{0}), QString());
    QCOMPARE(views::decl::pct(Decimal{20000000}), QStringLiteral("20 %"));
    QCOMPARE(views::decl::pct(Decimal{13780000}), QStringLiteral("13,78 %"));
    for (const char *key : {"hr.d", "hr.d1", "hr.noi"})
        QVERIFY2(views::viewKeys().contains(QLatin1String(key)), key);
}

void TestDeclarationViews::overviewStates_data()
{
    QTest::addColumn<int>("payroll"); // 0 none, 1 draft, 2 posted
    // The eight texts stand in the order of the items: three files for the tax office, three
    // payments, then the two for the employees.
    QTest::addColumn<QStringList>("states");
    const QString none = QStringLiteral("Няма ведомост | ");
    const QString draft = QStringLiteral("Ведомостта не е осчетоводена | ");
    // The third item waits for a pay day and not for a payroll, so its text is the same in all
    // three cases.
    QTest::newRow("no payroll") << 0
                                << QStringList{none, none, "Няма изплатени заплати | ", none, none, none, none, none};
    // A draft is enough for the payslips and the mail, the last two items, while the declarations
    // and payments need a posted payroll.
    QTest::newRow("draft") << 1
                           << QStringList{draft, draft, "Няма изплатени заплати | ", draft, draft, draft,
                                          "Готово | Създай", "Готово за изпращане | Изпрати"};
    // Posting opens the other items, but the salary file still lacks a bank account, because the
    // company is built without one.
    QTest::newRow("posted") << 2
                            << QStringList{"Готова за създаване | Файл", "Готова за създаване | Файл",
                                           "Няма изплатени заплати | ", "Не е отбелязано | Отбележи",
                                           "Не са наредени | Нареди",
                                           "Няма банкова сметка с валиден IBAN. Добавете я в „Банка и каса › Сметки "
                                           "и каси“. | ",
                                           "Готово | Създай", "Готово за изпращане | Изпрати"};
}

void TestDeclarationViews::overviewStates()
{
    QFETCH(int, payroll);
    QFETCH(QStringList, states);
    DeclCompany c;
    // Without an address the mail item would say that there are no emails and would have no
    // button.
    c.db->exec(QStringLiteral("UPDATE employees SET email = 'petar@alfa.bg' WHERE id = ?"), {c.employee});
    if (payroll > 0)
        c.line(c.payroll(payroll == 2), c.employee);
    QCOMPARE(c.states(), states);
    const views::Table t = c.view(QStringLiteral("hr.d"));
    QCOMPARE(t.title, QStringLiteral("Декларации и файлове за 03.2026"));
    QCOMPARE(buttons(t), (QStringList{"Данни за НАП=form:declset:0", "Трудови записи=go:hr.etz",
                                      "Годишен данък=go:hr.at"}));
    QCOMPARE(rowsOf(t, QStringLiteral("section")),
             (QList<QStringList>{{"Към НАП"}, {"Плащания"}, {"Към служителите"}}));
    QCOMPARE(t.rows.at(0).kind, QStringLiteral("section"));
    // The state is muted only for a posted payroll; without one or with a draft it warns.
    QCOMPARE(styles(t.rows.at(1)), (QStringList{"bold", "muted", payroll == 2 ? "muted" : "warn"}));
    QStringList keys;
    // Keys and links are the same in all three cases, also for items whose button text is empty. A
    // key alone therefore does not mean that the item can be run.
    for (const views::Row &r : t.rows) {
        if (r.kind == QLatin1String("row"))
            keys << r.actionKey + QLatin1Char(' ') + r.link;
    }
    QCOMPARE(keys, (QStringList{"ui:declFile:d1:2026-3 hr.d1", "ui:declFile:d6:2026-3 ", "ui:declFile:d6tax:2026-3 ",
                                "form:paypaid:2026-3 ", "declpay:2026-3 bank.bp", "ui:salaryFile ", "ui:payslips ",
                                "form:payslipmail:2026-3 "}));
    // Row 6 follows two section rows and four items: the section, three files, the next section
    // and the pay day item come before it.
    const views::Row budget = t.rows.at(6);
    QCOMPARE(budget.confirm.title, QStringLiteral("Плащания към бюджета за 03.2026"));
    QCOMPARE(budget.confirm.ok, QStringLiteral("Нареди"));
}

void TestDeclarationViews::overviewProgress()
{
    DeclCompany c;
    // Spaces alone do not count as an address. Since the first employee has none either, the mail
    // item finds 0 of 2.
    const qint64 noEgn = c.hire(QStringLiteral("Мария Петрова"), {}, QStringLiteral("email = '   '"));
    const qint64 doc = c.payroll(true);
    c.line(doc, c.employee);
    c.line(doc, noEgn);
    QStringList s = c.states();
    QCOMPARE(s.at(0), QStringLiteral("Липсват данни за 1 лице | "));
    QCOMPARE(s.at(7), QStringLiteral("Няма имейли | "));
    QList<QStringList> rows = rowsOf(c.view(QStringLiteral("hr.d")));
    // What is missing is named.
    QCOMPARE(rows.at(0).at(1), QStringLiteral("няма ЕГН (ЛНЧ) от 9 или 10 цифри"));
    // Both lines count, also that of the person without an EGN: 2 × 202,00 = 404,00, 2 × 50,00 =
    // 100,00 and 2 × 80,00 = 160,00. What is missing stops the file, not the sums.
    QCOMPARE(rows.at(1).at(1), QStringLiteral("ДОО 404,00 · ДЗПО 100,00 · здравни 160,00 EUR"));
    QCOMPARE(rows.at(2).at(1), QStringLiteral("данъкът се декларира за месеца, през който заплатите са изплатени"));
    // The thousands separator is a no-break space, so a plain space in the expected text would not
    // match. 2 × 775,98 = 1 551,96 is the net pay.
    QCOMPARE(rows.at(3).at(1), QStringLiteral("за получаване 1\u00a0551,96 EUR · данък 172,44 EUR"));
    // 2 × (137,80 + 194,20) = 664,00, the same total as 404,00 + 100,00 + 160,00 above.
    QCOMPARE(rows.at(4).at(1), QStringLiteral("вноски 664,00 EUR и данък 172,44 EUR · по сметките на НАП"));
    QCOMPARE(rows.at(5).at(1), QStringLiteral("2 превода · 1\u00a0551,96 EUR · SEPA pain.001"));
    QCOMPARE(rows.at(7).at(1), QStringLiteral("0 от 2 служители имат имейл в досието"));

    // The missing EGN is filled, the file logged, the pay day recorded and the payments ordered.
    c.db->exec(QStringLiteral("UPDATE employees SET egn = '7501011234' WHERE id = ?"), {noEgn});
    QCOMPARE(c.service().logFile(QStringLiteral("D1"), 2026, 3, QStringLiteral("EMPL2021.TXT"), 2).error, QString());
    QCOMPARE(c.service().setPaidOn(2026, 3, QDate(2026, 3, 31)).error, QString());
    bool ok = false;
    QCOMPARE(views::runAction(c.context({}), QStringLiteral("declpay:2026-3"), &ok),
             QStringLiteral("Наредени са 4 плащания към бюджета. Те влизат в следващия SEPA файл за банката."));
    QVERIFY(ok);
    // The same month cannot be ordered twice: the second run answers with a refusal, and the count
    // below is still four.
    QCOMPARE(views::runAction(c.context({}), QStringLiteral("declpay:2026-3"), &ok),
             QStringLiteral("Плащанията към бюджета за 03.2026 вече са наредени: „Банка и каса › Плащания към бюджета“."));
    QVERIFY(!ok);
    // A key without a month is refused, not run.
    QVERIFY(!views::runAction(c.context({}), QStringLiteral("declpay:abc"), &ok).isEmpty());
    QVERIFY(!ok);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM budget_payments")).toInt(), 4);

    // The service stamped the log entry with a time the test cannot know, so it is read back and
    // formatted as the view does. Only one file was logged, so the query needs no condition.
    const QString made = c.db->scalar(QStringLiteral("SELECT created_at FROM declaration_log")).toString();
    s = c.states();
    QCOMPARE(s.at(0), QStringLiteral("Създаден на %1 | Файл")
                          .arg(QDateTime::fromString(made, Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    // The log is kept for each kind of file: making D1 leaves declaration 6 as still to be made.
    QCOMPARE(s.at(1), QStringLiteral("Готова за създаване | Файл"));
    // The pay day recorded above is what opens this item, which had no button before.
    QCOMPARE(s.at(2), QStringLiteral("Готова за създаване | Файл"));
    // The pay day keeps its button after it is recorded, while ordered payments lose theirs.
    QCOMPARE(s.at(3), QStringLiteral("Изплатени на 31.03.2026 | Отбележи"));
    QCOMPARE(s.at(4), QStringLiteral("Наредени | "));
    rows = rowsOf(c.view(QStringLiteral("hr.d")));
    QCOMPARE(rows.at(0).at(1), QStringLiteral("данни за 2 осигурени лица · EMPL2021.TXT"));
    QCOMPARE(rows.at(2).at(1), QStringLiteral("удържан през 03.2026: 172,44 EUR"));
    QCOMPARE(c.view(QStringLiteral("hr.d")).rows.at(6).confirm.title, QStringLiteral("Плащания към бюджета за 03.2026"));
}

// March ends the quarter: the advance tax of a civil contract paid in it joins the tax of the salaries.
// March posted and paid on 31.03, its three files made on 10.04; March reversed on 15.04 and posted anew on
// 16.04. The files of 10.04 declare the reversed payroll: each is to be made again, and one made after the new
// posting shows.
void TestDeclarationViews::overviewAfterRepost()
{
    DeclCompany c;
    // The steps must stay in the order of their dates, because each check compares when a file was
    // made with when the payroll it declares was posted.
    const qint64 first = c.payroll(true);
    c.line(first, c.employee);
    c.db->exec(QStringLiteral("UPDATE documents SET posted_at = '2026-03-31T17:00:00' WHERE id = ?"), {first});
    QCOMPARE(c.service().setPaidOn(2026, 3, QDate(2026, 3, 31)).error, QString());
    for (const char *kind : {"D1", "D6", "D6TAX"})
        QVERIFY(c.service().logFile(QLatin1String(kind), 2026, 3, QStringLiteral("F"), 1).ok());
    // The statement has no condition on purpose: it moves all three log entries to the same
    // moment, after the posting of 31.03.
    c.db->exec(QStringLiteral("UPDATE declaration_log SET created_at = '2026-04-10T09:00:00'"));
    const QString made = QStringLiteral("Създаден на 10.04.2026 09:00 | Файл");
    QCOMPARE(c.states().mid(0, 3), (QStringList{made, made, made}));

    // The reversal is a payroll document too, tied to the first by storno_of. It is dated in
    // April, yet it takes the March payroll out of the declarations.
    c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number, storno_of, posted_at) "
                              "VALUES ('ВЗ', 'payroll', '2026-04-15', 'posted', '2', ?, '2026-04-15T12:00:00')"),
               {first});
    const qint64 again = c.payroll(true);
    c.line(again, c.employee);
    c.db->exec(QStringLiteral("UPDATE documents SET posted_at = '2026-04-16T10:00:00' WHERE id = ?"), {again});
    const QString ready = QStringLiteral("Готова за създаване | Файл");
    // The files of 10.04 are older than the posting of 16.04, so none of them counts. The third
    // item is ready and does not ask for a pay day, so the one recorded for March still holds
    // after the new posting.
    QCOMPARE(c.states().mid(0, 3), (QStringList{ready, ready, ready}));

    QVERIFY(c.service().logFile(QStringLiteral("D1"), 2026, 3, QStringLiteral("F"), 1).ok());
    // Only the newest entry is moved, to a time after the posting of 16.04; the three old ones
    // stay at 10.04.
    c.db->exec(QStringLiteral("UPDATE declaration_log SET created_at = '2026-04-17T08:30:00' WHERE id = (SELECT MAX(id) "
                              "FROM declaration_log)"));
    // One new file settles only its own kind, so the other two are still to be made.
    QCOMPARE(c.states().mid(0, 3), (QStringList{QStringLiteral("Създаден на 17.04.2026 08:30 | Файл"), ready, ready}));
}

void TestDeclarationViews::overviewCivilTax()
{
    DeclCompany c;
    // The contract kind is set on the employee, while the profile CIV is given to the payroll line
    // below.
    const qint64 civil = c.hire(QStringLiteral("Гражданин Петров"), QStringLiteral("8001011234"),
                                QStringLiteral("contract_kind = 'civil'"));
    const qint64 doc = c.payroll(true);
    c.line(doc, c.employee);
    c.line(doc, civil, QStringLiteral("CIV"));
    // Both lines: 137,80 + 194,20 = 332,00 of contributions and 86,22 of tax each.
    QList<QStringList> rows = rowsOf(c.view(QStringLiteral("hr.d")));
    QCOMPARE(rows.at(2).at(1), QStringLiteral("данъкът се декларира за месеца, през който заплатите са изплатени"));
    // The tax is 86,22 and not 172,44, because the civil contract's part is left out until the pay
    // day is recorded.
    QCOMPARE(rows.at(4).at(1), QStringLiteral("вноски 664,00 EUR и данък 86,22 EUR · по сметките на НАП"));
    QCOMPARE(c.service().setPaidOn(2026, 3, QDate(2026, 3, 31)).error, QString());
    rows = rowsOf(c.view(QStringLiteral("hr.d")));
    // Declaration 6 takes the salary's tax; the civil contract's goes to the quarter's declaration under чл. 55.
    QCOMPARE(rows.at(2).at(1), QStringLiteral("удържан през 03.2026: 86,22 EUR"));
    // The civil contract's declaration appears as a new item at position 3 and pushes the later
    // ones down by one, so the budget payments are now at 5 instead of 4.
    QCOMPARE(rows.at(3).at(0), QStringLiteral("Декларация по чл. 55, ал. 1 ЗДДФЛ"));
    // Due with the tax calendar's deadline of the quarter, Thursday 30 April.
    QCOMPARE(rows.at(3).at(1), QStringLiteral("авансов данък по граждански договори за тримесечието: 86,22 EUR · до "
                                              "30.04.2026"));
    // With the pay day known both taxes are due: 86,22 + 86,22 = 172,44. The contributions stay at
    // 664,00.
    QCOMPARE(rows.at(5).at(1), QStringLiteral("вноски 664,00 EUR и данък 172,44 EUR · по сметките на НАП"));

    // A quarter whose last month has no payroll: the civil contract's tax of February is ordered with March, once.
    DeclCompany q;
    const qint64 contractor = q.hire(QStringLiteral("Гражданин Петров"), QStringLiteral("8001011234"),
                                     QStringLiteral("contract_kind = 'civil'"));
    // The document starts as a draft dated in March; it gets its line and its February date first
    // and is posted last.
    const qint64 february = q.payroll(false);
    q.line(february, contractor, QStringLiteral("CIV"));
    q.db->exec(QStringLiteral("UPDATE documents SET doc_date = '2026-02-28' WHERE id = ?"), {february});
    q.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {february});
    QCOMPARE(q.service().setPaidOn(2026, 2, QDate(2026, 2, 27)).error, QString());
    // The view is still that of March, which has no payroll of its own. The item shows only the
    // tax carried over from February, with no contributions.
    rows = rowsOf(q.view(QStringLiteral("hr.d")));
    QCOMPARE(rows.at(5).at(0), QStringLiteral("Плащания към бюджета"));
    QCOMPARE(rows.at(5).at(1),
             QStringLiteral("авансов данък по граждански договори за тримесечието 86,22 EUR · по сметката на НАП"));
    QCOMPARE(q.states().at(5), QStringLiteral("Не са наредени | Нареди"));
    bool ok = false;
    QCOMPARE(views::runAction(q.context({}), QStringLiteral("declpay:2026-3"), &ok),
             QStringLiteral("Наредено е 1 плащане към бюджета. То влиза в следващия SEPA файл за банката."));
    QVERIFY(ok);
    QCOMPARE(q.states().at(5), QStringLiteral("Наредени | "));
    // Joining both columns checks the amount and the reason in one comparison: 8622 cents, and the
    // quarter written as a Roman numeral.
    QCOMPARE(q.db->scalar(QStringLiteral("SELECT amount_cents || ' ' || basis FROM budget_payments")).toString(),
             QStringLiteral("8622 Авансов данък по чл. 65 ЗДДФЛ по граждански договори за I тримесечие на 2026 г."));
}

void TestDeclarationViews::salaryFileState_data()
{
    QTest::addColumn<bool>("bank");
    QTest::addColumn<bool>("employeeIban");
    // The text is in the form of states(), and its ending matters: the test takes a text that ends
    // in "| " as a case where the file is refused.
    QTest::addColumn<QString>("state"); // the state cell and the button
    QTest::newRow("no bank account") << false << true
                                     << "Няма банкова сметка с валиден IBAN. Добавете я в „Банка и каса › Сметки и "
                                        "каси“. | ";
    QTest::newRow("an employee without IBAN") << true << false << "Липсва IBAN на: Петър Иванов Стоянов. | ";
    QTest::newRow("ready") << true << true << "Готово | Създай";
}

// The salary file's row says what the file lacks before its button is pressed, in the words the file's writing
// refuses with; its button is there only when the file can be written.
void TestDeclarationViews::salaryFileState()
{
    QFETCH(bool, bank);
    QFETCH(bool, employeeIban);
    QFETCH(QString, state);
    DeclCompany c;
    c.line(c.payroll(true), c.employee);
    // The company starts with accounts 604 and 421 only, so the ledger account 503 is added before
    // the bank account that refers to it.
    if (bank) {
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('503', 'Банка', 'active')"));
        c.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, is_default) "
                                  "VALUES ('bank', 'Банка', '503', 'BG80BNBG96611020345678', 1)"));
    }
    if (employeeIban)
        c.db->exec(QStringLiteral("UPDATE employees SET iban = 'BG18RZBB91550123456789' WHERE id = ?"), {c.employee});
    // Item 5 is the salary file, since no civil contract adds an item before it.
    QCOMPARE(c.states().at(5), state);

    QTemporaryDir dir;
    // The file is written through the service itself, without the view, so the two answers are
    // reached separately and can be compared. The temporary directory is removed with its content
    // when the test ends.
    const OpResult written = PayrollService(*c.db, c.user).salaryFile(2026, 3, dir.filePath(QStringLiteral("z.xml")));
    // A refusal must use the very words of the state cell, so the error with " | " added equals
    // the expected text. Changing the wording in only one of the two places fails here.
    if (state.endsWith(QLatin1String("| ")))
        QCOMPARE(written.error + QStringLiteral(" | "), state);
    else
        QCOMPARE(written.id, 1);
}

void TestDeclarationViews::form1Rows()
{
    DeclCompany c;
    const qint64 civil = c.hire(QStringLiteral("Гражданин Петров"), QStringLiteral("8001011234"),
                                QStringLiteral("contract_kind = 'civil', insurance_profile = 'CIV'"));
    // The document remains a draft: the table lists its people before the payroll is posted.
    const qint64 doc = c.payroll(false);
    // These days come on top of the 19 worked and 1 on leave that line() writes for everyone.
    c.line(doc, c.employee, QStringLiteral("T3"), QStringLiteral("employer_sick_days = 2, benefit_days = 3, unpaid_days = 1"));
    c.line(doc, civil, QStringLiteral("CIV"), QStringLiteral("tax_cents = 0"));
    const views::Table t = c.view(QStringLiteral("hr.d1"));
    QCOMPARE(t.rows.size(), 2);
    const QStringList person = texts(t.rows.at(0));
    // 19 worked + 1 on leave; 2 sick days paid by the employer and 3 by the institute; the split of T3 born after
    // 1959 with TZPB 0.9: 10.92 + 4.8 + 0 + 2.8 + 0.9 = 19.42 and 8.38 + 3.2 + 2.2 = 13.78.
    QCOMPARE(person.mid(0, 6), (QStringList{"Петър Иванов Стоянов", "7001011234", "01", "20 отраб. · 5 болн. · 1 непл.",
                                            "1\u00a0000,00", "19,42 + 13,78"}));
    QCOMPARE(person.at(8), QStringLiteral("Готов"));
    QCOMPARE(styles(t.rows.at(0)).at(8), QStringLiteral("ok"));
    QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("empdecl:%1").arg(c.employee));
    const QStringList contractor = texts(t.rows.at(1));
    // The accident rate of 0,9 is part of the employee's 19,42 but must not enter the contractor's
    // rates.
    QVERIFY2(!contractor.at(5).contains(QStringLiteral("0,9")), qPrintable(contractor.at(5)));
    QCOMPARE(contractor.at(6), QString());
    QCOMPARE(contractor.at(7), QString());

    // Without a split of the profile the rates are empty and the split error joins the others.
    c.db->exec(QStringLiteral("UPDATE employees SET egn = NULL WHERE id = ?"), {c.employee});
    // The EGN was cleared just above, so the row now has two problems, and the "; " checked below
    // proves that both are named.
    c.db->exec(QStringLiteral("DELETE FROM insurance_split WHERE profile = 'T3'"));
    const views::Row lacking = c.view(QStringLiteral("hr.d1")).rows.at(0);
    QCOMPARE(lacking.cells.at(5).text, QString());
    QVERIFY2(lacking.cells.at(8).text.contains(QStringLiteral("; ")), qPrintable(lacking.cells.at(8).text));
    QCOMPARE(lacking.cells.at(8).style, QStringLiteral("warn"));

    // What the company lacks is named once above the rows; a row then names only its person's own, or that the
    // company's are missing.
    DeclCompany bare;
    // The settings are read, changed and saved whole, so only the two cleared values differ from
    // what the constructor stored.
    DeclarationSettings s = bare.service().settings();
    s.kid.clear();
    s.activity_row = 0;
    QCOMPARE(bare.service().saveSettings(s).error, QString());
    // The first person of this company has no problem, the second lacks a qualification group.
    // This separates the two texts a row can show.
    const qint64 second = bare.hire(QStringLiteral("Иван Колев Иванов"), QStringLiteral("8001011235"),
                                    QStringLiteral("qual_group = 0"));
    const qint64 month = bare.payroll(false);
    bare.line(month, bare.employee);
    bare.line(month, second);
    const views::Table lacks = bare.view(QStringLiteral("hr.d1"));
    QCOMPARE(lacks.subtitle, QStringLiteral("данни на фирмата: няма код по КИД; няма номер на основната дейност"));
    // The row names no detail here, since the subtitle already lists what the company lacks.
    QCOMPARE(lacks.rows.at(0).cells.at(8).text, QStringLiteral("Липсват данни на фирмата"));
    // A problem of the person's own takes the place of the note about the company, so the two are
    // not joined.
    QCOMPARE(lacks.rows.at(1).cells.at(8).text, QStringLiteral("няма квалификационна група"));
    QCOMPARE(lacks.rows.at(1).cells.at(8).style, QStringLiteral("warn"));
}

void TestDeclarationViews::form1Header()
{
    DeclCompany c;
    // With neither people nor a payroll the table has no rows, and it carries a warning chip and
    // offers no file.
    c.db->exec(QStringLiteral("DELETE FROM employees"));
    views::Table t = c.view(QStringLiteral("hr.d1"));
    QCOMPARE(t.title, QStringLiteral("Декларация образец № 1 за 03.2026"));
    QCOMPARE(buttons(t), QStringList{"Вноски по фондове=go:hr.is"});
    QCOMPARE(t.chips.size(), 1);
    QVERIFY(t.chips.at(0).warn);
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("Няма осигурени лица през месеца."));
    // A posted payroll without rows still offers the file; the export refuses it.
    c.payroll(true);
    t = c.view(QStringLiteral("hr.d1"));
    QVERIFY(t.rows.isEmpty());
    // Posting alone brings the file button and takes the warning away, even though the document
    // has no lines.
    QCOMPARE(buttons(t), (QStringList{"Вноски по фондове=go:hr.is", "Файл за НАП=ui:declFile:d1:2026-3!"}));
    QVERIFY(t.chips.isEmpty());
}

void TestDeclarationViews::benefits_data()
{
    // The key may carry a year after a colon. A year that is not accepted falls back to that of
    // the period, 2026, without an error.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("own year") << "hr.noi" << "Болнични листове за 2026 г.";
    QTest::newRow("given year") << "hr.noi:2025" << "Болнични листове за 2025 г.";
    QTest::newRow("too early") << "hr.noi:1999" << "Болнични листове за 2026 г.";
    // The limit itself is not accepted: 2000 falls back just like 1999.
    QTest::newRow("2000") << "hr.noi:2000" << "Болнични листове за 2026 г.";
    QTest::newRow("not a number") << "hr.noi:abc" << "Болнични листове за 2026 г.";
}

void TestDeclarationViews::benefits()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    DeclCompany c;
    // The only absence lies in 2025, so the number of rows shows that the year filters the list
    // and not just the title.
    c.absence(c.employee, QStringLiteral("sick"), QStringLiteral("2025-11-03"), QStringLiteral("2025-11-05"));
    const views::Table t = c.view(key);
    QCOMPARE(t.title, title);
    QCOMPARE(t.rows.size(), title.contains(QLatin1String("2025")) ? 1 : 0);
    QCOMPARE(buttons(t), QStringList{"Отсъствия=go:hr.ab"});
}

void TestDeclarationViews::benefitCells()
{
    DeclCompany c;
    c.db->exec(QStringLiteral("UPDATE employees SET iban = 'BG80BNBG96611020345678' WHERE id = ?"), {c.employee});
    // Monday 4 May to Friday 8 May 2026 (6 May is a holiday): 4 working days, 3 of them the employer's.
    const qint64 sick = c.absence(c.employee, QStringLiteral("sick"), QStringLiteral("2026-05-04"),
                                  QStringLiteral("2026-05-08"), QStringLiteral("Е20260001"));
    // Monday 1 June to Friday 5 June 2026 has 5 working days. The employer pays none of a
    // maternity leave, so that cell is empty and not zero.
    const qint64 maternity = c.absence(c.employee, QStringLiteral("maternity"), QStringLiteral("2026-06-01"),
                                       QStringLiteral("2026-06-05"), QStringLiteral("М7"), QStringLiteral("2026-05-29"));
    // No note number is given, which makes this the row with the warning.
    c.absence(c.employee, QStringLiteral("sick"), QStringLiteral("2026-07-01"), QStringLiteral("2026-07-01"));
    const views::Table t = c.view(QStringLiteral("hr.noi"));
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(texts(t.rows.at(0)),
             (QStringList{"Петър Иванов Стоянов", "7001011234", "Болничен", "04.05.2026", "08.05.2026", "4", "3",
                          "Е20260001", "BG80BNBG96611020345678"}));
    QCOMPARE(styles(t.rows.at(0)).at(7), QStringLiteral("mono"));
    // The key carries the id of the absence, not of the employee, because one person has three
    // rows here.
    QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("sicknote:%1").arg(sick));
    // The slice takes the working days, the employer's days and the note. The issue date is added
    // after the number only when there is one; the first row shows the number alone.
    QCOMPARE(texts(t.rows.at(1)).mid(5, 3), (QStringList{"5", "", "М7 от 29.05.2026"}));
    QCOMPARE(t.rows.at(1).rowKey, QStringLiteral("sicknote:%1").arg(maternity));
    QCOMPARE(texts(t.rows.at(2)).at(7), QStringLiteral("няма номер"));
    QCOMPARE(styles(t.rows.at(2)).at(7), QStringLiteral("warn"));
}

QTEST_GUILESS_MAIN(TestDeclarationViews)
#include "tst_declarationviews.moc"
