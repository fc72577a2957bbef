// A stock count weighed what it found against the book quantity at the end of its day, every move of that day
// entered before it included: a move dated on or before that day and entered after it changes that quantity, and
// with it what the count's shortage or surplus should have been.

#include "stock.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/reversals.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "documents.h"
#include "warehousingparts.h"

namespace tuvel {

qint64 StockService::lastMove() const
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM stock_moves")).toLongLong();
}

QString StockService::laterCountRefusal(qint64 since, const QString &what, qint64 undone) const
{
    qint64 count = 0;
    qint64 itemId = 0;
    qint64 warehouse = 0;
    QString moved;
    QString day;
    bool shortage = false;
    // A count of a lot weighed that lot alone; one of every lot, or a move without a lot, the whole warehouse. A
    // shortage or surplus keyed by hand tells what is missing or over, not what was counted: a later move leaves it.
    db.each(QStringLiteral("SELECT c.document_id, c.move_date, c.kind = ?1, n.item_id, n.warehouse_id, n.move_date "
                           "FROM stock_moves n JOIN stock_moves c ON c.item_id = n.item_id AND c.warehouse_id = "
                           "n.warehouse_id AND c.id <= ?2 AND ((c.kind = ?1 AND substr(c.note, 1, length(?3)) = ?3) OR "
                           "(c.kind = ?4 AND substr(c.note, 1, length(?5)) = ?5)) AND c.move_date >= n.move_date AND "
                           "(c.lot_id IS NULL OR n.lot_id IS NULL OR c.lot_id = n.lot_id OR "
                           "substr(c.note, -length(?8)) = ?8) JOIN documents d ON d.id = c.document_id WHERE n.id > ?2 AND "
                           "d.id <> ?6 AND d.status = ?7 AND d.storno_of IS NULL AND ")
                + reversal::notReversed(QStringLiteral("d.id"))
                + QStringLiteral(" ORDER BY n.move_date, c.move_date, c.id LIMIT 1"),
            {stockmove::Shortage, since, warehousing::CountShortageNote, stockmove::Surplus,
             warehousing::CountSurplusNote, undone, docstatus::Posted, warehousing::CountAllLotsNote},
            [&](const SqlRow &q) {
                count = q.integer(0);
                day = dateText(fromIsoDate(q.text(1)));
                shortage = q.integer(2) != 0;
                itemId = q.integer(3);
                warehouse = q.integer(4);
                moved = q.text(5);
            });
    if (count == 0)
        return {};
    const std::optional<StockItem> it = item(itemId);
    const qint64 quantity =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(ABS(qty_milli)), 0) FROM stock_moves WHERE id > ? AND item_id = ? "
                                 "AND warehouse_id = ? AND move_date = ?"),
                  {since, itemId, warehouse, moved})
            .toLongLong();
    const QString reference = DocumentRepository(db).reference(count);
    return QStringLiteral("%1 на %2 %3 „%4“ към %5 променя книжната наличност, с която е сравнено преброеното при "
                          "инвентаризацията към %6 (%7): %8 вече не отговаря на преброеното. Датирайте %9 след %6 или "
                          "сторнирайте първо %7 и въведете преброеното отново.")
        .arg(what, formatQty(quantity), it ? it->unit : QString(), it ? it->name : QString(),
             dateText(fromIsoDate(moved)), day, reference,
             shortage ? QStringLiteral("липсата") : QStringLiteral("излишъкът"), what.toLower());
}

qint64 postStockCarrier(const Database &db, const QString &user, const QDate &date, const QString &basis,
                        const std::function<void(qint64 documentId)> &carried)
{
    DocumentService documents(db, user, PostingAccounts{});
    const std::optional<DocType> type = documents.repository.docType(doctype::StockReceipt);
    const std::optional<DocKind> kind = type ? docKindFromKey(type->kind) : std::nullopt;
    if (!kind)
        throw DbError(QStringLiteral("Няма вид документ %1.").arg(doctype::StockReceipt));
    if (const QString closed = documents.checkDate(date); !closed.isEmpty())
        throw DbError(closed);
    Document doc;
    doc.typeCode = type->code;
    doc.kind = *kind;
    doc.date = date;
    doc.partnerName = QStringLiteral("Склад");
    doc.basis = basis;
    doc.createdBy = user;
    doc.id = documents.repository.insertDraft(doc, std::nullopt, DraftStamp{user});
    carried(doc.id);
    documents.postInTransaction(doc, *type);
    return doc.id;
}

} // namespace tuvel
