/*
 * Builds the maps that describe a dialog and its fields, and turns the submitted map of values
 * back into texts, dates, amounts and whole numbers. A form's description is put together from
 * `field()` and its variants inside `describe()`; on submission the readers start from `text()`,
 * and the outcome leaves as a map from `error()`, `result()` or `done()`. Account suggestions run
 * through both halves: `suggestedAccount()` picks a code, `withSuggested()` lists the ones still
 * to be opened, and `openSuggested()` opens the chosen ones, which has to happen before anything
 * is saved against them. The functions share no mutable state; what they need comes in through
 * `Env`, the database or the values.
 */
#include "ui/forms/formkit.h"

#include "app/appcontroller.h"
#include "core/datetext.h"
#include "core/ledgersets.h"
#include "core/referencerepository.h"
#include "services/chart.h"
#include "services/objects.h"
#include "services/receivables.h"
#include "services/saft.h"
#include "services/users.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace tuvel::forms {

namespace {

const QString DatePlaceholder = QStringLiteral("дд.мм.гггг");

// A key missing from the map arrives here as an invalid variant and gives the same empty text as a
// null value, so readers built on it cannot tell the two apart; `flagOr()` checks `contains()` for
// that reason.
QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

QDate Env::workingDate() const
{
    return app ? app->workingDate() : QDate::currentDate();
}

// Without an application object no right is held, so the answer is a refusal.
bool Env::can(const QString &right) const
{
    return app && app->can(right);
}

QDate Env::inPeriodDate() const
{
    const QDate today = QDate::currentDate();
    // The month is half-open: with a period of 01.03.2025, today is returned from 1 to 31 March,
    // and on 1 April the answer falls back to 01.03.2025. Without a valid period it is today.
    if (!period.isValid() || (period <= today && today < period.addMonths(1)))
        return today;
    return period;
}

QVariantMap describe(const QString &title, const QString &subtitle, const QString &ok, const QVariantList &fields,
                     bool closable)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("ok"), ok},
            {QStringLiteral("fields"), fields},
            {QStringLiteral("closable"), closable}};
}

QString fieldTypeName(FieldType type)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new type
    // that has no name here. `Text` leaves the switch and shares the final return.
    switch (type) {
    case FieldType::Combo:
        return QStringLiteral("combo");
    case FieldType::Check:
        return QStringLiteral("check");
    case FieldType::Password:
        return QStringLiteral("password");
    case FieldType::Number:
        return QStringLiteral("number");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Label:
        return QStringLiteral("label");
    case FieldType::Text:
        break;
    }
    return QStringLiteral("text");
}

// All eight keys are set for every field, so a reader of the map need not test for them;
// `withHint()` and `readOnly()` later overwrite the last two.
QVariantMap field(const QString &key, const QString &label, const QVariant &value, FieldType type,
                  const QVariantList &options, bool half)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("type"), fieldTypeName(type)},
            {QStringLiteral("options"), options},
            {QStringLiteral("half"), half},
            {QStringLiteral("readOnly"), false},
            {QStringLiteral("placeholder"), QString()}};
}

FieldSpec half(const QString &key, const QString &label, const QVariant &value, FieldType type,
               const QVariantList &options)
{
    return field(key, label, value, type, options, true);
}

QVariantMap option(const QString &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

QVariantList titledOptions(const QStringList &codes, QString (*title)(const QString &code))
{
    QVariantList options;
    for (const QString &code : codes)
        options << option(code, title(code));
    return options;
}

QVariantMap closeOnly(const QString &title, const QString &subtitle)
{
    QVariantMap description = describe(title, subtitle, QStringLiteral("Затвори"), {});
    // Its one button closes the dialog: there is nothing to submit.
    description.insert(QStringLiteral("closeOnly"), true);
    return description;
}

QString localPath(const QString &text)
{
    if (!text.startsWith(QLatin1String("file:")))
        return text;
    return QUrl(text, QUrl::TolerantMode).toLocalFile();
}

QVariantList accountOptions(const Database &db, bool balanceOnly)
{
    QVariantList options;
    for (const Account &a : ReferenceRepository(db).accounts()) {
        if (!a.isPostable())
            continue;
        if (balanceOnly && accclass::result(a.code))
            continue;
        options << option(a.code, a.code + QStringLiteral(" · ") + a.name);
    }
    return options;
}

// The order of preference is the account already chosen, then the first suggestion found in the
// ledger scope, then the first suggestion as an account to be opened, and last an empty code.
// `missing` is appended to, so the caller's text before it stays.
QString suggestedAccount(const Database &db, const QString &chosen, const QList<SuggestedAccount> &suggestions,
                         QString *missing)
{
    if (!chosen.isEmpty() || suggestions.isEmpty())
        return chosen;
    for (const SuggestedAccount &s : suggestions) {
        if (accountExists(db, s.code, AccountScope::Ledger))
            return s.code;
    }
    const SuggestedAccount &first = suggestions.first();
    // Only the first suggestion may be proposed as new, and only when it has a kind to be opened
    // with and no account of any scope has its code; otherwise the code would collide with an
    // existing one.
    if (!first.kind.isEmpty() && !accountExists(db, first.code, AccountScope::Any)) {
        if (missing) {
            *missing += QStringLiteral(" · Сметка %1 „%2“ я няма в сметкоплана: при запис тя се открива")
                            .arg(first.code, first.name)
                + (first.saft.isEmpty() ? QStringLiteral(".") : QStringLiteral(", в SAF-T като %1.").arg(first.saft));
        }
        // This code is not in the chart yet. The field's options need `withSuggested()` to contain
        // it, and the submission needs `openSuggested()` to create it.
        return first.code;
    }
    if (missing)
        *missing += QStringLiteral(" · Добавете сметка %1 „%2“ от националния сметкоплан в „Номенклатури › "
                                   "Сметкоплан“.")
                        .arg(first.code, first.name);
    return {};
}

// The order of `prefixes` outranks the order of the chart: with "60" and "61", a matching 60x
// account wins over any 61x one. Within a prefix the first postable account whose name contains
// one of `words`, in any letter case, is taken.
QString usualAccount(const Database &db, const QStringList &prefixes, const QStringList &words, const QStringList &codes)
{
    const QList<Account> chart = ReferenceRepository(db).accounts();
    for (const QString &prefix : prefixes) {
        for (const Account &a : chart) {
            if (!a.isPostable() || !a.code.startsWith(prefix))
                continue;
            if (std::any_of(words.cbegin(), words.cend(),
                            [&](const QString &word) { return a.name.contains(word, Qt::CaseInsensitive); }))
                return a.code;
        }
    }
    // The fallback goes by exact code in the order given and ignores the name, so it also finds an
    // account that the company has renamed.
    for (const QString &code : codes) {
        for (const Account &a : chart) {
            if (a.code == code && a.isPostable())
                return code;
        }
    }
    return {};
}

QVariantList withSuggested(const Database &db, QVariantList options, const QList<SuggestedAccount> &suggestions)
{
    for (const SuggestedAccount &s : suggestions) {
        // The same test as in `openSuggested()`: an account offered here as new is one that the
        // submission will try to open. The two have to change together.
        if (!s.kind.isEmpty() && !accountExists(db, s.code, AccountScope::Any))
            options << option(s.code, QStringLiteral("%1 · %2 (нова)").arg(s.code, s.name));
    }
    return options;
}

// Opens those suggestions the user really chose and that do not exist yet; a suggestion without a
// kind is passed over. It stops at the first refusal and does not itself undo accounts opened
// earlier in the loop.
OpResult openSuggested(const Env &env, const QStringList &chosen, const QList<SuggestedAccount> &suggestions)
{
    for (const SuggestedAccount &s : suggestions) {
        if (s.kind.isEmpty() || !chosen.contains(s.code) || accountExists(env.db, s.code, AccountScope::Any))
            continue;
        // Checked before the account is opened, so that an unknown code creates nothing. An empty
        // code is allowed and skips the check.
        if (!s.saft.isEmpty() && !SaftService::nomenclatureAccounts().contains(s.saft))
            return {0, QStringLiteral("Сметка %1 не е в номенклатурата на счетоводните сметки на НАП.").arg(s.saft)};
        AccountInput in;
        in.code = s.code;
        in.name = s.name;
        in.kind = s.kind;
        const OpResult opened = ChartService{env.db, env.user}.openNeeded(in, {}, s.saft);
        if (!opened.ok())
            return opened;
    }
    return {};
}

QVariantList partnerOptions(const Database &db)
{
    // The value "0" stands for no partner and is read back as 0 by `wholeNumber()`, like any other
    // id.
    QVariantList options{option(QStringLiteral("0"), QStringLiteral("— без контрагент —"))};
    for (const Partner &p : ReferenceRepository(db).partners())
        options << option(QString::number(p.id), p.name);
    return options;
}

QVariantList objectOptions(const Database &db)
{
    QVariantList options{option(QStringLiteral("0"), QStringLiteral("—"))};
    for (const CompanyObject &o : ObjectService(db, {}).objects()) {
        if (o.active)
            options << option(QString::number(o.id), o.code + QLatin1Char(' ') + o.name);
    }
    return options;
}

QVariantList unitOptions(const Database &db, const QString &current)
{
    QVariantList options;
    bool found = false;
    for (const Unit &u : UnitService(db, {}).units(false)) {
        if (u.code == current)
            found = true;
        // A retired unit stays in the list when the record already uses it; otherwise opening and
        // saving the form could change the unit unnoticed.
        if (!u.active && u.code != current)
            continue;
        options << option(u.code, u.code + QStringLiteral(" · ") + u.name);
    }
    // A code that the unit list does not know at all is put first, with the code as its own title,
    // so the record's value can still be shown.
    if (!current.isEmpty() && !found)
        options.prepend(option(current, current));
    return options;
}

QVariantList paymentTermOptions(const Database &db, qint64 partnerId)
{
    QVariantList options{option(QStringLiteral("0"), QStringLiteral("30 дни (по подразбиране)"))};
    const ReceivablesService receivables{db, {}};
    // The partner's present term is offered even when it is no longer active. Without a partner
    // `current` is 0 and the active flag decides.
    const qint64 current = partnerId > 0 ? receivables.partnerTerm(partnerId) : 0;
    for (const PaymentTerm &t : receivables.terms(false)) {
        if (t.active || t.id == current)
            options << option(QString::number(t.id), t.name);
    }
    return options;
}

// Values are compared as text and the first match wins; an empty map means there is none.
QVariantMap findOption(const QVariantList &options, const QString &value)
{
    for (const QVariant &o : options) {
        const QVariantMap map = o.toMap();
        if (map.value(QStringLiteral("value")).toString() == value)
            return map;
    }
    return {};
}

QVariantMap dateField(const QString &key, const QString &label, const QString &date)
{
    // The date travels in a text field, so the submission receives what was typed and has to read
    // it with `dateValue()` or have `dateFault()` explain it.
    return withHint(field(key, label, date, FieldType::Text, {}, true), DatePlaceholder);
}

QVariantMap docDateField(const Env &env, const QString &label)
{
    return dateField(QStringLiteral("date"), label, dateText(env.workingDate()));
}

QVariantMap defaultDateField(const Env &env, const QString &key, const QString &label)
{
    return dateField(key, label, dateText(env.workingDate()));
}

QVariantMap decimalField(const QString &key, const QString &label, Decimal value)
{
    return field(key, label, value.toString(), FieldType::Text, {}, true);
}

QVariantMap hintField(const QString &key, const QString &label, const QString &value, const QString &placeholder)
{
    return withHint(field(key, label, value, FieldType::Text, {}, true), placeholder);
}

// Takes the field by value and returns the changed copy, so it can wrap a `field()` call directly.
QVariantMap withHint(QVariantMap field, const QString &placeholder)
{
    field[QStringLiteral("placeholder")] = placeholder;
    return field;
}

QVariantMap readOnly(QVariantMap field)
{
    field[QStringLiteral("readOnly")] = true;
    return field;
}

void recentSignInFirst(QList<User> &users)
{
    const QString chief = QStringLiteral("chief_accountant");
    // The role only breaks ties: accountant A, chief B and accountant C with equal `lastLogin`
    // come out as B, A, C. The stable sort keeps A before C as they came.
    std::stable_sort(users.begin(), users.end(), [&](const User &a, const User &b) {
        if (a.lastLogin != b.lastLogin)
            return a.lastLogin > b.lastLogin;
        return a.role == chief && b.role != chief;
    });
}

// Keeps leading and trailing spaces, for values where they count; `text()` trims them.
QString rawText(const QVariantMap &values, const QString &key)
{
    return valueText(values.value(key));
}

QString text(const QVariantMap &values, const QString &key)
{
    return rawText(values, key).trimmed();
}

// `absent` applies only to a missing key. A key that is present with a null value is false, even
// when `absent` is true.
bool flagOr(const QVariantMap &values, const QString &key, bool absent)
{
    if (!values.contains(key))
        return absent;
    const QVariant v = values.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble() != 0;
    default: {
        const QString t = v.toString();
        // Text is false when empty, "0" or "false" in any letter case; everything else is true. It
        // is not trimmed, so a single space counts as true.
        return !t.isEmpty() && t != QLatin1String("0") && t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    }
}

bool flag(const QVariantMap &values, const QString &key)
{
    return flagOr(values, key, false);
}

QDate date(const QString &text)
{
    return fromDateText(text);
}

// Separates a day that does not exist from text in the wrong form: "31.02.2025" has the right
// shape but is no date, so it is `NoSuchDay`, while "2025-02-31" is `Form`. Empty text does not
// match the shape either, so an optional date has to be tested for emptiness first.
DateFault dateFault(const QString &text)
{
    const QString t = text.trimmed();
    if (fromDateText(t).isValid())
        return DateFault::None;
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4}$"));
    return shape.match(t).hasMatch() ? DateFault::NoSuchDay : DateFault::Form;
}

AmountFault amountFault(const QString &text)
{
    if (text.trimmed().isEmpty())
        return AmountFault::Empty;
    if (const std::optional<Money> amount = Money::parse(text))
        return amount->cents > MaxAmountCents || amount->cents < -MaxAmountCents ? AmountFault::TooLarge
                                                                                 : AmountFault::None;
    // A number the parser refuses: too many whole digits for 64 bits, or too many decimals.
    QString t = text;
    // Spaces, both no-break kinds included, and apostrophes are dropped as digit grouping before
    // the shape is judged.
    t.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}']")));
    static const QRegularExpression number(QStringLiteral("^[-+\\x{2212}]?(\\d*)(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = number.match(t);
    // Both digit groups are optional in the pattern, so a lone "-" or "," matches it; without the
    // second test it would be reported as too large.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return AmountFault::NotNumber;
    // "12,345" has three decimals and gives `Decimals`; a row of thirty digits has none and gives
    // `TooLarge`. When both apply, the decimals are reported.
    return m.captured(2).size() > 2 ? AmountFault::Decimals : AmountFault::TooLarge;
}

// An empty result means no objection, and an empty amount gets none: a form that requires the
// amount has to check for that itself.
QString amountRefusal(const QString &text, const QString &subject)
{
    switch (amountFault(text)) {
    case AmountFault::NotNumber:
        // Both marks are replaced in one pass, so a typed text that itself contains "%1" is shown
        // as typed.
        return QStringLiteral("%1 „%2“ не е число.").arg(subject, text.trimmed());
    case AmountFault::Decimals:
        return QStringLiteral("%1 „%2“ е с повече от два знака след десетичната запетая.").arg(subject, text.trimmed());
    case AmountFault::TooLarge:
        return QStringLiteral("%1 е твърде голяма: най-много %2 EUR.").arg(subject, Money{MaxAmountCents}.toString());
    case AmountFault::None:
    case AmountFault::Empty:
        break;
    }
    return QString();
}

QString dateRefusal(const QString &text, const QString &subject, const QString &formMessage)
{
    switch (dateFault(text)) {
    case DateFault::NoSuchDay:
        return QStringLiteral("%1 %2 не съществува.").arg(subject, text.trimmed());
    case DateFault::Form:
        // The caller's wording is returned as it is, so an empty `formMessage` would read as no
        // objection.
        return formMessage;
    case DateFault::None:
        break;
    }
    return QString();
}

QDate dateValue(const QVariantMap &values, const QString &key)
{
    return date(text(values, key));
}

std::optional<Money> moneyValue(const QVariantMap &values, const QString &key)
{
    return Money::parse(text(values, key));
}

// Only an empty field counts as zero. Text that cannot be read still gives nothing, so a typing
// error is not saved as 0.
std::optional<Money> moneyOrZero(const QVariantMap &values, const QString &key)
{
    const QString t = text(values, key);
    return t.isEmpty() ? std::optional<Money>(Money{}) : Money::parse(t);
}

std::optional<Decimal> decimalValue(const QVariantMap &values, const QString &key)
{
    return Decimal::parse(text(values, key));
}

std::optional<Decimal> decimalOrZero(const QVariantMap &values, const QString &key)
{
    const QString t = text(values, key);
    return t.isEmpty() ? std::optional<Decimal>(Decimal{}) : Decimal::parse(t);
}

// "03.2025" gives 1 March 2025. A full date is refused: in "05.03.2025" the part after the first
// dot, "03.2025", is no whole number, so the year reads as 0.
QDate monthValue(const QVariantMap &values, const QString &key)
{
    const QString t = text(values, key);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (t.isEmpty() || dot < 0)
        return {};
    const int month = t.left(dot).toInt();
    const int year = t.mid(dot + 1).toInt();
    if (month < 1 || month > 12 || year == 0)
        return {};
    return QDate(year, month, 1);
}

// The result is 0 both for a typed 0 and for text that is not a whole number, such as "12.5"; only
// `ok` tells them apart.
qint64 wholeNumber(const QString &text, bool *ok)
{
    bool good = false;
    const qint64 n = text.toLongLong(&good, 10);
    if (ok)
        *ok = good;
    return good ? n : 0;
}

qint64 wholeNumber(const QVariantMap &values, const QString &key, bool *ok)
{
    return wholeNumber(text(values, key), ok);
}

std::optional<int> int32Value(const QVariantMap &values, const QString &key)
{
    bool ok = false;
    const qint64 n = wholeNumber(values, key, &ok);
    // The number is read in 64 bits first, so "3000000000" is seen as out of range and refused
    // instead of being cut to a wrong 32-bit value.
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return int(n);
}

// Starts from the company passed in, so whatever has no field here is kept. The eight members
// below are overwritten even when their key is missing, which empties them; the values must
// therefore carry all eight keys. An unreadable registration date becomes an invalid date without
// a message.
CompanyInfo companyFrom(const QVariantMap &values, CompanyInfo company)
{
    company.name = text(values, QStringLiteral("name"));
    company.eik = text(values, QStringLiteral("eik"));
    company.vatNumber = text(values, QStringLiteral("vat"));
    company.address = text(values, QStringLiteral("address"));
    company.representative = text(values, QStringLiteral("representative"));
    company.accountingBasis = text(values, QStringLiteral("basis"));
    company.vatRegisteredOn = dateValue(values, QStringLiteral("vatFrom"));
    company.iban = text(values, QStringLiteral("iban"));
    return company;
}

QVariantMap error(const QString &text)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}, {QStringLiteral("message"), QString()}};
}

// Makes a reason written to follow other words stand as a sentence by raising its first letter; an
// empty reason stays empty.
QVariantMap refusedMeanwhile(const QString &reason)
{
    return error(reason.left(1).toUpper() + reason.mid(1));
}

// Success is judged by the empty error text alone. The message is passed on even after a failure,
// so the caller has to look at `ok` first.
QVariantMap result(const OpResult &r, const QString &message)
{
    return {{QStringLiteral("ok"), r.error.isEmpty()}, {QStringLiteral("error"), r.error}, {QStringLiteral("message"), message}};
}

QVariantMap done(const Env &env, const OpResult &r, const QString &message, const QString &go)
{
    QVariantMap answer = result(r, message);
    // A failure ends here: the documents are not reported as modified, nothing is announced, and
    // the answer has no `go`.
    if (!r.error.isEmpty())
        return answer;
    if (env.app) {
        env.app->documentsModified();
        env.app->notify(message);
    }
    if (!go.isEmpty())
        answer[QStringLiteral("go")] = go;
    return answer;
}

// For an operation that has already succeeded but needs a remark: the fresh `OpResult` makes the
// answer a success, and the text goes out as a notice instead of the usual message.
QVariantMap doneWithRemark(const Env &env, const QString &remark)
{
    if (env.app) {
        env.app->documentsModified();
        env.app->notifyNotice(remark);
    }
    return result(OpResult{}, remark);
}

} // namespace tuvel::forms
