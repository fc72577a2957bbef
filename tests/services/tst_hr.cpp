/*
 * Runs the HR service against a fresh People fixture in each test and compares its answers, stored
 * rows and audit texts with figures worked out by hand. Setup goes through the service where its
 * rules are being tested, and through plain SQL where a row is needed without them. Refusals are
 * checked by their exact message, several also by a database snapshot that must not change. Later
 * tests carry the same employees into payroll, termination pay, leave provisions and the reversal
 * of documents, so posting a month before or after a change decides the result.
 */
#include "hrfixture.h"

#include "services/settingvalues.h"

using namespace tuvel;
using tuvel::test::Clerk;
using tuvel::test::People;

// Qt Test finds the private slots by name: a slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row. Renaming one without the other cuts that
// link. The QFETCH names and types must match the columns added in the _data slot.
class TestHr : public QObject {
    Q_OBJECT

private slots:
    void profileRefusals_data();
    void profileRefusals();
    void profiles();
    void elementRefusals_data();
    void elementRefusals();
    void elements();
    void employeeFile();
    void agreementsAndEntries();
    void entryOutsideEmployment_data();
    void entryOutsideEmployment();
    void absences();
    void sickContinuationPosted();
    void draftPayrollChanges_data();
    void draftPayrollChanges();
    void leaveBalances();
    void leaverProvision_data();
    void leaverProvision();
    void timesheet();
    void termination();
    void terminationLeavePay_data();
    void terminationLeavePay();
    void leaveProvision();
    void leaveProvisionReversed_data();
    void leaveProvisionReversed();
};

void TestHr::profileRefusals_data()
{
    // Rates are in millionths of a per cent, so 10000000 is 10 %. Each row breaks one input and
    // leaves the others valid, which ties the expected message to that input. The code rule allows
    // eight letters and digits, hence the nine-character row.
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("employer");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("error");
    const QDate d(2026, 1, 1);
    const QString code = QStringLiteral("Въведете код до 8 букви и цифри и наименование.");
    const QString rates = QStringLiteral("Въведете вноските в проценти и датата, от която важат.");
    QTest::newRow("inner space") << "T 4" << qint64(10000000) << d << code;
    QTest::newRow("hyphen") << "T-4" << qint64(10000000) << d << code;
    QTest::newRow("nine characters") << "ABCDEFGHI" << qint64(10000000) << d << code;
    // The code is trimmed and put in upper case before it is compared: " t3 " is taken for T3,
    // whose rates are not changed here, and gets its own message instead of the one for a bad
    // code.
    QTest::newRow("third category") << " t3 " << qint64(10000000) << d
                                    << "Вноските за трета категория труд се сменят от „Законови параметри“.";
    // 100000001 is one millionth above 100 %, the smallest excess the type can hold. Exactly 100 %
    // is accepted, as the profiles test shows with 100000000, so the two together pin the limit.
    QTest::newRow("above 100 %") << "T4" << qint64(100000001) << d << rates;
    QTest::newRow("negative") << "T4" << qint64(-1) << d << rates;
    QTest::newRow("no date") << "T4" << qint64(10000000) << QDate() << rates;
}

void TestHr::profileRefusals()
{
    QFETCH(QString, code);
    QFETCH(qint64, employer);
    QFETCH(QDate, from);
    QFETCH(QString, error);
    People b;
    // The snapshot is taken after the fixture has set itself up and again after the refused call.
    // Equal snapshots mean the refusal left no half-saved profile, rate or audit row behind.
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.hr().saveProfile(code, QStringLiteral("Вид"), Decimal{10000000}, Decimal{employer}, from).error, error);
    QCOMPARE(test::snapshot(b.d()), before);
}

void TestHr::profiles()
{
    People b;
    // The input is untidy on purpose: the code has outer spaces and lower case, the name a double
    // space inside. The audit text below shows both normalised, К2А and a single space, with the
    // rates printed without trailing zeros.
    QCOMPARE(b.hr().saveProfile(QStringLiteral(" к2а "), QStringLiteral("Особен  вид"), Decimal{13780000},
                                Decimal{100000000}, QDate(2026, 3, 1))
                 .error,
             QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Вид осигурен К2А „Особен вид“: 13,78 % и 100 %"));
    // Rates are kept as dated legal parameters whose key is built from the profile's code,
    // ins.<code>.employee and ins.<code>.employer. The value is stored as text with a decimal
    // point, 13.78 for 13780000 millionths, whatever the audit text prints.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT value FROM legal_params WHERE key = 'ins.К2А.employee'")).toString(),
             QStringLiteral("13.78"));
    // Renamed with a later rate: sort and the first title stay; the earlier date keeps the earlier rate.
    QCOMPARE(b.hr().saveProfile(QStringLiteral("К2А"), QStringLiteral("Друго име"), Decimal{0}, Decimal{5000000},
                                QDate(2026, 6, 1))
                 .error,
             QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name || '|' || sort FROM insurance_profiles WHERE code = 'К2А'")).toString(),
             QStringLiteral("Друго име|100"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT title FROM legal_param_defs WHERE key = 'ins.К2А.employer'")).toString(),
             QStringLiteral("Особен вид: за сметка на работодателя без ТЗПБ, %"));
    // Picks the profile К2А out of the list as it stands on the given date. The list is read again
    // on each call because the rates depend on that date.
    const auto find = [&](const QDate &on) {
        for (const InsuranceProfile &p : b.hr().profiles(on)) {
            if (p.code == QStringLiteral("К2А"))
                return p;
        }
        return InsuranceProfile{};
    };
    // The first rates hold from 01.03.2026, so on 1 February the profile has none and its employer
    // rate reads as zero. On 1 May the first 100 % applies, and on 1 June, the starting day
    // itself, the later 5 % already does.
    QCOMPARE(find(QDate(2026, 2, 1)).has_rates, false);
    QCOMPARE(find(QDate(2026, 2, 1)).employer_rate.micros, 0);
    QCOMPARE(find(QDate(2026, 5, 1)).employer_rate.micros, 100000000);
    QCOMPARE(find(QDate(2026, 6, 1)).employer_rate.micros, 5000000);
    // Zero is a valid rate: saving 0 for the employee from 1 June replaces the earlier 13,78 %
    // instead of leaving it in force.
    QCOMPARE(find(QDate(2026, 6, 1)).employee_rate.micros, 0);
    // The list is in a fixed order, with T3 at the head and the added profile, whose sort is 100,
    // at the end.
    const QList<InsuranceProfile> all = b.hr().profiles(QDate(2026, 6, 1));
    QCOMPARE(all.first().code, QStringLiteral("T3"));
    QVERIFY(all.first().has_rates);
    QCOMPARE(all.first().employer_rate.micros, 18520000);
    QCOMPARE(all.last().code, QStringLiteral("К2А"));
    // The code, name, zero rates and date are all acceptable, so the missing right is what stops
    // the auditor. Only the start of the message is compared, which leaves its remaining words
    // free to change.
    QVERIFY(b.hr(b.auditor()).saveProfile(QStringLiteral("T5"), QStringLiteral("x"), {}, {}, QDate(2026, 1, 1))
                .error.startsWith(QStringLiteral("Нямате право")));
}

void TestHr::elementRefusals_data()
{
    // The rows follow the element's own rules: naming first, then kind and way of calculating,
    // then what that kind needs. An account matters for a deduction, a rate for overtime and
    // hourly pay; a fixed earning needs neither, so the naming rows leave both out.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("calc");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("error");
    const QString naming = QStringLiteral("Въведете код без интервали и наименование на елемента.");
    const QString deduction = QStringLiteral("Удръжката е сума и има сметка, по която се отнася.");
    QTest::newRow("inner space") << "А Б" << "earning" << "fixed" << qint64(0) << "" << naming;
    QTest::newRow("empty") << "  " << "earning" << "fixed" << qint64(0) << "" << naming;
    // Kinds are compared exactly, letter case included: "Earning" is not "earning".
    QTest::newRow("unknown kind") << "Х" << "Earning" << "fixed" << qint64(0) << "" << "Изберете вид и начин на изчисляване.";
    // The account 4291 is good here, as the elements test saves a deduction with it, so the hourly
    // calculation alone causes the refusal. The next row turns this round: a fixed deduction is
    // fine, but 60 is a group and not an account that can be posted to.
    QTest::newRow("hourly deduction") << "Х" << "deduction" << "hourly" << qint64(0) << "4291" << deduction;
    QTest::newRow("deduction to a group") << "Х" << "deduction" << "fixed" << qint64(0) << "60" << deduction;
    QTest::newRow("deduction without account") << "Х" << "deduction" << "fixed" << qint64(0) << "" << deduction;
    QTest::newRow("overtime without rate") << "Х" << "earning" << "overtime" << qint64(0) << ""
                                           << "Въведете увеличението в проценти.";
    QTest::newRow("hourly without rate") << "Х" << "earning" << "hourly" << qint64(-5) << "" << "Въведете сумата за час.";
}

void TestHr::elementRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, kind);
    QFETCH(QString, calc);
    QFETCH(qint64, rate);
    QFETCH(QString, account);
    QFETCH(QString, error);
    People b;
    // A refused element must leave the database as it was, so the snapshots on both sides of the
    // call have to match.
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.hr().saveElement(PayElement{code, QStringLiteral("Елемент"), kind, calc, Decimal{rate}, account, {}, true})
                 .error,
             error);
    QCOMPARE(test::snapshot(b.d()), before);
}

void TestHr::elements()
{
    People b;
    // ИЗВ50 is already among the elements a new fixture has. Saving " изв50 " finds it after
    // trimming and upper-casing, and changes its rate to 60 %. Were it added as a new row, the
    // lists checked below would be one longer.
    QCOMPARE(b.hr().saveElement(PayElement{QStringLiteral(" изв50 "), QStringLiteral("Извънреден"), QStringLiteral("earning"),
                                           QStringLiteral("overtime"), Decimal{60000000}, {}, {}, true})
                 .error,
             QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT rate_micros FROM pay_elements WHERE code = 'ИЗВ50'")).toLongLong(),
             60000000);
    // A deduction saved as inactive, to tell the two lists apart: elements(false) holds it,
    // elements(true) does not, which gives five and four.
    QCOMPARE(b.hr().saveElement(PayElement{QStringLiteral("ЗАЕМ"), QStringLiteral("Заем"), QStringLiteral("deduction"),
                                           QStringLiteral("fixed"), Decimal{0}, QStringLiteral("4291"), {}, false})
                 .error,
             QString());
    QStringList codes;
    for (const PayElement &e : b.hr().elements(false))
        codes << e.code;
    // Codes sort as text, not as numbers, so ИЗВ100 stands before ИЗВ50. ЗАЕМ comes last although
    // З precedes И in the alphabet: the list is not ordered by code alone.
    QCOMPARE(codes, (QStringList{QStringLiteral("БОНУС"), QStringLiteral("ИЗВ100"), QStringLiteral("ИЗВ50"),
                                 QStringLiteral("ИЗВ75"), QStringLiteral("ЗАЕМ")}));
    QCOMPARE(b.hr().elements(true).size(), 4);
}

void TestHr::employeeFile()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2024-01-01"), 200000);
    // A civil contract overrides what the file asks for: the profile T2 is replaced by CIV, and
    // zero leave days pass although a labour contract needs 20. 30 February is an invalid QDate
    // and is stored as NULL, not as some nearby day.
    EmployeeFile f;
    f.contract_kind = QStringLiteral("civil");
    f.insurance_profile = QStringLiteral("T2");
    f.leave_days = 0;
    f.birth_date = QDate(2026, 2, 30);
    QCOMPARE(b.hr().setFile(id, f, 2026).id, id);
    // COALESCE and quote() make NULL and the empty string distinct in a single text: the birth
    // date and the cost centre are NULL, while the contract number is an empty string. In SQLite
    // one bare NULL in a || chain would turn the whole result into NULL.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT insurance_profile || '|' || contract_kind || '|' || COALESCE(birth_date, 'NULL') "
                                         "|| '|' || quote(contract_no) || '|' || COALESCE(centre_value_id, 'NULL') "
                                         "FROM employees WHERE id = ?"),
                          {id})
                 .toString(),
             QStringLiteral("CIV|civil|NULL|''|NULL"));
    QCOMPARE(b.lastAction(), QStringLiteral("Досие на служител: граждански договор"));

    // The same file object is reused, so its zero leave days, allowed a moment ago, are now
    // refused because the contract is a labour one.
    f.contract_kind = QStringLiteral("labour");
    QCOMPARE(b.hr().setFile(id, f, 2026).error,
             QStringLiteral("Платеният годишен отпуск е не по-малко от 20 работни дни (КТ, чл. 155, ал. 4)."));
    f.leave_days = 20;
    f.hours_per_day = 13;
    QCOMPARE(b.hr().setFile(id, f, 2026).error,
             QStringLiteral("Стажът не може да е отрицателен, а работният ден е от 1 до 12 часа."));
    f.hours_per_day = 8;
    // From here the faults pile up instead of being corrected, so the messages also fix the order
    // of the checks: the employee, then the contract kind, the insurance profile, and the cost
    // centre after them. With centre 99 still in the file, the profile Z9 is what gets reported.
    f.centre_value_id = 99;
    QCOMPARE(b.hr().setFile(id, f, 2026).error, QStringLiteral("Разходният център не съществува."));
    f.insurance_profile = QStringLiteral("Z9");
    QCOMPARE(b.hr().setFile(id, f, 2026).error, QStringLiteral("Изберете вид осигурен."));
    f.contract_kind = QStringLiteral("other");
    QCOMPARE(b.hr().setFile(id, f, 2026).error, QStringLiteral("Изберете вид на договора."));
    QCOMPARE(b.hr().setFile(4242, f, 2026).error, QStringLiteral("Служителят не съществува."));
    // A kind that is not known falls back to the title of a labour contract instead of an empty
    // text.
    QCOMPARE(HrService::contractTitle(QStringLiteral("other")), QStringLiteral("Трудов договор"));
}

void TestHr::agreementsAndEntries()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-15"), 200000);
    // The position is set directly so that the agreement below, which has a blank one, has
    // something to leave alone.
    b.db->exec(QStringLiteral("UPDATE employees SET position = 'Счетоводител' WHERE id = ?"), {id});
    const QString dated = QStringLiteral("Въведете датата (не преди постъпването) и новото възнаграждение.");
    // The hire date is the first day allowed: the 14th is refused for its date, and the 15th is
    // refused for a salary of zero. Both get the same message; the next call, on the 15th with a
    // real amount, goes in.
    QCOMPARE(b.hr().addAgreement(Agreement{0, id, QDate(2026, 1, 14), {}, Money{210000}, {}}).error, dated);
    QCOMPARE(b.hr().addAgreement(Agreement{0, id, QDate(2026, 1, 15), {}, Money{0}, {}}).error, dated);
    // A position of spaces counts as not given, so the employee keeps the old one and only the pay
    // changes.
    const OpResult first = b.hr().addAgreement(Agreement{0, id, QDate(2026, 1, 15), QStringLiteral(" "), Money{210000}, {}});
    QVERIFY(first.id > 0);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT position FROM employees WHERE id = ?"), {id}).toString(),
             QStringLiteral("Счетоводител"));
    QCOMPARE(b.lastAction(), QStringLiteral("Допълнително споразумение с Служител от 15.01.2026: 2\u00a0100,00"));

    // Posting May closes it to agreements up to its last day: 31 May is refused although it would
    // touch a single day, and 1 June is accepted.
    b.postMonth(2026, 5);
    QCOMPARE(b.hr().addAgreement(Agreement{0, id, QDate(2026, 5, 31), {}, Money{230000}, {}}).error,
             QStringLiteral("Ведомостта за 05.2026 е осчетоводена: споразумението важи от следващ месец или след "
                            "сторниране."));
    QVERIFY(b.hr().addAgreement(Agreement{0, id, QDate(2026, 6, 1), QStringLiteral("Главен"), Money{230000}, {}}).ok());
    QCOMPARE(b.hr().agreements(id).size(), 2);
    QCOMPARE(b.hr().agreements(id).last().position, QStringLiteral("Главен"));

    // One entry object goes through the checks, changing a field at a time. It has both hours and
    // an amount on purpose: which of the two is kept depends on how its element is calculated, as
    // the June list shows at the end.
    PayEntry e;
    e.employee_id = id;
    e.year = 2026;
    e.month = 13;
    e.element_code = QStringLiteral("ИЗВ50");
    e.qty_micros = Decimal{5000000};
    e.amount_cents = Money{999};
    QCOMPARE(b.hr().addEntry(e).error, QStringLiteral("Въведете месеца."));
    e.month = 5;
    QCOMPARE(b.hr().addEntry(e).error, QStringLiteral("Ведомостта за месеца е осчетоводена."));
    e.month = 6;
    const OpResult hours = b.hr().addEntry(e);
    QVERIFY(hours.ok());
    e.element_code = QStringLiteral("БОНУС");
    // The five hours are still set, but a fixed element is paid by its amount and cannot do
    // without one.
    e.amount_cents = Money{0};
    QCOMPARE(b.hr().addEntry(e).error, QStringLiteral("Въведете сумата."));
    e.amount_cents = Money{5000};
    QVERIFY(b.hr().addEntry(e).ok());
    // An element switched off can no longer be chosen for a new entry, though its row still
    // exists.
    b.db->exec(QStringLiteral("UPDATE pay_elements SET active = 0 WHERE code = 'ИЗВ75'"));
    e.element_code = QStringLiteral("ИЗВ75");
    QCOMPARE(b.hr().addEntry(e).error, QStringLiteral("Изберете елемент на заплатата."));
    const QList<PayEntry> june = b.hr().entries(2026, 6);
    QCOMPARE(june.size(), 2);
    // An overtime entry keeps no amount; a fixed one no hours.
    QCOMPARE(june.at(0).amount_cents.cents, 0);
    // 5000000 millionths are 5 hours. The overtime entry came with 9,99 as well, which was dropped
    // on saving; the bonus came with the 5 hours, dropped likewise. Neither stray value can reach
    // a payroll.
    QCOMPARE(june.at(0).qty_micros.micros, 5000000);
    QCOMPARE(june.at(1).qty_micros.micros, 0);
    QCOMPARE(june.at(1).element_name, QStringLiteral("Бонус"));
    // Deleting by an id that does not exist succeeds and changes nothing, so the list goes from
    // two entries to one. Absences differ: removeAbsence refuses an unknown id.
    QVERIFY(b.hr().removeEntry(hours.id).ok());
    QVERIFY(b.hr().removeEntry(4242).ok());
    QCOMPARE(b.hr().entries(2026, 6).size(), 1);
}

// A pay entry is for a month the person works in: hired 10.03.2026, or left 27.02.2026.
void TestHr::entryOutsideEmployment_data()
{
    QTest::addColumn<QString>("hired");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("error");
    // One day of employment in a month is enough: March is open to someone hired on the 10th, and
    // February to someone who left on the 27th. The message gives the end date only when there is
    // one.
    QTest::newRow("before the hire") << "2026-03-10" << QString() << 2
                                     << "Мария Иванова не е на работа през 02.2026 (на работа от 10.03.2026).";
    QTest::newRow("month of the hire") << "2026-03-10" << QString() << 3 << QString();
    QTest::newRow("after leaving") << "2020-01-01" << "2026-02-27" << 3
                                   << "Мария Иванова не е на работа през 03.2026 (на работа от 01.01.2020 до "
                                      "27.02.2026).";
    QTest::newRow("month of leaving") << "2020-01-01" << "2026-02-27" << 2 << QString();
}

void TestHr::entryOutsideEmployment()
{
    QFETCH(QString, hired);
    QFETCH(QString, left);
    QFETCH(int, month);
    QFETCH(QString, error);
    People b;
    // The arguments of hire are the hire date, the monthly salary in cents, an SQL assignment for
    // further columns and the leaving date; a null string in the last means still employed.
    const qint64 id = b.hire(hired, 200000, QStringLiteral("name = 'Мария Иванова'"), left);
    b.db->exec(QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc, account) "
                              "VALUES ('ЗАПОР', 'Запор', 'deduction', 'fixed', '4291')"));
    // The count is taken after the fixture's own rows, so the difference is due to addEntry alone.
    const int audits = b.audits();
    // A deduction and an earning are tried in turn, because the rule about employment holds for
    // both kinds.
    for (const char *code : {"ЗАПОР", "БОНУС"}) {
        PayEntry e;
        e.employee_id = id;
        e.year = 2026;
        e.month = month;
        e.element_code = QString::fromUtf8(code);
        e.amount_cents = Money{10000};
        QCOMPARE(b.hr().addEntry(e).error, error);
    }
    // Two accepted entries give two rows and two audit records. A refused one gives neither, so
    // the audit log tells of nothing that did not happen.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM pay_entries")), error.isEmpty() ? 2 : 0);
    QCOMPARE(b.audits(), audits + (error.isEmpty() ? 2 : 0));
}

void TestHr::absences()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000);
    // A second employee on a civil contract, which carries neither leave nor sick notes; the dates
    // used for him are otherwise good.
    const qint64 civil = b.hire(QStringLiteral("2026-01-01"), 100000, QStringLiteral("contract_kind = 'civil'"));
    const HrService hr = b.hr();
    QCOMPARE(hr.addAbsence(b.absence(civil, QStringLiteral("sick"), QDate(2026, 3, 2), QDate(2026, 3, 3))).error,
             QStringLiteral("По граждански договор няма отпуски и болнични."));
    QCOMPARE(hr.addAbsence(b.absence(id, QStringLiteral("Sick"), QDate(2026, 3, 2), QDate(2026, 3, 3))).error,
             QStringLiteral("Изберете вида на отсъствието и въведете от коя до коя дата е."));
    // An absence that begins one day before the hire is refused whole, not cut down to the days
    // after it.
    QCOMPARE(hr.addAbsence(b.absence(id, QStringLiteral("sick"), QDate(2025, 12, 31), QDate(2026, 1, 3))).error,
             QStringLiteral("Отсъствието е извън времето, през което лицето е на работа."));
    const OpResult sick = hr.addAbsence(b.absence(id, QStringLiteral("sick"), QDate(2026, 3, 2), QDate(2026, 3, 6)));
    QVERIFY(sick.ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Болничен на Служител: 02.03.2026 – 06.03.2026"));
    // Both ends of an absence count as taken, so a shared 6 March is an overlap and a start on the
    // 7th is not. Different kinds of absence may not overlap either.
    QCOMPARE(hr.addAbsence(b.absence(id, QStringLiteral("unpaid_leave"), QDate(2026, 3, 6), QDate(2026, 3, 9))).error,
             QStringLiteral("За тези дни вече има въведено отсъствие."));
    QVERIFY(hr.addAbsence(b.absence(id, QStringLiteral("unpaid_leave"), QDate(2026, 3, 7), QDate(2026, 3, 9))).ok());

    // 20 days a year: 20 left. Exactly 20 working days pass (5 Jan – 30 Jan); one more is refused.
    QCOMPARE(hr.addAbsence(b.absence(id, QStringLiteral("paid_leave"), QDate(2026, 1, 5), QDate(2026, 2, 2))).error,
             QStringLiteral("Остават 20 дни платен отпуск за 2026 г."));
    QVERIFY(hr.addAbsence(b.absence(id, QStringLiteral("paid_leave"), QDate(2026, 1, 5), QDate(2026, 1, 30))).ok());
    // With the 20 days used up, a single working day more is refused, and the message gives the
    // number of days left, not the number asked for.
    QCOMPARE(hr.addAbsence(b.absence(id, QStringLiteral("paid_leave"), QDate(2026, 4, 1), QDate(2026, 4, 1))).error,
             QStringLiteral("Остават 0 дни платен отпуск за 2026 г."));

    // February alone posted: an absence over three months names it.
    b.postMonth(2026, 2);
    // The dates just miss the neighbours already stored, the leave up to 30 January and the sick
    // note from 2 March. There is no overlap to report, so the posted month in the middle is what
    // the refusal names.
    QCOMPARE(hr.addAbsence(b.absence(id, QStringLiteral("unpaid_leave"), QDate(2026, 1, 31), QDate(2026, 3, 1))).error,
             QStringLiteral("Ведомостта за 02.2026 е осчетоводена: сторнирайте я, за да въведете отсъствието."));
    QCOMPARE(hr.removeAbsence(4242).error, QStringLiteral("Отсъствието не съществува."));
    // The sick note lies in March, which is not posted, so it can go. Posting February does not
    // freeze the months around it.
    QVERIFY(hr.removeAbsence(sick.id).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Изтрито отсъствие"));
    // A kind that is not known falls back to the title for maternity.
    QCOMPARE(HrService::absenceTitle(QStringLiteral("x")), QStringLiteral("Майчинство"));

    // An absence over the new year is listed in both years with all its working days.
    QVERIFY(hr.addAbsence(b.absence(id, QStringLiteral("unpaid_leave"), QDate(2026, 12, 28), QDate(2027, 1, 5))).ok());
    QCOMPARE(hr.absences(2027, id).size(), 1);
    QCOMPARE(hr.absences(2027, id).first().working_days, 5); // 29–31 Dec (28 Dec stands for 26 Dec), 4 and 5 Jan
    // Employee 0 stands for everybody. The absence over the new year starts latest and so comes
    // last in the list of 2026.
    QCOMPARE(hr.absences(2026, 0).last().working_days, 5);
}

// A later sick note's employer days depend on the note it continues: a note that moves them in a posted month is
// neither added nor deleted. January 2026 is not posted, February is.
void TestHr::sickContinuationPosted()
{
    // Two employees show the same rule from both sides: for the first a note is deleted, for the
    // second one is added. In both cases the changed note lies wholly in January, which is open,
    // while the effect falls in posted February.
    People b;
    const qint64 first = b.hire(QStringLiteral("2026-01-01"), 200000);
    const qint64 second = b.hire(QStringLiteral("2026-01-01"), 200000);
    const HrService hr = b.hr();
    // 26.01–31.01 pays its three days in January; 01.02 (a Sunday)–13.02 continues it, with none in February.
    const OpResult a = hr.addAbsence(b.absence(first, QStringLiteral("sick"), QDate(2026, 1, 26), QDate(2026, 1, 31)));
    QVERIFY(a.ok());
    QVERIFY(hr.addAbsence(b.absence(first, QStringLiteral("sick"), QDate(2026, 2, 1), QDate(2026, 2, 13))).ok());
    // 01.02 (a Sunday)–06.02 pays three days in February as a sickness of its own.
    QVERIFY(hr.addAbsence(b.absence(second, QStringLiteral("sick"), QDate(2026, 2, 1), QDate(2026, 2, 6))).ok());
    b.postMonth(2026, 2);

    // Deleting 26.01–31.01 would make 01.02 first, with three days; 26.01–31.01 before the other's 01.02 would leave
    // it none.
    QCOMPARE(hr.removeAbsence(a.id).error,
             QStringLiteral("Ведомостта за 02.2026 е осчетоводена: болничният от 01.02.2026 продължава това отсъствие. "
                            "Сторнирайте я, за да изтриете отсъствието."));
    QCOMPARE(hr.addAbsence(b.absence(second, QStringLiteral("sick"), QDate(2026, 1, 26), QDate(2026, 1, 31))).error,
             QStringLiteral("Ведомостта за 02.2026 е осчетоводена: болничният от 01.02.2026 продължава това отсъствие. "
                            "Сторнирайте я, за да въведете отсъствието."));
    // The refused deletion left both notes of the first employee and the refused addition stored
    // nothing for the second. The note added next ends on 23 January, with eight days before the
    // one of 1 February, so February's employer days stay as posted.
    QCOMPARE(hr.absences(2026, first).size(), 2);
    QCOMPARE(hr.absences(2026, second).size(), 1);
    // A sick note after a gap continues nothing and goes in.
    QVERIFY(hr.addAbsence(b.absence(second, QStringLiteral("sick"), QDate(2026, 1, 19), QDate(2026, 1, 23))).ok());
}

// The draft payroll of January 2027 (20 working days, a salary of 2 000,00) would be posted without a change made
// after it: the change is refused while the draft stands, and goes in once it is deleted, the payroll made again
// holding it. Hired 01.12.2026: no years of service.
void TestHr::draftPayrollChanges_data()
{
    // The column change picks the branch in the test, what is the part of the refusal that names
    // the change, and gross is the pay of January in cents once the payroll has been made again.
    // The texts must match the service's wording to the letter.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("what");
    QTest::addColumn<qint64>("gross");
    const QString name = QStringLiteral("Иван Георгиев");
    const QString span = QStringLiteral(" на %1 (25.01.2027 – 29.01.2027)").arg(name);
    // A bonus of 300,00 on top.
    QTest::newRow("entry added") << "add entry" << QStringLiteral("записът „Бонус“ на %1").arg(name)
                                 << qint64(230000);
    QTest::newRow("entry removed") << "remove entry" << QStringLiteral("изтриването на „Бонус“ на %1").arg(name)
                                   << qint64(200000);
    // Unpaid 25–29.01, five working days: 2 000,00 × 15 / 20 = 1 500,00.
    QTest::newRow("unpaid leave added") << "add unpaid" << QStringLiteral("отсъствието „Неплатен отпуск“") + span
                                        << qint64(150000);
    QTest::newRow("unpaid leave removed")
        << "remove unpaid" << QStringLiteral("изтриването на отсъствието „Неплатен отпуск“") + span << qint64(200000);
    // Sick 25–29.01: 1 500,00 for the 15 days worked and the employer's three days at 70 % of 100,00 a day: 210,00.
    QTest::newRow("sick note added") << "add sick" << QStringLiteral("отсъствието „Болничен“") + span
                                     << qint64(171000);
    // Sick 28.12–31.12.2026, a month with no payroll, makes the sick note of 01.01–08.01 its continuation: January
    // pays no employer's days, 1 500,00 for the 15 days worked.
    QTest::newRow("sick note continued") << "continue sick"
                                         << QStringLiteral("болничният от 01.01.2027, който продължава това отсъствие,")
                                         << qint64(150000);
    // Agreed from 01.12.2026, a month with no payroll: it holds in January too.
    QTest::newRow("agreement") << "agreement" << QStringLiteral("споразумението с %1 от 01.12.2026").arg(name)
                               << qint64(250000);
}

void TestHr::draftPayrollChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, what);
    QFETCH(qint64, gross);
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-12-01"), 200000, QStringLiteral("name = 'Иван Георгиев'"));
    const HrService hr = b.hr();
    PayEntry bonus;
    bonus.employee_id = id;
    bonus.year = 2027;
    bonus.month = 1;
    bonus.element_code = QStringLiteral("БОНУС");
    bonus.amount_cents = Money{30000};
    const Absence unpaid = b.absence(id, QStringLiteral("unpaid_leave"), QDate(2027, 1, 25), QDate(2027, 1, 29));
    // What a row deletes or continues has to exist before the draft is prepared, so that the draft
    // is worked out with it. The id is kept for the removal; rows that add something leave it at
    // zero.
    qint64 stored = 0;
    if (change == QStringLiteral("remove entry"))
        stored = hr.addEntry(bonus).id;
    else if (change == QStringLiteral("remove unpaid"))
        stored = hr.addAbsence(unpaid).id;
    else if (change == QStringLiteral("continue sick"))
        QVERIFY(hr.addAbsence(b.absence(id, QStringLiteral("sick"), QDate(2027, 1, 1), QDate(2027, 1, 8))).ok());
    // The change is wrapped in a function because the same one is made twice: against the draft,
    // where it is refused, and after the draft is gone, where it must succeed. A name not matched
    // above falls through to the agreement.
    const auto make = [&]() -> OpResult {
        if (change == QStringLiteral("add entry"))
            return hr.addEntry(bonus);
        if (change == QStringLiteral("remove entry"))
            return hr.removeEntry(stored);
        if (change == QStringLiteral("add unpaid"))
            return hr.addAbsence(unpaid);
        if (change == QStringLiteral("remove unpaid"))
            return hr.removeAbsence(stored);
        if (change == QStringLiteral("add sick"))
            return hr.addAbsence(b.absence(id, QStringLiteral("sick"), QDate(2027, 1, 25), QDate(2027, 1, 29)));
        if (change == QStringLiteral("continue sick"))
            return hr.addAbsence(b.absence(id, QStringLiteral("sick"), QDate(2026, 12, 28), QDate(2026, 12, 31)));
        return hr.addAgreement(Agreement{0, id, QDate(2026, 12, 1), {}, Money{250000}, {}});
    };
    const PayrollService payroll{b.d(), Clerk};
    const OpResult draft = payroll.prepare(2027, 1);
    QVERIFY2(draft.ok(), qPrintable(draft.error));

    // Taken after the draft is prepared, so equality below means that the refused change touched
    // neither the HR records nor the draft itself.
    const QString before = test::snapshot(b.d());
    QCOMPARE(make().error, QStringLiteral("Ведомостта за 01.2027 е в чернова, а %1 засяга този месец. Първо изтрийте "
                                          "черновата, а след промяната изчислете ведомостта отново.")
                               .arg(what));
    QCOMPARE(test::snapshot(b.d()), before);

    // The draft goes through the document service, with its guard set to the HR right first. Once
    // it is deleted nothing holds January, and the same change is accepted.
    DocumentService documents(b.d(), Clerk, PostingAccounts{});
    documents.guard = rights::entry::Hr;
    QVERIFY(documents.deleteDraft(draft.id).ok());
    const OpResult made = make();
    QVERIFY2(made.ok(), qPrintable(made.error));
    QVERIFY(payroll.prepare(2027, 1).ok());
    // The payroll is read back after the second prepare. With one employee there is one row, and
    // its gross shows that the change was taken into account: for the bonus, 2 000,00 + 300,00 = 2
    // 300,00.
    const Payroll january = payroll.payroll(2027, 1);
    QCOMPARE(january.rows.size(), 1);
    QCOMPARE(january.rows.first().gross_cents.cents, gross);
}

void TestHr::leaveBalances()
{
    People b;
    // One balance below is worked out at 31.12.2025. This row gives the employer's rate a value in
    // force from the start of that year.
    b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                              "('payroll.employer_rate', '2025-01-01', '18.52')"));
    const qint64 march = b.hire(QStringLiteral("2026-03-20"), 220000);
    const qint64 june = b.hire(QStringLiteral("2020-01-01"), 220000, {}, QStringLiteral("2026-06-10"));
    const qint64 over = b.hire(QStringLiteral("2020-01-01"), 220000);
    b.hire(QStringLiteral("2020-01-01"), 220000, QStringLiteral("contract_kind = 'civil'"));
    // The leave is written directly so that it can run from one year into the next; each year's
    // balance must then count its own working days and no others.
    b.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2025-12-29', '2026-01-16')"),
               {over});
    // Hired on 20 March: 10 months of 20 days = 16,67, i.e. 17; leaving on 10 June: 6 months, 10 days.
    QCOMPARE(b.balance(2026, QDate(2026, 12, 31), march).entitled_days, 17);
    // A month begun or left part-way counts as a whole one: June is earned in full though the
    // employee leaves on the 10th, which gives 6 × 20 ÷ 12 = 10.
    QCOMPARE(b.balance(2026, QDate(2026, 12, 31), june).entitled_days, 10);
    // Four people were hired, but the one on a civil contract has no leave balance. The one who
    // left on 10 June is still listed on the 30th.
    QCOMPARE(b.hr().leave(2026, QDate(2026, 6, 30)).size(), 3);
    // Leave from 29 December: 29–31 December in 2025; 2, 5–9 and 12–16 January (1 January a holiday) in 2026.
    QCOMPARE(b.balance(2025, QDate(2025, 12, 31), over).used_days, 3);
    const LeaveBalance b2026 = b.balance(2026, QDate(2026, 1, 31), over);
    QCOMPARE(b2026.used_days, 11);
    // January: one month earned, 20 ÷ 12 = 1,67, i.e. 2 days, fewer than taken: no provision.
    QCOMPARE(b2026.provision.cents, 0);
    // 2 200,00 over 21 working days of January = 104,76 a day.
    QCOMPARE(b2026.daily_pay.cents, 10476);
    // A date in a later year gives the balance at the year's end.
    const LeaveBalance later = b.balance(2026, QDate(2027, 3, 1), over);
    const LeaveBalance yearEnd = b.balance(2026, QDate(2026, 12, 31), over);
    QCOMPARE(later.daily_pay, yearEnd.daily_pay);
    // By the end of the year the full 20 days are earned and 11 are used, so 9 days are provided
    // for at December's daily pay. Asking for March 2027 must not add months of the next year to
    // that.
    QCOMPARE(later.provision.cents, (20 - 11) * yearEnd.daily_pay.cents);
}

// Hired 01.01.2026 at 2 000,00 with 20 days a year, 3 days taken on 2–4 February, left on 31.03.2026: three months
// give 20 × 3 ÷ 12 = 5 days, 2 unused. The day before leaving they are owed at 2 000,00 ÷ 21 working days of March
// (3 March a holiday) = 95,24: 190,48, contributions 19,42 % 36,99. From the leaving day on they went with the
// termination: no provision, at the year's end too (not 17 days at 100,00 of December's 20 working days).
void TestHr::leaverProvision_data()
{
    QTest::addColumn<QDate>("on");
    QTest::addColumn<qint64>("provision");
    QTest::addColumn<qint64>("contributions");
    QTest::newRow("day before leaving") << QDate(2026, 3, 30) << qint64(19048) << qint64(3699);
    QTest::newRow("leaving day") << QDate(2026, 3, 31) << qint64(0) << qint64(0);
    QTest::newRow("year end") << QDate(2026, 12, 31) << qint64(0) << qint64(0);
}

void TestHr::leaverProvision()
{
    QFETCH(QDate, on);
    QFETCH(qint64, provision);
    QFETCH(qint64, contributions);
    People b;
    const qint64 id = b.hire(QStringLiteral("2026-01-01"), 200000, {}, QStringLiteral("2026-03-31"));
    b.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2026-02-02', '2026-02-04')"),
               {id});
    // The days earned and used are the same on all three dates, since the leaving date is already
    // known. What depends on the date is whether the two unused days are still owed.
    const LeaveBalance l = b.balance(2026, on, id);
    QCOMPARE(l.entitled_days, 5);
    QCOMPARE(l.used_days, 3);
    QCOMPARE(l.provision.cents, provision);
    QCOMPARE(l.contributions.cents, contributions);
    // The leaving date appears in the balance only from the leaving day on, the same day the
    // provision drops to zero, so the two must change together.
    QCOMPARE(l.left_on.isValid(), provision == 0);
    // The termination is worked out for its own date, not for the row's, and gives the same 2 days
    // and 190,48 that the provision held the day before.
    const TerminationPay t = b.hr().termination(id, QDate(2026, 3, 31), Decimal{0}, Decimal{0});
    QCOMPARE(t.unused_leave_days, 2);
    QCOMPARE(t.unused_leave_pay.cents, 19048);

    // The provision accrued while she worked is released once she has left.
    QVERIFY(b.hr().accrueLeaveProvision(2026, QDate(2026, 3, 30), "609", "605", "499", true).ok());
    // The second accrual posts only the difference from what the first, at 30.03.2026, put on the
    // books. In the row for that same day there is none, so it is refused and the test ends there.
    const OpResult later = b.hr().accrueLeaveProvision(2026, on, "609", "605", "499", true);
    if (provision != 0) {
        QCOMPARE(later.error, QStringLiteral("Провизията за неизползвани отпуски към 30.03.2026 вече е начислена."));
        return;
    }
    QCOMPARE(later.error, QString());
    // The accounts are swapped compared with an accrual: 499 is debited and the expense accounts
    // credited, which brings 190,48 and 36,99 back to zero. Line order is part of the check, wages
    // before contributions.
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents FROM entries "
                                            "WHERE document_id = ? ORDER BY line_no"),
                             {later.id});
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    QCOMPARE(lines, (QStringList{QStringLiteral("499 609 19048"), QStringLiteral("499 605 3699")}));
}

void TestHr::timesheet()
{
    People b;
    // Hired on 10 June with a six-hour day, to show empty days before the hire and hours counted
    // by the employee's own working day. The civil contract below gets no row.
    const qint64 id = b.hire(QStringLiteral("2026-06-10"), 200000, QStringLiteral("hours_per_day = 6"));
    const qint64 other = b.hire(QStringLiteral("2020-01-01"), 200000);
    b.hire(QStringLiteral("2020-01-01"), 200000, QStringLiteral("contract_kind = 'civil'"));
    // The leave and the sick note share 9 June, which addAbsence would refuse, so the rows are
    // written directly. The maternity leave runs on into July, and only its June part may be
    // counted.
    b.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2026-06-05', '2026-06-09'), (?, 'sick', '2026-06-09', '2026-06-09'), "
                              "(?, 'maternity', '2026-06-29', '2026-07-30')"),
               {other, other, other});
    const QList<TimesheetRow> rows = b.hr().timesheet(2026, 6);
    QCOMPARE(rows.size(), 2);
    // The employee hired in 2020 comes first although he was added second.
    const TimesheetRow &o = rows.at(0);
    QCOMPARE(o.employee_id, other);
    QCOMPARE(o.days.size(), 30);
    // The list starts at index 0 for the 1st, so mid(4, 5) covers 5 to 9 June, Friday to Tuesday.
    // The weekend inside the leave is a dash and uses up no leave; on the 9th the sick note wins
    // over the leave.
    QCOMPARE(o.days.mid(4, 5), (QStringList{QStringLiteral("О"), QStringLiteral("-"), QStringLiteral("-"),
                                            QStringLiteral("О"), QStringLiteral("Б")}));
    QCOMPARE(o.leave_days, 2);
    QCOMPARE(o.sick_days, 1);
    QCOMPARE(o.other_days, 2);
    // June has 22 working days: less 2 of leave, 1 sick and 2 of maternity leave, 29 and 30 June,
    // 17 remain, at 8 hours 136.
    QCOMPARE(o.worked_days, 17);
    QCOMPARE(o.hours, 136);
    const TimesheetRow &n = rows.at(1);
    QCOMPARE(n.employee_id, id);
    // Days before the hire are empty, not dashes: index 8 is the 9th, index 9 the 10th, the first
    // day worked. From there to the 30th are 15 working days of 6 hours, 90 in all.
    QCOMPARE(n.days.first(), QString());
    QCOMPARE(n.days.at(8), QString());
    QCOMPARE(n.days.at(9), QStringLiteral("6"));
    QCOMPARE(n.worked_days, 15);
    QCOMPARE(n.hours, 90);
    // The row has as many days as the month, 28 in February 2026.
    QCOMPARE(b.hr().timesheet(2026, 2).first().days.size(), 28);
}

void TestHr::termination()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 220000);
    // No posted May: the salary; 6 months give 10 days at 2 200,00 ÷ 22 = 100,00.
    TerminationPay t = b.hr().termination(id, QDate(2026, 6, 30), Decimal{1500000}, Decimal{0});
    // Notice and other pay are given in months as millionths: 1500000 is a month and a half, 2
    // 200,00 × 1,5 = 3 300,00, and zero months give nothing.
    QCOMPARE(t.month_gross.cents, 220000);
    QCOMPARE(t.unused_leave_days, 10);
    QCOMPARE(t.unused_leave_pay.cents, 100000);
    QCOMPARE(t.notice_pay.cents, 330000);
    QCOMPARE(t.other_pay.cents, 0);
    // A posted May with a bonus gives its gross.
    b.db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, amount_cents) "
                              "VALUES (?, 2026, 5, 'БОНУС', 10000)"),
               {id});
    // The bonus must be entered before the month is posted, as it is the posted gross that the
    // next call takes: 2 200,00 + 100,00. Two months of it make the 4 600,00 of other pay.
    b.postMonth(2026, 5);
    t = b.hr().termination(id, QDate(2026, 6, 30), Decimal{0}, Decimal{2000000});
    QCOMPARE(t.month_gross.cents, 230000);
    QCOMPARE(t.notice_pay.cents, 0);
    QCOMPARE(t.other_pay.cents, 460000);
    // An unknown employee yields zero pay, not an error; the result has nowhere to report one
    // here.
    QCOMPARE(b.hr().termination(4242, QDate(2026, 6, 30), Decimal{1000000}, {}).notice_pay.cents, 0);
}

// Unused leave on leaving 30.04.2026 at the daily pay of the last month with at least ten worked days: 2 000,00 a
// month, 20 days a year, none used, earned 20 × 4 ÷ 12 = 6,67: 7 days. March 2026 has 21 working days (3 March a
// holiday): 2 000,00 ÷ 21 = 95,24 a day, 666,68; with a March bonus of 420,00, 2 420,00 ÷ 21 = 115,24, 806,68.
// Hired on 20.03.2026, March has 8 worked days: no such month, the pay of the leaving month, 2 000,00 ÷ 20
// working days of April (10 and 13 April Easter) = 100,00; earned 20 × 2 ÷ 12 = 3,33: 3 days, 300,00.
// Such a month counts only within the twelve months before April 2026 (04.2025–03.2026); on maternity leave since,
// with 2 400,00 agreed from 2025, one hired in 2020 earns 7 days. June 2024: 1 800,00 ÷ 20 = 90,00 lies outside, so
// 2 400,00 ÷ 20 = 120,00 a day; the file knows her leave from 2024, the year of her first payroll, so 2024's and
// 2025's 20 days each, untaken, stand beside 2026's 7: 47 days, 5 640,00. April 2025 with a bonus of 200,00:
// 2 600,00 ÷ 20 working days (18 and 21 April Easter) = 130,00, and 2025's 20 days beside 2026's 7 make 27, 3 510,00;
// the same in March 2025 (3 March a holiday, 20 days) lies outside: 27 days at 120,00, 3 240,00.
void TestHr::terminationLeavePay_data()
{
    // posted is the first day of the month whose payroll is posted, days and pay are the unused
    // leave expected at 30.04.2026, and bonus is in cents with 0 for none.
    QTest::addColumn<QString>("hired");
    QTest::addColumn<qint64>("salary");
    QTest::addColumn<QDate>("posted");
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("pay");
    QTest::addColumn<bool>("drawn"); // April's leave is worked out from the posted month
    const QDate march(2026, 3, 1);
    // The daily pay is rounded to the cent before it is multiplied: 95,24 × 7 = 666,68, where
    // rounding at the end would give 666,67.
    QTest::newRow("March's daily pay") << "2026-01-01" << qint64(200000) << march << qint64(0) << 7 << qint64(66668)
                                       << true;
    QTest::newRow("March with a bonus") << "2026-01-01" << qint64(200000) << march << qint64(42000) << 7
                                        << qint64(80668) << true;
    QTest::newRow("no month of ten days") << "2026-03-20" << qint64(200000) << march << qint64(0) << 3
                                          << qint64(30000) << false;
    QTest::newRow("June 2024, over a year back") << "2020-01-01" << qint64(180000) << QDate(2024, 6, 1) << qint64(0)
                                                 << 47 << qint64(564000) << false;
    QTest::newRow("April 2025, twelve months back") << "2020-01-01" << qint64(180000) << QDate(2025, 4, 1)
                                                    << qint64(20000) << 27 << qint64(351000) << true;
    QTest::newRow("March 2025, thirteen months back") << "2020-01-01" << qint64(180000) << QDate(2025, 3, 1)
                                                      << qint64(20000) << 27 << qint64(324000) << false;
}

void TestHr::terminationLeavePay()
{
    QFETCH(QString, hired);
    QFETCH(qint64, salary);
    QFETCH(QDate, posted);
    QFETCH(qint64, bonus);
    QFETCH(int, days);
    QFETCH(qint64, pay);
    QFETCH(bool, drawn);
    People b;
    const qint64 id = b.hire(hired, salary);
    // A payroll of 2024 or 2025 needs rates in force by then, so those of 01.01.2026 are copied
    // with an earlier date. OR IGNORE keeps a row that is already there for the same key and date.
    if (posted.year() < 2026) {
        // The rates of 2026 stand for the earlier years' payrolls.
        b.db->exec(QStringLiteral("INSERT OR IGNORE INTO legal_params (key, valid_from, value) SELECT key, "
                                  "'2024-01-01', value FROM legal_params WHERE valid_from = '2026-01-01'"));
        // The raise takes effect between the months tested: June 2024 is still paid at 1 800,00,
        // March and April 2025 at 2 400,00.
        Agreement raise;
        raise.employee_id = id;
        raise.change_date = QDate(2025, 1, 1);
        raise.salary_cents = Money{240000};
        QVERIFY(b.hr().addAgreement(raise).ok());
        // The base class is named because People has its own absence(), which hides this one and
        // only builds an Absence for the service. This one takes dates as text and stores the row.
        // Maternity from the month after the posted one to 31.03.2026 leaves no later month with
        // worked days to draw on.
        b.PayrollBooks::absence(id, absencekind::Maternity, posted.addMonths(1).toString(Qt::ISODate),
                                QStringLiteral("2026-03-31"));
    }
    // Has to come before postMonth, so that the bonus is part of the gross that is posted.
    if (bonus > 0)
        b.db->exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, amount_cents) "
                                  "VALUES (?, ?, ?, 'БОНУС', ?)"),
                   {id, posted.year(), posted.month(), bonus});
    b.postMonth(posted.year(), posted.month());
    // Called before the April leave is stored below: those four days would otherwise be taken off
    // the unused ones counted here.
    const TerminationPay t = b.hr().termination(id, QDate(2026, 4, 30), Decimal{0}, Decimal{0});
    QCOMPARE(t.unused_leave_days, days);
    QCOMPARE(t.unused_leave_pay.cents, pay);
    // Paid leave taken in April instead stands at the same daily pay: 27.04–30.04.2026, four working days.
    b.PayrollBooks::absence(id, absencekind::PaidLeave, QStringLiteral("2026-04-27"), QStringLiteral("2026-04-30"));
    const QList<PayrollRow> april = PayrollService{b.d(), Clerk}.calculate(2026, 4).rows;
    QCOMPARE(april.size(), 1);
    QCOMPARE(april.first().leave_days, 4);
    // The division is exact, since pay is the rounded daily pay times the days: 66668 ÷ 7 = 9524
    // cents, times 4 = 38096. This ties the payroll's leave pay to the same daily amount as the
    // termination.
    QCOMPARE(april.first().leave_cents.cents, pay / days * 4);
    // Posted, April holds back the reversal of the month it draws on, and of no month out of its reach.
    b.postMonth(2026, 4);
    // A payroll document is dated on the last day of its month: from 01.03.2026 one month on and
    // one day back gives 31.03.2026.
    const qint64 base = b.db->scalar(QStringLiteral("SELECT id FROM documents WHERE type_code = 'ВЗ' AND doc_date = ?"),
                                     {posted.addMonths(1).addDays(-1).toString(Qt::ISODate)})
                            .toLongLong();
    DocumentService documents(b.d(), Clerk, PostingAccounts{});
    documents.guard = rights::entry::Hr;
    // An empty text means the reversal is allowed. It must be refused exactly in the rows where
    // April's leave pay was worked out from this month, since reversing it would take away the
    // figure April was posted with.
    QCOMPARE(documents.stornoRefusal(base).isEmpty(), !drawn);
}

void TestHr::leaveProvision()
{
    People b;
    const qint64 id = b.hire(QStringLiteral("2020-01-01"), 220000);
    const QDate june(2026, 6, 30);
    const QString accounts = QStringLiteral("Изберете сметките за разхода за възнаграждения, за разхода за осигуровки и "
                                            "за провизията.");
    // The provision account may not be the same as an expense account, and none of them may be a
    // group such as 60. The two expense accounts may coincide: the third call passes 609 for both
    // and gets as far as the check of the year.
    QCOMPARE(b.hr().accrueLeaveProvision(2026, june, "609", "609", "609", true).error, accounts);
    QCOMPARE(b.hr().accrueLeaveProvision(2026, june, "609", "60", "499", true).error, accounts);
    QCOMPARE(b.hr().accrueLeaveProvision(2025, june, "609", "609", "499", true).error,
             QStringLiteral("Датата е в годината, за която е провизията."));
    // Six months of 20 days: 10 days at 100,00; contributions 19,42 %.
    const OpResult first = b.hr().accrueLeaveProvision(2026, june, "609", "605", "499", true);
    QCOMPARE(first.error, QString());
    // The provision is posted at once as a document of type МО. Its basis carries the date it is
    // for, which is also the date the refusals below give.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND type_code = 'МО' AND status = "
                                    "'posted' AND basis = 'Провизия за неизползвани отпуски към 30.06.2026'"),
                     {first.id}),
             1);
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents || ' ' || note "
                                            "FROM entries WHERE document_id = ? ORDER BY line_no"),
                             {first.id});
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    QCOMPARE(lines, (QStringList{QStringLiteral("609 499 100000 Възнаграждения за неизползвани отпуски"),
                                 QStringLiteral("605 499 19420 Осигуровки върху неизползвани отпуски")}));
    // Nothing has changed since the first accrual, so the difference is zero and no second
    // document is made.
    QCOMPARE(b.hr().accrueLeaveProvision(2026, june, "609", "605", "499", true).error,
             QStringLiteral("Провизията за неизползвани отпуски към 30.06.2026 вече е начислена."));

    // After leave is taken (5 days in July) the provision falls to 5 days: 500,00 and 97,10.
    b.db->exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES "
                              "(?, 'paid_leave', '2026-07-06', '2026-07-10')"),
               {id});
    // Leave taken in July lowers the provision at 30 June too, because the days used are counted
    // over the whole year. The needed 500,00 is set against the 1 000,00 on the books, and the
    // surplus is posted with the accounts swapped; the contributions follow, 194,20 down to 97,10.
    const OpResult back = b.hr().accrueLeaveProvision(2026, june, "609", "605", "499", true);
    QCOMPARE(back.error, QString());
    q = b.db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents FROM entries "
                                  "WHERE document_id = ? ORDER BY line_no"),
                   {back.id});
    lines.clear();
    while (q.next())
        lines << q.value(0).toString();
    QCOMPARE(lines, (QStringList{QStringLiteral("499 609 50000"), QStringLiteral("499 605 9710")}));
    QVERIFY(b.hr(b.auditor()).accrueLeaveProvision(2026, june, "609", "605", "499", true).error.startsWith(
        QStringLiteral("Нямате право")));
}

// A stornoed provision no longer stands: the provision is accrued again in full. 6 600,00 over June's 22 working
// days gives 300,00 a day; ten days 3 000,00, contributions 19,42 % 582,60.
void TestHr::leaveProvisionReversed_data()
{
    // Both ways of reversing a document are tried, as they leave different entries behind, yet
    // each must cancel the provision completely.
    QTest::addColumn<bool>("reverse");
    QTest::newRow("red storno") << false;
    QTest::newRow("storno by reverse entry") << true;
}

void TestHr::leaveProvisionReversed()
{
    QFETCH(bool, reverse);
    People b;
    b.hire(QStringLiteral("2020-01-01"), 660000);
    // The setting is read when the document is reversed, so it has to be in place before the
    // storno below.
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    const QDate june(2026, 6, 30);
    const OpResult first = b.hr().accrueLeaveProvision(2026, june, "609", "605", "499", true);
    QCOMPARE(first.error, QString());
    DocumentService documents(b.d(), Clerk, PostingAccounts{});
    documents.guard = rights::entry::Hr;
    // The storno is dated 15 July, after the 30 June the provision is for, and still has to count
    // against it; looking at the entries up to 30 June alone would find the first provision
    // standing.
    QCOMPARE(documents.storno(first.id, QDate(2026, 7, 15)).error, QString());

    const OpResult again = b.hr().accrueLeaveProvision(2026, june, "609", "605", "499", true);
    QCOMPARE(again.error, QString());
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT debit_code || ' ' || credit_code || ' ' || amount_cents FROM entries "
                                            "WHERE document_id = ? ORDER BY line_no"),
                             {again.id});
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    // The full amounts are posted again, not a difference, with the expense on the debit side as
    // the first time.
    QCOMPARE(lines, (QStringList{QStringLiteral("609 499 300000"), QStringLiteral("605 499 58260")}));
    // Once accrued again the provision stands, and a third call is refused as a repeat: the
    // reversed document does not open the way to any number of accruals.
    QCOMPARE(b.hr().accrueLeaveProvision(2026, june, "609", "605", "499", true).error,
             QStringLiteral("Провизията за неизползвани отпуски към 30.06.2026 вече е начислена."));
}

// Runs the tests under QCoreApplication, without a display. The .moc file below is needed because
// the class with Q_OBJECT is declared in this source file and not in a header; without it the
// class's meta-object code would not be linked.
QTEST_GUILESS_MAIN(TestHr)
#include "tst_hr.moc"
