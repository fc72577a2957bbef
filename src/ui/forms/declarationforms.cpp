// The forms of the payroll declarations: an employee's declaration data, the company's declaration settings, the
// day the salaries of a month were paid and the sick note of an absence.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/document.h"
#include "core/periods.h"
#include "services/declarations.h"
#include "services/gdpr.h"
#include "services/payroll.h"

#include <QSqlQuery>

#include <limits>

namespace tuvel::forms {

namespace {

const QString Saved = QStringLiteral("Данните за декларациите са записани.");

// A whole number that fits 32 bits, else 0.
int int32Or0(const QString &text)
{
    bool ok = false;
    const qint64 n = wholeNumber(text, &ok);
    // The range is tested before the cast, because narrowing first could turn a number that is too
    // large into a plausible one: 4294967297 would come out as 1.
    return ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? int(n) : 0;
}

// "2026-3" as the year and the month: the parts before the first hyphen and up to the second.
std::pair<int, int> yearMonthOf(const QString &arg)
{
    const QStringList parts = arg.split(QLatin1Char('-'));
    // value() gives an empty string for a part that isn't there, so an argument without a hyphen
    // doesn't read past the end of the list.
    return {int32Or0(parts.value(0)), int32Or0(parts.value(1))};
}

// Builds a passing Period only to get its wording, so the titles and messages here name a month as
// Period does.
QString label(int year, int month)
{
    return Period{year, month, false, {}}.label();
}

// Zero stands for "not entered" and is shown as an empty field. int32Or0 turns the empty text back
// into 0 on submit, so opening and saving the form unchanged doesn't put a 0 before the user.
QString digitsOrEmpty(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

// The argument is the employee's id. The employee is looked up first, then checked for erasure,
// and only then is the declaration data read, so neither a vanished nor an erased person gets an
// editable form.
QVariantMap empdeclForm(const Env &env, const QString &arg)
{
    const qint64 id = wholeNumber(arg);
    std::optional<Employee> employee;
    for (const Employee &e : PayrollService{env.db, env.user}.employees()) {
        if (e.id == id)
            employee = e;
    }
    if (!employee)
        return closeOnly(QStringLiteral("Данни за декларациите"), QStringLiteral("служителят вече не съществува"));
    // An answer with just the refusal key takes the place of the form, so no fields are sent.
    if (const QString erased = erasedRefusal(env.db, PersonTable::Employees, id); !erased.isEmpty())
        return {{QStringLiteral("refusal"), erased}};
    const DeclarationService service(env.db, env.user);
    const InsuredData d = service.insured(id);
    // Worked out with empty declaration data, so a code entered earlier has no part in it. The
    // hint thus shows what the contract alone leads to, even while the field holds another code.
    const QString byContract = DeclarationService::insuredCodeOf(*employee, InsuredData{});
    return describe(
        QStringLiteral("Данни за декларациите на ") + employee->name,
        QStringLiteral("за декларация образец № 1 и за трудовите записи към регистъра на заетостта. Кодовете на "
                       "основанията са по Наредбата за вписване в регистъра на заетостта и се въвеждат от нея."),
        QStringLiteral("Запиши"),
        {field(QStringLiteral("idkind"), QStringLiteral("Идентификатор"), QString::number(d.id_kind),
               FieldType::Combo,
               {option(QStringLiteral("0"), DeclarationService::idKindTitle(0)),
                option(QStringLiteral("2"), DeclarationService::idKindTitle(2))},
               true),
         hintField(QStringLiteral("insured"), QStringLiteral("Вид осигурен"), d.insured_code,
                   QStringLiteral("по договора: %1").arg(byContract)),
         hintField(QStringLiteral("group"), QStringLiteral("Квалификационна група (т. 12.1)"),
                   digitsOrEmpty(d.qual_group), QStringLiteral("от 1 до 9")),
         hintField(QStringLiteral("kid"), QStringLiteral("Код на дейността (КИД)"), d.kid,
                   QStringLiteral("празно: този на фирмата")),
         hintField(QStringLiteral("nkpd"), QStringLiteral("Код по НКПД"), d.nkpd, QStringLiteral("8 цифри")),
         hintField(QStringLiteral("ekatte"), QStringLiteral("Код по ЕКАТТЕ на работното място"), d.ekatte,
                   QStringLiteral("5 цифри")),
         hintField(QStringLiteral("basis"), QStringLiteral("Основание на договора, код"), d.contract_basis,
                   QStringLiteral("3 цифри")),
         dateField(QStringLiteral("term"), QStringLiteral("Срок на договора"), dateText(d.term_date)),
         hintField(QStringLiteral("endreason"), QStringLiteral("Основание за прекратяване, код"), d.end_reason,
                   QStringLiteral("3 цифри")),
         field(QStringLiteral("main"), QStringLiteral("Основното трудово правоотношение е тук"), d.main_job,
               FieldType::Check, {}, true)});
}

QVariantMap empdeclSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Starts from defaults, not from the stored record, so each value the form shows has to be
    // read back here; one left out would reach saveInsured as its default.
    InsuredData d;
    d.id_kind = int32Or0(text(values, QStringLiteral("idkind")));
    d.insured_code = text(values, QStringLiteral("insured"));
    // The codes stay text, which keeps leading zeros: "0123" is not turned into 123. Only the
    // identifier kind and the group are read as numbers, and there unreadable text becomes 0, the
    // same as not entered.
    d.nkpd = text(values, QStringLiteral("nkpd"));
    d.kid = text(values, QStringLiteral("kid"));
    d.ekatte = text(values, QStringLiteral("ekatte"));
    d.qual_group = int32Or0(text(values, QStringLiteral("group")));
    d.contract_basis = text(values, QStringLiteral("basis"));
    d.term_date = dateValue(values, QStringLiteral("term"));
    d.end_reason = text(values, QStringLiteral("endreason"));
    d.main_job = flag(values, QStringLiteral("main"));
    // An empty term is allowed and means there is none. Text that is not a date is refused,
    // because its invalid date would otherwise look just like an empty one to the service.
    if (!text(values, QStringLiteral("term")).isEmpty() && !d.term_date.isValid())
        return error(QStringLiteral("Срокът на договора е дата във вида дд.мм.гггг."));
    return done(env, DeclarationService(env.db, env.user).saveInsured(wholeNumber(arg), d), Saved);
}

// The settings belong to the company as a whole, so the argument is ignored.
QVariantMap declsetForm(const Env &env, const QString &)
{
    const DeclarationSettings s = DeclarationService(env.db, env.user).settings();
    return describe(
        QStringLiteral("Данни за декларациите към НАП"),
        QStringLiteral("поредният номер на основната икономическа дейност е редът от приложение № 1 към ЗБДОО; "
                       "телефонът и имейлът влизат в декларация образец № 6 и в справката по чл. 73"),
        QStringLiteral("Запиши"),
        {hintField(QStringLiteral("row"), QStringLiteral("Основна икономическа дейност, пореден номер"),
                   digitsOrEmpty(s.activity_row), QStringLiteral("от 1 до 99")),
         hintField(QStringLiteral("kid"), QStringLiteral("Код на дейността (КИД)"), s.kid, QStringLiteral("4 цифри")),
         field(QStringLiteral("phone"), QStringLiteral("Телефон"), s.phone, FieldType::Text, {}, true),
         field(QStringLiteral("email"), QStringLiteral("Имейл"), s.email, FieldType::Text, {}, true),
         hintField(QStringLiteral("source"), QStringLiteral("ЕИК на разработчика (флаг за източник)"), s.source_eik,
                   QStringLiteral("празно: ЕИК на фирмата"))});
}

QVariantMap declsetSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // Built from defaults as in empdeclSubmit: a field added to the form must be read here as
    // well, or it goes to saveSettings empty.
    DeclarationSettings s;
    s.source_eik = text(values, QStringLiteral("source"));
    // Unreadable text becomes 0 here, which declsetForm shows as an empty field. The limits named
    // in the hints are not tested in this function; the service's result decides.
    s.activity_row = int32Or0(text(values, QStringLiteral("row")));
    s.kid = text(values, QStringLiteral("kid"));
    s.phone = text(values, QStringLiteral("phone"));
    s.email = text(values, QStringLiteral("email"));
    return done(env, DeclarationService(env.db, env.user).saveSettings(s), Saved);
}

// The argument is a year and a month such as "2026-3", taken apart by yearMonthOf in the same way
// here and on submit, so both speak of the same month.
QVariantMap paypaidForm(const Env &env, const QString &arg)
{
    const auto [year, month] = yearMonthOf(arg);
    const QDate recorded = DeclarationService(env.db, env.user).paidOn(year, month);
    // A day already recorded is shown again. Otherwise the last day of the salary month is
    // proposed: for 2026-2, 01.02 goes to 01.03 and back one day to 28.02.2026.
    const QDate day = recorded.isValid() ? recorded : QDate(year, month, 1).addMonths(1).addDays(-1);
    return describe(QStringLiteral("Изплащане на заплатите за %1").arg(label(year, month)),
                    QStringLiteral("данъкът по чл. 42 ЗДДФЛ се декларира с образец № 6 за месеца, през който е удържан, "
                                   "а доходът влиза в годината, през която е изплатен"),
                    QStringLiteral("Запиши"),
                    {dateField(QStringLiteral("date"), QStringLiteral("Изплатени на"), dateText(day))});
}

QVariantMap paypaidSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const auto [year, month] = yearMonthOf(arg);
    // The date is passed on as read, without a check here. The result carries a note besides the
    // usual outcome, which is why it is kept in its own type and not handed straight to done.
    const PaidOnChange r =
        DeclarationService(env.db, env.user).setPaidOn(year, month, dateValue(values, QStringLiteral("date")));
    const QString message = QStringLiteral("Изплащането на заплатите за %1 е отбелязано.").arg(label(year, month));
    // The tax files made before that the new day leaves behind are named where the dialog closes.
    if (r.ok() && !r.note.isEmpty())
        return doneWithRemark(env, message + QLatin1Char(' ') + r.note);
    // Takes both a failure and a success without a note; only a success that has something to add
    // leaves earlier.
    return done(env, r, message);
}

QVariantMap sicknoteForm(const Env &env, const QString &arg)
{
    // The argument is the id of the absence, bound as a parameter. COALESCE turns a date not yet
    // entered into an empty string, so the code below has no NULL to handle.
    QSqlQuery q = env.db.exec(QStringLiteral("SELECT sick_note_no, COALESCE(issued_on, '') FROM absences WHERE id = ?"),
                              {wholeNumber(arg)});
    QString number;
    QString issued;
    // If the absence isn't found, both texts stay empty and the form opens blank.
    if (q.next()) {
        number = q.value(0).toString();
        issued = dateText(fromIsoDate(q.value(1).toString()));
    }
    return describe(QStringLiteral("Болничен лист"),
                    QStringLiteral("номерът и датата на издаване са нужни за удостоверението към НОИ (приложение № 9), "
                                   "което се подава в 15-дневен срок"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("number"), QStringLiteral("Номер"), number, FieldType::Text, {}, true),
                     dateField(QStringLiteral("issued"), QStringLiteral("Издаден на"), issued)});
}

QVariantMap sicknoteSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QDate issued = dateValue(values, QStringLiteral("issued"));
    // As with the contract term, an empty date passes as "not entered", while text that isn't a
    // date is refused before it can be mistaken for one.
    if (!text(values, QStringLiteral("issued")).isEmpty() && !issued.isValid())
        return error(QStringLiteral("Датата на издаване е във вида дд.мм.гггг."));
    return done(env,
                DeclarationService(env.db, env.user)
                    .setSickNote(wholeNumber(arg), text(values, QStringLiteral("number")), issued),
                QStringLiteral("Болничният лист е записан."));
}

} // namespace

// The forms share their rights but not the meaning of their argument: an employee's id for
// empdecl, a year and month for paypaid, an absence's id for sicknote and nothing for declset. A
// caller has to pass the kind that belongs to the form it names.
DomainForms declarationForms()
{
    return {"declaration", {{QStringLiteral("empdecl"), empdeclForm, empdeclSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("declset"), declsetForm, declsetSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("paypaid"), paypaidForm, paypaidSubmit, {rights::HrView}, rights::HrEnter},
            {QStringLiteral("sicknote"), sicknoteForm, sicknoteSubmit, {rights::HrView}, rights::HrEnter}}};
}

} // namespace tuvel::forms
