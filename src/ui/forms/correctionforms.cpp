// A correction of a past period: a memorial order in the current period for an error of an earlier month.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "services/corrections.h"

namespace tuvel::forms {

namespace {

// The field keys set here are the names correctionSubmit reads its values by, so a key renamed on
// one side has to be renamed on the other. The second parameter is ignored: there is one blank
// form, whatever the argument.
QVariantMap correctionForm(const Env &env, const QString &)
{
    const QVariantList accounts = accountOptions(env.db, false);
    // The suggested month of the error is the one before the working period: a period in 01.2026
    // gives 12.2025. Without a valid period it is counted back from today's date.
    const QDate before = env.period.isValid() ? env.period.addMonths(-1) : QDate::currentDate().addMonths(-1);
    return describe(QStringLiteral("Корекция от минал период"),
                    QStringLiteral("статия в текущия период; миналият период не се променя. Грешна статия се обръща "
                                   "с разменени дебит и кредит."),
                    QStringLiteral("Създай чернова"),
                    {withHint(field(QStringLiteral("date"), QStringLiteral("Дата на документа"),
                                    dateText(env.inPeriodDate()), FieldType::Text, {},
                                    true),
                              QStringLiteral("дд.мм.гггг")),
                     withHint(field(QStringLiteral("period"), QStringLiteral("Грешката е от период"),
                                    before.toString(QStringLiteral("MM.yyyy")), FieldType::Text, {}, true),
                              QStringLiteral("мм.гггг")),
                     field(QStringLiteral("reason"), QStringLiteral("Какво се коригира"), QString()),
                     field(QStringLiteral("debit"), QStringLiteral("Дебит"), QString(), FieldType::Combo, accounts,
                           true),
                     field(QStringLiteral("credit"), QStringLiteral("Кредит"), QString(), FieldType::Combo,
                           accounts, true),
                     field(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), QString(), FieldType::Text, {},
                           true),
                     field(QStringLiteral("partner"), QStringLiteral("Контрагент"), QStringLiteral("0"),
                           FieldType::Combo, partnerOptions(env.db), true)});
}

QVariantMap correctionSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    CorrectionInput input;
    input.date = dateValue(values, QStringLiteral("date"));
    // The field holds only a month and a year, so a first day is put in front to make a full date.
    // The single M also reads a month typed without its zero: "3.2026" becomes 01.3.2026.
    const QDate month =
        QDate::fromString(QStringLiteral("01.") + text(values, QStringLiteral("period")), QStringLiteral("dd.M.yyyy"));
    // A month that can't be read is not refused here; it goes to the service as year 0 and month
    // 0.
    input.periodYear = month.isValid() ? month.year() : 0;
    input.periodMonth = month.isValid() ? month.month() : 0;
    input.reason = text(values, QStringLiteral("reason"));
    input.debit = text(values, QStringLiteral("debit"));
    input.credit = text(values, QStringLiteral("credit"));
    input.partnerId = wholeNumber(values, QStringLiteral("partner"));
    const std::optional<Money> amount = moneyValue(values, QStringLiteral("amount"));
    // The amount is the one value checked before the service is called. The refusal carries id 0,
    // so the answer has the id key on each path.
    if (!amount) {
        QVariantMap refusal = error(QStringLiteral("Невалидна сума."));
        refusal[QStringLiteral("id")] = 0;
        return refusal;
    }
    input.amount = *amount;
    const OpResult r = CorrectionService(env.db, env.user).create(input);
    QVariantMap answer = done(env, r, QStringLiteral("Корекцията е създадена като чернова. Проверете я и я осчетоводете."));
    // The id is that of the new draft, or 0 when the service reports an error.
    answer[QStringLiteral("id")] = r.error.isEmpty() ? r.id : 0;
    return answer;
}

} // namespace

DomainForms correctionForms()
{
    return {"correction",
            {{QStringLiteral("correction"), correctionForm, correctionSubmit, {rights::RepView, rights::OpsView}, rights::OpsEnter}}};
}

} // namespace tuvel::forms
