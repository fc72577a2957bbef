/*
 * Builds the forms for bank, cash and card accounts, the cash controls, the settlement of card
 * payments, and the accounts and payments to the budget, and handles what is entered in them. A
 * form function turns stored data into named fields, and its submit function reads the same names
 * back, so a renamed field must change in both. Forms read through a service with an empty user,
 * while submits pass env.user. Amounts are parsed here, and one that fails to parse ends the
 * submit before anything is saved. The last function ties each pair to its kind and rights.
 */
#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/cashsets.h"
#include "core/identifiers.h"
#include "services/cashaccounts.h"

namespace tuvel::forms {

namespace {

// Serves bank and card accounts alike, by the kind it is given. The values are ids written as
// text, so a preselected id must be text too.
QVariantList bankOptions(const CashAccountService &cash, const QString &kind)
{
    QVariantList options;
    for (const CashAccount &a : cash.accounts(kind, true))
        options << option(QString::number(a.id), a.name);
    return options;
}

// "new:" and a kind gives a new account of that kind; an id the stored account, else a new one without a kind.
CashAccount startingAccount(const CashAccountService &cash, const QString &arg)
{
    // Shared by cashaccForm and cashaccSubmit, so both start from the same account for the same
    // argument. This is what carries the kind of a new account through, since the form has no
    // field for it.
    CashAccount a;
    if (arg.startsWith(QLatin1String("new:"))) {
        // The prefix has four characters, and the rest is taken as the kind without a check.
        a.kind = arg.mid(4);
        return a;
    }
    if (const std::optional<CashAccount> stored = cash.account(wholeNumber(arg)))
        return *stored;
    return a;
}

// Puts the form together in three parts: fields common to all accounts, fields that depend on the
// kind, and the two check boxes. The kind cannot be changed here.
QVariantMap cashaccForm(const Env &env, const QString &arg)
{
    const CashAccountService cash{env.db, {}};
    const CashAccount a = startingAccount(cash, arg);
    const QVariantList charts = accountOptions(env.db, false);
    QVariantList fields{field(QStringLiteral("name"), QStringLiteral("Наименование"), a.name),
                        field(QStringLiteral("account"), QStringLiteral("Сметка от сметкоплана"), a.accountCode,
                              FieldType::Combo, charts, true),
                        withHint(field(QStringLiteral("currency"), QStringLiteral("Валута"), a.currency,
                                       FieldType::Text, {}, true),
                                 QStringLiteral("EUR"))};
    // The last branch takes whatever is neither bank nor cash. That includes an account without a
    // kind, which startingAccount gives for an id that is not found.
    if (a.isBank()) {
        fields << field(QStringLiteral("iban"), QStringLiteral("IBAN"), iban::format(a.iban))
               << field(QStringLiteral("bic"), QStringLiteral("BIC"), a.bic, FieldType::Text, {}, true)
               << field(QStringLiteral("bank"), QStringLiteral("Банка"), a.bankName, FieldType::Text, {}, true);
    } else if (a.isCash()) {
        fields << withHint(field(QStringLiteral("limit"), QStringLiteral("Лимит на наличността, EUR"),
                                 a.cashLimit ? a.cashLimit->toString() : QString(), FieldType::Text, {}, true),
                           QStringLiteral("празно = без лимит"));
    } else {
        // Card payments are settled to a bank account, so only accounts of the bank kind are
        // offered. When no fee account is stored, 629 is preselected.
        fields << field(QStringLiteral("settle"), QStringLiteral("Плащанията постъпват в"), QString::number(a.settleAccountId),
                        FieldType::Combo, bankOptions(cash, cashkind::Bank), true)
               << field(QStringLiteral("fee"), QStringLiteral("Сметка за таксата"),
                        a.feeAccount.isEmpty() ? QStringLiteral("629") : a.feeAccount, FieldType::Combo, charts, true);
    }
    // A new account is offered as active whatever the default of the struct is; a stored one shows
    // its own state.
    fields << field(QStringLiteral("default"), QStringLiteral("По подразбиране"), a.isDefault, FieldType::Check, {}, true)
           << field(QStringLiteral("active"), QStringLiteral("Активна"), a.id != 0 ? a.active : true,
                    FieldType::Check, {}, true);
    // Used only in the title of a new account, since a stored one is titled with its name.
    const QString what = a.isBank() ? QStringLiteral("банкова сметка")
                         : a.isCash() ? QStringLiteral("каса")
                                      : QStringLiteral("сметка за плащания с карти");
    const QString subtitle =
        a.isPos() ? QStringLiteral("плащанията с карти чакат по тази сметка, докато банката ги преведе; сметката трябва да е "
                                   "добавена в сметкоплана")
                  : QStringLiteral("всяка банкова сметка и каса има своя сметка в сметкоплана; добавете я там, ако още я "
                                   "няма");
    return describe(a.id != 0 ? a.name : QStringLiteral("Нова %1").arg(what), subtitle, QStringLiteral("Запиши"), fields);
}

// Starts from the stored account, or from a new one with the kind out of the argument, and writes
// the entered values over it. The id and the kind are not fields of the form and so stay as
// startingAccount gave them.
QVariantMap cashaccSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const CashAccountService cash{env.db, env.user};
    CashAccount a = startingAccount(cash, arg);
    a.name = text(values, QStringLiteral("name"));
    a.accountCode = text(values, QStringLiteral("account"));
    a.currency = text(values, QStringLiteral("currency"));
    // An emptied currency becomes EUR, the value the form shows as its hint.
    if (a.currency.isEmpty())
        a.currency = QStringLiteral("EUR");
    // From here on fields are read whatever the kind is, including those its form does not show.
    // For a bank account the text may still be as iban::format wrote it for display.
    a.iban = text(values, QStringLiteral("iban"));
    a.bic = text(values, QStringLiteral("bic"));
    a.bankName = text(values, QStringLiteral("bank"));
    // Clearing first is what lets an emptied field remove a stored limit. Without it the old limit
    // would stay, because the code below sets only a limit that was entered.
    a.cashLimit.reset();
    if (a.isCash()) {
        const QString limit = text(values, QStringLiteral("limit"));
        // Empty text means no limit and is accepted; text that cannot be parsed is an error, so a
        // typing mistake does not silently drop the limit.
        if (!limit.isEmpty()) {
            a.cashLimit = Money::parse(limit);
            if (!a.cashLimit)
                return error(QStringLiteral("Невалиден лимит."));
        }
    }
    a.settleAccountId = wholeNumber(values, QStringLiteral("settle"));
    a.feeAccount = text(values, QStringLiteral("fee"));
    a.isDefault = flag(values, QStringLiteral("default"));
    a.active = flag(values, QStringLiteral("active"));
    return done(env, cash.save(a), QStringLiteral("„%1“ е записана.").arg(a.name));
}

// Offers two switches. The legal limit itself is only quoted in the subtitle, as it is kept among
// the legal parameters and not changed here.
QVariantMap cashctlForm(const Env &env, const QString &)
{
    const CashAccountService cash{env.db, {}};
    // No amount while no limit is in force on the working date.
    const Money inForce = cash.paymentLimit(env.workingDate());
    // A limit of zero cents or less is shown as none.
    const QString limit = inForce.cents > 0 ? QStringLiteral("сега %1 EUR").arg(inForce.toString())
                                            : QStringLiteral("сега няма");
    return describe(QStringLiteral("Контрол на касата"),
                    QStringLiteral("ограничението за плащане в брой е законов параметър (%1; „Файл › Настройки › "
                                   "Законови параметри“)")
                        .arg(limit),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("negative"), QStringLiteral("Касата не минава под нула"), cash.blocksNegative(),
                           FieldType::Check),
                     field(QStringLiteral("limit"), QStringLiteral("Спирай плащане в брой, което достига ограничението"),
                           cash.blocksLimit(), FieldType::Check)});
}

// Both switches are stored by one call. They are of the same type, so the compiler would not
// notice if they were swapped: first the ban on a negative balance, then the stop at the limit.
QVariantMap cashctlSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env,
                CashAccountService{env.db, env.user}.setControls(flag(values, QStringLiteral("negative")),
                                                                 flag(values, QStringLiteral("limit"))),
                QStringLiteral("Контролът на касата е записан."));
}

// Asks for the gross card payments and the bank's fee. With no card account there is nothing to
// choose from, so it ends early with a form that can only be closed.
QVariantMap possettleForm(const Env &env, const QString &arg)
{
    const QString title = QStringLiteral("Отчитане на плащанията с карти");
    const QVariantList options = bankOptions(CashAccountService{env.db, {}}, cashkind::Pos);
    if (options.isEmpty())
        return closeOnly(title, QStringLiteral("няма сметка за плащания с карти; добавете я от „Банка и каса › Сметки и каси "
                                               "› Карти и ПОС“"));
    // An argument preselects its account, otherwise the first in the list is taken. Reading the
    // first entry relies on the check above, which has already left on an empty list.
    const QString pos = !arg.isEmpty() ? arg : options.first().toMap().value(QStringLiteral("value")).toString();
    return describe(title,
                    QStringLiteral("банката превежда плащанията с карти без таксата си: Дт банка и Дт такса срещу Кт "
                                   "сметката за карти"),
                    QStringLiteral("Създай документа"),
                    {field(QStringLiteral("pos"), QStringLiteral("Сметка за карти"), pos, FieldType::Combo, options),
                     withHint(field(QStringLiteral("date"), QStringLiteral("Дата на постъплението"),
                                    dateText(env.workingDate()), FieldType::Text, {}, true),
                              QStringLiteral("дд.мм.гггг")),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {},
                           true),
                     field(QStringLiteral("gross"), QStringLiteral("Плащания с карти, EUR"), QString(),
                           FieldType::Text, {}, true),
                     field(QStringLiteral("fee"), QStringLiteral("Такса на банката, EUR"), QString(), FieldType::Text,
                           {}, true)});
}

// Parses both amounts and hands them to the service, which creates the settlement. By the text of
// the form, 1000 in card payments with a fee of 12 means 988 to the bank and 12 to the fee
// account, against 1000 on the card account.
QVariantMap possettleSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Money> gross = Money::parse(text(values, QStringLiteral("gross")));
    const QString feeText = text(values, QStringLiteral("fee"));
    // An empty fee counts as zero, as a settlement may have none. The gross amount has no such
    // default.
    const std::optional<Money> fee = feeText.isEmpty() ? std::optional<Money>(Money{}) : Money::parse(feeText);
    // Both values are dereferenced below, so this check has to come before the call.
    if (!gross || !fee)
        return error(QStringLiteral("Невалидна сума."));
    const bool post = flag(values, QStringLiteral("post"));
    const QDate day = dateValue(values, QStringLiteral("date"));
    const OpResult r = CashAccountService{env.db, env.user}.settlePos(wholeNumber(values, QStringLiteral("pos")), day,
                                                                      *gross, *fee, post);
    // The wording depends on whether the document was posted at once or kept as a draft. Both
    // texts have a marker for what datedIn gives for the day and the current period.
    QVariantMap answer = done(env, r,
                              (post ? QStringLiteral("Плащанията с карти са отчетени%1.")
                                    : QStringLiteral("Документът е записан като чернова в „Операции“%1."))
                                  .arg(datedIn(day, env.period)));
    // The id is added only on success, so a caller that finds one has a document to open.
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

// The argument is the code of a budget account. With an unknown code the account stays empty, and
// so do the title, the subtitle and the IBAN field.
QVariantMap budgetaccForm(const Env &env, const QString &arg)
{
    BudgetAccount account;
    for (const BudgetAccount &a : CashAccountService{env.db, {}}.budgetAccounts()) {
        if (a.code == arg)
            account = a;
    }
    const QString subtitle = account.code.isEmpty()
                                 ? QString()
                                 : QStringLiteral("сметка на %1 в БНБ · %2 · проверете сметката на сайта на НАП, преди да "
                                                  "я промените")
                                       .arg(account.payee, account.source);
    // Only the IBAN can be changed; payee and source are shown for information. An empty IBAN is
    // not passed through the formatter.
    return describe(account.name, subtitle, QStringLiteral("Запиши"),
                    {field(QStringLiteral("iban"), QStringLiteral("IBAN"),
                           account.iban.isEmpty() ? QString() : iban::format(account.iban))});
}

// The account is named by the argument and only the IBAN text is passed, so nothing else of it can
// change here.
QVariantMap budgetaccSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return done(env, CashAccountService{env.db, env.user}.saveBudgetAccount(arg, text(values, QStringLiteral("iban"))),
                QStringLiteral("Сметката е записана."));
}

// The argument can fill the form in advance, in parts divided by colons: the second is the
// account, the third the amount and the rest the basis. The first part is not used here.
QVariantMap budgetpayForm(const Env &env, const QString &arg)
{
    QVariantList options;
    for (const BudgetAccount &a : CashAccountService{env.db, {}}.budgetAccounts())
        options << option(a.code, a.name);
    // "x:tax:150:a:b" gives the account "tax", the amount 150 and the basis "a:b", since the parts
    // after the third colon are joined again. Missing parts are allowed: an empty argument splits
    // into one empty part, which leaves "tax" as the account and the other two fields empty.
    const QStringList parts = arg.split(QLatin1Char(':'));
    return describe(QStringLiteral("Плащане към бюджета"),
                    QStringLiteral("превод към сметка на НАП; във файла за банката се записват ЕИК на фирмата и "
                                   "основанието (вид данък или осигуровка и период)"),
                    QStringLiteral("Нареди"),
                    {field(QStringLiteral("account"), QStringLiteral("За какво"),
                           parts.size() > 1 ? parts.at(1) : QStringLiteral("tax"), FieldType::Combo, options),
                     field(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), parts.value(2), FieldType::Text, {},
                           true),
                     field(QStringLiteral("basis"), QStringLiteral("Основание"),
                           parts.size() > 3 ? parts.mid(3).join(QLatin1Char(':')) : QString())});
}

// Takes everything from the entered values and nothing from the argument, which served only to
// fill the form in advance.
QVariantMap budgetpaySubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Money> amount = Money::parse(text(values, QStringLiteral("amount")));
    // The amount is dereferenced below, so one that cannot be parsed must end the submit here.
    if (!amount)
        return error(QStringLiteral("Невалидна сума."));
    const OpResult r = CashAccountService{env.db, env.user}.orderBudgetPayment(text(values, QStringLiteral("account")),
                                                                               *amount, text(values, QStringLiteral("basis")));
    return done(env, r, QStringLiteral("Плащането към бюджета е наредено. Ще влезе в следващия SEPA файл."),
                QStringLiteral("bank.bp"));
}

} // namespace

// Filled by position: kind, form, submit, a list of rights and a single right. The payment to the
// budget is the one entry with two rights in its list, for the bank and for VAT.
DomainForms bankForms()
{
    return {"bank", {
        {QStringLiteral("cashacc"), cashaccForm, cashaccSubmit, {rights::BankView}, rights::AdminCompany},
        {QStringLiteral("cashctl"), cashctlForm, cashctlSubmit, {rights::BankView}, rights::AdminSettings},
        {QStringLiteral("possettle"), possettleForm, possettleSubmit, {rights::BankView}, rights::BankEnter},
        {QStringLiteral("budgetacc"), budgetaccForm, budgetaccSubmit, {rights::BankView}, rights::AdminSettings},
        {QStringLiteral("budgetpay"), budgetpayForm, budgetpaySubmit, {rights::BankView, rights::VatView}, rights::BankEnter},
    }};
}

} // namespace tuvel::forms
