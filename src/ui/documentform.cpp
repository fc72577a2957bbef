#include "ui/documentform.h"

#include "core/database.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/invoicelines.h"
#include "core/referencerepository.h"
#include "services/assistant.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/legalparams.h"
#include "services/numbering.h"
#include "services/partners.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "services/trade.h"
#include "services/vat.h"
#include "ui/analyticfields.h"
#include "ui/documentkinds.h"
#include "ui/formkit.h"
#include "ui/formsession.h"

#include <QSqlQuery>

using namespace tuvel;
using analyticfields::option;

namespace {

const QString DateFormat = QStringLiteral("dd.MM.yyyy");

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, DateFormat);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

qint64 idOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

DocumentService documentService(const Database &db)
{
    return DocumentService(db, formsession::userName(),
                           PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                           QStringLiteral("4532")});
}

} // namespace

DocumentForm::DocumentForm(QObject *parent)
    : QObject(parent)
    , traits_(documentKindTraits(kind_))
    , grid_(new LineGridModel(this))
    , invoiceLines_(new InvoiceLinesModel(this))
{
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
    loadOptions();
    reset(QStringLiteral("order"), QVariantMap());
}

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
    const Database *db = formsession::database();
    if (db
        && (preset.value(QStringLiteral("debit")).toString() == QLatin1String("422")
            || preset.value(QStringLiteral("credit")).toString() == QLatin1String("422")))
        ReceivablesService{*db, formsession::userName()}.ensureAccountableAccount();
    loadOptions();

    presetType_.clear();
    traits_ = documentKindTraits(kind);
    if (!traits_)
        traits_ = documentKindTraits(dockind::Order);
    kind_ = traits_->kind;
    editId_ = 0;
    if (multi_) {
        multi_ = false;
        emit multiChanged();
    }
    grid_->partnerOptions = partnerOptions_;
    grid_->setLines({});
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
    validUntil_.clear();
    analyticValues_.clear();
    analyticsSignature_.clear();

    date_ = QDate::currentDate().toString(DateFormat);
    number_.clear();
    rangeId_ = QStringLiteral("0");
    deal_.clear();
    base_.clear();
    amount_.clear();
    rate_ = QStringLiteral("20");
    info_.clear();
    unadvised_ = {};
    partnerId_ = 0;
    account_.clear();
    accountTyped_ = false;
    rateTyped_ = false;
    debit_.clear();
    credit_.clear();
    settleKey_.clear();

    if (!traits_->partnerRole.isEmpty())
        partnerId_ = partnerByRole(traits_->partnerRole);
    basis_ = traits_->basis;
    account_ = traits_->account;
    debit_ = traits_->debit;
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
        if (kind_ == QLatin1String("quote"))
            validUntil_ = QDate::currentDate().addDays(30).toString(DateFormat);
    }

    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        const QString key = it.key();
        const QString value = it.value().toString();
        if (key == QLatin1String("partnerName")) {
            for (const QVariant &o : std::as_const(partnerOptions_)) {
                const QVariantMap partner = o.toMap();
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
            if (traits_->typeBy == DocumentKindTraits::TypeBy::Preset)
                presetType_ = value;
        }
    }

    if (preset.value(QStringLiteral("multi")).toBool())
        setMulti(true);
    if (isInvoice() && !preset.contains(QStringLiteral("account")))
        applyRuleSilently();

    setError(QString());
    emit kindChanged();
    emit multiChanged();
    emit fieldsChanged();
}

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
        for (const CashAccount &a : CashAccountService{*db, formsession::userName()}.accounts(QString(), true)) {
            moneyAccountNames_.insert(a.accountCode, a.name);
            if (a.kind == QLatin1String("cash")) {
                cashRegisterAccounts_.insert(a.accountCode);
                if (defaultCashAccount_.isEmpty())
                    defaultCashAccount_ = a.accountCode;
            } else if (a.kind == QLatin1String("bank") && defaultBankAccount_.isEmpty()) {
                defaultBankAccount_ = a.accountCode;
            }
        }

        for (const Account &a : ReferenceRepository(*db).accounts()) {
            accountNames_.insert(a.code, a.name);
            if (a.kind == QLatin1String("group"))
                continue;
            if (a.active)
                allAccounts_ << option(a.code, a.code + QLatin1Char(' ') + a.name);
        }
    } catch (const DbError &e) {
        qWarning("Cannot load form options: %s", e.message.toLocal8Bit().constData());
    }
    emit optionsChanged();
}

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
        for (const VatDeal &d : VatService{*db, formsession::userName()}.deals(kind_, true))
            list << option(d.code, d.name + QStringLiteral(" · ") + d.reporting);
    } catch (const DbError &e) {
        qWarning("Cannot read VAT deals: %s", e.message.toLocal8Bit().constData());
        list.erase(list.begin() + 1, list.end());
    }
    return list;
}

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
            if (r.nextNo <= r.lastNo)
                list << option(QString::number(r.id), QStringLiteral("%1 · следващ № %2").arg(r.name).arg(r.nextNo));
        }
        return list;
    } catch (const DbError &e) {
        qWarning("Cannot read number series: %s", e.message.toLocal8Bit().constData());
        return {};
    }
}

QString DocumentForm::ledgerHint() const
{
    return traits_->ledgerHint;
}

QString DocumentForm::numberHint() const
{
    if (traits_->numberEditable || nextNumber_ <= 0)
        return {};
    return QStringLiteral("№ %1 · автоматично").arg(QString::number(nextNumber_).rightJustified(numberWidth_, QLatin1Char('0')));
}

// Field rules.

int DocumentForm::partnerByRole(const QString &role) const
{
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
    return kind == dockind::Sell || kind == dockind::Buy || kind == dockind::Vop;
}

// Remembers what the form held before an advice first changes it.
void DocumentForm::keepUnadvised()
{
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
    if (!unadvised_.basisGiven.isEmpty() && basis_ == unadvised_.basisGiven)
        basis_ = unadvised_.basis;
    if (info_ == unadvised_.text)
        info_.clear();
    unadvised_ = {};
    return true;
}

bool DocumentForm::applyRuleSilently()
{
    const Database *db = formsession::database();
    if (!db || !advisedKind(kind_))
        return false;
    // The advice of another partner goes first: it never stays under this one's name.
    const bool dropped = dropAdvice();
    if (accountTyped_)
        return dropped;
    const Advice advice = DocRuleService(*db, formsession::userName()).advise(kind_, partnerId_, basis_);
    if (advice.source.isEmpty() || advice.account.isEmpty())
        return dropped;
    keepUnadvised();
    account_ = advice.account;
    if (advice.vatRate && !rateTyped_)
        rate_ = advice.vatRate->toString();
    if (!advice.note.isEmpty() && basis_ == QLatin1String("Доставка на стоки")) {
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
        const QString own = PartnerService{*db, {}}.contact(partnerId_).currency;
        if (!own.isEmpty() && own != currency())
            pickCurrency(own);
    }
    if (changed)
        emit fieldsChanged();
    return changed && !unadvised_.text.isEmpty();
}

bool DocumentForm::applyBasisRule()
{
    const Database *db = formsession::database();
    if (!db || !advisedKind(kind_) || accountTyped_)
        return false;
    const QString side = kind_ == dockind::Vop ? QStringLiteral("buy") : kind_;
    const std::optional<DocRule> rule = DocRuleService(*db, formsession::userName()).match(side, partnerId_, basis_);
    // A rule of the partner alone is the advice's, applied when the partner is picked.
    if (!rule || rule->basisText.isEmpty() || rule->account == account_)
        return false;
    keepUnadvised();
    account_ = rule->account;
    if (rule->vatRate && !rateTyped_)
        rate_ = rule->vatRate->toString();
    info_ = QStringLiteral("Приложено правило: %1 → сметка %2.").arg(rule->condition(), rule->account);
    unadvised_.text = info_;
    emit fieldsChanged();
    return true;
}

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
        for (const QVariant &o : std::as_const(settleOptions_)) {
            const QVariantMap item = o.toMap();
            if (item.value(QStringLiteral("value")).toString() != key)
                continue;
            amount_ = item.value(QStringLiteral("remaining")).toString();
            basis_ = (credit_.startsWith(QLatin1String("41")) ? QStringLiteral("Постъпление по ф-ра ")
                                                               : QStringLiteral("Плащане по ф-ра "))
                     + item.value(QStringLiteral("number")).toString();
        }
    }
    emit fieldsChanged();
}

void DocumentForm::pickCurrency(const QString &code)
{
    currency_ = code == QLatin1String("EUR") ? QString() : code;
    fxRate_.clear();
    const Database *db = formsession::database();
    if (!currency_.isEmpty() && db) {
        QDate on = parseDate(date_);
        if (!on.isValid())
            on = QDate::currentDate();
        if (const std::optional<CurrencyRate> r = CurrencyService(*db).rate(currency_, on))
            fxRate_ = rateText(r->rate);
    }
    invoiceLines_->fxRate = currency_.isEmpty() ? Decimal{} : Decimal::parse(fxRate_).value_or(Decimal{});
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
        const QList<EntryLine> gridLines = grid_->lines();
        if (!gridLines.isEmpty()) {
            const EntryLine &first = gridLines.constFirst();
            debit_ = first.debit;
            credit_ = first.credit;
            amount_ = first.amount.cents != 0 ? first.amount.toString() : QString();
            analyticValues_ = analyticfields::fromLine(first);
            if (first.partnerId > 0)
                analyticValues_.insert(QStringLiteral("partner"), QString::number(first.partnerId));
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
            if (analyticfields::complete(*db, key, analyticValues_))
                analyticsSignature_.clear();
        } catch (const DbError &e) {
            qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
        }
    }
    emit fieldsChanged();
}

// Input, preview and save.

DocumentInput DocumentForm::input() const
{
    DocumentInput in;
    in.id = editId_;
    in.typeCode = typeCode();
    in.date = parseDate(date_);
    in.number = number_;
    in.rangeId = idOf(rangeId_);
    in.basis = basis_;
    if (isInvoice()) {
        in.deal = deal_;
        in.partnerId = partnerId_;
        if (in.date.isValid()) {
            const Database *db = formsession::database();
            in.dueDate = db ? ReceivablesService{*db, formsession::userName()}.dueDate(partnerId_, in.date)
                            : in.date.addDays(30);
        }
        in.posting.account = account_;
        in.posting.base = Money::parse(base_).value_or(Money{});
        in.posting.vatRate = Decimal::parse(rate_).value_or(Decimal{20'000'000});
        in.extras.currency = currency_;
        in.extras.fxRate = currency_.isEmpty() ? Decimal{} : Decimal::parse(fxRate_).value_or(Decimal{});
        if (byLines_) {
            in.lines = invoiceLines_->lines();
            in.extras.taxEventDate = parseDate(taxEventDate_);
            in.extras.paymentMethod = paymentMethod_;
            in.extras.vatBasis = vatBasis_.trimmed();
            if (traits_->sale)
                in.extras.composer = formsession::userName();
        }
    } else {
        in.partnerId = idOf(analyticValues_.value(QStringLiteral("partner")));
        const QString name = moneyAccountNames_.contains(debit_) ? moneyAccountNames_.value(debit_)
                                                                 : moneyAccountNames_.value(credit_);
        // A bank or cash document names the money account it moves.
        in.partnerLabel =
            traits_->creditFunds == DocumentKindTraits::Funds::None || name.isEmpty() ? traits_->partnerLabel : name;
        in.posting.debit = debit_;
        in.posting.credit = credit_;
        in.posting.amount = Money::parse(amount_).value_or(Money{});
        in.posting.note = basis_;
        if (!settleKey_.isEmpty() && !settleOptions_.isEmpty()) {
            SettlementInput settlement;
            settlement.lineNo = 1;
            settlement.key = settleKey_;
            settlement.amount = in.posting.amount;
            in.settlements << settlement;
            for (const QVariant &o : settleOptions_) {
                const QVariantMap item = o.toMap();
                if (item.value(QStringLiteral("value")).toString() == settleKey_)
                    in.partnerId = item.value(QStringLiteral("partnerId")).toLongLong();
            }
        }
    }
    if (!multi_)
        analyticfields::toLine(analyticValues_, in.line);
    return in;
}

void DocumentForm::updateTradePreview()
{
    QList<DocLine> lines = invoiceLines_->lines();
    const LineTotals totals = computeLines(lines, Decimal{});
    lines_.clear();
    settleOptions_.clear();
    warning_.clear();
    tradeBase_ = totals.base.toString();
    tradeVat_ = totals.vat.toString();
    total_ = (totals.base + totals.vat).toString();
    if (!analytics_.isEmpty()) {
        analytics_.clear();
        analyticsSignature_.clear();
        emit analyticsChanged();
    }
    invoiceLines_->date = parseDate(date_);
    invoiceLines_->partnerId = partnerId_;
    emit previewChanged();
}

void DocumentForm::updatePreview()
{
    if (isTrade()) {
        updateTradePreview();
        return;
    }
    invoiceLines_->date = parseDate(date_);
    invoiceLines_->partnerId = partnerId_;
    invoiceLines_->fxRate = currency_.isEmpty() ? Decimal{} : Decimal::parse(fxRate_).value_or(Decimal{});
    lines_.clear();
    settleOptions_.clear();
    warning_.clear();
    fxTotal_.clear();
    total_ = Money{}.toString();
    nextNumber_ = 0;
    const Database *db = formsession::database();
    if (!db) {
        emit previewChanged();
        return;
    }
    try {
        QList<EntryLine> entries;
        Money sum;
        Money fxSum;
        if (multi_) {
            entries = grid_->lines();
            for (const EntryLine &l : std::as_const(entries))
                sum += l.amount;
        } else {
            const PostingResult preview = documentService(*db).preview(input());
            // A refused entry shows no lines, only the total the service reports.
            if (preview.error.isEmpty())
                entries = preview.lines;
            sum = preview.total;
            fxSum = preview.fxTotal;
        }
        QStringList accounts;
        for (const EntryLine &l : std::as_const(entries)) {
            lines_ << QVariantMap{{QStringLiteral("note"), l.note},
                                  {QStringLiteral("amount"), l.amount.toString()},
                                  {QStringLiteral("debit"), l.debit},
                                  {QStringLiteral("credit"), l.credit},
                                  {QStringLiteral("debitName"), accountNames_.value(l.debit)},
                                  {QStringLiteral("creditName"), accountNames_.value(l.credit)}};
            if (!multi_)
                accounts << l.debit << l.credit;
        }
        total_ = sum.toString();
        if (fxSum.cents != 0)
            fxTotal_ = fxSum.toString() + QLatin1Char(' ') + currency_;

        QString signature = kind_;
        const QVariantList fields =
            analyticfields::build(*db, accounts, analyticValues_, !isInvoice(), partnerOptions_, signature);
        if (signature != analyticsSignature_) {
            analyticsSignature_ = signature;
            analytics_ = fields;
            emit analyticsChanged();
        }

        if (!isInvoice() && !multi_) {
            std::optional<SettlementSide> side;
            if (credit_.startsWith(QLatin1String("41")))
                side = SettlementSide::Receivable;
            else if (debit_.startsWith(QLatin1String("40")))
                side = SettlementSide::Payable;
            if (side) {
                settleOptions_ << option(QString(), QStringLiteral("Без връзка с фактура"));
                for (const OpenItem &item : SettlementService{*db}.items(*side, true)) {
                    if (!item.currency.isEmpty())
                        continue;
                    const QString remaining = (item.reversed ? Money{} : item.amount - item.paid).toString();
                    QVariantMap o = option(item.key, QStringLiteral("%1 · %2 · остават %3")
                                                         .arg(item.partnerName, item.reference(), remaining));
                    o.insert(QStringLiteral("partnerId"), item.partnerId);
                    o.insert(QStringLiteral("number"), item.number);
                    o.insert(QStringLiteral("remaining"), remaining);
                    settleOptions_ << o;
                }
            }
        }

        if (traits_->cashLimit) {
            const std::optional<Money> limit =
                Money::parse(legal::latest(*db, QStringLiteral("cash.payment_limit")).value_or(QString()));
            if (limit && Money::parse(amount_).value_or(Money{}) >= *limit)
                warning_ = QStringLiteral("Плащането в брой е над ограничението от %1 EUR. Проверете дали е допустимо.")
                               .arg(limit->toString());
        }

        const DocumentRepository repository(*db);
        const QString code = typeCode();
        if (const std::optional<DocType> type = repository.docType(code); type && type->isAuto()) {
            nextNumber_ = repository.peekNextNumber(code);
            numberWidth_ = type->padWidth;
        }
    } catch (const DbError &e) {
        qWarning("Preview failed: %s", e.message.toLocal8Bit().constData());
    }
    emit previewChanged();
}

qint64 DocumentForm::save(bool post)
{
    const Database *db = formsession::database();
    if (!db) {
        setError(QStringLiteral("Няма отворена фирма."));
        return 0;
    }
    if (isTrade())
        return saveTrade(*db);
    DocumentInput in = input();
    if (!in.date.isValid()) {
        setError(forms::dateRefusal(date_, QStringLiteral("Датата"), QStringLiteral("Въведете дата във вида дд.мм.гггг.")));
        return 0;
    }
    DocumentService service = documentService(*db);
    OpResult result;
    QString problem;
    if (multi_) {
        const QList<EntryLine> entries = grid_->lines(&problem);
        if (!problem.isEmpty()) {
            setError(problem);
            return 0;
        }
        if (presetType_ == doctype::AdvanceReport) {
            for (const EntryLine &l : entries) {
                if (l.employeeId > 0) {
                    in.line.employeeId = l.employeeId;
                    break;
                }
            }
        }
        result = service.saveLines(in, entries, post);
    } else if (byLines_ && isInvoice()) {
        invoiceLines_->lines(&problem);
        if (!problem.isEmpty()) {
            setError(problem);
            return 0;
        }
        if (!taxEventDate_.trimmed().isEmpty() && !parseDate(taxEventDate_).isValid()) {
            setError(forms::dateRefusal(taxEventDate_, QStringLiteral("Датата на данъчното събитие"),
                                        QStringLiteral("Датата на данъчното събитие е във вида дд.мм.гггг.")));
            return 0;
        }
        result = service.save(in, post);
    } else {
        const QString refusal = isInvoice() ? forms::amountRefusal(base_, QStringLiteral("Данъчната основа"))
                                            : forms::amountRefusal(amount_, QStringLiteral("Сумата"));
        if (!refusal.isEmpty()) {
            setError(refusal);
            return 0;
        }
        if (!Money::parse(isInvoice() ? base_ : amount_)) {
            setError(isInvoice() ? QStringLiteral("Въведете данъчна основа, по-голяма от нула.")
                                 : QStringLiteral("Въведете сума и различни сметки по дебит и кредит."));
            return 0;
        }
        result = service.save(in, post);
    }
    if (!result.ok()) {
        setError(result.error);
        return 0;
    }

    const qint64 id = result.id;
    std::optional<Document> stored;
    try {
        stored = DocumentRepository(*db).load(id);
    } catch (const DbError &e) {
        qWarning("Cannot read the saved document: %s", e.message.toLocal8Bit().constData());
    }
    QString message = (post ? QStringLiteral("Осчетоводен документ ") : QStringLiteral("Записана чернова "))
                      + (stored ? stored->reference() : QString());
    // The journal shows the current period only: a document of another month is said where it will show.
    const QDate period = formsession::periodStart();
    if (stored && period.isValid() && stored->date.isValid()
        && (stored->date < period || stored->date >= period.addMonths(1)))
        message += QStringLiteral(". Той е от период %1 и ще се вижда в журнала, когато %1 е текущият период.")
                       .arg(stored->date.toString(QStringLiteral("MM.yyyy")));
    formsession::rememberUndo(post ? QStringLiteral("posted") : QStringLiteral("draft"), id,
                              stored ? stored->reference() : QStringLiteral("Документът"));
    formsession::documentsModified();
    emit saved(id, message);
    return id;
}

// Loading.

qint64 DocumentForm::saveTrade(const Database &db)
{
    TradeDoc doc;
    doc.id = tradeId_;
    doc.kind = kind_;
    doc.docDate = parseDate(date_);
    doc.partnerId = partnerId_;
    doc.note = basis_;
    doc.validUntil = parseDate(validUntil_);
    QString problem;
    doc.lines = invoiceLines_->lines(&problem);
    if (!problem.isEmpty()) {
        setError(problem);
        return 0;
    }
    if (!doc.docDate.isValid()) {
        setError(QStringLiteral("Въведете дата във вида дд.мм.гггг."));
        return 0;
    }
    if (!validUntil_.trimmed().isEmpty() && !doc.validUntil.isValid()) {
        setError(QStringLiteral("Срокът е във вида дд.мм.гггг."));
        return 0;
    }
    try {
        const TradeService service(db, formsession::userName());
        const OpResult result = service.save(doc);
        if (!result.ok()) {
            setError(result.error);
            return 0;
        }
        const std::optional<TradeDoc> stored = service.load(result.id);
        formsession::documentsModified();
        emit tradeSaved(result.id, stored ? QStringLiteral("Записана %1").arg(stored->reference().toLower()) : QString());
        return result.id;
    } catch (const DbError &e) {
        setError(e.message);
        return 0;
    }
}

bool DocumentForm::loadTrade(qint64 id)
{
    const Database *db = formsession::database();
    if (!db)
        return false;
    try {
        const std::optional<TradeDoc> doc = TradeService(*db, formsession::userName()).load(id);
        if (!doc) {
            formsession::notifyError(QStringLiteral("Документът не съществува."));
            return false;
        }
        reset(doc->kind, QVariantMap());
        tradeId_ = id;
        date_ = doc->docDate.toString(DateFormat);
        partnerId_ = int(doc->partnerId);
        basis_ = doc->note;
        validUntil_ = doc->validUntil.isValid() ? doc->validUntil.toString(DateFormat) : QString();
        invoiceLines_->setLines(doc->lines);
    } catch (const DbError &e) {
        formsession::notifyError(e.message);
        return false;
    }
    emit kindChanged();
    emit fieldsChanged();
    return true;
}

bool DocumentForm::load(qint64 id)
{
    const Database *db = formsession::database();
    if (!db)
        return false;
    try {
        const std::optional<Document> doc = DocumentRepository(*db).load(id);
        if (!doc || doc->posted) {
            formsession::notifyError(QStringLiteral("Променя се само чернова. Осчетоводен документ се сторнира."));
            return false;
        }
        const QString kindKey = docKindKey(doc->kind);
        const QList<SettlementInput> settlements = SettlementService{*db}.forDocument(id);
        if (settlements.size() > 1) {
            formsession::notifyError(
                QStringLiteral("%1 плаща няколко фактури. Изтрийте черновата и я въведете наново от „Банка и каса“.")
                    .arg(doc->reference()));
            return false;
        }
        const DocumentKindTraits *traits = documentKindTraits(kindKey);
        if (!traits || doc->stornoOf != 0 || doc->lines.isEmpty() || !traits->typeCodes.contains(doc->typeCode)) {
            formsession::notifyError(QStringLiteral("%1 се променя от раздела, в който е създаден.").arg(doc->reference()));
            return false;
        }
        const qint64 range = DocumentRepository(*db).rangeOf(id);
        const QList<VatEntry> vatEntries = VatService{*db, formsession::userName()}.entries(id);

        reset(kindKey, QVariantMap());
        editId_ = id;
        presetType_ = doc->typeCode == doctype::AdvanceReport ? doc->typeCode : QString();
        date_ = doc->date.toString(DateFormat);
        number_ = doc->number;
        basis_ = doc->basis;
        info_.clear();
        rangeId_ = QString::number(range);
        const EntryLine &first = doc->lines.constFirst();
        analyticValues_ = analyticfields::fromLine(first);

        if (isInvoice()) {
            partnerId_ = int(doc->partnerId);
            account_ = traits_->sale ? first.credit : first.debit;
            accountTyped_ = true;
            rateTyped_ = true;
            base_ = doc->vatBase.value_or(Money{}).toString();
            rate_ = doc->vatRate.value_or(Decimal{20'000'000}).toString();
            if (!doc->extras.currency.isEmpty() && doc->extras.currency != QLatin1String("EUR")) {
                currency_ = doc->extras.currency;
                fxRate_ = doc->extras.fxRate.toString();
                base_ = doc->extras.fxBase.toString();
                invoiceLines_->fxRate = doc->extras.fxRate;
            }
            const bool chosen = vatEntries.size() == 1 && vatEntries.constFirst().userChosen;
            deal_ = chosen ? vatEntries.constFirst().dealCode : QString();
            if (!doc->docLines.isEmpty()) {
                byLines_ = true;
                invoiceLines_->sale = traits_->sale;
                invoiceLines_->reloadOptions();
                QList<DocLine> goods = doc->docLines;
                if (deal_.isEmpty() && vatEntries.size() == 1 && !chosen) {
                    for (DocLine &l : goods)
                        l.dealCode.clear();
                }
                invoiceLines_->setLines(goods);
                taxEventDate_ = doc->extras.taxEventDate.isValid() ? doc->extras.taxEventDate.toString(DateFormat)
                                                                   : QString();
                paymentMethod_ = doc->extras.paymentMethod;
                vatBasis_ = doc->extras.vatBasis;
                emit multiChanged();
            }
        } else {
            debit_ = first.debit;
            credit_ = first.credit;
            amount_ = first.amount.toString();
            if (doc->partnerId > 0)
                analyticValues_.insert(QStringLiteral("partner"), QString::number(doc->partnerId));
            settleKey_ = settlements.isEmpty() ? QString() : settlements.constFirst().key;
            if (doc->lines.size() > 1) {
                multi_ = true;
                grid_->partnerOptions = partnerOptions_;
                grid_->setLines(doc->lines);
                emit multiChanged();
            }
        }
        analyticsSignature_.clear();
        setError(QString());
        emit kindChanged();
        emit fieldsChanged();
        return true;
    } catch (const DbError &e) {
        formsession::notifyError(e.message);
        return false;
    }
}
