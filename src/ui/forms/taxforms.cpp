// Corporate taxes: adjustments of the result, the accruals of the profit tax and of the tax on expenses, the forecast
// of the advance payments, the accounts taxed on their expenses and incomes with tax withheld at source.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/ledgersets.h"
#include "core/taxsets.h"
#include "services/profittax.h"
#include "services/support.h"

#include <limits>

namespace tuvel::forms {

namespace {

// Builds the dialogs of the tax pages and handles what the user sends back from them. A form
// function returns a description with fields and preset values; its submit partner receives the
// entered values as a map, reads them by the same field names and turns them into typed arguments
// for ProfitTaxService. Input that can't be read ends in error() before the service is called, and
// the service's result goes through done(). The two accrual dialogs share one builder and one
// submit, told apart by a flag. The functions keep no state between opening and submitting, so the
// year travels in the argument text.
const QString Save = QStringLiteral("Запиши");
constexpr FieldType Combo = FieldType::Combo;
constexpr FieldType Text = FieldType::Text;
constexpr FieldType Check = FieldType::Check;
// Shared by the adjustment and forecast submits; withholdSubmit has a message of its own because
// its check covers the rate as well.
const QString BadAmount = QStringLiteral("Невалидна сума.");

// A whole decimal number of 32 bits, else 0.
int yearOf(const QString &arg)
{
    bool ok = false;
    // Parsed in 64 bits so that the range can be checked before narrowing to int: 3000000000
    // parses, lies above 2147483647 and gives 0 instead of a wrapped number. Callers can't tell an
    // entered 0 from unreadable text.
    const qint64 year = wholeNumber(arg, &ok);
    return ok && year >= std::numeric_limits<int>::min() && year <= std::numeric_limits<int>::max() ? int(year) : 0;
}

// The field names title, direction, kind, amount, basis and lossYear are the keys
// taxAdjustmentSubmit reads, so a rename has to be made in both. The heading shows the argument as
// it came, while the submit converts it with yearOf.
QVariantMap taxAdjustmentForm(const Env &, const QString &arg)
{
    return describe(
        QStringLiteral("Преобразуване на резултата за %1 г.").arg(arg),
        QStringLiteral("сума, с която счетоводният финансов резултат се увеличава или намалява за данъчни цели. "
                       "Амортизациите идват сами от активите, обезценките и отписванията — от вземанията. Пренесена "
                       "загуба от минали години се приспада до размера на положителния резултат (ЗКПО, чл. 70 и 71)."),
        Save,
        {withHint(field(QStringLiteral("title"), QStringLiteral("Какво"), QString()),
                  QStringLiteral("Разходи без документ, глоби, провизии …")),
         half(QStringLiteral("direction"), QStringLiteral("Посока"), QStringLiteral("up"), Combo,
              {option(QStringLiteral("up"), QStringLiteral("Увеличение на резултата")),
               option(QStringLiteral("down"), QStringLiteral("Намаление на резултата"))}),
         half(QStringLiteral("kind"), QStringLiteral("Вид"), taxadjust::Permanent, Combo,
              titledOptions(taxadjust::all(), taxadjust::title)),
         half(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), QString()),
         withHint(half(QStringLiteral("basis"), QStringLiteral("Основание"), QString()), QStringLiteral("ЗКПО, чл. …")),
         withHint(half(QStringLiteral("lossYear"), QStringLiteral("Година на загубата"), QString()),
                  QStringLiteral("гггг, само за пренесена загуба"))});
}

// Checks the amount first and the loss year second, and fills the rest of the record only when
// both pass. One error is reported at a time, and nothing is saved before the last statement.
QVariantMap taxAdjustmentSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Money> amount = Money::parse(text(values, QStringLiteral("amount")));
    if (!amount)
        return error(BadAmount);
    TaxAdjustment a;
    const QString lossYear = text(values, QStringLiteral("lossYear"));
    // A blank loss year is valid and leaves the field at the record's default, since only a
    // carried-forward loss needs one.
    if (!lossYear.isEmpty()) {
        a.lossYear = yearOf(lossYear);
        // Catches unreadable text together with zero and negative years, because yearOf turns the
        // former into 0: "2024" passes, "abc" becomes 0 and is refused.
        if (a.lossYear < 1)
            return error(QStringLiteral("Годината на загубата е число, например 2024."));
    }
    a.year = yearOf(arg);
    // Only the exact text "down" makes a decrease; any other value counts as an increase. The
    // direction is kept in this flag, apart from the amount.
    a.increase = text(values, QStringLiteral("direction")) != QLatin1String("down");
    a.kind = text(values, QStringLiteral("kind"));
    a.title = text(values, QStringLiteral("title"));
    a.basis = text(values, QStringLiteral("basis"));
    a.amount = *amount;
    return done(env, ProfitTaxService(env.db, env.user).saveAdjustment(a), QStringLiteral("Преобразуването е записано."),
                QStringLiteral("fs.tx"));
}

// The accounts of the year's accrual of the kind, else of the latest before the year's end: (expense, payable).
std::pair<QString, QString> lastAccrual(const Database &db, const QString &pattern, int year)
{
    // The lookup needs no acting user, so the service gets an empty name here, as in the other
    // form builders; the submits pass env.user.
    return ProfitTaxService(db, QString()).lastAccrualAccounts(pattern, year);
}

// The profit tax's accounts, opened with the agency's accounts of its list when the chart lacks them: its 691 writes
// off credit exposures and its 454 is of the personal income tax.
QList<SuggestedAccount> taxExpenseAccount()
{
    // The same list serves the form, which suggests the account, and accrualSubmit, which opens
    // it. Keeping it in one function makes sure that what is offered is also what can be opened.
    return {{QStringLiteral("691"), QStringLiteral("Разходи за данъци от печалбата"), acckind::Expense,
             QStringLiteral("60605")}};
}

// The number comes from ProfitTaxService rather than a literal, so the suggestion can't drift from
// the account the service names as its payable.
QList<SuggestedAccount> taxPayableAccount()
{
    return {{ProfitTaxService::payableAccount(), QStringLiteral("Разчети за корпоративен данък"), acckind::Passive,
             QStringLiteral("4521")}};
}

// Presets the accounts from the last accrual of the same kind, then works out the amount to show
// in the description. The amount is only information: it is not among the fields, and
// accrualSubmit sends the service just the year, the accounts and the post flag.
QVariantMap accrualForm(const Env &env, const QString &arg, bool profit)
{
    const int year = yearOf(arg);
    const ProfitTaxService service(env.db, QString());
    // The text pattern tells the two kinds of accrual apart. Its closing percent sign belongs to
    // the pattern and is not a placeholder for arg().
    const auto [lastExpense, lastPayable] =
        lastAccrual(env.db, profit ? ProfitTaxService::basisStart() + QLatin1Char('%')
                                   : QStringLiteral("Данък върху разходите за %"),
                    year);
    // Both suggestedAccount calls below write their remarks on absent accounts here. It stays
    // empty for the tax on expenses, which takes the last accounts as they are, even when blank.
    QString missing;
    const QString expense = profit ? suggestedAccount(env.db, lastExpense, taxExpenseAccount(), &missing) : lastExpense;
    const QString payable = profit ? suggestedAccount(env.db, lastPayable, taxPayableAccount(), &missing) : lastPayable;
    Money amount;
    // The amount is either complete or still at its initial value: compute() throws before the
    // assignment, and expenseTax() is evaluated once, ahead of the first addition.
    try {
        if (profit) {
            // This call takes the payable account before the expense one, the reverse of accrue().
            // Both are strings, so the compiler won't notice a swap.
            const ProfitTaxComputation c = service.compute(year, payable, expense);
            // Only the part not yet booked is shown: with a tax of 1000 and 600 posted it is 400.
            // If more was posted than is due, the difference is negative.
            amount = c.tax - c.posted;
        } else {
            for (const ExpenseTaxLine &line : service.expenseTax(year))
                amount += line.tax;
        }
    } catch (const DbError &) {
        // A year without a rate still opens the form; booking it is refused by the service.
    }
    // For the profit tax the suggested accounts are added to the choices, so that a preset the
    // chart doesn't have yet can still be selected. Posting is off by default, which leaves the
    // order a draft.
    const QVariantList fields = {
        half(QStringLiteral("expense"), QStringLiteral("Сметка за разхода за данък"), expense, Combo,
             profit ? withSuggested(env.db, accountOptions(env.db, false), taxExpenseAccount())
                    : accountOptions(env.db, false)),
        half(QStringLiteral("payable"), QStringLiteral("Сметка за задължението към бюджета"), payable, Combo,
             profit ? withSuggested(env.db, accountOptions(env.db, true), taxPayableAccount())
                    : accountOptions(env.db, true)),
        half(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, Check)};
    // The remarks on missing accounts are appended after arg() has run, so a percent sign in them
    // can't be taken for a placeholder.
    if (profit)
        return describe(QStringLiteral("Начисляване на корпоративния данък за %1 г.").arg(year),
                        QStringLiteral("мемориален ордер с дата 31.12.%1 г. за %2: разликата между данъка по "
                                       "преобразуването и вече начисления. Начислете го преди приключването на "
                                       "приходите и разходите.")
                                .arg(QString::number(year), amount.toString())
                            + missing,
                        QStringLiteral("Създай ордера"), fields);
    return describe(QStringLiteral("Начисляване на данъка върху разходите за %1 г.").arg(year),
                    QStringLiteral("мемориален ордер с дата 31.12.%1 г. за данъка по отбелязаните сметки (%2), без вече "
                                   "начисления")
                        .arg(QString::number(year), amount.toString()),
                    QStringLiteral("Създай ордера"), fields);
}

// The form table calls every builder with the same two parameters, so thin wrappers like this one
// fix the profit flag.
QVariantMap taxAccrueForm(const Env &env, const QString &arg)
{
    return accrualForm(env, arg, true);
}

QVariantMap expenseAccrueForm(const Env &env, const QString &arg)
{
    return accrualForm(env, arg, false);
}

// Opening accounts and booking the accrual run inside one transact() call, so that they belong to
// a single transaction. The flag also picks the page key handed to done().
QVariantMap accrualSubmit(const Env &env, const QString &arg, const QVariantMap &values, bool profit)
{
    const bool post = flag(values, QStringLiteral("post"));
    const QString expense = text(values, QStringLiteral("expense"));
    const QString payable = text(values, QStringLiteral("payable"));
    const ProfitTaxService service(env.db, env.user);
    const OpResult r = transact(env.db, [&]() -> OpResult {
        // The tax on expenses suggests no accounts, so there is nothing to open first.
        if (!profit)
            return service.accrueExpenseTax(yearOf(arg), expense, payable, post);
        // The accounts must exist before accrue() books on them. If opening fails, its result is
        // returned as the outcome of the whole operation and accrue() is not called.
        const OpResult opened = openSuggested(env, {expense, payable}, taxExpenseAccount() + taxPayableAccount());
        return opened.ok() ? service.accrue(yearOf(arg), expense, payable, post) : opened;
    });
    return done(env, r,
                post ? QStringLiteral("Данъкът за %1 г. е начислен.").arg(arg)
                     : QStringLiteral("Мемориалният ордер за данъка е чернова в „Операции“."),
                profit ? QStringLiteral("fs.tx") : QStringLiteral("fs.te"));
}

QVariantMap taxAccrueSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return accrualSubmit(env, arg, values, true);
}

QVariantMap expenseAccrueSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    return accrualSubmit(env, arg, values, false);
}

// Shows the plan already kept for the year, so that submitting the form unchanged sends the same
// choices back. Blank fields carry meaning here and are read accordingly in forecastSubmit.
QVariantMap forecastForm(const Env &env, const QString &arg)
{
    const int year = yearOf(arg);
    AdvancePlan plan;
    try {
        plan = ProfitTaxService(env.db, QString()).advances(year);
    } catch (const DbError &) {
        // Without the thresholds the form opens empty.
    }
    // The sales that decide between monthly and quarterly payments are those of two years earlier:
    // for 2025 the text and the field label both name 2023.
    const QString prior = QString::number(year - 2);
    // A zero forecast is shown as blank, and blank is read back as zero. Sales are treated
    // differently: blank means no entered figure, so they are taken from the accounts, while an
    // entered zero is a present value and is shown.
    return describe(
        QStringLiteral("Авансови вноски за %1 г.").arg(year),
        QStringLiteral("вноските се определят от прогнозната данъчна печалба за годината. Дали са месечни или "
                       "тримесечни зависи от нетните приходи от продажби за %1 г. (ЗКПО, чл. 83–85); новоучредено "
                       "дружество не прави вноски в първите две години.")
            .arg(prior),
        Save,
        {half(QStringLiteral("forecast"), QStringLiteral("Прогнозна данъчна печалба, EUR"),
              plan.forecast.cents == 0 ? QString() : plan.forecast.toString()),
         withHint(half(QStringLiteral("sales"), QStringLiteral("Нетни приходи от продажби за %1 г., EUR").arg(prior),
                       plan.priorSales ? plan.priorSales->toString() : QString()),
                  QStringLiteral("празно: по счетоводните сметки")),
         field(QStringLiteral("kind"), QStringLiteral("Вид на вноските"),
               plan.chosen ? plan.kind : taxadvance::Auto, Combo,
               titledOptions(taxadvance::all(), taxadvance::title))});
}

QVariantMap forecastSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QString forecastText = text(values, QStringLiteral("forecast"));
    const QString salesText = text(values, QStringLiteral("sales"));
    // A blank forecast becomes a present zero amount, so an empty optional after this line can
    // only mean text that failed to parse.
    const std::optional<Money> forecast = forecastText.isEmpty() ? std::optional<Money>(Money{}) : Money::parse(forecastText);
    const std::optional<Money> sales = salesText.isEmpty() ? std::nullopt : Money::parse(salesText);
    // For sales an empty optional has two causes, so the text is consulted again: blank passes on
    // as "no figure", while text that can't be parsed is refused.
    if (!forecast || (!salesText.isEmpty() && !sales))
        return error(BadAmount);
    return done(env,
                ProfitTaxService(env.db, env.user).setForecast(yearOf(arg), *forecast, sales,
                                                               text(values, QStringLiteral("kind"))),
                QStringLiteral("Авансовите вноски за %1 г. са преизчислени.").arg(arg), QStringLiteral("fs.ta"));
}

// The argument is unused because the account is picked in the form itself. The kind starts at
// representative expenses.
QVariantMap expenseAccountForm(const Env &env, const QString &)
{
    return describe(QStringLiteral("Сметка с данък върху разходите"),
                    QStringLiteral("разходите по сметката се облагат с данък върху разходите (ЗКПО, чл. 204): 10 % за "
                                   "представителните и социалните разходи в натура, 3 % за разходите в натура за лично "
                                   "ползване на активи и персонал"),
                    Save,
                    {half(QStringLiteral("account"), QStringLiteral("Сметка"), QString(), Combo,
                          accountOptions(env.db, false)),
                     half(QStringLiteral("kind"), QStringLiteral("Разходи"), taxexpense::Representative, Combo,
                          titledOptions(taxexpense::all(), taxexpense::title))});
}

// Passes the choice straight to the service without checking it here; the account is kept in a
// variable because the message names it too.
QVariantMap expenseAccountSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString account = text(values, QStringLiteral("account"));
    return done(env, ProfitTaxService(env.db, env.user).setExpenseAccount(account, text(values, QStringLiteral("kind"))),
                QStringLiteral("Сметка %1 се облага с данък върху разходите.").arg(account), QStringLiteral("fs.te"));
}

// The income kind and the three account presets belong together: the accounts are looked up with a
// dividend in mind, so changing the preset kind means revisiting them. The rate is left blank on
// purpose, as blank stands for the statutory one.
QVariantMap withholdForm(const Env &env, const QString &)
{
    return describe(
        QStringLiteral("Доход с данък при източника"),
        QStringLiteral("начислява се доходът и се удържа данъкът: 5 % за дивиденти и ликвидационни дялове, 10 % за "
                       "другите доходи на чуждестранни лица (ЗКПО, чл. 194, 195 и 200). Празна ставка означава "
                       "ставката по закона; друга се въвежда при спогодба за избягване на двойното облагане."),
        QStringLiteral("Създай документа"),
        {withHint(half(QStringLiteral("date"), QStringLiteral("Дата на начисляване"), dateText(env.workingDate())),
                  QStringLiteral("дд.мм.гггг")),
         half(QStringLiteral("kind"), QStringLiteral("Доход"), withholdkind::Dividend, Combo,
              titledOptions(withholdkind::all(), withholdkind::title)),
         field(QStringLiteral("partner"), QStringLiteral("Получател"), QStringLiteral("0"), Combo, partnerOptions(env.db)),
         field(QStringLiteral("description"), QStringLiteral("Описание"), QString()),
         half(QStringLiteral("gross"), QStringLiteral("Брутна сума, EUR"), QString()),
         withHint(half(QStringLiteral("rate"), QStringLiteral("Ставка, %"), QString()), QStringLiteral("по закона")),
         // A dividend, the form's first choice, is paid out of the retained profit to the partners.
         half(QStringLiteral("expense"), QStringLiteral("Сметка за дохода (разход или резерв)"),
              usualAccount(env.db, {QStringLiteral("12")}, {QStringLiteral("неразпределена")}, {QStringLiteral("122")}),
              Combo, accountOptions(env.db, false)),
         half(QStringLiteral("payable"), QStringLiteral("Сметка за задължението към получателя"),
              usualAccount(env.db, {QStringLiteral("42"), QStringLiteral("49")},
                           {QStringLiteral("участни"), QStringLiteral("дивидент")}, {}),
              Combo, accountOptions(env.db, true)),
         half(QStringLiteral("tax"), QStringLiteral("Сметка за данъка към бюджета"),
              usualAccount(env.db, {QStringLiteral("45")}, {QStringLiteral("източник")}, {QStringLiteral("454")}),
              Combo, accountOptions(env.db, true)),
         half(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, Check)});
}

// Only the gross amount and the rate are checked here. The date, the partner and the accounts are
// handed to the service as read, including partner 0, which the form preselects.
QVariantMap withholdSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Money> gross = Money::parse(text(values, QStringLiteral("gross")));
    const QString rateText = text(values, QStringLiteral("rate"));
    // A blank rate becomes a default Decimal rather than an error, which is how the service learns
    // that no rate was entered. Only text that can't be parsed leaves the optional empty.
    const std::optional<Decimal> rate = rateText.isEmpty() ? std::optional<Decimal>(Decimal{}) : Decimal::parse(rateText);
    if (!gross || !rate)
        return error(QStringLiteral("Въведете брутната сума и, ако е различна от тази по закона, ставката."));
    Withholding w;
    w.payDate = date(text(values, QStringLiteral("date")));
    w.partnerId = wholeNumber(values, QStringLiteral("partner"));
    w.kind = text(values, QStringLiteral("kind"));
    w.description = text(values, QStringLiteral("description"));
    w.gross = *gross;
    w.rate = *rate;
    const bool post = flag(values, QStringLiteral("post"));
    // The accounts go in the order expense, payable, tax. All three are strings, so a mix-up would
    // compile and book on the wrong accounts.
    return done(env,
                ProfitTaxService(env.db, env.user)
                    .withhold(w, text(values, QStringLiteral("expense")), text(values, QStringLiteral("payable")),
                              text(values, QStringLiteral("tax")), post),
                (post ? QStringLiteral("Доходът е начислен и данъкът е удържан%1.")
                      : QStringLiteral("Документът е записан като чернова в „Операции“%1."))
                    .arg(datedIn(w.payDate, env.period)),
                QStringLiteral("fs.wh"));
}

} // namespace

// The only function here visible outside the file; the builders and submits are reached through
// the table it returns.
DomainForms taxForms()
{
    // Each row binds a key to a builder and its matching submit, followed by the rights. The
    // columns are positional, and the two functions must agree on field names, which nothing
    // checks at compile time.
    return {"tax", {
        {QStringLiteral("taxadj"), taxAdjustmentForm, taxAdjustmentSubmit, {rights::FsView}, rights::FsClose},
        {QStringLiteral("taxaccrue"), taxAccrueForm, taxAccrueSubmit, {rights::FsView}, rights::FsClose},
        {QStringLiteral("taxexpaccrue"), expenseAccrueForm, expenseAccrueSubmit, {rights::FsView}, rights::FsClose},
        {QStringLiteral("taxforecast"), forecastForm, forecastSubmit, {rights::FsView}, rights::FsClose},
        {QStringLiteral("taxexp"), expenseAccountForm, expenseAccountSubmit, {rights::FsView}, rights::FsClose},
        {QStringLiteral("withhold"), withholdForm, withholdSubmit, {rights::FsView}, rights::FsClose},
    }};
}

} // namespace tuvel::forms
