// The payroll of a month, worked out for every employee: the payroll service's calculation against the floor,
// which reads the month's legal parameters, the split by fund, the employees, their salary agreements, pay entries,
// absences and earlier payroll lines, each in one statement prepared once, and works out the same rows by the same
// rules with the same calendar and rounding, each fund to the cent. Run at one tenth of the staff and at the whole
// of it.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "core/money.h"
#include "core/statementcache.h"
#include "services/declarations.h"
#include "services/payroll.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

namespace tuvel::bench {

namespace {

// Rates are kept in micros of a percent, so a whole 100 % is 100 × 1,000,000. Dividing amount ×
// rate by this gives the share: 180000 cents at 1800000 (1.8 %) are 3240 cents.
constexpr qint64 Percent = 100000000;

// `count` employees on labour contracts hired over ten years: every fifth with a raise in 2026, every fourth with
// a bonus in March, every ninth with overtime, every sixth on three days of paid leave, every eleventh sick for
// four days.
void fillStaff(const QString &path, int count)
{
    Floor floor(path);
    // One transaction holds the whole filling, so the rows are written to disk together and not
    // insert by insert.
    floor.exec("BEGIN");
    Floor::Statement employee(floor.handle(), "INSERT INTO employees (id, name, egn, position, hired_on, salary_cents, "
                                              "seniority_micros, disability) VALUES (?, ?, '', 'Служител', ?, ?, ?, ?)");
    Floor::Statement raise(floor.handle(), "INSERT INTO employee_agreements (employee_id, change_date, salary_cents) "
                                           "VALUES (?, '2026-02-01', ?)");
    Floor::Statement entry(floor.handle(), "INSERT INTO pay_entries (employee_id, year, month, element_code, qty_micros, "
                                           "amount_cents) VALUES (?, 2026, 3, ?, ?, ?)");
    Floor::Statement absence(floor.handle(), "INSERT INTO absences (employee_id, kind, from_date, to_date) "
                                             "VALUES (?, ?, ?, ?)");
    for (qint64 i = 1; i <= count; ++i) {
        // The remainder keeps salaries between 1000.00 and 4999.99 and gives the same staff on
        // every run: employee 1 gets 100000 + 7919 = 107919 cents.
        const qint64 salary = 100000 + (i * 7919) % 400000;
        employee.bind(1, i).bind(2, "Служител " + QByteArray::number(i));
        // The offset grows from nearly 0 to 3650 days, so the last employee is hired on 2026-01-01
        // and the whole staff is employed throughout March 2026.
        employee.bind(3, QDate(2016, 1, 4).addDays(int(i * 3650 / count)).toString(Qt::ISODate).toUtf8());
        // Earlier service is 0 to 3 whole years in micros; every fiftieth employee has a
        // disability and so gets the tax relief.
        employee.bind(4, salary).bind(5, (i % 4) * 1000000).bind(6, i % 50 == 0 ? 1 : 0);
        employee.step();
        employee.done();
        if (i % 5 == 0) {
            // The raise takes effect before March, so the calculation has to take this salary and
            // not the one in the employee's own row.
            raise.bind(1, i).bind(2, salary + 10000);
            raise.step();
            raise.done();
        }
        if (i % 4 == 0) {
            // A bonus is an amount in cents with no quantity, while the overtime entry below has
            // six hours in micros and no amount, which leaves its pay to be worked out from the
            // salary.
            entry.bind(1, i).bind(2, QByteArray("БОНУС")).bind(3, 0).bind(4, 5000 + i % 100);
            entry.step();
            entry.done();
        }
        if (i % 9 == 0) {
            entry.bind(1, i).bind(2, QByteArray("ИЗВ50")).bind(3, 6000000).bind(4, 0);
            entry.step();
            entry.done();
        }
        if (i % 6 == 0) {
            absence.bind(1, i).bind(2, QByteArray("paid_leave")).bind(3, QByteArray("2026-03-10")).bind(4, QByteArray("2026-03-12"));
            absence.step();
            absence.done();
        }
        if (i % 11 == 0) {
            absence.bind(1, i).bind(2, QByteArray("sick")).bind(3, QByteArray("2026-03-16")).bind(4, QByteArray("2026-03-19"));
            absence.step();
            absence.done();
        }
    }
    // The rows gathered in this table during the filling are dropped before the commit, so the
    // file starts without them.
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    // The checkpoint comes after the commit, as it cannot run inside the transaction. It moves the
    // log into the main file and cuts the log to nothing, so the runs do not start with a long log
    // to read.
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A stored date, "yyyy-MM-dd", read from its digits.
QDate dateOf(QByteArrayView iso)
{
    // Any other length gives an invalid date. The employee query turns a missing leaving date into
    // an empty text, so an invalid date there means still employed.
    if (iso.size() != 10)
        return {};
    // Builds the number digit by digit from a fixed place: in "2026-03-10" the month is the two
    // characters from 5, giving 0, then 3.
    const auto number = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i)
            value = value * 10 + (iso[i] - '0');
        return value;
    };
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

// One employee's month, in cents except for the worked days. The four funds add up to the
// employee's and the employer's part together, in whichever way the contributions were split.
struct FloorRow {
    qint64 gross = 0;
    qint64 employee = 0;
    qint64 tax = 0;
    qint64 net = 0;
    qint64 employer = 0;
    int worked = 0;
    // The contributions by fund, both parts.
    qint64 doo = 0;
    qint64 upf = 0;
    qint64 ppf = 0;
    qint64 health = 0;
};

// A legal parameter's value on the date as a decimal; 0 while it has none.
qint64 paramOf(const QHash<QByteArray, QByteArray> &params, const char *key)
{
    // A missing key and a text that does not parse both end as 0, so callers need no check of
    // their own. The result is in micros: "2.5" gives 2500000.
    const auto it = params.constFind(QByteArray(key));
    return it == params.constEnd() ? 0 : Decimal::parse(QString::fromLatin1(*it)).value_or(Decimal{}).micros;
}

// A text that is no decimal counts as zero, the same rule as for the legal parameters.
Decimal decimalOf(QByteArrayView text)
{
    return Decimal::parse(QString::fromUtf8(text)).value_or(Decimal{});
}

// The contribution rates of the labour contract's profile by fund, of one cohort.
struct Split {
    // This rate is without the TZPB, which comes from the settings and is added to the employer's
    // ДОО separately.
    Decimal dooEmployer;
    Decimal dooEmployee;
    Decimal healthEmployer;
    Decimal healthEmployee;
    // There is a single rate for this fund, and the calculation counts it in the employer's part.
    Decimal ppf;
    Decimal upfEmployer;
    Decimal upfEmployee;
};

// The floor of the payroll: its statements prepared once and kept for every month it works out, as the program
// keeps its own.
class FloorPayroll {
public:
    explicit FloorPayroll(Floor &floor);
    QList<FloorRow> calculate(int year, int month);

private:
    // These statements belong to the connection of the Floor passed to the constructor, so that
    // Floor must outlive this object.
    Floor::Statement params_;
    Floor::Statement tzpb_;
    Floor::Statement health_;
    Floor::Statement split_;
    Floor::Statement agreed_;
    Floor::Statement entries_;
    Floor::Statement absences_;
    Floor::Statement earlier_;
    Floor::Statement employees_;
};

// The column order here is what calculate reads by index. Parameters, splits, agreements and
// earlier months come sorted with the latest last, so that a plain overwrite in the reading loop
// keeps the newest; the health rate instead asks for the newest row alone. Earlier lines leave out
// reversing documents and documents that were reversed, and their limit of ten worked days also
// keeps the later division from meeting a zero.
FloorPayroll::FloorPayroll(Floor &floor)
    : params_(floor.handle(), "SELECT key, value FROM legal_params WHERE valid_from <= ? ORDER BY key, valid_from")
    , tzpb_(floor.handle(), "SELECT value FROM settings WHERE key = 'payroll.tzpb_rate'")
    , health_(floor.handle(), "SELECT health_employer FROM insurance_split WHERE profile = 'T3' AND valid_from <= ? "
                              "ORDER BY valid_from DESC LIMIT 1")
    , split_(floor.handle(), "SELECT cohort = 'old', doo_employer, doo_employee, health_employer, health_employee, "
                             "ppf, upf_employer, upf_employee FROM insurance_split WHERE profile = 'T3' "
                             "AND valid_from <= ? ORDER BY cohort, valid_from")
    , agreed_(floor.handle(), "SELECT employee_id, salary_cents FROM employee_agreements WHERE change_date <= ? "
                              "ORDER BY employee_id, change_date, id")
    , entries_(floor.handle(), "SELECT en.employee_id, el.kind, el.calc, el.rate_micros, en.qty_micros, "
                               "en.amount_cents FROM pay_entries en JOIN pay_elements el "
                               "ON el.code = en.element_code WHERE en.year = ? AND en.month = ?")
    , absences_(floor.handle(), "SELECT employee_id, kind, from_date, to_date FROM absences "
                                "WHERE from_date <= ? AND to_date >= ? ORDER BY employee_id, from_date")
    , earlier_(floor.handle(),
               "SELECT l.employee_id, l.gross_cents - l.leave_cents - l.sick_cents, l.worked_days "
               "FROM payroll_lines l JOIN documents d ON d.id = l.document_id WHERE d.status = 'posted' "
               "AND d.doc_date < ? AND l.worked_days >= 10 AND d.storno_of IS NULL "
               "AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = d.id) ORDER BY d.doc_date, d.id")
    , employees_(floor.handle(), "SELECT id, hired_on, COALESCE(left_on, ''), salary_cents, seniority_micros, "
                                 "disability, hours_per_day, COALESCE(egn, ''), COALESCE(birth_date, '') "
                                 "FROM employees ORDER BY hired_on, id")
{
}

QList<FloorRow> FloorPayroll::calculate(int year, int month)
{
    const QDate first(year, month, 1);
    // Going to the next month and one day back finds the last day for months of any length,
    // December and leap Februaries included.
    const QDate last = first.addMonths(1).addDays(-1);
    const QByteArray firstIso = first.toString(Qt::ISODate).toUtf8();
    const QByteArray lastIso = last.toString(Qt::ISODate).toUtf8();

    // The legal parameters on the first day: the latest value of each key.
    QHash<QByteArray, QByteArray> params;
    // A value that starts after the first day does not touch this month. The rows of a key arrive
    // oldest first and insert replaces, so the newest stays.
    params_.bind(1, firstIso);
    while (params_.step())
        params.insert(params_.text(0), params_.text(1));
    params_.done();
    // This rate lives in the settings, not among the legal parameters. It is put in the same map
    // under a key of its own so that paramOf reads it by the same rules.
    tzpb_.step();
    params.insert("tzpb", tzpb_.text(0));
    tzpb_.done();
    const Decimal employeeRate{paramOf(params, "payroll.employee_rate")};
    const Decimal tzpb{paramOf(params, "tzpb")};
    // The employer's rate already contains the TZPB from here on, so the check of the split below
    // must add it to the funds as well.
    const Decimal employerRate{paramOf(params, "payroll.employer_rate") + tzpb.micros};
    const Decimal incomeTax{paramOf(params, "payroll.income_tax")};
    // Micros divided by 10000 are cents: 1500.00 is 1500000000 micros and gives 150000 cents.
    const Money cap{paramOf(params, "payroll.max_insurable") / 10000};
    // The higher of the two minimums is the floor for the insurable income, in cents for a full
    // month.
    const qint64 minimum = std::max(paramOf(params, "payroll.min_wage"), paramOf(params, "payroll.min_insurable")) / 10000;
    const qint64 seniority = paramOf(params, "payroll.seniority_rate");
    const qint64 sickPay = paramOf(params, "payroll.sick_employer_rate");
    // Numbers of days are stored as decimals too, so 2000000 means 2 days.
    const int employerSickDays = int(paramOf(params, "payroll.sick_employer_days") / 1000000);
    const Money disabilityRelief{paramOf(params, "payroll.disability_relief") / 10000};
    // This one stays in micros and is turned into cents where the health contribution for benefit
    // days is worked out.
    const qint64 minSelfInsured = paramOf(params, "payroll.min_self_insured");
    Decimal healthRate;
    health_.bind(1, firstIso);
    if (health_.step())
        healthRate = decimalOf(health_.utf8(0));
    health_.done();
    // The split by fund of those born after 1959 and of those born before, the latest of each.
    std::optional<Split> splits[2];
    // Slot 1 is for the cohort marked 'old', slot 0 for the others. A cohort without a row on the
    // date leaves its slot empty, which later sends its employees to the calculation by whole
    // rates.
    split_.bind(1, firstIso);
    while (split_.step()) {
        splits[split_.integer(0) != 0 ? 1 : 0] =
            Split{decimalOf(split_.utf8(1)), decimalOf(split_.utf8(2)), decimalOf(split_.utf8(3)),
                  decimalOf(split_.utf8(4)), decimalOf(split_.utf8(5)), decimalOf(split_.utf8(6)),
                  decimalOf(split_.utf8(7))};
    }
    split_.done();

    // The month's salaries, pay entries and absences of everyone.
    QHash<qint64, qint64> agreed;
    // Bound to the last day, unlike the parameters: an agreement that changes the salary during
    // the month counts for the whole month. With several, the latest date wins, and on one date
    // the highest id.
    agreed_.bind(1, lastIso);
    while (agreed_.step())
        agreed.insert(agreed_.integer(0), agreed_.integer(1));
    agreed_.done();
    // Rate and quantity are in micros, the amount in cents. Which of them count depends on calc:
    // the amount is taken as it stands unless the element is overtime or hourly.
    struct Entry {
        bool deduction;
        QByteArray calc;
        qint64 rate;
        qint64 qty;
        qint64 amount;
    };
    QHash<qint64, QList<Entry>> entries;
    entries_.bind(1, year).bind(2, month);
    while (entries_.step())
        entries[entries_.integer(0)].append({entries_.utf8(1) == QByteArrayView("deduction"), entries_.text(2),
                                             entries_.integer(3), entries_.integer(4), entries_.integer(5)});
    entries_.done();
    struct Absence {
        QByteArray kind;
        QDate from;
        QDate to;
    };
    QHash<qint64, QList<Absence>> absences;
    // The two bounds are crossed on purpose: starting by the last day and ending no sooner than
    // the first is what makes an absence overlap the month. One from 27 February to 3 March is
    // therefore read for March too.
    absences_.bind(1, lastIso).bind(2, firstIso);
    while (absences_.step())
        absences[absences_.integer(0)].append({absences_.text(1), dateOf(absences_.utf8(2)), dateOf(absences_.utf8(3))});
    absences_.done();
    // The last earlier month of each employee with at least ten worked days: its daily pay.
    QHash<qint64, qint64> earlierDaily;
    // Rows come by document date, so the newest month overwrites the older ones. The daily pay
    // leaves out leave and sick pay: 210000 cents over 20 worked days are 10500.
    earlier_.bind(1, firstIso);
    while (earlier_.step())
        earlierDaily.insert(earlier_.integer(0), roundedDivide(earlier_.integer(1), earlier_.integer(2)));
    earlier_.done();

    // The working days of the full month are the divisor for everyone, also for those employed for
    // a part of it. Each division by it is guarded against zero.
    const int monthDays = PayrollService::workingDays(first, last);
    QList<FloorRow> rows;
    while (employees_.step()) {
        // The service's own functions for the cohort and the years of service take an Employee, so
        // the columns read are put into one.
        Employee e;
        e.id = employees_.integer(0);
        e.hired_on = dateOf(employees_.utf8(1));
        e.left_on = dateOf(employees_.utf8(2));
        e.seniority_micros = Decimal{employees_.integer(4)};
        const bool disability = employees_.integer(5) != 0;
        // At least one hour keeps the overtime divisor above zero when the column holds 0.
        const int hoursPerDay = std::max(1, int(employees_.integer(6)));
        // Someone hired after the month or gone before it gets no row at all, so the number of
        // rows is part of the result.
        if (e.hired_on > last || (e.left_on.isValid() && e.left_on < first))
            continue;
        e.egn = QString::fromLatin1(employees_.utf8(7));
        e.birth_date = dateOf(employees_.utf8(8));
        // A reference to the slot, which may be empty; every use below tests it first.
        const std::optional<Split> &split = splits[DeclarationService::bornBefore1960(e) ? 1 : 0];
        const auto a = agreed.constFind(e.id);
        const qint64 salary = a != agreed.constEnd() ? *a : employees_.integer(3);
        qint64 extras = 0;
        // Deductions are kept apart from the extras because they lower the net pay alone, not the
        // gross, the insurable income or the tax base.
        qint64 deductions = 0;
        for (const Entry &en : entries.value(e.id)) {
            qint64 amount = en.amount;
            if (en.calc == "overtime") {
                // The month's hours in micros, to match the quantity. With 2000.00 salary, 8
                // hours, 20 days and 6 hours of overtime the plain pay is 200000 × 6 / 160 = 7500
                // cents; at a 50 % rate it becomes 11250.
                const qint64 hours = qint64(hoursPerDay) * monthDays * 1000000;
                const qint64 plain = hours > 0 ? mulDivRound(salary, en.qty, hours) : 0;
                amount = mulDivRound(plain, en.rate + Percent, Percent);
            } else if (en.calc == "hourly") {
                // Micros times micros carry a factor of 10^12, and cents need 10^2 of it back,
                // hence 10^10: 10 hours at 12.50 give 12500 cents.
                amount = mulDivRound(en.qty, en.rate, 10000000000);
            }
            (en.deduction ? deductions : extras) += amount;
        }
        // The month is narrowed to the days of employment, and both the worked days and the
        // absences are counted inside these bounds.
        const QDate from = std::max(first, e.hired_on);
        const QDate to = e.left_on.isValid() && e.left_on < last ? e.left_on : last;
        int leave = 0;
        int sick = 0;
        // These days are a part of the sick days, not an addition to them.
        int employerSick = 0;
        int maternity = 0;
        int unpaid = 0;
        for (const Absence &ab : absences.value(e.id)) {
            if (ab.from > to || ab.to < from)
                continue;
            // Both ends are cut to the employment within the month, so days before and after it
            // are not counted here.
            const int days = PayrollService::workingDays(std::max(ab.from, from), std::min(ab.to, to));
            if (ab.kind == "paid_leave") {
                leave += days;
            } else if (ab.kind == "sick") {
                sick += days;
                // The employer pays the first working days of a sickness. Those that fell before
                // this period are used up already: with a limit of 2 and one working day in the
                // month before, 1 remains. A long sickness makes this negative, which the next
                // step turns into 0.
                const int remaining = ab.from < from
                    ? employerSickDays - PayrollService::workingDays(ab.from, from.addDays(-1))
                    : employerSickDays;
                employerSick += std::max(0, std::min(days, remaining));
            } else if (ab.kind == "maternity") {
                maternity += days;
            } else {
                // Any other kind of absence counts as unpaid.
                unpaid += days;
            }
        }
        FloorRow row;
        // Overlapping absences count their common days twice, and the lower bound of zero keeps
        // the worked days from going negative.
        row.worked = std::max(0, PayrollService::workingDays(from, to) - leave - sick - maternity - unpaid);
        // The days of sickness beyond the employer's share and all maternity days; the employer
        // owes a health contribution for them further down.
        const int benefitDays = sick + maternity - employerSick;
        // The salary in proportion to the worked days: 200000 cents for 18 of 20 days are 180000.
        const qint64 base = monthDays > 0 ? mulDivRound(salary, row.worked, monthDays) : 0;
        const qint64 years = PayrollService::yearsOfService(e, last).micros;
        // Years and the rate per year are both in micros, so one factor of a million is divided
        // out: 3 years at 0.6 % give 1800000, that is 1.8 %.
        const qint64 seniorityPercent = mulDivRound(years, seniority, 1000000);
        const qint64 seniorityPay = mulDivRound(base, seniorityPercent, Percent);
        // The pay of a month worked in full, with seniority but without extras. Divided by the
        // working days it stands in where there is no earlier month: (200000 + 3600) / 20 = 10180
        // cents a day.
        const qint64 fullMonth = salary + mulDivRound(salary, seniorityPercent, Percent);
        const qint64 fallbackDaily = monthDays > 0 ? roundedDivide(fullMonth, monthDays) : 0;
        qint64 leavePay = 0;
        qint64 sickPayAmount = 0;
        // Leave is paid at the daily pay of the last suitable earlier month, or at the fallback
        // when the employee has none.
        if (leave > 0)
            leavePay = earlierDaily.value(e.id, fallbackDaily) * leave;
        if (employerSick > 0) {
            // Sick pay starts from this month's own earnings, extras included, and not from the
            // earlier month. It takes the higher of that daily pay and the fallback, so a month
            // without worked days still has a base. With 10180 cents a day, 2 days at 70 % are
            // 14252.
            const qint64 earned = base + seniorityPay + extras;
            const qint64 thisMonth = row.worked > 0 ? roundedDivide(earned, row.worked) : 0;
            sickPayAmount = mulDivRound(std::max(thisMonth, fallbackDaily) * employerSick, sickPay, Percent);
        }
        const Money gross{base + seniorityPay + extras + leavePay + sickPayAmount};
        // No less than the minimum for the days insured and the hours of a full day of eight.
        const int insured = std::min(row.worked + leave, monthDays);
        // With a minimum of 100000 cents, 4 hours a day and 10 insured days of 20, this is 100000
        // × 4 × 10 / (20 × 8) = 25000. Days longer than eight hours do not raise it.
        const Money least{insured > 0 ? mulDivRound(minimum * std::min(hoursPerDay, 8), insured, qint64(monthDays) * 8)
                                      : 0};
        // The minimum is applied first and the cap last, so the cap wins if they ever cross.
        const Money insurable = std::min(std::max(gross, least), cap);
        // Each fund of each part to the cent where the split adds up to the rates (the TZPB in the employer's
        // ДОО), else each part at its rate.
        const auto part = [&](const Decimal &rate) { return insurable.percent(rate); };
        // The comparison is exact, in whole micros. If the funds did not add up to the rates,
        // contributions worked out by fund would come to another total than the rates ask for.
        const bool byFund = split
            && split->dooEmployee.micros + split->healthEmployee.micros + split->upfEmployee.micros == employeeRate.micros
            && split->dooEmployer.micros + split->healthEmployer.micros + split->ppf.micros + split->upfEmployer.micros
                    + tzpb.micros
                == employerRate.micros;
        Money employee;
        Money employer;
        Money doo;
        Money upf;
        Money ppf;
        Money health;
        // Rounding by fund and rounding the whole can differ: two funds of 1 % on 1.30 are 0.01
        // each, while 2 % at once is 0.03. So the parts are summed from the rounded funds, never
        // worked out anew.
        if (byFund) {
            const Money dooEmployee = part(split->dooEmployee);
            const Money upfEmployee = part(split->upfEmployee);
            const Money healthEmployee = part(split->healthEmployee);
            // The TZPB is rounded by itself before it joins the employer's ДОО; adding the rates
            // first could move a cent.
            const Money dooEmployer = part(split->dooEmployer) + part(tzpb);
            const Money upfEmployer = part(split->upfEmployer);
            const Money healthEmployer = part(split->healthEmployer);
            ppf = part(split->ppf);
            employee = dooEmployee + upfEmployee + healthEmployee;
            employer = dooEmployer + upfEmployer + healthEmployer + ppf;
            doo = dooEmployee + dooEmployer;
            upf = upfEmployee + upfEmployer;
            health = healthEmployee + healthEmployer;
        } else {
            // The fund amounts stay zero here and are filled after the health contribution for
            // benefit days is known.
            employee = part(employeeRate);
            employer = part(employerRate);
        }
        // The contributions and the relief may exceed the gross pay; the base is then negative and
        // the tax is zero.
        const Money taxBase = gross - employee - (disability ? disabilityRelief : Money{});
        const Money tax = taxBase.cents > 0 ? taxBase.percent(incomeTax) : Money{};
        Money healthExtra;
        // 10000 micros make one cent, so a smaller value would leave a base of zero after the
        // division.
        if (benefitDays > 0 && minSelfInsured > 9999) {
            // The monthly minimum in proportion to the benefit days: 50000 cents for 5 of 20 days
            // are 12500. The contribution on it goes to the employer's part alone and does not
            // change the net pay.
            const Money healthBase = monthDays > 0 ? Money{mulDivRound(minSelfInsured / 10000, benefitDays, monthDays)} : Money{};
            healthExtra = healthBase.percent(healthRate);
            employer += healthExtra;
        }
        if (byFund) {
            health += healthExtra;
        } else {
            // УПФ, ППФ and health from the split, ДОО what remains; all in ДОО without a split.
            doo = employee + employer;
            // ДОО starts with both whole parts, the extra health contribution included, and gives
            // up what the other funds take. Any cent of rounding thus falls on ДОО and the funds
            // still add up to the parts.
            if (split) {
                upf = part(Decimal{split->upfEmployer.micros + split->upfEmployee.micros});
                ppf = part(split->ppf);
                health = part(Decimal{split->healthEmployer.micros + split->healthEmployee.micros}) + healthExtra;
                doo -= upf + ppf + health;
            }
        }
        row.gross = gross.cents;
        row.employee = employee.cents;
        row.tax = tax.cents;
        // Deductions come off last, after the contributions and the tax, and nothing stops the
        // result from going below zero.
        row.net = (gross - employee - tax).cents - deductions;
        row.employer = employer.cents;
        row.doo = doo.cents;
        row.upf = upf.cents;
        row.ppf = ppf.cents;
        row.health = health.cents;
        rows << row;
    }
    employees_.done();
    return rows;
}

Sized payrollOf(const Options &options, int count)
{
    // The filling is passed as a function, to be run on the file that filledCompany names.
    const QString path = filledCompany(options.dataDir, QStringLiteral("payroll.orx"),
                                       QStringLiteral("%1 employees").arg(count),
                                       [&](const QString &file) { fillStaff(file, count); });
    Sized result;
    QList<double> programTimes;
    QList<double> floorTimes;
    QVariantList program;
    QVariantList bare;
    qint64 reprepared = 0;
    {
        // Both connections live in this block and close at its end, before the file is removed.
        auto db = Database::open(path);
        Floor floor(path);
        // Made once for all rounds, so its statements are reused from one round to the next.
        FloorPayroll bareRun(floor);
        for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
            CpuTimer timer;
            const qint64 repreparedBefore = repreparedStatements();
            timer.start();
            const Payroll payroll = PayrollService{*db, QStringLiteral("bench")}.calculate(2026, 3);
            programTimes << timer.elapsedMs();
            // Statements prepared in the first round are expected; from the second round on they
            // are counted, and the figure's note reports them.
            if (round > 0)
                reprepared += repreparedStatements() - repreparedBefore;
            timer.start();
            const QList<FloorRow> rows = bareRun.calculate(2026, 3);
            floorTimes << timer.elapsedMs();
            // The staff's sums: gross, employee's part, tax, net, employer's part, worked days, ДОО, УПФ, ППФ, health.
            qint64 sums[10] = {};
            for (const PayrollRow &row : payroll.rows) {
                // The order of these ten values must match that of the floor's array below, as the
                // sums are compared by position.
                const qint64 values[10] = {row.gross_cents.cents, row.employee_cents.cents, row.tax_cents.cents,
                                           row.net_cents.cents,   row.employer_cents.cents, row.worked_days,
                                           row.doo_cents.cents,   row.upf_cents.cents,      row.ppf_cents.cents,
                                           row.health_cents.cents};
                for (int i = 0; i < 10; ++i)
                    sums[i] += values[i];
            }
            // Each round replaces the row, so the comparison at the end is between the results of
            // the last round.
            program = {payroll.rows.size()};
            for (const qint64 sum : sums)
                program << sum;
            // The same array serves both sides and has to be emptied in between.
            std::fill(std::begin(sums), std::end(sums), 0);
            for (const FloorRow &row : rows) {
                const qint64 values[10] = {row.gross, row.employee, row.tax, row.net, row.employer,
                                           row.worked, row.doo, row.upf, row.ppf, row.health};
                for (int i = 0; i < 10; ++i)
                    sums[i] += values[i];
            }
            bare = {rows.size()};
            for (const qint64 sum : sums)
                bare << sum;
        }
    }
    result.figure = medianFigure(QStringLiteral("payroll of %1 employees").arg(count), QStringLiteral("employee"),
                                 programTimes, floorTimes,
                                 QStringLiteral("processor time; %1 statements prepared again after the first round")
                                     .arg(reprepared));
    result.figure.units = count;
    // What is compared is the number of employees and the ten sums over the staff, not the single
    // rows.
    result.ok = sameRows(result.figure.name, program, bare);
    removeCompanyFile(path);
    return result;
}

} // namespace

BENCH_CASE(payroll, "payroll of a month", 50)
{
    return atTwoSizes(options.quick ? 200 : 1000, [&](int count) { return payrollOf(options, count); });
}

} // namespace tuvel::bench
