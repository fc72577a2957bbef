// Deliveries against purchase orders, advance and final invoices made from trade documents, the matching of
// ordered, delivered and invoiced quantities, and the final or advance invoice that the storno of its credit note brings
// back.

#include "trade.h"

#include "chart.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/documentrepository.h"
#include "core/doctypes.h"
#include "core/invoicelines.h"
#include "core/ledgersets.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "documents.h"
#include "postingeffects.h"
#include "receivables.h"
#include "support.h"
#include "tradebilling.h"

#include <algorithm>

namespace tuvel {

namespace {

const QString &PurchaseOrder = tradekind::PurchaseOrder;

OpResult stoppedRefusal(const TradeDoc &doc)
{
    return fail(QStringLiteral("%1 е %2.").arg(doc.reference(), TradeService::statusName(doc.status)));
}

DocumentService documentService(const Database &db, const QString &user)
{
    return DocumentService(db, user,
                           PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                           QStringLiteral("4532")});
}

// The draft's header: the invoice type of the trade document's side, its partner, date, number and text.
DocumentInput draftOf(const TradeDoc &doc, const QDate &date, const QString &number, const QString &text)
{
    DocumentInput in;
    in.typeCode = doc.kind == PurchaseOrder ? doctype::PurchaseInvoice : doctype::SalesInvoice;
    in.date = date;
    in.number = number;
    in.partnerId = doc.partnerId;
    in.basis = text;
    return in;
}

// The advance account of the side, added to the chart when it lacks it: a change of the chart, so only for a user
// who holds the chart's right; a refusal's text or empty.
QString ensureAdvanceAccount(const Database &db, const QString &user, const QString &code)
{
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)"), {code}).toBool())
        return {};
    AccountInput account;
    account.code = code;
    const bool supplier = code == QLatin1String("402");
    account.name = supplier ? QStringLiteral("Доставчици по аванси") : QStringLiteral("Клиенти по аванси");
    account.kind = supplier ? acckind::Active : acckind::Passive;
    account.analytics = QStringLiteral("по контрагенти");
    account.active = true;
    const QString refusal = ChartService{db, user}.save(account, true).error;
    if (refusal.isEmpty())
        return {};
    return QStringLiteral("Авансът се записва по сметка %1 „%2“, която липсва в сметкоплана. %3")
        .arg(code, account.name, refusal);
}

// The text of a final invoice's line that deducts the advance invoice of the number and date.
QString deductionText(const QString &number, const QDate &date)
{
    return QStringLiteral("Приспаднат аванс по ф-ра № %1 от %2").arg(number, dateText(date));
}

// The final or advance invoice of a trade document that the whole credit note takes back; 0 for any other document.
qint64 creditedInvoice(const Database &db, qint64 noteId, bool advance)
{
    return db
        .scalar(QStringLiteral("SELECT t.document_id FROM documents n JOIN trade_invoices t ON t.document_id = "
                               "n.storno_of AND t.advance = ? WHERE n.id = ? AND n.type_code = ?"),
                {advance ? 1 : 0, noteId, doctype::CreditNote})
        .toLongLong();
}

// The trade document's reference in a sentence: "поръчка от клиент 1".
QString orderOf(const Database &db, qint64 invoiceId)
{
    const qint64 tradeDoc =
        db.scalar(QStringLiteral("SELECT trade_doc_id FROM trade_invoices WHERE document_id = ?"), {invoiceId})
            .toLongLong();
    const auto doc = TradeService(db, QString()).load(tradeDoc);
    return doc ? doc->reference().toLower() : QString();
}

// The refusal of taking back the advance invoice that the final invoice deducts. A purchase invoice has no credit
// note of its own that takes it back: a supplier's note leaves its deductions as they are.
QString deductedRefusal(const Database &db, qint64 advanceId, qint64 finalId)
{
    const DocumentRepository repository(db);
    const bool purchase =
        db.scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {finalId}).toString()
        == doctype::PurchaseInvoice;
    return (purchase ? QStringLiteral("Авансовата фактура %1 е приспадната във %2. Първо сторнирайте или изтрийте %2.")
                     : QStringLiteral("Авансовата фактура %1 е приспадната във %2. Първо сторнирайте, кредитирайте или "
                                      "изтрийте %2."))
        .arg(repository.reference(advanceId), repository.reference(finalId));
}

// The condition on a line `l` of a final invoice that it deducts the advance invoice, over the values of
// `deductionBinds` (?1 to ?5).
const QString DeductionLine = QStringLiteral(
    "l.base_cents < 0 AND (l.deducts_doc_id = ?5 OR (l.deducts_doc_id IS NULL AND (l.description = ?2 OR "
    "(l.account_code = ?3 AND l.base_cents = -?4 AND NOT EXISTS (SELECT 1 FROM trade_invoices o JOIN documents od ON "
    "od.id = o.document_id WHERE o.trade_doc_id = ?1 AND o.advance = 1 AND o.document_id <> ?5 AND "
    "COALESCE(od.vat_base_cents, 0) = ?4)))))");

// The advance's trade document, deduction text, account, own base and id, for `DeductionLine`; none for a document
// that is no advance invoice.
QVariantList deductionBinds(const Database &db, qint64 advanceId)
{
    QSqlQuery advance = db.exec(
        QStringLiteral("SELECT a.trade_doc_id, COALESCE(d.number, ''), d.doc_date, COALESCE(d.vat_base_cents, 0), "
                       "(SELECT account_code FROM document_lines WHERE document_id = d.id AND line_no = 1) FROM "
                       "trade_invoices a JOIN documents d ON d.id = a.document_id WHERE a.document_id = ? AND "
                       "a.advance = 1"),
        {advanceId});
    if (!advance.next())
        return {};
    const QString text =
        deductionText(advance.value(1).toString(), QDate::fromString(advance.value(2).toString(), Qt::ISODate));
    return {advance.value(0), text, advance.value(4), advance.value(3), advanceId};
}

// The final invoices of its trade document whose lines deduct the advance invoice, in order: those with a line that
// lowers the invoice and that the final invoice's draft made as the advance's deduction, whatever its text and amount
// became; or, of the lines no draft marked so, one that bears the advance's deduction text or, its text or its signs
// keyed anew, takes the advance's base off its account when no other advance of the document has that base. What a
// final invoice deducts is what its lines say as its draft was last saved, so a deduction the user took out of the
// draft deducts nothing. A reversed one deducts nothing either: it counts only with `reversedToo`. With `posting`,
// only the posted ones and the invoice being posted count, not a draft. None for a document that is no advance
// invoice.
QList<qint64> deductingInvoices(const Database &db, qint64 advanceId, bool reversedToo = false, qint64 posting = 0)
{
    QVariantList binds = deductionBinds(db, advanceId);
    if (binds.isEmpty())
        return {};
    binds << posting << docstatus::Posted;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT f.document_id FROM trade_invoices f WHERE f.trade_doc_id = ?1 AND f.advance = 0 AND "
                       "EXISTS (SELECT 1 FROM document_lines l WHERE l.document_id = f.document_id AND ")
            + DeductionLine
            + QStringLiteral(") AND (?6 = 0 OR f.document_id = ?6 OR EXISTS (SELECT 1 FROM documents p WHERE p.id = "
                             "f.document_id AND p.status = ?7))")
            + (reversedToo ? QString() : QStringLiteral(" AND ") + reversal::notReversed(QStringLiteral("f.document_id")))
            + QStringLiteral(" ORDER BY f.document_id"),
        binds);
    QList<qint64> result;
    while (q.next())
        result << q.value(0).toLongLong();
    return result;
}

// The advances of its trade document that the final invoice's lines deduct, whether it stands or not.
QList<qint64> deductionsOf(const Database &db, qint64 invoiceId)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT a.document_id FROM trade_invoices f JOIN trade_invoices a ON a.trade_doc_id = "
                       "f.trade_doc_id AND a.advance = 1 WHERE f.document_id = ? AND f.advance = 0 "
                       "ORDER BY a.document_id"),
        {invoiceId});
    QList<qint64> result;
    while (q.next()) {
        const qint64 advance = q.value(0).toLongLong();
        if (deductingInvoices(db, advance, true).contains(invoiceId))
            result << advance;
    }
    return result;
}

// The base without VAT of the document; 0 for none.
qint64 baseOf(const Database &db, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(vat_base_cents, 0) FROM documents WHERE id = ?"), {id}).toLongLong();
}

// The base without VAT of the advance invoice as its posted notes of lines that stand leave it, issued or received.
qint64 advanceBase(const Database &db, qint64 advanceId)
{
    return baseOf(db, advanceId)
        + db.scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(n.vat_base_cents, 0)), 0) FROM documents n WHERE "
                                   "n.related_doc_id = ? AND n.status = ? AND ")
                        + reversal::notReversed(QStringLiteral("n.id")),
                    {advanceId, docstatus::Posted})
              .toLongLong();
}

// What the lines of the final invoice that deduct the advance take off it, without VAT.
qint64 deductedBy(const Database &db, qint64 advanceId, qint64 invoiceId)
{
    QVariantList binds = deductionBinds(db, advanceId);
    if (binds.isEmpty())
        return 0;
    binds << invoiceId;
    return db
        .scalar(QStringLiteral("SELECT COALESCE(-SUM(l.base_cents), 0) FROM document_lines l WHERE l.document_id = ?6 "
                               "AND ")
                    + DeductionLine,
                binds)
        .toLongLong();
}

// What of the advance invoice, as it stands, the final invoices that stand do not deduct, without VAT; with
// `posting`, as `deductingInvoices` counts them.
qint64 undeducted(const Database &db, qint64 advanceId, qint64 posting = 0)
{
    qint64 cents = advanceBase(db, advanceId);
    for (qint64 in : deductingInvoices(db, advanceId, false, posting))
        cents -= deductedBy(db, advanceId, in);
    return cents;
}

// What the final invoice bills of its order, without VAT, less what its posted credit notes of lines that stand give
// back: their lines of the order's goods, known by their item, or by their text where neither has an item. A line the
// order does not hold (freight, a service keyed in the draft) bills nothing of it, nor does a deduction of an advance.
qint64 goodsOf(const Database &db, qint64 invoiceId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(l.base_cents), 0) FROM document_lines l JOIN trade_invoices f ON "
                               "f.document_id = ?1 AND f.advance = 0 WHERE (l.document_id = ?1 OR l.document_id IN "
                               "(SELECT n.id FROM documents n WHERE n.related_doc_id = ?1 AND n.type_code = ?2 AND "
                               "n.status = ?3 AND ")
                    + reversal::notReversed(QStringLiteral("n.id"))
                    + QStringLiteral(")) AND l.deducts_doc_id IS NULL AND EXISTS (SELECT 1 FROM trade_lines t WHERE "
                                     "t.trade_doc_id = f.trade_doc_id AND CASE WHEN COALESCE(l.item_id, 0) <> 0 THEN "
                                     "t.item_id = l.item_id ELSE COALESCE(t.item_id, 0) = 0 AND t.description = "
                                     "l.description END)"),
                {invoiceId, doctype::CreditNote, docstatus::Posted})
        .toLongLong();
}

// The posted final invoices and advances of the trade document that stand: id and whether an advance, the final
// invoices first.
QSqlQuery standingInvoices(const Database &db, qint64 tradeDoc)
{
    return db.exec(QStringLiteral("SELECT t.document_id, t.advance FROM trade_invoices t JOIN documents d ON d.id = "
                                  "t.document_id AND d.status = ? WHERE t.trade_doc_id = ? AND ")
                       + reversal::notReversed(QStringLiteral("t.document_id"))
                       + QStringLiteral(" ORDER BY t.advance, t.document_id"),
                   {docstatus::Posted, tradeDoc});
}

// A document brought back or made bills `billed` of the trade document beside what stands of it: its other posted
// final invoices that stand, with what each bills, then what its posted advances that stand leave undeducted, as
// their notes leave them. Refused, after `head` ("…, която "), with the documents counted up to the one that passes
// what the order holds, which `passing` is given; empty while it holds them all. `leftOut` are not counted; `carried`
// are advances whose rest `billed` holds, named among the advances. With `posting`, the advances are left undeducted
// as `undeducted` counts them.
QString billedPastOrder(const Database &db, const QString &head, qint64 tradeDoc, qint64 billed,
                        const QList<qint64> &leftOut, qint64 *passing = nullptr, const QList<qint64> &carried = {},
                        qint64 posting = 0)
{
    const auto order = TradeService(db, QString()).load(tradeDoc);
    if (!order)
        return {};
    const DocumentRepository repository(db);
    QStringList finals;
    QStringList advances;
    for (qint64 id : carried)
        advances << repository.reference(id);
    const auto refusal = [&](qint64 passing) {
        QString beside = listedInWords(finals);
        if (!advances.isEmpty()) {
            beside += (finals.isEmpty() ? QString() : QStringLiteral(" и "))
                + (advances.size() == 1 ? QStringLiteral("авансовата фактура %1, неприспадната в друга фактура,")
                                        : QStringLiteral("авансовите фактури %1, неприспаднати в друга фактура,"))
                      .arg(listedInWords(advances));
        }
        return head
            + QStringLiteral("заедно с %1 фактурира %2 EUR без ДДС по %3 от %4 EUR. Първо сторнирайте или кредитирайте "
                             "%5.")
                  .arg(beside, Money{billed}.toString(), order->reference().toLower(), order->base.toString(),
                       repository.reference(passing));
    };
    QSqlQuery q = standingInvoices(db, tradeDoc);
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const bool advance = q.value(1).toBool();
        if (leftOut.contains(id))
            continue;
        const qint64 cents = advance ? undeducted(db, id, posting) : goodsOf(db, id);
        if (advance && cents <= 0)
            continue;
        billed += cents;
        (advance ? advances : finals) << repository.reference(id);
        if (billed > order->base.cents) {
            if (passing)
                *passing = id;
            return refusal(id);
        }
    }
    return {};
}

// The final invoice brought back by the storno of its whole credit note stands with the advances it deducts: refused
// when one of them is reversed, when it deducts more of one than the final invoices that stand leave of it, or when
// with the order's other final invoices and advances that stand, deducted nowhere, it bills more than the order.
QString restoredDeductionsRefusal(const Database &db, const Document &note, qint64 invoiceId)
{
    const DocumentRepository repository(db);
    const QString head = QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща %2, която ")
                             .arg(note.reference(), repository.reference(invoiceId));
    const QList<qint64> deducted = deductionsOf(db, invoiceId);
    for (qint64 advance : deducted) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2")
                                  .arg(reversal::standingId(QStringLiteral("?1")),
                                       reversal::standingType(QStringLiteral("?1"))),
                              {advance});
        if (!q.next() || q.value(0).isNull())
            continue;
        const QString reversalName = repository.reference(q.value(0).toLongLong());
        const QString start =
            head + QStringLiteral("приспада авансовата фактура %1, а тя е ").arg(repository.reference(advance));
        if (q.value(1).toString() == doctype::CreditNote)
            return start + QStringLiteral("кредитирана изцяло с %1. Първо сторнирайте %1.").arg(reversalName);
        return start + QStringLiteral("сторнирана със %1. Издайте нова фактура по %2.")
                           .arg(reversalName, orderOf(db, invoiceId));
    }
    // What it takes off each advance, with what the final invoices that stand take off it, stays within what stands
    // of the advance as its notes leave it: else the customer is let off goods the advance never paid for. What the
    // posted ones leave of it stays billed beside the goods, for a later final invoice to take off: a draft deducts
    // nothing until it is posted.
    qint64 rests = 0;
    QList<qint64> resting;
    for (qint64 advance : deducted) {
        const qint64 brought = deductedBy(db, advance, invoiceId);
        const qint64 stands = advanceBase(db, advance);
        qint64 others = 0;
        QStringList names;
        for (qint64 in : deductingInvoices(db, advance)) {
            if (in == invoiceId)
                continue;
            others += deductedBy(db, advance, in);
            names << repository.reference(in);
        }
        if (brought + others <= stands) {
            qint64 posted = 0;
            for (qint64 in : deductingInvoices(db, advance, false, invoiceId)) {
                if (in != invoiceId)
                    posted += deductedBy(db, advance, in);
            }
            if (stands > brought + posted) {
                rests += stands - brought - posted;
                resting << advance;
            }
            continue;
        }
        QString refusal =
            head + QStringLiteral("приспада %1 EUR без ДДС от авансовата фактура %2, а тя е за %3 EUR без ДДС")
                       .arg(Money{brought}.toString(), repository.reference(advance), Money{stands}.toString());
        if (!names.isEmpty()) {
            refusal += QStringLiteral(", от които %1 %2 %3 EUR без ДДС")
                           .arg(listedInWords(names),
                                names.size() == 1 ? QStringLiteral("приспада") : QStringLiteral("приспадат"),
                                Money{others}.toString());
        }
        if (brought > stands && stands < baseOf(db, advance))
            return refusal + QStringLiteral(". Първо сторнирайте известията, които намаляват %1.")
                                 .arg(repository.reference(advance));
        if (!names.isEmpty())
            return refusal + QStringLiteral(". Първо сторнирайте, кредитирайте или изтрийте %1.").arg(listedInWords(names));
        return refusal + QStringLiteral(". Издайте нова фактура по %1.").arg(orderOf(db, invoiceId));
    }
    // An advance deducted nowhere is left for a later final invoice while the order holds it beside what it bills.
    const qint64 tradeDoc =
        db.scalar(QStringLiteral("SELECT trade_doc_id FROM trade_invoices WHERE document_id = ?"), {invoiceId})
            .toLongLong();
    const qint64 goods = goodsOf(db, invoiceId);
    const auto order = TradeService(db, QString()).load(tradeDoc);
    if (order && !resting.isEmpty() && goods + rests > order->base.cents) {
        // Only a raise of the advance since the invoice was posted leaves it more than the order holds beside it.
        const qint64 advance = resting.first();
        const bool raised = advanceBase(db, advance) > baseOf(db, advance);
        return head
            + QStringLiteral("приспада %1 EUR без ДДС от авансовата фактура %2 и с неприспаднатите %3 EUR без ДДС от "
                             "нея фактурира %4 EUR без ДДС по %5 от %6 EUR. ")
                  .arg(Money{deductedBy(db, advance, invoiceId)}.toString(), repository.reference(advance),
                       Money{rests}.toString(), Money{goods + rests}.toString(), order->reference().toLower(),
                       order->base.toString())
            + (raised ? QStringLiteral("Първо сторнирайте известията, които увеличават %1.").arg(repository.reference(advance))
                      : QStringLiteral("Издайте нова фактура по %1.").arg(order->reference().toLower()));
    }
    qint64 passing = 0;
    const QString past =
        billedPastOrder(db, head, tradeDoc, goods + rests, deducted + QList<qint64>{invoiceId}, &passing, resting, invoiceId);
    if (!past.isEmpty() && passing < invoiceId
        && db.scalar(QStringLiteral("SELECT advance FROM trade_invoices WHERE document_id = ?"), {passing}).toBool()) {
        return head + QStringLiteral("не приспада авансовата фактура %1, а тя не е приспадната в друга фактура. "
                                     "Първо сторнирайте или кредитирайте %1.")
                          .arg(repository.reference(passing));
    }
    return past;
}

// The refusal of raising the advance invoice of an order by `cents`, by a note or a note's storno: the order must
// hold the raise beside what its final invoices that stand bill and its advances leave undeducted, or no later final
// invoice can take it off and the customer is charged it beside the goods. After `lead`, which names the note; empty
// while the order holds it, or for a document that is no advance invoice of an order.
QString raisedAdvanceRefusal(const Database &db, qint64 advance, qint64 cents, const QString &lead)
{
    const qint64 tradeDoc =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(trade_doc_id), 0) FROM trade_invoices WHERE document_id = ? AND "
                                 "advance = 1"),
                  {advance})
            .toLongLong();
    if (tradeDoc == 0 || cents <= 0)
        return {};
    const QString head = lead
                         + QStringLiteral("%1 на авансовата фактура %2 с %3 EUR без ДДС ")
                               .arg(lead.isEmpty() ? QStringLiteral("Увеличението") : QStringLiteral("увеличението"),
                                    DocumentRepository(db).reference(advance), Money{cents}.toString());
    return billedPastOrder(db, head, tradeDoc, cents, {});
}

// The storno of a note of lines to an advance invoice, as the note left the advance or before it: the credit note's
// storno raises the advance as a debit note does (`deductedAdvanceNote`), the debit note's lowers it by no more than
// the final invoices that stand leave undeducted. A supplier's note is booked as the supplier issued it, and so is its
// storno. Empty for any other document.
QString advanceNoteStornoRefusal(const Database &db, const Document &note)
{
    const bool credit = note.typeCode == doctype::CreditNote && !note.isWholeCreditNote();
    if (!credit && note.typeCode != doctype::DebitNote)
        return {};
    const qint64 advance =
        db.scalar(QStringLiteral("SELECT COALESCE(related_doc_id, 0) FROM documents WHERE id = ?"), {note.id})
            .toLongLong();
    QString past;
    if (credit) {
        past = raisedAdvanceRefusal(
            db, advance, -baseOf(db, note.id),
            QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: ").arg(note.reference()));
        if (past.isEmpty())
            return {};
    }
    const QList<qint64> deductedIn = deductingInvoices(db, advance);
    if (deductedIn.isEmpty())
        return past;
    const qint64 raised = baseOf(db, note.id);
    const qint64 left = undeducted(db, advance);
    if (!credit && raised <= left)
        return {};
    if (credit && left > 0)
        return past;
    const DocumentRepository repository(db);
    QStringList names;
    for (qint64 in : deductedIn)
        names << repository.reference(in);
    const QString finals = listedInWords(names);
    const QString advanceName = repository.reference(advance);
    if (credit) {
        return QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: авансовата фактура %2, която то "
                              "намалява, е приспадната във %3. Първо сторнирайте, кредитирайте или изтрийте %3.")
            .arg(note.reference(), advanceName, finals);
    }
    if (left <= 0) {
        return QStringLiteral("Дебитното известие %1 не може да бъде сторнирано: авансовата фактура %2, която то "
                              "увеличава, е приспадната във %3. Първо сторнирайте, кредитирайте или изтрийте %3.")
            .arg(note.reference(), advanceName, finals);
    }
    return QStringLiteral("Дебитното известие %1 не може да бъде сторнирано: авансовата фактура %2, която то увеличава "
                          "с %4 EUR без ДДС, е приспадната във %3 и от нея остават неприспаднати само %5 EUR без ДДС. "
                          "Първо сторнирайте, кредитирайте или изтрийте %3.")
        .arg(note.reference(), advanceName, finals, Money{raised}.toString(), Money{left}.toString());
}

// The storno of a whole credit note brings its final invoice back with the quantities it billed and the advances it
// deducted: refused when an invoice billed after the note bills those quantities past what the order holds again,
// and as `restoredDeductionsRefusal` says of the advances it deducts or leaves undeducted.
// Brought back, an advance invoice is refused beside a final invoice of its order that stands without deducting it.
// Either is refused as `tradebilling::restoredChainRefusal` says.
QString restoredInvoiceRefusal(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    // An advance deducted in a final invoice that stands is taken back with that invoice first: reversed alone, it
    // would leave the invoice deducting an advance no longer charged.
    const QList<qint64> deductedIn = deductingInvoices(db, source.id);
    if (!deductedIn.isEmpty())
        return deductedRefusal(db, source.id, deductedIn.first());
    if (const QString refusal = advanceNoteStornoRefusal(db, source); !refusal.isEmpty())
        return refusal;
    if (const QString refusal = tradebilling::noteStornoRefusal(db, source); !refusal.isEmpty())
        return refusal;
    if (!source.isWholeCreditNote())
        return {};
    const qint64 advance = creditedInvoice(db, source.id, true);
    const qint64 invoiceId = advance != 0 ? 0 : creditedInvoice(db, source.id, false);
    if (advance == 0 && invoiceId == 0)
        return {};
    if (const QString refusal =
            tradebilling::restoredChainRefusal(db, source, advance != 0 ? advance : invoiceId, advance != 0);
        !refusal.isEmpty())
        return refusal;
    // An advance brought back beside a final invoice that bills its order without deducting it charges it twice.
    if (advance != 0) {
        if (!deductingInvoices(db, advance).isEmpty())
            return {};
        // Deducted nowhere, it bills the order beside its final invoices and advances that stand; a later final
        // invoice deducts it while the order holds them all.
        const DocumentRepository repository(db);
        const qint64 tradeDoc =
            db.scalar(QStringLiteral("SELECT trade_doc_id FROM trade_invoices WHERE document_id = ?"), {advance})
                .toLongLong();
        const QString head = QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща "
                                            "авансовата фактура %2, която ")
                                 .arg(source.reference(), repository.reference(advance));
        qint64 passing = 0;
        const QString past = billedPastOrder(db, head, tradeDoc, advanceBase(db, advance), {advance}, &passing);
        if (past.isEmpty() || passing < advance
            || db.scalar(QStringLiteral("SELECT advance FROM trade_invoices WHERE document_id = ?"), {passing}).toBool())
            return past;
        return QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща авансовата фактура %2, а %3 "
                              "фактурира %4, без да приспада аванса. Първо сторнирайте, кредитирайте или изтрийте %3.")
            .arg(source.reference(), repository.reference(advance), repository.reference(passing),
                 orderOf(db, advance));
    }
    if (const QString refusal = tradebilling::billedAgainRefusal(db, source, invoiceId); !refusal.isEmpty())
        return refusal;
    return restoredDeductionsRefusal(db, source, invoiceId);
}

// A note of lines changes an advance invoice of an order. A debit note is refused while the order cannot hold what
// it adds (`raisedAdvanceRefusal`): told as the advance's reversal is where the final invoices that stand deduct the
// advance whole. A credit note of an advance a final invoice that stands deducts lowers it by no more than the final
// invoices leave undeducted. A supplier's note is a document received: it is booked as the supplier issued it.
void deductedAdvanceNote(const PostingContext &context, qint64 noteId, qint64 invoiceId)
{
    const Database &db = context.database;
    QSqlQuery note = db.exec(QStringLiteral("SELECT type_code, COALESCE(vat_base_cents, 0) FROM documents WHERE id = ?"),
                             {noteId});
    if (!note.next())
        return;
    const QString type = note.value(0).toString();
    const bool credit = type == doctype::CreditNote;
    if (!credit && type != doctype::DebitNote)
        return;
    if (!credit) {
        const QString past = raisedAdvanceRefusal(db, invoiceId, note.value(1).toLongLong(), QString());
        if (past.isEmpty())
            return;
        const QList<qint64> deductedIn = deductingInvoices(db, invoiceId);
        if (!deductedIn.isEmpty() && undeducted(db, invoiceId) <= 0)
            throw DbError(deductedRefusal(db, invoiceId, deductedIn.first()));
        throw DbError(past);
    }
    const QList<qint64> deductedIn = deductingInvoices(db, invoiceId);
    if (deductedIn.isEmpty())
        return;
    const qint64 left = undeducted(db, invoiceId);
    if (-note.value(1).toLongLong() <= left)
        return;
    if (left <= 0)
        throw DbError(deductedRefusal(db, invoiceId, deductedIn.first()));
    const DocumentRepository repository(db);
    QStringList names;
    for (qint64 in : deductedIn)
        names << repository.reference(in);
    throw DbError(QStringLiteral("Авансовата фактура %1 е приспадната във %2 с %3 EUR без ДДС. Кредитно известие към "
                                 "нея може да намали само неприспаднатите %4 EUR без ДДС.")
                      .arg(repository.reference(invoiceId), listedInWords(names),
                           Money{advanceBase(db, invoiceId) - left}.toString(), Money{left}.toString()));
}

// The refusal of an advance of `cents` to the trade document beside what stands billed of it; empty while the order
// holds them all. `advanceId` is the advance's own invoice, left out of what stands; 0 before it is made.
QString advancePastOrder(const Database &db, qint64 tradeDoc, qint64 cents, qint64 advanceId)
{
    return billedPastOrder(db, QStringLiteral("Авансът от %1 EUR ").arg(Money{cents}.toString()), tradeDoc, cents,
                           {advanceId});
}

// Whether nothing of the order is left to bill once the final invoice is posted: of each of its goods (its item, or
// its text where it has none), the posted final invoices that stand and their notes of lines bill, with the invoice's
// lines of it, all the order holds.
bool orderWhollyBilled(const Database &db, qint64 tradeDoc, qint64 invoiceId)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT COALESCE(l.item_id, 0), CASE WHEN COALESCE(l.item_id, 0) = 0 THEN l.description ELSE "
                       "'' END, SUM(l.quantity_micros - MAX(0, (SELECT COALESCE(SUM(")
            + tradebilling::billedBy(QStringLiteral("i"))
            + QStringLiteral("), 0) FROM trade_invoice_lines i JOIN documents d ON d.id = i.document_id AND d.status = "
                             "?3 WHERE i.trade_line_id = l.id AND i.document_id <> ?2 AND ")
            + reversal::notReversed(QStringLiteral("i.document_id"))
            + QStringLiteral("))) FROM trade_lines l WHERE l.trade_doc_id = ?1 GROUP BY 1, 2"),
        {tradeDoc, invoiceId, docstatus::Posted});
    while (q.next()) {
        const qint64 item = q.value(0).toLongLong();
        const qint64 billed =
            db.scalar(QStringLiteral("SELECT COALESCE(SUM(quantity_micros), 0) FROM document_lines WHERE document_id = "
                                     "? AND deducts_doc_id IS NULL AND price_micros >= 0 AND COALESCE(item_id, 0) = ? "
                                     "AND (? <> 0 OR description = ?)"),
                       {invoiceId, item, item, q.value(1)})
                .toLongLong();
        if (q.value(2).toLongLong() > billed)
            return false;
    }
    return true;
}

// An issued final invoice that leaves an advance of its order that stands undeducted, in whole or in part, by the
// posted final invoices that stand and itself, is posted only while the order holds what is left of the advance beside
// what its final invoices bill: else the customer is charged the advance and the goods again. A supplier's invoice is
// booked as received.
QString finalPostingRefusal(const Database &db, const Document &doc, qint64 tradeDoc)
{
    if (doc.typeCode != doctype::SalesInvoice)
        return {};
    const auto order = TradeService(db, QString()).load(tradeDoc);
    if (!order)
        return {};
    const DocumentRepository repository(db);
    qint64 billed = goodsOf(db, doc.id);
    QStringList left;
    qint64 leftCents = 0;
    bool inPart = false;
    QSqlQuery q = standingInvoices(db, tradeDoc);
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (id == doc.id)
            continue;
        if (!q.value(1).toBool()) {
            billed += goodsOf(db, id);
            continue;
        }
        const qint64 cents = undeducted(db, id, doc.id);
        if (cents <= 0)
            continue;
        billed += cents;
        leftCents += cents;
        left << repository.reference(id);
        inPart = inPart || !deductingInvoices(db, id, false, doc.id).isEmpty();
    }
    if (left.isEmpty())
        return {};
    const bool past = billed > order->base.cents;
    if (!past && !orderWhollyBilled(db, tradeDoc, doc.id))
        return {};
    const bool one = left.size() == 1;
    const QString what =
        inPart ? QStringLiteral("неприспаднатите %1 EUR без ДДС от %2 %3")
                     .arg(Money{leftCents}.toString(),
                          one ? QStringLiteral("авансовата фактура") : QStringLiteral("авансовите фактури"),
                          listedInWords(left))
               : QStringLiteral("%1 %2, %3 в друга фактура")
                     .arg(one ? QStringLiteral("авансовата фактура") : QStringLiteral("авансовите фактури"),
                          listedInWords(left),
                          one ? QStringLiteral("която не е приспадната") : QStringLiteral("които не са приспаднати"));
    const QString then = QStringLiteral(" Оставете във фактурата реда за приспадане на %1 или първо кредитирайте %2.")
                             .arg(one ? QStringLiteral("аванса") : QStringLiteral("авансите"), listedInWords(left));
    if (!past) {
        return QStringLiteral("Фактурата не може да бъде осчетоводена: тя не приспада %1, а с нея %2 е фактурирана "
                              "изцяло.")
                   .arg(what, order->reference().toLower())
            + then;
    }
    return QStringLiteral("Фактурата не може да бъде осчетоводена: тя не приспада %1, а заедно с %2 %3 би била "
                          "фактурирана за %4 EUR без ДДС от %5 EUR.")
               .arg(what, one ? QStringLiteral("нея") : QStringLiteral("тях"), order->reference().toLower(),
                    Money{billed}.toString(), order->base.toString())
        + then;
}

// An advance invoice is posted while its order holds it beside its final invoices and advances that stand; a final
// invoice as `finalPostingRefusal` says.
QString tradePostingRefusal(const PostingContext &context, const Document &doc)
{
    QSqlQuery q = context.database.exec(
        QStringLiteral("SELECT trade_doc_id, advance FROM trade_invoices WHERE document_id = ?"), {doc.id});
    if (!q.next())
        return {};
    const qint64 tradeDoc = q.value(0).toLongLong();
    if (!q.value(1).toBool())
        return finalPostingRefusal(context.database, doc, tradeDoc);
    return advancePastOrder(context.database, tradeDoc, baseOf(context.database, doc.id), doc.id);
}

// A final invoice's draft deleted gives back what it deducted: its advances are marked as deducted last in the
// newest other final invoice that stands and deducts them, or in none.
void discardedDeductions(const PostingContext &context, const Document &draft)
{
    const Database &db = context.database;
    QSqlQuery q = db.exec(QStringLiteral("SELECT document_id FROM trade_invoices WHERE deducted_in = ? AND advance = 1"),
                          {draft.id});
    while (q.next()) {
        const qint64 advance = q.value(0).toLongLong();
        QList<qint64> others = deductingInvoices(db, advance);
        others.removeAll(draft.id);
        db.exec(QStringLiteral("UPDATE trade_invoices SET deducted_in = ? WHERE document_id = ?"),
                {others.isEmpty() ? QVariant() : QVariant(others.last()), advance});
    }
}

} // namespace

extern const PostingEffect tradeEffect;
const PostingEffect tradeEffect{.check = &tradePostingRefusal,
                                .post = &tradebilling::billPosted,
                                .reversalCheck = &restoredInvoiceRefusal,
                                .returnLines = &tradebilling::giveBack,
                                .note = &deductedAdvanceNote,
                                .discard = &discardedDeductions};

OpResult TradeService::receive(qint64 id, const QDate &date, const QList<TradeReceiptInput> &inputs,
                               const QString &note) const
{
    return transact(db_, [&]() -> OpResult {
        const auto doc = load(id);
        if (!doc || doc->kind != PurchaseOrder)
            return fail(QStringLiteral("Доставка се отбелязва по поръчка към доставчик."));
        const QString denial = access::denied(db_, user_, rights::BuyEnter);
        if (!denial.isEmpty())
            return fail(denial);
        if (doc->isStopped())
            return stoppedRefusal(*doc);
        if (!date.isValid())
            return fail(QStringLiteral("Датата е във вид дд.мм.гггг."));
        if (date < doc->docDate)
            return fail(QStringLiteral("Датата на доставката не може да е преди поръчката."));
        int written = 0;
        for (const TradeReceiptInput &input : inputs) {
            if (input.quantity.micros == 0)
                continue;
            if (input.quantity.micros < 0)
                return fail(QStringLiteral("Количеството не може да е отрицателно."));
            const QVariant lineId = db_.scalar(
                QStringLiteral("SELECT id FROM trade_lines WHERE trade_doc_id = ? AND line_no = ?"), {id, input.line});
            if (lineId.isNull())
                return fail(QStringLiteral("Поръчката няма ред %1.").arg(input.line));
            db_.exec(QStringLiteral("INSERT INTO trade_receipts (trade_line_id, receipt_date, quantity_micros, note, "
                                    "created_by) VALUES (?, ?, ?, ?, ?)"),
                     {lineId, isoDate(date), input.quantity.micros, textNotNull(note.simplified()), textNotNull(user_)});
            ++written;
        }
        if (written == 0)
            return fail(QStringLiteral("Въведете доставено количество поне за един ред."));
        writeAudit(db_, user_,
                   QStringLiteral("Доставка по %1: %2")
                       .arg(doc->reference(), countOf(written, QStringLiteral("ред"), QStringLiteral("реда"))),
                   QStringLiteral("trade_doc"), id);
        return OpResult{id, {}};
    });
}

QList<TradeLineState> TradeService::state(qint64 id) const
{
    const auto doc = load(id);
    if (!doc)
        return {};
    // A line counts none billed below nought.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT l.id, l.line_no, "
                       "(SELECT COALESCE(SUM(r.quantity_micros), 0) FROM trade_receipts r WHERE r.trade_line_id = l.id), "
                       "MAX(0, (SELECT COALESCE(SUM(")
            + tradebilling::billedBy(QStringLiteral("i"))
            + QStringLiteral("), 0) FROM trade_invoice_lines i WHERE i.trade_line_id = l.id AND ")
            + reversal::notReversed(QStringLiteral("i.document_id"))
            + QStringLiteral(")) FROM trade_lines l WHERE l.trade_doc_id = ? ORDER BY l.line_no"),
        {id});
    const bool purchase = doc->kind == PurchaseOrder;
    QList<TradeLineState> result;
    for (int i = 0; q.next() && i < doc->lines.size(); ++i) {
        TradeLineState s;
        s.lineId = q.value(0).toLongLong();
        s.lineNo = q.value(1).toInt();
        s.line = doc->lines.at(i);
        s.delivered = Decimal{q.value(2).toLongLong()};
        s.invoiced = Decimal{q.value(3).toLongLong()};
        const Decimal ordered = s.line.quantity;
        QStringList notes;
        if (purchase) {
            if (ordered < s.delivered)
                notes << QStringLiteral("доставени %1, поръчани %2").arg(s.delivered.toString(), ordered.toString());
            if (s.invoiced < s.delivered)
                notes << QStringLiteral("чака фактура за %1").arg(Decimal{s.delivered.micros - s.invoiced.micros}.toString());
            if (s.invoiced > s.delivered && s.delivered.micros != 0)
                notes << QStringLiteral("фактурирани %1, доставени %2").arg(s.invoiced.toString(), s.delivered.toString());
            if (s.delivered < ordered)
                notes << QStringLiteral("чака доставка на %1").arg(Decimal{ordered.micros - s.delivered.micros}.toString());
        } else {
            if (s.invoiced < ordered && doc->kind == tradekind::SalesOrder)
                notes << QStringLiteral("остава за фактуриране %1").arg(Decimal{ordered.micros - s.invoiced.micros}.toString());
            if (s.invoiced > ordered)
                notes << QStringLiteral("фактурирани %1, поръчани %2").arg(s.invoiced.toString(), ordered.toString());
        }
        if (s.line.itemId > 0) {
            QSqlQuery prices = db_.exec(
                QStringLiteral("SELECT DISTINCT dl.price_micros FROM document_lines dl "
                               "JOIN trade_invoice_lines il ON il.document_id = dl.document_id "
                               "WHERE il.trade_line_id = ? AND il.quantity_micros > 0 AND dl.item_id = ? AND "
                               "dl.price_micros >= 0 AND dl.price_micros <> ? AND ")
                    + reversal::notReversed(QStringLiteral("dl.document_id")),
                {s.lineId, s.line.itemId, s.line.price.micros});
            while (prices.next()) {
                notes << QStringLiteral("цена по фактура %1, по поръчка %2")
                             .arg(Decimal{prices.value(0).toLongLong()}.toString(), s.line.price.toString());
            }
        }
        s.note = notes.join(QStringLiteral("; "));
        result << s;
    }
    return result;
}

QString TradeService::matchSummary(qint64 id) const
{
    int differing = 0;
    for (const TradeLineState &s : state(id)) {
        if (!s.note.isEmpty())
            ++differing;
    }
    if (differing == 0)
        return QStringLiteral("съвпада");
    if (differing == 1)
        return QStringLiteral("1 ред с разлика");
    return QStringLiteral("%1 реда с разлики").arg(differing);
}

OpResult TradeService::invoiceAdvance(qint64 id, const QDate &date, Money amount, const QString &number) const
{
    return transact(db_, [&]() -> OpResult {
        const auto doc = load(id);
        if (!doc)
            return fail(QStringLiteral("Документът не съществува."));
        // The side's entry right first, before anything the invoice asks of the chart.
        if (const QString denial = access::denied(db_, user_, enterRight(doc->kind)); !denial.isEmpty())
            return fail(denial);
        if (doc->isStopped())
            return stoppedRefusal(*doc);
        if (const QString chained = chainRefusal(id, ChainStep::Bill); !chained.isEmpty())
            return fail(chained);
        if (amount.cents <= 0)
            return fail(QStringLiteral("Въведете сумата на аванса без ДДС."));
        if (amount > doc->base)
            return fail(QStringLiteral("Авансът е по-голям от стойността на %1 (%2 EUR без ДДС).")
                            .arg(doc->reference().toLower(), doc->base.toString()));
        if (const QString past = advancePastOrder(db_, id, amount.cents, 0); !past.isEmpty())
            return fail(past);
        const QString account = doc->kind == PurchaseOrder ? QStringLiteral("402") : QStringLiteral("412");
        const QString refused = ensureAdvanceAccount(db_, user_, account);
        if (!refused.isEmpty())
            return fail(refused);
        const QString text = QStringLiteral("Аванс по %1 от %2").arg(doc->reference().toLower(), dateText(doc->docDate));
        DocumentInput in = draftOf(*doc, date, number, text);
        in.dueDate = date;
        DocLine line;
        line.description = text;
        line.quantity = Decimal{1'000'000};
        line.price = Decimal{amount.cents * 10'000};
        line.vatRate = doc->lines.isEmpty() ? Decimal{20'000'000} : doc->lines.first().vatRate;
        line.account = account;
        in.lines << line;
        const OpResult saved = documentService(db_, user_).save(in, false);
        if (!saved.ok())
            return saved;
        db_.exec(QStringLiteral("INSERT INTO trade_invoices (trade_doc_id, document_id, advance) VALUES (?, ?, 1)"),
                 {id, saved.id});
        writeAudit(db_, user_, QStringLiteral("Фактура за аванс %1 EUR по %2").arg(amount.toString(), doc->reference()),
                   QStringLiteral("trade_doc"), id);
        return OpResult{saved.id, {}};
    });
}

OpResult TradeService::invoice(qint64 id, const QDate &date, const QString &number) const
{
    return transact(db_, [&]() -> OpResult {
        const auto doc = load(id);
        if (!doc)
            return fail(QStringLiteral("Документът не съществува."));
        // The side's entry right first, before anything the invoice asks of the chart.
        if (const QString denial = access::denied(db_, user_, enterRight(doc->kind)); !denial.isEmpty())
            return fail(denial);
        if (doc->isStopped())
            return stoppedRefusal(*doc);
        if (const QString chained = chainRefusal(id, ChainStep::Bill); !chained.isEmpty())
            return fail(chained);
        const QList<TradeLineState> lines = state(id);
        const bool purchase = doc->kind == PurchaseOrder;
        const bool byDelivery = purchase && std::any_of(lines.cbegin(), lines.cend(), [](const TradeLineState &s) {
                                    return s.delivered.micros != 0;
                                });
        DocumentInput in = draftOf(*doc, date, number,
                                   QStringLiteral("По %1 от %2").arg(doc->reference().toLower(), dateText(doc->docDate)));
        in.dueDate = ReceivablesService{db_, QString()}.dueDate(doc->partnerId, date);
        QList<QPair<qint64, qint64>> covered;
        for (const TradeLineState &s : lines) {
            const qint64 quantity =
                (byDelivery ? s.delivered.micros : s.line.quantity.micros) - s.invoiced.micros;
            if (quantity <= 0)
                continue;
            DocLine line = s.line;
            line.quantity = Decimal{quantity};
            line.base = {};
            line.vat = {};
            line.account.clear();
            line.dealCode.clear();
            in.lines << line;
            covered << qMakePair(s.lineId, quantity);
        }
        if (in.lines.isEmpty()) {
            return fail((purchase ? QStringLiteral("Всичко доставено по %1 вече е фактурирано.")
                                  : QStringLiteral("Всичко по %1 вече е фактурирано."))
                            .arg(doc->reference()));
        }
        // The goods' base the draft bills, of all its VAT rates together: what its deductions of advances may take
        // off. An advance is paid for the order, not for the goods of its own rate.
        qint64 room = 0;
        for (const DocLine &line : std::as_const(in.lines))
            room += lineBase(line.quantity, line.price, line.discount).cents;
        // Each posted advance that stands is deducted at its own rate for what the final invoices that stand, drafts
        // too, leave undeducted of it as its notes of lines leave it, up to the goods the advances before it leave in
        // the draft: a reversed final invoice gives its deduction back, as it gives back its quantities, and the rest
        // of an advance deducted in part waits for the next final invoice. One credited to nothing is not deducted.
        QSqlQuery advances = db_.exec(
            QStringLiteral("SELECT d.id, COALESCE(d.number, ''), d.doc_date, COALESCE(d.vat_rate_micros, 0), "
                           "(SELECT account_code FROM document_lines WHERE document_id = d.id AND line_no = 1) "
                           "FROM trade_invoices t JOIN documents d ON d.id = t.document_id "
                           "WHERE t.trade_doc_id = ? AND t.advance = 1 AND d.status = ? AND ")
                + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" ORDER BY d.id"),
            {id, docstatus::Posted});
        QList<qint64> deducted;
        while (advances.next()) {
            const qint64 advance = advances.value(0).toLongLong();
            const qint64 rate = advances.value(3).toLongLong();
            const qint64 cents = std::min(undeducted(db_, advance), room);
            if (cents <= 0)
                continue;
            room -= cents;
            deducted << advance;
            DocLine line;
            line.description = deductionText(advances.value(1).toString(),
                                             QDate::fromString(advances.value(2).toString(), Qt::ISODate));
            line.quantity = Decimal{-1'000'000};
            line.price = Decimal{cents * 10'000};
            line.vatRate = Decimal{rate};
            line.account = advances.value(4).toString();
            line.deductsDocId = advance;
            in.lines << line;
        }
        const OpResult saved = documentService(db_, user_).save(in, false);
        if (!saved.ok())
            return saved;
        db_.exec(QStringLiteral("INSERT INTO trade_invoices (trade_doc_id, document_id, advance) VALUES (?, ?, 0)"),
                 {id, saved.id});
        for (const auto &pair : std::as_const(covered)) {
            db_.exec(QStringLiteral("INSERT INTO trade_invoice_lines (trade_line_id, document_id, quantity_micros) "
                                    "VALUES (?, ?, ?)"),
                     {pair.first, saved.id, pair.second});
        }
        // The advances it takes off are marked as deducted last in it; what deducts them, and how much, is read from
        // the lines.
        for (const qint64 advance : std::as_const(deducted)) {
            db_.exec(QStringLiteral("UPDATE trade_invoices SET deducted_in = ? WHERE trade_doc_id = ? AND document_id = ?"),
                     {saved.id, id, advance});
        }
        writeAudit(db_, user_, QStringLiteral("Фактура като чернова по %1").arg(doc->reference()),
                   QStringLiteral("trade_doc"), id);
        return OpResult{saved.id, {}};
    });
}

} // namespace tuvel
