// The notifications of employment contracts: derived from the personnel data on every read, written into the
// register's XML file, and marked when submitted.

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/payrollsets.h"
#include "services/company.h"
#include "services/declarationparts.h"
#include "services/declarations.h"
#include "services/hrparts.h"
#include "services/support.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

using namespace declarations;

// Any kind other than 1 or 2 reads as a termination. The text is shown to users in lower case too,
// in the refusals of employmentFile and the audit line of unmarkSent.
QString EmploymentRecord::title() const
{
    if (kind == 1)
        return QStringLiteral("Сключен трудов договор");
    if (kind == 2)
        return QStringLiteral("Изменение");
    return QStringLiteral("Прекратяване");
}

namespace {

// The same three values identify a row of employment_records_sent, so a derived record finds its
// mark by this key. The colons keep neighbours apart: employee 1 with kind 2 is "1:2:0", never to
// be confused with employee 12.
QString recordKey(qint64 employee, int kind, qint64 ref)
{
    return QStringLiteral("%1:%2:%3").arg(employee).arg(kind).arg(ref);
}

// The same number is passed as the lower and the upper bound, so a code one digit short or long
// fails.
bool exactly(const QString &text, int n)
{
    return DeclarationService::digits(text, n, n);
}

QString isoOrEmpty(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// One element of the file. Control characters cannot stand in XML 1.0 text, so they are dropped.
QString element(const QString &tag, const QString &value)
{
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        // Tab and line breaks lie below 0x20 as well, so they are dropped along with the rest and
        // the text on both sides is joined.
        if (c.unicode() >= 0x20)
            clean.append(c);
    }
    return DeclarationService::xml(tag, clean);
}

// An event of one employee before it is tested against the register's start. ref is the
// agreement's id for a change and 0 for a conclusion or termination; days is added to the date to
// get the record's second date; extra holds a problem already known when the event is made.
struct Candidate {
    int kind;
    qint64 ref;
    QDate date;
    int days;
    QString code;
    Money salary;
    QString extra;
};

// Paid-leave working days from 1 January of the day's year to the day.
int usedLeave(const Database &db, qint64 employee, const QDate &day)
{
    const QDate first(day.year(), 1, 1);
    // Takes each absence that overlaps the span, even one begun the year before. The dates are ISO
    // text, which sorts in date order, so comparing strings is enough.
    QSqlQuery q = db.exec(QStringLiteral("SELECT from_date, to_date FROM absences WHERE employee_id = ? AND kind = ? "
                                         "AND to_date >= ? AND from_date <= ?"),
                          {employee, absencekind::PaidLeave, first.toString(Qt::ISODate), day.toString(Qt::ISODate)});
    int days = 0;
    while (q.next()) {
        const QDate from = QDate::fromString(q.value(0).toString(), Qt::ISODate);
        const QDate to = QDate::fromString(q.value(1).toString(), Qt::ISODate);
        // The absence is cut to the span before counting: leave from 28 December to 5 January,
        // asked for a day in March, counts only the working days of 1 to 5 January.
        days += PayrollService::workingDays(std::max(from, first), std::min(to, day));
    }
    return days;
}

// Years, months and days of service up to the end day inclusive, as "YYMMDD".
QString service(const QDate &hired, const QDate &end)
{
    if (!hired.isValid() || !end.isValid() || hired > end)
        return QStringLiteral("000000");
    // The day after the end makes the last day count: hired and left on the same day gives
    // "000001". Hired 15.03.2020 and left 20.05.2023 is measured to 21.05.2023: 3 years to
    // 15.03.2023, 2 months to 15.05.2023, 6 days, so "030206".
    const QDate after = end.addDays(1);
    int years = 0;
    // Each try counts from the hiring date itself, not from the previous result. Someone hired on
    // 29 February would otherwise slip to the 28th after the first year and stay there in leap
    // years.
    while (hired.addYears(years + 1) <= after)
        ++years;
    const QDate a = hired.addYears(years);
    int months = 0;
    while (a.addMonths(months + 1) <= after)
        ++months;
    const qint64 days = a.addMonths(months).daysTo(after);
    return QStringLiteral("%1%2%3")
        .arg(years, 2, 10, QLatin1Char('0'))
        .arg(months, 2, 10, QLatin1Char('0'))
        .arg(days, 2, 10, QLatin1Char('0'));
}

} // namespace

// Gathers the possible events of each labour contract, drops those outside the register, and
// attaches to each the problems that keep it out of a file. A record with problems is still
// returned, so that the user can see what to complete; employmentFile is where it is refused.
QList<EmploymentRecord> DeclarationService::employmentRecords(bool onlyPending) const
{
    // Read once for all employees. A key that is absent yields an invalid date, and that is what
    // makes a record pending.
    QHash<QString, QDate> sent;
    QSqlQuery marks = db_.exec(QStringLiteral("SELECT employee_id, doc_type, ref_id, sent_on FROM employment_records_sent"));
    while (marks.next())
        sent.insert(recordKey(marks.value(0).toLongLong(), marks.value(1).toInt(), marks.value(2).toLongLong()),
                    QDate::fromString(marks.value(3).toString(), Qt::ISODate));
    const DeclarationSettings company = settings();
    const PayrollService payroll{db_, login_};

    QList<EmploymentRecord> records;
    for (const Employee &e : payroll.employees()) {
        if (e.contract_kind != contractkind::Labour)
            continue;
        const InsuredData d = insured(e.id);
        const PersonName name = nameParts(e.name);
        // Problems of the person, which hold for every record of theirs. The codes in missing are
        // kept apart because a termination does not carry them.
        QStringList base;
        if (!exactly(e.egn.trimmed(), 10))
            base << QStringLiteral("няма ЕГН (ЛНЧ) от 10 цифри");
        if (name.first.isEmpty() || name.last.isEmpty())
            base << QStringLiteral("името е без фамилия");
        // The employee's own code wins over the company's. employmentFile makes the same choice,
        // and the two must agree or the code checked here is not the one written.
        const QString kid = d.kid.isEmpty() ? company.kid : d.kid;
        QStringList missing;
        if (!exactly(d.nkpd, 8))
            missing << QStringLiteral("код по НКПД");
        if (!exactly(kid, 4))
            missing << QStringLiteral("код на дейността");
        if (!exactly(d.ekatte, 5))
            missing << QStringLiteral("код по ЕКАТТЕ");

        // The conclusion is dated by the contract, or by the hiring when there is no contract
        // date, while the salary is the one in force on the hiring day.
        QList<Candidate> events{{1, 0, e.contract_date.isValid() ? e.contract_date : e.hired_on, 3, d.contract_basis,
                                 payroll.salaryAt(e, e.hired_on), {}}};
        // An employee may have several agreements, so each one's id becomes the record's ref and
        // each is marked as sent on its own.
        QSqlQuery q = db_.exec(QStringLiteral("SELECT id, change_date, salary_cents, basis_code FROM employee_agreements "
                                              "WHERE employee_id = ? ORDER BY change_date, id"),
                               {e.id});
        while (q.next())
            events.append({2, q.value(0).toLongLong(), QDate::fromString(q.value(1).toString(), Qt::ISODate), 3,
                           q.value(3).toString(), Money{q.value(2).toLongLong()}, {}});
        // A termination needs two codes: the contract's basis goes in as the record's code and is
        // checked with the others below, while the reason for ending is checked here and passed on
        // as extra.
        if (e.left_on.isValid())
            events.append({3, 0, e.left_on, 7, d.contract_basis, Money{},
                           exactly(d.end_reason, 3) ? QString()
                                                    : QStringLiteral("няма код на основанието за прекратяване")});

        for (const Candidate &c : events) {
            // Each event is judged by its own date: a contract concluded before the register's
            // start gives no conclusion, but its later changes and termination are still listed.
            if (!c.date.isValid() || c.date < RegisterStart)
                continue;
            // The values are given by position, so their order must follow the fields of
            // EmploymentRecord. The last one copies base, and what is added below stays with this
            // record alone.
            EmploymentRecord r{e.id, e.name, c.kind, c.ref, c.date, c.date.addDays(c.days),
                               sent.value(recordKey(e.id, c.kind, c.ref)), c.code, c.salary, base};
            if (!c.extra.isEmpty())
                r.problems << c.extra;
            if (!exactly(c.code, 3))
                r.problems << (c.kind == 2 ? QStringLiteral("няма код на основанието за изменение")
                                           : QStringLiteral("няма код на основанието на договора"));
            // Kind 3 is exempt because employmentFile writes none of these codes for a
            // termination.
            if (c.kind != 3 && !missing.isEmpty())
                r.problems << QStringLiteral("липсва ") + missing.join(QStringLiteral(", "));
            if (onlyPending && r.sentOn.isValid())
                continue;
            records.append(r);
        }
    }
    // Records of one employee on the same day keep the order in which they were added: conclusion,
    // changes by id, termination.
    std::stable_sort(records.begin(), records.end(), [](const EmploymentRecord &a, const EmploymentRecord &b) {
        return a.date != b.date ? a.date < b.date : a.employeeId < b.employeeId;
    });
    return records;
}

QString DeclarationService::employmentFileName() const
{
    return QStringLiteral("ETZ%1.XML").arg(CompanyService{db_}.info().eik.trimmed());
}

// All or nothing: a single record with problems refuses the whole file, with an empty result and
// the message in error, which may be null. Callers therefore filter first, as exportTo does.
// Nothing is marked as sent here.
QByteArray DeclarationService::employmentFile(const QList<EmploymentRecord> &records, QString *error) const
{
    const auto refuse = [&](const QString &message) {
        if (error)
            *error = message;
        return QByteArray();
    };
    if (records.isEmpty())
        return refuse(QStringLiteral("Няма трудови записи за подаване."));
    const QString eik = CompanyService{db_}.info().eik.trimmed();
    // Two calls, because lengths 11 and 12 must be refused while 9, 10 and 13 pass.
    if (!digits(eik, 9, 10) && !digits(eik, 13, 13))
        return refuse(QStringLiteral("Фирмата няма ЕИК от 9, 10 или 13 цифри: „Файл › Данни за фирмата“."));
    for (const EmploymentRecord &r : records) {
        if (!r.problems.isEmpty())
            return refuse(QStringLiteral("%1, %2: %3.")
                              .arg(r.name, r.title().toLower(), r.problems.join(QStringLiteral("; "))));
    }
    const QHash<qint64, Employee> staff = staffOf(db_, login_);
    const DeclarationSettings company = settings();
    const hr::LeaveYears leaveYears(db_);

    QString body = QStringLiteral("<etzemploy>") + element(QStringLiteral("eik"), eik) + QStringLiteral("<contract>");
    for (const EmploymentRecord &r : records) {
        // The record supplies only its kind, date, code and salary; names, identifiers and the
        // other codes are read again from the current personnel data.
        const Employee e = staff.value(r.employeeId);
        const InsuredData d = insured(r.employeeId);
        const PersonName name = nameParts(e.name);
        QString row = element(QStringLiteral("employtype"), QStringLiteral("01"))
                      + element(QStringLiteral("codecorrection"), QStringLiteral("0"))
                      + element(QStringLiteral("documenttype"), QString::number(r.kind))
                      + element(QStringLiteral("egn"), e.egn.trimmed())
                      + element(QStringLiteral("egntype"), QString::number(d.id_kind))
                      + element(QStringLiteral("firstname"), name.first);
        if (!name.middle.isEmpty())
            row += element(QStringLiteral("secondname"), name.middle);
        row += element(QStringLiteral("thirdname"), name.last)
               + element(QStringLiteral("contractdate"),
                         isoOrEmpty(e.contract_date.isValid() ? e.contract_date : e.hired_on))
               + element(QStringLiteral("contracttype"), r.code);
        // A termination closes with the leave used, the end and the length of service; the other
        // two kinds describe the terms of work instead.
        if (r.kind == 3) {
            row += element(QStringLiteral("usedvacation"), QString::number(usedLeave(db_, r.employeeId, r.date)))
                   + element(QStringLiteral("enddate"), isoOrEmpty(r.date))
                   + element(QStringLiteral("endreason"), d.end_reason)
                   + element(QStringLiteral("experience"), service(e.hired_on, r.date));
        } else {
            row += element(QStringLiteral("begindate"), isoOrEmpty(e.hired_on));
            // Only a contract with a term has this element; without a valid date it is left out,
            // not written empty.
            if (d.term_date.isValid())
                row += element(QStringLiteral("termdate"), isoOrEmpty(d.term_date));
            if (r.kind == 2)
                row += element(QStringLiteral("changedate"), isoOrEmpty(r.date))
                       + element(QStringLiteral("entrydate"), isoOrEmpty(r.date));
            // Hours are held between 1 and 8, so 0 is written as 1 and 12 as 8, and the leave is
            // at least 1 day. The leave is that of the year of the record's date, not of today.
            row += element(QStringLiteral("salary"), plain(r.salary))
                   + element(QStringLiteral("codenkpd"), d.nkpd)
                   + element(QStringLiteral("codekid"), d.kid.isEmpty() ? company.kid : d.kid)
                   + element(QStringLiteral("codeekatte"), d.ekatte)
                   + element(QStringLiteral("codehours"), QStringLiteral("1"))
                   + element(QStringLiteral("workinghours"), QString::number(std::clamp(e.hours_per_day, 1, 8)))
                   + element(QStringLiteral("vacationdays"), QString::number(std::max(leaveYears.days(e, r.date.year()), 1)));
        }
        body += QStringLiteral("<rowenum>") + row + QStringLiteral("</rowenum>");
    }
    body += QStringLiteral("</contract></etzemploy>");
    return xmlFile(body);
}

// Marking a record again moves its mark to the new day and user instead of failing on the
// duplicate. The marks and the audit line are written in one transaction, and the result carries
// the number of records, not an id.
OpResult DeclarationService::markSent(const QList<EmploymentRecord> &records, const QDate &day) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    // An invalid day would be stored as empty text and read back as no date, so employmentRecords
    // would go on listing the records as pending.
    if (!day.isValid())
        return fail(QStringLiteral("Въведете деня на подаване."));
    return transact(db_, [&]() -> OpResult {
        for (const EmploymentRecord &r : records)
            db_.exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, ref_id, sent_on, "
                                    "sent_by) VALUES (?, ?, ?, ?, ?) ON CONFLICT (employee_id, doc_type, ref_id) DO "
                                    "UPDATE SET sent_on = excluded.sent_on, sent_by = excluded.sent_by"),
                     {r.employeeId, r.kind, r.refId, day.toString(Qt::ISODate), login_});
        writeAudit(db_, login_,
                   QStringLiteral("Подадени трудови записи към регистъра на заетостта: %1").arg(records.size()));
        return OpResult{qint64(records.size()), {}};
    });
}

// Removing the mark is enough to make the record pending again, since employmentRecords derives
// everything else. Succeeds without an audit line when there was no mark.
OpResult DeclarationService::unmarkSent(qint64 employeeId, int kind, qint64 refId) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        // A record never marked as submitted is no change.
        if (db_.exec(QStringLiteral("DELETE FROM employment_records_sent WHERE employee_id = ? AND doc_type = ? AND "
                                    "ref_id = ?"),
                     {employeeId, kind, refId})
                .numRowsAffected()
            > 0) {
            const QString name =
                db_.scalar(QStringLiteral("SELECT name FROM employees WHERE id = ?"), {employeeId}).toString();
            // A blank record serves only to turn the kind into its title for the audit line.
            EmploymentRecord record;
            record.kind = kind;
            const QString title = record.title().toLower();
            writeAudit(db_, login_, QStringLiteral("Трудов запис на %1 (%2) отново за подаване").arg(name, title),
                       QStringLiteral("employee"), employeeId);
        }
        return OpResult{employeeId, {}};
    });
}

// Stores the code that employmentRecords reads for a change and without which the record cannot
// enter a file. A mark already set for the agreement is left as it is, so a record sent before
// does not become pending by this.
OpResult DeclarationService::setAgreementBasis(qint64 agreementId, const QString &code) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    const QString trimmed = code.trimmed();
    if (!exactly(trimmed, 3))
        return fail(QStringLiteral("Кодът на основанието за изменение е 3 цифри."));
    return transact(db_, [&]() -> OpResult {
        QSqlQuery q = db_.exec(QStringLiteral("SELECT e.id, e.name, a.change_date FROM employee_agreements a "
                                              "JOIN employees e ON e.id = a.employee_id WHERE a.id = ?"),
                               {agreementId});
        if (!q.next())
            return fail(QStringLiteral("Споразумението не съществува."));
        const qint64 employeeId = q.value(0).toLongLong();
        // Composed before the update from the row just read. Both texts are put in by one arg
        // call, so a percent sign in a name is not taken for a placeholder.
        const QString what = QStringLiteral("Основание за изменение %1 на споразумението с %2 от %3")
                                 .arg(trimmed, q.value(1).toString(), dateText(fromIsoDate(q.value(2).toString())));
        // Ends the read before the same table is written; the values needed have been copied out
        // by now.
        q.finish();
        db_.exec(QStringLiteral("UPDATE employee_agreements SET basis_code = ? WHERE id = ?"), {trimmed, agreementId});
        writeAudit(db_, login_, what, QStringLiteral("employee"), employeeId);
        return OpResult{agreementId, {}};
    });
}

} // namespace tuvel
