#include "payroll.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/doctypes.h"
#include "core/holidays.h"
#include "core/identifiers.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/statementcache.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "declarations.h"
#include "gdpr.h"
#include "hr.h"
#include "hrparts.h"
#include "legalparams.h"
#include "payrollkeys.h"
#include "settingvalues.h"
#include "support.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <QHash>
#include <QSet>

namespace tuvel {

namespace {

const QString TzpbKey = QStringLiteral("payroll.tzpb_rate");
constexpr qint64 Percent = 100000000; // 100 % in millionths of a percent

// A legal amount in euro (millionths) as cents, cut towards zero.
Money centsOf(Decimal euro)
{
    return Money{euro.micros / 10000};
}

// A legal parameter that counts as 0 while it has no value on the date.
Decimal optionalParam(const Database &db, const QString &key, const QDate &date)
{
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM legal_params WHERE key = ? AND valid_from <= ?)"),
                   {key, isoDate(date)})
             .toBool())
        return {};
    return legal::decimal(db, key, date);
}

// The legal parameters of one payroll month.
struct MonthRates {
    Decimal employee;
    Decimal employer; // TZPB included
    Decimal incomeTax;
    Decimal tzpb;
    Money cap;
    Decimal seniority;
    Decimal civilExpenses;
    Decimal sickPay;
    int employerSickDays = 0;
    Money disabilityRelief;
    Decimal minSelfInsured;
    Money minWage;
    Money minInsurable; // the minimum monthly insurable income of a labour contract
};

struct ProfileRates {
    bool defined = false;
    Decimal employee;
    Decimal employer;
};

struct PayEntry {
    QString code;
    bool deduction = false;
    QString calc;
    qint64 rate = 0;
    qint64 qty = 0;
    qint64 amount = 0;
};

struct AbsenceSpan {
    QString kind;
    QDate from;
    QDate to;
    QDate sickSince; // of a sick absence, the first day of the sickness it is part of
};

// A stretch of days at one agreed salary.
struct SalarySpan {
    QDate from;
    QDate to;
    Money salary;
};

// What the payroll of a month reads, each table once for the whole staff: the salaries agreed by the month's last
// day, its pay entries and absences, the contracts that are not the person's main one; the profiles' rates, their
// health share and the earlier daily pay when first asked for.
class MonthData {
public:
    MonthData(const Database &db, int year, int month);

    const ProfileRates &profileRates(const QString &profile);
    Decimal healthRate(const QString &profile);
    std::optional<FundRates> split(const QString &profile, bool old);
    const QHash<qint64, Money> &earlierDaily();
    QList<SalarySpan> salarySpans(qint64 employee, const Money &own, const QDate &from, const QDate &to) const;

    QHash<qint64, Money> agreed; // on the month's last day
    QHash<qint64, QList<std::pair<QDate, Money>>> agreements; // by change date, of a day the last entered last
    QHash<qint64, QList<PayEntry>> entries;
    QHash<qint64, QList<AbsenceSpan>> absences;
    QSet<qint64> additional; // employees whose main employment contract is another one

private:
    const Database &db;
    QDate first;
    QHash<QString, ProfileRates> profiles;
    QHash<QString, Decimal> health;
    QHash<QString, std::optional<FundRates>> splits;
    std::optional<QHash<qint64, Money>> earlier;
};

MonthData::MonthData(const Database &db, int year, int month) : db(db), first(year, month, 1)
{
    const QString lastIso = isoDate(first.addMonths(1).addDays(-1));
    // Ordered so that the latest agreement of each employee comes last.
    QSqlQuery q = db.exec(QStringLiteral("SELECT employee_id, change_date, salary_cents FROM employee_agreements "
                                         "WHERE change_date <= ? "
                                         "ORDER BY employee_id, change_date, id"),
                          {lastIso});
    while (q.next()) {
        const qint64 employee = q.value(0).toLongLong();
        const Money salary{q.value(2).toLongLong()};
        agreed.insert(employee, salary);
        agreements[employee].append({fromIsoDate(q.value(1).toString()), salary});
    }

    q = db.exec(QStringLiteral("SELECT en.employee_id, el.kind, el.calc, el.rate_micros, en.qty_micros, en.amount_cents, "
                               "el.code FROM pay_entries en JOIN pay_elements el ON el.code = en.element_code "
                               "WHERE en.year = ? AND en.month = ?"),
                {year, month});
    while (q.next())
        entries[q.value(0).toLongLong()].append({q.value(6).toString(), q.value(1).toString() == paykind::Deduction,
                                                 q.value(2).toString(), q.value(3).toLongLong(), q.value(4).toLongLong(),
                                                 q.value(5).toLongLong()});

    const QHash<qint64, QDate> sickSince = sicknessStarts(db, first.addMonths(1).addDays(-1));
    q = db.exec(QStringLiteral("SELECT employee_id, kind, from_date, to_date, id FROM absences WHERE from_date <= ? "
                               "AND to_date >= ? ORDER BY employee_id, from_date"),
                {lastIso, isoDate(first)});
    while (q.next())
        absences[q.value(0).toLongLong()].append({q.value(1).toString(), fromIsoDate(q.value(2).toString()),
                                                  fromIsoDate(q.value(3).toString()),
                                                  sickSince.value(q.value(4).toLongLong())});

    q = db.exec(QStringLiteral("SELECT id FROM employees WHERE main_job = 0"));
    while (q.next())
        additional.insert(q.value(0).toLongLong());
}

const ProfileRates &MonthData::profileRates(const QString &profile)
{
    const auto found = profiles.constFind(profile);
    if (found != profiles.constEnd())
        return *found;
    ProfileRates rates;
    const QString employeeKey = payrollkey::ofProfile(profile, QStringLiteral("employee"));
    const QString employerKey = payrollkey::ofProfile(profile, QStringLiteral("employer"));
    rates.defined = db.scalar(QStringLiteral("SELECT COUNT(*) FROM legal_params WHERE key IN (?, ?) AND valid_from <= ?"),
                              {employeeKey, employerKey, isoDate(first)})
                        .toInt()
        >= 2;
    if (rates.defined) {
        rates.employee = legal::decimal(db, employeeKey, first);
        rates.employer = legal::decimal(db, employerKey, first);
    }
    return *profiles.insert(profile, rates);
}

Decimal MonthData::healthRate(const QString &profile)
{
    const auto found = health.constFind(profile);
    if (found != health.constEnd())
        return *found;
    // The whole contribution, both parts, falls on the employer on the days of a benefit: no pay to hold any from.
    Decimal rate{};
    db.each(QStringLiteral("SELECT health_employer, health_employee FROM insurance_split WHERE profile = ? AND "
                           "valid_from <= ? ORDER BY valid_from DESC LIMIT 1"),
            {profile, isoDate(first)}, [&](const SqlRow &q) {
                const auto employer = Decimal::parse(q.text(0));
                const auto employee = Decimal::parse(q.text(1));
                if (employer && employee)
                    rate = Decimal{employer->micros + employee->micros};
            });
    return *health.insert(profile, rate);
}

std::optional<FundRates> MonthData::split(const QString &profile, bool old)
{
    const QString key = profile + (old ? QStringLiteral("|old") : QStringLiteral("|new"));
    const auto found = splits.constFind(key);
    if (found != splits.constEnd())
        return *found;
    return *splits.insert(key, DeclarationService(db, {}).rates(profile, old, first));
}

const QHash<qint64, Money> &MonthData::earlierDaily()
{
    if (!earlier) {
        earlier.emplace();
        const QHash<qint64, LeaveBase> bases = leaveBases(db, first);
        for (auto base = bases.constBegin(); base != bases.constEnd(); ++base)
            earlier->insert(base.key(), base->daily);
    }
    return *earlier;
}

// The days from from to to split where an agreement changes the salary; the employee's own salary before the first.
QList<SalarySpan> MonthData::salarySpans(qint64 employee, const Money &own, const QDate &from, const QDate &to) const
{
    QList<SalarySpan> spans;
    QDate start = from;
    Money salary = own;
    for (const auto &[date, agreedSalary] : agreements.value(employee)) {
        if (date > to)
            break;
        if (date > start) {
            spans.append({start, date.addDays(-1), salary});
            start = date;
        }
        salary = agreedSalary;
    }
    spans.append({start, to, salary});
    return spans;
}

} // namespace

QHash<qint64, LeaveBase> leaveBases(const Database &db, const QDate &first)
{
    // Ordered so that the last month of each employee comes last.
    QHash<qint64, LeaveBase> bases;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT l.employee_id, l.gross_cents - l.leave_cents - l.sick_cents, l.worked_days, d.doc_date "
                       "FROM payroll_lines l JOIN documents d ON d.id = l.document_id WHERE d.status = ? "
                       "AND d.doc_date >= ? AND d.doc_date < ? AND l.worked_days >= 10 AND d.storno_of IS NULL AND ")
            + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY d.doc_date, d.id"),
        {docstatus::Posted, isoDate(first.addMonths(-LeaveBaseMonths)), isoDate(first)});
    while (q.next()) {
        const QDate date = fromIsoDate(q.value(3).toString());
        bases.insert(q.value(0).toLongLong(),
                     {QDate(date.year(), date.month(), 1),
                      Money{roundedDivide(q.value(1).toLongLong(), q.value(2).toLongLong())}});
    }
    return bases;
}

QHash<qint64, QDate> sicknessStarts(const Database &db, const QDate &until)
{
    // Sick absences never overlap: each one's predecessor is the one before it in order of first day. Sick notes run
    // in calendar days, so a continuation begins the day after its predecessor ends, weekends and holidays included.
    QHash<qint64, QDate> starts;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, employee_id, from_date, to_date FROM absences WHERE kind = ? "
                                         "AND from_date <= ? ORDER BY employee_id, from_date, id"),
                          {absencekind::Sick, isoDate(until)});
    qint64 employee = 0;
    QDate start;
    QDate end;
    while (q.next()) {
        const qint64 owner = q.value(1).toLongLong();
        const QDate from = fromIsoDate(q.value(2).toString());
        const bool continues = owner == employee && end.isValid() && end.addDays(1) == from;
        if (!continues)
            start = from;
        employee = owner;
        end = fromIsoDate(q.value(3).toString());
        starts.insert(q.value(0).toLongLong(), start);
    }
    return starts;
}

int employerSickDays(const QDate &start, const QDate &from, const QDate &to, int employerDays)
{
    const int before = start < from ? PayrollService::workingDays(start, from.addDays(-1)) : 0;
    return std::max(0, std::min(PayrollService::workingDays(from, to), employerDays - before));
}

Money percentOf(const Money &amount, const Decimal &rate)
{
    return amount.percent(rate);
}

void fundsByRemainder(PayrollRow &row, const std::optional<FundRates> &split)
{
    row.upf_cents = row.ppf_cents = row.health_cents = Money{};
    row.doo_cents = row.employee_cents + row.employer_cents;
    if (!split)
        return;
    const Money &insurable = row.insurable_cents;
    row.upf_cents = percentOf(insurable, Decimal{split->upf_employer.micros + split->upf_employee.micros});
    row.ppf_cents = percentOf(insurable, split->ppf);
    row.health_cents = percentOf(insurable, Decimal{split->health_employer.micros + split->health_employee.micros})
        + row.health_extra_cents;
    row.doo_cents -= row.upf_cents + row.ppf_cents + row.health_cents;
}

bool Payroll::civil(const PayrollRow &row)
{
    return row.profile == insprofile::Civil;
}

Money Payroll::taxable(const PayrollRow &row) const
{
    const Money expenses = civil(row) ? percentOf(row.gross_cents, civil_expenses) : Money{};
    return row.gross_cents - expenses - row.employee_cents;
}

PayrollRow Payroll::total() const
{
    PayrollRow sum;
    sum.name = QStringLiteral("Общо");
    for (const PayrollRow &row : rows) {
        sum.gross_cents += row.gross_cents;
        sum.insurable_cents += row.insurable_cents;
        sum.employee_cents += row.employee_cents;
        sum.tax_cents += row.tax_cents;
        sum.net_cents += row.net_cents;
        sum.employer_cents += row.employer_cents;
    }
    return sum;
}

QList<Employee> PayrollService::employees() const
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT id, name, COALESCE(egn, ''), position, hired_on, COALESCE(left_on, ''), salary_cents, "
        "COALESCE(iban, ''), contract_kind, insurance_profile, COALESCE(birth_date, ''), contract_no, "
        "COALESCE(contract_date, ''), seniority_micros, leave_days, COALESCE(centre_value_id, 0), disability, "
        "hours_per_day, email, phone, address FROM employees ORDER BY hired_on, id"));
    QList<Employee> list;
    while (q.next()) {
        Employee e;
        e.id = q.value(0).toLongLong();
        e.name = q.value(1).toString();
        e.egn = q.value(2).toString();
        e.position = q.value(3).toString();
        e.hired_on = fromIsoDate(q.value(4).toString());
        e.left_on = fromIsoDate(q.value(5).toString());
        e.salary_cents = Money{q.value(6).toLongLong()};
        e.iban = q.value(7).toString();
        e.contract_kind = q.value(8).toString();
        e.insurance_profile = q.value(9).toString();
        e.birth_date = fromIsoDate(q.value(10).toString());
        e.contract_no = q.value(11).toString();
        e.contract_date = fromIsoDate(q.value(12).toString());
        e.seniority_micros = Decimal{q.value(13).toLongLong()};
        e.leave_days = q.value(14).toInt();
        e.centre_value_id = q.value(15).toLongLong();
        e.disability = q.value(16).toLongLong() != 0;
        e.hours_per_day = std::max(1, q.value(17).toInt());
        e.email = q.value(18).toString();
        e.phone = q.value(19).toString();
        e.address = q.value(20).toString();
        list << e;
    }
    return list;
}

OpResult PayrollService::saveEmployee(const Employee &employee) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString name = employee.name.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Името на служителя"), name, textbound::Name},
            {QStringLiteral("ЕГН"), employee.egn.trimmed(), textbound::Code},
            {QStringLiteral("Длъжността"), employee.position.trimmed(), textbound::Name},
            {QStringLiteral("IBAN"), employee.iban.trimmed(), textbound::Code},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на служителя."));
        const bool foreign =
            employee.id > 0
            && db.scalar(QStringLiteral("SELECT id_kind FROM employees WHERE id = ?"), {employee.id}).toInt() == 2;
        const QString egn = employee.egn.trimmed();
        if (!egn.isEmpty() && !foreign && !ids::isValidEgn(egn))
            return fail(QStringLiteral("ЕГН %1 е невалидно. За личен номер на чужденец първо го отбележете в "
                                       "„Данни за декларациите“.")
                            .arg(egn));
        if (!employee.hired_on.isValid())
            return fail(QStringLiteral("Въведете дата на постъпване (дд.мм.гггг)."));
        if (employee.left_on.isValid() && employee.left_on < employee.hired_on)
            return fail(QStringLiteral("Датата на напускане е преди датата на постъпване."));
        const QString ibanText = employee.iban.trimmed();
        if (!ibanText.isEmpty() && !iban::isValid(ibanText))
            return fail(QStringLiteral("IBAN %1 е невалиден.").arg(ibanText));

        const QString &kind = employee.contract_kind;
        if (!contractkind::isKnown(kind))
            return fail(QStringLiteral("Изберете вид на договора."));
        if (employee.salary_cents.cents <= 0)
            return fail(kind == contractkind::Civil ? QStringLiteral("Въведете възнаграждението по договора.")
                                                    : QStringLiteral("Въведете основна заплата."));
        const bool isNew = employee.id <= 0;
        // A change must name a stored employee; an update of no row is no success.
        if (!isNew && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM employees WHERE id = ?)"), {employee.id}).toBool())
            return fail(QStringLiteral("Няма такъв служител."));
        if (const QString erased = erasedRefusal(db, PersonTable::Employees, employee.id); !erased.isEmpty())
            return fail(erased);
        if (const QString outside = hr::outsideEmployment(db, user, employee, name); !outside.isEmpty())
            return fail(outside);
        // The kind brings its insurance profile: a civil contract's own; another kind keeps the profile it had,
        // the general one in place of a civil contract's.
        const QString had = isNew ? employee.insurance_profile
                                  : db.scalar(QStringLiteral("SELECT insurance_profile FROM employees WHERE id = ?"),
                                              {employee.id})
                                        .toString();
        const QString profile = kind == contractkind::Civil ? insprofile::Civil
            : had == insprofile::Civil || had.isEmpty()     ? insprofile::General
                                                            : had;
        if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM insurance_profiles WHERE code = ?)"), {profile})
                 .toBool())
            return fail(QStringLiteral("Изберете вид осигурен."));
        if (!isNew) {
            // What the month's pay is worked out from: a draft payroll holding the employee keeps the old figures.
            QSqlQuery was = db.exec(QStringLiteral("SELECT name, COALESCE(egn, ''), contract_kind, insurance_profile, "
                                                   "salary_cents FROM employees WHERE id = ?"),
                                    {employee.id});
            QStringList changed;
            QString wasName = name;
            if (was.next()) {
                wasName = was.value(0).toString();
                if (egn != was.value(1).toString())
                    changed << QStringLiteral("ЕГН");
                if (kind != was.value(2).toString())
                    changed << QStringLiteral("вида на договора");
                else if (profile != was.value(3).toString())
                    changed << QStringLiteral("вида осигурен");
                if (employee.salary_cents.cents != was.value(4).toLongLong())
                    changed << QStringLiteral("заплатата");
            }
            was.finish();
            if (const QString draft = hr::draftHolds(db, employee.id, changed, wasName); !draft.isEmpty())
                return fail(draft);
        }

        QVariantList values = {name,
                               textOrNull(egn),
                               textNotNull(employee.position.trimmed()),
                               kind,
                               profile,
                               isoDate(employee.hired_on),
                               dateOrNull(employee.left_on),
                               employee.salary_cents.cents,
                               textOrNull(iban::normalize(ibanText))};
        qint64 id = employee.id;
        if (isNew) {
            id = db.exec(QStringLiteral("INSERT INTO employees (name, egn, position, contract_kind, insurance_profile, "
                                        "hired_on, left_on, salary_cents, iban) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            values << id;
            db.exec(QStringLiteral("UPDATE employees SET name = ?, egn = ?, position = ?, contract_kind = ?, "
                                   "insurance_profile = ?, hired_on = ?, left_on = ?, salary_cents = ?, iban = ? "
                                   "WHERE id = ?"),
                    values);
        }
        writeAudit(db, user,
                   QStringLiteral("%1 служител %2").arg(isNew ? QStringLiteral("Добавен") : QStringLiteral("Променен"), name),
                   QStringLiteral("employee"), id);
        return OpResult{id, QString()};
    });
}

Money PayrollService::salaryAt(const Employee &employee, const QDate &date) const
{
    const QVariant agreed =
        db.scalar(QStringLiteral("SELECT salary_cents FROM employee_agreements WHERE employee_id = ? AND change_date <= ? "
                                 "ORDER BY change_date DESC, id DESC LIMIT 1"),
                  {employee.id, isoDate(date)});
    if (!agreed.isValid() || agreed.isNull())
        return employee.salary_cents;
    return Money{agreed.toLongLong()};
}

QString PayrollService::positionAt(const Employee &employee, const QDate &date) const
{
    const QString agreed =
        db.scalar(QStringLiteral("SELECT position FROM employee_agreements WHERE employee_id = ? AND change_date <= ? "
                                 "AND position <> '' ORDER BY change_date DESC, id DESC LIMIT 1"),
                  {employee.id, isoDate(date)})
            .toString();
    return agreed.isEmpty() ? employee.position : agreed;
}

QString PayrollService::salaryNote(const Employee &employee, const QDate &date) const
{
    if (employee.contract_kind == contractkind::Civil)
        return {};
    // The card does not carry the working day: a stored employee's is the stored one.
    int hours = employee.hours_per_day;
    if (employee.id > 0) {
        const QVariant stored =
            db.scalar(QStringLiteral("SELECT hours_per_day FROM employees WHERE id = ?"), {employee.id});
        if (stored.isValid())
            hours = stored.toInt();
    }
    const Money minimum = centsOf(optionalParam(db, QStringLiteral("payroll.min_wage"), date));
    hours = std::clamp(hours, 1, 8);
    const Money due{mulDivRound(minimum.cents, hours, 8)};
    if (employee.salary_cents >= due)
        return {};
    if (hours < 8)
        return QStringLiteral("Заплатата %1 EUR е под минималната работна заплата за %2-часов работен ден (%3 EUR).")
            .arg(employee.salary_cents.toString())
            .arg(hours)
            .arg(due.toString());
    return QStringLiteral("Заплатата %1 EUR е под минималната работна заплата %2 EUR: по-ниска е допустима само при "
                          "непълно работно време.")
        .arg(employee.salary_cents.toString(), due.toString());
}

Decimal PayrollService::yearsOfService(const Employee &employee, const QDate &date)
{
    // Months completed here: a month is reached on the hiring day of the month, the day lowered to the month's last
    // when the month is shorter, as a year is on its anniversary.
    qint64 months = 0;
    const QDate hired = employee.hired_on;
    if (hired.isValid() && date.isValid() && date >= hired) {
        const qint64 c = qint64(date.year() - hired.year()) * 12 + date.month() - hired.month();
        const QDate monthDay(date.year(), date.month(), std::min(hired.day(), date.daysInMonth()));
        months = date < monthDay ? c - 1 : c;
    }
    // The prior service is in millionths of a year: twelve times it is millionths of a month, its fraction kept.
    // The sum in months is cut to whole years.
    const qint64 total = months * 1000000 + employee.seniority_micros.micros * 12;
    return Decimal{total / 12000000 * 1000000};
}

int PayrollService::workingDays(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return 0;
    int days = 0;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (!holidays::isNonWorking(d, {}))
            ++days;
    }
    return days;
}

Decimal PayrollService::tzpbRate() const
{
    if (const auto rate = Decimal::parse(setting(db, TzpbKey)))
        return *rate;
    throw DbError(QStringLiteral("Не е зададена вноската на фирмата за фонд „Трудова злополука и професионална болест“ "
                                 "(ТРЗ › Ведомост › Вноска за ТЗПБ)."));
}

OpResult PayrollService::setTzpbRate(const QString &text) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminCompany);
        if (!refusal.isEmpty())
            return fail(refusal);
        const auto rate = Decimal::parse(QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed());
        const QDate today = QDate::currentDate();
        const Decimal minimum = legal::decimal(db, QStringLiteral("payroll.tzpb_min"), today);
        const Decimal maximum = legal::decimal(db, QStringLiteral("payroll.tzpb_max"), today);
        if (!rate || *rate < minimum || *rate > maximum)
            return fail(QStringLiteral("Вноската за ТЗПБ е между %1 и %2 % според основната икономическа дейност "
                                       "(приложения № 2 и 2А към ЗБДОО).")
                            .arg(minimum.toString(), maximum.toString()));
        const QString shown = rate->toString();
        setSetting(db, TzpbKey, QString(shown).replace(QLatin1Char(','), QLatin1Char('.')));
        writeAudit(db, user, QStringLiteral("Вноска за ТЗПБ на фирмата: %1 %").arg(shown), QStringLiteral("settings"));
        return {};
    });
}

namespace {

// The profile's own contribution rates where both are defined for the month, else the month's general ones.
void profileRates(PayrollRow &row, const MonthRates &r, MonthData &month, bool civil)
{
    row.employee_rate = r.employee;
    row.employer_rate = r.employer;
    if (row.profile == insprofile::General)
        return;
    const ProfileRates &own = month.profileRates(row.profile);
    if (own.defined) {
        row.employee_rate = own.employee;
        row.employer_rate = own.employer;
        if (!civil)
            row.employer_rate.micros += r.tzpb.micros;
    }
}

// The month's pay entries of the employee: extras and deductions.
void addEntries(PayrollRow &row, const Employee &e, const QList<PayEntry> &entries, const Money &salary, int monthDays)
{
    for (const PayEntry &entry : entries) {
        qint64 amount = entry.amount;
        if (entry.calc == paycalc::Overtime) {
            const qint64 hours = qint64(e.hours_per_day) * monthDays * 1000000;
            const qint64 plain = hours > 0 ? mulDivRound(salary.cents, entry.qty, hours) : 0;
            amount = mulDivRound(plain, entry.rate + Percent, Percent);
        } else if (entry.calc == paycalc::Hourly) {
            amount = mulDivRound(entry.qty, entry.rate, 10000000000);
        }
        if (entry.deduction) {
            row.deductions_cents += Money{amount};
            row.deductions_by_element[entry.code] += Money{amount};
        } else {
            row.extras_cents += Money{amount};
        }
    }
}

// Whether the split by fund adds up to the row's rates, the employer's with the TZPB where it is charged.
bool addsUp(const FundRates &split, const PayrollRow &row, const Decimal &tzpb)
{
    const qint64 employee = split.doo_employee.micros + split.health_employee.micros + split.upf_employee.micros;
    const qint64 employer = split.doo_employer.micros + split.health_employer.micros + split.ppf.micros
        + split.upf_employer.micros + tzpb.micros;
    return employee == row.employee_rate.micros && employer == row.employer_rate.micros;
}

// The contributions on the insurable income. Where the split by fund adds up to the row's rates, each fund of each
// part is rounded on its own (the ДОО, УПФ, ППФ and health of the employee and of the employer, and the TZPB) and the
// parts are their sums, as the declarations give them; otherwise each part at its rate. Returns whether by fund.
bool contributions(PayrollRow &row, const std::optional<FundRates> &split, const Decimal &tzpb)
{
    const Money &insurable = row.insurable_cents;
    if (!split || !addsUp(*split, row, tzpb)) {
        row.employee_cents = percentOf(insurable, row.employee_rate);
        row.employer_cents = percentOf(insurable, row.employer_rate);
        return false;
    }
    const auto part = [&](const Decimal &rate) { return percentOf(insurable, rate); };
    const Money dooEmployee = part(split->doo_employee);
    const Money upfEmployee = part(split->upf_employee);
    const Money healthEmployee = part(split->health_employee);
    const Money dooEmployer = part(split->doo_employer) + part(tzpb);
    const Money upfEmployer = part(split->upf_employer);
    const Money healthEmployer = part(split->health_employer);
    row.ppf_cents = part(split->ppf);
    row.employee_cents = dooEmployee + upfEmployee + healthEmployee;
    row.employer_cents = dooEmployer + upfEmployer + healthEmployer + row.ppf_cents;
    row.doo_cents = dooEmployee + dooEmployer;
    row.upf_cents = upfEmployee + upfEmployer;
    row.health_cents = healthEmployee + healthEmployer;
    return true;
}

// A civil contract's fee; the fee less the recognised expenses.
Money civilFee(PayrollRow &row, const Money &salary, const MonthRates &r, int monthDays)
{
    row.base_cents = salary;
    row.gross_cents = salary + row.extras_cents;
    row.worked_days = monthDays;
    return row.gross_cents - percentOf(row.gross_cents, r.civilExpenses);
}

// A civil contract insured on the income given: its contributions, and the tax on the fee less the expenses and
// its own contributions.
void civilInsurance(PayrollRow &row, const Money &afterExpenses, const Money &insurable, const MonthRates &r,
                    const std::optional<FundRates> &split)
{
    row.insurable_cents = insurable;
    if (!contributions(row, split, {}))
        fundsByRemainder(row, split);
    row.tax_cents = percentOf(afterExpenses - row.employee_cents, r.incomeTax);
    row.net_cents = row.gross_cents - row.employee_cents - row.tax_cents - row.deductions_cents;
}

// The month's cap shared by the contracts of one person with the company, known by the ЕГН (КСО, чл. 6, ал. 3); a
// record without one stands alone.
class PersonCaps {
public:
    explicit PersonCaps(const Money &cap) : cap(cap) {}
    Money left(const QString &person) const { return person.isEmpty() ? cap : cap - taken.value(person); }
    void take(const QString &person, const Money &insurable)
    {
        if (!person.isEmpty())
            taken[person] += insurable;
    }

private:
    Money cap;
    QHash<QString, Money> taken;
};

// A civil contract's fee less expenses, insured once the person's employment contracts have taken their part of the
// cap.
struct CivilFee {
    qsizetype row = 0;
    QString person;
    Money afterExpenses;
    std::optional<FundRates> split;
};

// Counts the absences of the employee between from and to into the row; the maternity days.
int countAbsences(PayrollRow &row, const QList<AbsenceSpan> &absences, const QDate &from, const QDate &to,
                  const MonthRates &r)
{
    int maternityDays = 0;
    for (const AbsenceSpan &absence : absences) {
        if (absence.from > to || absence.to < from)
            continue;
        const QDate start = std::max(absence.from, from);
        const QDate end = std::min(absence.to, to);
        const int days = PayrollService::workingDays(start, end);
        if (absence.kind == absencekind::PaidLeave) {
            row.leave_days += days;
        } else if (absence.kind == absencekind::Sick) {
            // The employer pays the sickness's first days, whether in an earlier month or an earlier sick note.
            row.sick_days += days;
            row.employer_sick_days += employerSickDays(absence.sickSince, start, end, r.employerSickDays);
        } else if (absence.kind == absencekind::Maternity) {
            maternityDays += days;
        } else {
            row.unpaid_days += days;
        }
    }
    return maternityDays;
}

// The days of paid leave and those of sickness the employer pays at one agreed salary, and that salary's full
// month's daily pay.
struct SpanAbsences {
    Money fallbackDaily;
    int leaveDays = 0;
    int employerSickDays = 0;
};

// Paid leave at the daily pay of the last month with at least ten worked days, else of the full pay agreed for the
// day; the employer's sick days at its share of the higher daily pay.
void paidAbsences(PayrollRow &row, const Employee &e, MonthData &month, const QList<SpanAbsences> &spans,
                  const MonthRates &r)
{
    if (row.leave_days > 0) {
        const QHash<qint64, Money> &earlier = month.earlierDaily();
        const auto found = earlier.constFind(e.id);
        for (const SpanAbsences &span : spans)
            row.leave_cents += Money{(found != earlier.constEnd() ? *found : span.fallbackDaily).cents * span.leaveDays};
    }
    if (row.employer_sick_days > 0) {
        const Money earned = row.base_cents + row.seniority_cents + row.extras_cents;
        const Money thisMonth = row.worked_days > 0 ? Money{roundedDivide(earned.cents, row.worked_days)} : Money{};
        qint64 due = 0;
        for (const SpanAbsences &span : spans)
            due += std::max(thisMonth, span.fallbackDaily).cents * span.employerSickDays;
        row.sick_cents = Money{mulDivRound(due, r.sickPay.micros, Percent)};
    }
}

// The month's full salary with its seniority over the month's working days.
Money fullMonthDaily(const Money &salary, qint64 seniorityPercent, int monthDays)
{
    const Money fullMonth = salary + Money{mulDivRound(salary.cents, seniorityPercent, Percent)};
    return monthDays > 0 ? Money{roundedDivide(fullMonth.cents, monthDays)} : Money{};
}

// An employee's days of the month on an employment contract.
struct Window {
    QDate from;
    QDate to;
    qint64 seniorityPercent = 0;
    int monthDays = 0;
};

// Counts the window's days into the row, each at the salary agreed for it: the base is the pay of each stretch at
// one salary. The paid absences of each stretch; the maternity days.
QList<SpanAbsences> daysAtSalaries(PayrollRow &row, const Employee &e, const MonthData &month, const Window &w,
                                   const MonthRates &r, int &maternityDays)
{
    const QList<AbsenceSpan> absences = month.absences.value(e.id);
    QList<SpanAbsences> paid;
    for (const SalarySpan &span : month.salarySpans(e.id, e.salary_cents, w.from, w.to)) {
        const int leave = row.leave_days;
        const int sick = row.sick_days;
        const int unpaid = row.unpaid_days;
        const int employerSick = row.employer_sick_days;
        const int maternity = countAbsences(row, absences, span.from, span.to, r);
        const int absent = row.leave_days - leave + row.sick_days - sick + maternity + row.unpaid_days - unpaid;
        const int worked = std::max(0, PayrollService::workingDays(span.from, span.to) - absent);
        maternityDays += maternity;
        row.worked_days += worked;
        if (w.monthDays > 0)
            row.base_cents += Money{mulDivRound(span.salary.cents, worked, w.monthDays)};
        paid.append({fullMonthDaily(span.salary, w.seniorityPercent, w.monthDays), row.leave_days - leave,
                     row.employer_sick_days - employerSick});
    }
    return paid;
}

// The minimum monthly insurable income for the days in insurance (worked and on paid leave) of the month's working
// days, and on a part-time contract for its hours of a full day (КСО, чл. 6, ал. 2).
Money insurableFloor(const PayrollRow &row, const Employee &e, const MonthRates &r, int monthDays)
{
    constexpr int FullDay = 8;
    const int days = row.worked_days + row.leave_days;
    if (monthDays <= 0 || days <= 0)
        return {};
    const qint64 hours = std::clamp(e.hours_per_day, 1, FullDay);
    return Money{mulDivRound(r.minInsurable.cents * hours, std::min(days, monthDays), qint64(monthDays) * FullDay)};
}

// Gross, contributions, tax and net; the employer's health contribution on the minimum income for benefit days.
// The cap is what the person's earlier contracts left of it.
void employmentTotals(PayrollRow &row, const Employee &e, const MonthRates &r, MonthData &month,
                      const std::optional<FundRates> &split, int monthDays, const Money &cap)
{
    row.gross_cents = row.base_cents + row.seniority_cents + row.extras_cents + row.leave_cents + row.sick_cents;
    // Insured on the gross, but on no less than the minimum for the time insured and no more than the cap.
    row.insurable_cents = std::min(std::max(row.gross_cents, insurableFloor(row, e, r, monthDays)), cap);
    const bool byFund = contributions(row, split, r.tzpb);
    // The employer takes the disability relief only on the person's main employment contract (ЗДДФЛ, чл. 18 and
    // чл. 42).
    row.relief_cents = e.disability && !month.additional.contains(e.id) ? r.disabilityRelief : Money{};
    const Money taxBase = row.gross_cents - row.employee_cents - row.relief_cents;
    row.tax_cents = taxBase.cents > 0 ? percentOf(taxBase, r.incomeTax) : Money{};
    row.net_cents = row.gross_cents - row.employee_cents - row.tax_cents - row.deductions_cents;

    if (row.benefit_days > 0 && r.minSelfInsured.micros > 9999) {
        row.health_base_cents = monthDays > 0
            ? Money{mulDivRound(centsOf(r.minSelfInsured).cents, row.benefit_days, monthDays)}
            : Money{};
        row.health_extra_cents = percentOf(row.health_base_cents, month.healthRate(row.profile));
        row.employer_cents += row.health_extra_cents;
        row.health_cents += row.health_extra_cents;
    }
    if (!byFund)
        fundsByRemainder(row, split);
}

// The percent for seniority (in millionths) of the employee's whole years of service on the last day of the month
// he works: the month's last, or his leaving day within it.
qint64 seniorityOf(const Employee &e, const QDate &last, const Decimal &ratePerYear)
{
    return mulDivRound(PayrollService::yearsOfService(e, last).micros, ratePerYear.micros, 1000000);
}

MonthRates monthRates(const Database &db, const QDate &first, const Decimal &tzpb)
{
    MonthRates r;
    r.employee = legal::decimal(db, payrollkey::EmployeeRate, first);
    r.tzpb = tzpb;
    r.employer = Decimal{legal::decimal(db, payrollkey::EmployerRate, first).micros + r.tzpb.micros};
    r.incomeTax = legal::decimal(db, payrollkey::IncomeTax, first);
    r.cap = centsOf(legal::decimal(db, payrollkey::MaxInsurable, first));
    r.seniority = optionalParam(db, payrollkey::SeniorityRate, first);
    r.civilExpenses = optionalParam(db, payrollkey::CivilExpenses, first);
    r.sickPay = optionalParam(db, payrollkey::SickPay, first);
    r.employerSickDays = int(optionalParam(db, payrollkey::SickDays, first).micros / 1000000);
    r.disabilityRelief = centsOf(optionalParam(db, payrollkey::DisabilityRelief, first));
    r.minSelfInsured = optionalParam(db, payrollkey::MinSelfInsured, first);
    r.minWage = centsOf(optionalParam(db, payrollkey::MinWage, first));
    // A higher minimum that the law sets for the company's main activity, where one is entered.
    r.minInsurable = std::max(r.minWage, centsOf(optionalParam(db, payrollkey::MinInsurable, first)));
    return r;
}

} // namespace

QHash<qint64, OwnLeave> PayrollService::ownMonthLeave(int year, int month) const
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const Decimal seniority = optionalParam(db, payrollkey::SeniorityRate, first);
    const int monthDays = workingDays(first, last);
    const MonthData data(db, year, month);
    QHash<qint64, OwnLeave> own;
    for (const Employee &e : employees()) {
        if (e.contract_kind == contractkind::Civil || e.hired_on > last || (e.left_on.isValid() && e.left_on < first))
            continue;
        const QDate from = std::max(first, e.hired_on);
        const QDate to = e.left_on.isValid() && e.left_on < last ? e.left_on : last;
        const qint64 seniorityPercent = seniorityOf(e, to, seniority);
        PayrollRow row;
        int maternityDays = 0;
        OwnLeave leave;
        leave.daily = fullMonthDaily(data.agreed.value(e.id, e.salary_cents), seniorityPercent, monthDays);
        for (const SpanAbsences &span :
             daysAtSalaries(row, e, data, {from, to, seniorityPercent, monthDays}, MonthRates{}, maternityDays)) {
            leave.days += span.leaveDays;
            leave.pay += Money{span.fallbackDaily.cents * span.leaveDays};
        }
        own.insert(e.id, leave);
    }
    return own;
}

Payroll PayrollService::calculate(int year, int month) const
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);

    Payroll payroll;
    payroll.year = year;
    payroll.month = month;
    const MonthRates r = monthRates(db, first, tzpbRate());
    payroll.employee_rate = r.employee;
    payroll.employer_rate = r.employer;
    payroll.income_tax = r.incomeTax;
    payroll.tzpb_rate = r.tzpb;
    payroll.civil_expenses = r.civilExpenses;
    const DeclarationService declarations(db, user);
    const DeclarationSettings company = declarations.settings();
    payroll.activity = PayrollActivity{company.kid.trimmed(), company.activity_row};

    const int monthDays = workingDays(first, last);
    MonthData data(db, year, month);
    PersonCaps caps(r.cap);
    QList<CivilFee> fees;
    for (const Employee &e : employees()) {
        if (e.hired_on > last || (e.left_on.isValid() && e.left_on < first))
            continue;
        const bool civil = e.contract_kind == contractkind::Civil;
        PayrollRow row;
        row.employee_id = e.id;
        row.name = e.name;
        row.profile = civil ? insprofile::Civil : e.insurance_profile;
        row.centre_value_id = e.centre_value_id;
        row.working_days = monthDays;
        row.day_hours = e.hours_per_day;
        const InsuredData held = declarations.insured(e.id);
        row.insured =
            RowInsured{e.contract_kind == contractkind::Management, held.insured_code, held.qual_group, held.kid};
        row.born_before_1960 = DeclarationService::bornBefore1960(e);
        const Money salary = data.agreed.value(e.id, e.salary_cents);
        profileRates(row, r, data, civil);
        const std::optional<FundRates> split = data.split(row.profile, *row.born_before_1960);
        addEntries(row, e, data.entries.value(e.id), salary, monthDays);
        const QString person = e.egn.trimmed();
        if (civil) {
            fees.append({payroll.rows.size(), person, civilFee(row, salary, r, monthDays), split});
            payroll.rows << row;
            continue;
        }

        const QDate from = std::max(first, e.hired_on);
        const QDate to = e.left_on.isValid() && e.left_on < last ? e.left_on : last;
        const qint64 seniorityPercent = seniorityOf(e, to, r.seniority);
        int maternityDays = 0;
        const QList<SpanAbsences> paid =
            daysAtSalaries(row, e, data, {from, to, seniorityPercent, monthDays}, r, maternityDays);
        row.benefit_days = row.sick_days + maternityDays - row.employer_sick_days;

        row.seniority_cents = Money{mulDivRound(row.base_cents.cents, seniorityPercent, Percent)};
        paidAbsences(row, e, data, paid, r);
        employmentTotals(row, e, r, data, split, monthDays, caps.left(person));
        caps.take(person, row.insurable_cents);
        payroll.rows << row;
    }
    // A civil contract is insured only when the person's fees of the month less expenses are together at least the
    // minimum wage (КСО, чл. 4, ал. 3, т. 5), on what the cap leaves.
    QHash<QString, Money> feesOf;
    for (const CivilFee &fee : std::as_const(fees)) {
        if (!fee.person.isEmpty())
            feesOf[fee.person] += fee.afterExpenses;
    }
    for (const CivilFee &fee : std::as_const(fees)) {
        const Money together = fee.person.isEmpty() ? fee.afterExpenses : feesOf.value(fee.person);
        const Money insurable = together >= r.minWage ? std::min(fee.afterExpenses, caps.left(fee.person)) : Money{};
        caps.take(fee.person, insurable);
        civilInsurance(payroll.rows[fee.row], fee.afterExpenses, insurable, r, fee.split);
    }
    return payroll;
}

} // namespace tuvel
