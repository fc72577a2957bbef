/*
 * Checks the rows, chips, styles, buttons and action keys that the views file.sec, file.gdpr and
 * file.gdr build from a company's data. Each test makes its own ViewCompany, changes its database,
 * its `today` or the process environment, and then asks for the view again, since a Table already
 * fetched is only a snapshot of the earlier state. The tests share no company, but the disk state
 * variable and the companies folder belong to the whole process and have to be put back.
 */
#include "viewfixture.h"

#include "services/companyregistry.h"
#include "views/fileviews.h"

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::texts;

namespace {

// The state cell of the overview's line that begins with `what`.
views::Row line(const views::Table &t, const QString &what)
{
    // Only rows of kind "row" are compared, so a section title with the same text is passed over
    // and its cells are never read. The whole row comes back, not one cell. Without a match the
    // result is a default Row with no cells, which diskStates() uses to tell that a line is
    // absent; other callers index cells[1] and need the line to exist.
    for (const views::Row &r : t.rows) {
        if (r.kind == QLatin1String("row") && r.cells.at(0).text == what)
            return r;
    }
    return {};
}

} // namespace

class TestSecurityViews : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after each data row, also when one fails,
    // so a disk state set by diskStates() can't leak into overviewLines().
    void cleanup() { qunsetenv("TUVEL_DISK_ENCRYPTION"); }
    void diskStates_data();
    void diskStates();
    void overviewLines();
    void personalData();
    void processingRegister();
};

// The encrypted case has 18 rows and the other two 19: the extra one is the advice line, shown
// whenever the state isn't "on". "maybe" stands for a value that is neither "on" nor "off"; it
// gives no chip and a muted cell, so an unknown state is not reported as an unencrypted disk.
void TestSecurityViews::diskStates_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("rows");
    QTest::newRow("encrypted") << QByteArray("on") << "Дискът е шифрован ✓" << "ok" << 18;
    QTest::newRow("not encrypted") << QByteArray("off") << "Дискът не е шифрован" << "danger bold" << 19;
    QTest::newRow("unknown") << QByteArray("maybe") << "" << "muted" << 19;
}

void TestSecurityViews::diskStates()
{
    QFETCH(QByteArray, state);
    QFETCH(QString, chip);
    test::ViewCompany c;
    // Has to come before the view is built, as the table depends on the variable's value.
    qputenv("TUVEL_DISK_ENCRYPTION", state);
    const views::Table t = c.view(QStringLiteral("file.sec"));
    QTEST(int(t.rows.size()), "rows");
    // Comparing emptiness first keeps chips[0] from being read when the table has no chip, as in
    // the unknown case.
    QCOMPARE(t.chips.isEmpty(), chip.isEmpty());
    if (!chip.isEmpty()) {
        QCOMPARE(t.chips[0].text, chip);
        QCOMPARE(t.chips[0].warn, state == "off");
    }
    QTEST(line(t, QStringLiteral("Шифроване от системата")).cells[1].style, "style");
    // A missing line comes back from line() without cells, so this asks for the advice to be
    // absent exactly when the disk is encrypted.
    QCOMPARE(line(t, QStringLiteral("Какво да направите")).cells.isEmpty(), state == "on");
    if (state != "on") {
        // The advice names what the system the program runs on has for it.
        const QString advice = texts(line(t, QStringLiteral("Какво да направите"))).at(1);
#if defined(Q_OS_LINUX)
        QCOMPARE(advice, QStringLiteral("шифровайте с LUKS диска с фирмените файлове (обикновено при инсталиране на системата)"));
#elif defined(Q_OS_WIN)
        QVERIFY(advice.contains(QStringLiteral("BitLocker")));
#elif defined(Q_OS_MACOS)
        QVERIFY(advice.contains(QStringLiteral("FileVault")));
#endif
#if !defined(Q_OS_WIN)
        QVERIFY(!advice.contains(QStringLiteral("BitLocker")));
#endif
    }
}

void TestSecurityViews::overviewLines()
{
    test::ViewCompany c;
    views::setCompaniesFolder(c.dir.path());
    // Four active users without a code and one inactive user with one: the expected "0 от 4" shows
    // that the inactive user counts neither in the total nor among those with a code.
    c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, totp_enabled, active) VALUES "
                              "('a', 'А', 0, 1), ('b', 'Б', 0, 1), ('c', 'В', 0, 1), ('d', 'Г', 0, 1), ('e', 'Д', 1, 0)"));
    const views::Table t = c.view(QStringLiteral("file.sec"));
    QCOMPARE(rowsOf(t, QStringLiteral("section")).size(), 4);
    QCOMPARE(buttons(t), (QStringList{"Лични данни=go:file.gdpr", "Шифрован архив=ui:declFile:sealed!"}));
    const views::Row notice = line(t, QStringLiteral("Напомняне в известията"));
    QCOMPARE(texts(notice).at(1), QStringLiteral("включено, докато дискът не е шифрован"));
    QCOMPARE(notice.cells[1].style, QStringLiteral("bold"));
    QCOMPARE(notice.actionKey, QStringLiteral("security:diskNotice:0"));
    QCOMPARE(line(t, QStringLiteral("Архиви на този компютър")).cells[1].text, QStringLiteral("няма"));
    QCOMPARE(line(t, QStringLiteral("Архиви на този компютър")).cells[1].style, QStringLiteral("warn"));
    QCOMPARE(line(t, QStringLiteral("Пароли")).cells[1].text, QStringLiteral("входът е без пароли"));
    const views::Row codes = line(t, QStringLiteral("Код от приложение"));
    QCOMPARE(codes.cells[1].text, QStringLiteral("0 от 4 потребители"));
    QCOMPARE(codes.cells[1].style, QStringLiteral("muted"));
    QCOMPARE(line(t, QStringLiteral("Лица в данните")).cells[1].text, QStringLiteral("0 служители · 0 контрагенти физически лица"));
    QCOMPARE(line(t, QStringLiteral("Срок за пазене на лични данни")).cells[1].text, QStringLiteral("не е зададен"));

    // The upsert works whether or not the new company already has a row for these keys.
    c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('gdpr.keep_years', '5'), ('security.disk_notice', '0') "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    QDir().mkpath(CompanyRegistry(c.dir.path()).backupsFolder());
    // The newer stamp is written first and the older second, so "последен" must follow the stamp
    // in the file name and not the order of writing: 20250305-140700 is shown as 05.03.2025 14:07.
    QVERIFY(CompanyRegistry::backup(*c.db, CompanyRegistry(c.dir.path()).backupsFolder() + "/company-20250305-140700.orx").ok());
    QVERIFY(CompanyRegistry::backup(*c.db, CompanyRegistry(c.dir.path()).backupsFolder() + "/company-20250301-090000.orx").ok());
    const views::Table after = c.view(QStringLiteral("file.sec"));
    // Set back before the last comparisons, because a failing QCOMPARE leaves the function at
    // once.
    views::setCompaniesFolder(QString());
    QCOMPARE(line(after, QStringLiteral("Архиви на този компютър")).cells[1].text, QStringLiteral("2 · последен на 05.03.2025 14:07"));
    QCOMPARE(line(after, QStringLiteral("Срок за пазене на лични данни")).cells[1].text,
             QStringLiteral("5 години след напускането или последния документ"));
}

void TestSecurityViews::personalData()
{
    test::ViewCompany c;
    // One day after the five-year term of the employee who left on 31.01.2020 has run out; the
    // term is counted from that day through 31.01.2025.
    c.today = QDate(2025, 2, 1);
    QCOMPARE(c.view(QStringLiteral("file.gdpr")).emptyText, QStringLiteral("Във файла няма служители и контрагенти физически лица."));
    c.db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents) VALUES "
                              "('Иван', '8001011234', '2015-01-01', '2020-01-31', 100000), ('Мая', '12', '2019-01-01', NULL, 100000)"));
    c.db->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES ('Петър Петров', '7501011234')"));
    const views::Table unset = c.view(QStringLiteral("file.gdpr"));
    QCOMPARE(unset.subtitle, QStringLiteral("срокът за пазене не е зададен"));
    QVERIFY(unset.chips.isEmpty());
    QCOMPARE(unset.rows[0].cells[4].text, QStringLiteral("Не е зададен срок за пазене."));

    c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('gdpr.keep_years', '5') "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    const views::Table t = c.view(QStringLiteral("file.gdpr"));
    // A ten-digit number keeps its first two digits, while the short "12" is masked entirely, so
    // nothing of it shows. An employee without a leaving day has no running term. The partner has
    // no documents, so his term counts as expired with an empty date, which makes two expired rows
    // for the chip.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Иван", "служител", "80••••••••", "31.01.2020", "срокът изтече"},
                                            {"Мая", "служител", "••••", "", "Работи във фирмата."},
                                            {"Петър Петров", "контрагент", "75••••••••", "", "срокът изтече"}}));
    QCOMPARE(t.rows[0].cells[4].style, QStringLiteral("warn bold"));
    // The key ends with the employee's database id, read back here rather than assumed.
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("ui:declFile:subject:employee-%1")
                                      .arg(c.db->scalar("SELECT id FROM employees WHERE name = 'Иван'").toLongLong()));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips[0].text, QStringLiteral("2 с изтекъл срок"));

    // The last day of the term still counts as kept, the other side of the boundary tested above.
    c.today = QDate(2025, 1, 31);
    QCOMPARE(c.view(QStringLiteral("file.gdpr")).rows[0].cells[4].text, QStringLiteral("Пази се до 31.01.2025 включително."));

    // An erased person stays listed, but muted and without an action key, so the row can't be
    // acted on again.
    c.db->exec(QStringLiteral("UPDATE partners SET anonymised = 1"));
    const views::Row erased = c.view(QStringLiteral("file.gdpr")).rows[2];
    QCOMPARE(erased.cells[0].style, QStringLiteral("muted"));
    QCOMPARE(erased.cells[4].text, QStringLiteral("Данните са заличени."));
    QVERIFY(erased.actionKey.isEmpty());

    // Paid with the payroll of January 2020: kept as the payrolls are, through 31.12.2070, his leaving day shown.
    const qint64 doc = c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, status) "
                                                 "VALUES ('ВЗ', 'payroll', '1', '2020-01-31', 'posted')"))
                           .lastInsertId()
                           .toLongLong();
    // The amounts agree with each other: 100000 less 13780 leaves 86220, a tenth of that is the
    // tax of 8622, and 77598 remains as net.
    c.db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                              "employee_cents, tax_cents, net_cents, employer_cents) SELECT ?, id, 100000, 100000, "
                              "13780, 8622, 77598, 18920 FROM employees WHERE name = 'Иван'"),
               {doc});
    // The same day on which the five-year term alone had expired, so the result shows that the
    // longer payroll term wins. Fifty years from the end of 2020 give 31.12.2070.
    c.today = QDate(2025, 2, 1);
    const views::Row paid = c.view(QStringLiteral("file.gdpr")).rows[0];
    QCOMPARE(paid.cells[3].text, QStringLiteral("31.01.2020"));
    QCOMPARE(paid.cells[4].text,
             QStringLiteral("Пази се до 31.12.2070 включително: ведомостите за заплати се пазят 50 години."));
}

void TestSecurityViews::processingRegister()
{
    test::ViewCompany c;
    // Emptied first, so the empty text is tested whatever rows a new company starts with.
    c.db->exec(QStringLiteral("DELETE FROM processing_register"));
    QCOMPARE(c.view(QStringLiteral("file.gdr")).emptyText, QStringLiteral("Регистърът е празен."));
    // Only three columns are filled, so the fourth cell has to show the "не е попълнено" warning.
    // The new id is kept because both the row key and the delete key end with it.
    const qint64 id = c.db->exec(QStringLiteral("INSERT INTO processing_register (activity, purpose, basis) VALUES ('Заплати', 'Плащане', 'чл. 6')"))
                          .lastInsertId()
                          .toLongLong();
    const views::Table t = c.view(QStringLiteral("file.gdr"));
    QCOMPARE(texts(t.rows[0]), (QStringList{"Заплати", "Плащане", "чл. 6", "не е попълнено"}));
    QCOMPARE(t.rows[0].cells[3].style, QStringLiteral("warn"));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("gdprreg:%1").arg(id));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("gdprreg:delete:%1").arg(id));
    QCOMPARE(t.rows[0].confirm.text, QStringLiteral("„Заплати“ ще бъде изтрита от регистъра на обработванията."));
    QCOMPARE(buttons(t).last(), QStringLiteral("Нова дейност=form:gdprreg:new!"));
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSecurityViews)
#include "tst_securityviews.moc"
