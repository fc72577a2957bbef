#include "documents.h"

#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/taxsets.h"
#include "core/textbound.h"
#include "services/analytics.h"
#include "services/documentparts.h"
#include "services/settlements.h"
#include "services/support.h"

#include <QHash>

#include <algorithm>
#include <functional>

// Credit and debit notes to posted sales invoices.

namespace tuvel {

using namespace documentparts;

namespace {

const QString &CreditType = doctype::CreditNote;
const QString &DebitType = doctype::DebitNote;
const QString &SalesInvoice = doctype::SalesInvoice;

const QString WhollyCredited = QStringLiteral("Към фактурата вече има кредитно известие или сторно.");
const QString WhollyReversed = QStringLiteral("Фактурата е сторнирана изцяло.");
const QString WhollyNoted = QStringLiteral("Фактурата е кредитирана изцяло.");

// A note's reason, which it must state and which is a paragraph at most.
QString reasonRefusal(const QString &reason)
{
    if (reason.isEmpty())
        return QStringLiteral("Въведете основанието за издаване на известието.");
    return textBoundRefusal(QStringLiteral("Основанието за известието"), reason, textbound::Text);
}

// The posted sales invoice a note corrects (`whole`: the note of the whole invoice); empty, or the refusal.
QString invoiceFor(const DocumentService &service, qint64 invoiceId, const QDate &date, const QString &onlySales,
                   bool whole, std::optional<Document> &invoice)
{
    const QString refusal = loadFor(service, invoiceId, rights::DocumentOp::Post, invoice, onlySales);
    if (!refusal.isEmpty())
        return refusal;
    if (invoice->typeCode != SalesInvoice)
        return onlySales;
    if (!invoice->posted)
        return QStringLiteral("Фактурата не е осчетоводена.");
    // A storno or the credit note of the whole invoice names it.
    if (invoice->hasStorno)
        return whole                                                        ? WhollyCredited
               : service.repository.reversalType(invoice->id) == CreditType ? WhollyNoted
                                                                            : WhollyReversed;
    if (const QString refusal = service.checkDate(date); !refusal.isEmpty())
        return refusal;
    if (date < invoice->date)
        return QStringLiteral("Известието не може да е с дата преди фактурата.");
    return {};
}

QString noteTypeName(bool credit)
{
    return credit ? QStringLiteral("Кредитно известие") : QStringLiteral("Дебитно известие");
}

// What refuses a note of lines of the type to the invoice on the date, a credit note of `lowers` (in the invoice's
// currency, where known) after a write-off too; the invoice is read.
QString noteLinesRefusal(const DocumentService &service, const QString &typeCode, qint64 invoiceId, const QDate &date,
                         std::optional<Document> &invoice, Money lowers = {})
{
    const bool credit = typeCode == CreditType;
    const QString onlySales = QStringLiteral("%1 се издава към фактура за продажба.").arg(noteTypeName(credit));
    QString refusal = invoiceFor(service, invoiceId, date, onlySales, false, invoice);
    if (refusal.isEmpty() && credit)
        refusal = SettlementService{service.database}.writtenOffProblem(invoice->id, lowers);
    return refusal;
}

QString monthText(const QDate &date)
{
    return date.toString(QStringLiteral("MM.yyyy"));
}

QString filedNote(const QDate &date)
{
    return QStringLiteral("ДДС за %1 е подаден в НАП. Издайте известието с дата в неподаден период.")
        .arg(monthText(date));
}

// The invoice's deal at the rate: of its entry at that rate, or where several deals share the rate, of the one of
// the greatest base (the first of equal ones); empty where no entry is at the rate.
QString dealAtRate(const QList<VatEntry> &entries, const Decimal &rate)
{
    const VatEntry *found = nullptr;
    for (const VatEntry &entry : entries) {
        if (entry.rate == rate && (!found || entry.base > found->base))
            found = &entry;
    }
    return found ? found->dealCode : QString();
}

// The account of the invoice's lines declared under the deal at the rate that holds the greatest base of them (the
// first of equal ones); empty where none is.
QString accountAt(const QList<DocLine> &lines, const QList<VatEntry> &entries, const QString &deal, const Decimal &rate)
{
    QList<std::pair<QString, qint64>> bases; // account, base, in the lines' order
    for (const DocLine &line : lines) {
        if (line.vatRate != rate || VatService::declaredDeal(entries, line.dealCode, rate) != deal)
            continue;
        const auto at = std::find_if(bases.begin(), bases.end(), [&](const auto &b) { return b.first == line.account; });
        if (at == bases.end())
            bases.append({line.account, line.base.cents});
        else
            at->second += line.base.cents;
    }
    const auto found = std::max_element(bases.cbegin(), bases.cend(),
                                        [](const auto &a, const auto &b) { return a.second < b.second; });
    return found == bases.cend() ? QString() : found->first;
}

// The discount of the invoice's lines of the item at the price, when they all have the same one.
std::optional<Decimal> sharedDiscount(const QList<DocLine> &invoiceLines, qint64 itemId, const Decimal &price)
{
    std::optional<Decimal> shared;
    for (const DocLine &l : invoiceLines) {
        if (l.itemId != itemId || l.price != price)
            continue;
        if (shared && *shared != l.discount)
            return std::nullopt;
        shared = l.discount;
    }
    return shared;
}

// What refuses a line naming an invoice's line (numbered from 1) that is not one of the invoice's lines of its item.
QString namedLineRefusal(const Document &invoice, const QList<DocLine> &lines, const QList<int> &invoiceLines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int named = invoiceLines.value(i);
        if (named == 0)
            continue;
        const qint64 item = lines.at(i).itemId;
        if (named < 0 || named > invoice.docLines.size() || item <= 0 || invoice.docLines.at(named - 1).itemId != item)
            return QStringLiteral("Ред %1: на фактурата няма ред %2 с тази стока.").arg(i + 1).arg(named);
    }
    return {};
}

// The input of a note of the chosen lines: what a line lacks it takes from the invoice. A line of an item of the
// invoice takes the deal the invoice declares for the line it names, else for the item's line, the account of
// that line, and at that line's price its discount (of a line it does not name only when the item's lines at the
// price share one); any other the invoice's deal at its rate and the account of that deal's lines, as the note
// corrects that supply. A line under OSS charges the member state's rate of the invoice's entry.
DocumentInput noteInput(const VatService &vat, const QString &typeCode, const Document &invoice, const QDate &date,
                        const QList<DocLine> &lines, const QList<int> &invoiceLines)
{
    const QList<VatEntry> entries = vat.entries(invoice.id);
    QString fallbackDeal;
    std::optional<Decimal> ossRate;
    if (invoice.docLines.isEmpty()) {
        if (!entries.isEmpty())
            fallbackDeal = entries.first().dealCode;
        for (const VatEntry &entry : entries) {
            if (entry.dealCode == vatdeal::Oss)
                ossRate = entry.rate;
        }
    }
    const auto invoiceLineOf = [&](qint64 itemId) -> const DocLine * {
        const DocLine *found = nullptr;
        if (itemId > 0) {
            for (const DocLine &l : invoice.docLines) {
                if (l.itemId == itemId)
                    found = &l;
            }
        }
        return found;
    };
    DocumentInput input;
    input.typeCode = typeCode;
    input.date = date;
    input.partnerId = invoice.partnerId;
    input.extras.currency = invoice.extras.currency;
    input.extras.fxRate = invoice.extras.fxRate;
    input.lines = lines;
    for (qsizetype i = 0; i < input.lines.size(); ++i) {
        DocLine &line = input.lines[i];
        const int named = invoiceLines.value(i);
        const DocLine *source = named > 0 ? &invoice.docLines.at(named - 1) : invoiceLineOf(line.itemId);
        // The invoice's line keeps the deal it was posted with: the note takes the one the invoice declares now.
        if (line.dealCode.isEmpty() && source)
            line.dealCode = VatService::declaredDeal(entries, source->dealCode, source->vatRate);
        if (line.dealCode.isEmpty())
            line.dealCode = dealAtRate(entries, line.vatRate);
        if (line.dealCode.isEmpty())
            line.dealCode = fallbackDeal;
        if (line.account.isEmpty() && source)
            line.account = source->account;
        // At the price of the invoice's line the goods are priced as that line, less its discount.
        if (source && line.discount.micros == 0) {
            if (named > 0)
                line.discount = source->price == line.price ? source->discount : Decimal{};
            else
                line.discount = sharedDiscount(invoice.docLines, line.itemId, line.price).value_or(Decimal{});
        }
        if (line.account.isEmpty())
            line.account = accountAt(invoice.docLines, entries, line.dealCode, line.vatRate);
        if (line.account.isEmpty() && invoice.docLines.isEmpty() && !invoice.lines.isEmpty())
            line.account = invoice.lines.first().credit;
        if (line.dealCode == vatdeal::Oss && ossRate)
            line.vatRate = *ossRate;
    }
    return input;
}

// The note's journal lines take the invoice's analytics: a goods line of an item of the invoice those of the
// invoice's line of that item on its account, every other line those the invoice's lines share. An account keeps
// only the dimensions it is set to keep.
void followInvoiceDims(const AnalyticsService &analytics, const Document &invoice, const QList<DocLine> &docLines,
                       QList<EntryLine> &lines)
{
    const auto itemLine = [&](const DocLine &line) -> const EntryLine * {
        for (const EntryLine &l : invoice.lines) {
            if (line.itemId > 0 && l.itemId == line.itemId && l.credit == line.account)
                return &l;
        }
        return nullptr;
    };
    EntryLine shared;
    shared.dims = AnalyticsService::sharedDims(invoice.lines);
    // Of the lines' own, the goods lines come first, one for each line of a base, in their order.
    QList<EntryLine> taken(lines.size(), shared);
    qsizetype at = 0;
    for (const DocLine &line : docLines) {
        if (line.base.cents == 0 || at >= lines.size())
            continue;
        if (const EntryLine *source = itemLine(line))
            taken[at].dims = source->dims;
        ++at;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QList<EntryLine> one{lines.at(i)};
        analytics.apply(one, taken.at(i));
        lines[i] = one.first();
    }
}

// The account an invoice of one amount booked its VAT on: the credit of the line after its base's that carries the
// VAT; empty when there is none.
QString vatAccountOf(const Document &invoice)
{
    const Money vat = invoice.vatAmount.value_or(Money{});
    for (qsizetype i = 1; i < invoice.lines.size() && vat.cents != 0; ++i) {
        if (invoice.lines.at(i).amount == vat)
            return invoice.lines.at(i).credit;
    }
    return {};
}

// A note under OSS books the member state's tax on the invoice's account. The
// built VAT lines follow the entries that carry VAT, in their order.
void bookOssVat(const DocumentService::BuiltLines &built, const Document &invoice, Document &note)
{
    QStringList taxedDeals;
    for (const VatEntry &entry : built.vatEntries) {
        if (entry.vat.cents != 0)
            taxedDeals << entry.dealCode;
    }
    if (!taxedDeals.contains(vatdeal::Oss))
        return;
    const QString account = vatAccountOf(invoice);
    qsizetype group = 0;
    for (EntryLine &line : note.lines) {
        if (line.credit != PostingAccounts{}.outputVat)
            continue;
        if (taxedDeals.value(group++) == vatdeal::Oss && !account.isEmpty())
            line.credit = account;
    }
}

// What refuses the credit note of the whole invoice before it is written; the invoice and the note's type are
// read. The invoice's payments stay: what was paid becomes the partner's credit, as after a note of lines.
QString wholeNoteRefusal(const DocumentService &service, qint64 invoiceId, const QDate &date,
                         std::optional<Document> &invoice, std::optional<DocType> &type)
{
    const QString onlySales = QStringLiteral("Кредитно известие се издава само към фактура за продажба.");
    QString refusal = invoiceFor(service, invoiceId, date, onlySales, true, invoice);
    if (refusal.isEmpty()) {
        PostingContext context = contextOf(service);
        context.keepPayments = true;
        context.noteDate = date;
        refusal = postingeffects::reversalCheck(context, *invoice);
    }
    if (!refusal.isEmpty())
        return refusal;
    type = service.repository.docType(CreditType);
    if (!type)
        return QStringLiteral("Липсва вид документ „Кредитно известие“.");
    return {};
}

} // namespace

qint64 documentparts::notedInvoice(const Document &doc)
{
    if (doc.typeCode != CreditType && doc.typeCode != DebitType)
        return 0;
    return doc.extras.relatedDocId > 0 ? doc.extras.relatedDocId : 0;
}

void documentparts::bookNote(const PostingContext &context, const Document &note, qint64 invoiceId)
{
    postingeffects::note(context, note.id, invoiceId);
    if (note.typeCode == CreditType)
        postingeffects::returnLines(context, note, invoiceId);
}

QString documentparts::creditNoteSignRefusal(const Document &note)
{
    const bool credit = note.typeCode == CreditType || note.typeCode == doctype::ReceivedCreditNote;
    if (!credit || note.stornoOf > 0 || note.total().cents < 0)
        return {};
    return QStringLiteral("Кредитното известие намалява фактурата и сумата му е със знак минус: въведете "
                          "количествата или цените на редовете му със знак минус.");
}

QString documentparts::relatedNoteRefusal(const DocumentService &service, const Document &note)
{
    const qint64 invoiceId = notedInvoice(note);
    if (invoiceId == 0)
        return {};
    std::optional<Document> invoice;
    const Money amount = note.extras.inCurrency() ? note.extras.fxBase + note.extras.fxVat : note.total();
    const QString refusal = noteLinesRefusal(service, note.typeCode, invoiceId, note.date, invoice, -amount);
    if (!refusal.isEmpty() || note.typeCode != CreditType || !invoice->extras.inCurrency())
        return refusal;
    // Posted on its own day, as a note issued from the invoice then: a revaluation of the invoice posted since the
    // draft was made, dated by that day, did not count it.
    return SettlementService{service.database}.noteRevaluationProblem(invoiceId, amount, note.date);
}

QString DocumentService::creditNoteRefusal(qint64 invoiceId, const QDate &date) const
{
    std::optional<Document> invoice;
    std::optional<DocType> type;
    const QString refusal = wholeNoteRefusal(*this, invoiceId, date, invoice, type);
    if (!refusal.isEmpty())
        return refusal;
    if (VatService{database, user}.isFiled(date.year(), date.month()))
        return filedNote(date);
    return {};
}

DocumentService::NoteLedger DocumentService::creditNoteLedger(qint64 invoiceId, const QDate &date)
{
    // A trial: the write always answers a refusal, its own when the note was made, so the note is rolled back.
    static const QString Trial = QStringLiteral("Проба");
    NoteLedger ledger;
    const OpResult trial = transact(database, [&]() -> OpResult {
        const OpResult made = creditNote(invoiceId, date, Trial);
        if (!made.ok())
            return made;
        const QList<VatEntry> entries = VatService{database, user}.entries(made.id);
        if (entries.isEmpty())
            return fail(Trial);
        const QString kind =
            database.scalar(QStringLiteral("SELECT kind FROM documents WHERE id = ?"), {made.id}).toString();
        const auto coded =
            std::find_if(entries.cbegin(), entries.cend(), [](const VatEntry &e) { return !e.docCode.isEmpty(); });
        ledger.docCode = VatService::ledgerDocCode(kind, CreditType, false,
                                                   coded == entries.cend() ? QString() : coded->docCode);
        ledger.period = entries.first().period;
        ledger.inReturn =
            std::all_of(entries.cbegin(), entries.cend(), [](const VatEntry &e) { return e.inReturn; });
        return fail(Trial);
    });
    if (trial.error != Trial)
        ledger.refusal = trial.error;
    return ledger;
}

OpResult DocumentService::creditNote(qint64 invoiceId, const QDate &date, const QString &reason)
{
    return transact(database, [&]() -> OpResult {
        std::optional<Document> invoice;
        std::optional<DocType> type;
        const QString refusal = wholeNoteRefusal(*this, invoiceId, date, invoice, type);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The note states why it is issued, as a note of chosen lines does.
        const QString why = reason.simplified();
        if (const QString wrong = reasonRefusal(why); !wrong.isEmpty())
            return fail(wrong);

        Document doc;
        doc.typeCode = CreditType;
        doc.kind = DocKind::Sell;
        doc.date = date;
        doc.partnerId = invoice->partnerId;
        doc.partnerName = invoice->partnerName;
        doc.basis = QStringLiteral("Кредитно известие към ф-ра %1 от %2")
                        .arg(invoice->number, dateText(invoice->date));
        doc.stornoOf = invoice->id;
        doc.vatBase = -invoice->vatBase.value_or(Money{});
        doc.vatAmount = -invoice->vatAmount.value_or(Money{});
        doc.vatRate = invoice->vatRate;
        doc.lines = stornoLines(invoice->lines);
        for (EntryLine &line : doc.lines)
            line.note.replace(QStringLiteral("Сторно: "), QStringLiteral("Кредитно известие: "));

        doc.id = repository.insertDraft(doc);
        DocExtras extras;
        extras.composer = user;
        extras.noteReason = why;
        // The note corrects the same supply: it states the ground its invoice stated.
        extras.vatBasis = invoice->extras.vatBasis;
        // In the invoice's currency, so that the note lowers the item in that currency as well.
        if (invoice->extras.inCurrency()) {
            extras.currency = invoice->extras.currency;
            extras.fxRate = invoice->extras.fxRate;
            extras.fxBase = -invoice->extras.fxBase;
            extras.fxVat = -invoice->extras.fxVat;
        }
        repository.saveExtras(doc.id, extras);
        stampCreator(doc.id);
        copyVatEntries(invoice->id, doc.id, date, true);
        const VatService vat{database, user};
        if (const QString buyer = vat.viesBuyerRefusal(doc.id, vat.entries(doc.id)); !buyer.isEmpty())
            return fail(buyer);
        postingeffects::reverse(contextOf(*this), invoice->id, doc.id, date);
        if (vat.isFiled(date.year(), date.month()))
            return fail(filedNote(date));
        if (const QString filed = filedReversalMonth(*this, vat.entries(doc.id), date); !filed.isEmpty())
            return fail(filedNote(QDate::fromString(filed, QStringLiteral("MM.yyyy"))));
        // In the range the invoice's number came from while it has numbers, as a note of its lines.
        const qint64 sequence = repository.takeNoteNumber(CreditType, doc.id, invoice->id);
        const QString number = paddedNumber(sequence, type->padWidth);
        repository.markPosted(doc, number, sequence, user);
        writeAudit(database, user,
                   QStringLiteral("Издадено %1 към %2: %3").arg(postedReference(doc, number), invoice->reference(), why),
                   QStringLiteral("document"), doc.id);
        return OpResult{doc.id, {}};
    }, {Transaction::Begin::Immediate, TooLarge});
}

namespace {

// The invoice and its notes that stand, as a condition on documents d: a note reversed by a storno no longer counts.
QString standingOfInvoice()
{
    return QStringLiteral("d.status = ? AND (d.id = ? OR d.related_doc_id = ? OR (d.storno_of = ? AND d.type_code = ?)) "
                          "AND COALESCE(%1, '') <> ?")
        .arg(reversal::standingType(QStringLiteral("d.id")));
}

QVariantList standingValues(qint64 invoiceId)
{
    return {docstatus::Posted, invoiceId, invoiceId, invoiceId, doctype::CreditNote, doctype::Storno};
}

// The invoice with its notes that stand, of the base and VAT columns given. A protocol's own VAT is self-charged,
// owed to nobody.
Money balanceOf(const Database &database, qint64 invoiceId, const QString &base, const QString &vat)
{
    const QVariantList selfCharged = docKindKeys(&DocumentKind::selfCharged);
    return Money{database
                     .scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(d.%2, 0) + CASE WHEN %1 "
                                            "THEN 0 ELSE COALESCE(d.%3, 0) END), 0) FROM documents d WHERE ")
                                     .arg(kindsIn(QStringLiteral("d.kind"), selfCharged), base, vat)
                                 + standingOfInvoice(),
                             selfCharged + standingValues(invoiceId))
                     .toLongLong()};
}

QString groupKey(const QString &deal, const Decimal &rate)
{
    return deal + QLatin1Char('|') + QString::number(rate.micros);
}

// A rate group's base and VAT, in euro and in the invoice's currency.
struct GroupSums {
    Money base;
    Money vat;
    Money fxBase;
    Money fxVat;
};

// What remains of each rate group of the invoice's lines after its notes that stand, by the deal the invoice
// declares for them.
QHash<QString, GroupSums> remainingGroups(const Database &database, qint64 invoiceId)
{
    const QList<VatEntry> entries = VatService{database, {}}.entries(invoiceId);
    QHash<QString, GroupSums> rests;
    database.each(QStringLiteral("SELECT l.deal_code, l.vat_rate_micros, SUM(l.base_cents), SUM(l.vat_cents), "
                                 "SUM(COALESCE(l.fx_base_cents, 0)), SUM(COALESCE(l.fx_vat_cents, 0)) FROM "
                                 "document_lines l JOIN documents d ON d.id = l.document_id WHERE ")
                      + standingOfInvoice() + QStringLiteral(" GROUP BY l.deal_code, l.vat_rate_micros"),
                  standingValues(invoiceId), [&](const SqlRow &row) {
                      const Decimal rate{row.integer(1)};
                      GroupSums &rest = rests[groupKey(VatService::declaredDeal(entries, row.text(0), rate), rate)];
                      rest.base += Money{row.integer(2)};
                      rest.vat += Money{row.integer(3)};
                      rest.fxBase += Money{row.integer(4)};
                      rest.fxVat += Money{row.integer(5)};
                  });
    return rests;
}

// A credit note that takes all that remains of a rate group of the invoice, of its base in the invoice's currency
// for one in a currency, takes what remains of the group's VAT, and of its euro base in a currency, so that the
// invoice comes to nought; the group's last line takes the difference, as it takes a group's rounding. Its journal
// lines follow: a goods line for each line of a base, then a VAT line for each group of VAT, in their order.
void takeWhatRemains(const Database &database, const Document &invoice, DocumentService::BuiltLines &built)
{
    static const PostingAccounts accounts;
    const QHash<QString, GroupSums> rests = remainingGroups(database, invoice.id);
    const bool inCurrency = invoice.extras.inCurrency();
    QStringList keys;
    QList<GroupSums> sums;
    QList<qsizetype> lastOf;
    QList<qsizetype> goodsEntry(built.docLines.size(), -1);
    qsizetype entries = 0;
    for (qsizetype i = 0; i < built.docLines.size(); ++i) {
        const DocLine &line = built.docLines.at(i);
        if (line.base.cents != 0)
            goodsEntry[i] = entries++;
        const QString key = groupKey(line.dealCode, line.vatRate);
        qsizetype g = keys.indexOf(key);
        if (g < 0) {
            g = keys.size();
            keys << key;
            sums << GroupSums{};
            lastOf << i;
        }
        sums[g].base += line.base;
        sums[g].vat += line.vat;
        sums[g].fxBase += line.fxBase;
        sums[g].fxVat += line.fxVat;
        lastOf[g] = i;
    }
    QList<qsizetype> emptied;
    for (qsizetype g = 0; g < keys.size(); ++g) {
        const qsizetype vatEntry = sums.at(g).vat.cents == 0 ? -1 : entries++;
        const auto rest = rests.constFind(keys.at(g));
        if (rest == rests.constEnd())
            continue;
        const GroupSums &sum = sums.at(g);
        const bool takesAll = inCurrency ? rest->fxBase.cents != 0 && sum.fxBase == -rest->fxBase
                                         : rest->base.cents != 0 && sum.base == -rest->base;
        if (!takesAll)
            continue;
        const Money baseMore = -rest->base - sum.base;
        const Money vatMore = -rest->vat - sum.vat;
        const Money fxVatMore = inCurrency ? -rest->fxVat - sum.fxVat : Money{};
        DocLine &last = built.docLines[lastOf.at(g)];
        const qsizetype goods = goodsEntry.at(lastOf.at(g));
        // Only where the lines carry what changes: a base to add to and a VAT line.
        if ((baseMore.cents != 0 && goods < 0) || (vatMore.cents != 0 && vatEntry < 0)
            || std::max(goods, vatEntry) >= built.entryLines.size()
            || (vatEntry >= 0 && built.entryLines.at(vatEntry).credit != accounts.outputVat))
            continue;
        last.base += baseMore;
        last.vat += vatMore;
        last.fxVat += fxVatMore;
        if (goods >= 0)
            built.entryLines[goods].amount += baseMore;
        if (vatEntry >= 0) {
            built.entryLines[vatEntry].amount += vatMore;
            if (built.entryLines.at(vatEntry).amount.cents == 0)
                emptied << vatEntry;
        }
        for (VatEntry &entry : built.vatEntries) {
            if (groupKey(entry.dealCode, entry.rate) == keys.at(g)) {
                entry.base += baseMore;
                entry.vat += vatMore;
                break;
            }
        }
        built.vatBase = built.vatBase.value_or(Money{}) + baseMore;
        built.vatAmount = built.vatAmount.value_or(Money{}) + vatMore;
        built.total += baseMore + vatMore;
        built.fxVat += fxVatMore;
    }
    std::sort(emptied.begin(), emptied.end(), std::greater<>());
    for (const qsizetype at : emptied)
        built.entryLines.removeAt(at);
}

} // namespace

Money DocumentService::invoiceBalance(qint64 invoiceId) const
{
    return balanceOf(database, invoiceId, QStringLiteral("vat_base_cents"), QStringLiteral("vat_amount_cents"));
}

Money DocumentService::invoiceBalanceInItsCurrency(qint64 invoiceId) const
{
    const std::optional<Document> invoice = repository.load(invoiceId);
    if (!invoice || !invoice->extras.inCurrency())
        return invoiceBalance(invoiceId);
    return balanceOf(database, invoiceId, QStringLiteral("fx_base_cents"), QStringLiteral("fx_vat_cents"));
}

OpResult DocumentService::creditNoteLines(qint64 invoiceId, const QDate &date, const QList<DocLine> &lines,
                                          const QString &reason, const QList<int> &invoiceLines)
{
    return noteLines(CreditType, invoiceId, date, lines, reason, invoiceLines);
}

OpResult DocumentService::debitNoteLines(qint64 invoiceId, const QDate &date, const QList<DocLine> &lines,
                                         const QString &reason, const QList<int> &invoiceLines)
{
    return noteLines(DebitType, invoiceId, date, lines, reason, invoiceLines);
}

OpResult DocumentService::noteLines(const QString &typeCode, qint64 invoiceId, const QDate &date,
                                    const QList<DocLine> &lines, const QString &reason, const QList<int> &invoiceLines)
{
    const bool credit = typeCode == CreditType;
    const QString typeName = noteTypeName(credit);
    return transact(database, [&]() -> OpResult {
        // The write lock first: the balance checked below stays what it is until the note is posted.
        std::optional<Document> invoice;
        QString refusal = noteLinesRefusal(*this, typeCode, invoiceId, date, invoice);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString why = reason.simplified();
        if (const QString wrong = reasonRefusal(why); !wrong.isEmpty())
            return fail(wrong);
        const std::optional<DocType> type = repository.docType(typeCode);
        if (!type)
            return fail(QStringLiteral("Липсва вид документ „%1“.").arg(typeName));
        const VatService vat{database, user};
        if (vat.isFiled(date.year(), date.month()))
            return fail(filedNote(date));

        if (const QString named = namedLineRefusal(*invoice, lines, invoiceLines); !named.isEmpty())
            return fail(named);
        const DocumentInput input = noteInput(vat, typeCode, *invoice, date, lines, invoiceLines);
        BuiltLines built = buildLines(input, DocKind::Sell, credit);
        if (!built.error.isEmpty())
            return fail(built.error);
        if (credit)
            takeWhatRemains(database, *invoice, built);
        const Money total = built.vatBase.value_or(Money{}) + built.vatAmount.value_or(Money{});
        if (credit) {
            // A credit note lowers what the invoice charges: a line of a negative quantity or price may take part,
            // but not turn it into a debit note.
            if (total.cents >= 0)
                return fail(QStringLiteral("Кредитното известие трябва да намалява фактурата: количествата и цените "
                                           "в него трябва да са положителни."));
            // In the invoice's currency for an invoice in one, as the note counts its lines.
            const bool inCurrency = invoice->extras.inCurrency();
            const Money stated = inCurrency ? built.fxBase + built.fxVat : total;
            const Money balance = inCurrency ? invoiceBalanceInItsCurrency(invoice->id) : invoiceBalance(invoice->id);
            if (balance < -stated)
                return fail(QStringLiteral("Известието е за %1 %3, а от фактурата остават %2 %3.")
                                .arg((-stated).toString(), balance.toString(),
                                     inCurrency ? invoice->extras.currency : QStringLiteral("EUR")));
            // Past the invoice's own item, onto a debit note written off.
            refusal = SettlementService{database}.writtenOffProblem(invoice->id, -stated);
            if (!refusal.isEmpty())
                return fail(refusal);
            if (invoice->extras.inCurrency()) {
                refusal = SettlementService{database}.noteRevaluationProblem(invoice->id, built.fxBase + built.fxVat,
                                                                             date);
                if (!refusal.isEmpty())
                    return fail(refusal);
            }
        }

        Document note;
        note.typeCode = type->code;
        note.kind = DocKind::Sell;
        note.date = date;
        note.partnerId = invoice->partnerId;
        note.partnerName = invoice->partnerName;
        note.basis = QStringLiteral("%1 към ф-ра %2 от %3")
                         .arg(typeName, invoice->number, dateText(invoice->date));
        if (!credit) {
            const qint64 days = invoice->dueDate.isValid() ? invoice->date.daysTo(invoice->dueDate) : 30;
            note.dueDate = date.addDays(days);
        }
        note.vatBase = built.vatBase;
        note.vatAmount = built.vatAmount;
        note.vatRate = built.vatRate;
        note.lines = built.entryLines;
        note.docLines = built.docLines;
        SettlementService::standOnInvoicesAccount(note.lines, invoice->lines, SettlementSide::Receivable);
        followInvoiceDims(AnalyticsService{database, user}, *invoice, note.docLines, note.lines);
        note.extras.relatedDocId = invoice->id;
        note.extras.noteReason = why;
        note.extras.composer = user;
        note.extras.vatBasis = invoice->extras.vatBasis;
        bookOssVat(built, *invoice, note);
        if (invoice->extras.inCurrency()) {
            note.extras.currency = invoice->extras.currency;
            note.extras.fxRate = invoice->extras.fxRate;
            note.extras.fxBase = built.fxBase;
            note.extras.fxVat = built.fxVat;
            markCurrency(note);
        }

        note.id = repository.insertDraft(note);
        repository.replaceDocLines(note.id, note.docLines);
        repository.saveExtras(note.id, note.extras);
        stampCreator(note.id);
        vat.setEntries(note.id, built.vatEntries);
        // What refuses posting a document refuses the note too: a debit note counts against the customer's credit
        // limit as an invoice does.
        PostingContext context = contextOf(*this);
        context.unsettled = true;
        if (const QString problem = postingeffects::check(context, note); !problem.isEmpty())
            return fail(problem);
        if (const QString buyer = vat.viesBuyerRefusal(note.id, built.vatEntries); !buyer.isEmpty())
            return fail(buyer);
        bookNote(contextOf(*this), note, invoice->id);
        const qint64 sequence = repository.takeNoteNumber(type->code, note.id, invoice->id);
        const QString number = paddedNumber(sequence, type->padWidth);
        repository.markPosted(note, number, sequence, user);
        writeAudit(database, user,
                   QStringLiteral("Издадено %1 към %2 за %3 EUR: %4")
                       .arg(postedReference(note, number), invoice->reference(), total.toString(), why),
                   QStringLiteral("document"), note.id);
        return OpResult{note.id, {}};
    }, {Transaction::Begin::Immediate, TooLarge});
}

} // namespace tuvel
