// Declarations 1 and 6 of the payroll.

#include "core/payrollsets.h"
#include "services/company.h"
#include "services/declarationparts.h"
#include "services/declarations.h"
#include "services/payrollkeys.h"
#include "services/vatfiles.h"

#include <QSet>
#include <QSqlQuery>

namespace tuvel {

using namespace declarations;

namespace {

// Splits on single spaces, so a doubled space in a list would put an empty string into the set.
// Codes stay text with their leading zero: "09" is found, "9" is not.
QSet<QString> codes(const char *list)
{
    QSet<QString> set;
    for (const QString &c : QString::fromLatin1(list).split(QLatin1Char(' ')))
        set.insert(c);
    return set;
}

// Codes for which form1 sets neither the full day's nor the person's daily hours. The static set
// is built on the first call and handed out by reference afterwards.
const QSet<QString> &withoutWorkingTime()
{
    static const QSet<QString> s = codes("09 10 12 13 14 15 22 41 71 82 86 87 88 89 91 92 96");
    return s;
}
// Holds every code of withoutWorkingTime plus 18, 19, 20, 27, 28 and 90. Those six therefore
// declare daily hours but no worked or overtime hours.
const QSet<QString> &withoutHours()
{
    static const QSet<QString> s = codes("09 10 12 13 14 15 18 19 20 22 27 28 41 71 82 86 87 88 89 90 91 92 96");
    return s;
}
// This list includes rather than excludes: a code outside it gets no qualification group, activity
// code or activity row, and is not checked for them either.
const QSet<QString> &withQualification()
{
    static const QSet<QString> s = codes("01 02 03 04 08 10 16 18 19 20 25 26 42 72 82 95 97 99");
    return s;
}
// Also an including list, so a code that appears in none of the sets declares no taxable income
// here but does declare income after tax.
const QSet<QString> &withTaxableIncome()
{
    static const QSet<QString> s = codes("01 02 03 04 05 06 08 09 10 12 16 17 18 20 21 24 25 26 27 42 71 72 82 83 90 92 "
                                         "94 95 97 99");
    return s;
}
// Independent of withTaxableIncome: code 12, for example, is in both, so its taxable income and
// tax are declared while its income after tax is left out.
const QSet<QString> &withoutIncomeAfterTax()
{
    static const QSet<QString> s = codes("12 13 14 15 18 19 20 22 27 28 41 86 87 88 89 90 91 92 96 97");
    return s;
}

// Returns an empty string when the number is acceptable. Two tests are needed because 11 and 12
// digits must fail between the allowed lengths. The text is not trimmed here; callers pass it
// trimmed.
QString eikProblem(const QString &eik)
{
    if (DeclarationService::digits(eik, 9, 10) || DeclarationService::digits(eik, 13, 13))
        return {};
    return QStringLiteral("Фирмата няма ЕИК от 9, 10 или 13 цифри: „Файл › Данни за фирмата“.");
}

QString periodLabel(int year, int month)
{
    // Year 2024 and month 3 give "03.2024".
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

// What one record of a month needs besides its row.
struct MonthContext {
    QDate first;
    QDate last;
    // Read for the first day of the month, like minSelfInsured; 0 when the parameter has no value
    // by then.
    Decimal gvrs;
    Decimal minSelfInsured;
    // Serves as a divisor for the unpaid days' base, which is why form1 tests it for being above 0
    // first.
    int workingDays = 0;
    // Comes from the payroll itself, not from the parameters valid today.
    Decimal tzpb;
    // A working copy: form1 overwrites its kid and activity_row with what the payroll kept,
    // without touching the stored settings.
    DeclarationSettings settings;
};

// Adds the millionths directly, so nothing is rounded.
Decimal sum(Decimal a, Decimal b)
{
    return Decimal{a.micros + b.micros};
}

} // namespace

namespace {

// Sets the day counts from the payroll line where it has them, otherwise from the calendar. In the
// calendar case only insured_days is set and the other three counts keep their defaults.
void fillDays(Form1Record &r, const PayrollRow &row, const Employee &e, const MonthContext &m)
{
    if (row.profile == insprofile::Civil || row.working_days == 0) {
        // The employment is clipped to the month: hired on 10 April and left on 20 May gives 10 to
        // 30 April for April. When the two do not overlap, from falls after to and the count is 0.
        const QDate from = e.hired_on.isValid() && e.hired_on > m.first ? e.hired_on : m.first;
        const QDate to = e.left_on.isValid() && e.left_on < m.last ? e.left_on : m.last;
        r.insured_days = from <= to ? PayrollService::workingDays(from, to) : 0;
        return;
    }
    // Leave counts as insured time: 18 days worked and 3 on leave make 21.
    r.insured_days = row.worked_days + row.leave_days;
    r.benefit_days = row.benefit_days;
    r.unpaid_days = row.unpaid_days;
    r.employer_sick_days = row.employer_sick_days;
}

} // namespace

// Builds one record per payroll line, except civil lines without insurable income. Gaps are
// collected in each record's errors instead of stopping the run, and form1Refusal turns them into
// a message. Whether the payroll is posted is not tested here.
QList<Form1Record> DeclarationService::form1(int year, int month) const
{
    const Payroll payroll = PayrollService{db_, login_}.payroll(year, month);
    const QHash<qint64, Employee> staff = staffOf(db_, login_);
    MonthContext m;
    m.first = QDate(year, month, 1);
    // Stepping to the next month and back one day gives the right end for any month, such as 29
    // February 2024.
    m.last = m.first.addMonths(1).addDays(-1);
    m.gvrs = paramOrZero(db_, payrollkey::GvrsRate, m.first);
    m.minSelfInsured = paramOrZero(db_, payrollkey::MinSelfInsured, m.first);
    m.workingDays = PayrollService::workingDays(m.first, m.last);
    m.tzpb = payroll.tzpb_rate;
    m.settings = settings();
    // The company's data the payroll was worked out with; what it lacked then, or lines kept without them, read
    // the settings.
    if (const std::optional<PayrollActivity> &held = payroll.activity) {
        // Each value replaces the setting only when the payroll kept one, so a payroll with a kid
        // but no activity row still takes the row from the settings.
        if (!held->kid.isEmpty())
            m.settings.kid = held->kid;
        if (held->activity_row > 0)
            m.settings.activity_row = held->activity_row;
    }
    QList<Form1Record> records;
    for (const PayrollRow &row : payroll.rows) {
        // An id that is not in the table yields a default Employee rather than a failure.
        const Employee e = staff.value(row.employee_id);
        // The line as the payroll was worked out: its profile, and the working day and the insured data it kept;
        // a line kept without them reads the employee's file, as does one kept without a qualification group. The
        // name, the personal number and the dates are the file's, so that a correction reaches every file.
        InsuredData data = insured(row.employee_id);
        bool management = e.contract_kind == contractkind::Management;
        if (row.insured) {
            management = row.insured->management;
            // The code and the kid are taken even when blank; a blank kid falls back to the
            // company's further down.
            data.insured_code = row.insured->insured_code;
            data.kid = row.insured->kid;
            if (row.insured->qual_group > 0)
                data.qual_group = row.insured->qual_group;
        }
        const bool civil = row.profile == insprofile::Civil;
        // Management is passed as false for a civil line, whatever the employee's file says about
        // the contract.
        const QString code = insuredCodeOf(row.profile, !civil && management, data);
        const int hours = row.day_hours > 0 ? row.day_hours : e.hours_per_day;
        const PersonName parts = nameParts(e.name);
        // A civil contract under the minimum wage is not insured: no record.
        if (civil && row.insurable_cents.cents == 0)
            continue;
        Form1Record r;
        r.employee_id = row.employee_id;
        r.name = e.name;
        r.egn = e.egn.trimmed();
        r.id_kind = data.id_kind;
        // A person with a single name is declared with it as the surname. The error below is
        // raised only when nothing is left of either.
        r.surname = bare(parts.last.isEmpty() ? parts.first : parts.last, 25);
        r.initials = bare(parts.first.left(1) + parts.middle.left(1), 2);
        r.insured_code = code;
        // Only a date inside this month is declared; someone hired earlier keeps the default hire
        // day.
        if (e.hired_on >= m.first && e.hired_on <= m.last)
            r.hire_day = e.hired_on.day();
        if (e.left_on.isValid() && e.left_on >= m.first && e.left_on <= m.last)
            r.leave_day = e.left_on.day();
        fillDays(r, row, e, m);
        if (!withoutWorkingTime().contains(code)) {
            r.full_day_hours = 8;
            // Kept to one digit because form1Fields packs it into a fixed-width text: 0 becomes 1
            // and 12 becomes 9.
            r.day_hours = qBound(1, hours, 9);
        }
        if (!withoutHours().contains(code)) {
            // Overtime is found by how the pay element is calculated, not by its code, so several
            // overtime elements add up. No entries give 0.
            const qint64 micros =
                db_.scalar(QStringLiteral("SELECT COALESCE(SUM(pe.qty_micros), 0) FROM pay_entries pe JOIN pay_elements "
                                          "el ON el.code = pe.element_code WHERE pe.employee_id = ? AND pe.year = ? AND "
                                          "pe.month = ? AND el.calc = ?"),
                           {row.employee_id, year, month, paycalc::Overtime})
                    .toLongLong();
            // Millionths of an hour rounded to the nearest whole hour: 7.5 hours is 7500000 and
            // becomes 8, while 7.4 becomes 7.
            r.overtime_hours = int((micros + 500000) / 1000000);
            // 20 insured days of 8 hours with 6 hours of overtime give 166.
            r.worked_hours = r.insured_days * hours + r.overtime_hours;
        }
        if (withQualification().contains(code)) {
            r.qual_group = data.qual_group;
            // The person's own code wins over the company's.
            r.kid = data.kid.isEmpty() ? m.settings.kid : data.kid;
            r.activity_row = m.settings.activity_row;
            // Each that is missing by its name: the group is the person's, the activity the company's.
            if (r.qual_group <= 0)
                r.errors << QStringLiteral("няма квалификационна група");
            if (!digits(r.kid, 4, 4)) {
                r.errors << QStringLiteral("няма код по КИД");
                // The gap is the company's only when the person has no code at all; a badly formed
                // personal code remains the person's error. Company gaps go into both lists, and
                // form1Refusal relies on the identical text to take them out of the person's.
                if (data.kid.isEmpty())
                    r.company_errors << r.errors.constLast();
            }
            if (r.activity_row <= 0) {
                r.errors << QStringLiteral("няма номер на основната дейност");
                r.company_errors << r.errors.constLast();
            }
        }
        // The split the payroll worked the month's contributions out with: that of its first day, for the cohort
        // the line kept.
        if (const auto split = rates(row.profile, row.born_before_1960.value_or(bornBefore1960(e)), m.first)) {
            r.rates = *split;
            r.rates_found = true;
        } else {
            r.errors << QStringLiteral("няма разбивка на вноските по фондове за вид „%1“").arg(row.profile);
        }
        r.insurable_cents = row.insurable_cents;
        if (!civil)
            r.tzpb_rate = m.tzpb;
        r.health_base_cents = row.health_base_cents;
        // The whole rate, which the employer bears on a benefit's days; a line worked out by an older build at the
        // employer's part alone is declared at the rate its contribution was paid at.
        if (r.health_base_cents.cents > 0) {
            // With rates of 4.8 and 3.2 and a base of 500.00, a kept contribution of 40.00 matches
            // the whole 8 percent. A kept 24.00 does not, and the employer's 4.8 is declared.
            const Decimal whole = sum(r.rates.health_employer, r.rates.health_employee);
            r.health_base_rate = percentOf(row.health_base_cents, whole) == row.health_extra_cents
                                     ? whole
                                     : r.rates.health_employer;
        }
        if (m.workingDays > 0 && m.minSelfInsured.micros > 9999 && row.unpaid_days > 0) {
            // Half the monthly minimum, in cents, in proportion to the unpaid days. A minimum of
            // 600.00 is 600000000 millionths; divided by 20000 it is 30000 cents, and 5 unpaid
            // days out of 20 give 7500, or 75.00.
            r.unpaid_health_base_cents = Money{mulDivRound(m.minSelfInsured.micros / 20000, row.unpaid_days, m.workingDays)};
            r.unpaid_health_rate = sum(r.rates.health_employer, r.rates.health_employee);
        }
        // Due on the insurable income, within the maximum as every contribution of the contract.
        if (!civil && !management) {
            r.gvrs_base_cents = row.insurable_cents;
            r.gvrs_rate = m.gvrs;
        }
        // A civil line is left out even when its code is in the set.
        if (withTaxableIncome().contains(code) && !civil) {
            r.taxable_cents = row.gross_cents;
            r.tax_cents = row.tax_cents;
        }
        // Gross 2000.00 less 275.60 of the employee's contributions and 172.44 tax gives 1551.96.
        // There is no separate test for civil contracts here; the code alone decides.
        if (!withoutIncomeAfterTax().contains(code))
            r.after_tax_cents = row.gross_cents - row.employee_cents - row.tax_cents;
        if (!digits(r.egn, 9, 10))
            r.errors << QStringLiteral("няма ЕГН (ЛНЧ) от 9 или 10 цифри");
        if (r.surname.isEmpty())
            r.errors << QStringLiteral("няма фамилия");
        if (r.insured_days + r.benefit_days + r.unpaid_days + r.employer_sick_days > 31)
            r.errors << QStringLiteral("дните в осигуряване са повече от дните на месеца");
        // Records with errors are appended too, so that form1Refusal can name every person
        // concerned at once.
        records.append(r);
    }
    return records;
}

// Produces the 53 fields of one line in a fixed order. A reader finds values by position, so a
// field without a value still has to be written, as 0 or a quoted text.
QStringList DeclarationService::form1Fields(const Form1Record &r, int year, int month, const QString &eik,
                                            const QString &sourceEik)
{
    const QString zero = QStringLiteral("0");
    const auto n = [](qint64 v) { return QString::number(v); };
    const auto amount = [&](Money m) { return m.cents == 0 ? zero : plain(m); };
    const bool insured = r.insurable_cents.cents >= 1;
    // Without insurable income the contribution rates are written as 0, whatever the record holds.
    // The rates of the health base, of the unpaid days and of gvrs bypass this, since each has a
    // base of its own.
    const auto rate = [&](Decimal d) { return insured ? number(d) : zero; };
    QStringList f;
    f << n(month) << n(year) << quoted(eik) << quoted(r.egn) << n(r.id_kind) << quoted(r.surname) << quoted(r.initials)
      << n(r.insured_code.toInt()) << n(r.hire_day) << n(r.leave_day);
    // Eight unused positions that keep the later fields in place.
    for (int i = 0; i < 8; ++i)
        f << zero;
    const int days = r.insured_days + r.benefit_days + r.unpaid_days + r.employer_sick_days;
    // Total days in two digits, then the two hour figures: 5 days at 8 and 8 hours give "0588".
    f << quoted(QStringLiteral("%1%2%3").arg(days, 2, 10, QLatin1Char('0')).arg(r.full_day_hours).arg(r.day_hours));
    f << n(r.insured_days) << n(r.benefit_days) << zero << zero << n(r.unpaid_days) << n(r.employer_sick_days)
      << n(r.worked_hours) << n(r.overtime_hours) << n(r.qual_group) << quoted(r.kid) << n(r.activity_row)
      << quoted(QStringLiteral("0000"));
    f << amount(r.health_base_cents) << number(r.health_base_rate) << amount(r.insurable_cents);
    f << rate(r.rates.doo_employer) << rate(r.rates.doo_employee) << rate(r.rates.health_employer)
      << rate(r.rates.health_employee) << rate(r.tzpb_rate) << zero << rate(r.rates.ppf) << rate(r.rates.upf_employer)
      << rate(r.rates.upf_employee);
    f << amount(r.unpaid_health_base_cents) << number(r.unpaid_health_rate) << amount(r.gvrs_base_cents)
      << number(r.gvrs_rate) << amount(r.taxable_cents) << amount(r.tax_cents) << amount(r.after_tax_cents) << zero
      << zero << quoted(sourceEik);
    return f;
}

// Empty means the file can be made. Unposted payroll, a bad company number and an empty list each
// return at once; after that, all gaps are gathered into one message.
QString DeclarationService::form1Refusal(int year, int month, QList<Form1Record> *records) const
{
    if (!PayrollService{db_, login_}.payroll(year, month).posted)
        return QStringLiteral("Първо осчетоводете ведомостта за %1.").arg(periodLabel(year, month));
    if (const QString p = eikProblem(CompanyService(db_).info().eik.trimmed()); !p.isEmpty())
        return p;
    const QList<Form1Record> read = form1(year, month);
    if (read.isEmpty())
        return QStringLiteral("Във ведомостта за %1 няма осигурени лица.").arg(periodLabel(year, month));
    // What the company lacks is said once, before what each person lacks.
    QStringList company;
    QStringList people;
    for (const Form1Record &r : read) {
        QStringList own = r.errors;
        for (const QString &e : r.company_errors) {
            // What the company lacks is removed from the person, so someone with no other gap is
            // not named at all.
            own.removeAll(e);
            if (!company.contains(e))
                company << e;
        }
        if (!own.isEmpty())
            people << QStringLiteral("%1: %2.").arg(r.name.trimmed().isEmpty() ? QStringLiteral("Лице без име") : r.name,
                                                    own.join(QStringLiteral("; ")));
    }
    QStringList lacks;
    if (!company.isEmpty())
        lacks << QStringLiteral("Данни на фирмата („Данни за НАП“): %1.").arg(company.join(QStringLiteral("; ")));
    lacks << people;
    // Filled even when a refusal follows, but not on the early returns above. Callers must test
    // the returned text before using the records.
    if (records)
        *records = read;
    return lacks.isEmpty() ? QString()
                           : QStringLiteral("Декларация образец № 1 не може да бъде създадена. ")
                                 + lacks.join(QLatin1Char(' '));
}

// On refusal returns an empty array with the reason in error, leaving count and persons untouched.
// All three pointers may be null, and persons is added to without being cleared.
QByteArray DeclarationService::form1File(int year, int month, QString *error, int *count, QSet<qint64> *persons) const
{
    QList<Form1Record> records;
    if (const QString refusal = form1Refusal(year, month, &records); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return {};
    }
    const QString eik = CompanyService(db_).info().eik.trimmed();
    const QString stored = settings().source_eik;
    // Without a stored source number the company's own is written.
    const QString source = stored.isEmpty() ? eik : stored;
    QStringList lines;
    for (const Form1Record &r : std::as_const(records)) {
        lines << form1Fields(r, year, month, eik, source).join(QLatin1Char(','));
        if (persons)
            persons->insert(r.employee_id);
    }
    if (count)
        *count = int(lines.size());
    return textFile(lines);
}

// Contributions by the payroll's own month, whatever day it was paid; the tax follows the pay day
// and is in form6Tax. Labour contracts become kind 5 and civil ones kind 4.
QList<Form6Group> DeclarationService::form6(int year, int month) const
{
    QList<Form6Group> groups;
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    for (const auto &[filter, kind] : {std::pair{contractkind::Labour, 5}, std::pair{contractkind::Civil, 4}}) {
        const FundTotals t = funds(year, month, filter);
        // Tax is not part of this sum, so a month with tax alone gives no group here.
        if ((t.doo + t.upf + t.ppf + t.health).cents <= 0)
            continue;
        Form6Group g{month, year, last, kind, {}};
        // The index is the position in the file; form6File leaves zero amounts blank.
        g.amounts[0] = t.doo;
        g.amounts[2] = t.upf;
        g.amounts[3] = t.ppf;
        g.amounts[4] = t.health;
        groups.append(g);
    }
    return groups;
}

namespace {

// The payroll months whose pay was made from `first` to `last`.
QList<std::pair<int, int>> paidMonths(const Database &db, const QDate &first, const QDate &last)
{
    // Chosen by pay day: the March payroll paid on 5 April is found for April. ISO dates sort as
    // text in calendar order, and BETWEEN includes both ends.
    QList<std::pair<int, int>> months;
    QSqlQuery paid = db.exec(
        QStringLiteral("SELECT year, month FROM payroll_payments WHERE paid_on BETWEEN ? AND ? ORDER BY year, month"),
        {first.toString(Qt::ISODate), last.toString(Qt::ISODate)});
    while (paid.next())
        months.append({paid.value(0).toInt(), paid.value(1).toInt()});
    return months;
}

} // namespace

// Zero unless the month ends a quarter. Payrolls are gathered by pay day across the quarter, so
// one with no pay day marked adds nothing.
Money DeclarationService::quarterCivilTax(int year, int month) const
{
    Money tax;
    if (month % 3 != 0)
        return tax;
    // For month 6 the range is 1 April to 30 June. The test above guarantees that month - 2 is at
    // least 1.
    const QDate first(year, month - 2, 1);
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    for (const auto &[y, m] : paidMonths(db_, first, last)) {
        const Payroll payroll = PayrollService{db_, login_}.payroll(y, m);
        // A recorded pay day is not enough; the payroll must be posted at the time of the call.
        if (!payroll.posted)
            continue;
        for (const PayrollRow &row : payroll.rows) {
            if (row.profile == insprofile::Civil)
                tax += row.tax_cents;
        }
    }
    return tax;
}

// Returns at most one group of kind 8 for the tax on salaries paid in the month, then one of kind
// 9 for each equalised year and settlement day in it. An empty list means there is nothing to
// declare, which filesMadeBefore also relies on.
QList<Form6Group> DeclarationService::form6Tax(int year, int month) const
{
    QList<Form6Group> groups;
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QVariantList range{first.toString(Qt::ISODate), last.toString(Qt::ISODate)};
    Money tax;
    for (const auto &[y, m] : paidMonths(db_, first, last)) {
        // Several payrolls can be paid in one month, such as February's on 1 March and March's on
        // 31 March; their tax goes into a single sum.
        if (PayrollService{db_, login_}.payroll(y, m).posted)
            tax += funds(y, m, contractkind::Labour).tax;
    }
    if (tax.cents > 0) {
        Form6Group g{month, year, last, 8, {}};
        g.amounts[6] = tax;
        groups.append(g);
    }
    // Only positive differences are summed. The range binds the two placeholders before the
    // appended condition, which is plain text and must bring none of its own.
    QSqlQuery annual = db_.exec(QStringLiteral("SELECT a.year, a.settled_on, SUM(a.diff_cents) FROM annual_tax a WHERE "
                                               "a.diff_cents > 0 AND a.settled_on BETWEEN ? AND ? AND ")
                                    + equalisationStands(QStringLiteral("a"))
                                    + QStringLiteral(" GROUP BY a.year, a.settled_on ORDER BY a.year"),
                                range);
    while (annual.next()) {
        // Declared for December of the equalised year with the settlement day as date: 2024
        // settled on 31 January 2025 gives month 12, year 2024 and that day.
        Form6Group g{12, annual.value(0).toInt(), QDate::fromString(annual.value(1).toString(), Qt::ISODate), 9, {}};
        g.amounts[6] = Money{annual.value(2).toLongLong()};
        groups.append(g);
    }
    return groups;
}

// Writes four groups to a line, each line repeating the company's data: five groups make two
// lines, the second with three blank slots.
QByteArray DeclarationService::form6File(const QList<Form6Group> &groups, QString *error) const
{
    const auto refuse = [&](const QString &message) {
        if (error)
            *error = message;
        return QByteArray();
    };
    if (groups.isEmpty())
        return refuse(QStringLiteral("Няма суми за деклариране."));
    const CompanyInfo company = CompanyService(db_).info();
    const QString eik = company.eik.trimmed();
    if (const QString p = eikProblem(eik); !p.isEmpty())
        return refuse(p);
    const DeclarationSettings s = settings();
    const auto contact = [](const QString &text) {
        QString t = text.trimmed();
        // A comma or quotation mark inside the text would upset the comma-separated line. A
        // contact left empty becomes a blank field without quotes.
        t.remove(QLatin1Char(',')).remove(QLatin1Char('"'));
        return t.isEmpty() ? QString() : quoted(t);
    };
    QStringList records;
    for (qsizetype start = 0; start < groups.size(); start += 4) {
        QStringList f{quoted(eik), quoted(bare(company.name, 60)), QStringLiteral("0"), contact(s.email),
                      contact(s.phone), QString()};
        for (qsizetype i = start; i < start + 4; ++i) {
            if (i >= groups.size()) {
                // A blank slot must be as wide as a filled one: five leading fields, the amounts
                // and a closing blank. Changing either side means changing the other, or the
                // source number after the slots shifts.
                for (int k = 0; k < 13; ++k)
                    f << QString();
                continue;
            }
            const Form6Group &g = groups.at(i);
            f << QStringLiteral("%1").arg(g.month, 2, 10, QLatin1Char('0')) << QString::number(g.year)
              << g.date.toString(QStringLiteral("dd/MM/yyyy")) << QStringLiteral("0") << QString::number(g.kind);
            // Zero is left blank here, while declaration 1 writes it as 0.
            for (const Money &a : g.amounts)
                f << (a.cents == 0 ? QString() : plain(a));
            f << QString();
        }
        // Left blank when not set; unlike form1File, there is no fallback to the company's number.
        f << (s.source_eik.isEmpty() ? QString() : quoted(s.source_eik));
        records << f.join(QLatin1Char(','));
    }
    return textFile(records);
}

} // namespace tuvel
