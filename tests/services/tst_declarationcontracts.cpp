/*
 * Tests the notices of employment contracts, the split of insurance contributions by fund, and the
 * declarations worked out from a posted payroll. Staff fills a set of books with a company, and
 * the tests add employees and agreements as table rows. For the notices, employmentRecords turns
 * those rows into records, employmentFile writes them as XML, and exportTo also saves the file,
 * logs it and marks the records sent, which takes them off the pending list until unmarkSent. The
 * payroll tests must prepare and post a month before its declarations are read. Tests build their
 * own Staff, so no data passes from one to the next.
 */
#include "bookfixture.h"

#include "services/declarations.h"
#include "services/documents.h"
#include "services/payroll.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace tuvel;
using tuvel::test::Books;

namespace {

// The user the services act for unless a test passes another. The name is also expected in the
// sent_by column of the marks.
const QString Clerk = QStringLiteral("Иван Петров");

// The books the tests start from, with helpers that insert rows directly and others that put the
// service's answers into text, so that one QCOMPARE covers a whole list and shows the difference
// when it fails.
struct Staff : Books {
    Staff()
    {
        // The nine digits return in the file's eik element and in the name of the exported file,
        // so changing them here breaks those expectations.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, 'Алфа ООД', '123456789')"));
        // The company's activity code stands in for an employee without one of his own: hire()
        // sets none, and the file then says codekid=6201.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES ('payroll.kid', '6201')"));
    }

    // Makes a new service on every call, so a test that changes a table by SQL reads the change
    // with its next call.
    DeclarationService service(const QString &user = Clerk) const { return DeclarationService(d(), user); }

    // A labour employee with complete declaration codes; `columns` overrides them as SQL assignments.
    qint64 hire(const QString &name, const QString &hired, const QString &columns = {})
    {
        // Everyone hired here has the same EGN, which begins with 700101, a birth on 01.01.1970.
        // They all belong to the cohort "new", born after 1959. Tests tell people apart by name or
        // by the id returned.
        const qint64 id =
            db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, nkpd, ekatte, "
                                    "contract_basis, end_reason) VALUES (?, '7001011234', ?, 150000, '25121001', "
                                    "'68134', '001', '325')"),
                     {name, hired})
                .lastInsertId()
                .toLongLong();
        // The assignments become part of the statement's text, so string values need their own SQL
        // quotes; the id alone is bound. Running after the insert, they win over the defaults
        // above.
        if (!columns.isEmpty())
            db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    qint64 agreement(qint64 employee, const QString &day, qint64 salary, const QString &basis = QStringLiteral(""))
    {
        // An agreement saved without a basis gives a record that is not ready to file, which
        // recordProblems() and agreementBasis() rely on. The id returned is the refId of the
        // change's record.
        return db->exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, salary_cents, "
                                       "basis_code) VALUES (?, ?, ?, ?)"),
                        {employee, day, salary, basis})
            .lastInsertId()
            .toLongLong();
    }

    // Every record as "employee kind ref date due | problems".
    QStringList records(bool onlyPending = false) const
    {
        // A record without problems ends in "| " with the space, so expected texts must keep it.
        // The two dates and the problems go in with one arg() call, so a percent sign in a
        // problem's text would not be taken for a place marker.
        QStringList list;
        for (const EmploymentRecord &r : service().employmentRecords(onlyPending))
            list << QStringLiteral("%1 %2 %3 %4 %5 | %6")
                        .arg(r.employeeId)
                        .arg(r.kind)
                        .arg(r.refId)
                        .arg(r.date.toString(Qt::ISODate), r.due.toString(Qt::ISODate),
                             r.problems.join(QStringLiteral("; ")));
        return list;
    }

    QString splitsText(const QDate &day) const
    {
        // A split that is found and agrees with the payroll's rates reads "T3/new/found+ok", one
        // that disagrees "T3/new/found", and a profile without a split "T9/new/". The order is the
        // service's own, so the tests check that too.
        QStringList list;
        for (const SplitRow &s : service().splits(day))
            list << QStringLiteral("%1/%2/%3%4").arg(s.profile, s.cohort, s.found ? QStringLiteral("found") : QString(),
                                                     s.consistent ? QStringLiteral("+ok") : QString());
        return list.join(QLatin1Char(' '));
    }
};

// The child elements of every "rowenum" of the file, as "tag=value" lists; one row "not well formed" otherwise.
QList<QStringList> rowsOf(const QByteArray &file)
{
    // The reader moves forward once, so the rows and the tags in them keep the order of the file.
    // The tests compare whole rows and positions in them, which makes a moved element a failure.
    QXmlStreamReader xml(file);
    QList<QStringList> rows;
    while (xml.readNextStartElement()) {
        // Going on without skipping steps inside these two elements: the next call then finds
        // their first child. The other elements outside a row, such as eik, are skipped with all
        // they contain.
        if (xml.name() == QLatin1String("etzemploy") || xml.name() == QLatin1String("contract"))
            continue;
        if (xml.name() != QLatin1String("rowenum")) {
            xml.skipCurrentElement();
            continue;
        }
        QStringList row;
        // Reads to the end tag of the row. An element nested inside a field would be an error for
        // readElementText, and the check after the loop reports it.
        while (xml.readNextStartElement()) {
            const QString tag = xml.name().toString();
            row << tag + QLatin1Char('=') + xml.readElementText();
        }
        rows << row;
    }
    // The reader's message comes back as a row, so a comparison fails with the reason in view
    // instead of an empty list.
    if (xml.hasError())
        return {{QStringLiteral("not well formed: ") + xml.errorString()}};
    return rows;
}

// The employee who ends on 20.07.2025 after paid leave across the new year and in July.
qint64 leaver(Staff &s)
{
    // Hired in 2020, before the register's first day, so the end of the contract is the one record
    // this employee gives.
    const qint64 id = s.hire(QStringLiteral("Пенка Колева"), QStringLiteral("2020-01-15"),
                             QStringLiteral("left_on = '2025-07-20'"));
    // The notice reports leave used in the year of the end: the December days fall in 2024 and
    // stay out, and so does the sick leave, whose four weekdays would otherwise raise the 7 days
    // to 11.
    s.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES (?, 'paid_leave', "
                              "'2024-12-28', '2025-01-03'), (?, 'paid_leave', '2025-07-14', '2025-07-18'), (?, 'sick', "
                              "'2025-07-01', '2025-07-04')"),
               {id, id, id});
    return id;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row; the column names and types must
// match its QFETCH lines.
class TestDeclarationContracts : public QObject {
    Q_OBJECT
private slots:
    void splits();
    void saveSplitRefuses_data();
    void saveSplitRefuses();
    void saveSplitStoresAndDates();
    void saveSplitOfAPostedMonth_data();
    void saveSplitOfAPostedMonth();
    void records();
    void recordProblems();
    void fileOfChangeAndEnd();
    void vacationDaysOfTheNoticesYear();
    void fileEscapesAndRefuses();
    void markAndUnmark();
    void agreementBasis_data();
    void agreementBasis();
    void exportSendsAgainAfterUnmark();
    void exportKeepsTheDaysEarlierBatches();
    void declaration6AgreesWithJournal();
};

void TestDeclarationContracts::splits()
{
    Staff s;
    const QDate day(2026, 3, 31);
    // Four profiles with two cohorts each, "new" before "old". The seeded splits all agree with
    // the payroll's own rates.
    QCOMPARE(s.splitsText(day), QStringLiteral("T3/new/found+ok T3/old/found+ok T2/new/found+ok T2/old/found+ok "
                                               "T1/new/found+ok T1/old/found+ok CIV/new/found+ok CIV/old/found+ok"));
    const SplitRow first = s.service().splits(day).first();
    QCOMPARE(first.valid_from, QDate(2026, 1, 1));
    // Rates are percentages held in millionths: 10 920 000 is 10,92 %, and 2 200 000 is 2,20 %.
    QCOMPARE(first.rates.doo_employer.micros, 10920000);
    QCOMPARE(first.rates.upf_employee.micros, 2200000);
    // The payroll's employer rate raised: only the T3 rows disagree. Before the first split there is none.
    s.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('payroll.employer_rate', "
                              "'2026-03-01', '19')"));
    QCOMPARE(s.splitsText(day), QStringLiteral("T3/new/found T3/old/found T2/new/found+ok T2/old/found+ok "
                                               "T1/new/found+ok T1/old/found+ok CIV/new/found+ok CIV/old/found+ok"));
    QVERIFY(!s.splitsText(QDate(2025, 12, 31)).contains(QStringLiteral("found")));
    // A profile without a split.
    s.db->exec(QStringLiteral("INSERT INTO insurance_profiles (code, name, sort) VALUES ('T9', 'Нов вид', 99)"));
    // Sort 99 puts the profile last, so the end of the text is enough to check. It is listed
    // although it has no split, which lets a user see what is still to be entered.
    QVERIFY(s.splitsText(day).endsWith(QStringLiteral("T9/new/ T9/old/")));
}

void TestDeclarationContracts::saveSplitRefuses_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("cohort");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<bool>("auditor");
    QTest::addColumn<QString>("message");
    const QDate day(2026, 7, 1);
    // An unknown profile and an unknown cohort share one message, so the rows below differ in
    // which of the two is wrong.
    const QString which = QStringLiteral("Изберете вид осигурен и дали лицето е родено преди 1960 г.");
    const QString range = QStringLiteral("Вноските са проценти от 0 до 100.");
    QTest::newRow("unknown profile") << "T7" << "new" << day << qint64(0) << false << which;
    // The cohort is compared with its case: "NEW" is not "new".
    QTest::newRow("cohort not new or old") << "T3" << "NEW" << day << qint64(0) << false << which;
    QTest::newRow("no date") << "T3" << "old" << QDate() << qint64(0) << false
                             << QStringLiteral("Въведете датата, от която важи разбивката.");
    // 100 000 001 millionths is 100,000001 %, the smallest step above the limit. Exactly 100 % is
    // accepted, as saveSplitStoresAndDates() shows.
    QTest::newRow("above 100 %") << "T3" << "new" << day << qint64(100000001) << false << range;
    QTest::newRow("negative") << "T3" << "new" << day << qint64(-10000) << false << range;
    // The input itself is valid here, so the refusal comes from the user's rights. The text is
    // just the start of the message, which the test compares as a prefix.
    QTest::newRow("no right") << "T3" << "new" << day << qint64(0) << true << QStringLiteral("Нямате право");
}

void TestDeclarationContracts::saveSplitRefuses()
{
    QFETCH(QString, profile);
    QFETCH(QString, cohort);
    QFETCH(QDate, from);
    QFETCH(qint64, rate);
    QFETCH(bool, auditor);
    QFETCH(QString, message);
    Staff s;
    const QString user = auditor ? s.auditor() : Clerk;
    const QString table = QStringLiteral("SELECT group_concat(profile || cohort || valid_from || ppf) FROM insurance_split");
    // The table as one text, read before and after the call: a refused split must leave no row and
    // no changed rate behind.
    const QString before = s.db->scalar(table).toString();
    FundRates r;
    // The rate under test goes into one field and the others keep their defaults, so the range
    // message can be laid to this one.
    r.ppf = Decimal{rate};
    const OpResult result = s.service(user).saveSplit(profile, cohort, from, r);
    QVERIFY2(result.error.startsWith(message), qPrintable(result.error));
    QCOMPARE(s.db->scalar(table).toString(), before);
}

void TestDeclarationContracts::saveSplitStoresAndDates()
{
    Staff s;
    // The fifth rate, ppf, is 100 % and the last, upf_employee, 0 %: both ends of the range are
    // allowed.
    FundRates r{Decimal{12000000}, Decimal{8380000}, Decimal{4800000}, Decimal{3200000},
                Decimal{100000000}, Decimal{1500000}, Decimal{0}};
    QCOMPARE(s.service().saveSplit(QStringLiteral("T3"), QStringLiteral("new"), QDate(2026, 7, 1), r).error, QString());
    r.doo_employer = Decimal{11500000};
    // The same profile, cohort and date as the call above, so this corrects the stored split and
    // adds no second one: 12 % becomes 11,5 % and the count below stays 1.
    QCOMPARE(s.service().saveSplit(QStringLiteral("T3"), QStringLiteral("new"), QDate(2026, 7, 1), r).error, QString());
    // The rates are stored as plain decimals without trailing zeros: 11 500 000 millionths reads
    // 11.5.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT doo_employer || '|' || ppf || '|' || upf_employer || '|' || "
                                         "upf_employee FROM insurance_split WHERE profile = 'T3' AND cohort = 'new' AND "
                                         "valid_from = '2026-07-01'"))
                 .toString(),
             QStringLiteral("11.5|100|1.5|0"));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM insurance_split WHERE valid_from = '2026-07-01'")), 1);
    // The log's newest line names the profile and the day the split applies from.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Разбивка на вноските по фондове за T3 от 01.07.2026"));
    // The flag picks the cohort, false for "new" and true for "old". A day reads the latest split
    // that has begun by then: 01.07 the new 11,5 %, 30.06 still the seeded 10,92 %, and a day
    // before the first split gives no value.
    QCOMPARE(s.service().rates(QStringLiteral("T3"), false, QDate(2026, 7, 1))->doo_employer.micros, 11500000);
    QCOMPARE(s.service().rates(QStringLiteral("T3"), false, QDate(2026, 6, 30))->doo_employer.micros, 10920000);
    QVERIFY(!s.service().rates(QStringLiteral("T3"), false, QDate(2025, 12, 31)).has_value());
    // The other cohort keeps its split.
    QCOMPARE(s.service().rates(QStringLiteral("T3"), true, QDate(2026, 7, 1))->doo_employer.micros, 13720000);
}

// A split that a posted month's payroll and its Declaration 1 read keeps its rates for that month: a change is
// refused until the payroll is reversed. The month reads the split of its first day, the payroll as its
// Declaration 1.
void TestDeclarationContracts::saveSplitOfAPostedMonth_data()
{
    QTest::addColumn<QString>("cohort");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<bool>("laterSplit"); // the seeded rates again from 01.07.2026, before October is posted
    QTest::addColumn<QString>("error");
    // The earliest date offered is the first day after the posted month: for October, 01.11.2026.
    const QString refused = QStringLiteral("Ведомостта за 10.2026 е осчетоводена със сегашната стойност на „Вноски по "
                                           "фондове: T3, родени след 1959 г.“. Първо сторнирайте ведомостта или "
                                           "въведете стойност в сила от 01.11.2026 или по-късно.");
    // The same date as the seeded split, so it would overwrite the very rates October was worked
    // out with.
    QTest::newRow("from January") << "new" << QDate(2026, 1, 1) << false << refused;
    QTest::newRow("from October") << "new" << QDate(2026, 10, 1) << false << refused;
    // It changes no existing split, but on 01.10.2026 it would be the latest one begun and take
    // the place of January's. That is enough to refuse it.
    QTest::newRow("from 15 March") << "new" << QDate(2026, 3, 15) << false << refused;
    // October reads the split of 01.10: one from the 2nd is November's, and October's declaration keeps its rates.
    QTest::newRow("from 2 October") << "new" << QDate(2026, 10, 2) << false << QString();
    QTest::newRow("from next year") << "new" << QDate(2027, 1, 1) << false << QString();
    // October reads the split from 01.07.2026, which the new one does not reach.
    QTest::newRow("from January, a later split") << "new" << QDate(2026, 1, 1) << true << QString();
    // The one employee paid in October was born in 1970 and reads the cohort "new", so nothing
    // posted depends on this split.
    QTest::newRow("the other cohort from January") << "old" << QDate(2026, 1, 1) << false << QString();
}

void TestDeclarationContracts::saveSplitOfAPostedMonth()
{
    QFETCH(QString, cohort);
    QFETCH(QDate, from);
    QFETCH(bool, laterSplit);
    QFETCH(QString, error);
    Staff s;
    // The accounts the payroll's entries stand on. They must exist before the month is posted.
    for (const char *code : {"604", "605"})
        s.account(QString::fromLatin1(code), QStringLiteral("expense"));
    for (const char *code : {"421", "454", "461"})
        s.account(QString::fromLatin1(code), QStringLiteral("passive"));
    // Born in 1970, on the general profile: 2 000,00 a month.
    s.hire(QStringLiteral("Анна Иванова"), QStringLiteral("2020-01-01"), QStringLiteral("salary_cents = 200000"));
    // Kept before any change, both as the rates of the later split and as the start of the changed
    // ones. The seeded split begins on this very day, so there is a value to take.
    const FundRates seeded = *s.service().rates(QStringLiteral("T3"), false, QDate(2026, 1, 1));
    // Must come before the payroll is posted, so that October is worked out while this split is
    // already the one in force.
    if (laterSplit)
        QVERIFY(s.service().saveSplit(QStringLiteral("T3"), QStringLiteral("new"), QDate(2026, 7, 1), seeded).ok());
    // Preparing only makes the payroll's document; posting it below is what ties the month to its
    // split.
    const OpResult made = PayrollService{s.d(), Clerk}.prepare(2026, 10);
    QCOMPARE(made.error, QString());
    DocumentService documents(s.d(), Clerk, PostingAccounts{});
    // The payroll's document is posted under the personnel right, set on the service before the
    // call.
    documents.guard = rights::entry::Hr;
    QCOMPARE(documents.post(made.id).error, QString());

    // Sorting inside the subquery gives the joined text a steady order, so the texts before and
    // after differ only when the data does.
    const QString table = QStringLiteral("SELECT group_concat(profile || cohort || valid_from || doo_employer || "
                                         "upf_employer, ';') FROM (SELECT * FROM insurance_split ORDER BY 1, 2, 3)");
    const QString before = s.db->scalar(table).toString();
    // The totals stay those of the profile: 11,92 + 1,80 = 10,92 + 2,80.
    FundRates changed = seeded;
    // One point moves from one fund to the other. The employer's sum is untouched, yet the posted
    // month still refuses it, because its declaration states the funds separately.
    changed.doo_employer = Decimal{11920000};
    changed.upf_employer = Decimal{1800000};
    // The whole message is compared; the rows that expect no error carry a null string.
    QCOMPARE(s.service().saveSplit(QStringLiteral("T3"), cohort, from, changed).error, error);
    if (!error.isEmpty())
        QCOMPARE(s.db->scalar(table).toString(), before);
    else
        QCOMPARE(s.service().rates(QStringLiteral("T3"), cohort == QLatin1String("old"), from)->upf_employer.micros,
                 qint64(1800000));

    // Declaration 6 of October: ДОО 2 000,00 × (10,92 + 8,38 + 0,9 ТЗПБ) % = 404,00, УПФ 2 000,00 × (2,80 + 2,20) %
    // = 100,00.
    const FundTotals funds = s.service().funds(2026, 10, contractkind::Labour);
    // Under the changed rates October would give 2 000,00 × 21,20 % = 424,00 and 2 000,00 × 4,00 %
    // = 80,00, so these amounts show that it still reads the split it was posted with, also in the
    // rows where the change was accepted.
    QCOMPARE(funds.doo.cents, qint64(40400));
    QCOMPARE(funds.upf.cents, qint64(10000));
    // Its Declaration 1 gives the rates they were worked out with.
    const QList<Form1Record> records = s.service().form1(2026, 10);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().rates.doo_employer.micros, qint64(10920000));
    QCOMPARE(records.first().rates.doo_employee.micros, qint64(8380000));
    QCOMPARE(records.first().rates.upf_employer.micros, qint64(2800000));
    QCOMPARE(records.first().rates.upf_employee.micros, qint64(2200000));
}

void TestDeclarationContracts::records()
{
    // The register counts from 01.06.2025: a contract made, changed or ended from that day on
    // gives a record. Kind 1 is a hire, 2 a change and 3 an end. A hire or a change is due three
    // days after its date, an end seven days after.
    Staff s;
    const qint64 june = s.hire(QStringLiteral("Анна Иванова"), QStringLiteral("2025-06-10"));
    // Hired before the register's first day, so only the agreement below gives a record for this
    // employee.
    const qint64 march = s.hire(QStringLiteral("Борис Петров"), QStringLiteral("2025-03-01"));
    const qint64 annex = s.agreement(march, QStringLiteral("2025-07-01"), 180000, QStringLiteral("012"));
    // Ended on the last day before the register, so there is no record; the next employee, who
    // left one day later, has one.
    s.hire(QStringLiteral("Веска Гочева"), QStringLiteral("2024-01-01"), QStringLiteral("left_on = '2025-05-31'"));
    const qint64 ended = s.hire(QStringLiteral("Генчо Данов"), QStringLiteral("2024-01-01"),
                                QStringLiteral("left_on = '2025-06-01'"));
    // A civil contract gives neither a hire nor an end, although both its dates fall within the
    // register's time.
    s.hire(QStringLiteral("Гражданин Еленов"), QStringLiteral("2025-08-01"),
           QStringLiteral("contract_kind = 'civil', left_on = '2025-09-01'"));
    // The contract date decides: made before the register, so only the later change counts.
    const qint64 early = s.hire(QStringLiteral("Живка Зарева"), QStringLiteral("2025-06-02"),
                                QStringLiteral("contract_date = '2025-05-30'"));
    // Hired on the first day itself, which counts.
    const qint64 sameDay = s.hire(QStringLiteral("Иво Йорданов"), QStringLiteral("2025-06-01"));
    const qint64 earlyAnnex = s.agreement(early, QStringLiteral("2025-06-01"), 160000, QStringLiteral("013"));
    // Records are sorted by date. The three of 01.06 follow the employees and not the kind, so an
    // end stands before a hire. The third number is the agreement's id for a change and 0 for a
    // hire or an end.
    QCOMPARE(s.records(),
             (QStringList{QStringLiteral("%1 3 0 2025-06-01 2025-06-08 | ").arg(ended),
                          QStringLiteral("%1 2 %2 2025-06-01 2025-06-04 | ").arg(early).arg(earlyAnnex),
                          QStringLiteral("%1 1 0 2025-06-01 2025-06-04 | ").arg(sameDay),
                          QStringLiteral("%1 1 0 2025-06-10 2025-06-13 | ").arg(june),
                          QStringLiteral("%1 2 %2 2025-07-01 2025-07-04 | ").arg(march).arg(annex)}));
    const EmploymentRecord change = s.service().employmentRecords(false).last();
    // A change carries the agreement's salary and basis code; the hire at index 3, checked below,
    // carries the salary of the employee's own row.
    QCOMPARE(change.salary.cents, 180000);
    QCOMPARE(change.code, QStringLiteral("012"));
    QCOMPARE(change.title(), QStringLiteral("Изменение"));
    QCOMPARE(s.service().employmentRecords(false).at(3).salary.cents, 150000);
}

void TestDeclarationContracts::recordProblems()
{
    Staff s;
    // One word of name, no EGN, no codes; its end lacks both basis codes but never the occupation codes.
    const qint64 bare = s.hire(QStringLiteral("Мария"), QStringLiteral("2025-07-01"),
                               QStringLiteral("egn = '70010', nkpd = '', ekatte = '1234', contract_basis = '', "
                                              "end_reason = '', left_on = '2025-08-01'"));
    // An own activity code that is wrong wins over the company's.
    const qint64 kid = s.hire(QStringLiteral("Петя Иванова"), QStringLiteral("2025-07-02"), QStringLiteral("kid = '62'"));
    // Hired before the register, so the agreement without a basis code is the only record here.
    const qint64 annexOwner = s.hire(QStringLiteral("Рая Стоева"), QStringLiteral("2025-01-01"));
    const qint64 annex = s.agreement(annexOwner, QStringLiteral("2025-07-03"), 170000);
    // The problems come in a fixed order, joined with "; ", while the missing occupation and place
    // codes share one problem and are joined with a comma. The two-digit activity code of the
    // second employee is reported even though the company's would do.
    const QStringList expected{
        QStringLiteral("%1 1 0 2025-07-01 2025-07-04 | няма ЕГН (ЛНЧ) от 10 цифри; името е без фамилия; няма код на "
                       "основанието на договора; липсва код по НКПД, код по ЕКАТТЕ")
            .arg(bare),
        QStringLiteral("%1 1 0 2025-07-02 2025-07-05 | липсва код на дейността").arg(kid),
        QStringLiteral("%1 2 %2 2025-07-03 2025-07-06 | няма код на основанието за изменение").arg(annexOwner).arg(annex),
        QStringLiteral("%1 3 0 2025-08-01 2025-08-08 | няма ЕГН (ЛНЧ) от 10 цифри; името е без фамилия; няма код на "
                       "основанието за прекратяване; няма код на основанието на договора")
            .arg(bare)};
    QCOMPARE(s.records(), expected);
    // Without the company's activity code every record of an employee without one lacks it.
    s.db->exec(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'payroll.kid'"));
    QVERIFY(s.records().at(2).endsWith(QStringLiteral("изменение; липсва код на дейността")));
}

void TestDeclarationContracts::fileOfChangeAndEnd()
{
    Staff s;
    // The contract predates the register, so the hire gives no record and the agreement does. The
    // odd values test the limits of the file: 12 hours a day come out as workinghours=8, and 0
    // days of leave as vacationdays=1.
    const qint64 early = s.hire(QStringLiteral("Живка Зарева"), QStringLiteral("2025-06-02"),
                                QStringLiteral("contract_date = '2025-05-30', hours_per_day = 12, leave_days = 0, "
                                               "id_kind = 2, term_date = '2026-06-01'"));
    s.agreement(early, QStringLiteral("2025-09-15"), 175050, QStringLiteral("012"));
    const qint64 gone = leaver(s);
    const QList<EmploymentRecord> records = s.service().employmentRecords(true);
    QCOMPARE(records.size(), 2);
    QString error;
    // Takes the records as they were listed, the end of July before the change of September, and
    // writes the rows in that order.
    const QByteArray file = s.service().employmentFile(records, &error);
    QCOMPARE(error, QString());
    QVERIFY(file.startsWith("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\r\n<etzemploy><eik>123456789</eik>"
                            "<contract><rowenum>"));
    QVERIFY(file.endsWith("</rowenum></contract></etzemploy>\r\n"));
    // One line break after the declaration and one at the very end: the whole body is a single
    // line.
    QCOMPARE(file.count('\n'), 2);
    QVERIFY(file.contains("<firstname>\xCF\xE5\xED\xEA\xE0</firstname>")); // Пенка in Windows-1251
    const QList<QStringList> rows = rowsOf(file);
    QCOMPARE(rows.size(), 2);
    // The end on 20.07.2025 comes first: leave of 2 and 3 January (1 January is a holiday) and 14 to 18 July;
    // service from 15.01.2020 to 21.07.2025 is 5 years, 6 months and 6 days.
    QCOMPARE(rows.at(0), (QStringList{"employtype=01", "codecorrection=0", "documenttype=3", "egn=7001011234",
                                      "egntype=0", "firstname=Пенка", "thirdname=Колева", "contractdate=2020-01-15",
                                      "contracttype=001", "usedvacation=7", "enddate=2025-07-20", "endreason=325",
                                      "experience=050606"}));
    // The contract date and the day work began are separate fields, 30.05 and 02.06. The day of
    // the agreement fills both changedate and entrydate, and its 175 050 cents are written as
    // 1750.50. A name of two words gives no secondname element.
    QCOMPARE(rows.at(1), (QStringList{"employtype=01", "codecorrection=0", "documenttype=2", "egn=7001011234",
                                      "egntype=2", "firstname=Живка", "thirdname=Зарева", "contractdate=2025-05-30",
                                      "contracttype=012", "begindate=2025-06-02", "termdate=2026-06-01",
                                      "changedate=2025-09-15", "entrydate=2025-09-15", "salary=1750.50",
                                      "codenkpd=25121001", "codekid=6201", "codeekatte=68134", "codehours=1",
                                      "workinghours=8", "vacationdays=1"}));
    // Hired after the end day: no length of service.
    s.db->exec(QStringLiteral("UPDATE employees SET hired_on = '2025-08-01' WHERE id = ?"), {gone});
    // The record was listed before the hire date changed, so the zeros show that the file reads
    // the employee's dates when it is written. The field holds years, months and days in two
    // digits each, as in 050606 above. The error pointer may be null.
    QVERIFY(s.service().employmentFile({records.at(0)}, nullptr).contains("<experience>000000</experience>"));

    // The file is checked by a real XML parser as well, when the machine has one.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // Without the tool this part is passed over, and the checks above still stand.
    if (!xmllint.isEmpty()) {
        QTemporaryDir dir;
        QFile out(dir.filePath(QStringLiteral("etz.xml")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing writes out what is still buffered, so the other process reads the complete file.
        out.close();
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), out.fileName()});
        QVERIFY(lint.waitForFinished());
        QCOMPARE(lint.exitCode(), 0);
    }
}

// 20 days a year in 2026 and 26 from 2027: the notice of the hire in 2026 reports 20, that of the change in 2027 26.
void TestDeclarationContracts::vacationDaysOfTheNoticesYear()
{
    Staff s;
    // The employee's own row says 26 days, so the 20 reported for 2026 can come only from the
    // table of leave by year.
    const qint64 id = s.hire(QStringLiteral("Рая Стоева"), QStringLiteral("2026-02-02"), QStringLiteral("leave_days = 26"));
    s.db->exec(QStringLiteral("INSERT INTO employee_leave_years (employee_id, from_year, days) VALUES (?1, 2026, 20), "
                              "(?1, 2027, 26)"),
               {id});
    s.agreement(id, QStringLiteral("2027-03-01"), 175000, QStringLiteral("012"));
    QString error;
    const QByteArray file = s.service().employmentFile(s.service().employmentRecords(true), &error);
    QCOMPARE(error, QString());
    // Takes two fields from each row, so the list pairs a notice's kind with its days: the hire
    // with 20, the change with 26.
    QStringList days;
    for (const QStringList &row : rowsOf(file))
        days << row.filter(QStringLiteral("documenttype=")) + row.filter(QStringLiteral("vacationdays="));
    QCOMPARE(days, (QStringList{"documenttype=1", "vacationdays=20", "documenttype=2", "vacationdays=26"}));
}

void TestDeclarationContracts::fileEscapesAndRefuses()
{
    Staff s;
    const qint64 id = s.hire(QStringLiteral("Ана & <Мария> \"Петрова\""), QStringLiteral("2025-07-01"));
    QList<EmploymentRecord> records = s.service().employmentRecords(true);
    QCOMPARE(records.size(), 1);
    // The code is 0, the control character U+0001, 0, < and 1. XML 1.0 does not allow that control
    // character even when escaped, so it has to be dropped, while the < is kept as an entity.
    records[0].code = QStringLiteral("0\u00010<1");
    const QByteArray file = s.service().employmentFile(records, nullptr);
    // The name splits into "Ана", "&" and the rest; the control character of the code is dropped.
    QVERIFY(file.contains("<secondname>&amp;</secondname><thirdname>&lt;\xCC\xE0\xF0\xE8\xFF&gt; &quot;"));
    QVERIFY(file.contains("<contracttype>00&lt;1</contracttype>"));
    const QStringList row = rowsOf(file).value(0);
    // Five fields stand before the names, so the four from index 5 are the three parts of the name
    // and the contract date.
    QCOMPARE(row.mid(5, 4), (QStringList{QStringLiteral("firstname=Ана"), QStringLiteral("secondname=&"),
                                         QStringLiteral("thirdname=<Мария> \"Петрова\""),
                                         QStringLiteral("contractdate=2025-07-01")}));
    QCOMPARE(row.value(9), QStringLiteral("contracttype=00<1"));

    QString error;
    // An empty list gives an empty result and a message, not a file without rows.
    QVERIFY(s.service().employmentFile({}, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Няма трудови записи за подаване."));
    s.db->exec(QStringLiteral("UPDATE employees SET nkpd = '' WHERE id = ?"), {id});
    const QList<EmploymentRecord> lacking = s.service().employmentRecords(true);
    // One record with a problem refuses the whole file. The message names the employee, the kind
    // of notice and what is missing.
    QVERIFY(s.service().employmentFile(lacking, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Ана & <Мария> \"Петрова\", сключен трудов договор: липсва код по НКПД."));
    // A company number that is not one never reaches the file or its name's folder.
    s.db->exec(QStringLiteral("UPDATE company SET eik = '../12' WHERE id = 1"));
    // These records were listed while the employee's codes were complete, so the company's number
    // is the one thing left to refuse.
    QVERIFY(s.service().employmentFile(records, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Фирмата няма ЕИК от 9, 10 или 13 цифри: „Файл › Данни за фирмата“."));
    // With the code restored the employee is ready again, so the export below can fail only on the
    // company's number.
    s.db->exec(QStringLiteral("UPDATE employees SET nkpd = '25121001' WHERE id = ?"), {id});
    QTemporaryDir out;
    QCOMPARE(s.service().exportTo(QStringLiteral("etz"), QStringLiteral("0"), out.path(), QDate(2025, 7, 2)).error,
             error);
    // The number is checked before anything is written: no folder is left behind, and no record is
    // marked as sent.
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM employment_records_sent")), 0);
}

void TestDeclarationContracts::markAndUnmark()
{
    Staff s;
    s.hire(QStringLiteral("Анна Иванова"), QStringLiteral("2025-06-10"));
    s.hire(QStringLiteral("Борис Петров"), QStringLiteral("2025-06-11"));
    // Listed once and used throughout. These copies do not change when marks are set, and the
    // calls below need only the records they identify.
    const QList<EmploymentRecord> both = s.service().employmentRecords(true);
    QCOMPARE(s.service().markSent(both, QDate()).error, QStringLiteral("Въведете деня на подаване."));
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM employment_records_sent")), 0);

    const OpResult marked = s.service().markSent(both, QDate(2025, 6, 12));
    QCOMPARE(marked.error, QString());
    // On success the result's id is the number of records marked, not the id of a row.
    QCOMPARE(marked.id, 2);
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Подадени трудови записи към регистъра на заетостта: 2"));
    QCOMPARE(s.records(true), QStringList());
    // A sent record leaves the pending list but stays in the full one, with the day it was sent.
    QCOMPARE(s.service().employmentRecords(false).at(1).sentOn, QDate(2025, 6, 12));
    // Marking a record again moves its date: the list below still has one row for each of the two,
    // and the second now says 20.06.
    QCOMPARE(s.service().markSent({both.at(1)}, QDate(2025, 6, 20)).error, QString());
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT group_concat(sent_on || ' ' || sent_by, ', ') FROM "
                                         "(SELECT * FROM employment_records_sent ORDER BY employee_id)"))
                 .toString(),
             QStringLiteral("2025-06-12 %1, 2025-06-20 %1").arg(Clerk));

    const EmploymentRecord &r = both.at(0);
    // Here the id returned is the employee's. The record is found by employee, kind and reference
    // together.
    QCOMPARE(s.service().unmarkSent(r.employeeId, r.kind, r.refId).id, r.employeeId);
    QCOMPARE(s.records(true).size(), 1);
    // Removing a mark that does not exist is not an error.
    QCOMPARE(s.service().unmarkSent(r.employeeId, 3, 0).error, QString()); // never marked

    // A user who may only look changes no mark.
    const QString auditor = s.auditor();
    const QString marks = QStringLiteral("SELECT group_concat(employee_id || sent_on) FROM employment_records_sent");
    // One mark is left by now, that of the second employee, so an unwanted new mark and an
    // unwanted removal would both show in the text.
    const QString before = s.db->scalar(marks).toString();
    QVERIFY(s.service(auditor).markSent(both, QDate(2025, 6, 30)).error.startsWith(QStringLiteral("Нямате право")));
    QVERIFY(s.service(auditor).unmarkSent(both.at(1).employeeId, 1, 0).error.startsWith(QStringLiteral("Нямате")));
    QCOMPARE(s.db->scalar(marks).toString(), before);
}

void TestDeclarationContracts::agreementBasis_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::newRow("trimmed") << " 123 " << true << QString() << "123";
    // The code must have exactly three digits. A refused one is not stored in part, so the column
    // stays as it was.
    QTest::newRow("two digits") << "12" << true << "Кодът на основанието за изменение е 3 цифри." << "";
    QTest::newRow("a letter") << "12а" << true << "Кодът на основанието за изменение е 3 цифри." << "";
    QTest::newRow("no such agreement") << "123" << false << "Споразумението не съществува." << "";
}

void TestDeclarationContracts::agreementBasis()
{
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    Staff s;
    const qint64 owner = s.hire(QStringLiteral("Рая Стоева"), QStringLiteral("2025-01-01"));
    const qint64 annex = s.agreement(owner, QStringLiteral("2025-07-03"), 170000);
    // One past the only agreement's id is an id that no row has.
    const OpResult r = s.service().setAgreementBasis(known ? annex : annex + 1, code);
    QCOMPARE(r.error, message);
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT basis_code FROM employee_agreements WHERE id = ?"), {annex}).toString(),
             stored);
    // The record loses its problem exactly when a code was stored. The owner was hired before the
    // register, so the first record is that of the agreement.
    QCOMPARE(s.service().employmentRecords(true).first().problems.isEmpty(), !stored.isEmpty());
}

void TestDeclarationContracts::exportSendsAgainAfterUnmark()
{
    Staff s;
    s.hire(QStringLiteral("Анна Иванова"), QStringLiteral("2025-06-10"));
    const qint64 second = s.hire(QStringLiteral("Борис Петров"), QStringLiteral("2025-06-11"));
    s.hire(QStringLiteral("Мария"), QStringLiteral("2025-06-12")); // not ready: no family name
    QTemporaryDir out;
    const QDate day(2025, 6, 13);
    const DeclarationExport first = s.service().exportTo(QStringLiteral("etz"), QStringLiteral("0"), out.path(), day);
    QCOMPARE(first.error, QString());
    QCOMPARE(first.records, 2);
    QCOMPARE(first.path, out.filePath(QStringLiteral("Трудови записи от 13-06-2025/ETZ123456789.XML")));
    // The log files the export under the year of its day with month 0, since notices belong to no
    // month.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'ETZ' AND year = 2025 AND "
                                    "month = 0 AND records = 2")),
             1);
    // The export marks what it wrote with its own day; the employee who was not ready is left
    // unmarked.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM employment_records_sent WHERE sent_on = '2025-06-13'")), 2);
    // One record is still pending but lacks a family name, so the message speaks of records that
    // are ready, unlike that of an empty list.
    QCOMPARE(s.service().exportTo(QStringLiteral("etz"), QStringLiteral("0"), out.path(), day).error,
             QStringLiteral("Няма трудови записи, готови за подаване."));

    // Re-opened: the next file carries that record alone.
    QCOMPARE(s.service().unmarkSent(second, 1, 0).error, QString());
    const DeclarationExport again =
        s.service().exportTo(QStringLiteral("etz"), QStringLiteral("0"), out.path(), day.addDays(1));
    QCOMPARE(again.error, QString());
    QCOMPARE(again.records, 1);
    QFile file(again.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = rowsOf(file.readAll());
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.at(0).contains(QStringLiteral("firstname=Борис")));
    // Two files were written and two lines logged; the attempt that found nothing ready added
    // none.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'ETZ'")), 2);
}

void TestDeclarationContracts::exportKeepsTheDaysEarlierBatches()
{
    Staff s;
    s.hire(QStringLiteral("Анна Иванова"), QStringLiteral("2025-06-10"));
    const qint64 boris = s.hire(QStringLiteral("Борис Петров"), QStringLiteral("2025-06-11"));
    QTemporaryDir out;
    const QDate day(2025, 6, 13);
    // Exports again and again with the same folder and day, so only the records still unsent
    // differ between the calls.
    const auto exported = [&] {
        return s.service().exportTo(QStringLiteral("etz"), QStringLiteral("0"), out.path(), day);
    };
    // The first names in the file at the path.
    const auto names = [](const QString &path) {
        QFile file(path);
        // A word that no expected list contains, so a missing file fails the comparison and is not
        // taken for one without rows.
        if (!file.open(QIODevice::ReadOnly))
            return QStringList{QStringLiteral("missing")};
        QStringList list;
        for (const QStringList &row : rowsOf(file.readAll()))
            list << row.filter(QStringLiteral("firstname=")).value(0);
        return list;
    };
    const QString firstPath = out.filePath(QStringLiteral("Трудови записи от 13-06-2025/ETZ123456789.XML"));
    QCOMPARE(exported().path, firstPath);
    QFile first(firstPath);
    QVERIFY(first.open(QIODevice::ReadOnly));
    // The bytes are kept to show later that the first file was not rewritten, which a comparison
    // of the names alone could miss.
    const QByteArray firstBytes = first.readAll();
    first.close();

    // Hired later that day: the second batch goes beside the first, which keeps Анна's and Борис's notices.
    s.hire(QStringLiteral("Мария Колева"), QStringLiteral("2025-06-13"));
    const DeclarationExport second = exported();
    QCOMPARE(second.error, QString());
    QCOMPARE(second.records, 1);
    // The folder of that day is taken, so the number goes on the folder. The file must keep the
    // same name in both.
    QCOMPARE(second.path, out.filePath(QStringLiteral("Трудови записи от 13-06-2025 (2)/ETZ123456789.XML")));
    QCOMPARE(names(second.path), QStringList{QStringLiteral("firstname=Мария")});
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), firstBytes);
    first.close();
    QCOMPARE(names(firstPath), (QStringList{QStringLiteral("firstname=Анна"), QStringLiteral("firstname=Борис")}));

    // A third batch the same day, and the next day's first in a folder of its own day.
    QCOMPARE(s.service().unmarkSent(boris, 1, 0).error, QString());
    // Only Борис was unmarked, so the third file holds one notice, and the second is checked again
    // to be untouched.
    const DeclarationExport third = exported();
    QCOMPARE(third.path, out.filePath(QStringLiteral("Трудови записи от 13-06-2025 (3)/ETZ123456789.XML")));
    QCOMPARE(names(third.path), QStringList{QStringLiteral("firstname=Борис")});
    QCOMPARE(names(second.path), QStringList{QStringLiteral("firstname=Мария")});
    QCOMPARE(s.service().unmarkSent(boris, 1, 0).error, QString());
    const DeclarationExport nextDay =
        s.service().exportTo(QStringLiteral("etz"), QStringLiteral("0"), out.path(), day.addDays(1));
    QCOMPARE(nextDay.path, out.filePath(QStringLiteral("Трудови записи от 14-06-2025/ETZ123456789.XML")));
    // Three exports on the 13th and one on the 14th.
    QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'ETZ'")), 4);
}

void TestDeclarationContracts::declaration6AgreesWithJournal()
{
    // The payroll's worked month, June 2026: full time 2 000,00, part time 600,00, sick 1 736,36, paid leave over the
    // cap (insurable 2 111,64) and hired mid-month 1 100,00.
    Staff s;
    s.account(QStringLiteral("604"), QStringLiteral("expense"));
    s.account(QStringLiteral("605"), QStringLiteral("expense"));
    s.account(QStringLiteral("421"), QStringLiteral("passive"));
    s.account(QStringLiteral("461"), QStringLiteral("passive"));
    s.account(QStringLiteral("454"), QStringLiteral("passive"));
    // These employees have no EGN and no contract codes: Declaration 6 gives sums for the whole
    // payroll, so it can be worked out without them.
    const auto employ = [&](const QString &hired, qint64 salary) {
        return s.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES ('Служител', ?, ?)"),
                          {hired, salary})
            .lastInsertId()
            .toLongLong();
    };
    employ(QStringLiteral("2020-01-01"), 200000);
    const qint64 part = employ(QStringLiteral("2021-01-01"), 60000);
    s.db->exec(QStringLiteral("UPDATE employees SET hours_per_day = 4 WHERE id = ?"), {part});
    const qint64 sick = employ(QStringLiteral("2022-01-01"), 200000);
    const qint64 leave = employ(QStringLiteral("2023-01-01"), 300000);
    // From the 16th there are 11 of June's 22 weekdays left: 2 200,00 × 11 / 22 = 1 100,00.
    employ(QStringLiteral("2026-06-16"), 220000);
    s.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES (?, 'sick', "
                              "'2026-06-08', '2026-06-12'), (?, 'paid_leave', '2026-06-22', '2026-06-26')"),
               {sick, leave});
    const OpResult made = PayrollService{s.d(), Clerk}.prepare(2026, 6);
    QCOMPARE(made.error, QString());
    DocumentService documents(s.d(), Clerk, PostingAccounts{});
    documents.guard = rights::entry::Hr;
    QCOMPARE(documents.post(made.id).error, QString());
    // The sum of the payroll document's own entries between two accounts, 0 when there are none.
    const auto journal = [&](const QString &debit, const QString &credit) {
        return s.db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries WHERE document_id = ? AND "
                                    "debit_code = ? AND credit_code = ?"),
                     {made.id, debit, credit})
            .toLongLong();
    };

    // By hand, each fund of each part rounded on its own per line. УПФ 2,2 % + 2,8 % of 2 000,00, 600,00, 1 736,36,
    // 2 111,64 and 1 100,00: 44,00 + 56,00, 13,20 + 16,80, 38,20 + 48,62, 46,46 + 59,13, 24,20 + 30,80 = 377,41.
    // Health 3,2 % + 4,8 %: 64,00 + 96,00, 19,20 + 28,80, 55,56 + 83,35, 67,57 + 101,36, 35,20 + 52,80, and the sick
    // line's 4,00 = 607,84. ДОО 8,38 % + 10,92 % + 0,9 %: 167,60 + 218,40 + 18,00, 50,28 + 65,52 + 5,40, 145,51 +
    // 189,61 + 15,63, 176,96 + 230,59 + 19,00, 92,18 + 120,12 + 9,90 = 1 524,70. Together 2 509,95: 1 469,83 for the
    // employer and 1 040,12 for the employees.
    const QList<Form6Group> d6 = s.service().form6(2026, 6);
    QCOMPARE(d6.size(), 1);
    QCOMPARE(d6.at(0).kind, 5);
    // Index 0 holds ДОО, 2 УПФ and 4 health; index 3 is empty for these employees but belongs to
    // the sum compared below.
    QCOMPARE(d6.at(0).amounts[0].cents, 152470);
    QCOMPARE(d6.at(0).amounts[2].cents, 37741);
    QCOMPARE(d6.at(0).amounts[3].cents, 0);
    QCOMPARE(d6.at(0).amounts[4].cents, 60784);
    // The employer's part stands on 605/461 and the employees' on 421/461; the declaration gives
    // each fund with both parts together.
    QCOMPARE(journal(QStringLiteral("605"), QStringLiteral("461")) + journal(QStringLiteral("421"), QStringLiteral("461")),
             qint64(250995));
    QCOMPARE((d6.at(0).amounts[0] + d6.at(0).amounts[2] + d6.at(0).amounts[3] + d6.at(0).amounts[4]).cents,
             journal(QStringLiteral("605"), QStringLiteral("461")) + journal(QStringLiteral("421"), QStringLiteral("461")));

    // The tax, declared for the month the salaries were paid, is the journal's 421/454.
    s.db->exec(QStringLiteral("INSERT INTO payroll_payments (year, month, paid_on) VALUES (2026, 6, '2026-07-10')"));
    // The payment of 10.07 makes this July's declaration, although the payroll is June's.
    const QList<Form6Group> tax = s.service().form6Tax(2026, 7);
    QCOMPARE(tax.size(), 1);
    // 10 % of the pay less the employees' contributions: 2 000,00 + 600,00 + 1 736,36 + 3 000,00 +
    // 1 100,00 = 8 436,36, less 1 040,12 leaves 7 396,24, and the tax is 739,62. The pay over the
    // insurable cap is taxed too.
    QCOMPARE(tax.at(0).amounts[6].cents, qint64(73962));
    QCOMPARE(tax.at(0).amounts[6].cents, journal(QStringLiteral("421"), QStringLiteral("454")));
}

// Runs the tests with a core application and no window system, so they also work on a machine
// without a display.
QTEST_GUILESS_MAIN(TestDeclarationContracts)
#include "tst_declarationcontracts.moc"
