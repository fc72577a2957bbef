/*
 * Stores quotes, proformas and orders with their lines, moves them between statuses, and copies
 * one kind into another. Every write runs inside one transaction and ends in an audit entry; save
 * and convert share saveInTransaction, which checks the input, fills the lines through checkLines
 * and only then touches the tables. Documents made from one another are linked by source_id, and
 * the chain queries follow those links so that one deal is neither billed nor converted twice.
 * Reads go through load, which recomputes the totals from the stored lines, so callers always work
 * on the current rows.
 */
#include "trade.h"

#include "core/audit.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/invoicelines.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "pricing.h"
#include "support.h"

#include <algorithm>

namespace tuvel {

namespace {

const QString &PurchaseOrder = tradekind::PurchaseOrder;

// Empty text gives an invalid QDate. A NULL valid_until, read as '', therefore comes back as a
// document without a term.
QDate isoToDate(const QString &text)
{
    return QDate::fromString(text, Qt::ISODate);
}

// The line as it is stored: its texts simplified and trimmed.
bool sameLine(const DocLine &a, const DocLine &b)
{
    // Both sides are normalised the way saveInTransaction writes them, so "Box  A" typed over a
    // stored "Box A" is no change. Numbers are compared as whole micros, without rounding.
    return a.itemId == b.itemId && a.description.simplified() == b.description.simplified()
        && a.quantity.micros == b.quantity.micros && a.unit.trimmed() == b.unit.trimmed()
        && a.price.micros == b.price.micros && a.discount.micros == b.discount.micros
        && a.vatRate.micros == b.vatRate.micros;
}

bool sameLines(const QList<DocLine> &a, const QList<DocLine> &b)
{
    // The size is compared first because this form of std::equal needs the second list to be at
    // least as long as the first. Order counts: two swapped lines are a change.
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), sameLine);
}

// The chain of the trade document bound as ?1: the document its sources lead up to, and every document made from
// that one, at any depth.
const QString ChainOf = QStringLiteral(
    "WITH RECURSIVE up(id, source) AS (SELECT id, source_id FROM trade_docs WHERE id = ?1 UNION "
    "SELECT t.id, t.source_id FROM trade_docs t JOIN up ON t.id = up.source), "
    "chain(id) AS (SELECT id FROM up WHERE source IS NULL OR source NOT IN (SELECT id FROM trade_docs) UNION "
    "SELECT t.id FROM trade_docs t JOIN chain c ON t.source_id = c.id) ");

} // namespace

// The database is kept by reference, so it must outlive the service.
TradeService::TradeService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QStringList TradeService::kinds()
{
    // This list is also the gate in saveInTransaction: a kind missing here cannot be saved, nor be
    // the result of a conversion.
    return {tradekind::Quote, tradekind::Proforma, tradekind::SalesOrder, PurchaseOrder};
}

QString TradeService::kindName(const QString &kind)
{
    return TradeDoc::tradeKindName(kind);
}

QString TradeService::statusName(const QString &status)
{
    return tradestatus::title(status);
}

QString TradeService::enterRight(const QString &kind)
{
    // Any text but the purchase order's key yields the sales right, an unknown kind included, so
    // saveInTransaction checks the kind before it asks for the right.
    return QLatin1String(kind == PurchaseOrder ? rights::BuyEnter : rights::SalesEnter);
}

// Returns nothing for a missing id. The partner is joined with LEFT JOIN, so a document whose
// partner row is not found still loads, with an empty name.
std::optional<TradeDoc> TradeService::load(qint64 id) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT t.id, t.kind, t.number, t.doc_date, t.partner_id, p.name, "
                                          "COALESCE(t.valid_until, ''), t.status, t.note, COALESCE(t.source_id, 0), "
                                          "COALESCE(t.created_by, '') FROM trade_docs t "
                                          "LEFT JOIN partners p ON p.id = t.partner_id WHERE t.id = ?"),
                           {id});
    if (!q.next())
        return std::nullopt;
    TradeDoc doc;
    doc.id = q.value(0).toLongLong();
    doc.kind = q.value(1).toString();
    doc.number = q.value(2).toLongLong();
    doc.docDate = isoToDate(q.value(3).toString());
    doc.partnerId = q.value(4).toLongLong();
    doc.partnerName = q.value(5).toString();
    doc.validUntil = isoToDate(q.value(6).toString());
    doc.status = q.value(7).toString();
    doc.note = q.value(8).toString();
    doc.sourceId = q.value(9).toLongLong();
    doc.createdBy = q.value(10).toString();

    // The order by line_no gives back the order in which the lines were saved, which sameLines
    // relies on. A line without a catalogue item has item id 0.
    QSqlQuery lines = db_.exec(QStringLiteral("SELECT COALESCE(item_id, 0), description, quantity_micros, unit, "
                                              "price_micros, discount_micros, vat_rate_micros FROM trade_lines "
                                              "WHERE trade_doc_id = ? ORDER BY line_no"),
                               {id});
    while (lines.next()) {
        DocLine l;
        l.itemId = lines.value(0).toLongLong();
        l.description = lines.value(1).toString();
        l.quantity = Decimal{lines.value(2).toLongLong()};
        l.unit = lines.value(3).toString();
        l.price = Decimal{lines.value(4).toLongLong()};
        l.discount = Decimal{lines.value(5).toLongLong()};
        l.vatRate = Decimal{lines.value(6).toLongLong()};
        doc.lines << l;
    }
    // Base and VAT are computed from the lines on each load, so they cannot drift from the stored
    // quantities, prices and discounts.
    const LineTotals totals = computeLines(doc.lines, Decimal{});
    doc.base = totals.base;
    doc.vat = totals.vat;
    return doc;
}

QList<TradeDoc> TradeService::list(const QString &kind) const
{
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT id FROM trade_docs WHERE kind = ? ORDER BY doc_date DESC, number DESC"), {kind});
    // The ids are gathered first and each document is then loaded by its own queries, in the same
    // order. Lists of many documents therefore cost two further queries for each one.
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    QList<TradeDoc> result;
    for (qint64 id : ids) {
        if (const auto doc = load(id))
            result << *doc;
    }
    return result;
}

// Reversed invoices are listed too, unlike in chainInvoice, which looks only for those that still
// stand.
QList<qint64> TradeService::invoices(qint64 id) const
{
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT document_id FROM trade_invoices WHERE trade_doc_id = ? ORDER BY document_id"), {id});
    QList<qint64> result;
    while (q.next())
        result << q.value(0).toLongLong();
    return result;
}

// Convert looks only at the document's own invoices, Bill only at those of the other documents in
// its chain. Say quote 1 made proforma 2 and order 3, and 2 holds a standing advance: billing 3
// climbs to 1, comes down to 2 and finds that advance, while billing 2 finds nothing. Of several
// invoices the one with the lowest id is returned.
std::optional<TradeService::ChainInvoice> TradeService::chainInvoice(qint64 id, ChainStep step) const
{
    // A document billed already goes on billing: in a file from before this check two of a chain may both hold
    // invoices, and neither may be left unable to finish.
    const QString whose = step == ChainStep::Convert
                              ? QStringLiteral("i.trade_doc_id = ?1")
                              : QStringLiteral("i.trade_doc_id <> ?1 AND i.trade_doc_id IN (SELECT id FROM chain) AND "
                                               "NOT EXISTS (SELECT 1 FROM trade_invoices o WHERE o.trade_doc_id = ?1 "
                                               "AND ")
                                    + reversal::notReversed(QStringLiteral("o.document_id")) + QLatin1Char(')');
    // The numbered parameter ?1 is used in several places of the joined text but bound once. Plain
    // question marks would each need a value of their own.
    QSqlQuery q = db_.exec(ChainOf
                               + QStringLiteral("SELECT i.trade_doc_id, i.document_id, i.advance FROM trade_invoices i "
                                                "WHERE ")
                               + whose + QStringLiteral(" AND ") + reversal::notReversed(QStringLiteral("i.document_id"))
                               + QStringLiteral(" ORDER BY i.document_id LIMIT 1"),
                           {id});
    if (!q.next())
        return std::nullopt;
    return ChainInvoice{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toBool()};
}

QString TradeService::chainRefusal(qint64 id, ChainStep step) const
{
    const auto doc = load(id);
    // A missing document gives an empty text, the same as no refusal, so the caller has to check
    // that the document exists, as convert does.
    if (!doc)
        return {};
    const auto held = chainInvoice(id, step);
    if (!held)
        return {};
    // For Convert the holder is the document itself; for Bill it is another one of the chain, and
    // the message sends the user there.
    const auto holder = load(held->holder);
    const QString holderName = holder ? holder->reference() : QString();
    const QString invoice = (held->advance ? QStringLiteral("авансова фактура %1") : QStringLiteral("фактура %1"))
                                .arg(DocumentRepository(db_).reference(held->invoice));
    if (step == ChainStep::Convert)
        return QStringLiteral("По %1 вече има %2. Фактурирайте по %1, без да създавате от нея друг документ.")
            .arg(holderName, invoice);
    return QStringLiteral("%1 и %2 са за една и съща сделка, а по %2 вече има %3. Фактурирайте по %2, за да не "
                          "фактурирате стоките два пъти.")
        .arg(doc->reference(), holderName, invoice);
}

// Fills the lines from the catalogue and the price offers, then checks them; returns the first refusal.
QString TradeService::checkLines(TradeDoc &doc) const
{
    // Works on the caller's copy in place, so the filled values are the ones later compared and
    // stored. Messages count lines from 1.
    for (int i = 0; i < doc.lines.size(); ++i) {
        DocLine &line = doc.lines[i];
        const int n = i + 1;
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Описанието"), line.description.simplified(), textbound::Text},
            {QStringLiteral("Мярката"), line.unit.trimmed(), textbound::Code},
        });
        if (!tooLong.isEmpty())
            return QStringLiteral("Ред %1: %2").arg(n).arg(tooLong);
        // Only lines with a catalogue item are filled, and only where the user left a gap: typed
        // text and a typed price win over the catalogue.
        if (line.itemId > 0) {
            QSqlQuery item = db_.exec(QStringLiteral("SELECT name, unit, COALESCE(purchase_price_micros, 0) "
                                                     "FROM stock_items WHERE id = ?"),
                                      {line.itemId});
            if (!item.next())
                return QStringLiteral("Ред %1: няма такава стока или услуга.").arg(n);
            if (line.description.trimmed().isEmpty())
                line.description = item.value(0).toString();
            if (line.unit.trimmed().isEmpty())
                line.unit = item.value(1).toString();
            // A zero price means "not given". A purchase order takes the item's purchase price,
            // and the other kinds take the offer for this partner, quantity and date. The lines
            // that convert copies pass here too, so a copied item line with price 0 is priced
            // anew.
            if (line.price.micros == 0 && doc.kind == PurchaseOrder) {
                line.price = Decimal{item.value(2).toLongLong()};
            } else if (line.price.micros == 0) {
                const PriceOffer offer =
                    PricingService(db_, user_).offer(doc.partnerId, line.itemId, line.quantity, doc.docDate);
                line.price = offer.price;
                // The offer's discount comes only together with its price, and gives way to a
                // typed one: price 0 with discount 5% keeps the 5% on the offered price.
                if (line.discount.micros == 0)
                    line.discount = offer.discount;
            }
        }
        if (line.quantity.micros <= 0)
            return QStringLiteral("Ред %1: количеството трябва да е по-голямо от нула.").arg(n);
    }
    // The last check is the calculation itself; its error text, empty when the lines compute,
    // becomes the answer.
    return computeLines(doc.lines, Decimal{}).error;
}

OpResult TradeService::save(const TradeDoc &doc) const
{
    // The transaction is opened here and not in saveInTransaction, because convert calls that
    // method from within a transaction of its own.
    return transact(db_, [&]() -> OpResult {
        return saveInTransaction(doc);
    });
}

// Must be called inside a transaction. Checks that need only the input come before the first
// write, and a stored document is checked again against its own kind, status and deliveries.
OpResult TradeService::saveInTransaction(const TradeDoc &input) const
{
    if (!kinds().contains(input.kind))
        return fail(QStringLiteral("Непознат вид документ."));
    const QString denial = access::denied(db_, user_, enterRight(input.kind));
    if (!denial.isEmpty())
        return fail(denial);
    if (!input.docDate.isValid())
        return fail(QStringLiteral("Въведете дата."));
    if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE id = ?)"), {input.partnerId}).toBool())
        return fail(QStringLiteral("Изберете контрагент."));
    // A term on the document's own date is accepted. An invalid term means none was given and
    // skips the check.
    if (input.validUntil.isValid() && input.validUntil < input.docDate) {
        return fail(input.kind == tradekind::Quote
                        ? QStringLiteral("Офертата не може да е валидна до дата преди издаването ѝ.")
                        : QStringLiteral("Срокът е преди датата на документа."));
    }
    const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), input.note.simplified(), textbound::Text);
    if (!tooLong.isEmpty())
        return fail(tooLong);
    // checkLines writes into the lines, so it gets a copy and the caller's document stays as it
    // was.
    TradeDoc doc = input;
    const QString lineError = checkLines(doc);
    if (!lineError.isEmpty())
        return fail(lineError);

    // In the caller's immediate transaction (`save`, `convert`): a refusal below rolls it back whole.
    const bool isNew = doc.id <= 0;
    const QString note = textNotNull(doc.note.simplified());
    qint64 id = doc.id;
    // Each kind has its own series. With next_no at 7 the document gets number 7 and the series
    // moves to 8; both steps share the transaction, so a rollback returns the number and two saves
    // cannot take the same one.
    if (isNew) {
        const qint64 number =
            db_.scalar(QStringLiteral("SELECT next_no FROM trade_series WHERE kind = ?"), {doc.kind}).toLongLong();
        db_.exec(QStringLiteral("UPDATE trade_series SET next_no = next_no + 1 WHERE kind = ?"), {doc.kind});
        // The status is not among the columns, so a new document starts with the table's default.
        // The source and the creator are written only here; no later change touches them.
        id = db_.exec(QStringLiteral("INSERT INTO trade_docs (kind, number, doc_date, partner_id, valid_until, note, "
                                     "source_id, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {doc.kind, number, isoDate(doc.docDate), doc.partnerId, dateOrNull(doc.validUntil), note,
                       idOrNull(doc.sourceId), textNotNull(user_)})
                 .lastInsertId()
                 .toLongLong();
    } else {
        const auto stored = load(id);
        if (!stored)
            return fail(QStringLiteral("Документът не съществува."));
        // The stored kind is kept, so its side's right decides too: a quote's right does not change an order.
        if (enterRight(stored->kind) != enterRight(doc.kind)) {
            const QString storedDenial = access::denied(db_, user_, enterRight(stored->kind));
            if (!storedDenial.isEmpty())
                return fail(storedDenial);
        }
        // Only an open document can be edited. A conversion turns its open source into an accepted
        // one, which closes that source to changes as well.
        if (stored->status != tradestatus::Open)
            return fail(QStringLiteral("%1 е %2 и не се променя.").arg(stored->reference(), statusName(stored->status)));
        // The comparison uses lines already filled by checkLines, so a blank description that the
        // catalogue completes to the stored text does not count as a change.
        if (linesFixed(id)) {
            // The deliveries and invoices name its lines: they stay, and so do its date and partner.
            if (!sameLines(doc.lines, stored->lines))
                return fail(QStringLiteral("По %1 вече има доставка или фактура. Редовете не се променят.")
                                .arg(stored->reference()));
            if (doc.docDate != stored->docDate || doc.partnerId != stored->partnerId)
                return fail(QStringLiteral("По %1 вече има доставка или фактура. Датата и контрагентът не се "
                                           "променят.")
                                .arg(stored->reference()));
            db_.exec(QStringLiteral("UPDATE trade_docs SET valid_until = ?, note = ? WHERE id = ?"),
                     {dateOrNull(doc.validUntil), note, id});
            // The stored totals serve for the entry because the lines have just been proved equal.
            writeAudit(db_, user_,
                       QStringLiteral("Променена %1 за %2 EUR").arg(stored->reference(), (stored->base + stored->vat).toString()),
                       QStringLiteral("trade_doc"), id);
            return OpResult{id, {}};
        }
        db_.exec(QStringLiteral("UPDATE trade_docs SET doc_date = ?, partner_id = ?, valid_until = ?, note = ? "
                                "WHERE id = ?"),
                 {isoDate(doc.docDate), doc.partnerId, dateOrNull(doc.validUntil), note, id});
        // The lines are replaced whole and need not keep their ids. Receipts refer to lines by id,
        // which is why this point is reached only when linesFixed is false.
        db_.exec(QStringLiteral("DELETE FROM trade_lines WHERE trade_doc_id = ?"), {id});
    }
    // Numbers run from 1 in list order, without gaps, whatever the previous numbering was.
    int lineNo = 0;
    for (const DocLine &line : std::as_const(doc.lines)) {
        db_.exec(QStringLiteral("INSERT INTO trade_lines (trade_doc_id, line_no, item_id, description, "
                                "quantity_micros, unit, price_micros, discount_micros, vat_rate_micros) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, ++lineNo, idOrNull(line.itemId), textNotNull(line.description.simplified()),
                  line.quantity.micros, textNotNull(line.unit.trimmed()), line.price.micros, line.discount.micros,
                  line.vatRate.micros});
    }
    // Read back because the input of a new document has no number for the reference, and because
    // the totals should come from the lines as stored.
    const auto saved = load(id);
    writeAudit(db_, user_,
               QStringLiteral("%1 %2 за %3 EUR")
                   .arg(isNew ? QStringLiteral("Записана") : QStringLiteral("Променена"), saved->reference(),
                        (saved->base + saved->vat).toString()),
               QStringLiteral("trade_doc"), id);
    return OpResult{id, {}};
}

// A reversed invoice still counts here, since its row in trade_invoices remains: reversing one
// permits cancelling the document but does not unlock its lines.
bool TradeService::linesFixed(qint64 id) const
{
    return db_
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM trade_invoices WHERE trade_doc_id = ?) "
                               "OR EXISTS (SELECT 1 FROM trade_receipts r JOIN trade_lines l "
                               "ON l.id = r.trade_line_id WHERE l.trade_doc_id = ?)"),
                {id, id})
        .toBool();
}

// The earlier status is not examined, so a known status can follow any other, and a declined
// document may be opened again.
OpResult TradeService::setStatus(qint64 id, const QString &status) const
{
    return transact(db_, [&]() -> OpResult {
        const auto doc = load(id);
        if (!doc)
            return fail(QStringLiteral("Документът не съществува."));
        const QString denial = access::denied(db_, user_, enterRight(doc->kind));
        if (!denial.isEmpty())
            return fail(denial);
        // A title lookup returns unknown text unchanged, so a result equal to its input marks an
        // unknown status. This holds only while no status has a title identical to its key.
        if (statusName(status) == status)
            return fail(QStringLiteral("Непознато състояние."));
        // Declining or cancelling would leave a standing invoice, draft or posted, without a live
        // deal behind it. Invoices already reversed do not block.
        if ((status == tradestatus::Declined || status == tradestatus::Cancelled)
            && db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM trade_invoices t WHERE t.trade_doc_id = ? AND ")
                              + reversal::notReversed(QStringLiteral("t.document_id")) + QLatin1Char(')'),
                          {id})
                   .toBool())
            return fail(QStringLiteral("По %1 има фактура. Първо я изтрийте или сторнирайте.").arg(doc->reference()));
        db_.exec(QStringLiteral("UPDATE trade_docs SET status = ? WHERE id = ?"), {status, id});
        writeAudit(db_, user_, QStringLiteral("%1 е %2").arg(doc->reference(), statusName(status)),
                   QStringLiteral("trade_doc"), id);
        return OpResult{id, {}};
    });
}

// Checks the source, then its invoices, then earlier copies, and saves the new document through
// the same path as one typed by hand. The right is checked there: the convertible kinds all belong
// to the sales side, so the target's right covers the source too.
OpResult TradeService::convert(qint64 id, const QString &kind, const QDate &day) const
{
    return transact(db_, [&]() -> OpResult {
        const auto source = load(id);
        if (!source)
            return fail(QStringLiteral("Документът не съществува."));
        // The allowed steps are quote to proforma, quote to order and proforma to order. A
        // purchase order takes no part, and nothing goes back.
        const bool allowed = (source->kind == tradekind::Quote
                              && (kind == tradekind::Proforma || kind == tradekind::SalesOrder))
                             || (source->kind == tradekind::Proforma && kind == tradekind::SalesOrder);
        if (!allowed)
            return fail(QStringLiteral("%1 не става %2.").arg(kindName(source->kind), kindName(kind).toLower()));
        if (source->isStopped())
            return fail(QStringLiteral("%1 е %2.").arg(source->reference(), statusName(source->status)));
        if (const QString billed = chainRefusal(id, ChainStep::Convert); !billed.isEmpty())
            return fail(billed);
        // One quote makes one order and one proforma, the order made from the quote or from its proforma: a second
        // one is refused while the first is not cancelled.
        const qint64 made =
            db_.scalar(ChainOf
                           + QStringLiteral("SELECT id FROM trade_docs WHERE id IN (SELECT id FROM chain) AND kind = ?2 "
                                            "AND status <> ?3 ORDER BY id LIMIT 1"),
                       {id, kind, tradestatus::Cancelled})
                .toLongLong();
        // Ids start above 0, so 0 means that no row was found. The search covers the whole chain:
        // if quote 1 made proforma 2 and that made order 3, converting 1 to an order finds 3 and
        // is refused. A declined earlier document still blocks; only a cancelled one does not.
        if (made != 0) {
            const auto earlier = load(made);
            // The message names the document the earlier one was really made from, here proforma 2
            // rather than the quote being converted.
            const auto from = earlier ? load(earlier->sourceId) : std::nullopt;
            return fail(QStringLiteral("От %1 вече е създадена %2. Анулирайте я, за да създадете нова.")
                            .arg(from ? from->reference() : source->reference(),
                                 earlier ? earlier->reference().toLower() : kindName(kind).toLower()));
        }

        TradeDoc copy;
        copy.kind = kind;
        // The copy is never dated before its source. A source of 10 May converted on 3 May gives
        // 10 May; converted on 20 May it gives 20 May.
        copy.docDate = source->docDate > day ? source->docDate : day;
        copy.partnerId = source->partnerId;
        copy.note = source->note;
        // This link is what later puts both documents in one chain. The number and the term are
        // not carried over: the number comes from the target kind's series.
        copy.sourceId = source->id;
        for (const DocLine &l : source->lines) {
            DocLine line;
            line.itemId = l.itemId;
            line.description = l.description;
            line.quantity = l.quantity;
            line.unit = l.unit;
            line.price = l.price;
            line.discount = l.discount;
            line.vatRate = l.vatRate;
            copy.lines << line;
        }
        const OpResult saved = saveInTransaction(copy);
        if (!saved.ok())
            return saved;
        // Done only after the copy is saved, so a refused copy leaves the source open. A source
        // with another status keeps it.
        if (source->status == tradestatus::Open)
            db_.exec(QStringLiteral("UPDATE trade_docs SET status = ? WHERE id = ?"), {tradestatus::Accepted, id});
        return saved;
    });
}


// Both ids must match, so a document that belongs to another trade document yields nothing rather
// than a foreign invoice.
std::optional<TradeService::Invoice> TradeService::invoiceOf(qint64 id, qint64 documentId) const
{
    // The placeholders are bound in the order of the text: the trade document's id in the join
    // comes before the invoice's id in the condition. Missing amounts count as zero, so a draft
    // without totals shows 0.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date, d.status, "
                                          "COALESCE(d.vat_base_cents, 0) + COALESCE(d.vat_amount_cents, 0), t.advance, "
                                          "COALESCE(%1, '') FROM documents d JOIN trade_invoices t "
                                          "ON t.document_id = d.id AND t.trade_doc_id = ? WHERE d.id = ?")
                               .arg(reversal::standingType(QStringLiteral("d.id"))),
                           {id, documentId});
    if (!q.next())
        return std::nullopt;
    return Invoice{q.value(0).toString(),
                   q.value(1).toString(),
                   QDate::fromString(q.value(2).toString(), Qt::ISODate),
                   q.value(3).toString() == docstatus::Posted,
                   Money{q.value(4).toLongLong()},
                   q.value(5).toInt() != 0,
                   q.value(6).toString()};
}

} // namespace tuvel
