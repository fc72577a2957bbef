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
        // A storno dated after the year leaves the write-down standing in it.
        qint64 stornoId = 0;
        int stornoYear = 0;
        db.each(QStringLiteral("SELECT id, doc_date FROM documents WHERE storno_of = ? AND status = ? ORDER BY id DESC "
                               "LIMIT 1"),
                {w.id, docstatus::Posted}, [&](const SqlRow &q) {
                    stornoId = q.integer(0);
                    stornoYear = fromIsoDate(q.text(1)).year();
                });
        if (stornoId > 0 && stornoYear < year)
            continue;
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
        // The storno gave each issue back its part, tied to the issue's move: what the goods gone took of it by the
        // storno, counted in its year; with `inYear`, of the issues of that year.
        const auto givenBack = [&](int inYear) {
            return db
                .scalar(QStringLiteral("SELECT -COALESCE(SUM(a.value_cents), 0) FROM stock_adjustments a JOIN "
                                       "stock_moves m ON m.id = a.move_id WHERE a.document_id = ?1 AND a.item_id = ?2 "
                                       "AND (?3 = 0 OR substr(m.move_date, 1, 4) = CAST(?3 AS TEXT))"),
                        {stornoId, w.itemId, inYear})
                .toLongLong();
        };
        // What the goods gone by the end of the year took, as the moves and the notes standing then gave it, less the
        // same a year before: a return or a storno of an issue or of a return counts in its own year. The year of the
        // write-down's storno takes what the storno gave back less what the goods gone took by the year before.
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
        const bool reversedNow = stornoId > 0 && stornoYear == year;
        const qint64 now = reversedNow ? givenBack(0) : takenBy(year);
        const qint64 before = why.isEmpty() ? takenBy(year - 1) : 0;
        if (reversedNow && !why.isEmpty()) {
            // As the storno gave the parts, each in the year of its issue.
            sums.left += Money{givenBack(year)};
            continue;
        }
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
