// Whether the hire and leaving dates of a card hold back: what new dates of a stored employee leave outside the
// employment, and the months of standing payrolls the dates of a stored or a new card change.

#include "hrparts.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/reversals.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tuvel {

namespace {

qint64 monthIndex(const QDate &date, qint64 none)
{
    return date.isValid() ? qint64(date.year()) * 12 + date.month() : none;
}

// The employment an employee's stored dates keep, and the one new dates would keep, by day and by month. A card not
// yet stored keeps none: no hire date, no month.
struct Employment {
    QDate hired; // invalid for no employment
    QDate left;  // invalid while the person works on
    qint64 hiredMonth;
    qint64 leftMonth;
    Decimal prior; // the years of service before the hire
    bool civil = false;

    Employment()
        : hiredMonth(std::numeric_limits<qint64>::max()), leftMonth(std::numeric_limits<qint64>::min())
    {
    }
    Employment(const QDate &hiredOn, const QDate &leftOn, const Decimal &priorService, bool civilContract)
        : hired(hiredOn), left(leftOn), hiredMonth(monthIndex(hiredOn, std::numeric_limits<qint64>::min())),
          leftMonth(monthIndex(leftOn, std::numeric_limits<qint64>::max())), prior(priorService),
          civil(civilContract)
    {
    }
    bool any() const { return hired.isValid(); }
    // The first and last day the employment keeps of the days from `first` to `last`; two invalid dates for none.
    std::pair<QDate, QDate> within(const QDate &first, const QDate &last) const
    {
        if (!any())
            return {};
        const QDate from = std::max(hired, first);
        const QDate to = left.isValid() ? std::min(left, last) : last;
        return from <= to ? std::pair{from, to} : std::pair<QDate, QDate>{};
    }
    // The first day of the month of the hire date.
    QDate firstMonth() const { return QDate(hired.year(), hired.month(), 1); }
    // The whole years of service on the day, the prior service included: what the seniority pay of a month reads.
    Decimal years(const QDate &day) const
    {
        Employee e;
        e.hired_on = hired;
        e.seniority_micros = prior;
        return PayrollService::yearsOfService(e, day);
    }
    bool holds(const QDate &from, const QDate &to) const
    {
        return from >= hired && (!left.isValid() || to <= left);
    }
    QString changed(bool beforeHire) const
    {
        return QStringLiteral("с дата на %1 %2")
            .arg(beforeHire ? QStringLiteral("постъпване") : QStringLiteral("напускане"),
                 dateText(beforeHire ? hired : left));
    }
};

// What to tell when new dates leave outside the employment a month the stored ones kept in, and the employee has a pay
// entry for it: the month's payroll would have no row to take it. An entry already outside holds nothing back. Empty
// when there is none.
QString entryOutside(const Database &db, const QString &user, qint64 employee, const QString &name,
                     const Employment &was, const Employment &now)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT en.year, en.month, el.name FROM pay_entries en JOIN pay_elements el "
                                         "ON el.code = en.element_code WHERE en.employee_id = ? AND "
                                         "en.year * 12 + en.month BETWEEN ? AND ? AND "
                                         "(en.year * 12 + en.month < ? OR en.year * 12 + en.month > ?) "
                                         "ORDER BY en.year, en.month, en.id LIMIT 1"),
                          {employee, was.hiredMonth, was.leftMonth, now.hiredMonth, now.leftMonth});
    if (!q.next())
        return {};
    const int year = q.value(0).toInt();
    const int month = q.value(1).toInt();
    const QString element = q.value(2).toString();
    q.finish();
    const bool beforeHire = qint64(year) * 12 + month < now.hiredMonth;
    const QString label = Period{year, month, false, {}}.label();
    // An entry of a posted month is deleted only once that month's payroll is reversed.
    const QString remedy = HrService{db, user}.monthPosted(year, month)
        ? QStringLiteral("Ведомостта за %1 е осчетоводена: първо я сторнирайте, после изтрийте записа.").arg(label)
        : QStringLiteral("Първо изтрийте записа.");
    return QStringLiteral("%1 има „%2“ за %3, а %4 месецът остава извън работата. %5")
        .arg(name, element, label, now.changed(beforeHire), remedy);
}

// What to tell when dates change a day of a month whose payroll stands, posted or in draft, whether or not it holds
// a line of the employee, or the whole years of service on the last day of the employment in it, which the seniority
// pay of an employment contract reads: a posted one would keep lines and declarations of the old employment, a draft
// would post them. A new card changes every month its dates keep. A reversed payroll holds nothing back. Empty when
// there is none.
QString payrollChanged(const Database &db, const QString &name, const Employment &was, const Employment &now)
{
    const QDate from = was.any() ? std::min(was.firstMonth(), now.firstMonth()) : now.firstMonth();
    const bool seniority = !was.civil || !now.civil;
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.doc_date, d.status FROM documents d WHERE d.type_code = ? AND "
                                         "d.storno_of IS NULL AND d.doc_date >= ? AND ")
                              + reversal::live(QStringLiteral("d"))
                              + QStringLiteral(" ORDER BY d.doc_date, d.id"),
                          {doctype::Payroll, isoDate(from)});
    while (q.next()) {
        const QDate date = fromIsoDate(q.value(0).toString());
        const QDate first(date.year(), date.month(), 1);
        const QDate last = first.addMonths(1).addDays(-1);
        const std::pair<QDate, QDate> kept = was.within(first, last);
        const bool days = kept != now.within(first, last);
        const bool years =
            !days && kept.first.isValid() && seniority && was.years(kept.second) != now.years(kept.second);
        if (!days && !years)
            continue;
        const bool posted = q.value(1).toString() == docstatus::Posted;
        q.finish();
        const bool hire = years || !was.any()
            || (was.hired != now.hired && first < std::max(was.hired, now.hired)
                && last >= std::min(was.hired, now.hired));
        return QStringLiteral("Ведомостта за %1 %2, а промяната на датата на %3 на %4 засяга този месец. %5")
            .arg(Period{first.year(), first.month(), false, {}}.label(),
                 posted ? QStringLiteral("е осчетоводена") : QStringLiteral("е в чернова"),
                 hire ? QStringLiteral("постъпване") : QStringLiteral("напускане"), name,
                 posted ? QStringLiteral("Първо сторнирайте ведомостта.") : QStringLiteral("Първо изтрийте черновата."));
    }
    return {};
}

// What to tell when new dates leave outside the employment an absence of any kind the stored ones kept in: its days
// would be no days at work and paid leave past the leaving date would still count as used. Empty when there is none.
QString absenceOutside(const Database &db, const QString &user, qint64 employee, const QString &name,
                       const Employment &was, const Employment &now)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT kind, from_date, to_date FROM absences WHERE employee_id = ? "
                                         "ORDER BY from_date, id"),
                          {employee});
    while (q.next()) {
        const QDate from = fromIsoDate(q.value(1).toString());
        const QDate to = fromIsoDate(q.value(2).toString());
        if (!was.holds(from, to) || now.holds(from, to))
            continue;
        const QString kind = absencekind::title(q.value(0).toString());
        q.finish();
        // An absence that reaches into a posted month is deleted only once that month's payroll is reversed.
        QString remedy = QStringLiteral("Първо изтрийте отсъствието.");
        const HrService hr{db, user};
        for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1)) {
            if (hr.monthPosted(m.year(), m.month())) {
                remedy = QStringLiteral("Ведомостта за %1 е осчетоводена: първо я сторнирайте, после изтрийте "
                                        "отсъствието.")
                             .arg(Period{m.year(), m.month(), false, {}}.label());
                break;
            }
        }
        return QStringLiteral("%1 има „%2“ от %3 до %4, а %5 отсъствието остава извън работата. %6")
            .arg(name, kind, dateText(from), dateText(to), now.changed(from < now.hired), remedy);
    }
    return {};
}

} // namespace

QString hr::outsideEmployment(const Database &db, const QString &user, const Employee &card, const QString &name)
{
    Employment was;
    if (card.id > 0) {
        QSqlQuery stored = db.exec(QStringLiteral("SELECT hired_on, COALESCE(left_on, ''), seniority_micros, "
                                                  "contract_kind FROM employees WHERE id = ?"),
                                   {card.id});
        if (!stored.next())
            return {};
        was = Employment{fromIsoDate(stored.value(0).toString()), fromIsoDate(stored.value(1).toString()),
                         Decimal{stored.value(2).toLongLong()}, stored.value(3).toString() == contractkind::Civil};
    }
    // The card does not carry the prior service: the stored one stays.
    const Employment now{card.hired_on, card.left_on, was.prior, card.contract_kind == contractkind::Civil};
    if (!was.any())
        return payrollChanged(db, name, was, now);
    if (QString outside = entryOutside(db, user, card.id, name, was, now); !outside.isEmpty())
        return outside;
    if (QString changed = payrollChanged(db, name, was, now); !changed.isEmpty())
        return changed;
    return absenceOutside(db, user, card.id, name, was, now);
}

} // namespace tuvel
