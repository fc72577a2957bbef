#pragma once

// What every form shares: the description maps and their option lists, the readers of submitted values
// and the answers of a submission.

#include "core/database.h"
#include "core/datetext.h"
#include "core/money.h"
#include "core/periods.h"
#include "services/company.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class AppController;

namespace tuvel {
struct User;
}

namespace tuvel::forms {

// The open company and the session as one form sees them.
struct Env {
    const Database &db;
    QString user;   // the session user's display name
    QDate period;   // the first day of the current accounting month
    AppController *app = nullptr;

    // The day a new document takes: the controller's `workingDate`; today without a controller.
    QDate workingDate() const;
    // Today when it lies in the current period, else the period's first day (a correction's, a template's copy's).
    QDate inPeriodDate() const;
    // Whether the session holds the right; false without a controller.
    bool can(const QString &right) const;
};

// The working date for a given current period and today.
using tuvel::workingDate;
// Where a document of the day shows, for the message of its making.
using tuvel::datedIn;

// ---- descriptions ----

// A form's description: "title", "subtitle", "ok", "fields" (a list of FieldSpec) and "closable"; the empty map
// when the form is not available. Its "subtitles", when given, hold its subtitle by the value of the field keyed
// "subtitleBy".
using FormSpec = QVariantMap;
// One field: "key", "label", "value", "type" (the name of a FieldType), "options" (a list of FormOption), "half",
// "readOnly" and "placeholder"; a text field's "labels", when given, its label by the value of the field keyed
// "labelBy"; "hiddenBy", when given, the key of a switch that hides the field while it is on.
using FieldSpec = QVariantMap;
// How the dialog shows a field: an edit line, a choice of its options, a switch, a hidden text, a number, a date
// or a place holder that takes no input.
enum class FieldType { Text, Combo, Check, Password, Number, Date, Label };
// The name the dialogs read in a field's "type": "text", "combo", "check", "password", "number", "date", "label".
QString fieldTypeName(FieldType type);
// One choice of a combo: "value" and "text"; "fills", when given, the values it brings to other fields once chosen.
using FormOption = QVariantMap;

FormSpec describe(const QString &title, const QString &subtitle, const QString &ok, const QVariantList &fields,
                  bool closable = true);
FieldSpec field(const QString &key, const QString &label, const QVariant &value, FieldType type = FieldType::Text,
                const QVariantList &options = {}, bool half = false);
// A field of half the dialog's width.
FieldSpec half(const QString &key, const QString &label, const QVariant &value, FieldType type = FieldType::Text,
               const QVariantList &options = {});
FormOption option(const QString &value, const QString &text);
// The choices of a closed set of core (doctypes.h, the *sets.h): each of its codes, in their order, under its title.
QVariantList titledOptions(const QStringList &codes, QString (*title)(const QString &code));
// The close-only form: the usual title, what is missing, and nothing to fill in.
FormSpec closeOnly(const QString &title, const QString &subtitle);

// "dd.MM.yyyy"; empty for an invalid date.
using tuvel::dateText;
// A "file:" URL as the local path it names; any other text unchanged.
QString localPath(const QString &text);

QVariantList accountOptions(const Database &db, bool balanceOnly);
// An account of the national chart that a form suggests: its code and name; with a kind, the form opens it when the
// chart lacks it, filed in SAF-T under `saft` of the revenue agency's list (empty: under its own code).
struct SuggestedAccount {
    QString code;
    QString name;
    QString kind = {};
    QString saft = {};
};
// The chosen account when there is one, else the first suggestion the chart holds. When it holds none, a suggestion
// the form opens is proposed all the same and `missing` says that saving opens it; else the code stays empty and
// `missing` gets the sentence naming the account to add and where (appended to what it holds).
QString suggestedAccount(const Database &db, const QString &chosen, const QList<SuggestedAccount> &suggestions,
                         QString *missing);
// The usual account of the chart for a field: the first postable one whose code starts with one of the prefixes and
// whose name holds one of the words (any case), else the first of the codes the chart holds; empty when it holds none.
QString usualAccount(const Database &db, const QStringList &prefixes, const QStringList &words, const QStringList &codes);
// A combo's account options with the suggestions the form opens that the chart lacks, so that they can be chosen.
QVariantList withSuggested(const Database &db, QVariantList options, const QList<SuggestedAccount> &suggestions);
// Opens, in the caller's transaction, the suggested accounts among `chosen` that the chart lacks: a refusal of the
// chart's service is the answer.
OpResult openSuggested(const Env &env, const QStringList &chosen, const QList<SuggestedAccount> &suggestions);
QVariantList partnerOptions(const Database &db);
QVariantList unitOptions(const Database &db, const QString &current);
// "—" (none, value "0"), then the active company objects by code.
QVariantList objectOptions(const Database &db);
QVariantList paymentTermOptions(const Database &db, qint64 partnerId);
// The first option whose value is the text, or an empty map.
FormOption findOption(const QVariantList &options, const QString &value);

FieldSpec docDateField(const Env &env, const QString &label);
FieldSpec defaultDateField(const Env &env, const QString &key, const QString &label);
FieldSpec dateField(const QString &key, const QString &label, const QString &date);
FieldSpec decimalField(const QString &key, const QString &label, Decimal value);
FieldSpec hintField(const QString &key, const QString &label, const QString &value, const QString &placeholder);
FieldSpec readOnly(FieldSpec field);
FieldSpec withHint(FieldSpec field, const QString &placeholder);

// Later sign-ins first, never-signed-in last; the chief accountant first among equals. Stable.
void recentSignInFirst(QList<User> &users);

// ---- readers of submitted values ----

// The value as text, trimmed; absent gives the empty text.
QString text(const QVariantMap &values, const QString &key);
// The value as text, untrimmed.
QString rawText(const QVariantMap &values, const QString &key);
// A boolean; a text is true unless empty, "0" or "false"; absent gives false.
bool flag(const QVariantMap &values, const QString &key);
// A switch that counts as on when absent.
bool flagOr(const QVariantMap &values, const QString &key, bool absent);
// A typed day (`fromDateText`): "d.M.yyyy", spaces around it ignored; anything else gives an invalid date.
QDate date(const QString &text);

// What is wrong with a typed date: not of the form dd.mm.yyyy, or of that form but no day of the calendar.
enum class DateFault { None, Form, NoSuchDay };
DateFault dateFault(const QString &text);

// An entry field takes amounts up to MaxAmountCents of core/money.h.
// What is wrong with a typed amount: nothing typed, not a number, more than two decimals, or beyond
// MaxAmountCents either way.
enum class AmountFault { None, Empty, NotNumber, Decimals, TooLarge };
AmountFault amountFault(const QString &text);
// The refusal of an amount field for the subject that starts the sentence ("Сумата"); empty for an amount within
// the limit or nothing typed, which the posting checks refuse in their own words.
QString amountRefusal(const QString &text, const QString &subject);
// The refusal of a date field ("Датата"); empty for a real day. `formMessage` is the one for a text not of the form.
QString dateRefusal(const QString &text, const QString &subject, const QString &formMessage);
QDate dateValue(const QVariantMap &values, const QString &key);
std::optional<Money> moneyValue(const QVariantMap &values, const QString &key);
std::optional<Money> moneyOrZero(const QVariantMap &values, const QString &key);
std::optional<Decimal> decimalValue(const QVariantMap &values, const QString &key);
std::optional<Decimal> decimalOrZero(const QVariantMap &values, const QString &key);
// "MM.yyyy" as the first day of that month; invalid for anything else.
QDate monthValue(const QVariantMap &values, const QString &key);
// A signed whole number in base 10; 0 when it is not one (`ok` tells).
qint64 wholeNumber(const QVariantMap &values, const QString &key, bool *ok = nullptr);
qint64 wholeNumber(const QString &text, bool *ok = nullptr);
// A whole number that fits 32 bits, or nothing.
std::optional<int> int32Value(const QVariantMap &values, const QString &key);
// The company data with the form's values in place of the ones the form shows.
CompanyInfo companyFrom(const QVariantMap &values, CompanyInfo company);

// ---- answers ----

// A refusal: nothing was written.
QVariantMap error(const QString &text);
// The refusal a form opens with when what it acts on is missing or changed, given at submitting when that came about
// while the form was open: the subtitle's words, as a sentence.
QVariantMap refusedMeanwhile(const QString &reason);
// The outcome of a service operation, without any effect on the interface.
QVariantMap result(const OpResult &r, const QString &message);
// The usual end: on success the controller reloads the views and shows the message.
QVariantMap done(const Env &env, const OpResult &r, const QString &message, const QString &go = {});
// The end of an operation that stands but left something for later, which `remark` tells: the views reload, the
// dialog closes as on success and the remark shows as a notice, not as a failure.
QVariantMap doneWithRemark(const Env &env, const QString &remark);

} // namespace tuvel::forms
