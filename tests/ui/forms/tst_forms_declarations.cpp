/*
 * Checks the dialogs that collect data for declarations: an employee's insurance data, the
 * company's settings, the day wages were paid, sick notes and the person who submits. The tests
 * put employees, payrolls and absences straight into the tables, open a form by its key, submit
 * it, and read the result back through the form, the service or the table. A key ends with what
 * the form is about, such as an employee's id or a year and month. The day of payment depends on a
 * posted payroll and may affect a tax file made earlier, so those tests set up the documents
 * first.
 */
#include "formfixture.h"

#include "services/declarations.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A fresh company with helpers that write the rows the forms need. They go past the services, so
// no check is made on what is inserted.
struct DeclForms : FormCompany {
    // Adds an employee with a salary of 1 000,00 and returns the id. All get the same personal
    // number, which does not matter while a test hires one person.
    qint64 hire(const QString &name, const QString &columns = {})
    {
        const qint64 id = db().exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) "
                                                   "VALUES (?, '7001011234', '2020-01-01', 100000)"),
                                    {name})
                              .lastInsertId()
                              .toLongLong();
        // columns is placed into the statement as SQL text, for instance contract_kind = 'civil',
        // and is not bound as a value. It has to be written in the test itself, quotes included.
        if (!columns.isEmpty())
            db().exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    // The payroll document of March 2026 with one line.
    void march(bool posted, qint64 employee)
    {
        // The document goes first because its line needs the id. A posted payroll has a number;
        // for a draft the empty QVariant is stored as NULL.
        const qint64 doc = db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number) "
                                                    "VALUES ('ВЗ', 'payroll', '2026-03-31', ?, ?)"),
                                     {posted ? QStringLiteral("posted") : QStringLiteral("draft"),
                                      posted ? QVariant(QStringLiteral("1")) : QVariant()})
                               .lastInsertId()
                               .toLongLong();
        // The cents agree with each other: 100000 gross less 13780 of contributions leaves 86220,
        // a tenth of that is the tax of 8622, and 86220 − 8622 = 77598 net. Change one and the
        // others must follow.
        db().exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                 "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                 "VALUES (?, ?, 100000, 100000, 13780, 8622, 77598, 19420, 'T3')"),
                  {doc, employee});
    }

    QString value(const QString &form, const QString &key) const
    {
        return field(form, key).value(QStringLiteral("value")).toString();
    }
};

} // namespace

class TestFormsDeclarations : public QObject {
    Q_OBJECT

private slots:
    void employeeData();
    void settings();
    void paidOn_data();
    void paidOn();
    void paidOnAfterTaxFile();
    void sickNote();
    void submitter();
};

void TestFormsDeclarations::employeeData()
{
    DeclForms c;
    // An id of no employee gives a form that explains itself in the subtitle and has no fields to
    // fill in.
    const QVariantMap gone = c.forms.form(QStringLiteral("empdecl:999"));
    QCOMPARE(gone.value(QStringLiteral("subtitle")).toString(), QStringLiteral("служителят вече не съществува"));
    QVERIFY(gone.value(QStringLiteral("fields")).toList().isEmpty());

    // The kind of contract matters: the value 14 suggested below is derived from it.
    const qint64 civil = c.hire(QStringLiteral("Гражданин Петров"), QStringLiteral("contract_kind = 'civil'"));
    const QString key = QStringLiteral("empdecl:%1").arg(civil);
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(),
             QStringLiteral("Данни за декларациите на Гражданин Петров"));
    // The field itself is empty and the derived value is only its placeholder, so what the user
    // enters can be told from what follows from the contract.
    QCOMPARE(c.value(key, QStringLiteral("insured")), QString());
    QCOMPARE(c.field(key, QStringLiteral("insured")).value(QStringLiteral("placeholder")).toString(),
             QStringLiteral("по договора: 14"));
    QCOMPARE(c.value(key, QStringLiteral("group")), QString());

    // A date with slashes is refused, not guessed at.
    c.refused(key, c.filled(key, {{QStringLiteral("term"), QStringLiteral("31/12/2026")}}),
              QStringLiteral("Срокът на договора е дата във вида дд.мм.гггг."));
    // The term is left as the form gives it, empty, and must be stored as no date. Unticking main
    // shows that false is saved too and not taken for a missing value.
    c.accepted(key,
               c.filled(key, {{QStringLiteral("group"), QStringLiteral("3")}, {QStringLiteral("nkpd"), QStringLiteral("24111001")},
                              {QStringLiteral("main"), false}}),
               QStringLiteral("Данните за декларациите са записани."));
    // Read through the service, so the check does not rest on the form that wrote the data; the
    // last line then checks that the form shows it as well.
    const InsuredData d = DeclarationService(c.db(), {}).insured(civil);
    QCOMPARE(d.qual_group, 3);
    QCOMPARE(d.nkpd, QStringLiteral("24111001"));
    QVERIFY(!d.term_date.isValid());
    QVERIFY(!d.main_job);
    QCOMPARE(c.value(key, QStringLiteral("group")), QStringLiteral("3"));
}

void TestFormsDeclarations::settings()
{
    DeclForms c;
    const QString key = QStringLiteral("declset:0");
    // Empty before anything is saved, so the 12 read at the end can only come from this submit.
    QCOMPARE(c.value(key, QStringLiteral("row")), QString());
    c.accepted(key,
               c.filled(key, {{QStringLiteral("row"), QStringLiteral("12")}, {QStringLiteral("kid"), QStringLiteral("6201")},
                              {QStringLiteral("email"), QStringLiteral("office@alfa.bg")}}),
               QStringLiteral("Данните за декларациите са записани."));
    const DeclarationSettings s = DeclarationService(c.db(), {}).settings();
    QCOMPARE(s.activity_row, 12);
    QCOMPARE(s.kid, QStringLiteral("6201"));
    QCOMPARE(s.email, QStringLiteral("office@alfa.bg"));
    QCOMPARE(c.value(key, QStringLiteral("row")), QStringLiteral("12"));
}

void TestFormsDeclarations::paidOn_data()
{
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("date");
    // An empty error marks the row that must be accepted.
    QTest::addColumn<QString>("error");
    // Wages may be paid after their month: 05.04.2026 is fine for March, while 28.02.2026, the day
    // before March begins, is refused.
    QTest::newRow("recorded") << true << "05.04.2026" << "";
    QTest::newRow("before the month") << true << "28.02.2026"
                                      << "Денят на изплащане не може да е преди месеца на ведомостта.";
    // The date is good here, so the draft is the only reason for the refusal.
    QTest::newRow("draft payroll") << false << "31.03.2026" << "Първо осчетоводете ведомостта за 03.2026.";
}

void TestFormsDeclarations::paidOn()
{
    QFETCH(bool, posted);
    QFETCH(QString, date);
    QFETCH(QString, error);
    DeclForms c;
    c.march(posted, c.hire(QStringLiteral("Петър")));
    // The month in the key has no leading zero, though the texts show 03.2026.
    const QString key = QStringLiteral("paypaid:2026-3");
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Изплащане на заплатите за 03.2026"));
    // Before a day is recorded, the form offers the last day of the payroll's month.
    QCOMPARE(c.value(key, QStringLiteral("date")), QStringLiteral("31.03.2026"));
    // A key that holds no year and month opens without a date.
    QCOMPARE(c.value(QStringLiteral("paypaid:март"), QStringLiteral("date")), QString());
    if (!error.isEmpty()) {
        c.refused(key, {{QStringLiteral("date"), date}}, error);
        // A refused row ends here, as there is no recorded day to read back.
        return;
    }
    c.accepted(key, {{QStringLiteral("date"), date}}, QStringLiteral("Изплащането на заплатите за 03.2026 е отбелязано."));
    QCOMPARE(c.value(key, QStringLiteral("date")), date);
}

// The tax of March paid in April leaves the file of April made before without it: the dialog closes and says so.
void TestFormsDeclarations::paidOnAfterTaxFile()
{
    DeclForms c;
    c.march(true, c.hire(QStringLiteral("Петър")));
    const QString key = QStringLiteral("paypaid:2026-3");
    // First recorded in April, which is what places the tax of March in that month.
    c.accepted(key, {{QStringLiteral("date"), QStringLiteral("05.04.2026")}},
               QStringLiteral("Изплащането на заплатите за 03.2026 е отбелязано."));
    // Notes the tax file for April 2026 as made. From here on, moving the payment out of April
    // contradicts a file that exists.
    const OpResult logged = DeclarationService(c.db(), QStringLiteral("Иван Петров"))
                                .logFile(QStringLiteral("D6TAX"), 2026, 4, QStringLiteral("NRA62007.TXT"), 1);
    QVERIFY2(logged.ok(), qPrintable(logged.error));
    // Created after the first submit, so the single notice counted below belongs to the change of
    // date.
    QSignalSpy notices(&c.app, &AppController::noticeRequested);
    // The day moves from 05.04 to 31.03, so the tax goes to March and April is left with none. The
    // change is still saved: the result is ok with no error, and the remark comes both in the
    // message and as a notice.
    const QVariantMap r = c.submit(key, {{QStringLiteral("date"), QStringLiteral("31.03.2026")}});
    const QString remark =
        QStringLiteral("Изплащането на заплатите за 03.2026 е отбелязано. Декларация обр. 6 за данъка за 04.2026 е "
                       "създадена преди промяната, а през месеца вече няма удържан данък: коригирайте подадената "
                       "декларация в портала на НАП.");
    QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(r.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(r.value(QStringLiteral("message")).toString(), remark);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), remark);
    QCOMPARE(c.value(key, QStringLiteral("date")), QStringLiteral("31.03.2026"));
}

void TestFormsDeclarations::sickNote()
{
    DeclForms c;
    const qint64 emp = c.hire(QStringLiteral("Петър"));
    // The note is attached to an absence that already exists; the form's key is the id of this
    // row.
    const qint64 id = c.db()
                          .exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) "
                                               "VALUES (?, 'sick', '2026-05-04', '2026-05-08')"),
                                {emp})
                          .lastInsertId()
                          .toLongLong();
    const QString key = QStringLiteral("sicknote:%1").arg(id);
    QCOMPARE(c.value(key, QStringLiteral("issued")), QString());
    // The number is valid, so only the date written in words is refused.
    c.refused(key, {{QStringLiteral("number"), QStringLiteral("Е1")}, {QStringLiteral("issued"), QStringLiteral("4 май")}},
              QStringLiteral("Датата на издаване е във вида дд.мм.гггг."));
    // Spaces at the ends are dropped and the double one inside becomes single: " Е 2026  1 " is
    // stored as "Е 2026 1".
    c.accepted(key, {{QStringLiteral("number"), QStringLiteral(" Е 2026  1 ")}, {QStringLiteral("issued"), QStringLiteral("04.05.2026")}},
               QStringLiteral("Болничният лист е записан."));
    QCOMPARE(c.value(key, QStringLiteral("number")), QStringLiteral("Е 2026 1"));
    QCOMPARE(c.value(key, QStringLiteral("issued")), QStringLiteral("04.05.2026"));
    // Clearing the date is allowed and must leave NULL in the table, not an empty text, which the
    // query below tells apart.
    c.accepted(key, {{QStringLiteral("number"), QStringLiteral("Е 2026 1")}, {QStringLiteral("issued"), QString()}},
               QStringLiteral("Болничният лист е записан."));
    QVERIFY(c.db().scalar(QStringLiteral("SELECT issued_on IS NULL FROM absences WHERE id = ?"), {id}).toBool());
}

void TestFormsDeclarations::submitter()
{
    DeclForms c;
    const QString key = QStringLiteral("napsubmitter:edit");
    // The name and role are filled in before anything is saved, while the city starts empty.
    QCOMPARE(c.value(key, QStringLiteral("name")), QStringLiteral("Иван Петров"));
    QCOMPARE(c.value(key, QStringLiteral("role")), QStringLiteral("R"));
    QCOMPARE(c.value(key, QStringLiteral("city")), QString());
    // Only the role and the city are given; the other fields go back as the form had them.
    c.accepted(key, c.filled(key, {{QStringLiteral("role"), QStringLiteral("A")}, {QStringLiteral("city"), QStringLiteral("София")}}),
               QStringLiteral("Данните на подаващия декларациите са записани."));
    QCOMPARE(c.value(key, QStringLiteral("role")), QStringLiteral("A"));
    QCOMPARE(c.value(key, QStringLiteral("city")), QStringLiteral("София"));
}

// Runs the slots above as a program of its own, apart from the bank tests.
QTEST_MAIN(TestFormsDeclarations)
#include "tst_forms_declarations.moc"
