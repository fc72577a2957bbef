#include "settlements.h"

#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/postingorder.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "currencies.h"
#include "receivables.h"
#include "settlementsql.h"

#include <algorithm>

// What an open item tells of itself: its reference, whether it is overpaid, its payment status; the item lists
// made from a whole read; and what stops a reversal or a credit note of an invoice, and the reversal of a revaluation.

namespace tuvel {

bool OpenItem::overpaid() const
{
    if (reversed)
        return false;
    return currency.isEmpty() ? paid > amount : fxPaid > fxAmount;
}

bool OpenItem::unpaid() const
{
    if (reversed)
        return false;
    return currency.isEmpty() ? paid < amount : fxPaid < fxAmount;
}

QString OpenItem::reference() const
{
    if (typeCode.isEmpty())
        return number;
    Document doc;
    doc.typeCode = typeCode;
    doc.number = number;
    return doc.reference();
}

QString paymentStatusText(const Document &doc, const OpenItem &item)
{
    if (!doc.posted)
        return docstatus::title(docstatus::Draft);
    // A note lowers its invoice's item and has none of its own: it is told by its kind, issued or received, and so
    // is the protocol of a supplier's credit note, which lowers its protocol's item; a storno took it back.
    const bool creditProtocol =
        kindHas(doc.kind, &DocumentKind::selfCharged) && doc.stornoOf == 0 && doc.vatBase && doc.vatBase->cents < 0;
    if (doc.typeCode == doctype::CreditNote || doc.typeCode == doctype::ReceivedCreditNote || creditProtocol)
        return doc.hasStorno ? QStringLiteral("Сторнирано") : QStringLiteral("Кредитно известие");
    if (doc.stornoOf > 0)
        return QStringLiteral("Сторно");
    if (item.reversed)
        return item.credited ? QStringLiteral("Кредитирана изцяло") : QStringLiteral("Сторнирана");
    const bool inCurrency = !item.currency.isEmpty();
    // Notes of chosen lines that took the whole amount before anything was paid leave nothing to pay: credited, not
    // paid.
    if ((inCurrency ? item.fxAmount.cents <= 0 && item.fxPaid.cents == 0 : item.amount.cents <= 0 && item.paid.cents == 0)
        && doc.total().cents > 0)
        return QStringLiteral("Кредитирана изцяло");
    // What a write-off settled is no payment: the item is told as written off, with what was paid beside it.
    const Money writtenOff = inCurrency ? item.fxWrittenOff : item.writtenOff;
    const QString unit = inCurrency ? QStringLiteral(" ") + item.currency : QString();
    const QString writtenOffText =
        writtenOff.cents > 0 ? QStringLiteral(" · отписани %1%2").arg(writtenOff.toString(), unit) : QString();
    const Money paid = inCurrency ? item.fxPaid : item.paid;
    if (inCurrency) {
        const Money fxLeft = item.fxAmount - item.fxPaid;
        if (fxLeft.cents < 0)
            return QStringLiteral("Надплатена с %1 %2").arg((-fxLeft).toString(), item.currency) + writtenOffText;
        if (fxLeft.cents <= 0 && writtenOff.cents > 0)
            return paid > writtenOff ? QStringLiteral("Частично платена") + writtenOffText : QStringLiteral("Отписана");
        if (fxLeft.cents <= 0)
            return QStringLiteral("Платена");
        if (item.fxPaid.cents > 0)
            return QStringLiteral("Частично · остават %1 %2").arg(fxLeft.toString(), item.currency) + writtenOffText;
    } else if (item.paid > item.amount) {
        return QStringLiteral("Надплатена с %1").arg((item.paid - item.amount).toString()) + writtenOffText;
    } else if (item.paid >= item.amount && writtenOff.cents > 0) {
        return paid > writtenOff ? QStringLiteral("Частично платена") + writtenOffText : QStringLiteral("Отписана");
    } else if (item.paid >= item.amount) {
        return QStringLiteral("Платена");
    }
    if (item.paid.cents > 0)
        return QStringLiteral("Частично · остават %1").arg((item.amount - item.paid).toString()) + writtenOffText;
    if (!item.dueDate.isValid())
        return QStringLiteral("Неплатена");
    return QStringLiteral("Неплатена · до %1").arg(dateText(item.dueDate));
}

QHash<qint64, OpenItem> SettlementService::invoiceItems() const
{
    QHash<qint64, OpenItem> result;
    for (OpenItem &item : load(std::nullopt, QString())) {
        if (item.docId != 0)
            result.insert(item.docId, std::move(item));
    }
    return result;
}

QList<OpenItem> SettlementService::items(SettlementSide side, bool openOnly, const QDate &asOf) const
{
    QList<OpenItem> all = load(side, QString(), asOf);
    return openOnly ? unsettled(std::move(all)) : all;
}

QList<OpenItem> SettlementService::unsettled(QList<OpenItem> all)
{
    QList<OpenItem> open;
    for (OpenItem &item : all) {
        if (item.reversed)
            continue;
        const bool settled = item.currency.isEmpty() ? item.paid == item.amount : item.fxPaid == item.fxAmount;
        if (!settled)
            open.append(std::move(item));
    }
    return open;
}

namespace {

// What rests on the value a revaluation gave its items, entered after it: a payment or a write-off of one of
// them, or a later revaluation, which took that value as the item's book value; a take-back of a reversed item,
// posted with the revaluation it follows, is neither later nor earlier than it. Its storno would leave their
// differences on the partners' accounts without an item. The latest first: the one that can be reversed now.
QString revaluationReversal(const SettlementService &service, qint64 documentId)
{
    const QString standing = QStringLiteral("d.status = ? AND ") + reversal::notReversed(QStringLiteral("d.id"));
    // What counted the revalued value is what was posted after the revaluation, whenever it was made.
    const QString after = postingorder::postedAfter(QStringLiteral("d"), QStringLiteral("v.document_id"));
    const QString settled = QStringLiteral(
        "SELECT v.item_key, d.posting_seq, d.type_code, COALESCE(d.number, ''), d.doc_date FROM fx_revaluations v "
        "JOIN settlements s ON %1 JOIN documents d ON d.id = s.payment_doc_id WHERE v.document_id = ? AND ")
        + after + QStringLiteral(" AND ") + standing;
    QSqlQuery q = service.db.exec(
        settled.arg(QStringLiteral("substr(v.item_key, 1, 4) = 'doc:' "
                                   "AND s.invoice_doc_id = CAST(substr(v.item_key, 5) AS INTEGER)"))
            + QStringLiteral(" UNION ALL ")
            + settled.arg(QStringLiteral("substr(v.item_key, 1, 5) = 'item:' AND s.invoice_doc_id IS NULL "
                                         "AND s.open_item_id = CAST(substr(v.item_key, 6) AS INTEGER)"))
            + QStringLiteral(" UNION ALL SELECT v.item_key, d.posting_seq, d.type_code, COALESCE(d.number, ''), "
                             "d.doc_date FROM fx_revaluations v JOIN fx_revaluations w ON w.item_key = v.item_key "
                             "AND w.document_id <> v.document_id JOIN documents d ON d.id = w.document_id "
                             "WHERE v.document_id = ? AND NOT EXISTS (SELECT 1 FROM fx_revaluation_documents t "
                             "WHERE t.take_back = 1 AND t.document_id IN (v.document_id, w.document_id)) AND ")
            + after + QStringLiteral(" AND ") + standing + QStringLiteral(" ORDER BY 2 DESC LIMIT 1"),
        {documentId, docstatus::Posted, documentId, docstatus::Posted, documentId, docstatus::Posted});
    if (!q.next())
        return {};
    const std::optional<OpenItem> found = service.item(q.value(0).toString());
    Document later;
    later.typeCode = q.value(2).toString();
    later.number = q.value(3).toString();
    return QStringLiteral("След преоценката %1 от %2 отчита %3 по преоценената стойност. Сторнирайте първо %1, после "
                          "преоценката.")
        .arg(later.reference(), dateText(fromIsoDate(q.value(4).toString())),
             found ? found->reference() : q.value(0).toString());
}

// The refusal of taking `taken` of what bank documents paid on `item` off it, while a return stands on the item
// that sent back more than the bank would then have paid.
QString returnReversal(const Database &db, const OpenItem &item, qint64 taken)
{
    const QVariant id = item.docId > 0 ? item.docId : item.itemId;
    const QString ofItem = item.docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                          : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?");
    const qint64 byBank = db.scalar(QStringLiteral("SELECT COALESCE(SUM(s.amount_cents), 0) FROM settlements s JOIN "
                                                   "documents d ON d.id = s.payment_doc_id WHERE ")
                                        + ofItem + QStringLiteral(" AND d.kind = ? AND s.write_off = 0 AND ")
                                        + settlementsql::Effective,
                                    {id, docKindKey(DocKind::Bank), docstatus::Posted})
                              .toLongLong()
        - taken;
    if (byBank >= 0)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.type_code, COALESCE(d.number, '') FROM settlements s JOIN documents d "
                                         "ON d.id = s.payment_doc_id WHERE ")
                              + ofItem
                              + QStringLiteral(" AND s.amount_cents < 0 AND s.excess = 1 AND ") + settlementsql::Effective
                              + QStringLiteral(" ORDER BY d.doc_date DESC, d.id DESC LIMIT 1"),
                          {id, docstatus::Posted});
    if (!q.next())
        return {};
    Document back;
    back.typeCode = q.value(0).toString();
    back.number = q.value(1).toString();
    return QStringLiteral("%1 върна плащането по %2: сторното би оставило %3 EUR върнати без плащане. "
                          "Сторнирайте първо %1.")
        .arg(back.reference(), item.reference(), Money{-byBank}.toString());
}

// What a give-back of a partner's credit rests on: reversing a payment that overpaid an item would leave the item
// given back more than is paid on it, a debt on the partner's account that no invoice holds.
QString giveBackReversal(const SettlementService &service, qint64 documentId)
{
    const Database &db = service.db;
    struct Row {
        QString key;
        qint64 cents, fxCents;
    };
    QList<Row> rows;
    db.each(QStringLiteral("SELECT COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), SUM(amount_cents), "
                           "SUM(COALESCE(fx_amount_cents, 0)) FROM settlements WHERE payment_doc_id = ? GROUP BY 1, 2 "
                           "ORDER BY MIN(id)"),
            {documentId}, [&](const SqlRow &q) {
                rows.append({settlementsql::keyOf(q.integer(0), q.integer(1)), q.integer(2), q.integer(3)});
            });
    const bool bankPayment =
        db.scalar(QStringLiteral("SELECT kind FROM documents WHERE id = ?"), {documentId}).toString()
        == docKindKey(DocKind::Bank);
    for (const Row &row : std::as_const(rows)) {
        const std::optional<OpenItem> found = service.item(row.key);
        if (!found || found->reversed)
            continue;
        const bool euro = found->currency.isEmpty();
        const qint64 taken = euro ? row.cents : row.fxCents;
        const qint64 after = (euro ? found->paid.cents : found->fxPaid.cents) - taken;
        // A return sent back what bank documents paid, whatever else paid the item: without the payment, what bank
        // documents pay nets below zero and the return stands against no payment.
        if (const QString returned = bankPayment && euro && taken > 0 ? returnReversal(db, *found, taken) : QString();
            !returned.isEmpty())
            return returned;
        if (taken <= 0 || after >= 0)
            continue;
        // The give-back that stands, the latest first: the one to reverse first.
        QSqlQuery q = db.exec(QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), s.excess FROM settlements s JOIN "
                                             "documents d ON d.id = s.payment_doc_id WHERE ")
                                  + (found->docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                                      : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?"))
                                  + QStringLiteral(" AND s.amount_cents < 0 AND d.status = ? AND ")
                                  + reversal::notReversed(QStringLiteral("d.id"))
                                  + QStringLiteral(" ORDER BY d.doc_date DESC, d.id DESC, s.excess DESC LIMIT 1"),
                              {found->docId > 0 ? found->docId : found->itemId, docstatus::Posted});
        Document giveBack;
        bool returned = false; // a row below zero marked excess sent a payment back
        if (q.next()) {
            giveBack.typeCode = q.value(0).toString();
            giveBack.number = q.value(1).toString();
            returned = q.value(2).toLongLong() != 0;
        }
        if (returned)
            return QStringLiteral("%1 върна плащането по %2: сторното би оставило %3 %4 върнати без плащане. "
                                  "Сторнирайте първо %1.")
                .arg(giveBack.reference(), found->reference(), Money{-after}.toString(),
                     euro ? QStringLiteral("EUR") : found->currency);
        return QStringLiteral("Плащането надплати %1, а %2 върна надплатеното: сторното би оставило %3 %4 върнати без "
                              "надплащане. Сторнирайте първо %2.")
            .arg(found->reference(), giveBack.reference(), Money{-after}.toString(),
                 euro ? QStringLiteral("EUR") : found->currency);
    }
    return {};
}

} // namespace

QString SettlementService::revaluedProblem(const OpenItem &item, const QString &then) const
{
    // An item already settled in its currency carries no revaluation's difference any more: its payment took it.
    if (!item.currency.isEmpty() && (item.fxAmount - item.fxPaid).cents <= 0)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM fx_revaluations v "
                                         "JOIN documents d ON d.id = v.document_id WHERE v.item_key = ? AND d.status = ? "
                                         "AND ")
                              + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" ORDER BY d.doc_date DESC, d.id DESC LIMIT 1"),
                          {item.key, docstatus::Posted});
    if (!q.next())
        return {};
    Document revaluation;
    revaluation.typeCode = q.value(0).toString();
    revaluation.number = q.value(1).toString();
    return QStringLiteral("%1 е преоценена с %2 от %3. Сторнирайте първо преоценката, после %4, и преоценете отново.")
        .arg(item.reference(), revaluation.reference(), dateText(fromIsoDate(q.value(2).toString())), then);
}

QString SettlementService::noteRevaluationProblem(qint64 invoiceId, Money fxNote, const QDate &date) const
{
    const std::optional<OpenItem> found = item(QStringLiteral("doc:") + QString::number(invoiceId));
    if (!found || found->reversed || found->currency.isEmpty())
        return {};
    const QString then = found->side == SettlementSide::Receivable ? QStringLiteral("издайте известието")
                                                                   : QStringLiteral("въведете известието");
    // Dated by the day of a revaluation entered before it, the note lowers what the revaluation took as open.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM fx_revaluations v JOIN documents d "
                       "ON d.id = v.document_id WHERE v.item_key = ? AND d.status = ? AND d.doc_date >= ? AND ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" ORDER BY d.doc_date DESC, d.posting_seq DESC LIMIT 1"),
        {found->key, docstatus::Posted, isoDate(date)});
    if (q.next()) {
        Document revaluation;
        revaluation.typeCode = q.value(0).toString();
        revaluation.number = q.value(1).toString();
        return QStringLiteral("%1 е преоценена към %2 с %3, която не отчита известието от %4. Сторнирайте първо "
                              "преоценката, %5 и преоценете отново.")
            .arg(found->reference(), dateText(fromIsoDate(q.value(2).toString())), revaluation.reference(),
                 dateText(date), then);
    }
    if ((found->fxAmount - found->fxPaid + fxNote).cents > 0)
        return {};
    return revaluedProblem(*found, then);
}

QString SettlementService::reversalProblem(qint64 documentId, bool keepPayments) const
{
    if (const QString revaluation = revaluationReversal(*this, documentId); !revaluation.isEmpty())
        return revaluation;
    if (const QString givenBack = giveBackReversal(*this, documentId); !givenBack.isEmpty())
        return givenBack;
    const std::optional<OpenItem> found = item(QStringLiteral("doc:") + QString::number(documentId));
    if (!found || found->reversed)
        return {};
    if (keepPayments) {
        if (const QString writtenOff = writtenOffProblem(*found); !writtenOff.isEmpty())
            return writtenOff;
    }
    if (!keepPayments && (found->paid.cents != 0 || found->fxPaid.cents != 0)) {
        return QStringLiteral("По %1 има осчетоводени плащания за %2 EUR. Сторнирайте първо плащанията, после "
                              "документа.")
            .arg(found->reference(), found->paid.toString());
    }
    // A revaluation that stays would leave its difference on the partner's account without an item.
    if (const QString revalued = revaluedProblem(*found, QStringLiteral("документа")); !revalued.isEmpty())
        return revalued;
    // A note that stays would leave its amount on the partner's account without an item: a credit note, and a debit
    // note, which exists only with its invoice; of a protocol, the protocol of either. A credit note of the whole
    // invoice credits it as issued: beside a credit note of lines it would credit twice, while a debit note keeps
    // its own item.
    const QString debitNotes = keepPayments ? doctype::CreditNote : doctype::DebitNote;
    const QString receivedDebitNotes = keepPayments ? doctype::CreditNote : doctype::ReceivedDebitNote;
    QSqlQuery q = db.exec(QStringLiteral("SELECT c.type_code, COALESCE(c.number, '') FROM documents c WHERE "
                                         "c.related_doc_id = ? AND c.type_code IN (?, ?, ?, ?, ?) AND c.status = ? AND ")
                              + reversal::notReversed(QStringLiteral("c.id"))
                              + QStringLiteral(" ORDER BY c.id LIMIT 1"),
                          {documentId, doctype::CreditNote, doctype::ReceivedCreditNote, debitNotes, receivedDebitNotes,
                           doctype::ReverseCharge, docstatus::Posted});
    if (!q.next())
        return {};
    Document note;
    note.typeCode = q.value(0).toString();
    note.number = q.value(1).toString();
    if (keepPayments)
        return QStringLiteral("Към %1 има %2. Сторнирайте първо известието, после издайте кредитното известие за "
                              "цялата фактура.")
            .arg(found->reference(), note.reference());
    return QStringLiteral("Към %1 има %2. Сторнирайте първо известието, после документа.")
        .arg(found->reference(), note.reference());
}

QString SettlementService::writtenOffProblem(qint64 invoiceId, Money credit) const
{
    const std::optional<OpenItem> found = item(settlementsql::keyOf(invoiceId, 0));
    if (!found)
        return {};
    if (const QString own = writtenOffProblem(*found); !own.isEmpty() || credit.cents <= 0 || found->reversed)
        return own;
    // What the note takes past the invoice's own item falls on its debit notes, each as far as it is left to pay;
    // a write-off counts as paid there, so what a written-off note would have taken stays the partner's credit on
    // the invoice. An invoice in a currency keeps its notes on its own item, and a note's item that holds an
    // impairment takes nothing.
    if (!found->currency.isEmpty())
        return {};
    const auto left = [](const OpenItem &i) { return std::max<qint64>((i.amount - i.paid).cents, 0); };
    qint64 takes = left(*found);
    if (credit.cents <= takes)
        return {};
    const ReceivablesService receivables{db, {}};
    QString problem;
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.id FROM documents d WHERE d.related_doc_id = ? AND ")
                              + settlementsql::debitNoteIn(QStringLiteral("d")) + QStringLiteral(" AND d.status = ? AND ")
                              + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" ORDER BY d.doc_date, d.id"),
                          {invoiceId, docstatus::Posted});
    while (q.next()) {
        const std::optional<OpenItem> note = item(settlementsql::keyOf(q.value(0).toLongLong(), 0));
        // Only a note the rest could fall on: one without an impairment it holds.
        if (!note || note->reversed || !note->currency.isEmpty() || !receivables.heldImpairments(note->key).isEmpty())
            continue;
        if (problem.isEmpty())
            problem = writtenOffProblem(*note);
        takes += left(*note);
    }
    return credit.cents > takes ? problem : QString();
}

QString SettlementService::writtenOffProblem(const OpenItem &item) const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM settlements s "
                                         "JOIN documents d ON d.id = s.payment_doc_id WHERE s.write_off = 1 AND ")
                              + (item.docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                                : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?"))
                              + QStringLiteral(" AND d.status = ? AND ") + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" ORDER BY d.doc_date DESC, d.id DESC LIMIT 1"),
                          {item.docId > 0 ? item.docId : item.itemId, docstatus::Posted});
    if (!q.next())
        return {};
    Document writeOff;
    writeOff.typeCode = q.value(0).toString();
    writeOff.number = q.value(1).toString();
    const QString by = QStringLiteral("%1 от %2").arg(writeOff.reference(), dateText(fromIsoDate(q.value(2).toString())));
    if (item.side == SettlementSide::Receivable)
        return QStringLiteral("Вземането по %1 е отписано с %2: известие след отписването би направило отписаното "
                              "надплащане на клиента. Сторнирайте първо отписването, издайте известието и отпишете "
                              "каквото остане.")
            .arg(item.reference(), by);
    return QStringLiteral("Задължението по %1 е отписано с %2: известие след отписването би направило отписаното "
                          "надплащане към доставчика. Сторнирайте първо отписването, въведете известието и отпишете "
                          "каквото остане.")
        .arg(item.reference(), by);
}

SettlementSide SettlementService::sideOfAccount(const QString &accountCode)
{
    return accountCode.startsWith(QLatin1String("41")) ? SettlementSide::Receivable : SettlementSide::Payable;
}

} // namespace tuvel
