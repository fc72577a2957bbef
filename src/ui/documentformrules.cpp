/*
 * Carries a change in one field over to the others: a partner, basis, deal, open item, currency or
 * date can bring an account, a rate, an amount or a text with it. The flags accountTyped_,
 * rateTyped_ and fxRateTyped_ mark values that rules and proposals leave alone. unadvised_
 * remembers what an advice replaced, and its non-empty text is the sign that one is in force.
 * Exchange rates go through proposeRate(), which relies on rateDay(), so the date or mode has to
 * be stored before it is called. Switching to goods lines or to the grid moves the single fields
 * into a first line.
 */
#include "ui/documentform.h"

#include "core/database.h"
#include "core/datetext.h"
#include "core/invoicelines.h"
#include "services/assistant.h"
#include "services/currencies.h"
#include "services/partners.h"
#include "services/settlements.h"
#include "services/vat.h"
#include "ui/analyticfields.h"
#include "ui/documentform_p.h"
#include "ui/documentkinds.h"
#include "ui/session.h"

using namespace tuvel;
using namespace tuvel::documentformparts;

// Field rules.

int DocumentForm::partnerByRole(const QString &role) const
{
    // A role text may hold several roles, so containing the wanted one is enough. Without a match
    // the first partner is taken, and 0 when there are none.
    for (const QVariant &o : partnerOptions_) {
        const QVariantMap partner = o.toMap();
        if (partner.value(QStringLiteral("role")).toString().contains(role))
            return int(partner.value(QStringLiteral("id")).toLongLong());
    }
    return partnerOptions_.isEmpty() ? 0 : int(partnerOptions_.constFirst().toMap().value(QStringLiteral("id")).toLongLong());
}

// The document kinds that document rules and the account advice serve.
static bool advisedKind(const QString &kind)
{
    const DocumentKind *row = documentKind(kind);
    return row && row->isInvoice();
}

// Remembers what the form held before an advice first changes it.
void DocumentForm::keepUnadvised()
{
    // With an advice already in force the older values stay: if 701 became 702 and then 703,
    // dropping goes back to 701. The caller has to set text afterwards, as that is what marks the
    // advice as present.
    if (unadvised_.text.isEmpty())
        unadvised_ = {account_, rate_, basis_, {}, {}};
}

// Puts back what the last advice replaced, where the user has not changed it since; true when it did.
bool DocumentForm::dropAdvice()
{
    if (unadvised_.text.isEmpty())
        return false;
    if (!accountTyped_)
        account_ = unadvised_.account;
    if (!rateTyped_)
        rate_ = unadvised_.rate;
    // The basis has no typed flag, so it is compared with the text the advice put there. An empty
    // basisGiven means the advice left the basis alone.
    if (!unadvised_.basisGiven.isEmpty() && basis_ == unadvised_.basisGiven)
        basis_ = unadvised_.basis;
    // A message that has since replaced the advice's own text is kept.
    if (info_ == unadvised_.text)
        info_.clear();
    unadvised_ = {};
    return true;
}

// Emits no signal; the caller does. The result is true also when an old advice was merely taken
// back and no new one came, because the fields changed then as well.
bool DocumentForm::applyRuleSilently()
{
    const Database *db = formsession::database();
    if (!db || !advisedKind(kind_))
        return false;
    // The advice of another partner goes first: it never stays under this one's name.
    const bool dropped = dropAdvice();
    if (accountTyped_)
        return dropped;
    // Asked after dropAdvice(), so basis_ is the user's text again and not the note of the
    // previous advice.
    const Advice advice = DocRuleService(*db, formsession::userName()).advise(kind_, partnerId_, basis_);
    if (advice.source.isEmpty() || advice.account.isEmpty())
        return dropped;
    keepUnadvised();
    account_ = advice.account;
    if (advice.vatRate && !rateTyped_)
        rate_ = advice.vatRate->toString();
    // The note goes in while the basis still holds the kind's default text; anything else there
    // counts as the user's words.
    if (!advice.note.isEmpty() && basis_ == traits_->basis) {
        basis_ = advice.note;
        unadvised_.basisGiven = advice.note;
    }
    info_ = advice.text;
    unadvised_.text = info_;
    return true;
}

bool DocumentForm::applyPartnerRule()
{
    const bool changed = applyRuleSilently();
    const Database *db = formsession::database();
    if (isInvoice() && partnerId_ > 0 && db) {
        // A partner without a currency leaves the chosen one in place. pickCurrency() clears the
        // rate and proposes another, so it is skipped when the currency already matches.
        const QString own = PartnerService{*db, {}}.contact(partnerId_).currency;
        if (!own.isEmpty() && own != currency())
            pickCurrency(own);
    }
    if (changed)
        emit fieldsChanged();
    // A withdrawn advice also counts as changed, so the text is checked too: the result is true
    // when an advice is now in force.
    return changed && !unadvised_.text.isEmpty();
}

bool DocumentForm::applyBasisRule()
{
    const Database *db = formsession::database();
    if (!db || !advisedKind(kind_) || accountTyped_)
        return false;
    const QString side = DocRuleService::sideOf(kind_);
    const std::optional<DocRule> rule = DocRuleService(*db, formsession::userName()).match(side, partnerId_, basis_);
    // A rule of the partner alone is the advice's, applied when the partner is picked.
    if (!rule || rule->basisText.isEmpty() || rule->account == account_)
        return false;
    // The earlier advice is not dropped first. keepUnadvised() then keeps the values from before
    // both, and dropAdvice() later returns to those.
    keepUnadvised();
    account_ = rule->account;
    if (rule->vatRate && !rateTyped_)
        rate_ = rule->vatRate->toString();
    info_ = QStringLiteral("Приложено правило: %1 → сметка %2.").arg(rule->condition(), rule->account);
    unadvised_.text = info_;
    emit fieldsChanged();
    return true;
}

// For a sale the deal sets the rate, over a typed one too, and a deal without a rate gives 0. An
// empty or unknown code, or a purchase, leaves the rate as it is.
void DocumentForm::pickDeal(const QString &code)
{
    deal_ = code;
    const Database *db = formsession::database();
    if (!code.isEmpty() && db && traits_->sale) {
        try {
            if (const std::optional<VatDeal> d = VatService{*db, formsession::userName()}.deal(code))
                rate_ = d->rate ? d->rate->toString() : QStringLiteral("0");
        } catch (const DbError &e) {
            qWarning("Cannot read VAT deal: %s", e.message.toLocal8Bit().constData());
        }
    }
    emit fieldsChanged();
}

void DocumentForm::pickSettlement(const QString &key)
{
    settleKey_ = key;
    if (!key.isEmpty()) {
        // The options come from the last preview. The partner is not set here; input() takes it
        // from the same option.
        for (const QVariant &o : std::as_const(settleOptions_)) {
            const QVariantMap item = o.toMap();
            if (item.value(QStringLiteral("value")).toString() != key)
                continue;
            amount_ = item.value(QStringLiteral("remaining")).toString();
            // The return of money is tested first. Otherwise a credit in 41 reads as a receipt
            // from a customer and the rest as a payment.
            basis_ = (item.value(QStringLiteral("back")).toBool() ? QStringLiteral("Възстановяване по ф-ра ")
                      : credit_.startsWith(QLatin1String("41"))   ? QStringLiteral("Постъпление по ф-ра ")
                                                                  : QStringLiteral("Плащане по ф-ра "))
                     + item.value(QStringLiteral("number")).toString();
        }
    }
    emit fieldsChanged();
}

void DocumentForm::pickCurrency(const QString &code)
{
    currency_ = code == QLatin1String("EUR") ? QString() : code;
    // The typed flag has to fall before proposeRate(), which would otherwise skip the lookup and
    // leave the rate empty.
    fxRate_.clear();
    fxRateTyped_ = false;
    proposeRate();
    emit fieldsChanged();
}

// The tax is converted at the rate of the day it becomes chargeable: the tax event's date of an invoice by goods
// lines when it has one, else the document's date.
QDate DocumentForm::rateDay() const
{
    // An invoice by lines with tax event 28.02 and date 05.03 uses 28.02; the same invoice without
    // lines uses 05.03.
    QDate on = byLines_ ? fromDateText(taxEventDate_) : QDate();
    if (!on.isValid())
        on = fromDateText(date_);
    if (!on.isValid())
        on = formsession::workingDate();
    return on;
}

void DocumentForm::proposeRate()
{
    const Database *db = formsession::database();
    if (!currency_.isEmpty() && db && !fxRateTyped_) {
        const std::optional<CurrencyRate> r = CurrencyService(*db).rate(currency_, rateDay());
        // Where no rate is found the field is emptied, so the rate of another day or currency does
        // not stay behind.
        fxRate_ = r ? rateText(r->rate) : QString();
    }
    // The goods lines get the rate whether it was proposed or typed, and also when no database is
    // open.
    invoiceLines_->fxRate = currency_.isEmpty() ? Decimal{} : Decimal::parse(fxRate_).value_or(Decimal{});
    if (!db)
        return;
    try {
        if (analyticfields::proposeRate(*db, analyticValues_, rateDay()))
            analyticsSignature_.clear();
    } catch (const DbError &e) {
        qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
    }
    grid_->proposeRates();
}

// Used after the analytic values were taken from a stored or grid line instead of being proposed
// here. The date has to be in place first, since rateDay() reads it.
void DocumentForm::markProposedRate()
{
    const Database *db = formsession::database();
    if (!db)
        return;
    try {
        analyticfields::markProposed(*db, analyticValues_, rateDay());
    } catch (const DbError &e) {
        qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
    }
}

void DocumentForm::setDate(const QString &v)
{
    if (v == date_)
        return;
    date_ = v;
    proposeRate();
    emit fieldsChanged();
}

void DocumentForm::setTaxEventDate(const QString &v)
{
    if (v == taxEventDate_)
        return;
    taxEventDate_ = v;
    proposeRate();
    emit fieldsChanged();
}

void DocumentForm::setByLines(bool on)
{
    if (on == byLines_ || !isInvoice())
        return;
    byLines_ = on;
    if (on) {
        invoiceLines_->sale = traits_->sale;
        invoiceLines_->reloadOptions();
        const std::optional<Decimal> amount = Decimal::parse(base_);
        // The base becomes one line of quantity 1 (1'000'000 millionths), so 250.00 turns into 1 ×
        // 250.00 at the same rate. An empty, unreadable or zero base starts with no lines.
        if (amount && amount->micros != 0) {
            DocLine line;
            line.description = basis_;
            line.quantity = Decimal{1'000'000};
            line.price = *amount;
            line.discount = Decimal{};
            line.vatRate = Decimal::parse(rate_).value_or(Decimal{20'000'000});
            invoiceLines_->setLines({line});
        } else {
            invoiceLines_->setLines({});
        }
    }
    // rateDay() depends on byLines_, so switching the mode can change the day and with it the
    // rate.
    proposeRate();
    emit multiChanged();
    emit fieldsChanged();
}

void DocumentForm::setMulti(bool on)
{
    if (on == multi_ || isInvoice())
        return;
    multi_ = on;
    if (on) {
        EntryLine line;
        line.debit = debit_;
        line.credit = credit_;
        line.amount = Money::parse(amount_).value_or(Money{});
        line.note = basis_;
        line.partnerId = idOf(analyticValues_.value(QStringLiteral("partner")));
        analyticfields::toLine(analyticValues_, line);
        grid_->partnerOptions = partnerOptions_;
        grid_->setLines({line});
    } else {
        // Going back, the first grid line fills the single fields and the other lines are not
        // carried over. A zero amount becomes an empty field, and basis_ keeps its text.
        const QList<EntryLine> gridLines = grid_->lines();
        if (!gridLines.isEmpty()) {
            const EntryLine &first = gridLines.constFirst();
            debit_ = first.debit;
            credit_ = first.credit;
            amount_ = first.amount.cents != 0 ? first.amount.toString() : QString();
            analyticValues_ = analyticfields::fromLine(first);
            if (first.partnerId > 0)
                analyticValues_.insert(QStringLiteral("partner"), QString::number(first.partnerId));
            markProposedRate();
        }
    }
    analyticsSignature_.clear();
    emit multiChanged();
    emit fieldsChanged();
}

void DocumentForm::setAnalytic(const QString &key, const QString &value)
{
    if (analyticValues_.value(key) == value)
        return;
    analyticValues_.insert(key, value);
    if (const Database *db = formsession::database()) {
        try {
            // The new value is already in the map, so complete() can fill related values from it.
            // When it reports a change, the cleared signature makes the next preview rebuild the
            // fields.
            if (analyticfields::complete(*db, key, analyticValues_, rateDay()))
                analyticsSignature_.clear();
        } catch (const DbError &e) {
            qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
        }
    }
    emit fieldsChanged();
}
