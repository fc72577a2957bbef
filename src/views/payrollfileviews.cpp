// The employee file, the payslip and the pay entries of the month.

#include "views/payrollviews.h"

#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "services/analytics.h"
#include "services/hr.h"
#include "services/payroll.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// Style of the amount cells. A cell with more than one style names them in one string, as in
// "right bold", and payLine searches that string for "bold".
const QString Right = QStringLiteral("right");

// Only adds the sign and doesn't multiply by 100, so the rate must already be in percent: 50
// stands for fifty percent, not 0.5.
QString pct(const Decimal &rate)
{
    return rate.toString() + QStringLiteral(" %");
}

// Takes just the year and the month from ctx.period, so the views of this file name the same month
// whatever day the context holds.
QString monthText(const Context &ctx)
{
    return Period{ctx.period.year(), ctx.period.month(), false, {}}.label();
}

// Fills the first three columns of the employee file: what, content, amount. The fourth column has
// no heading and belongs to rows with a button, so facts leave it out. Most facts have no amount
// and pass an empty one.
Row fact(const QString &label, const QString &content, const QString &amount = {})
{
    return row({cell(label), cell(content, QStringLiteral("bold")), cell(amount, Right)});
}

// Skips empty parts so that no separator is left hanging: an address, no phone and a mail give
// "address · mail". If all parts are empty the result is an empty string, not a dash.
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts) {
        if (!p.isEmpty())
            kept << p;
    }
    return kept.join(QStringLiteral(" · "));
}

// Appends to the rows already in t. The insurance profile's name, the length of service and the
// salary are all looked up as of the end of the context's period, so the same employee can show
// other values when another month is open.
void personalFacts(const Context &ctx, const Employee &e, Table &t)
{
    const PayrollService payroll{ctx.db, ctx.user};
    const QDate end = periodEnd(ctx);
    const bool civil = e.contract_kind == contractkind::Civil;
    t.rows << section(QStringLiteral("Лични данни и договор"));
    t.rows << fact(QStringLiteral("ЕГН"), e.egn.isEmpty() ? Dash : e.egn);
    t.rows << fact(QStringLiteral("Дата на раждане"), e.birth_date.isValid() ? date(e.birth_date) : Dash);
    t.rows << fact(QStringLiteral("Адрес, телефон, поща"), joined({e.address, e.phone, e.email}));
    // Number and date are independent of each other: number 12 without a valid date gives "№ 12",
    // and a date without a number gives "без номер от" and the date.
    QString contract = e.contract_no.isEmpty() ? QStringLiteral("без номер") : QStringLiteral("№ ") + e.contract_no;
    if (e.contract_date.isValid())
        contract += QStringLiteral(" от ") + date(e.contract_date);
    t.rows << fact(QStringLiteral("Договор"), contract);
    // The end date brings its own leading space, so an employee with no valid left_on shows the
    // start date alone with nothing trailing.
    t.rows << fact(QStringLiteral("На работа"),
                   QStringLiteral("от %1%2").arg(date(e.hired_on), e.left_on.isValid() ? QStringLiteral(" до ") + date(e.left_on)
                                                                                       : QString()));
    // Starts as the bare code, which stays on screen when no profile valid for the lookup has that
    // code. Otherwise the loop replaces it with the profile's name.
    QString profile = e.insurance_profile;
    for (const InsuranceProfile &p : HrService{ctx.db, ctx.user}.profiles(end)) {
        if (p.code == e.insurance_profile) {
            profile = p.name;
            break;
        }
    }
    t.rows << fact(QStringLiteral("Вид осигурен"), profile);
    // An id of zero or less means that no cost centre is set, and the lookup is skipped. An id
    // that finds no value ends in the same dash.
    const std::optional<DimensionValue> centre =
        e.centre_value_id > 0 ? AnalyticsService{ctx.db, ctx.user}.value(e.centre_value_id) : std::nullopt;
    t.rows << fact(QStringLiteral("Разходен център"), centre ? centre->code + QLatin1Char(' ') + centre->name : Dash);
    // The length of service is a Decimal held in millionths, so it is divided by 1000000 to print
    // a whole number: 7000000 micros become 7.
    if (!civil)
        t.rows << fact(QStringLiteral("Трудов стаж към %1").arg(date(end)),
                       QStringLiteral("%1 пълни години")
                           .arg(roundedDivide(PayrollService::yearsOfService(e, end).micros, 1000000)));
    // A civil contract agrees a task, not working hours or leave; the leave days are those of the view's year.
    if (!civil)
        t.rows << fact(QStringLiteral("Работно време и отпуск"),
                       QStringLiteral("%1 на ден · %2 платен отпуск годишно%3")
                           .arg(countOf(e.hours_per_day, QStringLiteral("час"), QStringLiteral("часа")))
                           .arg(countOf(HrService{ctx.db, ctx.user}.leaveDaysIn(e.id, ctx.period.year()),
                                        QStringLiteral("ден"), QStringLiteral("дни")))
                           .arg(e.disability ? QStringLiteral(" · намалена работоспособност") : QString()));
    else if (e.disability)
        t.rows << fact(QStringLiteral("Работоспособност"), QStringLiteral("намалена"));
    // The only personal fact that fills the amount column. The salary is the one in force at the
    // period end, not necessarily the one first agreed.
    t.rows << fact(civil ? QStringLiteral("Възнаграждение за месеца") : QStringLiteral("Основна заплата"), {},
                   payroll.salaryAt(e, end).toString());
}

// Called for labour contracts only. The balance is asked for as of the period end but the absences
// by year alone, so the two parts need not cover the same stretch of the year.
void leaveRows(const Context &ctx, const Employee &e, Table &t)
{
    const HrService hr{ctx.db, ctx.user};
    const int year = ctx.period.year();
    t.rows << section(QStringLiteral("Отпуск и отсъствия през %1 г.").arg(year));
    // The service returns balances for the employees of the year, so the rows of the others are
    // passed over here.
    for (const LeaveBalance &b : hr.leave(year, periodEnd(ctx))) {
        if (b.employee_id != e.id)
            continue;
        // The part about earlier years appears only when there are carried days, and it ends with
        // its own separator because the text below follows it directly.
        const QString carried =
            b.carried_days == 0 ? QString() : QStringLiteral("от минали години %1 · ").arg(b.carried_days);
        // The remainder is worked out here: 3 days carried, 20 entitled and 5 used leave 3 + 20 -
        // 5 = 18. Carried days count in it, so they must stay in the sum if the text changes.
        t.rows << fact(QStringLiteral("Платен отпуск"), QStringLiteral("%1полагаем %2 · ползван %3 · остатък %4 дни")
                                                           .arg(carried)
                                                           .arg(b.entitled_days)
                                                           .arg(b.used_days)
                                                           .arg(b.carried_days + b.entitled_days - b.used_days));
    }
    for (const Absence &a : hr.absences(year, e.id)) {
        QString what = HrService::absenceTitle(a.kind);
        if (!a.note.isEmpty())
            what += QStringLiteral(" · ") + a.note;
        // The working days come from the absence record and are not counted again from its two
        // dates.
        Row r = row({cell(QStringLiteral("%1 – %2").arg(date(a.from_date), date(a.to_date))), cell(what),
                     cell(QStringLiteral("%1 раб. дни").arg(a.working_days), QStringLiteral("right muted"))});
        // The action names the absence by its own id, so two absences of one employee with equal
        // dates remain distinct.
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("absence:delete:%1").arg(a.id));
        t.rows << r;
    }
    t.rows << section(QStringLiteral("Действия"));
    Row termination = row({cell(QStringLiteral("Обезщетения при напускане"), QStringLiteral("bold")),
                           cell(QStringLiteral("за неизползван отпуск, за предизвестие и други"), QStringLiteral("muted")),
                           cell({})});
    setButton(termination, QStringLiteral("Изчисли"), QStringLiteral("form:termination:%1").arg(e.id));
    t.rows << termination;
}

// A payslip line; a zero amount is left out unless always.
void payLine(Table &t, const QString &label, const QString &note, const Money &amount, const QString &style, bool always)
{
    // Tests for exactly zero cents, so a negative amount is still printed.
    if (amount.cents == 0 && !always)
        return;
    // The label takes over only the weight of the amount's style: "right bold" makes it bold,
    // while "right" and "right muted" leave it plain.
    t.rows << row({cell(label, style.contains(QLatin1String("bold")) ? QStringLiteral("bold") : QString()),
                   cell(note, QStringLiteral("muted")), cell(amount.toString(), style)});
}

// The meaning of the rate depends on the calculation: for overtime it is a percentage on top of
// the hourly pay, for hourly elements a price in EUR per hour. Every other kind falls through to a
// plain sum, and its rate is not shown.
QString elementRule(const PayElement &e)
{
    if (e.calc == paycalc::Overtime)
        return QStringLiteral("часове по часовата заплата + %1").arg(pct(e.rate_micros));
    if (e.calc == paycalc::Hourly)
        return QStringLiteral("часове по %1 EUR").arg(e.rate_micros.toString());
    return QStringLiteral("сума");
}

} // namespace

Table employeeFileView(const Context &ctx)
{
    // The view's parameter is the employee's id. When it matches nobody, the table returns early
    // with a title and a hint but no columns or rows.
    const qint64 id = wholeNumber(ctx.param);
    std::optional<Employee> found;
    for (const Employee &e : PayrollService{ctx.db, ctx.user}.employees()) {
        if (e.id == id) {
            // Copies the employee, because the list the loop runs over is gone once the loop ends.
            found = e;
            break;
        }
    }
    Table t;
    if (!found) {
        t.title = QStringLiteral("Досие на служител");
        t.emptyText = QStringLiteral("Изберете служител от „Персонал“.");
        return t;
    }
    const Employee &e = *found;
    t.title = e.name;
    t.subtitle = QStringLiteral("%1 · %2").arg(e.position.isEmpty() ? QStringLiteral("без длъжност") : e.position,
                                               HrService::contractTitle(e.contract_kind).toLower());
    // The id closes the header actions and the payslip link below, which is how each of them knows
    // the employee.
    const QString n = QString::number(e.id);
    t.buttons = {HeaderButton{QStringLiteral("Досие"), QStringLiteral("form:empfile:") + n, false},
                 HeaderButton{QStringLiteral("Данни за НАП"), QStringLiteral("form:empdecl:") + n, false}};
    // An annex and leave are of the labour law: a civil contract has neither.
    if (e.contract_kind != contractkind::Civil)
        t.buttons << HeaderButton{QStringLiteral("Допълнително споразумение"), QStringLiteral("form:agreement:") + n,
                                  false}
                  << HeaderButton{QStringLiteral("Отсъствие"), QStringLiteral("form:absence:") + n, false};
    t.columns = {column(QStringLiteral("Показател"), 0), column(QStringLiteral("Съдържание"), 420),
                 column(QStringLiteral("Сума, EUR"), 150, 0, true), column(QString(), 110)};
    personalFacts(ctx, e, t);
    // Fetched before the heading is added, so that an employee without agreements gets no empty
    // section.
    const QList<Agreement> agreements = HrService{ctx.db, ctx.user}.agreements(e.id);
    if (!agreements.isEmpty())
        t.rows << section(QStringLiteral("Допълнителни споразумения"));
    for (const Agreement &a : agreements)
        t.rows << row({cell(QStringLiteral("от ") + date(a.change_date)), cell(joined({a.position, a.note}), QStringLiteral("muted")),
                       cell(a.salary_cents.toString(), Right)});
    if (e.contract_kind != contractkind::Civil)
        leaveRows(ctx, e, t);
    Row slip = row({cell(QStringLiteral("Фиш за %1").arg(monthText(ctx)), QStringLiteral("bold")),
                    cell(e.contract_kind == contractkind::Civil
                                 ? QStringLiteral("от какво се състои възнаграждението за месеца")
                                 : QStringLiteral("от какво се състои заплатата за месеца"),
                             QStringLiteral("muted")),
                    cell({})});
    // The number passed on is the employee's id, which is also what payslipView looks for in its
    // parameter.
    setButton(slip, QStringLiteral("Отвори"), QStringLiteral("go:hr.ps:") + n);
    t.rows << slip;
    return t;
}

Table payslipView(const Context &ctx)
{
    const qint64 id = wholeNumber(ctx.param);
    // The payroll of the whole month is loaded and one row picked from it. The view adds nothing
    // up itself: gross, tax and net are shown as the payroll row holds them.
    const Payroll p = PayrollService{ctx.db, ctx.user}.payroll(ctx.period.year(), ctx.period.month());
    std::optional<PayrollRow> found;
    for (const PayrollRow &r : p.rows) {
        if (r.employee_id == id)
            found = r;
    }
    Table t;
    if (!found) {
        t.title = QStringLiteral("Фиш за заплата");
        t.emptyText = QStringLiteral("Лицето няма заплата за %1.").arg(monthText(ctx));
        return t;
    }
    const PayrollRow &r = *found;
    t.title = QStringLiteral("Фиш · %1").arg(r.name);
    t.subtitle = QStringLiteral("%1 · %2").arg(monthText(ctx), p.posted ? QStringLiteral("по осчетоводената ведомост")
                                                                      : QStringLiteral("изчисление, ведомостта не е "
                                                                                       "осчетоводена"));
    t.buttons = {HeaderButton{QStringLiteral("Досие"), QStringLiteral("go:hr.f:%1").arg(r.employee_id), false},
                 HeaderButton{QStringLiteral("Ведомост"), QStringLiteral("go:hr.v"), false}};
    t.columns = {column(QStringLiteral("Перо"), 0), column(QStringLiteral("Дни или основание"), 320),
                 column(QStringLiteral("Сума, EUR"), 160, 0, true)};
    t.rows << section(QStringLiteral("Начисления"));
    // The last argument keeps the basic lines on the slip even at zero: pay for days worked,
    // gross, own contributions, tax and the employer's contributions. Lines such as seniority,
    // leave or sick pay vanish when they are zero.
    payLine(t, QStringLiteral("Заплата за отработените дни"),
            QStringLiteral("%1 от %2 работни дни").arg(r.worked_days).arg(r.working_days), r.base_cents, Right, true);
    payLine(t, QStringLiteral("Допълнително възнаграждение за стаж"), {}, r.seniority_cents, Right, false);
    payLine(t, QStringLiteral("Извънреден труд, бонуси и други"), QStringLiteral("по въведеното за месеца"),
            r.extras_cents, Right, false);
    payLine(t, QStringLiteral("Платен отпуск"),
            QStringLiteral("%1 · КТ, чл. 177").arg(countOf(r.leave_days, QStringLiteral("ден"), QStringLiteral("дни"))),
            r.leave_cents, Right, false);
    payLine(t, QStringLiteral("Болничен за сметка на работодателя"),
            QStringLiteral("от %1 болничен · КСО, чл. 40, ал. 5")
                .arg(countOf(r.sick_days, QStringLiteral("ден"), QStringLiteral("дни"))),
            r.sick_cents, Right, false);
    payLine(t, QStringLiteral("Брутно възнаграждение"), {}, r.gross_cents, QStringLiteral("right bold"), true);
    t.rows << section(QStringLiteral("Удръжки"));
    payLine(t, QStringLiteral("Лични осигурителни вноски"),
            QStringLiteral("върху осигурителен доход %1").arg(r.insurable_cents.toString()), r.employee_cents, Right, true);
    // The relief is mentioned only when there is one; the tax line itself stays even at zero.
    payLine(t, QStringLiteral("Данък върху доходите"),
            r.relief_cents.cents != 0 ? QStringLiteral("с облекчение %1").arg(r.relief_cents.toString()) : QString(),
            r.tax_cents, Right, true);
    payLine(t, QStringLiteral("Други удръжки"), {}, r.deductions_cents, Right, false);
    // Built without payLine because the row needs the "total" kind. It is shown whatever the
    // amount.
    Row net = row({cell(QStringLiteral("За получаване")), cell({}), cell(r.net_cents.toString(), Right)});
    net.kind = QStringLiteral("total");
    t.rows << net;
    // Comes after the net pay because these contributions are the employer's cost and are not part
    // of the deductions above.
    payLine(t, QStringLiteral("Осигуровки за сметка на работодателя"), QStringLiteral("не се удържат от заплатата"),
            r.employer_cents, QStringLiteral("right muted"), true);
    return t;
}

// Two lists share one set of columns, hence the double headings: first the entries of the month,
// then the elements they can use. The first column holds an employee in one list and an element's
// code in the other.
Table payEntriesView(const Context &ctx)
{
    const HrService hr{ctx.db, ctx.user};
    Table t;
    t.title = QStringLiteral("Елементи на заплатата за %1").arg(monthText(ctx));
    t.subtitle = QStringLiteral("извънреден труд, бонуси и удръжки към основната заплата");
    t.buttons = {HeaderButton{QStringLiteral("Нов запис"), QStringLiteral("form:payentry:new"), true},
                 HeaderButton{QStringLiteral("Нов елемент"), QStringLiteral("form:payelement:new"), false},
                 HeaderButton{QStringLiteral("Ведомост"), QStringLiteral("go:hr.v"), false}};
    t.columns = {column(QStringLiteral("Служител или елемент"), 0), column(QStringLiteral("Елемент"), 300),
                 column(QStringLiteral("Часове"), 110, 0, true),     column(QStringLiteral("Сума или ставка"), 150, 0, true),
                 column(QStringLiteral("Бележка"), 240),             column(QString(), 90)};
    const QList<PayEntry> entries = hr.entries(ctx.period.year(), ctx.period.month());
    if (!entries.isEmpty())
        t.rows << section(QStringLiteral("Въведено за месеца"));
    for (const PayEntry &e : entries) {
        // An entry shows either a sum or hours, never both: a fixed one leaves the hours blank,
        // any other leaves the sum blank.
        const bool fixed = e.calc == paycalc::Fixed;
        Row r = row({cell(e.employee_name, QStringLiteral("bold")), cell(e.element_name),
                     cell(fixed ? QString() : e.qty_micros.toString(), Right),
                     cell(fixed ? e.amount_cents.toString() : QString(), Right), cell(e.note, QStringLiteral("muted"))});
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("payentry:delete:%1").arg(e.id));
        t.rows << r;
    }
    t.rows << section(QStringLiteral("Елементи"));
    // Elements no longer in use are handled too: they are muted and marked as such after the name.
    for (const PayElement &e : hr.elements(false)) {
        // The second argument ties the row to its element by code, unlike the entries above, whose
        // button uses a numeric id. The last column gives the account for a deduction and the
        // basis for any other kind.
        t.rows << row({cell(e.code, QStringLiteral("mono bold")),
                       cell(e.active ? e.name : e.name + QStringLiteral(" (не се използва)"),
                            e.active ? QString() : QStringLiteral("muted")),
                       cell({}), cell(elementRule(e), QStringLiteral("right muted")),
                       cell(e.kind == paykind::Deduction ? QStringLiteral("удръжка по сметка %1").arg(e.account)
                                                                 : e.basis,
                            QStringLiteral("muted"))},
                      QStringLiteral("payelement:%1").arg(e.code));
    }
    return t;
}

} // namespace tuvel::views
