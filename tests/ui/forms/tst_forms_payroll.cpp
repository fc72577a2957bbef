/*
 * Drives the staff and payroll forms by key: a key such as employee:new or employee:7 opens a form
 * or takes submitted values, and the answer, the database or PayrollService is then checked. An
 * answer carries an error when the input is refused, or a message and a go target when it is
 * taken. Each test function, and each data row, builds its own PayrollForms, so the counts and ids
 * it expects do not depend on the tests before it. Expected texts are compared word for word, so
 * rewording a form means changing them here too.
 */
#include "formfixture.h"

#include "services/payroll.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The company the tests start from, with shortcuts for putting an employee straight into the table
// and for reading an answer's error.
struct PayrollForms : FormCompany {
    // Writes the row with SQL, so none of the employee form's checks or messages take part. The
    // salary is in cents (200000 is 2 000,00) and the fixed hiring date lies well before the 2026
    // dates used in the tests. Returns the new row's id, which the tests build into form keys.
    qint64 hire(const QString &name, qint64 salary)
    {
        return db().exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES (?, '2020-01-01', ?)"),
                         {name, salary})
            .lastInsertId()
            .toLongLong();
    }
    // An answer without an error key gives an empty string, so comparing with QString() asserts
    // that the form was accepted.
    QString error(const QVariantMap &answer) const { return answer.value(QStringLiteral("error")).toString(); }
};

} // namespace

class TestFormsPayroll : public QObject {
    Q_OBJECT

private slots:
    void employee_data();
    void employee();
    void civilContract();
    void fileAndAbsence();
    void termination();
    void payrollSettings();
    void erasedCardsAreRefused_data();
    void erasedCardsAreRefused();
    void entryOfAMonthWithAPayroll();
};

// The columns salary and left are typed into the form, error and message are what it must answer.
// A row with an empty error is one that must be saved.
void TestFormsPayroll::employee_data()
{
    QTest::addColumn<QString>("salary");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    const QString saved = QStringLiteral("Служителят Мария Иванова е записан.");
    // Both the salary and the leaving date are bad here, and the salary's error is the one
    // expected: it is reported first. The next row has a good salary, so that the date's own error
    // shows.
    QTest::newRow("no salary") << "" << "31.02.2026" << "Невалидна заплата." << "";
    QTest::newRow("no such day") << "1000" << "31.02.2026" << "Датата на напускане е във вид дд.мм.гггг." << "";
    // A space between thousands and a decimal comma are accepted in an amount.
    QTest::newRow("saved") << "1 234,56" << "" << "" << saved;
    // A low salary is a warning and not a refusal: error stays empty, the employee is stored, and
    // the warning follows the usual text in the same message.
    QTest::newRow("under the minimum wage")
        << "500" << "" << ""
        << saved + QStringLiteral(" Заплатата 500,00 EUR е под минималната работна заплата 620,20 EUR: по-ниска е "
                                  "допустима само при непълно работно време.");
}

void TestFormsPayroll::employee()
{
    QFETCH(QString, salary);
    QFETCH(QString, left);
    QFETCH(QString, error);
    QFETCH(QString, message);
    PayrollForms c;
    QCOMPARE(c.forms.form(QStringLiteral("employee:new")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Нов служител"));
    // Keys given here replace the form's own values and filled supplies the rest, so the form is
    // submitted whole, as it would be from the screen.
    const QVariantMap answer = c.submit(QStringLiteral("employee:new"),
                                        c.filled(QStringLiteral("employee:new"),
                                                 {{QStringLiteral("name"), QStringLiteral("Мария Иванова")},
                                                  {QStringLiteral("hired"), QStringLiteral("01.03.2026")},
                                                  {QStringLiteral("salary"), salary},
                                                  {QStringLiteral("left"), left}}));
    QCOMPARE(c.error(answer), error);
    // A refused form must leave no row behind. The company starts with no employees, so the count
    // is 1 after a save and 0 after a refusal.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM employees")).toInt(), error.isEmpty() ? 1 : 0);
    // The message is compared for accepted rows only; a refused row's message column is just a
    // filler.
    if (error.isEmpty())
        QCOMPARE(answer.value(QStringLiteral("message")).toString(), message);
}

// "Граждански договор" chosen in the new-employee form makes the contract civil, with a civil contract's profile,
// and its pay is labelled a fee. A fee of 700,00 less 25 % = 525,00 is under the minimum wage of 620,20: no
// contributions; tax 10 % of 525,00 = 52,50, net 647,50.
void TestFormsPayroll::civilContract()
{
    PayrollForms c;
    const QString key = QStringLiteral("employee:new");
    // A field is described by a map: value is what it opens with, options are the choices of a
    // list, label is its caption.
    const QVariantMap kind = c.field(key, QStringLiteral("kind"));
    QCOMPARE(kind.value(QStringLiteral("value")).toString(), QStringLiteral("labour"));
    QStringList offered;
    // Joining value and text into one string lets a single comparison check the stored codes, the
    // captions and their order.
    for (const QVariant &o : kind.value(QStringLiteral("options")).toList())
        offered << o.toMap().value(QStringLiteral("value")).toString() + QLatin1Char('=')
                + o.toMap().value(QStringLiteral("text")).toString();
    QCOMPARE(offered, (QStringList{QStringLiteral("labour=Трудов договор"),
                                   QStringLiteral("management=Договор за управление и контрол"),
                                   QStringLiteral("civil=Граждански договор")}));
    // The caption can change without reopening the form: labelBy names the field to watch and
    // labels maps that field's values to captions. With kind at labour the plain label applies,
    // and civil is looked up in labels.
    const QVariantMap pay = c.field(key, QStringLiteral("salary"));
    QCOMPARE(pay.value(QStringLiteral("label")).toString(), QStringLiteral("Основна заплата, EUR"));
    QCOMPARE(pay.value(QStringLiteral("labelBy")).toString(), QStringLiteral("kind"));
    QCOMPARE(pay.value(QStringLiteral("labels")).toMap().value(QStringLiteral("civil")).toString(),
             QStringLiteral("Възнаграждение по договора, EUR"));
    // The form's note and the account's label follow the contract too: a civil contract's fee is not a month's
    // salary and has no leave.
    const QString labourNote = QStringLiteral("заплатата е за пълен месец; отсъствията не се отчитат");
    const QString civilNote = QStringLiteral("възнаграждението е за договорената работа; по граждански договор няма "
                                             "отпуски и болнични");
    // The subtitle works like the captions, through subtitleBy and subtitles, but it sits on the
    // form and not on a field.
    const QVariantMap form = c.forms.form(key);
    QCOMPARE(form.value(QStringLiteral("subtitle")).toString(), labourNote);
    QCOMPARE(form.value(QStringLiteral("subtitleBy")).toString(), QStringLiteral("kind"));
    QCOMPARE(form.value(QStringLiteral("subtitles")).toMap().value(QStringLiteral("civil")).toString(), civilNote);
    const QVariantMap iban = c.field(key, QStringLiteral("iban"));
    QCOMPARE(iban.value(QStringLiteral("label")).toString(), QStringLiteral("IBAN за заплатата"));
    QCOMPARE(iban.value(QStringLiteral("labelBy")).toString(), QStringLiteral("kind"));
    QCOMPARE(iban.value(QStringLiteral("labels")).toMap().value(QStringLiteral("civil")).toString(),
             QStringLiteral("IBAN за възнаграждението"));

    // Stores the rate through its own form before the payroll is calculated below, so that
    // calculate runs with 0,9 in place.
    QCOMPARE(c.error(c.submit(QStringLiteral("tzpb:edit"), {{QStringLiteral("rate"), QStringLiteral("0,9")}})), QString());
    // Hired on the first of July, so the contract covers the whole of the month calculated below.
    const QVariantMap answer = c.submit(key, c.filled(key, {{QStringLiteral("name"), QStringLiteral("Петър Колев")},
                                                            {QStringLiteral("kind"), QStringLiteral("civil")},
                                                            {QStringLiteral("hired"), QStringLiteral("01.07.2026")},
                                                            {QStringLiteral("salary"), QStringLiteral("700")}}));
    QCOMPARE(c.error(answer), QString());
    QCOMPARE(answer.value(QStringLiteral("message")).toString(), QStringLiteral("Служителят Петър Колев е записан."));
    // value(0) yields a default Employee when the list is empty, so a failed save shows up as a
    // failed comparison on the next line and not as a crash.
    const Employee e = PayrollService{c.db(), {}}.employees().value(0);
    QCOMPARE(e.contract_kind, QStringLiteral("civil"));
    // The test passes no profile to the form; choosing civil as the kind is enough to end up with
    // CIV.
    QCOMPARE(e.insurance_profile, QStringLiteral("CIV"));
    // The card opens on the kind stored, its pay as a fee.
    const QString card = QStringLiteral("employee:%1").arg(e.id);
    QCOMPARE(c.field(card, QStringLiteral("kind")).value(QStringLiteral("value")).toString(), QStringLiteral("civil"));
    QCOMPARE(c.field(card, QStringLiteral("salary")).value(QStringLiteral("label")).toString(),
             QStringLiteral("Възнаграждение по договора, EUR"));
    // On a stored card the civil note is the subtitle itself, whereas the new form had it only as
    // an alternative for kind.
    QCOMPARE(c.forms.form(card).value(QStringLiteral("subtitle")).toString(), civilNote);
    QCOMPARE(c.field(card, QStringLiteral("iban")).value(QStringLiteral("label")).toString(),
             QStringLiteral("IBAN за възнаграждението"));
    // Leave is not offered for the civil contract: the absence form lists nobody.
    QCOMPARE(c.field(QStringLiteral("absence:new"), QStringLiteral("employee")).value(QStringLiteral("options")).toList(),
             QVariantList{});
    // The agreement form is keyed by the employee's id and takes its pay caption from the contract
    // stored for that employee.
    QCOMPARE(c.field(QStringLiteral("agreement:%1").arg(e.id), QStringLiteral("salary"))
                 .value(QStringLiteral("label"))
                 .toString(),
             QStringLiteral("Възнаграждение по договора, EUR"));

    // The amounts are whole cents: 70000 less the tax of 5250 leaves 64750. The insurable amount
    // is asserted as well as both contribution shares, so zero contributions cannot come from a
    // zero rate on a positive base unnoticed.
    const PayrollRow row = PayrollService{c.db(), {}}.calculate(2026, 7).rows.value(0);
    QCOMPARE(row.profile, QStringLiteral("CIV"));
    QCOMPARE(row.gross_cents.cents, 70000);
    QCOMPARE(row.insurable_cents.cents, 0);
    QCOMPARE(row.employee_cents.cents, 0);
    QCOMPARE(row.employer_cents.cents, 0);
    QCOMPARE(row.tax_cents.cents, 5250);
    QCOMPARE(row.net_cents.cents, 64750);
}

void TestFormsPayroll::fileAndAbsence()
{
    PayrollForms c;
    // With nobody hired yet the absence form still opens, with no employee chosen. Once someone is
    // hired, the same field is filled in, as checked further down.
    QCOMPARE(c.field(QStringLiteral("absence:new"), QStringLiteral("employee")).value(QStringLiteral("value")).toString(),
             QString());
    // No employee has the id 99, and the form still answers, with a general title.
    QCOMPARE(c.forms.form(QStringLiteral("empfile:99")).value(QStringLiteral("title")).toString(), QStringLiteral("Досие"));
    const qint64 id = c.hire(QStringLiteral("Петър"), 200000);
    const QString key = QStringLiteral("empfile:%1").arg(id);
    // A number written as a word is refused, and the same form is then submitted again with a
    // proper value.
    QCOMPARE(c.error(c.submit(key, c.filled(key, {{QStringLiteral("seniority"), QStringLiteral("две")}}))),
             QStringLiteral("Стажът е число в години."));
    // Years may have a decimal comma: 2,5 is stored in millionths as 2500000. The phone is kept as
    // text, so 0888 keeps its leading zero.
    QVariantMap answer = c.submit(key, c.filled(key, {{QStringLiteral("seniority"), QStringLiteral("2,5")},
                                                      {QStringLiteral("phone"), QStringLiteral("0888")}}));
    QCOMPARE(c.error(answer), QString());
    QCOMPARE(answer.value(QStringLiteral("go")).toString(), QStringLiteral("hr.f:%1").arg(id));
    // Both columns are joined in SQL so that one scalar checks them together.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT seniority_micros || ' ' || phone FROM employees WHERE id = ?"), {id})
                 .toString(),
             QStringLiteral("2500000 0888"));

    // The cost centres offered: the active values of the active dimensions, in the dimensions' order.
    for (const char *dimension : {"2|ПР|Проект|1", "1|РЦ|Център|1", "3|СТ|Стар|0"}) {
        // The parts are sort, code, name and active. Проект is inserted first but sorts second, so
        // a list in order of insertion would fail the comparison below. The literal is Cyrillic
        // and must be read as UTF-8; only the separator is Latin-1.
        const QStringList d = QString::fromUtf8(dimension).split(QLatin1Char('|'));
        c.db().exec(QStringLiteral("INSERT INTO dimensions (sort, code, name, active) VALUES (?, ?, ?, ?)"),
                    {d.at(0).toInt(), d.at(1), d.at(2), d.at(3).toInt()});
    }
    // Gives each of the three dimensions two values, six rows in all. Б goes in before А, so the
    // expected order has to come from sorting. The expression code <> 'ПР' gives 0 for Проект
    // alone, which makes its А Първо inactive.
    c.db().exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name, active) SELECT id, "
                               "'Б', 'Второ', 1 FROM dimensions UNION ALL SELECT id, 'А', 'Първо', code <> 'ПР' "
                               "FROM dimensions"));
    QStringList centres;
    for (const QVariant &o : c.field(key, QStringLiteral("centre")).value(QStringLiteral("options")).toList())
        centres << o.toMap().value(QStringLiteral("text")).toString();
    // Of the six values three remain: both of Стар go with their inactive dimension, and Проект
    // loses А Първо. The dash in front is the choice of no centre.
    QCOMPARE(centres, (QStringList{QStringLiteral("—"), QStringLiteral("Център · А Първо"), QStringLiteral("Център · Б Второ"),
                                   QStringLiteral("Проект · Б Второ")}));

    QVariantMap values = c.filled(QStringLiteral("absence:new"), {{QStringLiteral("what"), QStringLiteral("unpaid_leave")},
                                                                  {QStringLiteral("from"), QStringLiteral("02.03.2026")},
                                                                  {QStringLiteral("to"), QStringLiteral("03.03.2026")}});
    // The employee was not among the values passed in, so this id is the form's own proposal: the
    // only person hired.
    QCOMPARE(values.value(QStringLiteral("employee")).toString(), QString::number(id));
    answer = c.submit(QStringLiteral("absence:new"), values);
    QCOMPARE(c.error(answer), QString());
    QCOMPARE(answer.value(QStringLiteral("go")).toString(), QStringLiteral("hr.ab"));
    // The second absence moves to 5 March, clear of the first one on 2 and 3 March.
    values.insert(QStringLiteral("from"), QStringLiteral("05.03.2026"));
    values.insert(QStringLiteral("to"), QStringLiteral("05.03.2026"));
    // The key decides where the user lands: absence:new leads to the list of absences, while a key
    // with the employee's id leads back to that employee's file.
    answer = c.submit(QStringLiteral("absence:%1").arg(id), values);
    QCOMPARE(answer.value(QStringLiteral("go")).toString(), QStringLiteral("hr.f:%1").arg(id));
}

void TestFormsPayroll::termination()
{
    PayrollForms c;
    // 2 200,00 is chosen so that a day's pay over 22 working days is exactly 100,00 and no
    // rounding enters the expected sums.
    const qint64 id = c.hire(QStringLiteral("Петър"), 220000);
    const QString key = QStringLiteral("termination:%1").arg(id);
    // Notice is a number of months; a word is answered with an error and nothing is worked out.
    QCOMPARE(c.error(c.submit(key, {{QStringLiteral("date"), QStringLiteral("30.06.2026")},
                                    {QStringLiteral("notice"), QStringLiteral("едно")}})),
             QStringLiteral("Въведете датата и месеците като числа."));
    // Six months of 20 days: 10 days at 2 200,00 ÷ 22 = 100,00; one month of notice at 2 200,00.
    const QVariantMap answer = c.submit(key, {{QStringLiteral("date"), QStringLiteral("30.06.2026")},
                                              {QStringLiteral("notice"), QStringLiteral("1")},
                                              {QStringLiteral("other"), QString()}});
    QCOMPARE(answer.value(QStringLiteral("message")).toString(),
             QStringLiteral("Обезщетения към 30.06.2026: за 10 дни неизползван отпуск 1\u00a0000,00, за предизвестие "
                            "2\u00a0200,00, на друго основание 0,00; общо 3\u00a0200,00 при брутно 2\u00a0200,00 за "
                            "месеца преди."));
}

void TestFormsPayroll::payrollSettings()
{
    PayrollForms c;
    // Read before anything is submitted, so 0,9 is the rate a new company starts with.
    QCOMPARE(c.field(QStringLiteral("tzpb:edit"), QStringLiteral("rate")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0,9"));
    QCOMPARE(c.error(c.submit(QStringLiteral("tzpb:edit"), {{QStringLiteral("rate"), QStringLiteral("0,7")}})), QString());
    // The rate is kept as a percentage in millionths: 0,7 becomes 700000, not the 7000 that the
    // fraction 0,007 would give.
    QCOMPARE((PayrollService{c.db(), QString()}.tzpbRate().micros), 700000);
    // Only the faulty field is sent to these two forms; the text that is not a number is enough
    // for the refusal.
    QCOMPARE(c.error(c.submit(QStringLiteral("payentry:new"), {{QStringLiteral("hours"), QStringLiteral("осем")}})),
             QStringLiteral("Въведете часовете или сумата като числа."));
    QCOMPARE(c.error(c.submit(QStringLiteral("insprofile:new"), {{QStringLiteral("employee"), QStringLiteral("x")}})),
             QStringLiteral("Вноските са числа в проценти."));
    const QVariantMap answer = c.submit(QStringLiteral("payelement:new"),
                                        {{QStringLiteral("code"), QStringLiteral("нощ")},
                                         {QStringLiteral("name"), QStringLiteral("Нощен труд")},
                                         {QStringLiteral("what"), QStringLiteral("earning")},
                                         {QStringLiteral("calc"), QStringLiteral("hourly")},
                                         {QStringLiteral("rate"), QStringLiteral("0,15")},
                                         {QStringLiteral("active"), true}});
    QCOMPARE(c.error(answer), QString());
    QCOMPARE(answer.value(QStringLiteral("go")).toString(), QStringLiteral("hr.pe"));
    // The code was typed as нощ and the card is opened as НОЩ, so the code is stored in capitals.
    // The rate comes back as it was typed.
    QCOMPARE(c.field(QStringLiteral("payelement:НОЩ"), QStringLiteral("rate")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0,15"));
}

// The card of a person whose data are erased does not open: saving it would write the data back.
void TestFormsPayroll::erasedCardsAreRefused_data()
{
    // The three employee forms show the same person's row in different ways, so each has to refuse
    // by itself.
    QTest::addColumn<QString>("form");
    QTest::newRow("employee card") << "employee";
    QTest::newRow("employee file") << "empfile";
    QTest::newRow("declaration data") << "empdecl";
    QTest::newRow("partner card") << "partner";
}

void TestFormsPayroll::erasedCardsAreRefused()
{
    QFETCH(QString, form);
    PayrollForms c;
    // Decides which table holds the person: partners for the partner card, employees for the other
    // three forms.
    const bool partner = form == QLatin1String("partner");
    const qint64 id = partner ? c.db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Иван Петров Иванов')"))
                                    .lastInsertId()
                                    .toLongLong()
                              : c.hire(QStringLiteral("Гергана Петкова"), 150000);
    const QString key = QStringLiteral("%1:%2").arg(form).arg(id);
    // The form must open before the erasure; otherwise a refusal for some other reason could pass
    // for the one tested below.
    QVERIFY(!c.forms.form(key).contains(QStringLiteral("refusal")));
    // A table name cannot be bound to a placeholder, so it is put into the text from two fixed
    // names, while the id is bound.
    c.db().exec(QStringLiteral("UPDATE %1 SET anonymised = 1 WHERE id = ?")
                    .arg(partner ? QStringLiteral("partners") : QStringLiteral("employees")),
                {id});
    QCOMPARE(c.forms.form(key).value(QStringLiteral("refusal")).toString(),
             QStringLiteral("Личните данни на лицето са заличени и не могат да се променят."));
}

// The working month's payroll in draft, or posted, takes no new entry: the entry form does not open.
void TestFormsPayroll::entryOfAMonthWithAPayroll()
{
    PayrollForms c;
    c.hire(QStringLiteral("Гергана Петкова"), 150000);
    // With no payroll for the month the entry form opens, which ties the later refusals to the
    // payroll's state.
    QVERIFY(!c.forms.form(QStringLiteral("payentry:new")).contains(QStringLiteral("refusal")));
    // The entry form goes by the company's working month, so the payroll is prepared for that
    // month and not for a fixed one.
    const QDate month = c.app.periodStart();
    const OpResult draft = PayrollService{c.db(), c.app.userName()}.prepare(month.year(), month.month());
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    // Taken after prepare and compared after the form is asked for: a refused form must not change
    // the database.
    const QString before = snapshot(c.db());
    QCOMPARE(c.forms.form(QStringLiteral("payentry:new")).value(QStringLiteral("refusal")).toString(),
             QStringLiteral("Ведомостта за %1 е в чернова, а нов запис засяга този месец. Първо изтрийте черновата, а "
                            "след промяната изчислете ведомостта отново.")
                 .arg(month.toString(QStringLiteral("MM.yyyy"))));
    QCOMPARE(snapshot(c.db()), before);
    // Sets the status by hand, so the test needs none of what real posting would require. The id
    // returned by prepare is that of the payroll's document.
    c.db().exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {draft.id});
    // The text differs from the draft's: a draft can be deleted and calculated again, so that
    // refusal says how to go on, while this one only states that the month is posted.
    QCOMPARE(c.forms.form(QStringLiteral("payentry:new")).value(QStringLiteral("refusal")).toString(),
             QStringLiteral("Ведомостта за месеца е осчетоводена."));
}

// Supplies main and runs the private slots as tests. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormsPayroll)
#include "tst_forms_payroll.moc"
