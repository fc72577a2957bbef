// The partner card with its terms, payment terms and the credit-limit block.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "services/currencies.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/pricing.h"
#include "services/receivables.h"
#include "services/support.h"

namespace tuvel::forms {

namespace {

// Builds and saves three forms: the partner card, a payment term and the credit-control switch.
// For each, a form function turns stored values into fields, and a submit function reads the
// values back by the same key strings, so a key changed on one side must be changed on the other.
// The argument says what is edited: "new" or a record id for the first two, while the switch
// ignores it. The partner card gathers its values from the partner, pricing and receivables
// services, and its submit writes them back through the same services in one transaction.
const QString Save = QStringLiteral("Запиши");

// The price list and discount stored on the partner row; none and 0 for a new partner.
struct TradeTerms {
    // 0 stands for no list of its own and matches the first option of priceListOptions, the
    // catalogue prices.
    qint64 priceList = 0;
    Decimal discount;
};

TradeTerms tradeTerms(const Database &db, qint64 partnerId)
{
    const PricingService pricing(db, QString());
    return TradeTerms{pricing.partnerList(partnerId), pricing.partnerDiscount(partnerId)};
}

// The entry with id 0 comes first, so a partner without a price list still has an option to show.
// partnerSubmit turns the chosen value back into a number, and 0 then means the catalogue prices.
QVariantList priceListOptions(const Database &db)
{
    QVariantList options{option(QStringLiteral("0"), QStringLiteral("цените от каталога"))};
    for (const PriceList &list : PricingService(db, QString()).lists())
        options << option(QString::number(list.id), list.name);
    return options;
}

// EUR is put in by hand ahead of what the currency service returns, because partnerForm selects it
// for new partners and for those with an empty stored currency.
QVariantList currencyOptions(const Database &db)
{
    QVariantList options{option(QStringLiteral("EUR"), QStringLiteral("EUR · евро"))};
    for (const Currency &currency : CurrencyService(db, QString()).currencies(true))
        options << option(currency.code, currency.code + QStringLiteral(" · ") + currency.name);
    return options;
}

// Starts from the defaults of a new Bulgarian customer and replaces them as a whole when the
// argument leads to a stored record. Everything that depends on an existing partner is then
// decided by the id of the record, through known.
QVariantMap partnerForm(const Env &env, const QString &arg)
{
    PartnerInput p;
    p.role = QStringLiteral("Клиент");
    p.country = QStringLiteral("BG");
    if (arg != QLatin1String("new")) {
        if (const std::optional<PartnerInput> stored = PartnerService{env.db, {}}.record(wholeNumber(arg)))
            p = *stored;
    }
    const bool known = p.id != 0;
    // A refusal takes the place of the form: the map returned holds its text and no fields, and
    // none of the terms below are read.
    if (const QString erased = erasedRefusal(env.db, PersonTable::Partners, p.id); !erased.isEmpty())
        return {{QStringLiteral("refusal"), erased}};
    // The Bulgarian text is both the label and the value of a role, so the submit hands on the
    // text itself. Rewording an entry here changes what is saved, and partners with the old
    // wording then fall under the check below.
    QVariantList roles;
    for (const char *role : {"Клиент", "Доставчик", "Клиент и доставчик", "Клиент от ЕС", "Доставчик от ЕС", "Друг"})
        roles << option(QString::fromUtf8(role), QString::fromUtf8(role));
    // A stored role outside the six is put in front as a seventh option, so the combo can show it
    // and send it back unchanged. An empty role adds nothing.
    if (!p.role.isEmpty() && findOption(roles, p.role).isEmpty())
        roles.prepend(option(p.role, p.role));

    const TradeTerms trade = tradeTerms(env.db, p.id);
    const ReceivablesService receivables{env.db, {}};
    // These are the values of a new partner. The empty limit text matters: partnerSubmit reads it
    // as no limit, not as a limit of 0.
    QString currency = QStringLiteral("EUR");
    QString language = doclanguage::Bulgarian;
    QString limit;
    if (known) {
        const PartnerContact contact = PartnerService{env.db, {}}.contact(p.id);
        // An empty stored currency means EUR. The submit makes the reverse change, so opening and
        // saving the card keeps it empty.
        currency = contact.currency.isEmpty() ? QStringLiteral("EUR") : contact.currency;
        language = contact.language;
        const PartnerCredit credit = receivables.credit(p.id);
        // The text is filled only for a limited partner, which keeps a limit of 0 apart from no
        // limit at all.
        if (credit.limited)
            limit = credit.limit.toString();
    }
    return describe(known ? p.name : QStringLiteral("Нов контрагент"), QStringLiteral("ЕИК и ИН по ДДС се проверяват по контролната цифра"),
                    Save,
                    {field(QStringLiteral("name"), QStringLiteral("Наименование"), p.name),
                     field(QStringLiteral("role"), QStringLiteral("Вид"), p.role, FieldType::Combo, roles, true),
                     field(QStringLiteral("country"), QStringLiteral("Държава (код)"), p.country, FieldType::Text, {}, true),
                     field(QStringLiteral("eik"), QStringLiteral("ЕИК / ЕГН"), p.eik, FieldType::Text, {}, true),
                     field(QStringLiteral("vat"), QStringLiteral("ИН по ДДС"), p.vatNumber, FieldType::Text, {}, true),
                     field(QStringLiteral("city"), QStringLiteral("Населено място"), p.city, FieldType::Text, {}, true),
                     field(QStringLiteral("iban"), QStringLiteral("IBAN"), p.iban, FieldType::Text, {}, true),
                     withHint(field(QStringLiteral("address"), QStringLiteral("Адрес (ул., №)"), p.address), QStringLiteral("печата се на фактурата")),
                     field(QStringLiteral("pricelist"), QStringLiteral("Ценова листа"), QString::number(trade.priceList),
                           FieldType::Combo, priceListOptions(env.db), true),
                     hintField(QStringLiteral("discount"), QStringLiteral("Търговска отстъпка, %"),
                               known ? trade.discount.toString() : QStringLiteral("0"), QStringLiteral("0")),
                     field(QStringLiteral("term"), QStringLiteral("Условие на плащане"),
                           QString::number(known ? receivables.partnerTerm(p.id) : 0), FieldType::Combo,
                           paymentTermOptions(env.db, p.id), true),
                     field(QStringLiteral("currency"), QStringLiteral("Валута на документите"), currency, FieldType::Combo,
                           currencyOptions(env.db), true),
                     field(QStringLiteral("language"), QStringLiteral("Език на фактурите"), language, FieldType::Combo,
                           titledOptions(doclanguage::all(), doclanguage::title), true),
                     hintField(QStringLiteral("limit"), QStringLiteral("Кредитен лимит, EUR"), limit, QStringLiteral("без лимит")),
                     withHint(field(QStringLiteral("email"), QStringLiteral("Имейл за фактури"), p.email), QStringLiteral("office@firma.bg")),
                     field(QStringLiteral("active"), QStringLiteral("Активен"), !known || p.active, FieldType::Check)});
}

// The discount and the limit are parsed before the transaction opens, so an unreadable number
// returns an error with nothing written. Inside it the steps run in order, each only while the
// result so far is good: the partner, its price terms, its document terms, then its payment term
// and limit.
QVariantMap partnerSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    PartnerInput in;
    // Id 0 marks a new partner; the id it receives is picked up from the result of the save.
    in.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    in.name = text(values, QStringLiteral("name"));
    in.role = text(values, QStringLiteral("role"));
    in.eik = text(values, QStringLiteral("eik"));
    in.vatNumber = text(values, QStringLiteral("vat"));
    in.city = text(values, QStringLiteral("city"));
    in.country = text(values, QStringLiteral("country"));
    // The same default as in the form, for a country field that was emptied.
    if (in.country.isEmpty())
        in.country = QStringLiteral("BG");
    in.iban = text(values, QStringLiteral("iban"));
    in.active = flag(values, QStringLiteral("active"));
    in.email = text(values, QStringLiteral("email"));
    in.address = text(values, QStringLiteral("address"));

    const std::optional<Decimal> discount = decimalOrZero(values, QStringLiteral("discount"));
    if (!discount)
        return error(QStringLiteral("Невалидна отстъпка."));
    // An empty optional has to mean just one thing further on: no limit. That is why the empty
    // field is tested first, and a filled field that gives no amount stops with an error instead
    // of quietly removing the limit.
    std::optional<Money> limit;
    if (!text(values, QStringLiteral("limit")).isEmpty()) {
        limit = moneyValue(values, QStringLiteral("limit"));
        if (!limit)
            return error(QStringLiteral("Невалиден кредитен лимит."));
    }
    // Only the message gets the name with its spaces collapsed: "Alfa   Trade" is reported as
    // "Alfa Trade". The service receives in.name.
    const QString message = QStringLiteral("Контрагентът %1 е записан.").arg(in.name.simplified());

    // The partner and its terms are kept together or not at all, in one immediate transaction.
    const OpResult saved = transact(env.db, [&]() -> OpResult {
        OpResult r = PartnerService{env.db, env.user}.save(in);
        // The terms hang on the partner's id, so the partner is saved first. The id is kept in its
        // own constant because r may be overwritten by the result of the price terms, and the
        // later steps still need it.
        const qint64 id = in.id > 0 ? in.id : r.id;
        if (r.ok() && id > 0) {
            const PricingService pricing(env.db, env.user);
            const qint64 list = wholeNumber(values, QStringLiteral("pricelist"));
            // The price terms are written only when one of them differs. With list 0 and 5 %
            // stored, submitting 0 and 5 makes no call, while submitting 0 and 7 sends both
            // values.
            if (pricing.partnerList(id) != list || pricing.partnerDiscount(id) != *discount)
                r = pricing.setPartnerTerms(id, list, *discount);
        }
        if (r.ok() && id > 0) {
            const QString currencyText = text(values, QStringLiteral("currency"));
            // EUR is saved as an empty currency, the form that partnerForm turns back into EUR.
            const QString currency = currencyText == QLatin1String("EUR") ? QString() : currencyText;
            const bool english = text(values, QStringLiteral("language")) == doclanguage::English;
            // Unlike the price and credit terms, these are sent at each save without a comparison.
            // A language other than English goes in as Bulgarian. Only a failure replaces r, so a
            // good result from the earlier steps is kept.
            const OpResult terms = PartnerService{env.db, env.user}.setDocumentTerms(
                id, currency, english ? doclanguage::English : doclanguage::Bulgarian);
            if (!terms.ok())
                r = terms;
        }
        if (r.ok() && id > 0) {
            const ReceivablesService receivables{env.db, env.user};
            const qint64 term = wholeNumber(values, QStringLiteral("term"));
            const PartnerCredit credit = receivables.credit(id);
            // Equal means that both sides have no limit, or both have one of the same amount.
            // Stored 500 against an emptied field is a change, and the call below then removes the
            // limit.
            const bool sameLimit = (!credit.limited && !limit) || (credit.limited && limit && credit.limit == *limit);
            // One call sets the payment term and the limit together, so a change in either sends
            // both.
            if (receivables.partnerTerm(id) != term || !sameLimit) {
                const OpResult terms = receivables.setPartnerTerms(id, term, limit);
                if (!terms.ok())
                    r = terms;
            }
        }
        // Since each step tests r.ok(), a failure skips the steps after it, and r carries the
        // first failure out to transact.
        return r;
    });
    return done(env, saved, message);
}

// An id of 0 marks a new term below: it selects the title and ticks the active box.
QVariantMap paytermForm(const Env &env, const QString &arg)
{
    PaymentTerm term;
    // A starting value for a new term only; a term found in the loop replaces the whole object,
    // its days included.
    term.days = 30;
    for (const PaymentTerm &t : ReceivablesService{env.db, {}}.terms(false)) {
        // The ids are compared as text, so "new" matches none of them and the defaults stay.
        if (QString::number(t.id) == arg)
            term = t;
    }
    return describe(term.id == 0 ? QStringLiteral("Ново условие на плащане") : term.name,
                    QStringLiteral("дните се броят от датата на документа; 0 = плаща се при получаване"), Save,
                    {field(QStringLiteral("name"), QStringLiteral("Наименование"), term.name),
                     field(QStringLiteral("days"), QStringLiteral("Дни до падежа"), QString::number(term.days), FieldType::Text,
                           {}, true),
                     field(QStringLiteral("active"), QStringLiteral("Активно"), term.id == 0 || term.active, FieldType::Check,
                           {}, true)});
}

QVariantMap paytermSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    // The test is for a missing number, not for zero: 0 days is a valid term, payable on receipt.
    const std::optional<int> days = int32Value(values, QStringLiteral("days"));
    if (!days)
        return error(QStringLiteral("Въведете дните като цяло число."));
    PaymentTerm term;
    term.id = arg == QLatin1String("new") ? 0 : wholeNumber(arg);
    term.name = text(values, QStringLiteral("name"));
    term.days = *days;
    term.active = flag(values, QStringLiteral("active"));
    return done(env, ReceivablesService{env.db, env.user}.saveTerm(term), QStringLiteral("Условието на плащане е записано."),
                QStringLiteral("nom.pt"));
}

// One switch for all partners; the limits it acts on are set partner by partner in the card above.
QVariantMap creditctlForm(const Env &env, const QString &)
{
    return describe(QStringLiteral("Кредитен контрол"),
                    QStringLiteral("лимитът се задава в данните на клиента („Номенклатури › Контрагенти“); клиент без лимит не "
                                   "се проверява"),
                    Save,
                    {field(QStringLiteral("block"), QStringLiteral("Спирай осчетоводяването на продажба, която надхвърля кредитния лимит"),
                           ReceivablesService{env.db, {}}.blocksCredit(), FieldType::Check)});
}

// The message follows the submitted value, as the setting is not read back after the save.
QVariantMap creditctlSubmit(const Env &env, const QString &, const QVariantMap &values)
{
    const bool block = flag(values, QStringLiteral("block"));
    return done(env, ReceivablesService{env.db, env.user}.setBlocksCredit(block),
                block ? QStringLiteral("Продажба над кредитния лимит няма да се осчетоводява.")
                      : QStringLiteral("Кредитният лимит вече не спира осчетоводяването."));
}

} // namespace

// The list of rights is shared by the three forms, so a right added to it reaches them all, while
// the last right of each entry is its own: partners, nomenclature management or administration
// settings.
DomainForms partnerForms()
{
    // The partner lists are shown in the nomenclatures, sales, purchases and the bank.
    const QStringList partners{rights::NomView, rights::NomPartners, rights::SalesView, rights::BuyView, rights::BankView};
    return {"nomenclature", {
        {QStringLiteral("partner"), partnerForm, partnerSubmit, partners, rights::NomPartners},
        {QStringLiteral("payterm"), paytermForm, paytermSubmit, partners, rights::NomManage},
        {QStringLiteral("creditctl"), creditctlForm, creditctlSubmit, partners, rights::AdminSettings},
    }};
}

} // namespace tuvel::forms
