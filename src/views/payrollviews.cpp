/*
 * Builds the payroll and personnel tables and carries out the actions their buttons ask for. A
 * view name goes through hrBuilder to a builder function, which reads through a PayrollService or
 * HrService made on the spot from the context's database and user, so the builders share no state
 * and each call reads afresh. Rows carry links to other views, such as "hr.f:7", and delete
 * buttons carry keys that come back through the Hr verb table to the functions that change data.
 * payrollDomain hands the view group and the verbs over together. The period in the context
 * decides which month or year is read.
 */
#include "views/payrollviews.h"

#include "core/identifiers.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "services/hr.h"
#include "services/payroll.h"
#include "views/actions.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// Style name for plain number cells. A cell that needs more than alignment spells out a combined
// name instead, such as "right bold" or "right warn".
const QString Right = QStringLiteral("right");

// Rates are held as percentages already, so nothing is multiplied by 100 here.
QString pct(const Decimal &rate)
{
    return rate.toString() + QStringLiteral(" %");
}

// Takes the name without its "hr." group, so a link to "hr.ps:7" is looked up as "ps". The match
// is exact, which keeps "p", "ps" and "pe" apart. An unknown name gives an empty Builder, which
// must be tested before it is called.
Builder hrBuilder(const keys::ViewKey &key)
{
    // Built on the first call and kept. A view added here also has to be named in hrNames, because
    // neither list is derived from the other.
    static const QList<std::pair<const char *, Table (*)(const Context &)>> builders = {
        {"p", staff},           {"v", payrollView},        {"f", employeeFileView}, {"ps", payslipView},
        {"ab", absencesView},   {"pe", payEntriesView},    {"ts", timesheetView},   {"lv", leaveView},
        {"ip", insuranceProfilesView}};
    for (const auto &[name, builder] : builders) {
        if (key.name == QLatin1String(name))
            return builder;
    }
    return {};
}

QStringList hrNames()
{
    // The same nine names that hrBuilder knows, in alphabetical order.
    QStringList names = {QStringLiteral("ab"), QStringLiteral("f"),  QStringLiteral("ip"),
                         QStringLiteral("lv"), QStringLiteral("p"),  QStringLiteral("pe"),
                         QStringLiteral("ps"), QStringLiteral("ts"), QStringLiteral("v")};
    return names;
}

// The key goes unused because the month to calculate comes from the context, not from the button.
QString preparePayroll(const Context &c, const QString &, bool *ok)
{
    return finish(PayrollService{c.db, c.user}.prepare(c.period.year(), c.period.month()),
                  QStringLiteral("Ведомостта е изчислена като чернова. Проверете я и я осчетоводете."), ok);
}

// Posting needs a stored draft, so the payroll is read again instead of relying on what the table
// showed. Both early returns give a message and leave *ok as the caller set it.
QString postPayroll(const Context &c, const QString &, bool *ok)
{
    const Payroll p = PayrollService{c.db, c.user}.payroll(c.period.year(), c.period.month());
    // A document id of 0 means the month has only been calculated for display and there is no
    // document to post.
    if (p.document_id == 0)
        return QStringLiteral("Първо изчислете ведомостта.");
    if (p.posted)
        return QStringLiteral("Ведомостта вече е осчетоводена.");
    // The payroll is posted as an ordinary document through the shared action: document 41 becomes
    // the key "post:41".
    return runAction(c, QStringLiteral("post:%1").arg(p.document_id), ok);
}

// "absence:delete:" and "payentry:delete:" with an id.
QString deleteRecord(const Context &c, const QString &key, bool *ok)
{
    // Skips the two leading words of the key, so "absence:delete:15" gives 15.
    const qint64 id = integer(keys::rest(key, 2));
    const HrService hr{c.db, c.user};
    // Whatever does not start with "absence:" is removed as a pay entry. That holds because the Hr
    // table sends just the two delete prefixes here; a third prefix would need a branch of its
    // own.
    return finish(key.startsWith(QLatin1String("absence:")) ? hr.removeAbsence(id) : hr.removeEntry(id),
                  QStringLiteral("Записът е изтрит."), ok);
}

// Prefix keys end in a colon and are followed by a record id; Whole keys have nothing after them.
// The delete keys must stay the same as those the tables put on their buttons.
const Verb Hr[] = {
    {"absence:delete:", Verb::Prefix, deleteRecord},
    {"payentry:delete:", Verb::Prefix, deleteRecord},
    {"payroll:prepare", Verb::Whole, preparePayroll},
    {"payroll:post", Verb::Whole, postPayroll},
};

} // namespace

Table staff(const Context &ctx)
{
    const QList<Employee> list = PayrollService{ctx.db, ctx.user}.employees();
    Table t;
    t.title = QStringLiteral("Персонал");
    // Counts the whole list, including people who have left and are shown muted below.
    t.subtitle = countOf(list.size(), QStringLiteral("служител"), QStringLiteral("служители"));
    t.emptyText = QStringLiteral("Няма служители. Добавете с „Нов служител“.");
    t.columns = {column(QStringLiteral("№"), 40),           column(QStringLiteral("Име"), 0),
                 column(QStringLiteral("Длъжност"), 0),     column(QStringLiteral("Договор"), 200),
                 column(QStringLiteral("От дата"), 110),    column(QStringLiteral("IBAN"), 230),
                 column(QStringLiteral("Възнаграждение"), 140, 0, true)};
    // A running number for display. The row key and the link use the employee's id, so they do not
    // depend on the order of the list.
    int number = 0;
    for (const Employee &e : list) {
        // The comparison is strict: someone who left on 14 March is still shown as employed when
        // the period date is 14 March, and as gone from 15 March on. Without a valid leaving date
        // the person counts as employed.
        const bool left = e.left_on.isValid() && e.left_on < ctx.period;
        Row r = row({cell(QString::number(++number), QStringLiteral("muted")),
                     cell(left ? QStringLiteral("%1 (напуснал %2)").arg(e.name, date(e.left_on)) : e.name,
                          left ? QStringLiteral("bold muted") : QStringLiteral("bold")),
                     cell(e.position), cell(contractkind::title(e.contract_kind), QStringLiteral("muted")),
                     cell(date(e.hired_on), QStringLiteral("mono")),
                     cell(e.iban.isEmpty() ? Dash : iban::format(e.iban), QStringLiteral("mono muted")),
                     cell(e.salary_cents.toString(), Right)},
                    QStringLiteral("employee:%1").arg(e.id));
        r.link = QStringLiteral("hr.f:%1").arg(e.id);
        t.rows << r;
    }
    return t;
}

Table payrollView(const Context &ctx)
{
    const Payroll p = PayrollService{ctx.db, ctx.user}.payroll(ctx.period.year(), ctx.period.month());
    Table t;
    t.title = QStringLiteral("Ведомост за заплати");
    // Without a document the figures are worked out from the current salaries and may still
    // change, so the subtitle says so.
    t.subtitle = monthTitle(ctx.period)
        + (p.document_id == 0 ? QStringLiteral(" · изчисление по текущите заплати") : QString())
        + QStringLiteral(" · работодател %1, от които ТЗПБ %2").arg(pct(p.employer_rate), pct(p.tzpb_rate));
    t.emptyText = QStringLiteral("Няма служители на работа през месеца.");
    t.buttons = {HeaderButton{QStringLiteral("Вноска за ТЗПБ"), QStringLiteral("form:tzpb:edit"), false}};
    t.columns = {column(QStringLiteral("Служител"), 0),
                 column(QStringLiteral("Брутно"), 110, 0, true),
                 column(QStringLiteral("Лични осиг. ") + pct(p.employee_rate), 160, 0, true),
                 column(QStringLiteral("Облагаем доход"), 130, 0, true),
                 column(QStringLiteral("Данък ") + pct(p.income_tax), 110, 0, true),
                 column(QStringLiteral("За получаване"), 130, 0, true),
                 column(QStringLiteral("Осиг. работодател"), 150, 0, true)};
    for (const PayrollRow &r : p.rows) {
        Row line = row({cell(r.name, QStringLiteral("bold")), cell(r.gross_cents.toString(), Right),
                        cell(r.employee_cents.toString(), Right),
                        cell(p.taxable(r).toString(), Right), cell(r.tax_cents.toString(), Right),
                        cell(r.net_cents.toString(), QStringLiteral("right bold")),
                        cell(r.employer_cents.toString(), Right)});
        // Ties the line to the month's payroll document; it stays 0 while there is none.
        line.docId = p.document_id;
        line.link = QStringLiteral("hr.ps:%1").arg(r.employee_id);
        t.rows << line;
    }
    // An empty payroll gets no total row, so the table has no rows at all and emptyText applies.
    if (!p.rows.isEmpty()) {
        const PayrollRow sum = p.total();
        // The total row has no taxable amount to read: it is worked out per line by p.taxable, so
        // the column is added up from the same values the lines show.
        Money taxable;
        for (const PayrollRow &r : p.rows)
            taxable += p.taxable(r);
        t.rows << totalRow({cell(QStringLiteral("Общо")), cell(sum.gross_cents.toString(), Right),
                         cell(sum.employee_cents.toString(), Right),
                         cell(taxable.toString(), Right),
                         cell(sum.tax_cents.toString(), Right), cell(sum.net_cents.toString(), Right),
                         cell(sum.employer_cents.toString(), Right)});
    }
    // Posted is tested first because a posted payroll has a document id too and would otherwise be
    // shown as a draft. The three states are posted, draft, and not prepared.
    if (p.posted)
        t.chips << Chip{QStringLiteral("Осчетоводена ✓"), false};
    else if (p.document_id != 0)
        t.chips << Chip{QStringLiteral("Чернова — не е осчетоводена"), true};
    else
        t.chips << Chip{QStringLiteral("Не е изготвена: „Изчисли ведомост“"), true};
    return t;
}

Table insuranceProfilesView(const Context &ctx)
{
    // Shown in the subtitle alone. The employer column below holds the profile's own rate without
    // it.
    const Decimal tzpb = PayrollService{ctx.db, ctx.user}.tzpbRate();
    // One date serves both the subtitle and the profiles, so the rates shown are those for the
    // date named.
    const QDate end = periodEnd(ctx);
    Table t;
    t.title = QStringLiteral("Видове осигурени");
    t.subtitle = QStringLiteral("вноски към %1 · към работодателя се добавя ТЗПБ %2").arg(date(end), pct(tzpb));
    t.buttons = {HeaderButton{QStringLiteral("Нов вид"), QStringLiteral("form:insprofile:new"), false},
                 HeaderButton{QStringLiteral("Законови параметри"), QStringLiteral("go:file.lp"), false}};
    t.columns = {column(QStringLiteral("Код"), 90), column(QStringLiteral("Вид осигурен"), 0),
                 column(QStringLiteral("За сметка на лицето"), 190, 0, true),
                 column(QStringLiteral("За сметка на работодателя"), 230, 0, true)};
    for (const InsuranceProfile &p : HrService{ctx.db, ctx.user}.profiles(end)) {
        // A kind without rates says so in the person's column and leaves the employer's blank,
        // instead of showing a rate of zero. The general kind gets an empty row key, while the
        // others get "insprofile:" and their code.
        t.rows << row({cell(p.code, QStringLiteral("mono bold")), cell(p.name),
                       p.has_rates ? cell(pct(p.employee_rate), Right)
                                   : cell(QStringLiteral("няма въведени"), QStringLiteral("right warn")),
                       cell(p.has_rates ? pct(p.employer_rate) : QString(), Right)},
                      p.code == insprofile::General ? QString() : QStringLiteral("insprofile:%1").arg(p.code));
    }
    return t;
}

Table absencesView(const Context &ctx)
{
    const int year = ctx.period.year();
    Table t;
    t.title = QStringLiteral("Отпуски и болнични за %1 г.").arg(year);
    t.subtitle = QStringLiteral("платен и неплатен отпуск, болнични, майчинство");
    t.emptyText = QStringLiteral("Няма въведени отсъствия за годината.");
    t.buttons = {HeaderButton{QStringLiteral("Ново отсъствие"), QStringLiteral("form:absence:new"), true},
                 HeaderButton{QStringLiteral("Остатъци от отпуски"), QStringLiteral("go:hr.lv"), false},
                 HeaderButton{QStringLiteral("Присъствена форма"), QStringLiteral("go:hr.ts"), false}};
    t.columns = {column(QStringLiteral("Служител"), 0),  column(QStringLiteral("Отсъствие"), 180),
                 column(QStringLiteral("От"), 100),       column(QStringLiteral("До"), 100),
                 column(QStringLiteral("Работни дни"), 120, 0, true), column(QStringLiteral("Бележка"), 280),
                 column(QString(), 90)};
    // The period's year is what counts here; changing the month within it lists the same absences.
    for (const Absence &a : HrService{ctx.db, ctx.user}.absences(year, 0)) {
        // Six cells for seven columns: the last column, which has no title, is for the delete
        // button.
        Row r = row({cell(a.employee_name, QStringLiteral("bold")), cell(HrService::absenceTitle(a.kind)),
                     cell(date(a.from_date), QStringLiteral("mono")), cell(date(a.to_date), QStringLiteral("mono")),
                     cell(QString::number(a.working_days), Right), cell(a.note, QStringLiteral("muted"))});
        r.link = QStringLiteral("hr.f:%1").arg(a.employee_id);
        // This key comes back to deleteRecord, which reads the id from its end.
        setButton(r, QStringLiteral("Изтрий"), QStringLiteral("absence:delete:%1").arg(a.id));
        t.rows << r;
    }
    return t;
}

Table timesheetView(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const int days = ctx.period.daysInMonth();
    Table t;
    t.title = QStringLiteral("Присъствена форма за %1").arg(Period{year, month, false, {}}.label());
    t.subtitle = QStringLiteral("часове за всеки ден · О отпуск · Б болничен · Н неплатен · М майчинство · точка за "
                                "почивен ден");
    t.emptyText = QStringLiteral("Няма служители по трудов договор през месеца.");
    t.buttons = {HeaderButton{QStringLiteral("Отсъствия"), QStringLiteral("go:hr.ab"), false}};
    t.columns = {column(QStringLiteral("Служител"), 0)};
    // The first day of each block of seven, counted from the 1st and not from a Monday. A month of
    // 31 days gives 1, 8, 15, 22 and 29, the last headed 29–31; one of 28 days gives four blocks.
    // The row loop walks the same list, so cells and columns agree in number.
    QList<int> weeks;
    for (int d = 1; d <= days; d += 7) {
        weeks << d;
        t.columns << column(QStringLiteral("%1–%2").arg(d).arg(std::min(d + 6, days)), 150);
    }
    t.columns << column(QStringLiteral("Дни"), 60, 0, true) << column(QStringLiteral("Часове"), 76, 0, true)
              << column(QStringLiteral("Отпуск"), 70, 0, true) << column(QStringLiteral("Болничен"), 84, 0, true);
    for (const TimesheetRow &line : HrService{ctx.db, ctx.user}.timesheet(year, month)) {
        QList<Cell> cells = {cell(line.name, QStringLiteral("bold"))};
        for (const int first : weeks) {
            QStringList marks;
            // Stops at the end of the block, the end of the month or the end of the employee's day
            // list, whichever comes first. Days count from 1 and the list from 0, hence d - 1
            // below.
            for (int d = first; d <= std::min(first + 6, days) && d <= line.days.size(); ++d) {
                const QString &code = line.days.at(d - 1);
                // A day without a code becomes a space instead of being dropped, so the later
                // marks of the block keep their places in the monospaced cell.
                marks << (code == QLatin1String("-") ? QStringLiteral("·") : code.isEmpty() ? QStringLiteral(" ") : code);
            }
            cells << cell(marks.join(QLatin1Char(' ')), QStringLiteral("mono"));
        }
        // Leave and sick days of zero are left blank so that real absences stand out; worked days
        // and hours do print a zero.
        const auto count = [](int n) { return n == 0 ? QString() : QString::number(n); };
        cells << cell(QString::number(line.worked_days), QStringLiteral("right bold"))
              << cell(QString::number(line.hours), Right) << cell(count(line.leave_days), QStringLiteral("right warn"))
              << cell(count(line.sick_days), QStringLiteral("right warn"));
        Row r = row(cells);
        r.link = QStringLiteral("hr.f:%1").arg(line.employee_id);
        t.rows << r;
    }
    return t;
}

Table leaveView(const Context &ctx)
{
    const int year = ctx.period.year();
    // Balances are taken at the end of the chosen period, so two months of the same year can show
    // different figures under the same title.
    const QDate end = periodEnd(ctx);
    Table t;
    t.title = QStringLiteral("Платен отпуск и провизия за %1 г.").arg(year);
    t.subtitle = QStringLiteral("към %1 · провизията е за заработените и неползвани дни").arg(date(end));
    t.emptyText = QStringLiteral("Няма служители по трудов договор.");
    t.buttons = {HeaderButton{QStringLiteral("Начисли провизията"), QStringLiteral("form:leaveprov:%1").arg(year), false},
                 HeaderButton{QStringLiteral("Отсъствия"), QStringLiteral("go:hr.ab"), false}};
    t.columns = {column(QStringLiteral("Служител"), 0),
                 column(QStringLiteral("От минали години"), 130, 0, true),
                 column(QStringLiteral("Полагаем"), 100, 0, true),
                 column(QStringLiteral("Ползван"), 100, 0, true),
                 column(QStringLiteral("Остатък"), 100, 0, true),
                 column(QStringLiteral("На ден"), 120, 0, true),
                 column(QStringLiteral("Провизия"), 130, 0, true),
                 column(QStringLiteral("Осигуровки"), 130, 0, true)};
    Money provisions;
    Money contributions;
    for (const LeaveBalance &b : HrService{ctx.db, ctx.user}.leave(year, end)) {
        // Can go below zero: 5 carried and 20 entitled with 27 used leave -2, which is shown as a
        // warning.
        const int left = b.carried_days + b.entitled_days - b.used_days;
        const QString name =
            b.left_on.isValid() ? QStringLiteral("%1 (напуснал %2)").arg(b.name, date(b.left_on)) : b.name;
        Row r = row({cell(name, QStringLiteral("bold")),
                     cell(b.carried_days == 0 ? QString() : QString::number(b.carried_days), Right),
                     cell(QString::number(b.entitled_days), Right),
                     cell(QString::number(b.used_days), Right),
                     cell(QString::number(left), left < 0 ? QStringLiteral("right warn") : QStringLiteral("right bold")),
                     cell(b.daily_pay.toString(), QStringLiteral("right muted")), cell(b.provision.toString(), Right),
                     cell(b.contributions.toString(), QStringLiteral("right muted"))});
        r.link = QStringLiteral("hr.f:%1").arg(b.employee_id);
        t.rows << r;
        provisions += b.provision;
        contributions += b.contributions;
    }
    // Eight cells to match the eight columns. Just the two money sums are filled; days and daily
    // pay are not added up across people.
    if (!t.rows.isEmpty())
        t.rows << totalRow({cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell({}), cell({}),
                         cell(provisions.toString(), Right), cell(contributions.toString(), Right)});
    return t;
}

Domain payrollDomain()
{
    // The group name "hr" is the part before the dot in links such as "hr.f:7", so renaming it
    // would break the links and "go:" keys written out in the builders.
    return {"payroll", {{"hr", hrBuilder, nullptr, hrNames}}, Hr};
}

} // namespace tuvel::views
