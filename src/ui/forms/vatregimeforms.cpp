// The forms of the special VAT regimes: the cash-accounting regime, the partial-credit coefficient and its annual
// adjustment, OSS sales and rates, and the import customs declaration.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/taxsets.h"
#include "services/cashvat.h"
#include "services/customs.h"
#include "services/oss.h"
#include "services/partialcredit.h"

#include <limits>

namespace tuvel::forms {

namespace {

// The range is checked before the value is narrowed to int. "3000000000" is above the largest
// 32-bit int and gives 0, where a plain conversion would turn it into some unrelated year.
int yearOf(const QString &arg)
{
    const qint64 year = wholeNumber(arg);
    return year >= std::numeric_limits<int>::min() && year <= std::numeric_limits<int>::max() ? int(year) : 0;
}

// The argument is ignored because there is one regime to show, not a list of them. The fields open
// with the stored dates and the two accounts for deferred VAT, so saving without a change sends
// the same settings back.
QVariantMap cashForm(const Env &env, const QString &)
{
    const CashVatRegime r = CashVatService{env.db, env.user}.regime();
    return describe(QStringLiteral("Касова отчетност на ДДС"),
                    QStringLiteral("за фирми с разрешение от НАП (ЗДДС, чл. 151а). От началната дата продажбите към "
                                   "регистрирани лица в страната са с „касова отчетност“: данъкът става изискуем с "
                                   "плащанията и се включва в декларацията с протокол. Празна начална дата изключва "
                                   "режима."),
                    QStringLiteral("Запиши"),
                    {withHint(field(QStringLiteral("from"), QStringLiteral("Прилага се от"), dateText(r.from),
                                    FieldType::Text, {}, true),
                              QStringLiteral("първи ден на месец")),
                     withHint(field(QStringLiteral("until"), QStringLiteral("До (при прекратяване)"), dateText(r.until),
                                    FieldType::Text, {}, true),
                              QStringLiteral("без край")),
                     field(QStringLiteral("output"), QStringLiteral("Сметка за ДДС по продажби, който чака"),
                           r.deferredOutput, FieldType::Text, {}, true),
                     field(QStringLiteral("input"), QStringLiteral("Сметка за ДДС по покупки, който чака"),
                           r.deferredInput, FieldType::Text, {}, true)});
}

QVariantMap cashSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString fromText = text(values, QStringLiteral("from"));
    const QString untilText = text(values, QStringLiteral("until"));
    const QDate from = dateValue(values, QStringLiteral("from"));
    const QDate until = dateValue(values, QStringLiteral("until"));
    // Both dates may be empty, and an empty one is as invalid as a mistyped one. Comparing with
    // the typed text lets the empty ones through, which matters because clearing the start date is
    // how the regime is switched off.
    if ((!fromText.isEmpty() && !from.isValid()) || (!untilText.isEmpty() && !until.isValid()))
        return error(QStringLiteral("Датите са във вида дд.мм.гггг."));
    // The start date alone decides the message. If it is empty the regime is reported as switched
    // off, even when an end date has been typed.
    const QString message = from.isValid() ? QStringLiteral("Режимът за касова отчетност се прилага от %1.").arg(fromText)
                                           : QStringLiteral("Режимът за касова отчетност е изключен.");
    return done(env,
                CashVatService{env.db, env.user}.setRegime(from, until, text(values, QStringLiteral("output")),
                                                           text(values, QStringLiteral("input"))),
                message, QStringLiteral("vat.ca"));
}

// Proposes the coefficient for a year. A stored value comes first, then the one computed from the
// year before, and if there is neither the field stays empty. For 2026 the computed value rests on
// the turnover of 2025.
QVariantMap coefficientForm(const Env &env, const QString &arg)
{
    const int year = yearOf(arg);
    const PartialCreditService pc{env.db, env.user};
    const std::optional<Decimal> stored = pc.coefficient(year);
    const PartialCreditBasis before = pc.basis(year - 1);
    // Without any turnover in the year before there is no ratio to speak of, so nothing is
    // proposed and the subtitle shows a dash. Testing the total avoids presenting whatever the
    // coefficient holds in that case as a result.
    const QString computed = before.total.cents != 0 ? before.coefficient.toString() : QString();
    const QString value = stored ? stored->toString() : computed;
    // The subtitle gives the computed value even when a stored one fills the field, so the user
    // can compare the two before saving.
    return describe(QStringLiteral("Коефициент за частичен данъчен кредит за %1 г.").arg(year),
                    QStringLiteral("по оборотите за предходната година (ЗДДС, чл. 73, ал. 5), до втория знак, "
                                   "закръглен нагоре. По дневниците за %1 г. програмата смята %2; добавете това, което "
                                   "не е в тях (дейност извън икономическата, субсидии).")
                        .arg(year - 1)
                        .arg(computed.isEmpty() ? QStringLiteral("—") : computed),
                    QStringLiteral("Запиши"),
                    {withHint(field(QStringLiteral("k"), QStringLiteral("Коефициент"), value, FieldType::Text, {}, true),
                              QStringLiteral("0,65")),
                     field(QStringLiteral("note"), QStringLiteral("Бележка (как е получен)"), QString())});
}

QVariantMap coefficientSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const std::optional<Decimal> k = Decimal::parse(text(values, QStringLiteral("k")));
    // Empty text is tested separately, so that it is refused whatever Decimal::parse makes of an
    // empty string. An empty field can thus never be saved as a coefficient of zero.
    if (text(values, QStringLiteral("k")).isEmpty() || !k)
        return error(QStringLiteral("Въведете коефициента като число от 0 до 1."));
    return done(env, PartialCreditService{env.db, env.user}.setCoefficient(yearOf(arg), *k, text(values, QStringLiteral("note"))),
                QStringLiteral("Коефициентът за %1 г. е %2.").arg(arg, k->toString()), QStringLiteral("vat.pc"));
}

// Proposes the protocol that corrects a year's partial credit once its own turnover is known. Two
// states end in a form that can only be closed: the adjustment already has a document, or there is
// nothing to compute it from.
QVariantMap annualForm(const Env &env, const QString &arg)
{
    const int year = yearOf(arg);
    const PartialCreditService pc{env.db, env.user};
    const AnnualAdjustment a = pc.annual(year);
    const QString title = QStringLiteral("Годишна корекция за %1 г.").arg(year);
    if (a.documentId > 0)
        return closeOnly(title, QStringLiteral("корекцията вече е направена"));
    // This also guards the code below, which dereferences a.coefficient for the subtitle.
    if (a.vat.cents == 0 || !a.coefficient)
        return closeOnly(title, QStringLiteral("през годината няма покупки с право на частичен данъчен кредит или няма "
                                               "коефициент"));
    // The basis is that of the year itself, not of the one before as in coefficientForm. The
    // adjustment replaces the coefficient used during the year with the one its real turnover
    // gives.
    const PartialCreditBasis basis = pc.basis(year);
    // By the formula in the text, 1000 of tax with a right to partial credit, 600 of credit used
    // at 0.60 and a final coefficient of 0.65 give 1000 × 0.65 − 600 = 50 more credit. With 0.55
    // the result is −50, credit to be given back. The account for the difference starts empty and
    // has to be chosen.
    return describe(title,
                    QStringLiteral("ГК = ДПЧДК × КТГ − ПЧДКТГ (ППЗДДС, чл. 65): данък с право на частичен кредит %1, "
                                   "ползван кредит %2 при коефициент %3. Създава се протокол с дата 31.12: колона 14 на "
                                   "дневника за покупките и клетка 43 на справка-декларацията.")
                        .arg(a.vat.toString(), a.credit.toString(), a.coefficient->toString()),
                    QStringLiteral("Създай протокола"),
                    {field(QStringLiteral("k"), QStringLiteral("Коефициент по оборотите за %1 г.").arg(year),
                           basis.coefficient.toString(), FieldType::Text, {}, true),
                     field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true),
                     field(QStringLiteral("account"), QStringLiteral("Сметка, която поема разликата"), QString(),
                           FieldType::Combo, accountOptions(env.db, false))});
}

QVariantMap annualSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const QString typed = text(values, QStringLiteral("k"));
    const std::optional<Decimal> k = Decimal::parse(typed);
    // As with the yearly coefficient, empty text is refused on its own and not left to the parser.
    if (typed.isEmpty() || !k)
        return error(QStringLiteral("Въведете коефициента като число от 0 до 1."));
    // The same flag goes to adjust() and picks the message, so the text always matches what was
    // asked for: a posted protocol, or a draft that the user still has to post.
    const bool post = flag(values, QStringLiteral("post"));
    return done(env,
                PartialCreditService{env.db, env.user}.adjust(yearOf(arg), *k, text(values, QStringLiteral("account")), post),
                post ? QStringLiteral("Годишната корекция е осчетоводена.")
                     : QStringLiteral("Протоколът за годишната корекция е чернова в „Операции“."),
                QStringLiteral("vat.pc"));
}

// Builds the form for a sale under OSS from the rates the user has entered. The country and its
// rate are chosen together in one combo, so a rate can't be paired with the wrong country.
QVariantMap ossForm(const Env &env, const QString &)
{
    const OssService oss{env.db, env.user};
    QVariantList rates;
    // The option's value joins country and rate with a colon, for instance "DE:19", and ossSubmit
    // splits it again at the first colon. In the label, "%%3" is a literal percent sign followed
    // by the third argument, so a rate with a name reads "DE · 19 % · name" and one without ends
    // at the percent sign.
    for (const OssRate &r : oss.rates(QString()))
        rates << option(r.country + QLatin1Char(':') + r.rate.toString(),
                        QStringLiteral("%1 · %2 %%3")
                            .arg(r.country, r.rate.toString(), r.name.isEmpty() ? QString() : QStringLiteral(" · ") + r.name));
    const QString title = QStringLiteral("Продажба по режим OSS");
    // Without rates there is nothing to choose, and rates.first() below needs at least one entry.
    // The message sends the user to enter a rate first.
    if (rates.isEmpty())
        return closeOnly(title, QStringLiteral("първо въведете ставката на държавата членка от „Нова ставка“"));
    // The first rate, goods and account 702 are only proposals that the user can change. The post
    // box starts unticked, so the invoice becomes a draft unless the user asks for more.
    return describe(
        title,
        QStringLiteral("продажба на данъчно незадължено лице в друга държава членка с нейния ДДС (ЗДДС, чл. 156). Данъкът "
                       "отива по сметка %1 и не влиза в справка-декларацията тук; основата е в колона 23 на дневника за "
                       "продажбите.")
            .arg(oss.account()),
        QStringLiteral("Създай фактурата"),
        {field(QStringLiteral("rate"), QStringLiteral("Държава и ставка"), rates.first().toMap().value(QStringLiteral("value")),
               FieldType::Combo, rates, true),
         field(QStringLiteral("kind"), QStringLiteral("Доставка"), osskind::Goods, FieldType::Combo,
               titledOptions(osskind::all(), osskind::title), true),
         field(QStringLiteral("partner"), QStringLiteral("Клиент"), QStringLiteral("0"), FieldType::Combo,
               partnerOptions(env.db)),
         docDateField(env, QStringLiteral("Дата")),
         field(QStringLiteral("base"), QStringLiteral("Данъчна основа, EUR"), QString(), FieldType::Text, {}, true),
         field(QStringLiteral("account"), QStringLiteral("Сметка за прихода"), QStringLiteral("702"), FieldType::Combo,
               accountOptions(env.db, false), true),
         field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true),
         field(QStringLiteral("basis"), QStringLiteral("Основание"), QString())});
}

// Turns the form's values into an OssSale and leaves the entry itself to sell(). The rate is
// checked first, so that a missing country gets its own message and not the one about the tax
// base.
QVariantMap ossSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString rate = text(values, QStringLiteral("rate"));
    if (rate.isEmpty())
        return error(QStringLiteral("Изберете държавата и ставката."));
    const std::optional<Money> base = Money::parse(text(values, QStringLiteral("base")));
    // section() from 1 takes everything after the first colon and, further down, section(0, 0)
    // takes what stands before it. "DE:19" gives the country "DE" and the rate 19.
    const std::optional<Decimal> percent = Decimal::parse(rate.section(QLatin1Char(':'), 1));
    if (!base || !percent)
        return error(QStringLiteral("Въведете данъчната основа."));
    OssSale sale;
    // The date and the accounts are passed on as read; the checks in this function cover the rate
    // and the base, the two values that are dereferenced.
    sale.date = dateValue(values, QStringLiteral("date"));
    sale.partnerId = wholeNumber(values, QStringLiteral("partner"));
    sale.country = rate.section(QLatin1Char(':'), 0, 0);
    sale.kind = text(values, QStringLiteral("kind"));
    sale.basis = text(values, QStringLiteral("basis"));
    sale.base = *base;
    sale.rate = *percent;
    sale.incomeAccount = text(values, QStringLiteral("account"));
    const bool post = flag(values, QStringLiteral("post"));
    // The text ends in "%1." without a space because datedIn() supplies the separator itself. It
    // gets the period in use as well, so the user can see where the document will show up.
    return done(env, OssService{env.db, env.user}.sell(sale, post),
                (post ? QStringLiteral("Продажбата по OSS е осчетоводена%1.")
                      : QStringLiteral("Фактурата е записана като чернова в „Операции“%1."))
                    .arg(datedIn(sale.date, env.period)),
                QStringLiteral("vat.oss"));
}

// The form always opens empty and needs neither the environment nor an argument. It adds rates one
// by one; those already stored are seen in the combo of ossForm.
QVariantMap ossRateForm(const Env &, const QString &)
{
    return describe(QStringLiteral("Ставка на ДДС в държава членка"),
                    QStringLiteral("ставките на другите държави не са вградени: въведете тези, които прилагате, по данни "
                                   "на съответната администрация"),
                    QStringLiteral("Запиши"),
                    {field(QStringLiteral("country"), QStringLiteral("Държава (код)"), QString(), FieldType::Text, {}, true),
                     field(QStringLiteral("rate"), QStringLiteral("Ставка, %"), QString(), FieldType::Text, {}, true),
                     withHint(field(QStringLiteral("name"), QStringLiteral("Бележка"), QString()),
                              QStringLiteral("стандартна, намалена за книги …"))});
}

QVariantMap ossRateSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const QString typed = text(values, QStringLiteral("rate"));
    const std::optional<Decimal> rate = Decimal::parse(typed);
    // The rate must be typed and readable, as it is dereferenced below. The country and the note
    // are passed to saveRate() as typed, without a check here.
    if (typed.isEmpty() || !rate)
        return error(QStringLiteral("Невалидна ставка."));
    // OssRate is filled by position: country, rate, name. The country and the name are both
    // strings, so swapping them would still compile.
    return done(env,
                OssService{env.db, env.user}.saveRate(
                    OssRate{text(values, QStringLiteral("country")), *rate, text(values, QStringLiteral("name"))}),
                QStringLiteral("Ставката е записана."), QStringLiteral("vat.oss"));
}

// Collects the duty and VAT charged by customs on an import. The supplier's invoice is entered
// separately, so its amount has no field here. The partner and the accounts are proposed, and the
// amounts are typed from the declaration.
QVariantMap customsForm(const Env &env, const QString &)
{
    // Looks for a partner whose name contains the word for customs, without its first letter, so
    // that a capital and a small "М" both match even where LIKE doesn't fold the case of Cyrillic.
    // With several matches the lowest id wins. With none the string is empty and the partner field
    // falls back to "0".
    const QString customs = env.db.scalar(QStringLiteral("SELECT id FROM partners WHERE name LIKE '%итниц%' ORDER BY id "
                                                         "LIMIT 1"))
                                .toString();
    // Shorthand for the plain text fields, the number and the three amounts, which differ only in
    // key, label and value. Inside this function the name stands for this lambda and not for the
    // half() that splitForm calls.
    const auto half = [](const QString &key, const QString &label, const QVariant &value) {
        return field(key, label, value, FieldType::Text, {}, true);
    };
    // Account 304 for the duty is a fixed proposal, while the account for the debt to customs is
    // looked up by usualAccount(). Both remain open to change, and customsSubmit takes whatever
    // the form sends. The "no credit" and "post" boxes start unticked.
    return describe(
        QStringLiteral("Митническа декларация"),
        QStringLiteral("митото и ДДС, начислени от митницата при внос. Фактурата на доставчика се въвежда отделно като "
                       "покупка без ДДС. Данъчната основа е митническата стойност с митата, таксите и разходите до "
                       "първото местоназначение (ЗДДС, чл. 55)."),
        QStringLiteral("Създай документа"),
        {half(QStringLiteral("number"), QStringLiteral("Номер на декларацията (MRN)"), QString()),
         docDateField(env, QStringLiteral("Дата")),
         field(QStringLiteral("goods"), QStringLiteral("Какво се внася"), QString()),
         half(QStringLiteral("duty"), QStringLiteral("Мито и такси, EUR"), QString()),
         field(QStringLiteral("cost"), QStringLiteral("Сметка за митото"), QStringLiteral("304"), FieldType::Combo,
               accountOptions(env.db, false), true),
         half(QStringLiteral("base"), QStringLiteral("Данъчна основа при вноса, EUR"), QString()),
         half(QStringLiteral("vat"), QStringLiteral("ДДС от митницата, EUR"), QString()),
         field(QStringLiteral("payable"), QStringLiteral("Сметка за задължението към митницата"),
               usualAccount(env.db, {QStringLiteral("45"), QStringLiteral("49")}, {QStringLiteral("мит")},
                            {QStringLiteral("401")}),
               FieldType::Combo, accountOptions(env.db, true), true),
         field(QStringLiteral("partner"), QStringLiteral("Контрагент (митница)"),
               customs.isEmpty() ? QStringLiteral("0") : customs, FieldType::Combo, partnerOptions(env.db), true),
         field(QStringLiteral("nocredit"), QStringLiteral("Без право на данъчен кредит"), false, FieldType::Check, {}, true),
         field(QStringLiteral("post"), QStringLiteral("Осчетоводи веднага"), false, FieldType::Check, {}, true)});
}

// Checks the three amounts, copies the values into a CustomsDeclaration and lets declare() create
// the document. The keys must match those in customsForm, since the values are looked up by name.
QVariantMap customsSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    // An amount may be left empty and then counts as zero, so an import with VAT but no duty needs
    // no typed 0. Text that isn't an amount gives no value, and a single such field stops the
    // whole declaration.
    const std::optional<Money> duty = moneyOrZero(values, QStringLiteral("duty"));
    const std::optional<Money> base = moneyOrZero(values, QStringLiteral("base"));
    const std::optional<Money> vat = moneyOrZero(values, QStringLiteral("vat"));
    if (!duty || !base || !vat)
        return error(QStringLiteral("Невалидна сума."));
    CustomsDeclaration c;
    c.number = text(values, QStringLiteral("number"));
    c.date = dateValue(values, QStringLiteral("date"));
    c.partnerId = wholeNumber(values, QStringLiteral("partner"));
    c.goods = text(values, QStringLiteral("goods"));
    c.duty = *duty;
    c.base = *base;
    c.vat = *vat;
    c.costAccount = text(values, QStringLiteral("cost"));
    c.payableAccount = text(values, QStringLiteral("payable"));
    c.noCredit = flag(values, QStringLiteral("nocredit"));
    const bool post = flag(values, QStringLiteral("post"));
    // The result is kept in a variable and not passed straight to done(), because its id is needed
    // again below.
    const OpResult r = ImportService{env.db, env.user}.declare(c, post);
    QVariantMap answer = done(env, r,
                              (post ? QStringLiteral("Митническата декларация е осчетоводена%1.")
                                    : QStringLiteral("Митническата декларация е записана като чернова в „Операции“%1."))
                                  .arg(datedIn(c.date, env.period)));
    // Only a successful entry adds the id, posted or draft alike. After a refusal the key isn't
    // set here.
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

} // namespace

// Each entry binds a key to a form and the submit that reads that form's fields, so the two must
// stay paired. Viewing rests on VatView throughout, with BuyView also named for customs, while the
// right for saving follows the subject: settings for the cash regime, VAT posting for the
// coefficient and the annual adjustment, sales for OSS, purchases for customs.
DomainForms vatRegimeForms()
{
    return {"vat", {{QStringLiteral("vatcash"), cashForm, cashSubmit, {rights::VatView}, rights::AdminSettings},
            {QStringLiteral("vatcoef"), coefficientForm, coefficientSubmit, {rights::VatView}, rights::VatPost},
            {QStringLiteral("vatannual"), annualForm, annualSubmit, {rights::VatView}, rights::VatPost},
            {QStringLiteral("oss"), ossForm, ossSubmit, {rights::VatView}, rights::SalesEnter},
            {QStringLiteral("ossrate"), ossRateForm, ossRateSubmit, {rights::VatView}, rights::NomManage},
            {QStringLiteral("customs"), customsForm, customsSubmit, {rights::VatView, rights::BuyView}, rights::BuyEnter}}};
}

} // namespace tuvel::forms
