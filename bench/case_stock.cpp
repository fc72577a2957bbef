// The stock balance of every item over a million moves: the stock service's balances against the floor's
// grouped sums of the counted moves and value changes, both reading the moves in table order.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/stock.h"

#include <QDate>
#include <QMap>

#include <cstdio>

namespace tuvel::bench {

namespace {

// Items, stock documents (one in ten left a draft), moves of which two in five belong to no document, and a
// value change for every tenth item, all written the bare way.
void fillStock(const QString &path, int items, int moves)
{
    Floor floor(path);
    // One transaction holds the whole fill; without it SQLite would commit each insert on its own.
    floor.exec("BEGIN");
    Floor::Statement item(floor.handle(), "INSERT INTO stock_items (id, code, name, account_code) VALUES (?, ?, ?, '304')");
    for (int i = 1; i <= items; ++i) {
        item.bind(1, i).bind(2, "С" + QByteArray::number(i)).bind(3, "Стока " + QByteArray::number(items - i));
        item.step();
        item.done();
    }
    // Fifty moves to a document: 1,000,000 moves make 20,000 documents. It must not come out as 0,
    // as the dates and the adjustments divide by it.
    const int documents = moves / 50;
    Floor::Statement document(floor.handle(),
                              "INSERT INTO documents (id, type_code, kind, number, number_seq, doc_date) "
                              "VALUES (?, 'СР', 'stock', ?, ?, ?)");
    Floor::Statement line(floor.handle(), "INSERT INTO entries (document_id, line_no, debit_code, credit_code, "
                                          "amount_cents) VALUES (?, 1, '304', '401', 100)");
    for (int d = 1; d <= documents; ++d) {
        // Spreads the documents evenly in date order: of 20,000, document 1 falls on 2025-01-01
        // and the last on 2026-01-01.
        const QDate date = QDate(2025, 1, 1).addDays(d * 365 / documents);
        document.bind(1, d).bind(2, QByteArray::number(d)).bind(3, d).bind(4, date.toString(Qt::ISODate).toUtf8());
        document.step();
        document.done();
        line.bind(1, d);
        line.step();
        line.done();
    }
    // Documents with an id divisible by ten keep the status they were inserted with, so their
    // moves must stay out of both balances.
    floor.exec("UPDATE documents SET status = 'posted', posted_by = 'bench' WHERE id % 10 <> 0");
    Floor::Statement move(floor.handle(), "INSERT INTO stock_moves (item_id, document_id, move_date, qty_milli, "
                                          "value_cents, warehouse_id, kind) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (qint64 m = 0; m < moves; ++m) {
        // The 64-bit m keeps the product from overflowing an int: it nears 20,000,000,000 in the
        // full run. Moves 0 to 49 go to document 1, the next fifty to document 2.
        const qint64 doc = 1 + m * documents / moves;
        const QDate date = QDate(2025, 1, 1).addDays(int(doc * 365 / documents));
        const bool in = m % 3 != 2;
        // 7919 shares no factor with 2,000 or 10,000, so neighbouring moves hit scattered items,
        // yet each run of as many moves as there are items touches every item once.
        move.bind(1, 1 + (m * 7919) % items);
        if (m % 5 < 2)
            move.bindNull(2);
        else
            move.bind(2, doc);
        move.bind(3, date.toString(Qt::ISODate).toUtf8());
        // Issues carry negative quantities and values, so a plain sum gives the balance without
        // looking at the kind.
        move.bind(4, in ? 1000 + m % 2500 : -(500 + m % 700)).bind(5, in ? 1200 + m % 9000 : -(700 + m % 800));
        move.bind(6, 1 + m % 3).bind(7, in ? QByteArrayLiteral("receipt") : QByteArrayLiteral("issue"));
        move.step();
        move.done();
    }
    Floor::Statement adjustment(floor.handle(), "INSERT INTO stock_adjustments (item_id, document_id, adj_date, "
                                                "value_cents, kind) VALUES (?, ?, '2025-06-30', ?, 'landed')");
    // Items 1, 11, 21 and so on take documents 2, 12, 22, none divisible by ten, so every
    // adjustment counts.
    for (int i = 1; i <= items; i += 10) {
        adjustment.bind(1, i).bind(2, 1 + i % documents).bind(3, 37 + i % 100);
        adjustment.step();
        adjustment.done();
    }
    floor.exec("DELETE FROM audit_pending");
    floor.exec("COMMIT");
    // A checkpoint cannot run inside a transaction, so it follows the commit. It moves the log
    // into the database file and empties it, so the timed reads don't go through it.
    floor.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

} // namespace

// Both sides are timed in turn on the same file, and the rows of the last round are compared: the
// case fails if the two disagree, however fast they were.
BENCH_CASE(stockBalances, "stock balances", 45)
{
    const int items = options.quick ? 2000 : 10000;
    const int moves = options.quick ? 200000 : 1000000;
    const QString path = filledCompany(options.dataDir, QStringLiteral("stock.orx"),
                                       QStringLiteral("%1 items and %2 stock moves").arg(items).arg(moves),
                                       [&](const QString &file) { fillStock(file, items, moves); });

    // The date falls inside the year so that the cut-off does some work: of 20,000 documents,
    // those after 14,958 are too late. The floor binds the same day as text below, and the two
    // must change together.
    const QDate date(2025, 9, 30);
    auto db = Database::open(path);
    Floor floor(path);
    // Prepared once, outside the timed part. A move without a document always counts; one with a
    // document counts only if that is posted.
    Floor::Statement moveSums(floor.handle(),
                              "SELECT m.item_id, SUM(m.qty_milli), SUM(m.value_cents) FROM stock_moves m NOT INDEXED "
                              "WHERE m.move_date <= ? AND (m.document_id IS NULL OR EXISTS (SELECT 1 FROM documents d "
                              "WHERE d.id = m.document_id AND d.status = 'posted')) GROUP BY m.item_id");
    Floor::Statement adjustmentSums(floor.handle(),
                                    "SELECT a.item_id, SUM(a.value_cents) FROM stock_adjustments a WHERE a.adj_date <= ? "
                                    "AND (a.document_id IS NULL OR EXISTS (SELECT 1 FROM documents d "
                                    "WHERE d.id = a.document_id AND d.status = 'posted')) GROUP BY a.item_id");

    QList<StockBalance> balances;
    QMap<qint64, QPair<qint64, qint64>> floorSums;
    QList<double> programTimes;
    QList<double> floorTimes;
    const int rounds = options.quick ? 3 : 5;
    for (int round = 0; round < rounds; ++round) {
        CpuTimer timer;
        timer.start();
        balances = StockService{*db, QStringLiteral("bench")}.balances(date);
        programTimes << timer.elapsedMs();

        timer.start();
        // The adjustments are added to what the map holds, so an item with adjustments but no
        // counted moves would grow with each round if the map were kept.
        floorSums.clear();
        moveSums.bind(1, QByteArrayLiteral("2025-09-30"));
        while (moveSums.step())
            floorSums[moveSums.integer(0)] = {moveSums.integer(1), moveSums.integer(2)};
        moveSums.done();
        adjustmentSums.bind(1, QByteArrayLiteral("2025-09-30"));
        while (adjustmentSums.step())
            floorSums[adjustmentSums.integer(0)].second += adjustmentSums.integer(1);
        adjustmentSums.done();
        floorTimes << timer.elapsedMs();
    }
    const Figure f = medianFigure(QStringLiteral("stock balance of %1 items over %2 moves").arg(items).arg(moves),
                                  QStringLiteral("query"), programTimes, floorTimes, QStringLiteral("processor time"));
    f.print();

    QVariantList programValues;
    QVariantList floorValues;
    QMap<qint64, QPair<qint64, qint64>> programSums;
    for (const StockBalance &b : balances) {
        // The floor has no row for an item without counted moves, so empty balances are dropped
        // before comparing. Move 452, for one, belongs to document 10, a draft, and so do all the
        // document moves of its item, 9389 in the full run, to other drafts.
        if (b.quantity != 0 || b.value.cents != 0)
            programSums[b.item.id] = {b.quantity, b.value.cents};
    }
    // Both maps are sorted by item id, so the flat lists line up whatever order the service
    // returns.
    for (auto it = floorSums.cbegin(); it != floorSums.cend(); ++it)
        floorValues << it.key() << it->first << it->second;
    for (auto it = programSums.cbegin(); it != programSums.cend(); ++it)
        programValues << it.key() << it->first << it->second;
    removeCompanyFile(path);
    // The size check covers what the filter above hides: the service must return every item, those
    // with nothing in stock included.
    return sameRows(QStringLiteral("stock balances"), programValues, floorValues) && balances.size() == items;
}

} // namespace tuvel::bench
