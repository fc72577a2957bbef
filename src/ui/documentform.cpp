/*
 * Holds the state of one document being entered and starts it afresh for each kind. The kind's
 * traits drive nearly all choices here, from default accounts to the type code, so kind_ and
 * traits_ change together. Setters go through a common write step whose signal clears the error,
 * redraws the preview and compares the form with its baseline. A restart first reloads the choice
 * lists, then clears the fields, applies the kind's defaults, lays the caller's presets over them
 * and takes the new baseline before signalling. Database failures while lists are read are logged
 * and leave shorter lists, not an error in the form.
 */
#include "ui/documentform.h"

#include "core/cashsets.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/invoicelines.h"
#include "core/ledgersets.h"
#include "core/referencerepository.h"
#include "core/taxsets.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/legalparams.h"
#include "services/numbering.h"
#include "services/partners.h"
#include "services/receivables.h"
#include "services/trade.h"
#include "services/vat.h"
#include "ui/analyticfields.h"
#include "ui/documentform_p.h"
#include "ui/documentkinds.h"
#include "ui/forms/formkit.h"
#include "ui/session.h"

#include <algorithm>

using namespace tuvel;
using namespace tuvel::documentformparts;
using analyticfields::option;

// traits_ is looked up from kind_, which works because kind_ is declared before traits_ and so
// already holds its default. Both line models are children of the form and are freed with it.
DocumentForm::DocumentForm(QObject *parent)
    : QObject(parent)
    , traits_(documentKindTraits(kind_))
    , grid_(new LineGridModel(this))
    , invoiceLines_(new InvoiceLinesModel(this))
{
    // The grid asks for the day through this callback when it needs one, so it follows later date
    // changes without holding a copy.
    grid_->rateDay = [this] { return rateDay(); };
    // Goods lines count only while the document is entered by lines. The guard also keeps reset()
    // from running a preview on half-cleared fields when it empties the model.
    connect(invoiceLines_, &InvoiceLinesModel::changed, this, [this] {
        if (!byLines_)
            return;
        setError(QString());
        updatePreview();
    });
    connect(this, &DocumentForm::fieldsChanged, this, [this] {
        setError(QString());
        updatePreview();
    });
    connect(grid_, &LineGridModel::changed, this, [this] {
        if (!multi_)
            return;
        setError(QString());
        updatePreview();
    });
    // Connected after the preview handlers, and Qt runs slots in the order of connection, so on
    // fieldsChanged the comparison sees the fields as the preview left them.
    for (auto signal : {&DocumentForm::fieldsChanged, &DocumentForm::multiChanged, &DocumentForm::kindChanged})
        connect(this, signal, this, &DocumentForm::updateEdited);
    connect(grid_, &LineGridModel::changed, this, &DocumentForm::updateEdited);
    connect(invoiceLines_, &InvoiceLinesModel::changed, this, &DocumentForm::updateEdited);
    loadOptions();
    reset(QStringLiteral("order"), QVariantMap());
}

// Edited state is found by comparing this text with the one stored by markUnedited(). A new field
// that the user can change has to be added here, or changing it alone will not mark the form as
// edited.
QString DocumentForm::fieldState() const
{
    QStringList parts{kind_,          QString::number(multi_),   QString::number(byLines_), date_,        number_,
                      QString::number(partnerId_), basis_,      account_,                  base_,        rate_,
                      debit_,         credit_,                   amount_,                   settleKey_,   rangeId_,
                      deal_,          taxEventDate_,             paymentMethod_,            vatBasis_,    currency_,
                      fxRate_,        validUntil_};
    QStringList analytics;
    for (auto it = analyticValues_.cbegin(); it != analyticValues_.cend(); ++it)
        analytics << it.key() + QLatin1Char('=') + it.value();
    // QHash gives no fixed order, so without sorting the same analytic values could yield two
    // different texts and a false edit.
    analytics.sort();
    parts << analytics;
    // The unit separator keeps neighbouring fields apart: "12" and "3" must not read the same as
    // "1" and "23".
    return parts.join(QChar(0x1f));
}

void DocumentForm::markUnedited()
{
    uneditedState_ = fieldState();
    grid_->markUnchanged();
    invoiceLines_->markUnchanged();
    updateEdited();
}

// A comparison, not a latch: typing a value and then restoring the old one makes the form unedited
// again. The signal goes out only when the answer flips.
void DocumentForm::updateEdited()
{
    const bool edited = fieldState() != uneditedState_ || !grid_->unchanged() || !invoiceLines_->unchanged();
    if (edited == edited_)
        return;
    edited_ = edited;
    emit editedChanged();
}

// The field is passed by reference, so the member itself is changed. An equal value emits nothing,
// which spares a preview and stops a two-way binding from echoing.
void DocumentForm::write(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void DocumentForm::setPartnerId(int v)
{
    if (partnerId_ == v)
        return;
    partnerId_ = v;
    emit fieldsChanged();
}

void DocumentForm::setError(const QString &text)
{
    if (error_ == text)
        return;
    error_ = text;
    emit errorChanged();
}

// Kinds and their predicates.

bool DocumentForm::isTrade() const
{
    return TradeService::kinds().contains(kind_);
}

bool DocumentForm::isInvoice() const
{
    return traits_->invoice;
}

bool DocumentForm::isSale() const
{
    return traits_->sale;
}

bool DocumentForm::showRate() const
{
    return traits_->showRate;
}

bool DocumentForm::numberEditable() const
{
    return traits_->numberEditable;
}

QString DocumentForm::currency() const
{
    return currency_.isEmpty() ? QStringLiteral("EUR") : currency_;
}

QString DocumentForm::title() const
{
    if (isTrade()) {
        const QString name = TradeService::kindName(kind_);
        return tradeId_ != 0 ? QStringLiteral("Промяна на %1").arg(name.toLower()) : name;
    }
    if (presetType_ == doctype::AdvanceReport)
        return editId_ != 0 ? QStringLiteral("Промяна на авансов отчет") : QStringLiteral("Авансов отчет");
    return editId_ != 0 ? QStringLiteral("Промяна на чернова") : QStringLiteral("Нов документ");
}

QString DocumentForm::typeCode() const
{
    switch (traits_->typeBy) {
    case DocumentKindTraits::TypeBy::Kind:
        return traits_->typeCodes.constFirst();
    // The debit side decides: a cash register account gives the first code, another account the
    // second, so such a kind needs two codes in its traits. With several lines the first grid line
    // speaks for the document; an empty grid falls back to the single debit field.
    case DocumentKindTraits::TypeBy::CashAccount: {
        QString debit = debit_;
        if (multi_) {
            const QList<EntryLine> gridLines = grid_->lines();
            if (!gridLines.isEmpty())
                debit = gridLines.constFirst().debit;
        }
        return cashRegisterAccounts_.contains(debit) ? traits_->typeCodes.at(0) : traits_->typeCodes.at(1);
    }
    case DocumentKindTraits::TypeBy::Preset:
        break;
    }
    return presetType_.isEmpty() ? traits_->typeCodes.constFirst() : presetType_;
}

// Starting a document.

void DocumentForm::reset(const QString &kind, const QVariantMap &preset)
{
    // A preset on the account of accountable persons that the chart lacks: the form offers the account as it will
    // be, and the first document saved with it opens it; opening the form writes nothing.
    const Database *db = formsession::database();
    const QString accountable = ReceivablesService::accountableAccount().code;
    // Must be settled before loadOptions(), which reads the flag to add the planned account to the
    // list. It stays false when the chart cannot be read.
    opensAccountable_ = false;
    if (db
        && (preset.value(QStringLiteral("debit")).toString() == accountable
            || preset.value(QStringLiteral("credit")).toString() == accountable)) {
        try {
            opensAccountable_ = !accountExists(*db, accountable, AccountScope::Any);
        } catch (const DbError &e) {
            qWarning("Cannot read the chart: %s", e.message.toLocal8Bit().constData());
        }
    }
    // Runs before the defaults below, which need the partner options and the default cash and bank
    // accounts it finds.
    loadOptions();

    presetType_.clear();
    traits_ = documentKindTraits(kind);
    // An unknown kind becomes an order. kind_ is then taken from the traits found, not from the
    // argument, so the two cannot disagree.
    if (!traits_)
        traits_ = documentKindTraits(dockind::Order);
    kind_ = traits_->kind;
    editId_ = 0;
    if (multi_) {
        multi_ = false;
        emit multiChanged();
    }
    grid_->partnerOptions = partnerOptions_;
    grid_->plannedFeatures = plannedFeatures();
    grid_->setLines({});
    // Switched off before the goods lines are emptied, so that their change handler returns early.
    byLines_ = false;
    invoiceLines_->sale = traits_->sale;
    invoiceLines_->reloadOptions();
    invoiceLines_->setLines({});

    taxEventDate_.clear();
    paymentMethod_.clear();
    vatBasis_.clear();
    currency_.clear();
    fxRate_.clear();
    fxTotal_.clear();
    invoiceLines_->fxRate = Decimal{};
    tradeId_ = 0;
    tradeFixed_ = false;
    validUntil_.clear();
    analyticValues_.clear();
    analyticsSignature_.clear();

    // Dated in the working period, as the other forms are: today, never after the period's last day.
    date_ = dateText(formsession::workingDate());
    number_.clear();
    // "0" is the main number series, the same value that ranges() gives its first entry.
    rangeId_ = QStringLiteral("0");
    deal_.clear();
    base_.clear();
    amount_.clear();
    rate_ = QStringLiteral("20");
    info_.clear();
    unadvised_ = {};
    partnerId_ = 0;
    account_.clear();
    // With these flags down, the account and rates count as proposals again. The code below writes
    // the members directly, not through the setters, so defaults and presets do not count as
    // typed.
    accountTyped_ = false;
    rateTyped_ = false;
    fxRateTyped_ = false;
    debit_.clear();
    credit_.clear();
    settleKey_.clear();
    keptSettlements_.clear();
    loadedSettlement_ = SettlementInput{};

    if (!traits_->partnerRole.isEmpty())
        partnerId_ = partnerByRole(traits_->partnerRole);
    basis_ = traits_->basis;
    account_ = traits_->account;
    debit_ = traits_->debit;
    // The default account is empty when the company has no active account of that sort, and the
    // credit then starts blank.
    switch (traits_->creditFunds) {
    case DocumentKindTraits::Funds::Bank:
        credit_ = defaultBankAccount_;
        break;
    case DocumentKindTraits::Funds::Cash:
        credit_ = defaultCashAccount_;
        break;
    case DocumentKindTraits::Funds::None:
        credit_ = traits_->credit;
        break;
    }
    if (isTrade()) {
        byLines_ = true;
        // A quote starts valid for thirty days from the working date: one dated 1 March runs to 31
        // March.
        if (kind_ == tradekind::Quote)
            validUntil_ = dateText(formsession::workingDate().addDays(30));
    }

    // Presets override the kind's defaults. They are stored without a signal each, so listeners
    // first see the finished form; keys not named here are ignored, and "multi" is handled after
    // the loop.
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        const QString key = it.key();
        const QString value = it.value().toString();
        if (key == QLatin1String("partnerName")) {
            for (const QVariant &o : std::as_const(partnerOptions_)) {
                const QVariantMap partner = o.toMap();
                // Matched by prefix because the option text may carry a VAT number after the name.
                // The last match stays, and without one the partner found by role is kept.
                if (partner.value(QStringLiteral("text")).toString().startsWith(value))
                    partnerId_ = int(partner.value(QStringLiteral("id")).toLongLong());
            }
        } else if (key == QLatin1String("number")) {
            number_ = value;
        } else if (key == QLatin1String("basis")) {
            basis_ = value;
        } else if (key == QLatin1String("account")) {
            account_ = value;
        } else if (key == QLatin1String("base")) {
            base_ = value;
        } else if (key == QLatin1String("rate")) {
            rate_ = value;
        } else if (key == QLatin1String("debit")) {
            debit_ = moneyAccount(value);
        } else if (key == QLatin1String("credit")) {
            credit_ = moneyAccount(value);
        } else if (key == QLatin1String("amount")) {
            amount_ = value;
        } else if (key == QLatin1String("info")) {
            info_ = value;
        } else if (key == QLatin1String("settleKey")) {
            settleKey_ = value;
        } else if (key == QLatin1String("type")) {
            // Other kinds derive their type from the kind or the debit account, so a type given
            // for them is dropped.
            if (traits_->typeBy == DocumentKindTraits::TypeBy::Preset)
                presetType_ = value;
        }
    }

    // Done after the loop, so the preset accounts and amount are already in place when the form
    // switches to several lines.
    if (preset.value(QStringLiteral("multi")).toBool())
        setMulti(true);
    // An account named by the caller outranks the rule, so the rule is tried only without one.
    if (isInvoice() && !preset.contains(QStringLiteral("account")))
        applyRuleSilently();

    setError(QString());
    // The baseline is taken with defaults and presets in place, so a prefilled form counts as
    // unedited until something differs from it.
    markUnedited();
    emit kindChanged();
    // Sent even if multi_ did not change, because byLines reports through the same signal.
    emit multiChanged();
    emit fieldsChanged();
}

// Lets a caller ask for "@cash" or "@bank" without knowing the company's chart. Other text passes
// through as an account code.
QString DocumentForm::moneyAccount(const QString &preset) const
{
    if (preset == QLatin1String("@cash"))
        return defaultCashAccount_;
    if (preset == QLatin1String("@bank"))
        return defaultBankAccount_;
    return preset;
}

// Choice lists.

void DocumentForm::loadOptions()
{
    partnerOptions_.clear();
    allAccounts_.clear();
    accountNames_.clear();
    const Database *db = formsession::database();
    if (!db)
        return;
    try {
        for (const Partner &p : ReferenceRepository(*db).partners()) {
            QVariantMap o = option(QString::number(p.id),
                                   p.vatNumber.isEmpty() ? p.name : p.name + QStringLiteral(" · ") + p.vatNumber);
            o.insert(QStringLiteral("id"), p.id);
            o.insert(QStringLiteral("role"), p.role);
            partnerOptions_ << o;
        }

        currencyOptions_ = {option(QStringLiteral("EUR"), QStringLiteral("EUR · евро"))};
        for (const Currency &c : CurrencyService(*db).currencies(true))
            currencyOptions_ << option(c.code, c.code + QStringLiteral(" · ") + c.name);

        cashRegisterAccounts_.clear();
        moneyAccountNames_.clear();
        defaultBankAccount_.clear();
        defaultCashAccount_.clear();
        // The first account of each sort in the service's order becomes the default; later ones
        // only add their names and, for cash, their place in the register set that typeCode()
        // consults.
        for (const CashAccount &a : CashAccountService{*db, formsession::userName()}.accounts(QString(), true)) {
            moneyAccountNames_.insert(a.accountCode, a.name);
            if (a.kind == cashkind::Cash) {
                cashRegisterAccounts_.insert(a.accountCode);
                if (defaultCashAccount_.isEmpty())
                    defaultCashAccount_ = a.accountCode;
            } else if (a.kind == cashkind::Bank && defaultBankAccount_.isEmpty()) {
                defaultBankAccount_ = a.accountCode;
            }
        }

        for (const Account &a : ReferenceRepository(*db).accounts()) {
            // Names are kept for group and inactive accounts too, while the choice list below
            // takes only active accounts that are not groups.
            accountNames_.insert(a.code, a.name);
            if (a.kind == acckind::Group)
                continue;
            if (a.active)
                allAccounts_ << option(a.code, a.code + QLatin1Char(' ') + a.name);
        }
    } catch (const DbError &e) {
        qWarning("Cannot load form options: %s", e.message.toLocal8Bit().constData());
    }
    if (opensAccountable_) {
        const AccountInput planned = ReceivablesService::accountableAccount();
        // The check prevents a second entry once the account has been opened and is read from the
        // chart.
        if (!accountNames_.contains(planned.code)) {
            accountNames_.insert(planned.code, planned.name);
            // Finds the first option with a greater code, relying on the list being in code order.
            // Planned code 422 between 411 and 501 goes before 501; with no greater code it lands
            // at the end. Codes compare as text.
            const auto after = std::find_if(allAccounts_.begin(), allAccounts_.end(), [&](const QVariant &o) {
                return o.toMap().value(QStringLiteral("value")).toString() > planned.code;
            });
            allAccounts_.insert(after, option(planned.code, planned.code + QLatin1Char(' ') + planned.name));
        }
    }
    emit optionsChanged();
}

// Describes the features of an account not yet in the database, so that its analytic fields can be
// offered before the first save opens it.
analyticfields::Planned DocumentForm::plannedFeatures() const
{
    if (!opensAccountable_)
        return {};
    return {{ReceivablesService::accountableAccount().code, {{ReceivablesService::accountableFeature(), true}}}};
}

// Keeps the order of the kind's traits and leaves out codes that the chart lacks.
QVariantList DocumentForm::accountOptions() const
{
    QVariantList list;
    for (const QString &code : traits_->accounts) {
        if (accountNames_.contains(code))
            list << option(code, code + QLatin1Char(' ') + accountNames_.value(code));
    }
    return list;
}

QVariantList DocumentForm::deals() const
{
    const Database *db = formsession::database();
    if (!db || !isInvoice())
        return {};
    QVariantList list{option(QString(), QStringLiteral("Автоматично · по ставката и държавата на контрагента"))};
    try {
        for (const VatDeal &d : VatService{*db, formsession::userName()}.deals(kind_, true)) {
            // A deal with its own form is hidden from the choice unless the document already
            // carries it, so the current value still has an entry to show.
            if (vatdeal::hasOwnForm(d.code) && d.code != deal_)
                continue;
            list << option(d.code, d.name + QStringLiteral(" · ") + d.reporting);
        }
    } catch (const DbError &e) {
        qWarning("Cannot read VAT deals: %s", e.message.toLocal8Bit().constData());
        // Drops a partly read list but keeps the first entry, the automatic choice with an empty
        // code.
        list.erase(list.begin() + 1, list.end());
    }
    return list;
}

// An empty result means the type has no active extra series, so there is nothing to choose. The
// answer depends on typeCode(), which may change with the debit account.
QVariantList DocumentForm::ranges() const
{
    const Database *db = formsession::database();
    if (!db)
        return {};
    try {
        const QList<NumberRange> found = NumberingService(*db, formsession::userName()).ranges(typeCode(), true);
        if (found.isEmpty())
            return {};
        QVariantList list{option(QStringLiteral("0"), QStringLiteral("Основна серия"))};
        for (const NumberRange &r : found) {
            // A used-up series is left out: with last number 100 it is still offered at next
            // number 100, but not at 101.
            if (r.nextNo <= r.lastNo)
                list << option(QString::number(r.id), QStringLiteral("%1 · следващ № %2").arg(r.name, QString::number(r.nextNo)));
        }
        return list;
    } catch (const DbError &e) {
        qWarning("Cannot read number series: %s", e.message.toLocal8Bit().constData());
        return {};
    }
}

QString DocumentForm::ledgerHint() const
{
    return ledgerHint_.isEmpty() ? traits_->ledgerHint : ledgerHint_;
}

QString DocumentForm::numberHint() const
{
    if (traits_->numberEditable || nextNumber_ <= 0)
        return {};
    // Pads with zeros on the left: number 42 at width 6 shows as 000042. A number longer than the
    // width is shown whole.
    return QStringLiteral("№ %1 · автоматично").arg(QString::number(nextNumber_).rightJustified(numberWidth_, QLatin1Char('0')));
}
