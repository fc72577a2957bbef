#include "stockwritedowns.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/ledgersets.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "stock.h"
#include "stocklayers.h"

namespace tuvel {

StockWriteDownYear stockWriteDownYear(const Database &db, int year)
{
    StockWriteDownYear sums;
    struct WriteDown {
        qint64 id;
        qint64 itemId;
    };
    QList<WriteDown> writeDowns;
    // One dated after the year gives the year nothing: its lines and the parts of the goods issued since are later.
    db.each(QStringLiteral("SELECT DISTINCT a.document_id, a.item_id FROM stock_adjustments a JOIN documents d ON d.id "
                           "= a.document_id WHERE a.kind = ? AND a.move_id IS NULL AND d.status = ? AND d.storno_of IS "
                           "NULL AND d.doc_date <= ? ORDER BY 1, 2"),
            {stockadjust::Impairment, docstatus::Posted, isoDate(QDate(year, 12, 31))},
            [&](const SqlRow &q) { writeDowns.append({q.integer(0), q.integer(1)}); });
    const QString net = QStringLiteral("COALESCE(SUM(CASE WHEN %1 THEN l.amount_cents ELSE 0 END) - SUM(CASE WHEN %2 "
                                       "THEN l.amount_cents ELSE 0 END), 0)")
                            .arg(accclass::resultIn(QStringLiteral("l.debit_code")),
                                 accclass::resultIn(QStringLiteral("l.credit_code")));
    const StockService stock{db, QString()};
    const QString from = isoDate(QDate(year, 1, 1));
    const QString to = isoDate(QDate(year, 12, 31));
    QHash<qint64, bool> touched; // item: moved, changed in value or a document of its goods reversed in the year
    qint64 last = 0;
    for (const WriteDown &w : std::as_const(writeDowns)) {
        const bool first = w.id != last; // the document's lines count once, whatever items it wrote down
        last = w.id;
        if (db.scalar(QStringLiteral("SELECT %1 FROM ledger_lines l WHERE l.document_id = ?").arg(net), {w.id})
                .toLongLong()
            == 0)
            continue;
        if (first) {
            // Its own lines and those of its storno, each in its own year.
            sums.expensed += Money{db.scalar(QStringLiteral("SELECT %1 FROM ledger_lines l WHERE substr(l.doc_date, 1, "
                                                            "4) = ? AND (l.document_id = ?2 OR l.document_id IN (SELECT "
                                                            "id FROM documents WHERE storno_of = ?2))")
                                                 .arg(net),
                                             {QString::number(year), w.id})
                                       .toLongLong()};
        }
        const qint64 stornoId =
            db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM documents WHERE storno_of = ? AND status = ?"),
                      {w.id, docstatus::Posted})
                .toLongLong();
        if (stornoId > 0) {
            // The storno gave each issue back its part, tied to the issue's move.
            sums.left += Money{db.scalar(QStringLiteral("SELECT -COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments "
                                                        "a JOIN stock_moves m ON m.id = a.move_id WHERE a.document_id = "
                                                        "? AND a.item_id = ? AND substr(m.move_date, 1, 4) = ?"),
                                         {stornoId, w.itemId, QString::number(year)})
                                   .toLongLong()};
            continue;
        }
        // The deduction is what the goods gone by the year's end took less the same a year before: with nothing of
        // the item in the year both are the same.
        if (!touched.contains(w.itemId)) {
            touched.insert(w.itemId,
                           db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_moves WHERE item_id = ?1 AND "
                                                    "move_date BETWEEN ?2 AND ?3) OR EXISTS (SELECT 1 FROM "
                                                    "stock_adjustments WHERE item_id = ?1 AND adj_date BETWEEN ?2 AND "
                                                    "?3) OR EXISTS (SELECT 1 FROM documents r WHERE r.doc_date BETWEEN "
                                                    "?2 AND ?3 AND r.storno_of IN (SELECT document_id FROM stock_moves "
                                                    "WHERE item_id = ?1))"),
                                     {w.itemId, from, to})
                               .toBool());
        }
        if (!touched.value(w.itemId))
            continue;
        const std::optional<StockItem> item = stock.item(w.itemId);
        if (!item)
            continue;
        // What the goods gone by the end of the year took, as the moves and the notes standing then gave it, less the
        // same a year before: a return or a storno of an issue or of a return counts in its own year.
        QString why;
        const auto takenBy = [&](int end) {
            const QDate until(end, 12, 31);
            const QList<SoldShare> shares =
                withReturns(db, *item, undoneChangeShares(db, *item, w.id, &why, 0, until), &why, 0, until, w.id);
            qint64 cents = 0;
            for (const SoldShare &share : shares) {
                if (db.scalar(QStringLiteral("SELECT move_date <= ? FROM stock_moves WHERE id = ?"),
                              {isoDate(until), share.issueMoveId})
                        .toBool())
                    cents += share.cents;
            }
            return cents;
        };
        const qint64 now = takenBy(year);
        const qint64 before = why.isEmpty() ? takenBy(year - 1) : 0;
        if (!why.isEmpty()) {
            // Nothing taken off rather than a figure of one year's end against none of the other.
            sums.unsettled << QStringLiteral("Обезценката на „%1“ (%2) не е намалена с частта на изписаните през %3 г. "
                                             "стоки: %4")
                                  .arg(item->name,
                                       DocumentRepository(db).reference(w.id) + QStringLiteral(" от ")
                                           + dateText(fromIsoDate(
                                               db.scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"),
                                                         {w.id})
                                                   .toString())),
                                       QString::number(year), why);
            continue;
        }
        sums.left += Money{now - before};
    }
    return sums;
}

} // namespace tuvel
