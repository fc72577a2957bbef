// Whether new hire and leaving dates of a stored employee leave anything of the employment outside it.

#include "hrparts.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/reversals.h"

#include <limits>

namespace tuvel {

namespace {

qint64 monthIndex(const QDate &date, qint64 none)
{
    return date.isValid() ? qint64(date.year()) * 12 + date.month() : none;
}

// The employment an employee's stored dates keep, and the one new dates would keep, by day and by month.
struct Employment {
    QDate hired;
    QDate left; // invalid while the person works on
    qint64 hiredMonth; // the lowest month while there is no hire date
    qint64 leftMonth;  // the highest while there is no leaving date

    Employment(const QDate &hiredOn, const QDate &leftOn)
        : hired(hiredOn), left(leftOn), hiredMonth(monthIndex(hiredOn, std::numeric_limits<qint64>::min())),
          leftMonth(monthIndex(leftOn, std::numeric_limits<qint64>::max()))
    {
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

// The same for a standing posted payroll that holds a line of the employee: its month would lie outside the
// employment it paid. Empty when there is none.
QString payrollOutside(const Database &db, qint64 employee, const QString &name, const Employment &was,
                       const Employment &now)
{
    const QString month = QStringLiteral("(CAST(strftime('%Y', d.doc_date) AS INTEGER) * 12 + "
                                         "CAST(strftime('%m', d.doc_date) AS INTEGER))");
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.doc_date FROM payroll_lines l JOIN documents d ON d.id = l.document_id WHERE "
                       "l.employee_id = ? AND d.type_code = ? AND d.status = ? AND d.storno_of IS NULL AND ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" AND %1 BETWEEN ? AND ? AND (%1 < ? OR %1 > ?) ORDER BY d.doc_date, d.id LIMIT 1")
                  .arg(month),
        {employee, doctype::Payroll, docstatus::Posted, was.hiredMonth, was.leftMonth, now.hiredMonth,
         now.leftMonth});
    if (!q.next())
        return {};
    const QDate date = fromIsoDate(q.value(0).toString());
    q.finish();
    const bool beforeHire = monthIndex(date, 0) < now.hiredMonth;
    const QString label = Period{date.year(), date.month(), false, {}}.label();
    return QStringLiteral("%1 е в осчетоводената ведомост за %2, а %3 месецът остава извън работата. Първо "
                          "сторнирайте ведомостта.")
        .arg(name, label, now.changed(beforeHire));
}

// The same for an absence of any kind the new dates leave outside the employment: its days would be no days at work
// and paid leave past the leaving date would still count as used. Empty when there is none.
QString absenceOutside(const Database &db, qint64 employee, const QString &name, const Employment &was,
                       const Employment &now)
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
        return QStringLiteral("%1 има „%2“ от %3 до %4, а %5 отсъствието остава извън работата. Първо изтрийте "
                              "отсъствието.")
            .arg(name, kind, dateText(from), dateText(to), now.changed(from < now.hired));
    }
    return {};
}

} // namespace

QString hr::outsideEmployment(const Database &db, const QString &user, qint64 employee, const QString &name,
                              const QDate &hired, const QDate &left)
{
    QSqlQuery stored = db.exec(QStringLiteral("SELECT hired_on, COALESCE(left_on, '') FROM employees WHERE id = ?"),
                               {employee});
    if (!stored.next())
        return {};
    const Employment was{fromIsoDate(stored.value(0).toString()), fromIsoDate(stored.value(1).toString())};
    stored.finish();
    const Employment now{hired, left};
    if (QString outside = entryOutside(db, user, employee, name, was, now); !outside.isEmpty())
        return outside;
    if (QString outside = payrollOutside(db, employee, name, was, now); !outside.isEmpty())
        return outside;
    return absenceOutside(db, employee, name, was, now);
}

} // namespace tuvel
