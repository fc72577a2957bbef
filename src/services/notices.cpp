// Notices: what waits for the bookkeeper on a day, gathered from the reminders, the tax calendar, the open items,
// the drafts, the periods, the payroll declarations, the loans and the budget payments; and the reminders.

#include "services/assistant.h"

#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/statementcache.h"
#include "services/declarations.h"
#include "services/loans.h"
#include "services/monthend.h"
#include "services/settlements.h"
#include "services/support.h"
#include "services/vat.h"

#include <algorithm>

namespace tuvel {

namespace {

// The trailing 0 is the id, which stays 0 for notices that don't stand for a stored row; the
// reminder loop fills it in afterwards.
Notice notice(const QString &kind, const QString &title, const QString &detail, const QDate &date,
              const QString &severity, const QString &link)
{
    return Notice{kind, title, detail, date, severity, link, 0};
}

// Lower ranks sort first. Any severity other than danger and warn, including an unknown one, ranks
// with info.
int severityRank(const QString &severity)
{
    if (severity == QLatin1String("danger"))
        return 0;
    if (severity == QLatin1String("warn"))
        return 1;
    return 2;
}

// Collects open items into one line of text. It adds what is still unpaid, not the face value: an
// item of 120.00 with 50.00 paid raises the sum by 70.00.
struct OpenSum {
    int count = 0;
    Money sum;

    void add(const OpenItem &item)
    {
        ++count;
        sum += item.amount - item.paid;
    }
};

QString invoicesText(const OpenSum &s)
{
    return QStringLiteral("%1 за %2 EUR")
        .arg(countOf(s.count, QStringLiteral("фактура"), QStringLiteral("фактури")))
        .arg(s.sum.toString());
}

} // namespace

// Gathers the notices source by source and sorts them once at the end. The days argument limits
// only reminders and tax deadlines; the other sources use windows of their own, such as the next
// seven days for payables and loan instalments.
QList<Notice> NotificationService::notices(const QDate &today, int days) const
{
    QList<Notice> out;
    const QDate horizon = today.addDays(days);

    for (const Reminder &r : reminders(false)) {
        // Only the far end is cut off, so an overdue reminder keeps appearing until it is done or
        // deleted. With today 10 March and 10 days, one due on 20 March is shown as info, one due
        // on 10 March as a warning, and one due on 9 March as a warning whose deadline has passed.
        if (r.dueOn > horizon)
            continue;
        Notice n = notice(QStringLiteral("reminder"), r.text,
                          r.dueOn < today ? QStringLiteral("срокът е минал") : QStringLiteral("напомняне"), r.dueOn,
                          r.dueOn > today ? QStringLiteral("info") : QStringLiteral("warn"), QStringLiteral("file.nt"));
        // The id links the notice back to its row, so that removeReminder or setDone can be called
        // for it.
        n.id = r.id;
        out << n;
    }

    for (const TaxDeadline &d : VatService{db_, user_}.calendar(today, 1)) {
        // Unlike reminders, past tax deadlines are dropped. A deadline becomes a warning from
        // three days before its date.
        if (d.date < today || d.date > horizon)
            continue;
        out << notice(QStringLiteral("tax"), d.title, d.period, d.date,
                      today.daysTo(d.date) <= 3 ? QStringLiteral("warn") : QStringLiteral("info"),
                      QStringLiteral("vat.k"));
    }

    const SettlementService settlements{db_};
    // Shared by receivables and payables: an item without a due date can't be late, and a reversed
    // or fully paid one is no longer owed.
    const auto counts = [](const OpenItem &item) {
        return item.dueDate.isValid() && !item.reversed && (item.amount - item.paid).cents > 0;
    };
    OpenSum overdueReceivables;
    for (const OpenItem &item : settlements.items(SettlementSide::Receivable, true)) {
        // The comparison is strict, so an invoice due today is not yet overdue.
        if (counts(item) && item.dueDate < today)
            overdueReceivables.add(item);
    }
    if (overdueReceivables.count > 0)
        out << notice(QStringLiteral("receivable"), QStringLiteral("Просрочени вземания"),
                      invoicesText(overdueReceivables), {}, QStringLiteral("warn"), QStringLiteral("sales.rec"));
    OpenSum overduePayables;
    OpenSum soonPayables;
    const QDate week = today.addDays(7);
    for (const OpenItem &item : settlements.items(SettlementSide::Payable, true)) {
        if (!counts(item))
            continue;
        // The two sums never overlap: yesterday's due date is overdue, while today up to and
        // including the seventh day is soon. Later items are in neither.
        if (item.dueDate < today)
            overduePayables.add(item);
        else if (item.dueDate <= week)
            soonPayables.add(item);
    }
    if (overduePayables.count > 0)
        out << notice(QStringLiteral("payable"), QStringLiteral("Просрочени задължения"), invoicesText(overduePayables),
                      {}, QStringLiteral("warn"), QStringLiteral("buy.pay"));
    // One notice covers several due dates, so it carries the end of the week as its date, which
    // places it among the dated notices when sorting.
    if (soonPayables.count > 0)
        out << notice(QStringLiteral("payable"), QStringLiteral("Задължения с падеж до седем дни"),
                      invoicesText(soonPayables), week, QStringLiteral("info"), QStringLiteral("buy.pay"));

    // The first ten characters of the timestamp are its ISO date, so comparing text compares days.
    // On 15 March the limit is 8 March: a draft created on 7 March counts, one created on 8 March
    // does not.
    const int drafts = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE ") + docstatus::draftsIndexed()
                                      + QStringLiteral(" AND substr(created_at, 1, 10) < ?"),
                                  {isoDate(today.addDays(-7))})
                           .toInt();
    if (drafts > 0)
        out << notice(QStringLiteral("drafts"), QStringLiteral("Чернови от повече от седмица"),
                      QStringLiteral("%1 %2 осчетоводяване")
                          .arg(countOf(drafts, QStringLiteral("документ"), QStringLiteral("документа")),
                               nounFor(drafts, QStringLiteral("чака"), QStringLiteral("чакат"))),
                      {}, QStringLiteral("warn"), QStringLiteral("ops.j"));

    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate previousMonth = thisMonth.addMonths(-1);
    const Period period = PeriodService(db_, user_).currentPeriod(today);
    // The current month is still being worked on, so only an open period that began before it
    // gives a notice.
    if (!period.closed && period.year > 0 && period.first() < thisMonth) {
        const bool previous = period.first() == previousMonth;
        // The month just ended is mere information until the 14th and a warning from the 15th. An
        // older open period is a warning from the first day.
        out << notice(QStringLiteral("period"), QStringLiteral("Период %1 не е приключен").arg(period.label()),
                      QStringLiteral("контролен списък преди заключване"), {},
                      !previous || today.day() > 14 ? QStringLiteral("warn") : QStringLiteral("info"),
                      QStringLiteral("fs.c"));
        // Asked only for the open past period found above, so a closed or current month produces
        // no notice about procedures.
        const int pending = MonthEndService(db_, user_).pending(period.year, period.month);
        if (pending > 0)
            out << notice(
                QStringLiteral("month"), QStringLiteral("Месечни процедури за %1").arg(period.label()),
                QStringLiteral("%1 %2 изпълнение")
                    .arg(QString::number(pending), nounFor(pending, QStringLiteral("чака"), QStringLiteral("чакат"))),
                {}, QStringLiteral("warn"), QStringLiteral("fs.me"));
    }

    const DeclarationService declarations(db_, user_);
    // Whether a payroll document was posted for the previous month and not reversed since; without
    // one there is nothing to declare. BETWEEN includes both ends, so the range runs from the
    // first to the last day of that month.
    const bool payroll =
        db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? AND d.status = ? "
                                  "AND d.doc_date BETWEEN ? AND ? AND %1)")
                       .arg(NotReversed),
                   {doctype::Payroll, docstatus::Posted, isoDate(previousMonth), isoDate(thisMonth.addDays(-1))})
            .toBool();
    // Once a D1 file is recorded for the month, the notice goes away.
    if (payroll && !declarations.madeFile(QStringLiteral("D1"), previousMonth.year(), previousMonth.month())) {
        // Due on the 25th of the current month. Up to the 19th more than five days remain and the
        // notice is info; from the 20th on, and after the deadline, it is a warning.
        const QDate due(today.year(), today.month(), 25);
        const Period label{previousMonth.year(), previousMonth.month(), false, {}};
        out << notice(QStringLiteral("payroll"), QStringLiteral("Декларации образец № 1 и № 6 за %1").arg(label.label()),
                      QStringLiteral("файловете за НАП още не са създадени"), due,
                      today.daysTo(due) > 5 ? QStringLiteral("info") : QStringLiteral("warn"), QStringLiteral("hr.d"));
    }

    const QList<EmploymentRecord> records = declarations.employmentRecords(true);
    if (!records.isEmpty()) {
        // Records without a valid due date are counted in the total but never as late. A single
        // late record raises the whole notice to danger, a severity no other source here uses, so
        // it then heads the sorted list.
        const auto late = std::count_if(records.cbegin(), records.cend(),
                                        [&](const EmploymentRecord &r) { return r.due.isValid() && r.due < today; });
        out << (late > 0 ? notice(QStringLiteral("records"), QStringLiteral("Трудови записи за подаване"),
                                  QStringLiteral("%1, от тях %2 с изтекъл срок")
                                      .arg(countOf(records.size(), QStringLiteral("запис"), QStringLiteral("записа")))
                                      .arg(late),
                                  {}, QStringLiteral("danger"), QStringLiteral("hr.etz"))
                         : notice(QStringLiteral("records"), QStringLiteral("Трудови записи за подаване"),
                                  countOf(records.size(), QStringLiteral("запис"), QStringLiteral("записа")), {},
                                  QStringLiteral("warn"), QStringLiteral("hr.etz")));
    }

    int instalments = 0;
    Money instalmentSum;
    QDate earliest;
    // Instalments already tied to a document are skipped. The rest are summed as principal plus
    // interest, and the earliest due date becomes the date of the notice and decides its severity.
    for (const LoanRow &r : LoanService(db_, user_).dueBy(week)) {
        if (r.documentId > 0)
            continue;
        ++instalments;
        instalmentSum += r.principal + r.interest;
        if (!earliest.isValid() || r.due < earliest)
            earliest = r.due;
    }
    if (instalments > 0)
        out << notice(QStringLiteral("loan"), QStringLiteral("Вноски по кредити и лизинги"),
                      QStringLiteral("%1 за %2 EUR")
                          .arg(countOf(instalments, QStringLiteral("вноска"), QStringLiteral("вноски")))
                          .arg(instalmentSum.toString()),
                      earliest, earliest < today ? QStringLiteral("warn") : QStringLiteral("info"),
                      QStringLiteral("bank.ln"));

    const int budget = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM budget_payments WHERE exported_at IS NULL")).toInt();
    if (budget > 0)
        out << notice(QStringLiteral("budget"), QStringLiteral("Плащания към бюджета, които чакат файл за банката"),
                      countOf(budget, QStringLiteral("превод"), QStringLiteral("превода")), {}, QStringLiteral("info"),
                      QStringLiteral("bank.bp"));

    // Orders by severity, then dated before undated, then by earlier date. Two undated notices
    // compare as equal, as a strict ordering requires, and the stable sort leaves them in the
    // order they were gathered.
    std::stable_sort(out.begin(), out.end(), [](const Notice &a, const Notice &b) {
        const int ra = severityRank(a.severity);
        const int rb = severityRank(b.severity);
        if (ra != rb)
            return ra < rb;
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid();
        return a.date.isValid() && a.date < b.date;
    });
    return out;
}

// Counts warnings and dangers. The ten days don't limit the result: reminders turn into warnings
// on their due date and tax deadlines three days ahead, so whatever lies further off is info and
// isn't counted. The full list is built on every call, with all its queries.
int NotificationService::count(const QDate &today) const
{
    const QList<Notice> list = notices(today, 10);
    return int(std::count_if(list.cbegin(), list.cend(),
                             [](const Notice &n) { return n.severity != QLatin1String("info"); }));
}

namespace {
const QString NoReminder = QStringLiteral("Няма такова напомняне.");
// The entity under which adding, deleting and marking reminders are entered in the audit log.
const QString ReminderEntity = QStringLiteral("reminder");

// The reminder's text, or null when there is none with the id.
QString reminderText(const Database &db, qint64 id)
{
    const QVariant text = db.scalar(QStringLiteral("SELECT text FROM reminders WHERE id = ?"), {id});
    // Callers test the result with isNull, not isEmpty, so a missing row must stay a null string.
    return text.isNull() ? QString() : text.toString();
}
} // namespace

// Waiting reminders come first, then the done ones if all are wanted. Dates are stored as ISO
// text, so sorting by due_on is chronological, and the id settles equal dates.
QList<Reminder> NotificationService::reminders(bool all) const
{
    QList<Reminder> out;
    db_.each(QStringLiteral("SELECT id, due_on, text, done FROM reminders %1 ORDER BY done, due_on, id")
                 .arg(all ? QString() : QStringLiteral("WHERE done = 0")),
             {}, [&](const SqlRow &r) {
                 out.append(Reminder{r.integer(0), fromIsoDate(r.text(1)), r.text(2), r.integer(3) != 0});
             });
    return out;
}

OpResult NotificationService::addReminder(const QDate &due, const QString &text) const
{
    return transact(db_, [&]() -> OpResult {
        // Trims the ends and reduces inner runs of whitespace, line breaks included, to one space.
        // Text of blanks alone thus becomes empty and is refused, and the 200-character limit
        // applies to the text as it will be stored.
        const QString t = text.simplified();
        if (!due.isValid() || t.isEmpty())
            return fail(QStringLiteral("Въведете дата и за какво е напомнянето."));
        if (t.size() > 200)
            return fail(QStringLiteral("Напомнянето е до 200 знака."));
        const qint64 id =
            db_.exec(QStringLiteral("INSERT INTO reminders (due_on, text, created_by) VALUES (?, ?, ?)"),
                     {isoDate(due), t, user_})
                .lastInsertId()
                .toLongLong();
        writeAudit(db_, user_, QStringLiteral("Напомняне за %1: %2").arg(dateText(due), t), ReminderEntity, id);
        return OpResult{id, {}};
    });
}

OpResult NotificationService::removeReminder(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        // Read before the deletion, because the audit entry quotes the text and the row is gone by
        // then. It also serves as the check that the id exists.
        const QString text = reminderText(db_, id);
        if (text.isNull())
            return fail(NoReminder);
        db_.exec(QStringLiteral("DELETE FROM reminders WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито напомняне: %1").arg(text), ReminderEntity, id);
        return OpResult{id, {}};
    });
}

// Works in both directions, with a different audit text for each. The previous state isn't
// compared, so setting the same state again still writes an audit entry.
OpResult NotificationService::setDone(qint64 id, bool done) const
{
    return transact(db_, [&]() -> OpResult {
        const QString text = reminderText(db_, id);
        if (text.isNull())
            return fail(NoReminder);
        db_.exec(QStringLiteral("UPDATE reminders SET done = ? WHERE id = ?"), {done ? 1 : 0, id});
        writeAudit(db_, user_,
                   (done ? QStringLiteral("Изпълнено напомняне: %1") : QStringLiteral("Напомнянето отново чака: %1"))
                       .arg(text),
                   ReminderEntity, id);
        return OpResult{id, {}};
    });
}

} // namespace tuvel
