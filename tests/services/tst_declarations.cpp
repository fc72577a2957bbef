/*
 * Checks DeclarationService by preparing small sets of books with hand-computed payroll and
 * comparing the formatted fields, file bytes, refusals and log rows with literal expectations.
 * Firm builds the company, one employee and the declaration settings; a test adds payroll lines to
 * it and then calls the service, which reads the books back for the chosen month. Pure formatting
 * and parsing helpers are tested first without books, then saving, then fund totals, then the two
 * declaration files, and finally export to a folder. Several tests spoil one piece of the setup at
 * a time, so the values Firm stores are preconditions for the successful cases.
 */
#include "bookfixture.h"

#include "services/declarations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tuvel;
using tuvel::test::Books;

namespace {

// Given to the service as the acting user; exportAndLog looks for it in created_by of the log
// rows.
const QString Clerk = QStringLiteral("Иван Петров");

// A company with one T3 employee and the posted payroll of March 2026 worked out by hand:
// gross 1,000.00; employee 13.78 % = 137.80; tax 10 % of 862.20 = 86.22; employer 19.42 % = 194.20.
struct Firm : Books {
    // Row id of the employee hired in the constructor. Tests use it to add payroll lines or to
    // change that row.
    qint64 employee = 0;

    // Leaves the books complete enough for form 1: a nine-digit EIK, a ten-digit EGN, a
    // qualification group, an activity code and an activity row. Taking one of these away brings a
    // refusal, which the later tests do on purpose.
    Firm()
    {
        account(QStringLiteral("604"), QStringLiteral("expense"));
        account(QStringLiteral("421"), QStringLiteral("passive"));
        // The quotation marks and the comma in the name matter: form6File expects it as АЛФА ООД,
        // because a comma kept in the text would shift the fields of the comma-separated record.
        // OR REPLACE also covers books that already hold a row with id 1.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, '„Алфа“, ООД', '123456789')"));
        employee = hire(QStringLiteral("Петър Иванов Стоянов"), QStringLiteral("7001011234"), QStringLiteral("2020-01-01"));
        db->exec(QStringLiteral("UPDATE employees SET qual_group = 2 WHERE id = ?"), {employee});
        DeclarationSettings s;
        s.kid = QStringLiteral("6201");
        s.activity_row = 1;
        // The comma is there on purpose: form6File expects the phone back as 0888 123456, with the
        // comma dropped and the space kept.
        s.phone = QStringLiteral("0888 123,456");
        s.email = QStringLiteral("office@alfa.bg");
        QCOMPARE(service().saveSettings(s).error, QString());
    }

    // Makes a new service object for each call, so a test that saves through one and reads through
    // the next sees what reached the books and not what an object remembered.
    DeclarationService service() const { return DeclarationService(d(), Clerk); }

    // Inserts an employee with a salary of 1,000.00 and returns the new row id. The columns text
    // is pasted into the UPDATE after SET, so it must be valid SQL such as contract_kind =
    // 'civil', with its own quotes; empty means no update.
    qint64 hire(const QString &name, const QString &egn, const QString &hired, const QString &columns = {})
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) "
                                                  "VALUES (?, ?, ?, 100000)"),
                                   {name, egn, hired})
                              .lastInsertId()
                              .toLongLong();
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    // Makes a one-line payroll document on the accounts added in the constructor and returns its
    // id for line(). The date places the payroll in its month, and posted = false gives the draft
    // that the refusal tests need.
    qint64 payrollDocument(const QString &date, bool posted)
    {
        return oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"), date, QStringLiteral("604"),
                               QStringLiteral("421"), posted);
    }

    // Writes one employee's payroll line, amounts in cents. The insurable amount is set equal to
    // the gross, and the net is derived: 100000 - 13780 - 8622 = 77598, the 775.98 that
    // form1Record expects. The default days add up, 19 worked and 2 of leave making 21 working
    // days.
    void line(qint64 doc, qint64 emp, const QString &profile, qint64 gross, qint64 employeePart, qint64 tax,
              qint64 employerPart, int working = 21, int worked = 19, int leave = 2)
    {
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, working_days, worked_days, "
                                "leave_days, profile) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {doc, emp, gross, gross, employeePart, tax, gross - employeePart - tax, employerPart, working, worked,
                  leave, profile});
    }

    // Records the hand-computed March line for the constructor's employee. With posted = false the
    // amounts are the same, so a refusal can come only from the document's state.
    void march(bool posted = true)
    {
        line(payrollDocument(QStringLiteral("2026-03-31"), posted), employee, QStringLiteral("T3"), 100000, 13780, 8622,
             19420);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with the suffix _data
// supplies the rows for the slot of the same name. A new test must be listed here to be run.
class TestDeclarations : public QObject {
    Q_OBJECT
private slots:
    void formatters();
    void nameParts_data();
    void nameParts();
    void digits_data();
    void digits();
    void cohort_data();
    void cohort();
    void insuredCode();
    void saveInsured_data();
    void saveInsured();
    void saveInsuredStoresEmptyTexts();
    void saveSettings_data();
    void saveSettings();
    void funds();
    void form1Record();
    void form1File();
    void form1Refusals();
    void form1RefusalNamesAll();
    void form1Lacks_data();
    void form1Lacks();
    void form6File();
    void form6TaxAndSlots();
    void exportAndLog();
    void exportRefusals();
};

void TestDeclarations::formatters()
{
    // Decimal counts millionths, so 2800000 is 2.8. Trailing zeros go, and so does the point when
    // nothing follows it: 20000000 gives 20, not 20.000000.
    QCOMPARE(DeclarationService::number(Decimal{20000000}), QStringLiteral("20"));
    QCOMPARE(DeclarationService::number(Decimal{2800000}), QStringLiteral("2.8"));
    QCOMPARE(DeclarationService::number(Decimal{18920000}), QStringLiteral("18.92"));
    QCOMPARE(DeclarationService::number(Decimal{0}), QStringLiteral("0"));
    // Money counts cents and plain() keeps two decimals without a thousands separator. Five
    // negative cents check that the sign survives when the whole part is zero.
    QCOMPARE(DeclarationService::plain(Money{-5}), QStringLiteral("-0.05"));
    QCOMPARE(DeclarationService::plain(Money{100}), QStringLiteral("1.00"));
    QCOMPARE(DeclarationService::plain(Money{123456}), QStringLiteral("1234.56"));
    // bare() upper-cases, drops quotation marks, commas and the outer space, and cuts to the given
    // length. The second call passes 28 letters with a limit of 25, so the last three are lost.
    QCOMPARE(DeclarationService::bare(QStringLiteral(" „Алфа“, ООД"), 60), QStringLiteral("АЛФА ООД"));
    QCOMPARE(DeclarationService::bare(QStringLiteral("абвгдежзийклмнопрстуфхцчшщъю"), 25),
             QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШ"));
    QCOMPARE(DeclarationService::xml(QStringLiteral("n"), QStringLiteral("A & <B>")),
             QStringLiteral("<n>A &amp; &lt;B&gt;</n>"));
    // ё is a letter of the code page, ї and é are not; the minus sign becomes a hyphen.
    const QByteArray bytes = DeclarationService::textFile(
        {QStringLiteral("ё,ї,é,") + DeclarationService::number(Decimal{-500000})});
    // A record ends in CR LF and the file in the single byte 0x1A. A character that cannot be
    // encoded becomes a question mark, so the field keeps its place and its length.
    QCOMPARE(bytes, QByteArray("\xB8,?,?,-0.5\r\n\x1A"));
}

void TestDeclarations::nameParts_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QStringList>("parts");
    // With two words the second is the family name and the middle stays empty. From the third word
    // on, everything belongs to the family name, as the four-word row shows, so a double surname
    // is not cut.
    QTest::newRow("two words, extra spaces") << QStringLiteral("  Мария   Иванова ") << QStringList{"Мария", "", "Иванова"};
    QTest::newRow("four words") << QStringLiteral("Анна Мария Петрова Иванова")
                                << QStringList{"Анна", "Мария", "Петрова Иванова"};
    QTest::newRow("one word") << QStringLiteral("Мария") << QStringList{"Мария", "", ""};
    QTest::newRow("blank") << QStringLiteral("   ") << QStringList{"", "", ""};
}

void TestDeclarations::nameParts()
{
    QFETCH(QString, full);
    QFETCH(QStringList, parts);
    const PersonName n = DeclarationService::nameParts(full);
    QCOMPARE((QStringList{n.first, n.middle, n.last}), parts);
}

void TestDeclarations::digits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("ok");
    QTest::newRow("four digits") << QStringLiteral("0123") << 4 << 4 << true;
    // The upper limit of 5 admits the whole text with its space, so only the character check can
    // refuse it. The line break row works the same way.
    QTest::newRow("leading space") << QStringLiteral(" 0123") << 4 << 5 << false;
    QTest::newRow("letter") << QStringLiteral("01a3") << 4 << 4 << false;
    // The minimum is 0, yet the empty text is refused: digits() needs at least one digit whatever
    // the limits.
    QTest::newRow("empty") << QString() << 0 << 10 << false;
    QTest::newRow("too long") << QStringLiteral("12345") << 4 << 4 << false;
    QTest::newRow("line break after the digits") << QStringLiteral("0123\n") << 4 << 5 << false;
    // The third character is a digit in Unicode but not one of 0 to 9. A check built on
    // QChar::isDigit would accept it.
    QTest::newRow("digits of another script") << QStringLiteral("01٢3") << 4 << 4 << false;
}

void TestDeclarations::digits()
{
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, ok);
    QCOMPARE(DeclarationService::digits(text, min, max), ok);
}

void TestDeclarations::cohort_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("egn");
    QTest::addColumn<bool>("old");
    QTest::newRow("31.12.1959") << QDate(1959, 12, 31) << QString() << true;
    // The EGN here says 1959 while the birth date says 1960, and the answer is false: a known
    // birth date wins and the EGN is read only when there is none.
    QTest::newRow("01.01.1960") << QDate(1960, 1, 1) << QStringLiteral("5912010000") << false;
    QTest::newRow("egn 1959") << QDate() << QStringLiteral("5912010000") << true;
    // An EGN carries the century in its month: 40 is added for births from 2000 on and 20 for
    // those before 1900. So month 52 is December 2059 and month 32 is December 1859.
    QTest::newRow("egn 2059") << QDate() << QStringLiteral("5952010000") << false;
    QTest::newRow("egn 1859") << QDate() << QStringLiteral("5932010000") << true;
    // A malformed EGN counts as not born before 1960, although its first six characters would read
    // as 1959.
    QTest::newRow("egn of 9 digits") << QDate() << QStringLiteral("591201000") << false;
    QTest::newRow("egn with a letter") << QDate() << QStringLiteral("59120100a0") << false;
}

void TestDeclarations::cohort()
{
    QFETCH(QDate, birth);
    QFETCH(QString, egn);
    QFETCH(bool, old);
    Employee e;
    e.birth_date = birth;
    e.egn = egn;
    QCOMPARE(DeclarationService::bornBefore1960(e), old);
}

void TestDeclarations::insuredCode()
{
    Employee civil;
    civil.contract_kind = QStringLiteral("civil");
    civil.insurance_profile = QStringLiteral("T2");
    Employee labour;
    labour.insurance_profile = QStringLiteral("T2");
    InsuredData stored;
    stored.insured_code = QStringLiteral("04");
    // The order of choice: a stored code wins over everything, then a civil contract gives 14 even
    // with profile T2, then profile T2 gives 03, and an employee with defaults gets 01.
    QCOMPARE(DeclarationService::insuredCodeOf(civil, {}), QStringLiteral("14"));
    QCOMPARE(DeclarationService::insuredCodeOf(labour, {}), QStringLiteral("03"));
    QCOMPARE(DeclarationService::insuredCodeOf(civil, stored), QStringLiteral("04"));
    QCOMPARE(DeclarationService::insuredCodeOf(Employee{}, {}), QStringLiteral("01"));
    // A code without a title of its own is shown as the word код and the number.
    QCOMPARE(DeclarationService::insuredCodeTitle(QStringLiteral("05")), QStringLiteral("код 05"));
    QCOMPARE(DeclarationService::insuredCodeTitle(QStringLiteral("10")), QStringLiteral("управител, член на съвет"));
}

void TestDeclarations::saveInsured_data()
{
    QTest::addColumn<int>("idKind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("error");
    QTest::newRow("code with spaces") << 0 << QStringLiteral(" 01 ") << 0 << QString();
    QTest::newRow("code 1") << 0 << QStringLiteral("1") << 0 << QStringLiteral("Кодът за вид осигурен е две цифри, например 01.");
    // Id kind 2 and group 9 raise no message of their own here, so the three-digit code is the one
    // thing reported.
    QTest::newRow("code 001") << 2 << QStringLiteral("001") << 9
                              << QStringLiteral("Кодът за вид осигурен е две цифри, например 01.");
    QTest::newRow("id kind 1") << 1 << QString() << 0
                               << QStringLiteral("Изберете дали лицето е с ЕГН, или с личен номер на чужденец или "
                                                 "служебен номер.");
    // Group 0 passes in the first row and stands for a group not given, so the tested bounds are
    // the values just outside it and 9.
    QTest::newRow("group 10") << 0 << QString() << 10 << QStringLiteral("Квалификационната група е от 1 до 9.");
    QTest::newRow("group -1") << 0 << QString() << -1 << QStringLiteral("Квалификационната група е от 1 до 9.");
}

void TestDeclarations::saveInsured()
{
    QFETCH(int, idKind);
    QFETCH(QString, code);
    QFETCH(int, group);
    QFETCH(QString, error);
    Firm f;
    InsuredData data;
    data.id_kind = idKind;
    data.insured_code = code;
    data.qual_group = group;
    // The state before the call is kept so that a refused save can be shown to have changed
    // nothing, not merely to have returned a message.
    const QString before = tuvel::test::snapshot(f.d());
    const OpResult r = f.service().saveInsured(f.employee, data);
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(tuvel::test::snapshot(f.d()), before);
        return;
    }
    QCOMPARE(r.id, f.employee);
    // The row passes the code with a space on either side; what is stored is the trimmed 01.
    QCOMPARE(f.service().insured(f.employee).insured_code, QStringLiteral("01"));
    QCOMPARE(f.lastAction(), QStringLiteral("Данни за декларациите на Петър Иванов Стоянов"));
}

void TestDeclarations::saveInsuredStoresEmptyTexts()
{
    Firm f;
    QCOMPARE(f.service().saveInsured(f.employee, InsuredData{}).error, QString());
    // A default InsuredData holds null strings, which could reach the database as NULL. In SQL
    // NULL = '' is not true, so a single NULL among these columns would make the count 0. The
    // termination date is the exception and must be NULL.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM employees WHERE id = ? AND insured_code = '' AND nkpd = '' "
                                    "AND kid = '' AND ekatte = '' AND contract_basis = '' AND end_reason = '' AND "
                                    "term_date IS NULL"),
                     {f.employee}),
             1);
    QCOMPARE(f.service().saveInsured(999, InsuredData{}).error, QStringLiteral("Служителят не съществува."));
}

void TestDeclarations::saveSettings_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("error");
    const QString eikError =
        QStringLiteral("ЕИК на разработчика е 9, 10 или 13 цифри; оставете празно, за да се записва ЕИК на фирмата.");
    // Activity row 0 is accepted although the message speaks of 1 to 99: it means not set. Row 100
    // below is the first value above the range.
    QTest::newRow("13 digits") << QStringLiteral("1234567890123") << 0 << QString() << QString();
    QTest::newRow("11 digits") << QStringLiteral("12345678901") << 1 << QString() << eikError;
    QTest::newRow("12 digits") << QStringLiteral("123456789012") << 1 << QString() << eikError;
    QTest::newRow("row 100") << QString() << 100 << QString()
                             << QStringLiteral("Поредният номер на основната икономическа дейност е от 1 до 99.");
    // The text is 51 letters and a leading space, so it stays over the limit of 50 even when the
    // space is trimmed.
    QTest::newRow("e-mail of 51") << QString() << 1 << (QStringLiteral(" ") + QString(51, QLatin1Char('a')))
                                  << QStringLiteral("Имейлът е до 50 знака, а телефонът до 20.");
}

void TestDeclarations::saveSettings()
{
    QFETCH(QString, source);
    QFETCH(int, row);
    QFETCH(QString, email);
    QFETCH(QString, error);
    Firm f;
    DeclarationSettings s;
    s.source_eik = source;
    s.activity_row = row;
    s.email = email;
    QCOMPARE(f.service().saveSettings(s).error, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(f.service().settings().source_eik, source);
    // An unset row number is stored as an empty text, not as 0, and is read back as 0.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'payroll.activity_row' AND value = ''")),
             1);
    QCOMPARE(f.service().settings().activity_row, 0);
}

void TestDeclarations::funds()
{
    Firm f;
    // A civil contract of 500.00: employee 11.98 % = 59.90, employer 15.82 % = 79.10, tax 44.01.
    const qint64 civil = f.hire(QStringLiteral("Гражданин Петров"), QStringLiteral("8001011234"),
                                QStringLiteral("2026-03-01"), QStringLiteral("contract_kind = 'civil', "
                                                                            "insurance_profile = 'CIV'"));
    const qint64 doc = f.payrollDocument(QStringLiteral("2026-03-31"), true);
    f.line(doc, f.employee, QStringLiteral("T3"), 100000, 13780, 8622, 19420);
    f.line(doc, civil, QStringLiteral("CIV"), 50000, 5990, 4401, 7910);
    // The pension fund and health shares are taken as percentages of the insurable amount, and doo
    // is what remains of the employee and employer parts together. Rounding differences therefore
    // land in doo, and the three sums still add up to the contributions on the payroll line.
    const FundTotals labour = f.service().funds(2026, 3, QStringLiteral("labour"));
    QCOMPARE(labour.upf.cents, 5000);   // 5 % of 1,000.00
    QCOMPARE(labour.ppf.cents, 0);
    QCOMPARE(labour.health.cents, 8000); // 8 %
    QCOMPARE(labour.doo.cents, 20200);  // 137.80 + 194.20 - 50.00 - 80.00
    QCOMPARE(labour.tax.cents, 8622);
    const FundTotals onlyCivil = f.service().funds(2026, 3, QStringLiteral("civil"));
    QCOMPARE(onlyCivil.upf.cents, 2500);
    QCOMPARE(onlyCivil.health.cents, 4000);
    QCOMPARE(onlyCivil.doo.cents, 7400); // 59.90 + 79.10 - 25.00 - 40.00
    // The civil line carries 44.01 of tax, but the civil total reports none, and the total for all
    // below has only the labour contract's 86.22. The contributions of both kinds do add up:
    // 202.00 + 74.00 = 276.00.
    QCOMPARE(onlyCivil.tax.cents, 0);
    const FundTotals all = f.service().funds(2026, 3, QStringLiteral("all"));
    QCOMPARE(all.doo.cents, 27600);
    QCOMPARE(all.tax.cents, 8622);
}

void TestDeclarations::form1Record()
{
    Firm f;
    f.march();
    const QList<Form1Record> records = f.service().form1(2026, 3);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).errors, QStringList());
    // The order of this list is the file format. The rates agree with the payroll line: 8.38 + 3.2
    // + 2.2 = 13.78 for the employee and 10.92 + 4.8 + 0.9 + 2.8 = 19.42 for the employer. The 168
    // equals 21 working days of 8 hours, and the initials come from the first and middle names.
    const QStringList expected{
        "3", "2026", "\"123456789\"", "\"7001011234\"", "0", "\"СТОЯНОВ\"", "\"ПИ\"", "1", "0", "0",
        "0", "0", "0", "0", "0", "0", "0", "0",
        "\"2188\"", "21", "0", "0", "0", "0", "0", "168", "0", "2", "\"6201\"", "1", "\"0000\"",
        "0", "0", "1000.00", "10.92", "8.38", "4.8", "3.2", "0.9", "0", "0", "2.8", "2.2",
        "0", "0", "1000.00", "0", "1000.00", "86.22", "775.98", "0", "0", "\"123456789\""};
    QCOMPARE(DeclarationService::form1Fields(records.at(0), 2026, 3, QStringLiteral("123456789"),
                                             QStringLiteral("123456789")),
             expected);
}

void TestDeclarations::form1File()
{
    Firm f;
    f.march();
    QString error;
    int count = 0;
    const QByteArray bytes = f.service().form1File(2026, 3, &error, &count);
    QCOMPARE(error, QString());
    QCOMPARE(count, 1);
    // The escaped bytes are СТОЯНОВ in Windows-1251, one byte a letter. The final EIK is the
    // company's own, since Firm leaves the developer's EIK empty.
    QVERIFY(bytes.startsWith("3,2026,\"123456789\",\"7001011234\",0,\"\xD1\xD2\xCE\xDF\xCD\xCE\xC2\""));
    QVERIFY(bytes.endsWith(",0,0,\"123456789\"\r\n\x1A"));
    // The 53 fields of form1Record have 52 commas between them; a comma let through from a text
    // field would raise the count.
    QCOMPARE(bytes.count(','), 52);
}

void TestDeclarations::form1Refusals()
{
    Firm f;
    f.march(false);
    QString error;
    QVERIFY(f.service().form1File(2026, 3, &error, nullptr).isEmpty());
    QCOMPARE(error, QStringLiteral("Първо осчетоводете ведомостта за 03.2026."));
    // The draft payroll still yields its record: form1() gives the data to look at, and only
    // form1File() insists on a posted document.
    QCOMPARE(f.service().form1(2026, 3).size(), 1);

    // A line of an employee without a name or an EGN.
    Firm g;
    const qint64 nobody = g.hire(QStringLiteral(""), QStringLiteral(""), QStringLiteral("2020-01-01"));
    g.line(g.payrollDocument(QStringLiteral("2026-03-31"), true), nobody, QStringLiteral("T3"), 100000, 13780, 8622,
           19420);
    // With the group set, the missing EGN and family name are all that is left to report. The
    // nameless person appears in the message under a substitute name.
    g.db->exec(QStringLiteral("UPDATE employees SET qual_group = 2 WHERE id = ?"), {nobody});
    QVERIFY(g.service().form1File(2026, 3, &error, nullptr).isEmpty());
    QCOMPARE(error, QStringLiteral("Декларация образец № 1 не може да бъде създадена. Лице без име: няма ЕГН (ЛНЧ) от "
                                   "9 или 10 цифри; няма фамилия."));

    Firm h;
    h.db->exec(QStringLiteral("UPDATE company SET eik = '12345' WHERE id = 1"));
    h.march();
    QVERIFY(h.service().form1File(2026, 3, &error, nullptr).isEmpty());
    QCOMPARE(error, QStringLiteral("Фирмата няма ЕИК от 9, 10 или 13 цифри: „Файл › Данни за фирмата“."));
}

// The company's missing data are named once, apart from the people's; every person who lacks something is named.
// The window asks the same refusal before it asks for a folder, and the export gives it without making one.
void TestDeclarations::form1RefusalNamesAll()
{
    Firm f;
    DeclarationSettings s = f.service().settings();
    s.kid.clear();
    s.activity_row = 0;
    // Saving settings with both values blank succeeds; their absence counts only when form 1 is
    // made.
    QCOMPARE(f.service().saveSettings(s).error, QString());
    const qint64 second = f.hire(QStringLiteral("Мария Иванова Петрова"), QStringLiteral("7502021234"),
                                 QStringLiteral("2021-05-01"));
    const qint64 third = f.hire(QStringLiteral("Иво Колев"), QString(), QStringLiteral("2022-05-01"),
                                QStringLiteral("qual_group = 3"));
    const qint64 doc = f.payrollDocument(QStringLiteral("2026-03-31"), true);
    for (const qint64 id : {f.employee, second, third})
        f.line(doc, id, QStringLiteral("T3"), 100000, 13780, 8622, 19420);
    // The constructor's employee is complete and is not named, though his line is in the same
    // payroll. The other two follow in the order they were hired and entered, not by alphabet.
    const QString expected = QStringLiteral(
        "Декларация образец № 1 не може да бъде създадена. Данни на фирмата („Данни за НАП“): няма код по КИД; няма "
        "номер на основната дейност. Мария Иванова Петрова: няма квалификационна група. Иво Колев: няма ЕГН (ЛНЧ) от "
        "9 или 10 цифри.");
    QString error;
    QVERIFY(f.service().form1File(2026, 3, &error, nullptr).isEmpty());
    QCOMPARE(error, expected);
    QCOMPARE(f.service().exportRefusal(QStringLiteral("d1"), QStringLiteral("2026-3")), expected);
    QTemporaryDir out;
    const DeclarationExport written =
        f.service().exportTo(QStringLiteral("d1"), QStringLiteral("2026-3"), out.path(), QDate(2026, 4, 10));
    QCOMPARE(written.error, expected);
    // The folder stays empty, with no subfolder left behind: the refusal comes before anything is
    // created on disk.
    QVERIFY(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // The other files' refusals before a folder: no posted payroll for Declaration 6, no tax withheld.
    QCOMPARE(f.service().exportRefusal(QStringLiteral("d6"), QStringLiteral("2026-4")),
             QStringLiteral("Първо осчетоводете ведомостта за 04.2026."));
    QCOMPARE(f.service().exportRefusal(QStringLiteral("d6tax"), QStringLiteral("2026-3")),
             QStringLiteral("През 03.2026 няма удържан данък: отбележете кога са изплатени заплатите."));
    // The same books that form 1 refuses are accepted for Declaration 6, which does not need the
    // activity code, the activity row or the people's groups.
    QCOMPARE(f.service().exportRefusal(QStringLiteral("d6"), QStringLiteral("2026-3")), QString());
}

// Each of the qualification data that is missing is named on its own; the activity's are the company's, the code
// the person's where the person has one of their own.
void TestDeclarations::form1Lacks_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("kid");
    QTest::addColumn<QString>("ownKid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("company");
    const QString noGroup = QStringLiteral("няма квалификационна група");
    const QString noKid = QStringLiteral("няма код по КИД");
    const QString noRow = QStringLiteral("няма номер на основната дейност");
    // Errors holds everything missing in the order group, code, row, and company holds the part of
    // it that belongs to the company. A missing group is the person's, so that row leaves company
    // empty.
    QTest::newRow("all there") << 2 << "6201" << "" << 1 << QStringList{} << QStringList{};
    QTest::newRow("the person's code") << 2 << "" << "4690" << 1 << QStringList{} << QStringList{};
    QTest::newRow("no activity code") << 2 << "" << "" << 1 << QStringList{noKid} << QStringList{noKid};
    QTest::newRow("no group") << 0 << "6201" << "" << 1 << QStringList{noGroup} << QStringList{};
    QTest::newRow("no activity row") << 2 << "6201" << "" << 0 << QStringList{noRow} << QStringList{noRow};
    QTest::newRow("none") << 0 << "" << "" << 0 << QStringList{noGroup, noKid, noRow} << QStringList{noKid, noRow};
}

void TestDeclarations::form1Lacks()
{
    QFETCH(int, group);
    QFETCH(QString, kid);
    QFETCH(QString, ownKid);
    QFETCH(int, row);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, company);
    Firm f;
    f.march();
    f.db->exec(QStringLiteral("UPDATE employees SET qual_group = ?, kid = ? WHERE id = ?"),
               {group, ownKid, f.employee});
    DeclarationSettings s = f.service().settings();
    s.kid = kid;
    s.activity_row = row;
    QCOMPARE(f.service().saveSettings(s).error, QString());
    // value(0) returns a default record when the list is empty, where at(0) would assert.
    const Form1Record r = f.service().form1(2026, 3).value(0);
    QCOMPARE(r.errors, errors);
    QCOMPARE(r.company_errors, company);
}

void TestDeclarations::form6File()
{
    Firm f;
    f.march();
    const QList<Form6Group> groups = f.service().form6(2026, 3);
    QCOMPARE(groups.size(), 1);
    QString error;
    const QByteArray bytes = f.service().form6File(groups, &error);
    QCOMPARE(error, QString());
    QVERIFY(bytes.endsWith("\r\n\x1A"));
    // Three bytes are cut off the end, CR, LF and 0x1A. Latin-1 maps each byte to one character,
    // so the Cyrillic name is garbled but the split and the ASCII fields compared below are right.
    const QStringList fields = QString::fromLatin1(bytes.left(bytes.size() - 3)).split(QLatin1Char(','));
    // A record has 6 leading fields, 4 slots of 13 fields and 1 last field: 6 + 52 + 1 = 59. The
    // slot size and count also explain the offsets 6 and 19 used below.
    QCOMPARE(fields.size(), 59);
    QCOMPARE(fields.mid(2, 4), (QStringList{"0", "\"office@alfa.bg\"", "\"0888 123456\"", ""}));
    // The single group fills the first slot: period, date, kind 5, then eight amounts. The sums
    // are those of funds() for the same line, 202.00, 50.00 and 80.00, and an amount of zero is
    // left blank. The month has two digits here, unlike the plain 3 of form 1.
    QCOMPARE(fields.mid(6, 13), (QStringList{"03", "2026", "31/03/2026", "0", "5", "202.00", "", "50.00", "", "80.00",
                                             "", "", ""}));
    QCOMPARE(fields.mid(19, 40), QStringList(40, QString()));
    QVERIFY(bytes.startsWith("\"123456789\",\"\xC0\xCB\xD4\xC0 \xCE\xCE\xC4\","));
    QVERIFY(f.service().form6File({}, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Няма суми за деклариране."));
}

void TestDeclarations::form6TaxAndSlots()
{
    Firm f;
    // Salaries of January and February paid in March: one tax line with both taxes.
    f.line(f.payrollDocument(QStringLiteral("2026-01-31"), true), f.employee, QStringLiteral("T3"), 100000, 13780, 8622,
           19420);
    f.line(f.payrollDocument(QStringLiteral("2026-02-28"), true), f.employee, QStringLiteral("T3"), 50000, 6890, 4311,
           9710);
    // The tax belongs to the month the salaries were paid in, not the month they were earned in.
    // Both dates are in March, so form6Tax(2026, 3) gathers the two payrolls.
    f.db->exec(QStringLiteral("INSERT INTO payroll_payments (year, month, paid_on) VALUES (2026, 1, '2026-03-05'), "
                              "(2026, 2, '2026-03-10')"));
    const QList<Form6Group> tax = f.service().form6Tax(2026, 3);
    QCOMPARE(tax.size(), 1);
    QCOMPARE(tax.at(0).kind, 8);
    QCOMPARE(tax.at(0).date, QDate(2026, 3, 31));
    // 86.22 for January and 43.11 for February make 129.33; the group is dated the last day of the
    // payment month.
    QCOMPARE(tax.at(0).amounts[6].cents, 12933);
    // Nine copies overflow two records of four slots: 4 + 4 + 1, so the third record has one slot
    // filled and the rest blank.
    QList<Form6Group> nine(9, tax.at(0));
    const QByteArray bytes = f.service().form6File(nine, nullptr);
    const QList<QByteArray> records = bytes.split('\n');
    QCOMPARE(records.size(), 4); // three records and the end byte
    // Splitting at LF leaves the CR at the end of each record, and chopped(1) removes it before
    // the fields are compared.
    const QStringList third = QString::fromLatin1(records.at(2).chopped(1)).split(QLatin1Char(','));
    QCOMPARE(third.size(), 59);
    QCOMPARE(third.mid(6, 13), (QStringList{"03", "2026", "31/03/2026", "0", "8", "", "", "", "", "", "", "129.33",
                                            ""}));
    QCOMPARE(third.mid(19, 39), QStringList(39, QString()));
}

void TestDeclarations::exportAndLog()
{
    Firm f;
    f.march();
    QTemporaryDir out;
    const DeclarationExport first = f.service().exportTo(QStringLiteral("d1"), QStringLiteral("2026-3"), out.path(),
                                                         QDate(2026, 4, 10));
    QCOMPARE(first.error, QString());
    QCOMPARE(first.path, out.filePath(QStringLiteral("Декларация 1 за 03-2026/EMPL2021.TXT")));
    QCOMPARE(first.records, 1);
    QFile written(first.path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file on disk must equal what form1File() returns, byte for byte. The comparison also
    // shows that both output pointers may be null.
    QCOMPARE(written.readAll(), f.service().form1File(2026, 3, nullptr, nullptr));
    const DeclarationExport again = f.service().exportTo(QStringLiteral("d6"), QStringLiteral("2026-3"), out.path(),
                                                         QDate(2026, 4, 10));
    QCOMPARE(again.error, QString());
    QVERIFY(again.path.endsWith(QStringLiteral("Декларация 6 вноски за 03-2026/NRA62007.TXT")));
    // Exporting the same period again overwrites without complaint and adds a second log row,
    // hence the count of 2 below. The log keeps the kind in capitals, D1, while exportTo() takes
    // d1.
    QCOMPARE(f.service().exportTo(QStringLiteral("d1"), QStringLiteral("2026-3"), out.path(), QDate(2026, 4, 10)).error,
             QString());
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'D1' AND year = 2026 AND "
                                    "month = 3 AND records = 1 AND created_by = ?"),
                     {Clerk}),
             2);
    const auto last = f.service().lastFile(QStringLiteral("D6"), 2026, 3);
    QVERIFY(last.has_value());
    QCOMPARE(last->file_name, QStringLiteral("NRA62007.TXT"));
    QCOMPARE(last->records, 1);
    QVERIFY(last->created_at.isValid());
    QVERIFY(!f.service().lastFile(QStringLiteral("D1"), 2026, 4).has_value());
}

void TestDeclarations::exportRefusals()
{
    Firm f;
    f.march(false);
    QTemporaryDir out;
    const QDate today(2026, 4, 10);
    // The kind is case-sensitive: D1 is how the log writes it, and exportTo() does not know it.
    QCOMPARE(f.service().exportTo(QStringLiteral("D1"), QStringLiteral("2026-3"), out.path(), today).error,
             QStringLiteral("Непознат вид файл."));
    QCOMPARE(f.service().exportTo(QStringLiteral("d6"), QStringLiteral("2026-3"), out.path(), today).error,
             QStringLiteral("Първо осчетоводете ведомостта за 03.2026."));
    QCOMPARE(f.service().exportTo(QStringLiteral("d6tax"), QStringLiteral("2026-3"), out.path(), today).error,
             QStringLiteral("През 03.2026 няма удържан данък: отбележете кога са изплатени заплатите."));
    // A file where the subfolder should be: nothing is written and nothing logged.
    Firm g;
    g.march();
    // A plain file bearing the name of the Declaration 1 subfolder makes creating that folder
    // fail.
    QFile blocker(out.filePath(QStringLiteral("Декларация 1 за 03-2026")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DeclarationExport failed = g.service().exportTo(QStringLiteral("d1"), QStringLiteral("2026-3"), out.path(), today);
    QVERIFY(failed.error.startsWith(QStringLiteral("Папката „")));
    QCOMPARE(g.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log")), 0);
    // A log row refused: no file, and none of the folders made for it stays, in the chosen folder or in a new one.
    g.db->exec(QStringLiteral("CREATE TRIGGER refused BEFORE INSERT ON declaration_log "
                              "BEGIN SELECT RAISE(ABORT, 'Отказан запис.'); END"));
    // Taken after the blocker was made, so it is part of the expected listing. Hidden entries are
    // included so that a leftover temporary file would show up too.
    const QStringList entries = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Declaration 6 has a different subfolder name, so the blocker is not in its way and the
    // export gets as far as the log row that the trigger refuses. The second folder does not exist
    // yet, so it would have to be made and then removed again.
    for (const QString &chosen : {out.path(), out.filePath(QStringLiteral("нова"))}) {
        const DeclarationExport unlogged = g.service().exportTo(QStringLiteral("d6"), QStringLiteral("2026-3"), chosen,
                                                                today);
        QVERIFY2(unlogged.error.contains(QStringLiteral("Отказан запис.")), qPrintable(unlogged.error));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeclarations)
#include "tst_declarations.moc"
