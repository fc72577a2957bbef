// The personnel forms: the employee card, the employee file, termination figures, the salary annex, an absence and
// the unused-leave provision.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/payrollsets.h"
#include "core/plural.h"
#include "services/analytics.h"
#include "services/gdpr.h"
#include "services/hr.h"
#include "services/payroll.h"

#include <algorithm>

namespace tuvel::forms {

namespace {

const QString Gone = QStringLiteral("служителят вече не съществува");

// What every form of the personnel group reads first.
struct Staff {
    // An employee stays on the list through the month of leaving: with the period at 1 March, one
    // who left on 1 March or later is kept and one who left on 28 February is dropped. A missing
    // leaving date counts as still employed.
    QVariantList options; // employees on staff in the current period
    QVariantList onLeave; // those of them who take leave: not under a civil contract
    QString first;        // the first option's value
    // Counted from env.period as the first day of the month: 1 February 2024 plus a month is 1
    // March, less a day is 29 February. The insurance profiles and the agreed pay are asked for as
    // of this day.
    QDate monthEnd;
    // Searched among all employees, not among the options, so someone who left before the period
    // is still found. Empty when the argument matches nobody, so a caller has to test it before
    // reading it.
    std::optional<Employee> selected;
};

Staff staffFor(const Env &env, const QString &arg)
{
    Staff s;
    const QList<Employee> all = PayrollService{env.db, env.user}.employees();
    for (const Employee &e : all) {
        if (!e.left_on.isValid() || e.left_on >= env.period) {
            s.options << option(QString::number(e.id), e.name);
            if (e.contract_kind != contractkind::Civil)
                s.onLeave << option(QString::number(e.id), e.name);
        }
    }
    s.first = s.options.isEmpty() ? QString() : s.options.first().toMap().value(QStringLiteral("value")).toString();
    s.monthEnd = env.period.addMonths(1).addDays(-1);
    const qint64 id = wholeNumber(arg);
    for (const Employee &e : all) {
        if (e.id == id)
            s.selected = e;
    }
    return s;
}

// The contract kinds as a combo's options.
QVariantList kindOptions()
{
    // Built from contractkind::all(), so a kind added there appears on the card and in the file
    // with no change here. payNote() and ibanLabel() would give it their last, general wording.
    QVariantList kinds;
    for (const QString &kind : contractkind::all())
        kinds << option(kind, contractkind::title(kind));
    return kinds;
}

// What the pay entered on the card stands for, by the contract.
QString payNote(const QString &kind)
{
    // Whatever is neither Civil nor Management, an empty kind included, falls through to the
    // wording for a full month's salary.
    if (kind == contractkind::Civil)
        return QStringLiteral("възнаграждението е за договорената работа; по граждански договор няма отпуски и "
                              "болнични");
    if (kind == contractkind::Management)
        return QStringLiteral("възнаграждението е за пълен месец; отсъствията не се отчитат");
    return QStringLiteral("заплатата е за пълен месец; отсъствията не се отчитат");
}

// The label of the account the pay goes to.
QString ibanLabel(const QString &kind)
{
    return kind == contractkind::Labour ? QStringLiteral("IBAN за заплатата")
                                        : QStringLiteral("IBAN за възнаграждението");
}

// The card serves both a new and a stored employee: e starts blank with the hire date at the start
// of the period, and a stored one with the same id replaces it whole. An id of 0 means new and
// picks the title.
QVariantMap employeeForm(const Env &env, const QString &arg)
{
    Employee e;
    e.hired_on = env.period;
    if (arg != QLatin1String("new")) {
        for (const Employee &stored : PayrollService{env.db, env.user}.employees()) {
            if (QString::number(stored.id) == arg)
                e = stored;
        }
    }
    // An erased person's record is not opened for editing: a map with the single key "refusal" is
    // returned in place of the form. fileForm() does the same.
    if (const QString erased = erasedRefusal(env.db, PersonTable::Employees, e.id); !erased.isEmpty())
        return {{QStringLiteral("refusal"), erased}};
    QVariantMap labels;
    QVariantMap ibanLabels;
    QVariantMap notes;
    for (const QString &kind : contractkind::all()) {
        labels.insert(kind, contractkind::payTitle(kind));
        ibanLabels.insert(kind, ibanLabel(kind));
        notes.insert(kind, payNote(kind));
    }
    // The pay's label, the account's and the form's note follow the contract chosen above them.
    FieldSpec pay = field(QStringLiteral("salary"), contractkind::payTitle(e.contract_kind),
                          e.salary_cents.cents == 0 ? QString() : e.salary_cents.toString(), FieldType::Text, {}, true);
    // "kind" is the key of the contract combo among the fields below, and the keys of the map are
    // the values of its options. Renaming the field in one place alone would break the link. A
    // salary of zero is shown as an empty field, so a new card does not offer 0.
    pay.insert(QStringLiteral("labelBy"), QStringLiteral("kind"));
    pay.insert(QStringLiteral("labels"), labels);
    FieldSpec iban = field(QStringLiteral("iban"), ibanLabel(e.contract_kind), e.iban);
    iban.insert(QStringLiteral("labelBy"), QStringLiteral("kind"));
    iban.insert(QStringLiteral("labels"), ibanLabels);
    const QVariantList fields{
        field(QStringLiteral("name"), QStringLiteral("Име"), e.name),
        field(QStringLiteral("egn"), QStringLiteral("ЕГН"), e.egn, FieldType::Text, {}, true),
        field(QStringLiteral("position"), QStringLiteral("Длъжност"), e.position, FieldType::Text, {}, true),
        field(QStringLiteral("kind"), QStringLiteral("Договор"), e.contract_kind, FieldType::Combo, kindOptions(), true),
        pay,
        hintField(QStringLiteral("hired"), QStringLiteral("Постъпил на"), dateText(e.hired_on),
                  QStringLiteral("дд.мм.гггг")),
        hintField(QStringLiteral("left"), QStringLiteral("Напуснал на"), dateText(e.left_on),
                  QStringLiteral("празно, ако работи")),
        iban};
    QVariantMap form = describe(e.id == 0 ? QStringLiteral("Нов служител") : e.name, payNote(e.contract_kind),
                                QStringLiteral("Запиши"), fields);
    form.insert(QStringLiteral("subtitleBy"), QStringLiteral("kind"));
    form.insert(QStringLiteral("subtitles"), notes);
    return form;
}

QVariantMap employeeSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Read before the salary because the wording of the salary's error depends on it.
    const QString kind = text(values, QStringLiteral("kind"));
    const std::optional<Money> salary = moneyValue(values, QStringLiteral("salary"));
    if (!salary)
        return error(kind == contractkind::Labour ? QStringLiteral("Невалидна заплата.")
                                                  : QStringLiteral("Невалидно възнаграждение."));
    // An empty field is a valid answer: the person still works here. Typed text that is no date
    // has to be stopped at this point, or a typing error could pass for no leaving date.
    const QString left = text(values, QStringLiteral("left"));
    if (!left.isEmpty() && !date(left).isValid())
        return error(QStringLiteral("Датата на напускане е във вид дд.мм.гггг."));
    Employee e;
    // An id of 0 marks an employee not stored yet, the same sign employeeForm() goes by.
    e.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    e.name = text(values, QStringLiteral("name"));
    e.egn = text(values, QStringLiteral("egn"));
    e.position = text(values, QStringLiteral("position"));
    e.contract_kind = kind;
    e.hired_on = dateValue(values, QStringLiteral("hired"));
    e.left_on = dateValue(values, QStringLiteral("left"));
    e.salary_cents = *salary;
    e.iban = text(values, QStringLiteral("iban"));
    // The wage is judged on the later of the hire date and the start of the period: hired on 15
    // May with the period at 1 April gives 15 May, hired years ago gives 1 April. An invalid QDate
    // sorts before a valid one, so a missing hire date also gives the period.
    const PayrollService service{env.db, env.user};
    // A salary under the minimum wage is saved with a word about it.
    const QString note = service.salaryNote(e, std::max(e.hired_on, env.period));
    QString message = QStringLiteral("Служителят %1 е записан.").arg(e.name);
    if (!note.isEmpty())
        message += QLatin1Char(' ') + note;
    return done(env, service.saveEmployee(e), message);
}

QVariantMap fileForm(const Env &env, const QString &arg)
{
    const Staff s = staffFor(env, arg);
    if (!s.selected)
        return closeOnly(QStringLiteral("Досие"), Gone);
    const Employee &e = *s.selected;
    if (const QString erased = erasedRefusal(env.db, PersonTable::Employees, e.id); !erased.isEmpty())
        return {{QStringLiteral("refusal"), erased}};
    QVariantList profiles;
    for (const InsuranceProfile &p : HrService{env.db, env.user}.profiles(s.monthEnd)) {
        // The civil profile is not offered. An employee who has it is shown with General instead,
        // since the combo's value has to be one of its options; saving the file then sends General
        // unless another one is chosen.
        if (p.code != insprofile::Civil)
            profiles << option(p.code, p.name);
    }
    // The value "0" stands for no centre and equals the text of a centre_value_id of 0, so an
    // employee without a centre starts on the dash.
    QVariantList centres = {option(QStringLiteral("0"), QStringLiteral("—"))};
    const AnalyticsService analytics{env.db, env.user};
    // The values of the different dimensions go into one list, so the dimension's name stands in
    // front of the code to tell them apart. The value's id alone is what the form sends back.
    for (const Dimension &d : analytics.dimensions(true)) {
        for (const DimensionValue &v : analytics.values(d.id, true))
            centres << option(QString::number(v.id), d.name + QStringLiteral(" · ") + v.code + QLatin1Char(' ') + v.name);
    }
    // Zero years of earlier service are shown as an empty field. The leave days come from the
    // service for the year of the working date, not from the Employee; fileSubmit() saves them for
    // the year of the working date too, so both have to keep taking it from the same place.
    return describe(
        QStringLiteral("Досие на ") + e.name,
        QStringLiteral("видът на договора и на осигуряването определят вноските; стажът преди тази работа е за "
                       "допълнителното възнаграждение; разходният център получава заплатата и осигуровките при "
                       "осчетоводяването"),
        QStringLiteral("Запиши"),
        {field(QStringLiteral("kind"), QStringLiteral("Договор"), e.contract_kind, FieldType::Combo,
               kindOptions(), true),
         field(QStringLiteral("profile"), QStringLiteral("Вид осигурен"),
               e.insurance_profile == insprofile::Civil ? insprofile::General : e.insurance_profile,
               FieldType::Combo, profiles, true),
         field(QStringLiteral("contractNo"), QStringLiteral("Договор №"), e.contract_no, FieldType::Text, {}, true),
         dateField(QStringLiteral("contractDate"), QStringLiteral("от дата"), dateText(e.contract_date)),
         dateField(QStringLiteral("birth"), QStringLiteral("Дата на раждане"), dateText(e.birth_date)),
         field(QStringLiteral("seniority"), QStringLiteral("Стаж преди тази работа, години"),
               e.seniority_micros.micros == 0 ? QString() : e.seniority_micros.toString(), FieldType::Text, {},
               true),
         field(QStringLiteral("leave"), QStringLiteral("Платен отпуск годишно, дни"),
               QString::number(HrService{env.db, env.user}.leaveDaysIn(e.id, env.workingDate().year())),
               FieldType::Text, {}, true),
         field(QStringLiteral("hours"), QStringLiteral("Работен ден, часа"), QString::number(e.hours_per_day),
               FieldType::Text, {}, true),
         field(QStringLiteral("centre"), QStringLiteral("Разходен център"), QString::number(e.centre_value_id),
               FieldType::Combo, centres),
         field(QStringLiteral("disability"), QStringLiteral("Намалена работоспособност 50 % и повече"), e.disability,
               FieldType::Check, {}, true),
         field(QStringLiteral("phone"), QStringLiteral("Телефон"), e.phone, FieldType::Text, {}, true),
         field(QStringLiteral("email"), QStringLiteral("Електронна поща"), e.email, FieldType::Text, {}, true),
         field(QStringLiteral("address"), QStringLiteral("Адрес"), e.address)});
}

QVariantMap fileSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // An empty field is read as zero, matching how the form shows zero. Text that is no number
    // ends the save before anything is written.
    const std::optional<Decimal> seniority = decimalOrZero(values, QStringLiteral("seniority"));
    if (!seniority)
        return error(QStringLiteral("Стажът е число в години."));
    EmployeeFile f;
    f.contract_kind = text(values, QStringLiteral("kind"));
    f.insurance_profile = text(values, QStringLiteral("profile"));
    f.birth_date = dateValue(values, QStringLiteral("birth"));
    f.contract_no = text(values, QStringLiteral("contractNo"));
    f.contract_date = dateValue(values, QStringLiteral("contractDate"));
    f.seniority_micros = *seniority;
    // Days and hours have no error message of their own here: what cannot be read as a whole
    // number goes to setFile() as 0.
    f.leave_days = int32Value(values, QStringLiteral("leave")).value_or(0);
    f.hours_per_day = int32Value(values, QStringLiteral("hours")).value_or(0);
    f.centre_value_id = wholeNumber(values, QStringLiteral("centre"));
    f.disability = flag(values, QStringLiteral("disability"));
    f.phone = text(values, QStringLiteral("phone"));
    f.email = text(values, QStringLiteral("email"));
    f.address = text(values, QStringLiteral("address"));
    // The year tells which year the leave days belong to. The argument is the employee's id, so
    // for 12 the last value is "hr.f:12".
    return done(env, HrService{env.db, env.user}.setFile(wholeNumber(arg), f, env.workingDate().year()), QStringLiteral("Досието е записано."),
                QStringLiteral("hr.f:") + arg);
}

QVariantMap terminationForm(const Env &env, const QString &arg)
{
    const Staff s = staffFor(env, arg);
    if (!s.selected)
        return closeOnly(QStringLiteral("Обезщетения при напускане"), Gone);
    return describe(QStringLiteral("Обезщетения при напускане на ") + s.selected->name,
                    QStringLiteral("за неизползвания платен отпуск (КТ, чл. 224), за неспазено предизвестие (чл. 220) и "
                                   "на друго основание (чл. 222) в месеци брутно възнаграждение от месеца преди (чл. "
                                   "228). Това е изчисление: сумите се въвеждат във ведомостта като елемент."),
                    QStringLiteral("Изчисли"),
                    {dateField(QStringLiteral("date"), QStringLiteral("Дата на напускане"), dateText(env.workingDate())),
                     field(QStringLiteral("notice"), QStringLiteral("Неспазено предизвестие, месеци"),
                           QStringLiteral("0"), FieldType::Text, {}, true),
                     field(QStringLiteral("other"), QStringLiteral("На друго основание, месеци"), QStringLiteral("0"),
                           FieldType::Text, {}, true)});
}

// Calculates and reports, and hands nothing over to be saved. The figures reach the payroll when
// someone enters them there, as the form's subtitle says.
QVariantMap terminationSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Decimal> notice = decimalOrZero(values, QStringLiteral("notice"));
    const std::optional<Decimal> other = decimalOrZero(values, QStringLiteral("other"));
    const QDate day = dateValue(values, QStringLiteral("date"));
    if (!notice || !other || !day.isValid())
        return error(QStringLiteral("Въведете датата и месеците като числа."));
    const TerminationPay t = HrService{env.db, env.user}.termination(wholeNumber(arg), day, *notice, *other);
    const Money sum = t.unused_leave_pay + t.notice_pay + t.other_pay;
    // No stored operation stands behind the message, so a default OpResult goes to done(). The
    // texts are passed in one arg() call, which fills %1 to %7 in a single pass; a percent sign
    // with a digit in the typed date is therefore not taken for a place to fill.
    return done(env, OpResult{},
                QStringLiteral("Обезщетения към %1: за %2 неизползван отпуск %3, за предизвестие %4, на друго "
                               "основание %5; общо %6 при брутно %7 за месеца преди.")
                    .arg(text(values, QStringLiteral("date")),
                         countOf(t.unused_leave_days, QStringLiteral("ден"), QStringLiteral("дни")),
                         t.unused_leave_pay.toString(), t.notice_pay.toString(), t.other_pay.toString(), sum.toString(),
                         t.month_gross.toString()));
}

// The pay offered is the one salaryAt() gives for the end of the period, not the salary_cents of
// the card. The start date offered is the first day of the period.
QVariantMap agreementForm(const Env &env, const QString &arg)
{
    const Staff s = staffFor(env, arg);
    if (!s.selected)
        return closeOnly(QStringLiteral("Допълнително споразумение"), Gone);
    const Employee &e = *s.selected;
    return describe(QStringLiteral("Допълнително споразумение с ") + e.name,
                    QStringLiteral("новата заплата важи от датата нататък; предишните месеци не се променят"),
                    QStringLiteral("Запиши"),
                    {dateField(QStringLiteral("date"), QStringLiteral("В сила от"), dateText(env.period)),
                     field(QStringLiteral("salary"), contractkind::payTitle(e.contract_kind),
                           PayrollService{env.db, env.user}.salaryAt(e, s.monthEnd).toString(), FieldType::Text,
                           {}, true),
                     field(QStringLiteral("position"), QStringLiteral("Длъжност"), e.position),
                     field(QStringLiteral("note"), QStringLiteral("Бележка"), QString())});
}

QVariantMap agreementSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> salary = moneyValue(values, QStringLiteral("salary"));
    if (!salary)
        return error(QStringLiteral("Невалидна сума."));
    // The values follow the order in which Agreement declares its members: 0 first, for a record
    // not stored yet, then employee, date, position, pay and note. Reordering the struct changes
    // what is filled in here, and two swapped text members would still compile.
    const Agreement a{0,         wholeNumber(arg), dateValue(values, QStringLiteral("date")),
                      text(values, QStringLiteral("position")), *salary, text(values, QStringLiteral("note"))};
    return done(env, HrService{env.db, env.user}.addAgreement(a), QStringLiteral("Споразумението е записано."),
                QStringLiteral("hr.f:") + arg);
}

// The argument is just a suggestion here. The selected employee is offered if the contract is not
// a civil one; otherwise, or with no match at all, the first person of onLeave. With nobody on
// that list the field starts empty. So there is no closing notice with Gone as in fileForm().
QVariantMap absenceForm(const Env &env, const QString &arg)
{
    const Staff s = staffFor(env, arg);
    // Both dates start at the working date, so an absence of a single day needs no change to them.
    const QString day = dateText(env.workingDate());
    return describe(
        QStringLiteral("Отсъствие"),
        QStringLiteral("платеният отпуск се плаща по средното дневно възнаграждение (КТ, чл. 177); от болничния "
                       "работодателят плаща първите три работни дни от неработоспособността по 70 % (КСО, чл. 40, "
                       "ал. 5), останалите са обезщетение от НОИ и не са във ведомостта"),
        QStringLiteral("Запиши"),
        {field(QStringLiteral("employee"), QStringLiteral("Служител"),
               s.selected && s.selected->contract_kind != contractkind::Civil ? QString::number(s.selected->id)
               : s.onLeave.isEmpty() ? QString()
                                     : s.onLeave.first().toMap().value(QStringLiteral("value")).toString(),
               FieldType::Combo, s.onLeave),
         field(QStringLiteral("what"), QStringLiteral("Вид"), absencekind::PaidLeave, FieldType::Combo,
               {option(absencekind::PaidLeave, absencekind::title(absencekind::PaidLeave)),
                option(absencekind::UnpaidLeave, absencekind::title(absencekind::UnpaidLeave)),
                option(absencekind::Sick, absencekind::title(absencekind::Sick)),
                option(absencekind::Maternity, absencekind::title(absencekind::Maternity))}),
         dateField(QStringLiteral("from"), QStringLiteral("От"), day), dateField(QStringLiteral("to"), QStringLiteral("До"), day),
         field(QStringLiteral("note"), QStringLiteral("Бележка (номер на болничния лист, заповед)"), QString())});
}

// The employee comes from the combo and not from the argument, because the user may have picked
// someone else after the form opened.
QVariantMap absenceSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    Absence a;
    a.employee_id = wholeNumber(values, QStringLiteral("employee"));
    a.kind = text(values, QStringLiteral("what"));
    a.from_date = dateValue(values, QStringLiteral("from"));
    a.to_date = dateValue(values, QStringLiteral("to"));
    a.note = text(values, QStringLiteral("note"));
    // The argument decides the key given to done(): "new" gives "hr.ab", an id such as 12 gives
    // "hr.f:12". It stays with the file the form was opened from, even if the absence is for
    // another employee.
    return done(env, HrService{env.db, env.user}.addAbsence(a), QStringLiteral("Отсъствието е записано."),
                arg == QLatin1String("new") ? QStringLiteral("hr.ab") : QStringLiteral("hr.f:") + arg);
}

// Here the argument is a year. The two expense accounts share one list and start at 604 and 605;
// the provision's account has a list of its own and starts empty, so it has to be chosen. Posting
// starts unticked.
QVariantMap provisionForm(const Env &env, const QString &arg)
{
    const QVariantList expenses = accountOptions(env.db, false);
    return describe(QStringLiteral("Провизия за неизползвани отпуски за %1 г.").arg(arg),
                    QStringLiteral("мемориален ордер към края на периода за разликата между провизията сега и вече "
                                   "начислената: заработените и неползвани дни по дневното възнаграждение, с "
                                   "осигуровките за сметка на работодателя"),
                    QStringLiteral("Създай ордера"),
                    {field(QStringLiteral("pay"), QStringLiteral("Сметка за разхода за възнаграждения"),
                           QStringLiteral("604"), FieldType::Combo, expenses, true),
                     field(QStringLiteral("insurance"), QStringLiteral("Сметка за разхода за осигуровки"),
                           QStringLiteral("605"), FieldType::Combo, expenses, true),
                     field(QStringLiteral("provision"), QStringLiteral("Сметка на провизията"), QString(),
                           FieldType::Combo, accountOptions(env.db, true), true),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check,
                           {}, true)});
}

QVariantMap provisionSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const bool post = flag(values, QStringLiteral("post"));
    // The order is dated by the period, not by the year in the argument: with the period at 1 June
    // it is dated 30 June.
    const QDate date = env.period.addMonths(1).addDays(-1);
    // int32Value() reads from a map of form values, so the argument is wrapped in one to go
    // through the same conversion. Text that is no number becomes year 0.
    const int year = int32Value(QVariantMap{{QStringLiteral("year"), arg}}, QStringLiteral("year")).value_or(0);
    const OpResult r = HrService{env.db, env.user}.accrueLeaveProvision(
        year, date, text(values, QStringLiteral("pay")),
        text(values, QStringLiteral("insurance")), text(values, QStringLiteral("provision")), post);
    return done(env, r,
                post ? QStringLiteral("Провизията е осчетоводена.")
                     : QStringLiteral("Мемориалният ордер е чернова в „Операции“."),
                QStringLiteral("hr.lv"));
}

} // namespace

// Ties the name of a form to the method that builds it and the one that takes its values. The
// viewing rights stand in braces and the right to save after them: HrEnter for records, HrPost for
// the provision, whose order can be posted at once. Termination has no such right, as it stores
// nothing. The methods above sit in an unnamed namespace, so this table is the way to reach them
// from outside.
DomainForms payrollStaffForms()
{
    return {"payroll", {{QStringLiteral("employee"), employeeForm, employeeSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("empfile"), fileForm, fileSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("termination"), terminationForm, terminationSubmit, {rights::HrView}},
            {QStringLiteral("agreement"), agreementForm, agreementSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("absence"), absenceForm, absenceSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("leaveprov"), provisionForm, provisionSubmit, {rights::HrView}, rights::HrPost}}};
}

} // namespace tuvel::forms
