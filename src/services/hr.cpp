/*
 * Keeps the staff data that payroll is worked out from: insurance profiles with dated rates, pay
 * elements, employee files, salary agreements and the entries of a month. Each saving or deleting
 * method runs in one `transact` call: it asks for the access right first, then checks the input,
 * writes, and leaves an audit record. Changes that reach into a payroll already worked out are
 * refused: the helpers in `hr` look for drafts and posted payrolls in the months concerned, and
 * their answer must come before the write. A refusal travels as text, and an empty text means go
 * on. Leave days are kept as steps by year, read through `LeaveYears`, with the latest step
 * repeated on the employee's row.
 */
#include "hr.h"

#include "chart.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "gdpr.h"
#include "hrparts.h"
#include "legalparams.h"
#include "payrollkeys.h"
#include "support.h"

#include <algorithm>

namespace tuvel {

namespace hr {

// `simplified` trims the ends and turns inner runs of white space, line breaks included, into one
// space. Qt binds a null QString as SQL NULL, so the result passes through `textNotNull` before it
// goes to a column.
QString text(const QString &value)
{
    return textNotNull(value.simplified());
}

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

// An id of zero or less loads the years of the whole staff, so a caller going over many employees
// needs one query. The id is bound twice, once for that test and once for the match.
LeaveYears::LeaveYears(const Database &db, qint64 employeeId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT employee_id, from_year, days FROM employee_leave_years WHERE ? <= 0 OR "
                                         "employee_id = ?"),
                          {employeeId, employeeId});
    while (q.next())
        years_[q.value(0).toLongLong()].insert(q.value(1).toInt(), q.value(2).toInt());
}

// A row holds from its year until the next row's year, and the first row also serves the years
// before it. With 20 days from 2022 and 25 from 2024, 2023 gives 20, 2025 gives 25 and 2021 gives
// 20. An employee without rows gets the days on his own record.
int LeaveYears::days(const Employee &e, int year) const
{
    const auto found = years_.constFind(e.id);
    if (found == years_.constEnd() || found->isEmpty())
        return e.leave_days;
    // `upperBound` finds the first step after the year, so the one before it is in force. At the
    // beginning there is no earlier step, and `std::prev` would leave the map. The map is not
    // empty here, as that case has returned above.
    auto after = found->upperBound(year);
    return after == found->constBegin() ? after.value() : std::prev(after).value();
}

// Goes through the payroll service's list until the id matches, so the cost grows with the staff:
// fetch the employee once per operation and keep the result. No match gives an empty optional,
// which callers must test before reading it.
std::optional<Employee> employee(const Database &db, const QString &login, qint64 id)
{
    for (const Employee &e : PayrollService{db, login}.employees()) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

namespace {

// The refusal naming the month of the draft payroll dated `draft` (an ISO date, or null for none).
QString draftRefusal(const QVariant &draft, const QString &change)
{
    // `MIN` over no rows still yields a row, holding NULL, so a null value is how "no draft"
    // arrives here. It becomes the empty text that callers take as leave to go on.
    if (!draft.isValid() || draft.isNull())
        return {};
    const QDate date = fromIsoDate(draft.toString());
    return QStringLiteral("Ведомостта за %1 е в чернова, а %2 засяга този месец. Първо изтрийте черновата, а след "
                          "промяната изчислете ведомостта отново.")
        .arg(Period{date.year(), date.month(), false, {}}.label(), change);
}

} // namespace

// Widens the range to whole months, since a payroll covers its month whatever day it is dated: 15
// March to 2 May is searched from 1 March to 31 May. Of several drafts the earliest is named, so
// the user may have to delete them one after another.
QString draftChanged(const Database &db, const QDate &from, const QDate &to, const QString &change)
{
    const QDate first(from.year(), from.month(), 1);
    const QDate last = QDate(to.year(), to.month(), 1).addMonths(1).addDays(-1);
    return draftRefusal(db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM documents d WHERE d.type_code = ? AND ")
                                      + docstatus::draftsIndexed(QStringLiteral("d"))
                                      + QStringLiteral(" AND d.doc_date BETWEEN ? AND ?"),
                                  {doctype::Payroll, isoDate(first), isoDate(last)}),
                        change);
}

// Looks for a draft of whatever month that has a line for this employee, as a change in the file
// has no month of its own. With nothing in `changed` it returns before the query, so a new phone
// number can be saved while a draft exists.
QString draftHolds(const Database &db, qint64 employeeId, const QStringList &changed, const QString &name)
{
    if (changed.isEmpty())
        return {};
    const QVariant draft = db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM documents d JOIN payroll_lines l ON "
                                                    "l.document_id = d.id WHERE d.type_code = ? AND ")
                                         + docstatus::draftsIndexed(QStringLiteral("d"))
                                         + QStringLiteral(" AND l.employee_id = ?"),
                                     {doctype::Payroll, employeeId});
    // Joins the changes as a sentence would: commas between them and „и“ before the last. Three
    // changes a, b, c read "a, b и c", two read "a и b", and one stands alone.
    QString what = changed.first();
    for (qsizetype i = 1; i < changed.size(); ++i)
        what += (i + 1 == changed.size() ? QStringLiteral(" и ") : QStringLiteral(", ")) + changed.at(i);
    return draftRefusal(draft, QStringLiteral("промяната на %1 на %2").arg(what, name));
}

// Gives the first day of the latest month in the range whose payroll is in force, or an invalid
// date when there is none. Stornos are left out, and so are payrolls that a storno has reversed,
// so reversing a payroll opens its month again. The range is widened to whole months as in
// `draftChanged`.
QDate lastPostedMonth(const Database &db, const QDate &from, const QDate &to)
{
    const QDate first(from.year(), from.month(), 1);
    const QDate last = QDate(to.year(), to.month(), 1).addMonths(1).addDays(-1);
    const QVariant posted =
        db.scalar(QStringLiteral("SELECT MAX(d.doc_date) FROM documents d WHERE d.type_code = ? AND d.status = ? AND "
                                 "d.doc_date BETWEEN ? AND ? AND d.storno_of IS NULL AND ")
                      + reversal::notReversed(QStringLiteral("d.id")),
                  {doctype::Payroll, docstatus::Posted, isoDate(first), isoDate(last)});
    if (!posted.isValid() || posted.isNull())
        return {};
    const QDate date = fromIsoDate(posted.toString());
    return QDate(date.year(), date.month(), 1);
}

} // namespace hr

namespace {

// One hundred percent as a `Decimal` counts it, in millionths: 100 × 1,000,000.
const qint64 FullPercent = 100000000;

// Admits Latin letters and digits, and beyond ASCII whatever Unicode counts as a letter or number,
// so Cyrillic codes pass. Blanks, dots and other signs are refused: the code becomes the middle
// part of a parameter key such as `ins.%1.employee`, whose parts are set off by dots. The limit of
// 8 counts QChars.
bool validProfileCode(const QString &code)
{
    if (code.isEmpty() || code.size() > 8)
        return false;
    for (const QChar c : code) {
        if (c.unicode() < 0x80) {
            if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                  || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
                return false;
        } else if (!c.isLetterOrNumber()) {
            return false;
        }
    }
    return true;
}

// The rate as stored in the legal parameters: a decimal point, no trailing zeros.
QString storedRate(const Decimal &rate)
{
    return rate.toString().replace(QLatin1Char(','), QLatin1Char('.'));
}

// March 2024 reads "03.2024". The month must be 1 to 12: an invalid QDate gives an empty text.
QString monthText(int year, int month)
{
    return QDate(year, month, 1).toString(QStringLiteral("MM.yyyy"));
}

} // namespace

// Creates a profile or renames an existing one, and sets both its rates from the given date. The
// rates live in the legal parameters under two keys made from the code, not in the profile's row,
// which is how `profiles` can read them for a chosen date.
OpResult HrService::saveProfile(const QString &codeText, const QString &nameText, const Decimal &employeeRate,
                                const Decimal &employerRate, const QDate &validFrom) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Tidied and put in capitals before the checks, so that "a1 " and "A1" reach the same
        // profile instead of making two.
        const QString code = codeText.simplified().toUpper();
        const QString name = nameText.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!validProfileCode(code) || name.isEmpty())
            return fail(QStringLiteral("Въведете код до 8 букви и цифри и наименование."));
        // The general profile has rates under keys of its own, as `profiles` shows. Saved here,
        // they would land under keys that `profiles` does not read for it.
        if (code == insprofile::General)
            return fail(QStringLiteral("Вноските за трета категория труд се сменят от „Законови параметри“."));
        // Both ends are allowed: 0 % is a valid rate, and so is 100 %.
        const auto inRange = [](const Decimal &r) { return r.micros >= 0 && r.micros <= FullPercent; };
        if (!inRange(employeeRate) || !inRange(employerRate) || !validFrom.isValid())
            return fail(QStringLiteral("Въведете вноските в проценти и датата, от която важат."));

        // A known code gets the new name and keeps its place in the list; a new one is given sort
        // 100.
        db.exec(QStringLiteral("INSERT INTO insurance_profiles (code, name, sort) VALUES (?, ?, 100) "
                               "ON CONFLICT (code) DO UPDATE SET name = excluded.name"),
                {code, name});
        // Drives both the keys and the writes, so the two rates are treated alike. The rates are
        // references to the method's arguments, which outlive the callback below. The titles are
        // plain UTF-8 literals, hence `fromUtf8` where they are used.
        const struct {
            const Decimal &rate;
            const char *title;
            const char *suffix;
        } parts[] = {{employeeRate, "за сметка на лицето, %", "employee"},
                     {employerRate, "за сметка на работодателя без ТЗПБ, %", "employer"}};
        QStringList keys;
        for (const auto &part : parts)
            keys << payrollkey::ofProfile(code, QLatin1String(part.suffix));
        // Both rates are written inside the callback handed to `postedRefusal`, together with
        // their keys and the date, and not ahead of it. A text coming back fails the whole save,
        // and no audit record is written.
        const QString posted = legal::postedRefusal(db, keys, validFrom, [&] {
            for (const auto &part : parts) {
                const QString key = payrollkey::ofProfile(code, QLatin1String(part.suffix));
                db.exec(QStringLiteral("INSERT OR IGNORE INTO legal_param_defs (key, title, section, kind, basis, "
                                       "sort) VALUES (?, ?, 'Заплати', 'percent', 'въведено от фирмата', 60)"),
                        {key, QStringLiteral("%1: %2").arg(name, QString::fromUtf8(part.title))});
                // A rate belongs to its key and its first day. Saving again for the same day
                // replaces that rate, while rates from other days stay, so earlier months keep the
                // figures they were worked out with.
                db.exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES (?, ?, ?) "
                                       "ON CONFLICT (key, valid_from) DO UPDATE SET value = excluded.value"),
                        {key, isoDate(validFrom), storedRate(part.rate)});
            }
        });
        if (!posted.isEmpty())
            return fail(posted);
        writeAudit(db, user,
                   QStringLiteral("Вид осигурен %1 „%2“: %3 % и %4 %")
                       .arg(code, name, employeeRate.toString(), employerRate.toString()),
                   QStringLiteral("insurance_profile"));
        return {};
    });
}

// Lists the profiles with the rates in force on `date`. A profile lacking one of the two rates on
// that day is still listed, with `has_rates` false and both rates left at their defaults, so
// callers must look at the flag before using them.
QList<InsuranceProfile> HrService::profiles(const QDate &date) const
{
    QList<InsuranceProfile> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, name FROM insurance_profiles ORDER BY sort, code"));
    while (q.next())
        list << InsuranceProfile{q.value(0).toString(), q.value(1).toString(), {}, {}, false};
    for (InsuranceProfile &p : list) {
        const bool general = p.code == insprofile::General;
        const QString employeeKey =
            general ? QStringLiteral("payroll.employee_rate") : QStringLiteral("ins.%1.employee").arg(p.code);
        const QString employerKey =
            general ? QStringLiteral("payroll.employer_rate") : QStringLiteral("ins.%1.employer").arg(p.code);
        // Counts keys, not rows, since one key may have several dated rates. With employee rates
        // from 2023 and 2024 and no employer rate, a count of rows would give 2 and pass for
        // complete; the distinct count gives 1.
        p.has_rates = db.scalar(QStringLiteral("SELECT COUNT(DISTINCT key) FROM legal_params WHERE key IN (?, ?) "
                                               "AND valid_from <= ?"),
                                {employeeKey, employerKey, isoDate(date)})
                          .toInt()
            == 2;
        if (p.has_rates) {
            p.employee_rate = legal::decimal(db, employeeKey, date);
            p.employer_rate = legal::decimal(db, employerKey, date);
        }
    }
    return list;
}

QString HrService::profileName(const QString &code) const
{
    return db.scalar(QStringLiteral("SELECT name FROM insurance_profiles WHERE code = ?"), {code}).toString();
}

QString HrService::contractKind(qint64 employeeId) const
{
    return db.scalar(QStringLiteral("SELECT contract_kind FROM employees WHERE id = ?"), {employeeId}).toString();
}

// Creates a pay element or overwrites the one with the same code. What `rate_micros` means depends
// on `calc`: a percentage on top for overtime, a sum per hour for hourly pay. A fixed element
// needs no rate, as its amount comes with each entry in `addEntry`.
OpResult HrService::saveElement(const PayElement &element) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString code = element.code.simplified().toUpper();
        const QString name = element.name.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Кодът на елемента"), code, textbound::Code},
            {QStringLiteral("Наименованието на елемента"), name, textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // `simplified` has already turned tabs and line breaks into spaces, so looking for a plain
        // space finds them too.
        if (code.isEmpty() || code.contains(QLatin1Char(' ')) || name.isEmpty())
            return fail(QStringLiteral("Въведете код без интервали и наименование на елемента."));
        const bool knownKind = element.kind == paykind::Earning || element.kind == paykind::Deduction;
        const bool knownCalc = element.calc == paycalc::Fixed || element.calc == paycalc::Overtime
            || element.calc == paycalc::Hourly;
        if (!knownKind || !knownCalc)
            return fail(QStringLiteral("Изберете вид и начин на изчисляване."));
        // A deduction must be a fixed sum and name an account that can be posted to. Both
        // conditions stand in one test, so an hourly deduction is refused even with a good
        // account.
        if (element.kind == paykind::Deduction
            && (element.calc != paycalc::Fixed || !hr::postable(db, element.account)))
            return fail(QStringLiteral("Удръжката е сума и има сметка, по която се отнася."));
        if (element.calc == paycalc::Overtime && element.rate_micros.micros <= 0)
            return fail(QStringLiteral("Въведете увеличението в проценти."));
        if (element.calc == paycalc::Hourly && element.rate_micros.micros <= 0)
            return fail(QStringLiteral("Въведете сумата за час."));
        // The fields other than the code are replaced, `active` among them. Saving an element as
        // inactive thus retires it: `addEntry` no longer takes it, while entries made before still
        // find its row through the code.
        db.exec(QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc, rate_micros, account, basis, active) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (code) DO UPDATE SET name = excluded.name, "
                               "kind = excluded.kind, calc = excluded.calc, rate_micros = excluded.rate_micros, "
                               "account = excluded.account, basis = excluded.basis, active = excluded.active"),
                {code, name, element.kind, element.calc, element.rate_micros.micros, hr::text(element.account),
                 hr::text(element.basis), element.active ? 1 : 0});
        writeAudit(db, user, QStringLiteral("Елемент на заплатата %1 „%2“").arg(code, name),
                   QStringLiteral("pay_element"));
        return {};
    });
}

// The select list and the numbers in `q.value` go together: a column put in the middle shifts
// those after it.
QList<PayElement> HrService::elements(bool activeOnly) const
{
    QList<PayElement> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, name, kind, calc, rate_micros, account, basis, active FROM "
                                         "pay_elements%1 ORDER BY kind DESC, code")
                              .arg(activeOnly ? QStringLiteral(" WHERE active = 1") : QString()));
    while (q.next()) {
        PayElement e;
        e.code = q.value(0).toString();
        e.name = q.value(1).toString();
        e.kind = q.value(2).toString();
        e.calc = q.value(3).toString();
        e.rate_micros = Decimal{q.value(4).toLongLong()};
        e.account = q.value(5).toString();
        e.basis = q.value(6).toString();
        e.active = q.value(7).toLongLong() != 0;
        list << e;
    }
    return list;
}

QString HrService::contractTitle(const QString &kind)
{
    return contractkind::title(kind);
}

// Tells whether a payroll in force exists for the month, by the same rule as `lastPostedMonth`:
// posted, not itself a storno and not reversed by one. After a storno the month counts as open
// again. `month` must be 1 to 12, or the dates compared are invalid.
bool HrService::monthPosted(int year, int month) const
{
    const QDate first(year, month, 1);
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? AND "
                                    "d.status = ? AND d.doc_date BETWEEN ? AND ? AND d.storno_of IS NULL AND ")
                         + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')'),
                     {doctype::Payroll, docstatus::Posted, isoDate(first), isoDate(first.addMonths(1).addDays(-1))})
        .toBool();
}

// The posted month is tested first, since deleting a draft would not help there. The first day is
// given as both ends of the range, which `draftChanged` widens to the whole month. `entry` is the
// wording of the change that goes into the draft's refusal.
QString HrService::entryRefusal(int year, int month, const QString &entry) const
{
    if (monthPosted(year, month))
        return QStringLiteral("Ведомостта за месеца е осчетоводена.");
    const QDate first(year, month, 1);
    return hr::draftChanged(db, first, first, entry);
}

// An unknown employee gives 0. Otherwise the steps of this employee alone are loaded, and the
// year's is picked as `LeaveYears::days` describes.
int HrService::leaveDaysIn(qint64 employeeId, int year) const
{
    const std::optional<Employee> e = hr::employee(db, user, employeeId);
    return e ? hr::LeaveYears(db, employeeId).days(*e, year) : 0;
}

// Saves the employee's file, with `file.leave_days` understood as the leave from `fromYear` on.
// Changes that affect pay are refused while a draft payroll holds the employee; contact details,
// contract number and date, and leave days pass. The stored employee is read first, since both the
// list of changes and the leave steps are measured against it.
OpResult HrService::setFile(qint64 employeeId, const EmployeeFile &file, int fromYear) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<Employee> stored = hr::employee(db, user, employeeId);
        if (!stored)
            return fail(QStringLiteral("Служителят не съществува."));
        if (const QString erased = erasedRefusal(db, PersonTable::Employees, employeeId); !erased.isEmpty())
            return fail(erased);
        // Lengths are measured on the simplified text, the form in which `hr::text` stores it, so
        // surplus blanks do not count against the limit.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Номерът на договора"), file.contract_no.simplified(), textbound::Code},
            {QStringLiteral("Имейлът"), file.email.simplified(), textbound::Name},
            {QStringLiteral("Телефонът"), file.phone.simplified(), textbound::Short},
            {QStringLiteral("Адресът"), file.address.simplified(), textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const QString &kind = file.contract_kind;
        if (!contractkind::isKnown(kind))
            return fail(QStringLiteral("Изберете вид на договора."));
        if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM insurance_profiles WHERE code = ?)"),
                       {file.insurance_profile})
                 .toBool())
            return fail(QStringLiteral("Изберете вид осигурен."));
        // A civil contract is free of the minimum leave, and further down it gets the civil
        // insurance profile whatever profile the file names.
        const bool civil = kind == contractkind::Civil;
        if (file.leave_days < 20 && !civil)
            return fail(QStringLiteral("Платеният годишен отпуск е не по-малко от 20 работни дни (КТ, чл. 155, ал. 4)."));
        if (file.seniority_micros.micros < 0 || file.hours_per_day < 1 || file.hours_per_day > 12)
            return fail(QStringLiteral("Стажът не може да е отрицателен, а работният ден е от 1 до 12 часа."));
        if (file.centre_value_id > 0
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimension_values WHERE id = ?)"),
                          {file.centre_value_id})
                    .toBool())
            return fail(QStringLiteral("Разходният център не съществува."));

        // What the month's pay is worked out from: a draft payroll holding the employee keeps the old figures.
        const QString profile = civil ? insprofile::Civil : file.insurance_profile;
        // Collects the changed fields that bear on pay, in words fit for the refusal. A new field
        // that affects pay has to be compared here as well as saved below, or a draft would keep
        // figures worked out from the old value.
        QStringList changed;
        if (kind != stored->contract_kind)
            changed << QStringLiteral("вида на договора");
        // Compares the profile that will be stored, not the one in the file. A civil contract
        // already on the civil profile therefore shows no change, even if the file names another.
        if (profile != stored->insurance_profile)
            changed << QStringLiteral("вида осигурен");
        if (file.birth_date != stored->birth_date)
            changed << QStringLiteral("датата на раждане");
        if (file.seniority_micros.micros != stored->seniority_micros.micros)
            changed << QStringLiteral("стажа преди постъпването");
        // A centre id of zero or less means none. It is brought to 0 before the comparison, so -1
        // against a stored 0 is no change; in the update the same case is bound as NULL.
        if (std::max<qint64>(file.centre_value_id, 0) != stored->centre_value_id)
            changed << QStringLiteral("разходния център");
        if (file.disability != stored->disability)
            changed << QStringLiteral("намалената работоспособност");
        if (file.hours_per_day != stored->hours_per_day)
            changed << QStringLiteral("работния ден");
        if (const QString draft = hr::draftHolds(db, employeeId, changed, stored->name); !draft.isEmpty())
            return fail(draft);

        // The leave days of the year and the years after it; the file keeps those of the latest year.
        int latestDays = stored->leave_days;
        QString yearsChanged;
        // Compared with the days in force in `fromYear`, not with the latest. With 20 days from
        // 2022 and 25 from 2024, opening 2023 and saving its 20 unchanged writes no step, and
        // `latestDays` keeps the 25.
        if (file.leave_days != hr::LeaveYears(db, employeeId).days(*stored, fromYear)) {
            // Before the first step is written, the old days are fixed from the year of hiring.
            // Hired in 2020 with 20 days and given 25 from 2024, the employee gets rows for 2020
            // and 2024. Without the row for 2020, `LeaveYears::days` would answer 25 for 2023 as
            // well, because the first step also serves earlier years.
            db.exec(QStringLiteral("INSERT INTO employee_leave_years (employee_id, from_year, days) SELECT ?1, ?2, ?3 "
                                   "WHERE NOT EXISTS (SELECT 1 FROM employee_leave_years WHERE employee_id = ?1)"),
                    {employeeId, stored->hired_on.year(), stored->leave_days});
            // Steps from `fromYear` on are removed, so the new days hold for that year and those
            // after it, as a later step would otherwise take over. This also clears a row for the
            // same year, the one just seeded included, before the insert.
            db.exec(QStringLiteral("DELETE FROM employee_leave_years WHERE employee_id = ? AND from_year >= ?"),
                    {employeeId, fromYear});
            db.exec(QStringLiteral("INSERT INTO employee_leave_years (employee_id, from_year, days) VALUES (?, ?, ?)"),
                    {employeeId, fromYear, file.leave_days});
            latestDays = file.leave_days;
            // The years are told by the record alone: the file's own field keeps only the latest year's days. A
            // civil contract agrees no leave.
            if (!civil)
                yearsChanged = QStringLiteral("; платен отпуск %1 годишно от %2 г.")
                                   .arg(countOf(file.leave_days, QStringLiteral("ден"), QStringLiteral("дни")))
                                   .arg(fromYear);
        }
        const QString title = contractTitle(kind);
        // `profile` and `latestDays` are bound here in place of the file's own fields: the first
        // may have been set by the civil contract, the second may belong to a later year than the
        // one edited. The empty `QVariant` of type LongLong is bound as NULL for an employee
        // without a cost centre.
        db.exec(QStringLiteral("UPDATE employees SET contract_kind = ?, insurance_profile = ?, birth_date = ?, "
                               "contract_no = ?, contract_date = ?, seniority_micros = ?, leave_days = ?, "
                               "centre_value_id = ?, disability = ?, hours_per_day = ?, email = ?, phone = ?, "
                               "address = ? WHERE id = ?"),
                {kind, profile, dateOrNull(file.birth_date),
                 hr::text(file.contract_no), dateOrNull(file.contract_date), file.seniority_micros.micros,
                 latestDays,
                 file.centre_value_id > 0 ? QVariant(file.centre_value_id) : QVariant(QMetaType(QMetaType::LongLong)),
                 file.disability ? 1 : 0, file.hours_per_day, hr::text(file.email), hr::text(file.phone),
                 hr::text(file.address), employeeId});
        // The record names the kind of contract and a change of leave; birth date, address, email
        // and phone are not written into it.
        writeAudit(db, user, QStringLiteral("Досие на служител: %1").arg(title.toLower()) + yearsChanged,
                   QStringLiteral("employee"), employeeId);
        return OpResult{employeeId, {}};
    });
}

// Records a new salary from a given date. The months it would change run from that date to the day
// before the next agreement or to the end of the employment, and a payroll in that span, posted or
// draft, stops it. An agreement can therefore be entered with an earlier date as long as the
// months it reaches are open.
OpResult HrService::addAgreement(const Agreement &agreement) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<Employee> e = hr::employee(db, user, agreement.employee_id);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Длъжността"), agreement.position.simplified(), textbound::Name},
            {QStringLiteral("Бележката"), agreement.note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!e)
            return fail(QStringLiteral("Служителят не съществува."));
        const QDate &date = agreement.change_date;
        if (!date.isValid() || date < e->hired_on || agreement.salary_cents.cents <= 0)
            return fail(QStringLiteral("Въведете датата (не преди постъпването) и новото възнаграждение."));
        // The salary agreed holds until the employee's next agreement, or while the employment lasts.
        const QVariant next = db.scalar(QStringLiteral("SELECT MIN(change_date) FROM employee_agreements WHERE "
                                                       "employee_id = ? AND change_date > ?"),
                                        {e->id, isoDate(date)});
        // The last day the salary holds. For an agreement from 10 March with the next on 1 June it
        // is 31 May; with no later agreement it is the end of 9999, which stands for no end.
        QDate until = next.isNull() ? QDate(9999, 12, 31) : fromIsoDate(next.toString()).addDays(-1);
        // Leaving can put the end before the agreement's own date: left on 31 March, agreement
        // from 10 April. The `std::max` in the two checks below then keeps the range at April
        // instead of letting it run backwards.
        if (e->left_on.isValid())
            until = std::min(until, e->left_on);
        // The last posted month it reaches: an agreement from the month after it changes none.
        if (const QDate posted = hr::lastPostedMonth(db, date, std::max(date, until)); posted.isValid())
            return fail(QStringLiteral("Ведомостта за %1 е осчетоводена: споразумението важи от следващ месец или след "
                                       "сторниране.")
                            .arg(monthText(posted.year(), posted.month())));
        // Drafts are asked about over the same span as posted payrolls, and after them, because
        // deleting a draft would not free a span that also holds a posted month.
        if (const QString draft =
                hr::draftChanged(db, date, std::max(date, until),
                                 QStringLiteral("споразумението с %1 от %2").arg(e->name, dateText(date)));
            !draft.isEmpty())
            return fail(draft);
        const qint64 id = db.exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, position, "
                                                 "salary_cents, note) VALUES (?, ?, ?, ?, ?)"),
                                  {e->id, isoDate(date), hr::text(agreement.position), agreement.salary_cents.cents,
                                   hr::text(agreement.note)})
                              .lastInsertId()
                              .toLongLong();
        // An agreement without a position changes the pay alone, and the position on the
        // employee's row stays.
        const QString position = agreement.position.simplified();
        if (!position.isEmpty())
            db.exec(QStringLiteral("UPDATE employees SET position = ? WHERE id = ?"), {position, e->id});
        writeAudit(db, user,
                   QStringLiteral("Допълнително споразумение с %1 от %2: %3")
                       .arg(e->name, dateText(date), agreement.salary_cents.toString()),
                   QStringLiteral("employee"), e->id);
        return OpResult{id, {}};
    });
}

// In order of date, and for the same date in order of entry, so the last one in the list is the
// latest.
QList<Agreement> HrService::agreements(qint64 employeeId) const
{
    QList<Agreement> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, change_date, position, salary_cents, note FROM employee_agreements "
                                         "WHERE employee_id = ? ORDER BY change_date, id"),
                          {employeeId});
    while (q.next())
        list << Agreement{q.value(0).toLongLong(), employeeId,          fromIsoDate(q.value(1).toString()),
                          q.value(2).toString(),   Money{q.value(3).toLongLong()}, q.value(4).toString()};
    return list;
}

// Adds one pay element to an employee's month. The element's way of calculation decides whether an
// amount or a number of hours is asked for, so it is read before the figures are checked. The
// month is checked before `entryRefusal`, which builds its dates from it.
OpResult HrService::addEntry(const PayEntry &entry) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<Employee> e = hr::employee(db, user, entry.employee_id);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), entry.note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!e)
            return fail(QStringLiteral("Изберете служител."));
        // An inactive element is refused just as an unknown one, though entries already made with
        // it are still listed.
        QSqlQuery element = db.exec(QStringLiteral("SELECT calc, name FROM pay_elements WHERE code = ? AND active = 1"),
                                    {entry.element_code});
        if (!element.next())
            return fail(QStringLiteral("Изберете елемент на заплатата."));
        const QString calc = element.value(0).toString();
        const QString elementName = element.value(1).toString();
        // The name and the way of calculation are copied out first, since the row cannot be read
        // once the query is finished.
        element.finish();
        const QDate first(entry.year, entry.month, 1);
        // The month is tested by itself, and `isValid` catches what remains, such as the year 0,
        // which QDate does not have.
        if (entry.month < 1 || entry.month > 12 || !first.isValid())
            return fail(QStringLiteral("Въведете месеца."));
        // The month's payroll has a row only for one employed in it.
        if (e->hired_on > first.addMonths(1).addDays(-1) || (e->left_on.isValid() && e->left_on < first))
            return fail(QStringLiteral("%1 не е на работа през %2 (на работа от %3%4).")
                            .arg(e->name, monthText(entry.year, entry.month), dateText(e->hired_on),
                                 e->left_on.isValid() ? QStringLiteral(" до %1").arg(dateText(e->left_on))
                                                      : QString()));
        // A fixed element takes the amount, the others the hours, and the figure not asked for is
        // stored as 0 even if the caller filled it in. Overtime with 8 hours and an amount of 50
        // is stored as 8,000,000 micros and 0 cents.
        const bool fixed = calc == paycalc::Fixed;
        if (fixed && entry.amount_cents.cents <= 0)
            return fail(QStringLiteral("Въведете сумата."));
        if (!fixed && entry.qty_micros.micros <= 0)
            return fail(QStringLiteral("Въведете броя часове."));
        if (const QString refused =
                entryRefusal(entry.year, entry.month, QStringLiteral("записът „%1“ на %2").arg(elementName, e->name));
            !refused.isEmpty())
            return fail(refused);
        const qint64 id =
            db.exec(QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code, qty_micros, "
                                   "amount_cents, note) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {entry.employee_id, entry.year, entry.month, entry.element_code, fixed ? 0 : entry.qty_micros.micros,
                     fixed ? entry.amount_cents.cents : 0, hr::text(entry.note)})
                .lastInsertId()
                .toLongLong();
        writeAudit(db, user,
                   QStringLiteral("%1 на %2 за %3")
                       .arg(elementName, e->name, Period{entry.year, entry.month, false, {}}.label()),
                   QStringLiteral("pay_entry"), id);
        return OpResult{id, {}};
    });
}

// The element's name and way of calculation come from its row as it stands now, not from the time
// of the entry. Inactive elements are not filtered out, so a month's older entries stay visible.
QList<PayEntry> HrService::entries(int year, int month) const
{
    QList<PayEntry> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT en.id, en.employee_id, e.name, en.element_code, el.name, el.calc, "
                                         "en.qty_micros, en.amount_cents, en.note FROM pay_entries en JOIN employees e "
                                         "ON e.id = en.employee_id JOIN pay_elements el ON el.code = en.element_code "
                                         "WHERE en.year = ? AND en.month = ? ORDER BY e.name, en.id"),
                          {year, month});
    while (q.next()) {
        PayEntry e;
        e.id = q.value(0).toLongLong();
        e.employee_id = q.value(1).toLongLong();
        e.employee_name = q.value(2).toString();
        e.year = year;
        e.month = month;
        e.element_code = q.value(3).toString();
        e.element_name = q.value(4).toString();
        e.calc = q.value(5).toString();
        e.qty_micros = Decimal{q.value(6).toLongLong()};
        e.amount_cents = Money{q.value(7).toLongLong()};
        e.note = q.value(8).toString();
        list << e;
    }
    return list;
}

// Deletes an entry unless its month has a posted or a draft payroll. An unknown id succeeds
// without an audit record, so deleting the same entry twice does no harm.
OpResult HrService::removeEntry(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::HrEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The month and the names are read before the delete, as the checks need the month and the
        // audit record needs the names once the row is gone.
        QSqlQuery q = db.exec(QStringLiteral("SELECT en.year, en.month, el.name, e.name FROM pay_entries en "
                                             "JOIN pay_elements el ON el.code = en.element_code "
                                             "JOIN employees e ON e.id = en.employee_id WHERE en.id = ?"),
                              {id});
        // Nothing to delete is no fault, and no change.
        if (!q.next())
            return {};
        const Period month{q.value(0).toInt(), q.value(1).toInt(), false, {}};
        const QString element = q.value(2).toString();
        const QString name = q.value(3).toString();
        const QString what = QStringLiteral("%1 на %2").arg(element, name);
        q.finish();
        // The order is that of `entryRefusal`, posted before draft; the draft's refusal speaks
        // here of a deletion.
        if (monthPosted(month.year, month.month))
            return fail(QStringLiteral("Ведомостта за месеца е осчетоводена."));
        if (const QString draft = hr::draftChanged(db, month.first(), month.first(),
                                                   QStringLiteral("изтриването на „%1“ на %2").arg(element, name));
            !draft.isEmpty())
            return fail(draft);
        db.exec(QStringLiteral("DELETE FROM pay_entries WHERE id = ?"), {id});
        writeAudit(db, user, QStringLiteral("Изтрито: %1 за %2").arg(what, month.label()), QStringLiteral("pay_entry"),
                   id);
        return {};
    });
}


// Includes employees who have left, since no date is looked at. The order by name is the
// database's own collation.
QList<std::pair<qint64, QString>> HrService::employeeNames() const
{
    QList<std::pair<qint64, QString>> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, name FROM employees ORDER BY name"));
    while (q.next())
        result.append({q.value(0).toLongLong(), q.value(1).toString()});
    return result;
}

} // namespace tuvel
