// Currencies, exchange rates entered by hand, the accounts of exchange differences, the second currency of the
// reports, payments of open items in a currency and the revaluation of currency positions.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/plural.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/settlements.h"

#include <QMap>

namespace tuvel::forms {

namespace {

const QString Save = QStringLiteral("Запиши");
const QString DatePlaceholder = QStringLiteral("дд.мм.гггг");

// Each call builds a new service on the environment's database and user, so nothing is kept from
// one form call to the next.
CurrencyService service(const Env &env)
{
    return CurrencyService(env.db, env.user);
}

// Opens an existing currency when the argument matches its code. With no match, as with "new", the
// default Currency keeps its empty code and the same form serves for adding one.
QVariantMap currencyForm(const Env &env, const QString &arg)
{
    Currency currency;
    for (const Currency &c : service(env).currencies(false)) {
        if (c.code == arg)
            currency = c;
    }
    const bool known = !currency.code.isEmpty();
    QVariantMap code = field(QStringLiteral("code"), QStringLiteral("Код"), currency.code, FieldType::Text, {}, true);
    // The code of an existing currency can't be edited, in step with currencySubmit, which takes
    // it from the argument and ignores the field.
    if (known)
        code = readOnly(code);
    return describe(known ? currency.code + QStringLiteral(" · ") + currency.name : QStringLiteral("Нова валута"),
                    QStringLiteral("трибуквен код по ISO 4217; курсовете се теглят от ЕЦБ или се въвеждат на ръка"), Save,
                    {code,
                     field(QStringLiteral("active"), QStringLiteral("Активна"), currency.active, FieldType::Check, {},
                           true),
                     field(QStringLiteral("name"), QStringLiteral("Наименование"), currency.name)});
}

QVariantMap currencySubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    Currency currency;
    // Only a new currency takes its code from the typed text. For an existing one the argument
    // decides, so the save goes to the currency that was opened.
    currency.code = arg == QLatin1String("new") ? text(values, QStringLiteral("code")) : arg;
    currency.name = text(values, QStringLiteral("name"));
    currency.active = flag(values, QStringLiteral("active"));
    return done(env, service(env).saveCurrency(currency), QStringLiteral("Валутата е записана."), QStringLiteral("nom.cur"));
}

// The rate is units of the currency for 1 EUR, not the reverse: at 1.25, an amount of 125.00 USD
// is 100.00 EUR. The date offered is today's, not the working date that payForm uses.
QVariantMap rateForm(const Env &env, const QString &arg)
{
    QVariantList options;
    // BGN is left out because its rate is fixed and is not entered by hand.
    for (const Currency &c : service(env).currencies(true))
        if (c.code != QLatin1String("BGN"))
            options << option(c.code, c.code + QStringLiteral(" · ") + c.name);
    return describe(QStringLiteral("Курс на валута"),
                    QStringLiteral("колко единици от валутата са 1 EUR; важи от тази дата до следващия курс. Изтеглен "
                                   "курс на ЕЦБ за същата дата го заменя."),
                    Save,
                    {field(QStringLiteral("currency"), QStringLiteral("Валута"),
                           arg == QLatin1String("new") ? QStringLiteral("USD") : arg, FieldType::Combo, options),
                     hintField(QStringLiteral("date"), QStringLiteral("Дата"), dateText(QDate::currentDate()),
                               DatePlaceholder),
                     field(QStringLiteral("rate"), QStringLiteral("Курс за 1 EUR"), QString(), FieldType::Text, {},
                           true)});
}

QVariantMap rateSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const std::optional<Decimal> rate = Decimal::parse(text(values, QStringLiteral("rate")));
    // Empty text is tested apart from the parse, so it is refused whatever the parser makes of it.
    // The currency and the date are not checked here; they go to setRate as read, and its result
    // is what the user is told.
    if (text(values, QStringLiteral("rate")).isEmpty() || !rate)
        return error(QStringLiteral("Невалиден курс."));
    return done(env,
                service(env).setRate(text(values, QStringLiteral("currency")), dateValue(values, QStringLiteral("date")),
                                     *rate),
                QStringLiteral("Курсът е записан."), QStringLiteral("nom.x"));
}

QVariantMap accountsForm(const Env &env, const QString &)
{
    const CurrencyService fx = service(env);
    const QVariantList accounts = accountOptions(env.db, false);
    // The current accounts are put in front of the chart's own options. One of them may not be in
    // the chart until the first difference is booked, and without its own option the combo would
    // have no entry for the value it is to show.
    const QString gain = fx.gainAccount();
    const QString loss = fx.lossAccount();
    return describe(QStringLiteral("Сметки за курсовите разлики"),
                    QStringLiteral("по тях отиват разликите при плащане и при преоценка; ако сметката липсва в "
                                   "сметкоплана, се добавя при първата разлика"),
                    Save,
                    {field(QStringLiteral("gain"), QStringLiteral("Положителни разлики (приход)"), gain,
                           FieldType::Combo, QVariantList{option(gain, gain)} + accounts),
                     field(QStringLiteral("loss"), QStringLiteral("Отрицателни разлики (разход)"), loss,
                           FieldType::Combo, QVariantList{option(loss, loss)} + accounts)});
}

QVariantMap accountsSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env, service(env).setAccounts(text(values, QStringLiteral("gain")), text(values, QStringLiteral("loss"))),
                QStringLiteral("Сметките за курсовите разлики са записани."));
}

QVariantMap reportCurrencyForm(const Env &env, const QString &)
{
    // BGN is added by hand and skipped in the loop, so it is offered once whether or not the
    // service lists it.
    QVariantList options{option(QStringLiteral("BGN"), QStringLiteral("BGN · български лев (фиксиран курс)"))};
    for (const Currency &c : service(env).currencies(true)) {
        if (c.code != QLatin1String("BGN"))
            options << option(c.code, c.code + QStringLiteral(" · ") + c.name);
    }
    return describe(QStringLiteral("Втора валута на справките"),
                    QStringLiteral("справките могат да се показват и в тази валута по курса към края на периода"), Save,
                    {field(QStringLiteral("currency"), QStringLiteral("Валута"), service(env).reportCurrency(),
                           FieldType::Combo, options)});
}

QVariantMap reportCurrencySubmit(const Env &env, const QString &, const QVariantMap &values)
{
    return done(env, service(env).setReportCurrency(text(values, QStringLiteral("currency"))),
                QStringLiteral("Втората валута на справките е записана."));
}

// Shown both when the form opens on an item that can't be paid and when the item stops being
// payable before the form is submitted.
const QString NotPayable = QStringLiteral("фактурата вече е платена или не е във валута");

// The open item in a currency that can still be paid.
std::optional<OpenItem> payableItem(const Env &env, const QString &key)
{
    const std::optional<OpenItem> item = SettlementService{env.db}.item(key);
    // What is left is judged in the item's currency, not in euro: 1000.00 USD with 400.00 paid can
    // still be paid, while at 1000.00 paid it can't, whatever the euro amounts say. Callers may
    // therefore rely on a currency being set and on a remainder above zero.
    if (!item || item->currency.isEmpty() || item->reversed || item->fxAmount <= item->fxPaid)
        return std::nullopt;
    return item;
}

// Proposes payment of the whole remainder from or into a fitting account at the working date's
// rate. paySubmit looks the item up again and recognises the proposed rate, so the two must agree
// on the field keys and on the date the rate is taken for.
QVariantMap payForm(const Env &env, const QString &arg)
{
    const std::optional<OpenItem> item = payableItem(env, arg);
    if (!item)
        return closeOnly(QStringLiteral("Плащане във валута"), NotPayable);
    QVariantList accounts;
    QString proposed;
    QString firstListed;
    for (const CashAccount &a : CashAccountService{env.db, env.user}.accounts(QString(), true)) {
        // Money can move only through an account in euro or in the item's own currency; POS
        // accounts are left out in either case.
        if (a.isPos() || (a.currency != QLatin1String("EUR") && a.currency != item->currency))
            continue;
        const QString id = QString::number(a.id);
        accounts << option(id, QStringLiteral("%1 · %2").arg(a.name, a.currency));
        if (firstListed.isEmpty())
            firstListed = id;
        // The first account in the item's currency wins. For a USD item and the accounts 3 (EUR),
        // 7 (USD) and 9 (USD), the proposal is 7.
        if (proposed.isEmpty() && a.currency == item->currency)
            proposed = id;
    }
    // Reached with nothing proposed only when no account in the item's currency was listed, so the
    // fallback is a euro account, or stays empty if the list is empty.
    if (proposed.isEmpty())
        proposed = firstListed;
    const QDate day = env.workingDate();
    // Without a rate for the working date the field is left empty and its hint says so. The user
    // can then type a rate, or the euro amount from the statement.
    const std::optional<CurrencyRate> rate = service(env).rate(item->currency, day);
    const Money fxLeft = item->fxAmount - item->fxPaid;
    // The remainder at book value, shown beside the currency amount so that the coming difference
    // can be judged. With 1000.00 USD left at 900.00 EUR in the books and a payment rate of 1.25,
    // the payment is worth 800.00 EUR and the difference is 100.00 EUR.
    const Money euroLeft = item->amount - item->paid;
    const bool receivable = item->side == SettlementSide::Receivable;
    return describe(
        QStringLiteral("%1 · %2").arg(item->reference(), item->partnerName),
        QStringLiteral("остават %1 %2, по счетоводство %3 EUR. Разликата до курса на плащането се осчетоводява като "
                       "курсова разлика. Предложеният курс е към %4; с друга дата непроменен курс се взема към нея.")
            .arg(fxLeft.toString(), item->currency, euroLeft.toString(), dateText(day)),
        QStringLiteral("Създай документа"),
        {hintField(QStringLiteral("date"), QStringLiteral("Дата"), dateText(day), DatePlaceholder),
         field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true),
         field(QStringLiteral("account"), receivable ? QStringLiteral("Постъпва в") : QStringLiteral("Плаща се от"),
               proposed, FieldType::Combo, accounts),
         field(QStringLiteral("amount"), QStringLiteral("Сума, %1").arg(item->currency), fxLeft.toString(),
               FieldType::Text, {}, true),
         hintField(QStringLiteral("rate"), QStringLiteral("Курс: %1 за 1 EUR").arg(item->currency),
                   rate ? rateText(rate->rate) : QString(),
                   rate ? QString() : QStringLiteral("няма курс към %1").arg(dateText(day))),
         withHint(field(QStringLiteral("eur"), QStringLiteral("Сума в евро по извлечението (вместо курса)"), QString()),
                  QStringLiteral("празно = по курса"))});
}

// The payment is a bank statement or a cash document, by the account chosen, entered by who enters the bank's and
// the till's documents; a form that only tells the item is paid asks nothing.
QString payRight(const Env &env, const QString &arg)
{
    // The item is looked up here too, since the right depends on its state: once it is no longer
    // payable, payForm shows only a notice and no right is needed for that.
    if (!payableItem(env, arg))
        return {};
    return rights::forDocument(dockind::Bank, rights::DocumentOp::Enter);
}

QVariantMap paySubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Read again, because the item may have been paid or reversed while the form was open.
    const std::optional<OpenItem> item = payableItem(env, arg);
    if (!item)
        return refusedMeanwhile(NotPayable);
    const QDate date = dateValue(values, QStringLiteral("date"));
    const std::optional<Money> amount = Money::parse(text(values, QStringLiteral("amount")));
    if (!date.isValid() || !amount || text(values, QStringLiteral("amount")).isEmpty())
        return error(QStringLiteral("Въведете дата и сума."));
    // Left unset, this means the payment is valued by the rate. Once a euro amount is given, the
    // rate is neither looked up nor checked. A typed amount must be above zero.
    std::optional<Money> euro;
    const QString euroText = text(values, QStringLiteral("eur"));
    if (!euroText.isEmpty()) {
        euro = Money::parse(euroText);
        if (!euro || euro->cents <= 0)
            return error(QStringLiteral("Невалидна сума в евро."));
    }
    // Text that doesn't parse becomes a default Decimal instead of an error at this point, because
    // the rate matters only when no euro amount was given. The check on micros comes later for
    // that reason.
    Decimal rate = Decimal::parse(text(values, QStringLiteral("rate"))).value_or(Decimal{});
    if (!euro) {
        // The form proposes the working date's rate and is not asked again when the date changes: a rate left empty
        // or as proposed is the rate of the day typed.
        const CurrencyService fx = service(env);
        const std::optional<CurrencyRate> proposed = fx.rate(item->currency, env.workingDate());
        // Say the form proposed 1.0800 for the working date and the user changes the date to a day
        // with 1.0950. Left at 1.0800 or emptied, the field gives 1.0950; a typed 1.0700 is kept.
        // The comparison relies on the text from rateText parsing back to the same value, and on
        // both functions asking for the rate of env.workingDate().
        if (text(values, QStringLiteral("rate")).isEmpty() || (proposed && proposed->rate == rate)) {
            const std::optional<CurrencyRate> ofDay = fx.rate(item->currency, date);
            if (!ofDay)
                return error(QStringLiteral("Няма курс на %1 към %2. Въведете курса или сумата в евро по извлечението.")
                                 .arg(item->currency, dateText(date)));
            rate = ofDay->rate;
        }
    }
    // Comes after the lookup, so an empty field has already been filled with the day's rate and
    // only a typed rate that is zero, negative or unreadable is left to refuse.
    if (!euro && rate.micros <= 0)
        return error(QStringLiteral("Въведете курса или сумата в евро по извлечението."));
    const bool post = flag(values, QStringLiteral("post"));
    // The rate and the optional euro amount are both handed over; when the euro amount is set, the
    // rate may be one that was never checked. The amount is in the item's currency.
    const OpResult r = service(env).pay(arg, date, wholeNumber(values, QStringLiteral("account")), *amount, rate, post, euro);
    QString message = (item->side == SettlementSide::Receivable ? QStringLiteral("Постъплението по %1 е записано%2.")
                                                                : QStringLiteral("Плащането по %1 е записано%2."))
                          .arg(item->reference(), datedIn(date, env.period));
    if (!post)
        message += QStringLiteral(" Документът е чернова в „Операции“.");
    QVariantMap answer = done(env, r, message);
    // The id is added only on success, so its absence means that no document was created.
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

// Previews the revaluation at the end of the working month: what it would yield, which rates are
// old or missing and which positions stay out. It only reads; revalueSubmit makes the order, by
// the date typed there, which may differ from the day previewed.
QVariantMap revalueForm(const Env &env, const QString &)
{
    // The last day of the working month, given that the period is held as its first day:
    // 01.02.2026 goes to 01.03.2026 and back one day to 28.02.2026.
    const QDate day = env.period.addMonths(1).addDays(-1);
    const QList<FxPosition> positions = service(env).positions(day);
    // Before the year's openings are carried, a bank or cash position's difference is of the year's lines alone.
    if (const QString uncarried = service(env).uncarriedRefusal(positions, day); !uncarried.isEmpty())
        return {{QStringLiteral("refusal"), uncarried}};
    bool missing = false;
    Money outcome;
    // The currencies whose latest rate is of an earlier day, with that day.
    QMap<QString, QDate> earlier;
    QStringList unrevalued;
    for (const FxPosition &p : positions) {
        // A position with a reason not to be revalued is set aside before its rate is looked at,
        // so it neither counts as a missing rate nor adds to the result.
        if (!p.unrevalued.isEmpty()) {
            unrevalued << p.unrevalued;
            continue;
        }
        // One position without a rate is enough for the subtitle to ask for rates in place of a
        // total, which would be incomplete.
        if (!p.rate) {
            missing = true;
            continue;
        }
        // A gain is positive on both sides. A receivable booked at 900.00 EUR and now worth 950.00
        // adds 50.00; a payable with the same figures takes 50.00 off, since more is owed.
        outcome += p.kind == QLatin1String("payable") ? p.bookEur - p.currentEur : p.currentEur - p.bookEur;
        // An older rate is still used and only mentioned. The map is keyed by currency, so several
        // positions in USD give one mention, and the currencies come out in order of their codes.
        if (p.rate->date < day)
            earlier.insert(p.currency, p.rate->date);
    }
    QStringList older;
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
        older << QStringLiteral("%1 от %2").arg(it.key(), dateText(it.value()));
    QString subtitle;
    // The order of the cases matters: with no positions, missing is false too, and the last case
    // would announce a result of nothing. The count there leaves out what is not revalued, so 5
    // positions with 2 set aside are told as 3.
    if (positions.isEmpty())
        subtitle = QStringLiteral("няма неплатени фактури и наличности във валута");
    else if (missing)
        subtitle = QStringLiteral("за някоя валута няма курс към %1: изтеглете курсовете или въведете курса")
                       .arg(dateText(day));
    else
        subtitle = QStringLiteral("%1 · резултат по курса към %2%3: %4 EUR. Създава се един мемориален ордер; "
                                  "неплатените фактури се водят нататък по новата стойност.")
                       .arg(countOf(positions.size() - unrevalued.size(), QStringLiteral("позиция"),
                                    QStringLiteral("позиции")),
                            dateText(day),
                            older.isEmpty() ? QString()
                                            : QStringLiteral(" (последният записан курс е по-ранен: %1)")
                                                  .arg(older.join(QStringLiteral(", "))),
                            outcome.toString());
    // Added after whichever subtitle was chosen, so the reasons are shown even when a rate is
    // missing.
    if (!unrevalued.isEmpty())
        subtitle += QLatin1Char(' ') + unrevalued.join(QLatin1Char(' '));
    return describe(QStringLiteral("Преоценка на валутните позиции"), subtitle, QStringLiteral("Създай ордера"),
                    {hintField(QStringLiteral("date"), QStringLiteral("Към дата"), dateText(day), DatePlaceholder),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check,
                           {}, true)});
}

QVariantMap revalueSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const bool post = flag(values, QStringLiteral("post"));
    const QDate date = dateValue(values, QStringLiteral("date"));
    const OpResult r = service(env).revalue(date, post);
    QString message = post ? QStringLiteral("Преоценката е осчетоводена.")
                           : QStringLiteral("Ордерът за преоценката е чернова в „Операции“. Тя важи, след като го "
                                            "осчетоводите.");
    // What the revaluation left out is told with what it booked.
    if (r.ok()) {
        // The positions are read again for the date submitted, since the ones previewed were for
        // the end of the month. After a failed revaluation nothing is added and the service's
        // error stands alone.
        for (const FxPosition &p : service(env).positions(date)) {
            if (!p.unrevalued.isEmpty())
                message += QLatin1Char(' ') + p.unrevalued;
        }
    }
    QVariantMap answer = done(env, r, message);
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

} // namespace

DomainForms currencyForms()
{
    // fxpay has no fixed right for submitting; payRight gives it from the item the form is opened
    // on. The other forms name theirs directly, and posting a revaluation takes a different right
    // from keeping currencies and rates.
    return {"currency", {
        {QStringLiteral("currency"), currencyForm, currencySubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("rate"), rateForm, rateSubmit, {rights::NomView}, rights::NomManage},
        {QStringLiteral("fxaccounts"), accountsForm, accountsSubmit, {rights::RepView}, rights::AdminSettings},
        {QStringLiteral("report2"), reportCurrencyForm, reportCurrencySubmit, {rights::RepView}, rights::AdminSettings},
        {QStringLiteral("fxpay"), payForm, paySubmit, {rights::RepView, rights::SalesView, rights::BuyView, rights::BankView},
         {}, nullptr, payRight},
        {QStringLiteral("fxrevalue"), revalueForm, revalueSubmit, {rights::RepView}, rights::OpsPost},
    }};
}

} // namespace tuvel::forms
