// The payroll of a month, worked out for every employee: the payroll service's calculation against the floor,
// which reads the month's legal parameters, the employees, their salary agreements, pay entries, absences and
// earlier payroll lines, each in one statement, and works out the same rows by the same rules with the same
// calendar and rounding. Run at one tenth of the staff and at the whole of it.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "core/money.h"
#include "core/statementcache.h"
#include "services/payroll.h"

#include <QDate>
#include <QHash>

#include <cstdio>

namespace tuvel::bench {

namespace {

constexpr qint64 Percent = 100000000;

// `count` employees on labour contracts hired over ten years: every fifth with a raise in 2026, every fourth with
// a bonus in March, every ninth with overtime, every sixth on three days of paid leave, every eleventh sick for
// four days.
void fillStaff(const QString &path, int count)
{
    Floor floor(path);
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
        const qint64 salary = 100000 + (i * 7919) % 400000;
        employee.bind(1, i).bind(2, "Служител " + QByteArray::number(i));
        employee.bind(3, QDate(2016, 1, 4).addDays(int(i * 3650 / count)).toString(Qt::ISODate).toUtf8());
        employee.bind(4, salary).bind(5, (i % 4) * 1000000).bind(6, i % 50 == 0 ? 1 : 0);
        employee.step();
        employee.done();
        if (i % 5 == 0) {
            raise.bind(1, i).bind(2, salary + 10000);
            raise.step();
            raise.done();
        }
        if (i % 4 == 0) {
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
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

QDate dateOf(QByteArrayView iso)
{
    return iso.isEmpty() ? QDate() : QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct FloorRow {
    qint64 gross = 0;
    qint64 employee = 0;
    qint64 tax = 0;
    qint64 net = 0;
    qint64 employer = 0;
    int worked = 0;
};

// A legal parameter's value on the date as a decimal; 0 while it has none.
qint64 paramOf(const QHash<QByteArray, QByteArray> &params, const char *key)
{
    const auto it = params.constFind(QByteArray(key));
    return it == params.constEnd() ? 0 : Decimal::parse(QString::fromLatin1(*it)).value_or(Decimal{}).micros;
}

QList<FloorRow> floorPayroll(Floor &floor, int year, int month)
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const QByteArray firstIso = first.toString(Qt::ISODate).toUtf8();
    const QByteArray lastIso = last.toString(Qt::ISODate).toUtf8();

    // The legal parameters on the first day: the latest value of each key.
    QHash<QByteArray, QByteArray> params;
    {
        Floor::Statement q(floor.handle(), "SELECT key, value FROM legal_params WHERE valid_from <= ? ORDER BY key, valid_from");
        q.bind(1, firstIso);
        while (q.step())
            params.insert(q.text(0), q.text(1));
        q.done();
        Floor::Statement tzpb(floor.handle(), "SELECT value FROM settings WHERE key = 'payroll.tzpb_rate'");
        tzpb.step();
        params.insert("tzpb", tzpb.text(0));
        tzpb.done();
    }
    const Decimal employeeRate{paramOf(params, "payroll.employee_rate")};
    const Decimal employerRate{paramOf(params, "payroll.employer_rate") + paramOf(params, "tzpb")};
    const Decimal incomeTax{paramOf(params, "payroll.income_tax")};
    const Money cap{paramOf(params, "payroll.max_insurable") / 10000};
    const qint64 seniority = paramOf(params, "payroll.seniority_rate");
    const qint64 sickPay = paramOf(params, "payroll.sick_employer_rate");
    const int employerSickDays = int(paramOf(params, "payroll.sick_employer_days") / 1000000);
    const Money disabilityRelief{paramOf(params, "payroll.disability_relief") / 10000};
    const qint64 minSelfInsured = paramOf(params, "payroll.min_self_insured");
    Decimal healthRate;
    {
        Floor::Statement q(floor.handle(), "SELECT health_employer FROM insurance_split WHERE profile = 'T3' "
                                           "AND valid_from <= ? ORDER BY valid_from DESC LIMIT 1");
        q.bind(1, firstIso);
        if (q.step())
            healthRate = Decimal::parse(QString::fromUtf8(q.utf8(0))).value_or(Decimal{});
        q.done();
    }

    // The month's salaries, pay entries and absences of everyone.
    QHash<qint64, qint64> agreed;
    {
        Floor::Statement q(floor.handle(), "SELECT employee_id, salary_cents FROM employee_agreements WHERE change_date <= ? "
                                           "ORDER BY employee_id, change_date, id");
        q.bind(1, lastIso);
        while (q.step())
            agreed.insert(q.integer(0), q.integer(1));
        q.done();
    }
    struct Entry {
        bool deduction;
        QByteArray calc;
        qint64 rate;
        qint64 qty;
        qint64 amount;
    };
    QHash<qint64, QList<Entry>> entries;
    {
        Floor::Statement q(floor.handle(), "SELECT en.employee_id, el.kind, el.calc, el.rate_micros, en.qty_micros, "
                                           "en.amount_cents FROM pay_entries en JOIN pay_elements el "
                                           "ON el.code = en.element_code WHERE en.year = ? AND en.month = ?");
        q.bind(1, year).bind(2, month);
        while (q.step())
            entries[q.integer(0)].append({q.utf8(1) == QByteArrayView("deduction"), q.text(2), q.integer(3),
                                          q.integer(4), q.integer(5)});
        q.done();
    }
    struct Absence {
        QByteArray kind;
        QDate from;
        QDate to;
    };
    QHash<qint64, QList<Absence>> absences;
    {
        Floor::Statement q(floor.handle(), "SELECT employee_id, kind, from_date, to_date FROM absences "
                                           "WHERE from_date <= ? AND to_date >= ? ORDER BY employee_id, from_date");
        q.bind(1, lastIso).bind(2, firstIso);
        while (q.step())
            absences[q.integer(0)].append({q.text(1), dateOf(q.utf8(2)), dateOf(q.utf8(3))});
        q.done();
    }
    // The last earlier month of each employee with at least ten worked days: its daily pay.
    QHash<qint64, qint64> earlierDaily;
    {
        Floor::Statement q(floor.handle(),
                           "SELECT l.employee_id, l.gross_cents - l.leave_cents - l.sick_cents, l.worked_days "
                           "FROM payroll_lines l JOIN documents d ON d.id = l.document_id WHERE d.status = 'posted' "
                           "AND d.doc_date < ? AND l.worked_days >= 10 AND d.storno_of IS NULL "
                           "AND NOT EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = d.id) ORDER BY d.doc_date");
        q.bind(1, firstIso);
        while (q.step())
            earlierDaily.insert(q.integer(0), roundedDivide(q.integer(1), q.integer(2)));
        q.done();
    }

    const int monthDays = PayrollService::workingDays(first, last);
    QList<FloorRow> rows;
    Floor::Statement q(floor.handle(), "SELECT id, hired_on, COALESCE(left_on, ''), salary_cents, seniority_micros, "
                                       "disability, hours_per_day FROM employees ORDER BY hired_on, id");
    while (q.step()) {
        Employee e;
        e.id = q.integer(0);
        e.hired_on = dateOf(q.utf8(1));
        e.left_on = dateOf(q.utf8(2));
        e.seniority_micros = Decimal{q.integer(4)};
        const bool disability = q.integer(5) != 0;
        const int hoursPerDay = std::max(1, int(q.integer(6)));
        if (e.hired_on > last || (e.left_on.isValid() && e.left_on < first))
            continue;
        const auto a = agreed.constFind(e.id);
        const qint64 salary = a != agreed.constEnd() ? *a : q.integer(3);
        qint64 extras = 0;
        qint64 deductions = 0;
        for (const Entry &en : entries.value(e.id)) {
            qint64 amount = en.amount;
            if (en.calc == "overtime") {
                const qint64 hours = qint64(hoursPerDay) * monthDays * 1000000;
                const qint64 plain = hours > 0 ? mulDivRound(salary, en.qty, hours) : 0;
                amount = mulDivRound(plain, en.rate + Percent, Percent);
            } else if (en.calc == "hourly") {
                amount = mulDivRound(en.qty, en.rate, 10000000000);
            }
            (en.deduction ? deductions : extras) += amount;
        }
        const QDate from = std::max(first, e.hired_on);
        const QDate to = e.left_on.isValid() && e.left_on < last ? e.left_on : last;
        int leave = 0;
        int sick = 0;
        int employerSick = 0;
        int maternity = 0;
        int unpaid = 0;
        for (const Absence &ab : absences.value(e.id)) {
            if (ab.from > to || ab.to < from)
                continue;
            const int days = PayrollService::workingDays(std::max(ab.from, from), std::min(ab.to, to));
            if (ab.kind == "paid_leave") {
                leave += days;
            } else if (ab.kind == "sick") {
                sick += days;
                const int remaining = ab.from < from
                    ? employerSickDays - PayrollService::workingDays(ab.from, from.addDays(-1))
                    : employerSickDays;
                employerSick += std::max(0, std::min(days, remaining));
            } else if (ab.kind == "maternity") {
                maternity += days;
            } else {
                unpaid += days;
            }
        }
        FloorRow row;
        row.worked = std::max(0, PayrollService::workingDays(from, to) - leave - sick - maternity - unpaid);
        const int benefitDays = sick + maternity - employerSick;
        const qint64 base = monthDays > 0 ? mulDivRound(salary, row.worked, monthDays) : 0;
        const qint64 years = PayrollService::yearsOfService(e, last).micros;
        const qint64 seniorityPercent = mulDivRound(years, seniority, 1000000);
        const qint64 seniorityPay = mulDivRound(base, seniorityPercent, Percent);
        const qint64 fullMonth = salary + mulDivRound(salary, seniorityPercent, Percent);
        const qint64 fallbackDaily = monthDays > 0 ? roundedDivide(fullMonth, monthDays) : 0;
        qint64 leavePay = 0;
        qint64 sickPayAmount = 0;
        if (leave > 0)
            leavePay = earlierDaily.value(e.id, fallbackDaily) * leave;
        if (employerSick > 0) {
            const qint64 earned = base + seniorityPay + extras;
            const qint64 thisMonth = row.worked > 0 ? roundedDivide(earned, row.worked) : 0;
            sickPayAmount = mulDivRound(std::max(thisMonth, fallbackDaily) * employerSick, sickPay, Percent);
        }
        const Money gross{base + seniorityPay + extras + leavePay + sickPayAmount};
        const Money insurable = std::min(gross, cap);
        const Money employee = insurable.percent(employeeRate);
        const Money taxBase = gross - employee - (disability ? disabilityRelief : Money{});
        const Money tax = taxBase.cents > 0 ? taxBase.percent(incomeTax) : Money{};
        Money employer = insurable.percent(employerRate);
        if (benefitDays > 0 && minSelfInsured > 9999) {
            const Money healthBase = monthDays > 0 ? Money{mulDivRound(minSelfInsured / 10000, benefitDays, monthDays)} : Money{};
            employer += healthBase.percent(healthRate);
        }
        row.gross = gross.cents;
        row.employee = employee.cents;
        row.tax = tax.cents;
        row.net = (gross - employee - tax).cents - deductions;
        row.employer = employer.cents;
        rows << row;
    }
    q.done();
    return rows;
}

Sized payrollOf(const Options &options, int count)
{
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
        auto db = Database::open(path);
        Floor floor(path);
        for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
            CpuTimer timer;
            const qint64 repreparedBefore = repreparedStatements();
            timer.start();
            const Payroll payroll = PayrollService{*db, QStringLiteral("bench")}.calculate(2026, 3);
            programTimes << timer.elapsedMs();
            if (round > 0)
                reprepared += repreparedStatements() - repreparedBefore;
            timer.start();
            const QList<FloorRow> rows = floorPayroll(floor, 2026, 3);
            floorTimes << timer.elapsedMs();
            qint64 sums[6] = {0, 0, 0, 0, 0, 0};
            for (const PayrollRow &row : payroll.rows) {
                sums[0] += row.gross_cents.cents;
                sums[1] += row.employee_cents.cents;
                sums[2] += row.tax_cents.cents;
                sums[3] += row.net_cents.cents;
                sums[4] += row.employer_cents.cents;
                sums[5] += row.worked_days;
            }
            program = {payroll.rows.size(), sums[0], sums[1], sums[2], sums[3], sums[4], sums[5]};
            for (qint64 &sum : sums)
                sum = 0;
            for (const FloorRow &row : rows) {
                sums[0] += row.gross;
                sums[1] += row.employee;
                sums[2] += row.tax;
                sums[3] += row.net;
                sums[4] += row.employer;
                sums[5] += row.worked;
            }
            bare = {rows.size(), sums[0], sums[1], sums[2], sums[3], sums[4], sums[5]};
        }
    }
    result.figure = medianFigure(QStringLiteral("payroll of %1 employees").arg(count), QStringLiteral("employee"),
                                 programTimes, floorTimes,
                                 QStringLiteral("processor time; %1 statements prepared again after the first round")
                                     .arg(reprepared));
    result.figure.units = count;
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
