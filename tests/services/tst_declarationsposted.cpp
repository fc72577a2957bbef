// A posted month's Declaration 1 declares its payroll lines and the card's and the company's data they kept as they
// were worked out, whatever the employee's file or the company's data say since, and a declaration file counts as
// made only for the payroll that stands now.

#include "payrollfixture.h"

#include "services/assistant.h"

using namespace tuvel;
using tuvel::test::PayrollDesk;

namespace {

const QString Clerk = QStringLiteral("Иван Петров");

struct Staff : PayrollDesk {
    Staff() : PayrollDesk(Clerk) {}
    // Prepares and posts the month, stamped as posted at `at`; the payroll document's id.
    qint64 post(int month, const QString &at)
    {
        const qint64 made = prepareAndPost(month);
        if (made > 0)
            db->exec(QStringLiteral("UPDATE documents SET posted_at = ? WHERE id = ?"), {at, made});
        return made;
    }
    void logged(const QString &kind, int month, const QString &at)
    {
        const OpResult made = declarations().logFile(kind, 2026, month, QStringLiteral("F"), 1);
        QVERIFY2(made.ok(), qPrintable(made.error));
        db->exec(QStringLiteral("UPDATE declaration_log SET created_at = ? WHERE id = ?"), {at, made.id});
    }
    // The company's data of Declaration 1: its ЕИК, activity code 6201 and main activity row 1.
    void declaring(const QString &kid = QStringLiteral("6201"), int row = 1)
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, 'Алфа ООД', '123456789')"));
        DeclarationSettings settings;
        settings.kid = kid;
        settings.activity_row = row;
        QCOMPARE(declarations().saveSettings(settings).error, QString());
    }
    // The month's Declaration 1 file, its one record's fields 8, 19, 26, 28, 29, 34 and 46.
    QStringList declared(int month) const { return declared(month, {8, 19, 26, 28, 29, 34, 46}); }
    // Those of its one record's fields by their numbers, or what is in the way.
    QStringList declared(int month, const QList<int> &numbers) const
    {
        QString error;
        const QByteArray file = declarations().form1File(2026, month, &error, nullptr);
        if (!error.isEmpty())
            return {error};
        const QStringList lines = QString::fromLatin1(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (lines.size() != 2) // the record and the end of the file
            return lines;
        const QStringList f = lines.first().split(QLatin1Char(','));
        QStringList picked;
        for (const int no : numbers)
            picked << f.value(no - 1);
        return picked;
    }
    bool payrollNotice(const QDate &today) const
    {
        for (const Notice &n : NotificationService(d(), Clerk).notices(today, 10)) {
            if (n.kind == QLatin1String("payroll"))
                return true;
        }
        return false;
    }
};

} // namespace

class TestDeclarationsPosted : public QObject {
    Q_OBJECT

private slots:
    void form1ReadsTheLines_data();
    void form1ReadsTheLines();
    void form1KeepsTheCardOfTheMonth_data();
    void form1KeepsTheCardOfTheMonth();
    void draftTakesTheCardChange();
    void form1KeepsTheCompanyAndCohortOfTheMonth_data();
    void form1KeepsTheCompanyAndCohortOfTheMonth();
    void draftTakesTheCompanyChange_data();
    void draftTakesTheCompanyChange();
    void noticeAfterRepost();
};

// Иван, hired 01.01.2026 on 2 000,00, has May 2026 worked out and posted on his file of then; on 01.06 the file is
// changed. May has 21 weekdays, of which 1, 6 and 25 May (24 May's Sunday moved) are holidays: 18 working days, all
// worked. Labour on T3 at 8 hours: employee 13,78 % = 275,60; code 01, days "18" with 8 of a full 8 hours, 18 × 8 =
// 144 hours worked, ТЗПБ 0,9 %. A civil contract's fee is declared with code 14, no working time, no hours and no ТЗПБ.
void TestDeclarationsPosted::form1ReadsTheLines_data()
{
    QTest::addColumn<QString>("file"); // at posting
    QTest::addColumn<QString>("change"); // made on 01.06
    QTest::addColumn<bool>("lineHours"); // false: a line kept before the lines held their working day
    QTest::addColumn<qint64>("employee");
    QTest::addColumn<QStringList>("fields"); // 8, 19 (quoted), 26, 39
    const QString labour = QStringLiteral("contract_kind = 'labour', insurance_profile = 'T3', hours_per_day = 8");
    const QString t2 = QStringLiteral("insurance_profile = 'T2', hours_per_day = 4");
    QTest::newRow("T3 at 8 hours made T2 at 4")
        << labour << t2 << true << qint64(27560) << QStringList{"1", "\"1888\"", "144", "0.9"};
    // Such a line reads the working day of the file as it is: 18 × 4 = 72.
    QTest::newRow("a line kept without its working day")
        << labour << t2 << false << qint64(27560) << QStringList{"1", "\"1884\"", "72", "0.9"};
    // 2 000,00 less 25 % expenses is 1 500,00, over the minimum wage: insured, the employee's pension 6,58 %, УПФ 2,2 %
    // and health 3,2 %: 11,98 % = 179,70.
    QTest::newRow("civil contract made labour")
        << QStringLiteral("contract_kind = 'civil', insurance_profile = 'CIV'") << labour << true << qint64(17970)
        << QStringList{"14", "\"1800\"", "0", "0"};
}

void TestDeclarationsPosted::form1ReadsTheLines()
{
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(bool, lineHours);
    QFETCH(qint64, employee);
    QFETCH(QStringList, fields);
    Staff s;
    const qint64 ivan =
        s.hire(QStringLiteral("2026-01-01"), 200000, QStringLiteral("name = 'Иван Петров Иванов', egn = '8501011234', ")
                                                         + file);
    const qint64 may = s.post(5, QStringLiteral("2026-05-31T17:00:00"));
    QVERIFY(may > 0);
    QCOMPARE(s.payroll().payroll(2026, 5).rows.first().employee_cents.cents, employee);
    s.db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(change), {ivan});
    if (!lineHours)
        s.db->exec(QStringLiteral("UPDATE payroll_lines SET day_hours = NULL WHERE document_id = ?"), {may});

    const QList<Form1Record> records = s.declarations().form1(2026, 5);
    QCOMPARE(records.size(), 1);
    const QStringList f = DeclarationService::form1Fields(records.first(), 2026, 5, {}, {});
    QCOMPARE((QStringList{f.at(7), f.at(18), f.at(25), f.at(38)}), fields);
}

// Иван, hired 01.01.2026 on 2 000,00 under a labour contract on T3 at 8 hours, group 5 and activity 4690 on his card,
// has May posted; on 01.06 his card is changed and June posted; both files are made in July. May, 18 working days, is
// declared as it was worked out: code 01, "18" days with 8 of a full 8 hours, 144 hours, and the guarantee fund's base
// 2 000,00 (at the rate 0 of 2026). June has 22 working days, all worked, and declares the card as changed. A manager
// (code 10) is declared without working time or hours ("2200", 0) and, not being under a labour contract, without the
// guarantee fund's base; a code 10 typed on the card of an employee keeps that base. Either month's contributions are
// the same: 13,78 % of 2 000,00 = 275,60 of the employee's, on the insurable 2 000,00.
void TestDeclarationsPosted::form1KeepsTheCardOfTheMonth_data()
{
    QTest::addColumn<QString>("change"); // made on 01.06
    QTest::addColumn<bool>("lineCard"); // false: May's line kept before the lines held the card's data
    QTest::addColumn<QStringList>("may");
    QTest::addColumn<QStringList>("june");
    const QStringList asWorked{"1", "\"1888\"", "144", "5", "\"4690\"", "2000.00", "2000.00"};
    QTest::newRow("made a manager")
        << QStringLiteral("contract_kind = 'management'") << true << asWorked
        << QStringList{"10", "\"2200\"", "0", "5", "\"4690\"", "2000.00", "0"};
    QTest::newRow("insured code typed as 10")
        << QStringLiteral("insured_code = '10'") << true << asWorked
        << QStringList{"10", "\"2200\"", "0", "5", "\"4690\"", "2000.00", "2000.00"};
    // Without an activity of his own he is declared with the company's.
    QTest::newRow("group and activity changed")
        << QStringLiteral("qual_group = 2, kid = ''") << true << asWorked
        << QStringList{"1", "\"2288\"", "176", "2", "\"6201\"", "2000.00", "2000.00"};
    // Such a line reads the card as it is.
    QTest::newRow("a line kept without the card's data")
        << QStringLiteral("contract_kind = 'management'") << false
        << QStringList{"10", "\"1800\"", "0", "5", "\"4690\"", "2000.00", "0"}
        << QStringList{"10", "\"2200\"", "0", "5", "\"4690\"", "2000.00", "0"};
}

void TestDeclarationsPosted::form1KeepsTheCardOfTheMonth()
{
    QFETCH(QString, change);
    QFETCH(bool, lineCard);
    QFETCH(QStringList, may);
    QFETCH(QStringList, june);
    Staff s;
    s.declaring();
    const qint64 ivan = s.hire(QStringLiteral("2026-01-01"), 200000,
                               QStringLiteral("name = 'Иван Петров Иванов', egn = '8501011234', contract_kind = "
                                              "'labour', insurance_profile = 'T3', hours_per_day = 8, qual_group = 5, "
                                              "kid = '4690'"));
    const qint64 mayDoc = s.post(5, QStringLiteral("2026-05-31T17:00:00"));
    QVERIFY(mayDoc > 0);
    if (!lineCard)
        s.db->exec(QStringLiteral("UPDATE payroll_lines SET management = NULL, insured_code = NULL, qual_group = NULL, "
                                  "kid = NULL WHERE document_id = ?"),
                   {mayDoc});
    s.db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(change), {ivan});
    QVERIFY(s.post(6, QStringLiteral("2026-06-30T17:00:00")) > 0);
    for (const int month : {5, 6})
        QCOMPARE(s.payroll().payroll(2026, month).rows.first().employee_cents.cents, qint64(27560));

    QCOMPARE(s.declared(5), may);
    QCOMPARE(s.declared(6), june);
}

// May prepared with Иван on group 5 and no code of his own; before it is posted his card is given group 3 and the
// code 10: the draft's line takes them, and May is declared with them (code 10 without working time or hours, the
// guarantee fund's base kept, as he is not a manager).
void TestDeclarationsPosted::draftTakesTheCardChange()
{
    Staff s;
    s.declaring();
    const qint64 ivan = s.hire(QStringLiteral("2026-01-01"), 200000,
                               QStringLiteral("name = 'Иван Петров Иванов', egn = '8501011234', qual_group = 5, "
                                              "insurance_profile = 'T3'"));
    const OpResult draft = s.payroll().prepare(2026, 5);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    InsuredData card = s.declarations().insured(ivan);
    card.qual_group = 3;
    card.insured_code = QStringLiteral("10");
    QCOMPARE(s.declarations().saveInsured(ivan, card).error, QString());
    QCOMPARE(s.documents().post(draft.id).error, QString());
    QCOMPARE(s.declared(5), (QStringList{"10", "\"1800\"", "0", "3", "\"6201\"", "2000.00", "2000.00"}));
}

// Иван, born 01.01.1985 by his ЕГН, is on T3 with group 5 and no activity code of his own; the company's activity
// is 6201, its main activity row 1. May is posted; on 01.06 the company's activity becomes 4690 on row 7, or his
// birth date is corrected to 01.03.1955, and June is posted; both files are made in July. Fields 29, 30 and the
// split of 35, 36, 42 and 43: born after 1959, ДОО 10,92 % and 8,38 %, УПФ 2,8 % and 2,2 %; born before 1960, ДОО
// 13,72 % and 10,58 % and no УПФ. A line kept before the lines held these reads them as they are; one kept while the
// company had no activity reads the company's as entered since.
void TestDeclarationsPosted::form1KeepsTheCompanyAndCohortOfTheMonth_data()
{
    QTest::addColumn<bool>("companyAtPosting"); // false: May posted with no activity entered, 6201 on row 1 since
    QTest::addColumn<QString>("kid"); // the company's activity from 01.06, empty: unchanged
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("born"); // the birth date from 01.06, empty: unchanged
    QTest::addColumn<bool>("lineKept"); // false: May's line kept before the lines held them
    QTest::addColumn<QStringList>("may");
    QTest::addColumn<QStringList>("june");
    const QStringList young{"10.92", "8.38", "2.8", "2.2"};
    const QStringList old{"13.72", "10.58", "0", "0"};
    const QStringList first = QStringList{"\"6201\"", "1"} + young;
    const QStringList moved = QStringList{"\"4690\"", "7"} + young;
    const QStringList firstOld = QStringList{"\"6201\"", "1"} + old;
    QTest::newRow("company's activity changed") << true << "4690" << 7 << QString() << true << first << moved;
    QTest::newRow("born before 1960 entered")
        << true << QString() << 0 << "1955-03-01" << true << first << firstOld;
    QTest::newRow("activity changed, a line kept without it") << true << "4690" << 7 << QString() << false << moved
                                                              << moved;
    QTest::newRow("born before 1960 entered, a line kept without it")
        << true << QString() << 0 << "1955-03-01" << false << firstOld << firstOld;
    QTest::newRow("posted before the company's activity was entered")
        << false << QString() << 0 << QString() << true << first << first;
}

void TestDeclarationsPosted::form1KeepsTheCompanyAndCohortOfTheMonth()
{
    QFETCH(bool, companyAtPosting);
    QFETCH(QString, kid);
    QFETCH(int, row);
    QFETCH(QString, born);
    QFETCH(bool, lineKept);
    QFETCH(QStringList, may);
    QFETCH(QStringList, june);
    Staff s;
    if (companyAtPosting)
        s.declaring();
    else
        s.declaring(QString(), 0);
    const qint64 ivan = s.hire(QStringLiteral("2026-01-01"), 200000,
                               QStringLiteral("name = 'Иван Петров Иванов', egn = '8501011234', contract_kind = "
                                              "'labour', insurance_profile = 'T3', hours_per_day = 8, qual_group = 5"));
    const qint64 mayDoc = s.post(5, QStringLiteral("2026-05-31T17:00:00"));
    QVERIFY(mayDoc > 0);
    if (!lineKept)
        s.db->exec(QStringLiteral("UPDATE payroll_lines SET company_kid = NULL, activity_row = NULL, born_before_1960 = "
                                  "NULL WHERE document_id = ?"),
                   {mayDoc});
    if (!companyAtPosting)
        s.declaring();
    if (!kid.isEmpty())
        s.declaring(kid, row);
    if (!born.isEmpty())
        s.db->exec(QStringLiteral("UPDATE employees SET birth_date = ? WHERE id = ?"), {born, ivan});
    QVERIFY(s.post(6, QStringLiteral("2026-06-30T17:00:00")) > 0);

    const QList<int> fields{29, 30, 35, 36, 42, 43};
    QCOMPARE(s.declared(5, fields), may);
    QCOMPARE(s.declared(6, fields), june);
}

// May prepared while the company's activity is 6201 on row 1; before it is posted the activity becomes 4690 on row
// 7, or is cleared first: the draft's lines take it, and May is declared with it, also once the activity has become
// 4711 on row 9.
void TestDeclarationsPosted::draftTakesTheCompanyChange_data()
{
    QTest::addColumn<bool>("clearedFirst");
    QTest::newRow("changed") << false;
    QTest::newRow("cleared, then entered") << true;
}

void TestDeclarationsPosted::draftTakesTheCompanyChange()
{
    QFETCH(bool, clearedFirst);
    Staff s;
    s.declaring();
    s.hire(QStringLiteral("2026-01-01"), 200000,
           QStringLiteral("name = 'Иван Петров Иванов', egn = '8501011234', qual_group = 5, insurance_profile = 'T3'"));
    const OpResult draft = s.payroll().prepare(2026, 5);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    if (clearedFirst)
        s.declaring(QString(), 0);
    s.declaring(QStringLiteral("4690"), 7);
    QCOMPARE(s.documents().post(draft.id).error, QString());
    QCOMPARE(s.declared(5, {29, 30}), (QStringList{"\"4690\"", "7"}));
    s.declaring(QStringLiteral("4711"), 9);
    QCOMPARE(s.declared(5, {29, 30}), (QStringList{"\"4690\"", "7"}));
}

// March posted, its Declarations 1 and 6 made on 10.04; March reversed on 15.04 and posted anew on 16.04: the files
// of 10.04 declare the payroll reversed, and the home page asks for the month's files again until one is made.
void TestDeclarationsPosted::noticeAfterRepost()
{
    Staff s;
    s.hire(QStringLiteral("2026-01-01"), 200000, QStringLiteral("name = 'Иван Петров Иванов', egn = '8501011234'"));
    const QDate today(2026, 4, 20);
    const qint64 first = s.post(3, QStringLiteral("2026-03-31T17:00:00"));
    QVERIFY(first > 0);
    QVERIFY(s.payrollNotice(today));
    s.logged(QStringLiteral("D1"), 3, QStringLiteral("2026-04-10T09:00:00"));
    s.logged(QStringLiteral("D6"), 3, QStringLiteral("2026-04-10T09:00:00"));
    QVERIFY(!s.payrollNotice(today));

    QVERIFY(s.declarations().filesBeforeStorno(first).contains(QStringLiteral("подайте коригиращи в портала на НАП")));
    QCOMPARE(s.documents().storno(first, QDate(2026, 4, 15)).error, QString());
    QVERIFY(s.post(3, QStringLiteral("2026-04-16T10:00:00")) > 0);
    QVERIFY(!s.declarations().madeFile(QStringLiteral("D1"), 2026, 3));
    QVERIFY(!s.declarations().madeFile(QStringLiteral("D6"), 2026, 3));
    QVERIFY(s.declarations().lastFile(QStringLiteral("D1"), 2026, 3));
    QVERIFY(s.payrollNotice(today));

    // A file made in the second of the posting is of that payroll.
    s.logged(QStringLiteral("D1"), 3, QStringLiteral("2026-04-16T10:00:00"));
    QVERIFY(!s.payrollNotice(today));
    QCOMPARE(s.declarations().madeFile(QStringLiteral("D1"), 2026, 3)->created_at,
             QDateTime(QDate(2026, 4, 16), QTime(10, 0)));
}

QTEST_GUILESS_MAIN(TestDeclarationsPosted)
#include "tst_declarationsposted.moc"
