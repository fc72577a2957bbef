#include "documents.h"

#include "core/audit.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/textbound.h"
#include "services/analytics.h"
#include "services/documentparts.h"
#include "services/settlements.h"
#include "services/support.h"

// Saving a document as a draft, and posting it at once when asked: from the entry form (save) or from
// journal lines a generating service built (saveLines).

namespace tuvel {

using namespace documentparts;

namespace {

const QString PostedUnchangeable = QStringLiteral("Осчетоводен документ не може да бъде променян. Сторнирайте го.");

// The single-amount part of a document built after its VAT deal is applied.
struct SingleAmount {
    PostingResult built;
    QString deal;    // the applied deal code; empty for the other kinds
    QString refusal; // the deal's refusal
    bool partial = false; // the deal's credit is a share of the VAT: the entry keeps the deductible part
    Money fxBase;
    Money fxVat;
};

// Goods lines as the preview result.
PostingResult previewOf(const DocumentService::BuiltLines &b, DocKind kind, bool foreign)
{
    PostingResult r;
    r.lines = b.entryLines;
    r.base = b.vatBase;
    r.vat = b.vatAmount;
    r.vatRate = b.vatRate;
    r.deductible = b.deductibleVat;
    r.total = b.total;
    if (foreign)
        r.fxTotal = kindHas(kind, &DocumentKind::selfCharged) ? b.fxBase : b.fxBase + b.fxVat;
    r.error = b.error;
    return r;
}

SingleAmount buildSingle(const DocumentService &service, const DocumentInput &input, const QString &kindKey,
                         PostingInput posting)
{
    SingleAmount r;
    const bool foreign = foreignAt(input.extras);
    if (foreign) {
        r.fxBase = posting.base;
        posting.base = eurFromCurrency(posting.base, input.extras.fxRate);
    }
    r.refusal = service.applyVatDeal(input, kindKey, posting, &r.deal);
    r.partial = posting.creditCoefficient.micros != 1'000'000;
    r.built = service.engine.build(posting);
    if (foreign && isInvoiceKind(posting.kind)) {
        if (r.built.vat && r.built.vat->cents != 0 && r.built.vatRate)
            r.fxVat = r.fxBase.percent(*r.built.vatRate);
        r.built.fxTotal = kindHas(posting.kind, &DocumentKind::selfCharged) ? r.fxBase : r.fxBase + r.fxVat;
    }
    return r;
}

// The rights of a save: "enter", and "post" with posting.
QString savingDenied(const DocumentService &service, const DocType &type, bool post)
{
    QString refusal = service.deny(type.code, type.kind, rights::DocumentOp::Enter);
    if (refusal.isEmpty() && post)
        refusal = service.deny(type.code, type.kind, rights::DocumentOp::Post);
    return refusal;
}

// The draft that a save overwrites: it exists, is not posted and its month is open.
QString loadDraft(const DocumentService &service, qint64 documentId, std::optional<Document> &stored)
{
    stored = service.repository.load(documentId);
    if (!stored)
        return NoDocument;
    if (stored->posted)
        return PostedUnchangeable;
    return service.checkDate(stored->date);
}

// Inserts the draft (giving the document its id, its creator and, from the form, its requisites and number
// range in the one INSERT) or overwrites it, the files of its lines following `lineSources`; inside the save's
// transaction, where the draft is checked again, as another connection may have posted or removed it since it was
// read.
QString writeDraft(const DocumentService &service, Document &doc, const DraftStamp &stamp,
                   const QList<int> &lineSources)
{
    if (doc.id < 1) {
        doc.id = service.repository.insertDraft(doc, std::nullopt, stamp);
        return {};
    }
    const QVariant status =
        service.database.scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {doc.id});
    if (!status.isValid())
        return NoDocument;
    if (status.toString() == docstatus::Posted)
        return PostedUnchangeable;
    const QString refusal = postingeffects::rewrite(contextOf(service), doc, lineSources);
    if (!refusal.isEmpty())
        return refusal;
    service.repository.updateDraft(doc, lineSources);
    if (stamp.extras) {
        // The form shows neither the invoice a note is to nor its reason: a note's draft keeps them.
        DocExtras extras = *stamp.extras;
        const DocExtras stored = service.repository.loadExtras(doc.id);
        if (extras.relatedDocId < 1)
            extras.relatedDocId = stored.relatedDocId;
        if (extras.noteReason.trimmed().isEmpty())
            extras.noteReason = stored.noteReason;
        service.repository.saveExtras(doc.id, extras);
    }
    service.stampCreator(doc.id);
    if (stamp.extras)
        service.repository.setRange(doc.id, stamp.rangeId);
    return {};
}

void auditDraft(const DocumentService &service, const Document &doc)
{
    writeAudit(service.database, service.user, QStringLiteral("Записана чернова %1").arg(doc.reference()),
               QStringLiteral("document"), doc.id);
}

// The bound of the basis: past it by what the caller added to the text it was given, and a draft's basis stored
// so (an imported one) may be saved again as it stands.
qsizetype basisBound(const DocumentService &service, const DocumentInput &input)
{
    const qsizetype bound = textbound::Text + service.basisAdded;
    const QString basis = input.basis.trimmed();
    if (basis.size() <= bound || input.id <= 0)
        return bound;
    const QString stored =
        service.database.scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {input.id}).toString();
    return stored.trimmed() == basis ? basis.size() : bound;
}

// The first text of the document past its bound, or empty: its header, its requisites and its lines.
QString textsTooLong(const DocumentService &service, const DocumentInput &input, const QList<EntryLine> &entries)
{
    QString refusal = textBoundRefusal({
        {QStringLiteral("Номерът на документа"), input.number.trimmed(), textbound::Code},
        {QStringLiteral("Контрагентът"), input.partnerLabel, textbound::Name},
        {QStringLiteral("Основанието"), input.basis.trimmed(), basisBound(service, input)},
        {QStringLiteral("Бележката"), input.posting.note, textbound::Text},
        {QStringLiteral("Бележката на статиите"), input.line.note, textbound::Text},
        {QStringLiteral("Основанието за ДДС"), input.extras.vatBasis, textbound::Name},
        {QStringLiteral("Причината за известието"), input.extras.noteReason, textbound::Text},
        {QStringLiteral("Мястото на издаване"), input.extras.place, textbound::Short},
        {QStringLiteral("Начинът на плащане"), input.extras.paymentMethod, textbound::Short},
        {QStringLiteral("Съставителят"), input.extras.composer, textbound::Name},
        {QStringLiteral("Получателят"), input.extras.recipient, textbound::Name},
    });
    for (qsizetype i = 0; refusal.isEmpty() && i < entries.size(); ++i) {
        const EntryLine &line = entries.at(i);
        // Named only when one is past its bound: a save may carry many lines.
        if (line.note.size() <= textbound::Text && line.debit.size() <= textbound::Code
            && line.credit.size() <= textbound::Code && line.unit.size() <= textbound::Code)
            continue;
        const QString n = QString::number(i + 1);
        refusal = textBoundRefusal({
            {QStringLiteral("Бележката на статия %1").arg(n), line.note, textbound::Text},
            {QStringLiteral("Дебитът на статия %1").arg(n), line.debit, textbound::Code},
            {QStringLiteral("Кредитът на статия %1").arg(n), line.credit, textbound::Code},
            {QStringLiteral("Мярката на статия %1").arg(n), line.unit, textbound::Code},
        });
    }
    for (qsizetype i = 0; refusal.isEmpty() && i < input.lines.size(); ++i) {
        const DocLine &line = input.lines.at(i);
        if (line.description.size() <= textbound::Text && line.unit.size() <= textbound::Code
            && line.account.size() <= textbound::Code)
            continue;
        const QString n = QString::number(i + 1);
        refusal = textBoundRefusal({
            {QStringLiteral("Описанието на ред %1").arg(n), line.description, textbound::Text},
            {QStringLiteral("Мярката на ред %1").arg(n), line.unit, textbound::Code},
            {QStringLiteral("Сметката на ред %1").arg(n), line.account, textbound::Code},
        });
    }
    return refusal;
}

// The checks of a form's document before anything is built: date, number, partner and currency.
QString checkHeader(const DocumentService &service, const DocumentInput &input, const DocType &type, DocKind kind)
{
    QString refusal = service.checkDate(input.date);
    if (!refusal.isEmpty())
        return refusal;
    if (!type.isAuto() && input.number.trimmed().isEmpty())
        return NoNumber;
    const bool invoice = isInvoiceKind(kind);
    if (invoice && input.partnerId < 1)
        return QStringLiteral("Изберете контрагент.");
    if (!input.extras.inCurrency())
        return {};
    if (!invoice)
        return QStringLiteral("Валута се избира за фактури, известия и протоколи.");
    if (input.extras.fxRate.micros < 1)
        return QStringLiteral("Въведете курса на %1: колко единици са 1 EUR.").arg(input.extras.currency);
    if (!service.database
             .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM currencies WHERE code = ? AND active = 1)"),
                     {input.extras.currency})
             .toBool())
        return QStringLiteral("Валута %1 не е в номенклатурата на валутите.").arg(input.extras.currency);
    return {};
}

// The journal lines, VAT figures and VAT entries a form's document is built into.
struct DraftBody {
    Document doc;
    QList<VatEntry> entries;
    Money fxBase;
    Money fxVat;
};

// The body from goods lines; empty, or the refusal.
QString bodyFromLines(const DocumentService &service, const DocumentInput &input, DocKind kind, DraftBody &body)
{
    // A kind without goods lines is refused there.
    DocumentService::BuiltLines built = service.buildLines(input, kind, false);
    if (!built.error.isEmpty())
        return built.error;
    body.fxBase = built.fxBase;
    body.fxVat = built.fxVat;
    body.doc.vatBase = built.vatBase;
    body.doc.vatAmount = built.vatAmount;
    body.doc.vatRate = built.vatRate;
    body.doc.lines = std::move(built.entryLines);
    body.doc.docLines = std::move(built.docLines);
    body.entries = std::move(built.vatEntries);
    return {};
}

// The body from the single amount, with the VAT entry of its deal; empty, or the refusal.
QString bodyFromSingle(const DocumentService &service, const DocumentInput &input, const DocType &type,
                       const PostingInput &posting, DraftBody &body)
{
    SingleAmount single = buildSingle(service, input, type.kind, posting);
    if (!single.refusal.isEmpty())
        return single.refusal;
    if (!single.built.error.isEmpty())
        return single.built.error;
    body.fxBase = single.fxBase;
    body.fxVat = single.fxVat;
    body.doc.vatBase = single.built.base;
    body.doc.vatAmount = single.built.vat;
    body.doc.vatRate = single.built.vatRate;
    body.doc.lines = std::move(single.built.lines);
    if (!single.deal.isEmpty() && single.built.base) {
        VatEntry entry;
        entry.dealCode = single.deal;
        entry.base = *single.built.base;
        entry.vat = single.built.vat.value_or(Money{});
        entry.rate = single.built.vatRate.value_or(Decimal{0});
        const DocumentKind *row = documentKind(type.kind);
        entry.period = vatPeriodOf(service, input.date, row ? row->dealSide : QString());
        entry.userChosen = !input.deal.isEmpty();
        if (single.partial)
            entry.deductible = single.built.deductible;
        body.entries.append(entry);
    }
    return {};
}

// The stored draft with the newly built lines and VAT figures; empty, or the refusal.
QString overStored(const DocumentService &service, qint64 documentId, Document &doc)
{
    std::optional<Document> stored;
    const QString refusal = loadDraft(service, documentId, stored);
    if (!refusal.isEmpty())
        return refusal;
    QList<EntryLine> lines = std::move(doc.lines);
    QList<DocLine> docLines = std::move(doc.docLines);
    const auto base = doc.vatBase;
    const auto amount = doc.vatAmount;
    const auto rate = doc.vatRate;
    doc = *stored;
    doc.lines = std::move(lines);
    doc.docLines = std::move(docLines);
    doc.vatBase = base;
    doc.vatAmount = amount;
    doc.vatRate = rate;
    return {};
}

// A note to an invoice, a copy of one or its draft saved again from the form (which shows no invoice, the draft
// keeping it), books its partner on the account the invoice's item stands on, as the note issued from the invoice.
void standOnNotedInvoice(const DocumentService &service, const DocumentInput &input, DocKind kind, Document &doc)
{
    qint64 invoiceId = input.extras.relatedDocId;
    if (invoiceId < 1 && input.id >= 1)
        invoiceId = doc.extras.relatedDocId; // the stored draft's, read by overStored
    if (invoiceId < 1)
        return;
    SettlementService::standOnInvoicesAccount(
        doc.lines, service.repository.loadLines(invoiceId),
        kindHas(kind, &DocumentKind::isSale) ? SettlementSide::Receivable : SettlementSide::Payable);
}

// The header fields of a form's document; the currency fields only for a document in a foreign currency.
void fillHeader(Document &doc, const DocumentInput &input, const DocType &type, DocKind kind, const DraftBody &body)
{
    doc.typeCode = type.code;
    doc.kind = kind;
    doc.number = type.isAuto() ? QString() : input.number.trimmed();
    doc.date = input.date;
    doc.partnerId = input.partnerId;
    doc.partnerName = input.partnerLabel;
    doc.basis = input.basis.trimmed();
    doc.dueDate = input.dueDate;
    doc.extras = input.extras;
    if (input.extras.inCurrency()) {
        doc.extras.fxBase = body.fxBase;
        doc.extras.fxVat = body.fxVat;
    } else {
        doc.extras.currency.clear();
        doc.extras.fxRate = Decimal{0};
        doc.extras.fxBase = Money{};
        doc.extras.fxVat = Money{};
    }
    DocumentService::markCurrency(doc);
    doc.extras.cashVat = false;
}

// An invoice names its recipient's address: said of a partner who has none, which the invoice is saved without.
QString addressNote(const DocumentService &service, qint64 partnerId)
{
    // The partner's name when it has no address, else a null text.
    const QString key = QStringLiteral("unaddressed\n") + QString::number(partnerId);
    const QString name = service.database.remembered<QString>(key, [&] {
        const QVariant found = service.database.scalar(
            QStringLiteral("SELECT name FROM partners WHERE id = ? AND TRIM(COALESCE(address, '')) = ''"), {partnerId});
        return found.isValid() ? found.toString() : QString();
    });
    if (name.isNull())
        return {};
    return QStringLiteral("Контрагентът „%1“ няма адрес и фактурата е без адреса на получателя: попълнете го в "
                          "„Номенклатури › Контрагенти“.")
        .arg(name);
}

// What a save writes besides the draft and its settlements.
struct DraftWrite {
    bool formParts = false; // goods lines, extras, number range and VAT entries of a document from the form
    QList<VatEntry> entries;
    bool fourEyes = false; // posting refused to who entered the document
};

// The shared tail of a save, inside the caller's transaction (which holds the write lock and commits on success):
// analytics and partners of the journal lines, the draft with its parts and settlements, and its posting or the
// audit of the draft. No savepoint of its own: under one, SQLite would keep a journal of every page it writes.
SavedDocument writeAndPost(DocumentService &service, const DocumentInput &input, Document &doc,
                           const DocType &type, bool post, const DraftWrite &parts)
{
    const Database &database = service.database;
    AnalyticsService{database, service.user}.apply(doc.lines, input.line);
    SettlementService::ReadItems readItems = input.readItems;
    service.assignSettlementPartners(doc.lines, input.settlements, readItems);

    if (parts.formParts && input.rangeId >= 1
        && !database
                .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_number_ranges r JOIN doc_types t ON "
                                       "COALESCE(t.series, t.code) = r.type_code WHERE r.id = ? AND t.code = ? "
                                       "AND r.active = 1)"),
                        {input.rangeId, type.code})
                .toBool())
        return fail(QStringLiteral("Избраната серия не е активна серия за документи %1.").arg(type.code));
    // A sale without VAT names its legal basis on the invoice: the deal's own when the form gave none.
    if (parts.formParts && kindHas(doc.kind, &DocumentKind::isSale) && doc.extras.vatBasis.trimmed().isEmpty())
        doc.extras.vatBasis = VatService{database, service.user}.zeroRateBasis(parts.entries);
    const DraftStamp stamp{service.user, parts.formParts ? &doc.extras : nullptr, parts.formParts ? input.rangeId : 0};
    const bool fresh = doc.id < 1; // inserted now, with a new id: no goods lines of it yet
    QString refusal = writeDraft(service, doc, stamp, input.lineSources);
    if (!refusal.isEmpty())
        return fail(refusal);
    if (parts.formParts) {
        // A new draft has no goods lines to replace.
        if (input.id >= 1 || !doc.docLines.isEmpty())
            service.repository.replaceDocLines(doc.id, doc.docLines, fresh);
        const VatService vat{database, service.user};
        if (input.id < 1)
            vat.addEntries(doc.id, parts.entries);
        else if (!parts.entries.isEmpty())
            vat.setEntries(doc.id, parts.entries);
    }
    // A new draft that settles nothing has no settlements to replace or check.
    std::optional<QList<SettlementInput>> settled;
    if (input.id >= 1 || !input.settlements.isEmpty())
        settled = SettlementService{database, &readItems}.replaceForDraft(doc, input.settlements, fresh);

    if (post) {
        refusal = parts.fourEyes ? service.fourEyesDraftError(doc.id) : QString();
        if (!refusal.isEmpty())
            return fail(refusal);
        doc.createdBy = service.user;
        SavedDraft saved;
        saved.unsettled = input.id < 1 && input.settlements.isEmpty();
        saved.readItems = &readItems;
        if (settled)
            saved.settlementRows = &*settled;
        // A new draft holds the range and VAT entries just written (none from journal lines); one overwritten
        // keeps its old entries when the form gave none, and its old range when saved from journal lines.
        if (parts.formParts || input.id < 1)
            saved.rangeId = stamp.rangeId;
        if (input.id < 1 || !parts.entries.isEmpty())
            saved.vatEntries = parts.entries;
        const QString number = service.postInTransaction(doc, type, saved);
        SavedDocument written{OpResult{doc.id, {}}};
        written.reference = postedReference(doc, number);
        written.date = doc.date;
        written.posted = true;
        return written;
    }
    auditDraft(service, doc);
    SavedDocument written{OpResult{doc.id, {}}};
    written.reference = doc.reference();
    written.date = doc.date;
    return written;
}

} // namespace

QString DocumentService::applyVatDeal(const DocumentInput &input, const QString &kindKey, PostingInput &posting,
                                      QString *dealCode) const
{
    if (dealCode)
        dealCode->clear();
    const DocumentKind *row = documentKind(kindKey);
    if (!row)
        return unplacedKind(kindKey);
    if (!row->isInvoice())
        return {};
    const QString side = row->dealSide;
    if (side.isEmpty())
        return noDealSide(kindKey);
    const QString country = partnerCountry(*this, input.partnerId);
    const QString countryOrBg = country.isEmpty() ? QStringLiteral("BG") : country;
    QString code = input.deal;
    if (code.isEmpty()) {
        // Without an amount yet, the rate says whether it is taxed, as it does for a line.
        const bool taxed = posting.base.cents == 0 ? posting.vatRate.micros != 0
                                                   : posting.base.percent(posting.vatRate).cents != 0;
        code = VatService::defaultDeal(kindKey, posting.vatRate.micros, taxed, countryOrBg);
        const DealChoice choice{row->value, input.date, input.partnerId, countryOrBg};
        code = postingeffects::defaultDeal(contextOf(*this), choice, code);
    }
    const std::optional<VatDeal> deal = VatService{database, user}.deal(code);
    if (!deal || !deal->active || deal->side != side)
        return dealRefusal(deal, side);
    if (side == dealside::Sale)
        posting.vatRate = VatService::saleRate(*deal, posting.vatRate);
    posting.noCredit = deal->noCredit;
    if (deal->purchaseVat == 13) {
        const int year = vatPeriodOf(*this, input.date, side).left(4).toInt();
        const std::optional<Decimal> c = postingeffects::creditShare(contextOf(*this), year);
        if (!c)
            return QStringLiteral("За %1 г. няма коефициент за частичен данъчен кредит. Въведете го от „ДДС › Още › "
                                  "Частичен данъчен кредит“.")
                .arg(year);
        posting.creditCoefficient = *c;
    }
    if (dealCode)
        *dealCode = code;
    return {};
}

PostingResult DocumentService::preview(const DocumentInput &input, QStringList *deals) const
{
    PostingInput posting = input.posting;
    const std::optional<DocType> type = repository.docType(input.typeCode);
    const QString kindKey = type ? type->kind : QString();
    if (type)
        posting.kind = storedDocKind(kindKey);
    const bool foreign = foreignAt(input.extras);
    if (!input.lines.isEmpty()) {
        const BuiltLines built = buildLines(input, posting.kind, false);
        if (deals) {
            for (const VatEntry &entry : built.vatEntries) {
                if (!deals->contains(entry.dealCode))
                    *deals << entry.dealCode;
            }
        }
        return previewOf(built, posting.kind, foreign);
    }

    SingleAmount single = buildSingle(*this, input, kindKey, posting);
    if (deals && !single.deal.isEmpty())
        *deals << single.deal;
    if (!single.refusal.isEmpty()) {
        if (input.partnerId >= 1)
            single.built.error = single.refusal;
        // Without a partner the deal is not known yet: the lines are shown as they are.
    }
    return single.built;
}

SavedDocument DocumentService::save(const DocumentInput &input, bool post)
{
    SavedDocument saved;
    // The write lock first: the checks and the write share one transaction (no lock taken and let go per read),
    // and what is checked stays true until the document is written.
    const OpResult result = transact(database, [&]() -> OpResult {
        const std::optional<DocType> type = repository.docType(input.typeCode);
        if (!type || type->numbering == docnumbering::Original)
            return fail(UnknownType);
        QString refusal = savingDenied(*this, *type, post);
        if (refusal.isEmpty())
            refusal = textsTooLong(*this, input, {});
        if (!refusal.isEmpty())
            return fail(refusal);
        const std::optional<DocKind> kind = docKindFromKey(type->kind);
        if (!kind)
            return fail(unplacedKind(type->kind));
        refusal = checkHeader(*this, input, *type, *kind);
        if (!refusal.isEmpty())
            return fail(refusal);

        PostingInput posting = input.posting;
        posting.kind = *kind;
        DraftBody body;
        refusal = input.lines.isEmpty() ? bodyFromSingle(*this, input, *type, posting, body)
                                        : bodyFromLines(*this, input, *kind, body);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!type->isAuto() && duplicatesChecked()
            && repository.isDuplicate(type->code, input.partnerId, input.number.trimmed(), input.id))
            return fail(DuplicateNumber);
        Document &doc = body.doc;
        if (input.id >= 1) {
            refusal = overStored(*this, input.id, doc);
            if (!refusal.isEmpty())
                return fail(refusal);
            // An invoice's VAT entries stay with its draft when the form gives none: it keeps an invoice's kind.
            if (isInvoiceKind(doc.kind) && !isInvoiceKind(*kind))
                return fail(QStringLiteral("Фактура не се записва като документ от друг вид: запишете нов документ."));
        }
        standOnNotedInvoice(*this, input, *kind, doc);
        fillHeader(doc, input, *type, *kind, body);
        if (const QString sign = creditNoteSignRefusal(doc); !sign.isEmpty())
            return fail(sign);
        if (doc.extras.composer.trimmed().isEmpty())
            doc.extras.composer = issuerOf(*this, *kind);
        DraftChange change{type->code, doc, body.entries, input.ossCountry};
        refusal = postingeffects::draft(contextOf(*this), change);
        if (!refusal.isEmpty())
            return fail(refusal);
        // What lowers the credit is posted in the month of its date alone: its draft stands there too, and is told,
        // while that month is filed, why it cannot be posted.
        QString filedCredit;
        if (staysInItsMonth(*this, doc, body.entries)) {
            for (VatEntry &entry : body.entries)
                entry.period = isoDate(doc.date).left(7);
            if (VatService{database, user}.isFiled(doc.date.year(), doc.date.month()))
                filedCredit = filedCreditRefusal(doc);
        }
        saved = writeAndPost(*this, input, doc, *type, post, DraftWrite{true, body.entries, true});
        if (saved.ok() && kindHas(*kind, &DocumentKind::isSale))
            saved.note = addressNote(*this, input.partnerId);
        if (saved.ok() && !post && !filedCredit.isEmpty())
            saved.note = filedCredit;
        return saved;
    }, {Transaction::Begin::Immediate, TooLarge});
    return result.ok() ? saved : SavedDocument(result);
}

SavedDocument DocumentService::saveLines(const DocumentInput &input, const QList<EntryLine> &lines, bool post)
{
    try {
        // The write lock first, as for a save from the form (a caller's own transaction already holds it).
        std::optional<Transaction> tx;
        if (!inCallersTransaction || database.depth == 0)
            tx.emplace(database, Transaction::Begin::Immediate);
        const std::optional<DocType> type = repository.docType(input.typeCode);
        if (!type || !type->isAuto())
            return fail(UnknownType);
        QString refusal = savingDenied(*this, *type, post);
        if (refusal.isEmpty())
            refusal = textsTooLong(*this, input, lines);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (inCallersTransaction && !post && input.date.isValid()) {
            const qint32 month = input.date.year() * 12 + input.date.month();
            auto checked = checkedMonths.constFind(month);
            if (checked == checkedMonths.cend())
                checked = checkedMonths.insert(month, checkDate(input.date));
            refusal = *checked;
        } else {
            refusal = checkDate(input.date);
        }
        if (!refusal.isEmpty())
            return fail(refusal);
        if (lines.isEmpty())
            return fail(QStringLiteral("Документ без статии не може да бъде записан."));
        for (const EntryLine &line : lines) {
            if (line.amount.cents < 1 || line.debit.isEmpty() || line.credit.isEmpty() || line.debit == line.credit)
                return fail(QStringLiteral("Невалидна статия: %1").arg(line.note));
        }

        Document doc;
        if (input.id >= 1) {
            std::optional<Document> stored;
            refusal = loadDraft(*this, input.id, stored);
            if (!refusal.isEmpty())
                return fail(refusal);
            if (isInvoiceKind(stored->kind))
                return fail(QStringLiteral("Фактура се променя от формата за фактури."));
            doc = *stored;
        }
        const std::optional<DocKind> kind = docKindFromKey(type->kind);
        if (!kind)
            return fail(unplacedKind(type->kind));
        doc.typeCode = type->code;
        doc.kind = *kind;
        doc.date = input.date;
        doc.partnerId = input.partnerId;
        doc.partnerName = input.partnerLabel;
        doc.basis = input.basis.trimmed();
        doc.lines = lines;
        const SavedDocument result = writeAndPost(*this, input, doc, *type, post, DraftWrite{});
        if (result.ok() && tx)
            tx->commit();
        return result;
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        return fail(TooLarge);
    }
}

} // namespace tuvel
