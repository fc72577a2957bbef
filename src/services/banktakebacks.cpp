/*
 * Matches refunds of overpaid sums, booked by posted bank documents, with the later bank lines
 * that take them back. postedRefunds lists a partner's refunds of one amount through one bank
 * account, and takenBack maps positions in that list to the documents that take them back, so both
 * must work on the same list in the same order. takenBackRefusal uses the pair to stop the
 * reversal of a refund that another document still takes back. The effect at the end ties this to
 * the life of documents: links follow the lines of a draft, a take-back is checked before posting,
 * and a reversal is checked too.
 */
#include "services/banktakebacks.h"

#include "core/document.h"
#include "core/documentrepository.h"
#include "core/doctypes.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/postingeffects.h"
#include "services/settlements.h"
#include "services/settlementsql.h"

#include <optional>

namespace tuvel::bankreturn {

namespace {

// The refund lines of posted bank documents that stand: neither reversed nor a reversal.
QString standingBank(const QString &alias)
{
    // Leaves two placeholders, the kind and then the status, so callers must bind those two values
    // at the point where this text falls in their query.
    return alias + QStringLiteral(".kind = ? AND ") + alias + QStringLiteral(".status = ? AND ") + alias
           + QStringLiteral(".storno_of IS NULL AND ") + reversal::notReversed(alias + QStringLiteral(".id"));
}

// Whether the line's settlement rows, all of them, give back what the partner overpaid on euro items of `side`,
// together the line's amount: a refund of the partner's credit.
bool isRefund(const Database &db, qint64 doc, qint32 line, SettlementSide side, Money amount)
{
    // An invoice or open item that is absent is read as 0, the form in which both ids are handed
    // to keyOf below.
    QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(invoice_doc_id, 0), COALESCE(open_item_id, 0), amount_cents, "
                                         "set_off + write_off + excess FROM settlements WHERE payment_doc_id = ? AND "
                                         "line_no = ? ORDER BY id"),
                          {doc, line});
    Money given;
    while (q.next()) {
        const qint64 cents = q.value(2).toLongLong();
        // Money given back is a negative settlement. One row that pays an item, or that carries a
        // set-off, write-off or excess, means the line is not purely a refund.
        if (cents >= 0 || q.value(3).toInt() != 0)
            return false;
        const std::optional<OpenItem> item =
            SettlementService{db}.item(settlementsql::keyOf(q.value(0).toLongLong(), q.value(1).toLongLong()));
        // An item that cannot be found, lies on the other side or is in a currency disqualifies
        // the whole line, not just its own row.
        if (!item || item->side != side || !item->currency.isEmpty())
            return false;
        given -= Money{cents};
    }
    // A line with no settlement rows leaves 0 here and is no refund. Rows of -30.00 and -20.00
    // make 50.00, which must equal the line's amount exactly.
    return given.cents > 0 && given == amount;
}

// The reversal of a bank document whose refund a standing take-back takes back is refused.
QString takeBackReversal(const PostingContext &context, const Document &source)
{
    return takenBackRefusal(context.database, source.id);
}

// A draft's lines moved or removed: a take-back of a refund among them names the refund's line where it stands now,
// and none once the refund's line is gone, known from then on by its text.
QString followRefundLines(const PostingContext &context, const Document &draft, const QList<int> &lineSources)
{
    // Without a list of line sources there is nothing to follow, and the links stay as they are.
    if (lineSources.isEmpty())
        return {};
    const Database &db = context.database;
    // The links are collected first and updated afterwards, so the query is not walking rows of
    // the table while they change.
    QList<std::pair<qint64, qint32>> links;
    db.each(QStringLiteral("SELECT id, takes_back_line_no FROM open_items WHERE takes_back_doc_id = ? AND "
                           "takes_back_line_no IS NOT NULL"),
            {draft.id}, [&](const SqlRow &q) {
                links.append({q.integer(0), followedLine(lineSources, q.integer(1))});
            });
    for (const auto &[item, line] : std::as_const(links)) {
        if (line > 0)
            db.exec(QStringLiteral("UPDATE open_items SET takes_back_line_no = ? WHERE id = ?"), {line, item});
        else
            db.exec(QStringLiteral("UPDATE open_items SET takes_back_doc_id = NULL, takes_back_line_no = NULL WHERE "
                                   "id = ?"),
                    {item});
    }
    return {};
}

// A take-back is not posted once the refund it names stands no more: its document reversed, or gone. It would make
// the partner's credit again, which the refund's reversal gave back already.
QString takeBackPosting(const PostingContext &context, const Document &doc)
{
    if (doc.kind != DocKind::Bank)
        return {};
    const Database &db = context.database;
    // Picks the links whose refund no longer stands: its document is gone (the line number remains
    // but the document is NULL), has a standing reversal, or is not posted. A refund in the
    // document being posted is exempt, as it is posted together with its take-back.
    QSqlQuery q = db.exec(QStringLiteral("SELECT s.line_no, o.id, o.takes_back_doc_id, o.takes_back_line_no, ")
                              + reversal::standingId(QStringLiteral("o.takes_back_doc_id"))
                              + QStringLiteral(" FROM open_items o JOIN settlements s ON s.open_item_id = o.id AND "
                                               "s.payment_doc_id = o.payment_doc_id WHERE o.payment_doc_id = ?1 AND "
                                               "o.takes_back_line_no IS NOT NULL AND (o.takes_back_doc_id IS NULL OR "
                                               "(o.takes_back_doc_id <> ?1 AND (")
                              + reversal::standingId(QStringLiteral("o.takes_back_doc_id"))
                              + QStringLiteral(" IS NOT NULL OR NOT EXISTS (SELECT 1 FROM documents r WHERE r.id = "
                                               "o.takes_back_doc_id AND r.status = ?2)))) ORDER BY s.line_no"),
                          {doc.id, docstatus::Posted});
    // The rows come in line order and only the first is reported, so several bad lines show up one
    // at a time.
    if (!q.next())
        return {};
    const QString line = QString::number(q.value(0).toInt());
    const QString fix = QStringLiteral(": поправете реда, преди да осчетоводите документа.");
    // The later message quotes the reversal's reference. A refund whose document is gone, or is
    // unposted without a reversal, has none to quote and is reported here.
    if (q.value(2).isNull() || q.value(4).isNull())
        return QStringLiteral("Ред %1 взема обратно връщане на надплатена сума по документ, който вече не съществува")
                   .arg(line)
               + fix;
    const std::optional<OpenItem> item = SettlementService{db}.item(settlementsql::keyOf(0, q.value(1).toLongLong()));
    // Receivable items get the wording for a customer's refund. That wording also serves, with an
    // empty partner name, when the item cannot be read.
    const bool credit = !item || item->side == SettlementSide::Receivable;
    const DocumentRepository repository(db);
    const QString refund = repository.reference(q.value(2).toLongLong());
    return (credit ? QStringLiteral("Ред %1 взема обратно връщането на надплатена сума на %2 по ред %3 на %4, а "
                                    "документът %4 вече е сторниран (%5)")
                   : QStringLiteral("Ред %1 взема обратно възстановяването на надплатена сума от %2 по ред %3 на %4, а "
                                    "документът %4 вече е сторниран (%5)"))
               .arg(line, item ? item->partnerName : QString(), QString::number(q.value(3).toInt()), refund,
                    repository.reference(q.value(4).toLongLong()))
           + fix;
}

} // namespace

// Besides being shown, this text identifies take-backs that have no link: takenBack compares it
// with the beginning of the entry's note. Changing a word here would stop it from recognising the
// lines already booked with the old text.
QString takeBackText(bool credit)
{
    return credit ? QStringLiteral("Неуспешно връщане на надплатена сума на ")
                  : QStringLiteral("Неуспешно възстановяване на надплатена сума от ");
}

QList<RefundLine> postedRefunds(const Database &db, qint64 partnerId, Money amount, const QString &bank, bool credit)
{
    QList<RefundLine> lines;
    // The partner is the entry's own, or the document's where the entry has none. Giving money
    // back to a customer credits the bank, and getting it back from a supplier debits it, so
    // `credit` decides which column must hold the bank account. The order by day is relied on by
    // takenBack, which stops at the first refund that is too late.
    QSqlQuery q = db.exec(QStringLiteral("SELECT e.document_id, e.line_no, d.doc_date, e.debit_code, e.credit_code "
                                         "FROM entries e JOIN documents d ON d.id = e.document_id WHERE ")
                              + standingBank(QStringLiteral("d"))
                              + QStringLiteral(" AND COALESCE(e.partner_id, d.partner_id) = ? AND e.amount_cents = ? "
                                               "AND ")
                              + (credit ? QStringLiteral("e.credit_code = ?") : QStringLiteral("e.debit_code = ?"))
                              + QStringLiteral(" ORDER BY d.doc_date, d.id, e.line_no"),
                          {docKindKey(DocKind::Bank), docstatus::Posted, partnerId, amount.cents, bank});
    // The refund's account is the side opposite the bank: the debit code for a customer's refund,
    // the credit code for a supplier's.
    while (q.next())
        lines.append({{q.value(0).toLongLong(), q.value(1).toInt()}, fromIsoDate(q.value(2).toString()),
                      q.value(credit ? 3 : 4).toString()});
    const SettlementSide side = credit ? SettlementSide::Receivable : SettlementSide::Payable;
    // The query matches on partner, amount and bank alone, so ordinary payments of the same amount
    // come through it as well; their settlement rows tell them apart here.
    lines.removeIf([&](const RefundLine &r) { return !isRefund(db, r.ref.doc, r.ref.line, side, amount); });
    return lines;
}

QHash<qsizetype, qint64> takenBack(const Database &db, qint64 partnerId, Money amount, const QString &bank,
                                   bool credit, const QList<RefundLine> &refunds, const QList<LineRef> &takenNow)
{
    // The key is a position in `refunds` and the value the id of the document taking it back. A
    // position is filled at most once, in three passes from the surest evidence to the weakest:
    // stored links, the lines of the import under way, then the text of the note.
    QHash<qsizetype, qint64> taken;
    const auto take = [&](const LineRef &ref, qint64 by) {
        // A reference that is not among `refunds` is passed over. The query of stored links needs
        // this, as it filters by partner but not by amount or bank account.
        for (qsizetype at = 0; at < refunds.size(); ++at) {
            if (refunds.at(at).ref == ref && !taken.contains(at)) {
                taken.insert(at, by);
                return;
            }
        }
    };
    // The take-backs that name their refund: the credit items they made, standing with their document.
    QSqlQuery named = db.exec(QStringLiteral("SELECT o.takes_back_doc_id, o.takes_back_line_no, t.id FROM open_items o "
                                             "JOIN documents t ON t.id = o.payment_doc_id WHERE o.partner_id = ? AND "
                                             "o.takes_back_doc_id IS NOT NULL AND o.takes_back_line_no IS NOT NULL AND ")
                                  + standingBank(QStringLiteral("t"))
                                  + QStringLiteral(" AND EXISTS (SELECT 1 FROM settlements s WHERE s.payment_doc_id = "
                                                   "t.id AND s.open_item_id = o.id) ORDER BY o.id"),
                              {partnerId, docKindKey(DocKind::Bank), docstatus::Posted});
    while (named.next())
        take({named.value(0).toLongLong(), named.value(1).toInt()}, named.value(2).toLongLong());
    // The import under way has no document id to give, so 0 marks these refunds as taken.
    for (const LineRef &ref : takenNow)
        take(ref, 0);
    // Those of an older file, known by their text: each takes back the latest refund on its account of its day or
    // before that none takes back yet, in the order of their days.
    const QString text = takeBackText(credit);
    // A take-back moves the money the other way, so the bank and the partner's account swap
    // columns compared with postedRefunds. A document that holds even one stored link is left out
    // as a whole, not just the linked line.
    QSqlQuery texts = db.exec(QStringLiteral("SELECT d.id, d.doc_date, ")
                                  + (credit ? QStringLiteral("e.credit_code") : QStringLiteral("e.debit_code"))
                                  + QStringLiteral(" FROM entries e JOIN documents d ON d.id = e.document_id WHERE ")
                                  + standingBank(QStringLiteral("d"))
                                  + QStringLiteral(" AND COALESCE(e.partner_id, d.partner_id) = ? AND e.amount_cents "
                                                   "= ? AND substr(e.note, 1, ?) = ? AND ")
                                  + (credit ? QStringLiteral("e.debit_code = ?") : QStringLiteral("e.credit_code = ?"))
                                  + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM open_items o WHERE o.payment_doc_id "
                                                   "= d.id AND o.takes_back_line_no IS NOT NULL) ORDER BY d.doc_date, "
                                                   "d.id, e.line_no"),
                              {docKindKey(DocKind::Bank), docstatus::Posted, partnerId, amount.cents, text.size(), text,
                               bank});
    while (texts.next()) {
        const QDate day = fromIsoDate(texts.value(1).toString());
        const QString account = texts.value(2).toString();
        qsizetype chosen = -1;
        // With refunds of 3, 10 and 20 March, a take-back of 12 March moves its choice from the
        // first to the second and stops at the third. A further one of 15 March then finds the
        // second taken and gets 3 March. If no free refund is dated by its day, the earliest later
        // one is chosen.
        for (qsizetype at = 0; at < refunds.size(); ++at) {
            const RefundLine &r = refunds.at(at);
            if (taken.contains(at) || r.account != account)
                continue;
            if (r.date <= day || chosen < 0)
                chosen = at;
            if (r.date > day)
                break;
        }
        if (chosen >= 0)
            taken.insert(chosen, texts.value(0).toLongLong());
    }
    return taken;
}

QString takenBackRefusal(const Database &db, qint64 documentId)
{
    // An id that matches no document gives an empty kind and so leaves here too, without a
    // refusal.
    if (db.scalar(QStringLiteral("SELECT kind FROM documents WHERE id = ?"), {documentId}).toString()
        != docKindKey(DocKind::Bank))
        return {};
    // The inner join drops lines with no partner on either the entry or the document, as a refund
    // is always looked up by its partner.
    QSqlQuery lines = db.exec(QStringLiteral("SELECT e.line_no, e.debit_code, e.credit_code, e.amount_cents, p.id, "
                                             "p.name FROM entries e JOIN documents d ON d.id = e.document_id JOIN "
                                             "partners p ON p.id = COALESCE(e.partner_id, d.partner_id) WHERE "
                                             "e.document_id = ? ORDER BY e.line_no"),
                              {documentId});
    while (lines.next()) {
        const qint32 line = lines.value(0).toInt();
        const Money amount{lines.value(3).toLongLong()};
        const qint64 partnerId = lines.value(4).toLongLong();
        // Both directions are tried because the line itself does not say which it is. isRefund
        // wants all its items on one side, so at most one of the two can hold.
        for (const bool credit : {true, false}) {
            const SettlementSide side = credit ? SettlementSide::Receivable : SettlementSide::Payable;
            if (!isRefund(db, documentId, line, side, amount))
                continue;
            const QString bank = lines.value(credit ? 2 : 1).toString();
            const QList<RefundLine> refunds = postedRefunds(db, partnerId, amount, bank, credit);
            // Finds this line's position in the list, since takenBack answers by position. If the
            // line is not listed, for example because its document is not posted, `at` ends at the
            // list's size and the line is skipped below.
            qsizetype at = 0;
            while (at < refunds.size() && !(refunds.at(at).ref == LineRef{documentId, line}))
                ++at;
            // No import is under way here, so the list of refunds taken now is empty and 0 can
            // only mean that nothing takes this one back.
            const qint64 by = takenBack(db, partnerId, amount, bank, credit, refunds, {}).value(at, 0);
            // A take-back within the same document does not block the reversal, because it is
            // reversed along with the refund.
            if (at == refunds.size() || by == 0 || by == documentId)
                continue;
            QSqlQuery q = db.exec(QStringLiteral("SELECT type_code, COALESCE(number, '') FROM documents WHERE id = ?"),
                                  {by});
            // Only the type and number are filled in, for reference() to name the document in the
            // message.
            Document takeBack;
            if (q.next()) {
                takeBack.typeCode = q.value(0).toString();
                takeBack.number = q.value(1).toString();
            }
            return (credit ? QStringLiteral("Връщането на надплатена сума на %1 по ред %2 е взето обратно от банката "
                                            "с %3: сторнирайте първо %3, после документа.")
                           : QStringLiteral("Възстановяването на надплатена сума от %1 по ред %2 е взето обратно от "
                                            "банката с %3: сторнирайте първо %3, после документа."))
                .arg(lines.value(5).toString(), QString::number(line), takeBack.reference());
        }
    }
    return {};
}

} // namespace tuvel::bankreturn

namespace tuvel {

extern const PostingEffect refundTakeBackEffect;
// Links are mended when a draft's lines are rewritten, checked at posting, and guarded at
// reversal. Designated initialisers must follow the order in which the members are declared, and
// hooks not named here keep their defaults.
const PostingEffect refundTakeBackEffect{.rewrite = &bankreturn::followRefundLines,
                                         .check = &bankreturn::takeBackPosting,
                                         .reversalCheck = &bankreturn::takeBackReversal};

} // namespace tuvel
