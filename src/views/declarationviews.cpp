/*
 * Builds the month's checklist of declarations and payments, the table of form 1 records and the
 * yearly table of sick notes. For the checklist, readMonth first gathers the figures into one
 * Month, and three functions then append a section each, choosing the state and button of every
 * row from it. Most buttons carry the month as "YEAR-MONTH" after a prefix. The key "declpay:"
 * returns to orderPayments here, which parses the month and has the service order the payments.
 */
#include "views/declarationviews.h"

#include "core/datetext.h"
#include "core/periods.h"
#include "core/plural.h"
#include "services/hr.h"
#include "services/payroll.h"
#include "services/vat.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace decl {

// Gives "2025-3", without a leading zero. The result is appended to button keys, and orderPayments
// reads it back through yearMonth.
QString ym(const Context &ctx)
{
    return QStringLiteral("%1-%2").arg(ctx.period.year()).arg(ctx.period.month());
}

QString pct(Decimal value)
{
    return value.micros == 0 ? QString() : value.toString() + QStringLiteral(" %");
}

// The entry tells that a file was created and when; it does not tell that the file was submitted.
// Callers put the conditions for creating the file before this call.
Cell madeOr(const std::optional<DeclarationLogEntry> &made, const QString &otherwise)
{
    if (made)
        return cell(QStringLiteral("Създаден на %1").arg(dateTimeText(made->created_at)),
                    QStringLiteral("ok"));
    return cell(otherwise, QStringLiteral("muted"));
}

} // namespace decl

namespace {

using decl::madeOr;
using decl::ym;

// A row of the month's checklist: what it is, what it holds, how far it has got and the next step.
Row overviewRow(const QString &label, const QString &note, const Cell &state, const QString &button,
                const QString &key, const QString &link = {})
{
    Row r = row({cell(label, QStringLiteral("bold")), cell(note, QStringLiteral("muted")), state});
    r.action = button;
    r.actionKey = key;
    r.link = link;
    return r;
}

Cell warn(const QString &text)
{
    return cell(text, QStringLiteral("warn"));
}

// What the checklist reads of the month.
struct Month {
    int year = 0;
    int month = 0;
    QString label;
    Payroll payroll;
    PayrollRow total;
    // Worded once in readMonth, so that the rows waiting for the payroll give the same reason.
    Cell missing; // the state of a row that needs a posted payroll
    QList<Form1Record> form1;
    // Counts records with errors, while `lacks` holds distinct messages: two people who both lack
    // the same item give 2 here and one entry there.
    int lacking = 0;
    QStringList lacks; // what the records lack, each once
    FundTotals funds;
    Money civilTax; // of the quarter, ordered with its last month
    // Stays invalid unless the quarter has civil tax and the calendar has a matching entry.
    QDate quarterDue; // of the quarter's declaration and tax, as the tax calendar gives it
    // The sum over the groups of form6Tax, which is kept apart from the tax in `funds`.
    Money tax;
    // Invalid while the salaries are not marked as paid.
    QDate paidOn;
    bool ordered = false;
    // Counts payroll rows whose employee has an address, not all employees with one.
    int withEmail = 0;
};

// Gathers what the sections of the checklist share, so that a figure shown in two rows comes from
// the same reading.
Month readMonth(const Context &ctx)
{
    Month m;
    m.year = ctx.period.year();
    m.month = ctx.period.month();
    m.label = Period{m.year, m.month, false, {}}.label();
    const PayrollService payroll{ctx.db, ctx.user};
    m.payroll = payroll.payroll(m.year, m.month);
    m.total = m.payroll.total();
    // A payroll with a document exists but may wait for posting; without a document there is no
    // payroll at all. The text is prepared in either case and used only where a row finds the
    // payroll not posted.
    m.missing = warn(m.payroll.document_id != 0 ? QStringLiteral("Ведомостта не е осчетоводена")
                                                : QStringLiteral("Няма ведомост"));
    const DeclarationService service(ctx.db, ctx.user);
    m.form1 = service.form1(m.year, m.month);
    for (const Form1Record &r : m.form1) {
        // One per record, however many errors it has.
        m.lacking += r.errors.isEmpty() ? 0 : 1;
        for (const QString &e : r.errors) {
            if (!m.lacks.contains(e))
                m.lacks << e;
        }
    }
    m.funds = service.funds(m.year, m.month, QStringLiteral("all"));
    m.civilTax = service.quarterCivilTax(m.year, m.month);
    // The calendar is read only when there is tax to declare. For March 2025 it is asked from 1
    // April 2025, the month after the quarter's last.
    if (m.civilTax.cents > 0) {
        for (const TaxDeadline &d : VatService{ctx.db, ctx.user}.calendar(QDate(m.year, m.month, 1).addMonths(1), 1)) {
            // The deadline is recognised by the start of its title, so a change of that wording in
            // the calendar would leave quarterDue invalid. If several entries match, the last one
            // stays.
            if (d.title.startsWith(QStringLiteral("Декларация по чл. 55")))
                m.quarterDue = d.date;
        }
    }
    for (const Form6Group &g : service.form6Tax(m.year, m.month))
        m.tax += g.amounts[6];
    m.paidOn = service.paidOn(m.year, m.month);
    m.ordered = service.paymentsOrdered(m.year, m.month);
    QHash<qint64, QString> emails;
    // Trimming makes an address of blanks count as none.
    for (const Employee &e : payroll.employees())
        emails.insert(e.id, e.email.trimmed());
    // value() gives an empty string for an employee who is not in the map, so such a row is simply
    // not counted.
    for (const PayrollRow &r : m.payroll.rows)
        m.withEmail += emails.value(r.employee_id).isEmpty() ? 0 : 1;
    return m;
}

// Form 1 needs a posted payroll and complete records, the contributions of form 6 only a posted
// payroll, and the tax of form 6 only tax withheld in the month.
void addRevenueAgency(const Context &ctx, const Month &m, Table &t)
{
    const DeclarationService service(ctx.db, ctx.user);
    const bool posted = m.payroll.posted;
    t.rows << section(QStringLiteral("Към НАП"));
    // The button depends on this, while the state below names which of the two conditions fails.
    const bool d1Ready = posted && m.lacking == 0;
    // The missing payroll is told before missing data, and only when neither stands in the way
    // does the log decide between created and ready.
    const Cell d1State =
        !posted ? m.missing
        : m.lacking > 0
            ? warn(QStringLiteral("Липсват данни за %1")
                       .arg(countOf(m.lacking, QStringLiteral("лице"), QStringLiteral("лица"))))
            : madeOr(service.madeFile(QStringLiteral("D1"), m.year, m.month), QStringLiteral("Готова за създаване"));
    // What the records lack is named where the month's notes are.
    t.rows << overviewRow(
        QStringLiteral("Декларация образец № 1"),
        posted && m.lacking > 0
            ? m.lacks.join(QStringLiteral("; "))
            : QStringLiteral("данни за %1 · %2")
                  .arg(countOf(m.form1.size(), QStringLiteral("осигурено лице"), QStringLiteral("осигурени лица")))
                  .arg(QStringLiteral("EMPL2021.TXT")),
        d1State, d1Ready ? QStringLiteral("Файл") : QString(), QStringLiteral("ui:declFile:d1:") + ym(ctx),
        QStringLiteral("hr.d1"));
    // УПФ and ППФ are shown as one amount under ДЗПО. An existing file does not remove the button,
    // so it can be created again.
    t.rows << overviewRow(QStringLiteral("Декларация образец № 6: вноски"),
                          QStringLiteral("ДОО %1 · ДЗПО %2 · здравни %3 EUR")
                              .arg(m.funds.doo.toString(), (m.funds.upf + m.funds.ppf).toString(),
                                   m.funds.health.toString()),
                          posted ? madeOr(service.madeFile(QStringLiteral("D6"), m.year, m.month),
                                          QStringLiteral("Готова за създаване"))
                                 : m.missing,
                          posted ? QStringLiteral("Файл") : QString(), QStringLiteral("ui:declFile:d6:") + ym(ctx));
    // Does not ask whether this month's payroll is posted, because the tax follows the month of
    // payment. Salaries for February paid in March bring their tax into March.
    const bool taxDue = m.tax.cents > 0;
    t.rows << overviewRow(QStringLiteral("Декларация образец № 6: данък"),
                          taxDue ? QStringLiteral("удържан през %1: %2 EUR").arg(m.label, m.tax.toString())
                                 : QStringLiteral("данъкът се декларира за месеца, през който заплатите са изплатени"),
                          taxDue ? madeOr(service.madeFile(QStringLiteral("D6TAX"), m.year, m.month),
                                          QStringLiteral("Готова за създаване"))
                                 : cell(QStringLiteral("Няма изплатени заплати"), QStringLiteral("muted")),
                          taxDue ? QStringLiteral("Файл") : QString(), QStringLiteral("ui:declFile:d6tax:") + ym(ctx));
    // The row exists only when the quarter has such tax. It has no button or key, as the
    // declaration is filed in the agency's portal.
    if (m.civilTax.cents > 0)
        t.rows << overviewRow(QStringLiteral("Декларация по чл. 55, ал. 1 ЗДДФЛ"),
                              QStringLiteral("авансов данък по граждански договори за тримесечието: %1 EUR · до %2")
                                  .arg(m.civilTax.toString(), date(m.quarterDue)),
                              cell(QStringLiteral("Подава се в портала на НАП"), QStringLiteral("muted")), QString(),
                              QString());
}

void addPayments(const Context &ctx, const Month &m, Table &t)
{
    const bool posted = m.payroll.posted;
    const FundTotals &f = m.funds;
    t.rows << section(QStringLiteral("Плащания"));
    // The button depends only on posting, so it remains after a payment date has been recorded.
    t.rows << overviewRow(QStringLiteral("Изплащане на заплатите"),
                          QStringLiteral("за получаване %1 EUR · данък %2 EUR").arg(m.total.net_cents.toString(),
                                                                                   f.tax.toString()),
                          !posted                ? m.missing
                          : m.paidOn.isValid() ? cell(QStringLiteral("Изплатени на %1").arg(date(m.paidOn)),
                                                        QStringLiteral("ok"))
                                                 : warn(QStringLiteral("Не е отбелязано")),
                          posted ? QStringLiteral("Отбележи") : QString(), QStringLiteral("form:paypaid:") + ym(ctx));
    // The civil contracts' tax of a quarter is ordered with its last month, with or without a payroll of it.
    const bool civilOnly = !posted && m.civilTax.cents > 0;
    // A month without a posted payroll can still have something to order. With civil tax of 120
    // EUR and no posted payroll, civilOnly is true and the row offers the order for that tax
    // alone.
    const bool orderable = posted || civilOnly;
    // The texts follow civilOnly, so they name only the tax when there are no contributions to
    // pay. The button goes away once the payments are ordered, which keeps this row from offering
    // them twice.
    Row budget = overviewRow(
        QStringLiteral("Плащания към бюджета"),
        civilOnly ? QStringLiteral("авансов данък по граждански договори за тримесечието %1 EUR · по сметката на НАП")
                        .arg(m.civilTax.toString())
                  : QStringLiteral("вноски %1 EUR и данък %2 EUR · по сметките на НАП")
                        .arg((f.doo + f.upf + f.ppf + f.health).toString(), (f.tax + m.civilTax).toString()),
        !orderable  ? m.missing
        : m.ordered ? cell(QStringLiteral("Наредени"), QStringLiteral("ok"))
                    : cell(QStringLiteral("Не са наредени"), QStringLiteral("muted")),
        orderable && !m.ordered ? QStringLiteral("Нареди") : QString(), QStringLiteral("declpay:") + ym(ctx),
        QStringLiteral("bank.bp"));
    // Asked before the order is made, because the transfers then enter the next SEPA file. The
    // wording again separates the civil tax alone from the full set.
    budget.confirm = {QStringLiteral("Плащания към бюджета за %1").arg(m.label),
                      civilOnly ? QStringLiteral("Ще бъде нареден превод за авансовия данък по граждански договори за "
                                                 "тримесечието. Той влиза в следващия SEPA файл за банката.")
                                : QStringLiteral("Ще бъдат наредени преводи за ДОО, ДЗПО, здравни вноски и данък. Те "
                                                 "влизат в следващия SEPA файл за банката."),
                      QStringLiteral("Нареди")};
    t.rows << budget;
    // What the file lacks is said before its button is pressed: the button comes once nothing does.
    const QString lacking = posted ? PayrollService{ctx.db, ctx.user}.salaryFileMissing(m.year, m.month) : QString();
    // Posting is tested first: without it `lacking` is empty as well, and the row would read as
    // ready. When something is lacking, its text takes the place of the state.
    t.rows << overviewRow(QStringLiteral("Файл за масово изплащане на заплати"),
                          QStringLiteral("%1 · %2 EUR · SEPA pain.001")
                              .arg(countOf(m.payroll.rows.size(), QStringLiteral("превод"), QStringLiteral("превода")))
                              .arg(m.total.net_cents.toString()),
                          !posted             ? m.missing
                          : lacking.isEmpty() ? cell(QStringLiteral("Готово"), QStringLiteral("ok"))
                                              : warn(lacking),
                          posted && lacking.isEmpty() ? QStringLiteral("Създай") : QString(),
                          QStringLiteral("ui:salaryFile"));
}

void addEmployees(const Context &ctx, const Month &m, Table &t)
{
    // Payslips need only a payroll document, posted or not, unlike the declarations and payments
    // above.
    const bool made = m.payroll.document_id != 0;
    t.rows << section(QStringLiteral("Към служителите"));
    t.rows << overviewRow(QStringLiteral("Фишове за заплати"), QStringLiteral("по един на служител · PDF"),
                          made ? cell(QStringLiteral("Готово"), QStringLiteral("ok")) : warn(QStringLiteral("Няма ведомост")),
                          made ? QStringLiteral("Създай") : QString(), QStringLiteral("ui:payslips"));
    // One address is enough to offer sending; the note tells how many of the employees have one.
    const bool canSend = made && m.withEmail > 0;
    t.rows << overviewRow(
        QStringLiteral("Фишове по имейл"),
        QStringLiteral("%1 от %2 %3 имейл в досието")
            .arg(QString::number(m.withEmail),
                 countOf(m.payroll.rows.size(), QStringLiteral("служител"), QStringLiteral("служители")),
                 nounFor(m.withEmail, QStringLiteral("има"), QStringLiteral("имат"))),
        !made              ? warn(QStringLiteral("Няма ведомост"))
        : m.withEmail == 0 ? cell(QStringLiteral("Няма имейли"), QStringLiteral("muted"))
                           : cell(QStringLiteral("Готово за изпращане"), QStringLiteral("muted")),
        canSend ? QStringLiteral("Изпрати") : QString(), QStringLiteral("form:payslipmail:") + ym(ctx));
}

// "20 отраб. · 5 болн. · 1 непл."
QString dayCounts(const Form1Record &r)
{
    // The worked days are written even when 0, the other parts only when above 0. Sick days join
    // both kinds: 3 benefit days and 2 paid by the employer give "5 болн.".
    QStringList parts{QStringLiteral("%1 отраб.").arg(r.insured_days)};
    if (r.benefit_days + r.employer_sick_days > 0)
        parts << QStringLiteral("%1 болн.").arg(r.benefit_days + r.employer_sick_days);
    if (r.unpaid_days > 0)
        parts << QStringLiteral("%1 непл.").arg(r.unpaid_days);
    return parts.join(QStringLiteral(" · "));
}

// "18,92 + 13,78": the employer's share, TZPB included, and the employee's.
QString shares(const Form1Record &r)
{
    // Without rates the cell is left blank, so that missing rates do not look like rates of zero.
    if (!r.rates_found)
        return {};
    const FundRates &f = r.rates;
    // The sum is made in whole micros, so nothing is rounded. ППФ is counted on the employer's
    // side only, and the ТЗПБ rate comes from the record itself, not from the fund rates.
    const Decimal employer{f.doo_employer.micros + f.health_employer.micros + f.ppf.micros + f.upf_employer.micros +
                           r.tzpb_rate.micros};
    const Decimal employee{f.doo_employee.micros + f.health_employee.micros + f.upf_employee.micros};
    return QStringLiteral("%1 + %2").arg(employer.toString(), employee.toString());
}

QString moneyOrEmpty(Money amount)
{
    // Zero is shown as a blank cell, which also hides whether the amount is zero or was not there.
    return amount.cents == 0 ? QString() : amount.toString();
}

// The sick note as the institute's certificate names it.
Cell sickNote(const BenefitRow &b)
{
    // A missing number is a warning even when the date of issue is known; a number without a valid
    // date is shown alone.
    if (b.sick_note_no.isEmpty())
        return warn(QStringLiteral("няма номер"));
    return cell(b.issued_on.isValid() ? QStringLiteral("%1 от %2").arg(b.sick_note_no, date(b.issued_on))
                                      : b.sick_note_no,
                QStringLiteral("mono"));
}

QString orderPayments(const Context &c, const QString &key, bool *ok)
{
    // The prefix is cut off by its length, leaving "2025-3" from "declpay:2025-3". The literal has
    // to stay the same as the one in the verb list below.
    const Period p = yearMonth(key.mid(int(qstrlen("declpay:"))));
    const OpResult r = DeclarationService(c.db, c.user).orderPayments(p.year, p.month);
    // The id of the result carries the number of payments ordered, not the id of a record. 1 takes
    // the singular sentence, other numbers go through countOf.
    return finish(r,
                  r.id == 1 ? QStringLiteral("Наредено е 1 плащане към бюджета. То влиза в следващия SEPA файл за банката.")
                            : QStringLiteral("Наредени са %1 към бюджета. Те влизат в следващия SEPA файл за банката.")
                                  .arg(countOf(r.id, QStringLiteral("плащане"), QStringLiteral("плащания"))),
                  ok);
}

const Verb Decl[] = {
    {"declpay:", Verb::Prefix, orderPayments},
};

// Each name resolved here must be listed in names() as well; an unknown one gives an empty
// Builder.
Builder builder(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("d"))
        return declarationsView;
    if (key.name == QLatin1String("d1"))
        return form1View;
    if (key.name == QLatin1String("noi"))
        return benefitsView;
    return {};
}

QStringList names()
{
    return {QStringLiteral("d"), QStringLiteral("d1"), QStringLiteral("noi")};
}

} // namespace

Table declarationsView(const Context &ctx)
{
    // Read before anything is laid out, as the title and all three sections draw on it.
    const Month m = readMonth(ctx);
    Table t;
    t.title = QStringLiteral("Декларации и файлове за %1").arg(m.label);
    t.subtitle = QStringLiteral("срок: 25-о число на следващия месец");
    t.buttons = {HeaderButton{QStringLiteral("Данни за НАП"), QStringLiteral("form:declset:0"), false},
                 HeaderButton{QStringLiteral("Трудови записи"), QStringLiteral("go:hr.etz"), false},
                 HeaderButton{QStringLiteral("Годишен данък"), QStringLiteral("go:hr.at"), false}};
    t.columns = {column(QStringLiteral("Документ"), 0, 2), column(QStringLiteral("Съдържание"), 0, 3),
                 column(QStringLiteral("Състояние"), 250, 1), column(QString(), 120, 1)};
    // The order of these calls is the order of the sections on the page, since each one appends to
    // the same table.
    addRevenueAgency(ctx, m, t);
    addPayments(ctx, m, t);
    addEmployees(ctx, m, t);
    return t;
}

Table form1View(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    // The payroll is loaded only to learn whether it is posted, which decides between the file
    // button and the warning chip.
    const bool posted = PayrollService{ctx.db, ctx.user}.payroll(year, month).posted;
    Table t;
    t.title = QStringLiteral("Декларация образец № 1 за %1").arg(Period{year, month, false, {}}.label());
    t.subtitle = QStringLiteral("по един запис на осигурено лице · двоен клик: данни на лицето");
    t.emptyText = QStringLiteral("Няма осигурени лица през месеца.");
    t.buttons = {HeaderButton{QStringLiteral("Вноски по фондове"), QStringLiteral("go:hr.is"), false}};
    // Unlike in the checklist, the button here does not wait for complete records; the last column
    // shows what each one lacks.
    if (posted)
        t.buttons << HeaderButton{QStringLiteral("Файл за НАП"), QStringLiteral("ui:declFile:d1:") + ym(ctx), true};
    else
        t.chips << Chip{QStringLiteral("Ведомостта не е осчетоводена"), true};
    t.columns = {column(QStringLiteral("Осигурено лице"), 0, 2),  column(QStringLiteral("ЕГН"), 110, 1),
                 column(QStringLiteral("Вид"), 50, 1),            column(QStringLiteral("Дни"), 130, 1),
                 column(QStringLiteral("Осиг. доход"), 110, 0, true), column(QStringLiteral("Вноски, %"), 130, 1),
                 column(QStringLiteral("Облагаем"), 100, 0, true), column(QStringLiteral("Данък"), 90, 0, true),
                 column(QStringLiteral("Състояние"), 0, 3)};
    // What the company lacks is said once, above the rows; a row names what its person lacks.
    QStringList companyLacks;
    for (const Form1Record &r : DeclarationService(ctx.db, ctx.user).form1(year, month)) {
        // Starts as a copy of all errors, from which the company's are taken out. Errors A and B
        // with company error A leave B for the row, while A goes to the subtitle.
        QStringList own = r.errors;
        for (const QString &e : r.company_errors) {
            own.removeAll(e);
            if (!companyLacks.contains(e))
                companyLacks << e;
        }
        // The state needs both lists. No errors at all means ready; errors with nothing left in
        // `own` are the company's alone, and the row says so without repeating them. The key at
        // the end opens the person's data.
        t.rows << row({cell(r.name, QStringLiteral("bold")), cell(r.egn, QStringLiteral("mono")),
                       cell(r.insured_code, QStringLiteral("mono")), cell(dayCounts(r), QStringLiteral("muted")),
                       cell(r.insurable_cents.toString(), QStringLiteral("right")),
                       cell(shares(r), QStringLiteral("muted")),
                       cell(moneyOrEmpty(r.taxable_cents), QStringLiteral("right")),
                       cell(moneyOrEmpty(r.tax_cents), QStringLiteral("right")),
                       r.errors.isEmpty() ? cell(QStringLiteral("Готов"), QStringLiteral("ok"))
                       : own.isEmpty()    ? warn(QStringLiteral("Липсват данни на фирмата"))
                                          : warn(own.join(QStringLiteral("; ")))},
                      QStringLiteral("empdecl:%1").arg(r.employee_id));
    }
    // Takes the place of the usual subtitle, so the hint about the double click is gone while
    // company data is missing.
    if (!companyLacks.isEmpty())
        t.subtitle = QStringLiteral("данни на фирмата: ") + companyLacks.join(QStringLiteral("; "));
    return t;
}

Table benefitsView(const Context &ctx)
{
    // The year may come as the view's parameter. Only 2001 to 9999 is accepted: 2024 is used as it
    // is, while 1999 falls back to the year of the period. The range test also makes the cast to
    // int harmless.
    const qint64 asked = wholeNumber(ctx.param);
    const int year = asked > 2000 && asked < 10000 ? int(asked) : ctx.period.year();
    Table t;
    t.title = QStringLiteral("Болнични листове за %1 г.").arg(year);
    t.subtitle = QStringLiteral("данни за удостоверението към НОИ (приложение № 9) · файл за НОИ не се създава");
    t.emptyText = QStringLiteral("Няма болнични и майчинство през годината.");
    t.buttons = {HeaderButton{QStringLiteral("Отсъствия"), QStringLiteral("go:hr.ab"), false}};
    t.columns = {column(QStringLiteral("Служител"), 0, 2),         column(QStringLiteral("ЕГН"), 110, 1),
                 column(QStringLiteral("Вид"), 110, 1),             column(QStringLiteral("От"), 100, 1),
                 column(QStringLiteral("До"), 100, 1),              column(QStringLiteral("Работни дни"), 100, 0, true),
                 column(QStringLiteral("От работодателя"), 130, 0, true), column(QStringLiteral("Болничен лист"), 170, 1),
                 column(QStringLiteral("Сметка за обезщетението"), 0, 2)};
    // One row per absence, leading to its sick note form by the absence id. Days paid by the
    // employer are blank when 0, while the working days are written even then.
    for (const BenefitRow &b : DeclarationService(ctx.db, ctx.user).benefits(year)) {
        t.rows << row({cell(b.name, QStringLiteral("bold")), cell(b.egn, QStringLiteral("mono")),
                       cell(HrService::absenceTitle(b.kind)), cell(date(b.from_date)), cell(date(b.to_date)),
                       cell(QString::number(b.working_days), QStringLiteral("right")),
                       cell(b.employer_days == 0 ? QString() : QString::number(b.employer_days), QStringLiteral("right")),
                       sickNote(b), cell(b.iban, QStringLiteral("mono"))},
                      QStringLiteral("sicknote:%1").arg(b.absence_id));
    }
    return t;
}

Domain declarationDomain()
{
    // One view group and one verb list; the other button keys of these tables have no handler in
    // this list.
    return {"declaration", {{"hr", builder, nullptr, names}}, Decl};
}

} // namespace tuvel::views
