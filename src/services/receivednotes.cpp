#include "documents.h"

#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/textbound.h"
#include "services/analytics.h"
#include "services/assetlife.h"
#include "services/chart.h"
#include "services/documentparts.h"
#include "services/settlements.h"
#include "services/stock.h"
#include "services/stocklayers.h"
#include "services/support.h"

// The credit and debit notes a supplier sends to a posted purchase invoice, entered by their amount; a note to an
// intra-Community acquisition or a reverse-charge supply changes the base and the self-charged VAT of its protocol
// through a protocol of its own.

namespace tuvel {

using namespace documentparts;

namespace {

// The posted purchase invoice or protocol a supplier's note corrects; empty, or the refusal.
QString purchaseFor(const DocumentService &service, qint64 invoiceId, std::optional<Document> &invoice)
{
    const QString onlyPurchases = QStringLiteral("Полученото известие се въвежда към фактура за покупка.");
    const QString refusal = loadFor(service, invoiceId, rights::DocumentOp::Post, invoice, onlyPurchases);
    if (!refusal.isEmpty())
        return refusal;
    const bool protocol = invoice->typeCode == doctype::ReverseCharge && invoice->extras.relatedDocId == 0;
    if ((invoice->typeCode != doctype::PurchaseInvoice && !protocol) || invoice->stornoOf > 0)
        return onlyPurchases;
    if (!invoice->posted)
        return QStringLiteral("Фактурата не е осчетоводена.");
    if (invoice->hasStorno)
        return QStringLiteral("Фактурата е сторнирана изцяло.");
    return {};
}

// The checks of the note's own fields; empty, or the refusal.
QString noteRefusal(const DocumentService &service, const Document &invoice, const ReceivedNote &note)
{
    const QString tooLong = textBoundRefusal({
        {QStringLiteral("Номерът на известието"), note.number.trimmed(), textbound::Code},
        {QStringLiteral("Основанието"), note.reason.simplified(), textbound::Text},
    });
    if (!tooLong.isEmpty())
        return tooLong;
    if (note.number.trimmed().isEmpty())
        return QStringLiteral("Въведете номера на известието.");
    if (!note.issued.isValid() || !note.received.isValid())
        return QStringLiteral("Въведете датата на известието и датата, на която е получено.");
    if (note.issued < invoice.date)
        return QStringLiteral("Известието не може да е с дата преди фактурата.");
    if (note.received < note.issued)
        return QStringLiteral("Известието не може да е получено преди датата си.");
    if (const QString closed = service.checkDate(note.received); !closed.isEmpty())
        return closed;
    if (note.reason.simplified().isEmpty())
        return QStringLiteral("Въведете основанието за издаване на известието.");
    if (note.base.cents < 1)
        return QStringLiteral("Въведете с колко се променя данъчната основа, сума по-голяма от нула.");
    if (!withinAmountBound(note.base.cents))
        return amountBoundRefusal(note.base);
    return {};
}

// The VAT deal of the invoice for the rate: that of its entry of the rate, else of its first entry.
QString dealOf(const QList<VatEntry> &entries, const Decimal &rate)
{
    for (const VatEntry &e : entries) {
        if (e.rate == rate)
            return e.dealCode;
    }
    return entries.isEmpty() ? QString() : entries.first().dealCode;
}

// The invoice's account of the tax base: its first journal line's debit.
QString baseAccountOf(const Document &invoice)
{
    return invoice.lines.isEmpty() ? QString() : invoice.lines.first().debit;
}

// Whether a protocol of the partner's that no storno takes back already names the supplier's note.
bool protocolNamesNote(const Database &db, qint64 partnerId, const QString &named)
{
    static const QString sql =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? AND d.partner_id = ? "
                       "AND d.related_doc_id IS NOT NULL AND d.status = ? AND substr(d.basis, 1, length(?)) = ? AND ")
        + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')');
    return db.scalar(sql, {doctype::ReverseCharge, partnerId, docstatus::Posted, named, named}).toBool();
}

// The note's journal lines take the analytics of what they change: those the invoice's lines of the base on the
// note's account share, or where the invoice has no line on that account, those all its lines share. An account
// keeps only the dimensions it is set to keep.
void followPurchaseDims(const AnalyticsService &analytics, const Document &invoice, const QString &account,
                        QList<EntryLine> &lines)
{
    QList<EntryLine> onAccount;
    for (const EntryLine &l : invoice.lines) {
        if (l.debit == account)
            onAccount << l;
    }
    EntryLine shared;
    shared.dims = AnalyticsService::sharedDims(onAccount.isEmpty() ? invoice.lines : onAccount);
    analytics.apply(lines, shared);
}

QList<EntryLine> negatedLines(const QList<EntryLine> &lines, const QString &prefix)
{
    QList<EntryLine> result;
    for (EntryLine l : lines) {
        l.amount = -l.amount;
        l.note = prefix + l.note;
        result.append(std::move(l));
    }
    return result;
}

} // namespace

OpResult DocumentService::receivedNote(qint64 invoiceId, const ReceivedNote &note)
{
    const QString typeCode = note.credit ? doctype::ReceivedCreditNote : doctype::ReceivedDebitNote;
    const QString typeName = note.credit ? QStringLiteral("Кредитно известие") : QStringLiteral("Дебитно известие");
    return transact(database, [&]() -> OpResult {
        // The write lock first: the invoice's balance checked below stays what it is until the note is posted.
        std::optional<Document> invoice;
        QString refusal = purchaseFor(*this, invoiceId, invoice);
        if (refusal.isEmpty() && note.credit)
            refusal = SettlementService{database}.writtenOffProblem(invoice->id);
        if (refusal.isEmpty())
            refusal = noteRefusal(*this, *invoice, note);
        if (!refusal.isEmpty())
            return fail(refusal);
        // A note to a protocol is self-charged with a protocol of its own, which names the note.
        const bool protocol = invoice->typeCode == doctype::ReverseCharge;
        const std::optional<DocType> type = repository.docType(protocol ? doctype::ReverseCharge : typeCode);
        if (!type)
            return fail(QStringLiteral("Липсва вид документ „%1“.").arg(typeName));
        const QString number = note.number.trimmed();
        const QString named = QStringLiteral("%1 № %2 от ").arg(typeName, number);
        if (duplicatesChecked()
            && (protocol ? protocolNamesNote(database, invoice->partnerId, named)
                         : repository.isDuplicate(type->code, invoice->partnerId, number, 0)))
            return fail(QStringLiteral("Вече има известие с този номер от същия доставчик."));
        const VatService vat{database, user};
        const QString period = vat.reportingPeriod(note.received, true);
        if (period.isEmpty())
            return fail(QStringLiteral("ДДС за %1 и за следващите дванадесет месеца е подаден в НАП.")
                            .arg(note.received.toString(QStringLiteral("MM.yyyy"))));

        // The change of the base, with its VAT and credit as the invoice's deal gives them.
        DocumentInput input;
        input.typeCode = type->code;
        input.date = note.received;
        input.partnerId = invoice->partnerId;
        input.extras.currency = invoice->extras.currency;
        input.extras.fxRate = invoice->extras.fxRate;
        input.deal = dealOf(vat.entries(invoice->id), note.rate);
        PostingInput posting;
        posting.kind = protocol ? DocKind::Vop : DocKind::Buy;
        const QString account = note.account.isEmpty() ? baseAccountOf(*invoice) : note.account;
        posting.account = account;
        posting.vatRate = note.rate;
        const bool foreign = foreignAt(input.extras);
        posting.base = foreign ? eurFromCurrency(note.base, input.extras.fxRate) : note.base;
        if (!accountExists(database, posting.account, AccountScope::Postable))
            return fail(QStringLiteral("Няма активна сметка %1.").arg(posting.account));
        // A note to the purchase of an asset written off goes to the result of its disposal.
        const AssetLife life{database, user};
        AssetLife::NoteTarget asset;
        refusal = life.noteTarget(*invoice, posting.account, note.asset, &asset);
        if (!refusal.isEmpty())
            return fail(refusal);
        posting.account = asset.account;
        QString deal;
        refusal = applyVatDeal(input, protocol ? dockind::Vop : dockind::Buy, posting, &deal);
        if (refusal.isEmpty()) {
            VatEntry dealt;
            dealt.dealCode = deal;
            refusal = closedCreditYearRefusal(*this, {dealt}, period);
        }
        if (!refusal.isEmpty())
            return fail(refusal);
        const bool partial = posting.creditCoefficient.micros != 1'000'000;
        const PostingResult built = engine.build(posting);
        if (!built.error.isEmpty())
            return fail(built.error);
        const qint64 sign = note.credit ? -1 : 1;
        const Money base = Money{sign * built.base->cents};
        const Money tax = Money{sign * built.vat.value_or(Money{}).cents};
        // The self-charged VAT of a protocol is owed to nobody: the supplier's note is for its base.
        const Money owed = protocol ? base : base + tax;
        if (note.credit) {
            const Money balance = invoiceBalance(invoice->id);
            if (balance < -owed)
                return fail(QStringLiteral("Известието е за %1 EUR, а от %2 остават %3 EUR.")
                                .arg((-owed).toString(),
                                     protocol ? QStringLiteral("протокола") : QStringLiteral("фактурата"),
                                     balance.toString()));
        }
        VatEntry entry;
        entry.dealCode = deal;
        entry.base = base;
        entry.vat = tax;
        entry.rate = built.vatRate.value_or(Decimal{0});
        entry.period = period;
        entry.userChosen = true;
        if (partial)
            entry.deductible = Money{sign * built.deductible.cents};
        // Less credit is taken in the month the note was received; a protocol's note self-charges as the protocol.
        if (!protocol && period != isoDate(note.received).left(7) && lowersCredit(*this, {entry}))
            return fail(filedCreditRefusal(note.received, true));
        const Money fxBase{sign * note.base.cents};
        const Money fxVat = tax.cents != 0 ? Money{sign * note.base.percent(posting.vatRate).cents} : Money{};
        // Past the invoice's own item, onto a debit note written off.
        if (note.credit) {
            refusal = SettlementService{database}.writtenOffProblem(
                invoice->id, foreign ? -(protocol ? fxBase : fxBase + fxVat) : -owed);
            if (!refusal.isEmpty())
                return fail(refusal);
        }
        if (note.credit && foreign) {
            refusal =
                SettlementService{database}.noteRevaluationProblem(invoice->id, protocol ? fxBase : fxBase + fxVat,
                                                                   note.received);
            if (!refusal.isEmpty())
                return fail(refusal);
        }

        Document doc;
        doc.typeCode = type->code;
        doc.kind = protocol ? DocKind::Vop : DocKind::Buy;
        doc.number = protocol ? QString() : number;
        doc.date = note.received;
        doc.partnerId = invoice->partnerId;
        doc.partnerName = invoice->partnerName;
        doc.basis = protocol ? named + dateText(note.issued)
                             : QStringLiteral("%1 № %2 от %3 към ф-ра %4 от %5")
                                   .arg(typeName, number, dateText(note.issued), invoice->number,
                                        dateText(invoice->date));
        if (!note.credit) {
            const qint64 days = invoice->dueDate.isValid() ? invoice->date.daysTo(invoice->dueDate) : 30;
            doc.dueDate = note.received.addDays(days);
        }
        doc.vatBase = base;
        doc.vatAmount = tax;
        doc.vatRate = built.vatRate;
        doc.lines = note.credit ? negatedLines(built.lines, typeName + QStringLiteral(": ")) : built.lines;
        SettlementService::standOnInvoicesAccount(doc.lines, invoice->lines, SettlementSide::Payable);
        followPurchaseDims(AnalyticsService{database, user}, *invoice, account, doc.lines);
        doc.extras.taxEventDate = note.issued;
        doc.extras.relatedDocId = invoice->id;
        doc.extras.noteReason = note.reason.simplified();
        if (foreign) {
            doc.extras.currency = invoice->extras.currency;
            doc.extras.fxRate = invoice->extras.fxRate;
            doc.extras.fxBase = fxBase;
            doc.extras.fxVat = fxVat;
            markCurrency(doc);
        }

        doc.id = repository.insertDraft(doc);
        repository.saveExtras(doc.id, doc.extras);
        stampCreator(doc.id);
        vat.setEntries(doc.id, {entry});
        postingeffects::note(contextOf(*this), doc.id, invoice->id);
        // Under cash VAT the note declares, once booked, what it takes back of the credit its invoice's payments gave.
        if (!protocol && period != isoDate(note.received).left(7) && lowersCredit(*this, vat.entries(doc.id)))
            return fail(filedCreditRefusal(note.received, true));
        // A change of the price of goods taken in changes their value, and for the goods already gone the cost of
        // their sale.
        const StockService stock{database, user};
        const qint64 onStock = stock.unassigned(doc.id);
        if (onStock != 0) {
            if (stock.receivedAgainst(invoice->id)) {
                refusal = spreadOnDelivery(database, user, onStock, doc, *invoice, false);
            } else if (spreadOntoGoods(database, invoice->id)) {
                // A note to a cost spread onto goods (freight, duty) follows it onto those goods.
                refusal = spreadAsCost(database, user, onStock, doc, invoice->id);
            } else {
                // Goods not yet taken in would be taken in later at the invoice's price, past the note.
                refusal = QStringLiteral("Стоките по %1 още не са заприходени: заприходете ги, после въведете "
                                         "известието.")
                              .arg(invoice->reference());
            }
            if (!refusal.isEmpty())
                return fail(refusal);
        }
        // A change of the price of an asset in use changes its cost in the register.
        QString assetChange;
        refusal = life.noteOnPurchase(doc, *invoice, asset, &assetChange);
        if (!refusal.isEmpty())
            return fail(refusal);
        QString posted = number;
        std::optional<qint64> sequence;
        if (protocol) {
            sequence = repository.takeNextNumber(type->code, 0);
            posted = paddedNumber(*sequence, type->padWidth);
        }
        repository.markPosted(doc, posted, sequence, user);
        writeAudit(database, user,
                   QStringLiteral("Получено %1 към %2 за %3 EUR: %4%5")
                       .arg(protocol ? named + dateText(note.issued) + QStringLiteral(" с ") + postedReference(doc, posted)
                                     : postedReference(doc, number),
                            invoice->reference(), owed.toString(), doc.extras.noteReason,
                            assetChange.isEmpty() ? QString() : QStringLiteral("; ") + assetChange),
                   QStringLiteral("document"), doc.id);
        return OpResult{doc.id, {}};
    }, {Transaction::Begin::Immediate, TooLarge});
}

} // namespace tuvel
