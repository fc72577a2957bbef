// The payroll document of a month: its stored lines, its journal and the salary-transfer file.

#include "payroll.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/doctypes.h"
#include "core/identifiers.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/posting.h"
#include "core/sqlvalues.h"
#include "core/wholefile.h"
#include "core/reversals.h"
#include "cashaccounts.h"
#include "company.h"
#include "documents.h"
#include "gdpr.h"
#include "postingeffects.h"
#include "sepa.h"
#include "support.h"


#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <map>
#include <optional>

namespace tuvel {

namespace {

QString monthLabel(int year, int month)
{
    return Period{year, month, false, {}}.label();
}

// The columns of a stored line, in the order of PayrollRow's stored fields.
const char *const LineColumns =
    "gross_cents, insurable_cents, employee_cents, tax_cents, net_cents, employer_cents, base_cents, seniority_cents, "
    "extras_cents, leave_cents, sick_cents, deductions_cents, working_days, worked_days, leave_days, sick_days, profile, "
    "centre_value_id, employer_sick_days, benefit_days, unpaid_days, health_base_cents, health_extra_cents, relief_cents, "
    "doo_cents, upf_cents, ppf_cents, health_cents, day_hours, management, insured_code, qual_group, kid, company_kid, "
    "activity_row, born_before_1960";

// The query behind `q` must select its columns in this exact order: employee id, name, then the
// fields from column 2 up to the four fund sums, which end at column 29. What follows from column
// 30 on (the fund rate, the day's hours, the insured data) is read by payroll() itself by number,
// so a column inserted here shifts those numbers too.
PayrollRow storedRow(const QSqlQuery &q)
{
    PayrollRow r;
    r.employee_id = q.value(0).toLongLong();
    r.name = q.value(1).toString();
    // Pointers to the fields in column order let one loop fill them; swapping two entries would
    // silently put one sum into the other's field.
    Money *money[] = {&r.gross_cents, &r.insurable_cents, &r.employee_cents, &r.tax_cents, &r.net_cents,
                      &r.employer_cents, &r.base_cents, &r.seniority_cents, &r.extras_cents, &r.leave_cents,
                      &r.sick_cents, &r.deductions_cents};
    int column = 2;
    for (Money *m : money)
        *m = Money{q.value(column++).toLongLong()};
    int *days[] = {&r.working_days, &r.worked_days, &r.leave_days, &r.sick_days};
    for (int *d : days)
        *d = q.value(column++).toInt();
    r.profile = q.value(column++).toString();
    r.centre_value_id = q.value(column++).toLongLong();
    r.employer_sick_days = q.value(column++).toInt();
    r.benefit_days = q.value(column++).toInt();
    r.unpaid_days = q.value(column++).toInt();
    r.health_base_cents = Money{q.value(column++).toLongLong()};
    r.health_extra_cents = Money{q.value(column++).toLongLong()};
    r.relief_cents = Money{q.value(column++).toLongLong()};
    for (Money *m : {&r.doo_cents, &r.upf_cents, &r.ppf_cents, &r.health_cents})
        *m = Money{q.value(column++).toLongLong()};
    // A line stored before the breakdown was kept: all of it is base pay.
    if (r.base_cents.cents == 0 && r.extras_cents.cents == 0 && r.leave_cents.cents == 0 && r.sick_cents.cents == 0)
        r.base_cents = r.gross_cents;
    return r;
}

// One line per cost centre, the rows without a centre first, then the centres by ascending id.
void centreLines(const Database &db, QList<EntryLine> &lines, const QList<PayrollRow> &rows, Money PayrollRow::*field,
                 const QString &debit, const QString &credit, const QString &note)
{
    // The map sorts by centre id, and a missing or negative id is folded into key 0, so the amount
    // without a centre comes first and the journal lines keep the same order on each run.
    std::map<qint64, Money> sums;
    for (const PayrollRow &row : rows)
        sums[std::max<qint64>(0, row.centre_value_id)] += row.*field;
    for (const auto &[centre, amount] : sums) {
        EntryLine line = journalLine(debit, credit, amount, note);
        if (centre > 0) {
            // The line is marked with the centre under the dimension its value belongs to. When
            // the value has no row the lookup gives 0, and the amount is still entered, just
            // without a dimension.
            const qint64 dimension =
                db.scalar(QStringLiteral("SELECT dimension_id FROM dimension_values WHERE id = ?"), {centre}).toLongLong();
            if (dimension > 0)
                line.dims[dimension] = centre;
        }
        lines << line;
    }
}

// Account 421 is credited with the gross and debited with what is withheld from it. For a gross of
// 2000.00, personal contributions of 275.60, tax of 172.44 and a deduction of 50.00, it is left
// with 2000.00 - 498.04 = 1501.96 to pay out. The rows must come from calculate(): rows read back
// from storage carry no deductions by element, and those lines would be absent.
QList<EntryLine> payrollJournal(const Database &db, const Payroll &fresh)
{
    const PayrollRow total = fresh.total();
    QList<EntryLine> lines;
    centreLines(db, lines, fresh.rows, &PayrollRow::gross_cents, QStringLiteral("604"), QStringLiteral("421"),
                QStringLiteral("Начислени брутни заплати"));
    // The employer's part is a cost on top of the gross: it goes straight to 461 and does not pass
    // through 421, so it leaves the amount due to the staff unchanged.
    centreLines(db, lines, fresh.rows, &PayrollRow::employer_cents, QStringLiteral("605"), QStringLiteral("461"),
                QStringLiteral("Осигуровки за сметка на работодателя"));
    lines << journalLine(QStringLiteral("421"), QStringLiteral("461"), total.employee_cents,
                         QStringLiteral("Лични осигурителни вноски"));
    // The tax of salaries and the advance tax of civil contracts, each by its own article.
    Money civilTax;
    // Both kinds of tax go to the same accounts and differ in their text alone, so the civil part
    // is summed first and taken off the total: of 300.00 in all with 40.00 on civil contracts,
    // 260.00 is entered for salaries and 40.00 as advance tax.
    for (const PayrollRow &row : fresh.rows) {
        if (row.profile == insprofile::Civil)
            civilTax += row.tax_cents;
    }
    lines << journalLine(QStringLiteral("421"), QStringLiteral("454"), total.tax_cents - civilTax,
                         QStringLiteral("Данък по чл. 42 ЗДДФЛ"));
    lines << journalLine(QStringLiteral("421"), QStringLiteral("454"), civilTax,
                         QStringLiteral("Авансов данък по чл. 65 ЗДДФЛ"));
    // The deductions by element are those of the rows: an entry of one without a row takes nothing off any pay.
    QMap<QString, Money> deductions;
    for (const PayrollRow &row : fresh.rows) {
        // Deductions with the same element code are added up across employees, which gives one
        // journal line per element and not one per person.
        for (auto d = row.deductions_by_element.constBegin(); d != row.deductions_by_element.constEnd(); ++d)
            deductions[d.key()] += d.value();
    }
    for (auto d = deductions.constBegin(); d != deductions.constEnd(); ++d) {
        QSqlQuery element =
            db.exec(QStringLiteral("SELECT account, name FROM pay_elements WHERE code = ?"), {d.key()});
        if (element.next())
            lines << journalLine(QStringLiteral("421"), element.value(0).toString(), d.value(),
                                 element.value(1).toString());
    }
    // The lines above are added without asking whether there is anything to enter, so a month
    // without civil contracts or without withheld tax has zero lines here; they are dropped in one
    // place.
    lines.removeIf([](const EntryLine &line) { return line.amount.cents == 0; });
    return lines;
}

// A later month's paid leave is worked out at the daily pay of the last posted month with at least ten worked days
// among the twelve before it: the storno of that month goes after the later one's, which would come out otherwise.
// A later month's draft keeps the leave it was worked out with when posted, so it is deleted first and worked out
// again after.
QString leaveDrawnOn(const PostingContext &context, const Document &source)
{
    // An empty result lets the reversal go on. Documents of other types, and one without a valid
    // date to compare months by, are passed without a query.
    if (source.typeCode != doctype::Payroll || !source.date.isValid())
        return {};
    // Payroll documents are dated on the last day of their month, so the later document's date is
    // brought to the first day: 2025-06-30 becomes 2025-06-01. Compared with the source's own last
    // day, this leaves out the source's month, and the twelve months are counted back from a
    // month's start.
    const QString firstDay = QStringLiteral("substr(ld.doc_date, 1, 7) || '-01'");
    // The inner SELECT finds, for the employee of each later line with leave, the latest posted
    // month that qualifies as its base, and the line counts only if that is the source document
    // (?4). Take a reversal of March with leave in June: if May is posted with 20 worked days,
    // June rests on May and March is free; if April has 5 worked days and May is not posted, June
    // rests on March and the reversal is refused.
    QSqlQuery later = context.database.exec(
        QStringLiteral("SELECT ld.doc_date, ld.status FROM payroll_lines ll JOIN documents ld ON ld.id = "
                       "ll.document_id WHERE ld.type_code = ?1 AND ld.status IN (?2, ?5) AND ld.storno_of IS NULL AND "
                       "ll.leave_days > 0 AND %1 > ?3 AND ")
                .arg(firstDay)
            + reversal::notReversed(QStringLiteral("ld.id"))
            + QStringLiteral(" AND (SELECT ed.id FROM payroll_lines el JOIN documents ed ON ed.id = el.document_id "
                             "WHERE el.employee_id = ll.employee_id AND ed.status = ?2 AND ed.doc_date < %1 AND "
                             "ed.doc_date >= date(%1, '-%2 months') AND el.worked_days >= 10 AND ed.storno_of IS NULL "
                             "AND ")
                  .arg(firstDay)
                  .arg(LeaveBaseMonths)
            + reversal::notReversed(QStringLiteral("ed.id"))
            + QStringLiteral(" ORDER BY ed.doc_date DESC, ed.id DESC LIMIT 1) = ?4 ORDER BY ld.doc_date LIMIT 1"),
        {doctype::Payroll, docstatus::Posted, isoDate(source.date), source.id, docstatus::Draft});
    // Only the earliest dependent month is reported. Once it is dealt with, the next attempt at
    // the reversal runs the check again and names the next one, if there is one.
    if (!later.next())
        return {};
    const QDate month = fromIsoDate(later.value(0).toString());
    // Both values are read before finish(), which releases the result and makes the row
    // unreadable. The status decides the advice: a draft has to be deleted, a posted payroll
    // reversed.
    const bool draft = later.value(1).toString() == docstatus::Draft;
    later.finish();
    const QString label = Period{month.year(), month.month(), false, {}}.label();
    const QString own = monthLabel(source.date.year(), source.date.month());
    if (draft)
        return QStringLiteral("Платеният отпуск в черновата на ведомостта за %1 е изчислен по възнаграждението от тази "
                              "ведомост. Първо изтрийте черновата; след сторното осчетоводете поправената ведомост за "
                              "%2 и едва тогава изчислете ведомостта за %1 отново.")
            .arg(label, own);
    return QStringLiteral("Платеният отпуск във ведомостта за %1 е изчислен по възнаграждението от тази ведомост. "
                          "Първо сторнирайте ведомостта за %1; след сторното осчетоводете поправената ведомост за %2 и "
                          "едва тогава изчислете ведомостта за %1 отново.")
        .arg(label, own);
}

// Posting a month's payroll: the paid leave it holds stands at the daily pay that it would be worked out at now, and
// no later posted month's leave that would now take this month's daily pay stands at another.
QString leaveRetaken(const PostingContext &context, const Document &doc)
{
    // A reversal document is not checked here, as its effect on later leave is the matter of
    // leaveDrawnOn. An empty result lets the posting go on.
    if (doc.typeCode != doctype::Payroll || doc.stornoOf != 0 || !doc.date.isValid())
        return {};
    const Database &db = context.database;
    const QString label = monthLabel(doc.date.year(), doc.date.month());
    // The bases are read anew at posting and not taken from the draft, because a month posted or
    // reversed since the draft was prepared can change the daily pay its leave is due at.
    const QHash<qint64, LeaveBase> bases = leaveBases(db, QDate(doc.date.year(), doc.date.month(), 1));
    struct Line {
        qint64 employee;
        QString name;
        int leaveDays;
        Money leave;
        int worked;
        Money earned; // without leave and sick pay
    };
    QList<Line> lines;
    // The last column is the pay that counts for a daily rate: the gross without leave and sick
    // pay. The check on later months below divides it by the worked days, so both must come from
    // the same stored line.
    QSqlQuery own = db.exec(QStringLiteral("SELECT l.employee_id, e.name, l.leave_days, l.leave_cents, l.worked_days, "
                                           "l.gross_cents - l.leave_cents - l.sick_cents FROM payroll_lines l JOIN "
                                           "employees e ON e.id = l.employee_id WHERE l.document_id = ? ORDER BY "
                                           "e.hired_on, e.id"),
                            {doc.id});
    while (own.next())
        lines.append({own.value(0).toLongLong(), own.value(1).toString(), own.value(2).toInt(),
                      Money{own.value(3).toLongLong()}, own.value(4).toInt(), Money{own.value(5).toLongLong()}});
    // A line of an employee without such a month takes the month's own full pay, read only when one asks for it.
    std::optional<QHash<qint64, OwnLeave>> ownLeave;
    for (const Line &line : lines) {
        if (line.leaveDays <= 0)
            continue;
        const auto base = bases.constFind(line.employee);
        QString source;
        Money owed;
        // With an earlier month to rest on, the leave is its daily pay times the days: 95.00 a day
        // for 3 days is 285.00.
        if (base != bases.constEnd()) {
            owed = Money{base->daily.cents * line.leaveDays};
            source = QStringLiteral("по ведомостта за %1 (последния осчетоводен месец с поне 10 отработени дни)")
                         .arg(monthLabel(base->month.year(), base->month.month()));
        } else {
            // The result is kept outside the loop, so that the whole month is worked out at most
            // once however many lines lack an earlier base.
            if (!ownLeave)
                ownLeave = PayrollService{db, {}}.ownMonthLeave(doc.date.year(), doc.date.month());
            // The month's own pay is used as a whole while the days agree, since a raise within
            // the month can give days of different value: 2 days at 90.00 and 1 at 100.00 make
            // 280.00, while 3 days at the last day's 100.00 would make 300.00. An employee without
            // an entry has no figure to compare with, and the line is passed over.
            const auto own = ownLeave->constFind(line.employee);
            if (own == ownLeave->constEnd())
                continue;
            // Each day at the salary agreed for it; leave days changed since leave the day of the month's last day.
            owed = own->days == line.leaveDays ? own->pay : Money{own->daily.cents * line.leaveDays};
            source = QStringLiteral("по пълното възнаграждение за %1 (няма осчетоводен месец с поне 10 отработени "
                                    "дни през предходните 12 месеца)")
                         .arg(label);
        }
        // The comparison is of the whole leave pay, to the cent. The daily amounts in the message
        // are divided out for reading only, so they can look equal where the totals differ by a
        // cent or two.
        if (owed == line.leave)
            continue;
        return QStringLiteral("Платеният отпуск на %1 във ведомостта за %2 е изчислен по %3 на ден, а %4 се полагат %5 "
                              "на ден. Изчислете ведомостта за %2 отново.")
            .arg(line.name, label, Money{roundedDivide(line.leave.cents, line.leaveDays)}.toString(), source,
                 Money{roundedDivide(owed.cents, line.leaveDays)}.toString());
    }

    const QString month = QStringLiteral("substr(%1.doc_date, 1, 7)");
    // This fragment ends in AND because the condition that the document is not reversed is
    // appended right after it, in the outer query and in the subquery alike.
    const QString posted = QStringLiteral("%1.type_code = ?2 AND %1.status = ?3 AND %1.storno_of IS NULL AND ");
    // Finds posted later months with leave for one employee that have no qualifying month strictly
    // between this one and them. When March is being posted and June holds leave, a posted May
    // with 20 worked days takes June out of the result, since June would rest on May whatever
    // March holds.
    const QString later =
        QStringLiteral("SELECT ld.doc_date, ll.leave_days, ll.leave_cents FROM payroll_lines ll JOIN documents ld ON "
                       "ld.id = ll.document_id WHERE ll.employee_id = ?1 AND ll.leave_days > 0 AND %1 > ?4 AND "
                       "%1 <= ?5 AND ")
            .arg(month.arg(QStringLiteral("ld")))
        + posted.arg(QStringLiteral("ld")) + reversal::notReversed(QStringLiteral("ld.id"))
        + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM payroll_lines el JOIN documents ed ON ed.id = el.document_id "
                         "WHERE el.employee_id = ?1 AND el.worked_days >= 10 AND %1 > ?4 AND %1 < %2 AND ")
              .arg(month.arg(QStringLiteral("ed")), month.arg(QStringLiteral("ld")))
        + posted.arg(QStringLiteral("ed")) + reversal::notReversed(QStringLiteral("ed.id"))
        + QStringLiteral(") ORDER BY ld.doc_date");
    // Months are compared as yyyy-MM text, which sorts as the months do. The upper end is
    // included: for March 2025 it is 2026-03, because March 2025 is the twelfth month before March
    // 2026.
    const QString thisMonth = doc.date.toString(QStringLiteral("yyyy-MM"));
    // The last month whose leave may be worked out at this one's daily pay.
    const QString lastDrawing = doc.date.addMonths(LeaveBaseMonths).toString(QStringLiteral("yyyy-MM"));
    for (const Line &line : lines) {
        // A month with fewer than ten worked days cannot be the base of later leave, so posting it
        // changes nothing for this employee.
        if (line.worked < 10)
            continue;
        // This is the daily pay later leave would now be due at: 1900.00 earned over 20 worked
        // days gives 95.00. The limit of ten days above also keeps the divisor from being zero.
        const Money daily{roundedDivide(line.earned.cents, line.worked)};
        QSqlQuery q = db.exec(later, {line.employee, doctype::Payroll, docstatus::Posted, thisMonth, lastDrawing});
        while (q.next()) {
            const int days = q.value(1).toInt();
            // Later leave that already stands at this daily pay is left alone, as when a reversed
            // month is posted again with the same figures: 3 days at 95.00 match a stored 285.00.
            // With 300.00 stored, the posting is refused until the later month is reversed.
            if (daily.cents * days == q.value(2).toLongLong())
                continue;
            const QDate at = fromIsoDate(q.value(0).toString());
            return QStringLiteral("Платеният отпуск на %1 във ведомостта за %2 е изчислен по %3 на ден, а с тази "
                                  "ведомост за %4 се полагат %5 на ден. Първо сторнирайте ведомостта за %2, после "
                                  "осчетоводете тази и изчислете ведомостта за %2 отново.")
                .arg(line.name, monthLabel(at.year(), at.month()),
                     Money{roundedDivide(q.value(2).toLongLong(), days)}.toString(), label, daily.toString());
        }
    }
    return {};
}

} // namespace

// A const object at namespace scope is local to its source file by default; this earlier extern
// declaration gives the definition below external linkage, so that other sources can refer to it.
extern const PostingEffect leavePayEffect;
// The two checks guard one dependency from both ends: posting a month must not leave leave pay at
// an outdated rate, and reversing a month must not take away the base that later leave rests on.
const PostingEffect leavePayEffect{.check = &leaveRetaken, .reversalCheck = &leaveDrawnOn};

// The lines with the company's rate of the work-accident fund they were worked out with.
void PayrollService::storeLines(qint64 documentId, const Payroll &payroll) const
{
    // The three leading columns are written out here and the 36 of LineColumns follow, so the
    // number of placeholders, the column list and the values bound below must change together. A
    // new column that is to be read back also needs its place in the SELECT of payroll().
    const QString sql =
        QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, tzpb_micros, %1) VALUES (?, ?, ?%2)")
            .arg(QLatin1String(LineColumns), QStringLiteral(", ?").repeated(36));
    // The company's data the payroll was worked out with, on each of its lines.
    const std::optional<PayrollActivity> &activity = payroll.activity;
    const QVariant none;
    // An activity with no code entered has to be stored as text and not as NULL: payroll() takes a
    // NULL in this column to mean that the line was kept without the company's data.
    const QVariant companyKid = activity ? QVariant(textNotNull(activity->kid)) : none;
    const QVariant activityRow = activity ? QVariant(activity->activity_row) : none;
    for (const PayrollRow &r : payroll.rows) {
        // A row without a centre is stored as NULL and not as 0; payroll() turns it back into 0
        // when reading.
        const QVariant centre = r.centre_value_id > 0 ? QVariant(r.centre_value_id) : QVariant(QMetaType(QMetaType::LongLong));
        // The relief is stored only up to the income left after the personal contributions: with a
        // gross of 500.00, contributions of 68.90 and a relief of 600.00, the line keeps 431.10.
        // The row passed in is not changed.
        const Money relief = std::min(r.relief_cents, r.gross_cents - r.employee_cents);
        // The card's data the line was worked out with; NULL, as on an older line, when the row holds none.
        const std::optional<RowInsured> &held = r.insured;
        // The values are bound by position: document, employee and fund rate first, then the
        // fields in the order of LineColumns. The four values of the card are written together or
        // are all NULL, which lets payroll() tell from the first of them whether the set was kept.
        db.exec(sql, {documentId, r.employee_id, payroll.tzpb_rate.micros, r.gross_cents.cents,
                      r.insurable_cents.cents, r.employee_cents.cents, r.tax_cents.cents, r.net_cents.cents,
                      r.employer_cents.cents, r.base_cents.cents, r.seniority_cents.cents, r.extras_cents.cents,
                      r.leave_cents.cents, r.sick_cents.cents, r.deductions_cents.cents, r.working_days,
                      r.worked_days, r.leave_days, r.sick_days, r.profile, centre, r.employer_sick_days,
                      r.benefit_days, r.unpaid_days, r.health_base_cents.cents, r.health_extra_cents.cents,
                      relief.cents, r.doo_cents.cents, r.upf_cents.cents, r.ppf_cents.cents, r.health_cents.cents,
                      r.day_hours, held ? QVariant(held->management) : none,
                      held ? QVariant(textNotNull(held->insured_code)) : none, held ? QVariant(held->qual_group) : none,
                      held ? QVariant(textNotNull(held->kid)) : none, companyKid, activityRow,
                      r.born_before_1960 ? QVariant(*r.born_before_1960) : none});
    }
}

Payroll PayrollService::payroll(int year, int month) const
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    // A reversed payroll and its reversal document are both left out, so after a reversal the
    // month counts as having no document until a new one is prepared. Of several that remain, the
    // one with the highest id is current.
    QSqlQuery current = db.exec(QStringLiteral("SELECT d.id, d.status FROM documents d WHERE d.type_code = ? "
                                               "AND d.doc_date BETWEEN ? AND ? AND d.storno_of IS NULL AND ")
                                    + reversal::notReversed(QStringLiteral("d.id"))
                                    + QStringLiteral(" ORDER BY d.id DESC LIMIT 1"),
                                {doctype::Payroll, isoDate(first), isoDate(last)});
    // The id and status are copied out before finish() closes the query; the calculation that
    // follows runs its own queries on the same database.
    const bool found = current.next();
    const qint64 documentId = found ? current.value(0).toLongLong() : 0;
    const bool posted = found && current.value(1).toString() == docstatus::Posted;
    current.finish();

    // The month is calculated even when a document exists: the tax rate, the costs of civil
    // contracts and the other rates come from here, and only what the lines hold is put over it.
    // Without a document this result is returned as it is, with document id 0 and not posted.
    Payroll p = calculate(year, month);
    if (documentId == 0)
        return p;
    p.document_id = documentId;
    p.posted = posted;
    // Columns 0 to 29 are consumed in order by storedRow, and 30 to 38 are read by number in the
    // loop below. Both sides must be changed along with this list.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT l.employee_id, e.name, l.gross_cents, l.insurable_cents, l.employee_cents, l.tax_cents, "
                       "l.net_cents, l.employer_cents, l.base_cents, l.seniority_cents, l.extras_cents, l.leave_cents, "
                       "l.sick_cents, l.deductions_cents, l.working_days, l.worked_days, l.leave_days, l.sick_days, "
                       "l.profile, COALESCE(l.centre_value_id, 0), l.employer_sick_days, l.benefit_days, "
                       "l.unpaid_days, l.health_base_cents, l.health_extra_cents, l.relief_cents, l.doo_cents, "
                       "l.upf_cents, l.ppf_cents, l.health_cents, l.tzpb_micros, l.day_hours, l.management, "
                       "l.insured_code, l.qual_group, l.kid, l.company_kid, l.activity_row, l.born_before_1960 "
                       "FROM payroll_lines l "
                       "JOIN employees e ON e.id = l.employee_id WHERE l.document_id = ? ORDER BY e.hired_on, e.id"),
        {documentId});
    QList<PayrollRow> stored;
    std::optional<Decimal> tzpb;
    std::optional<PayrollActivity> activity;
    while (q.next()) {
        stored << storedRow(q);
        stored.last().day_hours = q.value(31).toInt();
        // NULL in the management column stands for the whole set of insured data being absent,
        // since storeLines writes its four values together. The optional then stays empty, which
        // differs from a kept set with false and blank values.
        if (!q.value(32).isNull())
            stored.last().insured = RowInsured{q.value(32).toBool(), q.value(33).toString(), q.value(34).toInt(),
                                               q.value(35).toString()};
        if (!q.value(38).isNull())
            stored.last().born_before_1960 = q.value(38).toBool();
        // The fund rate is the same on each line of a document, as storeLines writes it from the
        // payroll, so the first line that has one speaks for all. The company's data are taken in
        // the same way.
        if (!tzpb && !q.value(30).isNull())
            tzpb = Decimal{q.value(30).toLongLong()};
        if (!activity && !q.value(36).isNull())
            activity = PayrollActivity{q.value(36).toString(), q.value(37).toInt()};
    }
    // A document without lines keeps the calculated rows and the calculated company data.
    if (!stored.isEmpty()) {
        p.rows = stored;
        // The company's data its lines were worked out with; lines kept without them read the settings.
        p.activity = activity;
    }
    // The lines hold the contributions at the rate of the work-accident fund they were worked out with, which
    // the setting may no longer be; a line kept without one reads the setting.
    if (tzpb) {
        // The employer's rate includes the fund's, so the current fund rate is exchanged for the
        // stored one: 18.92 % with 0.40 % in it and 0.70 % stored gives 18.92 - 0.40 + 0.70 =
        // 19.22 %. This has to come before the next line, because once tzpb_rate holds the stored
        // rate the two terms cancel out and the employer's rate stays as it was.
        p.employer_rate = Decimal{p.employer_rate.micros - p.tzpb_rate.micros + tzpb->micros};
        p.tzpb_rate = *tzpb;
    }
    return p;
}

OpResult PayrollService::prepare(int year, int month) const
{
    // The check, the deletion of the old draft and the saving of the new document with its lines
    // run in one transaction, so the month's state cannot be judged in one and replaced in
    // another.
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString label = monthLabel(year, month);
        // Read only for the state of the month: whether it is posted and which draft is to be
        // replaced. Its rows may be the stored ones, so the new document is made from calculate()
        // below.
        const Payroll current = payroll(year, month);
        if (current.posted)
            return fail(QStringLiteral("Ведомостта за %1 е осчетоводена. Сторнирайте я, за да я изчислите отново.").arg(label));
        const Payroll fresh = calculate(year, month);
        // This is asked before the old draft is deleted, so a month that now has nobody to pay
        // does not lose the draft it had.
        if (fresh.rows.isEmpty())
            return fail(QStringLiteral("Няма служители на работа през %1.").arg(label));

        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Hr;
        if (current.document_id > 0) {
            const OpResult deleted = documents.deleteDraft(current.document_id);
            if (!deleted.ok())
                return deleted;
        }
        DocumentInput input;
        input.typeCode = doctype::Payroll;
        // The last day of the month: for February 2025, 1 March less one day, 2025-02-28.
        // payroll() looks for the document by a date within the month, and the leave checks take
        // the month from this date.
        input.date = QDate(year, month, 1).addMonths(1).addDays(-1);
        input.partnerLabel = QStringLiteral("Персонал");
        input.basis = QStringLiteral("Заплати за м. %1").arg(label);
        const OpResult saved = documents.saveLines(input, payrollJournal(db, fresh), false);
        if (!saved.ok())
            return saved;
        // The lines refer to the document by id, so they can be written only after it is saved.
        storeLines(saved.id, fresh);
        return OpResult{saved.id, {}};
    });
}

namespace {

// The transfers of the month's posted payroll, or why there are none to write.
struct SalaryBatch {
    // Payment i of the batch belongs to entry i of `employees`; the payments themselves hold no
    // plain employee id, and salaryFile needs one to record who was paid.
    SepaBatch batch;
    QList<qint64> employees; // of the payments, in their order
    qint64 payrollDocument = 0;
    // Empty means the batch can be written. Otherwise it holds the reason shown to the user, and
    // the batch may be only partly filled.
    QString missing;
    // What the month's earlier files paid each employee, and what this one pays on top.
    QStringList earlier;
};

// What the salary files of the month's earlier payrolls (reversed since) transferred, by employee.
QHash<qint64, qint64> transferredBefore(const Database &db, int year, int month, qint64 payrollDocument)
{
    QHash<qint64, qint64> paid;
    // The current payroll's own transfers are left out, so writing its file a second time gives
    // the full amounts again. Only files of the month's other payroll documents reduce what is
    // due. An employee not in the result counts as paid 0.
    QSqlQuery q = db.exec(QStringLiteral("SELECT employee_id, SUM(amount_cents) FROM salary_transfers WHERE year = ? "
                                         "AND month = ? AND document_id <> ? GROUP BY employee_id"),
                          {year, month, payrollDocument});
    while (q.next())
        paid.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    return paid;
}

// The time comes from the caller because the message id, the creation time and the execution date
// are made from it: two calls with the same `now` and unchanged data give the same batch, which
// salaryFile relies on to notice changes. The conditions are checked in order, and the first one
// not met ends the work with its reason.
SalaryBatch salaryBatch(const PayrollService &service, int year, int month, const QDateTime &now)
{
    SalaryBatch out;
    const QString label = monthLabel(year, month);
    const Payroll p = service.payroll(year, month);
    out.payrollDocument = p.document_id;
    if (!p.posted) {
        out.missing = QStringLiteral("Първо осчетоводете ведомостта за %1.").arg(label);
        return out;
    }
    const std::optional<CashAccount> bank =
        CashAccountService{service.db, service.user}.defaultOf(cashkind::Bank);
    if (!bank || !iban::isValid(bank->iban)) {
        out.missing = QStringLiteral("Няма банкова сметка с валиден IBAN. Добавете я в „Банка и каса › Сметки и каси“.");
        return out;
    }
    out.missing = payingBicError(bank->bic, bank->name);
    if (!out.missing.isEmpty())
        return out;
    // The IBAN and the name for the transfer are the employee's current ones, as the payroll rows
    // hold no IBAN; a bank account corrected after posting is therefore used without a new
    // payroll.
    std::map<qint64, Employee> staff;
    for (const Employee &e : service.employees())
        staff[e.id] = e;

    SepaBatch &batch = out.batch;
    // The id is exact to the second: 5 March 2025, 14:07:09 gives TUVEL-SAL-20250305140709.
    batch.messageId = QStringLiteral("TUVEL-SAL-%1").arg(now.toString(QStringLiteral("yyyyMMddHHmmss")));
    batch.created = now;
    batch.executionDate = now.date();
    batch.debtor = SepaParty{CompanyService(service.db).info().name, bank->iban, bank->bic};
    QStringList missing;
    QStringList paidBefore;
    const QString compact = QString(label).remove(QLatin1Char('.'));
    const QHash<qint64, qint64> earlier = transferredBefore(service.db, year, month, p.document_id);
    for (const PayrollRow &row : p.rows) {
        // Nothing to pay: a transfer carries a positive amount, what an earlier file of the month paid taken off.
        const Money before{earlier.value(row.employee_id)};
        // After a reversal and a new posting only the difference is paid: 1000.00 transferred
        // before and a net pay of 1100.00 leave 100.00. With a net pay of 950.00 the difference is
        // -50.00, and no payment is made.
        const Money due = row.net_cents - before;
        const auto found = staff.find(row.employee_id);
        const Employee e = found != staff.end() ? found->second : Employee{};
        // Those already paid go into two lists: one for the refusal when nothing is left to pay,
        // the other, with what this file adds for each, for the notes of a file that is written.
        // This is done before the zero check so that fully paid employees appear too.
        if (before.cents > 0) {
            const QString paid =
                QStringLiteral("%1 %2 EUR").arg(e.name.isEmpty() ? row.name : e.name, before.toString());
            paidBefore << paid;
            out.earlier << QStringLiteral("%1 (%2)").arg(paid, due.cents > 0
                                                                    ? QStringLiteral("сега %1 EUR").arg(due.toString())
                                                                    : QStringLiteral("сега нищо"));
        }
        // Comes before the IBAN check, so that an employee who is owed nothing does not hold up
        // the file by having no account.
        if (due.cents <= 0)
            continue;
        // Names are gathered and not returned at the first one, so the user sees in one message
        // everybody whose account is to be filled in.
        if (!iban::isValid(e.iban)) {
            missing << (e.name.isEmpty() ? row.name : e.name);
            continue;
        }
        SepaPayment pay;
        pay.endToEndId = QStringLiteral("TUVEL-SAL-%1-%2").arg(compact).arg(row.employee_id);
        pay.creditor = SepaParty{e.name, iban::normalize(e.iban), {}};
        pay.amount = due;
        pay.remittance = QStringLiteral("Заплата за м. %1").arg(label);
        batch.payments << pay;
        out.employees << row.employee_id;
    }
    // A single employee with pay due and no valid IBAN stops the whole file, even when the others
    // could be paid. Only when nobody is missing does an empty batch get its own reason, which
    // depends on whether earlier files had paid the month.
    if (!missing.isEmpty())
        out.missing = QStringLiteral("Липсва IBAN на: %1.").arg(missing.join(QStringLiteral(", ")));
    else if (batch.payments.isEmpty() && !paidBefore.isEmpty())
        out.missing = QStringLiteral("Няма суми за изплащане за %1: нетните заплати са преведени с по-ранен файл "
                                     "за месеца: %2.")
                          .arg(label, paidBefore.join(QStringLiteral(", ")));
    else if (batch.payments.isEmpty())
        out.missing = QStringLiteral("Няма суми за изплащане за %1.").arg(label);
    return out;
}

} // namespace

QString PayrollService::salaryFileMissing(int year, int month) const
{
    // The whole batch is built and thrown away, so the answer comes from the same conditions that
    // salaryFile applies.
    return salaryBatch(*this, year, month, QDateTime::currentDateTime()).missing;
}

OpResult PayrollService::salaryFile(int year, int month, const QString &path, QStringList *notes) const
{
    try {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        // This first build is made outside the transaction, to have the content to write; the
        // second one inside it confirms that the content still holds.
        const SalaryBatch made = salaryBatch(*this, year, month, QDateTime::currentDateTime());
        if (!made.missing.isEmpty())
            return fail(made.missing);
        const SepaBatch &batch = made.batch;

        // The file takes its name with its record: an earlier file stays when either fails.
        RecordedFiles file(db);
        const QByteArray xml = writeSepaCreditTransfer(batch);
        if (!file.write(path, xml))
            return fail(file.namingFailed() ? file.failure()
                                            : QStringLiteral("Файлът %1 не може да бъде записан.").arg(path));
        return transactPlacing(db, file, [&] {
            // Read again under the lock: a storno or a new posting of the month since changes what the file pays.
            if (const QString refusal = access::denied(db, user, rights::HrEnter); !refusal.isEmpty())
                return fail(refusal);
            // The first build's time is passed again. With the current time the message id could
            // differ by a second, and the comparison below would report a change where there is
            // none.
            const SalaryBatch now = salaryBatch(*this, year, month, batch.created);
            if (!now.missing.isEmpty())
                return fail(now.missing);
            // The bytes show a changed amount, name or account. The document id is compared as
            // well, because a payroll reversed and posted anew with equal figures could give the
            // same bytes, and the transfers would then be recorded under the reversed document.
            if (now.payrollDocument != made.payrollDocument || writeSepaCreditTransfer(now.batch) != xml)
                return fail(QStringLiteral("Ведомостта за %1 се промени, докато файлът се записваше. "
                                           "Запишете файла отново.")
                                .arg(monthLabel(year, month)));
            writeAudit(db, user,
                       QStringLiteral("Файл за изплащане на заплати за %1 (%2)")
                           .arg(monthLabel(year, month))
                           .arg(countOf(batch.payments.size(), QStringLiteral("превод"), QStringLiteral("превода"))),
                       QStringLiteral("payroll"), made.payrollDocument);
            // What the file pays, for a file of the month after this payroll is reversed.
            db.exec(QStringLiteral("DELETE FROM salary_transfers WHERE document_id = ?"), {made.payrollDocument});
            // The document's earlier records were just deleted, so writing its file twice does not
            // count the pay twice. The amounts come from the first build and the employees from
            // the second; they line up because both builds gave the same content.
            for (qsizetype i = 0; i < batch.payments.size(); ++i)
                db.exec(QStringLiteral("INSERT INTO salary_transfers (document_id, year, month, employee_id, "
                                       "amount_cents) VALUES (?, ?, ?, ?, ?)"),
                        {made.payrollDocument, year, month, now.employees.at(i), batch.payments.at(i).amount.cents});
            // The notes are optional. The message matters when an earlier file was made but not
            // sent: this one holds only the difference, so 1000.00 before and 100.00 now pay the
            // full 1100.00 only together.
            if (notes && !now.earlier.isEmpty())
                *notes << QStringLiteral("По-ранен файл за %1 е превел: %2. Ако той не е изпратен към банката, "
                                         "изпратете и него: двата заедно плащат дължимото.")
                              .arg(monthLabel(year, month), now.earlier.join(QStringLiteral(", ")));
            return OpResult{batch.payments.size(), {}};
        });
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

OpResult PayrollService::exportPayslips(int year, int month, const QString &path,
                                       const std::function<QByteArray(const Payroll &payroll, QList<qint64> *persons)> &make) const
{
    try {
        // They carry the staff's pay.
        if (const QString refusal = access::denied(db, user, rights::HrView); !refusal.isEmpty())
            return fail(refusal);
        // Taken before the staff is read: an erasure committed from here on refuses the file.
        const ErasureWatch watch(db, PersonTable::Employees);
        const Payroll p = payroll(year, month);
        QList<qint64> persons;
        // The callback returns the pages and fills `persons` with the employee of each; that list
        // serves as the page count, as the set checked for erasure and as the figure in the audit
        // record.
        const QByteArray pdf = make(p, &persons);
        const qsizetype count = persons.size();
        // No pages is not an error: the result has id 0, and nothing is written or recorded. It is
        // asked before the empty content below, which with pages expected means that painting
        // failed.
        if (count <= 0)
            return {};
        if (pdf.isEmpty())
            return fail(QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(QDir::toNativeSeparators(path)));
        // The file takes its name with its record: an earlier file stays when either fails.
        RecordedFiles file(db);
        if (!file.write(path, pdf))
            return fail(file.failure());
        return transactPlacing(db, file, [&] {
            // The right is asked for again inside the transaction, since it may have been
            // withdrawn while the pages were being painted and written.
            if (const QString refusal = access::denied(db, user, rights::HrView); !refusal.isEmpty())
                return fail(refusal);
            // Only the people on the pages are asked about, so the erasure of somebody else in the
            // meantime does not refuse the file.
            if (const QString erased = watch.erasedSince(QSet<qint64>(persons.cbegin(), persons.cend()));
                !erased.isEmpty())
                return fail(erased);
            // The record points to the payroll document only when the payslips came from a stored
            // one; for a month calculated on the spot the document id is 0 and the reference stays
            // blank.
            writeAudit(db, user,
                       QStringLiteral("Записани фишове за заплати за %1 (%2): %3")
                           .arg(monthLabel(year, month),
                                countOf(count, QStringLiteral("служител"), QStringLiteral("служители")),
                                QFileInfo(path).fileName()),
                       p.document_id > 0 ? QStringLiteral("payroll") : QString(), p.document_id);
            return OpResult{count, {}};
        });
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

} // namespace tuvel
