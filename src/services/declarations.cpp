/*
 * Builds the pieces of tax and insurance declarations: it formats names, amounts and codes,
 * encodes whole files, and keeps the employee and company data that the declarations read. The two
 * save methods check rights and input first, then write inside a transaction, copying changed
 * codes into the lines of draft payrolls so that those lines agree with the master data. The
 * contribution totals go the other way: they start from a month's payroll rows and fall back on
 * the employee's birth cohort and the dated rate table when a row's stored funds do not add up.
 * The database handle and the login are the state these methods share.
 */
#include "services/declarations.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "core/textbound.h"
#include "services/declarationparts.h"
#include "services/gdpr.h"
#include "services/hrparts.h"
#include "services/legalparams.h"
#include "services/support.h"
#include "services/vatfiles.h"

#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

namespace declarations {

// Keyed by employee id so that a payroll row finds its person without another query. A caller that
// uses value() with an id not in the hash gets a default Employee, not an error.
QHash<qint64, Employee> staffOf(const Database &db, const QString &login)
{
    QHash<qint64, Employee> staff;
    for (const Employee &e : PayrollService{db, login}.employees())
        staff.insert(e.id, e);
    return staff;
}

// Asks first whether a value had taken effect by the date, so legal::decimal is called only when
// there is one; otherwise the result is zero. The date is compared as ISO text, whose alphabetical
// order is also date order.
Decimal paramOrZero(const Database &db, const QString &key, const QDate &date)
{
    const bool exists = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM legal_params WHERE key = ? AND "
                                                 "valid_from <= ?)"),
                                  {key, date.toString(Qt::ISODate)})
                            .toBool();
    return exists ? legal::decimal(db, key, date) : Decimal{};
}

// Text that does not parse as a decimal counts as zero, so a caller cannot tell a bad value from a
// real zero.
Decimal dec(const QVariant &value)
{
    return Decimal::parse(value.toString()).value_or(Decimal{});
}

} // namespace declarations

using namespace declarations;

// Splits by word count: one word fills only the first name, two fill first and last, and from
// three on the second word is the middle name and the rest is the last name. Thus "A B C D" gives
// A, B and "C D", while blank input gives an empty PersonName.
PersonName DeclarationService::nameParts(const QString &fullName)
{
    const QStringList parts = fullName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    PersonName name;
    if (parts.isEmpty())
        return name;
    name.first = parts.at(0);
    if (parts.size() == 2)
        name.last = parts.at(1);
    else if (parts.size() > 2) {
        name.middle = parts.at(1);
        name.last = parts.mid(2).join(QLatin1Char(' '));
    }
    return name;
}

QString DeclarationService::payrollBasis(int year, int month) const
{
    return QStringLiteral("за м. %1").arg(Period{year, month, false, {}}.label());
}

// Accepts only the ASCII digits 0 to 9; QChar::isDigit would also let through digits of other
// scripts. Empty text fails even with a minimum of 0, so callers with an optional field must test
// for emptiness themselves.
bool DeclarationService::digits(const QString &text, int min, int max)
{
    return !text.isEmpty() && text.size() >= min && text.size() <= max
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Guarantees a point as the decimal separator, whichever of the two Decimal writes.
QString DeclarationService::number(Decimal value)
{
    return value.toString().replace(QLatin1Char(','), QLatin1Char('.'));
}

// The sign is written apart from the whole part, because -5 cents has a whole part of 0, which
// would lose it. So -5 gives -0.05 and 123456 gives 1234.56, with no thousands separator.
QString DeclarationService::plain(Money amount)
{
    const qint64 a = amount.cents < 0 ? -amount.cents : amount.cents;
    return QStringLiteral("%1%2.%3")
        .arg(amount.cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Adds the marks and nothing else: a quote inside the text is not escaped. Text passed through
// bare() has its quotes removed already.
QString DeclarationService::quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Prepares free text for a field of at most n characters, in upper case and without quotes or
// commas. With n = 8, the text "Alpha,Beta" Ltd becomes ALPHA BETA LTD and is then cut to ALPHA
// BE.
QString DeclarationService::bare(const QString &text, int n)
{
    QString t = text.simplified().toUpper();
    for (const QChar q : {QChar(u'"'), QChar(0x201E), QChar(0x201C), QChar(0x201D)})
        t.remove(q);
    // A comma becomes a space so that the words on either side stay apart; the second simplified()
    // then removes doubled or outer spaces this may leave.
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    t = t.simplified();
    return t.size() > n ? t.left(n) : t;
}

// Only the value is escaped, so the tag must already be a valid element name. Both arguments go
// into a single arg() call, which keeps a "%1" inside the value from being taken for a
// placeholder.
QString DeclarationService::xml(const QString &tag, const QString &value)
{
    return QStringLiteral("<%1>%2</%1>").arg(tag, value.toHtmlEscaped());
}

// Ends every record with CR LF, the last one included. The closing 0x1A byte is appended after the
// conversion, so it is written as is and has no line end after it.
QByteArray DeclarationService::textFile(const QStringList &records)
{
    QString text;
    for (const QString &r : records)
        text += r + QStringLiteral("\r\n");
    QByteArray bytes = toCp1251(text);
    bytes.append(char(0x1A));
    return bytes;
}

// The encoding named in the XML header has to match the conversion applied here; changing one
// without the other would make readers decode the Cyrillic text wrongly.
QByteArray DeclarationService::xmlFile(const QString &body)
{
    return toCp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\r\n") + body
                    + QStringLiteral("\r\n"));
}

// ---- insured-person data and settings

namespace {

QString setting(const Database &db, const QString &key)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(value, '') FROM settings WHERE key = ?"), {key}).toString();
}

// Inserts or overwrites in one statement; the conflict clause relies on key being unique in
// settings.
void setSetting(const Database &db, const QString &key, const QString &value)
{
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = "
                           "excluded.value"),
            {key, textNotNull(value)});
}

// Empty when the trimmed text is empty or exactly n digits, else the message.
QString codeProblem(const QString &text, int n, const QString &message)
{
    const QString t = text.trimmed();
    return t.isEmpty() || DeclarationService::digits(t, n, n) ? QString() : message;
}

} // namespace

// An unknown id gives a default InsuredData, the same type as a found one, so the caller gets no
// sign that the row is absent. The values are read by position and must follow the column order of
// the SELECT.
InsuredData DeclarationService::insured(qint64 employeeId) const
{
    InsuredData d;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id_kind, insured_code, nkpd, kid, ekatte, qual_group, contract_basis, "
                                          "COALESCE(term_date, ''), end_reason, main_job FROM employees WHERE id = ?"),
                           {employeeId});
    if (!q.next())
        return d;
    d.id_kind = q.value(0).toInt();
    d.insured_code = q.value(1).toString();
    d.nkpd = q.value(2).toString();
    d.kid = q.value(3).toString();
    d.ekatte = q.value(4).toString();
    d.qual_group = q.value(5).toInt();
    d.contract_basis = q.value(6).toString();
    // A NULL date arrives as empty text and becomes an invalid QDate, which saveInsured() writes
    // back as NULL.
    d.term_date = QDate::fromString(q.value(7).toString(), Qt::ISODate);
    d.end_reason = q.value(8).toString();
    d.main_job = q.value(9).toBool();
    return d;
}

// All refusals come before the first UPDATE, so a rejected save has changed nothing. Codes are
// checked and stored trimmed, and an empty code is allowed.
OpResult DeclarationService::saveInsured(qint64 employeeId, const InsuredData &data) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    return transact(db_, [&]() -> OpResult {
        const QString name =
            db_.scalar(QStringLiteral("SELECT name FROM employees WHERE id = ?"), {employeeId}).toString();
        // An employee without a name is treated just like one that does not exist.
        if (name.isEmpty())
            return fail(QStringLiteral("Служителят не съществува."));
        if (const QString erased = erasedRefusal(db_, PersonTable::Employees, employeeId); !erased.isEmpty())
            return fail(erased);
        // The only kinds accepted are 0 and 2, the same two that idKindTitle() has words for.
        if (data.id_kind != 0 && data.id_kind != 2)
            return fail(QStringLiteral("Изберете дали лицето е с ЕГН, или с личен номер на чужденец или служебен номер."));
        // Every check is worked out, but the loop below returns just the first message, so the
        // order here decides what the user sees. A qualification group of 0 passes.
        const QString problems[] = {
            codeProblem(data.insured_code, 2, QStringLiteral("Кодът за вид осигурен е две цифри, например 01.")),
            codeProblem(data.nkpd, 8, QStringLiteral("Кодът по НКПД е 8 цифри.")),
            codeProblem(data.kid, 4, QStringLiteral("Кодът на икономическата дейност (КИД) е 4 цифри.")),
            codeProblem(data.ekatte, 5, QStringLiteral("Кодът по ЕКАТТЕ е 5 цифри.")),
            data.qual_group < 0 || data.qual_group > 9 ? QStringLiteral("Квалификационната група е от 1 до 9.")
                                                        : QString(),
            codeProblem(data.contract_basis, 3, QStringLiteral("Кодът на основанието на договора е 3 цифри.")),
            codeProblem(data.end_reason, 3, QStringLiteral("Кодът на основанието за прекратяване е 3 цифри.")),
        };
        for (const QString &p : problems) {
            if (!p.isEmpty())
                return fail(p);
        }
        // The disability relief is taken only on the main contract: a draft payroll holding the employee keeps it.
        if (data.main_job != insured(employeeId).main_job) {
            // The old flag is read from the database by insured(), so this comparison must stay
            // ahead of the UPDATE; after it, both sides would be equal and the draft would never
            // be consulted.
            if (const QString draft =
                    hr::draftHolds(db_, employeeId, {QStringLiteral("основното трудово правоотношение")}, name);
                !draft.isEmpty())
                return fail(draft);
        }
        db_.exec(QStringLiteral("UPDATE employees SET id_kind = ?, insured_code = ?, nkpd = ?, kid = ?, ekatte = ?, "
                                "qual_group = ?, contract_basis = ?, term_date = ?, end_reason = ?, main_job = ? "
                                "WHERE id = ?"),
                 {data.id_kind, textNotNull(data.insured_code.trimmed()), textNotNull(data.nkpd.trimmed()),
                  textNotNull(data.kid.trimmed()), textNotNull(data.ekatte.trimmed()), data.qual_group,
                  textNotNull(data.contract_basis.trimmed()),
                  data.term_date.isValid() ? QVariant(data.term_date.toString(Qt::ISODate))
                                           : QVariant(QMetaType(QMetaType::QString)),
                  textNotNull(data.end_reason.trimmed()), data.main_job, employeeId});
        // A draft payroll's lines keep what its Declaration 1 reads: they take the change, as a new working out would.
        db_.exec(QStringLiteral("UPDATE payroll_lines SET insured_code = ?, qual_group = ?, kid = ? WHERE "
                                "employee_id = ? AND insured_code IS NOT NULL AND document_id IN (SELECT d.id FROM "
                                "documents d WHERE d.type_code = ? AND ")
                     + docstatus::draftsIndexed(QStringLiteral("d")) + QStringLiteral(")"),
                 {textNotNull(data.insured_code.trimmed()), data.qual_group, textNotNull(data.kid.trimmed()), employeeId,
                  doctype::Payroll});
        writeAudit(db_, login_, QStringLiteral("Данни за декларациите на %1").arg(name), QStringLiteral("employee"),
                   employeeId);
        return OpResult{employeeId, {}};
    });
}

// A civil contract overrides whatever insurance profile the employee record holds.
QString DeclarationService::insuredCodeOf(const Employee &employee, const InsuredData &data)
{
    return insuredCodeOf(employee.contract_kind == contractkind::Civil ? insprofile::Civil : employee.insurance_profile,
                         employee.contract_kind == contractkind::Management, data);
}

// The first match wins. A code entered by hand beats everything, and management is tested before
// the labour categories, so a manager with the first category profile gets 10, not 02. A profile
// that matches none of the tests falls to 01.
QString DeclarationService::insuredCodeOf(const QString &profile, bool management, const InsuredData &data)
{
    if (!data.insured_code.isEmpty())
        return data.insured_code;
    if (profile == insprofile::Civil)
        return QStringLiteral("14");
    if (management)
        return QStringLiteral("10");
    if (profile == insprofile::FirstCategory)
        return QStringLiteral("02");
    if (profile == QLatin1String("T2"))
        return QStringLiteral("03");
    return QStringLiteral("01");
}

// A code outside the table is still shown, by its number: 05 gives "код 05". An empty code gives
// an empty title.
QString DeclarationService::insuredCodeTitle(const QString &code)
{
    if (code.isEmpty())
        return {};
    static const QHash<QString, QString> titles = {
        {QStringLiteral("01"), QStringLiteral("по трудов договор")},
        {QStringLiteral("02"), QStringLiteral("първа категория труд")},
        {QStringLiteral("03"), QStringLiteral("втора категория труд")},
        {QStringLiteral("04"), QStringLiteral("допълнителен трудов договор")},
        {QStringLiteral("10"), QStringLiteral("управител, член на съвет")},
        {QStringLiteral("14"), QStringLiteral("без трудово правоотношение")},
    };
    return titles.value(code, QStringLiteral("код %1").arg(code));
}

QString DeclarationService::idKindTitle(int kind)
{
    if (kind == 0)
        return QStringLiteral("ЕГН");
    if (kind == 2)
        return QStringLiteral("ЛНЧ, личен или служебен номер");
    return QString::number(kind);
}

DeclarationSettings DeclarationService::settings() const
{
    DeclarationSettings s;
    s.source_eik = setting(db_, QStringLiteral("declarations.source_eik"));
    // Empty text converts to 0, which stands for no row chosen; saveSettings() stores 0 as empty
    // text in turn.
    s.activity_row = setting(db_, QStringLiteral("payroll.activity_row")).toInt();
    s.kid = setting(db_, QStringLiteral("payroll.kid"));
    s.phone = setting(db_, QStringLiteral("company.phone"));
    s.email = setting(db_, QStringLiteral("company.email"));
    return s;
}

// Everything is validated before the transaction starts, and the settings and the draft payroll
// lines are then written together within it.
OpResult DeclarationService::saveSettings(const DeclarationSettings &s) const
{
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return fail(no);
    const QString tooLong = textBoundRefusal({
        {QStringLiteral("Телефонът"), s.phone.trimmed(), textbound::Short},
        {QStringLiteral("Имейлът"), s.email.trimmed(), textbound::Name},
    });
    if (!tooLong.isEmpty())
        return fail(tooLong);
    const QString source = s.source_eik.trimmed();
    const QString kid = s.kid.trimmed();
    // Two calls are needed because lengths 11 and 12 must be refused, which a single range from 9
    // to 13 would accept.
    if (!source.isEmpty() && !digits(source, 9, 10) && !digits(source, 13, 13))
        return fail(QStringLiteral("ЕИК на разработчика е 9, 10 или 13 цифри; оставете празно, за да се записва ЕИК на "
                                   "фирмата."));
    if (!kid.isEmpty() && !digits(kid, 4, 4))
        return fail(QStringLiteral("Кодът на икономическата дейност (КИД) е 4 цифри."));
    if (s.activity_row < 0 || s.activity_row > 99)
        return fail(QStringLiteral("Поредният номер на основната икономическа дейност е от 1 до 99."));
    if (s.email.trimmed().size() > 50 || s.phone.trimmed().size() > 20)
        return fail(QStringLiteral("Имейлът е до 50 знака, а телефонът до 20."));
    return transact(db_, [&]() -> OpResult {
        setSetting(db_, QStringLiteral("declarations.source_eik"), source);
        setSetting(db_, QStringLiteral("payroll.activity_row"),
                   s.activity_row > 0 ? QString::number(s.activity_row) : QString());
        setSetting(db_, QStringLiteral("payroll.kid"), kid);
        setSetting(db_, QStringLiteral("company.phone"), s.phone.trimmed());
        setSetting(db_, QStringLiteral("company.email"), s.email.trimmed());
        // A draft payroll's lines keep what its Declaration 1 reads of the company: they take the change too.
        db_.exec(QStringLiteral("UPDATE payroll_lines SET company_kid = ?, activity_row = ? WHERE company_kid IS NOT "
                                "NULL AND document_id IN (SELECT d.id FROM documents d WHERE d.type_code = ? AND ")
                     + docstatus::draftsIndexed(QStringLiteral("d")) + QStringLiteral(")"),
                 {textNotNull(kid), s.activity_row, doctype::Payroll});
        writeAudit(db_, login_, QStringLiteral("Променени данни за декларациите към НАП"));
        return OpResult{0, {}};
    });
}

// ---- contribution split by fund

bool DeclarationService::bornBefore1960(const Employee &employee)
{
    if (employee.birth_date.isValid())
        return employee.birth_date < QDate(1960, 1, 1);
    if (!digits(employee.egn, 10, 10))
        return false;
    const int yy = employee.egn.left(2).toInt();
    const int mm = employee.egn.mid(2, 2).toInt();
    const int year = mm >= 41 ? 2000 + yy : (mm >= 21 ? 1800 + yy : 1900 + yy);
    return year < 1960;
}

// Picks the newest row already valid on the date for this profile and cohort. No such row gives
// nullopt, which is distinct from rates that are zero.
std::optional<FundRates> DeclarationService::rates(const QString &profile, bool old, const QDate &date) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT doo_employer, doo_employee, health_employer, health_employee, ppf, "
                                          "upf_employer, upf_employee FROM insurance_split WHERE profile = ? AND "
                                          "cohort = ? AND valid_from <= ? ORDER BY valid_from DESC LIMIT 1"),
                           {profile, old ? QStringLiteral("old") : QStringLiteral("new"), date.toString(Qt::ISODate)});
    if (!q.next())
        return std::nullopt;
    // The values are positional, so the SELECT list and the fields of FundRates must keep the same
    // order.
    return FundRates{dec(q.value(0)), dec(q.value(1)), dec(q.value(2)), dec(q.value(3)),
                     dec(q.value(4)), dec(q.value(5)), dec(q.value(6))};
}

// Adds up the month's contributions per fund over employee and employer shares. The labour filter
// drops civil rows and the civil filter keeps only those; any other filter value, an empty one
// included, takes all rows.
FundTotals DeclarationService::funds(int year, int month, const QString &filter) const
{
    const Payroll payroll = PayrollService{db_, login_}.payroll(year, month);
    const QHash<qint64, Employee> staff = staffOf(db_, login_);
    // Going to the next month and back one day gives the right end for any month length: February
    // 2024 ends on the 29th. Rates are looked up as of this day.
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    FundTotals t;
    for (const PayrollRow &row : payroll.rows) {
        const bool civil = row.profile == insprofile::Civil;
        if ((filter == contractkind::Labour && civil) || (filter == contractkind::Civil && !civil))
            continue;
        // The split may replace the fund amounts, so it works on a copy and the payroll row stays
        // as loaded.
        PayrollRow byFund = row;
        // A line stored before its funds were kept is split as it was then.
        if (row.doo_cents + row.upf_cents + row.ppf_cents + row.health_cents != row.employee_cents + row.employer_cents)
            fundsByRemainder(byFund, rates(row.profile,
                                           row.born_before_1960.value_or(bornBefore1960(staff.value(row.employee_id))),
                                           last));
        t.doo += byFund.doo_cents;
        t.upf += byFund.upf_cents;
        t.ppf += byFund.ppf_cents;
        t.health += byFund.health_cents;
        // Tax is summed for non-civil rows only, even when civil rows are counted in the funds.
        if (!civil)
            t.tax += row.tax_cents;
    }
    return t;
}

} // namespace tuvel
