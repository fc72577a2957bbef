// Absences, paid-leave balances, the timesheet, termination figures and the leave provision.

#include "hr.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/holidays.h"
#include "core/payrollsets.h"
#include "core/plural.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "documents.h"
#include "gdpr.h"
#include "hrparts.h"
#include "declarationparts.h"
#include "legalparams.h"
#include "payroll.h"
#include "payrollkeys.h"
#include "support.h"

#include <algorithm>

namespace tuvel {

namespace {

const QString PayNote = QStringLiteral("Възнаграждения за неизползвани отпуски");
const QString ContributionsNote = QStringLiteral("Осигуровки върху неизползвани отпуски");
// The payables the payroll books the gross pay and the employer's contributions on.
const QString StaffPayable = QStringLiteral("421");
const QString ContributionsPayable = QStringLiteral("461");

bool knownAbsence(const QString &kind)
{
    return kind == absencekind::PaidLeave || kind == absencekind::UnpaidLeave || kind == absencekind::Sick
        || kind == absencekind::Maternity;
}

QString monthText(const QDate &day)
{
    return day.toString(QStringLiteral("MM.yyyy"));
}

// The first month of the range from the month of `from` to the month of `to` that has a posted payroll.
QDate postedMonth(const HrService &hr, const QDate &from, const QDate &to)
{
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1)) {
        if (hr.monthPosted(m.year(), m.month()))
            return m;
    }
    return {};
}

// The absence as a change names it: „отсъствието „Болничен“ на Мария Иванова (02.03.2026 – 06.03.2026)“.
QString absenceNamed(const QString &kind, const QString &name, const QDate &from, const QDate &to)
{
    return QStringLiteral("отсъствието „%1“ на %2 (%3 – %4)")
        .arg(absencekind::title(kind), name, dateText(from), dateText(to));
}

// The sickness starts of every sick absence, to compare before and after a change of one.
QHash<qint64, QDate> allSicknessStarts(const Database &db)
{
    return sicknessStarts(db, QDate(9999, 12, 31));
}

// The refusal of a change to the employee's sick absences that moves the employer's days of another sick absence
// in a month whose payroll stands posted or in draft (a continuation note pays none of them, a first note pays
// them); `before` are the sickness starts read before the change, `doing` the change's words after „за да“.
QString continuationRefusal(const HrService &hr, const Database &db, qint64 employeeId,
                            const QHash<qint64, QDate> &before, const QString &doing)
{
    const QHash<qint64, QDate> after = allSicknessStarts(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, from_date, to_date FROM absences WHERE employee_id = ? AND kind = ? "
                                         "ORDER BY from_date, id"),
                          {employeeId, absencekind::Sick});
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QDate was = before.value(id);
        const QDate now = after.value(id);
        if (!was.isValid() || was == now)
            continue;
        const QDate from = fromIsoDate(q.value(1).toString());
        const QDate to = fromIsoDate(q.value(2).toString());
        for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1)) {
            const bool posted = hr.monthPosted(m.year(), m.month());
            const QString draft = posted ? QString()
                                         : hr::draftChanged(db, m, m,
                                                            QStringLiteral("болничният от %1, който продължава това "
                                                                           "отсъствие,")
                                                                .arg(dateText(from)));
            if (!posted && draft.isEmpty())
                continue;
            const QDate start = std::max(from, m);
            const QDate end = std::min(to, m.addMonths(1).addDays(-1));
            const int days = int(declarations::paramOrZero(db, payrollkey::SickDays, m).micros / 1000000);
            if (employerSickDays(was, start, end, days) == employerSickDays(now, start, end, days))
                continue;
            if (!posted)
                return draft;
            return QStringLiteral("Ведомостта за %1 е осчетоводена: болничният от %2 продължава това отсъствие. "
                                  "Сторнирайте я, за да %3 отсъствието.")
                .arg(monthText(m), dateText(from), doing);
        }
    }
    return {};
}

// Calendar months touched from the month of `from` to the month of `to`, both counted whole.
int monthsBetween(const QDate &from, const QDate &to)
{
    return (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
}

// The paid leave an employee is due for the part of the year he is employed, at the year's own days.
qint64 dueInYear(const Employee &e, const hr::LeaveYears &days, int year)
{
    const QDate yearEnd(year, 12, 31);
    const QDate start = std::max(QDate(year, 1, 1), e.hired_on);
    const QDate end = e.left_on.isValid() && e.left_on < yearEnd ? e.left_on : yearEnd;
    if (end < start)
        return 0;
    return roundedDivide(qint64(monthsBetween(start, end)) * days.days(e, year), 12);
}

// The year at whose end the unused leave of `year` lapses: two years after it, or, when maternity leave falls in the
// time it could be used, two years after the year the employee came back from it (Labour Code art. 176a (2)).
int lapseYear(const QList<std::pair<QDate, QDate>> &maternity, int year)
{
    int lapse = year + 2;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto &[start, end] : maternity) {
            if (start <= QDate(lapse, 12, 31) && end >= QDate(year, 1, 1) && end.year() + 2 > lapse) {
                lapse = end.year() + 2;
                moved = true;
            }
        }
    }
    return lapse;
}

// The unused paid leave of the years before `year` that has not lapsed in it. The right to a year's leave lapses two
// years after that year's end, so the days of the two years before stand; leave taken uses the oldest days first.
// The file knows an employee's leave from the year his balance first counted: that of his first posted payroll, or
// an earlier one whose leave provision stands, for the provision then held his days of that year as they are in
// the file. Years before it are not carried.
// The day of the earliest leave provision that stands, empty for none.
QString firstProvisionDay(const Database &db)
{
    return db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM documents d WHERE d.type_code = ? AND d.status = ? AND "
                                    "d.basis LIKE 'Провизия за неизползвани отпуски %' AND ")
                         + reversal::notReversed(QStringLiteral("d.id")),
                     {doctype::Memorial, docstatus::Posted})
        .toString();
}

// The days carried into a year, and those of them the year's leave leaves that lapse at its end.
struct Carried {
    int days = 0;
    int lapsing = 0;
};

// `provided`: firstProvisionDay, read once for all the employees, as are their `leaveYears`.
Carried carriedDays(const Database &db, const Employee &e, const hr::LeaveYears &leaveYears, int year,
                    const QString &provided)
{
    const QString first =
        db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM payroll_lines l JOIN documents d ON d.id = l.document_id "
                                 "WHERE l.employee_id = ? AND d.status = ? AND d.storno_of IS NULL AND ")
                      + reversal::notReversed(QStringLiteral("d.id")),
                  {e.id, docstatus::Posted})
            .toString();
    const QString since = first.isEmpty() || (!provided.isEmpty() && provided < first) ? provided : first;
    if (since.isEmpty())
        return {};
    const int from = fromIsoDate(since).year();
    if (from >= year)
        return {};
    QList<std::pair<QDate, QDate>> taken;
    QSqlQuery q = db.exec(QStringLiteral("SELECT from_date, to_date FROM absences WHERE employee_id = ? AND kind = ? "
                                         "AND from_date <= ? AND to_date >= ?"),
                          {e.id, absencekind::PaidLeave, isoDate(QDate(year, 12, 31)), isoDate(QDate(from, 1, 1))});
    while (q.next())
        taken << std::pair{fromIsoDate(q.value(0).toString()), fromIsoDate(q.value(1).toString())};
    QList<std::pair<QDate, QDate>> maternity;
    q = db.exec(QStringLiteral("SELECT from_date, to_date FROM absences WHERE employee_id = ? AND kind = ?"),
                {e.id, absencekind::Maternity});
    while (q.next())
        maternity << std::pair{fromIsoDate(q.value(0).toString()), fromIsoDate(q.value(1).toString())};
    QList<std::pair<int, qint64>> left; // the year and its days not yet used, oldest first
    // The leave taken in year `y` uses the oldest days first.
    const auto use = [&](int y) {
        qint64 used = 0;
        for (const auto &[start, end] : taken) {
            const QDate a = std::max(start, QDate(y, 1, 1));
            const QDate b = std::min(end, QDate(y, 12, 31));
            if (a <= b)
                used += PayrollService::workingDays(a, b);
        }
        for (auto &l : left) {
            const qint64 part = std::min(l.second, used);
            l.second -= part;
            used -= part;
        }
    };
    for (int y = from; y < year; ++y) {
        left << std::pair{y, dueInYear(e, leaveYears, y)};
        use(y);
        // At the year's end the leave of two years before lapses, or later for the time maternity leave kept it
        // from being used.
        left.removeIf([&](const std::pair<int, qint64> &l) { return lapseYear(maternity, l.first) <= y; });
    }
    Carried carried;
    for (const auto &l : left)
        carried.days += int(l.second);
    use(year);
    for (const auto &l : left) {
        if (lapseYear(maternity, l.first) <= year)
            carried.lapsing += int(l.second);
    }
    return carried;
}

} // namespace

QString HrService::absenceTitle(const QString &kind)
{
    return absencekind::title(kind);
}

OpResult HrService::addAbsence(const Absence &absence) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<Employee> e = hr::employee(db, user, absence.employee_id);
        const QString tooLong =
            textBoundRefusal(QStringLiteral("Бележката"), absence.note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!e)
            return fail(QStringLiteral("Изберете служител."));
        if (const QString erased = erasedRefusal(db, PersonTable::Employees, e->id); !erased.isEmpty())
            return fail(erased);
        const QDate &from = absence.from_date;
        const QDate &to = absence.to_date;
        if (!knownAbsence(absence.kind) || !from.isValid() || !to.isValid() || to < from)
            return fail(QStringLiteral("Изберете вида на отсъствието и въведете от коя до коя дата е."));
        if (from < e->hired_on || (e->left_on.isValid() && e->left_on < to))
            return fail(QStringLiteral("Отсъствието е извън времето, през което лицето е на работа."));
        if (e->contract_kind == contractkind::Civil)
            return fail(QStringLiteral("По граждански договор няма отпуски и болнични."));
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM absences WHERE employee_id = ? AND from_date <= ? "
                                     "AND to_date >= ?)"),
                      {e->id, isoDate(to), isoDate(from)})
                .toBool())
            return fail(QStringLiteral("За тези дни вече има въведено отсъствие."));
        const QDate posted = postedMonth(*this, from, to);
        if (posted.isValid())
            return fail(QStringLiteral("Ведомостта за %1 е осчетоводена: сторнирайте я, за да въведете отсъствието.")
                            .arg(monthText(posted)));
        if (const QString draft = hr::draftChanged(db, from, to, absenceNamed(absence.kind, e->name, from, to));
            !draft.isEmpty())
            return fail(draft);
        if (absence.kind == absencekind::PaidLeave) {
            for (const LeaveBalance &b : leave(from.year(), QDate(from.year(), 12, 31))) {
                const int left = b.carried_days + b.entitled_days - b.used_days;
                if (b.employee_id == e->id && PayrollService::workingDays(from, to) > left)
                    return fail(QStringLiteral("Остават %1 платен отпуск за %2 г.")
                                    .arg(countOf(left, QStringLiteral("ден"), QStringLiteral("дни")))
                                    .arg(from.year()));
            }
        }
        const bool sick = absence.kind == absencekind::Sick;
        const QHash<qint64, QDate> startsBefore = sick ? allSicknessStarts(db) : QHash<qint64, QDate>{};
        const qint64 id = db.exec(QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date, note) "
                                                 "VALUES (?, ?, ?, ?, ?)"),
                                  {e->id, absence.kind, isoDate(from), isoDate(to), hr::text(absence.note)})
                              .lastInsertId()
                              .toLongLong();
        if (sick) {
            const QString moved = continuationRefusal(*this, db, e->id, startsBefore, QStringLiteral("въведете"));
            if (!moved.isEmpty())
                return fail(moved);
        }
        writeAudit(db, user,
                   QStringLiteral("%1 на %2: %3 – %4").arg(absenceTitle(absence.kind), e->name, dateText(from), dateText(to)),
                   QStringLiteral("absence"), id);
        return OpResult{id, {}};
    });
}

QList<Absence> HrService::absences(int year, qint64 employeeId) const
{
    QList<Absence> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.id, a.employee_id, e.name, a.kind, a.from_date, a.to_date, a.note "
                                         "FROM absences a JOIN employees e ON e.id = a.employee_id WHERE a.from_date <= ? "
                                         "AND a.to_date >= ? AND (? = 0 OR a.employee_id = ?) ORDER BY a.from_date, a.id"),
                          {isoDate(QDate(year, 12, 31)), isoDate(QDate(year, 1, 1)), employeeId, employeeId});
    while (q.next()) {
        Absence a;
        a.id = q.value(0).toLongLong();
        a.employee_id = q.value(1).toLongLong();
        a.employee_name = q.value(2).toString();
        a.kind = q.value(3).toString();
        a.from_date = fromIsoDate(q.value(4).toString());
        a.to_date = fromIsoDate(q.value(5).toString());
        a.working_days = PayrollService::workingDays(a.from_date, a.to_date);
        a.note = q.value(6).toString();
        list << a;
    }
    return list;
}

OpResult HrService::removeAbsence(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT a.from_date, a.to_date, a.employee_id, a.kind, e.name FROM absences a "
                                   "JOIN employees e ON e.id = a.employee_id WHERE a.id = ?"),
                    {id});
        if (!q.next())
            return fail(QStringLiteral("Отсъствието не съществува."));
        const QDate from = fromIsoDate(q.value(0).toString());
        const QDate to = fromIsoDate(q.value(1).toString());
        const qint64 employeeId = q.value(2).toLongLong();
        const QString kind = q.value(3).toString();
        const bool sick = kind == absencekind::Sick;
        const QString name = q.value(4).toString();
        q.finish();
        const QDate posted = postedMonth(*this, from, to);
        if (posted.isValid())
            return fail(QStringLiteral("Ведомостта за %1 е осчетоводена.").arg(monthText(posted)));
        if (const QString draft = hr::draftChanged(
                db, from, to, QStringLiteral("изтриването на ") + absenceNamed(kind, name, from, to));
            !draft.isEmpty())
            return fail(draft);
        const QHash<qint64, QDate> startsBefore = sick ? allSicknessStarts(db) : QHash<qint64, QDate>{};
        db.exec(QStringLiteral("DELETE FROM absences WHERE id = ?"), {id});
        if (sick) {
            const QString moved = continuationRefusal(*this, db, employeeId, startsBefore, QStringLiteral("изтриете"));
            if (!moved.isEmpty())
                return fail(moved);
        }
        writeAudit(db, user, QStringLiteral("Изтрито отсъствие"), QStringLiteral("absence"), id);
        return {};
    });
}

QList<LeaveBalance> HrService::leave(int year, const QDate &date) const
{
    const QDate yearStart(year, 1, 1);
    const QDate yearEnd(year, 12, 31);
    const QDate on = date.isValid() && date < yearEnd ? date : yearEnd;
    Decimal seniorityRate;
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM legal_params WHERE key = 'payroll.seniority_rate' AND "
                                 "valid_from <= ?)"),
                  {isoDate(on)})
            .toBool())
        seniorityRate = legal::decimal(db, QStringLiteral("payroll.seniority_rate"), on);
    const PayrollService payroll{db, user};
    const Decimal contributionRate{legal::decimal(db, QStringLiteral("payroll.employer_rate"), on).micros
                                   + payroll.tzpbRate().micros};
    const int monthDays = PayrollService::workingDays(QDate(on.year(), on.month(), 1),
                                                      QDate(on.year(), on.month(), on.daysInMonth()));

    const QString provided = firstProvisionDay(db);
    const hr::LeaveYears leaveYears(db);
    QList<LeaveBalance> list;
    for (const Employee &e : payroll.employees()) {
        if (e.contract_kind == contractkind::Civil || e.hired_on > on
            || (e.left_on.isValid() && e.left_on < yearStart))
            continue;
        const QDate spanStart = std::max(yearStart, e.hired_on);
        const QDate spanEnd = e.left_on.isValid() && e.left_on < yearEnd ? e.left_on : yearEnd;
        LeaveBalance b;
        b.employee_id = e.id;
        b.name = e.name;
        b.entitled_days = int(dueInYear(e, leaveYears, year));
        const Carried carried = carriedDays(db, e, leaveYears, year, provided);
        b.carried_days = carried.days;
        for (const Absence &a : absences(year, e.id)) {
            if (a.kind == absencekind::PaidLeave)
                b.used_days += PayrollService::workingDays(std::max(yearStart, a.from_date), std::min(a.to_date, yearEnd));
        }
        const Money salary = payroll.salaryAt(e, on);
        const qint64 percent = mulDivRound(PayrollService::yearsOfService(e, on).micros, seniorityRate.micros, 1000000);
        const qint64 seniorityPay = mulDivRound(salary.cents, percent, 100000000);
        b.daily_pay = monthDays > 0 ? Money{roundedDivide(salary.cents + seniorityPay, monthDays)} : Money{};
        // Days are earned up to the month of leaving; once the person has left, the unused days were paid with
        // the termination and nothing stays owed.
        const bool gone = e.left_on.isValid() && e.left_on <= on;
        const qint64 monthsEarned = std::max(0, monthsBetween(spanStart, std::min(on, spanEnd)));
        const qint64 earned = roundedDivide(monthsEarned * leaveYears.days(e, year), 12);
        if (gone)
            b.left_on = e.left_on;
        // On the year's last day the provision holds no days that lapse at its end.
        const int lapsing = on == yearEnd ? carried.lapsing : 0;
        b.provision = gone ? Money{}
                           : Money{std::max<qint64>(0, b.carried_days - lapsing + earned - b.used_days)
                                   * b.daily_pay.cents};
        b.contributions = percentOf(b.provision, contributionRate);
        list << b;
    }
    return list;
}

QList<TimesheetRow> HrService::timesheet(int year, int month) const
{
    const QDate first(year, month, 1);
    const QDate last(year, month, first.daysInMonth());
    const QList<Absence> all = absences(year, 0);
    QList<TimesheetRow> rows;
    for (const Employee &e : PayrollService{db, user}.employees()) {
        if (e.hired_on > last || (e.left_on.isValid() && e.left_on < first) || e.contract_kind == contractkind::Civil)
            continue;
        TimesheetRow row;
        row.employee_id = e.id;
        row.name = e.name;
        const QString hours = QString::number(e.hours_per_day);
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            if (d < e.hired_on || (e.left_on.isValid() && d > e.left_on)) {
                row.days << QString();
                continue;
            }
            if (holidays::isNonWorking(d, {})) {
                row.days << QStringLiteral("-");
                continue;
            }
            QString code = hours;
            for (const Absence &a : all) {
                if (a.employee_id != e.id || a.from_date > d || a.to_date < d)
                    continue;
                if (a.kind == absencekind::PaidLeave)
                    code = QStringLiteral("О");
                else if (a.kind == absencekind::Sick)
                    code = QStringLiteral("Б");
                else if (a.kind == absencekind::Maternity)
                    code = QStringLiteral("М");
                else
                    code = QStringLiteral("Н");
            }
            if (code == hours) {
                ++row.worked_days;
                row.hours += e.hours_per_day;
            } else if (code == QStringLiteral("О")) {
                ++row.leave_days;
            } else if (code == QStringLiteral("Б")) {
                ++row.sick_days;
            } else {
                ++row.other_days;
            }
            row.days << code;
        }
        rows << row;
    }
    return rows;
}

TerminationPay HrService::termination(qint64 employeeId, const QDate &leaving, const Decimal &noticeMonths,
                                      const Decimal &otherMonths) const
{
    TerminationPay pay;
    const std::optional<Employee> e = hr::employee(db, user, employeeId);
    if (!e || !leaving.isValid())
        return pay;
    const QDate before = QDate(leaving.year(), leaving.month(), 1).addMonths(-1);
    const QVariant gross = db.scalar(
        QStringLiteral("SELECT l.gross_cents FROM payroll_lines l JOIN documents d ON d.id = l.document_id WHERE "
                       "l.employee_id = ? AND d.status = ? AND d.doc_date BETWEEN ? AND ? AND d.storno_of IS NULL AND ")
            + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" LIMIT 1"),
        {e->id, docstatus::Posted, isoDate(before), isoDate(before.addMonths(1).addDays(-1))});
    pay.month_gross = gross.isValid() && !gross.isNull() ? Money{gross.toLongLong()}
                                                         : PayrollService{db, user}.salaryAt(*e, leaving);
    // Unused leave is paid at the daily pay of paid leave in the leaving month: that of the last month with at least
    // ten worked days among the twelve before it, else the month's own agreed pay.
    const QHash<qint64, LeaveBase> bases = leaveBases(db, QDate(leaving.year(), leaving.month(), 1));
    const auto base = bases.constFind(e->id);
    for (const LeaveBalance &b : leave(leaving.year(), leaving)) {
        if (b.employee_id != e->id)
            continue;
        const QDate spanStart = std::max(QDate(leaving.year(), 1, 1), e->hired_on);
        const qint64 earned = roundedDivide(qint64(monthsBetween(spanStart, leaving))
                                                * hr::LeaveYears(db, e->id).days(*e, leaving.year()),
                                            12);
        pay.unused_leave_days = int(std::max<qint64>(0, b.carried_days + earned - b.used_days));
        const Money daily = base != bases.constEnd() ? base->daily : b.daily_pay;
        pay.unused_leave_pay = Money{pay.unused_leave_days * daily.cents};
    }
    pay.notice_pay = Money{mulDivRound(pay.month_gross.cents, noticeMonths.micros, 1000000)};
    pay.other_pay = Money{mulDivRound(pay.month_gross.cents, otherMonths.micros, 1000000)};
    return pay;
}

OpResult HrService::accrueLeaveProvision(int year, const QDate &date, const QString &payAccount,
                                         const QString &contributionsAccount, const QString &provisionAccount,
                                         bool post) const
{
    // One transaction: the provision found not yet accrued stays so until its entry is written.
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!date.isValid() || date.year() != year)
            return fail(QStringLiteral("Датата е в годината, за която е провизията."));
        if (!hr::postable(db, payAccount) || !hr::postable(db, contributionsAccount)
            || !hr::postable(db, provisionAccount) || provisionAccount == payAccount
            || provisionAccount == contributionsAccount)
            return fail(QStringLiteral("Изберете сметките за разхода за възнаграждения, за разхода за осигуровки и за "
                                       "провизията."));
        Money provision;
        Money contributions;
        for (const LeaveBalance &b : leave(year, date)) {
            provision += b.provision;
            contributions += b.contributions;
        }
        // What stands on the provision account for the leave: the lines of the provision documents up to the year's
        // end, for the days carried from earlier years are in the year's provision, so what was accrued for them then
        // stands in it too, and lapsed days or leavers of earlier years come back out; net of the uses of it made by
        // hand: the lines of any other memorial order that debit the account against the run's own expense accounts
        // or the payables the payroll books the pay and the employer's contributions on, without a partner, as the
        // provision's own lines are (a take-back, or leave pay met from it), and without an employee unless against
        // those payables, which the chart keeps by employee. A line against the
        // contributions expense or payable counts with the contributions, any other with the pay. A hand line that
        // credits the account accrues another cost on it, and one against any other account is another use of a
        // shared account: neither is the leave's. A line of a storno counts as the line it takes back, on that
        // line's sides, so a document stornoed holds nothing.
        const QString standing =
            QStringLiteral("SELECT COALESCE(SUM(CASE WHEN l.credit_code = ?1 THEN l.amount_cents ELSE -l.amount_cents "
                           "END), 0) FROM ledger_lines l JOIN entries o ON o.id = COALESCE(%1, l.entry_id) JOIN "
                           "documents p ON p.id = o.document_id WHERE substr(l.doc_date, 1, 4) <= ?2 AND l.type_code "
                           "IN (?3, ?4) AND p.type_code = ?3 AND ?1 IN (l.debit_code, l.credit_code) AND ")
                .arg(reversal::takenBackEntry(QStringLiteral("l")));
        const QString own = QStringLiteral("p.basis LIKE 'Провизия за неизползвани отпуски %' AND o.note = ?5");
        const QString byHand =
            QStringLiteral("COALESCE(p.basis, '') NOT LIKE 'Провизия за неизползвани отпуски %' AND l.partner_id IS "
                           "NULL AND (l.employee_id IS NULL OR o.credit_code IN (?7, ?8)) AND o.debit_code = ?1 AND "
                           "o.credit_code IN (?5, ?6)");
        const QVariantList args{provisionAccount, QString::number(year), doctype::Memorial, doctype::Storno};
        const QVariantList payables{StaffPayable, ContributionsPayable};
        // The accounts a use of the provision is booked against, each counted on one side only: an account the
        // pay's side has is the pay's.
        const QVariantList paySide{payAccount, StaffPayable};
        QVariantList contributionsSide;
        for (const QString &code : {contributionsAccount, ContributionsPayable})
            contributionsSide << (paySide.contains(code) ? QVariant() : QVariant(code));
        const auto accrued = [&](const QString &note, const QVariantList &side) {
            return Money{db.scalar(standing + own, args + QVariantList{note}).toLongLong()
                         + db.scalar(standing + byHand, args + side + payables).toLongLong()};
        };
        const Money payDiff = provision - accrued(PayNote, paySide);
        const Money contributionsDiff = contributions - accrued(ContributionsNote, contributionsSide);
        if (payDiff.cents == 0 && contributionsDiff.cents == 0)
            return fail(QStringLiteral("Провизията за неизползвани отпуски към %1 вече е начислена.").arg(dateText(date)));

        QList<EntryLine> lines;
        const auto add = [&](const Money &diff, const QString &expense, const QString &note) {
            if (diff.cents == 0)
                return;
            EntryLine line;
            line.debit = diff.cents > 0 ? expense : provisionAccount;
            line.credit = diff.cents > 0 ? provisionAccount : expense;
            line.amount = Money{std::abs(diff.cents)};
            line.note = note;
            lines << line;
        };
        add(payDiff, payAccount, PayNote);
        add(contributionsDiff, contributionsAccount, ContributionsNote);
        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = date;
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        input.basis = QStringLiteral("Провизия за неизползвани отпуски към %1").arg(dateText(date));
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Hr;
        return documents.saveLines(input, lines, post);
    });
}

} // namespace tuvel
