// What an order's final invoices and their credit notes of lines bill of its lines.

#include "tradebilling.h"

#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/postingorder.h"
#include "core/reversals.h"
#include "trade.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace tuvel::tradebilling {

namespace {

// A line of an order as a final invoice or its credit note bills or gives back of it.
struct OrderLine {
    qint64 id = 0;
    qint64 item = 0;
    QString text;
    qint64 price = 0;
    qint64 drafted = 0; // what the draft billed; for a note, what the invoice and its notes leave billed
    qint64 open = 0;    // what the order leaves beside its other invoices that stand
    qint64 billed = 0;
};

// The order's lines that a document's line of the item (0: none) and text bills, those of its price first: the
// lines of its item where it has one, else those of its text that have none either.
QList<OrderLine *> orderLinesOf(QList<OrderLine> &order, qint64 item, const QString &text, qint64 price)
{
    QList<OrderLine *> of;
    for (OrderLine &line : order) {
        if (item != 0 ? line.item == item : line.item == 0 && line.text == text)
            of << &line;
    }
    std::stable_partition(of.begin(), of.end(), [price](const OrderLine *line) { return line->price == price; });
    return of;
}

// Writes what the document bills of each order line, below nought for what it gives back.
void writeBilled(const Database &db, qint64 documentId, const QList<OrderLine> &order)
{
    db.exec(QStringLiteral("DELETE FROM trade_invoice_lines WHERE document_id = ?"), {documentId});
    for (const OrderLine &line : order) {
        if (line.billed == 0)
            continue;
        db.exec(QStringLiteral("INSERT INTO trade_invoice_lines (trade_line_id, document_id, quantity_micros) VALUES "
                               "(?, ?, ?)"),
                {line.id, documentId, line.billed});
    }
}

// The refusal of the storno of the whole credit note of the final invoice: the invoices named billed its quantities
// again since.
QString billedAgainText(const Database &db, const Document &note, qint64 invoiceId, const QList<qint64> &billing)
{
    const DocumentRepository repository(db);
    QStringList names;
    for (qint64 id : billing)
        names << repository.reference(id);
    return QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща %2, а след кредитирането ѝ "
                          "същите количества са фактурирани отново с %3. Първо сторнирайте или изтрийте %3.")
        .arg(note.reference(), repository.reference(invoiceId), names.join(QStringLiteral(", ")));
}

} // namespace

QString billedBy(const QString &alias)
{
    return QStringLiteral("CASE WHEN %1.quantity_micros >= 0 OR NOT EXISTS (SELECT 1 FROM trade_invoices f WHERE "
                          "f.document_id = %1.document_id) THEN %1.quantity_micros ELSE 0 END")
        .arg(alias);
}

// Posted, a final invoice bills of its order what its lines of the order's goods say, whatever its draft was made
// for. Of several order lines of a line, the quantity goes to those the draft billed, up to what it billed, then to
// those the order leaves unbilled, the rest to the first of them. A line of a negative quantity gives back goods only
// of what the same invoice bills of them; beyond that it is a discount. Goods an earlier invoice billed come back by a
// credit note of lines to that invoice, and that invoice is not stornoed while the note stands. A line of a negative
// price, from before such prices were refused, bills nothing.
void billPosted(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    const QVariant tradeDoc = db.scalar(
        QStringLiteral("SELECT trade_doc_id FROM trade_invoices WHERE document_id = ? AND advance = 0"), {doc.id});
    if (tradeDoc.isNull())
        return;
    QList<OrderLine> order;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT l.id, COALESCE(l.item_id, 0), l.description, l.price_micros, COALESCE((SELECT "
                       "d.quantity_micros FROM trade_invoice_lines d WHERE d.trade_line_id = l.id AND "
                       "d.document_id = ?2), 0), l.quantity_micros, MAX(0, (SELECT COALESCE(SUM(")
            + billedBy(QStringLiteral("i"))
            + QStringLiteral("), 0) FROM trade_invoice_lines i WHERE i.trade_line_id = l.id AND "
                             "i.document_id <> ?2 AND ")
            + reversal::notReversed(QStringLiteral("i.document_id"))
            + QStringLiteral(")) FROM trade_lines l WHERE l.trade_doc_id = ?1 ORDER BY l.line_no"),
        {tradeDoc, doc.id});
    while (q.next()) {
        order << OrderLine{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                           q.value(3).toLongLong(), q.value(4).toLongLong(),
                           q.value(5).toLongLong() - q.value(6).toLongLong()};
    }
    QList<std::pair<QList<OrderLine *>, qint64>> returns;
    QSqlQuery lines = db.exec(QStringLiteral("SELECT COALESCE(item_id, 0), description, quantity_micros, price_micros "
                                             "FROM document_lines WHERE document_id = ? AND deducts_doc_id IS NULL AND "
                                             "price_micros >= 0 ORDER BY line_no"),
                              {doc.id});
    while (lines.next()) {
        const QList<OrderLine *> of =
            orderLinesOf(order, lines.value(0).toLongLong(), lines.value(1).toString(), lines.value(3).toLongLong());
        qint64 left = lines.value(2).toLongLong();
        if (of.isEmpty() || left == 0)
            continue;
        if (left < 0) {
            returns.append({of, -left});
            continue;
        }
        for (const bool drafted : {true, false}) {
            for (OrderLine *line : of) {
                const qint64 room = (drafted ? line->drafted : std::max(line->drafted, line->open)) - line->billed;
                const qint64 taken = std::clamp(left, qint64(0), std::max(room, qint64(0)));
                line->billed += taken;
                left -= taken;
            }
        }
        of.first()->billed += left;
    }
    for (const auto &[of, given] : std::as_const(returns)) {
        qint64 left = given;
        for (OrderLine *line : of) {
            const qint64 taken = std::clamp(line->billed, qint64(0), left);
            line->billed -= taken;
            left -= taken;
        }
    }
    writeBilled(db, doc.id, order);
}

// A credit note of lines to a final invoice gives back of its order the quantities of its lines of the order's goods,
// as the stock takes them back. They come off the order lines the invoice billed, of their price first, up to what
// the invoice and its notes that stand leave billed on them, and are written under the note below nought, so that the
// note's storno bills them again.
void giveBack(const PostingContext &context, const Document &note, qint64 invoiceId)
{
    const Database &db = context.database;
    const QVariant tradeDoc = db.scalar(
        QStringLiteral("SELECT trade_doc_id FROM trade_invoices WHERE document_id = ? AND advance = 0"), {invoiceId});
    if (tradeDoc.isNull())
        return;
    QList<OrderLine> order;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT l.id, COALESCE(l.item_id, 0), l.description, l.price_micros, (SELECT COALESCE(SUM(")
            + billedBy(QStringLiteral("i"))
            + QStringLiteral("), 0) FROM trade_invoice_lines i JOIN documents n ON n.id = i.document_id WHERE "
                             "i.trade_line_id = l.id AND (n.id = ?2 OR (n.related_doc_id = ?2 AND n.status = ?3 AND "
                             "n.id <> ?4 AND ")
            + reversal::notReversed(QStringLiteral("n.id"))
            + QStringLiteral("))) FROM trade_lines l WHERE l.trade_doc_id = ?1 ORDER BY l.line_no"),
        {tradeDoc, invoiceId, docstatus::Posted, note.id});
    while (q.next()) {
        order << OrderLine{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                           q.value(3).toLongLong(), q.value(4).toLongLong()};
    }
    for (const DocLine &line : note.docLines) {
        if (line.quantity.micros >= 0 || line.price.micros < 0)
            continue;
        qint64 left = -line.quantity.micros;
        for (OrderLine *of : orderLinesOf(order, std::max(line.itemId, qint64(0)), line.description, line.price.micros)) {
            const qint64 taken = std::clamp(of->drafted + of->billed, qint64(0), left);
            of->billed -= taken;
            left -= taken;
        }
    }
    writeBilled(db, note.id, order);
}

QString billedAfter(const QString &alias, const QString &noteId, const QString &draft)
{
    return QStringLiteral("(%1.status = %2 OR ").arg(alias, draft) + postingorder::postedAfter(alias, noteId)
        + QLatin1Char(')');
}

QString noteStornoRefusal(const Database &db, const Document &note)
{
    if (note.typeCode != doctype::CreditNote || note.isWholeCreditNote())
        return {};
    const qint64 invoice =
        db.scalar(QStringLiteral("SELECT related_doc_id FROM documents WHERE id = ?"), {note.id}).toLongLong();
    // Each order line the note gives back of, with what the rest would bill of it past the order once it is stornoed.
    QSqlQuery over = db.exec(
        QStringLiteral("SELECT il.trade_line_id, (SELECT COALESCE(SUM(")
            + billedBy(QStringLiteral("s"))
            + QStringLiteral("), 0) FROM trade_invoice_lines s WHERE s.trade_line_id = il.trade_line_id AND "
                             "s.document_id <> ?1 AND ")
            + reversal::notReversed(QStringLiteral("s.document_id"))
            + QStringLiteral(") - l.quantity_micros FROM trade_invoice_lines il JOIN trade_lines l ON l.id = "
                             "il.trade_line_id WHERE il.document_id = ?1"),
        {note.id});
    // Only an invoice billed after the note can have billed again what the note gave back: of the excess, what
    // they bill, the latest first, until they hold it.
    QList<qint64> ids;
    while (over.next()) {
        qint64 past = over.value(1).toLongLong();
        QSqlQuery later = db.exec(
            QStringLiteral("SELECT o.document_id, o.quantity_micros FROM trade_invoice_lines o JOIN documents d ON "
                           "d.id = o.document_id WHERE o.trade_line_id = ?1 AND o.document_id NOT IN (?2, ?3) AND "
                           "o.quantity_micros > 0 AND ")
                + billedAfter(QStringLiteral("d"), QStringLiteral("?2"), QStringLiteral("?4")) + QStringLiteral(" AND ")
                + reversal::notReversed(QStringLiteral("o.document_id"))
                + QStringLiteral(" ORDER BY d.status = ?4 DESC, d.posting_seq DESC, d.id DESC"),
            {over.value(0), note.id, invoice, docstatus::Draft});
        while (past > 0 && later.next()) {
            ids << later.value(0).toLongLong();
            past -= later.value(1).toLongLong();
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const DocumentRepository repository(db);
    QStringList since;
    for (const qint64 id : std::as_const(ids))
        since << repository.reference(id);
    if (since.isEmpty())
        return {};
    const QString names = since.join(QStringLiteral(", "));
    return QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: количествата, които то връща по %2, са "
                          "фактурирани отново с %3. Първо сторнирайте или изтрийте %3.")
        .arg(note.reference(), repository.reference(invoice), names);
}

QString billedAgainRefusal(const Database &db, const Document &note, qint64 invoiceId)
{
    QList<qint64> billing;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT DISTINCT o.document_id FROM trade_invoice_lines il "
                       "JOIN trade_lines l ON l.id = il.trade_line_id JOIN trade_docs t ON t.id = l.trade_doc_id "
                       "JOIN trade_invoice_lines o ON o.trade_line_id = il.trade_line_id AND o.quantity_micros > 0 "
                       "JOIN documents od ON od.id = o.document_id AND ")
            + billedAfter(QStringLiteral("od"), QStringLiteral("?2"), QStringLiteral("?4")) + QStringLiteral(" AND ")
            + reversal::notReversed(QStringLiteral("o.document_id"))
            + QStringLiteral(" WHERE il.document_id = ?1 AND ") + billedBy(QStringLiteral("il"))
            + QStringLiteral(" + (SELECT SUM(") + billedBy(QStringLiteral("s"))
            + QStringLiteral(") FROM trade_invoice_lines s WHERE s.trade_line_id = il.trade_line_id AND "
                             "s.document_id <> ?1 AND ")
            + reversal::notReversed(QStringLiteral("s.document_id"))
            + QStringLiteral(") > MAX(l.quantity_micros, CASE WHEN t.kind = ?3 THEN (SELECT "
                             "COALESCE(SUM(r.quantity_micros), 0) FROM trade_receipts r WHERE r.trade_line_id = l.id) "
                             "ELSE 0 END) ORDER BY o.document_id"),
        {invoiceId, note.id, tradekind::PurchaseOrder, docstatus::Draft});
    while (q.next())
        billing << q.value(0).toLongLong();
    return billing.isEmpty() ? QString() : billedAgainText(db, note, invoiceId, billing);
}

QString restoredChainRefusal(const Database &db, const Document &note, qint64 invoiceId, bool advance)
{
    const TradeService trade(db, QString());
    const auto doc = trade.load(
        db.scalar(QStringLiteral("SELECT trade_doc_id FROM trade_invoices WHERE document_id = ?"), {invoiceId})
            .toLongLong());
    if (!doc)
        return {};
    const DocumentRepository repository(db);
    const QString lead = QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща %2")
                             .arg(note.reference(), (advance ? QStringLiteral("авансовата фактура %1")
                                                             : QStringLiteral("%1"))
                                                        .arg(repository.reference(invoiceId)));
    if (doc->isStopped()) {
        return lead
            + QStringLiteral(" по %1, която е %2, а в такъв документ фактура не се връща.")
                  .arg(doc->reference().toLower(), TradeService::statusName(doc->status));
    }
    // Another document of the chain billed the deal since the note: no document is billed beside one that stands.
    const auto held = trade.chainInvoice(doc->id, TradeService::ChainStep::Bill);
    if (!held)
        return {};
    const auto holder = trade.load(held->holder);
    return lead
        + QStringLiteral(", а %1 е за същата сделка и по нея вече има %2 %3. Първо сторнирайте или изтрийте %3.")
              .arg(holder ? holder->reference().toLower() : QString(),
                   held->advance ? QStringLiteral("авансова фактура") : QStringLiteral("фактура"),
                   repository.reference(held->invoice));
}

} // namespace tuvel::tradebilling
