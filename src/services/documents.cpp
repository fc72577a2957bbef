#include "documents.h"

#include "core/reversals.h"
#include "core/audit.h"
#include "core/clonable.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/periods.h"
#include "core/taxsets.h"
#include "services/analytics.h"
#include "services/bankstatements.h"
#include "services/cashvat.h"
#include "services/currencies.h"
#include "services/documentparts.h"
#include "services/gdpr.h"
#include "services/settlements.h"
#include "services/settingvalues.h"
#include "services/support.h"

#include <algorithm>

// The document service's shared checks and the operations on a whole document: clone, delete, paid.
// Saving, posting and the notes to invoices live in their own source files.

namespace tuvel {

using namespace documentparts;

DocumentService::DocumentService(const Database &database, QString user, PostingAccounts accounts)
    : database(database)
    , user(std::move(user))
    , repository(database)
    , engine(std::move(accounts))
{
}

namespace {

// Posting the year's close, and so its storno that opens the year again, takes the right of closing the year; its
// draft is entered and deleted as its kind's documents are.
rights::EntryRights typeRights(const QString &typeCode, const QString &kindKey)
{
    rights::EntryRights entry = rights::forEntry(typeCode, kindKey);
    if (typeCode == doctype::Closing)
        entry.post = rights::FsClose;
    return entry;
}

} // namespace

QString DocumentService::deny(const QString &typeCode, const QString &kindKey, rights::DocumentOp op) const
{
    return access::denied(database, user, guard.value_or(typeRights(typeCode, kindKey)).of(op));
}

QString DocumentService::checkDate(const QDate &date, qint64 exceptClosing) const
{
    if (!date.isValid())
        return QStringLiteral("Въведете валидна дата.");
    return PeriodService(database, user).writeRefusal(date, exceptClosing);
}

bool DocumentService::duplicatesChecked() const
{
    return setting(database, QStringLiteral("check_duplicates")) != QLatin1String("0");
}

QString DocumentService::protocolRepeat(qint64 partnerId, const QString &named) const
{
    return duplicatesChecked() && repository.protocolNames(partnerId, named) ? DuplicateNumber : QString();
}

void DocumentService::stampCreator(qint64 documentId) const
{
    database.exec(QStringLiteral("UPDATE documents SET created_by = ? WHERE id = ?"), {user, documentId});
}

namespace documentparts {

QString postedReference(const Document &doc, const QString &number)
{
    Document shown;
    shown.typeCode = doc.typeCode;
    shown.number = number;
    return shown.reference();
}

QString vatPeriodOf(const DocumentService &service, const QDate &date, const QString &dealSide)
{
    const QString own = isoDate(date).left(7);
    if (dealSide != dealside::Purchase)
        return own;
    const QString open = VatService{service.database, service.user}.reportingPeriod(date, true);
    return open.isEmpty() ? own : open;
}

QString reversalPeriod(const QString &original, const QDate &date)
{
    return std::max(original, isoDate(date).left(7));
}

QString filedReversalMonth(const DocumentService &service, const QList<VatEntry> &entries, const QDate &date)
{
    if (entries.isEmpty())
        return {};
    const VatService vat{service.database, service.user};
    QStringList periods{isoDate(date).left(7)};
    for (const VatEntry &e : entries)
        periods << reversalPeriod(e.period, date);
    for (const QString &period : std::as_const(periods)) {
        if (vat.isFiled(period.left(4).toInt(), period.mid(5, 2).toInt()))
            return period.mid(5, 2) + QLatin1Char('.') + period.left(4);
    }
    return {};
}

bool takesPartialCredit(const DocumentService &service, const QList<VatEntry> &entries)
{
    const VatService vat{service.database, service.user};
    return std::any_of(entries.cbegin(), entries.cend(), [&](const VatEntry &e) {
        const std::optional<VatDeal> deal = vat.deal(e.dealCode);
        return deal && deal->partialCredit();
    });
}

Money deductibleOfLines(const QList<DocLine> &lines, const QString &dealCode, const Decimal &rate,
                        const Decimal &coefficient)
{
    Money part;
    for (const DocLine &line : lines) {
        if (line.dealCode == dealCode && line.vatRate == rate)
            part += creditablePart(line.vat, coefficient);
    }
    return part;
}

QString closedCreditYearRefusal(const DocumentService &service, const QList<VatEntry> &entries, const QString &period)
{
    if (!takesPartialCredit(service, entries))
        return {};
    return postingeffects::creditYearCheck(contextOf(service), period.left(4).toInt());
}

bool lowersCredit(const DocumentService &service, const QList<VatEntry> &entries)
{
    const VatService vat{service.database, service.user};
    Money credit;
    for (const VatEntry &e : entries) {
        // Under cash VAT the credit is taken as the invoice is paid: an entry of the regime's deal counts once the
        // regime has booked it (given it its code), and then only in the return, where a note of a paid invoice
        // declares the part of the credit it takes back.
        if (!e.inReturn || (e.dealCode == vatdeal::CashCredit && e.docCode.isEmpty()))
            continue;
        const std::optional<VatDeal> deal = vat.deal(e.dealCode);
        if (deal && deal->side == dealside::Purchase && !deal->noCredit)
            credit += e.deductible.value_or(e.vat);
    }
    return credit.cents < 0;
}

bool purchaseOnly(const DocumentService &service, const QList<VatEntry> &entries)
{
    const VatService vat{service.database, service.user};
    return std::all_of(entries.cbegin(), entries.cend(), [&](const VatEntry &e) {
        const std::optional<VatDeal> deal = vat.deal(e.dealCode);
        return !deal || deal->side == dealside::Purchase;
    });
}

bool staysInItsMonth(const DocumentService &service, const Document &doc, const QList<VatEntry> &entries)
{
    return doc.typeCode != doctype::ReverseCharge && !doc.isStorno() && purchaseOnly(service, entries)
           && lowersCredit(service, entries);
}

QString filedCreditRefusal(const Document &doc)
{
    return filedCreditRefusal(
        doc.date, doc.typeCode == doctype::ReceivedCreditNote || doc.typeCode == doctype::ReceivedDebitNote);
}

QString filedCreditRefusal(const QDate &date, bool note)
{
    return QStringLiteral("ДДС за %1 е подаден в НАП. %2 намалява данъчния кредит, се отразява в месеца %3; "
                          "отменете отбелязването от „ДДС › Справка-декларация“ и подайте декларацията за месеца "
                          "отново.")
        .arg(date.toString(QStringLiteral("MM.yyyy")),
             note ? QStringLiteral("Известие, което") : QStringLiteral("Документ за покупка, който"),
             note ? QStringLiteral("на получаването си") : QStringLiteral("на датата си"));
}

QString partnerCountry(const DocumentService &service, qint64 partnerId)
{
    return service.database.remembered<QString>(QStringLiteral("country\n") + QString::number(partnerId), [&] {
        return service.database
            .scalar(QStringLiteral("SELECT COALESCE(country, 'BG') FROM partners WHERE id = ?"), {partnerId})
            .toString();
    });
}

QString dealRefusal(const std::optional<VatDeal> &deal, const QString &side)
{
    if (deal && deal->active && deal->side == dealside::Both && side != dealside::Both)
        return QStringLiteral("„%1“ се въвежда с протокол по чл. 117 ЗДДС (вид документ ПР): данъкът се самоначислява "
                              "и влиза и в двата дневника.")
            .arg(deal->name);
    return QStringLiteral("Изберете вид сделка по ЗДДС за този документ.");
}

namespace {

// The key of the kind a document's type belongs to, for the right checks.
QString typeKindKey(const DocumentService &service, const Document &doc)
{
    const QString key =
        service.database.scalar(QStringLiteral("SELECT kind FROM doc_types WHERE code = ?"), {doc.typeCode}).toString();
    return key.isEmpty() ? docKindKey(doc.kind) : key;
}

} // namespace

} // namespace documentparts

QString DocumentService::rightFor(qint64 documentId, rights::DocumentOp op) const
{
    const std::optional<Document> doc = repository.load(documentId);
    if (!doc)
        return {};
    return guard.value_or(typeRights(doc->typeCode, documentparts::typeKindKey(*this, *doc))).of(op);
}

namespace documentparts {

QString loadFor(const DocumentService &service, qint64 documentId, rights::DocumentOp operation,
                std::optional<Document> &doc, const QString &missing)
{
    doc = service.repository.load(documentId);
    if (!doc)
        return missing;
    return service.deny(doc->typeCode, typeKindKey(service, *doc), operation);
}

QString loadDraftFor(const DocumentService &service, qint64 documentId, rights::DocumentOp operation,
                     std::optional<Document> &doc, const QString &postedRefusal)
{
    const QString refusal = loadFor(service, documentId, operation, doc);
    if (!refusal.isEmpty())
        return refusal;
    if (doc->posted)
        return postedRefusal;
    return service.checkDate(doc->date);
}

} // namespace documentparts

void DocumentService::markCurrency(Document &doc)
{
    if (!doc.extras.inCurrency())
        return;
    // The lines on the account the partner's item stands on, a sub-account of 411 or 401 included.
    const QString partnerAccount = SettlementService::partnerAccountOf(
        doc.lines, kindHas(doc.kind, &DocumentKind::isSale) ? SettlementSide::Receivable : SettlementSide::Payable);
    QList<EntryLine *> marked;
    qint64 sum = 0;
    for (EntryLine &line : doc.lines) {
        if (line.debit == partnerAccount || line.credit == partnerAccount) {
            marked.append(&line);
            sum += line.amount.cents;
        }
    }
    if (marked.isEmpty() || sum == 0)
        return;
    const Money total = doc.fxTotal();
    Money given;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        EntryLine &line = *marked[i];
        line.currency = doc.extras.currency;
        line.fxRate = doc.extras.fxRate;
        line.fxAmount = i + 1 < marked.size() ? Money{mulDivRound(total.cents, line.amount.cents, sum)} : total - given;
        given += line.fxAmount;
    }
}

void DocumentService::assignSettlementPartners(QList<EntryLine> &lines, const QList<SettlementInput> &settlements,
                                               SettlementService::ReadItems &readItems) const
{
    const SettlementService service{database, &readItems};
    service.readAhead(settlements);
    for (const SettlementInput &s : settlements) {
        if (s.lineNo < 1 || s.lineNo > lines.size())
            throw DbError(QStringLiteral("Плащането сочи несъществуващ ред %1.").arg(s.lineNo));
        if (const std::optional<OpenItem> item = service.item(s.key))
            lines[s.lineNo - 1].partnerId = item->partnerId;
    }
}

namespace {

// The single amount of an invoice copied through the save.
void singleAmountOf(const DocumentService &service, const Document &source, DocumentInput &input)
{
    if (source.lines.isEmpty())
        return;
    // As the form reads the invoice: its account, its base (in its currency where it has one) and rate, the deal
    // chosen for it and the features of its first line.
    const EntryLine &first = source.lines.constFirst();
    input.posting.account = kindHas(source.kind, &DocumentKind::isSale) ? first.credit : first.debit;
    input.posting.base = source.extras.inCurrency() ? source.extras.fxBase : source.vatBase.value_or(Money{});
    input.posting.vatRate = source.vatRate.value_or(Decimal{20'000'000});
    const QList<VatEntry> entries = VatService{service.database, service.user}.entries(source.id);
    if (entries.size() == 1 && entries.constFirst().userChosen)
        input.deal = entries.constFirst().dealCode;
    input.line.quantity = first.quantity;
    input.line.unit = first.unit;
    input.line.itemId = first.itemId;
    input.line.employeeId = first.employeeId;
}

// The standard deals of a sale, with and without cash VAT: a copy across the start or the end of cash VAT accounting
// takes the one of its own regime instead.
bool standardDeal(const QString &code)
{
    static const QStringList standard{QStringLiteral("20"), QStringLiteral("09"), QStringLiteral("20К"),
                                      QStringLiteral("09К")};
    return standard.contains(code);
}

// The refusal of a copy whose source has a VAT entry of a deal switched off since, as the form refuses the deal;
// empty otherwise. A standard deal the copy changes for its regime's is not copied.
QString switchedOffDealRefusal(const DocumentService &service, const Document &source, bool regimeCrossed)
{
    const VatService vat{service.database, service.user};
    for (const VatEntry &entry : vat.entries(source.id)) {
        if (regimeCrossed && standardDeal(entry.dealCode))
            continue;
        const std::optional<VatDeal> deal = vat.deal(entry.dealCode);
        if (deal && !deal->active)
            return QStringLiteral("Видът сделка по ЗДДС „%1 %2“ на %3 е изключен: копието не се прави. Въведете "
                                  "документа с друг вид сделка.")
                .arg(deal->code, deal->name, source.reference());
    }
    return {};
}

} // namespace

OpResult DocumentService::clone(qint64 documentId, const QDate &date, CopyFor purpose)
{
    return transact(database, [&]() -> OpResult {
        std::optional<Document> source;
        QString refusal = loadFor(*this, documentId, rights::DocumentOp::Enter, source);
        if (!refusal.isEmpty())
            return fail(refusal);
        refusal = cloneRefusal(cloneBar(source->typeCode, source->stornoOf, source->extras.relatedDocId > 0), false);
        if (!refusal.isEmpty())
            return fail(refusal);
        // No new document goes to a person whose data are erased: it would be an invoice without its buyer.
        if (!erasedRefusal(database, PersonTable::Partners, source->partnerId).isEmpty())
            return fail(QStringLiteral("%1 е на заличено лице (личните данни на контрагента са изтрити): копие не се "
                                       "прави.")
                            .arg(source->reference()));
        refusal = checkDate(date);
        if (!refusal.isEmpty())
            return fail(refusal);
        QDate due;
        if (source->dueDate.isValid() && source->date.isValid())
            due = date.addDays(source->date.daysTo(source->dueDate));
        DocExtras extras = repository.loadExtras(source->id);
        extras.taxEventDate = QDate();
        // The copy is issued by whoever makes it.
        extras.composer = extras.composer.isEmpty() ? issuerOf(*this, source->kind) : user;
        // A copy in a currency is converted at the stored rate of its own day, its euro amounts worked out again
        // from its currency amounts; where no rate is stored it keeps the source's, which the user sees and may
        // change in its draft. A copy of a note to an invoice is still a note to it, at the invoice's rate.
        const bool foreign = extras.inCurrency();
        if (foreign) {
            const qint64 noted = notedInvoice(*source);
            const DocExtras invoice = noted > 0 ? repository.loadExtras(noted) : DocExtras{};
            if (invoice.inCurrency() && invoice.currency == extras.currency)
                extras.fxRate = invoice.fxRate;
            else if (const std::optional<CurrencyRate> rate =
                         CurrencyService(database, user).rate(extras.currency, date))
                extras.fxRate = rate->rate;
        }

        // A partial credit is worked out again through the save, at the coefficient of the copy's own period.
        const bool partial = takesPartialCredit(*this, VatService{database, user}.entries(source->id));
        // A sale copied across the start or the end of cash VAT accounting is made through the save too, as the
        // form makes it on the copy's day: its deal, VAT account and entries of the regime then. A note is as the
        // invoice it corrects is, whatever its day: its copy keeps the invoice's treatment.
        bool regimeCrossed = false;
        if (kindHas(source->kind, &DocumentKind::isSale) && notedInvoice(*source) == 0) {
            const CashVatRegime regime = CashVatService{database, user}.regime();
            regimeCrossed = regime.covers(date) != regime.covers(source->date);
        }
        refusal = switchedOffDealRefusal(*this, *source, regimeCrossed);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (source->docLines.isEmpty() && !foreign && !partial && !regimeCrossed) {
            Document doc;
            doc.typeCode = source->typeCode;
            doc.kind = source->kind;
            doc.date = date;
            doc.dueDate = due;
            doc.partnerId = source->partnerId;
            doc.partnerName = source->partnerName;
            doc.basis = source->basis;
            doc.vatBase = source->vatBase;
            doc.vatAmount = source->vatAmount;
            doc.vatRate = source->vatRate;
            doc.lines = source->lines;
            doc.id = repository.insertDraft(doc);
            extras.relatedDocId = 0;
            extras.noteReason.clear();
            repository.saveExtras(doc.id, extras);
            copyVatEntries(source->id, doc.id, date, false);
            // The copy of a reversed payment settles again what it settled, checked against what the items have
            // left now; one of a payment that stands, or a template's, is a pattern and settles nothing.
            // The copy of a reversed bank statement stands for that statement: it takes the account's statement
            // unless another copy stands, and the file stays imported while one of them does.
            if (purpose == CopyFor::Entry
                && database.scalar(QStringLiteral("SELECT ") + reversal::reversed(QStringLiteral("?1")), {source->id})
                       .toBool()) {
                SettlementService{database}.copyForDraft(source->id, doc.id, date);
                bankstatement::copied(database, source->id, doc.id);
            }
            stampCreator(doc.id);
            writeAudit(database, user, QStringLiteral("Клониран %1 като чернова").arg(source->reference()),
                       QStringLiteral("document"), doc.id);
            return OpResult{doc.id, {}};
        }

        DocumentInput input;
        input.typeCode = source->typeCode;
        input.date = date;
        input.partnerId = source->partnerId;
        if (source->partnerId <= 0)
            input.partnerLabel = source->partnerName;
        input.basis = source->basis;
        input.dueDate = due;
        input.lines = source->docLines;
        // A posted line keeps the deal it was posted with: the copy takes the one the source declares now, a note's
        // copy the one its invoice declares.
        const QList<VatEntry> declared = VatService{database, user}.entries(source->id);
        const qint64 corrected = notedInvoice(*source);
        const QList<VatEntry> invoiceDeclared =
            corrected > 0 ? VatService{database, user}.entries(corrected) : QList<VatEntry>{};
        for (DocLine &line : input.lines) {
            line.dealCode = VatService::declaredDeal(declared, line.dealCode, line.vatRate);
            line.dealCode = VatService::declaredDeal(invoiceDeclared, line.dealCode, line.vatRate);
        }
        // A copy is no final invoice of the source's order: it deducts no advance, so it leaves out the lines that
        // deducted one and bills the whole supply.
        input.lines.removeIf([](const DocLine &line) { return line.deductsDocId > 0; });
        if (!source->docLines.isEmpty() && input.lines.isEmpty())
            return fail(QStringLiteral("%1 само приспада аванс: копие не се прави.").arg(source->reference()));
        if (input.lines.isEmpty())
            singleAmountOf(*this, *source, input);
        // The standard deal of the source, with or without cash VAT, is the one of the copy's regime.
        if (regimeCrossed) {
            if (standardDeal(input.deal))
                input.deal.clear();
            for (DocLine &line : input.lines) {
                if (standardDeal(line.dealCode))
                    line.dealCode.clear();
            }
        }
        // The copy's lines carry the source's dimensions (project, cost centre), whichever its shape.
        input.line.dims = AnalyticsService::sharedDims(source->lines);
        input.extras = extras;
        const std::optional<DocType> type = repository.docType(source->typeCode);
        const bool placeholder = type && !type->isAuto();
        if (placeholder)
            input.number = QStringLiteral("(копие)");
        // The placeholder number goes in the same transaction as the draft.
        const OpResult saved = save(input, false);
        if (!saved.ok())
            return saved;
        if (placeholder)
            database.exec(QStringLiteral("UPDATE documents SET number = NULL WHERE id = ? AND status = ?"),
                          {saved.id, docstatus::Draft});
        return saved;
    }, {Transaction::Begin::Immediate, TooLarge});
}

OpResult DocumentService::deleteDraft(qint64 documentId)
{
    return transact(database, [&]() -> OpResult {
        std::optional<Document> doc;
        const QString refusal = loadDraftFor(*this, documentId, rights::DocumentOp::Delete, doc,
                                             QStringLiteral("Осчетоводен документ не може да бъде изтрит. Сторнирайте го."));
        if (!refusal.isEmpty())
            return fail(refusal);
        postingeffects::discard(contextOf(*this), *doc);
        repository.deleteDraft(documentId);
        writeAudit(database, user, QStringLiteral("Изтрита чернова %1").arg(doc->reference()),
                   QStringLiteral("document"), documentId);
        return OpResult{documentId, {}};
    }, {Transaction::Begin::Immediate});
}

OpResult DocumentService::setPaid(qint64 documentId, bool paid)
{
    return transact(database, [&]() -> OpResult {
        std::optional<Document> doc;
        const QString refusal = loadFor(*this, documentId, rights::DocumentOp::Enter, doc);
        if (!refusal.isEmpty())
            return fail(refusal);
        repository.setPaid(documentId, paid);
        writeAudit(database, user,
                   QStringLiteral("%1 %2").arg(paid ? QStringLiteral("Отбелязан като платен")
                                                    : QStringLiteral("Отбелязан като неплатен"),
                                               doc->reference()),
                   QStringLiteral("document"), documentId);
        return OpResult{documentId, {}};
    }, {Transaction::Begin::Immediate});
}

} // namespace tuvel
