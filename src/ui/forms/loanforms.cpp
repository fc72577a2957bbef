// Loan contracts with their drawdown, instalments and rate changes; deferrals and accruals with reversal.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/loansets.h"
#include "services/cashaccounts.h"
#include "services/deferrals.h"
#include "services/loans.h"
#include "services/support.h"

namespace tuvel::forms {

namespace {

// Builds six entry forms for loans, accruals and deferrals and handles their submission. Each form
// is a pair of functions: one loads or defaults a record and describes its fields as a
// QVariantMap, the other parses the submitted values by the same field keys and hands them to
// LoanService or DeferralService. Input that does not parse is answered with an error before the
// service is called; the service's OpResult then goes through done, which shapes the answer. No
// state is kept between showing and submitting, so a stored record is loaded again on submit. The
// table in loanForms ties the pairs to their names and rights.
constexpr FieldType Combo = FieldType::Combo;
constexpr FieldType Text = FieldType::Text;
constexpr FieldType Check = FieldType::Check;
// Shared by the drawdown and instalment forms, each of which makes one document. The accrual form
// words its own box, because there the choice covers only the first of two entries.
const QString Post = QStringLiteral("Осчетоводи веднага");
const QString MakeDocument = QStringLiteral("Създай документа");
// Answers two different fields: the interest amount in euro of an instalment and the yearly
// percentage of a rate change. The Bulgarian word covers both.
const QString BadRate = QStringLiteral("Невалидна лихва.");
const QString BadAmount = QStringLiteral("Невалидна сума.");

// A date left empty or mistyped is refused: the service would take the contract's or the instalment's own date.
QString dateRefused(const QVariantMap &values)
{
    // An empty string means the date is accepted, so callers test isEmpty before answering with an
    // error. The key must stay "date", the one the drawdown and instalment forms give their date
    // field.
    return dateRefusal(text(values, QStringLiteral("date")), QStringLiteral("Датата"),
                       QStringLiteral("Въведете датата във вида дд.мм.гггг."));
}

QVariantMap halfDate(const QString &key, const QString &label, const QDate &day)
{
    // Goes through dateText, so a prefilled day comes back on submit as text and is read again
    // with dateValue or date.
    return withHint(half(key, label, dateText(day)), QStringLiteral("дд.мм.гггг"));
}

// The contracts are in euro: only the active bank accounts and tills in euro.
QVariantList cashOptions(const Database &db)
{
    // The default account is the choice with value 0. The form shows cashAccountId as text and
    // loanSubmit reads it back with wholeNumber, so this choice is stored as 0 rather than as the
    // id of a particular account.
    QVariantList options{option(QStringLiteral("0"), QStringLiteral("банковата сметка по подразбиране"))};
    for (const CashAccount &a : CashAccountService{db, QString()}.accounts(QString(), true)) {
        // All three conditions must hold: a till in another currency, a closed bank account and a
        // POS account are each left out of the list.
        if (a.active && !a.isPos() && a.currency == QLatin1String("EUR"))
            options << option(QString::number(a.id), a.name);
    }
    return options;
}

// The usual accounts of a contract by its kind: a debt on a loan received with its interest a cost, a loan given or
// a deposit on a claim with its interest an income.
QList<SuggestedAccount> principalSuggestions(const QString &kind)
{
    // The debt test comes first, then the deposit; whatever is neither falls through to 227. A new
    // kind that is owed rather than lent therefore has to be covered by loankind::isDebt, or it
    // would be offered a claim account.
    if (loankind::isDebt(kind))
        return {{QStringLiteral("152"), QStringLiteral("Получени дългосрочни заеми")},
                {QStringLiteral("151"), QStringLiteral("Получени краткосрочни заеми")}};
    // Only the principal sets a deposit apart from a loan given; interestSuggestions offers 721
    // for both.
    if (kind == loankind::Deposit)
        return {{QStringLiteral("506"), QStringLiteral("Предоставени депозити")}};
    return {{QStringLiteral("227"), QStringLiteral("Предоставени дългосрочни заеми и вземания")}};
}

QList<SuggestedAccount> interestSuggestions(const QString &kind)
{
    // Uses the same isDebt test as principalSuggestions, so the two accounts of a contract agree
    // on its side: 152 or 151 goes with 621, while 227 or 506 goes with 721.
    if (loankind::isDebt(kind))
        return {{QStringLiteral("621"), QStringLiteral("Разходи за лихви")}};
    return {{QStringLiteral("721"), QStringLiteral("Приходи от лихви")}};
}

// The kinds' options, each filling in the accounts `fills` suggests for it, and each kind's subtitle: the intro and
// what the chart lacks of them.
template <typename Fills>
std::pair<QVariantList, QVariantMap> kindChoices(const QStringList &codes, QString (*title)(const QString &code),
                                                 const QString &intro, Fills fills)
{
    // The option values become the keys of the subtitles map, so a subtitle is found by the very
    // value that the kind field holds.
    QVariantList kinds = titledOptions(codes, title);
    QVariantMap subtitles;
    // Iterates by reference because each option is rewritten in place at the end of the loop.
    for (QVariant &o : kinds) {
        QVariantMap choice = o.toMap();
        const QString kind = choice.value(QStringLiteral("value")).toString();
        // Declared inside the loop so that each kind starts with an empty note. Declared outside,
        // the accounts lacking for one kind would also show in the subtitles of the kinds after
        // it.
        QString missing;
        // Must run before the subtitle is put together, since fills is what writes into missing.
        choice.insert(QStringLiteral("fills"), fills(kind, &missing));
        subtitles.insert(kind, intro + missing);
        // toMap gave a copy, so without this assignment the added "fills" would be lost and
        // choosing a kind would bring no accounts.
        o = choice;
    }
    return {kinds, subtitles};
}

// The first day the contract no longer runs, shown while it is not active: a stopped one's own day (none in an older
// file), the working date for one to stop now; a new one without a day is stopped from its start.
QVariantMap stopField(const Env &env, const Loan &loan)
{
    // Three cases: a new contract shows no day, an active one offers the working date, a stopped
    // one shows its stored day. With a working date of 10.05.2024, an active contract gets
    // 10.05.2024 ready for when the box is cleared, while one stopped on 01.03.2024 still shows
    // 01.03.2024.
    const QDate day = loan.id == 0 ? QDate() : loan.active ? env.workingDate() : loan.stoppedOn;
    QVariantMap f = withHint(half(QStringLiteral("stopped"), QStringLiteral("Спрян от"), dateText(day)),
                             loan.id == 0 ? QStringLiteral("от началната дата") : QStringLiteral("дд.мм.гггг"));
    // Ties the field to the "active" check box by its key. loanSubmit matches this: it reads
    // "stopped" only when that box is cleared.
    f.insert(QStringLiteral("hiddenBy"), QStringLiteral("active"));
    return f;
}

QVariantMap loanForm(const Env &env, const QString &arg)
{
    // Starts as a proposal for a new contract; a stored one then replaces the whole object, these
    // dates included. From here on loan.id == 0 is what tells a new contract from a stored one.
    Loan loan;
    loan.start = env.workingDate();
    // addMonths keeps the day where the next month has it and otherwise takes that month's last
    // day: a start on 15 March proposes 15 April, a start on 31 January proposes the last day of
    // February.
    loan.firstDue = loan.start.addMonths(1);
    const LoanService service(env.db, env.user);
    if (arg != QLatin1String("new")) {
        if (const std::optional<Loan> stored = service.load(wholeNumber(arg)))
            loan = *stored;
    }
    // A posted document of the contract keeps its kind, which brings accounts, and the balance on its accounts keeps
    // them and its partner until it is moved.
    const LoanHeld held = loan.id == 0 ? LoanHeld{} : service.heldBy(loan.id);
    // Decides by the field's key whether it is read-only. The kind is held by a posted document
    // alone, whereas the partner and the two accounts are held when their key is listed in
    // held.fields. The names there must therefore equal the form's keys; renaming a field in the
    // form alone would leave it open for change.
    const auto keep = [&](QVariantMap field) {
        const QString key = field.value(QStringLiteral("key")).toString();
        const bool kept = key == QLatin1String("kind") ? !held.posted.isEmpty() : held.fields.contains(key);
        return kept ? readOnly(std::move(field)) : field;
    };
    const QString intro = QStringLiteral(
        "погасителният план се смята от главницата, годишната лихва и броя на месечните вноски; след първата платена "
        "вноска се променя само лихвата");
    // Choosing a kind brings its usual accounts, and the subtitle says which of them the chart lacks.
    const auto [kinds, subtitles] =
        kindChoices(loankind::all(), loankind::title, intro, [&](const QString &kind, QString *missing) {
            // The empty current account asks for the suggestion of the kind itself, not for what
            // the contract already has. Both calls write to the same missing, so one subtitle can
            // speak of both accounts.
            const QString principal = suggestedAccount(env.db, {}, principalSuggestions(kind), missing);
            const QString interest = suggestedAccount(env.db, {}, interestSuggestions(kind), missing);
            return QVariantMap{{QStringLiteral("principalAccount"), principal},
                               {QStringLiteral("interestAccount"), interest}};
        });
    // A note for the contract's present kind, apart from the per-kind notes gathered above. It
    // belongs to the subtitle shown before a kind is chosen.
    QString missing;
    // The contract's own account is passed as the current one and the result is written only to
    // this local copy; nothing is stored until the form is submitted.
    loan.principalAccount = suggestedAccount(env.db, loan.principalAccount, principalSuggestions(loan.kind), &missing);
    loan.interestAccount = suggestedAccount(env.db, loan.interestAccount, interestSuggestions(loan.kind), &missing);
    QString heldNote;
    // A posted document takes precedence over opening balances, as it holds the kind too. Only one
    // of the two notes is shown, and with neither the note stays empty.
    if (!held.posted.isEmpty()) {
        // The principal account stays with the kind until the documents are reversed; the rest while a balance stands.
        QStringList kept;
        // The principal account is skipped because the sentence below already names it together
        // with the kind. If the fields are partner and principalAccount, kept holds just the
        // partner and the sentence ends with when that one is freed; if only principalAccount is
        // there, it ends with a full stop.
        for (const QString &key : held.fields) {
            if (key != QLatin1String("principalAccount"))
                kept << (key == QLatin1String("partner") ? QStringLiteral("контрагентът")
                                                         : QStringLiteral("сметката за лихвите"));
        }
        heldNote = QStringLiteral(" · По договора е осчетоводен %1: видът му и сметката за главницата не се променят, "
                                  "докато осчетоводените документи не са сторнирани")
                       .arg(held.posted)
                   + (kept.isEmpty() ? QStringLiteral(".")
                                     : QStringLiteral(", а %1 — докато салдото по сметката му не е прехвърлено.")
                                           .arg(kept.join(QStringLiteral(" и "))));
    } else if (held.openings > 0 && !held.fields.isEmpty()) {
        // Without a posted document the kind is free, so here the principal account has to be
        // named along with the others.
        QStringList kept;
        for (const QString &key : held.fields)
            kept << (key == QLatin1String("partner")            ? QStringLiteral("контрагентът")
                     : key == QLatin1String("principalAccount") ? QStringLiteral("сметката за главницата")
                                                                : QStringLiteral("сметката за лихвите"));
        // The three texts are filled in by one arg call, so a percent sign within an inserted text
        // is not taken for a placeholder. Two held fields for 2024 are joined with "и" and get the
        // plural verb, a single one gets the singular; held.openings is printed as the year.
        heldNote = QStringLiteral(" · Договорът е въведен с началните салда за %1 г.: %2 %3, докато салдото по "
                                  "сметката не е прехвърлено.")
                       .arg(QString::number(held.openings), kept.join(QStringLiteral(" и ")),
                            kept.size() > 1 ? QStringLiteral("не се променят") : QStringLiteral("не се променя"));
    }
    // The keys here are the ones loanSubmit reads, so a key is changed in both places. A principal
    // of zero is shown as an empty field to be typed in, while the rate is shown even when it is
    // zero. A new contract has "active" ticked whatever the default of Loan is.
    QVariantMap form = describe(
        loan.id != 0 ? loan.name : QStringLiteral("Нов кредит, лизинг или депозит"), intro + missing + heldNote,
        QStringLiteral("Запиши"),
        {field(QStringLiteral("name"), QStringLiteral("Наименование (банка, номер на договора)"), loan.name),
         keep(half(QStringLiteral("kind"), QStringLiteral("Вид"), loan.kind, Combo, kinds)),
         keep(half(QStringLiteral("partner"), QStringLiteral("Контрагент"), QString::number(loan.partnerId), Combo,
                   partnerOptions(env.db))),
         half(QStringLiteral("principal"), QStringLiteral("Главница, EUR"),
              loan.principal.cents == 0 ? QString() : loan.principal.toString()),
         half(QStringLiteral("rate"), QStringLiteral("Годишна лихва, %"), loan.rate.toString()),
         halfDate(QStringLiteral("start"), QStringLiteral("Начална дата"), loan.start),
         halfDate(QStringLiteral("first"), QStringLiteral("Първа вноска на"), loan.firstDue),
         half(QStringLiteral("count"), QStringLiteral("Брой месечни вноски"), QString::number(loan.instalments)),
         half(QStringLiteral("method"), QStringLiteral("Погасяване"), loan.method, Combo,
              titledOptions(loanmethod::all(), loanmethod::title)),
         half(QStringLiteral("basis"), QStringLiteral("Лихва за периода"), loan.dayBasis, Combo,
              titledOptions(loanbasis::all(), loanbasis::title)),
         half(QStringLiteral("account"), QStringLiteral("Плаща се от / постъпва в"), QString::number(loan.cashAccountId),
              Combo, cashOptions(env.db)),
         keep(half(QStringLiteral("principalAccount"), QStringLiteral("Сметка за главницата"), loan.principalAccount,
                   Combo, accountOptions(env.db, true))),
         keep(half(QStringLiteral("interestAccount"), QStringLiteral("Сметка за лихвите"), loan.interestAccount, Combo,
                   accountOptions(env.db, false))),
         half(QStringLiteral("active"), QStringLiteral("Активен"), loan.id == 0 || loan.active, Check),
         stopField(env, loan)});
    // A stored contract keeps its subtitle: its accounts are chosen.
    if (loan.id == 0) {
        // With these two entries the subtitle follows the "kind" field: its value is looked up in
        // the map that kindChoices filled.
        form.insert(QStringLiteral("subtitleBy"), QStringLiteral("kind"));
        form.insert(QStringLiteral("subtitles"), subtitles);
    }
    return form;
}

QVariantMap loanSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const LoanService service(env.db, env.user);
    // A stored contract is loaded first so that its id, and whatever else the form has no field
    // for, goes back to save unchanged. The form's own values are then laid over it.
    Loan loan;
    if (arg != QLatin1String("new")) {
        if (const std::optional<Loan> stored = service.load(wholeNumber(arg)))
            loan = *stored;
    }
    const std::optional<Money> principal = Money::parse(text(values, QStringLiteral("principal")));
    // An empty rate counts as zero, for a contract without interest, and only text that cannot be
    // read is refused: empty gives 0 and goes on, "abc" gives no value and ends in the error
    // below.
    const std::optional<Decimal> rate = text(values, QStringLiteral("rate")).isEmpty()
                                            ? std::optional<Decimal>(Decimal{})
                                            : Decimal::parse(text(values, QStringLiteral("rate")));
    const std::optional<int> count = int32Value(values, QStringLiteral("count"));
    // Checked before the contract is touched, since the three values are dereferenced further
    // down.
    if (!principal || !rate || !count)
        return error(QStringLiteral("Въведете главницата, лихвата и броя на вноските с числа."));
    loan.name = text(values, QStringLiteral("name"));
    loan.kind = text(values, QStringLiteral("kind"));
    loan.partnerId = wholeNumber(values, QStringLiteral("partner"));
    loan.principal = *principal;
    loan.rate = *rate;
    loan.start = dateValue(values, QStringLiteral("start"));
    loan.firstDue = dateValue(values, QStringLiteral("first"));
    loan.instalments = *count;
    loan.method = text(values, QStringLiteral("method"));
    loan.dayBasis = text(values, QStringLiteral("basis"));
    loan.cashAccountId = wholeNumber(values, QStringLiteral("account"));
    loan.principalAccount = text(values, QStringLiteral("principalAccount"));
    loan.interestAccount = text(values, QStringLiteral("interestAccount"));
    loan.active = flag(values, QStringLiteral("active"));
    // For an active contract the stop day is neither checked nor assigned, so the hidden field
    // cannot cause a refusal.
    if (!loan.active) {
        const QString stopped = text(values, QStringLiteral("stopped"));
        // An empty day is let through here, since the form allows it; a refusal counts only when
        // something was typed. So "31.02.2024" is answered with the error, while an empty field
        // goes on to save.
        if (const QString refusal = dateRefusal(stopped, QStringLiteral("Датата"),
                                                QStringLiteral("Въведете датата, от която договорът е спрян, във "
                                                               "вида дд.мм.гггг."));
            !stopped.isEmpty() && !refusal.isEmpty())
            return error(refusal);
        loan.stoppedOn = date(stopped);
    }
    const OpResult r = service.save(loan);
    // The page to open is named only after a successful save, because only then is r.id the
    // contract's: id 12 gives "bank.ln:12". The name is simplified for the message alone, so stray
    // or doubled spaces do not show in it.
    return done(env, r, QStringLiteral("„%1“ е записан с погасителния си план.").arg(loan.name.simplified()),
                r.ok() ? QStringLiteral("bank.ln:%1").arg(r.id) : QString());
}

QVariantMap loandrawForm(const Env &env, const QString &arg)
{
    // Here arg is the id of a stored contract; there is no "new" case, as a principal can move
    // only on a contract that exists.
    const std::optional<Loan> loan = LoanService(env.db, env.user).load(wholeNumber(arg));
    if (!loan)
        return closeOnly(QStringLiteral("Главница"), QStringLiteral("няма такъв договор"));
    // The side of the contract turns both the title and the entry around. With 152 as principal
    // account a debt reads as bank debited and 152 credited; with 227 a loan given reads as 227
    // debited and bank credited. The placeholders are numbered, so both texts take the amount and
    // the account in the same order.
    const bool debt = loan->isDebt();
    return describe(
        (debt ? QStringLiteral("Усвояване · %1") : QStringLiteral("Предоставяне · %1")).arg(loan->name),
        (debt ? QStringLiteral("%1 EUR постъпват по сметката на договора: Дт банка / Кт %2")
              : QStringLiteral("%1 EUR излизат от сметката на договора: Дт %2 / Кт банка"))
            .arg(loan->principal.toString(), loan->principalAccount),
        MakeDocument,
        {halfDate(QStringLiteral("date"), QStringLiteral("Дата"), loan->start),
         half(QStringLiteral("post"), Post, false, Check)});
}

QVariantMap loandrawSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // Must come before drawdown, which would otherwise get a missing date and choose one itself.
    if (const QString refusal = dateRefused(values); !refusal.isEmpty())
        return error(refusal);
    // Kept in a variable because it decides both what the service does and which message is shown:
    // posted at once, or left as a draft.
    const bool post = flag(values, QStringLiteral("post"));
    const OpResult r =
        LoanService(env.db, env.user).drawdown(wholeNumber(arg), dateValue(values, QStringLiteral("date")), post);
    QVariantMap answer = done(env, r,
                              post ? QStringLiteral("Главницата е осчетоводена.")
                                   : QStringLiteral("Документът за главницата е чернова в „Операции“."));
    // The id is added only on success, so its presence in the answer means that the document was
    // made.
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

QVariantMap loanpayForm(const Env &env, const QString &arg)
{
    const LoanService loans(env.db, env.user);
    // Here arg is the id of an instalment in the schedule, not of the contract; the contract is
    // reached through the row's loanId.
    const std::optional<LoanRow> row = loans.scheduleRow(wholeNumber(arg));
    if (!row)
        return closeOnly(QStringLiteral("Вноска"), QStringLiteral("няма такава вноска"));
    // The contract gives only its name to the title, so if it cannot be loaded the form still
    // opens, with the name left empty.
    const std::optional<Loan> loan = loans.load(row->loanId);
    // Only the interest can be typed over: the principal of the instalment stands in the subtitle
    // as text and has no field, so loanpaySubmit has none to read.
    return describe(QStringLiteral("Вноска %1 · %2").arg(row->no).arg(loan ? loan->name : QString()),
                    QStringLiteral("главница %1 EUR. Лихвата е по плана; ако банката е начислила друга сума, "
                                   "въведете нея.")
                        .arg(row->principal.toString()),
                    MakeDocument,
                    {halfDate(QStringLiteral("date"), QStringLiteral("Дата на плащането"), row->due),
                     half(QStringLiteral("interest"), QStringLiteral("Лихва, EUR"), row->interest.toString()),
                     field(QStringLiteral("post"), Post, false, Check)});
}

QVariantMap loanpaySubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    if (const QString refusal = dateRefused(values); !refusal.isEmpty())
        return error(refusal);
    // The interest typed by the user is what gets paid, even where it differs from the plan: with
    // 41.20 planned and 43.00 charged by the bank, 43.00 goes to pay. Text that is not an amount
    // stops here, before any document is made.
    const std::optional<Money> interest = Money::parse(text(values, QStringLiteral("interest")));
    if (!interest)
        return error(BadRate);
    const bool post = flag(values, QStringLiteral("post"));
    const OpResult r = LoanService(env.db, env.user)
                           .pay(wholeNumber(arg), dateValue(values, QStringLiteral("date")), interest, post);
    // Follows the same pattern as loandrawSubmit: the message depends on post, and the id of the
    // document is passed on only on success.
    QVariantMap answer = done(env, r,
                              post ? QStringLiteral("Вноската е платена.")
                                   : QStringLiteral("Документът за вноската е чернова в „Операции“."));
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

QVariantMap loanrateForm(const Env &env, const QString &arg)
{
    const LoanService service(env.db, env.user);
    const std::optional<Loan> loan = service.load(wholeNumber(arg));
    // Asked for only when the contract was found, so next holds a value only if loan does. The
    // single test below thus covers both a missing contract and one with no instalment left to
    // recalculate, and loan can be dereferenced after it.
    const std::optional<LoanRow> next = loan ? service.nextDue(loan->id) : std::nullopt;
    if (!next)
        return closeOnly(QStringLiteral("Нова лихва"), QStringLiteral("няма вноски без документ"));
    // Proposes the present rate and the first instalment without a document. If instalments 1 to 4
    // have documents and 5 is the next due, the form opens with 5, and a later number may be typed
    // instead.
    return describe(QStringLiteral("Нова лихва · %1").arg(loan->name),
                    QStringLiteral("сега %1 %. Вноските без документ от избраната нататък се смятат наново върху "
                                   "неплатената главница.")
                        .arg(loan->rate.toString()),
                    QStringLiteral("Преизчисли"),
                    {half(QStringLiteral("rate"), QStringLiteral("Годишна лихва, %"), loan->rate.toString()),
                     half(QStringLiteral("from"), QStringLiteral("От вноска №"), QString::number(next->no))});
}

QVariantMap loanrateSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Decimal> rate = Decimal::parse(text(values, QStringLiteral("rate")));
    if (!rate)
        return error(BadRate);
    // A number that cannot be read becomes 0 and is passed on, so it is changeRate that judges the
    // starting instalment; only the rate is refused here.
    const int from = int32Value(values, QStringLiteral("from")).value_or(0);
    return done(env, LoanService(env.db, env.user).changeRate(wholeNumber(arg), from, *rate),
                QStringLiteral("Вноските са преизчислени с новата лихва."));
}

QVariantMap accrualForm(const Env &env, const QString &)
{
    // The period is the first day of a month, so a month on and a day back gives its last day:
    // 01.02.2024 becomes 01.03.2024 and then 29.02.2024. The reversal is proposed for the day
    // after, 01.03.2024, and so falls in the next month.
    const QDate last = env.period.addMonths(1).addDays(-1);
    return describe(QStringLiteral("Начисление"),
                    QStringLiteral("разход или приход за месеца, за който документът още не е дошъл. Създават се две "
                                   "статии: начислението и обратната му на по-късна дата (чернова)."),
                    QStringLiteral("Създай"),
                    {field(QStringLiteral("basis"), QStringLiteral("Основание"), QString()),
                     halfDate(QStringLiteral("date"), QStringLiteral("Дата на начислението"), last),
                     halfDate(QStringLiteral("reverse"), QStringLiteral("Обратна статия на"), last.addDays(1)),
                     half(QStringLiteral("debit"), QStringLiteral("Дебит"), QString(), Combo,
                          accountOptions(env.db, false)),
                     half(QStringLiteral("credit"), QStringLiteral("Кредит"), QString(), Combo,
                          accountOptions(env.db, false)),
                     half(QStringLiteral("amount"), QStringLiteral("Сума, EUR"), QString()),
                     half(QStringLiteral("post"), QStringLiteral("Осчетоводи начислението веднага"), true, Check),
                     field(QStringLiteral("partner"), QStringLiteral("Контрагент"), QStringLiteral("0"), Combo,
                           partnerOptions(env.db))});
}

QVariantMap accrualSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // The amount is the one value checked here; the dates, accounts, partner and basis are handed
    // to accrue as they were read.
    const std::optional<Money> amount = Money::parse(text(values, QStringLiteral("amount")));
    if (!amount)
        return error(BadAmount);
    // One call makes both entries, the accrual and its reversal. The post flag concerns the
    // accrual; the reversal is a draft either way, as the message says.
    const OpResult r = DeferralService(env.db, env.user)
                           .accrue(dateValue(values, QStringLiteral("date")), text(values, QStringLiteral("debit")),
                                   text(values, QStringLiteral("credit")), *amount,
                                   text(values, QStringLiteral("basis")), wholeNumber(values, QStringLiteral("partner")),
                                   dateValue(values, QStringLiteral("reverse")), flag(values, QStringLiteral("post")));
    return done(env, r,
                QStringLiteral("Начислението е записано; обратната статия е чернова с дата %1.")
                    .arg(text(values, QStringLiteral("reverse"))),
                QStringLiteral("fs.ac"));
}

// The balance account a deferral of the kind waits on, opened with its SAF-T account when the chart lacks it: a cost
// paid ahead on 490, an income received ahead on 751 of the incomes of later periods, never the two on one account.
QList<SuggestedAccount> deferralBalance(const QString &kind)
{
    // Only the income kind is tested, so any other kind gets 490. The fourth value on the 490 line
    // is the SAF-T account it is opened with; 751 is given none of its own.
    if (kind == deferralkind::Income)
        return {{QStringLiteral("751"), QStringLiteral("Приходи за бъдещи периоди"), acckind::Passive}};
    return {{QStringLiteral("490"), QStringLiteral("Разходи за бъдещи периоди"), acckind::Active, QStringLiteral("651")}};
}

// The balance accounts of both kinds, which a form may offer and open.
QList<SuggestedAccount> deferralBalances()
{
    // Both kinds are joined because the kind can be changed while the form is open, so the account
    // of either must be on offer. deferralSubmit passes the same list to openSuggested, which
    // keeps what is offered and what can be opened in step.
    return deferralBalance(deferralkind::Expense) + deferralBalance(deferralkind::Income);
}

QVariantMap deferralForm(const Env &env, const QString &arg)
{
    Deferral d;
    // A new deferral is proposed for twelve whole months, both ends included: a period of
    // 01.03.2024 gives 01.03.2024 to 28.02.2025. A stored one replaces these dates.
    d.start = env.period;
    d.end = env.period.addYears(1).addDays(-1);
    if (arg != QLatin1String("new")) {
        if (const std::optional<Deferral> stored = DeferralService(env.db, env.user).load(wholeNumber(arg)))
            d = *stored;
    }
    const QString intro = QStringLiteral(
        "сумата чака по балансова сметка и месец по месец става разход или приход: „Отчети › Още › Разсрочвания › "
        "Признай за месеца“. Документът, с който сумата е отишла по балансовата сметка, се въвежда отделно.");
    // Choosing a kind brings its balance account, and the subtitle says when the chart lacks it.
    const auto [kinds, subtitles] =
        kindChoices(deferralkind::all(), deferralkind::title, intro, [&](const QString &kind, QString *missing) {
            // A deferral's kind fills in one account only, the balance one; the cost or income
            // account is left for the user to choose.
            return QVariantMap{{QStringLiteral("balance"), suggestedAccount(env.db, {}, deferralBalance(kind), missing)}};
        });
    QString missing;
    // Works like the accounts in loanForm: the result stays in the local copy, and missing is
    // worded for the present kind, for the subtitle the form opens with.
    d.balanceAccount = suggestedAccount(env.db, d.balanceAccount, deferralBalance(d.kind), &missing);
    QVariantMap form = describe(
        d.id == 0 ? QStringLiteral("Ново разсрочване") : d.name, intro + missing, QStringLiteral("Запиши"),
        {field(QStringLiteral("name"), QStringLiteral("Какво се разсрочва"), d.name),
         half(QStringLiteral("kind"), QStringLiteral("Вид"), d.kind, Combo, kinds),
         half(QStringLiteral("total"), QStringLiteral("Сума, EUR"), d.total.cents == 0 ? QString() : d.total.toString()),
         halfDate(QStringLiteral("start"), QStringLiteral("От дата"), d.start),
         halfDate(QStringLiteral("end"), QStringLiteral("До дата"), d.end),
         half(QStringLiteral("method"), QStringLiteral("Как се дели"),
              d.method, Combo, titledOptions(deferralmethod::all(), deferralmethod::title)),
         half(QStringLiteral("partner"), QStringLiteral("Контрагент"), QString::number(d.partnerId), Combo,
              partnerOptions(env.db)),
         field(QStringLiteral("balance"), QStringLiteral("Балансова сметка, по която чака"), d.balanceAccount, Combo,
               withSuggested(env.db, accountOptions(env.db, true), deferralBalances())),
         field(QStringLiteral("result"), QStringLiteral("Сметка за разхода или прихода"), d.resultAccount, Combo,
               accountOptions(env.db, false)),
         field(QStringLiteral("active"), QStringLiteral("Активно"), d.id == 0 || d.active, Check)});
    // A stored deferral keeps its subtitle: its accounts are chosen.
    if (d.id == 0) {
        // The same link as in loanForm between the "kind" field and the subtitles prepared for
        // each kind.
        form.insert(QStringLiteral("subtitleBy"), QStringLiteral("kind"));
        form.insert(QStringLiteral("subtitles"), subtitles);
    }
    return form;
}

QVariantMap deferralSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const DeferralService service(env.db, env.user);
    // Loaded first for the same reason as in loanSubmit: the id and anything not on the form
    // survive the save.
    Deferral d;
    if (arg != QLatin1String("new")) {
        if (const std::optional<Deferral> stored = service.load(wholeNumber(arg)))
            d = *stored;
    }
    const std::optional<Money> total = Money::parse(text(values, QStringLiteral("total")));
    // Refused before the transaction begins, so a mistyped amount opens no account.
    if (!total)
        return error(BadAmount);
    d.name = text(values, QStringLiteral("name"));
    d.kind = text(values, QStringLiteral("kind"));
    d.start = dateValue(values, QStringLiteral("start"));
    d.end = dateValue(values, QStringLiteral("end"));
    d.method = text(values, QStringLiteral("method"));
    d.partnerId = wholeNumber(values, QStringLiteral("partner"));
    d.balanceAccount = text(values, QStringLiteral("balance"));
    d.resultAccount = text(values, QStringLiteral("result"));
    d.active = flag(values, QStringLiteral("active"));
    d.total = *total;
    // The suggested balance account may not be in the chart yet, so it is opened before the
    // deferral that names it is saved. Both steps run within one transact call and share one
    // result: if the opening is refused, that refusal is returned and save is not reached.
    const OpResult r = transact(env.db, [&]() -> OpResult {
        const OpResult opened = openSuggested(env, {d.balanceAccount}, deferralBalances());
        return opened.ok() ? service.save(d) : opened;
    });
    // On failure r carries the reason and no page is named; on success an id of 7 leads to
    // "fs.df:7".
    return done(env, r, QStringLiteral("Разсрочването „%1“ е записано.").arg(d.name.simplified()),
                r.ok() ? QStringLiteral("fs.df:%1").arg(r.id) : QString());
}

} // namespace

DomainForms loanForms()
{
    // Each row holds the form's name, the function that describes it, the one that submits it, the
    // rights to view and the right to enter. The two functions are called through a common
    // signature, which is why the accrual pair takes an arg it leaves unnamed. The contract forms
    // go by the bank rights, while accruals and deferrals are viewed with FsView and entered with
    // OpsEnter.
    return {"loan", {
        {QStringLiteral("loan"), loanForm, loanSubmit, {rights::BankView}, rights::BankEnter},
        {QStringLiteral("loandraw"), loandrawForm, loandrawSubmit, {rights::BankView}, rights::BankEnter},
        {QStringLiteral("loanpay"), loanpayForm, loanpaySubmit, {rights::BankView}, rights::BankEnter},
        {QStringLiteral("loanrate"), loanrateForm, loanrateSubmit, {rights::BankView}, rights::BankEnter},
        {QStringLiteral("accrual"), accrualForm, accrualSubmit, {rights::FsView}, rights::OpsEnter},
        {QStringLiteral("deferral"), deferralForm, deferralSubmit, {rights::FsView}, rights::OpsEnter},
    }};
}

} // namespace tuvel::forms
