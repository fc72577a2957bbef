/*
 * Writes the form to the database and fills it from a stored document. save() checks the texts of
 * the active mode, picks the matching service call and runs it, inside a wider transaction when an
 * account has to be opened first; trade documents go to saveTrade(). load() and loadTrade() check
 * that the document may be edited and that the user has the right to enter it before reset()
 * touches the form, and mark the form unedited once the fields are filled. Saving returns the id,
 * or 0 with the error set on the form; loading returns false.
 */
#include "ui/documentform.h"

#include "core/access.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/invoicelines.h"
#include "services/currencies.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "services/support.h"
#include "services/trade.h"
#include "services/vat.h"
#include "ui/analyticfields.h"
#include "ui/documentform_p.h"
#include "ui/documentkinds.h"
#include "ui/forms/formkit.h"
#include "ui/session.h"

#include <algorithm>
#include <functional>

using namespace tuvel;
using namespace tuvel::documentformparts;

namespace {

// The document written in one transaction with the account of accountable persons it needs, opened first as the
// saving user's; a refused document leaves the chart as it was.
SavedDocument withAccountable(const Database &db, const std::function<SavedDocument()> &write)
{
    SavedDocument saved;
    const OpResult joined = transact(db, [&]() -> OpResult {
        const OpResult opened = ReceivablesService{db, formsession::userName()}.ensureAccountableAccount();
        if (!opened.ok())
            return opened;
        saved = write();
        // The refusal is handed on as a failed result, so that the account opened above is undone
        // with it. The saved document itself stays outside, because OpResult has no place for its
        // reference, date and note.
        return saved.ok() ? OpResult{saved.id, {}} : fail(saved.error);
    });
    // The transaction has the last word: if it fails after a successful write, the caller gets its
    // error and not the document.
    return joined.ok() ? saved : SavedDocument(joined);
}

// The right to enter a document of the kind and type: a trade document's side, else the kinds' table's.
QString entryRight(const QString &kind, const QString &typeCode)
{
    if (TradeService::kinds().contains(kind))
        return TradeService::enterRight(kind);
    const DocumentKindTraits *traits = documentKindTraits(kind);
    // A kind missing from the table is treated as an order, so there are traits to read the right
    // from.
    if (!traits)
        traits = documentKindTraits(dockind::Order);
    // Without a type the first one of the kind is assumed, which covers a new document whose type
    // is not known yet.
    const QString type = typeCode.isEmpty() && !traits->typeCodes.isEmpty() ? traits->typeCodes.first() : typeCode;
    return rights::forEntry(type, traits->kind).of(rights::DocumentOp::Enter);
}

} // namespace

// With post the document is posted, without it kept as a draft. Trade documents have no such
// choice and ignore it.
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
    // input() turns unreadable text into an invalid date, so the refusal is worded from the raw
    // text.
    if (!in.date.isValid()) {
        setError(forms::dateRefusal(date_, QStringLiteral("Датата"), QStringLiteral("Въведете дата във вида дд.мм.гггг.")));
        return 0;
    }
    DocumentService service = documentService(*db);
    // Each mode below stores its service call here, so that one place decides whether it runs
    // alone or together with opening the account. The calls hold service and in by reference and
    // have to run before this method returns.
    std::function<SavedDocument()> write;
    QString problem;
    const QString accountable = ReceivablesService::accountableAccount().code;
    bool namesAccountable = !isInvoice() && (debit_ == accountable || credit_ == accountable);
    if (multi_) {
        // Unlike the call in input(), this one asks for the problem, and the first refusal ends
        // the save.
        const QList<EntryLine> entries = grid_->lines(&problem);
        if (!problem.isEmpty()) {
            setError(problem);
            return 0;
        }
        // The single debit and credit fields say nothing about the grid, so the answer found above
        // is replaced by one from its lines.
        namesAccountable = std::any_of(entries.cbegin(), entries.cend(), [&](const EntryLine &l) {
            return l.debit == accountable || l.credit == accountable;
        });
        // input() leaves the common line empty in the grid mode, so an advance report takes its
        // employee from the first line that names one.
        if (presetType_ == doctype::AdvanceReport) {
            for (const EntryLine &l : entries) {
                if (l.employeeId > 0) {
                    in.line.employeeId = l.employeeId;
                    break;
                }
            }
        }
        // entries is copied because it ends with this block, while the call runs after it.
        write = [&service, &in, entries, post] { return service.saveLines(in, entries, post); };
    } else if (byLines_ && isInvoice()) {
        // Called for its message alone; the lines themselves are already in the input.
        invoiceLines_->lines(&problem);
        if (!problem.isEmpty()) {
            setError(problem);
            return 0;
        }
        // A blank date is allowed. Text that is not a date would reach the service as no date at
        // all, so it is stopped here.
        if (!taxEventDate_.trimmed().isEmpty() && !fromDateText(taxEventDate_).isValid()) {
            setError(forms::dateRefusal(taxEventDate_, QStringLiteral("Датата на данъчното събитие"),
                                        QStringLiteral("Датата на данъчното събитие е във вида дд.мм.гггг.")));
            return 0;
        }
        write = [&service, &in, post] { return service.save(in, post); };
    } else {
        // amountRefusal() gives the more exact message, so it goes before the general one. Both
        // matter because input() replaces an unreadable amount with zero.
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
        write = [&service, &in, post] { return service.save(in, post); };
    }
    // The account is opened when the form planned for it and an entry really uses it; otherwise
    // the document is written by itself.
    const SavedDocument result = opensAccountable_ && namesAccountable ? withAccountable(*db, write) : write();
    if (result.ok() && opensAccountable_ && namesAccountable) {
        // The account exists now, so the next save from this form does not open it again and the
        // grid stops counting it as planned.
        opensAccountable_ = false;
        grid_->plannedFeatures.clear();
    }
    if (!result.ok()) {
        setError(result.error);
        return 0;
    }

    const qint64 id = result.id;
    QString message = (post ? QStringLiteral("Осчетоводен документ ") : QStringLiteral("Записана чернова "))
                      + result.reference;
    // The journal shows the current period only: a document of another month is said where it will show.
    const QDate period = formsession::periodStart();
    // The month is half-open: with a period from 01.03 a document of 31.03 gets no remark, while
    // 28.02 and 01.04 do.
    if (period.isValid() && result.date.isValid() && (result.date < period || result.date >= period.addMonths(1)))
        message += QStringLiteral(". %1 е от период %2 и ще се вижда в журнала, когато %2 е текущият период.")
                       .arg(post ? QStringLiteral("Той") : QStringLiteral("Тя"),
                            result.date.toString(QStringLiteral("MM.yyyy")));
    // The remark about the period already ends with a full stop, so a second one is not added.
    if (!result.note.isEmpty())
        message += (message.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + result.note;
    // Undo and the notice of changed documents come before the signal, so whoever handles saved()
    // finds both done.
    formsession::rememberUndo(post ? docstatus::Posted : docstatus::Draft, id, result.reference);
    formsession::documentsModified();
    emit saved(id, message);
    return id;
}

// Loading.

qint64 DocumentForm::saveTrade(const Database &db)
{
    // tradeId_ is the id that loadTrade() stored, which ties the save to the document being
    // edited.
    TradeDoc doc;
    doc.id = tradeId_;
    doc.kind = kind_;
    doc.docDate = fromDateText(date_);
    doc.partnerId = partnerId_;
    doc.note = basis_;
    doc.validUntil = fromDateText(validUntil_);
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
    // A blank term is allowed, but a mistyped one is refused; otherwise it would be saved as if no
    // term had been given.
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
        // Read back for the reference as it was stored. If the document cannot be read, the
        // message is empty and the save still counts.
        const std::optional<TradeDoc> stored = service.load(result.id);
        formsession::documentsModified();
        emit tradeSaved(result.id, stored ? QStringLiteral("Записана %1").arg(stored->reference().toLower()) : QString());
        return result.id;
    } catch (const DbError &e) {
        setError(e.message);
        return 0;
    }
}

// A refusal is shown to the user here, so callers just return. A failed read of the rights counts
// as a refusal, and without a database the answer is false with no message.
bool DocumentForm::mayEnter(const QString &kind, const QString &typeCode)
{
    const Database *db = formsession::database();
    if (!db)
        return false;
    try {
        const QString refusal = access::denied(*db, formsession::userName(), entryRight(kind, typeCode));
        if (refusal.isEmpty())
            return true;
        formsession::notifyError(refusal);
    } catch (const DbError &e) {
        formsession::notifyError(e.message);
    }
    return false;
}

bool DocumentForm::loadTrade(qint64 id)
{
    const Database *db = formsession::database();
    if (!db)
        return false;
    try {
        const TradeService service(*db, formsession::userName());
        const std::optional<TradeDoc> doc = service.load(id);
        if (!doc) {
            formsession::notifyError(QStringLiteral("Документът не съществува."));
            return false;
        }
        if (!mayEnter(doc->kind))
            return false;
        // reset() comes after the checks, so a refused document leaves the form as it was, and
        // before the fields, which it would otherwise wipe.
        reset(doc->kind, QVariantMap());
        tradeId_ = id;
        tradeFixed_ = service.linesFixed(id);
        date_ = dateText(doc->docDate);
        partnerId_ = int(doc->partnerId);
        basis_ = doc->note;
        validUntil_ = dateText(doc->validUntil);
        invoiceLines_->setLines(doc->lines);
    } catch (const DbError &e) {
        formsession::notifyError(e.message);
        return false;
    }
    // Marked after the last field is set, so that filling the form does not count as the user's
    // edit.
    markUnedited();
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
        // A missing document and a posted one get the same message, as neither can be changed
        // here.
        const std::optional<Document> doc = DocumentRepository(*db).load(id);
        if (!doc || doc->posted) {
            formsession::notifyError(QStringLiteral("Променя се само чернова. Осчетоводен документ се сторнира."));
            return false;
        }
        const QString kindKey = docKindKey(doc->kind);
        const QList<SettlementInput> settlements = SettlementService{*db}.forDocument(id);
        // The one field pays one euro item by the first line up to what is left; any other rows (a statement's
        // movements, one paying several items or above one, one in a currency) stay as they were, beside the lines.
        const bool oneField = doc->lines.size() == 1 && settlements.size() <= 1
            && (settlements.isEmpty()
                || (settlements.first().lineNo == 1 && !settlements.first().excess
                    && settlements.first().fxAmount.cents == 0));
        // Turned away are reversals, documents without lines and types that the kind does not
        // list. Code further down relies on there being a first line.
        const DocumentKindTraits *traits = documentKindTraits(kindKey);
        if (!traits || doc->stornoOf != 0 || doc->lines.isEmpty() || !traits->typeCodes.contains(doc->typeCode)) {
            formsession::notifyError(QStringLiteral("%1 се променя от раздела, в който е създаден.").arg(doc->reference()));
            return false;
        }
        if (!mayEnter(kindKey, doc->typeCode))
            return false;
        // The number range and VAT entries are read ahead of reset(), so an error in these reads
        // still leaves the form untouched.
        const qint64 range = DocumentRepository(*db).rangeOf(id);
        const QList<VatEntry> vatEntries = VatService{*db, formsession::userName()}.entries(id);

        reset(kindKey, QVariantMap());
        editId_ = id;
        // The type is remembered for an advance report because save() looks at it to take the
        // employee from the lines.
        presetType_ = doc->typeCode == doctype::AdvanceReport ? doc->typeCode : QString();
        date_ = dateText(doc->date);
        number_ = doc->number;
        basis_ = doc->basis;
        info_.clear();
        rangeId_ = QString::number(range);
        const EntryLine &first = doc->lines.constFirst();
        analyticValues_ = analyticfields::fromLine(first);

        if (isInvoice()) {
            partnerId_ = int(doc->partnerId);
            // A sale posts its own account on the credit side and a purchase on the debit: debit
            // 411, credit 701 gives 701 for a sale.
            account_ = traits_->sale ? first.credit : first.debit;
            // Marked as typed so that document rules and advice do not replace what was stored
            // with the draft.
            accountTyped_ = true;
            rateTyped_ = true;
            base_ = doc->vatBase.value_or(Money{}).toString();
            rate_ = doc->vatRate.value_or(Decimal{20'000'000}).toString();
            // Euro stays an empty currency_, the same form that pickCurrency() gives it.
            if (!doc->extras.currency.isEmpty() && doc->extras.currency != QLatin1String("EUR")) {
                currency_ = doc->extras.currency;
                fxRate_ = doc->extras.fxRate.toString();
                // The stored rate of its day (a copy's) was proposed, not typed: another date proposes its own. A
                // rate where none is stored is the user's.
                const QDate rateDay = !doc->docLines.isEmpty() && doc->extras.taxEventDate.isValid()
                                          ? doc->extras.taxEventDate
                                          : doc->date;
                // The day is worked out from the document and not with rateDay(), because byLines_
                // and taxEventDate_ are filled further down.
                const std::optional<CurrencyRate> proposed = CurrencyService(*db).rate(currency_, rateDay);
                fxRateTyped_ = !proposed || proposed->rate != doc->extras.fxRate;
                // For a currency invoice the field holds the base in that currency, so it replaces
                // the stored base set above.
                base_ = doc->extras.fxBase.toString();
                invoiceLines_->fxRate = doc->extras.fxRate;
            }
            // A deal appears as picked when there is a single VAT entry and the user chose it.
            // With several entries, or one not chosen, the field stays empty.
            const bool chosen = vatEntries.size() == 1 && vatEntries.constFirst().userChosen;
            deal_ = chosen ? vatEntries.constFirst().dealCode : QString();
            if (!doc->docLines.isEmpty()) {
                byLines_ = true;
                invoiceLines_->sale = traits_->sale;
                invoiceLines_->reloadOptions();
                QList<DocLine> goods = doc->docLines;
                // A line keeps the deal it was saved with when the deal form changes the document's: the draft
                // is saved again under the deal it declares.
                for (DocLine &l : goods) {
                    // With one entry that the user did not choose, the lines name no deal, just
                    // like the document. In the other cases declaredDeal() finds the code from the
                    // entries, the line's own code and its rate.
                    if (deal_.isEmpty() && vatEntries.size() == 1 && !chosen)
                        l.dealCode.clear();
                    else
                        l.dealCode = VatService::declaredDeal(vatEntries, l.dealCode, l.vatRate);
                }
                invoiceLines_->setLines(goods);
                taxEventDate_ = dateText(doc->extras.taxEventDate);
                paymentMethod_ = doc->extras.paymentMethod;
                vatBasis_ = doc->extras.vatBasis;
                emit multiChanged();
            }
        } else {
            debit_ = first.debit;
            credit_ = first.credit;
            amount_ = first.amount.toString();
            // The partner of the document wins over the one read from its first line.
            if (doc->partnerId > 0)
                analyticValues_.insert(QStringLiteral("partner"), QString::number(doc->partnerId));
            settleKey_ = settlements.isEmpty() || !oneField ? QString() : settlements.constFirst().key;
            // Kept whole so that input() can hand back the day the money moved while the same item
            // stays selected.
            if (!settleKey_.isEmpty())
                loadedSettlement_ = settlements.constFirst();
            if (!oneField) {
                // Read back as stored, a row that gives back a credit negative; written as an input, positive. A
                // set-off's row is written as it is stored.
                keptSettlements_ = settlements;
                for (SettlementInput &row : keptSettlements_) {
                    if (row.setOffOn.isValid())
                        continue;
                    // A stored -50.00 becomes 50.00, for the currency amount as well.
                    row.amount = row.amount.cents < 0 ? -row.amount : row.amount;
                    row.fxAmount = row.fxAmount.cents < 0 ? -row.fxAmount : row.fxAmount;
                }
            }
            // A document of one line also opens in the grid when its settlements do not fit the
            // single field, since input() sends the kept rows in that mode alone. multi_ is set
            // directly because setMulti() would fill the grid from the single fields.
            if (!oneField || doc->lines.size() > 1) {
                multi_ = true;
                grid_->partnerOptions = partnerOptions_;
                grid_->setLines(doc->lines);
                emit multiChanged();
            }
        }
        // A line's rate as proposed for its day follows a new date or currency, like the invoice's.
        markProposedRate();
        // The values came from the document, so the next preview has to build the analytic fields
        // anew even if kind and accounts are the same as before.
        analyticsSignature_.clear();
        setError(QString());
        // Comes after the last change to the fields, so a draft that was just opened does not
        // count as edited.
        markUnedited();
        emit kindChanged();
        emit fieldsChanged();
        return true;
    } catch (const DbError &e) {
        formsession::notifyError(e.message);
        return false;
    }
}
