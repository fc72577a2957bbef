/*
 * Exercises PayrollService from the employee's file to the salary payment file, with hand-worked
 * amounts for June 2026 and neighbouring months. Staff adds raw inserts to the PayrollBooks
 * fixture, so a test can lay down staff, absences, entries and earlier payrolls and then ask the
 * service for results. Two ways of reading a month matter: calculate works it out afresh, while
 * payroll returns the figures of a stored document where one stands. Documents go through prepare,
 * which makes a draft, then posting and reversal by DocumentService, and later months may draw
 * their leave pay from earlier posted ones. Money is held in cents, and rates, hours and years in
 * millionths.
 */
#include "payrollfixture.h"

#include "services/documents.h"
#include "services/hr.h"
#include "services/legalparams.h"
#include "services/sepa.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "core/payrollsets.h"
#include "services/payroll.h"
#include "core/statementcache.h"

using namespace tuvel;
using tuvel::test::PayrollBooks;

// Lets Employee travel through QTest::addColumn and QFETCH. It has to stand at global scope and
// before the first use in a data table.
Q_DECLARE_METATYPE(tuvel::Employee)

namespace {

// The default user of the fixture's services; the tests of missing rights pass the auditor
// instead.
const QString Clerk = QStringLiteral("Иван Петров");

// An employee that saveEmployee accepts as it stands: a table row can spoil one field and be sure
// which check answers. The id stays unset, so saving adds a new employee.
Employee person(const QString &name = QStringLiteral("Мария Иванова"))
{
    Employee e;
    e.name = name;
    e.hired_on = QDate(2020, 1, 1);
    e.salary_cents = Money{200000};
    return e;
}

// Writes rows directly, past the services' checks and rights, to set up states a test needs before
// the service is asked.
struct Staff : PayrollBooks {

    // A new service for each call, so changes made to the tables between two calls are seen
    // through the database and not through kept state.
    PayrollService service(const QString &user = Clerk) const { return PayrollService{d(), user}; }

    // Elements paid by the hour use the quantity, in millionths: 10000000 is ten hours. Fixed ones
    // use the amount in cents and pass 0 as quantity.
    void entry(qint64 employee, int year, int month, const QString &element, qint64 qty, qint64 amount = 0)
    {
        db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, qty_micros, amount_cents) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 {employee, year, month, element, qty, amount});
    }
    void param(const QString &key, const QString &from, const QString &value)
    {
        // A value with a later start date is added beside the earlier ones, which is how a rate
        // changes from a given month. OR REPLACE lets a test give the same key and date again, as
        // workingDays does to undo its setting.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) VALUES (?, ?, ?)"),
                 {key, from, value});
    }
    // A payroll document of the month with one stored line; posted ones get a number.
    qint64 storedPayroll(qint64 employee, const QString &date, qint64 gross, qint64 leave, qint64 sick, int worked,
                         bool posted, qint64 stornoOf = 0)
    {
        const qint64 doc = oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), date, QStringLiteral("604"),
                                           QStringLiteral("421"), posted, stornoOf);
        // Only gross, leave pay, sick pay and days worked carry figures, since these are what a
        // later month's daily pay is drawn from. Contributions, tax and net are 0, so such a
        // payroll is no use for checking totals.
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, leave_cents, sick_cents, worked_days) "
                                "VALUES (?, ?, ?, 0, 0, 0, 0, 0, ?, ?, ?)"),
                 {doc, employee, gross, leave, sick, worked});
        return doc;
    }
    DocumentService documents() const
    {
        // The guard ties the service to the right for HR entries, under which these tests post,
        // reverse and delete payroll documents.
        DocumentService service(d(), Clerk, PostingAccounts{});
        service.guard = rights::entry::Hr;
        return service;
    }
    // The document's journal as "debit credit amount note" lines, in order.
    QStringList journal(qint64 doc) const
    {
        // Amounts stay in cents, and the line order is part of what is compared, so a test fixes
        // the sequence of the entries as well as their sums.
        QStringList lines;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, note FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        while (q.next())
            lines << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                       q.value(2).toString(), q.value(3).toString());
        return lines;
    }
    PayrollRow row(int year, int month, qint64 employee) const
    {
        // Works the whole month out again on each call and does not look at a stored payroll. An
        // employee who is not in the month gives a default row, so a test must expect figures that
        // differ from it.
        for (const PayrollRow &r : service().calculate(year, month).rows) {
            if (r.employee_id == employee)
                return r;
        }
        return {};
    }
};

// "gross insurable employee tax net employer" in cents.
QString money(const PayrollRow &r)
{
    // Six figures in one string let a single comparison cover the row and show all of them when it
    // fails.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(r.gross_cents.cents)
        .arg(r.insurable_cents.cents)
        .arg(r.employee_cents.cents)
        .arg(r.tax_cents.cents)
        .arg(r.net_cents.cents)
        .arg(r.employer_cents.cents);
}

} // namespace

// Tests that change the staff or post documents build their own Staff; those that leave the books
// as they found them use the shared one.
class TestPayroll : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void saveEmployeeRefuses_data();
    void saveEmployeeRefuses();
    void saveEmployeeStores();
    void saveEmployeeKind_data();
    void saveEmployeeKind();
    void salaryNote_data();
    void salaryNote();
    void salaryAtAndService_data();
    void salaryAtAndService();
    void workingDays();
    void tzpbRate();

    void fullMonth();
    void staffWindow();
    void profiles();
    void capAndRateChanges();
    void reliefAndEntries();
    void sickness();
    void paidLeave();
    void stornoUnderLaterLeave_data();
    void stornoUnderLaterLeave();
    void leaveRetaken_data();
    void leaveRetaken();
    void leaveAtOwnPayRetaken_data();
    void leaveAtOwnPayRetaken();
    void seniority();
    void missingParameters();

    void monthDocument();
    void preparedOnce();
    void documentStates();
    void documentLines();
    void salaryFile();

private:
    // Must stay without employees: saveEmployeeRefuses expects a count of 0 in it for every row.
    std::unique_ptr<Staff> shared_;
};

void TestPayroll::initTestCase()
{
    // QtTest calls initTestCase before the first test, so the shared books exist whichever test is
    // run on its own.
    shared_ = std::make_unique<Staff>();
}

// The employee is reset to a valid one before each new fault, and the row keeps a copy, so faults
// do not add up from row to row.
void TestPayroll::saveEmployeeRefuses_data()
{
    QTest::addColumn<Employee>("employee");
    QTest::addColumn<QString>("error");

    Employee e = person(QStringLiteral(" \t "));
    QTest::newRow("no name") << e << "Въведете име на служителя.";
    e = person();
    // Only the check digit is wrong. The weights 2, 4, 8, 5, 10, 9, 7, 3, 6 over 750101001 give
    // 54; 54 mod 11 is 10, which is written as 0, while the number ends in 1.
    e.egn = QStringLiteral("7501010011");
    QTest::newRow("bad EGN") << e
                             << "ЕГН 7501010011 е невалидно. За личен номер на чужденец първо го отбележете в "
                                "„Данни за декларациите“.";
    e = person();
    e.hired_on = QDate();
    QTest::newRow("no hire date") << e << "Въведете дата на постъпване (дд.мм.гггг).";
    e = person();
    // One day before the hire date. Leaving on the very day of hiring is allowed, as
    // saveEmployeeStores shows.
    e.left_on = QDate(2019, 12, 31);
    QTest::newRow("left before hired") << e << "Датата на напускане е преди датата на постъпване.";
    e = person();
    e.salary_cents = Money{0};
    QTest::newRow("no salary") << e << "Въведете основна заплата.";
    e = person();
    // The message quotes the IBAN without the blanks around it, so the value is normalised before
    // it is checked.
    e.iban = QStringLiteral(" BG80BNBG96611020345679 ");
    QTest::newRow("bad IBAN") << e << "IBAN BG80BNBG96611020345679 е невалиден.";
    e = person();
    // All fields are valid, so the refusal is about the id: an update that finds no row must not
    // pass for a success.
    e.id = 4242;
    QTest::newRow("change of nobody") << e << "Няма такъв служител.";
}

void TestPayroll::saveEmployeeRefuses()
{
    QFETCH(Employee, employee);
    QFETCH(QString, error);
    const Staff &b = *shared_;
    const OpResult r = b.service().saveEmployee(employee);
    QCOMPARE(r.error, error);
    // A refused save gives no id and leaves no row behind.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM employees")), 0);
}

void TestPayroll::saveEmployeeStores()
{
    Staff b;
    Employee e = person(QStringLiteral("  Мария   Иванова "));
    // Blanks only count as no number and are stored as NULL, so an employee can be entered before
    // the number is known.
    e.egn = QStringLiteral("   ");
    e.iban = QStringLiteral("bg80 bnbg 9661 1020 3456 78");
    e.position = QStringLiteral(" Счетоводител ");
    // The boundary case of the date check: hired and gone on the same day is accepted.
    e.left_on = e.hired_on;
    const OpResult r = b.service().saveEmployee(e);
    QCOMPARE(r.error, QString());
    // In SQL, joining a NULL with || makes the whole result NULL, hence the COALESCE around the
    // number. Contract kind and profile were not set in the input, so this also fixes their
    // defaults, labour and T3.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name || '|' || COALESCE(egn, 'NULL') || '|' || position || '|' || "
                                         "contract_kind || '|' || insurance_profile || '|' || left_on || '|' || iban "
                                         "FROM employees WHERE id = ?"),
                          {r.id})
                 .toString(),
             QStringLiteral("Мария Иванова|NULL|Счетоводител|labour|T3|2020-01-01|BG80BNBG96611020345678"));
    QCOMPARE(b.lastAction(), QStringLiteral("Добавен служител Мария Иванова"));

    // A foreigner's personal number is refused until the identity is marked foreign.
    Employee stored = b.service().employees().first();
    QCOMPARE(stored.hours_per_day, 8);
    QCOMPARE(stored.contract_kind, QStringLiteral("labour"));
    stored.egn = QStringLiteral("1234567891");
    QVERIFY(b.service().saveEmployee(stored).error.startsWith(QStringLiteral("ЕГН 1234567891 е невалидно.")));
    // The mark is set in the table only, after stored was read. That the same object is now
    // accepted shows that saveEmployee takes the kind of identity from the database. The hours are
    // set to 0 for the check two steps further.
    b.db->exec(QStringLiteral("UPDATE employees SET id_kind = 2, hours_per_day = 0 WHERE id = ?"), {r.id});
    QCOMPARE(b.service().saveEmployee(stored).error, QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Променен служител Мария Иванова"));
    // Saving did not write back the 8 hours which stored still held, and the 0 comes out as 1, so
    // a working day read from here is never zero hours.
    QCOMPARE(b.service().employees().first().hours_per_day, 1);

    b.auditor();
    // The employee is valid, so the missing right is the only ground for refusal.
    QVERIFY(b.service(QStringLiteral("Мария Одиторова")).saveEmployee(person()).error.startsWith(QStringLiteral("Нямате право")));
}

// The contract's kind, as a form gives it, brings its insurance profile: a civil contract's own; another kind
// keeps the profile it had, the general one in place of a civil contract's.
void TestPayroll::saveEmployeeKind_data()
{
    // The text is a list of SQL assignments which hire applies to the stored row, so a case can
    // start from a contract and profile of its choice.
    QTest::addColumn<QString>("stored"); // the stored employee's file; empty for a new one
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("error");
    QTest::newRow("new labour") << QString() << "labour" << "T3" << QString();
    QTest::newRow("new civil") << QString() << "civil" << "CIV" << QString();
    QTest::newRow("new management") << QString() << "management" << "T3" << QString();
    // A civil contract brings its own profile whatever the stored one was; the earlier T1 is not
    // kept.
    QTest::newRow("labour to civil") << "insurance_profile = 'T1'" << "civil" << "CIV" << QString();
    // The way back: CIV must not remain on a labour contract, and the general T3 takes its place.
    QTest::newRow("civil to labour") << "contract_kind = 'civil', insurance_profile = 'CIV'" << "labour" << "T3"
                                     << QString();
    // Only a civil contract's profile is replaced. T1 was chosen for this employee and survives
    // the change of kind.
    QTest::newRow("first category to management") << "insurance_profile = 'T1'" << "management" << "T1" << QString();
    // A label from a form instead of a code is refused, and the stored kind and profile stay as
    // they were.
    QTest::newRow("no such kind") << "contract_kind = 'civil', insurance_profile = 'CIV'" << "Граждански договор"
                                  << "CIV" << "Изберете вид на договора.";
}

void TestPayroll::saveEmployeeKind()
{
    QFETCH(QString, stored);
    QFETCH(QString, kind);
    QFETCH(QString, profile);
    QFETCH(QString, error);
    Staff b;
    Employee e = person();
    // The Employee passed to the save is built by person() and knows nothing of the stored
    // profile. A T1 that survives can therefore only have been read from the database.
    if (!stored.isEmpty())
        e.id = b.hire(QStringLiteral("2020-01-01"), 200000, stored);
    e.contract_kind = kind;
    const OpResult r = b.service().saveEmployee(e);
    QCOMPARE(r.error, error);
    // After a refusal there is still one row for a change and none for a new employee.
    if (!error.isEmpty())
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM employees")), stored.isEmpty() ? 0 : 1);
    const QList<Employee> all = b.service().employees();
    if (all.isEmpty())
        return;
    QCOMPARE(all.first().insurance_profile, profile);
    // When the save is refused the old kind must still be there. The comparison can name "civil"
    // outright because the refused row starts from a civil contract.
    QCOMPARE(all.first().contract_kind, error.isEmpty() ? kind : QStringLiteral("civil"));
}

// The note depends on the stored hours, the salary and contract kind in the form, and the minimum
// wage in force on the date. Each row moves one of these across its limit.
void TestPayroll::salaryNote_data()
{
    QTest::addColumn<QString>("columns"); // of the stored employee; empty for a new one
    QTest::addColumn<qint64>("salary");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("note");
    const QDate march(2026, 3, 1);
    const QString full = QStringLiteral("Заплатата 500,00 EUR е под минималната работна заплата 620,20 EUR: по-ниска е "
                                        "допустима само при непълно работно време.");
    // A new employee has no stored hours and is measured against the full minimum wage, like one
    // stored with eight.
    QTest::newRow("new, under the minimum wage") << QString() << qint64(50000) << march << full;
    QTest::newRow("stored, under it") << QStringLiteral("hours_per_day = 8") << qint64(50000) << march << full;
    // Exactly the minimum is enough; the note is only for less.
    QTest::newRow("at it") << QStringLiteral("hours_per_day = 8") << qint64(62020) << march << QString();
    // Four hours a day: 620,20 × 4 ÷ 8 = 310,10.
    QTest::newRow("part time at its share") << QStringLiteral("hours_per_day = 4") << qint64(31010) << march << QString();
    QTest::newRow("part time under its share")
        << QStringLiteral("hours_per_day = 4") << qint64(30000) << march
        << QStringLiteral("Заплатата 300,00 EUR е под минималната работна заплата за 4-часов работен ден (310,10 EUR).");
    // The kind is the one the form gives, whatever was stored.
    QTest::newRow("civil contract") << QStringLiteral("hours_per_day = 8") << qint64(30000) << march << QString();
    // In December 2025 these books have no minimum wage yet. The note is then simply left out,
    // whereas calculate stops with an error when a rate is missing.
    QTest::newRow("no minimum wage yet") << QStringLiteral("hours_per_day = 8") << qint64(30000) << QDate(2025, 12, 1)
                                         << QString();
}

void TestPayroll::salaryNote()
{
    QFETCH(QString, columns);
    QFETCH(qint64, salary);
    QFETCH(QDate, date);
    QFETCH(QString, note);
    Staff b;
    Employee e = person();
    e.salary_cents = Money{salary};
    // The hours go into the stored row only and e itself is not given them, so the part-time rows
    // show that salaryNote looks them up by the employee's id.
    if (!columns.isEmpty())
        e.id = b.hire(QStringLiteral("2020-01-01"), salary, columns);
    // Only the form's object becomes a civil contract; the row in the table was not told, and the
    // note must follow the form.
    if (QByteArray(QTest::currentDataTag()) == "civil contract")
        e.contract_kind = contractkind::Civil;
    QCOMPARE(b.service().salaryNote(e, date), note);
    // A note, not a refusal.
    QCOMPARE(b.service().saveEmployee(e).error, QString());
}

void TestPayroll::salaryAtAndService_data()
{
    QTest::addColumn<QDate>("hired");
    QTest::addColumn<qint64>("prior");
    QTest::addColumn<QDate>("on");
    QTest::addColumn<qint64>("years");

    // Years are in millionths but come out whole: 5000000 is five years. The sixth is complete
    // only on the anniversary itself.
    QTest::newRow("day before the anniversary") << QDate(2020, 6, 15) << qint64(0) << QDate(2026, 6, 14) << qint64(5000000);
    QTest::newRow("on the anniversary") << QDate(2020, 6, 15) << qint64(0) << QDate(2026, 6, 15) << qint64(6000000);
    // In a year without 29 February the anniversary falls on the 28th, and a day earlier the year
    // is not yet complete.
    QTest::newRow("29 February, other year") << QDate(2020, 2, 29) << qint64(0) << QDate(2021, 2, 28) << qint64(1000000);
    QTest::newRow("29 February, day before") << QDate(2020, 2, 29) << qint64(0) << QDate(2021, 2, 27) << qint64(0);
    // The half year counts in the sum and is cut at the end: 2,5 earlier years and 3 here make
    // 5,5, which gives 5.
    QTest::newRow("prior service in whole years") << QDate(2023, 1, 1) << qint64(2500000) << QDate(2026, 1, 1)
                                                  << qint64(5000000);
    // Time here is counted in completed years before the earlier service is added. One month adds
    // 0, so the sum stays 0,99 and gives 0, although 0,99 of a year and a month together exceed a
    // year.
    QTest::newRow("less than a year of prior service") << QDate(2026, 1, 1) << qint64(990000) << QDate(2026, 1, 31)
                                                       << qint64(0);
    // A date before the hire adds nothing and takes nothing away: the three earlier years remain.
    QTest::newRow("before hiring") << QDate(2026, 1, 1) << qint64(3000000) << QDate(2025, 6, 1) << qint64(3000000);
}

void TestPayroll::salaryAtAndService()
{
    QFETCH(QDate, hired);
    QFETCH(qint64, prior);
    QFETCH(QDate, on);
    QFETCH(qint64, years);
    Employee e;
    e.hired_on = hired;
    e.seniority_micros = Decimal{prior};
    QCOMPARE(PayrollService::yearsOfService(e, on).micros, years);

    // Agreements live in the database, unlike the years above, which are worked out from the
    // Employee alone. One of the rows is enough to run this part once.
    if (QByteArray(QTest::currentDataTag()) == "on the anniversary") {
        Staff b;
        e.id = b.hire(QStringLiteral("2020-06-15"), 150000);
        e.salary_cents = Money{150000};
        // Entered out of date order, with two agreements for 1 March. The start date must decide,
        // and of two with the same date the one entered later, 1 800,00, holds.
        for (const auto &[date, salary] : {std::pair{"2026-04-01", 190000}, std::pair{"2026-03-01", 170000},
                                           std::pair{"2026-03-01", 180000}})
            b.db->exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, salary_cents) "
                                      "VALUES (?, ?, ?)"),
                       {e.id, QString::fromLatin1(date), salary});
        // Before the first agreement takes effect the salary in the employee's file applies.
        QCOMPARE(b.service().salaryAt(e, QDate(2026, 2, 15)).cents, 150000);
        QCOMPARE(b.service().salaryAt(e, QDate(2026, 3, 31)).cents, 180000);
        // An agreement applies from its own date on, not from the day after.
        QCOMPARE(b.service().salaryAt(e, QDate(2026, 4, 1)).cents, 190000);
    }
}

void TestPayroll::workingDays()
{
    // St George's Day on Wednesday, 6 May 2026.
    QCOMPARE(PayrollService::workingDays(QDate(2026, 5, 4), QDate(2026, 5, 10)), 4);
    // June 2026 has 22 weekdays and no holiday among them. Most of the amounts in the later tests
    // are divided by this 22.
    QCOMPARE(PayrollService::workingDays(QDate(2026, 6, 1), QDate(2026, 6, 30)), 22);
    // An end before the start gives 0 rather than a negative number, and so does an invalid date.
    QCOMPARE(PayrollService::workingDays(QDate(2026, 6, 2), QDate(2026, 6, 1)), 0);
    QCOMPARE(PayrollService::workingDays(QDate(), QDate(2026, 6, 1)), 0);
    // Extra non-working days announced as legal parameters do not shorten the payroll month.
    Staff &b = *shared_;
    b.param(QStringLiteral("calendar.extra_nonworking"), QStringLiteral("2026-01-01"), QStringLiteral("2026-06-05"));
    QCOMPARE(PayrollService::workingDays(QDate(2026, 6, 1), QDate(2026, 6, 30)), 22);
    // The value is emptied again because these books are shared with other tests.
    b.param(QStringLiteral("calendar.extra_nonworking"), QStringLiteral("2026-01-01"), QString(""));
}

void TestPayroll::tzpbRate()
{
    Staff b;
    // The fixture starts with a rate of 0,9 %, which the amounts of the other tests take for
    // granted.
    QCOMPARE(b.service().tzpbRate().micros, 900000);
    // Blanks and a decimal comma are accepted on entry, but the setting is stored with a point;
    // the audit text shows the comma again.
    QCOMPARE(b.service().setTzpbRate(QStringLiteral(" 0,7 ")).error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'payroll.tzpb_rate'")).toString(),
             QStringLiteral("0.7"));
    QCOMPARE(b.lastAction(), QStringLiteral("Вноска за ТЗПБ на фирмата: 0,7 %"));
    const QString range = QStringLiteral("Вноската за ТЗПБ е между 0,4 и 1,1 % според основната икономическа дейност "
                                         "(приложения № 2 и 2А към ЗБДОО).");
    // Above the range, below it, and no number at all give the same message. The upper limit of
    // 1,1 itself is accepted further down.
    QCOMPARE(b.service().setTzpbRate(QStringLiteral("1,2")).error, range);
    QCOMPARE(b.service().setTzpbRate(QStringLiteral("0.39")).error, range);
    QCOMPARE(b.service().setTzpbRate(QStringLiteral("много")).error, range);
    QCOMPARE(b.service().setTzpbRate(QStringLiteral("1.1")).error, QString());
    QVERIFY(b.service(b.auditor()).setTzpbRate(QStringLiteral("0.5")).error.startsWith(QStringLiteral("Нямате право")));
    // Still the last accepted value: neither the refused entries nor the user without the right
    // changed it.
    QCOMPARE(b.service().tzpbRate().micros, 1100000);

    // Without the setting there is no default to fall back on: reading the rate raises an error
    // that tells the user where to enter it. A payroll with a rate nobody chose would otherwise go
    // unnoticed.
    b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'payroll.tzpb_rate'"));
    QCOMPARE(test::errorOf([&] { b.service().tzpbRate(); }),
             QStringLiteral("Не е зададена вноската на фирмата за фонд „Трудова злополука и професионална болест“ "
                            "(ТРЗ › Ведомост › Вноска за ТЗПБ)."));
}

void TestPayroll::fullMonth()
{
    Staff b;
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 200000, QStringLiteral("centre_value_id = NULL"));
    const Payroll p = b.service().calculate(2026, 6);
    QCOMPARE(p.year, 2026);
    QCOMPARE(p.month, 6);
    QCOMPARE(p.employee_rate.micros, 13780000);
    // The employer's rate already holds the company's own TZPB rate: 18,52 % and 0,9 % make 19,42
    // %.
    QCOMPARE(p.employer_rate.micros, 19420000);
    QCOMPARE(p.income_tax.micros, 10000000);
    QCOMPARE(p.tzpb_rate.micros, 900000);
    QCOMPARE(p.rows.size(), 1);
    const PayrollRow &r = p.rows.first();
    QCOMPARE(r.employee_id, id);
    QCOMPARE(r.working_days, 22);
    QCOMPARE(r.worked_days, 22);
    QCOMPARE(r.profile, QStringLiteral("T3"));
    // 2 000,00 gross: 13,78 % is 275,60; 10 % of 1 724,40 is 172,44; 19,42 % is 388,40.
    QCOMPARE(money(r), QStringLiteral("200000 200000 27560 17244 155196 38840"));

    const PayrollRow total = p.total();
    QCOMPARE(total.name, QStringLiteral("Общо"));
    // With a single employee the total must repeat the row figure by figure; an empty payroll
    // gives zeros and no error.
    QCOMPARE(money(total), money(r));
    QCOMPARE(money(Payroll{}.total()), QStringLiteral("0 0 0 0 0 0"));
}

void TestPayroll::staffWindow()
{
    Staff b;
    // Four employees around the edges of June: hired in the middle, gone on the last day of May,
    // leaving on the first of June, and hired on the first of July. Only the first and the third
    // belong to the month.
    const qint64 mid = b.hire(QStringLiteral("2026-06-16"), 200000);
    const qint64 gone = b.hire(QStringLiteral("2020-01-01"), 200000, {}, QStringLiteral("2026-05-31"));
    const qint64 leaving = b.hire(QStringLiteral("2020-01-01"), 200000, {}, QStringLiteral("2026-06-01"));
    const qint64 future = b.hire(QStringLiteral("2026-07-01"), 200000);
    const Payroll p = b.service().calculate(2026, 6);
    QList<qint64> ids;
    for (const PayrollRow &r : p.rows)
        ids << r.employee_id;
    // The order counts too. The one leaving comes first although the other was inserted earlier,
    // so the rows do not follow the order of entry.
    QCOMPARE(ids, (QList<qint64>{leaving, mid}));
    Q_UNUSED(gone);
    Q_UNUSED(future);
    // Hired on the 16th: 11 of the 22 working days, half the salary.
    QCOMPARE(b.row(2026, 6, mid).worked_days, 11);
    QCOMPARE(b.row(2026, 6, mid).base_cents.cents, 100000);
    // Leaving on Monday the 1st: one day.
    QCOMPARE(b.row(2026, 6, leaving).worked_days, 1);
    // 2 000,00 × 1 ÷ 22 = 90,909, rounded to 90,91.
    QCOMPARE(b.row(2026, 6, leaving).base_cents.cents, 9091);
    // Of an absence that began before the hire, only the days from the hire on count: the 16th and 17th.
    b.absence(mid, QStringLiteral("unpaid_leave"), QStringLiteral("2026-06-01"), QStringLiteral("2026-06-17"));
    const PayrollRow away = b.row(2026, 6, mid);
    // The absence started on 1 June but is cut to the employment, so two days are taken from the
    // 11, and 9 remain worked.
    QCOMPARE(away.unpaid_days, 2);
    QCOMPARE(away.worked_days, 9);
    QCOMPARE(away.base_cents.cents, 81818); // 2 000,00 × 9 ÷ 22
    // The other employee was at work while the absence ran, and must not be charged with it.
    QCOMPARE(b.row(2026, 6, leaving).unpaid_days, 0);
}

void TestPayroll::profiles()
{
    Staff b;
    // Three ways to get at the rates: a profile with a full set of its own, a civil contract whose
    // profile follows from its kind, and a profile for which only one of the two rates is entered.
    const qint64 t2 = b.hire(QStringLiteral("2020-01-01"), 200000, QStringLiteral("insurance_profile = 'T2'"));
    const qint64 civil = b.hire(QStringLiteral("2020-01-01"), 100000, QStringLiteral("contract_kind = 'civil'"));
    const qint64 own = b.hire(QStringLiteral("2020-01-01"), 200000, QStringLiteral("insurance_profile = 'T9'"));
    b.param(QStringLiteral("ins.T9.employee"), QStringLiteral("2026-01-01"), QStringLiteral("12"));

    const PayrollRow second = b.row(2026, 6, t2);
    QCOMPARE(second.employee_rate.micros, 13780000);
    QCOMPARE(second.employer_rate.micros, 29420000); // 28,52 % and TZPB
    QCOMPARE(second.employer_cents.cents, 58840);

    // A civil contract of 1 000,00 with 25 % expenses: insurable 750,00, its own rates and no TZPB.
    const PayrollRow c = b.row(2026, 6, civil);
    // Only the contract kind was set on the stored row, so the profile for the calculation is
    // derived from the kind and not read as stored.
    QCOMPARE(c.profile, QStringLiteral("CIV"));
    QCOMPARE(c.employer_rate.micros, 15820000);
    QCOMPARE(c.worked_days, 22);
    // The expenses lower the base of both contributions and tax, but are paid out: 11,98 % of
    // 750,00 is 89,85; 10 % of the remaining 660,15 is 66,02; the net is 1 000,00 − 89,85 − 66,02
    // = 844,13.
    QCOMPARE(money(c), QStringLiteral("100000 75000 8985 6602 84413 11865"));

    // One rate of its own is not enough: the general rates apply.
    const PayrollRow general = b.row(2026, 6, own);
    QCOMPARE(general.employee_rate.micros, 13780000);
    QCOMPARE(general.employer_rate.micros, 19420000);
}

void TestPayroll::capAndRateChanges()
{
    Staff b;
    // The salary lies above both caps used here. Rounding by fund can be seen in July: 13,78 % of
    // 2 111,64 at one go would be 290,98, while the three funds rounded separately give 290,99.
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 300000);
    // Above the cap the contributions stop at it, each fund on its own: 176,96 + 46,46 + 67,57 = 290,99 of 2 111,64;
    // the tax base keeps the full gross: 10 % of 2 709,01 = 270,90.
    QCOMPARE(money(b.row(2026, 7, id)), QStringLiteral("300000 211164 29099 27090 243811 41008"));
    // The cap rises on 1 August: only the months from August change.
    QCOMPARE(money(b.row(2026, 8, id)), QStringLiteral("300000 230000 31694 26831 241475 44666"));
    // Dated 1 September, so the rate in force until then stays in the table, and August must still
    // be worked out with 13,78 %.
    b.param(QStringLiteral("payroll.employee_rate"), QStringLiteral("2026-09-01"), QStringLiteral("14"));
    QCOMPARE(b.row(2026, 8, id).employee_cents.cents, 31694);
    // The split by fund no longer adds up to the rate: 14 % of 2 300,00 at once.
    QCOMPARE(b.row(2026, 9, id).employee_cents.cents, 32200);
    // The rate shown for the payroll is the one of its own month as well.
    QCOMPARE(b.service().calculate(2026, 9).employee_rate.micros, 14000000);
}

void TestPayroll::reliefAndEntries()
{
    Staff b;
    // The calculated row carries the full relief of 337,45 even though only 380,00 − 85,46 =
    // 294,54 is left to be taxed. In the stored line it is limited to the income, as documentLines
    // checks.
    const qint64 low = b.hire(QStringLiteral("2020-01-01"), 38000, QStringLiteral("disability = 1"));
    const qint64 relieved = b.hire(QStringLiteral("2020-01-01"), 50000, QStringLiteral("disability = 1"));
    // Both insured on the minimum of 620,20: 85,46 of contributions. 380,00 less those stays under the relief of
    // 337,45: no tax.
    QCOMPARE(b.row(2026, 6, low).relief_cents.cents, 33745);
    // The relief can bring the tax down to zero but not below.
    QCOMPARE(b.row(2026, 6, low).tax_cents.cents, 0);
    // 500,00 − 85,46 − 337,45 = 77,09 taxed at 10 %: 7,709 → 7,71.
    QCOMPARE(b.row(2026, 6, relieved).tax_cents.cents, 771);

    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 220000);
    // One element paid by the hour at its own rate of 15,50 and one fixed deduction, neither tied
    // to an account of its own.
    b.db->exec(QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc, rate_micros) VALUES "
                              "('ЧАС', 'Почасово', 'earning', 'hourly', 15500000), "
                              "('УДР', 'Удръжка', 'deduction', 'fixed', 0)"));
    b.entry(id, 2026, 6, QStringLiteral("ИЗВ50"), 10000000);
    b.entry(id, 2026, 6, QStringLiteral("ЧАС"), 2500000);
    b.entry(id, 2026, 6, QStringLiteral("БОНУС"), 0, 10000);
    b.entry(id, 2026, 6, QStringLiteral("УДР"), 0, 5000);
    // Belongs to July. If the month were not part of the lookup, June's extras would grow by
    // 999,99.
    b.entry(id, 2026, 7, QStringLiteral("БОНУС"), 0, 99999);
    const PayrollRow r = b.row(2026, 6, id);
    // 10 hours at 12,50 with 50 % more: 187,50; 2,5 hours at 15,50: 38,75; a bonus of 100,00.
    QCOMPARE(r.extras_cents.cents, 18750 + 3875 + 10000);
    QCOMPARE(r.deductions_cents.cents, 5000);
    // Extras raise the gross, and with it the contributions and tax. The deduction does not lower
    // it; it comes off the net alone, as the next check shows.
    QCOMPARE(r.gross_cents.cents, 220000 + 32625);
    QCOMPARE(r.net_cents, r.gross_cents - r.employee_cents - r.tax_cents - Money{5000});
}

void TestPayroll::sickness()
{
    Staff b;
    // Three working days of this sickness fell in May: the employer has paid them already.
    const qint64 carried = b.hire(QStringLiteral("2020-01-01"), 200000);
    // 27, 28 and 29 May are the three working days in May; 1 to 5 June are the five in this month.
    // The days at the employer's expense are counted from the start of the sickness, not from the
    // start of the month.
    b.absence(carried, QStringLiteral("sick"), QStringLiteral("2026-05-27"), QStringLiteral("2026-06-05"));
    PayrollRow r = b.row(2026, 6, carried);
    QCOMPARE(r.sick_days, 5);
    QCOMPARE(r.employer_sick_days, 0);
    QCOMPARE(r.benefit_days, 5);
    // All five days are benefit days, so the employer pays nothing for them, though they still
    // come off the 22 days: 17 are worked.
    QCOMPARE(r.sick_cents.cents, 0);
    QCOMPARE(r.worked_days, 17);
    // Health on 5 benefit days of the minimum income 550,66: 125,15 at the whole 8 %, the employer's: 10,01.
    QCOMPARE(r.health_base_cents.cents, 12515);
    // 8 % of 125,15 is 10,012. This health contribution is added to the employer's cost and leaves
    // the employee's contributions alone.
    QCOMPARE(r.health_extra_cents.cents, 1001);
    // 1 545,45 worked: 168,76 + 13,91 + 74,18 + 43,27 = 300,12 by fund, and the 10,01.
    QCOMPARE(r.employer_cents.cents, 30012 + 1001);
    // The health figure gathers three parts: the employee's 49,45, the employer's 74,18 and the
    // 10,01 for the benefit days.
    QCOMPARE(r.health_cents.cents, 4945 + 7418 + 1001);

    // A sickness of five working days: three paid by the employer at 70 % of the daily pay.
    const qint64 fresh = b.hire(QStringLiteral("2020-01-01"), 200000);
    // Monday to Friday, all within June, so this time the employer's three days fall in the month
    // itself.
    b.absence(fresh, QStringLiteral("sick"), QStringLiteral("2026-06-08"), QStringLiteral("2026-06-12"));
    r = b.row(2026, 6, fresh);
    QCOMPARE(r.sick_days, 5);
    QCOMPARE(r.employer_sick_days, 3);
    QCOMPARE(r.benefit_days, 2);
    // 2 000,00 × 17 ÷ 22 = 1 545,45: the sick days are taken out of the salary, and their pay is
    // added separately.
    QCOMPARE(r.base_cents.cents, 154545);
    QCOMPARE(r.sick_cents.cents, 19091); // 90,91 a day × 3 × 70 % = 190,911

    // Not a day worked: the daily pay of the full salary.
    const qint64 away = b.hire(QStringLiteral("2020-01-01"), 200000);
    // The whole of June. With no day worked a daily pay cannot come from this month's own pay, as
    // that would divide by zero.
    b.absence(away, QStringLiteral("sick"), QStringLiteral("2026-06-01"), QStringLiteral("2026-06-30"));
    r = b.row(2026, 6, away);
    QCOMPARE(r.worked_days, 0);
    QCOMPARE(r.base_cents.cents, 0);
    QCOMPARE(r.sick_cents.cents, 19091);
    // 22 working days less the three paid by the employer.
    QCOMPARE(r.benefit_days, 19);

    // Maternity and unpaid leave count as days not worked, maternity as benefit days.
    const qint64 other = b.hire(QStringLiteral("2020-01-01"), 220000);
    b.absence(other, QStringLiteral("maternity"), QStringLiteral("2026-06-01"), QStringLiteral("2026-06-05"));
    // Runs on into July, but only 29 and 30 June count here. With the five days of maternity, 22 −
    // 5 − 2 leaves 15 days worked.
    b.absence(other, QStringLiteral("unpaid_leave"), QStringLiteral("2026-06-29"), QStringLiteral("2026-07-03"));
    r = b.row(2026, 6, other);
    QCOMPARE(r.unpaid_days, 2);
    QCOMPARE(r.benefit_days, 5);
    QCOMPARE(r.worked_days, 15);
    QCOMPARE(r.base_cents.cents, 150000);

    // With a larger pay this month (a bonus), the month's own daily pay is used.
    b.entry(fresh, 2026, 6, QStringLiteral("БОНУС"), 0, 17000);
    // (1 545,45 + 170,00) ÷ 17 = 100,91 a day: × 3 × 70 % = 211,911.
    QCOMPARE(b.row(2026, 6, fresh).sick_cents.cents, 21191);
}

void TestPayroll::paidLeave()
{
    Staff b;
    const qint64 first = b.hire(QStringLiteral("2020-01-01"), 200000);
    // Monday to Friday, five working days, which leaves 17 of the 22 worked.
    b.absence(first, QStringLiteral("paid_leave"), QStringLiteral("2026-06-15"), QStringLiteral("2026-06-19"));
    // No earlier payroll: the fallback daily pay of 90,91.
    PayrollRow r = b.row(2026, 6, first);
    QCOMPARE(r.leave_days, 5);
    // Five days at 90,91. Together with the 1 545,45 worked the gross is the full 2 000,00 again.
    QCOMPARE(r.leave_cents.cents, 45455);
    QCOMPARE(r.gross_cents.cents, 154545 + 45455);

    // The last posted payroll with ten days worked gives the daily pay; drafts, reversed ones and short months do not.
    b.storedPayroll(first, QStringLiteral("2026-03-31"), 210000, 0, 0, 18, true);
    // A draft with an amount that would stand out at once if it were taken. It is later than the
    // March payroll, so only its state keeps it out.
    b.storedPayroll(first, QStringLiteral("2026-05-31"), 999999, 0, 0, 20, false);
    // The reversed payroll and the document that reverses it are both posted; neither may serve as
    // a base, although both fall after March.
    const qint64 reversed = b.storedPayroll(first, QStringLiteral("2026-04-30"), 888888, 0, 0, 20, true);
    b.storedPayroll(first, QStringLiteral("2026-05-15"), -888888, 0, 0, 20, true, reversed);
    // The latest posted month of all, but with nine days worked it is one short of the ten
    // required.
    b.storedPayroll(first, QStringLiteral("2026-05-30"), 50000, 0, 0, 9, true);
    r = b.row(2026, 6, first);
    QCOMPARE(r.leave_cents.cents, 11667 * 5); // 2 100,00 ÷ 18
    // Later than March and long enough, so it takes over as the base. Leave and sick pay are taken
    // out of its gross first, since the days worked earned only the rest.
    b.storedPayroll(first, QStringLiteral("2026-05-29"), 240000, 20000, 10000, 21, true);
    QCOMPARE(b.row(2026, 6, first).leave_cents.cents, 10000 * 5); // (2 400,00 − 200,00 − 100,00) ÷ 21
}

void TestPayroll::stornoUnderLaterLeave_data()
{
    // A draft and a posted payroll block the reversal alike; they differ in what the user must do
    // first, delete or reverse.
    QTest::addColumn<bool>("draft"); // March is left a draft
    QTest::newRow("later month posted") << false;
    QTest::newRow("later month a draft") << true;
}

// 2 000,00 over the 20 working days of February 2026: 100,00 a day, which the leave of 09.03–13.03.2026 in March
// takes: 500,00. February is reversed only after March is reversed, or its draft deleted; January, which March does
// not draw on, at any time. Worked out again with both reversed, March's leave takes its own full pay over its 21
// working days (03.03 a holiday): 2 000,00 ÷ 21 = 95,24 a day, 476,20.
void TestPayroll::stornoUnderLaterLeave()
{
    QFETCH(bool, draft);
    Staff b;
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 200000);
    b.absence(id, QStringLiteral("paid_leave"), QStringLiteral("2026-03-09"), QStringLiteral("2026-03-13"));
    // Document ids by month, January at index 0.
    qint64 made[3] = {};
    // Each month is posted before the next is prepared, because March's leave looks only at posted
    // payrolls. Without that February could not give its 100,00 a day.
    for (int month = 1; month <= 3; ++month) {
        const OpResult prepared = b.service().prepare(2026, month);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error));
        if (month < 3 || !draft)
            QCOMPARE(b.documents().post(prepared.id).error, QString());
        made[month - 1] = prepared.id;
    }
    // Five days at February's 100,00. This establishes the dependence on which the refusals below
    // rest.
    QCOMPARE(b.service().payroll(2026, 3).rows.first().leave_cents.cents, 50000);

    // Documents and audit entries in one string: a refusal that had written either would show in
    // it.
    const QString state = QStringLiteral("SELECT (SELECT COUNT(*) FROM documents) || '/' || (SELECT COUNT(*) FROM "
                                         "audit_log)");
    const QString before = b.db->scalar(state).toString();
    const QString refusal =
        QStringLiteral("Платеният отпуск %1 ведомостта за 03.2026 е изчислен по възнаграждението от тази ведомост. "
                       "Първо %2; след сторното осчетоводете поправената ведомост за 02.2026 и едва тогава изчислете "
                       "ведомостта за 03.2026 отново.")
            .arg(draft ? QStringLiteral("в черновата на") : QStringLiteral("във"),
                 draft ? QStringLiteral("изтрийте черновата") : QStringLiteral("сторнирайте ведомостта за 03.2026"));
    // The reason can be asked for beforehand, and the attempt itself must give the same text, so
    // what a user is told in advance matches what happens.
    QCOMPARE(b.documents().stornoRefusal(made[1]), refusal);
    QCOMPARE(b.documents().storno(made[1], QDate(2026, 4, 10)).error, refusal);
    QCOMPARE(b.db->scalar(state).toString(), before);

    // March took its daily pay from February, the latest month that qualifies, so January can be
    // reversed while March still stands.
    QCOMPARE(b.documents().storno(made[0], QDate(2026, 4, 10)).error, QString());
    // Clears away the month that depends on February, by the means its state allows. Only then
    // does the reversal that was refused above go through.
    QCOMPARE(draft ? b.documents().deleteDraft(made[2]).error : b.documents().storno(made[2], QDate(2026, 4, 10)).error,
             QString());
    QCOMPARE(b.documents().storno(made[1], QDate(2026, 4, 10)).error, QString());
    QVERIFY(b.service().prepare(2026, 3).ok());
    QCOMPARE(b.service().payroll(2026, 3).rows.first().leave_cents.cents, 47620);
}

void TestPayroll::leaveRetaken_data()
{
    // The order of the two postings is the only difference between the rows. Whichever document
    // comes second is refused, with advice that fits the one still waiting.
    QTest::addColumn<bool>("marchFirst"); // March is posted before the corrected February, else after it
    QTest::addColumn<QString>("refusal");
    QTest::newRow("March's draft posted after") << false
        << QStringLiteral("Платеният отпуск на Служител във ведомостта за 03.2026 е изчислен по 95,24 на ден, а по "
                          "ведомостта за 02.2026 (последния осчетоводен месец с поне 10 отработени дни) се полагат "
                          "110,00 на ден. Изчислете ведомостта за 03.2026 отново.");
    QTest::newRow("March posted before") << true
        << QStringLiteral("Платеният отпуск на Служител във ведомостта за 03.2026 е изчислен по 95,24 на ден, а с "
                          "тази ведомост за 02.2026 се полагат 110,00 на ден. Първо сторнирайте ведомостта за "
                          "03.2026, после осчетоводете тази и изчислете ведомостта за 03.2026 отново.");
}

// January 2026: 2 000,00 over 21 working days (01.01 a holiday), 95,24 a day. February, reversed and corrected with
// a bonus of 200,00: 2 200,00 over 20, 110,00 a day. March worked out while February stands reversed takes
// January's: 5 × 95,24 = 476,20 for 09.03–13.03.2026. With the corrected February posted, 5 × 110,00 = 550,00 is
// due, and March's gross is 2 000,00 × 16 ÷ 21 = 1 523,81 with it: 2 073,81.
void TestPayroll::leaveRetaken()
{
    QFETCH(bool, marchFirst);
    QFETCH(QString, refusal);
    Staff b;
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 200000);
    b.absence(id, QStringLiteral("paid_leave"), QStringLiteral("2026-03-09"), QStringLiteral("2026-03-13"));
    qint64 february = 0;
    // After the loop february holds the id of the last month posted; January needs no further
    // handling and stays posted.
    for (int month = 1; month <= 2; ++month) {
        const OpResult prepared = b.service().prepare(2026, month);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error));
        QCOMPARE(b.documents().post(prepared.id).error, QString());
        february = prepared.id;
    }
    QCOMPARE(b.documents().storno(february, QDate(2026, 4, 10)).error, QString());
    // Entered after the reversal, so the first February was paid without the bonus and only the
    // corrected one has it.
    b.entry(id, 2026, 2, QStringLiteral("БОНУС"), 0, 20000);
    // Both drafts are made before either is posted. March therefore cannot see the corrected
    // February, and falls back on January.
    const OpResult corrected = b.service().prepare(2026, 2);
    const OpResult march = b.service().prepare(2026, 3);
    QVERIFY(corrected.ok() && march.ok());
    QCOMPARE(b.service().payroll(2026, 3).rows.first().leave_cents.cents, 47620);
    QCOMPARE(b.documents().post(marchFirst ? march.id : corrected.id).error, QString());

    const QString state = QStringLiteral("SELECT (SELECT COUNT(*) FROM documents WHERE status = 'posted') || '/' || "
                                         "(SELECT COUNT(*) FROM audit_log)");
    const QString before = b.db->scalar(state).toString();
    // Posting compares the leave pay in March with what is now due, in both directions: for March
    // itself and for the earlier month that would change its base.
    QCOMPARE(b.documents().post(marchFirst ? corrected.id : march.id).error, refusal);
    QCOMPARE(b.db->scalar(state).toString(), before);

    // With March posted first, the advice in the message is followed step by step: reverse March,
    // post February, then work March out again.
    if (marchFirst) {
        QCOMPARE(b.documents().storno(march.id, QDate(2026, 4, 10)).error, QString());
        QCOMPARE(b.documents().post(corrected.id).error, QString());
    }
    const OpResult again = b.service().prepare(2026, 3);
    QVERIFY(again.ok());
    const PayrollRow row = b.service().payroll(2026, 3).rows.first();
    QCOMPARE(row.leave_cents.cents, 55000);
    QCOMPARE(row.gross_cents.cents, 207381);
    // The newly prepared payroll agrees with the posted February, so the check that refused before
    // now lets it through.
    QCOMPARE(b.documents().post(again.id).error, QString());
}

void TestPayroll::leaveAtOwnPayRetaken_data()
{
    // The text is a whole statement with one placeholder for the employee's id, so both ways of
    // raising the salary run through the same test.
    QTest::addColumn<QString>("correction"); // the salary corrected to 2 200,00 after March was worked out
    QTest::newRow("in the employee's file") << QStringLiteral("UPDATE employees SET salary_cents = 220000 WHERE id = ?");
    QTest::newRow("by an agreement from 01.03") << QStringLiteral(
        "INSERT INTO employee_agreements (employee_id, change_date, salary_cents) VALUES (?, '2026-03-01', 220000)");
}

// Hired 01.03.2026 at 2 000,00, no earlier month: leave of 09.03–13.03 at March's own pay, 2 000,00 over 21 working
// days (03.03 a holiday), 95,24 a day: 476,20. At 2 200,00, 104,76 a day is due: 523,80, and 2 200,00 × 16 ÷ 21 =
// 1 676,19 worked, gross 2 199,99.
void TestPayroll::leaveAtOwnPayRetaken()
{
    QFETCH(QString, correction);
    Staff b;
    // Hired on the first of the month with nothing before it, so no posted payroll can serve and
    // March's own full pay is the base.
    const qint64 id = b.hire(QStringLiteral("2026-03-01"), 200000);
    b.absence(id, QStringLiteral("paid_leave"), QStringLiteral("2026-03-09"), QStringLiteral("2026-03-13"));
    const OpResult march = b.service().prepare(2026, 3);
    QVERIFY2(march.ok(), qPrintable(march.error));
    QCOMPARE(b.service().payroll(2026, 3).rows.first().leave_cents.cents, 47620);
    // Changed behind the draft, which keeps its stored lines. The difference can be found only by
    // working out the daily pay again when the draft is posted.
    b.db->exec(correction, {id});
    // Compares a snapshot of the database instead of counts, so that a refused posting cannot
    // leave even a small change unnoticed.
    const QString before = tuvel::test::snapshot(*b.db);
    QCOMPARE(b.documents().post(march.id).error,
             QStringLiteral("Платеният отпуск на Служител във ведомостта за 03.2026 е изчислен по 95,24 на ден, а по "
                            "пълното възнаграждение за 03.2026 (няма осчетоводен месец с поне 10 отработени дни през "
                            "предходните 12 месеца) се полагат 104,76 на ден. Изчислете ведомостта за 03.2026 отново."));
    QCOMPARE(tuvel::test::snapshot(*b.db), before);
    const OpResult again = b.service().prepare(2026, 3);
    QVERIFY2(again.ok(), qPrintable(again.error));
    const PayrollRow row = b.service().payroll(2026, 3).rows.first();
    QCOMPARE(row.leave_cents.cents, 52380);
    // One cent under the salary: the daily pay is rounded to 104,76 before it is multiplied by
    // five, which gives 523,80 and not 523,81.
    QCOMPARE(row.gross_cents.cents, 219999);
    QCOMPARE(b.documents().post(again.id).error, QString());
}

void TestPayroll::seniority()
{
    Staff b;
    // Ten full years are complete on 15 March 2026, so June counts ten and not eleven.
    const qint64 id = b.hire(QStringLiteral("2016-03-15"), 200000);
    QCOMPARE(b.row(2026, 6, id).seniority_cents.cents, 0); // no rate entered
    // A rate for each year of service: 0,6 % × 10 years = 6 %.
    b.param(QStringLiteral("payroll.seniority_rate"), QStringLiteral("2026-01-01"), QStringLiteral("0.6"));
    b.absence(id, QStringLiteral("paid_leave"), QStringLiteral("2026-06-29"), QStringLiteral("2026-06-30"));
    const PayrollRow r = b.row(2026, 6, id);
    // Ten years at 0,6 %: 6 % of the base of 20 worked days.
    QCOMPARE(r.base_cents.cents, 181818);
    // 6 % of 1 818,18 is 109,09. The supplement follows the pay for days worked, not the full
    // salary; the leave days get their share through the daily pay.
    QCOMPARE(r.seniority_cents.cents, 10909);
    // The fallback daily pay holds the seniority: 2 120,00 ÷ 22 = 96,36.
    QCOMPARE(r.leave_cents.cents, 9636 * 2);
}

void TestPayroll::missingParameters()
{
    Staff b;
    b.hire(QStringLiteral("2020-01-01"), 200000);
    // The parameters of these books start in 2026. The message names the missing one and the first
    // day of the month, the date for which it was looked up.
    QCOMPARE(test::errorOf([&] { b.service().calculate(2025, 12); }),
             QStringLiteral("Липсва законов параметър payroll.employee_rate за 01.12.2025."));
    // With the contribution rates still there, the calculation must also stop at the tax rate
    // instead of taking it as zero.
    b.db->exec(QStringLiteral("DELETE FROM legal_params WHERE key = 'payroll.income_tax'"));
    QCOMPARE(test::errorOf([&] { b.service().calculate(2026, 6); }),
             QStringLiteral("Липсва законов параметър payroll.income_tax за 01.06.2026."));
}

void TestPayroll::preparedOnce()
{
    Staff b;
    // One employee on leave, one sick and one with a plain month, so the calculation passes
    // through the lookups for each of these cases.
    const qint64 leave = b.hire(QStringLiteral("2023-01-01"), 300000);
    const qint64 sick = b.hire(QStringLiteral("2022-01-01"), 200000);
    b.hire(QStringLiteral("2020-01-01"), 200000);
    b.storedPayroll(leave, QStringLiteral("2026-05-31"), 300000, 0, 0, 21, true);
    b.storedPayroll(sick, QStringLiteral("2026-05-31"), 200000, 0, 0, 21, true);
    b.absence(leave, QStringLiteral("paid_leave"), QStringLiteral("2026-06-22"), QStringLiteral("2026-06-26"));
    b.absence(sick, QStringLiteral("sick"), QStringLiteral("2026-06-08"), QStringLiteral("2026-06-12"));
    // The first run may prepare its statements; the count starts after it, so only repeated work
    // is measured.
    QCOMPARE(b.service().calculate(2026, 6).rows.size(), 3);
    // The earlier months' lines and the rest are read by statements prepared once: none is prepared again.
    const qint64 before = repreparedStatements();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(b.service().calculate(2026, 6).rows.size(), 3);
    // The difference is compared, not the counter itself, so statements from earlier tests do not
    // matter. Anything but 0 means that some statement is no longer reused between runs.
    QCOMPARE(repreparedStatements() - before, 0);
}

void TestPayroll::monthDocument()
{
    Staff b;
    const qint64 full = b.hire(QStringLiteral("2020-01-01"), 200000);
    // Below the full minimum wage, but for four hours a day the minimum is 310,10. The
    // contributions are therefore due on the 600,00 itself and not on a raised base.
    const qint64 part = b.hire(QStringLiteral("2021-01-01"), 60000, QStringLiteral("hours_per_day = 4"));
    const qint64 sick = b.hire(QStringLiteral("2022-01-01"), 200000);
    const qint64 leave = b.hire(QStringLiteral("2023-01-01"), 300000);
    const qint64 fresh = b.hire(QStringLiteral("2026-06-16"), 220000);
    b.absence(sick, QStringLiteral("sick"), QStringLiteral("2026-06-08"), QStringLiteral("2026-06-12"));
    b.absence(leave, QStringLiteral("paid_leave"), QStringLiteral("2026-06-22"), QStringLiteral("2026-06-26"));

    const OpResult made = b.service().prepare(2026, 6);
    QCOMPARE(made.error, QString());
    // The payroll is dated on the last day of its month and starts as a draft.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code || '|' || doc_date || '|' || status || '|' || partner_label "
                                         "|| '|' || basis FROM documents WHERE id = ?"),
                          {made.id})
                 .toString(),
             QStringLiteral("ВЗ|2026-06-30|draft|Персонал|Заплати за м. 06.2026"));

    // June 2026 has 22 working days; employer 18,52 % + 0,9 % TZPB, employee 13,78 %, tax 10 %.
    // Full time 2 000,00: 275,60; 10 % of 1 724,40 = 172,44; 388,40.
    // Part time 600,00: 82,68; 10 % of 517,32 = 51,73; 116,52.
    // Sick Mon–Fri: 17 days worked = 1 545,45; 3 days by the employer at 70 % of 90,91 = 190,91; gross 1 736,36;
    // 145,51 + 38,20 + 55,56 = 239,27; 10 % of 1 497,09 = 149,71; 189,61 + 15,63 + 83,35 + 48,62 = 337,21 and 8 %
    // health on 550,66 × 2 ÷ 22 = 50,06, i.e. 4,00: 341,21.
    // Paid leave of 5 days, first time: 3 000,00 × 17 ÷ 22 = 2 318,18 and 5 × 136,36 = 681,80; gross 2 999,98 over
    // the cap of 2 111,64, each fund on its own: 176,96 + 46,46 + 67,57 = 290,99; 10 % of 2 708,99 = 270,90; 230,59 +
    // 19,00 + 101,36 + 59,13 = 410,08.
    // Hired on the 16th: 11 of 22 days of 2 200,00 = 1 100,00: 151,58; 10 % of 948,42 = 94,84; 213,62.
    const Payroll p = b.service().payroll(2026, 6);
    QCOMPARE(p.document_id, made.id);
    QVERIFY(!p.posted);
    QCOMPARE(p.rows.size(), 5);
    // Keyed by employee, so the check does not depend on the order of the rows. The same table is
    // used again after posting to show that nothing moved.
    const QHash<qint64, QString> expected = {
        {full, QStringLiteral("200000 200000 27560 17244 155196 38840")},
        {part, QStringLiteral("60000 60000 8268 5173 46559 11652")},
        {sick, QStringLiteral("173636 173636 23927 14971 134738 34121")},
        {leave, QStringLiteral("299998 211164 29099 27090 243809 41008")},
        {fresh, QStringLiteral("110000 110000 15158 9484 85358 21362")},
    };
    for (const PayrollRow &r : p.rows)
        QCOMPARE(money(r), expected.value(r.employee_id));
    // Reads the stored columns that the six figures do not show: the base of 50,06, the 4,00 on
    // it, the employer's 190,91 and the two benefit days.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT health_base_cents || ' ' || health_extra_cents || ' ' || sick_cents "
                                         "|| ' ' || benefit_days FROM payroll_lines WHERE employee_id = ?"),
                          {sick})
                 .toString(),
             QStringLiteral("5006 400 19091 2"));
    // One entry for each kind of amount, summed over the staff, since nobody here has a cost
    // centre. The tax, for example, is 172,44 + 51,73 + 149,71 + 270,90 + 94,84 = 739,62.
    QCOMPARE(b.journal(made.id),
             (QStringList{QStringLiteral("604 421 843634 Начислени брутни заплати"),
                          QStringLiteral("605 461 146983 Осигуровки за сметка на работодателя"),
                          QStringLiteral("421 461 104012 Лични осигурителни вноски"),
                          QStringLiteral("421 454 73962 Данък по чл. 42 ЗДДФЛ")}));
    // 421 is left with the total net pay: 8 436,34 − 1 040,12 − 739,62 = 6 656,60.
    QCOMPARE(p.total().net_cents.cents, 665660);

    // A payroll once made keeps its figures when salaries and rates change.
    b.db->exec(QStringLiteral("UPDATE employees SET salary_cents = 999900 WHERE id = ?"), {full});
    // Dated 1 June, so a new calculation of this very month would use 20 %. Posting must keep the
    // stored lines all the same.
    b.param(QStringLiteral("payroll.employee_rate"), QStringLiteral("2026-06-01"), QStringLiteral("20"));
    // Posting passes although a salary changed, because that employee had no leave in June. For
    // one with leave at the month's own pay it would be refused, as in leaveAtOwnPayRetaken.
    QCOMPARE(b.documents().post(made.id).error, QString());
    const Payroll kept = b.service().payroll(2026, 6);
    QVERIFY(kept.posted);
    for (const PayrollRow &r : kept.rows)
        QCOMPARE(money(r), expected.value(r.employee_id));
    QCOMPARE(b.service().prepare(2026, 6).error,
             QStringLiteral("Ведомостта за 06.2026 е осчетоводена. Сторнирайте я, за да я изчислите отново."));
}

void TestPayroll::documentStates()
{
    Staff b;
    // With nobody to pay no document is made; the error names the month.
    QCOMPARE(b.service().prepare(2026, 6).error, QStringLiteral("Няма служители на работа през 06.2026."));
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 200000);
    const OpResult draft = b.service().prepare(2026, 6);
    QCOMPARE(draft.error, QString());
    // The draft keeps its lines when the salary changes; preparing again replaces it.
    b.db->exec(QStringLiteral("UPDATE employees SET salary_cents = 220000 WHERE id = ?"), {id});
    // While the draft stands, payroll shows its stored 2 000,00 and not the new salary.
    QCOMPARE(b.service().payroll(2026, 6).rows.first().gross_cents.cents, 200000);
    const OpResult again = b.service().prepare(2026, 6);
    QCOMPARE(again.error, QString());
    // The draft is replaced, not rewritten: a new id appears, and the old document and its lines
    // are gone. An id kept from before must not be used after a second prepare.
    QVERIFY(again.id != draft.id);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ?"), {draft.id}), 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM payroll_lines WHERE document_id = ?"), {draft.id}), 0);
    QCOMPARE(b.service().payroll(2026, 6).rows.first().gross_cents.cents, 220000);

    // Posted, then reversed: the month is computed again and can be prepared anew.
    QCOMPARE(b.documents().post(again.id).error, QString());
    QCOMPARE(b.documents().storno(again.id, QDate(2026, 6, 30)).error, QString());
    const Payroll computed = b.service().payroll(2026, 6);
    // A reversed payroll no longer stands for its month, so the figures are calculated again and
    // belong to no document, which id 0 expresses.
    QCOMPARE(computed.document_id, 0);
    QVERIFY(!computed.posted);
    b.db->exec(QStringLiteral("UPDATE employees SET salary_cents = 230000 WHERE id = ?"), {id});
    const OpResult third = b.service().prepare(2026, 6);
    QCOMPARE(third.error, QString());
    QCOMPARE(b.service().payroll(2026, 6).document_id, third.id);
    QCOMPARE(b.service().payroll(2026, 6).rows.first().gross_cents.cents, 230000);

    // A refused preparation leaves the draft as it was.
    const QString documentsSql = QStringLiteral("SELECT group_concat(id || ':' || status) FROM documents");
    // Ids with states here, ids with amounts below: together they would show a deleted, replaced
    // or half-written draft.
    const QString before = b.db->scalar(documentsSql).toString();
    const QString linesBefore = b.db->scalar(QStringLiteral("SELECT group_concat(document_id || ':' || gross_cents) "
                                                            "FROM payroll_lines")).toString();
    // A rate that cannot be read as a number counts as not set, which makes the preparation fail
    // after a draft already exists.
    b.db->exec(QStringLiteral("UPDATE settings SET value = 'x' WHERE key = 'payroll.tzpb_rate'"));
    QVERIFY(b.service().prepare(2026, 6).error.startsWith(QStringLiteral("Не е зададена вноската")));
    // Put back so that the last refusal, for the auditor, cannot come from the rate.
    b.db->exec(QStringLiteral("UPDATE settings SET value = '0.9' WHERE key = 'payroll.tzpb_rate'"));
    QCOMPARE(b.db->scalar(documentsSql).toString(), before);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(document_id || ':' || gross_cents) FROM payroll_lines"))
                 .toString(),
             linesBefore);
    QVERIFY(b.service(b.auditor()).prepare(2026, 6).error.startsWith(QStringLiteral("Нямате право")));
}

void TestPayroll::documentLines()
{
    Staff b;
    // The deduction below posts to this account, so it is opened first.
    b.account(QStringLiteral("4291"), QStringLiteral("passive"));
    const qint64 dimension = b.db->exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('ЦР', 'Центрове')"))
                                 .lastInsertId()
                                 .toLongLong();
    // Adds a value to the dimension and returns its id, which the employees and the journal's
    // dimensions refer to.
    const auto centre = [&](const QString &code) {
        return b.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, ?, ?)"),
                          {dimension, code, code})
            .lastInsertId()
            .toLongLong();
    };
    // Codes and ids are set against each other: the lower id has the later letter. An order by
    // code would therefore give a different journal from the expected order by id.
    const qint64 lowCentre = centre(QStringLiteral("Б"));
    const qint64 highCentre = centre(QStringLiteral("А"));
    // Disabled low earners: the relief leaves no tax, so the month has no tax line.
    const qint64 a = b.hire(QStringLiteral("2020-01-01"), 30000, QStringLiteral("disability = 1, centre_value_id = %1").arg(lowCentre));
    const qint64 c = b.hire(QStringLiteral("2020-01-01"), 30000, QStringLiteral("disability = 1, centre_value_id = %1").arg(highCentre));
    const qint64 none = b.hire(QStringLiteral("2020-01-01"), 30000, QStringLiteral("disability = 1"));
    // With an account of its own the deduction becomes an entry from 421 to that account. Without
    // one there would be nothing to tell where the money goes.
    b.db->exec(QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc, account) "
                              "VALUES ('ЗАЕМ', 'Заем', 'deduction', 'fixed', '4291')"));
    // Two employees from different centres with 50,00 each; the journal shows one entry of 100,00,
    // so deductions are not split by centre.
    b.entry(a, 2026, 6, QStringLiteral("ЗАЕМ"), 0, 5000);
    b.entry(c, 2026, 6, QStringLiteral("ЗАЕМ"), 0, 5000);
    Q_UNUSED(none);
    // The employer's 120,45 is again rounded by fund: 67,73 + 5,58 + 29,77 + 17,37. At one go
    // 19,42 % of 620,20 would give 120,44.
    const OpResult made = b.service().prepare(2026, 6);
    QCOMPARE(made.error, QString());
    // 300,00 each, insured on the minimum of 620,20: 85,46 of contributions, 120,45 for the employer, no tax; no
    // centre first, then by centre id.
    QCOMPARE(b.journal(made.id),
             (QStringList{QStringLiteral("604 421 30000 Начислени брутни заплати"),
                          QStringLiteral("604 421 30000 Начислени брутни заплати"),
                          QStringLiteral("604 421 30000 Начислени брутни заплати"),
                          QStringLiteral("605 461 12045 Осигуровки за сметка на работодателя"),
                          QStringLiteral("605 461 12045 Осигуровки за сметка на работодателя"),
                          QStringLiteral("605 461 12045 Осигуровки за сметка на работодателя"),
                          QStringLiteral("421 461 25638 Лични осигурителни вноски"),
                          QStringLiteral("421 4291 10000 Заем")}));
    // count serves here to read a single number, the id of the centre on the second entry, hence
    // the conversion to int.
    QCOMPARE(b.count(QStringLiteral("SELECT value_id FROM entry_dims d JOIN entries e ON e.id = d.entry_id "
                                    "WHERE e.document_id = ? AND e.line_no = 2"),
                     {made.id}),
             int(lowCentre));
    // The first entry belongs to the employee without a centre and must carry no dimension at all,
    // not an empty one.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entry_dims d JOIN entries e ON e.id = d.entry_id "
                                    "WHERE e.document_id = ? AND e.line_no = 1"),
                     {made.id}),
             0);
    // The relief used is at most the income left after contributions.
    QCOMPARE(b.count(QStringLiteral("SELECT relief_cents FROM payroll_lines WHERE employee_id = ?"), {a}), 30000 - 8546);
}

void TestPayroll::salaryFile()
{
    Staff b;
    // The file needs a payer: a company name and a bank account whose IBAN and BIC are both valid.
    // Each of the latter is spoiled in turn below.
    b.account(QStringLiteral("503"), QStringLiteral("active"));
    b.db->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Орвекса ООД')"));
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, iban, bic, is_default) VALUES "
                              "('bank', 'Банка', '503', 'BG55UNCR70001524154551', 'UNCRBGSF', 1)"));
    const qint64 maria = b.hire(QStringLiteral("2020-01-01"), 200000);
    const qint64 petar = b.hire(QStringLiteral("2021-01-01"), 100000);
    // The names appear in the messages and the file, so they are set to tell the two apart. Only
    // the first gets an IBAN for now.
    b.db->exec(QStringLiteral("UPDATE employees SET name = 'Мария Иванова', iban = 'BG80BNBG96611020345678' WHERE id = ?"),
               {maria});
    b.db->exec(QStringLiteral("UPDATE employees SET name = 'Петър Петров' WHERE id = ?"), {petar});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zaplati.xml"));
    {
        // An older file already lies at the target path. The inner block closes it before the
        // service writes there, and its content later shows whether a refused export touched it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const auto fileText = [&] {
        // A file that cannot be opened gives an empty text, which differs from "old" and so fails
        // the comparison instead of hiding the loss.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    // Only a posted payroll may be paid; at this point not even a draft has been made.
    QCOMPARE(b.service().salaryFile(2026, 6, path).error, QStringLiteral("Първо осчетоводете ведомостта за 06.2026."));
    const OpResult made = b.service().prepare(2026, 6);
    QCOMPARE(b.documents().post(made.id).error, QString());
    // One missing IBAN stops the whole file and names the employee, rather than leaving that
    // person out of the payment.
    QCOMPARE(b.service().salaryFile(2026, 6, path).error, QStringLiteral("Липсва IBAN на: Петър Петров."));
    QCOMPARE(fileText(), QStringLiteral("old"));

    // Written to the table in lower case with blanks, as a user might have typed it; the file must
    // contain the compact form in capitals.
    b.db->exec(QStringLiteral("UPDATE employees SET iban = 'bg53 bnbg 9661 1020 3456 79' WHERE id = ?"), {petar});
    // With wrong check digits the account counts as absent, so the message asks for a valid one.
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET iban = 'BG00UNCR70001524154551'"));
    QCOMPARE(b.service().salaryFile(2026, 6, path).error,
             QStringLiteral("Няма банкова сметка с валиден IBAN. Добавете я в „Банка и каса › Сметки и каси“."));
    // The IBAN is right again, and the BIC has a Cyrillic "В" in place of the Latin letter. The
    // two look the same on screen, so only a check on the characters themselves finds it.
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET iban = 'BG55UNCR70001524154551', bic = 'UNCRВGSF'"));
    QCOMPARE(b.service().salaryFile(2026, 6, path).error,
             QStringLiteral("BIC „UNCRВGSF“ на сметка „Банка“ е невалиден и банката ще отхвърли целия файл. Поправете го "
                            "в „Банка и каса › Сметки и каси“: 8 или 11 латински главни букви и цифри без интервали."));
    // After the refusals the older file is still intact, so the checks come before anything is
    // written to the path.
    QCOMPARE(fileText(), QStringLiteral("old"));
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET bic = 'UNCRBGSF'"));

    const OpResult written = b.service().salaryFile(2026, 6, path);
    QCOMPARE(written.error, QString());
    // On success the id holds the number of transfers, not the id of a document.
    QCOMPARE(written.id, 2);
    QCOMPARE(b.lastAction(), QStringLiteral("Файл за изплащане на заплати за 06.2026 (2 превода)"));
    const QString xml = fileText();
    // 2 000,00: net 1 551,96; 1 000,00: 137,80 and 10 % of 862,20 = 86,22, net 775,98.
    QVERIFY(xml.contains(QStringLiteral("<NbOfTxs>2</NbOfTxs>")));
    // The control sum must equal the sum of the transfers: 1 551,96 + 775,98 = 2 327,94.
    QVERIFY(xml.contains(QStringLiteral("<CtrlSum>2327.94</CtrlSum>")));
    QVERIFY(xml.contains(QStringLiteral("<InstdAmt Ccy=\"EUR\">1551.96</InstdAmt>")));
    QVERIFY(xml.contains(QStringLiteral("<InstdAmt Ccy=\"EUR\">775.98</InstdAmt>")));
    // Month and employee id together keep the reference different for each transfer and each
    // month.
    QVERIFY(xml.contains(QStringLiteral("<EndToEndId>TUVEL-SAL-062026-%1</EndToEndId>").arg(petar)));
    QVERIFY(xml.contains(QStringLiteral("<IBAN>BG53BNBG96611020345679</IBAN>")));
    QVERIFY(xml.contains(QStringLiteral("<Ustrd>Заплата за м. 06.2026</Ustrd>")));
    QVERIFY(xml.contains(QStringLiteral("<Nm>Орвекса ООД</Nm>")));

    // The schema check needs an outside program. Where it is missing the test is marked as
    // skipped, but only after the checks on the content above have passed.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QSKIP("xmllint (libxml2-utils) is not installed");
    QProcess lint;
    // The path of the schema is a macro set by the build. The arguments go as a list, so a blank
    // in a path needs no quoting.
    lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--noout"), QStringLiteral("--schema"), QStringLiteral(TUVEL_PAIN001_XSD), path});
    // False as well when the program does not start or takes longer than 30 seconds, so the exit
    // code is read only from a finished run.
    QVERIFY(lint.waitForFinished(30000));
    // On failure the validator's own messages are shown, which name the element that breaks the
    // schema.
    QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
}

// No GUI is needed, only a QCoreApplication for the process and file handling. The moc include has
// to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPayroll)
#include "tst_payroll.moc"
