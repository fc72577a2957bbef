// The posting effects of the services that documents reach: cash and credit limits, cash VAT, partial tax
// credit and stock.

#include "postingeffects.h"

#include "core/audit.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/posting.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "core/taxsets.h"
#include "services/analytics.h"
#include "services/cashaccounts.h"
#include "services/cashvat.h"
#include "services/partialcredit.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "services/stock.h"
#include "services/stocklayers.h"
#include "services/warehousing.h"

#include <numeric>

namespace tuvel {

extern const PostingEffect cashLimitEffect;
extern const PostingEffect settlementEffect;
extern const PostingEffect creditLimitEffect;
extern const PostingEffect cashVatEffect;
extern const PostingEffect partialCreditEffect;
extern const PostingEffect stockEffect;

namespace {

QString cashProblem(const PostingContext &context, const Document &doc)
{
    return CashAccountService{context.database, {}}.cashProblem(doc);
}

// A reversal that takes cash out of a register (the storno of a receipt) leaves it holding no less than nothing.
void cashReversal(const PostingContext &context, qint64, qint64 reversalId, const QDate &)
{
    const std::optional<Document> reversal = DocumentRepository(context.database).load(reversalId);
    if (!reversal)
        return;
    const QString refusal = CashAccountService{context.database, {}}.cashProblem(*reversal);
    if (!refusal.isEmpty())
        throw DbError(refusal);
}

// A payment may settle no more than its item still owes.
QString settlementProblem(const PostingContext &context, const Document &doc)
{
    if (context.unsettled)
        return {};
    return SettlementService{context.database, context.readItems}.postingProblem(doc, context.settlementRows);
}

// A document whose open item is paid or credited is reversed after its payments and notes; a credit note of
// the whole invoice leaves the payments as the partner's credit.
QString settlementReversal(const PostingContext &context, const Document &source)
{
    return SettlementService{context.database}.reversalProblem(source.id, context.keepPayments);
}

// The reversal of an invoice takes back the orders to pay it that still wait for the bank file, each named in the
// trail as its order was.
void dropWaitingOrders(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    const Database &db = context.database;
    const std::optional<OpenItem> item = SettlementService{db}.item(QStringLiteral("doc:%1").arg(sourceId));
    QList<std::pair<qint64, Money>> orders;
    db.each(QStringLiteral("SELECT id, amount_cents FROM payment_orders WHERE invoice_doc_id = ? AND exported_at IS NULL "
                           "ORDER BY id"),
            {sourceId}, [&](const SqlRow &q) { orders.append({q.integer(0), Money{q.integer(1)}}); });
    for (const auto &[id, amount] : std::as_const(orders)) {
        db.exec(QStringLiteral("DELETE FROM payment_orders WHERE id = ?"), {id});
        writeAudit(db, context.user,
                   QStringLiteral("Платежно нареждане към %1 за %2 EUR отпада със сторното на %3")
                       .arg(item ? item->partnerName : QString(), amount.toString(),
                            item ? item->reference() : QString()),
                   QStringLiteral("payment_order"), id);
    }
}

QString creditProblem(const PostingContext &context, const Document &doc)
{
    return ReceivablesService{context.database, context.user}.creditProblem(doc);
}

// A sale to a VAT-registered partner in the country, while the company applies cash VAT, takes the cash
// variant of the standard deals.
QString cashVatDeal(const PostingContext &context, const DealChoice &choice, const QString &code)
{
    if (!kindHas(choice.kind, &DocumentKind::isSale) || (code != QLatin1String("20") && code != QLatin1String("09"))
        || choice.country != QLatin1String("BG")
        || !CashVatService{context.database, context.user}.regime().covers(choice.date)
        || context.database
               .scalar(QStringLiteral("SELECT COALESCE(vat_number, '') FROM partners WHERE id = ?"),
                       {choice.partnerId})
               .toString()
               .isEmpty())
        return code;
    return code + QStringLiteral("К");
}

// A draft whose deals are all cash VAT deals books its VAT on the deferred accounts; mixed deals are refused.
QString cashVatDraft(const PostingContext &context, DraftChange &change)
{
    if (change.entries.isEmpty())
        return {};
    const VatService vat{context.database, context.user};
    int cash = 0;
    for (const VatEntry &entry : std::as_const(change.entries)) {
        const std::optional<VatDeal> deal = vat.deal(entry.dealCode);
        cash += deal && deal->cash ? 1 : 0;
    }
    if (cash != 0 && cash != change.entries.size())
        return QStringLiteral("В един документ редовете са или всички с касова отчетност, или никой.");
    if (cash == 0)
        return {};
    change.doc.extras.cashVat = true;
    const CashVatService cashVat{context.database, context.user};
    const OpResult opened = cashVat.ensureAccounts();
    if (!opened.ok())
        return opened.error;
    const CashVatRegime regime = cashVat.regime();
    const PostingAccounts accounts;
    for (EntryLine &line : change.doc.lines) {
        if (line.credit == accounts.outputVat)
            line.credit = regime.deferredOutput;
        if (line.debit == accounts.inputVat)
            line.debit = regime.deferredInput;
    }
    const QString &type = change.typeCode;
    const QString code = type == doctype::CreditNote || type == doctype::ReceivedCreditNote ? vatdoc::CashCreditNote
        : type == doctype::DebitNote || type == doctype::ReceivedDebitNote                ? vatdoc::CashDebitNote
                                                                                            : vatdoc::CashInvoice;
    for (VatEntry &entry : change.entries) {
        entry.docCode = code;
        entry.inReturn = false;
    }
    return {};
}

// The storno of a payment takes its protocols back with it, which it refuses when one of them cannot be; a protocol
// goes only so. A credit note of the whole invoice waits for its payments' protocols, as a note of lines does.
QString cashVatReversal(const PostingContext &context, const Document &source)
{
    const CashVatService cashVat{context.database, context.user};
    if (context.keepPayments) {
        if (const QString due = cashVat.creditNoteProblem(source.id, context.noteDate, doctype::CreditNote);
            !due.isEmpty())
            return due;
    }
    return cashVat.reversalProblem(source.id, context.withItsSource);
}

void reverseCashVat(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    CashVatService{context.database, context.user}.reverse(sourceId, reversalId, date);
}

// A note to an invoice under the regime goes under it too.
void cashVatNote(const PostingContext &context, qint64 noteId, qint64 invoiceId)
{
    CashVatService{context.database, context.user}.bookNote(invoiceId, noteId);
}

std::optional<Decimal> creditCoefficient(const PostingContext &context, int year)
{
    return PartialCreditService{context.database, context.user}.coefficient(year);
}

QString creditYearClosed(const PostingContext &context, int year)
{
    return PartialCreditService{context.database, context.user}.closedYearRefusal(year);
}

QString annualProtocolPosting(const PostingContext &context, const Document &doc)
{
    return PartialCreditService{context.database, context.user}.draftProtocolRefusal(doc);
}

// The next year's coefficient the annual adjustment protocol wrote goes with it.
QString protocolReversal(const PostingContext &context, const Document &source)
{
    return PartialCreditService{context.database, context.user}.protocolRemovalRefusal(source.id, true);
}

void reverseProtocol(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    PartialCreditService{context.database, context.user}.takeBackCoefficient(sourceId, true);
}

void discardProtocol(const PostingContext &context, const Document &draft)
{
    PartialCreditService{context.database, context.user}.takeBackCoefficient(draft.id, false);
}

void applyStock(const PostingContext &context, const Document &doc)
{
    // A write-down's draft posts what its lines and date hold now, within what later write-downs left.
    const Warehousing warehousing{context.database, context.user};
    if (const QString refusal = warehousing.renewWriteDown(doc); !refusal.isEmpty())
        throw DbError(refusal);
    StockService{context.database, context.user}.applyStock(doc);
    if (doc.typeCode == doctype::Memorial) {
        if (const QString refusal = warehousing.laterShortfall(doc.id); !refusal.isEmpty())
            throw DbError(refusal);
    }
}

// A write-down's draft saved again keeps its change of value in step with its lines and date.
QString redraftStock(const PostingContext &context, const Document &draft, const QList<int> &)
{
    return Warehousing{context.database, context.user}.renewWriteDown(draft);
}

void reverseStock(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    StockService{context.database, context.user}.reverseStock(sourceId, reversalId, date);
}

// A stock document that the spread of a posted cost made goes with the cost's reversal, never alone: alone it would
// take the cost off goods of another stock account, or off goods already gone, and leave it on the goods it went to.
// The shortage of goods a storno takes out depends on its date: reverseStock refuses it.
QString stockReversal(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    const DocumentRepository repository(db);
    const qint64 carrier = spreadCarrier(db, source.id);
    if (carrier > 0) {
        const QString reference = repository.reference(carrier);
        const qint64 undone =
            db.scalar(QStringLiteral("SELECT ") + reversal::standingId(QStringLiteral("?")), {carrier}).toLongLong();
        if (undone > 0)
            return QStringLiteral("%1 е сторниран с %2: сторното на разходите по %3 взе обратно и разпределението им "
                                  "върху стоките.")
                .arg(source.reference(), repository.reference(undone), reference);
        return QStringLiteral("%1 е част от разпределението на %2 върху стоките и не се сторнира отделно: сторнирайте "
                              "%2, което го сторнира с него.")
            .arg(source.reference(), reference);
    }
    // Costs spread onto the goods of a purchase stay with them: the goods cannot leave without them. The parts of
    // later changes goods a credit note of lines gave back took as goods of the invoice, booked by stock documents
    // without goods of their own, leave with them (reverseShares).
    QList<qint64> ids;
    db.each(QStringLiteral("SELECT DISTINCT a.document_id FROM stock_adjustments a JOIN stock_moves m ON m.id = "
                           "a.move_id JOIN documents c ON c.id = a.document_id WHERE m.document_id = ?1 AND "
                           "m.qty_milli > 0 AND a.kind = ?2 AND a.document_id <> ?1 AND c.status = ?3 AND "
                           "c.storno_of IS NULL AND NOT (c.type_code = ?4 AND NOT EXISTS (SELECT 1 FROM stock_moves "
                           "o WHERE o.document_id = c.id) AND EXISTS (SELECT 1 FROM documents n JOIN stock_moves i ON "
                           "i.document_id = n.related_doc_id AND i.item_id = m.item_id AND i.qty_milli < 0 WHERE "
                           "n.id = ?1 AND n.storno_of IS NULL)) AND ")
                + reversal::notReversed(QStringLiteral("c.id")) + QStringLiteral(" ORDER BY a.document_id"),
            {source.id, stockadjust::Landed, docstatus::Posted, doctype::StockReceipt},
            [&](const SqlRow &q) { ids << q.integer(0); });
    if (!ids.isEmpty()) {
        QStringList costs;
        for (const qint64 id : std::as_const(ids))
            costs << repository.reference(id);
        return QStringLiteral("Върху стоките по %1 са разпределени разходите по %2: сторнирайте първо %2, после %1.")
            .arg(source.reference(), costs.join(QStringLiteral(", ")));
    }
    // What refuses the parts of changes of value the storno takes back, as reverseStock meets them, on any date.
    const QDate any;
    QString refusal = noteReversalRefusal(db, context.user, source.id);
    if (refusal.isEmpty())
        refusal = reverseShares(db, context.user, source.id, 0, any);
    for (const qint64 spread : spreadDocuments(db, source.id)) {
        if (refusal.isEmpty())
            refusal = draftedDisposalOfSpread(db, context.user, spread);
        if (refusal.isEmpty())
            refusal = reverseShares(db, context.user, spread, 0, any);
    }
    return refusal.isEmpty() ? laterShares(db, context.user, source.id, 0, any) : refusal;
}

// Takes back into stock the goods a credit note returns, with a red reversal of their cost of sales. The note's rows
// of one item return goods of one issue: each takes its share of what the sale and its posted notes left issued and
// the rows before it did not take back, as separate notes would.
void returnGoods(const PostingContext &context, const Document &note, qint64 invoiceId)
{
    const Database &db = context.database;
    const StockService stock{db, context.user};
    const qint64 since = stock.lastMove();
    // What the note's rows written so far took back of the item (of the lot, with `lot` 0 or more).
    const auto noted = [&](qint64 itemId, qint64 lot) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(SUM(qty_milli), 0), COALESCE(SUM(value_cents), 0) FROM "
                                             "stock_moves WHERE document_id = ? AND item_id = ? AND (? < 0 OR "
                                             "COALESCE(lot_id, 0) = ?)"),
                              {note.id, itemId, lot, lot});
        q.next();
        return std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()};
    };
    // The goods come back at the value they left with, the parts of later changes of it included.
    const auto share = [&](qint64 itemId, qint64 lot, qint64 quantity) {
        const auto [back, backValue] = noted(itemId, lot);
        const qint64 out = quantityOut(db, invoiceId, itemId, lot) - back;
        const qint64 value = valueOut(db, invoiceId, itemId, lot) - backValue;
        return quantity == out ? value : mulDivRound(value, quantity, out);
    };
    int lineNo = int(note.lines.size());
    for (qsizetype index = 0; index < note.docLines.size(); ++index) {
        const DocLine &line = note.docLines.at(index);
        const qint64 returned = roundedDivide(-line.quantity.micros, 1000);
        if (line.itemId <= 0)
            continue;
        QSqlQuery item = db.exec(
            QStringLiteral("SELECT kind, name, unit, account_code, tracking <> '', valuation FROM stock_items WHERE "
                           "id = ?"),
            {line.itemId});
        if (!item.next() || item.value(0).toString() == itemkind::Service || returned < 1)
            continue;
        const QString name = item.value(1).toString();
        const QString unit = item.value(2).toString();
        const QString stockAccount = item.value(3).toString();
        const bool tracked = item.value(4).toBool();
        const QString valuation = item.value(5).toString();
        // An invoice that never took the item out of the stock gives none back; one whose goods came back already
        // has none left to give.
        const qint64 issued = quantityOut(db, invoiceId, line.itemId);
        if (issued < 1
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE document_id = ? AND item_id = "
                                         "? AND qty_milli < 0)"),
                          {invoiceId, line.itemId})
                    .toBool())
            continue;
        const QString what = QStringLiteral("%1 %2 %3").arg(StockService::formatQty(returned), unit, name);
        if (const qint64 all = noted(line.itemId, -1).first + returned; issued < all)
            throw DbError(QStringLiteral("Връщат се %1 %2 %3, а с фактурата са изписани %4.")
                              .arg(StockService::formatQty(all), unit, name, StockService::formatQty(issued)));
        // Lot by lot, the goods go back to the lots the sale took them from, the last taken first, each at its value.
        QList<std::pair<qint64, qint64>> parts; // lot (0: none), quantity
        if (tracked) {
            qint64 left = returned;
            db.each(QStringLiteral("SELECT COALESCE(lot_id, 0) FROM stock_moves WHERE document_id = ? AND item_id = ? "
                                   "AND qty_milli < 0 GROUP BY COALESCE(lot_id, 0) ORDER BY MAX(id) DESC"),
                    {invoiceId, line.itemId}, [&](const SqlRow &q) {
                        const qint64 lot = q.integer(0);
                        const qint64 out = quantityOut(db, invoiceId, line.itemId, lot) - noted(line.itemId, lot).first;
                        const qint64 taken = std::min(left, out);
                        if (taken > 0)
                            parts.append({lot, taken});
                        left -= std::max<qint64>(taken, 0);
                    });
            if (left > 0)
                parts.clear();
        }
        QList<qint64> values;
        if (valuation != stockvaluation::Specific && !parts.isEmpty()) {
            // At the average or first in, first out the lots hold one value: the goods come back at their part of
            // all the issue took, on whichever lot's move a later change of it went, and the lots share that by
            // quantity.
            qint64 rest = share(line.itemId, -1, returned);
            const qint64 whole = rest;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const qint64 value = i + 1 < parts.size() ? mulDivRound(whole, parts.at(i).second, returned) : rest;
                rest -= value;
                values << value;
            }
        } else {
            for (const auto &[lot, quantity] : std::as_const(parts))
                values << share(line.itemId, lot, quantity);
        }
        if (parts.isEmpty()) {
            parts.append({0, returned});
            values << share(line.itemId, -1, returned);
        }
        const qint64 value = std::accumulate(values.cbegin(), values.cend(), qint64(0));
        if (value != 0) {
            const QVariant entry =
                db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                       "amount_cents, note, quantity_micros, unit, item_id) VALUES (?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?)"),
                        {note.id, ++lineNo, line.account, stockAccount, -value,
                         QStringLiteral("Отчетна стойност на върнатите: %1").arg(what), line.quantity.micros, unit,
                         line.itemId})
                    .lastInsertId();
            AnalyticsService{db, context.user}.followItemLine(entry.toLongLong(), note.id, note.docLines, index);
        }
        for (qsizetype i = 0; i < parts.size(); ++i) {
            db.exec(QStringLiteral("INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, value_cents, "
                                   "note, lot_id) VALUES (?, ?, ?, ?, ?, 'Върната стока', ?)"),
                    {line.itemId, note.id, isoDate(note.date), parts.at(i).second, values.at(i),
                     idOrNull(parts.at(i).first)});
        }
    }
    if (const QString counted = stock.laterCountRefusal(since, QStringLiteral("Връщането")); !counted.isEmpty())
        throw DbError(counted);
    // First in, first out, goods given back before later issues would be what those issues take first, while they
    // are valued by the goods they took without them: refused as the storno of the sale is.
    QList<std::pair<qint64, qint64>> back; // item, quantity
    db.each(QStringLiteral("SELECT m.item_id, SUM(m.qty_milli) FROM stock_moves m JOIN stock_items i ON i.id = "
                           "m.item_id WHERE m.document_id = ? AND i.valuation = ? GROUP BY m.item_id ORDER BY "
                           "m.item_id"),
            {note.id, stockvaluation::Fifo}, [&](const SqlRow &q) { back.append({q.integer(0), q.integer(1)}); });
    for (const auto &[itemId, quantity] : std::as_const(back)) {
        if (const QString refusal = redrawnRefusal(db, itemId, invoiceId, note.id, note.date, quantity);
            !refusal.isEmpty())
            throw DbError(refusal);
    }
}

} // namespace

const PostingEffect cashLimitEffect{.check = &cashProblem, .reverse = &cashReversal};
const PostingEffect settlementEffect{.check = &settlementProblem,
                                     .reversalCheck = &settlementReversal,
                                     .reverse = &dropWaitingOrders};
const PostingEffect creditLimitEffect{.check = &creditProblem};
const PostingEffect cashVatEffect{.defaultDeal = &cashVatDeal,
                                  .draft = &cashVatDraft,
                                  .reversalCheck = &cashVatReversal,
                                  .reverse = &reverseCashVat,
                                  .note = &cashVatNote};
const PostingEffect partialCreditEffect{.creditShare = &creditCoefficient,
                                        .creditYearCheck = &creditYearClosed,
                                        .check = &annualProtocolPosting,
                                        .reversalCheck = &protocolReversal,
                                        .reverse = &reverseProtocol,
                                        .discard = &discardProtocol};
const PostingEffect stockEffect{.rewrite = &redraftStock,
                                .post = &applyStock,
                                .reversalCheck = &stockReversal,
                                .reverse = &reverseStock,
                                .returnLines = &returnGoods};

} // namespace tuvel
